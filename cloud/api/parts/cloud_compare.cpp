// The cloud compare pass: node list against journal and disk.
#include "parts/cloud_compare.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

#include <cwctype>
#include <vector>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "foundation/text_format.h"
#include "journal/sync_db.h"
#include "parts/node_paths.h"

namespace skyapi {
namespace {

// Log category of the per-node lines that carry no reason.
constexpr int kLogEveryNode = 15;
constexpr uint32_t kAttrReadOnlyHiddenSystem = 0x1 | 0x2 | 0x4;
constexpr uint32_t kAttrNormal = 0x80;

std::wstring Thousands(uint64_t value) {
  const std::string text = FormatWithThousands(value);
  return std::wstring(text.begin(), text.end());
}

// Frees the maps of a pass on a thread of its own. The thread of the pass before is joined
// first, and the last one when this code goes (a static object: at the process's end, or when
// the engine's library is unloaded), so none runs on after its code is gone.
class Freer {
 public:
  ~Freer() { Join(); }
  void Free(NodeMap&& nodes, std::vector<PathMap>&& maps) {
    std::lock_guard<std::mutex> hold(lock_);
    Join();
    thread_ = std::thread([nodes = std::move(nodes), maps = std::move(maps)]() mutable {
      nodes.clear();
      maps.clear();
    });
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::mutex lock_;
  std::thread thread_;
};

void FreeBeside(NodeMap&& nodes, std::vector<PathMap>&& maps) {
  if (nodes.empty() && maps.empty()) return;
  static Freer freer;
  freer.Free(std::move(nodes), std::move(maps));
}

}  // namespace

std::wstring ComparePathKey(const std::wstring& serverPath) {
  std::wstring key = serverPath;
  for (wchar_t& c : key) {
    if (c == L'/') c = L'\\';
    else if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');  // as the journal folds
  }
  return key;
}

bool CloudCompare::TimesEqual(uint32_t a, uint32_t b) { return engine::SameFileTime(a, b, host_.IsFat32()); }

int CloudCompare::ConflictState(const std::wstring& localPath) {
  return host_.RenameConflictCopy(localPath) ? kCompareNotDown : kCompareError;
}

void CloudCompare::SaveRow(const CloudNode& node) { host_.Journal().SaveEntry(node); }

int CloudCompare::CompareFile(CloudNode& node, std::wstring& reason, PathMap& local, PathMap& journal) {
  const std::wstring key = ComparePathKey(node.serverPath);
  return CompareFileAt(node, host_.LocalPathOf(node.serverPath), key, journal.find(key), reason, local, journal);
}

int CloudCompare::CompareFileAt(CloudNode& node, const std::wstring& path, const std::wstring& key,
                                PathMap::iterator j, std::wstring& reason, PathMap& local, PathMap& journal) {
  auto l = local.find(key);
  if (l == local.end()) {
    if (j != journal.end()) host_.Journal().DeleteEntry(node.serverPath);
    return kCompareNotDown;
  }
  const CloudNode disk = std::move(l->second);
  local.erase(l);
  if (j == journal.end()) {
    if (disk.size == node.size && !disk.isFolder) {
      bool same = TimesEqual(disk.mtime, node.mtime);
      if (!same && engine::HashFileBlocks(path) == node.hash) {
        engine::SetFileTimes(path, node.ctime, node.mtime, host_.IsFat32());
        same = true;
      }
      if (same) {
        SaveRow(node);
        host_.CacheUpdate(path, node, kCompareSynced, true, true, true);
        reason += L"no db, file same";
        return kCompareSynced;
      }
    }
    reason += L"no db, file not same. conflict";
    return ConflictState(path);
  }
  return DecideJournaled(node, disk, j->second, path, reason, false);
}

int CloudCompare::DecideJournaled(const CloudNode& node, const CloudNode& disk, const CloudNode& row,
                                  const std::wstring& path, std::wstring& reason, bool manual) {
  // A local copy moved aside leaves the path to the cloud: the compare leaves it not down,
  // a download the client asked for fetches it.
  const int aside = manual ? kCompareWaitDown : kCompareNotDown;
  const auto moveAside = [&]() { return host_.RenameConflictCopy(path) ? aside : kCompareError; };
  if (TimesEqual(node.mtime, disk.mtime) && node.size == disk.size && TimesEqual(node.mtime, row.mtime) &&
      node.ver == row.ver && !disk.isFolder) {
    if ((disk.attr & kAttrReadOnlyHiddenSystem) && !(node.attr & kAttrReadOnlyHiddenSystem)) {
      engine::SetPathAttributes(path, kAttrNormal);
      reason += L"fix cloud attr bug";
    }
    return kCompareSynced;
  }
  if (disk.isFolder != row.isFolder) {
    const int state = moveAside();
    if (manual && state == aside) reason += L"down - cloud is new";
    return state;
  }
  if (TimesEqual(row.mtime, node.mtime) && row.ver == node.ver && row.hash == node.hash) {
    reason += L"will be uploaded in next CompareOffline\r\n";
    return kCompareChecking;
  }
  if (TimesEqual(row.mtime, disk.mtime) && row.size == disk.size) {
    reason += L"down - cloud is new\r\n";
    return kCompareWaitDown;
  }
  if (TimesEqual(disk.mtime, node.mtime) && disk.size == node.size) {
    if (!manual) SaveRow(node);  // a manual download's row is written when it ends
    reason += L"same\r\n";
    return kCompareSynced;
  }
  reason += L"conflict\r\n";
  return moveAside();
}

int CloudCompare::DecideManualDownload(const CloudNode& node, std::wstring& reason) {
  const std::wstring path = host_.LocalPathOf(node.serverPath);
  FileInfo info{};
  if (!engine::GetFileInfo(path, info)) {
    reason += L"down - no local";
    return kCompareWaitDown;
  }
  CloudNode disk;
  disk.isFolder = info.isDirectory;
  disk.size = info.size;
  disk.mtime = static_cast<uint32_t>(info.lastWriteTime);
  disk.attr = info.attributes;
  CloudNode row;
  if (!host_.Journal().GetEntry(node.serverPath, row)) {
    if (!disk.isFolder && disk.size == node.size && TimesEqual(disk.mtime, node.mtime)) {
      reason += L"no db, file same";
      return kCompareWaitDown;
    }
    reason += L"no db, file not same. conflict";
    return host_.RenameConflictCopy(path) ? kCompareWaitDown : kCompareError;
  }
  return DecideJournaled(node, disk, row, path, reason, true);
}

int CloudCompare::CompareFolder(CloudNode& node, std::wstring&, PathMap& local, PathMap&) {
  const std::wstring path = host_.LocalPathOf(node.serverPath);
  auto l = local.find(ComparePathKey(node.serverPath));
  if (l != local.end()) {
    const bool folder = l->second.isFolder != 0;
    local.erase(l);
    if (!folder) return ConflictState(path);
    SaveRow(node);
    return kCompareSynced;
  }
  std::wstring type = host_.ClientType();
  for (wchar_t& c : type) c = static_cast<wchar_t>(std::towlower(c));
  if (type == L"desk") engine::CreateDirectoryTree(path, true);
  if (engine::IsDirectory(path)) {
    SaveRow(node);
    return kCompareSynced;
  }
  return kCompareNotDown;
}

bool CloudCompare::HasSubItem(const std::wstring& folder) {
  std::vector<std::wstring> pending{folder};
  while (!pending.empty()) {
    const std::wstring current = pending.back();
    pending.pop_back();
    WIN32_FIND_DATAW data{};
    HANDLE find = engine::FindFirstFileLong(current + L"/*", &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    bool found = false;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = current + L"/" + name;
      if (!host_.IsTempOrReservedName(full)) found = true;
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) pending.push_back(full);
    } while (!found && FindNextFileW(find, &data));
    FindClose(find);
    if (found) return true;
  }
  return false;
}

void CloudCompare::EraseOrphans(PathMap& orphans, bool deleteLocal) {
  CSyncDB& journal = host_.Journal();
  const uint32_t serverVersion = host_.ServerVersion();
  const uint32_t journalVersion = journal.GetVersion();
  // One orphan's end: its local entry went (when `erased`) or stays; the row goes either way.
  const auto finish = [&](const CloudNode& row, const std::wstring& path, bool erased, const FileInfo& info,
                          bool exists) {
    if (erased) {
      host_.CacheRemove(path);
      engine::WriteSyncLog(0, row.isFolder ? L"[CompareCloud] erase db and dir %s\r\n"
                                           : L"[CompareCloud] erase db and file %s\r\n",
                           row.serverPath);
      host_.NotifyGone(path, row);
    } else {
      engine::WriteSyncLog(0, L"[CompareCloud] erase db only %s\r\n", row.serverPath);
      if (exists && info.size != 0)
        engine::WriteSyncLog(0, L"[filesize=%I64d/%I64d][ver=%d/%d][time=%d/%d][dir=%d]\r\n",
                             static_cast<int64_t>(info.size), static_cast<int64_t>(row.size),
                             static_cast<int>(serverVersion), static_cast<int>(journalVersion),
                             static_cast<int>(info.creationTime), static_cast<int>(row.ctime),
                             static_cast<int>(info.isDirectory));
    }
    journal.DeleteEntry(row.serverPath);
  };
  for (const auto& [key, entry] : orphans) {
    if (host_.IsStopEvent()) return;
    CloudNode row;
    if (!journal.GetEntry(entry.serverPath, row) || row.isFolder) continue;
    const std::wstring path = host_.LocalPathOf(row.serverPath);
    FileInfo info{};
    const bool exists = engine::GetFileInfo(path, info);
    std::wstring expanded = path;
    if (path.find(L'~') != std::wstring::npos) engine::ExpandShortPath(expanded);
    const bool unchanged = exists && expanded == path && info.size == row.size && serverVersion > journalVersion &&
                           TimesEqual(static_cast<uint32_t>(info.lastWriteTime), row.mtime) &&
                           TimesEqual(static_cast<uint32_t>(info.creationTime), row.ctime) &&
                           (info.isDirectory != 0) == (row.isFolder != 0);
    finish(row, path, deleteLocal && unchanged && engine::RemoveFile(path), info, exists);
  }
  for (auto it = orphans.rbegin(); it != orphans.rend(); ++it) {
    if (host_.IsStopEvent()) return;
    CloudNode row;
    if (!journal.GetEntry(it->second.serverPath, row) || !row.isFolder) continue;
    const std::wstring path = host_.LocalPathOf(row.serverPath);
    FileInfo info{};
    const bool exists = engine::GetFileInfo(path, info);
    const bool hasSub = exists && HasSubItem(path);
    if (hasSub) engine::WriteSyncLog(0, L"[CompareCloud] have sub item. not delete dir %s\r\n", row.serverPath);
    std::wstring expanded = path;
    if (path.find(L'~') != std::wstring::npos) engine::ExpandShortPath(expanded);
    const bool removable = exists && expanded == path && !hasSub && info.isDirectory != 0 &&
                           serverVersion > journalVersion;
    finish(row, path, deleteLocal && removable && engine::DeleteTree(path), info, exists);
  }
}

void CloudCompare::Run(NodeMap& nodes) {
  host_.SetNodeCount(nodes.size());
  host_.ResetTransferProgress();
  host_.CacheClearAll();
  host_.SetCompareDone(false);
  workPending_ = false;
  host_.SetWorkPending(false);

  CSyncDB& db = host_.Journal();
  db.BeginTransaction();
  PathMap journal;
  // The journal is read while the folder is scanned: each waits on something else.
  auto loading = std::async(std::launch::async, [&] { db.LoadAllEntries(journal); });
  PathMap local;
  {
    std::map<std::wstring, CloudNode> scanned;
    host_.ScanLocalTree(scanned);
    // Each entry moves over under its compare key; only the key and the fields are read.
    while (!scanned.empty()) {
      auto entry = scanned.extract(scanned.begin());
      entry.mapped().serverPath = ComparePathKey(entry.key());
      local.erase(entry.mapped().serverPath);  // a later spelling wins, as before
      entry.key() = entry.mapped().serverPath;
      local.insert(std::move(entry));
    }
  }
  loading.get();
  engine::WriteSyncLog(0, L"[CompareCloud] local db %d\r\n", static_cast<int>(journal.size()));
  engine::WriteSyncLog(0, L"[CompareCloud] local nodes %d\r\n", static_cast<int>(local.size()));

  bool statusChanged = false;
  bool badNodes = false;
  bool stopped = false;
  // The journal rows of the cloud's nodes: they are no orphans. They go once the node loop
  // is over (two nodes may share a key, and each finds the row), not in a second walk.
  std::vector<PathMap::iterator> known;
  std::vector<PathMap> done;  // the maps of the pass that are freed at its end
  known.reserve(std::min(nodes.size(), journal.size()));
  size_t looked = 0;
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    CloudNode& node = it->second;
    const bool built = BuildServerPath(nodes, it);
    const std::wstring key = ComparePathKey(node.serverPath);
    const auto row = node.serverPath.empty() ? journal.end() : journal.find(key);
    if (row != journal.end()) known.push_back(row);
    if (!built) {
      badNodes = true;
      continue;
    }
    node.attr = 0;  // the cloud's attribute bits are not taken over
    // The stop is looked at every few nodes: the look takes the event's locks.
    if ((looked++ & 63) == 0 && host_.IsStopEvent()) {
      stopped = true;
      break;
    }
    std::wstring reason;
    int state;
    const std::wstring path = host_.LocalPathOf(node.serverPath);
    if (node.isFolder) {
      if (node.serverPath.empty() || node.serverPath == L"\\") {
        engine::WriteSyncLog(0, L"bad server path %s\r\n", node.serverPath);
        continue;
      }
      state = CompareFolder(node, reason, local, journal);
    } else {
      state = CompareFileAt(node, path, key, row, reason, local, journal);
      if (state == kCompareWaitDown) host_.QueueCompareDownload(node, path);
      if (state != kCompareSynced && state != kCompareNotDown) workPending_ = true;
    }
    if (host_.CacheUpdate(path, node, state, false, true, true)) statusChanged = true;
    if (engine::IsLogCategoryOn(kLogEveryNode) || !reason.empty())
      engine::WriteSyncLog(0, node.isFolder ? L"[CompareCloud] ver:%-4d %12s   %s\\\r\n%s"
                                            : L"[CompareCloud] ver:%-4d %12s   %s\r\n%s",
                           static_cast<int>(node.ver), node.isFolder ? std::wstring() : Thousands(node.size),
                           node.serverPath, reason);
  }
  host_.SetWorkPending(workPending_);

  if (!stopped) {
    // The rows no node named are the orphans; the rest, most of the journal, go with the
    // node list once the pass is over.
    std::sort(known.begin(), known.end(), [](PathMap::iterator a, PathMap::iterator b) { return &*a < &*b; });
    const auto named = [&](PathMap::iterator row) {
      return std::binary_search(known.begin(), known.end(), row,
                                [](PathMap::iterator a, PathMap::iterator b) { return &*a < &*b; });
    };
    PathMap orphans;
    for (auto row = journal.begin(); row != journal.end();) {
      const auto next = std::next(row);
      if (!named(row)) orphans.insert(orphans.end(), journal.extract(row));
      row = next;
    }
    known.clear();
    journal.swap(orphans);
    done.push_back(std::move(orphans));
  }
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- db orphan (%d)--------------",
                       static_cast<int>(journal.size()));
  if (host_.IsStopEvent()) return;
  if (badNodes && !journal.empty())
    engine::WriteSyncLog(0, L"[CompareCloud] broken parent chains: orphans keep their local files\r\n");
  EraseOrphans(journal, !badNodes);
  host_.ChangeState(kCompareEngineState);
  host_.FlushView();
  // Hundreds of thousands of strings take tens of milliseconds to free: the node list and
  // the journal's rows are freed beside the engine's thread, which goes on at once.
  FreeBeside(std::move(nodes), std::move(done));
  nodes.clear();
  host_.SetCompareDone(true);
  if (statusChanged) host_.CountStat(kStatCompareStatusChanged, host_.EngineState());
  if (badNodes) host_.CountStat(kStatCompareBadNodes, host_.EngineState());
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- end --------------\r\n");
  host_.AfterCompare();
}

}  // namespace skyapi
