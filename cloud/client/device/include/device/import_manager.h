// CImportPicMgr: the device import manager. It listens to the device monitor, starts the
// scan of a device that arrived on its worker ("ImportPicMgr") and has the import dialog
// show its floating notice; it feeds the dialog with thumbnails ("ImportGenThumb") and, when
// the user confirms, copies the chosen pictures. For every device it also decides whether
// the phone app is to be installed on it.
//
//   Init --> started (monitor window, thumbnail thread) --> OnAddDevice: StartImport -->
//   worker: Scan --> completed: waits for BeginImport (or a cancel) --> copier --> idle
//   CancelImport / Uninit stop the worker in any state; Uninit --> not started
//
// One import at a time: a device that arrives while the worker runs or while the import
// dialog's window is open is not imported (it gets only the phone-app check).
//
// Uninit stops the worker and detaches the thumbnail listener before it deletes the dialog:
// both call into the dialog from their threads, so the dialog goes only once neither can.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "albums/import_copier.h"
#include "device/import_scanner.h"
#include "device/import_thumbs.h"
#include "device/monitor_thread.h"
#include "device/monitor_wnd.h"
#include "foundation/log_writer.h"

class CUIConfig;
class IFileOperateEngine;

namespace skydesk {

// Slots the import dialog calls, on the user-interface thread.
class IImportPicInterface {
 public:
  virtual ~IImportPicInterface() = default;
  // 0 when the copier took the choice (the worker goes on to copy), E_FAIL when it refused.
  virtual HRESULT BeginImport(IBackupFolderCallback* callback, const std::vector<CString>& chosen, int mode,
                              HWND owner) = 0;
  virtual HRESULT SetSyncPaused(bool paused) = 0;
  virtual HRESULT CancelImport() = 0;
  virtual HRESULT RequestThumbs(const std::vector<ImportThumbItem>& requests) = 0;
};

// What the manager needs of the photo import dialog.
class IImportDialog {
 public:
  virtual ~IImportDialog() = default;
  virtual bool HasWindow() = 0;  // the dialog's window is open
  virtual IEnumFolderCallback* EnumCallback() = 0;
  virtual IThumbCallback* ThumbCallback() = 0;
  virtual void CreateFloatWindow() = 0;  // the floating notice that offers the import
  virtual void SetImportInterface(IImportPicInterface* import) = 0;
  virtual void SetSourceName(const CString& name) = 0;
};

// What the manager needs of the application and the phone-app service.
class IImportPicHost {
 public:
  virtual ~IImportPicHost() = default;
  virtual std::unique_ptr<IImportDialog> NewDialog() = 0;
  virtual bool IsLocked() = 0;
  virtual bool IsForegroundFullScreen() = 0;
  // The phone-app service: its log, Enable, the update for a device key, Disable.
  virtual void WritePhoneAppLog(const CString& line) = 0;
  virtual bool EnablePhoneApp() = 0;
  virtual void UpdatePhoneApp(const CString& deviceKey) = 0;
  virtual void DisablePhoneApp() = 0;
};

// MD5 of the text (ASCII ids) as 32 lower-case hexadecimal digits.
CString Md5TextHex(const CString& text);

class CImportPicMgr : public CMonitorThread, public IMonitorCallback, public IImportPicInterface {
 public:
  // Held by the sync-folder companion (and a separate sync client) while a sync folder is
  // active: no device is handled then.
  static constexpr const wchar_t* kBusyMutex = L"Global\\{FDAA3A5C-E01C-40b0-B2D5-EC417AC98C25}";

  CImportPicMgr();
  // Closes the work event; Uninit runs first.
  ~CImportPicMgr() override;

  // The application, the cloud engine, the UI settings, the per-user folder (of
  // "importpic.log" and the staging folder) and the device check.
  void Configure(IImportPicHost* host, IImportEngine* engine, CUIConfig* config, const CString& appDataDir,
                 const DeviceCheckSettings& check);

  // The application's side of the device monitor window (set before Init).
  void SetMonitorHost(IMonitorHost* host) { monitorHost_ = host; }
  // The engine binding as the file-operation prompt asks it (the cloud's free space): the
  // pictures chosen do not fit into the cloud, and the prompt of kind 14 says so.
  void SetSpacePromptEngine(IFileOperateEngine* engine) { promptEngine_ = engine; }

  bool Init();
  bool Uninit();
  bool StartImport(const DeviceInfo& device, IEnumFolderCallback* folders, IThumbCallback* thumbs, int batchSize);

  HRESULT OnAddDevice(const DeviceInfo& device, int insert) override;
  // Written to the import log ("importpic.log"): the device was not offered, and why.
  void OnDeviceRefused(const DeviceInfo& device, const CString& reason) override;

  HRESULT BeginImport(IBackupFolderCallback* callback, const std::vector<CString>& chosen, int mode,
                      HWND owner) override;
  HRESULT SetSyncPaused(bool paused) override;
  HRESULT CancelImport() override;
  HRESULT RequestThumbs(const std::vector<ImportThumbItem>& requests) override;

  // The parts, for the program's wiring and for tests.
  CMonitorWnd* Monitor() { return monitor_; }
  CImportPicScanner& Scanner() { return scanner_; }
  CImportPicCopier& Copier() { return copier_; }
  CGenerateThumb& Thumbs() { return thumbs_; }
  IImportDialog* Dialog() { return dialog_.get(); }
  bool Started() const { return started_ != 0; }
  CLogWriter& ImportLog() { return log_; }  // "importpic.log", open while an import runs

 protected:
  void ResetStopEvent() override;
  void SetStopEvent() override;
  int Run() override;
  void OnThreadEnd(bool stopRequested) override;

 private:
  void CloseWorkEvent();
  // The too-little-space prompt over the import dialog, modal (mode 2: the upgrade offer).
  void ShowSpacePrompt(HWND owner, const ImportSpacePrompt& prompt);

  int32_t started_ = 0;
  CMonitorWnd* monitor_ = nullptr;  // frees itself when its window closes
  CImportPicScanner scanner_;
  CImportPicCopier copier_;
  CGenerateThumb thumbs_;
  std::mutex workLock_;  // guards workEvent_, made and closed on the worker, set by the UI
  HANDLE workEvent_ = nullptr;
  std::unique_ptr<IImportDialog> dialog_;
  CLogWriter log_;  // "importpic.log"

  IImportPicHost* host_ = nullptr;
  IMonitorHost* monitorHost_ = nullptr;
  IImportEngine* engine_ = nullptr;
  IFileOperateEngine* promptEngine_ = nullptr;
  CUIConfig* config_ = nullptr;
  CString appDataDir_;
};

}  // namespace skydesk
