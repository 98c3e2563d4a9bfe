// The comparison of a complete cloud listing with the journal and the disk, the orphans it
// leaves, and the offline deletions it lists.
#include <algorithm>
#include <filesystem>
#include <list>
#include <set>
#include <system_error>
#include <thread>

#include "engine/block_transfer.h"
#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "sync/changes/change_queue.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/shell.h"
#include "win/time.h"
#include "win/fs_path.h"

namespace skysync {

namespace {

// Attribute bit of a scanned folder that is a reparse point. CompareCloudFolder collects such
// folders in linkedFolders, and ProcessJournalOrphans hands that list to startWatching.
constexpr uint32_t kReparsePoint = 0x400;

// True for a record that cannot be placed below the sync root: an empty path, the root itself, or
// a path without a leading backslash. "\docs\a.txt" passes, "docs\a.txt" does not. Both passes of
// CompareCloud skip such records before they turn the path into a local one.
bool BadServerPath(const SyncFileRecord& c) {
  if (c.serverPath.empty() || c.serverPath == L"\\") {
    engine::WriteSyncLog(0, L"bad server path %s\r\n", c.serverPath);
    return true;
  }
  if (c.serverPath.front() != L'\\') {
    engine::WriteSyncLog(0, L"bad server path %s, not in root. pid:%s\r\n", c.serverPath, c.parentNodeId);
    return true;
  }
  return false;
}

// Smallest first (unsigned), equal sizes by path ignoring case: folders (size 0) come first,
// parents before children.
template <typename Key>
void SortBySizeThenPath(std::vector<SyncFileRecord>& records, Key&& lowerPath) {
  // Each key is made once and paired with the index of its record. Example: "\b\c" (0), "\a.txt"
  // (5), "\b" (0) become "\b", "\b\c", "\a.txt", because a path sorts before its own extensions.
  // An empty file also has size 0 and lands among the folders, so callers still have to test
  // IsFolder.
  std::vector<std::pair<std::wstring, size_t>> order;
  order.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) order.emplace_back(lowerPath(records[i]), i);
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    const uint64_t sa = static_cast<uint64_t>(records[a.second].size), sb = static_cast<uint64_t>(records[b.second].size);
    return sa != sb ? sa < sb : a.first < b.first;
  });
  std::vector<SyncFileRecord> sorted;
  sorted.reserve(records.size());
  // Records are moved out only after the sort is done, since the comparator reads their sizes by
  // index.
  for (const auto& entry : order) sorted.push_back(std::move(records[entry.second]));
  records.swap(sorted);
}

}  // namespace

// Answers false outside test mode, so a normal run pays for no extra scan. The scan and the
// listing are brought into the same order and then compared pair by pair. The first difference in
// count, path, kind, time or size settles it.
bool ChangeQueue::IsLocalTreeDifferent(const std::vector<SyncFileRecord>& listing) const {
  if (!env_.testMode || !env_.testMode()) return false;
  const std::wstring root = env_.transfers->SyncFolder();
  if (root.empty()) return false;
  std::list<SyncFileRecord> scanned;
  ScanLocalFolderToList(scanned, root, root);
  std::vector<SyncFileRecord> disk;
  for (SyncFileRecord& r : scanned)
    if (!IsIgnoredFile(LocalPathOf(r.serverPath))) disk.push_back(std::move(r));
  if (disk.size() != listing.size()) return true;
  // Sorted as a copy, because the listing belongs to the caller and sorting moves its records.
  std::vector<SyncFileRecord> cloud = listing;
  const auto lower = [](const SyncFileRecord& r) { return LowerAscii(r.serverPath); };
  SortBySizeThenPath(disk, lower);
  SortBySizeThenPath(cloud, lower);
  for (size_t i = 0; i < disk.size(); ++i) {
    const SyncFileRecord &d = disk[i], &c = cloud[i];
    if (LowerAscii(d.serverPath) != LowerAscii(c.serverPath) || d.IsFolder() != c.IsFolder()) return true;
    // Times must be equal to the unit here, unlike in CompareCloudFile, which goes through
    // SameFileTime. Folders are compared by path and kind alone.
    if (!d.IsFolder() && (d.modifyTime != c.modifyTime || d.size != c.size)) return true;
  }
  return false;
}

// Fills rows on a second thread while scan runs on the calling one, and returns when both are
// done. The scan callback must not touch rows, which the other thread is writing meanwhile.
// Without an open journal rows stays empty and the scan still runs.
void ChangeQueue::LoadJournalDuring(std::map<std::wstring, SyncFileRecord>& rows, const std::function<void()>& scan) {
  rows.clear();
  if (!env_.journal || !env_.journal->IsOpen()) {
    scan();
    return;
  }
  std::thread reader;
  try {
    reader = std::thread([this, &rows] { env_.journal->LoadAllEntries(rows); });
  } catch (const std::system_error&) {
    env_.journal->LoadAllEntries(rows);  // no thread to be had: one after the other
    scan();
    return;
  }
  // Joins in the destructor so that an exception from scan also waits for the reader. Destroying a
  // std::thread that is still joinable would end the process, and the reader writes into the
  // caller's map.
  struct Joined {
    std::thread& thread;
    ~Joined() { thread.join(); }
  } joined{reader};
  scan();
}

// True at the first entry that is not an ignored file. A folder that does not exist gives an end
// iterator through the error code, hence false. A folder holding nothing but ignored files counts
// as empty too, and ProcessJournalOrphans then deletes it with them.
bool ChangeQueue::HasSubItems(const std::wstring& localFolder) const {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(win::FsPath(localFolder), ec))
    if (!IsIgnoredFile(win::FsWide(entry.path()))) return true;
  return false;
}

// Matches three views of the tree by lower-cased path: the cloud listing, the journal (loaded into
// orphans) and the disk (local). The folder and file passes take their matches out of local, so
// what stays there exists on disk alone. Afterwards the listed paths are struck from orphans, and
// the rows left are those the cloud lacks, kept for ProcessJournalOrphans.
void ChangeQueue::CompareCloud(std::vector<SyncFileRecord> listing, bool partial) {
  diskChanged = false;
  if (!engine::IsDirectory(env_.transfers->SyncFolder())) {
    // No sync folder (signed in again before one was set, or gone): every cloud file would
    // look missing and be fetched to a path outside any sync folder, so nothing is compared,
    // created or left as an orphan.
    engine::WriteSyncLog(0, L"[CompareCloud] no sync folder, nothing compared\r\n");
    orphans.clear();
    env_.transfers->ScheduleDownloads();
    return;
  }
  if (IsLocalTreeDifferent(listing) && env_.testTreeChanged) env_.testTreeChanged();
  const uint32_t start = GetTickCount();
  // Remembered for ProcessJournalOrphans, which must not take a row for deleted in the cloud when
  // the listing was incomplete.
  orphansUnsafe = partial;
  env_.transfers->tipsDownloaded = env_.transfers->tipsDeleted = 0;
  env_.transfers->comparisonDownloads.clear();
  linkedFolders.clear();
  // Groups the rows saved during the passes into one transaction. One that is already running is
  // joined, not nested, and this method does not end it.
  if (env_.journal && env_.journal->IsOpen() && !env_.journal->InTransaction()) env_.journal->BeginTransaction();
  std::map<std::wstring, SyncFileRecord> local;
  const std::wstring root = env_.transfers->SyncFolder();
  // Until the end of the file pass orphans holds the whole journal and serves as the lookup table
  // of CompareCloudFolder and CompareCloudFile.
  LoadJournalDuring(orphans, [&] { ScanLocalFolderToMap(local, root, root); });
  engine::WriteSyncLog(0, L"[CompareCloud] local db %d\r\n", static_cast<int>(orphans.size()));
  engine::WriteSyncLog(0, L"[CompareCloud] local nodes %d[%dms]\r\n", static_cast<int>(local.size()),
                       static_cast<int>(GetTickCount() - start));
  // The lower-cased paths are made once, not in every comparison.
  SortBySizeThenPath(listing, [](const SyncFileRecord& r) { return LowerAscii(r.serverPath); });

  engine::WriteSyncLog(0, L"[CompareCloud] -------------- dir --------------");
  // Folders go first, so that directories exist and items of the wrong kind are moved aside before
  // files are judged. Conflicts and creations also fill keptFolders, which ExecuteOfflineDelete
  // needs complete.
  for (SyncFileRecord& c : listing) {
    if (env_.stop && env_.stop()) return;
    c.attributes &= 0x17;
    if (c.attributes == 0x7f) c.attributes = 0;
    if (!c.IsFolder() || BadServerPath(c)) continue;
    std::wstring text;
    const int d = CompareCloudFolder(c, text, local);
    const std::wstring path = LocalPathOf(c.serverPath);
    if (d == kItemErr) {
      // Shown without holding the pass: the retry pass makes the folder again.
      env_.transfers->ReportRetried(kErrDiskDir, 0, path);
      SetStatus(path, kItemErr, 1);
    } else if (d == 7) {
      // 7 is the answer for a folder deleted here while offline. It is only noted; whether a
      // delete event is queued is decided in ExecuteOfflineDelete, once the file pass has run.
      offline.deletedFolders.push_back(path);
    } else {
      SetStatus(path, d, 1);
    }
    if (!text.empty())
      engine::WriteSyncLog(0, L"[CompareCloud] ver:%-4d %12s   %s\\%s\r\n%s", static_cast<int>(c.version), L"", c.serverPath,
                           c.attributes != 0x10 ? L"  [attr]" : L"", text);
  }

  engine::WriteSyncLog(0, L"[CompareCloud] -------------- file --------------");
  size_t index = 0;
  // The listing is sorted by size, so downloads are added with the small files first.
  for (SyncFileRecord& c : listing) {
    if (env_.stop && env_.stop()) return;
    // Ticks at records 0, 100, 200 and so on; skipped folders count as well, so a long run of them
    // does not hold up the status.
    if (index++ % 100 == 0 && env_.statusTick) env_.statusTick();
    if (c.IsFolder() || BadServerPath(c)) continue;
    if (c.name.empty()) {
      engine::WriteSyncLog(0, L"empty file name,pid:%s\r\n", c.parentNodeId);
      continue;
    }
    std::wstring text;
    const int d = CompareCloudFile(c, text, local);
    const std::wstring path = LocalPathOf(c.serverPath);
    switch (d) {
      case kItemDown: {
        env_.transfers->AddDownload(c);
        ProgressItem item;
        item.file = c;
        env_.transfers->comparisonDownloads.push_back(item);
        env_.transfers->lastQueuedDownloadPath = path;
        diskChanged = true;
        SetStatus(path, kItemDown, 0);
        break;
      }
      case 7:
        offline.deletedFiles.push_back(path);
        diskChanged = true;
        break;
      // No upload is queued here. The change is found again by CompareOffline, which compares the
      // disk with the journal.
      case kItemUp:
        diskChanged = true;
        break;
      case kItemSynced:
      case kItemErr:
        SetStatus(path, d, 0);
        break;
      default:
        break;
    }
    if (!text.empty())
      engine::WriteSyncLog(0, L"[CompareCloud] ver:%-4d %12lld   %s\r\n%s", static_cast<int>(c.version),
                           static_cast<long long>(c.size), c.serverPath, text);
  }

  // What no cloud record claimed exists on disk alone, so it is shown as waiting for upload. This
  // too only sets the status and queues nothing.
  for (const auto& [key, r] : local) {
    const std::wstring path = LocalPathOf(r.serverPath);
    if (!IsIgnoredFile(path)) SetStatus(path, kItemUp, r.type);
  }
  // Must come after both passes, which still look up journal rows in orphans. Example: with rows
  // "\a" and "\b" and a listing of "\a", the row "\b" remains as an orphan.
  for (const SyncFileRecord& c : listing) orphans.erase(LowerAscii(c.serverPath));
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- db orphan (%d)--------------", static_cast<int>(orphans.size()));
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- end (%d)ms--------------\r\n",
                       static_cast<int>(GetTickCount() - start));
  ExecuteOfflineDelete();
  env_.transfers->ScheduleDownloads();
}

// Returns the status to show, or 7 for an offline deletion. A folder missing on disk is either
// reported as deleted or created again, and a file in its place is renamed away first.
int ChangeQueue::CompareCloudFolder(SyncFileRecord& c, std::wstring& text, std::map<std::wstring, SyncFileRecord>& local) {
  if (NotSyncPath(c.serverPath)) return kItemIgnore;
  const std::wstring key = LowerAscii(c.serverPath);
  auto db = orphans.find(key);
  auto found = local.find(key);
  const bool hasLoc = found != local.end();
  SyncFileRecord loc;
  if (hasLoc) {
    // Taken out of local, so that the closing loop of CompareCloud does not mark it for upload.
    loc = std::move(found->second);
    local.erase(found);
  }
  const std::wstring path = LocalPathOf(c.serverPath);
  if (hasLoc && loc.IsFolder()) {
    if (loc.attributes & kReparsePoint) linkedFolders.push_back(path);
    // The folder exists on both sides, but the journal has no row or a file's row there. Without a
    // folder row CompareOffline would report it as new or as a conflict.
    if ((db == orphans.end() || !db->second.IsFolder()) && env_.journal) env_.journal->SaveEntry(c);
    return kItemSynced;
  }
  if (hasLoc) {
    text += L"conflict.\r\n";
    if (env_.transfers->ConflictRename(path, "dir_vs_file") != 1) return kItemErr;
  } else {
    diskChanged = true;
    // A missing folder counts as deleted here only if the journal knew it and the cloud has not
    // changed it since. With row version 3 and cloud version 3 it is an offline deletion; with
    // cloud version 4 it is created again.
    if (env_.offlineDeleteAllowed && env_.offlineDeleteAllowed() && db != orphans.end() &&
        c.version == db->second.version && (!env_.offlineDeletePath || env_.offlineDeletePath(c.serverPath))) {
      text += L"Offline delete\r\n";
      return 7;
    }
    // A folder that is made again must not vanish through a parent: ExecuteOfflineDelete drops the
    // deletion of folders that contain a path from this list.
    offline.keptFolders.push_back(path);
  }
  engine::CreateDirectoryTree(path, true);
  // Success is judged by what is on disk afterwards, and the journal row is written only then. A
  // row for a folder that was not created would look like an offline deletion at the next
  // comparison.
  if (engine::IsDirectory(path)) {
    engine::SetPathAttributes(path, c.attributes);
    if (env_.journal) env_.journal->SaveEntry(c);
    return kItemSynced;
  }
  text += L"fail to create dir\r\n";
  ++env_.transfers->failedDiskDownloads;
  return kItemErr;
}

// Decides from three states: cloud (c), journal (db, the last known common state) and disk (loc).
// The side that differs from the journal is the one that changed. The order of the tests matters,
// since later ones rely on earlier ones having failed.
int ChangeQueue::CompareCloudFile(SyncFileRecord& c, std::wstring& text, std::map<std::wstring, SyncFileRecord>& local) {
  const std::wstring key = LowerAscii(c.serverPath);
  auto dbIt = orphans.find(key);
  auto found = local.find(key);
  const bool hasDb = dbIt != orphans.end(), hasLoc = found != local.end();
  static const SyncFileRecord kNone;
  // Refers to the row inside orphans or to an empty record, so orphans must not be modified while
  // this method runs.
  const SyncFileRecord& db = hasDb ? dbIt->second : kNone;
  SyncFileRecord loc;
  if (hasLoc) {
    loc = std::move(found->second);
    // Removed before the ignore tests, so that an ignored file is not marked for upload by the
    // closing loop of CompareCloud.
    local.erase(found);
  }
  if (env_.userIgnoredExtension && env_.userIgnoredExtension(c.serverPath)) return kItemIgnore;
  if (NotSyncPath(c.serverPath)) return kItemIgnore;
  auto same = [&](uint32_t a, uint32_t b) { return engine::SameFileTime(a, b, env_.fat32); };
  const std::wstring path = LocalPathOf(c.serverPath);
  if (!hasLoc) {
    // Same rule as for folders, with the time compared as well: if the cloud file changed after
    // the journal row was written, it is downloaded instead of deleted.
    if (env_.offlineDeleteAllowed && env_.offlineDeleteAllowed() && hasDb && c.modifyTime == db.modifyTime &&
        c.version == db.version && (!env_.offlineDeletePath || env_.offlineDeletePath(c.serverPath))) {
      text += L"Offline delete\r\n";
      return 7;
    }
    text += L"down - no local\r\n";
    return kItemDown;
  }
  // Without a row there is no common state to tell which side changed, and the tests below all
  // need one.
  if (!hasDb) {
    text += L"down - no db\r\n";
    return kItemDown;
  }
  // Cloud, journal and disk agree. The disk time goes through SameFileTime because the file system
  // may store it more coarsely; cloud and journal times must be equal.
  if (same(c.modifyTime, loc.modifyTime) && c.size == loc.size && c.modifyTime == db.modifyTime && c.version == db.version) {
    if ((loc.attributes & 0x7) != 0 && (c.attributes & 0x7) == 0) {
      text += L"fix cloud attr bug";
      engine::SetPathAttributes(path, 0x80);
    }
    return kItemSynced;
  }
  if (loc.type != db.type) {
    if (env_.transfers->ConflictRename(path, "dir_vs_file") != 1) return kItemErr;
    text += L"down - cloud is new\r\n";
    return kItemDown;
  }
  // The cloud still equals the journal, so the change was made on disk. Example: journal and cloud
  // at time 100 and version 2, disk at time 160 gives kItemUp.
  if (same(db.modifyTime, c.modifyTime) && db.version == c.version && db.contentHash == c.contentHash) {
    text += L"will be uploaded in next CompareOffline\r\n";
    return kItemUp;
  }
  // The mirror case: the disk still equals the journal, so the cloud moved on. Example: journal
  // and disk at time 100 and size 10, cloud at time 200 and version 3 gives kItemDown.
  if (same(db.modifyTime, loc.modifyTime) && db.size == loc.size) {
    text += L"down - cloud is new\r\n";
    return kItemDown;
  }
  // Both changed to the same. Size and time can also agree by chance (one character changed
  // on each side within a second), so the bytes decide.
  if (same(loc.modifyTime, c.modifyTime) && loc.size == c.size &&
      (c.contentHash.empty() || engine::SameDigest(engine::HashFileBlocks(path), c.contentHash))) {
    text += L"same\r\n";
    // The row takes over the cloud's version, so the next comparison finds the three in agreement.
    if (env_.journal) env_.journal->SaveEntry(c);
    return kItemSynced;
  }
  // Both sides changed differently. The local file gets another name before the download, so both
  // contents survive; if the rename fails, nothing is downloaded over it.
  text += L"conflict\r\n";
  if (env_.transfers->ConflictRename(path, "before_down") != 1) return kItemErr;
  return kItemDown;
}

// Handles the journal rows that CompareCloud found missing in the cloud: files first, then folders
// from the deepest up. A local item is removed only if it still looks like its row. In the other
// cases just the row goes, and CompareOffline then sees the item as new.
void ChangeQueue::ProcessJournalOrphans() {
  if (orphans.empty()) return;
  if (env_.transfers->SyncFolder().empty()) {
    orphans.clear();  // nowhere to delete them from
    return;
  }
  if (orphansUnsafe) {
    // The listing missed nodes: a row the cloud seems to lack may only be out of sight.
    engine::WriteSyncLog(0, L"[CompareCloud] listing incomplete, %d orphans kept\r\n", static_cast<int>(orphans.size()));
    orphans.clear();
    return;
  }
  // Keeps the deletions below from coming back as changes made by the user. The early returns
  // stand above this line, so a stopped watch is started again at the end.
  if (env_.stopWatching) env_.stopWatching();
  const uint32_t engineVersion = env_.engineVersion ? env_.engineVersion() : 0;
  const uint32_t journalVersion = env_.journal ? env_.journal->GetVersion() : 0;
  auto eraseRow = [&](const SyncFileRecord& row, const std::wstring& path, bool deleted, const FileInfo* info) {
    if (!deleted) {
      engine::WriteSyncLog(0, L"[CompareCloud] erase db only %s\r\n", row.serverPath);
      if (info && info->size != 0)
        engine::WriteSyncLog(0, L"[filesize=%I64d/%I64d][ver=%d/%d][time=%d/%d][dir=%d]\r\n", static_cast<int64_t>(info->size),
                             row.size, static_cast<int>(engineVersion), static_cast<int>(journalVersion),
                             static_cast<int>(info->creationTime), static_cast<int>(row.createTime), info->isDirectory);
    }
    (void)path;
    if (env_.journal) env_.journal->DeleteEntry(row.serverPath);
  };
  // A row whose handling fails in the file system is logged and left for the next compare;
  // the rows after it go on.
  auto eachRow = [](const SyncFileRecord& row, const std::function<void()>& work) {
    if (!engine::RunGuarded(L"CompareCloud", work))
      engine::WriteSyncLog(0, L"[CompareCloud] journal row skipped %s\r\n", row.serverPath);
  };
  for (const auto& [key, row] : orphans) {
    // Leaves the loop, not the method: the watch still has to be restarted and orphans cleared.
    if (env_.stop && env_.stop()) break;
    if (row.IsFolder() || NotSyncPath(row.serverPath)) continue;
    // The init capture is needed because a lambda cannot portably capture a structured binding
    // before C++20.
    eachRow(row, [&, &row = row] {
      const std::wstring path = LocalPathOf(row.serverPath);
      FileInfo info{};
      const bool exists = engine::GetFileInfo(path, info);
      bool deleted = false;
      // The file must match its row in size, time and kind, and the journal must not be newer than
      // the engine. Example: row size 10 and disk size 12 means it was edited here, so the file
      // stays and only the row is erased.
      if (exists && !engine::IsShortPath(path) && static_cast<int64_t>(info.size) == row.size &&
          engineVersion >= journalVersion && engine::SameFileTime(static_cast<uint32_t>(info.lastWriteTime), row.modifyTime, env_.fat32) &&
          !info.isDirectory) {
        // The copy goes to the recycle bin, not past it: it may be an edit made here that the
        // client which deleted the file had not received yet, and nowhere else keeps it.
        deleted = win::MoveToTrash(path);
        if (deleted) {
          ++env_.transfers->tipsDeleted;
          env_.transfers->lastDeletedPath = path;
          DelStatus(path);
          engine::WriteSyncLog(0, L"[CompareCloud] erase db and file %s\r\n", row.serverPath);
        }
      }
      eraseRow(row, path, deleted, exists ? &info : nullptr);
    });
  }
  // Reverse key order visits "\a\b" before "\a". A parent is thus tested by HasSubItems after its
  // deleted children have gone.
  for (auto it = orphans.rbegin(); it != orphans.rend(); ++it) {
    if (env_.stop && env_.stop()) break;
    const SyncFileRecord& row = it->second;
    if (!row.IsFolder() || NotSyncPath(row.serverPath)) continue;
    eachRow(row, [&] {
      const std::wstring path = LocalPathOf(row.serverPath);
      const bool subItems = HasSubItems(path);
      if (subItems) engine::WriteSyncLog(0, L"[CompareCloud] have sub item. not delete dir %s\r\n", row.serverPath);
      bool deleted = false;
      if (!subItems && engine::IsDirectory(path) && !engine::IsShortPath(path) && engineVersion >= journalVersion) {
        deleted = engine::DeleteTree(path);
        if (deleted) {
          DelStatus(path);
          engine::WriteSyncLog(0, L"[CompareCloud] erase db and dir %s\r\n", row.serverPath);
        }
      }
      // The row is erased even when the folder stays, so a folder kept for its contents is new to
      // CompareOffline.
      eraseRow(row, path, deleted, nullptr);
    });
  }
  orphans.clear();
  if (env_.startWatching) env_.startWatching(linkedFolders);
}

// Turns the noted offline deletions into delete events and returns how many were queued. Folders
// that must stay are dropped first, then entries covered by a deleted folder, so one event stands
// for a whole subtree.
int ChangeQueue::ExecuteOfflineDelete() {
  const std::wstring root = env_.transfers->SyncFolder();
  if (!engine::IsDirectory(root)) {
    engine::WriteSyncLog(0, L"Root Path NotExists!");
    return 0;
  }
  const uint32_t start = GetTickCount();
  const int dirs = static_cast<int>(offline.deletedFolders.size()), files = static_cast<int>(offline.deletedFiles.size());
  auto& folders = offline.deletedFolders;
  // Drops the folders that contain the given path and shows them as synced again. Example: with
  // "\a" and "\a\b" noted and "\a\c" kept, "\a" is dropped and "\a\b" is still deleted.
  auto keep = [&](const std::wstring& inside) {
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const std::wstring& d) {
                                   if (!IsSubPath(d, inside)) return false;
                                   SetStatus(d, kItemSynced, 1);
                                   return true;
                                 }),
                  folders.end());
  };
  for (const std::wstring& k : offline.keptFolders) keep(k);
  for (const std::wstring& download : env_.transfers->DownloadPaths()) keep(download);
  auto& deletedFiles = offline.deletedFiles;
  // Must follow the keep calls. Pruned earlier, a file below "\a" would be lost from the list when
  // "\a" itself is dropped afterwards.
  deletedFiles.erase(std::remove_if(deletedFiles.begin(), deletedFiles.end(),
                                    [&](const std::wstring& f) {
                                      return std::any_of(folders.begin(), folders.end(),
                                                         [&](const std::wstring& d) { return IsSubPath(d, f); });
                                    }),
                     deletedFiles.end());
  // Just the outermost folders: of "\a" and "\a\b" the first remains, as its deletion covers the
  // second.
  std::vector<std::wstring> top;
  for (const std::wstring& d : folders)
    if (std::none_of(folders.begin(), folders.end(), [&](const std::wstring& e) { return e != d && IsSubPath(e, d); }))
      top.push_back(d);
  // The set merges files and folders and removes duplicates.
  std::set<std::wstring> all(deletedFiles.begin(), deletedFiles.end());
  all.insert(top.begin(), top.end());
  int queued = 0;
  for (const std::wstring& path : all) {
    // Something is at the path again since the comparison, so deleting it in the cloud would be
    // wrong.
    if (engine::PathExists(path)) {
      engine::WriteSyncLog(0, L"[Offline Del] Dir Exists %s!", path);
      continue;
    }
    SyncEvent e;
    BuildSyncEvent(MonitorEvent{path, L"", kEventDelete}, e, false);
    env_.events->push_back(e);
    ++queued;
  }
  // Emptied so that the next comparison does not queue these deletions again.
  offline = {};
  engine::WriteSyncLog(0, L"[Offline Del]Dir:%d,file:%d,ret=%d,time:%d\r\n", dirs, files, queued,
                       static_cast<int>(GetTickCount() - start));
  return queued;
}

}  // namespace skysync
