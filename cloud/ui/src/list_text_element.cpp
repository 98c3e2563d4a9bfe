#include "ui/list_text_element.h"

#include <algorithm>
#include <cwchar>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {
int FrameWithin(const TUIImageInfo& image, int frame) {
  return frame < 0 || frame >= image.nFrameCount ? 0 : frame;
}
bool Valid(const TUIImageInfo* image) { return image != nullptr && image->pImage != nullptr; }
bool IsButtonColumn(int type) { return type >= UILISTCOL_BUTTON1 && type <= UILISTCOL_BUTTON3; }
}  // namespace

CUIListTextElement::CUIListTextElement() = default;

void CUIListTextElement::SetOwner(CUIControl* owner) {
  CUIListElement::SetOwner(owner);
  m_pList = owner != nullptr ? static_cast<IUIList*>(owner->GetInterface(L"List")) : nullptr;
}

LPVOID CUIListTextElement::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListTextElement") == 0) return this;
  return CUIListElement::GetInterface(name);
}

bool CUIListTextElement::IsFocused() const { return true; }

void CUIListTextElement::SetPos(RECT rc) {
  const RECT old = m_rcItem;
  m_rcItem = rc;
  if (m_pList == nullptr || !m_pList->IsAutoUpdate() || m_pManager == nullptr) return;
  // A row that is outside the list's view before and after the move shows nothing to
  // repaint (a long list moves thousands of those on every scroll).
  const RECT view = m_pList->GetListRect();
  RECT both{0, 0, 0, 0};
  if (::IntersectRect(&both, &old, &view)) m_pManager->InvalidateRect(old);
  if (::IntersectRect(&both, &rc, &view)) Invalidate();
}

UINT CUIListTextElement::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CUIListTextElement::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"itemheight") == 0) {
    m_nItemHeight = static_cast<int>(wcstol(value, nullptr, 10));
  } else if (wcscmp(name, L"focusshow") == 0) {
    m_bFocusShow = wcscmp(value, L"false") != 0;
    Invalidate();
  } else {
    CUIListElement::SetAttribute(name, value);
  }
}

LPCWSTR CUIListTextElement::GetClass() const { return L"ListTextElementUI"; }

SIZE CUIListTextElement::EstimateSize(SIZE) {
  if (m_pList == nullptr) return SIZE{0, 0};
  if (m_nItemHeight == 0 && m_pManager != nullptr) {
    RECT rc{0, 0, 9999, 9999};
    int links = 0;
    CUIRender::DrawThemeText(m_pManager->GetPaintDC(), m_pManager, rc, L"XXX", 0, UI_THEME_NO_COLOR, nullptr, links,
                             m_uMeasureFormat | DT_CALCRECT);
    m_nItemHeight = rc.bottom - rc.top;
  }
  return SIZE{m_nWidth, m_nItemHeight};
}

int CUIListTextElement::GetStateIndex(UINT state) const {
  if ((state & UISTATE_SELECTED) != 0) return 3;
  if ((state & UISTATE_HOT) != 0) return (state & UISTATE_ALTFRAME) != 0 ? 1 : 2;
  return (state & UISTATE_ALTFRAME) != 0 ? 0 : -1;
}

bool CUIListTextElement::SetListSubItemAttribute(LPCWSTR property, const TUIListSubItemInfo& item) {
  const int column = property != nullptr ? static_cast<int>(wcstol(property, nullptr, 10)) : 0;
  return SetListSubItem(column, item);
}

bool CUIListTextElement::SetListSubItem(int column, const TUIListSubItemInfo& item) {
  m_cells[column] = item;
  return true;
}

void CUIListTextElement::SetSelectedFlag(bool selected) {
  m_bSelected = selected;
  Invalidate();
}

// ---- cells ------------------------------------------------------------------------------

TUIListSubItemInfo* CUIListTextElement::Cell(int column) {
  if (m_pList == nullptr || column < 0 || column >= m_pList->GetColumnCount()) return nullptr;
  return &m_cells[column];
}

const TUIListSubItemInfo* CUIListTextElement::FindCell(int column) const {
  auto it = m_cells.find(column);
  return it != m_cells.end() ? &it->second : nullptr;
}

void CUIListTextElement::RepaintIfAuto() {
  if (m_pList != nullptr && m_pList->IsAutoUpdate()) Invalidate();
}

void CUIListTextElement::SetText(int column, LPCWSTR text) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->strText = text;
}

CStdString CUIListTextElement::GetText(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr ? cell->strText : CStdString();
}

void CUIListTextElement::SetImage(int column, const TUIImageInfo& image) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->image = image;
  RepaintIfAuto();
}

TUIImageInfo CUIListTextElement::GetColumnImage(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr ? cell->image : TUIImageInfo{};
}

void CUIListTextElement::SetColumnState(int column, UINT state) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->uState = state;
}

UINT CUIListTextElement::GetColumnState(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr ? cell->uState : 0;
}

void CUIListTextElement::SetColumnSubRect(int column, int left, int top, int right, int bottom) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->rcSub = RECT{left, top, right, bottom};
}

RECT CUIListTextElement::GetColumnSubRect(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr ? cell->rcSub : RECT{0, 0, 0, 0};
}

void CUIListTextElement::SetColumnKeyRect(int column, int left, int top, int right, int bottom) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->rcKey = RECT{left, top, right, bottom};
}

RECT CUIListTextElement::GetColumnKeyRect(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr ? cell->rcKey : RECT{0, 0, 0, 0};
}

void CUIListTextElement::SetColumnCheck(int column, bool check) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->bCheck = check;
}

bool CUIListTextElement::GetColumnCheck(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr && cell->bCheck;
}

void CUIListTextElement::SetColumnEnable(int column, bool enable) {
  if (TUIListSubItemInfo* cell = Cell(column)) cell->bEnable = enable;
}

bool CUIListTextElement::GetColumnEnable(int column) const {
  const TUIListSubItemInfo* cell = FindCell(column);
  return cell != nullptr && cell->bEnable;
}

int CUIListTextElement::ProgressFill(int value, int width) {
  if (value < 0 || value > 100 || width <= 0) return 0;
  return std::min(width, value * width / 100);
}

// ---- events -----------------------------------------------------------------------------

bool CUIListTextElement::StopsBeforeBase(const TEventUI& event) {
  if (event.Type != EventButtonDown && event.Type != EventDoubleClick && event.Type != EventContextMenu) return false;
  if (!IsEnabled() || m_pList == nullptr) return false;
  return !m_pList->IsCanSelect();
}

bool CUIListTextElement::HandleCommonEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  if ((event.Type == EventButtonDown || event.Type == EventDoubleClick || event.Type == EventContextMenu) &&
      IsEnabled() && m_pList != nullptr)
    m_pList->EnsureVisible(m_iIndex);
  switch (event.Type) {
    case EventSetFocus:
    case EventKillFocus:
      if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
      Invalidate();
      return true;
    case EventMouseMove: {
      bool changed = false;
      for (auto& [column, cell] : m_cells) {
        if (!cell.bEnable) continue;
        const UINT before = cell.uState;
        if (::PtInRect(&cell.rcKey, pt)) cell.uState |= UISTATE_HOT;
        else cell.uState &= ~UISTATE_HOT;
        changed = changed || before != cell.uState;
      }
      if (changed) Invalidate();
      return true;
    }
    case EventButtonDown: {
      bool changed = false;
      for (auto& [column, cell] : m_cells) {
        if (!cell.bEnable) continue;
        const UINT before = cell.uState;
        if (::PtInRect(&cell.rcKey, pt)) {
          if ((cell.uState & UISTATE_CAPTURED) == 0) cell.uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        } else if ((cell.uState & UISTATE_CAPTURED) != 0) {
          cell.uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        }
        changed = changed || before != cell.uState;
      }
      if (changed) Invalidate();
      return true;
    }
    case EventMouseEnter:
      m_uRowState |= UISTATE_HOT;
      Invalidate();
      return true;
    case EventMouseLeave: {
      for (auto& [column, cell] : m_cells) cell.uState &= ~UISTATE_HOT;
      if ((m_uRowState & UISTATE_HOT) != 0) {
        m_uRowState &= ~UISTATE_HOT;
        Invalidate();
      }
      return true;
    }
    default:
      return false;
  }
}

void CUIListTextElement::DoEvent(TEventUI& event) {
  if (!HandleCommonEvent(event)) {
    const POINT pt = event.ptMouse;
    if (event.Type == EventButtonUp && IsEnabled()) {
      int clicked = -1;
      for (auto& [column, cell] : m_cells) {
        if (!cell.bEnable || (cell.uState & UISTATE_CAPTURED) == 0) continue;
        cell.uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        if (::PtInRect(&cell.rcKey, pt)) clicked = std::max(clicked, column);
      }
      if (m_pManager != nullptr) {
        if (clicked >= 0) m_pManager->SendNotify(m_pParent, NotifyClick, static_cast<WPARAM>(m_iIndex), clicked);
        if (!m_bFocusShow) m_pManager->SendNotify(this, NotifyClick, static_cast<WPARAM>(m_iIndex), 0);
      }
    } else if (event.Type == EventDoubleClick && IsEnabled()) {
      LPARAM column = -1;
      for (const auto& [c, cell] : m_cells) {
        if (cell.bEnable && ::PtInRect(&cell.rcSub, pt)) {
          column = c;
          break;
        }
      }
      if (m_pManager != nullptr) m_pManager->SendNotify(m_pParent, NotifyDoubleClick, static_cast<WPARAM>(m_iIndex), column);
    }
  }
  if (StopsBeforeBase(event)) return;
  CUIListElement::DoEvent(event);
}

void CUIListTextElement2::DoEvent(TEventUI& event) {
  if (!HandleCommonEvent(event) && IsEnabled() && m_pManager != nullptr) {
    if (event.Type == EventButtonUp)
      m_pManager->SendNotify(m_pParent, NotifyClick, static_cast<WPARAM>(m_iIndex), 0);
    else if (event.Type == EventDoubleClick)
      m_pManager->SendNotify(m_pParent, NotifyDoubleClick, static_cast<WPARAM>(m_iIndex), 0);
  }
  if (StopsBeforeBase(event)) return;
  CUIListElement::DoEvent(event);
}

CStdString CUIListTextElement::GetToolTip() const {
  if (m_pManager == nullptr || m_pList == nullptr) return m_sToolTip;
  const POINT pt = m_pManager->GetMousePos();
  for (const auto& [column, cell] : m_cells) {
    if (!::PtInRect(&cell.rcKey, pt)) continue;
    const int type = m_pList->GetColumnType(column);
    if (!IsButtonColumn(type)) return m_sToolTip;
    CStdString tip = m_pList->GetButtonTip(type - UILISTCOL_BUTTON1 + 1);
    const int bar = tip.Find(L'|');
    if (bar < 0) return tip;
    return cell.bCheck ? tip.Mid(bar + 1) : tip.Left(bar);
  }
  return m_sToolTip;
}

// ---- painting -----------------------------------------------------------------------------

void CUIListTextElement::DrawItem(HDC dc, const RECT&) {
  if (m_pList == nullptr) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_pList->GetListRect(), clip, RGN_AND);
  UINT state = m_uRowState | UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected) state |= UISTATE_SELECTED;
  const RECT row = m_rcItem;
  const int width = row.right - row.left, height = row.bottom - row.top;
  const bool iconMode = m_pList->GetShowType() == UILIST_SHOW_ICON;

  if (!iconMode && (m_iIndex % 2) != 0) {
    if (const TUIImageInfo* zebra = m_pList->GetCachedStateImage(L"item_bg", 0, width, height); Valid(zebra))
      CUIRender::DrawImageFrameDC(dc, row, *zebra, 0, UIDRAW_CENTER);
  }
  const int frame = GetStateIndex(state);
  if (const TUIImageInfo* status = m_pList->GetListImage(L"item_status"); Valid(status)) {
    int f = frame;
    if (f == 2 && status->nFrameCount <= 2) f = 0;
    if (f >= 0) {
      if (const TUIImageInfo* bg = m_pList->GetCachedStateImage(L"item_status", f, width, height); Valid(bg))
        CUIRender::DrawImageFrameDC(dc, row, *bg, 0, UIDRAW_CENTER);
    }
  }
  bool marginDrawn = false;
  RECT area = row;
  if (!iconMode) {
    const RECT margin{row.left, row.top, row.left + m_pList->GetItemLeftMargin(), row.bottom};
    if (m_bShowCheckBox) {
      UINT checkState = m_uCheckState | UISTATE_FOCUSED;
      if (!IsEnabled()) checkState |= UISTATE_DISABLED;
      if (m_bChecked) checkState |= UISTATE_CHECKED;
      if (const TUIImageInfo* box = m_pList->GetListImage(L"checkbox"); Valid(box)) {
        if (CUIRender::DrawImageFrameDC(dc, margin, *box, FrameWithin(*box, GetCheckBoxStateIndex(checkState)),
                                        UIDRAW_CENTER)) {
          m_rcCheckBox = margin;
          marginDrawn = true;
        }
      }
    } else {
      const TUIImageInfo* icon = m_iconImage.pImage != nullptr ? &m_iconImage : m_pList->GetDefaultImage();
      if (Valid(icon))
        marginDrawn = CUIRender::DrawImageFrameDC(dc, margin, *icon, FrameWithin(*icon, frame), UIDRAW_CENTER);
    }
  } else if (m_iconImage.pImage != nullptr) {
    const RECT iconArea{row.left, row.top, row.right, row.bottom - 30};
    if (CUIRender::DrawImageFrameDC(dc, iconArea, m_iconImage, FrameWithin(m_iconImage, frame), UIDRAW_CENTER))
      area.top = row.bottom - 30;
  }
  DrawCells(dc, area, state, marginDrawn, iconMode);
  CUIRender::ClearClip(clip);
}

void CUIListTextElement::DrawCells(HDC dc, const RECT& area, UINT state, bool marginDrawn, bool iconMode) {
  const TUIFontInfo* style = m_pList->GetItemTextStyle(state);
  const int columns = iconMode ? 1 : m_pList->GetColumnCount();
  const bool single = m_pList->GetColumnCount() == 1;
  int x = area.left;
  for (int column = 0; column < columns; ++column) {
    const int w = single ? area.right - area.left : m_pList->GetColumnWidth(column);
    UINT format = m_pList->GetColumnFormat(column);
    if ((format & DT_SINGLELINE) != 0) format |= DT_END_ELLIPSIS;
    if (iconMode) format |= DT_CENTER | DT_VCENTER;
    const RECT cellRc{x, area.top + 1, x + w, area.bottom - 1};
    TUIListSubItemInfo& cell = m_cells[column];
    cell.rcSub = cellRc;
    const int type = m_pList->GetColumnType(column);
    const int textLeftPad = column == 0 && marginDrawn ? m_pList->GetItemLeftMargin() : 5;
    if (type == UILISTCOL_PROGRESS) {
      const int barWidth = (cellRc.right - 5) - (cellRc.left + 5);
      const int top = cellRc.top + ((cellRc.bottom - cellRc.top) - 12) / 2;
      const RECT bar{cellRc.left + 5, top, cellRc.right - 5, top + 12};
      const int fill = ProgressFill(m_nValue, barWidth);
      if (const TUIImageInfo* back = m_pList->GetCachedStateImage(L"progress", 0, barWidth, 12); Valid(back))
        CUIRender::DrawImageFrameDC(dc, bar, *back, 0, UIDRAW_STYLEBOX);
      if (fill > 0) {
        if (const TUIImageInfo* front = m_pList->GetCachedStateImage(L"progress", 1, barWidth, 12); Valid(front))
          CUIRender::DrawImageFrameDC(dc, RECT{bar.left, bar.top, bar.left + fill, bar.bottom}, *front, 0,
                                      UIDRAW_STYLEBOX);
      }
    } else if (type == UILISTCOL_ICON) {
      if (cell.image.pImage != nullptr) CUIRender::DrawImageFrameDC(dc, cellRc, cell.image, 0, UIDRAW_CENTER);
    } else if (IsButtonColumn(type)) {
      const int n = type - UILISTCOL_BUTTON1 + 1;
      const bool shown = !m_pList->IsButtonHoverShow(n) || (m_uRowState & UISTATE_HOT) != 0;
      const TUIImageInfo* image = m_pList->GetListImage(n == 1 ? L"button1" : n == 2 ? L"button2" : L"button3");
      if (shown && Valid(image) && m_bFocusShow) {
        const SIZE size = m_pList->GetButtonSize(n);
        const int left = cellRc.left + ((cellRc.right - cellRc.left) - size.cx) / 2;
        const int top = cellRc.top + ((cellRc.bottom - cellRc.top) - size.cy) / 2;
        RECT key{left, top, left + size.cx, top + size.cy};
        cell.rcKey = key;
        UINT buttonState = cell.uState;
        if (!cell.bEnable) buttonState |= UISTATE_DISABLED;
        const int base = cell.bCheck && image->nFrameCount > 4 ? 4 : 0;
        int f = base;
        if ((buttonState & UISTATE_DISABLED) != 0) f = base + 3;
        else if ((buttonState & UISTATE_PUSHED) != 0) f = base + 2;
        else if ((buttonState & UISTATE_HOT) != 0) f = base + 1;
        CUIRender::DrawImageFrameDC(dc, key, *image, FrameWithin(*image, f), UIDRAW_STYLEBOX);
        const CStdString label = m_pList->GetButtonText(n);
        if (const TUIFontInfo* buttonStyle = m_pList->GetItemTextStyle(buttonState); buttonStyle && !label.IsEmpty())
          CUIRender::DrawStyledText(dc, key, label.GetData(), *buttonStyle, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                                    false, m_pManager);
        if (style != nullptr && !cell.strText.IsEmpty()) {
          RECT below{cellRc.left + textLeftPad, cell.rcKey.bottom, cellRc.right - 5, cellRc.bottom};
          CUIRender::DrawStyledText(dc, below, cell.strText.GetData(), *style, format, false, m_pManager);
        }
      }
    } else {
      int textLeft = cellRc.left + textLeftPad;
      if (cell.image.pImage != nullptr && cell.image.nFrameCount == 1) {
        const int iw = cell.image.rcSource.right - cell.image.rcSource.left;
        const int ih = cell.image.rcSource.bottom - cell.image.rcSource.top;
        const int top = cellRc.top + ((cellRc.bottom - cellRc.top) - ih) / 2;
        const RECT imageRc{cellRc.left + 5, top, cellRc.left + 5 + iw, top + ih};
        CUIRender::DrawImageFrameDC(dc, imageRc, cell.image, 0, UIDRAW_STYLEBOX);
        textLeft = imageRc.right + 5;
      }
      if (style != nullptr && !cell.strText.IsEmpty()) {
        RECT text{textLeft, cellRc.top, cellRc.right - 5, cellRc.bottom};
        if (m_bMarkup) {
          int links = 0;
          CUIRender::DrawText(dc, m_pManager, text, cell.strText.GetData(), style->crText, UI_NO_BACKGROUND, nullptr,
                              links, format);
        } else {
          CUIRender::DrawStyledText(dc, text, cell.strText.GetData(), *style, format, false, m_pManager);
        }
      }
    }
    x += m_pList->GetColumnWidth(column);
  }
}
