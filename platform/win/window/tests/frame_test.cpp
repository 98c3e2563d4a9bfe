// Frames: a client area shrunk by WM_NCCALCSIZE and its frame painted through
// GetWindowDC, mouse input over frame and client, HTTRANSPARENT edges, sizing by the
// edges with WM_SIZING and size limits, and maximising where WM_GETMINMAXINFO says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "win/frame.h"
#include "test_app.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;

using win::test::MouseAt;
using win::test::Pump;

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Seen> g_log;

constexpr COLORREF kFrame = RGB(178, 205, 223);
constexpr COLORREF kClient = RGB(255, 0, 0);

// A bordered list: 3-pixel frame painted in kFrame, client painted in kClient, the left
// 5 pixels of the window transparent to the mouse.
LRESULT BorderedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_log.push_back({h, m, w, l});
  switch (m) {
    case WM_NCCALCSIZE: {
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
      if (w) {
        p->rgrc[0].left += 3;
        p->rgrc[0].top += 3;
        p->rgrc[0].right -= 3;
        p->rgrc[0].bottom -= 3;
      }
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(h);
      RECT wr;
      GetWindowRect(h, &wr);
      RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
      HBRUSH b = CreateSolidBrush(kFrame);
      FillRect(dc, &all, b);  // over the client too: WM_PAINT paints that right after
      DeleteObject(b);
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      HBRUSH b = CreateSolidBrush(kClient);
      FillRect(dc, &rc, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      RECT wr;
      GetWindowRect(h, &wr);
      if (GET_X_LPARAM(l) < wr.left + 5) return HTTRANSPARENT;
      return DefWindowProcW(h, m, w, l);
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT LoggedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_log.push_back({h, m, w, l});
  return DefWindowProcW(h, m, w, l);
}

// A top-level window sized by its edges: 8-pixel sizing areas, at least 150 x 100,
// widths snapped down to tens while sizing, maximised 3 pixels beyond the work area.
LRESULT SizableProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_log.push_back({h, m, w, l});
  switch (m) {
    case WM_NCHITTEST: {
      RECT r;
      GetWindowRect(h, &r);
      const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      const bool left = x < r.left + 8, right = x >= r.right - 8, bottom = y >= r.bottom - 8;
      if (bottom && left) return HTBOTTOMLEFT;
      if (right) return HTRIGHT;
      return HTCLIENT;
    }
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(l);
      mm->ptMinTrackSize = POINT{150, 100};
      mm->ptMaxPosition = POINT{mm->ptMaxPosition.x - 3, mm->ptMaxPosition.y - 3};
      mm->ptMaxSize = POINT{mm->ptMaxSize.x + 6, mm->ptMaxSize.y + 6};
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (w == WMSZ_RIGHT) r->right = r->left + (r->right - r->left) / 10 * 10;
      return TRUE;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

HWND Make(const wchar_t* cls, WNDPROC proc, DWORD style, QRect r, HWND parent = nullptr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, L"", style, r.x(), r.y(), r.width(), r.height(), parent, nullptr, nullptr, nullptr);
}

std::vector<Seen> Of(HWND h, UINT msg) {
  std::vector<Seen> out;
  for (auto& s : g_log)
    if (s.hwnd == h && s.msg == msg) out.push_back(s);
  return out;
}

QRect WindowRect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_log.clear();
  }
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
  }
  std::vector<HWND> made;
};

}  // namespace

TEST_F(FrameTest, AFramedChildHasASmallerClientAreaAndPaintsItsFrameFirst) {
  HWND top = Make(L"FramePlainTop", LoggedProc, WS_POPUP, QRect(100, 100, 200, 150));
  made.push_back(top);
  HWND list = Make(L"FrameBordered", BorderedProc, WS_CHILD | WS_VISIBLE, QRect(20, 10, 100, 80), top);
  ASSERT_NE(list, nullptr);
  RECT rc;
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 94);
  EXPECT_EQ(rc.bottom, 74);
  EXPECT_EQ(WindowRect(list), QRect(120, 110, 100, 80));
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  EXPECT_EQ(origin.x, 123);
  EXPECT_EQ(origin.y, 113);
  // WM_SIZE reports the client size.
  ASSERT_FALSE(Of(list, WM_SIZE).empty());
  EXPECT_EQ(Of(list, WM_SIZE).back().l, MAKELPARAM(94, 74));

  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  // BeginPaint of the first WM_PAINT sent WM_NCPAINT, before the client was painted:
  // the frame painter's fill over the client area is covered by the client's colour.
  std::vector<UINT> order;
  for (auto& s : g_log)
    if (s.hwnd == list && (s.msg == WM_NCPAINT || s.msg == WM_PAINT)) order.push_back(s.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_NCPAINT}));
  const QImage surface = win::SurfaceOf(top);
  auto rgb = [&](int x, int y) {
    const QRgb p = surface.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  };
  EXPECT_EQ(rgb(20, 10), kFrame);   // the frame's corner
  EXPECT_EQ(rgb(22, 40), kFrame);   // inside the left border
  EXPECT_EQ(rgb(23, 13), kClient);  // the client's first pixel
  EXPECT_EQ(rgb(116, 86), kClient);
  EXPECT_EQ(rgb(117, 87), kFrame);

  // The frame hit-tests as a border; the client gets client coordinates; the left
  // 5 pixels are transparent, so the parent gets the press there.
  g_log.clear();
  MouseAt(top, QEvent::MouseButtonPress, QPoint(160, 188));  // bottom border
  MouseAt(top, QEvent::MouseButtonRelease, QPoint(160, 188));
  MouseAt(top, QEvent::MouseButtonPress, QPoint(150, 150));
  MouseAt(top, QEvent::MouseButtonRelease, QPoint(150, 150));
  MouseAt(top, QEvent::MouseButtonPress, QPoint(122, 150));
  MouseAt(top, QEvent::MouseButtonRelease, QPoint(122, 150));
  ASSERT_EQ(Of(list, WM_NCLBUTTONDOWN).size(), 1u);
  EXPECT_EQ(static_cast<LRESULT>(Of(list, WM_NCLBUTTONDOWN)[0].w), HTBORDER);
  ASSERT_EQ(Of(list, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(list, WM_LBUTTONDOWN)[0].l, MAKELPARAM(150 - 123, 150 - 113));
  ASSERT_EQ(Of(top, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(top, WM_LBUTTONDOWN)[0].l, MAKELPARAM(22, 50));
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), list);

  // A frame change is asked for again and painted again.
  g_log.clear();
  SetWindowPos(list, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  Pump();
  EXPECT_EQ(Of(list, WM_NCCALCSIZE).size(), 1u);
  EXPECT_EQ(Of(list, WM_NCPAINT).size(), 1u);
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(Of(list, WM_NCPAINT).size(), 2u);
}

TEST_F(FrameTest, AWindowIsSizedByItsEdgesWithinItsLimits) {
  HWND h = Make(L"FrameSizable", SizableProc, WS_POPUP | WS_THICKFRAME, QRect(200, 200, 300, 200));
  made.push_back(h);
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Pump();

  // Drag the right edge 57 pixels out: the window snaps the width down to tens.
  g_log.clear();
  MouseAt(h, QEvent::MouseButtonPress, QPoint(497, 300));
  MouseAt(h, QEvent::MouseMove, QPoint(530, 300));
  MouseAt(h, QEvent::MouseMove, QPoint(554, 305));
  MouseAt(h, QEvent::MouseButtonRelease, QPoint(554, 305));
  EXPECT_EQ(WindowRect(h), QRect(200, 200, 350, 200));
  EXPECT_EQ(Of(h, WM_ENTERSIZEMOVE).size(), 1u);
  EXPECT_EQ(Of(h, WM_EXITSIZEMOVE).size(), 1u);
  ASSERT_FALSE(Of(h, WM_SIZING).empty());
  EXPECT_EQ(Of(h, WM_SIZING)[0].w, WMSZ_RIGHT);

  // Drag the bottom-left corner far to the right and a little down: the width stops at
  // the minimum, with the right edge kept in place.
  g_log.clear();
  MouseAt(h, QEvent::MouseButtonPress, QPoint(202, 398));
  MouseAt(h, QEvent::MouseMove, QPoint(702, 418));
  MouseAt(h, QEvent::MouseButtonRelease, QPoint(702, 418));
  EXPECT_EQ(WindowRect(h), QRect(400, 200, 150, 220));
  EXPECT_EQ(Of(h, WM_SIZING).back().w, WMSZ_BOTTOMLEFT);

  // Moves after the release are plain mouse moves again.
  MouseAt(h, QEvent::MouseMove, QPoint(450, 300));
  EXPECT_EQ(WindowRect(h), QRect(400, 200, 150, 220));

  // A quick click on the edge, released before the window handled the press, starts
  // no loop: the next move leaves the window alone.
  QWidget* w = win::WidgetOf(h);
  const QPoint edge = QPoint(548, 300) - w->geometry().topLeft();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(edge), QPointF(548, 300), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(edge), QPointF(548, 300), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
  Pump();
  MouseAt(h, QEvent::MouseMove, QPoint(600, 300));
  EXPECT_EQ(WindowRect(h), QRect(400, 200, 150, 220));

  // Maximised, it covers the work area and 3 pixels more on every side.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_EQ(WindowRect(h), QRect(work.left - 3, work.top - 3, work.right - work.left + 6, work.bottom - work.top + 6));
  ShowWindow(h, SW_RESTORE);
  EXPECT_EQ(WindowRect(h), QRect(400, 200, 150, 220));
}
