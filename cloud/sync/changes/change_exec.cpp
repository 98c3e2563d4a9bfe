// The execution of queued change events and the replies of the requests it sends.
//
// Order: deletes at the head of the queue run side by side; uploads ahead of the first
// structural operation (folder creation, rename, delete, move) run side by side; a
// structural operation runs only from the head of the queue, so nothing behind it starts
// before it has been answered. Every event waits a settle delay after its last change. A big
// upload that the busy disk holds back steps aside meanwhile, unless what follows touches it.
#include <algorithm>
#include <list>
#include <map>
#include <vector>

#include "engine/disk_perf.h"
#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/changes/change_queue.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/file.h"
#include "win/time.h"

namespace skysync {

namespace {

// Milliseconds on the GetTickCount scale. The first three move an event's dueTick, to which
// PickNextEvent still adds the settle delay, so a retry waits 15 seconds plus that delay.
constexpr uint32_t kRetryMs = 15000;
constexpr uint32_t kSamePathWaitMs = 10000;
constexpr uint32_t kCancelledUploadWaitMs = 2500;
// Largest lead of a delete over the following modify event for the two to be taken as one move.
constexpr uint32_t kMoveWindowMs = 500;

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return LowerAscii(a) == LowerAscii(b); }
// Compares ticks by their signed difference, so it holds across the wrap of the 32-bit counter.
// Example: now 0xFFFFFFF0 and due 5 gives -21, so it is still before. The two must lie less than
// about 24.8 days apart.
bool Before(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) < 0; }

// "\a\b.txt" gives "\a". "\a" gives an empty string, which callers must read as the root.
std::wstring ParentOf(const std::wstring& serverPath) {
  const size_t slash = serverPath.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : serverPath.substr(0, slash);
}

// Fills one place only; rename and move add newPath themselves, as they use the two paths of the
// event in opposite ways.
EventPaths PathsOf(const SyncEvent& e) {
  EventPaths p;
  p.path = e.file.serverPath;
  p.createTime = e.file.createTime;
  p.modifyTime = e.file.modifyTime;
  p.attributes = e.file.attributes;
  p.folder = e.file.IsFolder();
  return p;
}

}  // namespace

// Starts events until PickNextEvent offers none, and returns true then. False means that new
// monitor data has to be taken in first, because it may change or replace what is queued; the
// picked event stays where it is.
bool ChangeQueue::RunEvents() {
  SyncEventQueue& q = *env_.events;
  for (;;) {
    auto p = PickNextEvent();
    if (p == q.end()) return true;
    if (env_.monitor && env_.monitor->Count() > 0) {
      engine::WriteSyncLog(0, L"[TODO] monitor have data, skip todo\r\n");
      return false;
    }
    switch (ExecuteEvent(p)) {
      case kExecRetry:
        // The event keeps its place in the queue. For an upload held by the disk, this later
        // dueTick also keeps it settling, which is what lets PickNextEvent pass it by.
        p->dueTick = GetTickCount() + kRetryMs;
        break;
      case kExecFailed:
        SetStatus(p->path, kItemIgnore, p->file.type);
        q.erase(p);
        break;
      case kExecSkipped:
        DelStatus(p->path);
        q.erase(p);
        break;
      // A sent event stays queued, so that it keeps blocking what must wait for it. OnEventReply
      // finds it again by its request id.
      case kExecSent:
        break;
    }
  }
}

// Walks the queue from the head and returns the first event that may start now, or end(). On the
// way it rewrites the queue: a rename of an unknown item becomes an upload or folder creation, a
// delete and its matching modify become a move, and a missing parent folder is put in front. Where
// the queue was changed without an event being ready, the walk stops and the next call starts
// afresh.
SyncEventQueue::iterator ChangeQueue::PickNextEvent() {
  SyncEventQueue& q = *env_.events;
  const uint32_t now = GetTickCount();
  int runningNow = 0;
  uint64_t inFlight = 0;
  // firstDeletes holds while the walk has met nothing but deletes; orderedSeen is set from the
  // first event that is not an upload. Together they carry the ordering rule tested below.
  bool firstDeletes = true, orderedSeen = false;
  // Uploads the busy disk holds step aside: the walk passes them as if they were not queued,
  // so that what stands behind them goes on, unless it touches their paths.
  std::vector<const std::wstring*> aside;
  bool leading = true;  // every event before this one stepped aside
  // Tests both paths of the event, in both directions: a held "\a\big.bin" is touched by a rename
  // of "\a" as well as by an event on the file itself.
  auto touchesAside = [&](const SyncEvent& e) {
    for (const std::wstring* held : aside)
      for (const std::wstring* path : {&e.file.serverPath, &e.secondServerPath})
        if (!path->empty() && (IsSubPath(*held, *path) || IsSubPath(*path, *held))) return true;
    return false;
  };
  const int speedLimit = env_.uploadSpeedLimitKb ? env_.uploadSpeedLimitKb() : 0;
  // A speed limit of 1 to 100 KB allows 3 requests at once, otherwise the tuned number applies.
  // Each failure counted by EndFailedEvent raises the limit by one: speed limit 50 and two
  // failures give 5.
  const int limit = serverMessageFailures + ((speedLimit >= 1 && speedLimit <= 100) ? 3 : tuning_.maxUploadReq);
  const bool serverMessageState = env_.errorType && env_.errorType() == 15;
  auto result = q.end();
  for (auto it = q.begin(); it != q.end(); ++it) {
    SyncEvent& e = *it;
    if (runningNow >= limit) break;
    // Tested before the next event is looked at, so the sum may pass the limit by one file. With a
    // limit of 20 MB, a second upload of 15 MB may start beside the first, and at 30 MB a third
    // may not.
    if (!serverMessageState && inFlight > static_cast<uint64_t>(tuning_.maxUploadIoMb) * 1048576ULL) break;
    if (e.type == kEventModify) {
      e.execType = e.file.IsFolder() ? kExecCreateDir : kExecUpload;
    } else if (e.type == kEventRename) {
      e.execType = kExecRename;
    } else if (e.type == kEventDelete) {
      // A delete already turned into a move keeps its type, so without this test the next walk
      // would make it a delete again.
      if (e.execType != kExecMove) e.execType = kExecDelete;
    } else {
      engine::WriteSyncLog(0, L"[Todo] unknown type %d\r\n", e.type);
      break;
    }
    const uint32_t delay = eventCounter > tuning_.executeDelayMinCount ? tuning_.executeDelay : tuning_.executeDelayMin;
    const bool settling = Before(now, e.dueTick + delay);
    // Such an upload was put back by ExecuteEvent because of the busy disk. Once its delay is over
    // it is treated like other uploads and offered again.
    if (e.diskWaitSince != 0 && !e.IsRunning() && e.execType == kExecUpload && settling) {
      aside.push_back(&e.file.serverPath);
      continue;
    }
    // Ends the walk instead of skipping the event, since later events may in turn depend on this
    // one.
    if (touchesAside(e)) break;
    if (e.execType != kExecDelete) firstDeletes = false;
    if (e.execType != kExecUpload) orderedSeen = true;
    // Deletes at the head pass together. After a structural event, or at one, the walk goes on
    // only if that event leads the queue and is not running yet. Example: for upload, upload,
    // rename, both uploads may run and the walk ends at the rename; once the rename leads it may
    // start, and while it runs nothing behind it does.
    if (!(firstDeletes && e.execType == kExecDelete) && orderedSeen && (!leading || e.IsRunning())) break;
    leading = false;
    if (e.IsRunning()) {
      ++runningNow;
      if (e.execType == kExecUpload) inFlight += static_cast<uint64_t>(e.file.size);
      continue;
    }
    // Skipped, not a stop: uploads behind it may go first. Structural events cannot overtake it,
    // because leading is already false.
    if (settling) continue;
    if (e.execType == kExecRename) {
      SyncFileRecord row;
      // secondServerPath is the old path of a rename. If the journal has no row for it, there is
      // no synced item to rename, so the item is sent under its new path instead.
      if (!JournalRow(e.secondServerPath, row)) {
        engine::WriteSyncLog(0, L"[EVENT] rename file. db no record(%s), change to add(%s).\r\n", e.secondServerPath,
                             e.file.serverPath);
        DelStatus(e.path);
        e.type = kEventModify;
        e.execType = e.file.IsFolder() ? kExecCreateDir : kExecUpload;
        auto next = std::next(it);
        // The next event already reports the same item, so this one is dropped. The walk must stop
        // here because its iterator is gone.
        if (next != q.end() && next->type == e.type && next->file.type == e.file.type && next->path == e.path) {
          engine::WriteSyncLog(0, L"[EVENT] combine next mod %s\r\n", e.file.serverPath);
          q.erase(it);
          break;
        }
      } else {
        const std::wstring path = e.file.serverPath, name = e.file.name;
        // Takes version and the other fields from the old row, keeping the new path and name.
        // OnEventReply raises that version and saves the record as the new row.
        e.file = row;
        e.file.serverPath = path;
        e.file.name = name;
      }
    }
    // A result other than this event means that a second one is queued for the same path. Two
    // operations on one path must not overlap, so the other is cancelled or this one waits.
    auto x = FindEventByServerPath(e.file.serverPath);
    if (x != it) {
      if (TryCancelSamePathUpload(e, x)) {
        e.dueTick += kCancelledUploadWaitMs;
        break;
      }
      engine::WriteSyncLog(0, L"[Todo] same path event running, %s, wait...\r\n", e.file.serverPath);
      e.dueTick = now + kSamePathWaitMs;
      continue;
    }
    if (e.execType == kExecUpload || e.execType == kExecCreateDir) {
      const std::wstring parent = ParentOf(e.file.serverPath);
      SyncFileRecord row;
      // A folder on disk that the journal does not know has to be created in the cloud before its
      // contents. Parents further up follow the same way: for "\a\b\c.txt" the event for "\a\b" is
      // put in front, and when that is picked, one for "\a".
      if (!parent.empty() && parent != L"\\" && !JournalRow(parent, row) && engine::IsDirectory(LocalPathOf(parent))) {
        MonitorEvent m{LocalPathOf(parent), L"", kEventModify};
        SyncEvent folder;
        BuildSyncEvent(m, folder, true);
        SetStatus(folder.path, kItemUp, 1);
        q.push_front(folder);
        engine::WriteSyncLog(0, L"[Todo] add CreateDir for %s\r\n", e.file.serverPath);
        // Stops so that the new head is considered first in the next walk.
        break;
      }
    }
    if (e.execType == kExecDelete) {
      auto n = std::next(it);
      SyncFileRecord row, none;
      FileInfo info{};
      // A delete directly followed by a modify of the same name elsewhere is taken for a move,
      // which spares a new upload. The old path must be in the journal, the new one must not, and
      // size and kind must match the row. For a file the modification time must match too; for a
      // folder it is not compared.
      if (n != q.end() && n->type == kEventModify && !n->IsRunning() && Before(n->dueTick, e.dueTick + kMoveWindowMs) &&
          e.file.name == n->file.name && !SameNoCase(e.file.serverPath, n->file.serverPath) &&
          JournalRow(e.file.serverPath, row) && !JournalRow(n->file.serverPath, none) &&
          engine::GetFileInfo(n->path, info) && static_cast<int64_t>(info.size) == row.size &&
          (info.isDirectory != 0) == row.IsFolder() &&
          (row.IsFolder() || static_cast<uint32_t>(info.lastWriteTime) == row.modifyTime)) {
        e.execType = kExecMove;
        e.file.type = info.isDirectory ? 1 : 0;
        // For a move secondServerPath is the destination, the reverse of its use in a rename.
        e.secondServerPath = n->file.serverPath;
        engine::WriteSyncLog(0, L"[Event] (Move) %s-->%s\r\n", e.file.serverPath, n->file.serverPath);
        // The move stands for both events. The walk's own iterator is used after this, so the
        // queue type must keep iterators valid when another element is erased.
        q.erase(n);
      }
    }
    result = it;
    break;
  }
  // Reached on each way out of the loop, so the counters are refreshed even if nothing can start.
  running = runningNow;
  env_.transfers->runningEvents = runningNow;
  return result;
}

// Gives up the earlier upload x in favour of the newer event e on the same path. That is refused
// once the upload is committing or a rename for the path is pending; the caller then waits. After
// true, x has been erased and must not be used.
bool ChangeQueue::TryCancelSamePathUpload(SyncEvent& e, SyncEventQueue::iterator x) {
  const bool committing = env_.transfers->IsUploadCommitting(e.file.serverPath);
  const bool renaming = env_.transfers->HasRenameEventFor(e.file.serverPath);
  if (!committing && !renaming) {
    // Cancelled before the erase, because the call still reads the event.
    env_.transfers->CancelEventUpload(*x);
    env_.events->erase(x);
    return true;
  }
  engine::WriteSyncLog(0, renaming ? L"[EVENT] upload cancel failed(renaming) %s\r\n" : L"[EVENT] upload cancel failed(commiting) %s\r\n",
                       e.file.serverPath);
  return false;
}

// Probes whether the file can be read now; the handle is closed at once and nothing stays locked.
// A false result makes ExecuteEvent try again later.
bool ChangeQueue::CanOpenForUpload(const std::wstring& localPath) const {
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::wstring ext = LowerAscii(GetExtension(localPath, true));
  // For extensions in tempList other writers are not tolerated: without FILE_SHARE_WRITE the open
  // fails while another program has the file open for writing, so the upload waits until it is
  // done. Entries in the list must end with "|" to be found.
  if (!ext.empty() && tuning_.tempList.find(ext + L"|") != std::wstring::npos) share &= ~static_cast<DWORD>(FILE_SHARE_WRITE);
  HANDLE h = engine::CreateFileLongPath(localPath, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Checks the event against the present disk and journal, since it may be outdated after its delay,
// and then sends it. The result tells RunEvents what to do with the event: keep it, delay it or
// remove it. This method does not erase it itself.
ExecResult ChangeQueue::ExecuteEvent(SyncEventQueue::iterator p) {
  SyncEvent& e = *p;
  auto send = [&](SendRequest request) {
    // Id 0 means that the request did not go out, which leads to a retry. Other ids are what
    // OnEventReply matches the reply with.
    e.requestId = env_.send ? env_.send(std::move(request)) : 0;
    return e.requestId != 0 ? kExecSent : kExecRetry;
  };
  switch (e.execType) {
    case kExecCreateDir: {
      FileInfo info{};
      if (!engine::GetFileInfo(e.path, info)) {
        engine::WriteSyncLog(0, L"[req] skip create dir. local not found %s\r\n", e.file.serverPath);
        return kExecSkipped;
      }
      e.file.createTime = static_cast<uint32_t>(info.creationTime);
      e.file.modifyTime = static_cast<uint32_t>(info.lastWriteTime);
      e.file.attributes = info.attributes;
      return send(catalogue::CreateDir(PathsOf(e)));
    }
    case kExecDelete: {
      // An empty path or the bare root is refused here, so that no request can delete the whole
      // tree.
      if (e.file.serverPath.size() <= 1) {
        engine::WriteSyncLog(0, L"[req] delete invalid dir[%s] skip it\r\n", e.file.serverPath);
        return kExecSkipped;
      }
      SyncFileRecord row;
      // Without a journal row the item is not known to be in the cloud, so there is nothing to
      // delete there.
      if (e.type == kEventDelete && !JournalRow(e.file.serverPath, row)) {
        engine::WriteSyncLog(0, L"[req] delete no db record [%s] skip it\r\n", e.file.serverPath);
        return kExecSkipped;
      }
      // The item is gone from disk, so its kind comes from the journal. OnEventReply needs it to
      // decide whether rows below the path must go too.
      e.file.type = row.type;
      // The deleted folder contains folders excluded from sync on this machine, which the user
      // cannot see locally but which go with it. The exclusion is lifted, and the notice points to
      // the recycle bin on the web.
      if (env_.notSync && env_.notSync->HasNotSyncBelow(e.file.serverPath)) {
        env_.notSync->IncludeSyncDir(e.file.serverPath);
        std::wstring text = L"删除的 " + e.file.serverPath + L" 目录下包含有本地选择性不同步目录，\n如需恢复请到网页版回收站";
        engine::WriteSyncLog(0, L"[SelectSync] %s", text);
        if (env_.notifyText) env_.notifyText(text);
      }
      if (!firstDeleteTipShown) {
        engine::WriteSyncLog(0, L"[Tips] need del tips");
        firstDeleteTipShown = true;
        if (env_.firstDeleteTip) env_.firstDeleteTip(e.file.name);
      }
      return send(catalogue::Delete(PathsOf(e)));
    }
    case kExecRename: {
      auto next = std::next(p);
      if (next != env_.events->end() && env_.transfers->IsQuickRenameOfGone(e, *next)) {
        engine::WriteSyncLog(0, L"[req] OFFICE mode. skip rename to [%s]\r\n", e.file.serverPath);
        return kExecSkipped;
      }
      // The service takes both places as whole server paths.
      EventPaths paths = PathsOf(e);
      // For a rename the event holds the new place in file.serverPath and the old one in
      // secondServerPath, so the two are swapped for the request.
      paths.path = e.secondServerPath;
      paths.newPath = e.file.serverPath;
      return send(catalogue::Rename(paths));
    }
    case kExecMove: {
      EventPaths paths = PathsOf(e);
      // A move keeps its source in file.serverPath, so only the destination is added.
      paths.newPath = e.secondServerPath;
      return send(catalogue::Move(paths));
    }
    case kExecUpload: {
      if (!engine::PathExists(e.path)) {
        engine::WriteSyncLog(0, L"[req] upload, but not find %s, skip it\r\n", e.file.serverPath);
        return kExecSkipped;
      }
      if (IsIgnoredFile(e.path)) {
        engine::WriteSyncLog(999, L"[skip]: skip temp file %s\r\n", e.file.serverPath);
        SetStatus(e.path, kItemIgnore, e.file.type);
        return kExecSkipped;
      }
      FileInfo info{};
      // The file exists but its data could not be read just now, which is worth another attempt,
      // unlike a missing file above.
      if (!engine::GetFileInfo(e.path, info)) return kExecRetry;
      const int64_t most = env_.maxFileSize ? env_.maxFileSize() : 0;
      // A limit of 0 or less means none. kExecFailed makes RunEvents show the file as ignored and
      // drop the event.
      if (most > 0 && info.size > static_cast<uint64_t>(most)) {
        engine::WriteSyncLog(0, L"[req] upload, but too big %s\r\n", e.path);
        if (env_.oversize) env_.oversize(e.path, static_cast<int64_t>(info.size));
        return kExecFailed;
      }
      // The record is refreshed because the file may have changed since the event was queued.
      e.file.size = static_cast<int64_t>(info.size);
      e.file.createTime = static_cast<uint32_t>(info.creationTime);
      e.file.modifyTime = static_cast<uint32_t>(info.lastWriteTime);
      e.file.attributes = info.attributes;
      e.file.type = info.isDirectory ? 1 : 0;
      // A big file waits while the disk is busy: it steps aside meanwhile (PickNextEvent),
      // goes when it is put first, and waits a few minutes at most.
      const uint32_t disk = env_.diskBytesPerSecond ? env_.diskBytesPerSecond() : 0;
      // Both must hold: the disk moves more than diskBusySpeedMb per second and the file is larger
      // than maxUploadIoMb. Smaller files are not held back. The products are made in 64 bits, as
      // 4096 MB would already overflow 32.
      const bool busyForIt = disk > static_cast<uint64_t>(tuning_.diskBusySpeedMb) * 1048576ULL &&
                             info.size > static_cast<uint64_t>(tuning_.maxUploadIoMb) * 1048576ULL;
      if (engine::HoldForBusyDisk(e.diskWaitSince, busyForIt, e.priority != 0, GetTickCount())) {
        engine::WriteSyncLog(8, L"Disk Busy(%d K), delay... \r\n", static_cast<int>(disk / 1024));
        return kExecRetry;
      }
      if (busyForIt)
        engine::WriteSyncLog(8, e.priority != 0 ? L"Disk Busy(%d K), put first, upload %s\r\n"
                                                : L"Disk Busy(%d K), waited long enough, upload %s\r\n",
                             static_cast<int>(disk / 1024), e.file.serverPath);
      SetStatus(e.path, kItemUp, e.file.type);
      if (!CanOpenForUpload(e.path)) return kExecRetry;
      // The waiting entry of the intake gives way to the task's own.
      ProgressItem waiting;
      // The waiting entry is found by its local path, placed in the serverPath field;
      // CompareOffline adds it with the local path as well.
      waiting.file.serverPath = e.path;
      env_.transfers->uploadList.Remove(waiting);
      const uint32_t id = env_.nextSequence ? env_.nextSequence() : 0;
      if (id == 0) return kExecRetry;
      env_.transfers->AddEventUpload(e.file, e, id);
      engine::WriteSyncLog(0, L"[req] upload filesize=%I64d, %s\r\n", e.file.size, e.file.serverPath);
      return kExecSent;
    }
    default:
      engine::WriteSyncLog(0, L"[req] unknown exec type %d\r\n", e.execType);
      return kExecFailed;
  }
}

// ================================================================ replies

void ChangeQueue::EndFailedEvent(SyncEventQueue::iterator e, SyncCommand& reply) {
  engine::WriteSyncLog(0, L"[resp] error(%d), type:%d(%s) %s\r\n", reply.errorCode, e->type, EventTypeName(e->type),
                       e->file.serverPath);
  // Raises the number of parallel requests that PickNextEvent allows.
  if (reply.errorCode == kCodeServerMessage) ++serverMessageFailures;
  const std::wstring local = LocalPathOf(e->file.serverPath);
  if (env_.reportError) env_.reportError(reply.errorType, reply.errorCode, local, reply.plan().method);
  SetStatus(local, kItemErr, e->file.type);
  // The event ends here: left running, it would hold the head of the queue until a restart.
  env_.events->erase(e);
}

// Applies an answered create, rename, delete or move to the journal, the status display and the
// version count, then removes the event. False means that the reply is of another kind and not
// handled. A reply without a matching event is logged and still counts as handled.
bool ChangeQueue::OnEventReply(SyncCommand& r) {
  const int32_t command = r.plan().command;
  if (command < kCmdCreateDir || command > kCmdMove) return false;
  // Deleting something that is already gone has reached its goal, so it is treated as a success
  // and the local rows are cleaned up.
  if (command == kCmdDelete && r.errorType != 0 && (r.errorCode == kCodeNotFound || r.errorCode == kCodeFolderGone || r.errorCode == kCodeSourceNotFound))
    r.errorType = r.errorCode = 0;
  // An existing folder is a success too, but errorCode is kept on purpose: the create branch reads
  // it to see that the cloud did not change and leaves cloudVersion alone.
  if (command == kCmdCreateDir && r.errorType != 0 && r.errorCode == kCodeNameExists) r.errorType = 0;
  SyncEventQueue& q = *env_.events;
  auto e = q.begin();
  while (e != q.end() && e->requestId != r.sequence()) ++e;
  if (e == q.end()) {
    engine::WriteSyncLog(0, L"[resp] unknown id(%u), cmd(%s), %s\r\n", r.sequence(), r.plan().method,
                         FormatCommandError(r));
    return true;
  }
  if (r.errorType != 0) {
    EndFailedEvent(e, r);
    return true;
  }
  engine::WriteSyncLog(0, L"[resp] success, type:%d(%s) %s\r\n", e->type, EventTypeName(e->type), e->file.serverPath);
  const std::wstring local = LocalPathOf(e->file.serverPath);
  switch (e->execType) {
    case kExecCreateDir:
      e->file.version = 1;
      if (env_.journal) env_.journal->SaveEntry(e->file);
      SetStatus(local, kItemSynced, e->file.type);
      if (r.errorCode != kCodeNameExists) ++cloudVersion;
      changedFolders[e->file.serverPath] = 1;
      // The folder may have been filled before it had a row, so its contents are searched for
      // items still to be sent.
      ScanNewFilesInFolder(e->file.serverPath);
      break;
    case kExecRename: {
      const bool excluded = NotSyncPath(e->file.serverPath);
      SetStatus(e->path, excluded ? kItemIgnore : kItemSynced, e->file.type);
      // The new place is excluded from sync here, so the folder's old row must not remain.
      if (excluded && e->file.IsFolder()) ForgetJournalEntry(e->secondServerPath);
      RenameStatus(LocalPathOf(e->secondServerPath), e->path);
      ++e->file.version;
      ++cloudVersion;
      changedFolders[e->file.serverPath] = 1;
      if (env_.journal) {
        // The journal's keys ignore letter case: a rename of the case only keeps its one row.
        if (!SameNoCase(e->secondServerPath, e->file.serverPath)) env_.journal->DeleteEntry(e->secondServerPath);
        env_.journal->SaveEntry(e->file);
      }
      if (e->file.IsFolder()) {
        FixJournalAfterFolderRename(e->secondServerPath, e->file.serverPath, false);
        ScanNewFilesInFolder(e->file.serverPath);
      } else {
        FileInfo info{};
        // The file may have been edited while the rename was under way. The saved row would hide
        // that, so a difference in creation time or size calls for an upload.
        if (engine::GetFileInfo(e->path, info) &&
            (static_cast<uint32_t>(info.creationTime) != e->file.createTime || static_cast<int64_t>(info.size) != e->file.size)) {
          auto mod = env_.transfers->FindModifyEvent(e->file.serverPath);
          if (mod != q.end()) {
            engine::WriteSyncLog(0, L"[Todo] rename detect file attr change, combine old event: %s\r\n", e->file.serverPath);
            // An event for the change is already queued; it is made due now, and the settle delay
            // still applies.
            mod->dueTick = GetTickCount();
          } else if (env_.monitor) {
            engine::WriteSyncLog(0, L"[Todo] rename detect file attr change, add a mod event: %s\r\n", e->file.serverPath);
            env_.monitor->Push(MonitorEvent{e->path, L"", kEventModify});
          }
        }
      }
      break;
    }
    case kExecDelete:
      DelStatus(e->path);
      if (env_.journal) env_.journal->DeleteEntry(e->file.serverPath);
      ++cloudVersion;
      changedFolders[e->file.serverPath] = 1;
      if (e->file.IsFolder()) FixJournalAfterFolderDelete(e->file.serverPath);
      break;
    case kExecMove: {
      // Copied because both paths are needed throughout, and for a move the source is in
      // file.serverPath.
      const std::wstring source = e->file.serverPath, destination = e->secondServerPath;
      ++cloudVersion;
      changedFolders[source] = 1;
      SyncFileRecord row;
      if (JournalRow(source, row)) {
        row.serverPath = destination;
        // The part after the last backslash: "\b\x.txt" gives "x.txt".
        row.name = destination.substr(destination.rfind(L'\\') + 1);
        ++row.version;
        env_.journal->DeleteEntry(source);
        env_.journal->SaveEntry(row);
      } else {
        engine::WriteSyncLog(0, L"[Move Error] DB Not Found %s", e->path);
      }
      if (e->file.IsFolder()) {
        // Rows below the folder are moved before the scan; otherwise the scan would find no rows
        // at the destination and report its whole contents as new.
        FixJournalAfterFolderRename(source, destination, true);
        RenameStatus(e->path, LocalPathOf(destination));
        ScanNewFilesInFolder(destination);
      }
      DelStatus(e->path);
      SetStatus(LocalPathOf(destination), kItemSynced, e->file.type);
      break;
    }
    default:
      engine::WriteSyncLog(0, L"[resp], unknow exec_type:%d\r\n", e->execType);
      break;
  }
  // Erased last, since the branches above still read the event.
  q.erase(e);
  return true;
}

// Rewrites the rows below a renamed or moved folder to the new prefix. The folder's own row is
// handled in OnEventReply. Versions of the items below stay as they are.
void ChangeQueue::FixJournalAfterFolderRename(const std::wstring& from, const std::wstring& to, bool move) {
  if (!env_.journal || !env_.journal->IsOpen()) return;
  std::vector<std::wstring> below;
  // The paths are collected first, so that the journal is not listed while its rows are being
  // replaced.
  env_.journal->ListPaths(below, from);
  if (below.empty()) return;
  engine::WriteSyncLog(0, move ? L"[DB_CONSIST] Move dir. fixing sub items %d\r\n" : L"[DB_CONSIST] rename dir. fixing sub items %d",
                       static_cast<int>(below.size()));
  for (const std::wstring& path : below) {
    SyncFileRecord row;
    if (!env_.journal->GetEntry(path, row)) continue;
    // Replaces the prefix by length. Example: from "\a", to "\b", path "\a\x\y.txt" gives "\b"
    // plus "\x\y.txt".
    row.serverPath = to + path.substr(from.size());
    if (move) engine::WriteSyncLog(0, L"[DB_CONSIST] Move dir ... fix sub item %s to %s", path, row.serverPath);
    // Delete first, then save. Journal keys ignore letter case, so after a change of case alone
    // the reverse order would remove the row just written.
    env_.journal->DeleteEntry(path);
    env_.journal->SaveEntry(row);
  }
  engine::WriteSyncLog(0, L"[DB_CONSIST] finish\r\n");
}

// Removes the rows below a deleted folder. Left there, they would describe items that went with
// it.
void ChangeQueue::FixJournalAfterFolderDelete(const std::wstring& folder) {
  if (!env_.journal || !env_.journal->IsOpen()) return;
  std::vector<std::wstring> below;
  env_.journal->ListPaths(below, folder);
  if (below.empty()) return;
  engine::WriteSyncLog(0, L"[DB_CONSIST] delete dir. fixing sub items %d", static_cast<int>(below.size()));
  for (const std::wstring& path : below) {
    env_.journal->DeleteEntry(path);
    // Each removed row counts as one cloud change. A folder with three rows below it raises the
    // count by four, including the one added in OnEventReply.
    ++cloudVersion;
    changedFolders[folder] = 1;
  }
  engine::WriteSyncLog(0, L"[DB_CONSIST] finish\r\n");
}

// Reports items on disk that have neither a journal row nor a queued modify event, and returns how
// many. They go through the monitor like ordinary changes, which also makes RunEvents pause until
// they have been taken in. Without a monitor nothing is reported.
int ChangeQueue::ScanNewFilesInFolder(const std::wstring& folder) {
  const std::wstring local = LocalPathOf(folder);
  std::list<SyncFileRecord> items;
  ScanLocalFolderToList(items, local, local);
  int pushed = 0;
  for (const SyncFileRecord& item : items) {
    // The scan ran relative to the folder itself, so its path has to be put back in front.
    const std::wstring serverPath = CombinePath(folder, item.serverPath);
    SyncFileRecord row;
    if (JournalRow(serverPath, row)) continue;
    bool queued = false;
    for (const SyncEvent& e : *env_.events)
      if (e.type == kEventModify && e.file.serverPath == serverPath) queued = true;
    if (queued || !env_.monitor) continue;
    engine::WriteSyncLog(0, L"[Todo] dir change. detect new file, add a mod event: %s\r\n", serverPath);
    env_.monitor->Push(MonitorEvent{LocalPathOf(serverPath), L"", kEventModify});
    ++pushed;
  }
  return pushed;
}

// ================================================================ the disk comparison

bool ChangeQueue::MoveAsideOfOtherKind(SyncFileRecord& r, std::wstring& local, std::vector<std::wstring>& movedFolders) {
  std::wstring backup;
  if (env_.transfers->ConflictRename(local, "dir_vs_file", &backup) != 1) return false;
  // The journal's rows at the path describe the cloud's item, not this one: left there, the
  // monitor's report of the move would rename the cloud's item, and the next cloud comparison
  // would take it for deleted here. Without them that comparison brings it back.
  ForgetJournalTree(r.serverPath);
  if (backup.empty()) return false;  // gone meanwhile
  // Must record the old path, before r is changed below. CompareOffline uses it to skip scanned
  // items whose paths no longer exist.
  if (r.IsFolder()) movedFolders.push_back(r.serverPath);
  local = backup;
  r.serverPath = ServerPathOf(backup);
  r.name = r.serverPath.substr(r.serverPath.rfind(L'\\') + 1);
  return true;
}

// Finds what was added or changed on disk without being recorded in the journal and queues it for
// upload. The first loop classifies the items in r.further and drops the unchanged and excluded
// ones; the second moves conflicts aside and queues the rest. Rows without a file on disk are not
// looked at here. With no open journal, every item that passes the filters counts as new.
void ChangeQueue::CompareOffline() {
  const uint32_t start = GetTickCount();
  const std::wstring root = env_.transfers->SyncFolder();
  // A missing folder is not a folder whose files were all deleted.
  if (!engine::IsDirectory(root)) {
    engine::WriteSyncLog(0, L"[CompareOffline] Root Path NotExists!\r\n");
    return;
  }
  std::list<SyncFileRecord> items;
  // The journal read once, while the folder is listed: one map lookup per item instead of
  // one query.
  std::map<std::wstring, SyncFileRecord> rows;
  LoadJournalDuring(rows, [&] { ScanLocalFolderToList(items, root, root); });
  engine::WriteSyncLog(0, L"[CompareOffline] local files %d, compare start... [%dms]\r\n", static_cast<int>(items.size()),
                       static_cast<int>(GetTickCount() - start));
  // The order counts: the second loop skips values below kNew, and a conflict is raised to kNew
  // once the item has been moved aside.
  enum { kConflict = 1, kNew = 2, kSize = 3, kTime = 4 };
  const int64_t most = env_.maxFileSize ? env_.maxFileSize() : 0;
  for (auto it = items.begin(); it != items.end();) {
    if (env_.stop && env_.stop()) return;
    SyncFileRecord& r = *it;
    const std::wstring local = LocalPathOf(r.serverPath);
    bool keep = false;
    if (!r.IsFolder() && IsIgnoredFile(local)) {
      SetStatus(local, kItemIgnore, r.type);
      engine::WriteSyncLog(999, L"[CompareOffline] skip file: %s\r\n", r.serverPath);
    } else if (NotSyncPath(r.serverPath)) {
      SetStatus(local, kItemIgnore, r.type);
    } else if (!r.IsFolder() && env_.userIgnoredExtension && env_.userIgnoredExtension(r.serverPath)) {
      DelStatus(local);
      engine::WriteSyncLog(12, L"[FilterExt] skip file: %s\r\n", r.serverPath);
    } else if (most > 0 && static_cast<uint64_t>(r.size) > static_cast<uint64_t>(most)) {
      SetStatus(local, kItemIgnore, r.type);
      engine::WriteSyncLog(0, L"[CompareOffline] ignore big file: %s\r\n", r.serverPath);
      if (env_.oversize) env_.oversize(local, r.size);
    } else {
      keep = true;
      auto found = rows.find(LowerAscii(r.serverPath));
      // Bound to r itself if there is no row, merely to give the reference a target; the first
      // branch catches that case before row is read.
      const SyncFileRecord& row = found != rows.end() ? found->second : r;
      if (found == rows.end()) {
        r.further = kNew;
      } else if (row.type != r.type && (row.IsFolder() != r.IsFolder())) {
        engine::WriteSyncLog(0, L"[CompareOffline] conflict: %s\r\n", r.serverPath);
        r.further = kConflict;
      } else if (row.IsFolder() && r.IsFolder()) {
        // A folder known to both sides needs nothing; its time and attributes are not compared.
        keep = false;
      } else if (row.size != r.size) {
        engine::WriteSyncLog(0, L"[CompareOffline] modify filesize: %s\r\n", r.serverPath);
        r.further = kSize;
      } else if (!engine::SameFileTime(r.modifyTime, row.modifyTime, env_.fat32)) {
        // Sizes are equal here, so this is an edit that kept the length. Example: row with size 10
        // and time 100, disk with size 10 and time 160 gives kTime, while size 12 would have given
        // kSize.
        engine::WriteSyncLog(0, L"[CompareOffline] modify time: %s[%d/%d]\r\n", r.serverPath, static_cast<int>(r.modifyTime),
                             static_cast<int>(row.modifyTime));
        r.further = kTime;
      } else {
        keep = false;
      }
    }
    // erase returns the following element, so the loop stays valid while it thins out the list.
    it = keep ? std::next(it) : items.erase(it);
  }
  SyncEventQueue& q = *env_.events;
  int count = 0;
  // Folders moved aside: what the scan found below them moved with them.
  std::vector<std::wstring> movedFolders;
  for (SyncFileRecord& r : items) {
    if (env_.stop && env_.stop()) return;
    if (++count % 100 == 0 && env_.statusTick) env_.statusTick();
    // The scanned paths below a moved folder are outdated. Its contents are found again by
    // ScanNewFilesInFolder, when the creation of the folder under its new name has been answered.
    if (std::any_of(movedFolders.begin(), movedFolders.end(), [&](const std::wstring& f) { return IsSubPath(f, r.serverPath); }))
      continue;
    std::wstring local = LocalPathOf(r.serverPath);
    if (r.further == kConflict) {
      if (!MoveAsideOfOtherKind(r, local, movedFolders)) continue;
      r.further = kNew;
    }
    if (r.further < kNew) continue;
    SyncEvent e;
    BuildSyncEvent(MonitorEvent{local, L"", kEventModify}, e, r.IsFolder());
    const int32_t reason = r.further;
    // The scanned record replaces what BuildSyncEvent filled in. The mark in further serves this
    // method alone and is cleared in the event's copy.
    e.file = r;
    e.file.further = 0;
    SetStatus(local, kItemUp, r.type);
    // Shows the file as waiting; ExecuteEvent removes this entry when the real upload is added.
    if (!r.IsFolder()) AddWaitingUpload(local);
    q.push_back(e);
    engine::WriteSyncLog(0, L"[CompareOffline] [Queue:%u] [%s] %s\r\n", static_cast<unsigned>(q.size()),
                         reason == kNew ? L"new" : reason == kSize ? L"size" : L"time", r.serverPath);
  }
  engine::WriteSyncLog(0, L"[CompareOffline] finish,%dms\r\n", static_cast<int>(GetTickCount() - start));
}

}  // namespace skysync
