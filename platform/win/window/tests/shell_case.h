// What the shell stand-ins' cases share: a folder of the case's own and environment variables
// set for it alone (both put back as they were when the case ends), and the pixels of a bitmap.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "test_app.h"

namespace win::test {

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    const char* base = std::getenv("SUITE_TEST_TMP");
    std::string pattern =
        (std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / "case_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    for (auto it = before_.rbegin(); it != before_.rend(); ++it) {
      if (it->second.empty())
        unsetenv(it->first.c_str());
      else
        setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Sets the variable for this case.
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    before_.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::filesystem::path root_;

 private:
  std::vector<std::pair<std::string, std::string>> before_;
};

// The colours of a bitmap (its alpha dropped); null for no bitmap.
inline QImage PixelsOf(HBITMAP bitmap) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) == 0) return {};
  QImage out(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      out.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

}  // namespace win::test
