#include "front/compare_host.h"

#include <vector>

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "front/file_item.h"
#include "front/folder_scan.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "front/view.h"
#include "front/front_parts.h"
#include "front/util.h"

namespace skyapi {

CSyncDB& FrontCompareHost::Journal() { return engine_.Journal(); }
std::wstring FrontCompareHost::LocalPathOf(const std::wstring& serverPath) { return parts_.SyncLocalPath(serverPath); }

void FrontCompareHost::ScanLocalTree(std::map<std::wstring, CloudNode>& entries) {
  const std::wstring root = engine_.GetSyncRoot();
  if (!root.empty()) ScanFolderToMap(entries, root, root, &scanMemo_);
}

void FrontCompareHost::ScanLocalEntries(std::vector<CloudNode>& entries) {
  const std::wstring root = engine_.GetSyncRoot();
  if (!root.empty()) ScanFolderToEntries(entries, root, root, &scanMemo_);
}

bool FrontCompareHost::IsStopEvent() { return parts_.IsStopEvent(); }
bool FrontCompareHost::IsFat32() { return parts_.IsFat32(); }
bool FrontCompareHost::IsTempOrReservedName(const std::wstring& path) { return skyapi::IsTempOrReservedName(path); }
bool FrontCompareHost::RenameConflictCopy(const std::wstring& localPath) { return parts_.MoveConflictAside(localPath); }
void FrontCompareHost::CacheClearAll() {
  // The pass rebuilds the cache from the cloud, the journal and the disk; rows of transfers
  // still in flight (uploads from outside the sync folder have no cloud node yet) would be
  // lost with it, and their progress would reach no row, so they are booked again.
  std::vector<FileItemRecord> rows;
  const std::wstring root = engine_.GetSyncRoot();
  auto inFlight = [](const CacheItem& item) {
    if (item.isFolder) return false;
    switch (item.state) {
      case kItemUploading:
      case kItemDownloading:
      case kItemPaused:
      case kItemWaitUp:
      case kItemWaitDown: return true;
      default: return false;
    }
  };
  if (!root.empty()) cache_.ListSubtree(root, rows, inFlight);
  cache_.ClearAll();
  for (const FileItemRecord& row : rows) {
    CloudNode item;
    SyncItemFromFileItem(item, row);
    cache_.AddMissingParents(row.localPath);
    cache_.Update(row.localPath, item, row.state, false, false, true);
  }
}

bool FrontCompareHost::CacheUpdate(const std::wstring& localPath, const CloudNode& node, int state, bool notify,
                                   bool exclude, bool insert) {
  return cache_.Update(localPath, node, static_cast<uint32_t>(state), notify, exclude, insert);
}

void FrontCompareHost::CacheRemove(const std::wstring& localPath) { cache_.Delete(localPath, false); }

void FrontCompareHost::NotifyGone(const std::wstring& localPath, const CloudNode& row) {
  FileItemRecord record;
  MakeFileItemRecord(record, localPath, row);
  view_.PostItemChange(record, 1);  // a removal
}

void FrontCompareHost::FlushView() { view_.FlushView(); }

void FrontCompareHost::SetNodeCount(size_t count) {
  engine_.SetNodeCounts(static_cast<uint32_t>(count), static_cast<uint32_t>(count));
  parts_.SetDisplayedNodeCount(count);
}

void FrontCompareHost::ResetTransferProgress() {
  engine_.DownloadTracker().Reset();
  engine_.UploadTracker().Reset();
}

uint32_t FrontCompareHost::ServerVersion() { return parts_.KnownServerVersion(); }
int FrontCompareHost::EngineState() { return parts_.EngineState(); }
void FrontCompareHost::ChangeState(int state) { parts_.ChangeState(state); }
void FrontCompareHost::CountStat(int event, int state) { parts_.CountStat(event, 0, state); }

void FrontCompareHost::QueueCompareDownload(const CloudNode& node, const std::wstring& localPath) {
  parts_.QueueDownload(node, localPath);
}

void FrontCompareHost::AfterCompare() {
  // Downloads the client asked for before this pass go again with the fresh tree.
  bool resumed = false;
  for (const auto& [path, request] : parts_.Paths().CopyRememberedDownloads()) {
    engine::WriteSyncLog(0, L"[UI] download resume %s", path);
    if (downloads_) downloads_->Push({request.localPath, request.item.name});
    resumed = true;
  }
  if (resumed) DownloadPass(*this).Run();
  FinishCloudCheck();
}

// ---- the download pass ----

bool FrontCompareHost::HasQueuedRequests() {
  return (downloads_ && downloads_->Size() != 0) || (cancels_ && cancels_->Size() != 0);
}

bool FrontCompareHost::PopDownloadRequest(DownloadRequest& request) {
  std::pair<std::wstring, std::wstring> queued;
  if (!downloads_ || !downloads_->Pop(queued)) return false;
  request = DownloadRequest{queued.first, queued.second, queued.second.empty(), false};
  return true;
}

bool FrontCompareHost::PopCancelRequest(DownloadRequest& request) {
  std::wstring path;
  if (!cancels_ || !cancels_->Pop(path)) return false;
  request = DownloadRequest{path, L"", true, false};
  return true;
}

bool FrontCompareHost::ChangeQueueHoldsRenameOrDelete() {
  for (const SyncEvent& e : parts_.Changes().Events())
    if (e.kind == kChangeRename || e.kind == kChangeDelete) return true;
  return false;
}

void FrontCompareHost::CancelAllTasks() {
  // The downloads the client asked for that have not ended are asked for again with the
  // request that stops them: their tasks end here, the client's wish does not.
  const auto asked = parts_.Paths().CopyRememberedDownloads();
  engine_.CancelAllTasks();
  for (const auto& [path, request] : asked) {
    engine::WriteSyncLog(0, L"[UI] download resume %s", path);
    if (downloads_) downloads_->Push({request.localPath, request.item.name});
  }
  // A folder made in flight would otherwise stay "running" and hold up every change behind
  // it; making it again is harmless (the service answers that it exists).
  parts_.Changes().ForgetCancelledRequests();
}

// Remembered by request path; the item's name field keeps the output folder, so that the
// request goes again as it was asked.
void FrontCompareHost::RememberDownloads(const std::vector<DownloadRequest>& requests) {
  std::vector<RememberedDownload> remembered(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    remembered[i].localPath = requests[i].path;
    remembered[i].item.name = requests[i].toMirror ? std::wstring() : requests[i].outPath;
  }
  parts_.Paths().RememberDownloads(remembered);
}

void FrontCompareHost::ForgetDownload(const std::wstring& localPath) {
  parts_.Paths().ForgetDownload(localPath);
  parts_.ForgetDownloadRetriesUnder(localPath);
}

void FrontCompareHost::ForgetDownloadIfDone(const std::wstring& localPath) {
  const std::wstring server = ServerPathOf(localPath);
  if (server.empty() || !parts_.DownloadPendingUnder(server, std::wstring())) parts_.Paths().ForgetDoneDownload(localPath);
}

namespace {

// A server path as the index of remembered requests keys it: compared as IsUnderRoot does,
// ASCII letters without case, either separator, no separator at the end.
std::wstring RequestKey(const std::wstring& serverPath) {
  std::wstring key;
  key.reserve(serverPath.size());
  for (wchar_t c : serverPath) {
    if (c == L'/') c = L'\\';
    key.push_back((c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c);
  }
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

}  // namespace

void FrontCompareHost::ForgetEndedDownloadRequests(const std::wstring& serverPath) {
  TransferPaths& paths = parts_.Paths();
  if (paths.RememberedRevision() != rememberedRevision_) {
    rememberedByServer_.clear();
    for (std::wstring& path : paths.RememberedPaths(rememberedRevision_)) {
      const std::wstring server = ServerPathOf(path);
      if (!server.empty()) rememberedByServer_[RequestKey(server)].push_back(std::move(path));
    }
  }
  // The requests the ended file belongs to: its own and its folders', up to the root.
  const std::wstring ended = RequestKey(serverPath);
  std::vector<std::wstring> holders{ended};
  for (size_t at = ended.size(); at-- > 0;)
    if (ended[at] == L'\\') holders.push_back(ended.substr(0, at));
  for (const std::wstring& key : holders) {
    auto it = rememberedByServer_.find(key);
    if (it == rememberedByServer_.end()) continue;
    std::vector<std::wstring>& requests = it->second;
    for (size_t i = 0; i < requests.size();) {
      if (parts_.DownloadPendingUnder(ServerPathOf(requests[i]), serverPath)) {
        ++i;
        continue;
      }
      engine::WriteSyncLog(0, L"[UI] download done %s", requests[i]);
      const uint64_t before = paths.RememberedRevision();
      paths.ForgetDoneDownload(requests[i]);
      // The index follows its own forget; a change made by anyone else meanwhile has it built again.
      if (before == rememberedRevision_) rememberedRevision_ = paths.RememberedRevision();
      requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (requests.empty()) rememberedByServer_.erase(it);
  }
}

std::wstring FrontCompareHost::ServerPathOf(const std::wstring& localPath) {
  if (!engine_.IsSyncPath(localPath)) return std::wstring();
  std::wstring server = engine_.GetRelativePath(localPath);
  for (wchar_t& c : server)
    if (c == L'/') c = L'\\';
  if (server.empty() || server[0] != L'\\') server = L"\\" + server;
  return server;
}

std::vector<CachedItem> FrontCompareHost::CollectItems(const std::wstring& localPath) {
  std::vector<CachedItem> items;
  FileItemRecord own;
  if (!cache_.GetItem(localPath, own)) return items;
  std::vector<FileItemRecord> records{own};
  if (own.isFolder) cache_.ListSubtree(localPath, records);
  for (size_t i = 0; i < records.size(); ++i) {
    const FileItemRecord& record = records[i];
    if (i > 0 && std::wstring(record.localPath) == localPath) continue;  // the folder comes first only
    CachedItem item;
    item.localPath = record.localPath;
    SyncItemFromFileItem(item.node, record);
    item.node.serverPath = ServerPathOf(item.localPath);
    item.state = static_cast<int>(record.state);
    if (!item.node.serverPath.empty()) items.push_back(std::move(item));
  }
  return items;
}

bool FrontCompareHost::IsTransferringPath(const std::wstring& serverPath) {
  return parts_.Paths().IsDownloadingPath(serverPath) || parts_.Paths().IsUploadingPath(serverPath);
}

void FrontCompareHost::StartDownload(const CloudNode& node, const std::wstring& target) {
  parts_.QueueDownload(node, target);
}

std::vector<CancelledDownload> FrontCompareHost::CancelDownloadsUnder(const std::wstring& serverPath, bool) {
  std::vector<CancelledDownload> out;
  if (serverPath.empty()) return out;
  for (auto& [node, target] : parts_.TakeDownloadsUnder(LocalPathOf(serverPath))) {
    CancelledDownload task;
    task.node = node;
    task.localPath = target;
    task.journaled = engine_.IsSyncPath(target);
    out.push_back(std::move(task));
  }
  return out;
}

void FrontCompareHost::ShowInViews(const std::wstring& localPath, int state) {
  if (state != 0) cache_.ChangeStatus(localPath, static_cast<uint32_t>(state), true);
  FileItemRecord record;
  if (cache_.GetItem(localPath, record)) view_.PostItemChange(record, 0);
}

void FrontCompareHost::SetCancellingDownloads(bool on) { engine_.SetCancellingDownloads(on); }
void FrontCompareHost::RecalculateProgress() { engine_.DownloadTracker().Recalculate(); }

void FrontCompareHost::FinishCloudCheck() {
  if (engine_.State() == kStateCheckCloud) engine_.StepCheckCloud();
}

// ---- the offline compare ----

uint64_t FrontCompareHost::MaxFileSize() { return engine_.MaxFileSize(); }

void FrontCompareHost::ReportTooBig(const std::wstring& localPath) {
  engine_.HandleSyncError(kErrFileTooLarge, 0, localPath, nullptr);
}

bool FrontCompareHost::CacheState(const std::wstring& localPath, int& state) {
  FileItemRecord record;
  if (!cache_.GetItem(localPath, record)) return false;
  state = static_cast<int>(record.state);
  return true;
}

uint32_t FrontCompareHost::QueueModEvent(const std::wstring&, const CloudNode& entry) {
  EventQueue& changes = parts_.Changes();
  SyncEvent e = changes.MakeModEvent(entry);
  changes.RememberSyncedState(e);
  changes.Events().push_back(e);
  return static_cast<uint32_t>(changes.Events().size());
}

}  // namespace skyapi
