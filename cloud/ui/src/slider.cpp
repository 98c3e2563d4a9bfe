/*
 * A horizontal slider that keeps its range and position in tenths of the units passed to SetRange
 * and SetPos. Drawing goes from position to pixels through GetThumbRect, and mouse input goes back
 * through PosFromPointer, RoundToStep and Clamp. DoEvent ties these together and sends one change
 * notice per event if the position moved.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

int ImageWidth(const TUIImageInfo& image) {
  return image.pImage != nullptr ? static_cast<int>(image.pImage->GetWidth()) : 0;
}
int ImageHeight(const TUIImageInfo& image) {
  return image.pImage != nullptr ? static_cast<int>(image.pImage->GetHeight()) : 0;
}

}  // namespace

CUISliderctrl::CUISliderctrl() { m_uControlFlags = UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }

// The click notice goes out only if the base class accepts the activation.
bool CUISliderctrl::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  return true;
}

void CUISliderctrl::SetToolTip(LPCWSTR text) {
  CUIControl::SetToolTip(text);
  if (m_pManager != nullptr) m_pManager->UpdateToolTip();
}

// Stores tenths: a range of 0 to 100 is kept as 0 to 1000. The step is compared with these values
// directly, so a step of 10 is one caller unit. The position is not adjusted here.
void CUISliderctrl::SetRange(int minimum, int maximum, bool repaint) {
  m_nMin = minimum * 10;
  m_nMax = maximum * 10;
  if (repaint) Invalidate();
}

// Neither clamps nor notifies. GetThumbRect keeps the thumb inside the control whatever the value
// is.
void CUISliderctrl::SetPos(int pos, bool repaint) {
  m_nPos = pos * 10;
  if (repaint) Invalidate();
}

// The thumb picture holds four states side by side, and ThumbWidth divides by the same four, so
// the two must change together.
void CUISliderctrl::SetThumbImage(const TUIImageInfo& image) {
  m_thumb = image;
  m_thumb.nFrameCount = 4;
  Invalidate();
}

void CUISliderctrl::SetBarImage(const TUIImageInfo& image) {
  m_bar = image;
  Invalidate();
}

int CUISliderctrl::ThumbWidth() const { return ImageWidth(m_thumb) / 4; }
// The inner max keeps std::clamp's bounds in order, as it requires; a reversed range gives the
// minimum.
int CUISliderctrl::Clamp(int v) const { return std::clamp(v, m_nMin, std::max(m_nMin, m_nMax)); }

// The thumb's left edge travels over the control's width less its own width. With a control from 0
// to 210, a thumb 10 wide and a position halfway, x is 0 + 0.5 * 200 = 100. Without a picture the
// rectangle is empty, so no pointer position counts as on the thumb.
RECT CUISliderctrl::GetThumbRect() const {
  if (m_thumb.pImage == nullptr) return RECT{0, 0, 0, 0};
  const int w = ThumbWidth(), h = ImageHeight(m_thumb);
  const int L = m_rcItem.left, R = m_rcItem.right;
  // An empty range puts the thumb at the left end.
  const double share = m_nMax > m_nMin ? static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin) : 0.0;
  // Keeps the upper bound from falling below the lower one when the control is narrower than the
  // thumb.
  const int hi = std::max(L, R - w);
  const int x = std::clamp(static_cast<int>(L + share * (R - L - w)), L, hi);
  const int y = m_rcItem.top + m_nTick + (m_rcItem.bottom - m_rcItem.top - m_nTick - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// The inverse of GetThumbRect. Subtracting the grab offset keeps the same point of the thumb under
// the pointer. With 200 pixels of travel, a range of 0 to 1000 and a grab offset of 5, a pointer
// at 105 gives 100 / 200 * 1000 = 500.
int CUISliderctrl::PosFromPointer(int x) const {
  const RECT thumb = GetThumbRect();
  const int s = (m_rcItem.right - m_rcItem.left) - (thumb.right - thumb.left);
  // A track with no room for the thumb keeps the position.
  if (s <= 0) return m_nPos;
  const int xr = std::clamp(x - m_nGrab - static_cast<int>(m_rcItem.left), 0, s);
  const double v = m_nMin + static_cast<double>(xr) / s * (m_nMax - m_nMin);
  return Clamp(static_cast<int>(v));
}

// Rounds to a multiple of the step; bias matters only exactly halfway. With step 10, 25 becomes 20
// when moving right (bias 1) and 30 when moving left (bias -1). A step of 0 or less turns rounding
// off.
int CUISliderctrl::RoundToStep(int value, int bias) const {
  if (m_nStep <= 0) return value;
  int rem = value % m_nStep;
  // C++ gives a negative remainder for negative values. For -3 and step 10 this makes it 7, so
  // down is -10 and the result rounds to 0.
  if (rem < 0) rem += m_nStep;
  const int down = value - rem;
  bool up = false;
  if (bias > 0) up = rem * 2 > m_nStep;
  else if (bias < 0) up = rem * 2 >= m_nStep;
  else up = rem * 2 > m_nStep;
  return up ? down + m_nStep : down;
}

// The old position and the thumb rectangle are taken before anything changes, so every case judges
// the pointer against the thumb as it stood before the event.
void CUISliderctrl::DoEvent(TEventUI& event) {
  const int before = m_nPos;
  const RECT thumb = GetThumbRect();
  const bool onThumb = ::PtInRect(&thumb, event.ptMouse) != FALSE;
  switch (event.Type) {
    case EventSetCursor:
      if (onThumb && IsEnabled()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // Returns without calling the base class, which could otherwise set its own cursor.
        return;
      }
      break;
    case EventButtonDown:
    case EventDoubleClick: {
      if (onThumb && IsEnabled()) {
        m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_nGrab = event.ptMouse.x - thumb.left;
        m_ptLast = event.ptMouse;
      }
      const int half = ThumbWidth() / 2;
      // Half a thumb is cut off at both ends, so presses in those margins do not move the slider.
      RECT track = m_rcItem;
      track.left += half;
      track.right -= half;
      if (IsEnabled() && ::PtInRect(&track, event.ptMouse)) {
        // In jump mode the thumb goes to the pointer. Otherwise it moves one step towards it, and
        // a press on the thumb itself changes nothing.
        if (m_bJump) {
          m_nPos = Clamp(RoundToStep(PosFromPointer(event.ptMouse.x), 0));
        } else if (event.ptMouse.x < thumb.left) {
          m_nPos = Clamp(m_nPos - m_nStep);
        } else if (event.ptMouse.x >= thumb.right) {
          m_nPos = Clamp(m_nPos + m_nStep);
        }
      }
      Invalidate();
      break;
    }
    case EventMouseMove:
      if ((m_uState & UISTATE_CAPTURED) != 0) {
        // Any move that is not to the right, even a purely vertical one, counts as leftward for
        // rounding.
        const int bias = event.ptMouse.x > m_ptLast.x ? 1 : -1;
        m_nPos = Clamp(RoundToStep(PosFromPointer(event.ptMouse.x), bias));
      } else if (onThumb) {
        m_uState |= UISTATE_HOT;
      } else {
        m_uState &= ~UISTATE_HOT;
      }
      m_ptLast = event.ptMouse;
      Invalidate();
      break;
    case EventButtonUp:
      if ((m_uState & UISTATE_CAPTURED) != 0) {
        // Releasing the button away from the thumb ends the drag without a click.
        if (onThumb) Activate();
        m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        m_nPos = Clamp(m_nPos);
        Invalidate();
      }
      break;
    case EventScrollWheel:
      // The wheel works only when jump mode is off.
      if (!m_bJump && IsEnabled() && ::PtInRect(&m_rcItem, event.ptMouse)) {
        // wParam 0: rotation away from the user.
        m_nPos = Clamp(event.wParam == 0 ? m_nPos + m_nStep : m_nPos - m_nStep);
        Invalidate();
      }
      break;
    case EventMouseLeave:
      m_uState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
  // Sent after the base class has handled the event, and only for a real change; a drag inside one
  // step stays silent.
  if (m_nPos != before && m_pManager != nullptr) m_pManager->SendNotify(this, NotifySliderChange);
}

// A fixed width other than 0 wins over measuring. The height is the font height plus 12 and both
// margins: 12 + 12 + 2 * 3 = 30 for a margin of 3. Without a manager there is no font to measure
// with, so the height uses 12 and the width stays as given.
SIZE EstimateTextRowSize(CUIPaintManager* manager, const CStdString& text, int fixedWidth, int marginX, int marginY) {
  int width = fixedWidth;
  int fontHeight = 12;
  if (manager != nullptr) {
    fontHeight = manager->GetThemeFontInfo(1).tmHeight;
    if (width == 0 && !text.IsEmpty()) {
      RECT rc{0, 0, 9999, 100};
      HDC dc = manager->GetPaintDC();
      HGDIOBJ old = ::SelectObject(dc, manager->GetThemeFont(1));
      ::DrawTextW(dc, text, -1, &rc, DT_CALCRECT | DT_SINGLELINE);
      ::SelectObject(dc, old);
      width = rc.right - rc.left;
    }
  }
  return SIZE{width + 2 * marginX, fontHeight + 12 + 2 * marginY};
}

SIZE CUISliderctrl::EstimateSize(SIZE) {
  return EstimateTextRowSize(m_pManager, m_sText, m_nFixedWidth, m_nMarginX, m_nMarginY);
}

void CUISliderctrl::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  const int L = m_rcItem.left, R = m_rcItem.right, W = ThumbWidth();
  if (m_crBk != UI_NO_COLOR) CUIRender::DrawColor(dc, m_pManager, m_rcItem, m_crBk);
  if (m_crTick != UI_NO_COLOR && m_nStep > 0) {
    // Counts the gaps between ticks, so one more tick than n is drawn: a range of 1000 with step
    // 100 has 10 gaps and 11 ticks. The loop's test for n > 0 also prevents a division by zero.
    const int n = (m_nMax - m_nMin) / m_nStep;
    for (int i = 0; i <= n && n > 0; ++i) {
      // Offsetting by half a thumb lines each tick up with the thumb's centre, not its left edge.
      const int x = static_cast<int>(L + W / 2 + static_cast<double>(i) * (R - L - W) / n);
      CUIRender::DrawLine(dc, m_pManager, x, m_rcItem.top, x, m_rcItem.top + m_nTick, m_crTick);
    }
  }
  if (m_bar.pImage != nullptr) {
    const int h = ImageHeight(m_bar);
    const int y = m_rcItem.top + m_nTick + (m_rcItem.bottom - m_rcItem.top - m_nTick - h) / 2;
    // A two-frame bar shows frame 0 up to the current position and frame 1 after it.
    if (m_bar.nFrameCount == 2) {
      const double share = m_nMax > m_nMin ? static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin) : 0.0;
      const int fill = std::clamp(static_cast<int>(L + share * (R - L)), L, std::max(L, R - W));
      CUIRender::DrawImageFrameDC(dc, RECT{L + W / 2, y, fill, y + h}, m_bar, 0, UIDRAW_STYLEBOX);
      CUIRender::DrawImageFrameDC(dc, RECT{fill, y, R - W / 2, y + h}, m_bar, 1, UIDRAW_STYLEBOX);
    } else {
      CUIRender::DrawImageFrameDC(dc, RECT{L + W / 2, y, R - W / 2, y + h}, m_bar, 0, UIDRAW_STYLEBOX);
    }
  }
  if (m_thumb.pImage != nullptr) {
    // Focus and disabled flags go into a copy, so painting does not alter the stored state.
    UINT state = m_uState;
    if (m_bFocused) state |= UISTATE_FOCUSED;
    if (!IsEnabled()) state |= UISTATE_DISABLED;
    CUIRender::DrawImageFrameDC(dc, GetThumbRect(), m_thumb, GetStateIndex(state), UIDRAW_LEFTTOP);
  }
}
