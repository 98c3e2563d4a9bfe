// The application's services for the main window and the transfer list.
#include "skydesk/main_host.h"
#include "skydesk/sync_folder_session.h"

#include "dialogs/about_box.h"
#include "foundation/text_format.h"
#include "shell/file_info_manager.h"
#include "skydesk/app.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/session_backup.h"
#include "skydesk/session_pictures.h"
#include "skydesk/tray_icon.h"
#include "transfer_engine.h"
#include "ui/message_box.h"
#include "win/file.h"
#include "win/profile.h"

namespace desk {

MainWindowHost::MainWindowHost(CTaveloApp& app) : app_(app) {}

MainWindowHost::~MainWindowHost() = default;

bool MainWindowHost::CanAct() { return app_.CanAct(); }

bool MainWindowHost::OpenWebLink(const std::wstring& keyOrUrl) { return app_.OpenServicePage(keyOrUrl); }

bool MainWindowHost::PowerOffAfterTransfers() { return app_.PowerOffAfterTransfers(); }

bool MainWindowHost::HasFloatingWindow() { return app_.Floating() != nullptr; }

bool MainWindowHost::FloatingWindowShown() {
  return app_.Floating() != nullptr && IsWindowVisible(app_.Floating()->GetHWND()) != FALSE;
}

void MainWindowHost::ShowFloatingWindow(bool show) { app_.ShowSuspension(show, true); }

IAppFileServices* MainWindowHost::FileServices() { return &app_; }
HANDLE MainWindowHost::ExitEvent() { return app_.ExitEvent(); }

bool MainWindowHost::ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                                const ComTipLook& look) {
  return app_.ShowComTip(text, x, y, width, height, hideSeconds, look);
}

bool MainWindowHost::ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue) {
  return app_.ShowComTip2(text, x, y, width, height, clickValue);
}

std::wstring MainWindowHost::PromotionText() { return app_.PromotionText(); }

void MainWindowHost::OpenPromotion() { app_.OpenPromotion(); }

HBITMAP MainWindowHost::RenderSpacePicture() { return app_.RenderSpaceText();
}

void MainWindowHost::MoveTipWindows(int x, int y) { app_.MoveTipWindows(x, y); }

bool MainWindowHost::IsModalDialogActive() { return app_.IsModalDialogActive(); }
bool MainWindowHost::SettingsOpen() { return app_.SettingsOpen(); }
void MainWindowHost::ShowSettings(HWND owner) { app_.RunSettings(owner); }

void MainWindowHost::SetPowerOffAfterTransfers(bool on) {
  app_.SetPowerOffAfterTransfers(on);
  if (!on) app_.ClosePowerOffDialog();
}
void MainWindowHost::ShowPowerOffDialog() { app_.ShowPowerOffDialog(); }
netdisk::CRewardTaskMgr* MainWindowHost::RewardTasks() { return app_.RewardTasks(); }
bool MainWindowHost::NewHandTaskListShown() { return app_.NewHandTaskListShown(); }
void MainWindowHost::SetNewHandTaskListShown(bool shown) { app_.SetNewHandTaskListShown(shown); }
void MainWindowHost::AskPrivilegeRefresh() { app_.AskPrivilegeRefresh(true); }

bool MainWindowHost::IsLocked() const { return app_.IsLocked(); }
bool MainWindowHost::CanLock() { return app_.CanLock(); }

int MainWindowHost::Lock(bool bringToFront) {
  if (app_.IsLocked()) {
    app_.RunTrayCommand(CTaveloApp::kTrayLock);  // brings the lock screen up
    return 1;
  }
  return app_.Lock(bringToFront);
}

HWND MainWindowHost::LockWindow() { return app_.GetLockWindowHandle(); }
bool MainWindowHost::RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) {
  return app_.RegisterLockHotKey(window, vk, flags, force);
}
void MainWindowHost::UnregisterLockHotKey(HWND window) { app_.UnregisterLockHotKey(window); }
bool MainWindowHost::IsLockHotKeyRegistered() { return app_.IsLockHotKeyRegistered(); }
std::wstring MainWindowHost::LockHotKeyName() { return app_.GetLockHotKeyName(); }
int MainWindowHost::AutoLockPeriod() { return app_.GetAutoLockPeriod(); }

void MainWindowHost::SwitchAccount() { app_.SwitchAccount(); }
void MainWindowHost::Quit() { app_.Quit(); }
void MainWindowHost::RequestSwitchAccount(HWND owner) { app_.RequestSwitchAccount(owner); }
void MainWindowHost::RequestExit(HWND owner) { app_.RequestExit(owner); }
bool MainWindowHost::IsSyncRunning() { return app_.IsSyncRunning(); }
void MainWindowHost::PauseSync() { app_.PauseSync(); }
void MainWindowHost::ResumeSync() { app_.ResumeSync(); }
void MainWindowHost::RegisterStatusWindow(HWND window) { app_.RegisterStatusWindow(window); }
void MainWindowHost::UnregisterStatusWindow(HWND window) { app_.UnregisterStatusWindow(window); }
CUIConfig& MainWindowHost::Config() { return app_.Config(); }
bool MainWindowHost::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return app_.Backup().OnMainWindowMessage(msg, wParam, lParam);
}
void MainWindowHost::ShowAutoBackup(HWND owner) { app_.Backup().ShowAutoBackup(owner); }
picbackup::CPictureBackupManager* MainWindowHost::PictureBackupManager() { return app_.Pictures().StartManager(); }
void MainWindowHost::SetPictureBackupWindow(HWND page) { app_.Pictures().SetPictureBackupWindow(page); }
int MainWindowHost::PendingPrompt() { return app_.PendingPrompt(); }

bool MainWindowHost::NeedsPicturePrompt() {
  // A manager not started yet holds no earlier account and has shown no prompt.
  picbackup::CPictureBackupManager* manager = app_.Pictures().Manager();
  return manager == nullptr || manager->NeedsPicturePrompt();
}
void MainWindowHost::RequestPictureBackup() { app_.OnPictureBackupRequest(nullptr); }
void MainWindowHost::StartAgreedPictureBackup() { app_.StartAgreedPictureBackup(); }
void MainWindowHost::RecordStatEvent(int id) { app_.Backup().RecordStatEvent(id); }

void MainWindowHost::WriteLog(const std::wstring& tag, const std::wstring& line) { app_.WriteLog(tag, line); }
void MainWindowHost::ShowSyncFolder(HWND owner) {
  (void)owner;  // the settings go over the main window
  app_.EnableSyncFolder(true);
}
bool MainWindowHost::SyncEngineInstalled() { return IsPockleInstalled(); }
int MainWindowHost::HandleDroppedFiles(HWND view, COleDataObject* data, const std::wstring& folder, DWORD effect) {
  return app_.HandleDroppedFiles(view, data, folder, effect, {}, 0);
}
void MainWindowHost::ShowTrayBalloon(const std::wstring& text) { app_.ShowTrayTip(text, true, false); }
bool MainWindowHost::DropPending() { return app_.DropPending(); }
void MainWindowHost::SetDropPending(bool pending) { app_.SetDropPending(pending ? 1 : 0); }
int MainWindowHost::CurrentThemeIndex() { return app_.CurrentThemeIndex(); }
void MainWindowHost::SetThemeIndex(int index) { app_.SetThemeIndex(index); }
void MainWindowHost::SendClickStat(const std::wstring& action, int from, int fangshi) {
  app_.SendClickStat(action, from, fangshi);
}
void MainWindowHost::SetPreventSleep(const std::wstring& key, bool on) { app_.SetPreventSleep(key, !on, false); }
void MainWindowHost::KeepDisplayAwake(const std::wstring& key, bool on) { app_.SetPreventSleep(key, !on, true); }

MainUserInfo MainWindowHost::UserInfo() {
  using R = SyncStatusRecord;
  MainUserInfo info;
  info.nickName = app_.Config().GetLastNickName().GetString();
  if (info.nickName.empty()) info.nickName = app_.AccountName();
  const SyncStatusRecord status = app_.Engine().GetSyncStatus(0);
  info.totalBytes = status.U64(R::kTotalSpace);
  info.usedBytes = status.U64(R::kUsedSpace);
  info.level = static_cast<int>(status.U32(R::kLevel));
  return info;
}

std::wstring AccountServiceHostOf(const std::wstring& folder) {
  wchar_t host[256] = {};
  GetPrivateProfileStringW(L"server", L"account", L"", host, 256, (folder + L"/sync.ini").c_str());
  return host;
}

std::wstring MainWindowHost::AccountCookies() { return app_.LoginCredential(); }

void MainWindowHost::ShowAbout(HWND owner) {
  // A request while the box is open (the tray menu, the extra functions) opens no second one.
  if (CAboutDlg::ShowOne(owner, nullptr) == 0 && owner != nullptr) {
    ShowWindow(owner, SW_SHOW);
    SetForegroundWindow(owner);
  }
}

void MainWindowHost::ActivateLoginWindow() {
  RaiseLoginWindow();
}

// Read while the window is made, before the session takes the request.
bool MainWindowHost::PictureBackupStart() { return app_.Flags().pictureBackupStart != 0; }

bool MainWindowHost::StartIntroTour() { return app_.StartIntroTour(); }

ZErozeimpl* MainWindowHost::Binding() { return app_.Engine().Engine() != nullptr ? &app_.Engine() : nullptr; }

ITransferEngine* MainWindowHost::TransferEngine() {
  if (engine_ == nullptr && app_.Engine().Engine() != nullptr) engine_ = std::make_unique<TransferListEngine>(app_.Engine());
  return engine_.get();
}

int MainWindowHost::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
  return UIMessageBox(owner, text.c_str(), caption.c_str(), style);
}

Gdiplus::Image* MainWindowHost::GetIconImage(const std::wstring&) { return nullptr; }

std::wstring MainWindowHost::RelativeTime(int64_t seconds) { return FormatRelativeTime(seconds); }

std::wstring MainWindowHost::RemainingTime(unsigned int seconds) {
  return static_cast<LPCWSTR>(FormatRemainingTime(seconds));
}

}  // namespace desk
