// The transfer list's engine over the engine binding: task lists, task operations and the
// status notices.
#include "transfer_engine.h"

#include <algorithm>
#include <set>

#include "binding/zeroze_impl.h"
#include "dialogs/task_status.h"
#include "front/task_list.h"

namespace {

using R = desk::SyncStatusRecord;

// The binding's display states.
constexpr uint32_t kShowDownloading = 3;
constexpr uint32_t kShowUploading = 4;
constexpr uint32_t kShowPaused = 6;
constexpr uint32_t kShowError = 7;

TransferTaskItem ItemOf(const skyapi::FileItemRecord& r) {
  TransferTaskItem item;
  item.state = static_cast<int>(r.state);
  item.size = r.size;
  item.progress = r.progress;
  item.finishTime = static_cast<int64_t>(r.engineA);  // finished rows: seconds since 1970
  item.prioritized = r.engineB != 0;
  item.instantCheck = r.instantCheck != 0;
  item.started = r.started != 0;
  item.waitsForDisk = r.waitReason == skyapi::kWaitReasonDiskBusy;
  item.path.assign(r.localPath, wcsnlen(r.localPath, skyapi::kPathChars));
  return item;
}

}  // namespace

TransferListEngine::TransferListEngine(desk::ZErozeimpl& binding) : binding_(binding) { binding_.AddObserver(this); }

TransferListEngine::~TransferListEngine() { binding_.RemoveObserver(this); }

void TransferListEngine::SetNoticeWindow(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  window_ = window;
  lastType_ = -1;
  lastPercent_ = lastFiles_ = -1;
}

std::wstring TransferListEngine::SlashForm(const std::wstring& path) {
  if (path.empty() || path[0] != L'\\') return path;
  std::wstring out = path;
  std::replace(out.begin(), out.end(), L'\\', L'/');
  return out;
}

TransferTaskList TransferListEngine::ListOf(const skyapi::TaskListRecord& record) {
  TransferTaskList out;
  out.kind = record.kind;
  if (record.kind != 0 && record.kind != 1) return out;
  // Both kinds: figure A counts the running lists (each up to the cap), figure B the
  // finished list (up to the cap).
  out.runningCount = std::max(record.figureA, 0);
  out.finishedCount = std::max(record.figureB, 0);
  const int32_t most = record.kind == 0 ? 3 * CDlgSyncDetail::kQueueCap : CDlgSyncDetail::kQueueCap;
  const int32_t count = std::clamp(record.count, 0, most);
  if (record.items != nullptr && count > 0) {
    out.items.reserve(static_cast<size_t>(count));
    // The running lists are the engine's queues one after the other, and a file may stand in
    // two of them (queued again while its transfer ran, or kept over a restart): it is one
    // task to the user, shown once, where it stands first.
    std::set<std::wstring> seen;
    int dropped = 0;
    for (int32_t i = 0; i < count; ++i) {
      TransferTaskItem item = ItemOf(record.items[i]);
      if (record.kind == 0 && !item.path.empty() && !seen.insert(item.path).second) {
        ++dropped;
        continue;
      }
      out.items.push_back(std::move(item));
    }
    if (dropped > 0) out.runningCount = std::max(out.runningCount - dropped, static_cast<int>(out.items.size()));
  }
  return out;
}

bool TransferListEngine::GetTaskList(int kind, TransferTaskList& out) {
  skyapi::TaskListRecord record{};
  record.kind = -1;  // the engine leaves a kind it does not know untouched
  if (binding_.GetTaskList(kind, &record) == 0) return false;
  out = ListOf(record);
  if (record.items != nullptr) binding_.FreeBuffer(record.items);
  return true;
}

int TransferListEngine::GetSyncStatus() {
  return static_cast<int>(binding_.GetSyncStatus(0).U32(R::kDisplayStatus));
}
bool TransferListEngine::IsTransferring() { return binding_.IsTransferring(); }
bool TransferListEngine::IsDownloading() { return binding_.IsDownloading(); }
bool TransferListEngine::IsUploading() { return binding_.IsUploading(); }
std::wstring TransferListEngine::ToLocalPath(const std::wstring& path) { return binding_.ToLocalPath(SlashForm(path)); }
int TransferListEngine::PrioritizeTask(const std::wstring& path) { return binding_.PrioritizeTask(ToLocalPath(path)); }
int TransferListEngine::PauseTask(const std::wstring& path) { return binding_.PauseTask(SlashForm(path)); }
int TransferListEngine::ResumeTask(const std::wstring& path) { return binding_.ResumeTask(SlashForm(path)); }
bool TransferListEngine::CancelOutUpload(const std::wstring& path) { return binding_.CancelOutUpload(ToLocalPath(path)); }
int TransferListEngine::CancelDownload(const std::wstring& path, int flags) {
  return binding_.CancelDownload(ToLocalPath(path), flags);
}
int TransferListEngine::RemoveItem(const std::wstring& path, int flags) {
  return binding_.RemoveItem(ToLocalPath(path), flags);
}
int TransferListEngine::RestartSync() { return binding_.RestartSync(); }
int TransferListEngine::CancelAllOutUploads() { return binding_.CancelAllOutUploads(); }
void TransferListEngine::ClearFinishCount() { binding_.ClearFinishCount(); }

int TransferListEngine::StatusTypeOf(const R& status, int previousType) {
  const uint32_t shown = status.U32(R::kDisplayStatus);
  const uint32_t files = status.U32(R::kDownloadItems) + status.U32(R::kUploadItems);
  if (shown == kShowError) return kTransferStatusError;
  if (shown == kShowPaused) return kTransferStatusPaused;
  if (shown == kShowDownloading || shown == kShowUploading) {
    // Between two files the counts may read 0 for a moment: nothing to tell then.
    return files > 0 ? kTransferStatusProgress : -1;
  }
  // The end of a transfer run (or of a pause) is told once; so is the end of a failure (the
  // engine signed in again, the disk has room), whose text must not outlive its cause.
  if (previousType == kTransferStatusProgress || previousType == kTransferStatusPaused ||
      previousType == kTransferStatusError)
    return kTransferStatusDone;
  return -1;
}

void TransferListEngine::OnTaskProgress(uint32_t code, const R& status) {
  if (code == skyapi::CLOUDMSG_FINISH_COUNT) {
    // The finished list was emptied: the list reads it again at the all-finished status.
    std::lock_guard<std::mutex> hold(lock_);
    if (window_ != nullptr) PostTaskStatus(window_, kTransferStatusDone, nullptr);
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (window_ == nullptr) return;
  const int type = StatusTypeOf(status, lastType_);
  if (type < 0) return;
  CTaskStatusInfo* record = nullptr;
  if (type == kTransferStatusProgress) {
    CTaskStatusProgressInfo* progress = CTaskStatusProgressInfo::Create();
    progress->FillFromStatus(status.bytes, R::kSize);
    // Progress repeats itself many times a second: only a change is posted.
    if (lastType_ == type && progress->percent == lastPercent_ && progress->firstSum == lastFiles_) {
      progress->Release();
      return;
    }
    lastPercent_ = progress->percent;
    lastFiles_ = progress->firstSum;
    record = progress;
  } else if (type == kTransferStatusError) {
    // Another failure after the first is told too.
    const std::wstring text = status.Text(R::kErrorText, R::kErrorTextUnits);
    if (type == lastType_ && text == lastError_) return;
    lastError_ = text;
    CTaskStatusSyncErrorInfo* error = CTaskStatusSyncErrorInfo::Create();
    error->text = text;
    record = error;
  } else if (type == lastType_) {
    return;
  }
  lastType_ = type;
  PostTaskStatus(window_, static_cast<WPARAM>(type), record);
  if (record != nullptr) record->Release();  // the maker's reference; the window holds its own
}
