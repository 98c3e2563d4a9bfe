// CSuspensionHost: the floating window's requests, answered by the application.
#pragma once
#include <string>
#include <vector>

#include "foundation/install_info.h"
#include "foundation/os_version.h"
#include "skydesk/app.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/power_off.h"
#include "skydesk/session_backup.h"
#include "startup/window_util.h"

namespace desk {

// A program fills the primary screen (a film, a game, a show).
using startup::IsForegroundFullScreen;

class CSuspensionHost : public ISuspensionHost {
 public:
  explicit CSuspensionHost(CTaveloApp& app) : app_(app) {}

  bool CanAct() override { return app_.CanAct(); }
  bool IsLocked() override { return app_.IsLocked(); }
  SuspensionMenuState MenuState() override {
    SuspensionMenuState s;
    s.syncRunning = app_.IsSyncRunning();
    s.powerOff = app_.PowerOffAfterTransfers();
    s.lockAvailable = app_.CanLock();
    s.locked = app_.IsLocked();
    s.updatesOffered = IsUpdateEnginePresent();
    s.settingsOpen = app_.SettingsOpen();
    s.hotKeyName = app_.GetLockHotKeyName();
    s.hotKeyRegistered = app_.IsLockHotKeyRegistered();
    return s;
  }
  // Commands whose feature is built here.
  bool CommandAvailable(int id) override {
    switch (id) {
      case kSusShowMain: case kSusHistory: case kSusAbout: case kSusLogout: case kSusExit: case kSusLogin:
      case kSusLock: case kSusPauseSync: case kSusResumeSync: case kSusContactUs:
        return true;
      case kSusUpdate:
        return IsUpdateEnginePresent();
      case kSusHomePage: case kSusHelp:  // pages of the signed-in user
        return app_.CanAct();
      case kSusSettings:  // the main window opens it, one at a time
        return app_.CanAct() && app_.MainWindow() != nullptr && !app_.SettingsOpen();
      default:
        return false;
    }
  }
  void RunCommand(int id) override {
    CTaveloDlg* main = app_.MainWindow();
    const HWND mainWnd = main != nullptr ? main->GetHWND() : nullptr;
    switch (id) {
      case kSusShowMain: if (mainWnd != nullptr) PostMessageW(mainWnd, WM_SHOW_MAIN_WINDOW, 0, 0); break;
      case kSusHistory: if (main != nullptr) main->ShowTaskListWindow(true); break;
      case kSusAbout: if (mainWnd != nullptr) PostMessageW(mainWnd, WM_SHOW_ABOUT, 0, 0); break;
      case kSusUpdate: if (mainWnd != nullptr) PostMessageW(mainWnd, WM_CHECK_UPDATE, 0, 0); break;
      case kSusLogout: app_.RequestSwitchAccount(mainWnd); break;
      case kSusExit: app_.RequestExit(mainWnd); break;
      case kSusLogin: if (HWND login = FindWindowW(kLoginWindowClass, nullptr)) SetForegroundWindow(login); break;
      case kSusLock: app_.RunTrayCommand(CTaveloApp::kTrayLock); break;
      case kSusPauseSync: app_.PauseSync(); break;
      case kSusHomePage: app_.OpenServicePage(L"my"); break;
      case kSusHelp: app_.OpenServicePage(L"help"); break;
      case kSusContactUs: app_.OpenServicePage(FeedbackAddress()); break;
      case kSusResumeSync: app_.ResumeSync(); break;
      case kSusSettings: app_.ShowSettings(); break;
      default: break;
    }
  }
  bool PowerOffAfterTransfers() override { return app_.PowerOffAfterTransfers(); }
  void SetPowerOffAfterTransfers(bool on) override { app_.SetPowerOffAfterTransfers(on); }
  void ClosePowerOffDialog() override { app_.ClosePowerOffDialog(); }
  bool IsTransferring() override { return app_.Engine().IsTransferring(); }
  uint32_t TransferSpeed() override { return app_.Engine().GetTransferTotals(); }
  bool MainWindowUsable() override {
    const HWND main = MainWnd();
    return main != nullptr && IsWindowEnabled(main);
  }
  bool MainWindowShown() override {
    const HWND main = MainWnd();
    return main != nullptr && IsWindowVisible(main) && !IsIconic(main);
  }
  std::wstring CurrentFolder() override { return app_.Engine().GetViewPath(); }
  DROPEFFECT ForwardToNetDiskView(COleDataObject* data, DWORD keyState, const std::wstring& folder) override {
    return app_.ForwardToNetDiskView(data, keyState, folder);
  }
  int HandleDroppedFiles(HWND window, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                         const std::vector<std::wstring>& paths, int flag) override {
    const int started = app_.HandleDroppedFiles(window, data, folder, effect, paths, flag);
    if (started != 0 || effect == DROPEFFECT_NONE || !paths.empty()) return started;
    return app_.TakeDropInNetDiskView(data, folder, effect);
  }
  void SetDropPending(int pending) override { app_.SetDropPending(pending); }
  void SendClickStat(const std::wstring& action, int from, int fangshi) override {
    app_.SendClickStat(action, from, fangshi);
  }
  void RecordStatEvent(int event) override { app_.Backup().RecordStatEvent(event); }
  // A view's modal dialog (the picture viewer) or another program's full-screen window; the
  // client's own main window, maximised, is no reason to hide.
  bool ShouldAutoHide() override {
    return app_.IsModalDialogActive() || (GetForegroundWindow() != MainWnd() && IsForegroundFullScreen());
  }
  void ShowSuspension(bool show) override { app_.ShowSuspension(show, false); }
  void ToggleMainWindow(bool forceHide) override {
    if (!app_.CanAct()) {
      RunCommand(kSusLogin);
      return;
    }
    CTaveloDlg* main = app_.MainWindow();
    if (main == nullptr) return;
    const HWND wnd = main->GetHWND();
    const bool visible = IsWindowVisible(wnd) != 0;
    if (DecideMainToggle(visible, IsIconic(wnd) != 0, visible && IsOverlappedFromAbove(wnd), forceHide) ==
        MainToggle::kMinimiseAndHide) {
      ShowWindow(wnd, SW_MINIMIZE);
      ShowWindow(wnd, SW_HIDE);
      return;
    }
    main->ShowMainWindow();  // shown, restored or brought forward, and activated
    // Shown, the window takes the focus a moment later.
    if (IsWindowVisible(wnd)) SendMessageW(wnd, WM_MAIN_WINDOW_RAISED, 0, 0);
  }
  void RegisterStatusWindow(HWND window) override { app_.RegisterStatusWindow(window); }
  void UnregisterStatusWindow(HWND window) override { app_.UnregisterStatusWindow(window); }

  // The feedback page of this installation ("FeedbackPage" in the user's settings).
  std::wstring FeedbackAddress() { return FeedbackAddressOf(app_.Config()); }

 private:
  HWND MainWnd() { return app_.MainWindow() != nullptr ? app_.MainWindow()->GetHWND() : nullptr; }
  CTaveloApp& app_;
};

}  // namespace desk
