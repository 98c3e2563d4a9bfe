#include "ui/ext_button.h"

#include <cstdlib>

#include "ui/button_click.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/ui_theme.h"
#include "win/time.h"

namespace {

bool IsUnset(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

RECT Relative(const RECT& base, const RECT& r) {
  return IsUnset(r) ? base : RECT{base.left + r.left, base.top + r.top, base.left + r.right, base.top + r.bottom};
}

constexpr UINT kPressed = UISTATE_PUSHED | UISTATE_CAPTURED;

}  // namespace

CUIButtonExt::CUIButtonExt() {
  m_uControlFlags = UIFLAG_TABSTOP | UIFLAG_SETCURSOR | UIFLAG_WANTRETURN | UIFLAG_PRESSKEYS;
}

CUIButtonExt::~CUIButtonExt() {
  KillTimer(kBlinkTimer);
  delete m_pBuffer;
}

LPVOID CUIButtonExt::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UICheckedExt") == 0) return static_cast<IUICheckedExt*>(this);
  return CUIControl::GetInterface(name);
}

bool CUIButtonExt::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
  return true;
}

void CUIButtonExt::Redraw() {
  NeedUpdate(true);
  Invalidate();
}

void CUIButtonExt::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  const SIZE size{rc.right - rc.left, rc.bottom - rc.top};
  if (size.cx != m_szCached.cx || size.cy != m_szCached.cy) {
    m_szCached = size;
    delete m_pBuffer;
    m_pBuffer = nullptr;
    NeedUpdate(true);
  }
}

void CUIButtonExt::SetChecked(bool checked) {
  if (m_bChecked == checked) return;
  m_bChecked = checked;
  Redraw();
  if (!checked || m_nGroupFirst == -1 || m_nGroupLast == -1 || m_pManager == nullptr) return;
  // One checked button in the group.
  for (int id = m_nGroupFirst; id <= m_nGroupLast; ++id) {
    CUIControl* other = m_pManager->FindControlById(id);
    if (other == nullptr || other == this) continue;
    if (auto* checkedExt = static_cast<IUICheckedExt*>(other->GetInterface(L"UICheckedExt")))
      checkedExt->SetChecked(false);
  }
}

void CUIButtonExt::SetImage(const TUIImageInfo& image) {
  m_bk = image;
  delete m_pBuffer;
  m_pBuffer = nullptr;
  Redraw();
}

void CUIButtonExt::SetIcons(const TUIImageInfo& icon, const TUIImageInfo& hotIcon, bool show) {
  m_icon = icon;
  m_hotIcon = hotIcon;
  m_bShowIcon = show;
  Redraw();
}

void CUIButtonExt::SetAnimationImage(const TUIImageInfo& image) {
  m_anim = image;
  Redraw();
}

void CUIButtonExt::StartAnimation() {
  m_nAnimFrame = 0;
  m_bAnimating = true;
  m_dwAnimStart = GetTickCount();
  SetTimer(kBlinkTimer, kBlinkInterval);
}

void CUIButtonExt::StopAnimation(bool repaint) {
  KillTimer(kBlinkTimer);
  m_nAnimFrame = 0;
  m_bAnimating = false;
  if (repaint) Redraw();
}

CUIButtonExt::TextLabel& CUIButtonExt::Label(int id) {
  for (TextLabel& l : m_labels)
    if (l.id == id) return l;
  TextLabel label;
  label.id = id;
  label.styles[0].crText = RGB(0, 0, 0);
  label.styles[1].crText = RGB(0, 0, 20);
  label.styles[2].crText = RGB(0, 0, 20);
  label.styles[3].crText = RGB(128, 128, 128);
  m_labels.push_back(label);
  return m_labels.back();
}

void CUIButtonExt::SetItemText(int id, LPCWSTR text) {
  Label(id).text = text;
  Invalidate();
}

void CUIButtonExt::SetItemTextStyles(int id, const TUIFontInfo& normal, const TUIFontInfo& hot,
                                     const TUIFontInfo& pushed, const TUIFontInfo& disabled) {
  TextLabel& l = Label(id);
  l.styles[0] = normal;
  l.styles[1] = hot;
  l.styles[2] = pushed;
  l.styles[3] = disabled;
  Invalidate();
}

void CUIButtonExt::SetItemFormat(int id, UINT format) { Label(id).format = format; }

void CUIButtonExt::SetItemRect(int id, int left, int top, int right, int bottom) {
  Label(id).rc = RECT{left, top, right, bottom};
}

RECT CUIButtonExt::DropRect() const {
  return IsUnset(m_rcDrop) ? RECT{0, 0, 0, 0} : Relative(m_rcItem, m_rcDrop);
}

bool CUIButtonExt::OnDropDown() {
  const bool active = IsVisible() && IsEnabled();
  if (active && !m_bLocked && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDropDown);
  return active;
}

int CUIButtonExt::GetStateIndex(UINT state) const {
  int frame = 0;
  if ((state & UISTATE_DISABLED) != 0) frame = 3;
  else if ((state & UISTATE_PUSHED) != 0) frame = 2;
  else if ((state & UISTATE_HOT) != 0) frame = 1;
  return m_bChecked ? frame + 4 : frame;
}

UINT CUIButtonExt::PaintState() const {
  UINT state = m_uState;
  if (m_bFocused) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bLocked) state |= UISTATE_PUSHED;
  if (m_bHot) state |= UISTATE_HOT;
  return state;
}

int CUIButtonExt::BackgroundFrame(UINT paintState) const {
  const int frame = GetStateIndex(paintState);
  if (frame < m_bk.nFrameCount) return frame;
  for (int fallback : {2, 1, 0})
    if (fallback < m_bk.nFrameCount) return fallback;
  return 0;
}

void CUIButtonExt::PickTab() {
  if (m_bLocked) return;
  const bool grouped = m_nGroupFirst != -1 && m_nGroupLast != -1;
  if (!grouped) {
    SetChecked(!m_bChecked);
    if (m_bChecked) Activate();
  } else if (!m_bChecked) {
    SetChecked(true);
    Activate();
  }
}

void CUIButtonExt::Click() {
  if (m_bLocked) return;
  if (m_nType != 0 && ClickChangesCheck(m_bChecked, m_nGroupFirst != -1 && m_nGroupLast != -1))
    SetChecked(!m_bChecked);
  Activate();
}

void CUIButtonExt::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  const RECT drop = DropRect();
  const bool inDrop = ::PtInRect(&drop, pt) != FALSE;
  const bool inside = ::PtInRect(&m_rcItem, pt) != FALSE;
  switch (event.Type) {
    case EventMouseMove:
      if ((m_uState & UISTATE_CAPTURED) != 0) {
        if (inside) m_uState |= UISTATE_PUSHED;
        else m_uState &= ~UISTATE_PUSHED;
        m_uOverlayState |= UISTATE_PUSHED;
        Redraw();
      }
      if (inDrop && !m_sDropTip.IsEmpty()) SetToolTip(m_sDropTip);
      else if (!inDrop && !m_sButtonTip.IsEmpty()) SetToolTip(m_sButtonTip);
      break;
    case EventMouseLeave:
      m_uState &= ~UISTATE_HOT;
      m_uOverlayState &= ~UISTATE_HOT;
      Redraw();
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseLeave);
      break;
    case EventMouseEnter:
      if ((event.wKeyState & UIKEY_LBUTTON) == 0) {
        m_uState |= UISTATE_HOT;
        m_uOverlayState |= UISTATE_HOT;
        Redraw();
      }
      if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyMouseEnter);
      break;
    case EventButtonDown:
      StopAnimation(true);
      m_ptPress = pt;
      if (m_pManager != nullptr) ::ClientToScreen(m_pManager->GetPaintWindow(), &m_ptPress);
      if (inside && IsEnabled()) {
        m_uState |= kPressed;
        m_uOverlayState |= kPressed;
        Redraw();
        if (inDrop) {
          OnDropDown();
          break;
        }
        if (m_nType == 4) PickTab();
      }
      break;
    case EventButtonUp: {
      StopAnimation(true);
      if ((m_uState & UISTATE_CAPTURED) != 0) {
        POINT screen = pt;
        if (m_pManager != nullptr) ::ClientToScreen(m_pManager->GetPaintWindow(), &screen);
        const bool still = std::abs(screen.x - m_ptPress.x) < 5 && std::abs(screen.y - m_ptPress.y) < 5;
        if (inside && still && !inDrop && m_nType != 4) Click();
      }
      m_uState &= ~kPressed;
      m_uOverlayState &= ~kPressed;
      Redraw();
      break;
    }
    case EventKeyDown:
      // The focused button is pressed from the keyboard as by the mouse; a disabled one is not.
      if ((event.chKey == VK_RETURN || event.chKey == VK_SPACE) && IsVisible() && IsEnabled()) {
        if (m_nType == 4)
          PickTab();
        else
          Click();
        return;
      }
      break;
    case EventDoubleClick:
    case EventContextMenu:
      StopAnimation(true);
      if (IsVisible() && IsEnabled() && m_pManager != nullptr)
        m_pManager->SendNotify(this, event.Type == EventDoubleClick ? NotifyDoubleClick : NotifyContextMenu);
      break;
    case EventSetCursor:
      if (inside && m_bHand && (IsEnabled() || m_bHandDisabled != IsEnabled())) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
      }
      break;
    case EventTimer:
      if (event.wParam == kBlinkTimer) {
        if (GetTickCount() - m_dwAnimStart > m_dwAnimTimeout) {
          StopAnimation(false);
        } else if (m_anim.nFrameCount > 0) {
          m_nAnimFrame = (m_nAnimFrame + 1) % m_anim.nFrameCount;
        }
        Redraw();
        return;
      }
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void CUIButtonExt::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
  if (w <= 0 || h <= 0) return;
  if (m_pBuffer == nullptr) {
    m_pBuffer = new Gdiplus::Bitmap(w, h);
    NeedUpdate(true);
  }
  const UINT state = PaintState();
  if (IsUpdateNeeded()) {
    Gdiplus::Graphics g(m_pBuffer);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    const RECT all{0, 0, w, h};
    auto local = [&all](const RECT& r) { return IsUnset(r) ? all : r; };
    CUIRender::DrawImageFrame(g, local(m_rcBk), m_bk, BackgroundFrame(state), UIDRAW_STYLEBOX);
    if (m_bChecked || m_bLocked || m_bHighlighted || m_bHot) {
      if (m_bLocked) m_uOverlayState |= UISTATE_PUSHED;
      else m_uOverlayState &= ~UISTATE_PUSHED;
      int frame = GetStateIndex(m_uOverlayState);
      if (frame >= m_overlay.nFrameCount) frame -= 4;
      CUIRender::DrawImageFrame(g, local(m_rcDrop), m_overlay, frame, UIDRAW_RIGHTMIDDLE);
    }
    if (m_bShowIcon) {
      const bool hot = (state & UISTATE_HOT) != 0 && m_hotIcon.pImage != nullptr && m_hotIcon.nFrameCount > 0;
      const TUIImageInfo& icon = hot ? m_hotIcon : m_icon;
      int frame = GetStateIndex(state);
      if (frame >= icon.nFrameCount) frame = 0;
      CUIRender::DrawImageFrame(g, local(m_rcIcon), icon, frame, UIDRAW_CENTER);
    }
    if (m_bAnimating) CUIRender::DrawImageFrame(g, RECT{0, 1, w, h - 2}, m_anim, m_nAnimFrame, UIDRAW_STYLEBOX);
    NeedUpdate(false);
  }
  TUIImageInfo buffer;
  buffer.pImage = m_pBuffer;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, buffer, 0, UIDRAW_LEFTTOP);
  const int pick = (state & UISTATE_DISABLED) != 0 ? 3 : (state & UISTATE_PUSHED) != 0 ? 2
                   : (state & UISTATE_HOT) != 0                                       ? 1
                                                                                      : 0;
  for (const TextLabel& l : m_labels) {
    if (l.text.IsEmpty()) continue;
    RECT rc = Relative(m_rcItem, l.rc);
    if (IsVistaOrLater()) {
      ::InflateRect(&rc, -1, -1);
    } else {
      rc.top += 3;
      rc.bottom -= 1;
    }
    if (m_bMarkup) {
      int links = 0;
      CUIRender::DrawText(dc, m_pManager, rc, l.text, l.styles[pick].crText, UI_NO_BACKGROUND, nullptr, links, l.format);
    } else {
      CUIRender::DrawStyledText(dc, rc, l.text, l.styles[pick], l.format, false, m_pManager);
    }
  }
}
