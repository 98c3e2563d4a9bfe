#include "albums/thumb_strip.h"

#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace skydesk {

namespace {

constexpr int kFitMode = 13;      // the picture scaled into the cell
constexpr int kOverlayMode = 10;  // the mask or highlight stretched over it

}  // namespace

SIZE CImageThumbList::EstimateSize(SIZE) {
  return SIZE{m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
}

void CImageThumbList::SetPos(RECT rc) {
  const int width = rc.right - rc.left;
  m_visibleCount = std::max(0, width / kCellPitch);
  const int inset = (width % kCellPitch + 10) / 2;
  rc.left += inset;
  rc.right -= inset;
  CUIControl::SetPos(rc);
}

void CImageThumbList::SetItems(const std::vector<std::wstring>& keys) {
  // A list of the same length can still hold other pictures (another album, a photo
  // deleted and one added): the keys are compared, not only counted.
  if (keys == m_items) return;
  m_items = keys;
  if (m_current >= static_cast<int>(m_items.size())) m_current = std::max(0, static_cast<int>(m_items.size()) - 1);
  if (m_first >= static_cast<int>(m_items.size())) m_first = 0;
  Invalidate();
}

void CImageThumbList::SetImages(const TUIImageInfo& mask, const TUIImageInfo& highlight,
                                const TUIImageInfo& defaultImage) {
  m_mask = mask;
  m_highlight = highlight;
  m_default = defaultImage;
  Invalidate();
}

void CImageThumbList::Notify(int type, WPARAM wParam, LPARAM lParam) {
  if (m_pManager != nullptr) m_pManager->SendNotify(this, type, wParam, lParam);
}

bool CImageThumbList::IsCurrentVisible() const { return m_first <= m_current && m_current < m_first + m_visibleCount; }

bool CImageThumbList::SetCurSel(int index) {
  if (index == m_current || index < 0 || index >= static_cast<int>(m_items.size())) return false;
  const int previous = m_current;
  m_current = index;
  if (!IsCurrentVisible()) m_first = index;
  Invalidate();
  Notify(kNotifySelect, static_cast<WPARAM>(index), static_cast<LPARAM>(previous));
  return true;
}

bool CImageThumbList::Prev() {
  SetCurSel(m_current - 1);
  if (!IsCurrentVisible()) ScrollPage(true);
  return m_current > 0;
}

bool CImageThumbList::Next() {
  SetCurSel(m_current + 1);
  if (!IsCurrentVisible()) ScrollPage(false);
  return true;
}

bool CImageThumbList::ScrollPage(bool back) {
  const int last = static_cast<int>(m_items.size()) - 1;
  if (back) {
    if (m_first == 0) return false;
    m_first = std::max(0, m_first - m_visibleCount);
  } else {
    if (m_first >= last) return false;
    m_first = std::min(last, m_first + m_visibleCount);
  }
  Notify(kNotifyScroll, 0, 0);
  Invalidate();
  return true;
}

bool CImageThumbList::CanScroll(bool back) const {
  if (back) return m_first != 0;
  return m_visibleCount < static_cast<int>(m_items.size()) - m_first;
}

void CImageThumbList::SetHotItem(int index) {
  if (index == m_hot) return;
  m_hot = index;
  Invalidate();
}

RECT CImageThumbList::GetCellRect(int index) const {
  if (index < m_first || index >= m_first + m_visibleCount || index >= static_cast<int>(m_items.size()))
    return RECT{0, 0, 0, 0};
  const int x = m_rcItem.left + (index - m_first) * kCellPitch;
  return RECT{x, m_rcItem.top, x + kCellSize, m_rcItem.top + kCellSize};
}

void CImageThumbList::InvalidateItem(int index) {
  const RECT cell = GetCellRect(index);
  if (cell.right > cell.left && m_pManager != nullptr) m_pManager->InvalidateRect(cell);
}

int CImageThumbList::CellAt(POINT point) const {
  const int dx = point.x - m_rcItem.left;
  if (dx < 0 || dx >= kCellPitch * m_visibleCount) return -1;
  return m_first + dx / kCellPitch;
}

void CImageThumbList::DoPaint(HDC dc, const RECT&) {
  if (m_items.empty()) return;
  const int count = static_cast<int>(m_items.size());
  for (int i = m_first; i < m_first + m_visibleCount && i < count; ++i) {
    TUIImageInfo image;
    if (m_delegate != nullptr) image.pImage = m_delegate->GetThumbImage(m_items[static_cast<size_t>(i)]);
    if (image.pImage == nullptr) image = m_default;
    if (image.pImage == nullptr) continue;  // the cell stays empty but keeps its place
    const RECT cell = GetCellRect(i);
    CUIRender::DrawImageFrameDC(dc, cell, image, 0, kFitMode);
    if (i == m_current && m_highlight.pImage != nullptr)
      CUIRender::DrawImageFrameDC(dc, cell, m_highlight, 0, kOverlayMode);
    else if (i != m_hot && m_mask.pImage != nullptr)
      CUIRender::DrawImageFrameDC(dc, cell, m_mask, 0, kOverlayMode);
  }
}

void CImageThumbList::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventButtonDown:
      if (const int cell = CellAt(event.ptMouse); cell >= 0) SetCurSel(cell);
      break;
    case EventMouseMove:
      SetHotItem(CellAt(event.ptMouse));
      break;
    case EventMouseLeave:
      SetHotItem(-1);
      break;
    default:
      break;  // nothing else is passed on
  }
}

}  // namespace skydesk
