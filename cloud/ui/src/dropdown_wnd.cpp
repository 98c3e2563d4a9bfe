#include "ui/dropdown_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "ui/list_element.h"
#include "ui/ui_theme.h"
#include "win/time.h"

LPCWSTR CUIDropDownWnd::GetWindowClassName() const { return L"DropDownWnd"; }
UINT CUIDropDownWnd::GetClassStyle() const { return 0; }

RECT CUIDropDownWnd::OwnerRectOnScreen() const {
  RECT rc = m_pOwner->GetListRect();
  CUIPaintManager* pm = m_pOwner->GetManager();
  if (pm != nullptr) MapWindowPoints(pm->GetPaintWindow(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

HWND CUIDropDownWnd::Init(CUIBasicList* owner) {
  m_ptPress = POINT{0, 0};
  m_pOwner = owner;
  if (owner == nullptr) return nullptr;
  m_iOldSel = owner->GetCurSel();
  const RECT rc = OwnerRectOnScreen();
  HWND ownerWnd = owner->GetManager() != nullptr ? owner->GetManager()->GetPaintWindow() : nullptr;
  if (Create(ownerWnd, nullptr, WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, rc) == nullptr) return nullptr;
  ::ShowWindow(m_hWnd, owner->IsDropDownActivating() ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (HWND top = GetAncestor(m_hWnd, GA_ROOTOWNER)) SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  return m_hWnd;
}

RECT CUIDropDownWnd::KeepOnMonitor(RECT rc, const RECT& monitor, const RECT& shadow) {
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (rc.right > monitor.right) {
    rc.right = rc.left + shadow.left + shadow.right;
    rc.left = rc.right - width;
  }
  if (rc.bottom > monitor.bottom) {
    rc.bottom = rc.top + shadow.top + shadow.bottom;
    rc.top = rc.bottom - height;
  }
  return rc;
}

int CUIDropDownWnd::FindShortcutItem(CUIContainer* list, WPARAM key) {
  for (int i = 0; i < list->GetCount(); ++i) {
    const WCHAR shortcut = list->GetItemAt(i)->GetShortcut();
    if (shortcut != 0 && static_cast<WPARAM>(std::towupper(shortcut)) == key) return i;
  }
  return -1;
}

CUIControl* CUIDropDownWnd::ClickedItem(CUIPaintManager& pm, POINT press, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (std::abs(pt.x - press.x) >= 5 || std::abs(pt.y - press.y) >= 5) return nullptr;
  CUIControl* c = pm.FindControlAt(pt);
  if (c == nullptr || !c->IsEnabled() || c->GetInterface(L"ListItem") == nullptr) return nullptr;
  return c;
}

void CUIDropDownWnd::ApplyRegion() {
  SetCornerRegion(m_pOwner->GetTopLeftCorner(), m_pOwner->GetTopRightCorner(), m_pOwner->GetBottomRightCorner(),
                  m_pOwner->GetBottomLeftCorner());
}

void CUIDropDownWnd::Relayout() {
  if (m_pOwner == nullptr || m_pLayout == nullptr) return;
  m_pLayout->RemoveAll();
  for (int i = 0; i < m_pOwner->GetChildCount(); ++i) m_pLayout->Add(m_pOwner->GetChildAt(i));
  m_bGivenBack = false;
  m_iOldSel = m_pOwner->GetCurSel();
  RECT rc = OwnerRectOnScreen();
  if (m_pOwner->IsDropDownKeptOnScreen()) {
    RefreshMonitors();
    if (const MONITORINFOEXW* monitor = FindMonitorAt(POINT{rc.left, rc.top})) {
      const RECT shadow{m_pOwner->GetShadowLeft(), m_pOwner->GetShadowTop(), m_pOwner->GetShadowRight(),
                        m_pOwner->GetShadowBottom()};
      rc = KeepOnMonitor(rc, monitor->rcMonitor, shadow);
    }
  }
  const int width = std::max<int>(1, rc.right - rc.left), height = std::max<int>(1, rc.bottom - rc.top);
  SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!IsDisplay32BitCached()) ApplyRegion();
}

void CUIDropDownWnd::CloseLater() { PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

LRESULT CUIDropDownWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      auto* canvas = new CUIListCanvas();
      if (const TUIImageInfo* bg = m_pOwner->GetListImage(L"List_bg"); bg != nullptr && bg->pImage != nullptr)
        canvas->SetBkImage(*bg);
      m_pm.AttachRoot(canvas);
      m_pLayout = new CUIVerticalLayout();
      m_pLayout->SetInset(m_pOwner->GetShadowLeft(), m_pOwner->GetShadowTop(), m_pOwner->GetShadowRight(),
                          m_pOwner->GetShadowBottom());
      m_pLayout->SetAutoDestroy(false);
      Relayout();
      if (const TUIImageInfo* bar = m_pOwner->GetListImage(L"vscroll"); bar != nullptr && bar->pImage != nullptr)
        m_pLayout->SetScrollBarImage(bar);
      m_pLayout->EnableScrollBar(true);
      m_pLayout->SetScrollBarButtons(m_pOwner->GetScrollBarButtons());
      canvas->Add(m_pLayout);
      if (IsDisplay32BitCached()) {
        SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        m_pm.UpdateLayeredWindow(nullptr, -1);
      } else {
        ApplyRegion();
      }
      return 0;
    }
    case WM_KILLFOCUS:
      if (m_pOwner != nullptr && m_pOwner->IsDropDownClosedOnFocusLoss() && reinterpret_cast<HWND>(wParam) != m_hWnd)
        CloseLater();
      break;
    case WM_CLOSE:
      if (m_pOwner != nullptr) {
        GiveItemsBack();
        m_pOwner->SetPos(m_pOwner->GetPos());
        m_pOwner->SetFocus();
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_KEYDOWN: {
      if (m_pOwner == nullptr) return 0;
      if (wParam == VK_RETURN) {
        CloseLater();
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        m_pOwner->SelectItem(m_iOldSel);
        CloseLater();
        return 0;
      }
      if (const int i = FindShortcutItem(m_pOwner, wParam); i >= 0) {
        m_pOwner->SelectItem(i);
        CloseLater();
        return 0;
      }
      TEventUI e;
      e.Type = EventKeyDown;
      e.pSender = m_pOwner;
      e.chKey = static_cast<WCHAR>(wParam);
      e.dwTimestamp = GetTickCount();
      m_pOwner->DoEvent(e);
      return 0;
    }
    case WM_LBUTTONDOWN:
      m_ptPress = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      break;
    case WM_LBUTTONUP:
      if (CUIControl* c = ClickedItem(m_pm, m_ptPress, lParam)) {
        static_cast<IListItemUI*>(c->GetInterface(L"ListItem"))->Select(true);
        CloseLater();
      }
      break;
    default:
      break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CUIDropDownWnd::GiveItemsBack() {
  if (m_pOwner == nullptr || m_bGivenBack) return;
  m_bGivenBack = true;
  m_pOwner->SetManager(m_pOwner->GetManager(), m_pOwner->GetParent());
}

void CUIDropDownWnd::OnFinalMessage(HWND) {
  // A popup destroyed with its owner window gets no WM_CLOSE: the items must not keep
  // this window's manager, which goes with it.
  GiveItemsBack();
  m_pLayout = nullptr;
  if (m_pOwner != nullptr) m_pOwner->OnDropDownClosed();
  delete this;
}
