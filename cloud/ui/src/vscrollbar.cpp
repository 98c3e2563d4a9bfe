#include "ui/vscrollbar.h"

#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "win/time.h"

CUIVScrollBar::CUIVScrollBar() = default;

CUIVScrollBar::~CUIVScrollBar() { KillTimer(kRepeatTimer); }

void CUIVScrollBar::SetButtonsEnabled(bool enabled) { m_bButtons = enabled; }
void CUIVScrollBar::SetImage(const TUIImageInfo& image) {
  m_image = image;
  Invalidate();
}

SIZE CUIVScrollBar::GetFixedSize() const { return SIZE{kWidth, m_rcItem.bottom - m_rcItem.top}; }

void CUIVScrollBar::GetScrollRange(int* minimum, int* maximum) const {
  if (minimum != nullptr) *minimum = m_nMin;
  if (maximum != nullptr) *maximum = m_nMax;
}

int CUIVScrollBar::Limit(int pos) const {
  const int top = std::max(m_nMin, m_nMax - m_nPage);
  return std::clamp(pos, m_nMin, top);
}

void CUIVScrollBar::SetScrollRange(int minimum, int maximum, bool redraw) {
  m_nMin = minimum;
  m_nMax = std::max(minimum, maximum);
  if (m_nPage > m_nMax) m_nPage = m_nMax;
  m_nPos = Limit(m_nPos);
  KillTimer(kRepeatTimer);
  if (redraw) Invalidate();
}

void CUIVScrollBar::SetScrollPos(int pos, bool redraw) {
  m_nPos = Limit(pos);
  if (redraw) Invalidate();
}

void CUIVScrollBar::SetPageSize(int page) {
  m_nPage = std::min(page, m_nMax);
  m_nPos = Limit(m_nPos);
}

RECT CUIVScrollBar::GetUpButtonRect() const {
  if (!m_bButtons) return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top};
  return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top + kWidth};
}

RECT CUIVScrollBar::GetDownButtonRect() const {
  if (!m_bButtons) return RECT{m_rcItem.left, m_rcItem.bottom, m_rcItem.right, m_rcItem.bottom};
  return RECT{m_rcItem.left, m_rcItem.bottom - kWidth, m_rcItem.right, m_rcItem.bottom};
}

RECT CUIVScrollBar::GetThumbRect() const {
  const RECT up = GetUpButtonRect(), down = GetDownButtonRect();
  const int trackTop = up.bottom, trackBottom = down.top;
  const int track = std::max(0, trackBottom - trackTop);
  const int range = std::max(1, m_nMax - m_nMin);
  int thumb = std::max(10, static_cast<int>(static_cast<long long>(track) * std::max(1, m_nPage) / range));
  thumb = std::min(thumb, track);
  const int travel = std::max(0, m_nMax - m_nMin - m_nPage);
  const int offset = travel > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (m_nPos - m_nMin) / travel) : 0;
  return RECT{m_rcItem.left, trackTop + offset, m_rcItem.right, trackTop + offset + thumb};
}

int CUIVScrollBar::HitPart(POINT pt) const {
  RECT r = GetUpButtonRect();
  if (::PtInRect(&r, pt)) return 0;
  r = GetDownButtonRect();
  if (::PtInRect(&r, pt)) return 1;
  r = GetThumbRect();
  if (::PtInRect(&r, pt)) return 4;
  if (!::PtInRect(&m_rcItem, pt)) return -1;
  return pt.y < r.top ? 2 : 3;
}

void CUIVScrollBar::Report(int code) {
  switch (code) {
    case 0: SetScrollPos(m_nPos - std::max(1, m_nLine)); break;
    case 1: SetScrollPos(m_nPos + std::max(1, m_nLine)); break;
    case 2: SetScrollPos(m_nPos - m_nPage); break;
    case 3: SetScrollPos(m_nPos + m_nPage); break;
    default: break;
  }
  if (m_pParent == nullptr) return;
  TEventUI e;
  e.Type = EventVScroll;
  e.pSender = this;
  e.dwTimestamp = GetTickCount();
  e.wParam = static_cast<WPARAM>(code);
  m_pParent->DoEvent(e);
}

void CUIVScrollBar::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventButtonDown:
    case EventDoubleClick: {
      m_nPressedPart = HitPart(event.ptMouse);
      if (m_nPressedPart == 4) {
        m_nDragOffset = event.ptMouse.y - GetThumbRect().top;
      } else if (m_nPressedPart >= 0) {
        Report(m_nPressedPart);
        SetTimer(kRepeatTimer, kRepeatInterval);
      }
      return;
    }
    case EventTimer:
      if (event.wParam == kRepeatTimer) {
        if (m_nPressedPart >= 0 && m_nPressedPart < 4) Report(m_nPressedPart);
        return;
      }
      break;
    case EventMouseMove:
      if (m_nPressedPart == 4) {
        const RECT up = GetUpButtonRect(), down = GetDownButtonRect(), thumb = GetThumbRect();
        const int travelPx = (down.top - up.bottom) - (thumb.bottom - thumb.top);
        const int travel = std::max(0, m_nMax - m_nMin - m_nPage);
        if (travelPx > 0) {
          const int at = event.ptMouse.y - m_nDragOffset - up.bottom;
          SetScrollPos(m_nMin + static_cast<int>(static_cast<long long>(at) * travel / travelPx));
          Report(4);
        }
      }
      return;
    case EventButtonUp:
      m_nPressedPart = -1;
      KillTimer(kRepeatTimer);
      return;
    case EventScrollWheel:
      Report(event.wParam == 0 ? 0 : 1);
      return;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void CUIVScrollBar::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  CUIPaintManager* m = m_pManager;
  const RECT thumb = GetThumbRect();
  if (m_image.pImage != nullptr && m_image.nFrameCount >= 2) {
    // Frame 0 the track, frame 1 the thumb (further frames: hot and pushed thumb).
    CUIRender::DrawImageFrameDC(dc, m_rcItem, m_image, 0, UIDRAW_STYLEBOX);
    int thumbFrame = 1;
    if (m_nPressedPart == 4 && m_image.nFrameCount > 3) thumbFrame = 3;
    else if (m_bHot && m_image.nFrameCount > 2) thumbFrame = 2;
    CUIRender::DrawImageFrameDC(dc, thumb, m_image, thumbFrame, UIDRAW_STYLEBOX);
    return;
  }
  CUIRender::DrawColor(dc, m, m_rcItem, uitheme::Color(21));
  if (m_bButtons) {
    CUIRender::DrawColor(dc, m, GetUpButtonRect(), uitheme::Color(14));
    CUIRender::DrawColor(dc, m, GetDownButtonRect(), uitheme::Color(14));
  }
  RECT t = thumb;
  ::InflateRect(&t, -2, 0);
  CUIRender::DrawColor(dc, m, t, m_nPressedPart == 4 ? uitheme::Color(15) : uitheme::Color(11));
}
