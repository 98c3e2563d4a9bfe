// The intake of the change-event queue: filters, merge rules and the cancels a delete causes.
#include "sync/changes/change_queue.h"

#include <list>

#include "engine/engine_state.h"
#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/time.h"

namespace skysync {

namespace {

bool SameNoCase(const std::wstring& a, const std::wstring& b) { return LowerAscii(a) == LowerAscii(b); }

}  // namespace

ChangeTuning ChangeTuning::FromSettings() {
  const SyncTuning& t = Settings().Tuning();
  ChangeTuning c;
  c.executeDelay = static_cast<uint32_t>(t.changeExecuteDelay);
  c.executeDelayMin = static_cast<uint32_t>(t.changeExecuteDelayMin);
  c.executeDelayMinCount = static_cast<uint32_t>(t.changeExecuteDelayMinCount);
  c.maxUploadReq = t.maxUploadReq;
  c.maxUploadIoMb = t.maxUploadIoMb;
  c.diskBusySpeedMb = t.diskBusySpeedMb;
  if (!t.tempList.empty()) c.tempList = t.tempList;
  return c;
}

ChangeQueue::ChangeQueue(ChangeEnvironment environment, ChangeTuning tuning)
    : env_(std::move(environment)), tuning_(std::move(tuning)) {}

std::wstring ChangeQueue::LocalPathOf(const std::wstring& serverPath) const { return env_.transfers->LocalPathOf(serverPath); }
std::wstring ChangeQueue::ServerPathOf(const std::wstring& localPath) const { return env_.transfers->ServerPathOf(localPath); }

void ChangeQueue::SetStatus(const std::wstring& path, int32_t state, int32_t kind) {
  if (env_.status) env_.status->SetFileStatus(path, state, kind);
}
void ChangeQueue::DelStatus(const std::wstring& path) {
  if (env_.status) env_.status->DelFileStatus(path);
}
void ChangeQueue::RenameStatus(const std::wstring& from, const std::wstring& to) {
  if (env_.status) env_.status->RenameFileStatus(from, to);
}
bool ChangeQueue::JournalRow(const std::wstring& serverPath, SyncFileRecord& row) const {
  return env_.journal && env_.journal->IsOpen() && env_.journal->GetEntry(serverPath, row);
}
bool ChangeQueue::NotSyncPath(const std::wstring& serverPath) const {
  return env_.notSync && !serverPath.empty() && env_.notSync->IsNotSyncPath(serverPath);
}
bool ChangeQueue::NotSyncDir(const std::wstring& serverPath) const {
  return env_.notSync && env_.notSync->IsNotSyncDir(serverPath);
}

bool ChangeQueue::IsSyncablePath(const std::wstring& localPath) const {
  std::wstring folder = env_.transfers->SyncFolder();
  while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  if (folder.empty() || !IsSubPath(folder, localPath)) return false;
  return !IsCacheFolderPath(ServerPathOf(localPath));
}

void ChangeQueue::PumpMonitorEvents() {
  if (!env_.monitor) return;
  MonitorEvent m;
  while (env_.monitor->Pop(m)) AddEvent(m);
}

void ChangeQueue::BuildSyncEvent(const MonitorEvent& m, SyncEvent& e, bool folder) const {
  std::wstring path = m.path, second = m.secondPath;
  if (path.find(L'~') != std::wstring::npos) engine::ExpandShortPath(path);
  if (second.find(L'~') != std::wstring::npos) engine::ExpandShortPath(second);
  e = SyncEvent{};
  e.dueTick = GetTickCount();
  e.type = m.type == kEventAdd ? kEventModify : m.type;
  e.path = path;
  if (!second.empty()) e.secondServerPath = ServerPathOf(second);
  e.file.serverPath = ServerPathOf(path);
  e.file.type = folder ? 1 : 0;
  e.file.name = e.file.serverPath.substr(e.file.serverPath.rfind(L'\\') + 1);
}

bool ChangeQueue::IsOfficeSaveDelete(const MonitorEvent& m) const {
  if (m.type != kEventDelete || GetExtension(m.path, true).empty() || !env_.monitor) return false;
  MonitorEvent next;
  if (!env_.monitor->Peek(next)) return false;
  const std::wstring prefix = m.path + L"~RF";
  if (next.path.compare(0, prefix.size(), prefix) != 0) return false;
  if (!SameNoCase(GetExtension(next.path, true), L".tmp")) return false;
  engine::WriteSyncLog(0, L"[Event] skip Offices Save delete Event [%s]\r\n", m.path);
  return true;
}

int ChangeQueue::MarkTreeIgnored(const std::wstring& localPath) {
  if (!engine::PathExists(localPath)) return 0;
  std::list<SyncFileRecord> items;
  ScanLocalFolderToList(items, localPath, localPath);
  std::wstring folder = localPath;
  while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  for (const SyncFileRecord& item : items) {
    std::wstring rest = item.serverPath;
    for (wchar_t& c : rest)
      if (c == L'\\') c = L'/';
    SetStatus(folder + rest, kItemIgnore, item.type);
  }
  SetStatus(localPath, kItemIgnore, 1);
  return static_cast<int>(items.size());
}

void ChangeQueue::ForgetJournalEntry(const std::wstring& serverPath) {
  SyncFileRecord row;
  if (!JournalRow(serverPath, row)) return;
  if (!env_.journal->InTransaction()) env_.journal->BeginTransaction();
  if (!row.IsFolder()) {
    env_.journal->DeleteEntry(serverPath);
    return;
  }
  // A folder keeps its own row and those of the folders below it.
  std::vector<std::wstring> below;
  env_.journal->ListPaths(below, serverPath);
  for (const std::wstring& path : below) {
    SyncFileRecord sub;
    if (env_.journal->GetEntry(path, sub) && !sub.IsFolder()) env_.journal->DeleteEntry(path);
  }
}

void ChangeQueue::ForgetJournalTree(const std::wstring& serverPath) {
  if (!env_.journal || !env_.journal->IsOpen()) return;
  if (!env_.journal->InTransaction()) env_.journal->BeginTransaction();
  std::vector<std::wstring> below;
  env_.journal->ListPaths(below, serverPath);
  below.push_back(serverPath);
  for (const std::wstring& path : below) env_.journal->DeleteEntry(path);
}

SyncEventQueue::iterator ChangeQueue::FindEventByServerPath(const std::wstring& serverPath) {
  SyncEventQueue& q = *env_.events;
  for (auto it = q.begin(); it != q.end(); ++it)
    if (SameNoCase(it->file.serverPath, serverPath)) return it;
  return q.end();
}

void ChangeQueue::CancelUpload(uint32_t requestId) {
  if (requestId == 0) return;
  for (const SyncEvent& e : *env_.events)
    if (e.requestId == requestId) env_.transfers->CancelEventUpload(e);
}

void ChangeQueue::CancelDownloadsUnder(const std::wstring& localPath) { env_.transfers->CancelDownloadsUnder(localPath); }

int ChangeQueue::CancelQueuedUnder(const SyncEvent& e) {
  if (env_.transfers->HasRenameEventFor(e.file.serverPath)) {
    engine::WriteSyncLog(0, L"[EVENT] upload cancel failed(renaming) %s\r\n", e.file.serverPath);
    return 0;
  }
  SyncEventQueue& q = *env_.events;
  for (auto it = q.begin(); it != q.end();) {
    if (&*it == &e || !IsSubPath(e.file.serverPath, it->file.serverPath)) {
      ++it;
      continue;
    }
    if (it->IsRunning() && (env_.transfers->IsUploadCommitting(it->file.serverPath) || it->file.IsFolder())) {
      ++it;
      continue;
    }
    engine::WriteSyncLog(0, L"[EVENT] %s cancel. delete event %s\r\n", EventTypeName(it->type), it->file.serverPath);
    if (it->IsRunning()) env_.transfers->CancelEventUpload(*it);
    it = q.erase(it);
  }
  return 1;
}

void ChangeQueue::RenameOutToDelete(const MonitorEvent& m, SyncEvent& e, const wchar_t* logLine) {
  // The new name is not synced: for the cloud the item is gone from its old place.
  ForgetJournalEntry(e.file.serverPath);
  const std::wstring old = e.secondServerPath;
  e.type = kEventDelete;
  e.file.serverPath = old;
  e.file.name = old.substr(old.rfind(L'\\') + 1);
  e.path = m.secondPath;
  e.secondServerPath.clear();
  DelStatus(m.secondPath);
  MarkTreeIgnored(m.path);
  engine::WriteSyncLog(0, logLine, e.path);
}

bool ChangeQueue::FilterSelectSync(const MonitorEvent& m, SyncEvent& e) {
  if (!NotSyncPath(e.file.serverPath) && !NotSyncPath(e.secondServerPath)) return false;
  const int32_t folder = e.file.type;
  switch (e.type) {
    case kEventModify:
      if (e.file.IsFolder()) {
        const int count = MarkTreeIgnored(m.path);
        engine::WriteSyncLog(0, L"[SelectSync]: IngoreEnumDir:%d %s\r\n", count, e.file.serverPath);
      } else {
        SetStatus(e.path, kItemIgnore, 0);
      }
      return true;
    case kEventDelete:
      DelStatus(e.path);
      ForgetJournalEntry(e.file.serverPath);
      return true;
    case kEventRename: {
      RenameStatus(m.secondPath, m.path);
      const std::wstring n = e.file.serverPath, o = e.secondServerPath;
      const bool newOut = NotSyncDir(n), oldOut = NotSyncDir(o);
      if (newOut && oldOut) {
        ForgetJournalEntry(o);
        ForgetJournalEntry(n);
        SetStatus(e.path, kItemIgnore, folder);
        return true;
      }
      if (newOut) {
        RenameOutToDelete(m, e, L"[SelectSync]: Change to Del %s\r\n");
        return false;
      }
      if (oldOut) {
        ForgetJournalEntry(n);
        SetStatus(e.path, kItemIgnore, folder);
        return false;
      }
      ForgetJournalEntry(o);
      ForgetJournalEntry(n);
      if (env_.notSync) env_.notSync->RenameNotSyncDir(o, n);
      SetStatus(e.path, kItemIgnore, folder);
      return true;
    }
    default:
      return false;
  }
}

bool ChangeQueue::FilterExtension(const MonitorEvent& m, SyncEvent& e) {
  if (e.file.IsFolder() || !env_.userIgnoredExtension) return false;
  auto filtered = [&](const std::wstring& s) { return !s.empty() && env_.userIgnoredExtension(s); };
  const bool newOut = filtered(e.file.serverPath), oldOut = filtered(e.secondServerPath);
  if (!newOut && !oldOut) return false;
  switch (e.type) {
    case kEventModify:
      return true;
    case kEventDelete:
      DelStatus(e.path);
      ForgetJournalEntry(e.file.serverPath);
      return true;
    case kEventRename: {
      const std::wstring oldExt = LowerAscii(GetExtension(m.secondPath, true));
      if (oldExt == L".xlsx") return false;
      RenameStatus(m.secondPath, m.path);
      if (oldExt == L".xls") return false;
      if (newOut && oldOut) {
        ForgetJournalEntry(e.file.serverPath);
        ForgetJournalEntry(e.secondServerPath);
        DelStatus(e.path);
        return true;
      }
      if (newOut) {
        RenameOutToDelete(m, e, L"[FilterExt Rename]: Change to Del %s\r\n");
        return false;
      }
      ForgetJournalEntry(e.file.serverPath);
      DelStatus(e.path);
      return false;
    }
    default:
      return false;
  }
}

void ChangeQueue::AddWaitingUpload(const std::wstring& localPath) {
  ProgressItem item;
  FillItemFromFile(localPath, item.file);
  item.file.serverPath = localPath;
  item.file.name = GetFileNamePart(localPath);
  engine::WriteSyncLog(4, L"[progress] Add Upload:%s", localPath);
  env_.transfers->RouteTaskUpdate(item, kTaskUploadAdded);
}

void ChangeQueue::AddEvent(const MonitorEvent& m) {
  if (!IsSyncablePath(m.path)) {
    engine::WriteSyncLog(0, L"[EVENT]: not in sync path, skip %d(%s) %s\r\n", m.type, EventTypeName(m.type), m.path);
    return;
  }
  const int32_t state = env_.state ? env_.state() : 5;
  if (state == 7 || state == 0) {
    engine::WriteSyncLog(0, L"[EVENT]: state:%d(%s), skip %d(%s)\r\n", state, engine::EngineStateName(state), m.type,
                         EventTypeName(m.type));
    return;
  }
  SyncEvent e;
  BuildSyncEvent(m, e, engine::IsDirectory(m.path));
  if (e.file.IsFolder() && m.type == kEventModify) {
    engine::WriteSyncLog(999, L"[FILEMON] skip dir modify %s\r\n", e.file.serverPath);
    return;
  }
  if (FilterSelectSync(m, e)) {
    engine::WriteSyncLog(0, L"[SelectSync]: Ignore %s", e.path);
    return;
  }
  ++eventCounter;
  if (IsOfficeSaveDelete(m)) return;
  if (state >= 1 && state <= 4) {
    if (m.type != kEventDelete) {
      engine::WriteSyncLog(7, L"[EVENT]: state:%d(%s), skip %d(%s)\r\n", state, engine::EngineStateName(state), m.type,
                           EventTypeName(m.type));
      env_.transfers->MarkNewUpload(e.file, e);
      return;
    }
    CancelDownloadsUnder(m.path);
  }
  SyncEventQueue& q = *env_.events;
  if (IsIgnoredFile(e.path) && !e.file.IsFolder()) {
    SyncFileRecord row;
    if (!(JournalRow(e.file.serverPath, row) && row.IsFolder())) {
      SetStatus(e.path, kItemIgnore, 0);
      engine::WriteSyncLog(999, L"[skip]: skip temp file %s\r\n", e.file.serverPath);
      return;
    }
  }
  if (e.type == kEventRename) {
    if (env_.notSync && env_.notSync->HasNotSyncBelow(e.secondServerPath))
      env_.notSync->RenameNotSyncDir(e.secondServerPath, e.file.serverPath);
    RenameStatus(m.secondPath, m.path);
    SyncFileRecord row;
    if (JournalRow(e.secondServerPath, row)) {
      const std::wstring path = e.file.serverPath, name = e.file.name;
      e.file = row;
      e.file.serverPath = path;
      e.file.name = name;
    } else {
      // A chain a->b->c: the queued a->b takes the new name.
      for (auto x = q.begin(); x != q.end(); ++x) {
        if (x->IsRunning() || x->type != kEventRename || x->file.type != e.file.type ||
            !SameNoCase(x->file.serverPath, e.secondServerPath))
          continue;
        bool deletedAfter = false;
        for (auto y = std::next(x); y != q.end(); ++y)
          if (y->type == kEventDelete && y->file.serverPath == e.file.serverPath) deletedAfter = true;
        if (deletedAfter) continue;
        x->dueTick = GetTickCount();
        x->file.serverPath = e.file.serverPath;
        x->file.name = e.file.name;
        x->path = LocalPathOf(e.file.serverPath);
        if (SameNoCase(x->file.serverPath, x->secondServerPath)) {
          engine::WriteSyncLog(0, L"[EVENT] %d(%s), erase ring %s -> %s\r\n", e.type, EventTypeName(e.type),
                               x->secondServerPath, x->file.serverPath);
          SetStatus(x->path, NotSyncDir(x->file.serverPath) ? kItemIgnore : kItemSynced, 0);
          DelStatus(LocalPathOf(e.secondServerPath));
          q.erase(x);
        } else {
          engine::WriteSyncLog(0, L"[EVENT] %d(%s), combine result %s -> %s\r\n", e.type, EventTypeName(e.type),
                               x->secondServerPath, x->file.serverPath);
          SetStatus(x->path, kItemUp, x->file.type);
        }
        return;
      }
      // An item the journal does not know under its old name is new under the other; when it
      // waits to go up there already (as what the disk comparison moved aside), nothing more.
      for (const SyncEvent& x : q)
        if (!x.IsRunning() && x.type == kEventModify && x.file.type == e.file.type &&
            SameNoCase(x.file.serverPath, e.file.serverPath))
          return;
    }
  }
  if (!q.empty()) {
    SyncEvent& last = q.back();
    if (!last.IsRunning() && last.type == e.type && last.file.type == e.file.type &&
        SameNoCase(last.file.serverPath, e.file.serverPath)) {
      last.dueTick = GetTickCount();
      return;
    }
  }
  if (e.type == kEventDelete) {
    CancelQueuedUnder(e);
    for (auto it = q.end(); it != q.begin();) {
      --it;
      if (it->type != kEventDelete || it->IsRunning()) break;
      if (IsSubPath(e.file.serverPath, it->file.serverPath)) {
        engine::WriteSyncLog(0, L"[EVENT] combine delete %s\r\n", it->file.serverPath);
        it = q.erase(it);
      }
    }
  } else if (e.type == kEventModify) {
    for (auto it = q.end(); it != q.begin();) {
      --it;
      if (it->type == kEventRename || it->type == kEventDelete) break;
      if (!it->IsRunning() && it->type == kEventModify && it->file.serverPath == e.file.serverPath) {
        engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), combine(Loop) %s. old is %d(%s)\r\n",
                             static_cast<unsigned>(q.size()), e.type, EventTypeName(e.type), e.file.serverPath,
                             it->type, EventTypeName(it->type));
        *it = e;
        return;
      }
    }
  }
  if (FilterExtension(m, e)) {
    engine::WriteSyncLog(0, L"[FilterExt]: Ignore %s", e.path);
    return;
  }
  SetStatus(e.path, kItemUp, e.file.type);
  if (!e.file.IsFolder() && e.type != kEventDelete) AddWaitingUpload(e.path);
  q.push_back(e);
  const wchar_t* kind = e.file.IsFolder() ? L"dir " : L"file";
  if (e.type == kEventRename && !e.secondServerPath.empty())
    engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), %s, %s ----> %s\r\n", static_cast<unsigned>(q.size()), e.type,
                         EventTypeName(e.type), kind, e.secondServerPath, e.file.serverPath);
  else
    engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), %s, %s\r\n", static_cast<unsigned>(q.size()), e.type,
                         EventTypeName(e.type), kind, e.file.serverPath);
}

}  // namespace skysync
