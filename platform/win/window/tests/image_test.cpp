// Image files: BMP, PNG, JPEG and GIF decode into 32-bit bitmaps and icons.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/window.h"

namespace {

// The process id in the name keeps test processes that run at the same time out of each other's
// files. Within one process each call gives the same directory, and one that already exists is no
// error. The caller removes it.
std::filesystem::path TempDir() {
  const char* base = std::getenv("SUITE_TEST_TMP");
  auto dir = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
             ("ww_images_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Reads through a memory DC, since GetPixel works on a DC and not on a bitmap. The old object goes
// back in before DeleteDC, so the bitmap is no longer selected anywhere and the caller can delete
// it.
COLORREF PixelOf(HBITMAP bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

}  // namespace

TEST(Images, DecodesEveryFormatTheProgramsShip) {
  const auto dir = TempDir();
  QImage src(4, 3, QImage::Format_RGB32);
  src.fill(QColor(200, 20, 40));
  // One blue corner in a red picture: the sample below is taken at (3, 2), the corner diagonally
  // opposite, so a picture turned by 180 degrees would read red 0 there instead of 200.
  src.setPixelColor(0, 0, QColor(0, 0, 255));
  for (const char* fmt : {"bmp", "png", "jpg"}) {
    const auto path = dir / (std::string("sample.") + fmt);
    ASSERT_TRUE(src.save(QString::fromStdString(path.string()), fmt)) << fmt;
    // Width and height of 0 without LR_DEFAULTSIZE ask for the file's own size, which the 4 x 3
    // checks rely on.
    HANDLE h = LoadImageW(nullptr, path.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(h, nullptr) << fmt;
    auto bmp = static_cast<HBITMAP>(static_cast<HGDIOBJ>(h));
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4) << fmt;
    EXPECT_EQ(bm.bmHeight, 3) << fmt;
    const COLORREF c = PixelOf(bmp, 3, 2);
    // The tolerance accepts red from 188 to 212 and green from 8 to 32.
    EXPECT_NEAR(GetRValue(c), 200, 12) << fmt;  // JPEG is lossy
    EXPECT_NEAR(GetGValue(c), 20, 12) << fmt;
    DeleteObject(bmp);
  }
  // A one-pixel GIF with a two-colour table whose first entry is red.
  const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                               0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                               0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  const auto gifPath = dir / "dot.gif";
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // LoadImageW opens it.
  std::ofstream(gifPath, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
  HANDLE g = LoadImageW(nullptr, gifPath.wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PixelOf(static_cast<HBITMAP>(static_cast<HGDIOBJ>(g)), 0, 0), RGB(255, 0, 0));
  DeleteObject(static_cast<HGDIOBJ>(g));

  // Icons keep per-pixel alpha; a missing or broken file fails.
  QImage alpha(2, 2, QImage::Format_ARGB32);
  alpha.fill(QColor(0, 0, 0, 0));
  alpha.setPixelColor(1, 1, QColor(255, 255, 255, 255));
  const auto iconPath = dir / "alpha.png";
  ASSERT_TRUE(alpha.save(QString::fromStdString(iconPath.string()), "png"));
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, iconPath.wstring().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  // A white mask pixel leaves the screen as it is and a black one lets the icon's colour through:
  // alpha 0 at (0, 0) gives white, alpha 255 at (1, 1) black.
  EXPECT_EQ(PixelOf(info.hbmMask, 0, 0), RGB(255, 255, 255));  // transparent in the mask
  EXPECT_EQ(PixelOf(info.hbmMask, 1, 1), RGB(0, 0, 0));
  // GetIconInfo hands out bitmaps of its own that the caller must delete; DestroyIcon does not
  // free them.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  // The extension promises a PNG, so the load has to fail on the content; none.png below is never
  // written and fails for want of a file.
  std::ofstream(dir / "broken.png") << "not an image";
  EXPECT_EQ(LoadImageW(nullptr, (dir / "broken.png").wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, (dir / "none.png").wstring().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  std::filesystem::remove_all(dir);
}
