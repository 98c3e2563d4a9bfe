// What the application needs of the login manager, and the remembered login.
//
// The login manager owns the login window (class "skydesk_OriLogin"); its thread calls
// CTaveloApp::DoLogin with the account and its credential, shows
// CTaveloApp::GetLoginErrorText for a failure, and signals the application's
// loginDoneEvent when the login step ends (signed in or given up).
#pragma once
#include <string>

#include "win/types.h"

namespace desk {

// Login modes the application selects.
enum LoginMode : int {
  kLoginNormal = 1,    // the user types, or a remembered login runs by itself
  kLoginHandOver = 2,  // an account handed over on the command line
};

// How the login window comes up at the start of a session.
enum SilentStart : int {
  kLoginWindowShown = 0,   // shown at once
  kLoginSilent = 1,        // hidden while the remembered login signs in by itself; shown when
                           // there is none to run or it fails
  kLoginBehindPanel = 2,   // hidden: the main window's own login panel stands in for it (its
                           // button brings the window up, its labels tell a failure)
};

class ILoginManager {
 public:
  virtual ~ILoginManager() = default;
  // Negative: the login manager cannot work.
  virtual int Init() = 0;
  virtual void UnInit() = 0;
  virtual void Reset() = 0;
  virtual bool IsLogined() = 0;
  // A login that runs without the user: account name, account type, credential.
  virtual void SetAutoLogin(const std::wstring& userName, int accountType, const std::wstring& credential) = 0;
  virtual void SetLoginMode(int mode) = 0;
  // How the next login window comes up (SilentStart).
  virtual void SetSilentStart(int mode) = 0;
  // Makes the login window (modeless, owned by parent); true when it exists.
  virtual bool CreateLoginWindow(HWND parent, bool autoLogin) = 0;
  // After a sign-in.
  virtual std::wstring AccountId() = 0;
  virtual std::wstring AccountName() = 0;
  virtual std::wstring Credential() = 0;  // the login token
  virtual std::wstring AvatarPath() = 0;
  // Whether AvatarPath is the passport's word on the account's picture (empty when it named
  // none): a sign-in with a typed password whose picture, if the passport named one, was
  // fetched. A remembered credential signs in around the passport and says nothing about the
  // picture, nor does a picture named that could not be fetched.
  virtual bool PassportAnswered() = 0;
  virtual int AccountType() = 0;
  virtual bool RememberLogin() = 0;  // the user asked to be signed in next time
  virtual int LoginMode() = 0;
};

// The remembered login of a session.
struct LoginInfo {
  int autoLogin = 0;
  int themeIndex = 0;
  std::wstring accountId, token, userName, nickName, avatarPath;
  int accountType = 0;
};

// The credential protected for this user, as lower-case hex; empty when it fails.
std::wstring ProtectPassword(const std::wstring& text);
// The text of ProtectPassword's hex; false for anything else (bad hex, another user's key,
// a changed byte).
bool UnprotectPassword(const std::wstring& hex, std::wstring& text);

}  // namespace desk
