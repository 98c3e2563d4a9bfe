// The device import manager (device/import_manager.h).
#include "device/import_manager.h"

#include "foundation/hash.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "netdisk/file_operate_prompt_ex.h"
#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/text.h"

namespace skydesk {

namespace {
constexpr DWORD kImportLogMaxSize = 4 * 1024 * 1024;
}

CString Md5TextHex(const CString& text) {
  const std::string bytes = win::WideToUtf8(text.view());
  return Md5Text(bytes.data(), bytes.size(), 0);
}

CImportPicMgr::CImportPicMgr() : CMonitorThread("ImportPicMgr") {}

CImportPicMgr::~CImportPicMgr() { CloseWorkEvent(); }

void CImportPicMgr::Configure(IImportPicHost* host, IImportEngine* engine, CUIConfig* config,
                              const CString& appDataDir, const DeviceCheckSettings& check) {
  host_ = host;
  engine_ = engine;
  config_ = config;
  appDataDir_ = appDataDir;
  scanner_.Configure(engine, appDataDir, check);
  scanner_.SetLog(&log_);
  copier_.Configure(&scanner_, engine, &log_, appDataDir);
  copier_.SetSpacePrompt([this](HWND owner, const ImportSpacePrompt& prompt) { ShowSpacePrompt(owner, prompt); });
}

void CImportPicMgr::ShowSpacePrompt(HWND owner, const ImportSpacePrompt& prompt) {
  FileOperatePromptInfo info;
  info.type = prompt.operation;
  info.kind = prompt.kind;
  info.source = prompt.onlyName.GetString();
  info.single = prompt.onePicture ? 1 : 0;
  info.size = static_cast<std::int64_t>(prompt.totalSize);
  CFileOperatePromptEx dialog(owner);
  dialog.SetInfo(promptEngine_, CFileOperatePromptEx::kAskMode, info);
  dialog.DoModal(owner);
}

bool CImportPicMgr::Init() {
  if (started_) return true;
  monitor_ = new CMonitorWnd;
  started_ = 1;
  thumbs_.Start();
  monitor_->SetCallback(this);
  monitor_->SetHost(monitorHost_);
  // Without its window the manager stays started but hears of no device.
  if (!monitor_->CreateMonitor()) {
    delete monitor_;
    monitor_ = nullptr;
  }
  return true;
}

bool CImportPicMgr::Uninit() {
  if (!started_) return true;
  started_ = 0;
  thumbs_.SetListener(nullptr);
  thumbs_.Stop();
  thumbs_.SetSource(nullptr, CString());
  Stop();
  dialog_.reset();
  if (monitor_) {
    monitor_->SetCallback(nullptr);
    monitor_->CloseMonitor();
    monitor_ = nullptr;
  }
  if (host_) host_->DisablePhoneApp();
  return true;
}

bool CImportPicMgr::StartImport(const DeviceInfo& device, IEnumFolderCallback* folders, IThumbCallback* thumbs,
                                int batchSize) {
  if (batchSize == -1) batchSize = CImportPicScanner::kDefaultBatchSize;
  if (IsRunning()) return false;
  log_.Open(CombinePath(appDataDir_, L"importpic.log").GetString(), kImportLogMaxSize, 1, 1, 1);
  log_.Write(0, L"开始导入设备 %s\r\n", device.kind != 0 ? device.path : device.shortName);
  thumbs_.SetListener(thumbs);
  if (!scanner_.Setup(device, folders, this, batchSize, CImportPicScanner::kShellWalk)) return false;
  thumbs_.SetSource(&scanner_.Namespace(), CombinePath(appDataDir_, L"ImportThumb.fetching"));
  return Start();
}

HRESULT CImportPicMgr::OnAddDevice(const DeviceInfo& device, int insert) {
  HANDLE busy = CreateMutexW(nullptr, FALSE, kBusyMutex);
  const DWORD error = GetLastError();
  if (!busy || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
    if (busy) CloseHandle(busy);
    return S_OK;
  }
  const bool remind = config_ && config_->GetBackupRemindAlways();
  const bool there = IsAfcDevicePath(device.path) ? !CAfcNamespace().DeviceGone(device.path)
                                                  : GetFileAttributesW(device.path.GetString()) != INVALID_FILE_ATTRIBUTES;
  if (remind && insert && !device.path.IsEmpty() && there) {
    if (host_ && (host_->IsLocked() || host_->IsForegroundFullScreen())) {
      CloseHandle(busy);
      return E_FAIL;
    }
    if (!dialog_ && host_) dialog_ = host_->NewDialog();
    if (dialog_ && !dialog_->HasWindow()) {
      if (StartImport(device, dialog_->EnumCallback(), dialog_->ThumbCallback(), -1)) {
        dialog_->CreateFloatWindow();
        dialog_->SetImportInterface(this);
        dialog_->SetSourceName(device.shortName);
      }
    }
  }
  const CString key = Md5TextHex(device.vid + device.pid);
  const int autoInstall = config_ ? config_->GetAutoInstallAndroidPellor() : 0;
  const int installed = config_ ? config_->GetHasInstallAndroidPellor(key) : 0;
  if (host_) {
    CString line;
    line.Format(L"OnAddDevice -DevId=%s, ShortName=%s, Insert=%d, Config=%d, Installed=%d", device.devId,
                device.shortName, insert, autoInstall, installed);
    host_->WritePhoneAppLog(line);
    if (autoInstall && !installed && device.isApple == 0 && host_->EnablePhoneApp()) host_->UpdatePhoneApp(key);
  }
  CloseHandle(busy);
  return S_OK;
}

void CImportPicMgr::OnDeviceRefused(const DeviceInfo& device, const CString& reason) {
  // The log is opened as an import opens it (it serialises the writers).
  log_.Open(CombinePath(appDataDir_, L"importpic.log").GetString(), kImportLogMaxSize, 1, 1, 1);
  log_.Write(0, L"设备 %s 未导入 (%s): %s\r\n", device.shortName, device.devId, reason);
}

HRESULT CImportPicMgr::BeginImport(IBackupFolderCallback* callback, const std::vector<CString>& chosen, int mode,
                                   HWND owner) {
  if (!copier_.Enqueue(callback, chosen, mode, owner)) return E_FAIL;
  std::lock_guard<std::mutex> hold(workLock_);
  if (workEvent_) SetEvent(workEvent_);
  return S_OK;
}

HRESULT CImportPicMgr::SetSyncPaused(bool paused) {
  if (engine_) {
    if (paused) engine_->PauseSync();
    else engine_->ResumeSync();
  }
  return S_OK;
}

HRESULT CImportPicMgr::CancelImport() {
  Stop();
  return S_OK;
}

HRESULT CImportPicMgr::RequestThumbs(const std::vector<ImportThumbItem>& requests) {
  thumbs_.SetRequests(requests);
  return S_OK;
}

void CImportPicMgr::ResetStopEvent() {
  {
    std::lock_guard<std::mutex> hold(workLock_);
    if (!workEvent_) workEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  CMonitorThread::ResetStopEvent();
  scanner_.Reset();
  copier_.Reset();
  thumbs_.ClearQueue();
}

void CImportPicMgr::SetStopEvent() {
  CMonitorThread::SetStopEvent();
  {
    std::lock_guard<std::mutex> hold(workLock_);
    if (workEvent_) SetEvent(workEvent_);
  }
  thumbs_.SetListener(nullptr);
  thumbs_.ClearQueue();
}

int CImportPicMgr::Run() {
  if (scanner_.Scan() == 1) {
    HANDLE work = nullptr;
    {
      std::lock_guard<std::mutex> hold(workLock_);
      work = workEvent_;
    }
    // The handle stays open while this waits: only this thread closes it.
    if (work) WaitForSingleObject(work, INFINITE);
    CloseWorkEvent();
    return copier_.Run();
  }
  CloseWorkEvent();
  return 1;
}

void CImportPicMgr::OnThreadEnd(bool stopRequested) {
  copier_.Cleanup();
  CMonitorThread::OnThreadEnd(stopRequested);
}

void CImportPicMgr::CloseWorkEvent() {
  std::lock_guard<std::mutex> hold(workLock_);
  if (workEvent_) CloseHandle(workEvent_);
  workEvent_ = nullptr;
}

}  // namespace skydesk
