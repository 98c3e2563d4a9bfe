#include "engine/sync_log.h"
#include "front/front_parts.h"

#include <ctime>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "front/callback.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "front/time_util.h"
#include "front/view.h"
#include "request/cmd_context.h"
#include "request/command_table.h"
#include "request/fileop_requests.h"
#include "transfer/transfer_task.h"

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
  CloudNode item;
  item.serverPath = cloudPath;
  for (wchar_t& c : item.serverPath)
    if (c == L'/') c = L'\\';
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
    QueueOutsideUpload(source, cloudPath);
    return;
  }
  std::lock_guard<std::mutex> hold(foldersLock_);
  const std::wstring key = missing.back();
  auto [it, fresh] = jobs_.try_emplace(key);
  it->second.uploads.emplace_back(source, cloudPath);
  if (!fresh) return;
  it->second.folders = missing;
  SendNextFolder(key);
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

void FrontParts::FailJob(const FolderJob& job, int type, int code) {
  for (const auto& [source, cloudPath] : job.uploads) {
    CloudNode item;
    item.serverPath = cloudPath;
    const std::wstring local = localPath_(cloudPath);
    cache_.Update(local, item, kItemError, true, false, true);
    cache_.SetError(local, code, type);
  }
}

void FrontParts::OnFileOperationReply(CmdContext* context) {
  if (!context || EndChangeRequest(context) || context->command != kCmdCreateDir) return;
  FolderJob done;
  bool release = false, failed = false;
  {
    std::lock_guard<std::mutex> hold(foldersLock_);
    auto pending = creating_.find(context->sequence);
    if (pending == creating_.end()) return;
    const std::wstring key = pending->second;
    creating_.erase(pending);
    FolderJob& job = jobs_[key];
    if (context->errorType != kErrOk) {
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
        return;
      }
      release = true;
    }
    done = job;
    jobs_.erase(key);
  }
  if (failed) FailJob(done, context->errorType, context->errorCode);
  if (release)
    for (const auto& [source, cloudPath] : done.uploads) QueueOutsideUpload(source, cloudPath);
}

void FrontParts::ReportTaskEvent(int kind, const CloudNode& item, int event) {
  TransferParts::ReportTaskEvent(kind, item, event);
  // Group and safe-box transfers are told to the client by their own records only.
  if (!item.groupContext.empty() || kind == kTransferSafeBox) return;
  if (lists_ && counters_) RouteTaskRecord(*lists_, *counters_, EngineState() == kStateStop, item, event);
}

// ---- the change-event queue ----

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
  // Counted as a finished task, as the lists record an upload that ended.
  if (!lists_ || !counters_) return;
  ++counters_->finished;
  lists_->finished.AddOrMoveToEnd(item);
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
  for (const std::wstring& cancel : cancels) {
    const std::wstring prefix = LowerKey(cancel) + L"/";
    for (const OutUploadRecord& record : list.Records()) {
      const std::wstring key = LowerKey(record.destination);
      if (cancel == L"/" || key + L"/" == prefix || key.compare(0, prefix.size(), prefix) == 0) {
        list.Remove(record.destination);
        cache_.Delete(localPath_(record.destination), true);
      }
    }
  }
  list.Save(false);
}

void FrontParts::CompareAndChangeStep() {
  const uint32_t state = engine_.State();
  if (state == kStateCheckOffline) {
    if (OfflineCompare(compareHost_).Run()) engine_.ChangeState(kStateMonitor);
    return;
  }
  if (state != kStateMonitor && state != kStateOk) return;
  if (!changes_.Events().empty()) {
    // Queued local changes: the run goes on until their requests and uploads have ended.
    if (state == kStateOk) engine_.ChangeState(kStateMonitor);
    EventQueueSettings queue;
    queue.delayMs = settings_.changeExecuteDelay;
    queue.delayMinMs = settings_.changeExecuteDelayMin;
    queue.delayMinCount = settings_.changeExecuteDelayMinCount;
    queue.maxUploadIoMb = settings_.maxUploadIoMb;
    queue.maxUploadReq = settings_.maxUploadReq;
    todo_.RunEvents(queue, TodoSettings{settings_.diskBusySpeedMb, settings_.diskBusyBigFileMb});
    return;
  }
  if (state != kStateMonitor || RunningTasks() != 0) return;
  engine_.ChangeState(kStateOk);
  engine_.NotifyFastUploadStats();
  engine_.NotifyClientText(CLOUDMSG_IDLE);
}

void FrontParts::DownloadAndCompareStep() {
  OutUploadCancelStep();
  DownloadPass(compareHost_).Run();  // the client's download and cancel requests
  TransferParts::DownloadAndCompareStep();
}

void FrontParts::DropViews() { view_.PostClearView(0); }

void FrontParts::ClearUserViews() {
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
  if (!upload) return;
  // An upload from outside the sync folder: the file now lies in the cloud only.
  const std::wstring target = localPath_(item.serverPath);
  if (engine::PathExists(target)) return;
  if (type == kErrOk) {
    item.transferred = item.size;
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
  duplicates_.Filter(
      nodes, [this] { return IsStopEvent(); }, [](const std::wstring& path) { return skyapi::IsTempOrReservedName(path); });
}

void FrontParts::CompareCloud(NodeMap& nodes) {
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

uint32_t FrontParts::SendCreateDir(const std::wstring& serverPath, uint32_t ctime, uint32_t mtime, uint32_t attr) {
  return ReqCreateDir(Commands(), serverPath, ctime, mtime, attr);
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
  return StartUploadNow(source, item);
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

bool FrontParts::EndChangeRequest(CmdContext* context) {
  EventQueue::Queue& events = changes_.Events();
  auto it = std::find_if(events.begin(), events.end(), [&](const SyncEvent& e) {
    return e.taskId == context->sequence && e.execType != kExecUpload;
  });
  if (it == events.end()) return false;
  SyncEvent& e = *it;
  CSyncDB& journal = engine_.Journal();
  if (context->errorType != kErrOk) {
    engine::WriteSyncLog(0, L"[resp] change request failed %d/%d %s\r\n", context->errorType, context->errorCode,
                         e.item.serverPath);
    cache_.Update(e.localPath, e.item, kItemError, true, false, true);
    cache_.SetError(e.localPath, context->errorCode, context->errorType);
  } else if (e.execType == kExecCreateDir) {
    e.item.isFolder = 1;
    // The folder now exists on the service; the reply carries no version, the next cloud
    // compare brings the real one. A version keeps the folder from being made again for
    // each file queued below it.
    if (e.item.ver == 0) e.item.ver = 1;
    journal.SaveEntry(e.item);
    cache_.Update(e.localPath, e.item, kItemSynced, true, false, true);
  } else if (e.execType == kExecDelete) {
    journal.DeleteEntry(e.item.serverPath);
  } else if (e.execType == kExecRename) {
    CloudNode row;
    if (journal.GetEntry(e.oldServerPath, row)) {
      journal.DeleteEntry(e.oldServerPath);
      const std::wstring moved = e.localPath;
      row.serverPath = e.item.serverPath;
      row.name = e.item.name;
      journal.SaveEntry(row);
      cache_.Update(moved, row, kItemSynced, true, false, true);
    }
  }
  events.erase(it);
  engine_.PostMessage(WM_TIMER_MSG);
  return true;
}

}  // namespace skyapi
