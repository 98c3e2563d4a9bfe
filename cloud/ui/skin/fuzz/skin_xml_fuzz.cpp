// libFuzzer target of the skin XML loader: every input is parsed as a skin XML file,
// built into a control tree through the control factory (over a small skin package
// made at start-up, so that property elements find fonts, colours and images),
// re-applied as a skin change, laid out and freed.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/skin_manager.h"
#include "ui/skin_package.h"
#include "ui/skin_xml.h"
#include "win/storage.h"

namespace {

void MakeSkin() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("skin_xml_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  win::StgPtr<IStorage> root;
  StgCreateDocfile((dir / "skin_std.stg").wstring().c_str(), STGM_CREATE | STGM_WRITE, 0, root.put());
  auto add = [&](IStorage* where, const wchar_t* name, const std::string& bytes) {
    win::StgPtr<IStream> s;
    where->CreateStream(name, STGM_CREATE | STGM_WRITE, 0, 0, s.put());
    ULONG n = 0;
    s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
  };
  add(root.get(), L"theme.xml",
      "<theme><fonts><font key=\"default\" fontsize=\"12\"/></fonts>"
      "<colors><color key=\"default\" value=\"FFFFFF\"/></colors></theme>");
  win::StgPtr<IStorage> pub;
  root->CreateStorage(L"public", STGM_CREATE | STGM_WRITE, 0, 0, pub.put());
  // A 2 x 1 PNG.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x56, 0xC7, 0x2F, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  add(pub.get(), L"btn.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
  pub.reset();
  root->Commit(STGC_DEFAULT);
  root.reset();
  GetSkinManager()->LoadSkin(dir.wstring().c_str(), L"");
  skin::SetReportSink([](const std::wstring&) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setenv("QT_QPA_PLATFORM", "offscreen", 0), MakeSkin(), true);
  (void)ready;
  TiXmlDocument doc;
  if (!skin::ParseSkinXml(reinterpret_cast<const char*>(data), size, doc, L"fuzz")) return 0;
  CUIControlFactory factory;
  CDialogXmlVisitor build(&factory);
  build.Walk(doc);
  std::unique_ptr<CUIControl> root(factory.GetRoot());
  if (root) {
    CChangeSkinVisitor change(&factory);
    change.Walk(doc);
    root->SetPos(RECT{0, 0, 400, 300});
    root->EstimateSize(SIZE{400, 300});
  }
  return 0;
}
