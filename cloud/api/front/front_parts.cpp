#include "engine/sync_log.h"
#include "front/front_parts.h"

#include "parts/node_paths.h"

#include <ctime>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "front/callback.h"
#include "front/folder_scan.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "front/time_util.h"
#include "front/view.h"
#include "request/cmd_context.h"
#include "request/command_table.h"
#include "request/fileop_requests.h"
#include "request/transfer_replies.h"
#include "transfer/transfer_task.h"
#include "win/time.h"

namespace skyapi {

FrontParts::FrontParts(CLocalStoreMgr& engine, EngineSettings& settings, CCache& cache, CViewInterface& view,
                       std::function<std::wstring(const std::wstring&)> localPath)
    : TransferParts(engine, settings),
      engine_(engine),
      cache_(cache),
      view_(view),
      localPath_(std::move(localPath)),
      settings_(settings) {}

void FrontParts::UploadOutside(const std::wstring& source, const std::wstring& localTarget,
                               const std::wstring& cloudPath) {
  OutUploadRecord request{source, cloudPath, 0, 0};
  // The target as the status cache knows it now: the re-check after a restart tells by it
  // whether the cloud's copy changed meanwhile.
  FileItemRecord known;
  if (cache_.GetItem(localTarget, known) && known.state != kItemWaitUp) {
    request.size = static_cast<uint64_t>(known.size);
    request.mtime = FileTimeToUnix(known.modified);
  }
  CloudNode item;
  item.serverPath = ChangeReplies::FromServerForm(cloudPath);
  item.name = GetFileName(localTarget);
  FileInfo info{};
  if (engine::GetFileInfo(source, info)) {
    item.size = info.size;
    item.mtime = static_cast<uint32_t>(info.lastWriteTime);
    item.ctime = static_cast<uint32_t>(info.creationTime);
  }
  cache_.AddMissingParents(localTarget);
  cache_.Update(localTarget, item, kItemWaitUp, true, false, true);
  // The folders on the way that the cloud does not hold yet, outermost first.
  auto parentOf = [](const std::wstring& path) {
    const size_t at = path.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
  };
  std::vector<std::wstring> missing;
  for (std::wstring folder = parentOf(item.serverPath); !folder.empty(); folder = parentOf(folder)) {
    if (FolderInCloud(folder)) break;
    missing.insert(missing.begin(), folder);
  }
  if (missing.empty()) {
    PushOutUploadRequest(request);
    return;
  }
  std::lock_guard<std::mutex> hold(foldersLock_);
  const std::wstring key = missing.back();
  auto [it, fresh] = jobs_.try_emplace(key);
  it->second.uploads.push_back(request);
  if (!fresh) return;
  it->second.folders = missing;
  SendNextFolder(key);
}

void FrontParts::PushOutUploadRequest(const OutUploadRecord& request) {
  {
    std::lock_guard<std::mutex> hold(outRequestLock_);
    outRequests_.push_back(request);
  }
  engine_.PostMessage(WM_TIMER_MSG);
}

namespace {

// Every name of the path may stand as one path component: the target stays in its folder.
bool StaysInItsFolder(const std::wstring& serverPath) {
  size_t start = 1;
  while (start <= serverPath.size()) {
    size_t end = serverPath.find(L'\\', start);
    if (end == std::wstring::npos) end = serverPath.size();
    if (!IsUsableNodeName(serverPath.substr(start, end - start))) return false;
    start = end + 1;
  }
  return serverPath.size() > 1;
}

}  // namespace

void FrontParts::StepOutUploads() {
  ResendLostFolders();
  bool waiting;
  {
    std::lock_guard<std::mutex> hold(outRequestLock_);
    waiting = !outRequests_.empty();
  }
  if (engine_.State() == kStateOk && waiting) engine_.ChangeState(kStateMonitor);
  OutUploadList& outs = OutUploads();
  if (engine_.State() == kStateMonitor) {
    std::vector<OutUploadRecord> requests;
    {
      std::lock_guard<std::mutex> hold(outRequestLock_);
      requests.swap(outRequests_);
    }
    for (const OutUploadRecord& request : requests) {
      const std::wstring serverPath = ChangeReplies::FromServerForm(request.destination);
      const std::wstring local = changes_.LocalPathOf(serverPath);
      if (!StaysInItsFolder(serverPath) || skyapi::IsTempOrReservedName(local) || !IsSyncedPlace(local)) {
        engine::WriteSyncLog(0, L"[out_upload] skip temp: %s\r\n", serverPath);
        continue;
      }
      ChangeEvent m;
      m.path = local;
      m.extra = request.source;
      m.action = kChangeMod;
      SyncEvent e = changes_.MakeEventFromMonitor(m);
      outs.Set(request);
      cache_.AddMissingParents(local);
      cache_.Update(local, e.item, kItemWaitUp, true, false, true);
      changes_.Events().push_back(e);
      engine::WriteSyncLog(0, L"[out_upload] [Queue:%u] [%s] %s\r\n", static_cast<uint32_t>(changes_.Events().size()),
                           L"new", e.item.serverPath);
    }
  }
  outs.Save(true);
}

void FrontParts::RecheckOutUploads() {
  OutUploadList& outs = OutUploads();
  for (const OutUploadRecord& entry : outs.Records()) {
    const std::wstring serverPath = ChangeReplies::FromServerForm(entry.destination);
    const std::wstring target = changes_.LocalPathOf(serverPath);
    if (!StaysInItsFolder(serverPath) || !IsSyncedPlace(target)) {
      engine::WriteSyncLog(0, L"[out_upload] skip, ignore %s\r\n", entry.source);
      outs.Remove(entry.destination);
      continue;
    }
    FileInfo source{};
    if (!engine::GetFileInfo(entry.source, source) || source.isDirectory) {
      engine::WriteSyncLog(0, L"[out_upload] skip, local no file %s\r\n", entry.source);
      outs.Remove(entry.destination);
      continue;
    }
    FileItemRecord cloud;
    if (!cache_.GetItem(target, cloud)) {
      engine::WriteSyncLog(0, L"[out_upload] %s -> %s\r\n", entry.source, entry.destination);
      PushOutUploadRequest(entry);
      continue;
    }
    const uint32_t cloudTime = FileTimeToUnix(cloud.modified);
    const uint64_t cloudSize = static_cast<uint64_t>(cloud.size);
    if (static_cast<uint32_t>(source.lastWriteTime) == cloudTime && source.size == cloudSize) {
      if (cloud.state == kItemNotDown || cloud.state == kItemSynced) {
        engine::WriteSyncLog(0, L"[out_upload] skip, file same %s\r\n", entry.source);
        outs.Remove(entry.destination);
      } else {
        // The earlier upload did not finish.
        engine::WriteSyncLog(0, L"[out_upload] %s -> %s\r\n", entry.source, entry.destination);
        PushOutUploadRequest(entry);
      }
    } else if (entry.mtime == cloudTime && entry.size == cloudSize) {
      engine::WriteSyncLog(0, L"[out_upload] overwrite %s -> %s\r\n", entry.source, entry.destination);
      PushOutUploadRequest(entry);
    } else {
      // Changed on the other side since it was accepted: both versions are kept.
      engine::WriteSyncLog(0, L"[out_upload] conflict %s -> %s\r\n", entry.source, entry.destination);
      OutUploadRecord aside = entry;
      aside.destination = ConflictBackupName(entry.destination, ConflictTime());
      PushOutUploadRequest(aside);
    }
  }
  outs.Save(true);
}

bool FrontParts::IsSyncedPlace(const std::wstring& local) {
  const std::wstring root = SyncRoot();
  return !root.empty() && IsUnderRoot(root, local) && !IsIgnoredName(local);
}

void FrontParts::RemoveOutUploadsUnder(const std::wstring& serverPath) {
  if (OutUploads().RemoveUnder(serverPath) != 0) OutUploads().Save(true);
}

bool FrontParts::FolderInCloud(const std::wstring& cloudFolder) {
  {
    std::lock_guard<std::mutex> hold(foldersLock_);
    if (madeFolders_.count(cloudFolder)) return true;
  }
  FileItemRecord record;
  return cache_.GetItem(localPath_(cloudFolder), record) && record.isFolder &&
         (record.state == kItemSynced || record.state == kItemNotDown);
}

// Under foldersLock_.
void FrontParts::SendNextFolder(const std::wstring& key) {
  FolderJob& job = jobs_[key];
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  const uint32_t sequence = ReqCreateDir(Commands(), job.folders[job.next], now, now, FILE_ATTRIBUTE_DIRECTORY);
  if (sequence != 0) creating_[sequence] = key;
}

// A folder's request can end with no reply to wait for: the end of a run cancels every
// request still running (as the cache folders are emptied), and a request the library could
// not start ends the same way. The uploads into the folder would wait for ever: the folder is
// asked for again (the service answers a folder it holds already as made), a few times, and
// then its uploads fail. On the engine's thread, whose step routes every finished reply
// before this runs: a request no longer held and still listed had none.
void FrontParts::ResendLostFolders() {
  std::vector<FolderJob> failed;
  {
    std::lock_guard<std::mutex> hold(foldersLock_);
    for (auto it = creating_.begin(); it != creating_.end();) {
      if (Commands().HoldsCommand(it->first)) {
        ++it;
        continue;
      }
      const std::wstring key = it->second;
      it = creating_.erase(it);
      FolderJob& job = jobs_[key];
      if (++job.lost <= kFolderResends) {
        engine::WriteSyncLog(0, L"[out_upload] folder %s asked again: its request ended unanswered\r\n",
                             job.folders[job.next]);
        SendNextFolder(key);  // listed under a new number, later in the map, and held
      } else {
        failed.push_back(std::move(job));
        jobs_.erase(key);
      }
    }
  }
  for (const FolderJob& job : failed) FailJob(job, kErrNetwork, 0);
}

void FrontParts::FailJob(const FolderJob& job, int type, int code) {
  for (const OutUploadRecord& request : job.uploads) {
    CloudNode item;
    item.serverPath = request.destination;
    const std::wstring local = localPath_(request.destination);
    cache_.Update(local, item, kItemError, true, false, true);
    cache_.SetError(local, code, type);
  }
}

void FrontParts::OnFileOperationReply(CmdContext* context) {
  if (!context) return;
  if (context->command == kCmdCreateDir && EndOutsideFolder(context)) return;
  ChangeReply r;
  r.command = context->command;
  r.taskId = context->sequence;
  r.result = context->errorType;
  r.errorCode = context->errorCode;
  r.transient = PassesByItself(context->errorType);
  r.errorText = context->errorMessage;
  r.srcName = context->commandParams.GetParam(L"src_name");
  r.newName = context->commandParams.GetParam(L"new_name");
  r.dest = context->commandParams.GetParam(L"dest");
  if (const auto* made = context->Reply<NodeVersionReply>()) {
    r.hasVersion = true;
    r.version = static_cast<uint32_t>(made->ver);
  }
  r.describe = context->Describe();
  r.resultText = context->GetResultText();
  replies_.Handle(std::move(r));
}

bool FrontParts::EndOutsideFolder(CmdContext* context) {
  FolderJob done;
  bool release = false, failed = false;
  {
    std::lock_guard<std::mutex> hold(foldersLock_);
    auto pending = creating_.find(context->sequence);
    if (pending == creating_.end()) return false;
    const std::wstring key = pending->second;
    creating_.erase(pending);
    FolderJob& job = jobs_[key];
    // A folder the service holds already is what was asked for.
    const bool exists = context->errorCode == kCodeNameExists;
    if (context->errorType != kErrOk && !exists) {
      failed = true;
    } else {
      const std::wstring folder = job.folders[job.next];
      madeFolders_.insert(folder);
      CloudNode item;
      item.serverPath = folder;
      item.isFolder = 1;
      cache_.Update(localPath_(folder), item, kItemNotDown, true, false, true);
      if (++job.next < job.folders.size()) {
        SendNextFolder(key);
        return true;
      }
      release = true;
    }
    done = job;
    jobs_.erase(key);
  }
  if (failed) FailJob(done, context->errorType, context->errorCode);
  if (release)
    for (const OutUploadRecord& request : done.uploads) PushOutUploadRequest(request);
  return true;
}

void FrontParts::ReportTaskEvent(int kind, const CloudNode& item, int event) {
  TransferParts::ReportTaskEvent(kind, item, event);
  // Group and safe-box transfers are told to the client by their own records only.
  if (!item.groupContext.empty() || kind == kTransferSafeBox) return;
  if (lists_ && counters_) RouteTaskRecord(*lists_, *counters_, EngineState() == kStateStop, item, event);
  engine_.MarkTaskListChanged();
  // The status record's transfer counts, percent and time left come from the engine's own
  // trackers: each running sync transfer is in the tracker of its direction until it ends.
  if (event < kEventDownloadAdded || event > kEventUploadProgress) return;
  ProgressTracker& tracker = event < kEventUploadAdded ? engine_.DownloadTracker() : engine_.UploadTracker();
  if (event == kEventDownloadEnded || event == kEventUploadEnded) {
    tracker.Remove(item.serverPath);
  } else {
    tracker.Set(item.serverPath, item.size, item.transferred, item.status);
  }
}

void FrontParts::SetTrackedState(bool download, const std::wstring& serverPath, int state) {
  if (lists_) (download ? lists_->download : lists_->upload).SetState(serverPath, state);
}

void FrontParts::SetTrackedPriority(bool download, const std::wstring& serverPath, int priority) {
  if (lists_) (download ? lists_->download : lists_->upload).SetPriority(serverPath, priority);
}

// ---- the change-event queue ----

void FrontParts::MovedAside(const std::wstring& fromLocal, const std::wstring& toLocal) {
  changes_.ExpectOwnMove(fromLocal, toLocal);
}

void FrontParts::ChangeEventStep() {
  // A sync run that ended since the last step: the short rest applies again.
  const uint32_t state = static_cast<uint32_t>(EngineState());
  if (state == kStateOk && lastState_ != kStateOk) changes_.ResetQueuedCount();
  lastState_ = state;
  if (LocalChangeQueue* monitor = monitor_.load()) changes_.ProcessMonitorEvents(*monitor);
}

std::wstring FrontParts::SyncRoot() { return engine_.GetSyncRoot().empty() ? settings_.syncRoot : engine_.GetSyncRoot(); }

bool FrontParts::CacheGet(const std::wstring& local, CloudNode& item, uint32_t& state, uint32_t& baseState) {
  FileItemRecord r;
  if (!cache_.GetItem(local, r)) return false;
  item = CloudNode{};
  item.serverPath = changes_.ServerPathOf(local);
  item.name = GetFileName(local);
  item.size = static_cast<uint64_t>(r.size);
  item.ctime = FileTimeToUnix(r.created);
  item.mtime = FileTimeToUnix(r.modified);
  item.attr = r.attributes;
  item.ver = static_cast<uint32_t>(r.version);
  item.hash = r.hash;
  item.isFolder = r.isFolder;
  state = r.state;
  baseState = r.firstState;
  return true;
}

void FrontParts::CacheSetState(const std::wstring& local, uint32_t state, bool withChildren) {
  cache_.ChangeStatus(local, state, !withChildren);
}

void FrontParts::CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t state) {
  cache_.Update(local, item, state, true, false, true);
}

int FrontParts::CacheRemove(const std::wstring& local) { return cache_.Delete(local, true); }
void FrontParts::CacheRename(const std::wstring& from, const std::wstring& to) { cache_.Rename(from, to); }
bool FrontParts::JournalGet(const std::wstring& serverPath, CloudNode& row) {
  return engine_.Journal().GetEntry(serverPath, row);
}
bool FrontParts::IsTempOrReservedName(const std::wstring& path) { return skyapi::IsTempOrReservedName(path); }

void FrontParts::CancelDownloadsUnder(const std::wstring& local) { CancelDownloadTasksUnder(local); }
void FrontParts::DeleteUploadTask(uint32_t taskId) { DropUploadTask(taskId); }
bool FrontParts::CanCancelUpload(const std::wstring& serverPath) { return UploadCancellable(serverPath); }

void FrontParts::RecordCancelledTask(const CloudNode& item) {
  // A cancelled upload ends like any other: it leaves the running list, and only one that
  // had got to 100 % counts among the finished tasks.
  ReportTaskEvent(kTransferSync, item, kEventUploadEnded);
}

void FrontParts::LoadFinishStats() {
  if (statsLoaded_ || !lists_ || !counters_ || !statsStore_.read || settings_.historyPath.empty()) return;
  statsLoaded_ = true;
  skyapi::LoadFinishStats(settings_.historyPath, lists_->finished, *counters_, statsStore_);
}

void FrontParts::SaveFinishStats() {
  if (!lists_ || !counters_ || !statsStore_.write || settings_.historyPath.empty()) return;
  skyapi::SaveFinishStats(settings_.historyPath, lists_->finished, *counters_, statsStore_);
}

void FrontParts::ResetFinishStats() {
  if (!lists_ || !counters_) return;
  if (!statsStore_.write || settings_.historyPath.empty()) {
    // No user yet: nothing is stored, the figures and the list still start over.
    *counters_ = FinishCounters{};
    lists_->finished.Reset();
    return;
  }
  skyapi::ResetFinishStats(settings_.historyPath, lists_->finished, *counters_, statsStore_);
}

void FrontParts::CancelOutUploads(const std::wstring& cloudPath) {
  {
    std::lock_guard<std::mutex> hold(cancelLock_);
    cancels_.push_back(cloudPath);
  }
  engine_.PostMessage(WM_TIMER_MSG);
}

void FrontParts::OutUploadCancelStep() {
  std::lock_guard<std::mutex> step(cancelStepLock_);
  std::vector<std::wstring> cancels;
  {
    std::lock_guard<std::mutex> hold(cancelLock_);
    cancels.swap(cancels_);
  }
  if (cancels.empty()) return;
  OutUploadList& list = OutUploads();
  const bool stopped = engine_.State() == kStateStop;
  for (const std::wstring& cancel : cancels) {
    const std::wstring serverPath = ChangeReplies::FromServerForm(cancel);
    const std::vector<OutUploadRecord> before = list.Records();
    const size_t removed = list.RemoveUnder(serverPath);
    if (removed != 0) {
      engine::WriteSyncLog(0, L"[out_upload] cancel %s %d items\r\n", serverPath, static_cast<int>(removed));
      // The targets leave the status cache; the folders around them stay.
      OutUploadRecord kept;
      for (const OutUploadRecord& record : before)
        if (!list.Get(record.destination, kept)) cache_.Delete(localPath_(record.destination), true);
    }
    // Queued and running uploads at or under the path end too.
    if (!stopped) {
      SyncEvent d;
      d.localPath = changes_.LocalPathOf(serverPath);
      d.item.serverPath = serverPath;
      changes_.CancelEventsUnder(d);
    }
  }
  list.Save(false);
}

void FrontParts::CompareAndChangeStep() {
  if (engine_.State() == kStateCheckOffline) {
    // Downloads the cloud compare queued get a moment to start before the folder is read.
    if (compareHost_.WorkPending() && GetTickCount() - engine_.StateEnteredTick() < kOfflineSettleMs) return;
    compareHost_.SetWorkPending(false);
    LetTheWorkerDriveDuringThePass();
    if (!OfflineCompare(compareHost_).Run()) return;
    engine_.ChangeState(kStateMonitor);
    RecheckOutUploads();
  }
  StepOutUploads();
  ForgetDiskWaits();  // also when the queue emptied by other means, or the run ends
  const uint32_t state = engine_.State();
  if (state != kStateMonitor && state != kStateOk) return;
  MaintainUploadTasks();
  // A run ends only without an error that waits for the user (space full, a refused
  // activation, ...): until the user mends it the engine stays at work and shows it. An
  // error that passes by itself does not hold the run; reaching "ok" clears it.
  if (changes_.Events().empty() && RunningTasks() == 0 && !engine_.ErrorHoldsSync()) {
    EndSyncRun();
    return;
  }
  // Something is pending: the run goes on until the queued changes and transfers have ended.
  engine_.BeginBusyPass();
  todo_.RunEvents(QueueSettings(), TodoSettings{settings_.diskBusySpeedMb, settings_.diskBusyBigFileMb});
  ForgetDiskWaits();
}

void FrontParts::ShowWaitingForDisk(const SyncEvent& e) {
  if (!lists_) return;
  // Listed like an upload that has not begun, in the state that tells why it waits; the
  // upload's own progress takes the row over once it begins.
  CloudNode row = e.item;
  row.status = kItemWaitUp;
  row.started = 0;
  row.priority = e.priority;
  if (diskWaitRows_.insert(row.serverPath).second || !lists_->upload.HasInState(row.serverPath, kItemWaitUp)) {
    lists_->upload.Update(row);
    engine_.MarkTaskListChanged();
  }
}

void FrontParts::ForgetDiskWaits() {
  for (auto it = diskWaitRows_.begin(); it != diskWaitRows_.end();) {
    const EventQueue::Queue& events = changes_.Events();
    const bool held = std::any_of(events.begin(), events.end(), [&](const SyncEvent& e) {
      return e.WaitsForDisk() && SameIgnoringAsciiCase(e.item.serverPath, *it);
    });
    if (held) {
      ++it;
      continue;
    }
    if (lists_ && lists_->upload.RemoveInState(*it, kItemWaitUp)) engine_.MarkTaskListChanged();
    it = diskWaitRows_.erase(it);
  }
}

bool FrontParts::PutQueuedUploadFirst(const std::wstring& localPath) {
  for (SyncEvent& e : changes_.Events()) {
    if (e.Running() || e.kind != kChangeMod || e.item.isFolder || !SameIgnoringAsciiCase(e.localPath, localPath))
      continue;
    e.priority = 1;
    // A change resting before its next try (the busy disk held it) is tried at once.
    const uint32_t now = GetTickCount();
    if (static_cast<int32_t>(e.tick - now) > 0) e.tick = now - static_cast<uint32_t>(settings_.changeExecuteDelay);
    SetTrackedPriority(false, e.item.serverPath, e.priority);
    engine_.PostMessage(WM_TIMER_MSG);
    return true;
  }
  return false;
}

EventQueueSettings FrontParts::QueueSettings() {
  EventQueueSettings queue;
  queue.delayMs = settings_.changeExecuteDelay;
  queue.delayMinMs = settings_.changeExecuteDelayMin;
  queue.delayMinCount = settings_.changeExecuteDelayMinCount;
  queue.maxUploadIoMb = settings_.maxUploadIoMb;
  queue.maxUploadReq = settings_.maxUploadReq;
  // The user's choice of parallel uploads (0 to 20, 0 = automatic) and upload speed limit.
  queue.tasksUp = static_cast<uint32_t>(std::clamp<int64_t>(settings_.user.Get(L"tasks_up"), 0, 20));
  queue.speedLimitUp = static_cast<uint32_t>(std::max<int64_t>(0, settings_.user.Get(L"speed_limit_up")));
  return queue;
}

void FrontParts::EndSyncRun() {
  // A sign-in whose journal is already up to date goes from login_ok straight to ok: no run
  // took place, but the client still hears once that the engine is idle (it waits for that).
  const bool signedInUpToDate = engine_.State() == kStateOk && engine_.PrevState() == kStateLoginOk;
  engine_.ChangeState(kStateOk);
  if (signedInUpToDate) {
    engine_.NotifyClientText(CLOUDMSG_IDLE);
    return;
  }
  // The end-of-run work runs once per entry into ok.
  if (!engine_.IsNewlyOk()) return;
  view_.PostClearView(0);  // every folder view reloads
  engine_.DownloadTracker().Reset();
  engine_.UploadTracker().Reset();
  engine_.NotifyFastUploadStats();
  SaveFinishStats();
  // Every out-upload of the run has ended: stored ones left the list already, failed ones
  // are not taken up again.
  OutUploadList& outs = OutUploads();
  for (const OutUploadRecord& record : outs.Records()) outs.Remove(record.destination);
  outs.Save(false);
  engine_.NotifyClientText(CLOUDMSG_IDLE);
}

void FrontParts::UploadEnded(const CloudNode& item, const std::wstring& source) {
  EventQueue::Queue& events = changes_.Events();
  auto it = std::find_if(events.begin(), events.end(), [&](const SyncEvent& e) {
    return SameIgnoringAsciiCase(e.item.serverPath, item.serverPath);
  });
  if (it == events.end() || it->execType != kExecUpload) return;
  it->taskId = 0;
  // A vanished source is dropped by the next attempt.
  if (engine::PathExists(source)) it->tick = GetTickCount() + TodoDriver::kRetryMs;
}

void FrontParts::DownloadAndCompareStep() {
  OutUploadCancelStep();
  AskFailedDownloadsAgain();
  DownloadPass(compareHost_).Run();  // the client's download and cancel requests
  TransferParts::DownloadAndCompareStep();
}

void FrontParts::RetryDownloadLater(const std::wstring& serverPath, const std::wstring& localPath) {
  DownloadRetry& retry = downloadRetries_[serverPath];
  retry.localPath = localPath;
  ++retry.failures;
  retry.failedTick = GetTickCount();
  retry.waiting = true;
}

void FrontParts::ForgetRequestedDownload(const std::wstring& serverPath) { downloadRetries_.erase(serverPath); }

void FrontParts::ForgetDownloadRetriesUnder(const std::wstring& localPath) {
  for (auto it = downloadRetries_.begin(); it != downloadRetries_.end();)
    it = IsUnderRoot(localPath, it->second.localPath) ? downloadRetries_.erase(it) : std::next(it);
}

// Only in "ok": a request made while local changes go up would cancel their transfers, and
// a pass in progress decides the file again itself. A path the status cache no longer holds
// has left the cloud under that name (a compare that followed a rename, move or delete made
// elsewhere rebuilt the cache without it) or belongs to a signed-out user: it is not asked
// for, so that no copy comes back under an old name.
void FrontParts::AskFailedDownloadsAgain() {
  if (downloadRetries_.empty() || engine_.State() != kStateOk) return;
  const uint32_t now = GetTickCount();
  for (auto it = downloadRetries_.begin(); it != downloadRetries_.end();) {
    const auto& [serverPath, retry] = *it;
    if (!retry.waiting || now - retry.failedTick < CLocalStoreMgr::TransientRetryDelay(retry.failures - 1)) {
      ++it;
      continue;
    }
    FileItemRecord row;
    if (!cache_.GetItem(retry.localPath, row)) {
      engine::WriteSyncLog(0, L"[download] not again after error, gone %s\r\n", serverPath);
      it = downloadRetries_.erase(it);
      continue;
    }
    engine::WriteSyncLog(0, L"[download] again after error, retry %u %s\r\n", retry.failures, serverPath);
    it->second.waiting = false;
    compareHost_.AskDownloadAgain(retry.localPath);
    ++it;
  }
}

void FrontParts::DropViews() { view_.PostClearView(0); }

void FrontParts::ClearUserViews() {
  // The failed downloads of the user who signed out are not asked for in another's folder.
  downloadRetries_.clear();
  cache_.ClearAll();
  view_.PostClearView(1);
}

void FrontParts::CacheUpdate(const std::wstring& path, const CloudNode& item, int state) {
  cache_.Update(path, item, static_cast<uint32_t>(state), true, false, true);
}

void FrontParts::CacheProgress(const CloudNode& item, uint64_t bytes, int state) {
  cache_.UpdateProgress(item, static_cast<int64_t>(bytes), static_cast<uint32_t>(state));
}

void FrontParts::CacheSetError(const std::wstring& path, int kind, int code) { cache_.SetError(path, code, kind); }

void FrontParts::CacheDelete(const std::wstring& path) { cache_.Delete(path, true); }

void FrontParts::NotifyViews(const std::wstring& path, const CloudNode& item, int state, int percent) {
  FileItemRecord record;
  MakeFileItemRecord(record, path, item);
  record.state = static_cast<uint32_t>(state);
  record.progress = percent;
  view_.PostItemChange(record, 0);
}

void FrontParts::OnTransferFinished(CSyncFile* task, int type, int code, const std::wstring& text) {
  const bool upload = !task->IsDownload();
  CloudNode item = task->GetItem();
  TransferParts::OnTransferFinished(task, type, code, text);
  if (!upload) {
    // A download into a folder outside the mirror marked the mirror's item as downloading;
    // when it ends, the item is again what the mirror holds: synced where its file is there,
    // else one the cloud alone holds.
    const std::wstring mirror = localPath_(item.serverPath);
    if (mirror.empty() || task->GetLocalFile() == mirror) return;
    // The mirror's item may never change (the cloud alone holds it, or it was in sync), so
    // the client would wait for it for ever: it hears that the download asked for is done.
    if (type == kErrOk) {
      FileItemRecord done;
      MakeFileItemRecord(done, mirror, item);
      done.downloadDone = 1;
      view_.PostItemChange(done, 0);
    }
    FileItemRecord record;
    if (!cache_.GetItem(mirror, record) || record.state != kItemDownloading) return;
    cache_.Update(mirror, item, engine::PathExists(mirror) ? kItemSynced : kItemNotDown, true, false, true);
    return;
  }
  // An upload from outside the sync folder: the file now lies in the cloud only.
  const std::wstring target = localPath_(item.serverPath);
  if (engine::PathExists(target)) return;
  if (type == kErrOk) {
    item.transferred = item.size;
    item.ver = task->GetNewVersion();  // the version the service stored: the file can come down
    cache_.Update(target, item, kItemNotDown, true, false, true);
  } else {
    cache_.Update(target, item, kItemError, true, false, true);
    cache_.SetError(target, code, type);
  }
}

void FrontParts::FindDuplicates(const std::wstring& folders) {
  duplicates_.SetScope(folders);
  const ErrorSlot& critical = engine_.CriticalErr();
  if (RunningTasks() != 0 || !critical.text.empty() || critical.kind != 0) {
    duplicates_.ReportError();
    return;
  }
  engine::WriteSyncLog(0, L"[FindDuplicateFile] Request GetAllNodes\r\n");
  duplicates_.MarkRequested();
  RequestCloudTree();
  duplicates_.ReportProgress(1, std::wstring());
}

void FrontParts::OnTreeReady(NodeMap& nodes) {
  if (!duplicates_.Requested()) return;
  // The search gets a copy with every node's server path built: it drops the nodes it
  // cannot place, and the tree's own map is saved and compared with the disk right after
  // (searching in it emptied the saved tree and the status cache).
  NodeMap placed = nodes;
  for (auto it = placed.begin(); it != placed.end(); ++it)
    if (it->second.serverPath.empty() && !BuildServerPath(placed, it)) it->second.serverPath.clear();
  duplicates_.Filter(
      placed, [this] { return IsStopEvent(); }, [](const std::wstring& path) { return skyapi::IsTempOrReservedName(path); });
}

void FrontParts::LetTheWorkerDriveDuringThePass() { Commands().HandBackFirstLibrary(); }

void FrontParts::CompareCloud(NodeMap& nodes) {
  LetTheWorkerDriveDuringThePass();
  CloudCompare compare(compareHost_);
  compare.Run(nodes);
}

}  // namespace skyapi

namespace skyapi {

void FrontParts::CollectTaskDump(std::vector<TaskDumpEntry>& changes, uint32_t& downloads, uint32_t& uploads) {
  for (const SyncEvent& e : changes_.Events()) changes.push_back({e.taskId, e.kind, e.tick, e.item.name});
  downloads = static_cast<uint32_t>(std::max(0, RunningDownloadCount()));
  uploads = static_cast<uint32_t>(std::max(0, RunningUploadCount()));
}

}  // namespace skyapi

namespace skyapi {

void FrontParts::MarkShared(const std::wstring& cloudPath) { cache_.SetShareFlag(cloudPath, 1); }

// ---- the todo driver's host ----

bool FrontParts::MonitorHasData() {
  LocalChangeQueue* monitor = monitor_.load();
  return monitor && monitor->Size() != 0;
}

bool FrontParts::ReadLocalFile(const std::wstring& path, LocalFileFacts& facts) {
  FileInfo info{};
  if (!engine::GetFileInfo(path, info)) return false;
  facts.isFolder = info.isDirectory;
  facts.size = info.isDirectory ? 0 : info.size;
  facts.ctime = info.creationTime > 0 ? static_cast<uint32_t>(info.creationTime) : 0;
  facts.mtime = info.lastWriteTime > 0 ? static_cast<uint32_t>(info.lastWriteTime) : 0;
  facts.attr = info.attributes;
  return true;
}

bool FrontParts::PathExists(const std::wstring& path) { return engine::PathExists(path); }
bool FrontParts::CanOpenForUpload(const std::wstring& path) { return engine_.IsFileReady(path); }
uint64_t FrontParts::MaxFileSize() { return engine_.MaxFileSize(); }
uint32_t FrontParts::DiskBusyBytesPerSecond() { return engine_.DiskBusyBytesPerSecond(); }

void FrontParts::ReportSyncError(int kind, int code, const std::wstring& text) {
  engine_.HandleSyncError(static_cast<uint32_t>(kind), static_cast<uint32_t>(code), text, nullptr);
}

uint32_t FrontParts::SendCreateDir(const std::wstring& serverPath, uint32_t fctime, uint32_t fmtime, uint32_t attr) {
  return ReqCreateDir(Commands(), serverPath, fctime, fmtime, attr);
}
uint32_t FrontParts::SendDelete(const std::wstring& serverPath, bool folder) {
  return ReqDelete(Commands(), serverPath, folder);
}
uint32_t FrontParts::SendRename(const std::wstring& source, const std::wstring& newPath, bool folder) {
  return ReqRename(Commands(), source, newPath, folder);
}
uint32_t FrontParts::SendMove(const std::wstring& source, const std::wstring& newPath, bool folder) {
  return ReqMove(Commands(), source, newPath, folder);
}

uint32_t FrontParts::StartUpload(const SyncEvent& e, const std::wstring& source) {
  CloudNode item = e.item;
  item.priority = e.priority;
  if (!e.sourcePath.empty()) return StartUploadNow(source, item);
  // A file of the sync folder replaces only the cloud version it was made from.
  CloudNode row;
  const std::wstring base = engine_.Journal().GetEntry(item.serverPath, row) && !row.isFolder ? row.hash : std::wstring();
  return StartUploadNow(source, item, &base);
}

bool FrontParts::CacheLookup(const std::wstring& local, CloudNode& item, uint32_t& state) {
  uint32_t base = 0;
  return CacheGet(local, item, state, base);
}

void FrontParts::CacheChangeStatus(const std::wstring& local, uint32_t state) {
  cache_.ChangeStatus(local, state, true);
}

bool FrontParts::FindRunningChange(uint32_t sequence, RunningChange& change) {
  for (const SyncEvent& e : changes_.Events())
    if (e.taskId == sequence && e.execType == kExecUpload) {
      change.path = e.localPath;
      change.sourcePath = e.sourcePath;
      return true;
    }
  return false;
}

void FrontParts::RemoveRunningChange(uint32_t sequence) {
  changes_.Events().remove_if([&](const SyncEvent& e) { return e.taskId == sequence && e.execType == kExecUpload; });
}

// ---- the change replies' host ----

void FrontParts::JournalSave(const CloudNode& row) { engine_.Journal().SaveEntry(row); }
void FrontParts::JournalDelete(const std::wstring& serverPath) { engine_.Journal().DeleteEntry(serverPath); }

std::vector<std::wstring> FrontParts::JournalListBelow(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  if (folder.size() > 1) engine_.Journal().ListPaths(paths, folder);
  return paths;
}

int FrontParts::CacheSharedFlag(const std::wstring& local) {
  FileItemRecord record;
  return cache_.GetItem(local, record) ? record.shared : -1;
}

void FrontParts::CacheSetSharedFlag(const std::wstring& local, int flag) {
  cache_.SetShareFlag(local, static_cast<uint8_t>(flag));
}

std::vector<std::wstring> FrontParts::ListFolder(const std::wstring& local) {
  std::vector<CloudNode> found;
  ScanFolderToList(found, local, local);
  std::vector<std::wstring> out;
  out.reserve(found.size());
  for (CloudNode& item : found) out.push_back(std::move(item.serverPath));
  return out;
}

void FrontParts::PushMonitorEvent(const std::wstring& local, uint32_t kind) {
  LocalChangeQueue* monitor = monitor_.load();
  if (!monitor) return;
  ChangeEvent change;
  change.path = local;
  change.action = kind;
  monitor->Push(change);
}

void FrontParts::QueueViewRefresh(const std::wstring& local) { view_.PostNotifyParent(local); }
void FrontParts::NotifyStatus() { engine_.NotifyClientText(CLOUDMSG_STATUS); }
void FrontParts::WakeEngine() { engine_.PostMessage(WM_TIMER_MSG); }

}  // namespace skyapi
