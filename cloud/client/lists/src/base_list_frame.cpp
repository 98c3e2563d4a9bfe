// CBaseListCtrl's edges: the one-pixel frames in the non-client area, the side strips the
// parent takes the mouse on, the horizontal bar, the cursor, the corner indicator (its
// fade-in, hover animation and picture) and the drag's automatic scrolling.
#include <algorithm>

#include "lists/base_list.h"
#include "win/coolsb.h"
#include "win/frame.h"

namespace {

// OnMouseMove in base_list_input.cpp starts this timer with the literal 8892, so the two must
// change together.
constexpr UINT_PTR kTimerBusyHover = 8892;  // the indicator's hover animation
constexpr UINT_PTR kTimerBusyFade = 8893;   // the indicator's fade-in
constexpr int kBusySide = 50;
constexpr UINT kBusyFadeDelayMs = 2000;  // the indicator waits before it fades in
constexpr UINT kBusyFadeStepMs = 10;
constexpr int kBusyFadeStep = 5;
constexpr int kBusyClickAlpha = 200;  // less opaque than this, the indicator is not there yet
constexpr int kSideStrip = 5;         // pixels at each side that belong to the parent
constexpr int kHScrollLine = 10;
// The drag scrolls while the pointer is within these distances above and below the window.
constexpr int kDragScrollAbove = 125, kDragScrollBelow = 65, kDragScrollStep = 50;

// Contains finds no point in it, since x would have to be at least -1 and below -1 at once. A
// hidden indicator therefore takes no clicks.
const RECT kNoRect{-1, -1, -1, -1};

// The right and bottom edges are outside, so rectangles that touch never both claim a pixel.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---- frame ----

void CBaseListCtrl::SetBorderColors(COLORREF outer, COLORREF inner) {
  m_borderOuter = outer;
  m_borderInner = inner;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, which is where the new colours change
  // the client area. Without a window the colours are only stored.
  if (m_hWnd)
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CBaseListCtrl::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CScrollWndCtrl::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  // With a zero wParam, lParam points to a plain RECT, so the cast below would be wrong.
  if (!wParam) return result;
  RECT& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
  // Each colour in use costs one pixel per side. With both set, the client rectangle that the base
  // class computed shrinks by 2 on all four sides.
  const int inset = (m_borderOuter != kNoBorder ? 1 : 0) + (m_borderInner != kNoBorder ? 1 : 0);
  InflateRect(&client, -inset, -inset);
  return result;
}

void CBaseListCtrl::OnNcPaint() {
  if (m_borderOuter != kNoBorder || m_borderInner != kNoBorder) {
    HDC dc = GetWindowDC(m_hWnd);
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    // A window DC has its origin at the window's own corner, hence the size from 0,0 and not the
    // screen position.
    RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
    for (COLORREF colour : {m_borderOuter, m_borderInner}) {
      if (colour != kNoBorder) {
        HBRUSH brush = CreateSolidBrush(colour);
        FrameRect(dc, &frame, brush);
        DeleteObject(brush);
      }
      InflateRect(&frame, -1, -1);
    }
    ReleaseDC(m_hWnd, dc);
  }
  CScrollWndCtrl::WindowProc(WM_NCPAINT, 0, 0);
}

LRESULT CBaseListCtrl::OnNcHitTest(LPARAM lParam) {
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  window.left += kSideStrip;
  window.right -= kSideStrip;
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // HTTRANSPARENT passes the mouse on to the window beneath in the same thread. For a window
  // spanning x 100 to 500, columns 100 to 104 and 495 to 499 are passed on.
  if (!Contains(window, p)) return HTTRANSPARENT;
  return CScrollWndCtrl::WindowProc(WM_NCHITTEST, 0, lParam);
}

// ---- horizontal bar ----

void CBaseListCtrl::OnHScroll(int code) {
  SetFocus(m_hWnd);
  int position = m_scrollX;
  switch (code) {
    // The horizontal codes share the vertical ones' values (line left = line up, ...).
    case SB_LINEUP: position -= kHScrollLine; break;
    case SB_LINEDOWN: position += kHScrollLine; break;
    case SB_PAGEUP: position -= m_viewWidth; break;
    case SB_PAGEDOWN: position += m_viewWidth; break;
    case SB_THUMBTRACK: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      // If the call fails, the position stays the current one and the method ends without a
      // redraw.
      if (CoolSB_GetScrollInfo(m_hWnd, SB_HORZ, &info)) position = info.nTrackPos;
      break;
    }
    default: return;
  }
  // The inner max keeps the upper bound from going below 0 when the content is narrower than the
  // view. Content 900 wide in a view of 600 gives the range 0 to 300.
  position = std::clamp(position, 0, std::max(0, m_contentWidth - m_viewWidth));
  if (position == m_scrollX) return;
  m_scrollX = position;
  MarkAllDirty();
  RequestRedraw(true, false, -1);
}

// ---- cursor ----

BOOL CBaseListCtrl::OnSetCursor() {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(m_hWnd, &p);
  // This is the threshold at which OnLButtonUp accepts a click on the indicator, so the hand shows
  // just when a click would work. While it is fainter, HitTest still returns nothing there.
  bool hand = Contains(m_busyRect, p) && m_busyAlpha > kBusyClickAlpha;
  if (!hand) {
    CBaseListItem* hit = HitTest(p, nullptr, nullptr);
    int part = 0;
    hand = hit && (hit->m_kind == kRecordLinkRow ||
                   (hit->m_kind == kRecordGroup && hit->HitTestPart(p.x, p.y, &part) && part == 2));
  }
  if (!hand) return FALSE;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return TRUE;
}

// ---- the corner indicator ----

void CBaseListCtrl::SetBusyIndicator(BOOL show, int alpha) {
  m_busyShown = show;
  m_busyFrame = 0;
  if (show) {
    // A square at the top right corner: for a client area from 0 to 800 it covers x 750 to 799 and
    // y 0 to 49. m_clientRect must be current by now.
    m_busyRect = RECT{m_clientRect.right - kBusySide, m_clientRect.top, m_clientRect.right, m_clientRect.top + kBusySide};
    m_busyAlpha = std::clamp(alpha, 0, 255);
    if (m_hWnd) SetTimer(m_hWnd, kTimerBusyFade, kBusyFadeDelayMs, nullptr);
  } else {
    if (m_hWnd) KillTimer(m_hWnd, kTimerBusyFade);
    m_busyRect = kNoRect;
  }
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBaseListCtrl::SetBusyImage(Gdiplus::Image* image, int frames) {
  // Only the pointer is kept, and PaintComposed draws through it, so the image must outlive its
  // use here.
  m_busyImage = image;
  m_busyFrames = image ? std::max(1, frames) : 0;
  m_busyFrame = 0;
}

void CBaseListCtrl::OnBusyTimer(UINT_PTR id) {
  if (id == kTimerBusyFade) {
    // The first interval is the long delay and the later ones are short, so each step stops the
    // timer and sets it anew. From alpha 0, the 41st step reaches 205, the first value that can be
    // clicked. At 255 the timer is not set again.
    KillTimer(m_hWnd, kTimerBusyFade);
    if (m_busyAlpha <= 254) {
      m_busyAlpha = std::min(255, m_busyAlpha + kBusyFadeStep);
      InvalidateRect(m_hWnd, nullptr, FALSE);
      SetTimer(m_hWnd, kTimerBusyFade, kBusyFadeStepMs, nullptr);
    }
    return;
  }
  // The hover animation runs the strip forward while hot and back when not.
  if (m_busyAlpha <= kBusyClickAlpha) return;
  if (m_busyHot && m_busyFrame < m_busyFrames - 1) {
    ++m_busyFrame;
    InvalidateRect(m_hWnd, nullptr, FALSE);
  } else if (!m_busyHot && m_busyFrame > 0) {
    --m_busyFrame;
    InvalidateRect(m_hWnd, nullptr, FALSE);
  } else {
    // The strip has reached its first or last frame. OnMouseMove starts the timer again when the
    // pointer enters or leaves the indicator.
    KillTimer(m_hWnd, kTimerBusyHover);
  }
}

void CBaseListCtrl::PaintComposed(HDC dc) {
  if (m_composeDC == nullptr) return;
  const int width = m_clientRect.right - m_clientRect.left, height = m_clientRect.bottom - m_clientRect.top;
  // The test for frames also guards the division by m_busyFrames below.
  if (!m_busyShown || m_emptyMode != 0 || m_busyImage == nullptr || m_busyFrames <= 0) {
    BitBlt(dc, 0, 0, width, height, m_composeDC, 0, 0, SRCCOPY);
    return;
  }
  // The indicator over a copy, so the composed frame stays as the rows left it.
  HDC copy = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1, width), std::max(1, height));
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, m_composeDC, 0, 0, SRCCOPY);
  // The frames lie side by side in one image: a strip 600 wide with 12 frames gives 50 each.
  const int frameWidth = static_cast<int>(m_busyImage->GetWidth()) / m_busyFrames;
  const int frameHeight = static_cast<int>(m_busyImage->GetHeight());
  if (frameWidth > 0 && frameHeight > 0) {
    Gdiplus::ColorMatrix matrix{};
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    // An identity matrix leaves the colours alone, and this entry scales the alpha. m_busyAlpha 51
    // draws at a fifth of the picture's own opacity.
    matrix.m[3][3] = m_busyAlpha / 255.0f;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    // The Graphics object goes out of scope before the DC it draws on is deleted.
    Gdiplus::Graphics graphics(copy);
    graphics.DrawImage(m_busyImage, Gdiplus::Rect(m_clientRect.right - frameWidth, m_clientRect.top, frameWidth, frameHeight),
                       frameWidth * std::min(m_busyFrame, m_busyFrames - 1), 0, frameWidth, frameHeight,
                       Gdiplus::UnitPixel, &attributes);
  }
  BitBlt(dc, 0, 0, width, height, copy, 0, 0, SRCCOPY);
  // A bitmap must not be selected in a DC when it is deleted.
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
}

// ---- drag ----

void CBaseListCtrl::DragAutoScroll(POINT cursor) {
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  // The cursor must be in screen coordinates, as the window rectangle is. A window from y 300 to
  // 700 scrolls up for y 175 to 299 and down for 700 to 764. Over the window itself nothing moves.
  const RECT near{window.left, window.top - kDragScrollAbove, window.right, window.bottom + kDragScrollBelow};
  if (!Contains(near, cursor)) return;
  if (cursor.y < window.top) ScrollVertBy(-kDragScrollStep);
  else if (cursor.y >= window.bottom) ScrollVertBy(kDragScrollStep);
}
