// The thumbnail list's item drawing, read back from the composed frame: the state band
// each row is drawn with (the focus row always), the background image, the selection
// frame, state icons, the small-picture frame, half-opaque dimmed rows and the
// placeholder cell's frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas.h"
#include "list_test_support.h"
#include "lists/base_list.h"
#include "lists/inplace_edit.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class ProbeList : public CBaseListCtrl {
 public:
  using CBaseListCtrl::GetItemDrawState;
  using CBaseListCtrl::m_focused;
  using CBaseListCtrl::m_focusRow;
  using CBaseListCtrl::m_groupButtonPressed;
  using CBaseListCtrl::m_renameEditSize;
  using CBaseListCtrl::PaintComposed;
};

// A strip of solid frames, one colour each (ARGB).
std::unique_ptr<Gdiplus::Bitmap> Strip(const std::vector<Gdiplus::Color>& colours, int frameWidth, int height) {
  auto strip = std::make_unique<Gdiplus::Bitmap>(frameWidth * static_cast<int>(colours.size()), height,
                                                 Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(strip.get());
  for (size_t i = 0; i < colours.size(); ++i) {
    Gdiplus::SolidBrush brush(colours[i]);
    g.FillRectangle(&brush, static_cast<int>(i) * frameWidth, 0, frameWidth, height);
  }
  return strip;
}

TUIImageInfo Info(Gdiplus::Bitmap* image, int frames) {
  TUIImageInfo info;
  info.pImage = image;
  info.nFrameCount = frames;
  info.nFramesPerRow = frames;
  return info;
}

class BaseListDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    parent = MakeParent(L"BaseListDrawParent", ParentProc, 800, 600);
    list.SetScrollBarSize(17, 18);
    list.InsertColumn(1, L"名称", 120, 0);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 717, 400}, parent, 11));
    list.SetBusyIndicator(FALSE, 255);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(parent);
  }
  void Layout() { SendMessageW(list.GetSafeHwnd(), WM_LIST_LAYOUT, 0, static_cast<LPARAM>(-1)); }
  // The colour (0xRRGGBB) at a client point of a freshly composed frame.
  unsigned Pixel(int x, int y) {
    SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
    RECT client{};
    GetClientRect(list.GetSafeHwnd(), &client);
    wwtest::Canvas canvas(client.right, client.bottom);
    list.PaintComposed(canvas.dc);
    return canvas.At(x, y) & 0xFFFFFF;
  }
  RECT Rect(int row) {
    RECT r{};
    list.GetItemRect(row, &r);
    return r;
  }
  HWND parent = nullptr;
  ProbeList list;
};

TEST_F(BaseListDrawTest, TheDrawStateFollowsSelectionHoverFocusAndThePress) {
  list.InsertItem(0, L"a", L"a", false, nullptr);
  CBaseListRow* row = list.GetItem(0);
  struct Case {
    bool selected, hot, focus, pressed, enabled;
    int state;
  } cases[] = {
      {true, false, true, false, true, 3},   {true, true, false, false, true, 3},
      {true, false, false, false, true, 5},  {false, false, true, false, true, 0},  // focus always drawn
      {false, false, false, false, true, -1}, {false, true, false, true, true, 3},
      {false, true, false, true, false, 2},  {false, true, true, false, true, 1},
      {false, true, false, false, true, 2},
  };
  for (const Case& c : cases) {
    row->m_selected = c.selected;
    row->m_hot = c.hot;
    row->m_enabled = c.enabled;
    list.m_focusRow = c.focus ? 0 : -1;
    list.m_groupButtonPressed = c.pressed ? 1 : 0;
    EXPECT_EQ(list.GetItemDrawState(row), c.state)
        << c.selected << c.hot << c.focus << c.pressed << c.enabled;
  }
  EXPECT_EQ(list.GetItemDrawState(nullptr), -1);
}

TEST_F(BaseListDrawTest, CaptionedRowsShowTheirStateBandAndTheFocusRowIsAlwaysDrawn) {
  // Frames 0..5 of the overlay in six colours (8 frames, as the skin's).
  const std::vector<Gdiplus::Color> colours{
      Gdiplus::Color(255, 10, 0, 0),  Gdiplus::Color(255, 20, 0, 0),  Gdiplus::Color(255, 30, 0, 0),
      Gdiplus::Color(255, 40, 0, 0),  Gdiplus::Color(255, 50, 0, 0),  Gdiplus::Color(255, 60, 0, 0),
      Gdiplus::Color(255, 70, 0, 0),  Gdiplus::Color(255, 80, 0, 0)};
  auto overlay = Strip(colours, 30, 30);
  list.SetStateOverlayImage(Info(overlay.get(), 8));
  list.SetShowLabels(true);
  for (int i = 0; i < 3; ++i) {
    CString key;
    key.Format(L"r%d", i);
    list.InsertItem(i, L"", key, false, nullptr);
  }
  Layout();
  list.SelectItem(1, TRUE, FALSE);  // selected and the focus row
  list.m_focusRow = 0;              // the focus on an unselected row
  Layout();
  // A point inside each row's band, clear of the picture and the caption text.
  auto probe = [&](int row) {
    const RECT r = Rect(row);
    return Pixel(r.left + 3, r.top + 3);
  };
  EXPECT_EQ(probe(0), 0x0A0000u);  // frame 0: focus
  EXPECT_EQ(probe(1), 0x3C0000u);  // frame 5: selected, not the focus row
  EXPECT_EQ(probe(2), 0xFFFFFFu);  // no band: the back colour
  list.m_focusRow = 1;
  EXPECT_EQ(probe(1), 0x280000u);  // frame 3: selected focus row
  // Without captions no band is drawn.
  list.SetShowLabels(false);
  Layout();
  EXPECT_EQ(Pixel(Rect(0).left, Rect(0).top), 0xFFFFFFu);
}

TEST_F(BaseListDrawTest, PicturesTakeTheirFramesIconsOverlaysAndHalfOpacityWhenDimmed) {
  auto background = Strip({Gdiplus::Color(255, 0, 0, 90)}, 8, 8);
  list.SetBackgroundImage(Info(background.get(), 1));
  auto red = Strip({Gdiplus::Color(255, 255, 0, 0)}, 128, 128);
  auto small = Strip({Gdiplus::Color(255, 0, 255, 0)}, 20, 20);
  auto frame = Strip({Gdiplus::Color(255, 0, 0, 255)}, 10, 10);
  auto icon = Strip({Gdiplus::Color(255, 255, 255, 0)}, 10, 10);
  list.SetSmallPictureFrameImage(Info(frame.get(), 1));
  list.SetStateIcon(1, icon.get());
  list.SetDrawCheckedFrame(TRUE);
  list.InsertItem(0, L"a", L"a", false, red.get());
  list.InsertItem(1, L"b", L"b", false, small.get());
  list.InsertItem(2, L"c", L"c", false, red.get());
  list.InsertItem(3, L"d", L"d", false, red.get());
  list.SetSubItemState(2, 0, 1);
  list.GetItem(3)->m_dimmed = 1;
  list.SelectItem(0, TRUE, FALSE);
  Layout();
  const BaseSubItem* cell0 = list.GetItem(0)->GetSubItem(0);
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
  const RECT p0 = cell0->m_pictureRect;
  ASSERT_EQ(p0.right - p0.left, 128);
  // The background image, tiled where there are no rows.
  EXPECT_EQ(Pixel(10, 390), 0x00005Au);
  // The selection frame: three blue lines, then a white one, then the picture.
  EXPECT_EQ(Pixel(p0.left, p0.top + 60), 0x009EFFu);
  EXPECT_EQ(Pixel(p0.left + 2, p0.top + 60), 0x009EFFu);
  EXPECT_EQ(Pixel(p0.left + 3, p0.top + 60), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p0.left + 4, p0.top + 60), 0xFF0000u);
  // A picture below 60 % of the icon size lies on the stretched small-picture frame.
  const RECT r1 = Rect(1);
  const RECT p1 = list.GetItem(1)->GetSubItem(0)->m_pictureRect;
  EXPECT_EQ(p1.right - p1.left, 20);
  EXPECT_EQ(Pixel(r1.left + 5, r1.top + 5), 0x0000FFu);
  EXPECT_EQ(Pixel((p1.left + p1.right) / 2, (p1.top + p1.bottom) / 2), 0x00FF00u);
  // The state icon fitted (never enlarged) into the bottom-left corner, 40 % wide and
  // 20 % high.
  const RECT p2 = list.GetItem(2)->GetSubItem(0)->m_pictureRect;
  const int w2 = p2.right - p2.left, h2 = p2.bottom - p2.top;
  EXPECT_EQ(Pixel(p2.left + w2 / 5, p2.bottom - h2 / 10), 0xFFFF00u);
  EXPECT_EQ(Pixel(p2.left + 2, p2.bottom - 2), 0xFF0000u);
  EXPECT_EQ(Pixel(p2.right - 5, p2.bottom - 5), 0xFF0000u);
  // A dimmed row at half opacity over the background.
  const RECT p3 = list.GetItem(3)->GetSubItem(0)->m_pictureRect;
  const unsigned dimmed = Pixel((p3.left + p3.right) / 2, (p3.top + p3.bottom) / 2);
  EXPECT_NEAR(static_cast<int>(dimmed >> 16), 128, 3);
  EXPECT_NEAR(static_cast<int>(dimmed & 0xFF), 45, 3);
}

TEST_F(BaseListDrawTest, ThePlaceholderCellShowsItsFrameForTheMouse) {
  auto overlay = Strip({Gdiplus::Color(255, 1, 0, 0), Gdiplus::Color(255, 2, 0, 0), Gdiplus::Color(255, 3, 0, 0)},
                       120, 120);
  list.SetPlaceholderImage(Info(overlay.get(), 3));
  list.ShowPlaceholderRow(TRUE, L"上传");
  Layout();
  CBaseListRow* cell = list.GetItem(0) ? list.GetItem(0) : nullptr;
  ASSERT_EQ(cell, nullptr);  // the placeholder is no row
  RECT r{};
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);
  int row = -1;
  CBaseListItem* hit = list.HitTest(POINT{60, 60}, &row, nullptr);
  ASSERT_NE(hit, nullptr);
  r = hit->m_rect;
  const POINT centre{(r.left + r.right) / 2, r.top + 60};
  EXPECT_EQ(Pixel(centre.x, centre.y), 0x010000u);
  hit->m_hot = 1;
  EXPECT_EQ(Pixel(centre.x, centre.y), 0x020000u);
  list.m_groupButtonPressed = 1;
  EXPECT_EQ(Pixel(centre.x, centre.y), 0x030000u);
}

TEST_F(BaseListDrawTest, TheRenameFrameImageInsetsTheRenameEdit) {
  list.SetShowLabels(true);
  list.InsertItem(0, L"name.jpg", L"a", false, nullptr);
  list.SetCellEditable(0, 0, true);
  Layout();
  SendMessageW(list.GetSafeHwnd(), WM_LIST_DRAW, 0, 0);  // the caption's rectangle
  const RECT label = list.GetItem(0)->GetSubItem(0)->m_textRect;
  ASSERT_GT(label.bottom - label.top, 12);
  ASSERT_NE(list.BeginEdit(0, 0, FALSE), nullptr);
  EXPECT_EQ(list.m_renameEditSize.cx, label.right - label.left);
  EXPECT_EQ(list.m_renameEditSize.cy, label.bottom - label.top);
  auto frame = Strip({Gdiplus::Color(255, 0, 0, 255)}, 24, 24);
  list.SetRenameFrameImage(Info(frame.get(), 1));
  ASSERT_NE(list.BeginEdit(0, 0, FALSE), nullptr);
  EXPECT_EQ(list.m_renameEditSize.cx, label.right - label.left - 16);
  EXPECT_EQ(list.m_renameEditSize.cy, label.bottom - label.top - 12);
  GetInPlaceEdit()->DestroyWindow();
}

}  // namespace
