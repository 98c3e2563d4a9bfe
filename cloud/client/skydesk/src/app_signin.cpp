// CTaveloApp: the sign-in on the engine binding, its failure texts, the login window and
// the remembered account.
#include "skydesk/app.h"

#include <algorithm>

#include "app_common.h"
#include "win/shell.h"

namespace desk {

using namespace app_detail;

// ---- sign-in --------------------------------------------------------------------------

bool CTaveloApp::Cancelled() const { return IsSignaled(showMainCancelEvent_); }

int CTaveloApp::DoLogin(const std::wstring& user, const std::wstring& password) {
  wchar_t line[160];
  swprintf(line, 160, L"DoLogin: cancel %d, show main %d", IsSignaled(showMainCancelEvent_) ? 1 : 0,
           IsSignaled(showMainEvent_) ? 1 : 0);
  WriteLog(L"netdisk_ui", line);
  if (Cancelled()) return 1;
  config_.SetUser(user.c_str());
  if (Cancelled()) return 1;
  engine_.Stop();
  if (Cancelled()) return 1;

  std::wstring cacheRoot = config_.GetString(L"CacheRootPath").GetString();
  if (!cacheRoot.empty() && !IsUsablePath(cacheRoot)) {
    config_.SetCacheRootPath(DefaultDataFolder().c_str());
    cacheRoot = config_.GetString(L"CacheRootPath").GetString();
    if (!IsUsablePath(cacheRoot)) return 5;
  }
  if (Cancelled()) return 1;
  if (engineSource_) engine_.InitWith(engineSource_(), cacheRoot);
  else engine_.Init(engineLibrary_, cacheRoot);
  engine_.AddObserver(this);
  engine_.SetThumbSize(L"128_128");
  engine_.SetMainWindow(sessionWindow_);
  signInError_.store(0);
  engineIdle_.store(0);
  firstListingPending_.store(1);
  const int started = engine_.StartSession(user, password);
  swprintf(line, 160, L"DoLogin: engine %d, session %d", engine_.Engine() != nullptr ? 1 : 0, started);
  WriteLog(L"netdisk_ui", line);
  // A refusal handled before this point has set the cancel event too: it ends the sign-in
  // with the service's code below, not as the user's cancel.
  if (Cancelled()) return EndFailedSignIn();
  const std::wstring dataRoot = engine_.GetDataRoot();
  if (!dataRoot.empty()) config_.SetCacheRootPath(dataRoot.c_str());
  if (!SetCachePath(engine_.GetDiskRoot())) {
    engine_.Stop();
    return 5;
  }

  // The wait has no time-out, but it pumps this thread's messages: the engine was bound on
  // this thread and its windows here must answer while the sign-in runs.
  HANDLE events[] = {showMainCancelEvent_, showMainEvent_};
  DWORD which;
  for (;;) {
    which = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
    if (which != WAIT_OBJECT_0 + 2) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (which == WAIT_OBJECT_0 + 1 && !Cancelled()) {
    WriteLog(L"app", L"int CTaveloApp::DoLogin(LPCTSTR UID,LPCTSTR PWD) login ok");
    return 0;
  }
  return EndFailedSignIn();
}

int CTaveloApp::EndFailedSignIn() {
  // The code of a sign-in that failed after its start (the engine's status may still hold an
  // older session's error).
  int result = 1;
  {
    std::lock_guard<std::mutex> hold(signInLock_);
    firstListingPending_.store(0);
    const int code = signInError_.exchange(0);
    if (code != 0) {
      result = code;
      ResetEvent(showMainEvent_);
      // The engine refused this sign-in, the user did not cancel: the login window may try
      // again, so the wait of the next DoLogin must not end at once.
      ResetEvent(showMainCancelEvent_);
    }
  }
  engine_.Stop();
  WriteLog(L"app", L"int CTaveloApp::DoLogin(LPCTSTR UID,LPCTSTR PWD) login cancel");
  return result;
}

int CTaveloApp::GetLoginErrorText(int code, wchar_t* buffer, int length) {
  std::wstring text = L"未知错误";
  int found = 1;
  if (code == 0) {
    text = L"正确";
  } else if (code == 1) {
    text = L"用户取消操作";
  } else if (code == 5) {
    text = L"无法创建云盘缓存目录";
  } else {
    std::lock_guard<std::mutex> hold(errorTextLock_);
    auto it = networkErrorTexts_.find(code);
    if (it != networkErrorTexts_.end()) {
      text = it->second;
    } else {
      // The service's own text for its code, when the binding knows one.
      const std::wstring server = engine_.GetServerErrorText(code);
      if (!server.empty()) text = server;
      else found = 0;
    }
  }
  if (buffer != nullptr && length > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
  }
  return found;
}

int CTaveloApp::LoginCancel() {
  SetEvent(showMainCancelEvent_);
  WriteLog(L"netdisk_ui", L"CTaveloApp::LoginCancel SetEvent(m_hEventShowMaiDialog_Cancel)");
  return 1;
}

bool CTaveloApp::StartLogin(HWND parent) {
  if (login_ == nullptr || login_->Init() < 0) return false;
  loginInfo_ = LoginInfo{};
  if (flags_.suiteTaskFlag) {
    std::wstring user;
    FieldText(flags_.task.szUserName, 1024, user);
    if (flags_.task.UserType != 1 || user.empty()) {
      // Looking up the account bound to another account type needs the maker's service.
      wchar_t line[1200];
      swprintf(line, 1200, L"[SafePri] Account:%ls Type:%d No Bind VexaAccount!", user.c_str(), flags_.task.UserType);
      WriteLog(L"must", line);
      return false;
    }
    loginInfo_.autoLogin = 1;
    flags_.silentStart = 0;
    login_->SetLoginMode(kLoginNormal);
    login_->SetAutoLogin(user, 1, L"");
  } else if (flags_.qidLogin) {
    loginInfo_.autoLogin = 1;
    flags_.silentStart = 0;
    login_->SetLoginMode(kLoginHandOver);
    login_->SetAutoLogin(flags_.userName, 1, flags_.cookie);
  } else {
    const std::wstring account = config_.GetLastAccount().GetString();
    if (!account.empty()) {
      config_.SetUser(account.c_str());
      std::wstring token;
      const std::wstring protectedToken = config_.GetUserString(L"Password2").GetString();
      if (!protectedToken.empty()) {
        // An unreadable stored credential (another key, a changed byte) means: type it again.
        if (!UnprotectPassword(protectedToken, token)) WriteLog(L"must", L"the stored password cannot be read");
      } else {
        bool isProtected = false;
        const std::wstring old = config_.GetPassword(isProtected).GetString();
        if (!isProtected) token = old;
        else UnprotectPassword(old, token);
      }
      loginInfo_.autoLogin = token.empty() ? 0 : config_.GetAutoLogin();
      if (loginInfo_.autoLogin) {
        loginInfo_.userName = config_.GetLastUserName().GetString();
        loginInfo_.nickName = config_.GetLastNickName().GetString();
        loginInfo_.avatarPath = config_.GetLastAvatarImgPath().GetString();
        loginInfo_.accountType = config_.GetLastAccountType();
        if (loginInfo_.userName.empty()) loginInfo_.autoLogin = 0;
      }
      if (loginInfo_.autoLogin) {
        loginInfo_.accountId = account;
        loginInfo_.token = token;
        login_->SetAutoLogin(loginInfo_.userName, loginInfo_.accountType, token);
      } else {
        // The login window offers the last account; the password is typed.
        login_->SetAutoLogin(config_.GetLastUserName().GetString(), config_.GetLastAccountType(), L"");
      }
      // A remembered login is the user's own: signed in, it stays remembered (only an
      // account handed over on the command line is kept for this run alone).
      login_->SetLoginMode(kLoginNormal);
    } else if (!switchedFromUser_.empty()) {
      // After an account switch: the account left is offered, never signed in by itself.
      login_->SetAutoLogin(switchedFromUser_, switchedFromType_, L"");
    }
  }
  // "/autostart" and the picture-backup start sign in without the window; the backup's
  // main window shows its own login panel instead.
  login_->SetSilentStart(flags_.silentStart == 0 ? kLoginWindowShown
                                                 : (pictureBackupSession_ ? kLoginBehindPanel : kLoginSilent));
  return login_->CreateLoginWindow(parent, loginInfo_.autoLogin != 0);
}

void CTaveloApp::ClearLastLogin() {
  config_.SetLastAccount(L"");
  config_.SetLastCookie();
  config_.SetLastUserName(L"");
  config_.SetLastNickName(L"");
  config_.SetLastAvatarImgPath(L"");
  config_.SetLastAccountType(0);
}

std::wstring CTaveloApp::AvatarOfSignIn(const std::wstring& accountId, const std::wstring& reported, bool fromPassport) {
  // The passport's answer holds: an account whose picture was taken away there shows the
  // default one, whatever an earlier sign-in left on the disk.
  if (fromPassport || !reported.empty()) return reported;
  // The login module fetches the picture only at a sign-in with the password; a remembered
  // credential signs in around it, and a fetch that failed tells nothing. The remembered account keeps the picture remembered for
  // it, while its file is still there; any other account has none.
  if (accountId.empty() || accountId != std::wstring(config_.GetLastAccount().GetString())) return {};
  std::wstring remembered = config_.GetLastAvatarImgPath().GetString();
  if (remembered.empty() || !PathFileExistsW(remembered.c_str())) return {};
  return remembered;
}

int CTaveloApp::StoreLoginAccount() {
  if (login_ == nullptr) return 1;
  loginInfo_.accountId = login_->AccountId();
  loginInfo_.token = login_->Credential();
  loginInfo_.avatarPath = AvatarOfSignIn(loginInfo_.accountId, login_->AvatarPath(), login_->PassportAnswered());
  const bool remember = login_->RememberLogin();
  config_.SetUser(loginInfo_.accountId.c_str());
  const std::wstring name = login_->AccountName();
  config_.SetUserName(name.c_str());
  if (login_->LoginMode() == kLoginNormal) {
    config_.SetAutoLogin(remember ? 1 : 0);
    std::wstring stored;
    if (remember) stored = ProtectPassword(loginInfo_.token);
    config_.SetPassword(L"");
    config_.SetPassword2(stored.c_str());
  } else {
    config_.SetAutoLogin(0);
    config_.SetPassword2(L"");
    config_.SetClearCache(2);
  }
  loginInfo_.userName = name;
  loginInfo_.accountType = login_->AccountType();
  config_.SetLastAccount(loginInfo_.accountId.c_str());
  config_.SetLastUserName(loginInfo_.userName.c_str());
  config_.SetLastAvatarImgPath(loginInfo_.avatarPath.c_str());
  config_.SetLastAccountType(loginInfo_.accountType);
  return 1;
}

}  // namespace desk
