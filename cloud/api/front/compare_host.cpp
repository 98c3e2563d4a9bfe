#include "front/compare_host.h"

#include <vector>

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "front/file_item.h"
#include "front/folder_scan.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "front/view.h"
#include "parts/transfer_parts.h"

namespace skyapi {

CSyncDB& FrontCompareHost::Journal() { return engine_.Journal(); }
std::wstring FrontCompareHost::LocalPathOf(const std::wstring& serverPath) { return parts_.SyncLocalPath(serverPath); }

void FrontCompareHost::ScanLocalTree(std::map<std::wstring, CloudNode>& entries) {
  const std::wstring root = engine_.GetSyncRoot();
  if (!root.empty()) ScanFolderToMap(entries, root, root);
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
  if (!root.empty()) cache_.ListSubtree(root, rows);
  cache_.ClearAll();
  for (const FileItemRecord& row : rows) {
    if (row.isFolder) continue;
    switch (row.state) {
      case kItemUploading:
      case kItemDownloading:
      case kItemPaused:
      case kItemWaitUp:
      case kItemWaitDown: {
        CloudNode item;
        SyncItemFromFileItem(item, row);
        cache_.AddMissingParents(row.localPath);
        cache_.Update(row.localPath, item, row.state, false, false, true);
        break;
      }
      default: break;
    }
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
  for (const auto& [path, request] : parts_.Paths().CopyRememberedDownloads()) {
    engine::WriteSyncLog(0, L"[UI] download resume %s", path);
    parts_.QueueDownload(request.item, request.localPath);
  }
}

}  // namespace skyapi
