// The device import of a session (skydesk/session_import.h).
#include "skydesk/session_import.h"

#include "albums/import_target.h"
#include "foundation/ui_config.h"
#include "netdisk/file_operate.h"
#include "skydesk/check_update_dlg.h"
#include "win/folders.h"
#include "skydesk/app.h"
#include "skydesk/main_dlg.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/session_backup.h"
#include "skydesk/tray_icon.h"
#include "startup/window_util.h"
#include "ui/message_box.h"

namespace desk {

CSessionImport::CSessionImport(CTaveloApp& app) : app_(app) {}

CSessionImport::~CSessionImport() { End(); }

void CSessionImport::Begin() {
  if (manager_ != nullptr) return;
  engine_ = std::make_unique<skydesk::BindingImportEngine>(app_.Engine());
  manager_ = std::make_unique<skydesk::CImportPicMgr>();
  manager_->Configure(this, engine_.get(), &app_.Config(), app_.Config().GetUserFolder(), skydesk::ReadDeviceCheckSettings());
  manager_->SetMonitorHost(this);
  promptEngine_ = std::make_unique<BindingFileOperateEngine>(app_.Engine());
  manager_->SetSpacePromptEngine(promptEngine_.get());
  manager_->Init();
}

void CSessionImport::End() {
  if (manager_ == nullptr) return;
  manager_->Uninit();
  phoneApp_.reset();
  CPockleMgr::Instance().SetMonitorHwnd(nullptr);
  manager_.reset();
  promptEngine_.reset();
  engine_.reset();
}

std::unique_ptr<skydesk::IImportDialog> CSessionImport::NewDialog() {
  skydesk::CImportPicMgr* manager = manager_.get();
  return std::make_unique<skydesk::CPhotoBackupDialog>(this, &app_.Config(), [manager](const CString& line) {
    if (manager != nullptr) manager->ImportLog().Write(0, L"%s\r\n", line);
  });
}

bool CSessionImport::IsLocked() { return app_.IsLocked(); }

bool CSessionImport::IsForegroundFullScreen() { return startup::IsForegroundFullScreen(); }

bool CSessionImport::EnablePhoneApp() {
  if (phoneApp_ == nullptr) {
    device::ExtAndroidSettings settings;
    settings.listUrl = UpdateHostOf(win::ProgramDir()) + L"/Vexacloud/Vexapellor_apk.cab";
    phoneApp_ = std::make_unique<device::CExtAndroidService>(settings);
  }
  return phoneApp_->Enable();
}

void CSessionImport::UpdatePhoneApp(const CString& deviceKey) {
  if (phoneApp_ != nullptr && phoneApp_->Enabled()) phoneApp_->UpdateVexaPellor(deviceKey.GetString());
}

void CSessionImport::DisablePhoneApp() {
  if (phoneApp_ != nullptr) phoneApp_->Disable();
}

void CSessionImport::WritePhoneAppLog(const CString& line) { app_.WriteLog(L"phoneapp", line.GetString()); }

void CSessionImport::SetMonitorHwnd(HWND hwnd) { CPockleMgr::Instance().SetMonitorHwnd(hwnd); }

// Posted only when no notify window took the engine's readiness.
void CSessionImport::OnSyncFoldersReady() { CPockleMgr::Instance().OnSyncEngineReady(); }

void CSessionImport::PostSyncState(int state) { app_.PostSyncState(state); }

int CSessionImport::TaskStatus() { return app_.Status().LastType(); }

void CSessionImport::StartTrayAnimation() {
  if (CTrayIcon* tray = app_.Tray()) tray->StartAnimation(500);
}

void CSessionImport::StopTrayAnimation() {
  if (CTrayIcon* tray = app_.Tray()) tray->StopAnimation();
}

void CSessionImport::SetTrayIconState(int state) {
  if (CTrayIcon* tray = app_.Tray()) tray->SetState(state);
}

CString CSessionImport::AccountName() {
  const CString nickname = app_.Config().GetLastNickName();
  return nickname.IsEmpty() ? CString(app_.AccountName().c_str()) : nickname;
}

int CSessionImport::ShowMessage(HWND owner, const CString& text, UINT flags) {
  return UIMessageBox(owner, text.GetString(), skydesk::CPhotoBackupDialog::kCaption, flags);
}

int CSessionImport::RunSettings(HWND owner, int form) {
  skydesk::CPhotoBackupSettingDialog dialog(owner, form, &app_.Config());
  return dialog.DoModal(owner);
}

void CSessionImport::ShowPhotoView() {
  CTaveloDlg* main = app_.MainWindow();
  if (main == nullptr) return;
  main->ShowMainWindow();
  PostMessageW(main->GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabPhoto, 1);
}

void CSessionImport::Statistic(int eventId) { app_.Backup().RecordStatEvent(eventId); }

}  // namespace desk
