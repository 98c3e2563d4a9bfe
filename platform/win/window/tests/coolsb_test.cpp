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
#include "win/time.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;
using win::test::MouseAt;
using win::test::Pump;

// Green that the white client area painted in WM_PAINT cannot be mistaken for, so finding it on
// the surface proves that ScrolledProc's own thumb painting survived.
constexpr COLORREF kSkin = RGB(0, 200, 0);

// One custom draw offer as ScrolledProc got it. A horizontal and a vertical bar share part codes,
// so a part is identified only together with its bar.
struct Drawn {
  UINT part;
  UINT state;
  UINT bar;
};
std::vector<Drawn> g_drawn;
// Message and wParam of each scroll message, in order of arrival. The low word of the wParam is
// the SB_ code; for the thumb codes the high word carries the position.
std::vector<std::pair<UINT, WPARAM>> g_scroll;
bool g_skipThumb = true;
bool g_follow = false;  // the window moves its position by the pages it is told to

// Paints the thumb itself in kSkin and leaves the other parts to the kit.
LRESULT ScrolledProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMCSBCUSTOMDRAW*>(l);
      // Only the stage before an item is painted counts; other stages get 0, which is
      // CDRF_DODEFAULT, and leave no record.
      if (nm->hdr.code != NM_COOLSB_CUSTOMDRAW || nm->dwDrawStage != CDDS_ITEMPREPAINT) return 0;
      // Recorded before the thumb is singled out, so a part the window paints itself is still in
      // the list.
      g_drawn.push_back({nm->uItem, nm->uState, nm->nBar});
      if (nm->uItem == HTSCROLL_THUMB && g_skipThumb) {
        HBRUSH b = CreateSolidBrush(kSkin);
        FillRect(nm->hdc, &nm->rect, b);
        DeleteObject(b);
        // Without this answer the kit would paint its own thumb over the fill.
        return CDRF_SKIPDEFAULT;
      }
      return CDRF_DODEFAULT;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      g_scroll.emplace_back(m, w);
      // As with a standard scroll bar, a page message is only a request, and moving the position
      // is the window's part. With g_follow off the position stays put, so a test can press
      // repeatedly from the same state.
      if (g_follow && (LOWORD(w) == SB_PAGEDOWN || LOWORD(w) == SB_PAGEUP)) {
        const int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        CoolSB_GetScrollInfo(h, bar, &si);
        // The struct was filled with range, page and position; narrowing the mask writes back the
        // position alone.
        si.fMask = SIF_POS;
        // nPage is unsigned, so it is cast before it is negated. The sum may pass the end: 900 +
        // 100 gives 1000, which the set call brings back to 900 for a range of 0 to 999.
        si.nPos += LOWORD(w) == SB_PAGEDOWN ? static_cast<int>(si.nPage) : -static_cast<int>(si.nPage);
        CoolSB_SetScrollInfo(h, bar, &si, TRUE);
      }
      return 0;
    // BeginPaint and EndPaint validate the update region; without them WM_PAINT would keep coming.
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
  // Builds a plain top window with its corner at screen (200, 100) and the scrolled child at (10,
  // 20) inside it. The kit is attached to the child only, and must be there before its sizes and
  // styles are set. Tests rely on the numbers used here: 17 is the bar's width, 22 the shortest
  // thumb.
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
    // The records are globals and outlive a test, so they are emptied once the windows exist;
    // messages from creating them do not count.
    g_drawn.clear();
    g_scroll.clear();
    g_skipThumb = true;
    g_follow = false;
  }
  // Destroying the top window takes the child with it.
  void TearDown() override { DestroyWindow(top); }
  // Centre of a part in screen coordinates. The bars lie outside the client area, so part
  // rectangles count from the window's corner and the window rectangle is the base, not the client
  // origin.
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
  // 200 less the bar's width of 17; the height is untouched until the horizontal bar shows too.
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
  // The last position is the one that shows the last page: 1000 - 200 + 1 = 801, so the 950 asked
  // for is cut back, and the call answers the position really set.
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
  // RDW_FRAME includes the non-client area, where the bars are, and RDW_UPDATENOW paints before
  // the call returns.
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  auto seen = [](UINT bar, UINT part) {
    for (auto& d : g_drawn)
      if (d.bar == bar && d.part == part) return true;
    return false;
  };
  // HTSCROLL_PAGELEFT is not in the list: at position 0 the thumb sits against the first arrow and
  // leaves no track before it.
  for (UINT part : {HTSCROLL_LEFT, HTSCROLL_RIGHT, HTSCROLL_PAGERIGHT, HTSCROLL_THUMB}) {
    EXPECT_TRUE(seen(SB_VERT, part)) << part;
    EXPECT_TRUE(seen(SB_HORZ, part)) << part;
  }
  EXPECT_TRUE(seen(SB_BOTH, 0xFFFF));  // the corner square
  RECT thumb = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB);
  EXPECT_EQ(thumb.bottom - thumb.top, 22);  // 145 * 100 / 1000 is below the minimum
  const QImage surface = win::SurfaceOf(top);
  // The surface belongs to the top window, so its screen origin is taken off again.
  QPoint p = ScreenOf(thumb) - QPoint(200, 100);
  QRgb px = surface.pixel(p);
  // QRgb and COLORREF keep red and blue in opposite places, so the colour is rebuilt channel by
  // channel before comparing.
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
  // Mouse events go to the top window at a screen point, and the kit on the child finds the part
  // under it.
  MouseAt(top, QEvent::MouseButtonPress, down);
  MouseAt(top, QEvent::MouseButtonRelease, down);
  QPoint page = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_PAGERIGHT));
  MouseAt(top, QEvent::MouseButtonPress, page);
  MouseAt(top, QEvent::MouseButtonRelease, page);
  // Each press gives its scroll code and each release an SB_ENDSCROLL, so two clicks make at least
  // four messages.
  ASSERT_GE(g_scroll.size(), 4u);
  EXPECT_EQ(LOWORD(g_scroll[0].second), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(g_scroll[1].second), SB_ENDSCROLL);
  EXPECT_EQ(LOWORD(g_scroll[2].second), SB_PAGEDOWN);
  g_scroll.clear();
  // Drag the thumb to the end of the track: the last position is the last page.
  QPoint thumb = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB));
  MouseAt(top, QEvent::MouseButtonPress, thumb);
  // A move made with the button held: no button changes, but the left one is down. The event takes
  // both a local and a screen position, hence the (200, 100) taken off the first.
  QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(0, 400) - QPoint(200, 100)),
                   QPointF(thumb + QPoint(0, 400)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win::WidgetOf(top), &move);
  Pump();
  MouseAt(top, QEvent::MouseButtonRelease, thumb + QPoint(0, 400));
  ASSERT_GE(g_scroll.size(), 3u);
  EXPECT_EQ(LOWORD(g_scroll[0].second), SB_THUMBTRACK);
  // 400 pixels down is far past the 200 pixel bar, so the position stops at the last page: 999 -
  // 100 + 1 = 900.
  EXPECT_EQ(HIWORD(g_scroll[0].second), 900);
  // The release reports the final position first and then closes the scroll, so these two are the
  // last messages in that order.
  EXPECT_EQ(LOWORD(g_scroll[g_scroll.size() - 2].second), SB_THUMBPOSITION);
  EXPECT_EQ(LOWORD(g_scroll.back().second), SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Holding an arrow or the track repeats its step every 500 ms until the release; the
// thumb does not repeat, and nothing comes after the release.
TEST_F(CoolSbTest, AHeldArrowOrTrackRepeatsEveryHalfSecondUntilReleased) {
  // Time moves only through Advance, so the half seconds below are exact and need no waiting.
  win::ManualClock clock(10000);
  CoolSB_ShowScrollBar(list, SB_VERT, TRUE);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  auto count = [](WPARAM code) {
    int n = 0;
    for (auto& s : g_scroll)
      if (LOWORD(s.second) == code) ++n;
    return n;
  };
  // The LEFT and RIGHT part names serve the vertical bar as well, for its upper and lower ends.
  struct Case {
    UINT part;
    WPARAM code;
  } cases[] = {{HTSCROLL_LEFT, SB_LINEUP},
               {HTSCROLL_RIGHT, SB_LINEDOWN},
               {HTSCROLL_PAGELEFT, SB_PAGEUP},
               {HTSCROLL_PAGERIGHT, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // 450 is the middle of 0 to 900, which leaves track on both sides of the thumb, so that both
    // page parts have a rectangle to press.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 100, 450, 0};
    CoolSB_SetScrollInfo(list, SB_VERT, &si, TRUE);
    Pump();
    g_scroll.clear();
    const QPoint at = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, c.part));
    MouseAt(top, QEvent::MouseButtonPress, at);
    EXPECT_EQ(count(c.code), 1);
    clock.Advance(499);
    Pump();
    EXPECT_EQ(count(c.code), 1);  // not before the first half second
    clock.Advance(1);
    Pump();
    EXPECT_EQ(count(c.code), 2);
    clock.Advance(500);
    Pump();
    // The second is advanced in two halves with a pump after each, giving each period its own
    // turn: one step at the press, then at 500, 1000 and 1500 ms, four in all.
    clock.Advance(500);
    Pump();
    EXPECT_EQ(count(c.code), 4);
    MouseAt(top, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(LOWORD(g_scroll.back().second), SB_ENDSCROLL);
    clock.Advance(2000);
    Pump();
    EXPECT_EQ(count(c.code), 4);  // the release stopped it
  }

  // The thumb sends nothing while it is held still.
  g_scroll.clear();
  const QPoint thumb = ScreenOf(CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB));
  MouseAt(top, QEvent::MouseButtonPress, thumb);
  clock.Advance(1500);
  Pump();
  EXPECT_TRUE(g_scroll.empty());
  MouseAt(top, QEvent::MouseButtonRelease, thumb);
}

// Paging goes on while the track is held even once the thumb has passed under the pointer,
// up to the last page.
TEST_F(CoolSbTest, PagingGoesOnPastThePointerUntilTheLastPage) {
  win::ManualClock clock(20000);
  g_follow = true;
  CoolSB_ShowScrollBar(list, SB_VERT, TRUE);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 999, 100, 0, 0};
  CoolSB_SetScrollInfo(list, SB_VERT, &si, FALSE);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  // Taken before any paging, so it keeps the place where the track below the thumb began.
  const RECT track = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_PAGERIGHT);
  // The centre of a 10 pixel strip, so the press lands just 5 pixels below the thumb. A page moves
  // the thumb by about 16 pixels, so the first one already brings it under the pointer.
  const QPoint at = ScreenOf(RECT{track.left, track.top, track.right, track.top + 10});
  MouseAt(top, QEvent::MouseButtonPress, at);
  // The press and 12 repeats offer up to 13 pages where 9 reach position 900, so holding on at the
  // end is covered too.
  for (int i = 0; i < 12; ++i) {
    clock.Advance(500);
    Pump();
  }
  EXPECT_EQ(CoolSB_GetScrollPos(list, SB_VERT), 900);
  const RECT thumb = CoolSB_GetPartRect(list, SB_VERT, HTSCROLL_THUMB);
  EXPECT_GT(thumb.top, track.top + 10);  // the thumb is below the pointer now
  MouseAt(top, QEvent::MouseButtonRelease, at);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
