// The row widgets and their host.
#include "lists/row_items.h"

#include <algorithm>

#include "win/user.h"

// ---- CUIItem ----

bool CUIItem::Contains(int x, int y) const {
  const POINT p{x, y};
  return PtInRect(&m_rect, p) != FALSE;
}

void CUIItem::OnLButtonUp(UINT, int, int, int* handled) {
  if (handled && !m_passThrough) *handled = 1;
}

void CUIItem::SetRect(const RECT* rect, bool redraw) {
  m_rect = rect ? *rect : RECT{};
  if (redraw) Invalidate(true);
}

void CUIItem::Invalidate(bool erase) {
  if (m_host) m_host->Invalidate(&m_rect, erase);
}

void CUIItem::SetVisible(bool visible, bool redraw) {
  m_visible = visible;
  if (redraw) Invalidate(true);
}

// ---- CUIItemLabel ----

CUIItemLabel::CUIItemLabel(int id) : CUIItem(id) {
  m_kind = kLabel;
  m_passThrough = true;
}

void CUIItemLabel::SetText(const std::wstring& text, UINT format, bool redraw) {
  m_text = text;
  m_format = format;
  if (redraw) Invalidate(true);
}

void CUIItemLabel::Draw(HDC dc, const RECT& rect) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = ::SetTextColor(dc, m_colour);
  RECT r = rect;
  DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &r, m_format);
  ::SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// ---- CUIItemButton ----

CUIItemButton::CUIItemButton(int id) : CUIItem(id) { m_kind = kButton; }

void CUIItemButton::SetImage(Gdiplus::Image* image, int frames, bool redraw) {
  m_image = image;
  if (frames <= 0) frames = 1;
  m_frameWidth = image ? static_cast<int>(image->GetWidth()) / frames : 0;
  if (redraw) Invalidate(true);
}

void CUIItemButton::SetAlignment(int mode, bool redraw) {
  m_alignment = mode;
  if (redraw) Invalidate(true);
}

int CUIItemButton::CurrentFrame() const {
  if (!m_enabled) return 3;
  if (m_pressed) return 2;
  return m_hot ? 1 : 0;
}

void CUIItemButton::GetToolTip(std::wstring* text, int* hasTip) {
  if (hasTip) *hasTip = 1;
  if (text && m_enabled) *text = m_tooltip;
}

int CUIItemButton::OnSetCursor(int* handled) {
  if (!m_handCursor) {
    if (handled) *handled = 0;
    return 0;
  }
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  if (handled) *handled = 1;
  return 1;
}

void CUIItemButton::Draw(HDC dc, const RECT& rect) {
  if (m_image == nullptr || m_frameWidth <= 0) return;
  const int height = static_cast<int>(m_image->GetHeight());
  if (height <= 0) return;
  int left = rect.left, top = rect.top;
  if (m_alignment == kAlignCentre) {
    left = rect.left + ((rect.right - rect.left) - m_frameWidth) / 2;
    top = rect.top + ((rect.bottom - rect.top) - height) / 2;
  }
  // A strip with fewer frames than the state asks for shows its first frame.
  const int frames = static_cast<int>(m_image->GetWidth()) / m_frameWidth;
  int frame = CurrentFrame();
  if (frame >= frames) frame = 0;
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(m_image, Gdiplus::Rect(left, top, m_frameWidth, height), frame * m_frameWidth, 0, m_frameWidth,
                     height, Gdiplus::UnitPixel);
}

void CUIItemButton::OnMouseMove(UINT, int x, int y) {
  const bool hot = Contains(x, y);
  if (hot == m_hot) return;
  m_hot = hot;
  Invalidate(false);
}

void CUIItemButton::OnMouseLeave() {
  if (!m_hot && !m_pressed) return;
  m_hot = m_pressed = false;
  Invalidate(false);
}

void CUIItemButton::OnLButtonDown(UINT, int x, int y) {
  if (!Contains(x, y)) return;
  m_pressed = true;
  Invalidate(false);
}

void CUIItemButton::OnLButtonUp(UINT, int x, int y, int* handled) {
  m_pressed = false;
  Invalidate(false);
  if (m_passThrough) return;
  if (handled) *handled = 1;
  if (Contains(x, y) && m_owner) PostMessageW(m_owner, WM_COMMAND, static_cast<WPARAM>(m_id & 0xFFFF), 0);
}

void CUIItemButton::OnLButtonDblClk(UINT keys, int x, int y, int* handled) {
  if (!m_passThrough && handled) *handled = 1;
  OnLButtonDown(keys, x, y);
}

// ---- CUIItemImage ----

CUIItemImage::CUIItemImage(int id) : CUIItem(id) {
  m_kind = kImage;
  m_passThrough = true;
}

void CUIItemImage::SetImage(Gdiplus::Image* image, bool redraw) {
  m_image = image;
  if (redraw) Invalidate(true);
}

void CUIItemImage::Draw(HDC dc, const RECT& rect) {
  if (m_image == nullptr) return;
  const int width = static_cast<int>(m_image->GetWidth()), height = static_cast<int>(m_image->GetHeight());
  if (width <= 0 || height <= 0) return;
  Gdiplus::Graphics graphics(dc);
  switch (m_mode) {
    case kStretch:
      graphics.DrawImage(m_image, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), 0,
                         0, width, height, Gdiplus::UnitPixel);
      break;
    case kNatural:
      graphics.DrawImage(m_image, Gdiplus::Rect(rect.left, rect.top, width, height), 0, 0, width, height,
                         Gdiplus::UnitPixel);
      break;
    case kLeftPart: {
      const int part = std::min(m_maxWidth, width);
      if (part <= 0) return;
      graphics.DrawImage(m_image, Gdiplus::Rect(rect.left, rect.top, part, height), 0, 0, part, height,
                         Gdiplus::UnitPixel);
      break;
    }
    default:
      break;
  }
}

// ---- CUIItemHost ----

bool CUIItemHost::Counts(const CUIItem* item) const {
  return m_groupFilter == -1 || item->GetGroup() == -1 || item->GetGroup() == m_groupFilter;
}

int CUIItemHost::AddItem(CUIItem* item) {
  if (item == nullptr) return -1;
  item->SetHost(this);
  item->SetOwnerWindow(m_owner);
  m_items.push_back(item);
  m_byId.emplace(item->GetId(), item);  // an id already there keeps its first item
  return static_cast<int>(m_items.size()) - 1;
}

CUIItem* CUIItemHost::FindItem(int id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

void CUIItemHost::RemoveAll(bool redraw) {
  if (m_items.empty()) return;
  m_hot = m_captured = nullptr;
  for (CUIItem* item : m_items) delete item;
  m_items.clear();
  m_byId.clear();
  if (redraw) Invalidate(nullptr, true);
}

CUIItem* CUIItemHost::ItemFromPoint(int x, int y) const {
  const POINT p{x, y};
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    CUIItem* item = *it;
    if (!Counts(item) || !item->IsVisible()) continue;
    const RECT r = item->GetRect();
    if (PtInRect(&r, p)) return item;
  }
  return nullptr;
}

void CUIItemHost::Invalidate(const RECT* rect, bool erase) {
  if (m_row == nullptr) return;
  RECT copy = rect ? *rect : m_rect;
  m_row->InvalidateRect(&copy, erase ? TRUE : FALSE);
}

void CUIItemHost::ShowToolTip(bool show, const std::wstring& text) {
  if (m_row) m_row->ShowToolTip(show ? TRUE : FALSE, text);
}

void CUIItemHost::Draw(HDC dc) {
  for (CUIItem* item : m_items) {
    if (!Counts(item)) continue;
    const RECT r = item->GetRect();
    if (!item->IsVisible() || !RectVisible(dc, &r)) continue;
    const int saved = SaveDC(dc);
    item->Draw(dc, r);
    RestoreDC(dc, saved);
    if (m_focusRects) DrawFocusRect(dc, &r);
  }
}

void CUIItemHost::OnMouseMove(UINT keys, int x, int y) {
  CUIItem* item = ItemFromPoint(x, y);
  if (item != m_hot) {
    if (m_hot) {
      m_hot->OnMouseLeave();
      ShowToolTip(false, std::wstring());
    }
    if (item) {
      item->OnMouseEnter(keys, x, y);
      std::wstring text;
      int hasTip = 0;
      item->GetToolTip(&text, &hasTip);
      if (hasTip && !text.empty()) ShowToolTip(true, text);
    }
  } else if (item) {
    item->OnMouseMove(keys, x, y);
  }
  m_hot = item;
}

void CUIItemHost::OnMouseLeave() {
  CUIItem* hot = m_hot;
  CUIItem* captured = m_captured;
  m_hot = m_captured = nullptr;
  if (hot) {
    hot->OnMouseLeave();
    ShowToolTip(false, std::wstring());
  }
  if (captured && captured != hot) {
    captured->OnMouseLeave();
    ShowToolTip(false, std::wstring());
  }
}

bool CUIItemHost::OnLButtonDown(UINT keys, int x, int y) {
  CUIItem* item = ItemFromPoint(x, y);
  if (item == nullptr || !item->IsEnabled()) return false;
  item->OnLButtonDown(keys, x, y);
  m_captured = item;
  return true;
}

void CUIItemHost::OnLButtonUp(UINT keys, int x, int y, int* handled) {
  CUIItem* item = m_captured;
  if (item == nullptr) return;
  m_captured = nullptr;
  item->OnLButtonUp(keys, x, y, handled);
}

void CUIItemHost::OnLButtonDblClk(UINT keys, int x, int y, int* handled) {
  CUIItem* item = ItemFromPoint(x, y);
  if (item == nullptr) return;
  if (!item->IsEnabled()) {
    if (handled) *handled = 1;
    return;
  }
  item->OnLButtonDblClk(keys, x, y, handled);
  m_captured = item;
}

int CUIItemHost::OnSetCursor(int* handled) {
  if (handled) *handled = 0;
  return m_hot ? m_hot->OnSetCursor(handled) : 0;
}
