// Path selection and typed attribute reads over the XML object model.
#include "intro/xml_archive.h"

#include <cwchar>
#include <vector>

namespace intro {

using com::CComPtr;

namespace {

constexpr size_t kMaxPath = 2048;

CComPtr<ISimpleXMLDOMElement> ElementOf(ISimpleXMLDOMNode* node) {
  CComPtr<ISimpleXMLDOMElement> element;
  if (node) node->QueryInterface(IID_ISimpleXMLDOMElement, reinterpret_cast<void**>(&element));
  return element;
}

CXMLArchiveItemList ChildrenNamed(ISimpleXMLDOMElement* element, const std::wstring& name) {
  if (!element) return {};
  com::CComBSTR tag(name.c_str());
  CComPtr<ISimpleXMLDOMNodeList> list;
  if (FAILED(element->GetElementsByTagName(tag, &list)) || !list) return {};
  long count = 0;
  list->GetLength(&count);
  return CXMLArchiveItemList(list, count);
}

}  // namespace

bool CXMLArchiveItem::GetAttribute(const std::wstring& name, VARIANT* out) const {
  if (!IsValid() || name.empty() || out == nullptr) return false;
  VariantClear(out);
  com::CComBSTR bname(name.c_str());
  return SUCCEEDED(element_->GetAttribute(bname, out));
}

bool CXMLArchiveItem::ReadInt(const std::wstring& name, int* out, int defaultValue) const {
  *out = defaultValue;
  com::CComVariant v;
  if (GetAttribute(name, &v) && v.vt == VT_BSTR) {
    const wchar_t* text = v.bstrVal ? v.bstrVal : L"";
    *out = ParseIntValue(text, static_cast<int>(std::wcslen(text)), 0);
  }
  return true;
}

bool CXMLArchiveItem::ReadString(const std::wstring& name, std::wstring* out, const std::wstring& defaultText) const {
  if (name.empty()) return false;
  com::CComVariant v;
  if (GetAttribute(name, &v) && v.vt == VT_BSTR) {
    *out = v.bstrVal ? v.bstrVal : L"";
    return true;
  }
  *out = defaultText;
  return false;
}

CXMLArchiveItemList CXMLArchiveItem::GetChildList(const std::wstring& name) const {
  if (!IsValid()) return {};
  return ChildrenNamed(element_, name);
}

CXMLArchiveItem CXMLArchiveItemList::GetItem(long index) const {
  if (!IsValid() || index < 0 || index >= count_) return {};
  CComPtr<ISimpleXMLDOMNode> node;
  if (FAILED(list_->GetItem(index, &node)) || !node) return {};
  CComPtr<ISimpleXMLDOMElement> element = ElementOf(node);
  if (!element) return {};
  CComPtr<ISimpleXMLDOMDocument> document;
  element->GetOwnerDocument(&document);
  return CXMLArchiveItem(document, element);
}

CXMLArchiveItemList CXMLArchiveItemList::GetChildList(long index, const std::wstring& name) const {
  if (!list_ || index < 0 || index >= count_) return {};
  CComPtr<ISimpleXMLDOMNode> node;
  if (FAILED(list_->GetItem(index, &node))) return {};
  return ChildrenNamed(ElementOf(node), name);
}

CXMLArchive::CXMLArchive(const std::wstring& path, int mode, const std::wstring& declaration)
    : path_(std::make_shared<const std::wstring>(path)),
      declaration_(std::make_shared<const std::wstring>(declaration)),
      mode_(mode) {
  document_.Attach(NewSimpleXMLDocument());
  if (!document_) return;
  document_->IgnoredOptionA(VARIANT_TRUE);
  document_->IgnoredOptionB(VARIANT_FALSE);
  if (mode_ != 0) {
    com::CComBSTR target(L"xml");
    com::CComBSTR data(declaration.empty() ? L"version='1.0' encoding='utf-16'" : declaration.c_str());
    CComPtr<ISimpleXMLDOMProcessingInstruction> pi;
    if (SUCCEEDED(document_->CreateProcessingInstruction(target, data, &pi)) && pi)
      document_->AppendChild(pi, nullptr);
    return;
  }
  com::CComVariant source(path.c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (FAILED(document_->Load(source, &ok)) || ok == VARIANT_FALSE) document_.Release();
}

CXMLArchiveItemList CXMLArchive::SelectNodes(const std::wstring& path) const {
  if (path.empty() || path.size() > kMaxPath) return {};
  std::vector<std::wstring> segments;  // up to the first empty one
  size_t start = 0;
  for (;;) {
    const size_t sep = path.find_first_of(L"/\\", start);
    const std::wstring segment = path.substr(start, sep == std::wstring::npos ? std::wstring::npos : sep - start);
    if (segment.empty()) break;
    segments.push_back(segment);
    if (sep == std::wstring::npos) break;
    start = sep + 1;
  }
  if (mode_ != 0 || !document_ || segments.empty()) return {};
  CComPtr<ISimpleXMLDOMNodeList> roots;
  com::CComBSTR rootName(segments[0].c_str());
  if (FAILED(document_->GetElementsByTagName(rootName, &roots)) || !roots) return {};
  CComPtr<ISimpleXMLDOMNode> first;
  if (FAILED(roots->GetItem(0, &first))) return {};
  CComPtr<ISimpleXMLDOMElement> root = ElementOf(first);
  if (!root) return {};
  CXMLArchiveItemList list = ChildrenNamed(root, segments.size() > 1 ? segments[1] : std::wstring());
  if (segments.size() < 2) return {};
  for (size_t i = 2; i < segments.size() && list.GetCount() > 0; ++i) list = list.GetChildList(0, segments[i]);
  return list;
}

int ParseIntValue(const wchar_t* text, int length, int defaultValue) {
  if (text == nullptr || length <= 0) return defaultValue;
  while (length > 0 && (*text == L' ' || *text == L'\t')) {
    ++text;
    --length;
  }
  if (length <= 0 || *text == 0) return defaultValue;
  if (length >= 3 && length <= 10 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    std::uint32_t value = 0;
    for (int i = 2; i < length; ++i) {
      const wchar_t c = text[i];
      int digit;
      if (c >= L'0' && c <= L'9') digit = c - L'0';
      else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
      else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
      else break;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
  }
  return static_cast<int>(std::wcstol(text, nullptr, 10));
}

}  // namespace intro
