// The login window of CLoginMgr.
#include "login_dialog.h"

#include "skydesk/login_mgr.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"

namespace desk {

CDlgOriLogin::CDlgOriLogin(CLoginMgr* manager, HWND parent) : CComSkinDialog(kTemplateId, parent), manager_(manager) {}

bool CDlgOriLogin::Open(const std::wstring& account, bool autoLogin, bool show) {
  account_ = account;
  autoLogin_ = autoLogin;
  if (Create(GetParentWindow(), L"Vexa云盘", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 100, 100) == nullptr) return false;
  if (show) ShowWindow(true, true);
  return true;
}

void CDlgOriLogin::Reveal() {
  if (m_hWnd == nullptr || IsWindowVisible(m_hWnd)) return;
  const HWND owner = GetWindow(m_hWnd, GW_OWNER);
  CenterWindow(owner != nullptr && IsWindowVisible(owner));
  ShowWindow(true, true);
  SetForegroundWindow(m_hWnd);
}

BOOL CDlgOriLogin::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Over the owner only when it shows (the session's owner is a hidden message window).
  StandardStart(380, 300, false);
  const HWND owner = GetWindow(m_hWnd, GW_OWNER);
  CenterWindow(owner != nullptr && IsWindowVisible(owner));
  // Enter acts when the password box closes with it (NotifyEditClosed): the box has
  // given its text to the control by then.
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kAccount))) edit->SetText(account_.c_str());
  SetInitialFocus(account_.empty() ? kAccount : kPassword);
  if (autoLogin_) SetBusy(true);
  return TRUE;
}

void CDlgOriLogin::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int left = c.left + 40, right = c.right - 40;
  // Tab walks a window's controls from the last one made to the first: the login button is
  // made before the password box and the password box before the account box, so that Tab
  // goes from the account to the password and on to the button. The remember box, made
  // first, comes after the button.
  if (CUIButton* remember = AddButton(kRemember, left, c.top + 177, left + 84, c.top + 199)) {
    remember->SetButtonType(UIBTN_CHECKBOX);
    remember->SetChecked(true);
  }
  AddButton(kLogin, left + 90, c.top + 172, right, c.top + 204);
  if (CUILabel* status = AddLabel(kStatus, left, c.top + 212, right, c.top + 232))
    status->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  if (CUILabel* error = AddLabel(kError, left, c.top + 142, right, c.top + 164))
    error->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  AddLabel(kPasswordLabel, left, c.top + 108, left + 60, c.top + 134);
  if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kPassword, left + 60, c.top + 108, right, c.top + 134))) {
    edit->SetEditMargin(4, 4);
    edit->SetPasswordChar(true);
    edit->SetLimitText(64);
  }
  AddLabel(kAccountLabel, left, c.top + 70, left + 60, c.top + 96);
  if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kAccount, left + 60, c.top + 70, right, c.top + 96))) {
    edit->SetEditMargin(4, 4);
    edit->SetLimitText(64);
  }
}

void CDlgOriLogin::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  for (int id : {kAccount, kPassword})
    if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(id)); edit != nullptr && LoadImage(L"edit_common.png", image, 4))
      edit->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
  DressButton(kLogin, true);
  SetButtonTextStyles(kRemember, L"com_dlg_gray");
}

void CDlgOriLogin::InitControlTexts() {
  SetControlText(kFrameTitle, L"登录Vexa云盘");
  SetControlText(kAccountLabel, L"帐号：");
  SetControlText(kPasswordLabel, L"密码：");
  SetControlText(kLogin, L"登录");
  SetControlText(kRemember, L"记住密码");
}

void CDlgOriLogin::ShowError(const std::wstring& text) {
  errorText_ = text;
  if (!text.empty()) SetControlText(kStatus, L"");
  SetControlText(kError, text.empty() ? L"" : (L"<c #FF0000>" + text + L"</c>").c_str());
}

void CDlgOriLogin::SetBusy(bool busy) {
  if (busy) ShowError(L"");
  SetControlEnabled(kLogin, !busy);
  SetControlEnabled(kAccount, !busy);
  SetControlEnabled(kPassword, !busy);
  SetControlEnabled(kRemember, !busy);
  SetControlText(kStatus, busy ? L"正在登录，请稍候..." : L"");
}

std::wstring CDlgOriLogin::AccountText() {
  CUIControl* edit = GetControl(kAccount);
  return edit != nullptr ? std::wstring(edit->GetText().GetData()) : std::wstring();
}

bool CDlgOriLogin::RememberChecked() {
  auto* box = dynamic_cast<CUIButton*>(GetControl(kRemember));
  return box == nullptr || box->IsChecked();
}

std::wstring CDlgOriLogin::PasswordText() {
  CUIControl* edit = GetControl(kPassword);
  return edit != nullptr ? std::wstring(edit->GetText().GetData()) : std::wstring();
}

void CDlgOriLogin::SubmitLogin() {
  if (manager_->LoginRunning()) return;
  const std::wstring account = AccountText(), password = PasswordText();
  if (account.empty()) {
    ShowError(L"请输入帐号。");
    return;
  }
  if (password.empty()) {
    ShowError(L"请输入密码。");
    return;
  }
  if (manager_->StartPasswordLogin(account, password, RememberChecked())) SetBusy(true);
}

void CDlgOriLogin::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  // Enter in the password box signs in; in the account box it moves on to the password.
  if (msg.Type == NotifyEditClosed && msg.wParam == 1) {
    if (id == kPassword) SubmitLogin();
    if (id == kAccount) GetPaintManager().SetFocus(GetControl(kPassword));
    return;
  }
  if (msg.Type != NotifyClick) return;
  if (id == kFrameClose) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  if (id == kLogin) SubmitLogin();
}

void CDlgOriLogin::OnCancel() { PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

void CDlgOriLogin::OnClose() {
  manager_->CloseLogin();
  CComSkinDialog::OnClose();
}

LRESULT CDlgOriLogin::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LOGIN_RESULT) {
    if (const auto result = PostedRecords<LoginResultRecord>::Take(static_cast<std::uintptr_t>(lParam)))
      manager_->OnLoginResult(result->code, result->text);
    return 0;
  }
  if (msg == WM_DESTROY) {  // a result that came as the dialog closed is not read
    MSG queued{};
    while (PeekMessageW(&queued, m_hWnd, WM_LOGIN_RESULT, WM_LOGIN_RESULT, PM_REMOVE))
      PostedRecords<LoginResultRecord>::Take(static_cast<std::uintptr_t>(queued.lParam));
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
