// The application's side of the main window and the transfer list: CTaveloApp's services
// as IMainWindowHost and ITransferListHost, and the transfer list's engine over the
// session's binding. One per session, made after the sign-in; it goes after the engine
// has stopped (the transfer engine is one of the binding's observers).
#pragma once
#include <memory>

#include "dialogs/transfer_list.h"
#include "skydesk/dlg_theme.h"
#include "skydesk/main_dlg.h"

class TransferListEngine;

namespace desk {

class CTaveloApp;

// The account service host "sync.ini" in the folder names ([server] account; empty: none).
std::wstring AccountServiceHostOf(const std::wstring& folder);

class MainWindowHost : public IMainWindowHost, public ITransferListHost, public IThemeHost {
 public:
  explicit MainWindowHost(CTaveloApp& app);
  ~MainWindowHost() override;

  // ---- IMainWindowHost ----
  bool CanAct() override;
  bool IsLocked() const override;
  bool CanLock() override;
  int Lock(bool bringToFront) override;
  HWND LockWindow() override;
  bool RegisterLockHotKey(HWND window, UINT vk, UINT flags, bool force) override;
  void UnregisterLockHotKey(HWND window) override;
  bool IsLockHotKeyRegistered() override;
  std::wstring LockHotKeyName() override;
  int AutoLockPeriod() override;
  void SwitchAccount() override;
  void Quit() override;
  void RequestSwitchAccount(HWND owner) override;
  void RequestExit(HWND owner) override;
  bool IsSyncRunning() override;
  void PauseSync() override;
  void ResumeSync() override;
  void RegisterStatusWindow(HWND window) override;
  void UnregisterStatusWindow(HWND window) override;
  CUIConfig& Config() override;
  MainUserInfo UserInfo() override;
  std::wstring AccountCookies() override;
  void ShowAbout(HWND owner) override;
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override;
  void ActivateLoginWindow() override;
  ITransferListHost* TransferListHost() override { return this; }
  ITransferEngine* TransferEngine() override;
  ZErozeimpl* Binding() override;
  bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ShowAutoBackup(HWND owner) override;
  bool PictureBackupStart() override;
  bool StartIntroTour() override;
  picbackup::CPictureBackupManager* PictureBackupManager() override;
  bool NeedsPicturePrompt() override;
  int PendingPrompt() override;
  void RequestPictureBackup() override;
  void StartAgreedPictureBackup() override;
  void SetPictureBackupWindow(HWND page) override;
  void RecordStatEvent(int id) override;
  void WriteLog(const std::wstring& tag, const std::wstring& line) override;
  IThemeHost* ThemeHost() override { return this; }
  bool SyncEngineInstalled() override;
  void ShowSyncFolder(HWND owner) override;
  int HandleDroppedFiles(HWND view, COleDataObject* data, const std::wstring& folder, DWORD effect) override;
  void ShowTrayBalloon(const std::wstring& text) override;
  bool DropPending() override;
  void SetDropPending(bool pending) override;
  bool OpenWebLink(const std::wstring& keyOrUrl) override;
  bool PowerOffAfterTransfers() override;
  void SetPowerOffAfterTransfers(bool on) override;
  void ShowPowerOffDialog() override;
  netdisk::CRewardTaskMgr* RewardTasks() override;
  bool NewHandTaskListShown() override;
  void SetNewHandTaskListShown(bool shown) override;
  void AskPrivilegeRefresh() override;
  bool HasFloatingWindow() override;
  bool FloatingWindowShown() override;
  void ShowFloatingWindow(bool show) override;
  IAppFileServices* FileServices() override;
  HANDLE ExitEvent() override;
  bool ShowComTip(const std::wstring& text, int x, int y, int width, int height, int hideSeconds,
                  const ComTipLook& look) override;
  bool ShowComTip2(const std::wstring& text, int x, int y, int width, int height, int clickValue) override;
  std::wstring PromotionText() override;
  void OpenPromotion() override;
  HBITMAP RenderSpacePicture() override;
  void MoveTipWindows(int x, int y) override;
  bool IsModalDialogActive() override;
  bool SettingsAvailable() override { return true; }
  bool SettingsOpen() override;
  void ShowSettings(HWND owner) override;

  // ---- IThemeHost ----
  int CurrentThemeIndex() override;
  void SetThemeIndex(int index) override;
  void SendClickStat(const std::wstring& action, int from, int fangshi) override;
  void SetPreventSleep(const std::wstring& key, bool on) override;
  void KeepDisplayAwake(const std::wstring& key, bool on) override;

  // ---- ITransferListHost (ShowMessage above serves both) ----
  Gdiplus::Image* GetIconImage(const std::wstring& localPath) override;
  std::wstring RelativeTime(int64_t seconds) override;
  std::wstring RemainingTime(unsigned int seconds) override;

 private:
  CTaveloApp& app_;
  std::unique_ptr<TransferListEngine> engine_;
};

}  // namespace desk
