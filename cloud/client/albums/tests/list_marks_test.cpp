// The marks of the picture lists, read back from the composed frame: a photo's frame of the
// row-frame image by its draw state, drawn over its picture (the thumbnails fill their
// cells, so the lists' bands behind the rows never showed a selection), the multi-select
// mode's empty box on every photo, small pictures, the album tiles' frame over the cover, and
// where the state icons go.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "album_test_support.h"
#include "albums/album_list_ctrl.h"
#include "albums/photo_lists.h"
#include "canvas.h"
#include "lists/list_messages.h"
#include "ui_test_support.h"

namespace {

using namespace skydesk;

// Eight solid frames, frame i in red 10 x (i + 1), as the skin's row-frame images have eight.
std::unique_ptr<Gdiplus::Bitmap> FrameStrip() {
  auto strip = std::make_unique<Gdiplus::Bitmap>(8 * 24, 24, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(strip.get());
  for (int i = 0; i < 8; ++i) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, static_cast<BYTE>(10 * (i + 1)), 0, 0));
    g.FillRectangle(&brush, i * 24, 0, 24, 24);
  }
  return strip;
}
unsigned FrameColour(int frame) { return static_cast<unsigned>(10 * (frame + 1)) << 16; }
constexpr unsigned kPicture = 0x00C800u;  // the thumbnails' green

template <class Base>
class Probe : public Base {
 public:
  using Base::m_focusRow;
  using Base::PaintComposed;
};

template <class List>
class ListMarks {
 public:
  explicit ListMarks(int iconSize) {
    EnsureUiTestApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"ListMarksParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 900, 600, nullptr, nullptr, nullptr, nullptr);
    list.SetIconSize(iconSize, iconSize);
    list.InsertColumn(0, L"名称", 120, 0);
    EXPECT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 880, 560}, parent, 7));
    list.SetBusyIndicator(FALSE, 255);
    list.SetMultiSelectAllowed(TRUE);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    picture = std::make_unique<Gdiplus::Bitmap>(iconSize, iconSize, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(picture.get());
    g.Clear(Gdiplus::Color(255, 0, 200, 0));
    strip = FrameStrip();
    TUIImageInfo frames;
    frames.pImage = strip.get();
    frames.nFrameCount = frames.nFramesPerRow = 8;
    list.SetStateOverlayImage(frames);
    for (int i = 0; i < 4; ++i) {
      CString key;
      key.Format(L"p%d", i);
      list.InsertItem(i, key, key, false, picture.get());
    }
  }
  ~ListMarks() {
    list.DestroyWindow();
    DestroyWindow(parent);
  }
  // The colour at a point of a row's picture (dx, dy from its left and top edges; negative:
  // from its right and bottom) in a freshly laid out and composed frame; the middle by default.
  unsigned At(int row, int dx = 0, int dy = 0) {
    SendMessageW(list.GetSafeHwnd(), WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1));
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
    RECT client{};
    GetClientRect(list.GetSafeHwnd(), &client);
    wwtest::Canvas canvas(client.right, client.bottom);
    list.PaintComposed(canvas.dc);
    const RECT p = list.GetItem(row)->GetSubItem(0)->m_pictureRect;
    const int x = dx == 0 ? (p.left + p.right) / 2 : dx > 0 ? p.left + dx : p.right + dx;
    const int y = dy == 0 ? (p.top + p.bottom) / 2 : dy > 0 ? p.top + dy : p.bottom + dy;
    return canvas.At(x, y) & 0xFFFFFF;
  }
  unsigned Centre(int row) { return At(row); }
  // State icons 1 and 2 in blue, 10 x 10; no row frames over them.
  void UseStateIcons() {
    icon = std::make_unique<Gdiplus::Bitmap>(10, 10, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(icon.get());
    g.Clear(Gdiplus::Color(255, 0, 0, 255));
    list.SetStateIcon(1, icon.get());
    list.SetStateIcon(2, icon.get());
    list.SetStateOverlayImage(TUIImageInfo{});
  }
  // Rows 0 and 1 selected, none the focus row.
  void SelectTwo() {
    list.SelectItem(0, TRUE, FALSE);
    list.SelectItem(1, TRUE, TRUE);
    list.m_focusRow = -1;
  }

  HWND parent = nullptr;
  Probe<List> list;
  std::unique_ptr<Gdiplus::Bitmap> picture, strip, icon;
};

TEST(ListMarks, SelectedPhotosWearTheirStatesFrameOverThePictureAndMultiSelectMarksEveryPhoto) {
  ListMarks<CAllPictureListCtrl> marks(120);
  EXPECT_EQ(marks.Centre(2), kPicture);  // no selection: the picture as it is
  marks.SelectTwo();
  EXPECT_EQ(marks.Centre(0), FrameColour(5));  // selected
  marks.list.m_focusRow = 1;
  EXPECT_EQ(marks.Centre(1), FrameColour(3));  // selected, the focus row
  EXPECT_EQ(marks.Centre(2), kPicture);
  // In the multi-select mode a photo not chosen shows frame 0 (the empty box).
  marks.list.SetMultiSelectMode(TRUE);
  EXPECT_EQ(marks.Centre(2), FrameColour(0));
  EXPECT_EQ(marks.Centre(0), FrameColour(5));
  // Without a row-frame image the pictures stay as they are.
  marks.list.SetStateOverlayImage(TUIImageInfo{});
  EXPECT_EQ(marks.Centre(0), kPicture);
}

TEST(ListMarks, SmallPicturesShowTheFirstFrameUntilSelected) {
  ListMarks<CAllPictureListCtrl> marks(80);
  const struct {
    int state;
    int frame;
  } cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 3}, {5, 5}};
  for (const auto& c : cases) EXPECT_EQ(marks.list.RowFrameFor(c.state), c.frame) << c.state;
  ListMarks<CAllPictureListCtrl> large(120);
  EXPECT_EQ(large.list.RowFrameFor(-1), -1);
  EXPECT_EQ(large.list.RowFrameFor(2), 2);
  marks.SelectTwo();
  EXPECT_EQ(marks.Centre(0), FrameColour(5));
  EXPECT_EQ(marks.Centre(2), FrameColour(0));
}

TEST(ListMarks, ASelectedTileWearsItsFrameOverTheCover) {
  ListMarks<CInstagramListCtrl> tiles(150);
  tiles.list.SetTileSize(150, 190);
  EXPECT_EQ(tiles.Centre(2), kPicture);
  tiles.SelectTwo();
  EXPECT_EQ(tiles.Centre(0), FrameColour(5));
  EXPECT_EQ(tiles.Centre(2), kPicture);
}

// The icon's middle in the bottom-left corner (10 in, 7 up) and at the top-right edges.
constexpr int kLeft = 15, kBottom = -12, kRight = -5, kTop = 5;
constexpr unsigned kIcon = 0x0000FFu;

TEST(ListMarks, AnOwnPhotosIconShowsOnlyWhileItIsSelected) {
  ListMarks<CAllPictureListCtrl> marks(120);
  marks.UseStateIcons();
  marks.list.SetSubItemState(0, 0, 1);
  EXPECT_EQ(marks.At(0, kLeft, kBottom), kPicture);
  marks.list.SelectItem(0, TRUE, FALSE);
  EXPECT_EQ(marks.At(0, kLeft, kBottom), kIcon);
  EXPECT_EQ(marks.At(0, kLeft, -3), kPicture);  // 7 pixels clear of the bottom edge
}

TEST(ListMarks, TileIconsTakeTheirStatesCorners) {
  ListMarks<CInstagramListCtrl> tiles(150);
  tiles.list.SetTileSize(150, 190);
  tiles.UseStateIcons();
  tiles.list.SetSubItemState(0, 0, 1);  // the user's shared album: only when selected
  tiles.list.SetSubItemState(1, 0, 2);  // a joined popular album: always, top-right
  EXPECT_EQ(tiles.At(0, kLeft, kBottom), kPicture);
  EXPECT_EQ(tiles.At(1, kRight, kTop), kIcon);
  EXPECT_EQ(tiles.At(1, kLeft, kBottom), kPicture);
  tiles.list.SelectItem(0, TRUE, FALSE);
  EXPECT_EQ(tiles.At(0, kLeft, kBottom), kIcon);
}

}  // namespace
