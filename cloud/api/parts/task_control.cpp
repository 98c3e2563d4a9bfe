// The client's control of running ordinary transfers: pause, resume and "this one first".
//
// Putting a running transfer first marks it with the priority flag, which its progress
// events carry to the client, and leaves the others running.
#include <algorithm>

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "parts/transfer_parts.h"
#include "transfer/block_download.h"
#include "transfer/block_upload.h"

namespace skyapi {

namespace {

// Item states of the status cache that the control sets.
constexpr int kItemUploading = 3;
constexpr int kItemDownloading = 5;
constexpr int kItemPaused = 6;
constexpr int kItemNotDownloaded = 10;

}  // namespace

namespace {

// The paths asked for keep their letter case; they match as the task list matches paths.
void Remember(std::vector<std::wstring>& paths, const std::wstring& path) {
  if (std::none_of(paths.begin(), paths.end(), [&](const std::wstring& p) { return SameIgnoringAsciiCase(p, path); }))
    paths.push_back(path);
}

bool Forget(std::vector<std::wstring>& paths, const std::wstring& path) {
  auto it = std::find_if(paths.begin(), paths.end(), [&](const std::wstring& p) { return SameIgnoringAsciiCase(p, path); });
  if (it == paths.end()) return false;
  paths.erase(it);
  return true;
}

}  // namespace

void TransferParts::PutFirst(CSyncFile& task) {
  if (!task.IsPriority()) task.SetPriority();
  if (!task.IsDownload()) {
    std::lock_guard<std::mutex> hold(lock_);
    if (listed_.count(&task) != 0) prioritised_.insert(&task);
  }
  // The task list shows it at once, not only with the transfer's next progress.
  SetTrackedPriority(task.IsDownload() != 0, task.GetItem().serverPath, task.GetItem().priority);
}

void TransferParts::PauseTask(CSyncFile& task) {
  task.Pause();
  // A download starts again from its resume data.
  if (task.IsDownload()) task.ResetState();
  CacheUpdate(task.GetLocalFile(), task.GetItem(), kItemPaused);
  SetTrackedState(task.IsDownload() != 0, task.GetItem().serverPath, kItemPaused);
}

bool TransferParts::TakeAskedControls(CSyncFile& task) {
  if (Forget(firstAsked_, task.GetLocalFile())) PutFirst(task);
  if (!Forget(pauseAsked_, task.GetLocalFile())) return false;
  PauseTask(task);
  return true;
}

CSyncFile* TransferParts::FindTask(bool download, const std::wstring& localPath) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& task : tasks_) {
    if ((task->IsDownload() != 0) != download) continue;
    if (done_.count(task.get()) != 0) continue;
    if (SameIgnoringAsciiCase(task->GetLocalFile(), localPath)) return task.get();
  }
  return nullptr;
}

void TransferParts::ControlTask(uint32_t message, const std::wstring& localPath) {
  const uint32_t state = engine_.State();
  bool upload = state == kStateCheckOffline || state == kStateMonitor;
  CSyncFile* task = FindTask(!upload, localPath);
  // A transfer of the other direction: an upload paused while the others ended is resumed
  // after the engine has left the monitor state, and would otherwise stay paused for good.
  if (!task && (task = FindTask(upload, localPath)) != nullptr) upload = !upload;
  switch (message) {
    // The list shows a change as soon as it is queued, before its transfer begins (an upload
    // is hashed first, and begins again when its file changes meanwhile): what the user asks
    // of a transfer that has not begun is done when it begins.
    case SYNCMSG_PAUSE_TASK:
      if (!task) {
        Remember(pauseAsked_, localPath);
        return;
      }
      if (!task->IsPaused()) PauseTask(*task);
      return;
    case SYNCMSG_RESUME_TASK:
      if (!task) Forget(pauseAsked_, localPath);
      if (!task || !task->IsPaused()) return;
      task->ClearPause();
      task->ResetState();
      CacheUpdate(localPath, task->GetItem(), upload ? kItemUploading : kItemDownloading);
      SetTrackedState(!upload, task->GetItem().serverPath, upload ? kItemUploading : kItemDownloading);
      StartTask(task);
      return;
    case SYNCMSG_FAST_UPLOAD: {
      const std::wstring relative = engine_.GetRelativePath(localPath);
      // A queued upload without its transfer yet goes at once, its transfer put first.
      if (!task && upload && PutQueuedUploadFirst(localPath)) {
        engine::WriteSyncLog(0, L"[FastUpload] Priority [%d]: %s\r\n", 1, relative);
        Remember(firstAsked_, localPath);
        return;
      }
      if (!task) {
        engine::WriteSyncLog(0, upload ? L"[FastUpload] Not Found task: %s\r\n" : L"[FastDown] Not Found task: %s\r\n",
                             relative);
        Remember(firstAsked_, localPath);
        return;
      }
      PutFirst(*task);
      if (upload)
        engine::WriteSyncLog(0, L"[FastUpload] Priority [%d]: %s\r\n", 1, relative);
      else
        engine::WriteSyncLog(0, L"[FastDown] %s\r\n", relative);
      return;
    }
    default:
      return;
  }
}

void TransferParts::CancelAllDownloads() {
  const auto ended = TakeTasks([](CSyncFile& t) { return t.IsDownload() != 0; },
                               L"[EVENT] download cancel all. delete %s\r\n");
  for (const auto& task : ended) {
    const CloudNode& item = task->GetItem();
    engine_.Journal().DeleteEntry(item.serverPath);
    static_cast<CSyncDownloadFile*>(task.get())->SetDiscardTemporary(1);
    CacheUpdate(task->GetLocalFile(), item, kItemNotDownloaded);
    engine_.RemovePendingPath(task->GetLocalFile(), true);
    ForgetRequestedDownload(item.serverPath);
  }
}

}  // namespace skyapi
