/*
 * Brings the event queue, the journal and the local cache in line with the service's answer to a
 * change. Handle matches a reply to its queued event by task id and either rearms the event after
 * a passing error, applies the success by kind of execution, or reports the refusal. In the last
 * two cases the event then leaves the queue. Copies have no queued event and go through
 * HandleCopy, which works from the reply alone. After folder changes the journal rows below are
 * corrected, and files on disk that the journal does not know are queued for upload.
 */
#include "parts/change_replies.h"

#include <algorithm>

#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "parts/node_paths.h"
#include "win/time.h"

namespace skyapi {

namespace {

std::wstring JoinServer(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder == L"\\") return L"\\" + name;
  return folder + L"\\" + name;
}

std::wstring LastName(const std::wstring& serverPath) {
  const size_t at = serverPath.rfind(L'\\');
  return at == std::wstring::npos ? serverPath : serverPath.substr(at + 1);
}

}  // namespace

// Turns /docs/a/ into \docs\a and a bare a into \a. Trailing separators are cut only while more
// than one character is left, so / becomes the root \, as does an empty path.
std::wstring ChangeReplies::FromServerForm(const std::wstring& path) {
  std::wstring out = path;
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  while (out.size() > 1 && out.back() == L'\\') out.pop_back();
  if (out.empty() || out[0] != L'\\') out = L"\\" + out;
  return out;
}

// The reply is taken by value because its result may be rewritten. Only result becomes 0 for a
// change the service already holds; errorCode stays, and CreatedFolder and Deleted read it to
// avoid counting a change that this request did not make.
void ChangeReplies::Handle(ChangeReply r) {
  // Errors that mean the service already holds what was asked for.
  if ((r.command == kCmdDelete && (r.errorCode == kCodeNotFound || r.errorCode == kCodeFolderGone ||
                                   r.errorCode == kCodeSourceNotFound)) ||
      (r.command == kCmdCreateDir && r.errorCode == kCodeNameExists))
    r.result = 0;
  if (r.command == kCmdCopy) {
    HandleCopy(r);
    return;
  }
  EventQueue::Queue& events = queue_.Events();
  // A task id of 0 marks an event waiting to be sent again, as the retry below sets it, so a reply
  // without an id must not be matched to one.
  auto it = r.taskId == 0 ? events.end()
                          : std::find_if(events.begin(), events.end(),
                                         [&](const SyncEvent& e) { return e.taskId == r.taskId; });
  if (it == events.end()) {
    // An event cancelled meanwhile: nothing to bring in line.
    engine::WriteSyncLog(0, L"[resp] unknown id(%u), %s, %s\r\n", r.taskId, r.describe, r.resultText);
    return;
  }
  // This reference ends with the erase further down, so work that needs the event has to come
  // before it.
  SyncEvent& e = *it;
  if (r.result != 0 && r.transient) {
    engine::WriteSyncLog(0, L"[resp] error(%d), type:%d(%s) %s, retry\r\n", r.errorCode, static_cast<int>(e.kind),
                         ChangeActionName(e.kind), e.item.serverPath);
    // The event stays queued: without a task id it no longer matches this reply, and its tick lies
    // kRetryMs ahead. Returning here also means that the client gets no move result until the
    // outcome is final.
    e.taskId = 0;
    e.tick = GetTickCount() + TodoDriver::kRetryMs;
    host_.WakeEngine();
    return;
  }
  if (r.result == 0) {
    engine::WriteSyncLog(0, L"[resp] success, type:%d(%s) %s\r\n", static_cast<int>(e.kind), ChangeActionName(e.kind),
                         e.item.serverPath);
    // The choice rests on execType, what was actually sent, and not on the event's kind. An
    // unknown type is logged, and the event is still removed.
    switch (e.execType) {
      case kExecCreateDir: CreatedFolder(e, r); break;
      case kExecRename: Renamed(e); break;
      case kExecDelete: Deleted(e, r); break;
      default: engine::WriteSyncLog(0, L"[resp], unknow exec_type:%d\r\n", static_cast<int>(e.execType)); break;
    }
  } else {
    engine::WriteSyncLog(0, L"[resp] error(%d), type:%d(%s) %s\r\n", r.errorCode, static_cast<int>(e.kind),
                         ChangeActionName(e.kind), e.item.serverPath);
    // A refused change is shown and reported once; it is not sent again.
    const std::wstring path = queue_.LocalPathOf(e.item.serverPath);
    host_.ReportSyncError(r.result, r.errorCode, path);
    host_.CacheWrite(path, e.item, kReplyError);
    host_.CacheSetError(path, r.result, r.errorCode);
  }
  events.erase(it);
  // The paths come from the reply, since the event is already gone. Success and refusal are both
  // reported.
  if (r.command == kCmdMove) {
    FileOpRecord record;
    record.Fill(static_cast<uint32_t>(r.result), static_cast<uint32_t>(r.errorCode), r.errorText,
                queue_.LocalPathOf(FromServerForm(r.srcName)), queue_.LocalPathOf(FromServerForm(r.newName)));
    host_.NotifyClient(CLOUDMSG_MOVE_RESULT, FileOpRecord::kSize, record.bytes);
  }
  host_.WakeEngine();
}

// With newName /docs/a.txt and dest /backup/, the name is a.txt and the target \backup\a.txt. The
// client gets a record whatever the result, with an empty target path when the name is not usable.
void ChangeReplies::HandleCopy(const ChangeReply& r) {
  const std::wstring source = FromServerForm(r.srcName);
  const std::wstring name = LastName(FromServerForm(r.newName));
  const std::wstring target = JoinServer(FromServerForm(r.dest), name);
  engine::WriteSyncLog(0, L"[resp] copy %s to %s %s\r\n", source, target, r.resultText);
  const std::wstring sourceLocal = queue_.LocalPathOf(source);
  // A name that is not one path component would put the copy's entry outside its folder.
  const bool usable = IsUsableNodeName(name);
  const std::wstring targetLocal = usable ? queue_.LocalPathOf(target) : std::wstring();
  if (r.result == 0) {
    host_.AddServerChanges(1);
    CloudNode copy;
    uint32_t state = 0;
    // The new entry is modelled on the source's, so without a cached source only the change count
    // is updated.
    if (usable && host_.CacheLookup(sourceLocal, copy, state)) {
      // Used space grows by the difference when a file is replaced: a 5000-byte copy over a
      // 3000-byte one adds 2000. The signed type allows a smaller copy to lower it.
      int64_t delta = static_cast<int64_t>(copy.size);
      CloudNode existing;
      uint32_t existingState = 0;
      // The old entry and its shared flag must be read before CacheWrite replaces them; -1 means
      // there is no flag to put back.
      const bool replaced = host_.CacheLookup(targetLocal, existing, existingState);
      if (replaced) delta -= static_cast<int64_t>(existing.size);
      const int flag = replaced ? host_.CacheSharedFlag(targetLocal) : -1;
      copy.serverPath = target;
      copy.name = name;
      // The copy exists on the service, not on the disk.
      host_.CacheWrite(targetLocal, copy, kReplyNotDown);
      if (flag >= 0) host_.CacheSetSharedFlag(targetLocal, flag);
      host_.QueueViewRefresh(targetLocal);
      host_.AddUsedSpace(delta);
      host_.NotifyStatus();
    }
  }
  FileOpRecord record;
  record.Fill(static_cast<uint32_t>(r.result), static_cast<uint32_t>(r.errorCode), r.errorText, sourceLocal,
              targetLocal);
  host_.NotifyClient(CLOUDMSG_COPY_RESULT, FileOpRecord::kSize, record.bytes);
}

void ChangeReplies::CreatedFolder(SyncEvent& e, const ChangeReply& r) {
  // A folder the service holds always has a version, so that files queued below it do not
  // make it again; the next cloud compare brings the service's own when none came back.
  e.item.ver = r.hasVersion && r.version != 0 ? r.version : 1;
  // The journal and cache entries are written before the search for new files, so the folder is
  // already known when their events are queued.
  e.item.isFolder = 1;
  host_.JournalSave(e.item);
  host_.CacheWrite(e.localPath, e.item, kReplySynced);
  if (r.errorCode != kCodeNameExists) host_.AddServerChanges(1);
  // Files put into the folder before it existed on the service are found now.
  DetectNewFilesInFolder(e.item.serverPath);
}

// Moves the cache entry and the journal rows to the new path, then checks whether the file on disk
// still matches what was recorded.
void ChangeReplies::Renamed(SyncEvent& e) {
  const std::wstring oldLocal = queue_.LocalPathOf(e.oldServerPath);
  // The flag is read under the old path before the cache entry leaves it.
  const int flag = host_.CacheSharedFlag(oldLocal);
  host_.CacheRename(oldLocal, e.localPath);
  ++e.item.ver;
  host_.AddServerChanges(1);
  LocalFileFacts facts;
  const bool onDisk = host_.ReadLocalFile(e.localPath, facts);
  // A target the disk no longer has stays in the cloud only.
  host_.CacheWrite(e.localPath, e.item, onDisk ? kReplySynced : kReplyNotDown);
  if (flag >= 0) host_.CacheSetSharedFlag(e.localPath, flag);
  host_.QueueViewRefresh(oldLocal);
  host_.QueueViewRefresh(e.localPath);
  // Deleting comes before saving because journal keys ignore ASCII case. For a rename from \Docs
  // to \docs both paths have the same key, and the reverse order would delete the row just saved.
  host_.JournalDelete(e.oldServerPath);
  host_.JournalSave(e.item);
  if (e.item.isFolder) {
    // The rows have to move first; otherwise the files below would have no row under the new path,
    // and the search would queue them as new.
    FixRenamedFolderRows(e.oldServerPath, e.item.serverPath);
    DetectNewFilesInFolder(e.item.serverPath);
    return;
  }
  // The facts are compared only when the file was found. Equal times and size count as unchanged
  // content.
  if (!onDisk || (facts.ctime == e.item.ctime && facts.mtime == e.item.mtime && facts.size == e.item.size)) return;
  // The file changed while it was being renamed.
  const std::wstring& path = e.item.serverPath;
  EventQueue::Queue& events = queue_.Events();
  // A running event may already be sending the older content, so only a waiting one is reused.
  auto waiting = std::find_if(events.begin(), events.end(), [&](const SyncEvent& x) {
    return !x.Running() && x.kind == kChangeMod && SameIgnoringAsciiCase(x.item.serverPath, path);
  });
  if (waiting != events.end()) {
    engine::WriteSyncLog(0, L"[Todo] rename detect file attr change, combine old event: %s\r\n", path);
    waiting->tick = GetTickCount();
  } else {
    engine::WriteSyncLog(0, L"[Todo] rename detect file attr change, add a mod event: %s\r\n", path);
    host_.PushMonitorEvent(e.localPath, kChangeMod);
  }
}

// Both the cache entry and the journal row go, along with the rows below a folder. A deleteResult
// of 12 counts as 12 service changes, while 0 counts as 1.
void ChangeReplies::Deleted(SyncEvent& e, const ChangeReply& r) {
  CloudNode cached;
  uint32_t state = 0;
  // A new local copy already waiting to be uploaded keeps its entry.
  if (!(host_.CacheLookup(e.localPath, cached, state) && state == kReplyWaitUp)) host_.CacheDelete(e.localPath);
  host_.JournalDelete(e.item.serverPath);
  // An item already gone on the service was counted by whoever removed it.
  if (r.errorCode == 0) host_.AddServerChanges(e.deleteResult != 0 ? static_cast<uint32_t>(e.deleteResult) : 1);
  if (e.item.isFolder) FixDeletedFolderRows(e.item.serverPath);
}

// Only the leading part of each path is replaced: with \a renamed to \b, \a\x.txt becomes
// \b\x.txt. The cut goes by length, so a row spelling the folder in another case is handled too.
// The list is complete before the first row changes.
void ChangeReplies::FixRenamedFolderRows(const std::wstring& oldPath, const std::wstring& newPath) {
  const std::vector<std::wstring> rows = host_.JournalListBelow(oldPath);
  if (rows.empty()) return;
  engine::WriteSyncLog(0, L"[DB_CONSIST] rename dir. fixing sub items %d", static_cast<int>(rows.size()));
  for (const std::wstring& p : rows) {
    CloudNode row;
    if (!host_.JournalGet(p, row)) continue;
    row.serverPath = newPath + p.substr(oldPath.size());
    // As in Renamed, the old row goes first, since a change of letter case alone gives both paths
    // the same key.
    host_.JournalDelete(p);
    host_.JournalSave(row);
  }
  engine::WriteSyncLog(0, L"[DB_CONSIST] finish\r\n");
}

void ChangeReplies::FixDeletedFolderRows(const std::wstring& folder) {
  const std::vector<std::wstring> rows = host_.JournalListBelow(folder);
  if (rows.empty()) return;
  engine::WriteSyncLog(0, L"[DB_CONSIST] delete dir. fixing sub items %d", static_cast<int>(rows.size()));
  for (const std::wstring& p : rows) host_.JournalDelete(p);
  engine::WriteSyncLog(0, L"[DB_CONSIST] finish\r\n");
}

// For folder \docs, a listed /sub/a.txt becomes \docs\sub\a.txt. An item with a journal row is
// already known, and one with a queued kChangeMod event needs no second.
void ChangeReplies::DetectNewFilesInFolder(const std::wstring& folder) {
  const EventQueue::Queue& events = queue_.Events();
  for (std::wstring rest : host_.ListFolder(queue_.LocalPathOf(folder))) {
    for (wchar_t& c : rest)
      if (c == L'/') c = L'\\';
    while (!rest.empty() && rest[0] == L'\\') rest.erase(0, 1);
    const std::wstring path = JoinServer(folder, rest);
    CloudNode row;
    if (host_.JournalGet(path, row)) continue;
    if (std::any_of(events.begin(), events.end(),
                    [&](const SyncEvent& x) { return x.kind == kChangeMod && x.item.serverPath == path; }))
      continue;
    engine::WriteSyncLog(0, L"[Todo] dir change. detect new file, add a mod event: %s\r\n", path);
    host_.PushMonitorEvent(queue_.LocalPathOf(path), kChangeMod);
  }
}

}  // namespace skyapi
