// The engine's transfer queues, transfer completion and the conflict rules (see
// transfer_queue.h).
#include "sync/transfer/transfer_queue.h"

#include <algorithm>
#include <cwctype>
#include <dirent.h>

#include "engine/file_system.h"
#include "engine/service_errors.h"
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

namespace {

// The change event's exec type of an upload.
constexpr int32_t kExecTypeUpload = 4;
// Moving an event's tick this far back ends every rest it could still have before its try.
constexpr uint32_t kRestsOverMs = 60000;
constexpr const wchar_t* kPriorityDone = L"您刚才优先上传的文件已上传完成。";
constexpr const wchar_t* kBackupStamp = L"(冲突时的文件备份";
constexpr size_t kBackupStampLength = 9;    // the stamp's fixed prefix
constexpr size_t kBackupDateLength = 19;    // "yyyy-mm-dd hh-mm-ss"
// 9 for the prefix, 19 for the date and 1 for the closing bracket: a backup name is exactly this
// much longer than the name of its file.
constexpr size_t kBackupExtraLength = 29;   // prefix, date and ")"

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring Slashes(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

std::wstring FileNameOf(const std::wstring& path) { return GetFileNamePart(path); }

// The trailing separator stays, so that a file name can be appended directly. A bare name gives an
// empty folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L"/\\");
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

}  // namespace

TransferQueues::TransferQueues(TransferEnvironment environment) : env_(std::move(environment)) {}

TransferQueues::~TransferQueues() { Clear(); }

std::wstring TransferQueues::SyncFolder() { return syncFolder.empty() ? Settings().SyncFolder() : syncFolder; }

// Joins the sync folder and a server path with exactly one slash between them: "/home/u/Sync/" and
// "\docs\a.txt" give "/home/u/Sync/docs/a.txt".
std::wstring TransferQueues::LocalPathOf(const std::wstring& serverPath) const {
  std::wstring folder = syncFolder.empty() ? Settings().SyncFolder() : syncFolder;
  while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  std::wstring rest = Slashes(serverPath);
  if (rest.empty() || rest.front() != L'/') rest.insert(rest.begin(), L'/');
  return folder + rest;
}

std::wstring TransferQueues::CacheFilesDir() { return LocalPathOf(L"\\.Vexacache\\files"); }

// Every hook of the environment may be unset; these wrappers then answer with a neutral value,
// here 0 as the sequence number.
uint32_t TransferQueues::SendCommand(SendRequest request) { return env_.send ? env_.send(std::move(request)) : 0; }
bool TransferQueues::IsStopEvent() { return env_.stop && env_.stop(); }
engine::BlockCoding TransferQueues::Coding() { return env_.coding ? env_.coding() : engine::BlockCoding{}; }
int TransferQueues::UploadSpeedKb() { return env_.uploadSpeedKb ? env_.uploadSpeedKb() : 0; }
int TransferQueues::DnsCross() { return env_.dnsCross ? env_.dnsCross() : 0; }
void TransferQueues::SendStatusTick() {
  if (env_.statusTick) env_.statusTick();
}

// bytesSinceSave and pendingHaveCount are what PendingSavedTime works from until the next save
// clears them, so they have to grow along with the lasting figures.
void TransferQueues::CountInstantUpload(uint64_t bytes) {
  CSyncSettings& settings = Settings();
  settings.finishTaskHaveCount.fetch_add(1);
  settings.finishTaskHaveSize.fetch_add(static_cast<int64_t>(bytes));
  settings.bytesSinceSave.fetch_add(static_cast<int64_t>(bytes));
  ++pendingHaveCount;
}

// Keeps the client's progress lists in step with the queues. The task queues themselves are not
// touched here.
void TransferQueues::RouteTaskUpdate(const ProgressItem& item, int32_t updateType) {
  switch (updateType) {
    case kTaskDownloadAdded: downloadList.Add(item); break;
    case kTaskDownloadProgress: downloadList.Update(item); break;
    case kTaskDownloadRemoved:
    case kTaskUploadRemoved:
      // Once stopped, a removal is ignored and the item stays listed, so it does not count as
      // finished either.
      if (env_.stopped && env_.stopped()) break;
      (updateType == kTaskDownloadRemoved ? downloadList : uploadList).Remove(item);
      // Only an item that reached 100 percent moves to the finished list; a cancelled one just
      // disappears.
      if (item.percent == 100) AddFinishedTask(item);
      break;
    case kTaskUploadAdded: uploadList.Add(item); break;
    case kTaskUploadProgress: uploadList.Update(item); break;
    default: break;
  }
}

// ================================================================ queues

CSyncDownloadFile* TransferQueues::AddDownload(const SyncFileRecord& record) {
  // The queue owns the task. The returned pointer is good until the task ends, is cancelled or is
  // set up anew by FastDown.
  downloads_.push_back(std::make_unique<CSyncDownloadFile>(*this, record));
  return downloads_.back().get();
}

CSyncUploadFile* TransferQueues::AddUpload(const SyncFileRecord& record, const SyncEvent* event) {
  uploads_.push_back(std::make_unique<CSyncUploadFile>(*this, record));
  CSyncUploadFile* task = uploads_.back().get();
  // The event is only borrowed and later recognised by its address, so it must stay in the same
  // list node while the entry exists.
  if (event) uploadEvents_[task] = event;
  RouteTaskUpdate(task->Progress(), kTaskUploadAdded);
  return task;
}

int TransferQueues::RunningDownloadCount() const {
  int running = 0;
  for (const auto& task : downloads_) running += task->IsNotStarted() ? 0 : 1;
  return running;
}

int TransferQueues::RunningUploadCount() const {
  int running = 0;
  for (const auto& task : uploads_) running += task->IsNotStarted() ? 0 : 1;
  return running;
}

void TransferQueues::ScheduleDownloads() {
  // A task that ends inside its start schedules again from its end: the outer pass goes on.
  if (scheduling_) return;
  scheduling_ = true;
  ScheduleDownloadsOnce();
  scheduling_ = false;
}

void TransferQueues::ScheduleDownloadsOnce() {
  // Counted afresh from the tasks, because other paths such as FastDown replace tasks without
  // adjusting the counter.
  runningDownloads_ = RunningDownloadCount();
  // At least one slot, so a limit of 0 in the settings does not stop the queue for good.
  const int most = std::max(Settings().Tuning().maxDownloadReq, 1);
  for (int pass = 0; pass < 2; ++pass) {
    // Priority tasks first, then the others in queue order. A task may end inside its
    // start (OnTransferDone erases it), so each start looks the queue up afresh.
    for (;;) {
      // Checked before every start, since each one takes a slot and the stop may come in between.
      if (runningDownloads_ >= most || IsStopEvent()) return;
      CSyncDownloadFile* next = nullptr;
      for (const auto& task : downloads_)
        if (task->IsNotStarted() && !task->HasEnded() && (pass == 1 || task->IsPriority())) {
          next = task.get();
          break;
        }
      // Ends only the current pass: after the priority tasks come the ordinary ones, and after
      // those the method is done.
      if (!next) break;
      // A copy, because the task may be destroyed while it reports its end below.
      const SyncFileRecord record = next->Record();
      // An empty file is made here, and a copy of a journaled file of the same content put in
      // place, without a download: each ends as a successful one, an empty file that could not
      // be made as a disk error of a download.
      const bool empty = record.size == 0;
      if (empty || CopyFromSameHash(record)) {
        const bool made = !empty || MakeEmptyFile(record);
        if (made) AddFinishedFile(LocalPathOf(record.serverPath), record);
        // The slot is taken even though nothing is downloaded, because OnTransferDone gives one
        // back for each download that ends.
        ++runningDownloads_;
        next->ReportEnd(made ? kErrOk : kErrFileUsing, 0, L"");
        continue;
      }
      ++runningDownloads_;
      // The task may already be gone when this returns, so next must not be used again in this
      // round.
      next->Start();
    }
  }
}

// Clears out failed tasks first, then fills the free slots, priority tasks ahead of the others.
void TransferQueues::ScheduleUploads() {
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if ((*it)->Failed()) {
      engine::WriteSyncLog(0, L"[upload][%u] Del DirtyTask\r\n", (*it)->Number());
      if (env_.status) env_.status->SetFileStatus((*it)->GetLocalPath(), kItemErr, 0);
      // The event that asked for it runs again later instead of waiting for a task that
      // is gone.
      auto event = FindEventByTransfer(it->get());
      if (env_.events && event != env_.events->end() && event->execType == 4) {
        // A request id of 0 marks the event as having no task, and the new tick keeps it resting
        // for 15 seconds.
        event->requestId = 0;
        event->dueTick = GetTickCount() + 15000;
      }
      // The entry goes before the task, because its key is the task's address and a later task
      // could be allocated at the same place.
      uploadEvents_.erase(it->get());
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
  const int most = std::max(Settings().Tuning().maxUploadReq, 1);
  // Each round counts and searches again, since DoSync may remove tasks from the list.
  for (;;) {
    if (RunningUploadCount() >= most || IsStopEvent()) return;
    CSyncUploadFile* next = nullptr;
    for (int pass = 0; pass < 2 && !next; ++pass)
      for (const auto& task : uploads_)
        if (task->IsNotStarted() && !task->Failed() && !task->HasEnded() && (pass == 1 || task->IsPriority())) {
          next = task.get();
          break;
        }
    if (!next) return;
    // Hashes, then asks for the address; may end the task (then it is gone) or leave it
    // failed for the next pass.
    next->DoSync();
  }
}

// Finds the task that sent the request by its sequence number, looking at downloads first and then
// uploads. False means that no task claims the reply.
bool TransferQueues::DispatchReply(SyncCommand& command) {
  const uint32_t sequence = command.sequence();
  for (const auto& task : downloads_)
    if (task->OwnsRequest(sequence)) {
      // The loop must end right after this call: the reply can finish the task and take it out of
      // the list being walked.
      task->OnCommand(command);
      return true;
    }
  for (const auto& task : uploads_)
    if (task->OwnsRequest(sequence)) {
      task->OnCommand(command);
      return true;
    }
  engine::WriteSyncLog(0, L"[resp] orphan transfer reply %u\r\n", sequence);
  return false;
}

// Drops the tasks and the counters only; the change events and the progress lists stay as they
// are.
void TransferQueues::Clear() {
  downloads_.clear();
  uploads_.clear();
  uploadEvents_.clear();
  runningDownloads_ = 0;
  failedDownloads = failedDiskDownloads = 0;
}

// The way back from LocalPathOf: with the folder "/home/u/Sync", "/home/u/Sync/docs/a.txt" becomes
// "\docs\a.txt". The folder is compared without regard to case, and the result starts with a
// backslash even for an empty path.
std::wstring TransferQueues::ServerPathOf(const std::wstring& localPath) const {
  std::wstring folder = Slashes(syncFolder.empty() ? Settings().SyncFolder() : syncFolder);
  while (!folder.empty() && folder.back() == L'/') folder.pop_back();
  std::wstring path = Slashes(localPath);
  if (path.size() >= folder.size() && EqualNoCase(path.substr(0, folder.size()), folder)) path = path.substr(folder.size());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.empty() || path.front() != L'\\') path.insert(path.begin(), L'\\');
  return path;
}

// Brings the change event of one file forward and makes room for its upload. Returns whether an
// event was found; afterStructural tells whether a rename or delete stands before it in the queue.
bool TransferQueues::FastUpload(const std::wstring& localPath, bool* afterStructural) {
  const std::wstring s = ServerPathOf(localPath);
  bool structural = false;
  SyncEventQueue::iterator found{}, behind{};
  bool haveFound = false;
  if (env_.events) {
    behind = env_.events->begin();
    for (auto it = env_.events->begin(); it != env_.events->end(); ++it) {
      if (EqualNoCase(it->file.serverPath, s)) {
        found = it;
        haveFound = true;
        break;
      }
      if (it->type == kEventRename || it->type == kEventDelete) {
        structural = true;
        // The event may not pass an earlier rename or delete, since its path may depend on that
        // change. With the queue modify a, rename b, modify c, modify s, the last one moves to
        // just behind rename b.
        behind = std::next(it);
      }
    }
    if (haveFound) {
      found->priority = 1;
      // Resting before its next try (the busy disk held it): tried at once.
      const uint32_t now = GetTickCount();
      // The signed difference keeps the comparison right when the 32-bit tick count wraps around.
      if (static_cast<int32_t>(found->dueTick - now) > 0) found->dueTick = now - kRestsOverMs;
      // Splicing moves the list node itself, so the event keeps its address and the pointers in
      // uploadEvents_ stay valid.
      env_.events->splice(structural ? behind : env_.events->begin(), *env_.events, found);
    }
  }
  // The file's own task gets priority. Others are stopped only if no rename or delete has to run
  // first and they can be interrupted; tasks that already have priority are left alone.
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    CSyncUploadFile& task = **it;
    if (task.IsPriority()) {
      ++it;
    } else if (EqualNoCase(task.Record().serverPath, s)) {
      task.SetPriority();
      ++it;
    } else if (!structural && task.IsInterruptible()) {
      // Stopped to let the priority upload go first; its event runs it again later.
      if (env_.events)
        for (SyncEvent& event : *env_.events)
          if (EqualNoCase(event.file.serverPath, task.Record().serverPath)) {
            // Without a request id the event no longer waits for the task that is removed below.
            if (event.execType == kExecTypeUpload) event.requestId = 0;
            break;
          }
      uploadEvents_.erase(it->get());
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
  if (afterStructural) *afterStructural = structural;
  if (haveFound)
    engine::WriteSyncLog(0, L"[Tips]: Priority Upload[%d]:%s\r\n", structural ? 1 : 0, s);
  else
    engine::WriteSyncLog(0, L"[FastUpload] Not Found in change\r\n");
  return haveFound;
}

// Marks the wanted download, takes every download without priority out of the queue and lines
// those up again behind it in their old order.
void TransferQueues::FastDown(const std::wstring& localPath) {
  const std::wstring s = ServerPathOf(localPath);
  std::list<std::unique_ptr<CSyncDownloadFile>> side;
  for (auto it = downloads_.begin(); it != downloads_.end();) {
    CSyncDownloadFile& task = **it;
    if (task.IsPriority()) {
      ++it;
    } else if (EqualNoCase(task.Record().serverPath, s)) {
      task.SetPriority();
      engine::WriteSyncLog(0, L"[FastDown] %s\r\n", s);
      ++it;
    } else {
      // The iterator has to step on before the splice, because the node belongs to the other list
      // afterwards.
      side.splice(side.end(), downloads_, it++);
    }
  }
  // The others start again behind the prioritised one; their data resumes from the
  // temporary files.
  for (auto& task : side) {
    // Copied before the task is destroyed. The old task goes first, so two tasks never work on the
    // same file at once.
    const SyncFileRecord record = task->Record();
    task.reset();
    AddDownload(record);
  }
  // The replaced tasks may have been running; this call counts the running ones again before it
  // fills the slots.
  ScheduleDownloads();
}

// ================================================================ completion

SyncEventQueue::iterator TransferQueues::FindEventByTransfer(const CSyncFile* task) {
  // Without an event queue the iterator refers to nothing and may not be compared, so callers have
  // to test env_.events before using the result.
  if (!env_.events) return {};
  auto owner = uploadEvents_.find(task);
  if (owner == uploadEvents_.end()) return env_.events->end();
  // Only addresses are compared; the stored pointer is not followed, so an event that has left the
  // queue simply gives end().
  for (auto it = env_.events->begin(); it != env_.events->end(); ++it)
    if (&*it == owner->second) return it;
  return env_.events->end();
}

// A task that has ended but is still listed does not block a new upload of the same path.
bool TransferQueues::IsUploadFree(const std::wstring& serverPath) const {
  for (const auto& task : uploads_)
    if (!task->HasEnded() && EqualNoCase(task->Record().serverPath, serverPath)) return false;
  return true;
}

// Events already running are passed over, so only a modification still waiting for its turn is
// returned.
SyncEventQueue::iterator TransferQueues::FindModifyEvent(const std::wstring& serverPath) {
  if (!env_.events) return {};
  return std::find_if(env_.events->begin(), env_.events->end(), [&](const SyncEvent& e) {
    return !e.IsRunning() && e.type == kEventModify && EqualNoCase(e.file.serverPath, serverPath);
  });
}

// A rename concerns the path at either end, so the new and the old name are both checked.
bool TransferQueues::HasRenameEventFor(const std::wstring& serverPath) const {
  if (!env_.events) return false;
  for (const SyncEvent& e : *env_.events)
    if (e.type == kEventRename && (EqualNoCase(e.file.serverPath, serverPath) || EqualNoCase(e.secondServerPath, serverPath)))
      return true;
  return false;
}

void TransferQueues::MarkNewUpload(const SyncFileRecord& record, const SyncEvent& event) {
  // A path that already has a status entry keeps it; only a new one is marked as uploading.
  if (!env_.status || IsIgnoredFile(event.path) || env_.status->HasEntry(event.path)) return;
  if (event.type == kEventRename) {
    const std::wstring oldPath = LocalPathOf(event.secondServerPath);
    // For a rename, secondServerPath is the old name. Unless the old path shows as synced, its
    // status moves along to the new path.
    if (env_.status->GetFileStatus(oldPath) != kItemSynced) {
      env_.status->RenameFileStatus(oldPath, event.path);
      if (record.IsFolder()) env_.status->DelFileStatus(oldPath);
    }
  }
  env_.status->SetFileStatus(event.path, kItemUp, record.type);
  engine::WriteSyncLog(0, L"[EVENT] new uping %s\r\n", event.path);
}

// Recognises two quick renames that together replace a file: "a.doc" becomes "a.bak", then "a.tmp"
// becomes "a.doc" less than 2 seconds later. It holds when "a.bak" is already gone, "a.doc" exists
// and the journal has no row for "a.tmp". Folders never match.
bool TransferQueues::IsQuickRenameOfGone(const SyncEvent& first, const SyncEvent& second) {
  if (first.file.IsFolder() || second.file.IsFolder()) return false;
  if (engine::PathExists(first.path) || !engine::PathExists(LocalPathOf(first.secondServerPath))) return false;
  // The unsigned difference also rejects a second event whose tick lies before the first, because
  // it wraps to a huge value.
  if (second.type != kEventRename || static_cast<uint32_t>(second.dueTick - first.dueTick) >= 2000) return false;
  if (!EqualNoCase(second.file.serverPath, first.secondServerPath)) return false;
  SyncFileRecord row;
  return !(env_.journal && env_.journal->GetEntry(second.secondServerPath, row));
}

// The single place where a finished task leaves its queue. Downloads update journal, status and
// counters and start the next one; uploads also settle the change event that asked for them.
void TransferQueues::OnTransferDone(CSyncFile* task, int32_t type, int32_t code, const std::wstring& message) {
  (void)message;
  if (task->IsDownload()) {
    auto it = std::find_if(downloads_.begin(), downloads_.end(), [&](const auto& t) { return t.get() == task; });
    // A task that is no longer queued is ignored, so an end reported twice counts once.
    if (it == downloads_.end()) return;
    if (env_.ended) env_.ended(*task, type, code);
    // Taken out of the list first but kept alive, because its record and paths are still read
    // below.
    std::unique_ptr<CSyncDownloadFile> owned = std::move(*it);
    downloads_.erase(it);
    const SyncFileRecord record = owned->Record();
    const std::wstring localPath = owned->GetLocalPath();
    if (type == kErrOk) {
      if (env_.downloadDone) env_.downloadDone(static_cast<uint64_t>(record.size), owned->LocalBytes());
      ++localMade;
      ++tipsDownloaded;
      // The row records what is now on the disk; ResolveDownloadConflict later compares against it
      // to tell an untouched file from an edited one.
      if (env_.journal) env_.journal->SaveEntry(record);
      if (env_.status) env_.status->SetFileStatus(localPath, kItemSynced, record.type);
    } else if (type == kErrLogic && code == kCodeNotFound) {
      // The cloud no longer has the file. The local one is deleted only if it is unchanged or its
      // edited content has been moved aside; otherwise it stays and the failure is counted for a
      // retry.
      if (ResolveDownloadConflict(localPath, record)) {
        engine::RemoveFile(localPath);
        if (env_.status) env_.status->DelFileStatus(localPath);
        if (env_.journal) env_.journal->DeleteEntry(record.serverPath);
      } else {
        ++failedDiskDownloads;
        if (env_.status) env_.status->SetFileStatus(localPath, kItemErr, record.type);
        ReportRetried(kErrFileUsing, kCodeNotFound, localPath);
      }
    } else if (type == kErrPausedAtEnd) {
      // Only counted: the file is neither marked failed nor reported to the client.
      if (env_.statEvent) env_.statEvent(type, code);
    } else {
      // An error can be of both kinds and then raises both counters. One that is neither goes to
      // the client as a lasting error.
      const bool soon = engine::PassesByItself(type), disk = engine::IsLocalDiskError(type);
      if (soon) ++failedDownloads;
      if (disk) ++failedDiskDownloads;
      if (env_.status) env_.status->SetFileStatus(localPath, kItemErr, record.type);
      if (soon || disk)
        ReportRetried(type, code, localPath);
      else if (env_.reportError)
        env_.reportError(type, code, localPath);
    }
    // The task is destroyed and its slot given back before the next download is looked for.
    owned.reset();
    if (runningDownloads_ > 0) --runningDownloads_;
    // When the task ended inside its own start, this returns at once and the outer pass goes on
    // with the queue.
    ScheduleDownloads();
    return;
  }

  auto it = std::find_if(uploads_.begin(), uploads_.end(), [&](const auto& t) { return t.get() == task; });
  if (it == uploads_.end()) return;
  if (env_.ended) env_.ended(*task, type, code);
  std::unique_ptr<CSyncUploadFile> owned = std::move(*it);
  uploads_.erase(it);
  CSyncSettings& settings = Settings();
  SyncFileRecord record = owned->Record();
  // The promote-mobile tip: once per user, for a listed extension, while the account has
  // devices but no phone.
  if (settings.promoteMobile.load() == 0 && env_.mobileState && env_.mobileState() == 1) {
    const std::wstring ext = GetExtension(record.serverPath, true);
    // The extension is looked up with its closing "|", so "jp" does not match the entry "jpg|".
    if (!ext.empty() && settings.Tuning().promptList.find(LowerAscii(ext) + L"|") != std::wstring::npos) {
      engine::WriteSyncLog(0, L"[Tips] need promote mobile\r\n");
      settings.promoteMobile = 1;
      settings.promoteTipPending = 1;
      settings.SetUserInt(L"promote_mobile", 1);
    }
  }
  if (env_.uploadDone) env_.uploadDone(static_cast<uint64_t>(record.size), owned->HeldBytes(), owned->SavedBytes());
  if (type == kErrOk) {
    // The record still carries the version from before the upload, so the new one has to be set
    // before the journal row is written.
    record.version = owned->GetNewVersion();
    ++cloudVersion;
    justUploaded[record.serverPath] = 1;
    if (env_.journal) env_.journal->SaveEntry(record);
  }
  // The cloud's version changed while this upload ran. The local edit is kept as a copy and the
  // event dropped, without reporting the upload itself as an error to the client.
  if (type == kErrLogic && code == kCodeCloudMovedOn) {
    KeepEditBesideMovedCloud(owned->GetLocalPath(), record);
    if (env_.events) {
      // The lookup needs the entry in uploadEvents_, so that is erased only afterwards.
      auto event = FindEventByTransfer(owned.get());
      if (event != env_.events->end()) env_.events->erase(event);
    }
    uploadEvents_.erase(owned.get());
    return;
  }
  if (env_.events) {
    auto event = FindEventByTransfer(owned.get());
    if (event != env_.events->end()) {
      if (type == kErrOk) {
        if (env_.status) env_.status->SetFileStatus(event->path, kItemSynced, record.type);
        if (event->priority) {
          engine::WriteSyncLog(0, L"[Tips]: Priority Upload OK:%s\r\n", record.serverPath);
          if (env_.notice) env_.notice(kPriorityDone);
        }
      } else {
        if (env_.reportError) env_.reportError(type, code, event->path);
        if (env_.status) env_.status->SetFileStatus(event->path, kItemErr, record.type);
      }
      // The event goes after an error as well, unlike in ScheduleUploads, where the event of a
      // failed task stays for another try.
      env_.events->erase(event);
    }
  }
  uploadEvents_.erase(owned.get());
  // Without an event queue there is no event to supply the path, so the failure is marked at the
  // task's own path.
  if (type != kErrOk && env_.status && !env_.events)
    env_.status->SetFileStatus(owned->GetLocalPath(), kItemErr, record.type);
}

// ================================================================ change events

CSyncUploadFile* TransferQueues::AddEventUpload(const SyncFileRecord& record, SyncEvent& event, uint32_t requestId) {
  // Ties event and task together from both sides: the event holds the request id, and the task and
  // uploadEvents_ refer to the event.
  event.requestId = requestId;
  CSyncUploadFile* task = AddUpload(record, &event);
  // A file of the sync folder replaces only the cloud version it was made from.
  SyncFileRecord row;
  // The base is the content hash of the last known cloud version. It is empty when the journal has
  // no row or the row is a folder.
  task->SetBase(env_.journal && env_.journal->GetEntry(record.serverPath, row) && !row.IsFolder() ? row.contentHash
                                                                                                 : std::wstring());
  task->SetLocalPath(event.path);
  task->SetOwnerEvent(&event);
  // Carries over a priority that FastUpload gave the event before it had a task.
  if (event.priority) task->SetPriority();
  return task;
}

// The task is found by the event's address, so this has to be called while its entry in
// uploadEvents_ still exists. An event without a request id has nothing to cancel.
void TransferQueues::CancelEventUpload(const SyncEvent& event) {
  if (event.requestId == 0) return;
  for (auto it = uploads_.begin(); it != uploads_.end(); ++it) {
    auto owner = uploadEvents_.find(it->get());
    if (owner == uploadEvents_.end() || owner->second != &event) continue;
    engine::WriteSyncLog(0, L"[EVENT] upload cancel. delete uploading task %s\r\n", (*it)->Record().serverPath);
    // Copied before the erase destroys the task, because the removal is passed to the progress
    // list afterwards.
    ProgressItem item = (*it)->Progress();
    uploadEvents_.erase(owner);
    uploads_.erase(it);
    RouteTaskUpdate(item, kTaskUploadRemoved);
    return;
  }
}

// Removes the downloads whose local path IsSubPath places under the given one and returns how many
// there were.
int TransferQueues::CancelDownloadsUnder(const std::wstring& localPath) {
  int removed = 0;
  for (auto it = downloads_.begin(); it != downloads_.end();) {
    if (IsSubPath(localPath, (*it)->GetLocalPath())) {
      engine::WriteSyncLog(0, L"[EVENT] download cancel. delete %s\r\n", (*it)->Record().serverPath);
      ProgressItem item = (*it)->Progress();
      // Only a started task holds a slot, so cancelling a waiting one must not give one back.
      if (!(*it)->IsNotStarted() && runningDownloads_ > 0) --runningDownloads_;
      it = downloads_.erase(it);
      RouteTaskUpdate(item, kTaskDownloadRemoved);
      ++removed;
    } else {
      ++it;
    }
  }
  // Called once after the loop, because starting tasks can erase others and would invalidate the
  // iterator.
  if (removed > 0) ScheduleDownloads();
  return removed;
}

std::vector<std::wstring> TransferQueues::DownloadPaths() const {
  std::vector<std::wstring> paths;
  for (const auto& task : downloads_) paths.push_back(task->GetLocalPath());
  return paths;
}

// An upload that can no longer be interrupted counts as committing.
bool TransferQueues::IsUploadCommitting(const std::wstring& serverPath) const {
  for (const auto& task : uploads_)
    if (!task->IsInterruptible() && EqualNoCase(task->Record().serverPath, serverPath)) return true;
  return false;
}

// ================================================================ conflicts

bool TransferQueues::ResolveDownloadConflict(const std::wstring& localPath, const SyncFileRecord& record) {
  // True means that the path may be written: nothing is there, the file is unchanged since the
  // last sync, it already has the wanted content, or it was moved aside. False means that the
  // existing file could not be moved.
  FileInfo info{};
  if (!engine::GetFileInfo(localPath, info)) return true;
  if (info.isDirectory) return MoveConflictAside(localPath, "dir_vs_file") == 1;
  SyncFileRecord row;
  // Time and size both matching the journal row means there is no local edit, so the file may be
  // replaced without a backup.
  if (env_.journal && env_.journal->GetEntry(record.serverPath, row) &&
      engine::SameFileTime(static_cast<uint32_t>(info.lastWriteTime), row.modifyTime, false) &&
      static_cast<int64_t>(info.size) == row.size)
    return true;
  // Hashing reads the whole file, so it is done only when the sizes agree; files of different size
  // cannot be equal.
  if (static_cast<int64_t>(info.size) == record.size) {
    engine::WriteSyncLog(0, L"[ResolveDownloadConflict] hashing %s\r\n", localPath);
    if (engine::SameDigest(engine::HashFileBlocks(localPath), record.contentHash)) return true;
  }
  return MoveConflictAside(localPath, "after_down") == 1;
}

// Adds the counting to MoveConflictAside, so that a failed move raises failedDiskDownloads and can
// be tried again.
int TransferQueues::ConflictRename(const std::wstring& localPath, const std::string& reason, std::wstring* movedTo) {
  const int moved = MoveConflictAside(localPath, reason, movedTo);
  if (moved != 1) ++failedDiskDownloads;
  return moved;
}

void TransferQueues::ReportRetried(int32_t type, int32_t code, const std::wstring& text) {
  // Falls back to the ordinary error hook when no separate one for retried errors is set.
  const auto& report = env_.reportRetried ? env_.reportRetried : env_.reportError;
  if (report) report(type, code, text);
}

// Returns 1 when the path is free afterwards and 0 when the file is still there. The reason goes
// only to the conflict hook, and movedTo is set only if something was really moved.
int TransferQueues::MoveConflictAside(const std::wstring& localPath, const std::string& reason, std::wstring* movedTo) {
  if (env_.conflict) env_.conflict(GetExtension(localPath, false), reason);
  if (!engine::PathExists(localPath)) {
    engine::WriteSyncLog(0, L"[Conflict] src not exists %s\r\n", localPath);
    return 1;
  }
  // Earlier backups of the same file go to the trash first, so they do not pile up with each new
  // conflict.
  DeletePriorConflictBackups(localPath);
  const std::wstring backup = FolderOf(localPath) + FileNameOf(MakeConflictBackupName(localPath));
  engine::WriteSyncLog(0, L"[Conflict] rename %s -> %s\r\n", localPath, backup);
  // A plain move that never replaces: a backup of the same second stays as it is.
  if (engine::PathExists(backup) || !engine::MovePath(localPath, backup)) {
    engine::WriteSyncLog(0, L"[Conflict] rename failed, error %d\r\n", static_cast<int>(GetLastError()));
    ReportRetried(kErrFileUsing, 0, localPath);
    return 0;
  }
  // Clears attributes such as read-only, so the backup can be edited or deleted like an ordinary
  // file.
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (movedTo) *movedTo = backup;
  return 1;
}

// Moves older backups of one file to the trash. For "report.txt" these are the names that start
// with "report" and the stamp, end in ".txt" and are 10 + 29 = 39 characters long. Returns 1 even
// when nothing is found or a file cannot be moved.
int TransferQueues::DeletePriorConflictBackups(const std::wstring& localPath) {
  const std::wstring folder = FolderOf(localPath);
  const std::wstring name = FileNameOf(localPath);
  const size_t dot = name.rfind(L'.');
  const std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
  const std::wstring base = dot == std::wstring::npos ? name : name.substr(0, dot);
  const std::wstring prefix = base + kBackupStamp;
  DIR* dir = opendir(win::WideToUtf8(folder.empty() ? L"." : folder).c_str());
  if (!dir) return 1;
  std::vector<std::wstring> found;
  while (dirent* entry = readdir(dir)) {
    const std::wstring candidate = win::Utf8ToWide(entry->d_name);
    if (candidate.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t candidateDot = candidate.rfind(L'.');
    const std::wstring candidateExt = candidateDot == std::wstring::npos ? std::wstring() : candidate.substr(candidateDot + 1);
    if (!EqualNoCase(candidateExt, ext) || candidate.size() != name.size() + kBackupExtraLength) continue;
    // For "report.txt" the date starts at 6 + 9 = 15 and is 19 characters long.
    const std::wstring stamp = candidate.substr(base.size() + kBackupStampLength, kBackupDateLength);
    // Anything but digits, dashes and spaces in the date means that the name only resembles a
    // backup, so the file is left alone.
    if (stamp.find_first_not_of(L"0123456789- ") != std::wstring::npos) continue;
    found.push_back(folder + candidate);
  }
  closedir(dir);
  // The files are moved only after the folder is closed, so it does not change while it is being
  // read.
  for (const std::wstring& backup : found) {
    if (win::MoveToTrash(backup))
      engine::WriteSyncLog(0, L"[Conflict] Delete Pri Conflict %s\r\n", backup);
    else
      engine::WriteSyncLog(0, L"[Conflict] Delete Conflict failed %s\r\n", backup);
  }
  return 1;
}

bool TransferQueues::MakeEmptyFile(const SyncFileRecord& record) {
  const std::wstring destination = LocalPathOf(record.serverPath);
  // A local file the cloud's empty one would replace is kept beside it, as before a download.
  if (!ResolveDownloadConflict(destination, record)) return false;
  engine::CreateDirectoryTree(destination, false);
  // Creates the file or cuts an existing one to zero length; any local content was settled by the
  // check above.
  HANDLE file = engine::CreateFileLongPath(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    engine::WriteSyncLog(0, L"[download] file zero %s not made, error %d\r\n", record.serverPath,
                         static_cast<int>(GetLastError()));
    return false;
  }
  CloseHandle(file);
  // Set after the handle is closed. The record's times have to be on the disk, because a later
  // conflict check compares the modification time with the journal row.
  return engine::SetFileTimes(destination, record.createTime, record.modifyTime);
}

// Saves a download when a file with the same content is already in the sync folder. Each failure
// returns false, and the caller then starts the ordinary download.
bool TransferQueues::CopyFromSameHash(const SyncFileRecord& record) {
  const std::wstring destination = LocalPathOf(record.serverPath);
  SyncFileRecord row;
  if (!env_.journal || record.contentHash.empty() || !env_.journal->FindByHash(record.contentHash, row) ||
      row.size != record.size)
    return false;
  const std::wstring source = LocalPathOf(row.serverPath);
  FileInfo info{};
  // The journal may lag behind the disk, so the source must still have the size and time of its
  // row; otherwise its content may no longer match the hash.
  if (!engine::GetFileInfo(source, info) || info.isDirectory || static_cast<int64_t>(info.size) != row.size ||
      !engine::SameFileTime(static_cast<uint32_t>(info.lastWriteTime), row.modifyTime, false))
    return false;
  // The copy replaces the file at its path: one made or changed here is kept beside it first,
  // as before a download. One that cannot be moved aside is left to the download, which ends
  // with the error then.
  if (engine::PathExists(destination) && !ResolveDownloadConflict(destination, record)) return false;
  const int copy = CopyViaTemp(source, destination);
  // CopyViaTemp leaves the source's time on the copy; here it gets the times of its own record
  // instead.
  const bool times = copy == 0 && engine::SetFileTimes(destination, record.createTime, record.modifyTime);
  if (copy == 0 && times) {
    engine::WriteSyncLog(0, L"same hash exist. copy %s -> %s\r\n", row.serverPath, record.serverPath);
    return true;
  }
  engine::WriteSyncLog(0, L"same hash exist. copy failed[%d/%d] %s -> %s\r\n", copy, times ? 1 : 0, row.serverPath,
                       record.serverPath);
  return false;
}

// Called when the cloud changed during an upload. It copies the local edit to a backup name and
// then adjusts the journal, so that the cloud's version can replace the file at the path.
void TransferQueues::KeepEditBesideMovedCloud(const std::wstring& localPath, const SyncFileRecord& uploaded) {
  if (env_.conflict) env_.conflict(GetExtension(localPath, false), "after_up");
  const std::wstring backup = FolderOf(localPath) + FileNameOf(MakeConflictBackupName(localPath));
  engine::WriteSyncLog(0, L"[Conflict] the cloud moved on under the upload, copy %s -> %s\r\n", localPath, backup);
  // Copied, not moved: a move would reach the change queue as a rename of the cloud's file.
  if (engine::PathExists(backup) || CopyViaTemp(localPath, backup) != 0) {
    engine::WriteSyncLog(0, L"[Conflict] copy failed, error %d\r\n", static_cast<int>(GetLastError()));
    // The retry pass compares again and keeps the edit then, before the cloud's version comes.
    ++failedDiskDownloads;
    ReportRetried(kErrFileUsing, 0, localPath);
    if (env_.status) env_.status->SetFileStatus(localPath, kItemErr, uploaded.type);
    return;
  }
  // The file at the path is accounted for now (its content is kept beside it): its row takes
  // what is on the disk, still at the version it was made from, so that the cloud's version
  // replaces it as the next pass finds it.
  SyncFileRecord row;
  if (env_.journal && env_.journal->GetEntry(uploaded.serverPath, row)) {
    // All that describes the file on the disk is taken over, but not the version. The row thus
    // shows no local change, yet still an older state than the cloud's.
    row.size = uploaded.size;
    row.createTime = uploaded.createTime;
    row.modifyTime = uploaded.modifyTime;
    row.attributes = uploaded.attributes;
    row.contentHash = uploaded.contentHash;
    env_.journal->SaveEntry(row);
  } else if (env_.journal) {
    SyncFileRecord fresh = uploaded;
    // With no row there is no known base version, so 0 is stored instead of the version in the
    // upload's record.
    fresh.version = 0;
    env_.journal->SaveEntry(fresh);
  }
  if (env_.status) env_.status->SetFileStatus(localPath, kItemDown, uploaded.type);
}

// Copies to a temporary file and moves that into place, so a copy that breaks off leaves no
// half-written destination. Returns 0 on success, otherwise the system error, or 1 if none was
// set.
int TransferQueues::CopyViaTemp(const std::wstring& source, const std::wstring& destination) {
  engine::CreateDirectoryTree(destination, false);
  // A read-only destination could refuse to be replaced, so its attributes are cleared first.
  if (engine::PathExists(destination)) SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The tick count in the name keeps copies of files with the same name at different times apart.
  const std::wstring temp =
      CacheFilesDir() + L"/" + FileNameOf(destination) + L"_" + std::to_wstring(GetTickCount()) + L".tmp";
  engine::CreateDirectoryTree(temp, false);
  bool ok = CopyFileW(source.c_str(), temp.c_str(), FALSE) != FALSE;
  ok = ok && engine::PathExists(temp) && engine::MovePath(temp, destination);
  if (!ok) {
    // Read before the temporary file is removed, since that call may change the last error.
    const DWORD error = GetLastError();
    engine::RemoveFile(temp);
    return error != 0 ? static_cast<int>(error) : 1;
  }
  FileInfo info{};
  if (engine::GetFileInfo(source, info)) {
    // The copy gets the modification time and attributes of the source. A failure here does not
    // alter the result, as the content is already in place.
    engine::SetFileTimes(destination, 0, static_cast<uint32_t>(info.lastWriteTime));
    if (info.attributes != 0) engine::SetPathAttributes(destination, info.attributes);
  }
  return 0;
}

}  // namespace skysync
