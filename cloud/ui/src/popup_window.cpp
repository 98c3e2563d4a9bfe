/*
 * Runs a popup window whose size and contents come from a skin file. Init stores the file name and
 * creates the window; WM_CREATE then loads the skin, sizes the client area and gives the root
 * control to the paint manager, all before Init shows the window. Messages not answered here go to
 * the paint manager and then to the base window class. A click on the control named BtnClose posts
 * WM_CLOSE.
 */
#include "ui/popup_window.h"

#include <cwchar>

#include "ui/ui_theme.h"

CUIXmlSkinWindow::CUIXmlSkinWindow() = default;
CUIXmlSkinWindow::~CUIXmlSkinWindow() = default;

LPCWSTR CUIXmlSkinWindow::GetWindowClassName() const { return L"XmlSkinWindow"; }

bool CUIXmlSkinWindow::UseLayered() { return IsDisplay32BitCached(); }

DWORD CUIXmlSkinWindow::GetShowFlags() {
  return (static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) & WS_POPUP) != 0 ? 0x80000001u : 0;
}

HWND CUIXmlSkinWindow::Init(HWND owner, LPCWSTR skinFile, LPCWSTR title, HWND modalOwner) {
  m_hOwner = owner;
  // Stored before Create, because WM_CREATE arrives inside that call and OnCreate reads the skin
  // name from here.
  m_sSkinFile = skinFile != nullptr ? skinFile : L"";
  m_sTitle = title != nullptr ? title : L"";
  SetOwner(modalOwner);
  m_dwValue = 0;
  POINT pts[2] = {{0, 0}, {250, 250}};
  if (owner != nullptr) ::MapWindowPoints(owner, nullptr, pts, 2);
  if (Create(owner, m_sTitle, WS_POPUP, WS_EX_WINDOWEDGE, pts[0].x, pts[0].y, pts[1].x - pts[0].x,
             pts[1].y - pts[0].y) == nullptr)
    return nullptr;
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  if (owner != nullptr) ::SendMessageW(owner, WM_NCACTIVATE, TRUE, 0);
  return m_hWnd;
}

void CUIXmlSkinWindow::OnCreate() {
  if (!m_wrapper.Load(m_sSkinFile, false)) return;
  CUIControl* root = m_wrapper.GetRoot();
  if (root == nullptr) return;
  const RECT rc = root->GetPos();
  ResizeClient(rc.right - rc.left, rc.bottom - rc.top);
  m_pm.Init(m_hWnd);
  m_pm.AttachRoot(root);
  m_pm.AddNotifier(this);
  root->SetPos(root->GetPos());
}

LRESULT CUIXmlSkinWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    OnCreate();
  } else if (msg == WM_SHOWWINDOW && wParam) {
    RefreshFrame();
    if (GetShowFlags() != 0) CenterWindow();
  } else if (msg == WM_NCHITTEST) {
    // The coordinates are signed: on a monitor left of the primary one a low word of 0xFFF6 means
    // -10, and without the cast to short it would read as 65526.
    POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
             static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    ::ScreenToClient(m_hWnd, &pt);
    return SkinHitTest(m_hWnd, pt);
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CUIXmlSkinWindow::OnFinalMessage(HWND) {
  m_pm.RemoveNotifier(this);
  m_pm.Detach();
  m_pm.AttachRoot(nullptr);
}

void CUIXmlSkinWindow::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr && msg.pSender->GetName() == L"BtnClose") PostMessage(WM_CLOSE);
}

void CUIXmlSkinWindow::RefreshFrame() {
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) return;
  if (UseLayered())
    UpdateLayered();
  else
    ApplyWindowRegion();
}

bool CUIXmlSkinWindow::UpdateLayered() {
  const LONG ex = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
  // The style has to be on the window before layered content can be given to it, so it is added on
  // the first pass and left alone afterwards.
  if ((static_cast<DWORD>(ex) & WS_EX_LAYERED) == 0) ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ex | static_cast<LONG>(WS_EX_LAYERED));
  if (!m_pm.IsLayeredTransparent(true)) return false;
  return m_pm.UpdateLayeredWindow(nullptr, -1, false);
}

void CUIXmlSkinWindow::ApplyWindowRegion() { ApplyRootRegion(m_hWnd); }

void CUIXmlSkinWindow::ReloadSkin() {
  ClearBkImages();
  if (m_wrapper.Reload()) m_pm.Invalidate();
}
