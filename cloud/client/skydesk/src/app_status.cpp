// CTaveloApp: click statistics, the web pages the user asks for and their opener's watch,
// the theme, and the user's pause and resume of transfers.
#include "skydesk/app.h"

#include <algorithm>

#include "binding/service_pages.h"
#include "netdisk/file_operate_window.h"
#include "skydesk/main_dlg.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

namespace {

// The owner of what the user is told: the main window while it shows, else none.
HWND ShownMainWindow(CTaveloDlg* main) {
  return main != nullptr && IsWindowVisible(main->GetHWND()) ? main->GetHWND() : nullptr;
}

}  // namespace

// ---- status ---------------------------------------------------------------------------

void CTaveloApp::SendClickStat(const std::wstring& action, int from, int fangshi) {
  engine_.SendStat(L"/pellor/userclick.html?types=nimbal&action=" + action + L"&from=" + std::to_wstring(from) +
                   L"&fangshi=" + std::to_wstring(fangshi) + L"&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
}

bool CTaveloApp::OpenWebLink(const std::wstring& keyOrUrl) {
  if (keyOrUrl.empty()) return false;
  // The engine's answer for a key, else the text itself when it is an address already.
  std::wstring url(1024, L'\0');
  if (engine_.GetLoginJumpUrlBuf(url.data(), static_cast<uint32_t>(url.size()), keyOrUrl) != 0)
    url.resize(wcsnlen(url.c_str(), url.size()));
  else
    url.clear();
  if (!IsWebLink(url)) url = keyOrUrl;
  if (!IsWebLink(url)) return false;
  OpenInBrowser(url);
  return true;
}

bool CTaveloApp::OpenServicePage(const std::wstring& keyOrUrl) {
  if (OpenWebLink(keyOrUrl)) return true;
  WriteLog(L"must", L"no address for the page " + keyOrUrl);
  const HWND owner = ShownMainWindow(mainWindow_.get());
  Ask(owner, L"这个网页现在打不开：云盘服务没有给出它的地址。请确认已登录并连上网络，稍后再试。", kProductName,
      MB_OK | MB_ICONWARNING);
  return false;
}

void CTaveloApp::OpenInBrowser(const std::wstring& url) {
  if (openUrl_) {
    openUrl_(url);
    return;
  }
  // A page that carries the sign-in goes to the browser as a posting page of our own, never
  // on its command line.
  const std::wstring target = BrowserTargetFor(url);
  if (target.empty()) {
    // No browser was asked: the page for it could not be written.
    WriteLog(L"must", L"the page's sign-in could not be handed to the browser: its page was not written");
    const HWND owner = ShownMainWindow(mainWindow_.get());
    Ask(owner, kPageNotPreparedText, kProductName, MB_OK | MB_ICONWARNING);
    return;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) {
    TellLinkNotOpened(url);
    return;
  }
  if (sessionWindow_ == nullptr || SetTimer(sessionWindow_, kLinkWatchTimer, 250, nullptr) == 0) {
    CloseHandle(info.hProcess);
    return;
  }
  openingLinks_.push_back({info.hProcess, url, GetTickCount64()});
}

void CTaveloApp::CheckOpeningLinks() {
  std::vector<std::wstring> failed;
  const ULONGLONG now = GetTickCount64();
  for (auto it = openingLinks_.begin(); it != openingLinks_.end();) {
    DWORD code = STILL_ACTIVE;
    const bool ended = WaitForSingleObject(it->process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(it->process, &code);
    if (!ended && now - it->started < kLinkWatchMs) {
      ++it;
      continue;
    }
    if (ended && code != 0) failed.push_back(it->url);
    CloseHandle(it->process);
    it = openingLinks_.erase(it);
  }
  if (openingLinks_.empty() && sessionWindow_ != nullptr) KillTimer(sessionWindow_, kLinkWatchTimer);
  for (const std::wstring& url : failed) TellLinkNotOpened(url);
}

namespace {

// The page address with the values of its sign-in parameters (the jump pages' token and
// signature, a cookie, a key) replaced by "***"; `carried` tells whether there were any.
std::wstring WithoutSignIn(const std::wstring& url, bool* carried) {
  static const wchar_t* const kSecret[] = {L"token", L"sign", L"q", L"t", L"cookie", L"key",
                                           L"password", L"pwd", L"session", L"sid", L"ticket"};
  *carried = false;
  const size_t query = url.find(L'?');
  if (query == std::wstring::npos) return url;
  std::wstring out = url.substr(0, query + 1);
  size_t at = query + 1;
  while (at <= url.size()) {
    size_t end = url.find_first_of(L"&#", at);
    if (end == std::wstring::npos) end = url.size();
    const std::wstring pair = url.substr(at, end - at);
    const size_t eq = pair.find(L'=');
    std::wstring name = pair.substr(0, eq);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    const bool secret = eq != std::wstring::npos &&
                        std::any_of(std::begin(kSecret), std::end(kSecret), [&](const wchar_t* s) { return name == s; });
    *carried = *carried || secret;
    out += secret ? pair.substr(0, eq + 1) + L"***" : pair;
    if (end >= url.size()) break;
    out += url[end];
    if (url[end] == L'#') {
      out += url.substr(end + 1);
      break;
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

void CTaveloApp::TellLinkNotOpened(const std::wstring& url) {
  // An address that carries the user's sign-in is neither logged nor shown with it.
  bool signIn = false;
  const std::wstring masked = WithoutSignIn(url, &signIn);
  WriteLog(L"must", L"no browser opened " + masked);
  const HWND owner = ShownMainWindow(mainWindow_.get());
  if (signIn)
    Ask(owner, L"没有浏览器打开这个网页。请安装或设置默认浏览器后再试。", kProductName, MB_OK | MB_ICONWARNING);
  else
    Ask(owner, L"没有浏览器打开这个网页。请安装或设置默认浏览器，或把下面的地址复制到浏览器中打开：\r\n" + url,
        kProductName, MB_OK | MB_ICONWARNING);
}

void CTaveloApp::SetThemeIndex(int index) {
  loginInfo_.themeIndex = index;
  config_.SetLastThemeIndex(index);
}

void CTaveloApp::PauseSync() {
  status_.SetSyncRunning(false);
  engine_.StopSync();
  status_.SetTaskStatus(kTaskStatusPaused, nullptr, false);
  OnTransferIdle();
}

void CTaveloApp::ResumeSync() {
  engine_.StartSync();
  status_.SetSyncRunning(true);
  status_.SetTaskStatus(kTaskStatusRunning, nullptr, false);
  SetTrayIconState(kTrayNormal);
}

}  // namespace desk
