// The application's side of the backup: its answers to the backup code, the main window's
// change message and timers, the save requests and the automatic backup dialogs.
#include "skydesk/session_backup.h"

#include <cstdlib>
#include <cstring>

#include "backup/auto_backup_dialogs.h"
#include "backup/commands.h"
#include "backup/file_cache.h"
#include "skydesk/dlg_sync_timer.h"
#include "skydesk/main_dlg.h"
#include "skydesk/notify_wnd.h"
#include "skydesk/tray_icon.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {

static_assert(WM_IPC_SHOW_PHOTO_ITEM == backup::WM_BACKUP_3RDSAVE_RESULT, "one number, the 3rd-save result");
static_assert(WM_IPC_FILE_SAVED == backup::WM_IPC_FILE_SAVED, "one number, the saved file");

namespace {

constexpr uint32_t kEngineIdle = 5;

std::wstring FieldString(const char16_t* field, size_t length) {
  std::wstring text;
  FieldText(field, length, text);
  return text;
}

// The backup dialogs' side of the application: the hours window besides the defaults.
class SessionBackupDialogHost : public backup::AutoBackupDialogHost {
 public:
  SessionBackupDialogHost(CSessionBackup& backup, CUIConfig& config) : AutoBackupDialogHost(config), backup_(backup) {}
  bool OffersBackupHours() override { return true; }
  bool EditBackupHours(HWND owner) override { return backup_.EditBackupHours(owner); }

 private:
  CSessionBackup& backup_;
};

}  // namespace

CSessionBackup::CSessionBackup(CTaveloApp& app) : app_(app) {}

CSessionBackup::~CSessionBackup() { End(); }

void CSessionBackup::Begin(HWND mainWindow) {
  if (driver_ != nullptr) End();
  mainWindow_ = mainWindow;
  backup::CBackupFileCache::Instance().SetEngine(&app_.Engine());
  backup::SetBackupHost(this);
  driver_ = std::make_unique<backup::CAutoBackupDriver>(mainWindow);
  driver_->OnCreated();
}

void CSessionBackup::End() {
  if (driver_ == nullptr) return;
  if (mainWindow_ != nullptr) KillTimer(mainWindow_, kSaveRequestTimer);
  driver_->OnSessionEnd();
  driver_.reset();
  waiting_.clear();
  mainWindow_ = nullptr;
  backup::SetBackupHost(nullptr);
}

bool CSessionBackup::OnMainWindowMessage(UINT message, WPARAM wParam, LPARAM) {
  if (driver_ == nullptr) return false;
  if (message == backup::WM_AUTOBACKUP_FILECHANGE) {
    driver_->OnFileChangeMessage(wParam);
    return true;
  }
  if (message != WM_TIMER) return false;
  // The hour scheduler's second half: the sync folder follows its hours.
  if (wParam == backup::CAutoBackupDriver::kHoursTimer) app_.CheckSyncHours();
  if (wParam == kSaveRequestTimer) {
    RunWaitingRequests();
    if (waiting_.empty()) KillTimer(mainWindow_, kSaveRequestTimer);
    return true;
  }
  return driver_->OnTimer(wParam);
}

void CSessionBackup::OnHoursChanged() {
  if (driver_ != nullptr) driver_->OnHoursChanged();
}

void CSessionBackup::ShowAutoBackup(HWND owner) {
  if (dialogOpen_) {
    if (CTaveloDlg* main = app_.MainWindow()) main->ShowMainWindow();
    return;
  }
  dialogOpen_ = true;
  SessionBackupDialogHost host(*this, app_.Config());
  if (app_.Config().GetShownRunAutoBackupGuide()) {
    backup::CDlgAutoBackup dialog(host);
    dialog.DoModal(owner);
  } else {
    RecordStatEvent(334);
    backup::CDlgAutoBackupGuide guide(host);
    guide.DoModal(owner);
  }
  dialogOpen_ = false;
}

bool CSessionBackup::EditBackupHours(HWND owner) {
  CDlgSyncTimer dialog(app_.Config(), [this](int, int begin, int end) { return app_.State().SetAutoBackupHours(begin, end); });
  dialog.SetMode(0);
  const INT_PTR result = hoursRunner_ ? hoursRunner_(dialog, owner) : dialog.DoModal(owner);
  if (result != IDOK) return false;
  OnHoursChanged();
  return true;
}

void CSessionBackup::AddBackupTask(const InstanceCommand& command) {
  waiting_.push_back(command);
  if (RunWaitingRequests() == 0 && !waiting_.empty() && mainWindow_ != nullptr)
    SetTimer(mainWindow_, kSaveRequestTimer, 1000, nullptr);
}

size_t CSessionBackup::RunWaitingRequests() {
  const std::shared_ptr<backup::IBackupEngine> engine = backup::CBackupFileCache::Instance().Engine();
  if (!engine || engine->SyncState() != kEngineIdle) return 0;
  size_t run = 0;
  while (!waiting_.empty()) {
    const InstanceCommand command = waiting_.front();
    waiting_.pop_front();
    if (app_.IsLocked()) {
      app_.TellRefusedWhileLocked(CTaveloApp::kSaveRefusedWhileLocked, L"保存文件");
      continue;
    }
    backup::RunSaveRequest(FieldString(command.source, 2048), FieldString(command.destination, 1024),
                           command.batch != 0);
    ++run;
  }
  return run;
}

// ---- backup::IBackupHost ------------------------------------------------------------------

void CSessionBackup::ShowTrayTip(const std::wstring& text) { app_.ShowTrayTip(text, true, false); }

void CSessionBackup::RecordStatEvent(int id) {
  WriteLog(L"app", L"stat event " + std::to_wstring(id));
  app_.Engine().AddStatCount(id);
}

bool CSessionBackup::IsLoggedIn() { return app_.IsLogined(); }

bool CSessionBackup::IsSyncRunning() { return app_.IsSyncRunning(); }

bool CSessionBackup::CanAct() { return app_.CanAct(); }

bool CSessionBackup::IsInAutoBackupHours() {
  int begin = 0, end = 24;
  if (!app_.Config().GetAutoBackupHours(begin, end)) return false;
  int hour;
  if (hour_) {
    hour = hour_();
  } else {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    hour = now.wHour;
  }
  return backup::IsHourInWindow(hour, begin, end);
}

std::wstring CSessionBackup::CacheRootPath() { return app_.Config().GetCacheRootPath().GetString(); }

void CSessionBackup::RegisterStatusWindow(HWND window, bool add) {
  if (add)
    app_.RegisterStatusWindow(window);
  else
    app_.UnregisterStatusWindow(window);
}

void CSessionBackup::WriteLog(const std::wstring& tag, const std::wstring& line) { app_.WriteLog(tag, line); }

}  // namespace desk
