#include "ui/list_header.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "ui/paint_manager.h"
#include "ui/render.h"

CUIListHeader::CUIListHeader() { SetInsetXY(0, 0); }

LPVOID CUIListHeader::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListHeader") == 0) return this;
  return CUIHorizontalLayout::GetInterface(name);
}

void CUIListHeader::SetPos(RECT rc) {
  CUIHorizontalLayout::SetPos(rc);
  if (!m_bAutofix) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    auto* item = static_cast<CUIListHeaderItem*>(m_items.GetAt(i)->GetInterface(L"ListHeaderItem"));
    if (item == nullptr || !item->IsAutofix() || item->IsResizing()) continue;
    const RECT pos = item->GetPos();
    item->SetWidth(pos.right - pos.left);
  }
}

LPCWSTR CUIListHeader::GetClass() const { return L"ListHeaderUI"; }

SIZE CUIListHeader::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  return SIZE{0, font + 26};
}

int CUIListHeader::GetColumnWidth(int index) const {
  CUIControl* c = m_items.GetAt(index);
  if (c == nullptr) return 0;
  auto* item = static_cast<CUIListHeaderItem*>(c->GetInterface(L"ListHeaderItem"));
  return item != nullptr ? item->GetWidth() : 0;
}

// ---- header item ---------------------------------------------------------------------

LPVOID CUIListHeaderItem::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListHeaderItem") == 0) return this;
  return CUIControl::GetInterface(name);
}

void CUIListHeaderItem::SetText(LPCWSTR text) {
  m_sText = text;
  UpdateLayout();
}

// An item outside a header answers its own flag.
bool CUIListHeaderItem::IsEnabled() const { return m_pParent != nullptr ? m_pParent->IsEnabled() : m_bEnabled; }

UINT CUIListHeaderItem::GetControlFlags() const { return UIFLAG_SETCURSOR; }

CUIListHeader* CUIListHeaderItem::Header() const {
  return m_pParent != nullptr ? static_cast<CUIListHeader*>(m_pParent->GetInterface(L"ListHeader")) : nullptr;
}

RECT CUIListHeaderItem::GetGripRect() const {
  return RECT{m_rcItem.right - kGripWidth, m_rcItem.top, m_rcItem.right, m_rcItem.bottom - kGripBottomGap};
}

void CUIListHeaderItem::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  const RECT grip = GetGripRect();
  switch (event.Type) {
    case EventButtonDown:
      if (!IsEnabled()) break;
      if (::PtInRect(&grip, pt)) {
        m_uDragState |= UISTATE_CAPTURED;
        m_ptDrag = pt;
        if (CUIListHeader* header = Header()) header->SetAutofix(false);
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyHeaderResizeBegin);
      } else if (m_pManager != nullptr) {
        m_pManager->SendNotify(this, NotifyHeaderPress);
      }
      if (::PtInRect(&m_rcItem, pt)) {
        m_uItemState |= UISTATE_CAPTURED;
        Invalidate();
      }
      break;
    case EventButtonUp:
      if (IsResizing()) {
        m_uDragState &= ~UISTATE_CAPTURED;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyHeaderResizeEnd);
        if (CUIListHeader* header = Header()) header->SetAutofix(true);
      }
      m_uItemState &= ~UISTATE_CAPTURED;
      break;
    case EventMouseMove:
      if (IsResizing()) ResizeTo(pt);
      break;
    case EventSetCursor:
      if (IsEnabled() && ::PtInRect(&grip, pt)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
        return;
      }
      break;
    case EventMouseEnter:
      if (!IsLeftButtonDown()) {
        m_uItemState |= UISTATE_HOT;
        Invalidate();
      }
      break;
    case EventMouseLeave:
      m_uItemState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default:
      break;
  }
  CUIControl::DoEvent(event);
}

void CUIListHeaderItem::ResizeTo(POINT pt) {
  RECT wanted = m_rcItem;
  wanted.right += pt.x - m_ptDrag.x;
  CUIControl* parent = m_pParent;
  auto* header = parent != nullptr ? static_cast<IContainerUI*>(parent->GetInterface(L"Container")) : nullptr;
  if (header != nullptr) {
    const RECT hr = parent->GetPos();
    int available = hr.right - hr.left - 4;
    int remaining = hr.right - hr.left - 4 - m_nMinWidth;
    int slack = 0;
    std::vector<CUIListHeaderItem*> stretch;
    for (int i = 0; i < header->GetCount(); ++i) {
      auto* other = static_cast<CUIListHeaderItem*>(header->GetItemAt(i)->GetInterface(L"ListHeaderItem"));
      if (other == nullptr || other == this) continue;
      const RECT pos = other->GetPos();
      available -= pos.right - pos.left;
      if (!other->IsAutofix()) {
        remaining -= other->GetWidth();
      } else {
        stretch.push_back(other);
        slack += other->GetWidth() - other->GetMinWidth();
      }
    }
    const int wantedWidth = wanted.right - wanted.left;
    if (wantedWidth > available) {
      int excess = wantedWidth - available;
      if (!stretch.empty() && slack > 0) {
        for (size_t i = 0; i < stretch.size(); ++i) {
          CUIListHeaderItem* col = stretch[i];
          const int share = excess / static_cast<int>(stretch.size() - i);
          const int width = std::max(col->GetMinWidth(), col->GetWidth() - share);
          excess -= col->GetWidth() - width;
          col->SetWidth(width);
        }
      } else {
        wanted.right = wanted.left + available;
      }
    } else {
      int spare = available - wantedWidth;
      if (!stretch.empty() && remaining > 0) {
        for (size_t i = 0; i < stretch.size(); ++i) {
          CUIListHeaderItem* col = stretch[i];
          const int share = spare / static_cast<int>(stretch.size() - i);
          const int width = std::min(remaining, col->GetWidth() + share);
          spare -= width - col->GetWidth();
          remaining -= width;
          col->SetWidth(width);
        }
      }
    }
  }
  const int width = wanted.right - wanted.left;
  if (width <= m_nMinWidth || (m_nMaxWidth != -1 && width >= m_nMaxWidth)) return;
  m_rcItem = wanted;
  m_nWidth = width;
  m_ptDrag = pt;
  if (parent != nullptr) {
    if (CUIControl* list = parent->GetParent()) list->SetPos(list->GetPos());
    parent->Invalidate();
  }
}

int CUIListHeaderItem::ParseColumnType(LPCWSTR word) {
  static const wchar_t* const kWords[] = {L"normal", L"progress", L"icon", L"button1", L"button2", L"button3"};
  if (word == nullptr) return 0;
  for (int i = 0; i < 6; ++i)
    if (wcscmp(word, kWords[i]) == 0) return i + 1;
  return 0;
}

void CUIListHeaderItem::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"width") == 0) SetWidth(static_cast<int>(wcstol(value, nullptr, 10)));
  else if (wcscmp(name, L"listcolumntype") == 0) SetColumnType(ParseColumnType(value));
  else if (wcscmp(name, L"align") == 0 || wcscmp(name, L"singleline") == 0 || wcscmp(name, L"pathellipse") == 0 ||
           wcscmp(name, L"endellipse") == 0)
    ParseTextStyle(name, value, m_uTextFormat);
  else if (wcscmp(name, L"autofix") == 0) SetAutofix(wcscmp(value, L"true") == 0);
  else CUIControl::SetAttribute(name, value);
}

LPCWSTR CUIListHeaderItem::GetClass() const { return L"ListHeaderItemUI"; }

SIZE CUIListHeaderItem::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  CUIListHeader* header = Header();
  const bool stretches = m_bAutofix && header != nullptr && header->IsAutofix();
  return SIZE{stretches ? 0 : m_nWidth, font + 14};
}

void CUIListHeaderItem::DoPaint(HDC dc, const RECT&) {
  if (m_pOwner == nullptr) return;
  UINT state = m_uItemState;
  if (IsFocused()) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  const int frame = GetStateIndex(state);
  if (const TUIImageInfo* image = m_pOwner->GetListImage(L"header"); image != nullptr && image->pImage != nullptr) {
    const int f = frame < image->nFrameCount ? frame : 0;
    CUIRender::DrawImageFrameDC(dc, m_rcItem, *image, f, UIDRAW_STYLEBOX);
  }
  const TUIFontInfo* style = m_pOwner->GetItemTextStyle(state);
  if (style == nullptr) return;
  RECT text{m_rcItem.left + 5, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  CUIRender::DrawStyledText(dc, text, m_sText.GetData(), *style, m_uTextFormat | DT_SINGLELINE | DT_VCENTER, false,
                            m_pManager);
}
