#include "ui/layout.h"

#include <algorithm>
#include <cwchar>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/ui_resource.h"
#include "ui/ui_theme.h"
#include "ui/vscrollbar.h"

namespace {

bool IsScrollBar(CUIControl* c) { return dynamic_cast<CUIVScrollBar*>(c) != nullptr; }

RECT Inner(const RECT& rc, const RECT& inset) {
  return RECT{rc.left + inset.left, rc.top + inset.top, rc.right - inset.right, rc.bottom - inset.bottom};
}

// Shares what the fixed children leave among the adjustable ones (integer division,
// not below 0).
int ExpandShare(int space, int fixed, int adjustable) {
  if (adjustable == 0) return 0;
  return std::max(0, (space - fixed) / adjustable);
}

}  // namespace

// ---- vertical layout ----

LPCWSTR CUIVerticalLayout::GetClass() const { return L"VertialLayoutUI"; }

void CUIVerticalLayout::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  RECT inner = Inner(rc, m_rcInset);
  if (m_pScrollBar != nullptr && m_pScrollBar->IsVisible()) inner.right -= m_pScrollBar->GetPartSize().cx + 1;
  const int width = inner.right - inner.left, height = inner.bottom - inner.top;

  int adjustable = 0, fixed = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible() || IsScrollBar(c)) continue;
    const SIZE sz = c->EstimateSize(SIZE{width, height});
    if (sz.cy == 0) ++adjustable;
    fixed += sz.cy + m_iChildPadding;
  }
  const int share = ExpandShare(height, fixed, adjustable);

  int y = inner.top - m_nScrollPos, remaining = height, content = 0, itemHeight = height, placed = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible() || IsScrollBar(c)) continue;
    SIZE sz = c->EstimateSize(SIZE{width, remaining});
    if (sz.cy == 0) {
      sz.cy = share;
      if (++placed == adjustable) sz.cy += std::max(0, height - (share * adjustable + fixed));
    }
    c->SetPos(RECT{inner.left, y, inner.right, y + sz.cy});
    y += sz.cy + m_iChildPadding;
    content += sz.cy + m_iChildPadding;
    remaining -= sz.cy + m_iChildPadding;
    itemHeight = std::min(itemHeight, static_cast<int>(sz.cy));
  }
  ProcessScrollBar(inner, content, itemHeight);
}

void CUIVerticalLayout::DoPaint(HDC dc, const RECT& paint) {
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, Inner(m_rcItem, m_rcInset), clip, RGN_AND);
  CUIContainer::DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

// ---- horizontal layout ----

LPCWSTR CUIHorizontalLayout::GetClass() const { return L"HorizontalLayoutUI"; }

void CUIHorizontalLayout::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  const RECT inner = Inner(rc, m_rcInset);
  const int width = inner.right - inner.left, height = inner.bottom - inner.top;
  int adjustable = 0, fixed = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible()) continue;
    const SIZE sz = c->EstimateSize(SIZE{width, height});
    if (sz.cx == 0) ++adjustable;
    fixed += sz.cx + m_iChildPadding;
  }
  const int share = ExpandShare(width, fixed, adjustable);
  int x = inner.left, remaining = width, placed = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible()) continue;
    SIZE sz = c->EstimateSize(SIZE{remaining, height});
    if (sz.cx == 0) {
      sz.cx = share;
      if (++placed == adjustable) sz.cx += std::max(0, width - (share * adjustable + fixed));
    }
    c->SetPos(RECT{x, inner.top, x + sz.cx, inner.bottom});
    x += sz.cx + m_iChildPadding;
    remaining -= sz.cx + m_iChildPadding;
  }
}

// ---- tile layout ----

CUITileLayout::CUITileLayout() {
  m_iChildPadding = 10;
  m_rcInset = RECT{10, 10, 10, 10};
}

LPCWSTR CUITileLayout::GetClass() const { return L"TileLayoutUI"; }

void CUITileLayout::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  RECT inner = Inner(rc, m_rcInset);
  if (m_pScrollBar != nullptr) inner.right -= m_pScrollBar->GetPartSize().cx;
  const int width = inner.right - inner.left;
  int cellWidth = width / m_nColumns;
  const int count = m_items.GetSize();

  // With fixed items and one column the two-part cell formula has no second part:
  // the single column then takes the whole width.
  if (m_bFixedItem && m_nColumns > 1) {
    int widest = 0, sum = 0;
    for (int i = 0; i < count; ++i) {
      sum += m_items.GetAt(i)->EstimateSize(SIZE{width, 9999}).cx;
      if (i % m_nColumns == 0) {
        widest = std::max(widest, sum);
        sum = 0;
      }
    }
    widest = std::max(widest, sum);
    cellWidth = (width - widest) / (m_nColumns - 1) + widest / m_nColumns;
  }

  int x = inner.left, y = inner.top - m_nScrollPos, rowHeight = 0, column = 0;
  for (int i = 0; i < count; ++i) {
    CUIControl* c = m_items.GetAt(i);
    if (!c->IsVisible()) continue;
    RECT cell{x, y, x + cellWidth, y};
    if (!m_bFixedItem) {
      const int half = m_iChildPadding / 2;
      const int col = column % m_nColumns;
      if (m_nColumns > 1) {
        if (col == 0) cell.right -= half;
        else if (col == m_nColumns - 1) cell.left += half;
        else {
          cell.left += half;
          cell.right -= half;
        }
      }
    }
    if (m_nFixedHeight == 0 && rowHeight == 0) {
      const int rowEnd = i + (m_nColumns - column % m_nColumns);
      for (int k = i; k < std::min(count, rowEnd); ++k)
        rowHeight = std::max(rowHeight, static_cast<int>(m_items.GetAt(k)->EstimateSize(SIZE{cellWidth, 9999}).cy));
    }
    if (m_bFixedItem) {
      const SIZE sz = c->EstimateSize(SIZE{cellWidth, rowHeight});
      c->SetPos(RECT{cell.left, cell.top, cell.left + sz.cx, cell.top + sz.cy});
    } else {
      c->SetPos(RECT{cell.left, cell.top, cell.right, cell.top + rowHeight});
    }
    const int bottom = c->GetPos().bottom;
    ++column;
    if (column % m_nColumns == 0) {
      x = inner.left;
      y += rowHeight + m_iChildPadding;
      rowHeight = 0;
    } else {
      x += cellWidth;
    }
    m_cyContent = m_nScrollPos + bottom - inner.top;
  }
  ProcessScrollBar(inner, m_cyContent, 20);
}

void CUITileLayout::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"columns") == 0) {
    SetColumns(static_cast<int>(wcstol(value ? value : L"", nullptr, 10)));
  } else if (name != nullptr && wcscmp(name, L"fixeditem") == 0) {
    SetFixedItem(value != nullptr && wcscmp(value, L"true") == 0);
  } else {
    CUIContainer::SetAttribute(name, value);
  }
}

void CUITileLayout::SetColumns(int columns) {
  if (columns <= 0) return;
  m_nColumns = columns;
  SetPos(m_rcItem);
  if (m_pManager != nullptr) m_pManager->Invalidate();
}

void CUITileLayout::SetFixedItem(bool fixed) {
  m_bFixedItem = fixed;
  if (m_pManager != nullptr) m_pManager->Invalidate();
}

// ---- canvas ----

CCanvasUI::CCanvasUI() = default;

CCanvasUI::~CCanvasUI() {
  if (m_hWatermark != nullptr) ::DeleteObject(m_hWatermark);
}

LPCWSTR CCanvasUI::GetClass() const { return L"CanvasUI"; }

void CCanvasUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name != nullptr && wcscmp(name, L"watermark") == 0)
    SetWatermark(value, 17);
  else
    CUIContainer::SetAttribute(name, value);
}

bool CCanvasUI::SetWatermark(LPCWSTR resource, int value) {
  if (m_hWatermark != nullptr) ::DeleteObject(m_hWatermark);
  m_hWatermark = nullptr;
  if (resource == nullptr) return false;
  m_hWatermark = static_cast<HBITMAP>(::LoadImageW(GetResourceInstance(), resource, IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION));
  if (m_hWatermark == nullptr) return false;
  ::GetObjectW(m_hWatermark, sizeof(m_bmWatermark), &m_bmWatermark);
  m_nWatermark = value;
  Invalidate();
  return true;
}

// ---- group ----

CUIGroup::CUIGroup() {
  m_rcInset = RECT{3, 3, 3, 3};
  m_clrColor = uitheme::Color(3);
}

LPCWSTR CUIGroup::GetClass() const { return L"GroupUI"; }

void CUIGroup::DoEvent(TEventUI& event) {
  if (m_pManager != nullptr && (m_image.nFrameCount > 1 || m_bSendMouseEvent)) {
    switch (event.Type) {
      case EventButtonDown:
        if (IsEnabled()) {
          m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
          Invalidate();
        }
        break;
      case EventButtonUp:
        if ((m_uState & UISTATE_CAPTURED) != 0) {
          m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
          Invalidate();
        }
        break;
      case EventMouseEnter:
        m_uState |= UISTATE_HOT;
        Invalidate();
        if (m_bSendMouseEvent) m_pManager->SendNotify(this, NotifyMouseEnter);
        break;
      case EventMouseLeave:
        m_uState &= ~UISTATE_HOT;
        Invalidate();
        if (m_bSendMouseEvent) m_pManager->SendNotify(this, NotifyMouseLeave);
        break;
      default: break;
    }
  }
  CUIControl::DoEvent(event);
}

void CUIGroup::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  if (m_pManager != nullptr) {
    const LPARAM size = MAKELONG(static_cast<WORD>(rc.right - rc.left), static_cast<WORD>(rc.bottom - rc.top));
    m_pManager->SendNotify(this, NotifyGroupResize, 0, size);
  }
}

void CUIGroup::DoPaint(HDC dc, const RECT& paint) {
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, paint, clip, RGN_AND);
  RECT frame = m_rcItem;
  RECT title{0, 0, 0, 0};
  if (!m_sText.IsEmpty()) {
    RECT measure{0, 0, 9999, 100};
    CUIRender::DrawStyledText(dc, measure, m_sText, m_textStyle, DT_CALCRECT | DT_SINGLELINE | m_uTextStyle, false,
                              m_pManager);
    const int h = (measure.bottom - measure.top) + 4;
    frame.top += h / 2;
    const int w = static_cast<int>((measure.right - measure.left) * 1.1);
    int left = m_rcItem.left + m_rcText.left;
    if ((m_uTextStyle & DT_CENTER) != 0)
      left = m_rcItem.left + (m_rcItem.right - m_rcItem.left - w) / 2;
    else if ((m_uTextStyle & DT_RIGHT) != 0)
      left = m_rcItem.right - w - 10;
    title = RECT{left, m_rcItem.top, left + w, m_rcItem.top + h};
    RECT textRect = title;
    CUIRender::DrawStyledText(dc, textRect, m_sText, m_textStyle, m_uTextStyle | DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                              false, m_pManager);
  }
  m_rcLastTitle = title;
  m_rcLastFrame = frame;
  if (m_image.pImage != nullptr) {
    int frameNo = GetStateIndex(m_uState);
    if (frameNo > m_image.nFrameCount - 1) frameNo = 0;
    const bool hasTitle = !::IsRectEmpty(&title);
    CUIRender::DrawImageFrameDC(dc, frame, m_image, frameNo, m_nDrawMode, false, hasTitle ? &title : nullptr,
                                hasTitle ? 1 : 0);
  }
  CUIContainer::DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}

void CUIGroup::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"align") == 0 || wcscmp(name, L"singleline") == 0) {
    ParseTextStyle(name, value, m_uTextStyle);
  } else if (wcscmp(name, L"sendmouseevent") == 0) {
    m_bSendMouseEvent = wcscmp(value, L"true") == 0;
  } else if (wcscmp(name, L"drawimagestyle") == 0) {
    m_nDrawMode = ParseImageDrawMode(value);
  } else {
    CCanvasUI::SetAttribute(name, value);
  }
}

bool CUIGroup::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  if (property != nullptr && wcscasecmp(property, L"font") == 0) SetTextStyle(style);
  return false;
}

bool CUIGroup::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"image") == 0) SetImage(image, UIDRAW_STYLEBOX);
  return false;
}

void CUIGroup::SetImage(const TUIImageInfo& image, int drawMode) {
  m_image = image;
  m_nDrawMode = drawMode;
  Invalidate();
}

void CUIGroup::SetTextStyle(const TUIFontInfo& style) {
  m_textStyle = style;
  Invalidate();
}

void CUIGroup::SetTextRect(const RECT& rc) { m_rcText = rc; }

void CUIGroup::SetSendMouseEvent(bool send) { m_bSendMouseEvent = send; }
