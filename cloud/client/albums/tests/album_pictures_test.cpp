// Pictures of the album windows to look at, when asked: with ALBUM_PICTURES naming a folder,
// the message box with previews, album tiles and a grouped photo grid are saved there as PNG
// files. Without it the test is skipped.
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "albums/album_list_ctrl.h"
#include "albums/album_message_box.h"
#include "albums/photo_lists.h"
#include "foundation/file_util.h"
#include "skin_package_fixture.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

// Once the window and its lists (they draw on threads of their own) are drawn.
bool Save(HWND hwnd, const fs::path& file, const std::vector<const CBaseListCtrl*>& lists = {}) {
  if (!PumpUntilDrawn(hwnd, lists)) return false;
  const QImage surface = win::SurfaceOf(hwnd);
  if (surface.isNull()) return false;
  return surface.save(QString::fromStdString(file.string()), "PNG");
}

// A picture of one colour with a darker band, standing in for a photo.
Gdiplus::Bitmap* Swatch(Gdiplus::ARGB argb, int w, int h) {
  auto* b = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, Gdiplus::Color(y > h * 2 / 3 ? (argb & 0xFF7F7F7F) : argb));
  return b;
}

class AlbumPictures : public AlbumSession {};

PICTURE_F(AlbumPictures, PictureWhenAsked) {
  const char* where = std::getenv("ALBUM_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set ALBUM_PICTURES to a folder to get the pictures";
  const fs::path out(where);
  fs::create_directories(out);
  EnsureUiTestApp();
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build) + "/bin").c_str(), L"");
  Start();

  // The message box with three previews.
  std::vector<CString> pictures;
  const Gdiplus::ARGB colours[] = {0xFF4F86C6, 0xFFE0A030, 0xFF5FAF6F};
  for (int i = 0; i < 3; ++i) {
    const fs::path p = out / ("preview" + std::to_string(i) + ".png");
    std::ofstream(p, std::ios::binary) << skintest::PngBytes(96, 96, colours[i], out);
    pictures.push_back(CString(win::Utf8ToWide(p.string()).c_str()));
  }
  UiTestHost owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 600), nullptr);
  CMessageBoxSkinWnd box;
  ASSERT_TRUE(box.Init(owner.GetHWND(), kAlbumMessageBoxSkin, L"确定要从当前相册中删除这 3 张照片吗？", L"删除照片",
                       &pictures, 33, false, owner.GetHWND()));
  ::ShowWindow(box.GetHWND(), SW_SHOW);
  EXPECT_TRUE(Save(box.GetHWND(), out / "message_box.png"));
  DestroyWindow(box.GetHWND());

  // Album tiles with covers and counts.
  UiTestHost host;
  ASSERT_NE(host.Create(nullptr, L"tiles", WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 420), nullptr);
  CInstagramListCtrl tiles;
  ASSERT_TRUE(tiles.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 420}, host.GetHWND(), 1));
  tiles.InsertColumn(0, L"", 100, 0);
  tiles.SetTileSize(150, 190);
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> covers;
  const wchar_t* names[] = {L"旅行", L"家人", L"2025 春节", L"猫", L"空相册"};
  for (int i = 0; i < 5; ++i) {
    CString xid;
    xid.Format(L"x%d", i);
    AlbumInfo a = Album(xid, names[i], 2);
    a.photo_count = i == 4 ? 0 : 10 * (i + 1);
    store().AddAblum(a, false, 6);
    covers.emplace_back(Swatch(colours[i % 3], 150, 150));
    const int row = tiles.InsertItem(tiles.GetItemCount(1, 1), names[i], xid, false, covers.back().get());
    tiles.SetCell(row, 0, names[i], covers.back().get(), false);
  }
  EXPECT_TRUE(Save(host.GetHWND(), out / "album_tiles.png", {&tiles}));
  tiles.DestroyWindow();

  // A photo grid grouped by day with "more" cells.
  CAllPictureListCtrl grid;
  ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 420}, host.GetHWND(), 2));
  grid.InsertColumn(0, L"", 100, 0);
  grid.SetIconSize(96, 96);
  TUIFontInfo date, info;
  date.nSize = 20;
  date.crText = 0x333333;
  info.crText = 0x808080;
  grid.SetGroupDateStyle(date);
  grid.SetGroupInfoStyle(info);
  grid.SetMoreStyle(info);
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> photos;
  for (int i = 0; i < 30; ++i) {
    CString key;
    key.Format(L"p%d", i);
    photos.emplace_back(Swatch(colours[i % 3], 96, 96));
    const int row = grid.InsertItem(grid.GetItemCount(1, 1), key, key, false, photos.back().get());
    const FILETIME ft = UnixSecondsToFileTime(1700000000 + (i / 20) * 86400 * 40 + i * 60);
    grid.SetItemTime(row, (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  }
  grid.SetGroupGranularity(CAllPictureListCtrl::kByDay);
  EXPECT_TRUE(Save(host.GetHWND(), out / "photo_grid.png", {&grid}));
  EXPECT_EQ(grid.GetGroupCount(), 2);
  grid.DestroyWindow();
}

}  // namespace
