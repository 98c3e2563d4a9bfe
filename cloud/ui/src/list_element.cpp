#include "ui/list_element.h"

#include <cstdlib>
#include <cwchar>

#include "ui/paint_manager.h"
#include "ui/render.h"

bool IsLeftButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

namespace {
// A frame that lies outside the strip becomes its first frame.
int FrameWithin(const TUIImageInfo& image, int frame) {
  return frame < 0 || frame >= image.nFrameCount ? 0 : frame;
}
}  // namespace

CUIListElement::CUIListElement() = default;

int CUIListElement::GetIndex() const { return m_iIndex; }
void CUIListElement::SetIndex(int index) { m_iIndex = index; }

void CUIListElement::SetOwner(CUIControl* owner) {
  m_pOwner = owner != nullptr ? static_cast<IUIList*>(owner->GetInterface(L"ListOwner")) : nullptr;
}

IUIList* CUIListElement::GetOwner() const { return m_pOwner; }
bool CUIListElement::IsSelected() const { return m_bSelected; }

bool CUIListElement::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == m_bSelected) return true;
  m_bSelected = select;
  if (select && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex);
  Invalidate();
  return true;
}

void CUIListElement::SetCheck(bool checked) {
  m_bShowCheckBox = true;
  m_bChecked = checked;
}

bool CUIListElement::GetCheck() const { return m_bChecked; }
UINT_PTR CUIListElement::GetData() const { return m_pData; }

bool CUIListElement::SetData(UINT_PTR data) {
  m_pData = data;
  return true;
}

bool CUIListElement::IsExpanded() const { return false; }
bool CUIListElement::Expand(bool) { return true; }

LPVOID CUIListElement::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
  return CUIControl::GetInterface(name);
}

bool CUIListElement::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemActivate);
  return true;
}

UINT CUIListElement::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CUIListElement::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  switch (event.Type) {
    case EventMouseMove: {
      if (!InsideItem(pt) || !IsEnabled()) {
        m_uItemState &= ~UISTATE_HOT;
        m_uCheckState &= ~UISTATE_HOT;
        Invalidate();
        return;
      }
      if (!IsLeftButtonDown()) {
        m_uItemState |= UISTATE_HOT;
        Invalidate();
      }
      const bool overCheck = ::PtInRect(&m_rcCheckBox, pt) != FALSE;
      const UINT before = m_uCheckState;
      if (overCheck) m_uCheckState |= UISTATE_HOT;
      else m_uCheckState &= ~UISTATE_HOT;
      if (before != m_uCheckState) Invalidate();
      return;
    }
    case EventButtonDown:
    case EventDoubleClick:
    case EventContextMenu:
      if (InsideItem(pt) && IsEnabled()) {
        m_ptPress = pt;
        m_uItemState = UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case EventButtonUp: {
      if (!IsEnabled() || (m_uItemState & UISTATE_CAPTURED) == 0) return;
      m_uItemState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      m_uCheckState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      if (m_pOwner == nullptr) return;
      if (::PtInRect(&m_rcCheckBox, pt)) SetCheck(!m_bChecked);
      if (InsideItem(pt) && IsEnabled() && std::abs(pt.x - m_ptPress.x) < 5 && std::abs(pt.y - m_ptPress.y) < 5)
        Select(true);
      Invalidate();
      return;
    }
    case EventMouseEnter:
      if (InsideItem(pt) && IsEnabled() && !IsLeftButtonDown()) {
        m_uItemState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case EventMouseLeave:
      m_uItemState &= ~UISTATE_HOT;
      m_uCheckState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case EventKeyDown:
      if (!IsEnabled()) return;
      if (m_pParent != nullptr) m_pParent->DoEvent(event);
      if (event.chKey == VK_RETURN) {
        Activate();
        Invalidate();
      }
      return;
    case EventScrollWheel:
      if (m_pParent != nullptr) m_pParent->DoEvent(event);
      return;
    default:
      return;
  }
}

void CUIListElement::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  if (wcscmp(name, L"idx") == 0) SetIndex(static_cast<int>(wcstol(value, nullptr, 10)));
  else if (wcscmp(name, L"checked") == 0) SetCheck(wcscmp(value, L"true") == 0);
  else if (wcscmp(name, L"selected") == 0) Select(wcscmp(value, L"true") == 0);
  else CUIControl::SetAttribute(name, value);
}

LPCWSTR CUIListElement::GetClass() const { return L"ListItem"; }

SIZE CUIListElement::EstimateSize(SIZE) {
  if (m_pOwner == nullptr) return SIZE{0, 0};
  if (m_sText.IsEmpty()) return SIZE{0, 8};
  SIZE text{0, 0};
  if (m_pManager != nullptr && m_pManager->GetPaintDC() != nullptr)
    ::GetTextExtentPoint32W(m_pManager->GetPaintDC(), m_sText.GetData(), m_sText.GetLength(), &text);
  const int height = m_pOwner->GetItemHeight() > 0 ? m_pOwner->GetItemHeight() : text.cy;
  return SIZE{text.cx + 85, height};
}

void CUIListElement::DoPaint(HDC dc, const RECT&) { DrawItem(dc, m_rcItem); }

int CUIListElement::GetStateIndex(UINT state) const {
  if ((state & UISTATE_SELECTED) != 0) return (state & UISTATE_FOCUSED) != 0 ? 3 : 4;
  if ((state & UISTATE_HOT) != 0) return (state & UISTATE_ALTFRAME) != 0 ? 1 : 2;
  return (state & UISTATE_ALTFRAME) != 0 ? 0 : -1;
}

int CUIListElement::GetCheckBoxStateIndex(UINT state) {
  const int base = (state & UISTATE_CHECKED) != 0 ? 4 : 0;
  if ((state & UISTATE_DISABLED) != 0) return base + 3;
  if ((state & UISTATE_PUSHED) != 0) return base + 2;
  if ((state & UISTATE_HOT) != 0) return base + 1;
  return base;
}

bool CUIListElement::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"icon") == 0) SetIconImage(image);
  return false;
}

void CUIListElement::SetIconImage(const TUIImageInfo& image) {
  m_iconImage = image;
  if (m_pOwner != nullptr && m_pOwner->IsAutoUpdate()) Invalidate();
}

UINT CUIListElement::PaintState() const {
  UINT state = m_uItemState;
  if (IsFocused()) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected) state |= UISTATE_SELECTED;
  return state;
}

void CUIListElement::DrawItem(HDC dc, const RECT& rc) {
  if (m_pOwner == nullptr) return;
  if (m_sText.IsEmpty()) {
    if (const TUIImageInfo* sep = m_pOwner->GetListImage(L"separator"); sep != nullptr && sep->pImage != nullptr)
      CUIRender::DrawImageFrameDC(dc, RECT{rc.left + 30, rc.top, rc.right, rc.bottom}, *sep, 0, UIDRAW_STYLEBOX);
    return;
  }
  const UINT state = PaintState();
  const int frame = GetStateIndex(state);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (frame >= 0) {
    const TUIImageInfo* bg = m_pOwner->GetCachedStateImage(L"item_status", frame, width - 4, height);
    if (bg != nullptr && bg->pImage != nullptr) CUIRender::DrawImageFrameDC(dc, rc, *bg, 0, UIDRAW_CENTER);
  }
  const RECT margin{rc.left, rc.top, rc.left + m_pOwner->GetItemLeftMargin(), rc.bottom};
  if (m_bShowCheckBox) {
    UINT checkState = m_uCheckState;
    if (IsFocused()) checkState |= UISTATE_FOCUSED;
    if (!IsEnabled()) checkState |= UISTATE_DISABLED;
    if (m_bChecked) checkState |= UISTATE_CHECKED;
    if (const TUIImageInfo* box = m_pOwner->GetListImage(L"checkbox"); box != nullptr && box->pImage != nullptr) {
      if (CUIRender::DrawImageFrameDC(dc, margin, *box, FrameWithin(*box, GetCheckBoxStateIndex(checkState)),
                                      UIDRAW_CENTER))
        m_rcCheckBox = margin;
    }
  } else {
    const TUIImageInfo* icon = m_iconImage.pImage != nullptr ? &m_iconImage : m_pOwner->GetDefaultImage();
    if (icon != nullptr && icon->pImage != nullptr)
      CUIRender::DrawImageFrameDC(dc, margin, *icon, FrameWithin(*icon, frame), UIDRAW_CENTER);
  }
  const TUIFontInfo* style = m_pOwner->GetItemTextStyle(state);
  if (style == nullptr) return;
  RECT text{rc.left + m_pOwner->GetItemLeftMargin(), rc.top, rc.right, rc.bottom};
  if (m_bMarkup) {
    int links = 0;
    CUIRender::DrawText(dc, m_pManager, text, m_sText.GetData(), style->crText, UI_NO_BACKGROUND, nullptr, links,
                        m_uTextFormat | 32);
  } else {
    CUIRender::DrawStyledText(dc, text, m_sText.GetData(), *style,
                              m_uTextFormat | DT_HIDEPREFIX | DT_SINGLELINE | DT_VCENTER, false, m_pManager);
  }
}

LPCWSTR CUIListCanvas::GetClass() const { return L"MenuCanvasUI"; }

void CUIListCanvas::DoPaint(HDC dc, const RECT& paint) {
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, paint, clip, RGN_AND);
  // The pop-up's picture starts transparent: only the background image (with its
  // soft shadow edges) and the items show.
  CUIRender::ClearToTransparent(dc, m_rcItem);
  if (m_bkImage.pImage != nullptr) {
    CUIRender::DrawImageFrameDC(dc, m_rcItem, m_bkImage, 0, UIDRAW_STYLEBOX);
  } else if (m_bPlainBackground) {
    // A menu of a skin without the pop-up's picture: a plain white pop-up with a grey frame,
    // so the items stay readable (a transparent picture shows black where windows cannot
    // blend, and the desktop through it where they can).
    HBRUSH fill = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &m_rcItem, fill);
    DeleteObject(fill);
    HBRUSH frame = CreateSolidBrush(RGB(176, 186, 198));
    FrameRect(dc, &m_rcItem, frame);
    DeleteObject(frame);
  }
  CUIContainer::DoPaint(dc, paint);
  CUIRender::ClearClip(clip);
}
