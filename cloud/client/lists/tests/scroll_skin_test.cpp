// The scroll host paints every part of the kit's bars from one skin image: the state
// picks the column, the part the row, the horizontal bar uses the cells turned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "list_test_support.h"
#include "lists/simple_list.h"
#include "win/coolsb.h"
#include "win/window.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

constexpr int kW = 17;  // bar width
constexpr int kC = 18;  // cell length

// A distinct colour for every cell (column = state, row = part).
COLORREF CellColour(int col, int row) { return RGB(20 + col * 60, 10 + row * 40, 200); }

class ScrollSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    skin = std::make_unique<Gdiplus::Bitmap>(4 * kW, 6 * kC);
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 6; ++row) {
        COLORREF c = CellColour(col, row);
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
        Gdiplus::Graphics g(skin.get());
        g.FillRectangle(&brush, col * kW, row * kC, kW, kC);
      }
    parent = MakeParent(L"ScrollSkinParent", DefWindowProcW, 300, 300);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 300, 300}, parent, 1));
    list.SetScrollBarSize(kW, kC);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(parent);
  }
  COLORREF At(RECT partRect) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
    const QImage surface = win::SurfaceOf(parent);
    RECT wr;
    GetWindowRect(list, &wr);
    RECT pr;
    GetWindowRect(parent, &pr);
    QRgb p = surface.pixel(wr.left - pr.left + (partRect.left + partRect.right) / 2,
                           wr.top - pr.top + (partRect.top + partRect.bottom) / 2);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  std::unique_ptr<Gdiplus::Bitmap> skin;
  HWND parent = nullptr;
  CSimpleListCtrl list;
};

TEST_F(ScrollSkinTest, WithoutAnImageEveryPartIsAnsweredAndLeftUnpainted) {
  NMCSBCUSTOMDRAW nm{};
  nm.hdr.code = NM_COOLSB_CUSTOMDRAW;
  nm.dwDrawStage = CDDS_ITEMPREPAINT;
  for (UINT bar : {0u, 1u, 3u}) {
    nm.nBar = bar;
    EXPECT_EQ(list.OnScrollCustomDraw(&nm), CDRF_SKIPDEFAULT);
  }
  nm.nBar = 7;
  EXPECT_EQ(list.OnScrollCustomDraw(&nm), 0);
}

TEST_F(ScrollSkinTest, PartsComeFromTheirCellsAndTheHorizontalBarUsesTheTurnedOnes) {
  list.SetScrollBarImage(skin.get());
  CoolSB_ShowScrollBar(list, SB_BOTH, TRUE);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 500, 0, 0};  // a long thumb: caps, body and grip apart
  CoolSB_SetScrollInfo(list, SB_VERT, &si, FALSE);
  CoolSB_SetScrollInfo(list, SB_HORZ, &si, FALSE);
  EXPECT_EQ(At(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_LEFT)), CellColour(0, 0));  // up arrow
  EXPECT_EQ(At(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_PAGERIGHT)), CellColour(0, 2));
  RECT thumb = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB);
  ASSERT_GT(thumb.bottom - thumb.top, 60);
  EXPECT_EQ(At(RECT{thumb.left, thumb.top + 2, thumb.right, thumb.top + 12}), CellColour(0, 5));  // body
  EXPECT_EQ(At(RECT{thumb.left, thumb.top, thumb.right, thumb.top + 1}), CellColour(0, 3));      // cap
  EXPECT_EQ(At(thumb), CellColour(0, 4));                                                        // grip
  // The left arrow of the horizontal bar takes the turned down-arrow cell.
  EXPECT_EQ(At(CoolSB_GetPartRect(list, SB_HORZ, HTSCROLL_LEFT)), CellColour(0, 1));
  EXPECT_EQ(At(CoolSB_GetPartRect(list, SB_HORZ, HTSCROLL_RIGHT)), CellColour(0, 0));
  // The corner square shows the hot track cell.
  RECT v = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_RIGHT);
  RECT h = CoolSB_GetPartRect(list, SB_HORZ, HTSCROLL_RIGHT);
  EXPECT_EQ(At(RECT{v.left, h.top, v.right, h.bottom}), CellColour(1, 2));
}

}  // namespace
