// The Cool Scrollbar kit over the window layer's non-client area.
#include "win/coolsb.h"

#include <algorithm>

#include "win/frame.h"
#include "win/gdi.h"

namespace {

// Adds self-drawn scrollbars to a window by subclassing it. InitializeCoolSB attaches a State to
// the window as a property and puts CoolProc in front of the window's own procedure. WM_NCCALCSIZE
// then cuts room for the shown bars out of the client area and records it in State::inner, from
// which painting, hit testing and dragging work out their rectangles. Mouse input on a bar becomes
// WM_HSCROLL or WM_VSCROLL messages to the same window, which moves its position itself through
// CoolSB_SetScrollInfo. The CoolSB_ setters change the state and then redraw the frame or have it
// recalculated.
constexpr wchar_t kProp[] = L"win.coolsb";
// Stands for no part at all, and is also the item number in notifications about a whole bar or the
// corner.
constexpr UINT kNoPart = 0xFFFF;
// A held arrow or track repeats its step every 500 ms, the first time 500 ms after the
// press, until the button is released. The kit's timer has an id of its own: the windows it
// is installed on keep the small ids (the lists' type-ahead is timer 8888).
constexpr UINT_PTR kRepeatTimer = 0xC0015B88;
constexpr UINT kRepeatMs = 500;

// One bar's settings and scroll values; lengths and widths are in pixels. A bar starts hidden, so
// installing the kit alone takes no room from the client area.
struct Bar {
  bool shown = false;
  UINT style = CSBS_NORMAL;
  UINT arrows = ESB_ENABLE_BOTH;
  int length = 18;  // arrow length
  int width = 17;   // bar width
  int minThumb = 8;
  SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
};

// Everything the kit keeps for one window: created by InitializeCoolSB, owned through the window
// property and deleted by UninitializeCoolSB. The bars are indexed directly by SB_HORZ (0) and
// SB_VERT (1). A bar index of -1 means that nothing is hot or pressed.
struct State {
  WNDPROC old = nullptr;
  Bar bars[2];
  RECT inner{};  // the client rectangle in window coordinates after the bars
  int hotBar = -1;
  UINT hotPart = kNoPart;
  int pressedBar = -1;
  UINT pressedPart = kNoPart;
  int dragOffset = 0;  // cursor offset into the thumb while it is dragged
};

// Null when the kit is not installed on the window; callers use that as the test for it.
State* StateOf(HWND hwnd) { return static_cast<State*>(GetPropW(hwnd, kProp)); }

// The highest position the thumb can reach, where the last page ends at nMax. For 0..99 with a
// page of 10 it is 99 - 9 = 90; with a page of 0 it is 99. It never falls below nMin, which keeps
// the clamps that use it valid.
int MaxPos(const SCROLLINFO& si) {
  int page = static_cast<int>(si.nPage);
  return std::max(si.nMin, si.nMax - std::max(page - 1, 0));
}

// The bar's rectangle in window coordinates (empty when hidden).
RECT BarRect(const State& s, int bar) {
  if (!s.bars[bar].shown) return RECT{};
  // The bars lie just outside the inner rectangle, the vertical one to its right and the
  // horizontal one below. Neither reaches into the corner where they would meet; PaintBars fills
  // that separately.
  if (bar == SB_VERT) return RECT{s.inner.right, s.inner.top, s.inner.right + s.bars[SB_VERT].width, s.inner.bottom};
  return RECT{s.inner.left, s.inner.bottom, s.inner.right, s.inner.bottom + s.bars[SB_HORZ].width};
}

// Thumb position and length along the track.
void ThumbSpan(const Bar& b, int track, int* offset, int* length) {
  const SCROLLINFO& si = b.info;
  int range = si.nMax - si.nMin + 1;
  int page = static_cast<int>(si.nPage);
  // Nothing to scroll or no room to draw in: a length of 0 tells the callers that there is no
  // thumb.
  if (range <= 0 || page >= range || track <= 0) {
    *offset = 0;
    *length = 0;
    return;
  }
  // The thumb takes the page's share of the track, at least minThumb but no more than the track.
  // With 0..99, a page of 10 and a track of 200 it is 200 * 10 / 100 = 20 long; at position 45 of
  // 90 its offset is 180 * 45 / 90 = 90. The products are formed in 64 bits so that large ranges
  // do not overflow.
  int thumb = page > 0 ? static_cast<int>(static_cast<long long>(track) * page / range) : b.minThumb;
  thumb = std::min(track, std::max(thumb, b.minThumb));
  int span = MaxPos(si) - si.nMin;
  int pos = std::clamp(si.nPos, si.nMin, MaxPos(si)) - si.nMin;
  *offset = span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * pos / span) : 0;
  *length = thumb;
}

// Splits the bar along its length into arrow, track before the thumb, thumb, track after it, and
// arrow. A vertical bar 236 long, starting at 0 with arrows of 18 and the thumb of 20 at offset
// 90, gives 0..18, 18..108, 108..128, 128..218 and 218..236. The LEFT and RIGHT names serve as up
// and down on a vertical bar.
RECT PartRect(const State& s, int bar, UINT part) {
  RECT r = BarRect(s, bar);
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  const Bar& b = s.bars[bar];
  bool vert = bar == SB_VERT;
  int start = vert ? r.top : r.left;
  int end = vert ? r.bottom : r.right;
  // On a short bar the arrows shrink to half of it each: 20 pixels give two arrows of 10 and an
  // empty track.
  int arrow = std::min(b.length, (end - start) / 2);
  int trackStart = start + arrow;
  int trackEnd = end - arrow;
  int offset = 0, length = 0;
  ThumbSpan(b, trackEnd - trackStart, &offset, &length);
  int a = 0, z = 0;
  switch (part) {
    case HTSCROLL_LEFT: a = start; z = trackStart; break;
    case HTSCROLL_RIGHT: a = trackEnd; z = end; break;
    // Without a thumb the whole track counts as the part before it, and the part after it is
    // empty.
    case HTSCROLL_PAGELEFT: a = trackStart; z = length ? trackStart + offset : trackEnd; break;
    case HTSCROLL_PAGERIGHT: a = length ? trackStart + offset + length : trackEnd; z = trackEnd; break;
    case HTSCROLL_THUMB:
      if (length == 0) return RECT{};
      a = trackStart + offset;
      z = a + length;
      break;
    default: return RECT{};
  }
  return vert ? RECT{r.left, a, r.right, z} : RECT{a, r.top, z, r.bottom};
}

// Right and bottom edges are exclusive, so a point on the border of two parts belongs to one of
// them only.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A point in screen coordinates turned into window coordinates.
POINT ToWindow(HWND hwnd, POINT screen) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  return POINT{screen.x - wr.left, screen.y - wr.top};
}

// The point is in window coordinates, as PartRect's rectangles are.
UINT PartAt(const State& s, int bar, POINT p) {
  for (UINT part : {HTSCROLL_LEFT, HTSCROLL_RIGHT, HTSCROLL_THUMB, HTSCROLL_PAGELEFT, HTSCROLL_PAGERIGHT}) {
    if (Inside(PartRect(s, bar, part), p)) return part;
  }
  return kNoPart;
}

// The later tests win: a pressed part gets the pressed colour even when it is hot too.
void DefaultPaint(HDC dc, const RECT& r, UINT part, UINT state) {
  COLORREF colour = RGB(240, 240, 240);
  if (part == HTSCROLL_THUMB) colour = RGB(192, 192, 192);
  if (part == HTSCROLL_LEFT || part == HTSCROLL_RIGHT) colour = RGB(220, 220, 220);
  if (state & CDIS_HOT) colour = RGB(170, 170, 170);
  if (state & CDIS_SELECTED) colour = RGB(130, 130, 130);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Asks the window itself, not its parent, to draw. The structure lives on the stack and is valid
// only during the call; the answer decides whether DefaultPaint runs.
LRESULT Notify(HWND hwnd, HDC dc, DWORD stage, const RECT& r, UINT part, UINT state, UINT bar) {
  NMCSBCUSTOMDRAW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = 0;
  nm.hdr.code = NM_COOLSB_CUSTOMDRAW;
  nm.dwDrawStage = stage;
  nm.hdc = dc;
  nm.rect = r;
  nm.uItem = part;
  nm.uState = state;
  nm.nBar = bar;
  return SendMessageW(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

void PaintBars(HWND hwnd, State& s) {
  if (!s.bars[0].shown && !s.bars[1].shown) return;
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!s.bars[bar].shown) continue;
    // Announces the bar before its parts; the answer is not used.
    Notify(hwnd, dc, CDDS_PREPAINT, BarRect(s, bar), kNoPart, 0, static_cast<UINT>(bar));
    for (UINT part : {HTSCROLL_LEFT, HTSCROLL_RIGHT, HTSCROLL_PAGELEFT, HTSCROLL_PAGERIGHT, HTSCROLL_THUMB}) {
      RECT r = PartRect(s, bar, part);
      if (r.right <= r.left || r.bottom <= r.top) continue;
      UINT state = 0;
      // Pressed goes before hot, and hot shows only in the CSBS_HOTTRACKED style.
      if (s.pressedBar == bar && s.pressedPart == part) {
        state = CDIS_SELECTED;
      } else if (s.bars[bar].style == CSBS_HOTTRACKED && s.hotBar == bar && s.hotPart == part) {
        state = CDIS_HOT;
      }
      LRESULT answer = Notify(hwnd, dc, CDDS_ITEMPREPAINT, r, part, state, static_cast<UINT>(bar));
      if ((answer & CDRF_SKIPDEFAULT) == 0) DefaultPaint(dc, r, part, state);
    }
  }
  if (s.bars[0].shown && s.bars[1].shown) {
    RECT corner{s.inner.right, s.inner.bottom, s.inner.right + s.bars[SB_VERT].width,
                s.inner.bottom + s.bars[SB_HORZ].width};
    LRESULT answer = Notify(hwnd, dc, CDDS_ITEMPREPAINT, corner, kNoPart, 0, SB_BOTH);
    if ((answer & CDRF_SKIPDEFAULT) == 0) DefaultPaint(dc, corner, HTSCROLL_PAGELEFT, 0);
  }
  ReleaseDC(hwnd, dc);
}

// RDW_FRAME, which needs RDW_INVALIDATE beside it, makes the window get WM_NCPAINT, where the bars
// are drawn.
void RedrawFrame(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); }

// Size and place stay as they are, but SWP_FRAMECHANGED forces a WM_NCCALCSIZE, which renews
// State::inner. Needed whenever a bar appears, disappears or changes its width.
void Recalc(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The position travels in 16 bits: 70000 arrives as 4464. The full value is in nTrackPos, which
// the callers store before sending, so a handler can read it with CoolSB_GetScrollInfo.
void SendScroll(HWND hwnd, int bar, WPARAM code, int pos) {
  SendMessageW(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

// The scroll code of a press on an arrow or the track.
WPARAM StepCode(UINT part) {
  // The line and page codes have the same values for left/right as for up/down, so one set serves
  // both bars. Any other part would come out as SB_PAGEDOWN; callers keep the thumb and kNoPart
  // away.
  return part == HTSCROLL_LEFT ? SB_LINEUP : part == HTSCROLL_RIGHT ? SB_LINEDOWN
         : part == HTSCROLL_PAGELEFT ? SB_PAGEUP : SB_PAGEDOWN;
}

// The press ends: no part is held any more and the repeat stops.
void EndPress(HWND hwnd, State& s) {
  s.pressedBar = -1;
  s.pressedPart = kNoPart;
  KillTimer(hwnd, kRepeatTimer);
}

void SetHot(HWND hwnd, State& s, int bar, UINT part) {
  // Mouse moves come in a stream; without this test each one would redraw the frame.
  if (s.hotBar == bar && s.hotPart == part) return;
  s.hotBar = bar;
  s.hotPart = part;
  RedrawFrame(hwnd);
}

// The thumb follows the cursor: the track position that puts the thumb's grab point
// under it.
int TrackPosAt(const State& s, int bar, POINT p) {
  // The inverse of ThumbSpan, rounded to the nearest position by adding half the room. With 180
  // pixels of room and 90 positions, pixel 91 gives (91 * 90 + 90) / 180 = 46.
  const Bar& b = s.bars[bar];
  RECT r = BarRect(s, bar);
  bool vert = bar == SB_VERT;
  int start = (vert ? r.top : r.left) + std::min(b.length, ((vert ? r.bottom - r.top : r.right - r.left)) / 2);
  int end = (vert ? r.bottom : r.right) - std::min(b.length, ((vert ? r.bottom - r.top : r.right - r.left)) / 2);
  int offset = 0, length = 0;
  ThumbSpan(b, end - start, &offset, &length);
  int room = end - start - length;
  if (room <= 0) return b.info.nMin;
  int at = std::clamp((vert ? p.y : p.x) - s.dragOffset - start, 0, room);
  int span = MaxPos(b.info) - b.info.nMin;
  return b.info.nMin + static_cast<int>((static_cast<long long>(at) * span + room / 2) / room);
}

LRESULT CoolProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State* s = StateOf(hwnd);
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC old = s->old;
  switch (msg) {
    case WM_NCCALCSIZE: {
      // rgrc[0] (or the one RECT) comes in as the window rectangle and leaves as the
      // client rectangle: the bars come off what the window itself left.
      RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      // Copied first because the window's own procedure overwrites the rectangle in place; inner
      // needs the original corner to become relative to the window.
      const RECT window = *client;
      LRESULT result = CallWindowProcW(old, hwnd, msg, wParam, lParam);
      if (s->bars[SB_VERT].shown) client->right = std::max(client->left, client->right - s->bars[SB_VERT].width);
      if (s->bars[SB_HORZ].shown) client->bottom = std::max(client->top, client->bottom - s->bars[SB_HORZ].width);
      s->inner = RECT{client->left - window.left, client->top - window.top, client->right - window.left,
                      client->bottom - window.top};
      return result;
    }
    case WM_NCPAINT: {
      // The window draws its own frame first, so that the bars end up on top.
      LRESULT result = CallWindowProcW(old, hwnd, msg, wParam, lParam);
      PaintBars(hwnd, *s);
      return result;
    }
    case WM_NCHITTEST: {
      POINT p = ToWindow(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Answering these codes makes later mouse messages over the bar arrive as non-client ones
      // with the code in wParam, which the cases below rely on.
      if (Inside(BarRect(*s, SB_VERT), p)) return HTVSCROLL;
      if (Inside(BarRect(*s, SB_HORZ), p)) return HTHSCROLL;
      return CallWindowProcW(old, hwnd, msg, wParam, lParam);
    }
    case WM_NCMOUSEMOVE: {
      int bar = wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : wParam == static_cast<WPARAM>(HTHSCROLL) ? SB_HORZ : -1;
      POINT p = ToWindow(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      SetHot(hwnd, *s, bar, bar < 0 ? kNoPart : PartAt(*s, bar, p));
      return CallWindowProcW(old, hwnd, msg, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {  // the second press of a double click steps again
      int bar = wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : wParam == static_cast<WPARAM>(HTHSCROLL) ? SB_HORZ : -1;
      if (bar < 0) break;
      POINT p = ToWindow(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      UINT part = PartAt(*s, bar, p);
      if (part == kNoPart) return 0;
      const Bar& b = s->bars[bar];
      if ((part == HTSCROLL_LEFT && (b.arrows & ESB_DISABLE_LTUP)) || (part == HTSCROLL_RIGHT && (b.arrows & ESB_DISABLE_RTDN)))
        return 0;
      s->pressedBar = bar;
      s->pressedPart = part;
      if (part == HTSCROLL_THUMB) {
        RECT thumb = PartRect(*s, bar, part);
        s->dragOffset = bar == SB_VERT ? p.y - thumb.top : p.x - thumb.left;
        // A press and release without movement then reports the position the thumb already has.
        s->bars[bar].info.nTrackPos = s->bars[bar].info.nPos;
      } else {
        SendScroll(hwnd, bar, StepCode(part), 0);
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      }
      // With the capture, moves and the release come as WM_MOUSEMOVE and WM_LBUTTONUP even when
      // the pointer leaves the bar or the window.
      SetCapture(hwnd);
      RedrawFrame(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->pressedBar >= 0 && s->pressedPart == HTSCROLL_THUMB) {
        // Client coordinates here, unlike the non-client messages, hence the detour over the
        // screen.
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &screen);
        int bar = s->pressedBar;
        int pos = TrackPosAt(*s, bar, ToWindow(hwnd, screen));
        if (pos != s->bars[bar].info.nTrackPos) {
          s->bars[bar].info.nTrackPos = pos;
          SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
        }
        return 0;
      }
      if (s->pressedBar >= 0) return 0;
      if (s->hotBar >= 0) SetHot(hwnd, *s, -1, kNoPart);
      break;
    case WM_LBUTTONUP:
      if (s->pressedBar >= 0) {
        int bar = s->pressedBar;
        UINT part = s->pressedPart;
        // Before ReleaseCapture, which sends WM_CAPTURECHANGED: that case then finds no press and
        // does nothing. Bar and part are copied beforehand because this clears them.
        EndPress(hwnd, *s);
        ReleaseCapture();
        if (part == HTSCROLL_THUMB) SendScroll(hwnd, bar, SB_THUMBPOSITION, s->bars[bar].info.nTrackPos);
        SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
        RedrawFrame(hwnd);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so no button release will come to end the press.
      if (s->pressedBar >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        EndPress(hwnd, *s);
        RedrawFrame(hwnd);
      }
      break;
    case WM_TIMER:
      if (wParam != kRepeatTimer) break;
      // The held part steps again, wherever the pointer is by now (the thumb may have
      // passed under it).
      if (s->pressedBar >= 0 && s->pressedPart != HTSCROLL_THUMB && s->pressedPart != kNoPart)
        SendScroll(hwnd, s->pressedBar, StepCode(s->pressedPart), 0);
      else
        KillTimer(hwnd, kRepeatTimer);
      return 0;
    case WM_NCDESTROY: {
      // The window's own procedure runs before the state is deleted.
      LRESULT result = CallWindowProcW(old, hwnd, msg, wParam, lParam);
      UninitializeCoolSB(hwnd);
      return result;
    }
    default:
      break;
  }
  return CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

Bar* BarOf(HWND hwnd, int bar) {
  State* s = StateOf(hwnd);
  // SB_BOTH is refused as well, since it is no index into the two bars.
  if (s == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &s->bars[bar];
}

// Runs f on one bar, or on both for SB_BOTH.
template <typename F>
BOOL ForBars(HWND hwnd, int bar, F f) {
  State* s = StateOf(hwnd);
  if (s == nullptr) return FALSE;
  if (bar == SB_BOTH) {
    f(s->bars[SB_HORZ]);
    f(s->bars[SB_VERT]);
    return TRUE;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  f(s->bars[bar]);
  return TRUE;
}

}  // namespace

BOOL InitializeCoolSB(HWND hwnd) {
  // Installing twice is refused: CoolProc would be saved as its own predecessor and call itself
  // without end.
  if (!IsWindow(hwnd) || StateOf(hwnd) != nullptr) return FALSE;
  auto* s = new State;
  // Attached before the procedure is swapped, as CoolProc looks for its state on every message.
  SetPropW(hwnd, kProp, s);
  s->old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CoolProc)));
  Recalc(hwnd);
  return TRUE;
}

BOOL UninitializeCoolSB(HWND hwnd) {
  State* s = StateOf(hwnd);
  if (s == nullptr) return FALSE;
  KillTimer(hwnd, kRepeatTimer);
  // Restored only while CoolProc is still the window's procedure; otherwise a subclass installed
  // later would be cut off.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &CoolProc) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->old));
  }
  RemovePropW(hwnd, kProp);
  delete s;
  return TRUE;
}

BOOL CoolSB_IsCoolScrollEnabled(HWND hwnd) { return StateOf(hwnd) != nullptr; }

BOOL CoolSB_SetStyle(HWND hwnd, int bar, UINT style) {
  BOOL ok = ForBars(hwnd, bar, [style](Bar& b) { b.style = style; });
  if (ok) RedrawFrame(hwnd);
  return ok;
}

BOOL CoolSB_ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  bool changed = false;
  BOOL ok = ForBars(hwnd, bar, [&](Bar& b) {
    // Collects over both bars, so for SB_BOTH one changed bar is enough to recalculate the frame.
    changed |= b.shown != (show != FALSE);
    b.shown = show != FALSE;
  });
  if (ok && changed) Recalc(hwnd);
  return ok;
}

BOOL CoolSB_IsScrollBarVisible(HWND hwnd, int bar) {
  Bar* b = BarOf(hwnd, bar);
  return b && b->shown;
}

BOOL CoolSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  BOOL ok = ForBars(hwnd, bar, [arrows](Bar& b) { b.arrows = arrows; });
  if (ok) RedrawFrame(hwnd);
  return ok;
}

BOOL CoolSB_SetSize(HWND hwnd, int bar, int length, int width) {
  BOOL ok = ForBars(hwnd, bar, [&](Bar& b) {
    // Zero or a negative number keeps the present value, so one measure can be set alone.
    if (length > 0) b.length = length;
    if (width > 0) b.width = width;
  });
  if (ok) Recalc(hwnd);
  return ok;
}

BOOL CoolSB_SetMinThumbSize(HWND hwnd, UINT bar, UINT size) {
  BOOL ok = ForBars(hwnd, static_cast<int>(bar), [size](Bar& b) { b.minThumb = static_cast<int>(size); });
  if (ok) RedrawFrame(hwnd);
  return ok;
}

int CoolSB_SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  Bar* b = BarOf(hwnd, bar);
  if (b == nullptr || info == nullptr) return 0;
  SCROLLINFO& si = b->info;
  if (info->fMask & SIF_RANGE) {
    si.nMin = info->nMin;
    // A maximum below the minimum is raised to it, giving a range of one position.
    si.nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
  if (info->fMask & SIF_POS) si.nPos = info->nPos;
  if (info->fMask & SIF_TRACKPOS) si.nTrackPos = info->nTrackPos;
  // Done after range and page are stored, and even without SIF_POS, so a shrinking range pulls the
  // position along: 95 in 0..99 with a page of 10 becomes 90. The window gets no scroll message;
  // the caller learns the result from the return value.
  si.nPos = std::clamp(si.nPos, si.nMin, MaxPos(si));
  if (redraw) RedrawFrame(hwnd);
  return si.nPos;
}

BOOL CoolSB_GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  Bar* b = BarOf(hwnd, bar);
  if (b == nullptr || info == nullptr) return FALSE;
  // Only the fields named in the caller's fMask are written; the others keep what they held.
  UINT mask = info->fMask;
  const SCROLLINFO& si = b->info;
  if (mask & SIF_RANGE) {
    info->nMin = si.nMin;
    info->nMax = si.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = si.nPage;
  if (mask & SIF_POS) info->nPos = si.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos;
  return TRUE;
}

int CoolSB_GetScrollPos(HWND hwnd, int bar) {
  Bar* b = BarOf(hwnd, bar);
  // 0 can mean position 0 as well as no kit or no such bar.
  return b ? b->info.nPos : 0;
}

RECT CoolSB_GetPartRect(HWND hwnd, int bar, UINT part) {
  State* s = StateOf(hwnd);
  if (s == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return RECT{};
  // In window coordinates; empty for a hidden bar or an unknown part.
  return PartRect(*s, bar, part);
}
