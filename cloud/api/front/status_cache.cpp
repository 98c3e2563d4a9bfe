#include "front/status_cache.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ctime>

#include "engine/sync_log.h"
#include "front/path_rules.h"
#include "front/pinyin.h"
#include "front/time_util.h"
#include "front/util.h"
#include "request/api_env.h"

namespace skyapi {
namespace {
constexpr int kLogCache = 11;
}

bool IsIgnoredCacheName(const std::wstring& path) {
  static const wchar_t* const kNames[] = {L".vexacache", L".dropbox.cache", L".klive",     L".kanbox.cache",
                                          L".qbox.cache", L".baohe.cache",  L".vexasyslib"};
  std::wstring lower = path;
  MakeLowerAscii(lower);
  for (const wchar_t* name : kNames)
    if (lower.find(name) != std::wstring::npos) return true;
  return false;
}

namespace {

// The fields of the record that the cache stores, from the item (the rest stays as it is).
void FillCacheFields(CacheItem& r, const CloudNode& item) {
  r.modified = UnixToFileTime(static_cast<int32_t>(item.mtime));
  r.created = UnixToFileTime(static_cast<int32_t>(item.ctime));
  r.isFolder = item.isFolder ? 1 : 0;
  r.size = static_cast<int64_t>(item.size);
  r.version = static_cast<int32_t>(item.ver);
  r.doneBytes = static_cast<int64_t>(item.transferred);
  r.state = static_cast<uint32_t>(item.status);
  r.id = SafeToInt64(item.nid.c_str());
}

// The record the cache keeps of the item, the fields it does not fill zero: what
// MakeFileItemRecord gives of the cache's part, without the path and hash texts it does not keep.
CacheItem CacheRecordOf(const CloudNode& item) {
  CacheItem r;
  std::memset(&r, 0, sizeof r);
  FillCacheFields(r, item);
  return r;
}

}  // namespace

void MakeFileItemRecord(FileItemRecord& r, const std::wstring& localPath, const CloudNode& item) {
  Zero(r);
  CopyText(r.localPath, localPath);
  CopyText(r.hash, 41, item.hash.substr(0, 40));
  r.attributes = item.attr;
  FillCacheFields(r, item);
}

std::wstring CCache::MakeKey(const std::wstring& path) {
  std::wstring root = host_.Root();
  while (root.size() > 1 && root.back() == L'/') root.pop_back();
  std::wstring key = IsUnderRoot(root, path) ? path.substr(root.size()) : std::wstring();
  while (!key.empty() && key.back() == L'/') key.pop_back();
  return key;
}

std::wstring CCache::LocalPathOfKey(const std::wstring& key) {
  std::wstring root = host_.Root();
  while (root.size() > 1 && root.back() == L'/') root.pop_back();
  return root + key;
}

size_t CCache::Size() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return map_.size();
}

void CCache::Fill(FileItemRecord& out, const CacheItem& item, const std::wstring& localPath) {
  Zero(out);
  static_cast<CacheItem&>(out) = item;
  CopyText(out.localPath, localPath);
}

void CCache::Post(const CacheItem& item, const std::wstring& localPath, uint32_t kind) {
  FileItemRecord record;
  Fill(record, item, localPath);
  host_.PostItemChange(record, kind);
}

template <typename F>
void CCache::ForDescendants(const std::wstring& key, F&& f) {
  const std::wstring prefix = IsRootKey(key) ? std::wstring(L"/") : key + L"/";
  for (auto it = map_.lower_bound(prefix); it != map_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    auto next = std::next(it);
    f(it);
    it = next;
  }
}

bool CCache::Update(const std::wstring& path, const CloudNode& item, uint32_t state, bool notify, bool exclude,
                    bool insert) {
  CacheItem record = CacheRecordOf(item);
  record.state = state;
  record.syncPass = (state == kItemNotDown && exclude) ? 0 : host_.SyncPass();
  if (state == kItemSynced) record.doneBytes = record.size;
  engine::WriteSyncLog(kLogCache, L"[Cache] Update :%s %s\r\n", path, ItemStateName(state));
  std::wstring key = MakeKey(path);
  bool found;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // One descent of the tree: the entry, or where a new one goes.
    auto it = map_.lower_bound(key);
    found = it != map_.end() && it->first == key;
    if (found) {
      record.firstState = state == kItemSynced ? static_cast<uint32_t>(kItemSynced) : it->second.firstState;
      record.shared = it->second.shared;
      const bool same = it->second.state == state;
      it->second = record;
      if (same) {
        engine::WriteSyncLog(kLogCache, L"[Cache] skip notify :%s %s\r\n", path, ItemStateName(state));
        return true;
      }
    } else {
      record.firstState = state;
      if (insert) map_.emplace_hint(it, std::move(key), record);
      if (!record.isFolder && (state == kItemChecking || state == kItemWaitUp)) host_.AddTaskRecord(0, item, 3);
    }
  }
  if (notify && !(state == kItemWaitUp && IsRandomTempName(item.name.empty() ? path : item.name)))
    Post(record, path, 0);
  if (state == kItemError) host_.AddErrorRecord(item);
  return found;
}

void CCache::UpdateProgress(const CloudNode& item, int64_t doneBytes, uint32_t state) {
  engine::WriteSyncLog(kLogCache, L"[Cache] UpdateProgress :%s %s\r\n", item.serverPath, ItemStateName(state));
  const std::wstring localPath = host_.LocalPath(item.serverPath);
  CacheItem record = CacheRecordOf(item);
  record.syncPass = host_.SyncPass();
  record.doneBytes = doneBytes;
  record.state = state;
  record.progress = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto it = map_.find(MakeKey(localPath));
    if (it == map_.end()) return;
    record.firstState = it->second.firstState;
    record.shared = it->second.shared;
    it->second = record;
  }
  Post(record, localPath, 0);
}

bool CCache::ChangeStatus(const std::wstring& path, uint32_t state, bool noDescendants) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  auto it = map_.find(key);
  if (it == map_.end()) {
    engine::WriteSyncLog(kLogCache, L"[Cache] ChangeStatus failed:%s\r\n", path);
    return false;
  }
  engine::WriteSyncLog(0, L"[Cache] ChangeStatus :%s %s\r\n", path, ItemStateName(state));
  it->second.state = state;
  it->second.progress = state == kItemSynced ? 100 : 0;
  if (it->second.isFolder && !noDescendants) {
    int fixed = 0;
    ForDescendants(key, [&](Map::iterator d) {
      if (d->second.state == kItemIgnore) return;
      d->second.state = state;
      d->second.progress = state == kItemSynced ? 100 : 0;
      d->second.doneBytes = state == kItemSynced ? d->second.size : 0;
      ++fixed;
    });
    engine::WriteSyncLog(0, L"[Cache] fix sub items %d\r\n", fixed);
  }
  Post(it->second, path, 0);
  return true;
}

void CCache::SetError(const std::wstring& path, int32_t code, int32_t type) {
  engine::WriteSyncLog(kLogCache, L"[Cache] SetError :%s %s\r\n", path, ErrorTypeName(type));
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = map_.find(MakeKey(path));
  if (it == map_.end()) return;
  it->second.errorCode = code;
  it->second.errorType = type;
}

bool CCache::SetShareFlag(const std::wstring& path, uint8_t flag) {
  const std::wstring localPath = IsUnderRoot(host_.Root(), path) ? path : util::JoinPath(host_.Root(), path);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = map_.find(MakeKey(localPath));
  if (it == map_.end()) return false;
  it->second.shared = flag;
  Post(it->second, localPath, 0);
  return true;
}

int CCache::Delete(const std::wstring& path, bool notify) {
  engine::WriteSyncLog(kLogCache, L"[Cache] Delete: %s\r\n", path);
  const std::wstring key = MakeKey(path);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = map_.find(key);
  if (it == map_.end()) {
    if (notify) {
      FileItemRecord record;
      Zero(record);
      CopyText(record.localPath, path);
      host_.PostItemChange(record, 1);
    }
    return 0;
  }
  if (notify) Post(it->second, path, 1);
  map_.erase(it);
  int count = 1;
  ForDescendants(key, [&](Map::iterator d) {
    if (d->second.version != 0) ++count;
    Post(d->second, LocalPathOfKey(d->first), 1);
    map_.erase(d);
  });
  return count;
}

void CCache::Rename(const std::wstring& oldPath, const std::wstring& newPath) {
  engine::WriteSyncLog(kLogCache, L"[Cache] Rename :%s->%s\r\n", oldPath, newPath);
  const std::wstring oldKey = MakeKey(oldPath), newKey = MakeKey(newPath);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = map_.find(oldKey);
  if (it == map_.end()) return;
  const bool folder = it->second.isFolder;
  Post(it->second, oldPath, 1);
  map_.erase(it);
  if (!folder) return;
  Map moved;
  ForDescendants(oldKey, [&](Map::iterator d) {
    // A descendant's key is the old key, a separator and its rest.
    moved[newKey + d->first.substr(oldKey.size())] = d->second;
    map_.erase(d);
  });
  for (auto& [key, item] : moved) map_[key] = item;
}

void CCache::AddMissingParents(const std::wstring& path) {
  const std::wstring root = host_.Root();
  if (root.empty()) return;
  for (std::wstring folder = GetParentDir(path); !folder.empty(); folder = GetParentDir(folder)) {
    if (folder == root || IsRootKey(folder)) break;
    const std::wstring key = MakeKey(folder);
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      if (IsRootKey(key) || map_.count(key)) break;
    }
    CloudNode item;
    item.serverPath = key;
    for (wchar_t& c : item.serverPath)
      if (c == L'/') c = L'\\';
    item.name = GetFileName(folder);
    item.isFolder = 1;
    item.ctime = item.mtime = static_cast<uint32_t>(std::time(nullptr));
    Update(folder, item, kItemWaitUp, true, true, true);
  }
}

void CCache::ClearAll() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  engine::WriteSyncLog(0, L"[Cache] Clear All\r\n");
  map_.clear();
}

bool CCache::GetItem(const std::wstring& path, FileItemRecord& out) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = map_.find(MakeKey(path));
  if (it == map_.end()) return false;
  Fill(out, it->second, LocalPathOfKey(it->first));
  return true;
}

bool CCache::GetFileInfo(const std::wstring& path, FileItemRecord& out) {
  if (host_.Root().empty()) return false;
  if (IsIgnoredCacheName(path)) {
    CopyText(out.localPath, path);
    out.state = kItemIgnore;
    return true;
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  auto it = map_.find(key);
  if (it == map_.end()) {
    engine::WriteSyncLog(kLogCache, L"[Cache] GetFileinfo failed:%s\r\n", path);
    return false;
  }
  Fill(out, it->second, LocalPathOfKey(key));
  if (out.isFolder && out.state == kItemSynced) {
    bool stop = false;
    ForDescendants(key, [&](Map::iterator d) {
      if (stop) return;
      const uint32_t s = AggregateState(d->second.state);
      if (s == kItemSynced) return;
      out.state = s;
      stop = s != kItemNotDown;
    });
  }
  if (out.state == kItemNotDown) out.progress = 0;
  return true;
}

bool CCache::GetFileInfoProgress(const std::wstring& path, FileItemRecord& out) {
  const std::wstring root = host_.Root();
  if (root.empty()) return false;
  if (IsIgnoredCacheName(path)) return true;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  auto it = map_.find(key);
  const bool isRoot = it == map_.end() && IsRootKey(key);
  if (it == map_.end()) {
    if (!isRoot) {
      engine::WriteSyncLog(kLogCache, L"[Cache] GetFileInfoProgress failed:%s\r\n", path);
      return false;
    }
    if (map_.empty()) {
      engine::WriteSyncLog(kLogCache, L"[Cache] GetFileInfoProgress root path :%s\r\n", path);
      Zero(out);
      CopyText(out.localPath, root);
      out.isFolder = 1;
      return true;
    }
    it = map_.begin();
  }
  Fill(out, it->second, isRoot ? root : LocalPathOfKey(key));
  if (isRoot) out.isFolder = 1;
  if (!out.isFolder) {
    out.progress = out.size ? static_cast<int32_t>(out.doneBytes * 100 / out.size) : 0;
    it->second.progress = out.progress;
    return true;
  }
  const uint32_t pass = host_.SyncPass();
  int64_t totalSize = 0, passSize = 0, passDone = 0;
  int files = 0, folders = 0, downloading = 0, uploadingFiles = 0, unfinished = 0;
  std::vector<std::wstring> uploadingFolders;
  ForDescendants(isRoot ? std::wstring() : key, [&](Map::iterator d) {
    const CacheItem& c = d->second;
    if (c.isFolder) ++folders;
    else {
      ++files;
      totalSize += c.size;
    }
    if (c.syncPass == pass) {
      passSize += c.size;
      passDone += c.doneBytes;
    }
    if (c.state == kItemDownloading || c.state == kItemWaitDown) ++downloading;
    if (c.state == kItemUploading || c.state == kItemWaitUp || c.state == kItemChecking) {
      if (c.isFolder) uploadingFolders.push_back(LocalPathOfKey(d->first));
      else ++uploadingFiles;
    }
    if (c.modified > out.modified) out.modified = c.modified;
    const uint32_t s = AggregateState(c.state);
    if (s == kItemError) out.state = kItemError;
    else if ((s == kItemUploading || s == kItemDownloading) && out.state != kItemError) out.state = s;
    else if (s == kItemNotDown && out.state != kItemError && out.state != kItemDownloading &&
             out.state != kItemUploading)
      out.state = kItemNotDown;
    if (s != kItemSynced) ++unfinished;
  });
  if (!isRoot) {
    if (unfinished == 0 && files > 0 && out.state == kItemNotDown) {
      out.state = kItemSynced;
    } else if (out.state == kItemDownloading && downloading == 0) {
      out.state = kItemNotDown;
    } else if (out.state == kItemUploading && uploadingFiles == 0) {
      bool stillUploading = false;
      for (const std::wstring& sub : uploadingFolders) {
        FileItemRecord subRecord;
        if (GetFileInfoProgress(sub, subRecord) && subRecord.state != kItemSynced) {
          stillUploading = true;
          break;
        }
      }
      if (!stillUploading && (files + folders > 0 || host_.EngineState() == 6)) out.state = kItemSynced;
    }
    out.progress = passSize ? static_cast<int32_t>(passDone * 100 / passSize) : (out.state == kItemSynced ? 100 : 0);
    it->second.progress = out.progress;
    it->second.state = out.state;
  }
  out.size = totalSize;
  out.subFolderCount = folders;
  out.subFileCount = files;
  return true;
}

bool CCache::FindById(const wchar_t* id, FileItemRecord& out) {
  const int64_t wanted = SafeToInt64(id);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& [key, item] : map_) {
    if (item.id != wanted) continue;
    Fill(out, item, LocalPathOfKey(key));
    return true;
  }
  return false;
}

bool CCache::ListChildren(const std::wstring& path, std::vector<FileItemRecord>& out) {
  if (path.empty() || host_.Root().empty()) return false;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  if (!IsRootKey(key) && !map_.count(key)) return true;
  const size_t depth = (IsRootKey(key) ? 0 : key.size()) + 1;
  ForDescendants(key, [&](Map::iterator d) {
    if (d->first.find(L'/', depth) != std::wstring::npos || d->second.state == kItemIgnore) return;
    if (d->second.state == kItemNotDown) d->second.progress = 0;
    FileItemRecord record;
    if (d->second.isFolder) {
      if (!GetFileInfo(LocalPathOfKey(d->first), record) || record.state == kItemIgnore) return;
    } else {
      Fill(record, d->second, LocalPathOfKey(d->first));
    }
    out.push_back(record);
  });
  return true;
}

bool CCache::ListSubtree(const std::wstring& path, std::vector<FileItemRecord>& out,
                         const std::function<bool(const CacheItem&)>& keep) {
  if (path.empty() || host_.Root().empty()) return false;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  auto take = [&](const std::wstring& at, const CacheItem& item) {
    if (keep && !keep(item)) return;
    out.emplace_back();
    Fill(out.back(), item, LocalPathOfKey(at));
  };
  if (!IsRootKey(key)) {
    auto it = map_.find(key);
    if (it == map_.end()) return true;
    if (!it->second.isFolder) {
      take(key, it->second);
      return true;
    }
  }
  ForDescendants(key, [&](Map::iterator d) { take(d->first, d->second); });
  return true;
}

bool CCache::Search(std::vector<FileItemRecord>& out, ViewFilter& filter) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const bool capped = filter.isSearch && filter.singleChar != 0;
  for (const auto& [key, item] : map_) {
    if (item.isFolder && !filter.isSearch) continue;
    std::wstring lower = key;
    MakeLowerAscii(lower);
    if (!MatchViewFilter(lower, filter)) continue;
    out.emplace_back();
    Fill(out.back(), item, LocalPathOfKey(key));
    if (capped && out.size() >= 1000) break;
  }
  return true;
}

FileItemRecord* CCache::GetPathInfo(const std::wstring& path, bool recursion, uint32_t* count) {
  uint32_t dummy;
  if (!count) count = &dummy;
  *count = 0;
  if (path.empty() || host_.Root().empty()) return nullptr;
  std::vector<FileItemRecord> taken;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const std::wstring key = MakeKey(path);
    if (!IsRootKey(key) && !map_.count(key)) return nullptr;
    const size_t depth = (IsRootKey(key) ? 0 : key.size()) + 1;
    ForDescendants(key, [&](Map::iterator d) {
      if (!recursion && d->first.find(L'/', depth) != std::wstring::npos) return;
      FileItemRecord record;
      if (d->second.isFolder) {
        if (!GetFileInfo(LocalPathOfKey(d->first), record)) return;
      } else {
        Fill(record, d->second, LocalPathOfKey(d->first));
      }
      taken.push_back(record);
    });
  }
  *count = static_cast<uint32_t>(taken.size());
  if (taken.empty()) return nullptr;
  auto* array = static_cast<FileItemRecord*>(std::malloc(taken.size() * sizeof(FileItemRecord)));
  if (!array) return nullptr;
  std::copy(taken.begin(), taken.end(), array);
  return array;
}

PathInfoEntry* CCache::GetPathInfoList(const std::wstring& path, bool recursion, uint32_t* count) {
  uint32_t dummy;
  if (!count) count = &dummy;
  *count = 0;
  if (path.empty() || host_.Root().empty()) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring key = MakeKey(path);
  if (!IsRootKey(key) && !map_.count(key)) return nullptr;
  std::vector<std::pair<CacheItem, std::wstring>> taken;
  const size_t depth = (IsRootKey(key) ? 0 : key.size()) + 1;
  ForDescendants(key, [&](Map::iterator d) {
    if (!recursion && d->first.find(L'/', depth) != std::wstring::npos) return;
    taken.emplace_back(d->second, LocalPathOfKey(d->first));
  });
  *count = static_cast<uint32_t>(taken.size());
  if (taken.empty()) return nullptr;
  std::vector<std::pair<FileItemRecord, std::wstring>> items(taken.size());
  for (size_t i = 0; i < taken.size(); ++i) {
    FileItemRecord& record = items[i].first;
    Zero(record);
    static_cast<CacheItem&>(record) = taken[i].first;
    if (taken[i].first.isFolder) GetFileInfo(taken[i].second, record);
    items[i].second = taken[i].second;
  }
  return PackPathInfoList(items);
}

PathInfoEntry* PackPathInfoList(const std::vector<std::pair<FileItemRecord, std::wstring>>& items) {
  size_t bytes = items.size() * sizeof(PathInfoEntry);
  for (const auto& item : items) bytes += (item.second.size() + 1) * sizeof(wchar_t);
  auto* block = static_cast<uint8_t*>(std::calloc(1, bytes));
  if (!block) return nullptr;
  auto* entries = reinterpret_cast<PathInfoEntry*>(block);
  auto* text = reinterpret_cast<wchar_t*>(block + items.size() * sizeof(PathInfoEntry));
  for (size_t i = 0; i < items.size(); ++i) {
    std::memcpy(entries[i].head, &items[i].first, sizeof entries[i].head);
    std::copy(items[i].second.begin(), items[i].second.end(), text);
    text[items[i].second.size()] = 0;
    entries[i].path = text;
    text += items[i].second.size() + 1;
  }
  return entries;
}

void FreeCacheBuffer(void* buffer) { std::free(buffer); }

}  // namespace skyapi
