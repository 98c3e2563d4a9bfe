/*
 * Keeps the user's cloud tree in memory and in a page file, and brings both up to date from the
 * server. A stored position leads straight to an incremental pass; without one, a new position is
 * requested, the whole tree is listed page by page, and the incremental pass follows from that
 * same position. Changes gather apart from the tree and are applied after the last page; then the
 * host gets the tree, and unless nothing changed it is saved and compared. An empty position means
 * that a full listing is needed, and notSaved_ forces the save and comparison.
 */
#include "tree/cloud_tree.h"

#include "engine/node_tree.h"

#include <atomic>
#include <memory>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "request/cmd_context.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "request/transfer_replies.h"
#include "request/tree_requests.h"
#include "tree/node_page_store.h"
#include "win/time.h"

namespace skyapi {

namespace {

constexpr int kEventIncrFailed = 41;

// The storage is discarded for a bad incremental position once per process only.
std::atomic<bool> g_discardedFor3203{false};

// Moves the reply out of the context when it has the expected type. The context's pointer must let
// go before the new one takes over, or both would delete the object. A missing reply or one of
// another type gives null, and the context is left empty either way.
template <class T>
std::unique_ptr<T> TakeReply(CmdContext& context) {
  if (auto* typed = dynamic_cast<T*>(context.reply.get())) {
    context.reply.release();
    return std::unique_ptr<T>(typed);
  }
  context.reply.reset();
  return nullptr;
}

}  // namespace

// A page size of zero or less becomes 2000.
CloudTree::CloudTree(ICloudTreeHost& host, std::wstring nodePagePath, int pageSize)
    : host_(host), path_(std::move(nodePagePath)), pageSize_(pageSize > 0 ? static_cast<uint32_t>(pageSize) : 2000) {}

bool CloudTree::Load() {
  if (!engine::PathExists(path_)) {
    // Only the position is cleared here. The nodes stay until OnGetBgsp, which ReqGetAllNodes
    // reaches through the empty position, clears them.
    bgsp_.clear();
    return false;
  }
  const uint32_t start = GetTickCount();
  nodes_.clear();
  std::wstring point;
  if (LoadNodeStore(path_, nodes_, point)) {
    bgsp_ = point;
    engine::WriteSyncLog(0, L"[NodeStorage] load gsp:%s count:%d cost:%dms\r\n", bgsp_, static_cast<int>(nodes_.size()),
                         static_cast<int>(GetTickCount() - start));
    return true;
  }
  engine::WriteSyncLog(0, L"[NodeStorage] load FAILED cost:%dms\r\n", static_cast<int>(GetTickCount() - start));
  bgsp_.clear();
  return false;
}

void CloudTree::Clear() {
  nodes_.clear();
  bgsp_.clear();
}

// Unlike Clear, this also drops gathered changes and sets notSaved_. The page file stays, so the
// next ReqGetAllNodes may load it again, but its incremental pass then ends in a comparison even
// without changes.
void CloudTree::Reset() {
  notSaved_ = true;
  bgsp_.clear();
  nodes_.clear();
  incremental_.clear();
}

// The size is read back from the request itself, so that the test for a last page uses the number
// that was asked for.
uint32_t CloudTree::RequestCount(const CmdContext& context) const {
  const std::wstring count = context.commandParams.GetParam(L"count");
  return count.empty() ? pageSize_ : static_cast<uint32_t>(std::wcstoul(count.c_str(), nullptr, 10));
}

void CloudTree::ReqGetAllNodes() {
  Load();
  engine::WriteSyncLog(0, L"ReqGetAllNodes [ver:%d] [bgsp:%s] [nodes:%d] \r\n", storageVersion_, bgsp_,
                       static_cast<int>(nodes_.size()));
  if (bgsp_.empty()) {
    ReqGetBgsp(host_.Commands());
    return;
  }
  // The counter must be 0 before the first page, because OnIncrGlobal takes the first version from
  // the page that finds it so. Changes left by a pass that broke off must go as well.
  firstVersion_ = 0;
  pageCounter_ = 0;
  entryCount_ = 0;
  incremental_.clear();
  ReqIncrGlobal(host_.Commands(), bgsp_, L"", pageSize_);
}

void CloudTree::OnGetVersion(CmdContext& context) {
  const uint32_t now = GetTickCount();
  // The next version check is armed before anything is examined, so a failed or skipped reply does
  // not end the checks.
  host_.ArmVersionTimer(now);
  std::unique_ptr<VersionReply> reply = TakeReply<VersionReply>(context);
  if (context.errorType != kErrOk) {
    if (host_.CometMode() == 1) host_.ArmPollTimer(now);
    return;
  }
  if (host_.EngineState() != kStateInSync || !reply) {
    engine::WriteSyncLog(0, L"stat=%d, getVersion skip\r\n", host_.EngineState());
    return;
  }
  const uint32_t known = host_.KnownServerVersion();
  const uint32_t ver = static_cast<uint32_t>(reply->ver);
  const std::wstring serverTime = std::to_wstring(reply->server_time);
  // Any difference counts as a change, a lower number too. Version 0 is recorded but starts
  // nothing.
  if (ver == known) {
    engine::WriteSyncLog(engine::kLogCheckVer, L"[resp] getVersion %u, local %u, server_time:%s\r\n", ver, known,
                         serverTime);
  } else {
    engine::WriteSyncLog(0, L"[resp] getVersion %u, local %u, server_time %s\r\n", ver, known, serverTime);
    host_.SetKnownServerVersion(ver);
    if (ver != 0) {
      host_.ChangeState(kStateLoginOk);
      host_.RequestUserInfo(0);
    }
  }
  host_.OnServerTime(reply->server_time);
  if (host_.CometMode() == 1) host_.ArmPollTimer(now);
}

void CloudTree::OnGetBgsp(CmdContext& context) {
  std::unique_ptr<BgspReply> reply = TakeReply<BgspReply>(context);
  if (context.errorType != kErrOk) {
    host_.HandleSyncError(kErrLoginRefused, context.errorCode);
    return;
  }
  if (!reply) return;
  Clear();
  // A tree listed afresh is not on disk yet: the incremental pass that follows saves it
  // and compares even when nothing changed meanwhile.
  notSaved_ = true;
  storageVersion_ = reply->ver;
  bgsp_ = reply->bgsp;
  // The first position stays fixed for the whole listing, the second moves on with each page; at
  // the start they are the same.
  ReqGlobalNodes(host_.Commands(), bgsp_, bgsp_, L"", pageSize_);
}

void CloudTree::OnGlobalNodesPage(CmdContext& context) {
  std::unique_ptr<GlobalNodesReply> reply = TakeReply<GlobalNodesReply>(context);
  if (context.errorType != kErrOk) {
    host_.HandleSyncError(kErrLoginRefused, context.errorCode);
    return;
  }
  if (!reply) return;
  // Nodes are stored by id, so one that comes again on a later page replaces the earlier copy
  // instead of doubling it.
  for (auto& [nid, node] : reply->nodes) nodes_[nid] = node;
  host_.SetDisplayedNodeCount(nodes_.size());
  const uint32_t count = RequestCount(context);
  // A short page or one without a next position is the last. With a count of 2000, a page of 1999
  // ends the listing; a full page with a position asks for another, which may come back empty and
  // then ends it.
  if (reply->nodes.size() < count || reply->gsp.empty()) {
    engine::WriteSyncLog(0, L"version update %d -> %d\r\n", storageVersion_, reply->ver);
    firstVersion_ = 0;
    pageCounter_ = 0;
    entryCount_ = 0;
    incremental_.clear();
    // The pass starts from the position taken before the listing, so changes made on the server
    // while the pages came in are picked up.
    ReqIncrGlobal(host_.Commands(), bgsp_, L"", pageSize_);
    return;
  }
  ++pageCounter_;
  ReqGlobalNodes(host_.Commands(), bgsp_, reply->gsp, reply->spnid, count);
}

void CloudTree::OnIncrGlobal(CmdContext& context) {
  std::unique_ptr<IncrGlobalReply> reply = TakeReply<IncrGlobalReply>(context);
  if (context.errorType != kErrOk) {
    // The first bad position deletes the page file and starts over, which leads to a full listing
    // since there is nothing to load. The flag is set only for this code; a second occurrence goes
    // to the host as an error, so the restart cannot loop.
    if (context.errorCode == kCodeBadPosition && !g_discardedFor3203.exchange(true)) {
      engine::RemoveFile(path_);
      bgsp_.clear();
      ReqGetAllNodes();
    } else {
      host_.HandleSyncError(kErrLoginRefused, context.errorCode);
    }
    host_.CountStat(kEventIncrFailed, context.errorCode, host_.EngineState());
    return;
  }
  if (!reply) return;
  // Pages are merged into incremental_ alone, with nv as the version to compare. The tree stays as
  // it was if a later page fails.
  engine::MergeNewerNodes(incremental_, reply->nodes, [](const CloudNode& n) { return n.nv; });
  if (pageCounter_ == 0) firstVersion_ = reply->ver;
  entryCount_ += reply->retnum;
  const uint32_t count = RequestCount(context);
  // A negative count is raised to 0 before the cast: -1 would turn into 4294967295 and pass for a
  // full page.
  if (static_cast<uint32_t>(std::max(reply->retnum, 0)) >= count && !reply->gsp.empty()) {
    ++pageCounter_;
    ReqIncrGlobal(host_.Commands(), reply->gsp, reply->spnid, count);
    return;
  }
  engine::ApplyNodeChanges(
      nodes_, incremental_, [](const CloudNode& n) { return n.status; },
      [](const CloudNode& n) -> const std::wstring& { return n.name; });
  if (firstVersion_ != reply->ver) engine::WriteSyncLog(0, L"version update incr %d -> %d\r\n", firstVersion_, reply->ver);
  // The position moves only now, together with the changes it stands for; taking it earlier would
  // lose them if the pass broke off.
  bgsp_ = reply->gsp;
  // Worked out here because notSaved_ is reset further down, while the choice is still needed
  // after the tree has been handed over.
  const bool inSync = !notSaved_ && incremental_.empty();
  // A tree with changes is compared with the disk next, and the comparison builds the status
  // cache anew. An engine in sync that takes one (a duplicate search asks for the tree at any
  // time) is in sync no more, as when the version check finds a newer version: the client
  // takes an idle engine's cache to be complete, so the engine leaves idle before anyone is
  // handed the tree and comes back once the comparison has run.
  if (!inSync && host_.EngineState() == kStateInSync) host_.ChangeState(kStateLoginOk);
  host_.OnTreeReady(nodes_);
  engine::WriteSyncLog(0, L"Incr diff[serv Incr:%d]\r\n", static_cast<int>(incremental_.size()));
  // Nothing is written on this path. The file keeps its older position, from which a later start
  // can ask again.
  if (inSync) {
    engine::WriteSyncLog(0, L"[resp] Get Local Incr,counts[server:%d/local:%d] [ver:%d/%d]\r\n", reply->total,
                         static_cast<int>(nodes_.size()), reply->ver, firstVersion_);
    host_.ChangeState(kStateInSync);
    host_.ArmPollTimer(1);
  } else {
    ReqShareNames(host_.Commands(), host_.LoginText());
    notSaved_ = false;
    const uint32_t start = GetTickCount();
    if (SaveNodePages(bgsp_, nodes_, path_)) {
      engine::WriteSyncLog(0, L"[NodeStorage] save gsp:%s count:%d, cost %d ms\r\n", bgsp_,
                           static_cast<int>(nodes_.size()), static_cast<int>(GetTickCount() - start));
    } else {
      // After a failed save notSaved_ keeps the next pass from ending as in sync, so it saves and
      // compares again. The comparison below still runs, since the tree in memory is whole.
      bgsp_.clear();
      notSaved_ = true;
      engine::WriteSyncLog(0, L"[NodeStorage] save FAILED gsp:%s count:%d, cost %d ms\r\n", bgsp_,
                           static_cast<int>(nodes_.size()), static_cast<int>(GetTickCount() - start));
    }
    host_.CompareCloud(nodes_);
  }
  // Cleared last, because the choice of path and the log line above still read it.
  incremental_.clear();
}

// Parsing comes first because the handlers take their typed reply out of the context. False tells
// the caller that the command is not one of the tree's.
bool CloudTree::OnCommand(CmdContext& context) {
  ParseExtendedReply(host_.Commands(), context);
  switch (context.command) {
    case kCmdGetVersion: OnGetVersion(context); return true;
    case kCmdGetBgsp: OnGetBgsp(context); return true;
    case kCmdGlobalNodes: OnGlobalNodesPage(context); return true;
    case kCmdIncrGlobal: OnIncrGlobal(context); return true;
    default: return false;
  }
}

}  // namespace skyapi
