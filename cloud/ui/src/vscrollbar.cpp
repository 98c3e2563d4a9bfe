/*
 * Draws a vertical scroll bar and turns mouse, wheel and timer events into a scroll position that
 * the parent container is told about. Range, page and position are held in tenths of the units
 * callers pass in, and Limit keeps the position inside the range less one page. Measure works out
 * the thumb from these values each time, and hit testing, dragging and painting all rest on it, so
 * they agree on where the parts lie. DoEvent records hover, press and capture in m_uState, one
 * entry per part, and painting picks the image column from those flags. A step or drag stores the
 * new position first and then sends EventVScroll to the parent, which must exist by then.
 */
#include "ui/vscrollbar.h"

#include <algorithm>

#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/slider.h"
#include "win/time.h"

namespace {

// Image rows with arrows, from the top.
constexpr int kRowUp = 0, kRowDown = 1, kRowTrack = 2, kRowCaps = 3, kRowGrip = 4, kRowMiddle = 5;

// Pushed wins over hot, so a part held down under the pointer shows its pressed picture.
int Column(UINT state) {
  if ((state & UISTATE_PUSHED) != 0) return 2;
  if ((state & UISTATE_HOT) != 0) return 1;
  return 0;
}

}  // namespace

// Not a Tab stop: the keyboard never moves into a container's scroll bar.
CUIVScrollBar::CUIVScrollBar() { m_uControlFlags = UIFLAG_SETCURSOR; }

// A press may still be repeating when the bar goes; its timer must not fire for a dead control.
CUIVScrollBar::~CUIVScrollBar() { KillTimer(kRepeatTimer); }

bool CUIVScrollBar::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  return true;
}

// The image is a grid of four equal columns, of which Column picks the first three, and six rows
// with arrows or four without. The pointer is kept and the destructor does not delete the image,
// so it must stay valid while the bar can paint.
void CUIVScrollBar::SetImage(Gdiplus::Image* image) {
  m_pImage = image;
  m_nPartWidth = m_nArrowHeight = m_nRowHeight = 0;
  // The layout is fixed here from m_bShowArrows as it stands now; Source relies on this copy to
  // find the rows.
  m_bImageHasArrows = m_bShowArrows;
  if (image != nullptr) {
    const int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
    m_nPartWidth = w / 4;
    m_nRowHeight = m_bShowArrows ? h / 6 : h / 4;
    m_nArrowHeight = m_bShowArrows ? m_nRowHeight : 0;
  }
  Invalidate();
}

// The height is that of one arrow and is 0 without arrows, which lets Measure give the whole bar
// to the track.
SIZE CUIVScrollBar::GetPartSize() const {
  if (m_pImage != nullptr) return SIZE{m_nPartWidth, m_nArrowHeight};
  return SIZE{kWidth, m_bShowArrows ? kWidth : 0};
}

// The highest position is one page short of the maximum: with 0 to 1000 and a page of 250 it is
// 750. The inner max keeps the upper bound from falling below the lower one, which std::clamp does
// not allow, when the page exceeds the range.
int CUIVScrollBar::Limit(int pos) const { return std::clamp(pos, m_nMin, std::max(m_nMin, m_nMax - m_nPage)); }

// Ends any press or drag under way, since the thumb place noted at the press belongs to the old
// range. A maximum below the minimum gives an empty range. The page is cut before the position
// because Limit reads it.
void CUIVScrollBar::SetRange(int minimum, int maximum, bool repaint) {
  for (UINT& s : m_uState) s &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
  m_nMin = minimum * 10;
  m_nMax = std::max(minimum, maximum) * 10;
  if (m_nPage > m_nMax) m_nPage = m_nMax;
  m_nPos = Limit(m_nPos);
  KillTimer(kRepeatTimer);
  if (repaint) Invalidate();
}

void CUIVScrollBar::GetRange(int* minimum, int* maximum) const {
  if (minimum != nullptr) *minimum = m_nMin / 10;
  if (maximum != nullptr) *maximum = m_nMax / 10;
}

void CUIVScrollBar::SetPos(int pos, bool repaint) {
  m_nPos = Limit(pos * 10);
  if (repaint) Invalidate();
}

// Shrinking or growing the page moves the highest allowed position, so the current one is limited
// again. No repaint is asked for here.
void CUIVScrollBar::SetPageSize(int size) {
  m_nPage = std::min(size * 10, m_nMax);
  m_nPos = Limit(m_nPos);
}

// The thumb takes the share of the track that the page takes of the range, but at least 20 pixels
// and two arrow heights. For a bar from 0 to 220 with arrows of 10, the track is 200; a range of
// 1000 and a page of 250 give a thumb of 50. Position 375 is half of the travel of 750, so the
// thumb starts at 10 + 150 / 2 = 85 and ends at 135.
CUIVScrollBar::Geometry CUIVScrollBar::Measure() const {
  const int arrow = GetPartSize().cy;
  const int top = m_rcItem.top, bottom = m_rcItem.bottom;
  const int track = (bottom - top) - 2 * arrow;
  const int range = m_nMax - m_nMin;
  double length = range > 0 ? static_cast<double>(track) * m_nPage / range : track;
  length = std::max({length, 2.0 * arrow, 20.0});
  const int travel = range - m_nPage;
  // A range no larger than the page leaves the thumb at the top of the track.
  double thumbTop = top + arrow;
  if (travel > 0) thumbTop += static_cast<double>(m_nPos - m_nMin) / travel * (track - length);
  const double highest = bottom - arrow - length;
  // The track's start wins over its end: in a bar too short for the smallest thumb, the thumb
  // begins below the up arrow and may cover the down arrow.
  thumbTop = std::max(static_cast<double>(top + arrow), std::min(thumbTop, highest));
  const int t = static_cast<int>(thumbTop);
  return Geometry{arrow, t, static_cast<int>(thumbTop + length)};
}

RECT CUIVScrollBar::GetThumbRect() const {
  const Geometry g = Measure();
  return RECT{m_rcItem.left, g.thumbTop, m_rcItem.right, g.thumbBottom};
}

RECT CUIVScrollBar::PartRect(int part) const {
  const Geometry g = Measure();
  const int l = m_rcItem.left, r = m_rcItem.right, top = m_rcItem.top, bottom = m_rcItem.bottom;
  switch (part) {
    case kUpArrow: return RECT{l, top, r, top + g.arrow};
    case kDownArrow: return RECT{l, bottom - g.arrow, r, bottom};
    case kTrackAbove: return RECT{l, top + g.arrow, r, g.thumbTop};
    case kTrackBelow: return RECT{l, g.thumbBottom, r, bottom - g.arrow};
    case kThumb: return RECT{l, g.thumbTop, r, g.thumbBottom};
    default: return RECT{0, 0, 0, 0};
  }
}

// The thumb is tried first because it can overlap an arrow in a short bar. PtInRect leaves out the
// right and bottom edges, so parts that touch never share a pixel. The result indexes m_uState, so
// -1 must be checked for.
int CUIVScrollBar::HitPart(POINT pt) const {
  for (int part : {kThumb, kUpArrow, kDownArrow, kTrackAbove, kTrackBelow}) {
    const RECT r = PartRect(part);
    if (::PtInRect(&r, pt)) return part;
  }
  return -1;
}

// The codes are 0 and 1 for a line up or down, 2 and 3 for a page up or down, and 4 for a drag.
// The event carries no position; m_nPos must be up to date before this call. DoEvent has already
// made sure of the parent.
void CUIVScrollBar::Report(int code) {
  TEventUI e;
  e.Type = EventVScroll;
  e.pSender = this;
  e.dwTimestamp = GetTickCount();
  e.ptMouse = m_ptPress;
  e.wParam = static_cast<WPARAM>(code);
  m_pParent->DoEvent(e);
}

void CUIVScrollBar::Step(int delta, int code) {
  m_nPos = Limit(m_nPos + delta);
  Invalidate();
  Report(code);
}

void CUIVScrollBar::DoEvent(TEventUI& event) {
  // Only a bar inside a container has anyone to scroll.
  if (m_pParent == nullptr || m_pParent->GetInterface(L"Container") == nullptr) return;
  switch (event.Type) {
    case EventButtonDown:
    case EventDoubleClick: {
      SetTimer(kRepeatTimer, kRepeatInterval);
      const int part = HitPart(event.ptMouse);
      if (part < 0) return;
      // Captured stays set until the button is released or the range changes, and tells later
      // moves and timer ticks which part the press belongs to.
      m_uState[part] |= UISTATE_PUSHED | UISTATE_CAPTURED;
      switch (part) {
        case kThumb:
          m_ptPress = event.ptMouse;
          // A drag is measured from this place and the press point, not from the previous move, so
          // rounding does not add up and the thumb stays under the pointer after running past an
          // end.
          m_nThumbTopAtPress = GetThumbRect().top;
          Invalidate();
          break;
        case kUpArrow: Step(-m_nLine, 0); break;
        case kDownArrow: Step(m_nLine, 1); break;
        case kTrackAbove: Step(-m_nPage, 2); break;
        case kTrackBelow: Step(m_nPage, 3); break;
        default: break;
      }
      return;
    }
    case EventMouseMove: {
      if ((m_uState[kThumb] & UISTATE_CAPTURED) != 0) {
        const Geometry g = Measure();
        const int room = (m_rcItem.bottom - m_rcItem.top) - 2 * g.arrow - (g.thumbBottom - g.thumbTop);
        if (room > 0) {
          // The distance of the wanted thumb top from the start of the track. With the thumb
          // pressed at 85, arrows of 10 and the pointer moved down 30, it is 105; of 150 pixels of
          // room and a travel of 750 that gives position 525.
          const double moved = m_nThumbTopAtPress + event.ptMouse.y - m_ptPress.y - m_rcItem.top - g.arrow;
          m_nPos = Limit(static_cast<int>(m_nMin + moved / room * (m_nMax - m_nPage - m_nMin)));
        }
        Invalidate();
        Report(4);
        return;
      }
      bool captured = false;
      for (UINT s : m_uState) captured = captured || (s & UISTATE_CAPTURED) != 0;
      // Hover is left alone while a part is held. The two track halves light up together, and with
      // the thumb too, as they look like one track; an arrow lights up alone.
      if (!captured) {
        for (UINT& s : m_uState) s &= ~UISTATE_HOT;
        const int part = HitPart(event.ptMouse);
        if (part == kThumb) {
          m_uState[kThumb] |= UISTATE_HOT;
          m_uState[kTrackAbove] |= UISTATE_HOT;
          m_uState[kTrackBelow] |= UISTATE_HOT;
        } else if (part == kTrackAbove || part == kTrackBelow) {
          m_uState[kTrackAbove] |= UISTATE_HOT;
          m_uState[kTrackBelow] |= UISTATE_HOT;
        } else if (part >= 0) {
          m_uState[part] |= UISTATE_HOT;
        }
        Invalidate();
      }
      return;
    }
    case EventButtonUp:
      for (UINT& s : m_uState) s &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      m_nPos = Limit(m_nPos);
      KillTimer(kRepeatTimer);
      Invalidate();
      return;
    case EventScrollWheel:
      // wParam 0: rotation away from the user.
      if (event.wParam == 0) Step(-m_nLine, 0);
      else Step(m_nLine, 1);
      return;
    // Repeats the step of the part captured at the press, wherever the pointer is now. A held
    // thumb matches no branch, so its ticks do nothing. Other timers go to the base class.
    case EventTimer:
      if (event.wParam != kRepeatTimer) break;
      if ((m_uState[kUpArrow] & UISTATE_CAPTURED) != 0) Step(-m_nLine, 0);
      else if ((m_uState[kDownArrow] & UISTATE_CAPTURED) != 0) Step(m_nLine, 1);
      else if ((m_uState[kTrackAbove] & UISTATE_CAPTURED) != 0) Step(-m_nPage, 2);
      else if ((m_uState[kTrackBelow] & UISTATE_CAPTURED) != 0) Step(m_nPage, 3);
      return;
    case EventMouseLeave:
      for (UINT& s : m_uState) s &= ~UISTATE_HOT;
      Invalidate();
      return;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void CUIVScrollBar::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"width") == 0) {
    m_nFixedWidth = static_cast<int>(wcstol(value, nullptr, 10));
    UpdateLayout();
  } else if (wcscmp(name, L"align") == 0) {
    // Accepted for skins that write it; the bar has no text to align.
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

SIZE CUIVScrollBar::EstimateSize(SIZE) {
  return EstimateTextRowSize(m_pManager, m_sText, m_nFixedWidth, m_nMarginX, m_nMarginY);
}

// With rows 10 high, kRowCaps starts at 30 in an image with arrows and at 10 in one without.
RECT CUIVScrollBar::Source(int row, int column) const {
  const int h = m_nRowHeight;
  int top = row * h;
  if (!m_bImageHasArrows) {
    // Without arrows the arrow rows are one pixel high at the top; the others
    // are rows 0 to 3.
    top = row <= kRowDown ? 0 : (row - kRowTrack) * h;
  }
  const int height = !m_bImageHasArrows && row <= kRowDown ? 1 : h;
  return RECT{column * m_nPartWidth, top, (column + 1) * m_nPartWidth, top + height};
}

void CUIVScrollBar::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  const Geometry geo = Measure();
  if (m_pImage == nullptr) {
    // A bar without a skin image is drawn in the theme's colours.
    CUIRender::DrawColor(dc, m_pManager, m_rcItem, uitheme::Color(21));
    if (geo.arrow > 0) {
      CUIRender::DrawColor(dc, m_pManager, PartRect(kUpArrow), uitheme::Color(14));
      CUIRender::DrawColor(dc, m_pManager, PartRect(kDownArrow), uitheme::Color(14));
    }
    RECT t = GetThumbRect();
    ::InflateRect(&t, -2, 0);
    const bool pushed = (m_uState[kThumb] & UISTATE_PUSHED) != 0;
    CUIRender::DrawColor(dc, m_pManager, t, pushed ? uitheme::Color(15) : uitheme::Color(11));
    return;
  }
  Gdiplus::Graphics g(dc);
  const int l = m_rcItem.left, w = m_rcItem.right - m_rcItem.left;
  Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
  g.FillRectangle(&white, l, m_rcItem.top, w, m_rcItem.bottom - m_rcItem.top);
  auto blit = [&](const RECT& dest, const RECT& src) {
    // Parts can be empty, such as the track above a thumb at the top; nothing is drawn for them.
    if (dest.right <= dest.left || dest.bottom <= dest.top || src.bottom <= src.top) return;
    g.DrawImage(m_pImage, Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), src.left,
                src.top, src.right - src.left, src.bottom - src.top, Gdiplus::UnitPixel);
  };
  if (geo.arrow > 0) {
    blit(PartRect(kUpArrow), Source(kRowUp, Column(m_uState[kUpArrow])));
    blit(PartRect(kDownArrow), Source(kRowDown, Column(m_uState[kDownArrow])));
  }
  const int trackRow = m_nRowHeight - 1;  // the track row is used one pixel short
  const RECT above = PartRect(kTrackAbove), below = PartRect(kTrackBelow);
  RECT src = Source(kRowTrack, Column(m_uState[kTrackAbove]));
  // The upper track shows its picture from the top and the lower one from the bottom, so the outer
  // ends stay in place as the thumb moves. A part shorter than the picture crops it; a longer one
  // stretches it.
  blit(above, RECT{src.left, src.top, src.right, src.top + std::min(trackRow, static_cast<int>(above.bottom - above.top))});
  src = Source(kRowTrack, Column(m_uState[kTrackBelow]));
  const int belowH = std::min(trackRow, static_cast<int>(below.bottom - below.top));
  blit(below, RECT{src.left, src.top + trackRow - belowH, src.right, src.top + trackRow});
  const int column = Column(m_uState[kThumb]);
  const int pw = m_nPartWidth, half = m_nRowHeight / 2, len = geo.thumbBottom - geo.thumbTop;
  // The middle runs two pixels under each cap so that no gap shows. With rows of 20 and a thumb
  // from 85 to 135, it fills 93 to 127, then the caps cover 85 to 95 and 125 to 135.
  const int inset = std::max(0, half - 2);
  blit(RECT{l, geo.thumbTop + inset, l + pw, geo.thumbTop + inset + std::max(0, len - 2 * inset)},
       Source(kRowMiddle, column));
  const RECT caps = Source(kRowCaps, column);
  blit(RECT{l, geo.thumbTop, l + pw, geo.thumbTop + half}, RECT{caps.left, caps.top, caps.right, caps.top + half});
  blit(RECT{l, geo.thumbBottom - half, l + pw, geo.thumbBottom},
       RECT{caps.left, caps.bottom - half, caps.right, caps.bottom});
  if (m_bImageHasArrows) {
    const int mid = (geo.thumbTop + geo.thumbBottom) / 2;
    blit(RECT{l, mid - m_nRowHeight / 2, l + pw, mid - m_nRowHeight / 2 + m_nRowHeight}, Source(kRowGrip, column));
  }
}
