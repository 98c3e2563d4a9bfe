// CLoginMgr: skydesk's login manager over the maker's login module ("VexaLogin.so" beside
// the program, loaded after the signature check). Its login window (class
// "skydesk_OriLogin") takes account and password, signs in at the passport for the
// account's credential "Q=..;T=..;", and hands both to the application's DoLogin on a
// thread of its own; a remembered credential runs the same DoLogin by itself. A failure
// shows GetLoginErrorText's text in the window. A silent start keeps the window hidden while
// the remembered login runs and shows it only when the user has to act. When the login step ends (signed in, or
// the window closed), the application's loginDoneEvent is signalled.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "skydesk/login.h"
#include "vexalogin/login_module.h"

namespace desk {

class CTaveloApp;
class CDlgOriLogin;

// The passport's "host:port" the engine signs in at: [server] login of "sync.ini" in the
// folder (the program's own).
std::wstring LoginHostOf(const std::wstring& folder);

// The TLS of the sign-in at the passport, from [login] of "sync.ini" in the folder: "https"
// (non-zero: the passport and the account's picture over https) and "ca_file", the PEM file of
// the certificate authorities trusted there (empty: the system's store; a relative name is
// taken from the folder of that "sync.ini").
struct LoginTls {
  bool https = false;
  std::wstring caFile;
};
LoginTls LoginTlsOf(const std::wstring& folder);

class CLoginMgr : public ILoginManager {
 public:
  explicit CLoginMgr(CTaveloApp* app);
  ~CLoginMgr() override;
  CLoginMgr(const CLoginMgr&) = delete;
  CLoginMgr& operator=(const CLoginMgr&) = delete;

  // The module this manager uses instead of loading the library (tests).
  void SetModule(vexalogin::ILoginModule* module) { module_ = module; }
  // The folder whose "sync.ini" Init reads instead of the program's own (tests).
  void SetSettingsFolder(std::wstring folder) { settingsFolder_ = std::move(folder); }

  int Init() override;
  void UnInit() override;
  void Reset() override;
  bool IsLogined() override;
  void SetAutoLogin(const std::wstring& userName, int accountType, const std::wstring& credential) override;
  void SetLoginMode(int mode) override { loginMode_ = mode; }
  void SetSilentStart(int mode) override { silent_ = mode; }
  bool CreateLoginWindow(HWND parent, bool autoLogin) override;
  std::wstring AccountId() override;
  std::wstring AccountName() override;
  std::wstring Credential() override;
  // The file of the account's picture the login module fetched at a sign-in with a password
  // (empty for none, for one that could not be fetched, and after a sign-in with a remembered
  // credential).
  std::wstring AvatarPath() override;
  bool PassportAnswered() override;
  int AccountType() override { return 1; }
  bool RememberLogin() override { return remember_; }
  int LoginMode() override { return loginMode_; }

  // The login window's requests (user-interface thread).
  // Starts a sign-in with a typed password; false when one runs already.
  bool StartPasswordLogin(const std::wstring& account, const std::wstring& password, bool remember);
  // The window was closed: a running sign-in is cancelled and the login step ends.
  void CloseLogin();
  // A sign-in ended with this code (0 signed in): the window shows it or the step ends.
  void OnLoginResult(int code, const std::wstring& text);
  // The lock screen's check of the signed-in account's password at the passport: 1 right,
  // 0 wrong, 2 when the passport could not be reached or gave no reply
  // (CDlgLock::PasswordVerdict).
  int CheckPassword(const std::wstring& password);
  CDlgOriLogin* Window() const { return window_.get(); }
  bool LoginRunning() const { return running_.load() != 0; }

 private:
  // Runs on the login thread: passport (when a password is given), then DoLogin.
  void RunLogin(std::wstring account, std::wstring password, std::wstring credential);
  void JoinThread();
  void EndStep(bool signedIn);

  CTaveloApp* app_;
  vexalogin::ILoginModule* module_ = nullptr;
  std::wstring settingsFolder_;  // empty: the program's folder
  std::unique_ptr<CDlgOriLogin> window_;
  std::thread thread_;
  std::atomic<int> running_{0};
  std::atomic<int> logined_{0};
  std::mutex lock_;
  std::wstring accountId_, accountName_, credential_, avatarPath_;
  bool passportAnswered_ = false;  // avatarPath_ is the passport's word (see ILoginManager)
  std::wstring autoUser_, autoCredential_;
  int loginMode_ = kLoginNormal;
  int silent_ = kLoginWindowShown;
  bool remember_ = true;
};

}  // namespace desk
