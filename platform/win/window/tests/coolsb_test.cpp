// The Cool Scrollbar kit: bars take room from the client area, each part is offered to
// the window through custom draw, and presses and thumb drags become scroll messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "test_app.h"
#include "win/coolsb.h"
#include "win/frame.h"
#include "win/gdi.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;
using win::test::MouseAt;
using win::test::Pump;

constexpr COLORREF kSkin = RGB(0, 200, 0);

struct Drawn {
  UINT part;
  UINT state;
  UINT bar;
};
std::vector<Drawn> g_drawn;
std::vector<std::pair<UINT, WPARAM>> g_scroll;
bool g_skipThumb = true;

// Paints the thumb itself in kSkin and leaves the other parts to the kit.
LRESULT ScrolledProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMCSBCUSTOMDRAW*>(l);
      if (nm->hdr.code != NM_COOLSB_CUSTOMDRAW || nm->dwDrawStage != CDDS_ITEMPREPAINT) return 0;
      g_drawn.push_back({nm->uItem, nm->uState, nm->nBar});
      if (nm->uItem == HTSCROLL_THUMB && g_skipThumb) {
        HBRUSH b = CreateSolidBrush(kSkin);
        FillRect(nm->hdc, &nm->rect, b);
        DeleteObject(b);
        return CDRF_SKIPDEFAULT;
      }
      return CDRF_DODEFAULT;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      g_scroll.emplace_back(m, w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT TopProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class CoolSbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TopProc;
    wc.lpszClassName = L"CoolSbTop";
    RegisterClassW(&wc);
    wc.lpfnWndProc = ScrolledProc;
    wc.lpszClassName = L"CoolSbList";
    RegisterClassW(&wc);
    top = CreateWindowExW(0, L"CoolSbTop", L"", WS_POPUP, 200, 100, 300, 240, nullptr, nullptr, nullptr, nullptr);
    list = CreateWindowExW(0, L"CoolSbList", L"", WS_CHILD | WS_VISIBLE, 10, 20, 200, 200, top, nullptr, nullptr,
                           nullptr);
    ASSERT_TRUE(InitializeCoolSB(list));
    CoolSB_SetSize(list, SB_BOTH, 18, 17);
    CoolSB_SetMinThumbSize(list, SB_BOTH, 22);
    CoolSB_SetStyle(list, SB_BOTH, CSBS_HOTTRACKED);
    g_drawn.clear();
    g_scroll.clear();
    g_skipThumb = true;
  }
  void TearDown() override { DestroyWindow(top); }
  QPoint ScreenOf(RECT windowRelative, int dx = 0, int dy = 0) {
    RECT wr;
    GetWindowRect(list, &wr);
    return QPoint(wr.left + (windowRelative.left + windowRelative.right) / 2 + dx,
                  wr.top + (windowRelative.top + windowRelative.bottom) / 2 + dy);
  }
  HWND top = nullptr;
  HWND list = nullptr;
};

TEST_F(CoolSbTest, AShownBarTakesItsWidthFromTheClientAreaAndHidingGivesItBack) {
  RECT rc;
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 200);
  CoolSB_ShowScrollBar(list, SB_VERT, TRUE);
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 183);
  EXPECT_EQ(rc.bottom, 200);
  CoolSB_ShowScrollBar(list, SB_HORZ, TRUE);
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.bottom, 183);
  CoolSB_ShowScrollBar(list, SB_BOTH, FALSE);
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 200);
  EXPECT_EQ(rc.bottom, 200);
}

TEST_F(CoolSbTest, ScrollInfoClampsThePositionToTheLastPage) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 1000, 200, 950, 0};
  EXPECT_EQ(CoolSB_SetScrollInfo(list, SB_VERT, &si, FALSE), 801);
  SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(CoolSB_GetScrollInfo(list, SB_VERT, &out));
  EXPECT_EQ(out.nMax, 1000);
  EXPECT_EQ(out.nPage, 200u);
  EXPECT_EQ(out.nPos, 801);
  EXPECT_FALSE(CoolSB_GetScrollInfo(top, SB_VERT, &out));  // no kit there
}

TEST_F(CoolSbTest, EveryPartIsOfferedToTheWindowAndASkippedPartKeepsItsPainting) {
  CoolSB_ShowScrollBar(list, SB_BOTH, TRUE);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 100, 0, 0};
  CoolSB_SetScrollInfo(list, SB_VERT, &si, FALSE);
  CoolSB_SetScrollInfo(list, SB_HORZ, &si, FALSE);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  auto seen = [](UINT bar, UINT part) {
    for (auto& d : g_drawn)
      if (d.bar == bar && d.part == part) return true;
    return false;
  };
  for (UINT part : {HTSCROLL_LEFT, HTSCROLL_RIGHT, HTSCROLL_PAGERIGHT, HTSCROLL_THUMB}) {
    EXPECT_TRUE(seen(SB_VERT, part)) << part;
    EXPECT_TRUE(seen(SB_HORZ, part)) << part;
  }
  EXPECT_TRUE(seen(SB_BOTH, 0xFFFF));  // the corner square
  RECT thumb = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB);
  EXPECT_EQ(thumb.bottom - thumb.top, 22);  // 145 * 100 / 1000 is below the minimum
  const QImage surface = win::SurfaceOf(top);
  QPoint p = ScreenOf(thumb) - QPoint(200, 100);
  QRgb px = surface.pixel(p);
  EXPECT_EQ(RGB(qRed(px), qGreen(px), qBlue(px)), kSkin);
  RECT arrow = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_RIGHT);
  px = surface.pixel(ScreenOf(arrow) - QPoint(200, 100));
  EXPECT_NE(RGB(qRed(px), qGreen(px), qBlue(px)), kSkin);
}

TEST_F(CoolSbTest, PressesScrollByLineAndPageAndTheThumbTracksTheCursor) {
  CoolSB_ShowScrollBar(list, SB_VERT, TRUE);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 100, 0, 0};
  CoolSB_SetScrollInfo(list, SB_VERT, &si, FALSE);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  QPoint down = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_RIGHT));
  MouseAt(top, QEvent::MouseButtonPress, down);
  MouseAt(top, QEvent::MouseButtonRelease, down);
  QPoint page = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_PAGERIGHT));
  MouseAt(top, QEvent::MouseButtonPress, page);
  MouseAt(top, QEvent::MouseButtonRelease, page);
  ASSERT_GE(g_scroll.size(), 4u);
  EXPECT_EQ(LOWORD(g_scroll[0].second), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(g_scroll[1].second), SB_ENDSCROLL);
  EXPECT_EQ(LOWORD(g_scroll[2].second), SB_PAGEDOWN);
  g_scroll.clear();
  // Drag the thumb to the end of the track: the last position is the last page.
  QPoint thumb = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB));
  MouseAt(top, QEvent::MouseButtonPress, thumb);
  QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(0, 400) - QPoint(200, 100)),
                   QPointF(thumb + QPoint(0, 400)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win::WidgetOf(top), &move);
  Pump();
  MouseAt(top, QEvent::MouseButtonRelease, thumb + QPoint(0, 400));
  ASSERT_GE(g_scroll.size(), 3u);
  EXPECT_EQ(LOWORD(g_scroll[0].second), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(g_scroll[0].second), 900);
  EXPECT_EQ(LOWORD(g_scroll[g_scroll.size() - 2].second), SB_THUMBPOSITION);
  EXPECT_EQ(LOWORD(g_scroll.back().second), SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
