// libFuzzer target: arbitrary bytes as a UTF-16 slide list, parsed into the object model,
// written back, and walked by the archive's path selection with a path taken from the
// input's first bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "intro/simple_xml.h"
#include "intro/xml_archive.h"
#include "win/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the input into a selection path (UTF-8) and the document.
  const size_t pathLength = size > 0 ? data[0] % 64 : 0;
  if (size < 1 + pathLength) return 0;
  const std::wstring path = win::Utf8ToWide(std::string(reinterpret_cast<const char*>(data + 1), pathLength));
  const uint8_t* body = data + 1 + pathLength;
  const size_t bodySize = size - 1 - pathLength;

  com::CComPtr<ISimpleXMLDOMDocument> document;
  document.Attach(NewSimpleXMLDocument());
  if (!intro::xml::ParseBuffer(document, body, bodySize)) return 0;
  intro::xml::WriteDocument(document);

  // The archive reads files; the same bytes go through a temporary one.
  static const std::string file = "/tmp/intro_xml_fuzz_" + std::to_string(::getpid()) + ".xml";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(body, 1, bodySize, f);
    std::fclose(f);
  }
  intro::CXMLArchive archive(win::Utf8ToWide(file), 0, L"");
  for (const std::wstring& p : {path, std::wstring(L"FunPre/PreFunList/PreFunInfo"), std::wstring(L"FunPre\\UIConfig/Text/TextItem")}) {
    const intro::CXMLArchiveItemList list = archive.SelectNodes(p);
    for (long i = 0; i < list.GetCount() && i < 8; ++i) {
      const intro::CXMLArchiveItem item = list.GetItem(i);
      int n = 0;
      std::wstring text;
      item.ReadInt(L"Show", &n, 0);
      item.ReadString(L"ButtonRect", &text, L"");
      item.GetChildList(L"ChildPreFunInfo").GetCount();
    }
  }
  return 0;
}
