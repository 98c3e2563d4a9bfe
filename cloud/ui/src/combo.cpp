#include "ui/combo.h"

#include <algorithm>

#include "ui/dropdown_wnd.h"
#include "ui/edit_ctrl.h"
#include "ui/inplace_edit.h"
#include "ui/layout.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

constexpr WPARAM kKeyF4 = 0x73;

bool IsUnset(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

RECT Relative(const RECT& base, const RECT& r) {
  return RECT{base.left + r.left, base.top + r.top, base.left + r.right, base.top + r.bottom};
}

}  // namespace

bool CUIComboBoxElement::Select(bool select) {
  const bool was = IsSelected();
  if (!CUIListElement::Select(select)) return false;
  // In the open list the chosen row is scrolled into view.
  if (select && !was) {
    if (auto* column = dynamic_cast<CUIVerticalLayout*>(m_pParent)) {
      for (int i = 0; i < column->GetCount(); ++i)
        if (column->GetItemAt(i) == this) column->EnsureVisible(i);
    }
  }
  return true;
}

CUIComboBox::CUIComboBox() : m_hCursor(::LoadCursorW(nullptr, IDC_IBEAM)) {}

CUIComboBox::~CUIComboBox() {
  // The windows' last reports reach a box that is going away: they change nothing.
  m_bDying = true;
  uictl::DestroyLive(m_pWindow);
  uictl::DestroyLive(m_pDropDown);
}

LPVOID CUIComboBox::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIBasicList::GetInterface(name);
}

HWND CUIComboBox::GetEditWindow() const { return uictl::LiveWindow(m_pWindow); }

HWND CUIComboBox::GetDropDownWindow() const { return uictl::LiveWindow(m_pDropDown); }

HWND CUIComboBox::GetKeyForwardWindow() { return GetDropDownWindow(); }

CStdString CUIComboBox::GetText() const { return CUIBasicList::GetText(); }

void CUIComboBox::SetText(LPCWSTR text) {
  m_sText = text != nullptr ? text : L"";
  Invalidate();
}

bool CUIComboBox::AddItem(int index, LPCWSTR text) {
  auto* item = new (std::nothrow) CUIComboBoxElement();
  if (item == nullptr) return false;
  wchar_t name[16];
  swprintf(name, 16, L"%d", index);
  item->SetName(name);
  item->SetID(static_cast<UINT>(index + 10 * static_cast<int>(m_nID)));
  item->SetText(text != nullptr ? text : L"");
  if (text == nullptr || *text == 0) item->SetEnabled(false);  // a separator
  item->SetFocusable(false);
  return Add(item);
}

void CUIComboBox::SetBkImage(const TUIImageInfo& image) {
  m_boxImage = image;
  Invalidate();
}

void CUIComboBox::SetArrowImage(const TUIImageInfo& image) {
  m_arrowImage = image;
  Invalidate();
}

void CUIComboBox::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  m_hCursor = ::LoadCursorW(nullptr, readOnly ? IDC_ARROW : IDC_IBEAM);
}

void CUIComboBox::SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                                const TUIFontInfo& disable) {
  uictl::SetFourStyles(m_styles, normal, focus, push, disable);
  Invalidate();
}

bool CUIComboBox::SelectItem(int index) {
  if (!CUIBasicList::SelectItem(index)) return false;
  if (CUIControl* item = m_items.GetAt(m_iCurSel)) m_sText = item->GetText();
  return true;
}

RECT CUIComboBox::ComputeListRect() {
  int total = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) total += m_items.GetAt(i)->EstimateSize(SIZE{0, 0}).cy;
  if (m_items.GetSize() == 0) {
    m_rcList = RECT{0, 0, 0, 0};
    return m_rcList;
  }
  const RECT& span = m_rcSpan;
  const int left = m_rcItem.left - span.left;
  const int top = m_rcItem.bottom - span.bottom;
  const int width = (m_rcItem.right - m_rcItem.left) + span.left + span.right;
  const int height = std::min(total, 200) + span.bottom + span.top + GetShadowTop() + GetShadowBottom();
  m_rcList = RECT{left, top, left + width, top + height};
  return m_rcList;
}

RECT CUIComboBox::GetListRect() const { return const_cast<CUIComboBox*>(this)->ComputeListRect(); }

RECT CUIComboBox::GetArrowRect() const {
  if (!IsUnset(m_rcArrow)) return Relative(m_rcItem, m_rcArrow);
  return RECT{m_rcItem.right - (m_rcItem.bottom - m_rcItem.top), m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
}

RECT CUIComboBox::GetEditRect() {
  const int h = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight + 1 : 12;
  RECT rc;
  if (!IsUnset(m_rcEdit)) {
    rc = Relative(m_rcItem, m_rcEdit);
    const int top = std::max(static_cast<int>(rc.top), static_cast<int>((rc.bottom - rc.top - h) / 2 + rc.top + 1));
    rc.bottom = std::min(static_cast<int>(rc.bottom), top + h);
    rc.top = top;
    return rc;
  }
  rc = RECT{m_rcItem.left + 5, m_rcItem.top, m_rcItem.right - (m_rcItem.bottom - m_rcItem.top), m_rcItem.bottom};
  rc.top = (rc.bottom - rc.top - h) / 2 + rc.top + 1;
  rc.bottom = rc.top + h;
  return rc;
}

void CUIComboBox::CloseDropDown() {
  if (HWND hwnd = GetDropDownWindow()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

bool CUIComboBox::Activate() {
  if (!CUIControl::Activate()) return false;
  m_uArrowState |= UISTATE_PUSHED | UISTATE_CAPTURED;
  if (HWND hwnd = GetDropDownWindow()) {
    m_pDropDown->Relayout();
    ::SetFocus(hwnd);
    return true;
  }
  m_pDropDown = new CUIDropDownWnd();
  HWND hwnd = m_pDropDown->Init(this);
  if (hwnd == nullptr) {
    delete m_pDropDown;
    m_pDropDown = nullptr;
    m_uArrowState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
    return true;
  }
  ::SetFocus(hwnd);
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDropDown);
  Invalidate();
  return true;
}

void CUIComboBox::OnDropDownClosed() {
  m_pDropDown = nullptr;  // the window deletes itself
  if (m_bDying) return;
  m_uArrowState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
  Invalidate();
  CUIControl* item = m_iCurSel >= 0 ? m_items.GetAt(m_iCurSel) : nullptr;
  if (item == nullptr) return;
  m_sText = item->GetText();
  if (HWND hwnd = GetEditWindow()) {
    ::SetWindowTextW(hwnd, m_sText);
    ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
  }
  if (m_pManager != nullptr) {
    m_pManager->SendNotify(item, NotifyItemSelect);
    m_pManager->SendNotify(this, NotifySelectionChanged);
  }
}

void CUIComboBox::OnEditLostFocus() {
  if (m_bDying) return;
  if (m_pManager != nullptr) {
    m_pManager->SetFocus(nullptr);
    m_pManager->SendNotify(this, NotifyKillFocus);
  }
  m_bFocused = false;
  Invalidate();
}

void CUIComboBox::OnEditClosed(bool, bool) {
  m_pWindow = nullptr;  // the window deletes itself after this call
  if (m_bDying) return;
  CloseDropDown();
  Invalidate();
}

void CUIComboBox::SetText(LPCWSTR text, bool notify, bool updateWindow) {
  uictl::TakeEditText(this, m_sText, GetEditWindow(), text, notify, updateWindow);
  if (!m_bReadOnly) Activate();
}

void CUIComboBox::DoEvent(TEventUI& event) {
  if (!IsVisible() || !IsEnabled()) return;
  const RECT arrow = GetArrowRect();
  switch (event.Type) {
    case EventSetCursor:
      if (::PtInRect(&m_rcItem, event.ptMouse)) {
        ::SetCursor(m_hCursor);
        return;
      }
      break;
    case EventSetFocus:
      Invalidate();
      if (!m_bReadOnly && m_pWindow == nullptr && uictl::OpenEditWindow(m_pWindow, this) != nullptr)
        ::SendMessageW(m_pWindow->GetHWND(), EM_SETSEL, 9999, -1);
      break;
    case EventKillFocus:
      Invalidate();
      CloseDropDown();
      if (HWND hwnd = GetEditWindow()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case EventButtonDown:
      m_uArrowState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      Invalidate();
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
      if (m_bReadOnly || ::PtInRect(&arrow, event.ptMouse)) Activate();
      break;
    case EventMouseMove:
      if ((m_uArrowState & UISTATE_CAPTURED) != 0) {
        if (::PtInRect(&arrow, event.ptMouse)) m_uArrowState |= UISTATE_PUSHED;
        else m_uArrowState &= ~UISTATE_PUSHED;
      }
      if (GetDropDownWindow() != nullptr) m_uArrowState |= UISTATE_PUSHED;
      Invalidate();
      break;
    case EventButtonUp:
      if ((m_uArrowState & UISTATE_CAPTURED) != 0) {
        m_uArrowState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        Invalidate();
      }
      break;
    case EventKeyDown:
      switch (event.chKey) {
        case VK_UP: SelectItem(FindSelectable(m_iCurSel - 1, false)); return;
        case VK_DOWN: SelectItem(FindSelectable(m_iCurSel + 1, true)); return;
        case kKeyF4: Activate(); return;
        default: break;
      }
      break;
    case EventMouseEnter:
      m_uArrowState |= UISTATE_HOT;
      Invalidate();
      break;
    case EventMouseLeave:
      m_uArrowState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default: break;
  }
  CUIBasicList::DoEvent(event);
}

SIZE CUIComboBox::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 0;
  if (m_nFixedWidth > 0 && m_items.GetSize() > 0)
    return m_items.GetAt(0)->EstimateSize(SIZE{m_nFixedWidth - 8, 0});
  return SIZE{0, font + 12};
}

void CUIComboBox::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_rcItem, clip);
  const bool open = GetDropDownWindow() != nullptr;
  UINT state = m_uBoxState;
  if (m_bFocused) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (open) state |= UISTATE_PUSHED;
  int frame = GetStateIndex(state);
  if (frame >= m_boxImage.nFrameCount) frame = 0;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, m_boxImage, frame, UIDRAW_STYLEBOX);
  int arrowFrame = GetStateIndex(m_uArrowState);
  if (arrowFrame < 0 || arrowFrame >= m_arrowImage.nFrameCount) arrowFrame = 0;
  CUIRender::DrawImageFrameDC(dc, GetArrowRect(), m_arrowImage, arrowFrame, UIDRAW_CENTER);
  if (m_sText.IsEmpty()) m_sText = GetText();
  if (!m_sText.IsEmpty() && GetEditWindow() == nullptr) {
    const TUIFontInfo& style = !IsEnabled()                     ? m_styles[3]
                               : open                            ? m_styles[2]
                               : (state & UISTATE_HOT) != 0      ? m_styles[1]
                                                                 : m_styles[0];
    RECT rc = GetEditRect();
    rc.left += 2;
    rc.right -= 2;
    rc.top -= 1;
    CUIRender::DrawStyledText(dc, rc, m_sText, style,
                              (m_dwEditStyle & (ES_CENTER | ES_RIGHT)) | DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE |
                                  DT_VCENTER,
                              false, m_pManager);
  }
  CUIRender::ClearClip(clip);
}
