// The application's side of the floating window: the drop handed to the upload, the file
// view's answer for a drag, the power-off flag, and the services the window asks for.
#include <memory>

#include "foundation/path_util.h"
#include "foundation/posted_records.h"
#include "front/task_list.h"
#include "mfc/oledrop.h"
#include "netdisk/dlg_netdisk.h"
#include "shell/clipboard.h"
#include "skydesk/app.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/main_host.h"
#include "skydesk/power_off.h"
#include "suspension_host.h"
#include "ui/ui_theme.h"

namespace desk {

int GetDroppedFiles(COleDataObject* data, std::vector<std::wstring>& files) {
  files.clear();
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  if (object == nullptr) return 0;
  FORMATETC format{};
  SetFormatEtc(&format, CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM medium{};
  if (object->QueryGetData(&format) != S_OK || FAILED(object->GetData(&format, &medium))) return 0;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    const HDROP drop = medium.hGlobal;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // A longer name would arrive cut short and name another file: it is left out.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      if (length == 0 || length > kMaxDroppedName) continue;
      wchar_t name[kMaxDroppedName + 1] = {};
      if (DragQueryFileW(drop, i, name, kMaxDroppedName + 1) == length) files.emplace_back(name, length);
    }
  }
  ReleaseStgMedium(&medium);
  return files.empty() ? 0 : 1;
}

namespace {
// The client's own items (dragged out of one of its views) are no local files to upload.
bool CarriesOwnItems(COleDataObject* data) {
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  std::wstring source;
  return object != nullptr && IsOwnDataObject(object, source) != 0;
}

// The local files and folders a drop of other programs' files uploads: the given paths,
// else the data object's file list; empty entries and the marker file that stands for
// cloud files not on disk are left out.
std::vector<std::wstring> DroppedUploadPaths(COleDataObject* data, const std::vector<std::wstring>& given) {
  std::vector<std::wstring> paths = given;
  if (paths.empty()) GetDroppedFiles(data, paths);
  std::vector<std::wstring> kept;
  kept.reserve(paths.size());
  for (const std::wstring& path : paths)
    if (!path.empty() && !IsOwnClipboardMarkerFile(path)) kept.push_back(path);
  return kept;
}

}  // namespace

int CTaveloApp::HandleDroppedFiles(HWND window, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                                   const std::vector<std::wstring>& paths, int /*flag*/) {
  // A drop the file view would not take uploads nothing; any other uploads copies.
  if (effect == DROPEFFECT_NONE) return 0;
  const std::wstring target = folder.empty() ? engine_.GetDiskRoot() : folder;
  const bool groupOrSafeBox = engine_.IsGroupPath(target) != 0 || engine_.IsSafeBoxPath(target) != 0;
  // The file view follows a copy (its saved-items notice) wherever the drop was made.
  CDlgNetDisk* view = mainWindow_ != nullptr ? mainWindow_->NetDiskView() : nullptr;
  const HWND notify = view != nullptr && IsWindow(view->GetHWND()) ? view->GetHWND() : window;
  if (CarriesOwnItems(data)) {
    // The client's own items never go up to a group or the safe box from here: taken, nothing done.
    if (groupOrSafeBox) return 1;
    // Without a list of its own the file view moves or copies them inside the cloud.
    if (paths.empty()) return 0;
    // A list given for them: what lies in this user's mirror is copied (or moved) in the cloud.
    const CString root = engine_.GetDiskRoot().c_str();
    std::vector<std::wstring> inside;
    for (const std::wstring& path : paths)
      if (!path.empty() && !IsOwnClipboardMarkerFile(path) && IsSubPath(root, path.c_str())) inside.push_back(path);
    if (inside.empty() || target.empty()) return 1;
    if (effect & DROPEFFECT_MOVE) engine_.CopyFilesInEx(inside, target, nullptr, notify);
    else engine_.CopyFilesInWithProgress(inside, target, nullptr, notify);
    return 1;
  }
  const std::vector<std::wstring> sources = DroppedUploadPaths(data, paths);
  if (sources.empty() || target.empty()) return 0;
  if (groupOrSafeBox) {
    // A group or the safe box takes uploads through its own window, which runs from the
    // session's loop rather than inside the drop.
    std::wstring joined;
    for (const std::wstring& source : sources) joined += (joined.empty() ? L"" : L"|") + source;
    if (sessionWindow_ == nullptr) return 0;
    const std::uintptr_t record =
        PostedRecords<DroppedUploadRecord>::Hand(std::make_unique<DroppedUploadRecord>(DroppedUploadRecord{joined, target}));
    if (!PostMessageW(sessionWindow_, WM_UPLOAD_DROPPED, static_cast<WPARAM>(record), 0)) {
      PostedRecords<DroppedUploadRecord>::Take(record);
      return 0;
    }
    return 1;
  }
  engine_.CopyFilesIn(sources, target, nullptr, notify);
  return 1;
}

DROPEFFECT CTaveloApp::ForwardToNetDiskView(COleDataObject* data, DWORD keyState, const std::wstring& folder) {
  if (dragAnswer_) return dragAnswer_(data, keyState, folder);
  CDlgNetDisk* view = mainWindow_ != nullptr ? mainWindow_->NetDiskView() : nullptr;
  if (view != nullptr && IsWindow(view->GetHWND())) {
    // The end of a drag always reaches the list, so that it forgets the data object.
    if (data == nullptr) return view->HandleDropOnList(nullptr, 0, std::wstring(), 0);
    if (!IsWindowEnabled(mainWindow_->GetHWND())) return DROPEFFECT_NONE;
    const std::wstring target = folder.empty() ? engine_.GetDiskRoot() : folder;
    return view->HandleDropOnList(data, keyState, target, engine_.IsRecycleBinPath(target) ? 1 : 0);
  }
  // No file view (the session has no engine view yet): local files and folders are copies.
  if (data == nullptr || CarriesOwnItems(data)) return DROPEFFECT_NONE;
  return DroppedUploadPaths(data, {}).empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
}

int CTaveloApp::TakeDropInNetDiskView(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect) {
  CDlgNetDisk* view = mainWindow_ != nullptr ? mainWindow_->NetDiskView() : nullptr;
  if (view == nullptr || !IsWindow(view->GetHWND())) return 0;
  const std::wstring target = folder.empty() ? engine_.GetDiskRoot() : folder;
  return view->TakeDrop(data, target, effect, {}, engine_.IsRecycleBinPath(target) ? 1 : 0);
}

namespace {

// The engine is idle and its running lists (transfers under way, waiting, paused and failed)
// are empty. An engine that gives no task list is judged by its state alone.
bool NothingLeftToTransfer(ZErozeimpl& engine) {
  if (engine.GetSyncStatus(1).U32(SyncStatusRecord::kDisplayStatus) != 5) return false;
  skyapi::TaskListRecord tasks{};
  if (engine.GetTaskList(0, &tasks) == 0) return true;
  if (tasks.items != nullptr) engine.FreeBuffer(tasks.items);
  return tasks.figureA <= 0 && tasks.count <= 0;
}

}  // namespace

void CTaveloApp::ShowPowerOffDialog() {
  if (!PowerOffAfterTransfers()) return;
  // The all-finished notice was posted: transfers may have started since it left, and a
  // failed or paused transfer has not finished. Without a session nothing transfers.
  if (engine_.Engine() != nullptr && !NothingLeftToTransfer(engine_)) return;
  if (powerOffDlg_ == nullptr) {
    if (shutdownOverride_ == nullptr && shutdown_ == nullptr) shutdown_ = MakeLogindShutdown();
    ISystemShutdown& shutdown = shutdownOverride_ != nullptr ? *shutdownOverride_ : *shutdown_;
    // A refusal is told from the session's loop, once the count-down's window has gone.
    powerOffDlg_ = std::make_unique<CDlgPowerOff>(shutdown, [this] { SetPowerOffAfterTransfers(false); }, [this] {
      WriteLog(L"must", L"the system refused the power-off after the transfers");
      if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_POWER_OFF_REFUSED, 0, 0);
    });
  }
  powerOffDlg_->Show();
}

void CTaveloApp::ClosePowerOffDialog() {
  if (powerOffDlg_ != nullptr && IsWindow(powerOffDlg_->GetHWND())) DestroyWindow(powerOffDlg_->GetHWND());
  powerOffDlg_.reset();
}

bool CTaveloApp::OpenFloatingWindow() {
  if (floating_ == nullptr) {
    floatingHost_ = std::make_unique<CSuspensionHost>(*this);
    floating_ = std::make_unique<CDlgSuspension>(*floatingHost_, config_);
    if (!floating_->Create()) {
      floating_.reset();
      return false;
    }
  }
  ShowSuspension(config_.GetShowSuspension() == 1, false);
  return true;
}

void CTaveloApp::CloseFloatingWindow() {
  ClosePowerOffDialog();
  if (floating_ != nullptr && IsWindow(floating_->GetHWND())) DestroyWindow(floating_->GetHWND());
  floating_.reset();
  floatingHost_.reset();
}

void CTaveloApp::ShowSuspension(bool show, bool store, int alpha) {
  if (store) config_.SetShowSuspension(show ? 1 : 0);
  if (alpha != -1 && store) config_.SetSuspensionAlpha(alpha);
  if (floating_ == nullptr) return;
  floating_->ShowFloating(show);
  if (alpha != -1) floating_->PushAlpha(alpha);
}

}  // namespace desk
