// CSessionBackup: what the application gives the backup code and how the main window drives
// it. One per application; it lives across sessions.
//
//   OpenMainWindow -> Begin(main window): the file cache gets the session's binding, the
//                     backup host is this object, the driver's timer 2024 starts
//   main window    -> OnMainWindowMessage: WM_AUTOBACKUP_FILECHANGE (WM_USER+1088) and the
//                     timers 2019, 2022 and 2024
//   save requests  -> AddBackupTask (IBackupTaskSink): RunSaveRequest, once the engine is
//                     idle (state 5); until then the request waits and is tried again
//   EndSession     -> End: the engine shut down without stopping the commands, the file
//                     cache reset, every command stopped
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "backup/autobackup.h"
#include "backup/engine.h"
#include "skydesk/app.h"

namespace desk {

class CDlgSyncTimer;

class CSessionBackup : public backup::IBackupHost, public IBackupTaskSink {
 public:
  explicit CSessionBackup(CTaveloApp& app);
  ~CSessionBackup() override;

  void Begin(HWND mainWindow);
  void End();
  bool Active() const { return driver_ != nullptr; }
  // The main window's messages this takes (true: handled): the change message, the
  // driver's timers and the timer of waiting save requests.
  bool OnMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The user changed the backup hours.
  void OnHoursChanged();
  // The automatic backup entry: the guide until it was shown once, then the management
  // dialog, both modal over the owner; while one is open only the main window comes up.
  void ShowAutoBackup(HWND owner);
  // The management dialog's "定时备份": the transfer-hours window (mode 0) modal over the
  // owner; true when it stored new hours, which the backup's hour checks then follow.
  bool EditBackupHours(HWND owner);
  // How the hours window runs (modal by default; tests drive it themselves): its result.
  using HoursDialogRunner = std::function<INT_PTR(CDlgSyncTimer& dialog, HWND owner)>;
  void SetHoursDialogRunner(HoursDialogRunner run) { hoursRunner_ = std::move(run); }
  // Save requests that wait for the engine to go idle, tried again now; the number run.
  size_t RunWaitingRequests();

  // The hour the backup hours are compared with (the local clock's by default).
  void SetHourSource(std::function<int()> hour) { hour_ = std::move(hour); }

  // ---- backup::IBackupHost ----
  void ShowTrayTip(const std::wstring& text) override;
  void RecordStatEvent(int id) override;
  bool IsLoggedIn() override;
  bool IsSyncRunning() override;
  bool CanAct() override;
  bool IsInAutoBackupHours() override;
  std::wstring CacheRootPath() override;
  HWND MainWindow() override { return mainWindow_; }
  void RegisterStatusWindow(HWND window, bool add) override;
  void WriteLog(const std::wstring& tag, const std::wstring& line) override;

  // ---- IBackupTaskSink ----
  void AddBackupTask(const InstanceCommand& command) override;

 private:
  CTaveloApp& app_;
  HWND mainWindow_ = nullptr;
  std::unique_ptr<backup::CAutoBackupDriver> driver_;
  std::deque<InstanceCommand> waiting_;  // save requests until the engine is idle
  std::function<int()> hour_;
  HoursDialogRunner hoursRunner_;
  static constexpr UINT_PTR kSaveRequestTimer = 2030;  // waiting save requests, every second
  bool dialogOpen_ = false;
};

}  // namespace desk
