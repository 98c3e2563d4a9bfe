/*
 * Turns local file changes into an ordered queue of uploads, folder creations, renames and
 * deletes, and picks the next one that may start. AddEvent filters a monitor change, updates the
 * status cache and then drops the event, folds it into a queued one or appends it. PickNextEvent
 * walks the queue from the oldest event and stops where order or limits forbid going on. Both
 * reach the cache, the journal and the upload tasks through host_, and many decisions need the
 * cache row as it was before the event changed it, so the order of steps matters.
 */
#include "parts/event_queue.h"

#include <algorithm>
#include <vector>

#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/sync_log.h"
#include "win/time.h"

namespace skyapi {
namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// A "." or ".." component would let a path that starts with the root point elsewhere.
bool HasDotComponent(const std::wstring& path) {
  size_t start = 0;
  // The bound includes path.size(), so the last component is tested too. "a/../b" is caught at its
  // second component, while "a..b" is one ordinary name and passes.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSep(path[end])) ++end;
    const size_t n = end - start;
    if ((n == 1 && path[start] == L'.') || (n == 2 && path[start] == L'.' && path[start + 1] == L'.')) return true;
    start = end + 1;
  }
  return false;
}

std::wstring NameOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

const wchar_t* FileOrDir(const CloudNode& item) { return item.isFolder ? L"dir " : L"file"; }

// The item takes another record's data, keeping its own path and name.
void TakeData(CloudNode& item, const CloudNode& from) {
  // Path and name are copied out first because the assignment replaces the whole record. A renamed
  // item thus keeps its new path but gets the remaining data of its old record.
  const std::wstring path = item.serverPath, name = item.name;
  item = from;
  item.serverPath = path;
  item.name = name;
}

}  // namespace

const wchar_t* ChangeActionName(uint32_t action) {
  // The names are indexed by the numeric action value, so their order must follow that of the
  // action constants.
  static const wchar_t* const kNames[] = {L"add", L"mod", L"ren", L"del", L"not_found"};
  return action < 5 ? kNames[action] : L"unknown";
}

bool IsServerPathUnder(const std::wstring& folder, const std::wstring& path) { return IsUnderRoot(folder, path); }

// With the root "/home/u/Sync/", the file "/home/u/Sync/a/b.txt" becomes "\a\b.txt" and the root
// itself becomes "\". A path outside the root, or no root at all, gives "", which AddEvent uses to
// recognise a move from outside.
std::wstring EventQueue::ServerPathOf(const std::wstring& local) {
  const std::wstring root = host_.SyncRoot();
  if (root.empty() || !IsUnderRoot(root, local)) return std::wstring();
  size_t cut = root.size();
  while (cut > 0 && IsSep(root[cut - 1])) --cut;
  std::wstring rest = local.substr(std::min(cut, local.size()));
  for (wchar_t& c : rest)
    if (c == L'/') c = L'\\';
  while (rest.size() > 1 && rest.back() == L'\\') rest.pop_back();
  return rest.empty() ? L"\\" : rest;
}

std::wstring EventQueue::LocalPathOf(const std::wstring& serverPath) {
  // Trailing separators go because the server path brings its own leading one; "\a" then gives
  // root plus "/a".
  std::wstring root = host_.SyncRoot();
  while (!root.empty() && IsSep(root.back())) root.pop_back();
  std::wstring rest = serverPath;
  for (wchar_t& c : rest)
    if (c == L'\\') c = L'/';
  return root + rest;
}

// ---- making events ----

CloudNode EventQueue::ReadItem(const std::wstring& diskPath, const std::wstring& local) {
  CloudNode item;
  item.serverPath = ServerPathOf(local);
  item.name = NameOf(local);
  FileInfo info{};
  if (engine::GetFileInfo(diskPath, info)) {
    item.isFolder = info.isDirectory ? 1 : 0;
    item.size = info.isDirectory ? 0 : info.size;
    // A time of zero or below becomes 0, since the cast to unsigned would turn a negative one into
    // a date far in the future.
    item.ctime = info.creationTime > 0 ? static_cast<uint32_t>(info.creationTime) : 0;
    item.mtime = info.lastWriteTime > 0 ? static_cast<uint32_t>(info.lastWriteTime) : 0;
    item.attr = info.attributes;
    return item;
  }
  // A deleted item can no longer be read from the disk, so the cache supplies its folder flag,
  // size and times. Version and hash are not copied here, and if the cache has no row either, only
  // path and name are set.
  CloudNode cached;
  uint32_t state = 0, base = 0;
  if (host_.CacheGet(local, cached, state, base)) {
    item.isFolder = cached.isFolder;
    item.size = cached.size;
    item.ctime = cached.ctime;
    item.mtime = cached.mtime;
  }
  return item;
}

SyncEvent EventQueue::MakeEventFromMonitor(const ChangeEvent& m) {
  // Linux names have no short 8.3 forms, so the paths are taken as they come.
  SyncEvent e;
  if (!m.otherPath.empty()) e.oldServerPath = ServerPathOf(m.otherPath);
  // An add is queued as a mod. AddEvent therefore looks at m.action, not e.kind, where the
  // difference matters.
  e.kind = m.action == kChangeAdd ? kChangeMod : m.action;
  e.sourcePath = m.extra;
  e.localPath = m.path;
  e.tick = GetTickCount();
  // When extra is set, the data is read from that file while the item is still named after m.path.
  e.item = ReadItem(m.extra.empty() ? m.path : m.extra, m.path);
  return e;
}

SyncEvent EventQueue::MakeModEvent(const CloudNode& record) {
  SyncEvent e;
  e.kind = kChangeMod;
  e.localPath = LocalPathOf(record.serverPath);
  e.tick = GetTickCount();
  e.item = record;
  return e;
}

void EventQueue::RememberSyncedState(SyncEvent& e) {
  CloudNode cached;
  uint32_t state = 0, base = 0;
  if (!host_.CacheGet(e.localPath, cached, state, base) || cached.isFolder) return;
  // A row that is waiting or ignored does not describe a synced version, so there is nothing to
  // roll back to.
  if (state == kQueueWaitUp || state == kQueueIgnore) return;
  e.previous = cached;
  // CancelEventsUnder reads version 0 as "nothing remembered", so a remembered row must carry at
  // least 1.
  if (e.previous.ver == 0) e.previous.ver = 1;
}

size_t EventQueue::ProcessMonitorEvents(LocalChangeQueue& monitor) {
  size_t handled = 0;
  ChangeEvent m;
  while (monitor.Pop(m)) {
    AddEvent(m);
    // The limit is tested after the popped event was handled, so no event is lost; the rest stay
    // in the monitor for the next step.
    if (++handled >= kEventsPerStep) break;
  }
  return handled;
}

// ---- the engine's own moves ----

void EventQueue::ExpectOwnMove(const std::wstring& fromLocal, const std::wstring& toLocal) {
  const uint32_t now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: a tick of 0xFFFFFFF0 seen at
  // 0x10 is 32 ms old.
  ownMoves_.remove_if([now](const OwnMove& o) { return now - o.tick >= kOwnMoveMs; });
  ownMoves_.push_back({fromLocal, toLocal, now});
}

// A match is used up by the call, so the same rename seen again counts as the user's own. Both
// paths must be equal and the entry younger than kOwnMoveMs.
bool EventQueue::TakeOwnMove(const std::wstring& fromLocal, const std::wstring& toLocal) {
  const uint32_t now = GetTickCount();
  for (auto it = ownMoves_.begin(); it != ownMoves_.end(); ++it) {
    if (now - it->tick >= kOwnMoveMs || it->from != fromLocal || it->to != toLocal) continue;
    ownMoves_.erase(it);
    return true;
  }
  return false;
}

// ---- AddEvent ----

// The file on the disk is the journaled version of its path (the same size and modify time);
// a new file, not moved in from the cache folder, also needs the path synced in the cache.
bool EventQueue::IsJournaledVersion(const SyncEvent& e, bool movedInFromCache) {
  CloudNode row;
  if (!host_.JournalGet(e.item.serverPath, row) || row.size != e.item.size || row.mtime != e.item.mtime) return false;
  if (movedInFromCache) return true;
  CloudNode cached;
  uint32_t state = 0, base = 0;
  return host_.CacheGet(e.localPath, cached, state, base) && state == kQueueSynced && !cached.isFolder;
}

void EventQueue::AddEvent(const ChangeEvent& m) {
  // From here on the steps depend on each other: filters first, then the engine state, then the
  // cache, and the queue last. Each early return means the event is finished, often with only the
  // cache changed.
  const std::wstring root = host_.SyncRoot();
  if (root.empty() || IsIgnoredName(m.path) || !IsUnderRoot(root, m.path) || HasDotComponent(m.path)) {
    engine::WriteSyncLog(0, L"[EVENT]: not in root, skip %d(%s) %s\r\n", static_cast<int>(m.action),
                         ChangeActionName(m.action), m.path);
    return;
  }
  SyncEvent e = MakeEventFromMonitor(m);
  if (e.item.serverPath == L"\\") return;  // the root itself is never a change
  if (e.kind == kChangeRename && TakeOwnMove(m.otherPath, m.path)) {
    // The engine's own conflict backup: a new item beside the cloud's version of the path.
    engine::WriteSyncLog(0, L"[EVENT] conflict backup %s, a new item\r\n", e.item.serverPath);
    // The old path must not be renamed on the server, because the cloud's version still lives
    // there; the backup goes up as a separate item.
    e.kind = kChangeMod;
    e.oldServerPath.clear();
  } else if (e.kind == kChangeRename && (e.oldServerPath.empty() || e.oldServerPath == L"\\" || HasDotComponent(m.otherPath) ||
                                   IsIgnoredName(m.otherPath))) {
    // Moved in from outside the sync folder, or from the library's own folders (a finished
    // download leaves the cache folder this way): there is nothing to rename, only a new item.
    e.kind = kChangeMod;
    e.oldServerPath.clear();
  }
  if (e.kind == kChangeMod && !e.item.isFolder && (IsIgnoredName(m.otherPath) || m.action == kChangeAdd) &&
      IsJournaledVersion(e, IsIgnoredName(m.otherPath))) {
    // The download of the journaled version itself, moved into place from the cache folder:
    // nothing to send back. The monitor reports that move as a new file when it missed its
    // first half (a files folder made a moment before it was watched).
    engine::WriteSyncLog(0, L"[EVENT] downloaded file in place, skip %s\r\n", e.item.serverPath);
    return;
  }

  CloudNode cached;
  uint32_t state = 0, base = 0;
  // A not_found event is never queued. It corrects the cache row and then triggers the two office
  // merges, which look for a save whose leftover file has vanished.
  if (e.kind == kChangeNotFound) {
    if (host_.CacheGet(e.localPath, cached, state, base)) {
      if (state == kQueueSynced) host_.CacheSetState(e.localPath, kQueueNotDown, cached.isFolder != 0);
      CloudNode row;
      if (cached.isFolder && host_.JournalGet(e.item.serverPath, row))
        host_.CacheSetState(e.localPath, kQueueNotDown, false);
      // Here state still holds what was read before the corrections above. While the engine is
      // stopped, a waiting file that has vanished goes back to not down if the server had it,
      // judged by base, and otherwise its row is removed.
      if (host_.SyncEngineState() == kStateStop && (state == kQueueWaitUp || state == kQueueUploading)) {
        if (base == kQueueSynced || base == kQueueNotDown) host_.CacheSetState(e.localPath, kQueueNotDown, true);
        else host_.CacheRemove(e.localPath);
      }
    }
    OfficeModeMerge(e);
    OfficeMode2Merge(e);
    return;
  }

  // The cache already knows this folder, so its appearance on disk only completes it. The row
  // becomes synced with the cached times kept, and nothing is sent.
  if (e.item.isFolder && m.action == kChangeAdd && host_.CacheGet(e.localPath, cached, state, base) &&
      (state == kQueueNotDown || state == kQueueSynced)) {
    CloudNode back = e.item;
    back.ctime = cached.ctime;
    back.mtime = cached.mtime;
    host_.CacheWrite(e.localPath, back, kQueueSynced);
    return;
  }
  // A folder has no content to upload, so its modify is dropped. A new folder also has the kind
  // mod by now, which is why the action is tested.
  if (e.item.isFolder && m.action == kChangeMod) return;

  const uint32_t engineState = host_.SyncEngineState();
  // A path the cache does not hold yet enters it, so that a new file shows as waiting.
  auto markWaiting = [&] {
    const uint32_t waiting = e.item.isFolder ? kQueueChecking : kQueueWaitUp;
    if (host_.CacheGet(e.localPath, cached, state, base)) host_.CacheSetState(e.localPath, waiting, false);
    else host_.CacheWrite(e.localPath, e.item, waiting);
  };
  // Nothing is queued while the engine is stopped or waits for the login, but changed files and
  // folders are marked in the cache so that they show as pending.
  if (engineState == kStateStop || engineState == kStateWaitLogin) {
    if (e.kind == kChangeMod) markWaiting();
    engine::WriteSyncLog(0, L"[EVENT]: state:%d(%s), skip %d(%s)\r\n", static_cast<int>(engineState),
                         EngineStateName(engineState), static_cast<int>(m.action), ChangeActionName(m.action));
    return;
  }
  // In the remaining states an add only gets a cache row if it has none, and mods and renames are
  // dropped. Only a delete goes on to the queue.
  if (engineState != kStateMonitor && engineState != kStateOk) {
    if (m.action == kChangeAdd) {
      if (host_.IsTempOrReservedName(e.localPath)) return;
      if (!host_.CacheGet(e.localPath, cached, state, base)) host_.CacheWrite(e.localPath, e.item, kQueueWaitUp);
      return;
    }
    if (m.action != kChangeDelete) {
      engine::WriteSyncLog(7, L"[EVENT]: state:%d(%s), skip %d(%s)\r\n", static_cast<int>(engineState),
                           EngineStateName(engineState), static_cast<int>(m.action), ChangeActionName(m.action));
      return;
    }
    // A download still running under the deleted path would bring the item back.
    if (engineState == kStateCheckCloud) host_.CancelDownloadsUnder(e.localPath);
  }

  // 6. By kind.
  if (e.kind == kChangeDelete) {
    // The cache row must be read before CacheRemove below, as it is the last local record of what
    // was deleted.
    if (host_.CacheGet(LocalPathOf(e.item.serverPath), cached, state, base)) {
      e.item.isFolder = cached.isFolder;
      e.item.size = cached.size;
      e.item.ctime = cached.ctime;
      e.item.mtime = cached.mtime;
      e.item.ver = 1;
    }
    const bool known = host_.CacheGet(e.localPath, cached, state, base);
    e.deleteResult = host_.CacheRemove(e.localPath);
    const bool cancelled = CancelEventsUnder(e);
    // A file that has never left the waiting or uploading states is unknown to the server, so its
    // delete is dropped. The exception is an item no larger than the fast upload size whose queued
    // event was just cancelled: its delete is still sent.
    if (!(cancelled && e.item.size <= host_.FastUploadFileSize()) && known &&
        (base == kQueueWaitUp || base == kQueueUploading) && (state == kQueueWaitUp || state == kQueueUploading)) {
      engine::WriteSyncLog(0, L"[req] skip delete not server record [%s], begin:%d, now:%d\r\n", e.item.serverPath,
                           static_cast<int>(base), static_cast<int>(state));
      return;
    }
  } else if (e.kind != kChangeRename) {
    // This has to come before markWaiting, which overwrites the state that is to be remembered.
    RememberSyncedState(e);
    markWaiting();
  }

  // 7. Temporary files are never uploaded.
  if (!e.item.isFolder && host_.IsTempOrReservedName(e.localPath)) {
    CloudNode row;
    // A temporary name still passes if the journal knows the path as a folder, so that a file
    // replacing a synced folder is not ignored.
    if (!(host_.JournalGet(e.item.serverPath, row) && row.isFolder)) {
      host_.CacheSetState(e.localPath, kQueueIgnore, false);
      engine::WriteSyncLog(0, L"[skip]: skip temp file %s\r\n", e.item.serverPath);
      return;
    }
  }

  // 8. Renames: take what is known of the old name, or chain onto a queued rename.
  if (e.kind == kChangeRename) {
    const std::wstring oldLocal = LocalPathOf(e.oldServerPath);
    // A settled old row supplies the data directly and stays under the old name, where
    // PickNextEvent looks it up again. In the other case the row moves to the new name as
    // checking, and the data comes from the journal or from a queued rename.
    if (host_.CacheGet(oldLocal, cached, state, base) && (state == kQueueNotDown || state == kQueueSynced)) {
      TakeData(e.item, cached);
    } else {
      host_.CacheRename(oldLocal, e.localPath);
      host_.CacheSetState(e.localPath, kQueueChecking, false);
      CloudNode row;
      if (host_.JournalGet(e.oldServerPath, row)) {
        TakeData(e.item, row);
      } else {
        // With A -> B still queued, a rename B -> C turns it into A -> C and adds no second event.
        // If C -> A follows, the event would rename A to itself, so it is erased and the row
        // becomes synced again.
        auto q = std::find_if(events_.begin(), events_.end(), [&](const SyncEvent& x) {
          return !x.Running() && x.item.isFolder == e.item.isFolder && x.kind == kChangeRename &&
                 x.item.serverPath == e.oldServerPath;
        });
        if (q != events_.end()) {
          q->tick = GetTickCount();
          q->item.serverPath = e.item.serverPath;
          q->item.name = e.item.name;
          q->localPath = LocalPathOf(e.item.serverPath);
          if (q->oldServerPath == q->item.serverPath) {
            engine::WriteSyncLog(0, L"[EVENT] %d(%s), erase ring %s -> %s\r\n", static_cast<int>(e.kind),
                                 ChangeActionName(e.kind), q->oldServerPath, q->item.serverPath);
            host_.CacheWrite(q->localPath, q->item, kQueueSynced);
            events_.erase(q);
          } else {
            engine::WriteSyncLog(0, L"[EVENT] %d(%s), combine result %s -> %s\r\n", static_cast<int>(e.kind),
                                 ChangeActionName(e.kind), q->oldServerPath, q->item.serverPath);
          }
          return;
        }
      }
    }
  }

  // 9. A repeat of the last event refreshes it.
  if (!events_.empty()) {
    SyncEvent& last = events_.back();
    if (!last.Running() && last.kind == e.kind && last.item.isFolder == e.item.isFolder &&
        last.item.serverPath == e.item.serverPath) {
      // The rest time starts over, so a file that is saved again and again waits until it has been
      // quiet.
      last.tick = GetTickCount();
      return;
    }
  }
  // Events folded into a queued one below are counted as well. PickNextEvent compares this number
  // with delayMinCount to choose the rest time.
  ++queuedCount_;

  if (e.kind == kChangeDelete) {
    CancelEventsUnder(e);
    // Deleting a folder covers the deletes queued inside it: with "\a\b" waiting, a delete of "\a"
    // leaves one event. Running deletes stay.
    for (auto it = events_.end(); it != events_.begin();) {
      --it;
      if (it->kind == kChangeDelete && !it->Running() && IsServerPathUnder(e.item.serverPath, it->item.serverPath)) {
        engine::WriteSyncLog(0, L"[EVENT] combine delete %s\r\n", it->item.serverPath);
        it = events_.erase(it);
      }
    }
  } else if (e.kind == kChangeMod) {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      // The search must not cross a rename or delete, since the path may mean another item before
      // it. In "mod A, ren A -> B, mod A" the last mod is about a new file and stays separate.
      if (it->kind == kChangeRename || it->kind == kChangeDelete) break;
      if (!it->Running() && it->kind == kChangeMod && it->item.serverPath == e.item.serverPath) {
        engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), combine(Loop) %s. old is %d(%s)\r\n",
                             static_cast<uint32_t>(events_.size()), static_cast<int>(e.kind), ChangeActionName(e.kind),
                             e.item.serverPath, static_cast<int>(it->kind), ChangeActionName(it->kind));
        *it = e;
        return;
      }
    }
  }
  Append(std::move(e));
}

void EventQueue::Append(SyncEvent e) {
  events_.push_back(std::move(e));
  // The parameter was moved from, so the log reads the stored copy.
  const SyncEvent& x = events_.back();
  const uint32_t n = static_cast<uint32_t>(events_.size());
  if (x.kind == kChangeRename && !x.oldServerPath.empty())
    engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), %s, %s ----> %s\r\n", n, static_cast<int>(x.kind),
                         ChangeActionName(x.kind), FileOrDir(x.item), x.oldServerPath, x.item.serverPath);
  else
    engine::WriteSyncLog(0, L"[EVENT] [Queue:%u] %d(%s), %s, %s\r\n", n, static_cast<int>(x.kind),
                         ChangeActionName(x.kind), FileOrDir(x.item), x.item.serverPath);
}

// ---- office saves and cancellation ----

bool EventQueue::OfficeModeMerge(const SyncEvent& n) {
  // Oldest first: R2 (P -> S), M2 (S), R1 (Q -> P), M1 (P); M1 and M2 may be missing.
  auto it = events_.end();
  // Steps back from the newest event and reports false at the front of the queue, so a short queue
  // ends the match instead of running past its beginning.
  auto take = [&](auto& out) -> bool {
    if (it == events_.begin()) return false;
    --it;
    out = it;
    return true;
  };
  Queue::iterator m1 = events_.end(), r1, m2 = events_.end(), r2, x;
  size_t count = 0;
  if (!take(x)) return false;
  if (x->kind == kChangeMod) {
    m1 = x;
    ++count;
    if (!take(x)) return false;
  }
  if (x->kind != kChangeRename) return false;
  r1 = x;
  ++count;
  if (!take(x)) return false;
  if (x->kind == kChangeMod) {
    m2 = x;
    ++count;
    if (!take(x)) return false;
  }
  if (x->kind != kChangeRename) return false;
  r2 = x;
  ++count;

  SyncEvent made;
  // Without a queued mod the result is built from the file now on disk, since the new content
  // under P still has to be uploaded.
  if (m1 == events_.end()) {
    ChangeEvent mod;
    mod.path = r1->localPath;
    mod.action = kChangeMod;
    made = MakeEventFromMonitor(mod);
  } else {
    made = *m1;
  }
  // The steps must join up: n is the vanished S, the optional M2 touched S, and the new file
  // landed on the very name that R2 had freed.
  if (m2 != events_.end() && m2->item.serverPath != r2->item.serverPath) return false;
  if (n.item.serverPath != r2->item.serverPath) return false;
  if (made.item.serverPath != r1->item.serverPath || made.item.serverPath != r2->oldServerPath) return false;
  CloudNode row;
  // Q and S must be mere helpers of the save. If the journal knows either one, or it still exists
  // on disk, it is a real item and its events must stay.
  if (host_.JournalGet(r1->oldServerPath, row) || host_.JournalGet(n.item.serverPath, row)) return false;
  if (engine::PathExists(LocalPathOf(r1->oldServerPath)) || engine::PathExists(n.localPath)) return false;
  // Running renames are already with the service, so the queue can no longer take them back.
  if (r1->Running() || r2->Running()) return false;

  engine::WriteSyncLog(0, L"[EVENT] office mode merge: %s\r\n", made.item.serverPath);
  host_.CacheRemove(LocalPathOf(r1->oldServerPath));
  host_.CacheRemove(n.localPath);
  // The matched events are exactly the last count entries, two to four of them. One mod of P takes
  // their place, so the server sees an ordinary new version.
  for (size_t i = 0; i < count; ++i) events_.pop_back();
  events_.push_back(std::move(made));
  return true;
}

// Handles the shorter save: P is renamed to S, P is written anew, then S vanishes. For example
// "\a.xls" -> "\a.bak", mod "\a.xls", and "\a.bak" not found. Only the rename is removed, so the
// mod uploads a new version of P.
bool EventQueue::OfficeMode2Merge(const SyncEvent& n) {
  if (events_.size() < 2) return false;
  auto m = std::prev(events_.end());
  auto r = std::prev(m);
  if (m->kind != kChangeMod || r->kind != kChangeRename) return false;
  if (m->item.serverPath != r->oldServerPath || r->item.serverPath != n.item.serverPath) return false;
  if (m->Running() || r->Running()) return false;
  engine::WriteSyncLog(0, L"[EVENT] office mode 2 merge: %s\r\n", m->item.serverPath);
  events_.erase(r);
  return true;
}

// Both ends of a rename count, whether it is running or still waiting.
bool EventQueue::HasPendingRename(const std::wstring& serverPath) const {
  return std::any_of(events_.begin(), events_.end(), [&](const SyncEvent& e) {
    return e.kind == kChangeRename && (e.item.serverPath == serverPath || e.oldServerPath == serverPath);
  });
}

bool EventQueue::CancelEventsUnder(const SyncEvent& d) {
  // A rename ties this path to another name, so dropping events around it would leave the two out
  // of step. The whole cancel is refused, and false tells the caller that nothing was removed.
  if (HasPendingRename(d.item.serverPath)) {
    engine::WriteSyncLog(0, L"[EVENT] upload cancel failed(renaming) %s\r\n", d.item.serverPath);
    return false;
  }
  auto trimmed = [](std::wstring p) {
    while (p.size() > 1 && p.back() == L'\\') p.pop_back();
    return p;
  };
  bool cancelled = false;
  for (auto q = events_.begin(); q != events_.end();) {
    // Three kinds stay: events outside the deleted path, running folder operations, and a delete
    // of the same path. A running file upload is not among them and is cancelled.
    if (!IsServerPathUnder(d.item.serverPath, q->item.serverPath) || (q->Running() && q->item.isFolder) ||
        (q->kind == kChangeDelete && trimmed(q->item.serverPath) == trimmed(d.item.serverPath))) {
      ++q;
      continue;
    }
    engine::WriteSyncLog(0, L"[EVENT] upload cancel. delete event %s\r\n", q->item.serverPath);
    CloudNode cached;
    uint32_t state = 0, base = 0;
    if (host_.CacheGet(q->localPath, cached, state, base)) {
      // The base state tells whether the row had a settled version before the change. If so, the
      // row returns to the remembered version, or at least to not down; if not, it is removed.
      if (base == kQueueSynced || base == kQueueNotDown || base == kQueueChecking) {
        if (q->previous.ver != 0) host_.CacheWrite(q->localPath, q->previous, kQueueNotDown);
        else host_.CacheSetState(q->localPath, kQueueNotDown, q->item.isFolder != 0);
        engine::WriteSyncLog(0, L"[EVENT] upload cancel. rollback to ver:%d\r\n", static_cast<int>(q->previous.ver));
      } else {
        host_.CacheRemove(q->localPath);
      }
    }
    // The host calls read the event's item and task, so they must come before the erase.
    host_.RecordCancelledTask(q->item);
    host_.DeleteUploadTask(q->taskId);
    q = events_.erase(q);
    cancelled = true;
  }
  return cancelled;
}

// Withdraws an older event so that the newer one for the same path can replace it. It refuses
// while the host forbids cancelling the upload or a rename involves the path. On success the
// earlier iterator is no longer valid.
bool EventQueue::CancelEarlierSamePath(const SyncEvent& e, Queue::iterator earlier) {
  if (!host_.CanCancelUpload(e.item.serverPath)) {
    engine::WriteSyncLog(0, L"[EVENT] upload cancel failed(commiting) %s\r\n", e.item.serverPath);
    return false;
  }
  if (HasPendingRename(e.item.serverPath)) {
    engine::WriteSyncLog(0, L"[EVENT] upload cancel failed(renaming) %s\r\n", e.item.serverPath);
    return false;
  }
  host_.DeleteUploadTask(earlier->taskId);
  events_.erase(earlier);
  engine::WriteSyncLog(0, L"[EVENT] upload cancel. delete change %s\r\n", e.item.serverPath);
  return true;
}

// "\d\a.txt" gives "\d", but "\a.txt" gives "", so callers must take an empty parent as the root.
std::wstring ServerParentOf(const std::wstring& serverPath) {
  const size_t at = serverPath.find_last_of(L"\\/");
  return at == std::wstring::npos ? std::wstring() : serverPath.substr(0, at);
}

void EventQueue::ForgetCancelledRequests() {
  for (SyncEvent& e : events_)
    if (e.Running() && e.execType == kExecCreateDir) e.taskId = 0;
}

// ---- PickNextEvent ----

EventQueue::Queue::iterator EventQueue::PickNextEvent(const EventQueueSettings& s) {
  const uint32_t now = GetTickCount();
  // A set task count wins. Otherwise a speed limit of up to 99 gives 3 slots and a higher one
  // gives maxUploadReq.
  const uint32_t slots = s.tasksUp != 0 ? s.tasksUp : (s.speedLimitUp <= 99 ? 3 : s.maxUploadReq);
  const uint64_t budget = s.maxUploadIoMb * 1024 * 1024;
  uint64_t runningBytes = 0;
  uint32_t running = 0;
  bool allDeletes = true, nonUpload = false, passedPriority = false;
  // Uploads the busy disk holds step aside: the walk passes them as if they were not queued,
  // so that what stands behind them goes on, unless it touches their paths.
  std::vector<const std::wstring*> aside;
  bool leading = true;  // every event before this one stepped aside
  // Each way out goes through here, so runningCount_ is refreshed on every call. It holds the
  // running events met up to the point where the walk stopped.
  auto done = [&](Queue::iterator it) {
    runningCount_ = running;
    return it;
  };
  auto touchesAside = [&](const SyncEvent& e) {
    for (const std::wstring* held : aside)
      for (const std::wstring* path : {&e.item.serverPath, &e.oldServerPath})
        if (!path->empty() && (IsServerPathUnder(*held, *path) || IsServerPathUnder(*path, *held))) return true;
    return false;
  };
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    SyncEvent& e = *it;
    if (running >= slots || host_.RunningUploadTasks() >= slots) return done(events_.end());
    // The budget is compared before the next event is added, so one large upload may exceed it; it
    // only keeps further ones from starting. A set task count turns this limit off.
    if (runningBytes > budget && s.tasksUp == 0) return done(events_.end());
    // Once a priority event has been seen, ordinary ones behind it must wait.
    if (passedPriority && !e.priority) return done(events_.end());
    if (e.priority) passedPriority = true;
    // A long queue uses delayMs, a short one delayMinMs.
    const uint32_t rest = static_cast<int32_t>(queuedCount_) > s.delayMinCount ? s.delayMs : s.delayMinMs;

    switch (e.kind) {
      case kChangeMod: e.execType = e.item.isFolder ? kExecCreateDir : kExecUpload; break;
      case kChangeRename: e.execType = kExecRename; break;
      case kChangeDelete: e.execType = kExecDelete; break;
      default:
        engine::WriteSyncLog(0, L"[Todo] unknown type %d\r\n", static_cast<int>(e.kind));
        return done(events_.end());
    }
    // The signed difference survives a wrap of the tick counter. With tick 1000 and rest 500, now
    // 1400 gives -100 and the event still settles; at 1500 the result is 0 and it may go.
    const bool settling = static_cast<int32_t>(now - (e.tick + rest)) < 0;
    if (e.WaitsForDisk() && settling) {
      aside.push_back(&e.item.serverPath);
      continue;
    }
    if (touchesAside(e)) return done(events_.end());
    // Leading uploads, or leading deletes, run side by side; anything else waits to be first.
    if (e.execType != kExecDelete) allDeletes = false;
    if (e.execType != kExecUpload) nonUpload = true;
    // In "upload, upload, rename" the uploads may overlap, but the rename clears mayRun and is not
    // leading, so the walk ends there. In "delete, upload" the upload waits in the same way.
    const bool mayRun = (e.execType == kExecDelete && allDeletes) || !nonUpload;
    // A rename or folder creation can start only in the leading place. Once it is running, this
    // test ends the walk, so nothing starts beside it.
    if (!mayRun && !(leading && !e.Running())) return done(events_.end());
    leading = false;

    if (e.Running()) {
      ++running;
      if (e.execType == kExecUpload) runningBytes += e.item.size;
      continue;
    }
    // A settling event is passed over, but the flags it has set still bind everything behind it,
    // so a later event cannot break the order.
    if (settling) continue;

    if (e.execType == kExecRename) {
      const bool move = ServerParentOf(e.oldServerPath) != ServerParentOf(e.item.serverPath);
      const std::wstring oldLocal = LocalPathOf(e.oldServerPath);
      CloudNode cached;
      uint32_t state = 0, base = 0;
      const bool cachedOld = host_.CacheGet(oldLocal, cached, state, base);
      // For an item that is only in the cloud, or that moves to another folder, the data taken
      // when the event was made is kept; just the folder flag is refreshed.
      if ((cachedOld && state == kQueueNotDown) || move) {
        CloudNode now_;
        uint32_t st = 0, bs = 0;
        if (host_.CacheGet(e.localPath, now_, st, bs)) e.item.isFolder = now_.isFolder;
      } else {
        CloudNode row;
        bool found = host_.JournalGet(e.oldServerPath, row);
        // A synced cache row stands in for a missing journal row. It gets the old server path so
        // that it describes the item before the rename.
        if (!found && cachedOld && state == kQueueSynced) {
          row = cached;
          row.serverPath = e.oldServerPath;
          found = true;
        }
        if (found) {
          TakeData(e.item, row);
        } else {
          engine::WriteSyncLog(0, L"[EVENT] rename file. db no record(%s), change to add(%s).\r\n", e.oldServerPath,
                               e.item.serverPath);
          // Neither the journal nor a synced cache row knows the old name, so the rename becomes
          // an add under the new name.
          host_.CacheRemove(oldLocal);
          e.kind = kChangeMod;
          e.execType = e.item.isFolder ? kExecCreateDir : kExecUpload;
          auto next = std::next(it);
          if (next != events_.end() && next->kind == kChangeMod && next->item.isFolder == e.item.isFolder &&
              next->item.serverPath == e.item.serverPath) {
            engine::WriteSyncLog(0, L"[EVENT] combine next mod %s\r\n", e.item.serverPath);
            // The converted event already uploads the present content, so a mod of the same path
            // right behind it would send it twice. The walk ends here, and a later call picks the
            // converted event.
            events_.erase(next);
            return done(events_.end());
          }
        }
      }
    }

    // The search always succeeds, at the latest on e itself; any other result is an older event
    // for the same path.
    auto first = std::find_if(events_.begin(), events_.end(),
                              [&](const SyncEvent& x) { return x.item.serverPath == e.item.serverPath; });
    if (first != it) {
      if (CancelEarlierSamePath(e, first)) {
        // The extra rest delays the newer event after the cancel. The queue has changed, so the
        // walk starts afresh on the next call.
        e.tick += kCancelRestMs;
        return done(events_.end());
      }
      engine::WriteSyncLog(0, L"[Todo] same path event running, %s, wait...\r\n", e.item.serverPath);
      // The tick is set into the future and the rest time is added to it, so the next try waits
      // for both.
      e.tick = now + kBlockedRetryMs;
      continue;
    }

    if (e.execType == kExecUpload || e.execType == kExecCreateDir) {
      const std::wstring parent = ServerParentOf(e.item.serverPath);
      if (!parent.empty() && parent != L"\\") {
        const std::wstring parentLocal = LocalPathOf(parent);
        CloudNode cached;
        uint32_t state = 0, base = 0;
        // Version 0 means that the folder has not been confirmed by the server, even if the cache
        // already lists it.
        const bool known = host_.CacheGet(parentLocal, cached, state, base) && cached.isFolder && cached.ver != 0;
        bool exists;
        // An item whose data comes from another file may have no parent folder on disk yet, so it
        // is made here; otherwise the disk is only asked.
        if (!e.sourcePath.empty()) {
          engine::CreateDirectoryTree(parentLocal, true);
          exists = true;
        } else {
          exists = engine::IsDirectory(parentLocal);
        }
        if (exists && !known) {
          SyncEvent dir = MakeModEvent(ReadItem(parentLocal, parentLocal));
          dir.item.isFolder = 1;
          dir.item.size = 0;
          engine::CreateDirectoryTree(parentLocal, true);
          host_.CacheWrite(parentLocal, dir.item, kQueueWaitUp);
          // The parent goes to the very front so that it is created before its child. For
          // "\a\b\c.txt" with both folders unknown, this call adds "\a\b"; when that event is
          // examined later, "\a" is put before it in turn.
          events_.push_front(std::move(dir));
          engine::WriteSyncLog(0, L"[Todo] add CreateDir for %s\r\n", e.item.serverPath);
          return done(events_.end());
        }
      }
    }
    // The event is handed out but not marked as running here, and runningCount_ does not include
    // it; starting the task is up to the caller.
    return done(it);
  }
  // The end iterator means that nothing may start now; settling or blocked events are looked at
  // again on the next call.
  return done(events_.end());
}

}  // namespace skyapi
