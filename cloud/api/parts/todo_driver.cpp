#include "parts/todo_driver.h"

#include "engine/disk_perf.h"
#include "engine/sync_log.h"
#include "transfer/out_upload.h"
#include "win/time.h"

namespace skyapi {

namespace {

std::wstring NameOfPath(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring JoinServerPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder == L"\\") return L"\\" + name;
  return folder + L"\\" + name;
}

}  // namespace

void TodoDriver::RunEvents(const EventQueueSettings& queueSettings, const TodoSettings& settings) {
  EventQueue::Queue& events = queue_.Events();
  for (;;) {
    auto it = queue_.PickNextEvent(queueSettings);
    if (it == events.end()) return;
    if (host_.MonitorHasData()) {
      // No request starts while raw changes still wait to become events.
      engine::WriteSyncLog(0, L"[TODO] monitor have data, skip todo\r\n");
      return;
    }
    SyncEvent& e = *it;
    const RequestResult r = BuildRequest(e, settings);
    const std::wstring local = e.localPath;
    switch (r) {
      case kReqSent:
        break;
      case kReqRetry:
        e.tick = GetTickCount() + kRetryMs;
        break;
      case kReqFailed:
        host_.CacheWrite(local, e.item, kTodoError);
        events.erase(it);
        break;
      case kReqDropped: {
        CloudNode cached;
        uint32_t state = 0;
        if (host_.CacheLookup(local, cached, state) && cached.ver == 0 && state != kTodoNotDown && state != kTodoSynced)
          host_.CacheDelete(local);
        events.erase(it);
        break;
      }
      case kReqFolderGone: {
        CloudNode row;
        if (host_.JournalGet(e.item.serverPath, row) && row.isFolder)
          host_.CacheChangeStatus(local, kTodoNotDown);
        else
          host_.CacheDelete(local);
        events.erase(it);
        break;
      }
    }
  }
}

RequestResult TodoDriver::Sent(SyncEvent& e, uint32_t taskId) {
  // A request the service layer could not make has no task id: the event waits like any
  // other that cannot run now, so that one pass does not pick it again and again.
  e.taskId = taskId;
  return taskId != 0 ? kReqSent : kReqRetry;
}

RequestResult TodoDriver::BuildRequest(SyncEvent& e, const TodoSettings& settings) {
  switch (e.execType) {
    case kExecCreateDir: return CreateDir(e);
    case kExecDelete: return Delete(e);
    case kExecRename: return Rename(e);
    case kExecUpload: return Upload(e, settings);
    default:
      engine::WriteSyncLog(0, L"[req] unknown exec type %d\r\n", static_cast<int>(e.execType));
      return kReqFailed;
  }
}

RequestResult TodoDriver::CreateDir(SyncEvent& e) {
  LocalFileFacts facts;
  if (!host_.ReadLocalFile(e.localPath, facts)) {
    engine::WriteSyncLog(0, L"[req] skip create dir. local not found %s\r\n", e.item.serverPath);
    return kReqFolderGone;
  }
  e.item.ctime = facts.ctime;
  e.item.mtime = facts.mtime;
  e.item.attr = facts.attr;
  // A folder goes out with its modification time as "fctime" and its creation time as
  // "fmtime", the reverse of the upload requests; the service reads them that way.
  return Sent(e, host_.SendCreateDir(e.item.serverPath, e.item.mtime, e.item.ctime, e.item.attr));
}

RequestResult TodoDriver::Delete(SyncEvent& e) {
  const std::wstring& s = e.item.serverPath;
  if (s.size() <= 1) {
    engine::WriteSyncLog(0, L"[req] delete invalid dir[%s] skip it\r\n", s);
    return kReqDropped;
  }
  if (e.kind == kChangeDelete && e.item.ver == 0) {
    CloudNode row;
    if (!host_.JournalGet(s, row)) {
      // The item never reached the service.
      engine::WriteSyncLog(0, L"[req] skip delete no_db&no_cache record [%s]\r\n", s);
      return kReqDropped;
    }
    const std::wstring path = e.item.serverPath;
    e.item = row;
    e.item.serverPath = path;
  }
  return Sent(e, host_.SendDelete(e.item.serverPath, e.item.isFolder != 0));
}

RequestResult TodoDriver::Rename(SyncEvent& e) {
  const std::wstring oldParent = ServerParentOf(e.oldServerPath);
  const std::wstring newParent = ServerParentOf(e.item.serverPath);
  const bool folder = e.item.isFolder != 0;
  if (LowerKey(oldParent) == LowerKey(newParent))
    return Sent(e, host_.SendRename(e.oldServerPath, JoinServerPath(oldParent, e.item.name), folder));
  // A move keeps the old name.
  return Sent(e, host_.SendMove(e.oldServerPath, JoinServerPath(newParent, NameOfPath(e.oldServerPath)), folder));
}

RequestResult TodoDriver::Upload(SyncEvent& e, const TodoSettings& settings) {
  const std::wstring& s = e.item.serverPath;
  if (host_.IsTempOrReservedName(e.localPath)) {
    engine::WriteSyncLog(0, L"[skip]: skip temp file %s\r\n", s);
    host_.CacheWrite(e.localPath, e.item, kTodoIgnore);
    return kReqDropped;
  }
  const std::wstring source = e.sourcePath.empty() ? e.localPath : e.sourcePath;
  if (!host_.PathExists(source)) {
    engine::WriteSyncLog(0, L"[req] upload, but not find %s, skip it\r\n", s);
    return kReqDropped;
  }
  LocalFileFacts facts;
  if (!host_.ReadLocalFile(source, facts)) return kReqRetry;
  if (facts.size >= host_.MaxFileSize()) {
    engine::WriteSyncLog(0, L"[req] upload, but too big %s\r\n", s);
    host_.ReportSyncError(kErrorFileTooBig, 0, s);
    return kReqRetry;
  }
  e.item.size = facts.size;
  e.item.ctime = facts.ctime;
  e.item.mtime = facts.mtime;
  e.item.attr = facts.attr;
  e.item.isFolder = facts.isFolder ? 1 : 0;
  // Large files wait while the disk is busy; small ones go even then. A waiting file steps
  // aside in the queue (PickNextEvent), goes when it is put first, and waits a few minutes
  // at most.
  const uint32_t busy = host_.DiskBusyBytesPerSecond();
  const bool busyForIt = uint64_t{busy} > uint64_t{settings.diskBusySpeedMb} * 1048576 &&
                         facts.size > uint64_t{settings.diskBusyBigFileMb} * 1048576;
  if (engine::HoldForBusyDisk(e.diskWaitSince, busyForIt, e.priority != 0, GetTickCount())) {
    engine::WriteSyncLog(8, L"Disk Busy(%d K), delay... \r\n", static_cast<int>(busy / 1024));
    host_.ShowWaitingForDisk(e);
    return kReqRetry;
  }
  if (busyForIt)
    engine::WriteSyncLog(8, e.priority != 0 ? L"Disk Busy(%d K), put first, upload %s\r\n"
                                            : L"Disk Busy(%d K), waited long enough, upload %s\r\n",
                         static_cast<int>(busy / 1024), s);
  if (!host_.CanOpenForUpload(source)) return kReqRetry;
  const RequestResult r = Sent(e, host_.StartUpload(e, source));
  if (r == kReqSent)
    engine::WriteSyncLog(0, L"[req] upload filesize=%I64d, %s\r\n", static_cast<int64_t>(facts.size), s);
  return r;
}

}  // namespace skyapi
