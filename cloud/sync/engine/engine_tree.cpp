// The engine's side of the cloud tree: the listing requests, their replies, saving the tree
// and handing its file list on.
#include <atomic>
#include <cstdlib>

#include "engine/file_system.h"
#include "engine/node_tree.h"
#include "engine/service_errors.h"
#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "win/time.h"

namespace skysync {

namespace {

// The stored position is unknown to the service: once per process the stored tree is
// thrown away and listed in full; a second time it is reported like any failure.
std::atomic<bool> g_relistedFor3203{false};

uint32_t PageSize() {
  const int size = Settings().Tuning().getAllNodesPage;
  return static_cast<uint32_t>(size < 1 ? 2000 : size);
}

// The "count" the request asked for.
uint32_t RequestedCount(const SyncCommand& command) {
  const long count = std::wcstol(command.plan().params.GetParam(L"count").c_str(), nullptr, 10);
  return count > 0 ? static_cast<uint32_t>(count) : PageSize();
}

}  // namespace

void CLocalStoreMgr::ReqGetAllNodes() {
  // The pass waits for this listing's comparison before it compares the disk.
  checkCloudWithDownloads_ = false;
  if (nodes_.baseGsp.empty()) nodes_.Load();
  engine::WriteSyncLog(0, L"ReqGetAllNodes [ver:%d] [bgsp:%s] [nodes:%d] ", nodes_.version, nodes_.baseGsp.c_str(),
                       static_cast<int>(nodes_.nodes.size()));
  if (nodes_.baseGsp.empty()) {
    Send(catalogue::GetBgsp());
    return;
  }
  nodes_.ClearIncremental();
  Send(catalogue::GetIncrGlobal(nodes_.baseGsp, L"", PageSize()));
}

void CLocalStoreMgr::OnGetBgsp(SyncCommand& command) {
  auto* reply = dynamic_cast<BgspRecord*>(command.reply.get());
  if (command.errorType != kErrOk) {
    OnListingFailed(command);
    return;
  }
  if (!reply) return;
  nodes_.Reset();
  nodes_.version = reply->ver;
  nodes_.baseGsp = reply->bgsp;
  Send(catalogue::GetGlobalNodes(nodes_.baseGsp, nodes_.baseGsp, L"", PageSize()));
}

void CLocalStoreMgr::OnGetGlobalNodes(SyncCommand& command) {
  if (state_.load() != kStateCheckCloud) return;
  if (command.errorType != kErrOk) {
    OnListingFailed(command);
    return;
  }
  auto* reply = dynamic_cast<NodesRecord*>(command.reply.get());
  if (!reply) return;
  const uint32_t count = RequestedCount(command);
  for (const auto& [nid, node] : reply->nodes) nodes_.nodes[nid] = node;
  if (reply->nodes.size() < count || reply->gsp.empty()) {
    if (nodes_.version != reply->ver) engine::WriteSyncLog(0, L"version update %d -> %d", nodes_.version, reply->ver);
    Send(catalogue::GetIncrGlobal(nodes_.baseGsp, L"", PageSize()));
    return;
  }
  ++nodes_.pages;
  Send(catalogue::GetGlobalNodes(nodes_.baseGsp, reply->gsp, reply->spnid, count));
}

void CLocalStoreMgr::OnGetIncrGlobal(SyncCommand& command) {
  if (command.errorType != kErrOk) {
    if (command.errorCode == kCodeBadPosition && !g_relistedFor3203.exchange(true)) {
      engine::RemoveFile(nodes_.path);
      nodes_.baseGsp.clear();
      ReqGetAllNodes();
      statCollector_.ReportError(kStatRelisted, 0, state_.load(), "", L"");
    } else {
      OnListingFailed(command);
    }
    return;
  }
  auto* reply = dynamic_cast<NodesRecord*>(command.reply.get());
  if (!reply) return;
  engine::MergeNewerNodes(nodes_.changes, reply->nodes, [](const SyncFileRecord& n) { return n.nodeVersion; });
  const uint32_t count = RequestedCount(command);
  if (nodes_.pages == 0) nodes_.firstPageVersion = reply->ver;
  nodes_.retnumSum += reply->retnum;
  if (reply->retnum >= 0 && static_cast<uint32_t>(reply->retnum) >= count && !reply->gsp.empty()) {
    ++nodes_.pages;
    Send(catalogue::GetIncrGlobal(reply->gsp, reply->spnid, count));
    return;
  }
  engine::ApplyNodeChanges(
      nodes_.nodes, nodes_.changes, [](const SyncFileRecord& n) { return n.status; },
      [](const SyncFileRecord& n) -> const std::wstring& { return n.name; });
  if (nodes_.firstPageVersion != reply->ver)
    engine::WriteSyncLog(0, L"version update incr %d -> %d", nodes_.firstPageVersion, reply->ver);
  nodes_.baseGsp = reply->gsp;
  engine::WriteSyncLog(0, L"Incr diff[serv Incr:%d]", static_cast<int>(nodes_.changes.size()));
  const bool changed = nodes_.saveDue || !nodes_.changes.empty();
  if (!changed && !compareDue_) {
    engine::WriteSyncLog(0, L"[resp] Get Local Incr,counts[server:%d/local:%d] [ver:%d/%d]", reply->total,
                         static_cast<int>(nodes_.nodes.size()), reply->ver, nodes_.firstPageVersion);
    SetEngineState(kStateOk);
    pushCheckTick_ = 1;
  } else if (!changed) {
    UseNodeTree();
  } else {
    nodes_.saveDue = false;
    const uint32_t start = GetTickCount();
    if (nodes_.Save()) {
      engine::WriteSyncLog(0, L"[NodeStorage] save gsp:%s count:%d, cost %d ms", nodes_.baseGsp.c_str(),
                           static_cast<int>(nodes_.nodes.size()), static_cast<int>(GetTickCount() - start));
    } else {
      nodes_.baseGsp.clear();
      nodes_.saveDue = true;
      engine::WriteSyncLog(0, L"[NodeStorage] save FAILED gsp:%s count:%d, cost %d ms", nodes_.baseGsp.c_str(),
                           static_cast<int>(nodes_.nodes.size()), static_cast<int>(GetTickCount() - start));
    }
    UseNodeTree();
  }
  nodes_.changes.clear();
}

void CLocalStoreMgr::UseNodeTree() {
  const uint32_t start = GetTickCount();
  NodeTreeList list = ConvertNodeTree(nodes_.nodes);
  engine::WriteSyncLog(0, L"nodes tree %d convert list %d, cost %dms", static_cast<int>(nodes_.nodes.size()),
                       static_cast<int>(list.files.size()), static_cast<int>(GetTickCount() - start));
  if (list.missingParent) {
    engine::WriteSyncLog(0, L"[NodeStorage] nodes without a path to the root left out");
    statCollector_.ReportError(kStatMissingParent, 0, state_.load(), "", L"");
  }
  if (list.duplicatePath) statCollector_.ReportError(kStatDuplicatePath, 0, state_.load(), "", L"");
  checkCloudWithDownloads_ = false;
  compareDue_ = false;
  downloadRetryTick_ = 0;
  cloudList_ = std::move(list.files);
  changes_->CompareCloud(cloudList_, list.missingParent);
  checkCloudWithDownloads_ = true;
}

uint32_t CLocalStoreMgr::RetryDelay(uint32_t firstMs, uint32_t streak, bool diskOnly) {
  const uint32_t longest = firstMs * kRetryCeilingTimes;
  return diskOnly ? longest : engine::DoublingWait(firstMs, streak, longest);
}

void CLocalStoreMgr::OnListingFailed(const SyncCommand& command) {
  if (!engine::PassesByItself(command.errorType)) {
    ReportSyncError(kErrLoginRefused, command.errorCode, L"");
    return;
  }
  ReportPassingError(kErrLoginRefused, command.errorCode, L"");
  engine::WriteSyncLog(0, L"[CompareCloud] listing failed %s\r\n", FormatCommandError(command).c_str());
  listingFailed_ = true;
  ArmRetryPass(0, false);
}

void CLocalStoreMgr::ArmRetryPass(int failed, bool diskOnly) {
  retryDelayMs_ = RetryDelay(retryFirstMs_, retryStreak_, diskOnly);
  ++retryStreak_;
  if (failed > 0)
    engine::WriteSyncLog(0, L"[download] %d failed, compare again in %u ms\r\n", failed, retryDelayMs_);
  else
    engine::WriteSyncLog(0, L"[CompareCloud] list again in %u ms\r\n", retryDelayMs_);
  compareDue_ = true;
  const uint32_t now = GetTickCount();
  downloadRetryTick_ = now == 0 ? 1 : now;
}

void CLocalStoreMgr::OnPassEnded() {
  if (transfers_->failedDownloads + transfers_->failedDiskDownloads != 0) return;
  retryStreak_ = 0;
  // What the last retried download failed with no longer stands.
  if (critical_.type != 0 && !criticalHolds_) {
    critical_ = {};
    firstCriticalTick_ = 0;
    NotifyStatus();
  }
}

void CLocalStoreMgr::RetryFailedDownloads() {
  const int32_t state = state_.load();
  if (state != kStateOk && !(listingFailed_ && state == kStateCheckCloud)) return;
  const int soon = transfers_->failedDownloads, disk = transfers_->failedDiskDownloads;
  if (state == kStateOk && soon + disk > 0) {
    transfers_->failedDownloads = transfers_->failedDiskDownloads = 0;
    ArmRetryPass(soon + disk, soon == 0);
    return;
  }
  if (downloadRetryTick_ == 0 || static_cast<uint32_t>(GetTickCount() - downloadRetryTick_) < retryDelayMs_) return;
  downloadRetryTick_ = 0;
  listingFailed_ = false;
  CommandManager().DropPoll();
  SetEngineState(kStateCheckCloud);
  engine::WriteSyncLog(0, L"begin CompareCloud, failed downloads");
  ReqGetAllNodes();
}

}  // namespace skysync
