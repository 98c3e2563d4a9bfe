// CSessionImport: the device import of a session (the import manager of cloud/client/device)
// and what it asks of the application: the import dialog, the lock, the tray and the
// sync-folder companion's messages. Begin after the login (the main window is up), End
// with the session.
#pragma once
#include <memory>

#include "albums/import_engine_binding.h"
#include "device/ext_android.h"
#include "device/import_manager.h"
#include "device/photo_import_ui.h"

class IFileOperateEngine;

namespace desk {

class CTaveloApp;

class CSessionImport : public skydesk::IImportPicHost, public skydesk::IMonitorHost, public skydesk::IPhotoImportUiHost {
 public:
  explicit CSessionImport(CTaveloApp& app);
  ~CSessionImport() override;

  void Begin();
  void End();
  skydesk::CImportPicMgr* Manager() const { return manager_.get(); }

  // IImportPicHost
  std::unique_ptr<skydesk::IImportDialog> NewDialog() override;
  bool IsLocked() override;
  bool IsForegroundFullScreen() override;
  void WritePhoneAppLog(const CString& line) override;
  // The phone app: its package from the update host, handed to the installer program.
  bool EnablePhoneApp() override;
  void UpdatePhoneApp(const CString& deviceKey) override;
  void DisablePhoneApp() override;

  // IMonitorHost
  void SetMonitorHwnd(HWND hwnd) override;
  void OnSyncFoldersReady() override;
  void PostSyncState(int state) override;
  int TaskStatus() override;
  void StartTrayAnimation() override;
  void StopTrayAnimation() override;
  void SetTrayIconState(int state) override;

  // IPhotoImportUiHost
  CString AccountName() override;
  int ShowMessage(HWND owner, const CString& text, UINT flags) override;
  int RunSettings(HWND owner, int form) override;
  void ShowPhotoView() override;
  // The import dialog's usage events (261 opened, 262 import pressed) go to the engine.
  void Statistic(int eventId) override;

 private:
  CTaveloApp& app_;
  std::unique_ptr<skydesk::BindingImportEngine> engine_;
  std::unique_ptr<skydesk::CImportPicMgr> manager_;
  std::unique_ptr<IFileOperateEngine> promptEngine_;  // the import's space prompt asks it
  std::unique_ptr<device::CExtAndroidService> phoneApp_;
};

}  // namespace desk
