// CTaveloApp: what the engine binding tells the application (IBindingHost and the view
// handler, on the binding's worker) and the commands forwarded until the engine is ready.
#include "skydesk/app.h"

#include <algorithm>
#include <array>

#include "netdisk/cloud_file_operate.h"
#include "netdisk/file_operate_window.h"
#include "shell/path_list.h"
#include "skydesk/main_dlg.h"
#include "skydesk/media_player_support.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

// ---- IBindingHost ---------------------------------------------------------------------

void CTaveloApp::OnEngineErrorText(const std::wstring& text) {
  WriteLog(L"must", L"engine: " + text);
  // The engine's text names what failed, why and the file; a click brings the window up.
  ShowTrayTip(text, true, true);
}

void CTaveloApp::ShowTip(const std::wstring& text, const std::wstring& caption) {
  const HWND main = mainWindow_ != nullptr && IsWindow(mainWindow_->GetHWND()) ? mainWindow_->GetHWND() : nullptr;
  Ask(main, text, caption, MB_OK | MB_ICONINFORMATION);
}

bool CTaveloApp::IsLogined() { return login_ != nullptr && login_->IsLogined(); }

int CTaveloApp::GetClearCache() { return config_.GetClearCache(); }

bool CTaveloApp::IsPlayerPresent() { return desk::IsPlayerPresent(); }

int CTaveloApp::RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void* /*callback*/,
                             HWND parent) {
  if (copyInEngine_ == nullptr) copyInEngine_ = std::make_unique<BindingFileOperateEngine>(engine_);
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  const HWND view = mainWindow_ != nullptr ? mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk) : nullptr;
  return CFileOperate::StartCopyIn(*copyInEngine_, sources, target, view, parent, main) != nullptr ? 1 : 0;
}

int CTaveloApp::RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target,
                                    void* /*callback*/, int mode, HWND parent) {
  if (mode != 1 && mode != 2) return 0;
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  HWND notify = parent != nullptr && IsWindow(parent) ? parent : nullptr;
  if (notify == nullptr && mainWindow_ != nullptr) notify = mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk);
  const HWND owner = notify != nullptr ? GetAncestor(notify, GA_ROOT) : main;
  CCloudFileOperate dialog(owner);
  dialog.SetParams(&engine_, sources, target, notify, mode);
  // The floating window and the tips stay out of the way while it runs.
  const bool outerModal = IsModalDialogActive();
  SetModalDialogActive(true);
  dialog.DoModal(owner);
  SetModalDialogActive(outerModal);
  return dialog.Completed() ? 1 : 0;
}

// ---- the application's view handler (binding worker) ------------------------------------

int CTaveloApp::OnEngineReady() {
  int expected = 1;
  if (firstListingPending_.compare_exchange_strong(expected, 2) && sessionWindow_ != nullptr)
    PostMessageW(sessionWindow_, WM_REFRESH_NETDISK_VIEW, 0, 0);
  return 1;
}

void CTaveloApp::OnItemUpdateEnd(uint32_t, const std::wstring&, uint32_t) {
  int expected = 3;
  if (firstListingPending_.compare_exchange_strong(expected, 0)) FirstListingDone();
}

void CTaveloApp::PostSyncState(int state) {
  EngineWentIdle();
  // Nothing left to transfer: the main window hears it (the power-off after the transfers).
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_FORWARD_SYNC_STATE, state != 0 ? 1 : 0, 0);
}

void CTaveloApp::OnViewEvent15(int signInTaskState) {
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_FORWARD_LOTTERY_STATE, 0, signInTaskState);
}

void CTaveloApp::PostTransferActivity(bool running) {
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_TRANSFER_ACTIVITY, running ? 1 : 0, 0);
}

void CTaveloApp::EngineWentIdle() {
  // An empty disk root brings no listing: the engine's idle after the sign-in ends the wait
  // as well (a listing still under way then fills in after the window shows).
  engineIdle_.store(1);
  int expected = 3;
  if (firstListingPending_.compare_exchange_strong(expected, 0)) FirstListingDone();
}

void CTaveloApp::FirstListingDone() {
  if (IsSignaled(showMainEvent_) || IsSignaled(showMainCancelEvent_)) return;
  WriteLog(L"netdisk_ui", L"theApp.m_hEventShowMaiDialog Set, Show Main Dialog");
  SetEvent(showMainEvent_);
}

void CTaveloApp::OnTaskProgress(uint32_t code, const SyncStatusRecord& status) {
  using R = SyncStatusRecord;
  if (code != skyapi::CLOUDMSG_STATUS) return;
  // The account's quota, use or level changed: the user panels read them again.
  {
    const std::array<uint64_t, 3> info{status.U64(R::kTotalSpace), status.U64(R::kUsedSpace), status.U32(R::kLevel)};
    std::lock_guard<std::mutex> hold(userInfoLock_);
    if (info != lastUserInfo_) {
      lastUserInfo_ = info;
      status_.PostToAll(WM_USER_INFO_CHANGED, 0, 0);
    }
  }
  if (lastUsedSpace_.exchange(status.U64(R::kUsedSpace)) != status.U64(R::kUsedSpace)) NotifyStatusWindows();
  const uint32_t state = status.U32(R::kDisplayStatus);
  switch (state) {
    case 1:
    case 3:
    case 4: {
      CTaskStatusProgressInfo* progress = CTaskStatusProgressInfo::Create();
      progress->FillFromStatus(status.bytes, R::kSize);
      if (progress->percent >= 0 && progress->percent <= 100 && state != 1)
        status_.SetTaskStatus(kTaskStatusProgress, progress, true);
      progress->Release();
      PostTransferActivity(true);
      break;
    }
    case 5:
      PostTransferActivity(false);
      // A finished sync run is the engine's idle too (its idle notice may come first or not
      // at all when the run ended before the session's handler was registered).
      PostSyncState(1);
      status_.SetTaskStatus(kTaskStatusFinished, nullptr, true);
      if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_RUN_INSTANCE_COMMANDS, 0, 0);
      break;
    case 6:
      status_.SetTaskStatus(kTaskStatusPaused, nullptr, true);
      PostTransferActivity(false);
      break;
    case 7: {
      const uint32_t error = status.U32(R::kErrorKind);
      if (error == kErrorNeedsActivation) return;
      if (!engine_.IsUploading() && !engine_.IsDownloading()) PostTransferActivity(false);
      // A failed sign-in ends DoLogin's wait.
      {
        std::lock_guard<std::mutex> hold(signInLock_);
        if (firstListingPending_.load() != 0 && !IsSignaled(showMainEvent_)) {
          signInError_.store(error != 0 ? static_cast<int>(error) : 1);
          SetEvent(showMainCancelEvent_);
        }
      }
      const uint32_t subCode = status.U32(R::kErrorCode);
      // A failure that may be the network's or the service's: the probe finds out which
      // and tells it (OnNetworkProbeResult).
      const HWND probeWindow = notifyWindow_.GetHWND();
      if ((error == 20 || (error == 21 && subCode == 502) || (error == 14 && subCode == 60000)) &&
          probeWindow != nullptr && IsWindow(probeWindow)) {
        PostMessageW(probeWindow, WM_NETWORK_PROBE, error, engine_.IsUploading() || engine_.IsDownloading() ? 1 : 0);
        break;
      }
      std::wstring text = status.Text(R::kErrorText, R::kErrorTextUnits);
      const std::wstring related = status.Text(R::kErrorDetail, R::kErrorDetailUnits);
      static constexpr uint32_t kNamesItsFile[] = {1, 10, 11, 15, 17, 21, 22, 23, 30, 31, 32, 33};
      if (error == 20 || (error == 21 && subCode == 404)) {
        text = kNetworkFailedText;
      } else if (!related.empty() && std::find(std::begin(kNamesItsFile), std::end(kNamesItsFile), error) !=
                                         std::end(kNamesItsFile)) {
        const size_t slash = related.find_last_of(L"/\\");
        text += L"。相关文件：" + (slash == std::wstring::npos ? related : related.substr(slash + 1));
      }
      if (error == 12) text = L"抱歉，今天的激活名额已用完。请明天再来。";
      {
        // The sign-in's error text of the code (GetLoginErrorText) is the last one told.
        std::lock_guard<std::mutex> hold(errorTextLock_);
        networkErrorTexts_[static_cast<int>(error)] = text;
      }
      CTaskStatusSyncErrorInfo* record = CTaskStatusSyncErrorInfo::Create();
      record->text = text;
      record->retry = error == 17 || error == 20 || error == 21;
      if (error == 10) record->path = related;
      status_.SetTaskStatus(kTaskStatusError, record, error != 20 && error != 21);
      record->Release();
      break;
    }
    default:
      break;
  }
}

// ---- forwarded commands -----------------------------------------------------------------

bool CTaveloApp::EngineReadyForCommands() {
  return IsLogined() && engine_.IsSignedIn() && IsSignaled(showMainEvent_);
}

int CTaveloApp::RunInstanceCommands() {
  if (flags_.instanceCommands.empty()) return 0;
  if (!EngineReadyForCommands()) {
    if (sessionWindow_ != nullptr) SetTimer(sessionWindow_, kInstanceCommandTimer, 10000, nullptr);
    return 0;
  }
  if (IsLocked()) {
    // Another program asked for the save: the lock screen says why nothing was saved.
    TellRefusedWhileLocked(kSaveRefusedWhileLocked, L"保存文件");
  } else if (backupSink_ != nullptr) {
    ShowTrayTip(L"正在保存，请稍侯...", true, false);
    for (const InstanceCommand& command : flags_.instanceCommands) backupSink_->AddBackupTask(command);
  } else {
    WriteLog(L"must", L"a backup command arrived but no backup task registry runs it");
  }
  flags_.instanceCommands.clear();
  if (sessionWindow_ != nullptr) KillTimer(sessionWindow_, kInstanceCommandTimer);
  return 1;
}

int CTaveloApp::RunShellHandOver() {
  if (!flags_.fromShell) return 0;
  if (!EngineReadyForCommands()) {
    if (sessionWindow_ != nullptr) SetTimer(sessionWindow_, kShellHandOverTimer, 1000, nullptr);
    return 0;
  }
  flags_.fromShell = 0;
  std::vector<std::wstring> paths;
  for (const std::wstring& folder : shell::PathListFolders())
    if (shell::ReadPathListFile(folder, paths)) break;
  if (!paths.empty()) OnShellCommand(paths, flags_.shareFlag);
  return 1;
}

}  // namespace desk
