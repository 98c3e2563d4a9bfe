// The download pass, manual downloads and their cancels.
#include "parts/download_pass.h"

#include "engine/file_system.h"
#include "engine/item_state.h"
#include "engine/sync_log.h"
#include "foundation/text_format.h"
#include "journal/sync_db.h"
#include "parts/node_paths.h"

namespace skyapi {
namespace {

// Each char is widened by itself, which is right only while the formatted number is plain ASCII.
std::wstring SizeText(uint64_t size) {
  const std::string text = FormatWithThousands(size);
  return std::wstring(text.begin(), text.end());
}

// The folder part of a server path, "\" for an item in the root.
std::wstring ServerFolderOf(const std::wstring& serverPath) {
  const size_t cut = serverPath.rfind(L'\\');
  return cut == std::wstring::npos || cut == 0 ? std::wstring(L"\\") : serverPath.substr(0, cut);
}

}  // namespace

std::wstring DownloadPass::CopyOutTarget(const std::wstring& outPath, const std::wstring& serverPath,
                                         const std::wstring& base) {
  // With base "\docs", skip is 5, so "\docs\a\b.txt" leaves "\a\b.txt" and outPath "/out/" gives
  // "/out/a/b.txt". The root base skips nothing, as its backslash is also the first character of
  // the path.
  const size_t skip = base == L"\\" ? 0 : base.size();
  if (outPath.empty() || serverPath.size() <= skip) return std::wstring();
  std::wstring target = outPath;
  while (target.size() > 1 && target.back() == L'/') target.pop_back();
  size_t at = skip;
  while (at < serverPath.size()) {
    if (serverPath[at] == L'\\') {
      ++at;
      continue;
    }
    const size_t end = serverPath.find(L'\\', at);
    const std::wstring name = serverPath.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    // One unusable component rejects the whole path; nothing is shortened or replaced to make it
    // fit.
    if (!IsUsableNodeName(name)) return std::wstring();
    target += L"/" + name;
    at = end == std::wstring::npos ? serverPath.size() : end;
  }
  return target;
}

void DownloadPass::Run() {
  if (!host_.HasQueuedRequests()) return;
  if (host_.EngineState() == kDownloadStateMonitor) {
    // A rename or delete must reach the service before the tree is read again.
    if (host_.ChangeQueueHoldsRenameOrDelete()) return;
    // Nothing has been taken from the queues before this point, so the early return above leaves
    // the requests for a later step. From here the running tasks are ended before the state
    // changes to compare.
    engine::WriteSyncLog(0, L"upload later. begin download");
    host_.CancelAllTasks();
    host_.ChangeState(kCompareEngineState);
  }
  const int state = host_.EngineState();
  if (state != kDownloadStateOk && state != kCompareEngineState) return;

  std::vector<DownloadRequest> requests;
  for (DownloadRequest r; host_.PopDownloadRequest(r);) requests.push_back(r);
  if (!requests.empty()) {
    // Remembering comes before the first task starts, so a kill in the middle of the pass does not
    // lose the requests already popped.
    host_.RememberDownloads(requests);
    host_.ChangeState(kCompareEngineState);
    ManualDownload(requests);
  }
  // Cancels are taken after the downloads, so a cancel waiting in the same step also reaches a
  // task that was started just above.
  std::vector<DownloadRequest> cancels;
  for (DownloadRequest r; host_.PopCancelRequest(r);) cancels.push_back(r);
  if (!cancels.empty()) Cancel(cancels);
  // The flag is cleared only when ManualDownload starts. Once set, it makes later passes that get
  // this far run the check as well.
  if (workPending_) host_.FinishCloudCheck();
}

void DownloadPass::Cancel(const std::vector<DownloadRequest>& cancels) {
  CSyncDB& journal = host_.Journal();
  journal.BeginTransaction();
  host_.SetCancellingDownloads(true);
  for (const DownloadRequest& c : cancels) {
    const std::wstring server = host_.ServerPathOf(c.path);
    engine::WriteSyncLog(0, L"[DOWN] cancel %s", server);
    for (const CancelledDownload& task : host_.CancelDownloadsUnder(server, c.dropPartial)) {
      // A mirror target has a journal row to take back, because its file did not arrive. A copy
      // out leaves the journal alone.
      if (task.journaled) {
        journal.DeleteEntry(task.node.serverPath);
        workPending_ = true;
      }
      host_.CacheUpdate(task.localPath, task.node, kCompareNotDown, false, true, true);
    }
    host_.ShowInViews(c.path, kCompareNotDown);
    host_.ForgetDownload(c.path);
  }
  host_.SetCancellingDownloads(false);
  host_.RecalculateProgress();
  journal.CommitTransaction();
  // A new transaction is opened right after the commit, so the journal is inside one when this
  // returns.
  journal.BeginTransaction();
}

void DownloadPass::ManualDownload(const std::vector<DownloadRequest>& requests) {
  workPending_ = false;
  host_.Journal().BeginTransaction();
  engine::WriteSyncLog(0, L"[ManualDownload] --------------> %s", requests.front().outPath);
  for (const DownloadRequest& r : requests) {
    // The base is the parent of the requested item, not the item itself. Asking for "\docs\a"
    // gives "\docs", so its child "\docs\a\x" lands in "a/x" under the output folder.
    const std::wstring base = ServerFolderOf(host_.ServerPathOf(r.path));
    for (const CachedItem& item : host_.CollectItems(r.path)) {
      CloudNode node = item.node;
      node.attr = 0;
      const std::wstring target =
          r.toMirror ? item.localPath : CopyOutTarget(r.outPath, node.serverPath, base);
      if (target.empty()) {
        engine::WriteSyncLog(0, L"[ManualDownload] bad name, not copied out: %s\r\n", node.serverPath);
        continue;
      }
      if (node.isFolder) {
        if (!engine::PathExists(target)) {
          engine::CreateDirectoryTree(target, true);
          if (r.toMirror) workPending_ = true;
        }
        // A folder of the sync folder made here is in the journal as a synced folder is: its
        // rename or delete in the cloud then takes it away here, and the offline compare does
        // not take it for a new folder to be made in the cloud again.
        if (r.toMirror && engine::IsDirectory(target)) host_.Journal().SaveEntry(node);
        continue;
      }
      // The local file is on its way up, so a download must not replace it.
      if (item.state == kDownloadStateUploading || item.state == kDownloadStateWaitUp) continue;
      if (host_.IsTempOrReservedName(item.localPath)) continue;
      if (node.ver == 0) {
        engine::WriteSyncLog(0, L"[ManualDownload] ver:%-4d %12s   %s\r\nbad cache\r\n", static_cast<int>(node.ver),
                             SizeText(node.size), node.serverPath);
        continue;
      }
      // A second request for a path already in transfer must not start another task for it.
      if (host_.IsTransferringPath(node.serverPath)) continue;
      std::wstring reason;
      int state = compare_.DecideManualDownload(node, reason);
      if (!reason.empty())
        engine::WriteSyncLog(0, L"[ManualDownload] %s ver:%-4d %12s   %s\n%s",
                             std::wstring(ItemStateName(static_cast<uint32_t>(state))), static_cast<int>(node.ver),
                             SizeText(node.size), node.serverPath, reason);
      bool start = false;
      if (state == kCompareWaitDown) {
        // The value now becomes a status-cache state. It shares its number with the engine state
        // kDownloadStateMonitor, so the two sets of constants must not be mixed.
        state = kDownloadStateDowning;
        start = true;
      } else if (state == kCompareSynced && !r.toMirror) {
        start = true;  // the copy out of a file in sync
      }
      if (start) host_.StartDownload(node, target);
      // The row is updated even when no task starts, so the decision shows. A copy out of a synced
      // file keeps the synced state, as its mirror file does not change.
      host_.CacheUpdate(item.localPath, node, state, true, true, true);
      // Copies out leave the flag alone; only mirror items that are neither synced nor left in the
      // cloud count as open work.
      if (state != kCompareSynced && state != kCompareNotDown && r.toMirror) workPending_ = true;
    }
    host_.ShowInViews(r.path, 0);
    // This runs after all items of the request, so one that started nothing can be dropped at
    // once.
    host_.ForgetDownloadIfDone(r.path);
  }
  engine::WriteSyncLog(0, L"[ManualDownload] -------------- end --------------\r\n");
  host_.FinishCloudCheck();
}

}  // namespace skyapi
