// The cloud compare pass: node list against journal and disk.
#include "parts/cloud_compare.h"

#include <future>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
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

// A compare key's journal row and local entry (kNone where there is none), and whether a
// node named the row or took the entry.
constexpr uint32_t kNone = UINT32_MAX;
struct PathSlot {
  uint32_t row = kNone;
  uint32_t disk = kNone;
  bool named = false;
  bool taken = false;
};

// The compare keys of a pass and their slots in one flat table with open addressing: each
// entry holds its key's hash beside the slot, and the key texts lie end to end in one buffer,
// so a look-up reads one entry (two where neighbours collide) and one text, and the table is
// freed as three blocks rather than one node and one string per key.
class KeyIndex {
 public:
  // Room for `keys` keys before the table grows.
  void Reserve(size_t keys) {
    size_t capacity = 16;
    while (capacity * 3 / 4 < keys) capacity *= 2;
    if (capacity > entries_.size()) Rehash(capacity);
  }
  size_t Size() const { return size_; }

  // The key's slot, made empty when the key is new.
  PathSlot& Insert(std::wstring_view key) {
    if ((size_ + 1) * 4 > entries_.size() * 3) Rehash(std::max<size_t>(16, entries_.size() * 2));
    const size_t hash = std::hash<std::wstring_view>{}(key);
    size_t at = Probe(key, hash);
    Entry& entry = entries_[at];
    if (entry.length == kEmpty) {
      entry.hash = hash;
      entry.offset = text_.size();
      entry.length = static_cast<uint32_t>(key.size());
      text_.insert(text_.end(), key.begin(), key.end());
      ++size_;
    }
    return entry.slot;
  }
  PathSlot* Find(std::wstring_view key) {
    if (entries_.empty()) return nullptr;
    Entry& entry = entries_[Probe(key, std::hash<std::wstring_view>{}(key))];
    return entry.length == kEmpty ? nullptr : &entry.slot;
  }
  // Every key with its slot, in no particular order.
  template <typename F>
  void ForEach(F&& visit) {
    for (Entry& entry : entries_)
      if (entry.length != kEmpty) visit(std::wstring_view(text_.data() + entry.offset, entry.length), entry.slot);
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Entry {
    size_t hash = 0;
    size_t offset = 0;
    uint32_t length = kEmpty;
    PathSlot slot;
  };
  // The entry of the key, or the empty one where it would go (the table is never full).
  size_t Probe(std::wstring_view key, size_t hash) const {
    const size_t mask = entries_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& entry = entries_[at];
      if (entry.length == kEmpty) return at;
      if (entry.hash == hash && entry.length == key.size() &&
          std::wmemcmp(text_.data() + entry.offset, key.data(), key.size()) == 0)
        return at;
    }
  }
  void Rehash(size_t capacity) {
    std::vector<Entry> old(capacity);
    old.swap(entries_);
    const size_t mask = capacity - 1;
    for (const Entry& entry : old) {
      if (entry.length == kEmpty) continue;
      size_t at = entry.hash & mask;
      while (entries_[at].length != kEmpty) at = (at + 1) & mask;
      entries_[at] = entry;
    }
  }
  std::vector<Entry> entries_;
  std::vector<wchar_t> text_;
  size_t size_ = 0;
};

// The compare key of a server path written into `key`, whose room is used again.
void ComparePathKeyInto(const std::wstring& serverPath, std::wstring& key) {
  key.assign(serverPath);
  for (wchar_t& c : key) {
    if (c == L'/') c = L'\\';
    else if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');  // as the journal folds
  }
}

// What a pass leaves behind: the node list, the scanned entries, the journal's rows and
// the indexes over them.
struct Leftovers {
  NodeMap nodes;
  std::vector<CloudNode> scanned;
  std::deque<CloudNode> rows;
  KeyIndex index;
  std::unordered_map<std::wstring, std::wstring> folderPaths;
};

// Frees what a pass leaves on a thread of its own. The thread of the pass before is joined
// first, and the last one when this code goes (a static object: at the process's end, or when
// the engine's library is unloaded), so none runs on after its code is gone.
class Freer {
 public:
  ~Freer() { Join(); }
  void Free(std::unique_ptr<Leftovers> leftovers) {
    std::lock_guard<std::mutex> hold(lock_);
    Join();
    thread_ = std::thread([leftovers = std::move(leftovers)]() mutable { leftovers.reset(); });
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::mutex lock_;
  std::thread thread_;
};

void FreeBeside(std::unique_ptr<Leftovers> leftovers) {
  static Freer freer;
  freer.Free(std::move(leftovers));
}

// The journal's rows in table order, indexed by their keys (those of LoadAllEntries); a
// later row of the same key replaces the earlier.
void LoadJournal(CSyncDB& db, std::deque<CloudNode>& rows, KeyIndex& index) {
  db.ForEachRow([&](std::wstring&& key, engine::JournalRow&& row) {
    PathSlot& slot = index.Insert(key);
    const bool made = slot.row == kNone;
    if (made) slot.row = static_cast<uint32_t>(rows.size());
    CloudNode& record = made ? rows.emplace_back() : (rows[slot.row] = CloudNode{});
    CloudNodeJournalFields::FromRow(std::move(row), record);
  });
}

}  // namespace

std::wstring ComparePathKey(const std::wstring& serverPath) {
  std::wstring key;
  ComparePathKeyInto(serverPath, key);
  return key;
}

bool CloudCompare::TimesEqual(uint32_t a, uint32_t b) { return engine::SameFileTime(a, b, host_.IsFat32()); }

int CloudCompare::ConflictState(const std::wstring& localPath) {
  return host_.RenameConflictCopy(localPath) ? kCompareNotDown : kCompareError;
}

void CloudCompare::SaveRow(const CloudNode& node) { host_.Journal().SaveEntry(node); }

void ICloudCompareHost::ScanLocalEntries(std::vector<CloudNode>& entries) {
  std::map<std::wstring, CloudNode> tree;
  ScanLocalTree(tree);
  entries.reserve(entries.size() + tree.size());
  for (auto& [path, entry] : tree) {
    entries.push_back(std::move(entry));
    entries.back().serverPath = path;
  }
}

int CloudCompare::CompareFile(CloudNode& node, std::wstring& reason, PathMap& local, PathMap& journal) {
  const std::wstring key = ComparePathKey(node.serverPath);
  const auto l = local.find(key);
  const auto j = journal.find(key);
  const int state = DecideFile(node, host_.LocalPathOf(node.serverPath), l == local.end() ? nullptr : &l->second,
                               j == journal.end() ? nullptr : &j->second, reason);
  if (l != local.end()) local.erase(l);
  return state;
}

int CloudCompare::DecideFile(CloudNode& node, const std::wstring& path, CloudNode* local, const CloudNode* row,
                             std::wstring& reason) {
  if (local == nullptr) {
    if (row != nullptr) host_.Journal().DeleteEntry(node.serverPath);
    return kCompareNotDown;
  }
  const CloudNode& disk = *local;
  if (row == nullptr) {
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
  return DecideJournaled(node, disk, *row, path, reason, false);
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
  const auto l = local.find(ComparePathKey(node.serverPath));
  const int state = DecideFolder(node, path, l == local.end() ? nullptr : &l->second);
  if (l != local.end()) local.erase(l);
  return state;
}

int CloudCompare::DecideFolder(CloudNode& node, const std::wstring& path, const CloudNode* local) {
  if (local != nullptr) {
    if (!local->isFolder) return ConflictState(path);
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
  // The three views of each path meet in one hash index by compare key: the node loop
  // looks each node up once, where an ordered map of full paths costs a compare of long
  // common prefixes at every level of its tree.
  auto left = std::make_unique<Leftovers>();
  std::deque<CloudNode>& rows = left->rows;
  KeyIndex& index = left->index;
  // In the steady state the journal holds about one row per node.
  index.Reserve(nodes.size() + nodes.size() / 8);
  // The journal is read while the folder is scanned: each waits on something else.
  auto loading = std::async(std::launch::async, [&] { LoadJournal(db, rows, index); });
  std::vector<CloudNode>& scanned = left->scanned;
  host_.ScanLocalEntries(scanned);
  loading.get();
  const size_t journaled = index.Size();
  size_t localKeys = 0;
  index.Reserve(journaled + scanned.size() / 8);
  std::wstring key;  // the compare key of each look-up, in one string's room
  for (uint32_t i = 0; i < scanned.size(); ++i) {
    ComparePathKeyInto(scanned[i].serverPath, key);
    PathSlot& slot = index.Insert(key);
    // Of paths that differ in letter case only, the greatest stands, as the last in path order did.
    if (slot.disk == kNone) ++localKeys;
    if (slot.disk == kNone || scanned[slot.disk].serverPath < scanned[i].serverPath) slot.disk = i;
  }
  engine::WriteSyncLog(0, L"[CompareCloud] local db %d\r\n", static_cast<int>(journaled));
  engine::WriteSyncLog(0, L"[CompareCloud] local nodes %d\r\n", static_cast<int>(localKeys));

  bool statusChanged = false;
  bool badNodes = false;
  bool stopped = false;
  // The server paths of the folders placed so far, by node id: a node whose parent is
  // among them takes its path without climbing the chain again.
  std::unordered_map<std::wstring, std::wstring>& folderPaths = left->folderPaths;
  const auto place = [&](NodeMap::iterator it) {
    CloudNode& v = it->second;
    const bool nested = !v.pid.empty() && v.pid != kRootNodeId;
    if (nested) {
      const auto parent = folderPaths.find(v.pid);
      if (parent != folderPaths.end() && IsUsableNodeName(v.name)) {
        v.serverPath.reserve(parent->second.size() + 1 + v.name.size());
        v.serverPath.assign(parent->second).append(1, L'\\').append(v.name);
        return true;
      }
    }
    const bool built = BuildServerPath(nodes, it);
    if (built && nested) folderPaths.try_emplace(v.pid, v.serverPath, 0, v.serverPath.size() - v.name.size() - 1);
    return built;
  };
  size_t looked = 0;
  size_t namedRows = 0;  // of the `journaled` keys with a row
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    CloudNode& node = it->second;
    const bool built = place(it);
    // The journal rows of the cloud's nodes are no orphans (two nodes may share a key, and
    // each finds the row); a local entry is taken by the first node of its key.
    ComparePathKeyInto(node.serverPath, key);
    PathSlot* slot = index.Find(key);
    const CloudNode* row = nullptr;
    if (slot != nullptr && slot->row != kNone && !node.serverPath.empty()) {
      row = &rows[slot->row];
      if (!slot->named) ++namedRows;
      slot->named = true;
    }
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
    CloudNode* disk = slot != nullptr && slot->disk != kNone && !slot->taken ? &scanned[slot->disk] : nullptr;
    if (node.isFolder) {
      if (node.serverPath.empty() || node.serverPath == L"\\") {
        engine::WriteSyncLog(0, L"bad server path %s\r\n", node.serverPath);
        continue;
      }
      state = DecideFolder(node, path, disk);
    } else {
      state = DecideFile(node, path, disk, row, reason);
      if (state == kCompareWaitDown) host_.QueueCompareDownload(node, path);
      if (state != kCompareSynced && state != kCompareNotDown) workPending_ = true;
    }
    if (disk != nullptr) slot->taken = true;
    if (host_.CacheUpdate(path, node, state, false, true, true)) statusChanged = true;
    if (engine::IsLogCategoryOn(kLogEveryNode) || !reason.empty())
      engine::WriteSyncLog(0, node.isFolder ? L"[CompareCloud] ver:%-4d %12s   %s\\\r\n%s"
                                            : L"[CompareCloud] ver:%-4d %12s   %s\r\n%s",
                           static_cast<int>(node.ver), node.isFolder ? std::wstring() : Thousands(node.size),
                           node.serverPath, reason);
  }
  host_.SetWorkPending(workPending_);

  // The rows no node named are the orphans (after a stop, every row is).
  PathMap orphans;
  const auto orphansInto = [&](bool all) {
    if (!all && namedRows == journaled) return;  // every row named: none is an orphan
    index.ForEach([&](std::wstring_view at, PathSlot& slot) {
      if (slot.row != kNone && (all || !slot.named)) orphans.emplace(std::wstring(at), std::move(rows[slot.row]));
    });
  };
  if (!stopped) orphansInto(false);
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- db orphan (%d)--------------",
                       static_cast<int>(stopped ? journaled : orphans.size()));
  if (host_.IsStopEvent()) return;
  if (stopped) orphansInto(true);
  if (badNodes && !orphans.empty())
    engine::WriteSyncLog(0, L"[CompareCloud] broken parent chains: orphans keep their local files\r\n");
  EraseOrphans(orphans, !badNodes);
  host_.ChangeState(kCompareEngineState);
  host_.FlushView();
  // Hundreds of thousands of strings take tens of milliseconds to free: the node list, the
  // scanned entries and the journal's rows are freed beside the engine's thread, which goes
  // on at once.
  left->nodes.swap(nodes);
  FreeBeside(std::move(left));
  nodes.clear();
  host_.SetCompareDone(true);
  if (statusChanged) host_.CountStat(kStatCompareStatusChanged, host_.EngineState());
  if (badNodes) host_.CountStat(kStatCompareBadNodes, host_.EngineState());
  engine::WriteSyncLog(0, L"[CompareCloud] -------------- end --------------\r\n");
  host_.AfterCompare();
}

}  // namespace skyapi
