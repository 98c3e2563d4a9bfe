/*
 * Draws a search box with a frame, a text area and a square button at its right end, and puts a
 * real edit window over the text area while the user types. Taking the focus or a press in the
 * text area opens that window; while it lives, the box paints as pushed and draws no text of its
 * own. The window reports back through OnEditLostFocus and OnEditClosed, and the second drops the
 * pointer to it. Listeners get NotifyClick for both areas and tell them apart by the parameter: 1
 * for the text area, 0 for the button.
 */
#include "ui/search_ctrl.h"

#include "ui/edit_ctrl.h"
#include "ui/inplace_edit.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

CUISearchCtrl::CUISearchCtrl() : m_hCursor(::LoadCursorW(nullptr, IDC_IBEAM)) {}

CUISearchCtrl::~CUISearchCtrl() {
  m_bDying = true;  // the window's last reports change nothing
  uictl::DestroyLive(m_pWindow);
}

// The cast to IUIEdit matters because the result travels as an untyped pointer: a caller casts it
// straight back to IUIEdit, which may lie at another address than the control itself.
LPVOID CUISearchCtrl::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIBasicList::GetInterface(name);
}

HWND CUISearchCtrl::GetEditWindow() const { return uictl::LiveWindow(m_pWindow); }

RECT CUISearchCtrl::GetEditRect() {
  const int h = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight + 1 : 12;
  RECT rc{m_rcItem.left + 5, m_rcItem.top, m_rcItem.right - (m_rcItem.bottom - m_rcItem.top), m_rcItem.bottom};
  // Centres one line of text vertically. With an item of 0,0 to 200,30 and a font height of 15, h
  // is 16 and the result is 5,8 to 170,24: the last 30 pixels are left to the button, whose width
  // equals the item's height.
  rc.top = (rc.bottom - rc.top - h) / 2 + rc.top + 1;
  rc.bottom = rc.top + h;
  return rc;
}

RECT CUISearchCtrl::GetButtonRect() const {
  return RECT{m_rcItem.right - (m_rcItem.bottom - m_rcItem.top), m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
}

void CUISearchCtrl::OnEditLostFocus() {
  if (m_bDying) return;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyKillFocus);
  m_bFocused = false;
  Invalidate();
}

void CUISearchCtrl::OnEditClosed(bool, bool) {
  // The window deletes itself after this call.
  m_pWindow = nullptr;
  Invalidate();
}

void CUISearchCtrl::SetText(LPCWSTR text, bool notify, bool updateWindow) {
  uictl::TakeEditText(this, m_sText, GetEditWindow(), text, notify, updateWindow);
}

// Only the stored text changes here, with null taken as empty; an open edit window is not told,
// unlike in the overload with three parameters.
void CUISearchCtrl::SetText(LPCWSTR text) {
  m_sText = text != nullptr ? text : L"";
  Invalidate();
}

void CUISearchCtrl::SetFrameImage(const TUIImageInfo& image) {
  m_frame = image;
  Invalidate();
}

void CUISearchCtrl::SetSearchIcon(const TUIImageInfo& image) {
  m_button = image;
  Invalidate();
}

void CUISearchCtrl::SetEditTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                      const TUIFontInfo& disabled) {
  uictl::SetFourStyles(m_styles, normal, hot, pushed, disabled);
}

// Does nothing while no edit window is open, so a selection can only be set after OpenEditWindow.
// The pair 0, -1 selects the whole text.
void CUISearchCtrl::SetSel(int start, int end) {
  if (HWND hwnd = GetEditWindow()) ::SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CUISearchCtrl::OpenEditWindow() { uictl::OpenEditWindow(m_pWindow, this); }

void CUISearchCtrl::DoEvent(TEventUI& event) {
  const RECT button = GetButtonRect();
  const bool onButton = ::PtInRect(&button, event.ptMouse) != FALSE;
  switch (event.Type) {
    case EventSetCursor:
      // Returns before the base class sees the event, so that its handling cannot replace the
      // I-beam. Over the button or when disabled, the base class decides.
      if (IsEnabled() && !onButton) {
        ::SetCursor(m_hCursor);
        return;
      }
      break;
    case EventWindowSize:
      // Taking the focus away on a resize keeps an open edit window from staying at the old
      // rectangle.
      if (GetEditWindow() != nullptr && m_pManager != nullptr) m_pManager->SetFocus(nullptr);
      break;
    case EventSetFocus:
      Invalidate();
      if (IsEnabled()) {
        OpenEditWindow();
        SetSel(0, -1);
      }
      break;
    case EventKillFocus:
      Invalidate();
      break;
    case EventButtonDown:
      if (IsEnabled()) {
        // A press anywhere captures the frame, but the button is captured only when the press
        // began on it. EventButtonUp relies on this difference.
        m_uFrameState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        if (onButton) m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
        const RECT edit = GetEditRect();
        if (::PtInRect(&edit, event.ptMouse)) {
          OpenEditWindow();
          if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick, 1);
        }
      }
      break;
    case EventMouseMove:
      if (onButton) m_uButtonState |= UISTATE_HOT;
      else m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      break;
    case EventButtonUp:
      // A click needs both press and release on the button: pressing in the text area and
      // releasing over the button sends nothing, nor does pressing the button and sliding off.
      // This test has to come before the captured flags are cleared below.
      if ((m_uButtonState & UISTATE_CAPTURED) != 0 && onButton && IsVisible() && IsEnabled() && m_pManager != nullptr)
        m_pManager->SendNotify(this, NotifyClick, 0);
      if ((m_uFrameState & UISTATE_CAPTURED) != 0) {
        m_uFrameState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      break;
    case EventMouseEnter:
      m_uFrameState |= UISTATE_HOT;
      if (onButton) m_uButtonState |= UISTATE_HOT;
      Invalidate();
      break;
    case EventMouseLeave:
      m_uFrameState &= ~UISTATE_HOT;
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
}

UINT CUISearchCtrl::BoxState() const {
  UINT state = m_uFrameState;
  if (m_bFocused) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (GetEditWindow() != nullptr) state |= UISTATE_PUSHED;
  return state;
}

CStdString CUISearchCtrl::GetPaintText(int* style) const {
  const UINT state = BoxState();
  *style = (state & UISTATE_DISABLED) != 0 ? 3 : (state & UISTATE_PUSHED) != 0 ? 2 : (state & UISTATE_HOT) != 0 ? 1 : 0;
  if (GetEditWindow() != nullptr) return CStdString();
  return m_sText.IsEmpty() ? m_sPrompt : m_sText;
}

void CUISearchCtrl::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, tmp, clip);
  CUIRender::DrawImageFrameDC(dc, m_rcItem, m_frame, GetStateIndex(BoxState()), UIDRAW_STYLEBOX);
  // The button is drawn from its own state, so it can look hot or pushed independently of the
  // frame; it gets no disabled flag here.
  CUIRender::DrawImageFrameDC(dc, GetButtonRect(), m_button, GetStateIndex(m_uButtonState), UIDRAW_LEFTMIDDLE);
  int style = 0;
  const CStdString text = GetPaintText(&style);
  if (!text.IsEmpty()) {
    RECT rc = GetEditRect();
    rc.left += 2;
    rc.right -= 2;
    rc.bottom -= 1;
    CUIRender::DrawStyledText(dc, rc, text, m_styles[style], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EDITCONTROL,
                              false, m_pManager);
  }
  CUIRender::ClearClip(clip);
}
