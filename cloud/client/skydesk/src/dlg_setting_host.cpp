// The application's side of the settings dialog: the dialog's requests answered by
// CTaveloApp's services, and the one dialog of the session run over the main window.
#include "foundation/ui_config.h"
#include "skydesk/app.h"
#include "skydesk/dlg_setting.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/main_dlg.h"
#include "skydesk/pockle_mgr.h"

namespace desk {

// Answers the settings dialog's requests by passing them to the application's configuration,
// engine and windows, so the dialog itself needs no CTaveloApp. ShowSettings posts a message to
// the main window, and RunSettings builds the host and the dialog on the stack and runs them.
// settingsDialog_ points to that dialog while it runs and keeps a second one from opening.
class CTaveloApp::SettingHost : public ISettingHost {
 public:
  explicit SettingHost(CTaveloApp& app) : app_(app) {}

  CUIConfig& Config() override { return app_.config_; }
  std::wstring CacheFolder() override { return app_.config_.GetCacheRootPath().GetString(); }
  int ChangeCacheFolder(HWND owner) override { return app_.ChangeCacheFolder(owner); }
  std::wstring AccountFolder() override { return app_.engine_.GetDiskRoot(); }
  bool OpenFolder(const std::wstring& folder) override {
    // ShellExecuteW reports success with a value above 32; smaller values are error codes.
    return reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  }
  int SpeedLimit(bool upload) override {
    return upload ? app_.config_.GetSpeedLimitUp() : app_.config_.GetSpeedLimitDown();
  }
  void SetSpeedLimit(bool upload, int kilobytes) override {
    if (upload) app_.config_.SetSpeedLimitUp(kilobytes);
    else app_.config_.SetSpeedLimitDown(kilobytes);
    // skysync keeps its own settings: the sync folder's transfers follow the same limits.
    CPockleMgr::Instance().SetSpeedLimits(app_.config_.GetSpeedLimitUp(), app_.config_.GetSpeedLimitDown());
  }
  void ShowSuspension(bool show, int alpha) override { app_.ShowSuspension(show, true, alpha); }
  bool CanLock() override { return app_.CanLock(); }
  // The hot key belongs to the main window, whose WM_HOTKEY locks the client.
  bool RegisterLockHotKey(UINT vk, UINT flags, bool force) override {
    CTaveloDlg* main = app_.MainWindow();
    // Without a live main window there is nothing to receive the hot key, so the request counts as
    // refused.
    if (main == nullptr || !IsWindow(main->GetHWND())) return false;
    return app_.RegisterLockHotKey(main->GetHWND(), vk, flags, force);
  }
  std::wstring HotKeyText(UINT vk, UINT flags) override { return CTaveloApp::GetHotKeyText(vk, flags); }
  void SetAutoLockMinutes(int minutes) override { app_.SetAutoLockMinutes(minutes); }
  int ShowInComputer(bool show) override { return app_.ShowInComputer(show); }
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override {
    return app_.Ask(owner, text, caption, style);
  }

 private:
  CTaveloApp& app_;
};

bool CTaveloApp::ShowSettings() {
  if (mainWindow_ == nullptr || !IsWindow(mainWindow_->GetHWND())) return false;
  // True means that the message was queued, not that the dialog has opened.
  return PostMessageW(mainWindow_->GetHWND(), WM_SHOW_SETTINGS, 0, 0) != FALSE;
}

void CTaveloApp::RunSettings(HWND owner) {
  if (settingsDialog_ != nullptr) {
    const HWND open = settingsDialog_->GetHWND();
    // A second request brings the open dialog forward. If its window does not exist at that
    // moment, the request is dropped.
    if (open != nullptr && IsWindow(open)) SetForegroundWindow(open);
    return;
  }
  // The dialog keeps a reference to the host, so the host is declared first and destroyed last.
  SettingHost host(*this);
  CDlgSetting dialog(host);
  settingsDialog_ = &dialog;
  if (settingsRunner_) settingsRunner_(dialog, owner);
  else dialog.DoModal(owner);
  // Must be cleared before the return, because the dialog it points to lives on this stack frame.
  settingsDialog_ = nullptr;
}

}  // namespace desk
