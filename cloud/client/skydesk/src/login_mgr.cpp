// The login manager over the maker's login module, and its sign-in thread.
#include "skydesk/login_mgr.h"

#include <filesystem>
#include <memory>

#include "login_dialog.h"
#include "public/public_dll.h"
#include "skydesk/app.h"
#include "skydesk/dlg_lock.h"
#include "skydesk/main_dlg.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/fs_path.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/sync.h"

namespace desk {
namespace {

constexpr const wchar_t* kDefaultLoginHost = L"login.vexacloud.example";
constexpr const wchar_t* kNetworkFailedText = L"网络连接失败，请检查您的网络之后再试。";
constexpr int kPassportRefused = 2000;

using GetModuleFn = vexalogin::ILoginModule* (*)(const wchar_t*);

// The process's login module: the signed library beside the program, loaded once.
vexalogin::ILoginModule* LoadLoginModule() {
  static vexalogin::ILoginModule* module = [] () -> vexalogin::ILoginModule* {
    const std::wstring path = win::ProgramDir() + L"/VexaLogin.so";
    if (!PathFileExistsW(path.c_str()) || !pub::IsModuleTrusted(path.c_str())) return nullptr;
    HMODULE library = pub::LoadVerifiedLibrary(path.c_str());
    if (library == nullptr) return nullptr;
    auto get = reinterpret_cast<GetModuleFn>(GetProcAddress(library, "LoginGetModuleW"));
    return get != nullptr ? get(L"skydesk") : nullptr;
  }();
  return module;
}

}  // namespace

std::wstring LoginHostOf(const std::wstring& folder) {
  wchar_t host[256] = {};
  const std::wstring ini = folder + L"/sync.ini";
  GetPrivateProfileStringW(L"server", L"login", kDefaultLoginHost, host, 256, ini.c_str());
  return host;
}

LoginTls LoginTlsOf(const std::wstring& folder) {
  const std::wstring ini = folder + L"/sync.ini";
  LoginTls tls;
  tls.https = GetPrivateProfileIntW(L"login", L"https", 0, ini.c_str()) != 0;
  wchar_t caFile[4096] = {};
  GetPrivateProfileStringW(L"login", L"ca_file", L"", caFile, 4096, ini.c_str());
  // A relative name is the user's note of a file beside the settings, not of one in
  // whatever folder the program happened to be started from.
  const std::filesystem::path named = win::FsPath(caFile);
  if (named.empty() || named.is_absolute())
    tls.caFile = caFile;
  else
    tls.caFile = win::FsWide((win::FsPath(folder) / named).lexically_normal());
  return tls;
}

CLoginMgr::CLoginMgr(CTaveloApp* app) : app_(app) {}

CLoginMgr::~CLoginMgr() { UnInit(); }

int CLoginMgr::Init() {
  if (module_ == nullptr) module_ = LoadLoginModule();
  if (module_ == nullptr) return -1;
  const std::wstring settings = settingsFolder_.empty() ? win::ProgramDir() : settingsFolder_;
  const LoginTls tls = LoginTlsOf(settings);
  module_->SetServer(LoginHostOf(settings).c_str(), tls.https ? 1 : 0);
  module_->SetCaFile(tls.caFile.c_str());
  return 0;
}

void CLoginMgr::UnInit() {
  if (running_.load() && app_ != nullptr) app_->LoginCancel();
  JoinThread();
  if (window_ != nullptr && window_->GetHWND() != nullptr) DestroyWindow(window_->GetHWND());
  window_.reset();
}

void CLoginMgr::Reset() {
  UnInit();
  logined_.store(0);
  if (module_ != nullptr) module_->Logout();
  std::lock_guard<std::mutex> hold(lock_);
  accountId_.clear();
  accountName_.clear();
  credential_.clear();
  avatarPath_.clear();
  passportAnswered_ = false;
  autoUser_.clear();
  autoCredential_.clear();
}

std::wstring CLoginMgr::AvatarPath() {
  std::lock_guard<std::mutex> hold(lock_);
  return avatarPath_;
}

bool CLoginMgr::PassportAnswered() {
  std::lock_guard<std::mutex> hold(lock_);
  return passportAnswered_;
}

bool CLoginMgr::IsLogined() {
  return logined_.load() != 0;
}

void CLoginMgr::SetAutoLogin(const std::wstring& userName, int, const std::wstring& credential) {
  std::lock_guard<std::mutex> hold(lock_);
  autoUser_ = userName;
  autoCredential_ = credential;
}

std::wstring CLoginMgr::AccountId() {
  std::lock_guard<std::mutex> hold(lock_);
  return accountId_;
}

std::wstring CLoginMgr::AccountName() {
  std::lock_guard<std::mutex> hold(lock_);
  return accountName_;
}

std::wstring CLoginMgr::Credential() {
  std::lock_guard<std::mutex> hold(lock_);
  return credential_;
}

bool CLoginMgr::CreateLoginWindow(HWND parent, bool autoLogin) {
  JoinThread();
  window_ = std::make_unique<CDlgOriLogin>(this, parent);
  std::wstring user, credential;
  {
    std::lock_guard<std::mutex> hold(lock_);
    user = autoUser_;
    credential = autoCredential_;
  }
  const bool runNow = autoLogin && !user.empty() && !credential.empty();
  // Silent, the window waits hidden while the remembered login runs; with none to run the
  // user has to type, so it shows, unless the main window's login panel stands in for it.
  const bool show = silent_ == kLoginWindowShown || (silent_ == kLoginSilent && !runNow);
  if (!window_->Open(user, runNow, show)) {
    window_.reset();
    return false;
  }
  if (runNow) {
    running_.store(1);
    thread_ = std::thread(&CLoginMgr::RunLogin, this, user, std::wstring(), credential);
  }
  return true;
}

bool CLoginMgr::StartPasswordLogin(const std::wstring& account, const std::wstring& password, bool remember) {
  if (running_.load() || module_ == nullptr) return false;
  JoinThread();
  remember_ = remember;
  loginMode_ = kLoginNormal;
  running_.store(1);
  thread_ = std::thread(&CLoginMgr::RunLogin, this, account, password, std::wstring());
  return true;
}

void CLoginMgr::RunLogin(std::wstring account, std::wstring password, std::wstring credential) {
  int code = 0;
  std::wstring text, picture;
  bool pictureAnswered = false;
  if (!password.empty()) {
    wchar_t token[512] = {}, message[256] = {};
    code = module_->Login(account.c_str(), password.c_str(), token, 512, message, 256);
    std::fill(password.begin(), password.end(), L'\0');
    if (code == vexalogin::kLoginOk) {
      credential = token;
      wchar_t file[4096] = {};
      const int32_t fetched = module_->GetAvatarPath(file, 4096);
      if (fetched == vexalogin::kLoginOk) picture = file;
      // A picture the passport named but the module could not fetch says nothing about it.
      pictureAnswered = fetched != vexalogin::kLoginNetwork;
    } else if (code == vexalogin::kLoginNetwork) {
      text = kNetworkFailedText;
    } else if (code == kPassportRefused) {
      text = L"帐号或密码错误，请重新输入。";
    } else {
      wchar_t buffer[256] = {};
      if (code > 0 && app_->GetLoginErrorText(code, buffer, 256)) text = buffer;
      else text = L"登录失败（" + std::to_wstring(code) + L"）" + message;
    }
  }
  if (code == 0) {
    code = app_->DoLogin(account, credential);
    if (code != 0) {
      wchar_t buffer[256] = {};
      app_->GetLoginErrorText(code, buffer, 256);
      text = buffer;
      if (text == L"未知错误") text += L"（" + std::to_wstring(code) + L"）";
    } else {
      std::lock_guard<std::mutex> hold(lock_);
      accountId_ = account;
      accountName_ = account;
      credential_ = credential;
      avatarPath_ = picture;
      passportAnswered_ = pictureAnswered;
    }
  }
  running_.store(0);
  HWND window = window_ != nullptr ? window_->GetHWND() : nullptr;
  if (window != nullptr && IsWindow(window)) {
    const std::uintptr_t result =
        PostedRecords<LoginResultRecord>::Hand(std::make_unique<LoginResultRecord>(LoginResultRecord{code, text}));
    if (!PostMessageW(window, WM_LOGIN_RESULT, 0, static_cast<LPARAM>(result)))
      PostedRecords<LoginResultRecord>::Take(result);
  } else if (code == 0) {
    EndStep(true);
  }
}

void CLoginMgr::OnLoginResult(int code, const std::wstring& text) {
  JoinThread();
  if (code == 0) {
    EndStep(true);
    if (window_ != nullptr && window_->GetHWND() != nullptr) DestroyWindow(window_->GetHWND());
    return;
  }
  // The session's main window, hidden behind the login, tells it too (its login panel shows
  // it in a picture-backup start).
  if (CTaveloDlg* main = app_ != nullptr ? app_->MainWindow() : nullptr; main != nullptr && IsWindow(main->GetHWND())) {
    const std::uintptr_t posted = MainWindowText<WM_SHOW_LOGIN_ERROR>::Hand(text);
    if (!PostMessageW(main->GetHWND(), WM_SHOW_LOGIN_ERROR, 0, static_cast<LPARAM>(posted)))
      MainWindowText<WM_SHOW_LOGIN_ERROR>::Take(posted);
  }
  if (window_ == nullptr) return;
  window_->SetBusy(false);
  window_->ShowError(text);
  // A silent login that failed needs the user now: the hidden window comes up with the reason.
  if (silent_ == kLoginSilent) window_->Reveal();
}

void CLoginMgr::CloseLogin() {
  if (logined_.load()) return;
  if (running_.load() && app_ != nullptr) app_->LoginCancel();
  EndStep(false);
}

void CLoginMgr::EndStep(bool signedIn) {
  logined_.store(signedIn ? 1 : 0);
  if (app_ != nullptr) SetEvent(app_->LoginDoneEvent());
}

int CLoginMgr::CheckPassword(const std::wstring& password) {
  if (module_ == nullptr || password.empty()) return CDlgLock::kPasswordWrong;
  // The passport answers a right password with a fresh credential that replaces the one the
  // session signed in with (its T is issued anew): kept, so that the login remembered at the
  // unlock still signs in at the next start.
  wchar_t token[512] = {}, message[256] = {};
  const int result = module_->Login(AccountId().c_str(), password.c_str(), token, 512, message, 256);
  // No answer is no verdict: the password is not called wrong.
  if (result == vexalogin::kLoginNetwork || result == vexalogin::kLoginBadReply) return CDlgLock::kPasswordUnchecked;
  if (result != vexalogin::kLoginOk) return CDlgLock::kPasswordWrong;
  std::lock_guard<std::mutex> hold(lock_);
  if (token[0] != 0) credential_ = token;
  return CDlgLock::kPasswordRight;
}

void CLoginMgr::JoinThread() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace desk
