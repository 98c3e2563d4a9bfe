// The lock screen and its window.
#include "skydesk/dlg_lock.h"

#include "dialogs/com_skin_dialog.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"

namespace desk {

namespace {
// The result of a password check: wParam 1 right, 0 wrong.
constexpr UINT WM_LOCK_CHECKED = WM_USER + 1201;
}  // namespace

class CDlgLockWindow : public CComSkinDialog {
 public:
  enum : int { kPrompt = 1001, kPassword = 1002, kUnlock = 1003, kError = 1004 };
  static constexpr UINT kTemplateId = 219;

  CDlgLockWindow(CDlgLock* owner, std::wstring account) : CComSkinDialog(kTemplateId, nullptr), owner_(owner),
                                                          account_(std::move(account)) {}
  LPCWSTR GetWindowClassName() const override { return L"skydesk_Lock"; }
  int GetFrameStyle() override { return 0; }

  BOOL OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    StandardStart(380, 240, true);
    // Enter acts when the password box closes with it (NotifyEditClosed): the box has
    // given its text to the control by then.
    SetInitialFocus(kPassword);
    return TRUE;
  }
  void CreateFrameControls() override {
    CComSkinDialog::CreateFrameControls();
    const RECT c = GetContentRect();
    const int left = c.left + 40, right = c.right - 40;
    if (CUILabel* prompt = AddLabel(kPrompt, left, c.top + 60, right, c.top + 100))
      prompt->SetTextStyle(DT_WORDBREAK);
    if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kPassword, left, c.top + 106, right, c.top + 132))) {
      edit->SetEditMargin(4, 4);
      edit->SetPasswordChar(true);
      edit->SetLimitText(64);
    }
    if (CUILabel* error = AddLabel(kError, left, c.top + 138, right, c.top + 158))
      error->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
    AddButton(kUnlock, right - 100, c.top + 166, right, c.top + 194);
  }
  void InitFrameSkin() override {
    CComSkinDialog::InitFrameSkin();
    TUIImageInfo image;
    if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kPassword)); edit != nullptr && LoadImage(L"edit_common.png", image, 4))
      edit->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
    DressButton(kUnlock, true);
  }
  void InitControlTexts() override {
    SetControlText(kFrameTitle, L"Vexa云盘已锁定");
    const std::wstring prompt = L"云盘已锁定，请输入帐号 " + account_ + L" 的密码解锁。";
    SetControlText(kPrompt, prompt.c_str());
    SetControlText(kUnlock, L"解锁");
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.pSender == nullptr) return;
    const int id = static_cast<int>(msg.pSender->GetID());
    if (msg.Type == NotifyEditClosed && msg.wParam == 1 && id == kPassword) Submit();  // Enter
    if (msg.Type != NotifyClick) return;
    if (id == kFrameClose) ::ShowWindow(m_hWnd, SW_MINIMIZE);  // closing does not unlock
    if (id == kUnlock) Submit();
  }
  void OnOK() override {}  // see OnInitDialog
  void OnCancel() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_LOCK_CHECKED) {
      owner_->OnChecked(static_cast<int>(wParam));
      return 0;
    }
    return CComSkinDialog::HandleMessage(msg, wParam, lParam);
  }

  void ShowError(const std::wstring& text) {
    errorText_ = text;
    SetControlText(kError, text.empty() ? L"" : (L"<c #FF0000>" + text + L"</c>").c_str());
  }
  void SetBusy(bool busy) {
    SetControlEnabled(kUnlock, !busy);
    SetControlEnabled(kPassword, !busy);
    if (busy) ShowError(L"");
  }
  void ClearPassword() {
    if (CUIControl* edit = GetControl(kPassword)) edit->SetText(L"");
  }
  const std::wstring& Account() const { return account_; }
  std::wstring errorText_;

 protected:
  void OnClose() override { ::ShowWindow(m_hWnd, SW_MINIMIZE); }

 private:
  void Submit() {
    CUIControl* edit = GetControl(kPassword);
    const std::wstring password = edit != nullptr ? std::wstring(edit->GetText().GetData()) : std::wstring();
    if (password.empty()) {
      ShowError(L"请输入密码。");
      return;
    }
    if (owner_->SubmitPassword(password)) SetBusy(true);
  }

  CDlgLock* owner_;
  std::wstring account_;
};

CDlgLock::CDlgLock(CTaveloApp* app, PasswordCheck check) : app_(app), check_(std::move(check)) {}

CDlgLock::~CDlgLock() {
  JoinThread();
  if (window_ != nullptr && window_->GetHWND() != nullptr) DestroyWindow(window_->GetHWND());
}

bool CDlgLock::ShowLock(bool bringToFront) {
  const std::wstring account = accountSource_ ? accountSource_() : std::wstring();
  if (window_ != nullptr && window_->GetHWND() != nullptr && IsWindow(window_->GetHWND()) && window_->Account() != account) {
    DestroyWindow(window_->GetHWND());
    window_.reset();
  }
  if (window_ == nullptr || window_->GetHWND() == nullptr || !IsWindow(window_->GetHWND())) {
    window_ = std::make_unique<CDlgLockWindow>(this, account);
    if (window_->Create(nullptr, L"Vexa云盘", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 100, 100) == nullptr) {
      window_.reset();
      return false;
    }
  }
  window_->ClearPassword();
  window_->ShowError(L"");
  window_->ShowWindow(true, bringToFront);
  if (bringToFront) {
    ::ShowWindow(window_->GetHWND(), SW_RESTORE);
    SetForegroundWindow(window_->GetHWND());
  }
  return true;
}

void CDlgLock::HideLock() {
  if (window_ != nullptr && window_->GetHWND() != nullptr) window_->ShowWindow(false, false);
}

HWND CDlgLock::LockWindow() { return window_ != nullptr ? window_->GetHWND() : nullptr; }

bool CDlgLock::SubmitPassword(const std::wstring& password) {
  if (checking_.load() || password.empty() || !check_) return false;
  JoinThread();
  checking_.store(1);
  const HWND window = LockWindow();
  thread_ = std::thread([this, secret = std::wstring(password), window]() mutable {
    const int verdict = check_(secret);
    std::fill(secret.begin(), secret.end(), L'\0');
    checking_.store(0);
    if (window != nullptr && IsWindow(window)) PostMessageW(window, WM_LOCK_CHECKED, static_cast<WPARAM>(verdict), 0);
  });
  return true;
}

void CDlgLock::OnChecked(int verdict) {
  JoinThread();
  if (window_ == nullptr) return;
  window_->SetBusy(false);
  if (verdict == kPasswordRight) {
    window_->ClearPassword();
    app_->Unlock();
    return;
  }
  window_->ShowError(verdict == kPasswordUnchecked ? L"无法连接服务器，请检查网络或联系网管" : L"密码错误，请重新输入。");
}

std::wstring CDlgLock::ErrorText() const { return window_ != nullptr ? window_->errorText_ : std::wstring(); }

void CDlgLock::JoinThread() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace desk
