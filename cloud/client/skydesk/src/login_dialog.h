// The login window: account, password, remember box, the login button and the red line
// that shows why a sign-in failed.
#pragma once
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"

namespace desk {

class CLoginMgr;

// The result of a sign-in posted from the login thread: lParam the number of a
// LoginResultRecord handed to PostedRecords. The window is found by its class from other
// processes, so a number this process did not hand out is no result.
constexpr UINT WM_LOGIN_RESULT = WM_USER + 1200;
struct LoginResultRecord {
  int code = 0;
  std::wstring text;
};

class CDlgOriLogin : public CComSkinDialog {
 public:
  enum : int { kAccount = 1001, kPassword = 1002, kLogin = 1003, kError = 1004, kAccountLabel = 1005,
               kPasswordLabel = 1006, kRemember = 1007, kStatus = 1008 };
  static constexpr UINT kTemplateId = 101;

  CDlgOriLogin(CLoginMgr* manager, HWND parent);
  LPCWSTR GetWindowClassName() const override { return L"skydesk_OriLogin"; }
  int GetFrameStyle() override { return 0; }
  // Creates the window (modeless), shown or left hidden; false when it could not be created.
  bool Open(const std::wstring& account, bool autoLogin, bool show = true);
  // Shows a hidden window in front (nothing when it shows already).
  void Reveal();
  void ShowError(const std::wstring& text);
  void SetBusy(bool busy);
  std::wstring AccountText();
  std::wstring PasswordText();
  // Whether the user wants the login remembered (the box starts checked).
  bool RememberChecked();
  // The failure text shown, without its colour mark-up.
  std::wstring ErrorText() const { return errorText_; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}  // Enter: see OnInitDialog
  void OnCancel() override;

 private:
  void SubmitLogin();
  void OnClose() override;

  CLoginMgr* manager_;
  std::wstring account_;
  bool autoLogin_ = false;
  std::wstring errorText_;
};

}  // namespace desk
