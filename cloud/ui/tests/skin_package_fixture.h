// Skin packages made by the tests: a temporary skin folder, a compound-file package
// written from a map of path -> bytes, small PNG images, and a collector of what the
// skin code reports.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ui/skin_manager.h"
#include "ui/skin_package.h"
#include "ui/ui_theme.h"
#include "win/gdiplus.h"
#include "win/storage.h"
#include "win/text.h"

namespace skintest {

namespace fs = std::filesystem;

// A w x h PNG filled with one colour (alpha, red, green, blue), inside a clear edge that many
// pixels wide (a frame picture's soft edge).
inline std::string PngBytes(int w, int h, Gdiplus::ARGB argb, const fs::path& scratch, int clearEdge = 0) {
  Gdiplus::Bitmap bmp(w, h, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < clearEdge || y < clearEdge || x >= w - clearEdge || y >= h - clearEdge;
      bmp.SetPixel(x, y, Gdiplus::Color(edge ? 0 : argb));
    }
  CLSID png{};
  GetEncoderClsid(L"image/png", &png);
  const fs::path file = scratch / "scratch.png";
  bmp.Save(file.wstring().c_str(), &png);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a package: keys are package paths with backslashes.
inline void WritePackage(const fs::path& file, const std::map<std::wstring, std::string>& streams) {
  win::StgPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(file.wstring().c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()),
            S_OK);
  std::map<std::wstring, win::StgPtr<IStorage>> dirs{{L"", root}};
  for (const auto& [path, bytes] : streams) {
    const auto parts = skin::SplitPackagePath(path);
    std::wstring dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::wstring next = dir.empty() ? parts[i] : dir + L"\\" + parts[i];
      if (!dirs.count(next)) {
        win::StgPtr<IStorage> sub;
        ASSERT_EQ(dirs[dir]->CreateStorage(parts[i].c_str(), STGM_CREATE | STGM_WRITE, 0, 0, sub.put()), S_OK);
        dirs[next] = sub;
      }
      dir = next;
    }
    win::StgPtr<IStream> s;
    ASSERT_EQ(dirs[dir]->CreateStream(parts.back().c_str(), STGM_CREATE | STGM_WRITE, 0, 0, s.put()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  }
  dirs.clear();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// A temporary skin folder; the process-wide manager is pointed at it by Load().
class SkinFolder {
 public:
  SkinFolder() {
    dir = fs::temp_directory_path() /
          ("skins_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    skin::SetReportSink([this](const std::wstring& m) { reports.push_back(m); });
  }
  ~SkinFolder() {
    skin::SetReportSink(nullptr);
    fs::remove_all(dir);
  }
  std::string Png(int w, int h, Gdiplus::ARGB argb, int clearEdge = 0) const {
    return PngBytes(w, h, argb, dir, clearEdge);
  }
  void Package(const char* name, const std::map<std::wstring, std::string>& streams) const {
    WritePackage(dir / name, streams);
  }
  void Language(const std::wstring& body) const {
    std::ofstream out(dir / "language.ini", std::ios::binary);
    out << "\xFF\xFE" << win::WideToUtf16Le(body);
  }
  void Load() const { GetSkinManager()->LoadSkin(dir.wstring().c_str(), L""); }
  bool Reported(const std::wstring& part) const {
    for (const auto& r : reports)
      if (r.find(part) != std::wstring::npos) return true;
    return false;
  }

  fs::path dir;
  std::vector<std::wstring> reports;
};

}  // namespace skintest
