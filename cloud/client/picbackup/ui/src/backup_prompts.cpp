// The reminder, the first question and the network-album offer of the picture backup.
#include "picbackup_ui/backup_prompts.h"

#include <ctime>

#include "foundation/ui_config.h"
#include "public/public_dll.h"
#include "win/error.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/shell.h"

namespace picbackup_ui {

namespace {

constexpr int kStatReminderOk = 627, kStatReminderCancel = 628, kStatReminderNever = 629;
constexpr int kStatAskCancel = 632, kStatAskOk = 633, kStatAskNever = 634;
constexpr int kStatOfferOk = 660, kStatOfferCancel = 661, kStatOfferNever = 662;
const wchar_t* const kAlbumUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa网络相册";

bool IsCancel(const CStdString& name) { return name == L"cancel" || name == L"BtnClose"; }

}  // namespace

std::int64_t IPhotoPromptHost::Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::wstring IPhotoPromptHost::ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  const size_t cut = folder.find_last_of(L"/\\");
  return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
}

bool IPhotoPromptHost::StartInstaller(const std::wstring& file, const std::wstring& parameters,
                                      const std::wstring& folder) {
  if (!pub::VerifyModuleOrExit(file.c_str())) return false;
  return ShellExecuteW(nullptr, nullptr, file.c_str(), parameters.c_str(), folder.c_str(), SW_SHOW) != nullptr;
}

bool IsPhotoBackupTipDue(CUIConfig& config, std::int64_t now) {
  const std::int64_t last = config.GetLastBackupPhotoTime();
  // Compared as the difference so a stored time near the top of the range cannot overflow.
  return last != 0 && (now >= last) && now - last >= kPhotoTipInterval;
}

bool AskForPhotoBackup(HWND owner, IPhotoPromptHost& host) {
  if (!host.Config().GetShowPictureBackupUI()) return true;
  CAskForPhotoBackupWnd wnd(host);
  if (wnd.Init(owner, kAskBackupSkin, kAskBackupCaption, owner) == nullptr) return false;
  wnd.ShowModal();
  return wnd.Accepted();
}

bool IsNetworkAlbumInstalled() {
  wchar_t location[260] = {};
  DWORD size = sizeof(location);
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kAlbumUninstallKey, L"InstallLocation", &type, location, &size) != ERROR_SUCCESS)
    return false;
  location[259] = 0;
  return location[0] != 0;
}

bool ShouldOfferVistro(IPhotoPromptHost& host) {
  const std::wstring ini = host.UpdateConfigFile();
  if (ini.empty() || GetPrivateProfileIntW(L"switch", L"Vexaablum", 0, ini.c_str()) != 1) return false;
  CUIConfig& config = host.Config();
  if (!config.GetNeedInstallVistro()) return false;
  const std::int64_t last = config.GetLastInstallVistroTipsTime();
  if (last != 0 && host.Now() < last + kPhotoTipInterval) return false;
  return !IsNetworkAlbumInstalled();
}

std::wstring VistroPackageUrl(CUIConfig& config) {
  const CString url = config.GetString(L"VistroPackageUrl", kDefaultVistroPackageUrl);
  const std::wstring text(url.GetString());
  // The installer downloads and installs what it is given: only over https.
  if (text.size() > 8 && (text.compare(0, 8, L"https://") == 0)) return text;
  return kDefaultVistroPackageUrl;
}

void CPhotoPromptWnd::OnCreate() {
  CUIXmlSkinWindow::OnCreate();
  CUIControl* root = m_wrapper.GetRoot();
  m_loaded = root != nullptr && m_pm.GetRoot() == root;
  if (!m_loaded) return;
  SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  const RECT rc = root->GetPos();
  SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

CStdString CPhotoPromptWnd::SenderOf(const TNotifyUI& msg, bool links) {
  if (msg.pSender == nullptr) return CStdString();
  if (msg.Type == NotifyClick || (links && msg.Type == NotifyLink)) return msg.pSender->GetName();
  return CStdString();
}

void CNotifyPhotoBackupWnd::Notify(TNotifyUI& msg) {
  const CStdString name = SenderOf(msg, true);
  if (name == L"ok" && msg.Type == NotifyClick) {
    m_host.RecordStatEvent(kStatReminderOk);
    m_host.OnPictureBackupRequest();
  } else if (IsCancel(name) && msg.Type == NotifyClick) {
    m_host.RecordStatEvent(kStatReminderCancel);
  } else if (name == L"nevertip" && msg.Type == NotifyLink) {
    m_host.RecordStatEvent(kStatReminderNever);
    m_host.Config().SetRunBackupPhotoTips(0);
  } else {
    return;
  }
  PostMessage(WM_CLOSE);
}

void CAskForPhotoBackupWnd::Notify(TNotifyUI& msg) {
  const CStdString name = SenderOf(msg, false);
  if (name == L"ok") {
    m_host.RecordStatEvent(kStatAskOk);
    m_accepted = true;
  } else if (IsCancel(name)) {
    m_host.RecordStatEvent(kStatAskCancel);
  } else {
    return;
  }
  PostMessage(WM_CLOSE);
}

void CAskForPhotoBackupWnd::OnFinalMessage(HWND hwnd) {
  CUIButton* never = FindButton(L"nevermind");
  if (never != nullptr && never->IsChecked()) {
    m_host.RecordStatEvent(kStatAskNever);
    if (!m_accepted) m_host.Config().SetShowPictureBackupUI(0);
  }
  CUIXmlSkinWindow::OnFinalMessage(hwnd);
}

void CNotifyInstallVistroWnd::Run(HWND viewer) {
  if (Init(viewer, kInstallViewerSkin, kInstallViewerCaption, viewer) != nullptr) ShowModal();
}

void CNotifyInstallVistroWnd::Notify(TNotifyUI& msg) {
  const CStdString name = SenderOf(msg, true);
  if (name == L"ok" && msg.Type == NotifyClick) {
    m_host.RecordStatEvent(kStatOfferOk);
    const std::wstring folder = m_host.ProgramFolder();
    const std::wstring installer = folder.empty() ? std::wstring(L"inst.exe") : folder + L"/inst.exe";
    // Not waited for and not reported: the installer works on its own.
    m_host.StartInstaller(installer, L"/S /URL:" + VistroPackageUrl(m_host.Config()), folder);
  } else if (IsCancel(name) && msg.Type == NotifyClick) {
    m_host.RecordStatEvent(kStatOfferCancel);
  } else if (name == L"nevertip" && msg.Type == NotifyLink) {
    m_host.RecordStatEvent(kStatOfferNever);
    m_host.Config().SetNeedInstallVistro(0);
  } else {
    return;
  }
  PostMessage(WM_CLOSE);
}

void CNotifyInstallVistroWnd::OnFinalMessage(HWND hwnd) {
  m_host.Config().SetLastInstallVistroTipsTime(m_host.Now());
  CUIXmlSkinWindow::OnFinalMessage(hwnd);
}

}  // namespace picbackup_ui
