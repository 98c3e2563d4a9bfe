// Frames: the non-client area from WM_NCCALCSIZE, the default hit test over it, the
// maximised place from WM_GETMINMAXINFO and the layer's own sizing and moving loop.
#include <algorithm>
#include <mutex>

#include "win/frame.h"
#include "window_internal.h"

namespace win::wnd {
namespace {

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

MINMAXINFO AskMinMax(HWND hwnd) {
  MINMAXINFO mm{};
  RECT work{0, 0, 1024, 768};
  MONITORINFO mi{sizeof mi, {}, {}, 0};
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
  mm.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  mm.ptMaxPosition = POINT{work.left, work.top};
  mm.ptMinTrackSize = POINT{1, 1};
  mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  return mm;
}

// One loop at a time, as there is one mouse.
struct SizeLoop {
  HWND hwnd = nullptr;
  LRESULT edge = HTNOWHERE;  // HTLEFT ... HTBOTTOMRIGHT, or HTCAPTION for a move
  QPoint start;              // the cursor when the loop began
  QRect startRect;           // the window rectangle then
};
std::mutex g_loopMu;
SizeLoop g_loop;

bool Has(LRESULT edge, std::initializer_list<LRESULT> any) {
  return std::find(any.begin(), any.end(), edge) != any.end();
}

}  // namespace

void RecalcFrame(HWND hwnd, const QRect& old) {
  auto w = Get(hwnd);
  if (!w) return;
  QRect rect;
  QMargins oldFrame;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    rect = w->rect;
    oldFrame = w->frame;
  }
  WINDOWPOS pos{hwnd, nullptr, rect.x(), rect.y(), rect.width(), rect.height(), 0};
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = ToRect(rect);
  p.rgrc[1] = ToRect(old);
  p.rgrc[2] = ToRect(old.marginsRemoved(oldFrame));
  p.lppos = &pos;
  SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
  // The client rectangle stays inside the window: a window answering more gets less.
  const RECT& c = p.rgrc[0];
  const int w0 = rect.width(), h0 = rect.height();
  const int left = std::clamp<int>(c.left - rect.left(), 0, w0);
  const int top = std::clamp<int>(c.top - rect.top(), 0, h0);
  const int right = std::clamp<int>(rect.left() + w0 - c.right, 0, w0 - left);
  const int bottom = std::clamp<int>(rect.top() + h0 - c.bottom, 0, h0 - top);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  w->frame = QMargins(left, top, right, bottom);
  if (!w->frame.isNull()) w->ncDirty = true;
}

std::optional<QRect> MaximizedPlace(HWND hwnd) {
  const MINMAXINFO mm = AskMinMax(hwnd);
  if (mm.ptMaxSize.x <= 0 || mm.ptMaxSize.y <= 0) return std::nullopt;
  return QRect(mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y);
}

LRESULT DefaultHitTest(HWND hwnd, LPARAM screenPoint) {
  auto w = Get(hwnd);
  if (!w) return HTNOWHERE;
  const QPoint pt(GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint));
  std::lock_guard<std::recursive_mutex> lock(Lock());
  const QPoint client = ScreenOrigin(*w);
  if (QRect(client, ClientSize(*w)).contains(pt)) return HTCLIENT;
  if (QRect(client - FrameOffset(*w), w->rect.size()).contains(pt)) return HTBORDER;
  return HTNOWHERE;
}

void BeginSizeLoop(HWND hwnd, LRESULT edge) {
  HWND top = TopLevel(hwnd);
  RECT r{};
  if (top == nullptr || !GetWindowRect(top, &r)) return;
  // The press that asked for the loop may already be over (a quick click on an edge whose
  // release came before the press was handled): then there is nothing to follow.
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  SendMessageW(top, WM_ENTERSIZEMOVE, 0, 0);
  const POINT c = LastCursorPos();
  std::lock_guard<std::mutex> lock(g_loopMu);
  g_loop = SizeLoop{top, edge, QPoint(c.x, c.y), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)};
}

bool FollowSizeLoop(HWND top, QPoint global, bool released) {
  SizeLoop loop;
  {
    std::lock_guard<std::mutex> lock(g_loopMu);
    if (g_loop.hwnd == nullptr || g_loop.hwnd != top) return false;
    loop = g_loop;
    if (released) g_loop = SizeLoop{};
  }
  if (!IsWindow(loop.hwnd)) {
    std::lock_guard<std::mutex> lock(g_loopMu);
    g_loop = SizeLoop{};
    return false;
  }
  const QPoint d = global - loop.start;
  int left = loop.startRect.left(), topEdge = loop.startRect.top();
  int right = left + loop.startRect.width(), bottom = topEdge + loop.startRect.height();
  const LRESULT e = loop.edge;
  if (e == HTCAPTION) {
    RECT r{left + d.x(), topEdge + d.y(), right + d.x(), bottom + d.y()};
    SendMessageW(loop.hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(loop.hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const bool l = Has(e, {HTLEFT, HTTOPLEFT, HTBOTTOMLEFT}), rt = Has(e, {HTRIGHT, HTTOPRIGHT, HTBOTTOMRIGHT});
    const bool t = Has(e, {HTTOP, HTTOPLEFT, HTTOPRIGHT}), b = Has(e, {HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT});
    if (l) left += d.x();
    if (rt) right += d.x();
    if (t) topEdge += d.y();
    if (b) bottom += d.y();
    // The limits first, keeping the edge that is not dragged where it was.
    const MINMAXINFO mm = AskMinMax(loop.hwnd);
    const int w = std::clamp<int>(right - left, std::max<LONG>(1, mm.ptMinTrackSize.x), std::max<LONG>(1, mm.ptMaxTrackSize.x));
    const int h = std::clamp<int>(bottom - topEdge, std::max<LONG>(1, mm.ptMinTrackSize.y), std::max<LONG>(1, mm.ptMaxTrackSize.y));
    if (l) left = right - w;
    else right = left + w;
    if (t) topEdge = bottom - h;
    else bottom = topEdge + h;
    RECT r{left, topEdge, right, bottom};
    SendMessageW(loop.hwnd, WM_SIZING, static_cast<WPARAM>(e - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
    SetWindowPos(loop.hwnd, nullptr, r.left, r.top, std::max<LONG>(0, r.right - r.left),
                 std::max<LONG>(0, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (released) SendMessageW(loop.hwnd, WM_EXITSIZEMOVE, 0, 0);
  return true;
}

}  // namespace win::wnd
