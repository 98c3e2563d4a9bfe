// The file status cache and the file manager's notes (see status_cache.h).
#include "sync/tree/status_cache.h"

#include <dlfcn.h>

#include <vector>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/error.h"
#include "win/time.h"

namespace skysync {

namespace {

constexpr uint32_t kWindowMs = 1000;
// Extensions of temporary files that never sync, after the user's own list.
constexpr const wchar_t* kTemporaryExtensions = L".%%%;.---;.___;";

std::wstring Trimmed(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

std::wstring LowerAZ(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

bool StartsNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && LowerAZ(text.substr(0, prefix.size())) == LowerAZ(prefix);
}

std::wstring Parent(const std::wstring& path) {
  const size_t at = path.find_last_of(L'/');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::wstring Join(const std::wstring& folder, const std::wstring& entry) {
  if (entry.empty()) return Trimmed(folder);
  return Trimmed(Trimmed(folder) + L"/" + entry);
}

}  // namespace

const wchar_t* ShellStateName(int32_t state) {
  static const wchar_t* const names[] = {L"unknow", L"ignore", L"synced", L"up", L"err", L"down", L"pause"};
  return state >= 0 && state <= 6 ? names[state] : L"undefined";
}

// ================================================================ the limiter

void ShellNotifyLimiter::SetLimit(int limit) {
  const uint32_t value = limit > 0 ? static_cast<uint32_t>(limit) : 0;
  std::lock_guard<std::mutex> hold(lock_);
  if (value == limit_) return;
  limit_ = value;
  count_ = carry_ = 0;
}

void ShellNotifyLimiter::Roll(uint32_t now) {
  if (now - windowStart_ >= kWindowMs || windowStart_ > now) {
    windowStart_ = now;
    if (limit_ > 0 && count_ > limit_) {
      carry_ = count_ - limit_;
      count_ = carry_;
    } else {
      carry_ = count_ = 0;
    }
  }
}

bool ShellNotifyLimiter::Allows() {
  std::lock_guard<std::mutex> hold(lock_);
  if (limit_ == 0) return true;
  Roll(GetTickCount());
  return count_ <= limit_;
}

void ShellNotifyLimiter::Add(uint32_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  Roll(GetTickCount());
  count_ += n;
}

// ================================================================ the cache

std::wstring CFileStatusCache::KeyOf(const std::wstring& path) { return LowerAZ(Trimmed(path)) + L"/"; }

bool CFileStatusCache::HasEntry(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.count(KeyOf(path)) != 0;
}

size_t CFileStatusCache::Size() {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

void CFileStatusCache::SetFileStatus(const std::wstring& path, int32_t state, int32_t kind) {
  if (path.empty()) return;
  engine::WriteSyncLog(engine::kLogShell, L"[Shell]: SetFileStatus: [%s] %s\r\n", ShellStateName(state), path);
  {
    std::lock_guard<std::mutex> hold(lock_);
    entries_[KeyOf(path)] = Entry{state, kind};
  }
  NotifyShellLimited(path);
  if (state == kItemErr && failedSink_) failedSink_(path);
}

void CFileStatusCache::DelFileStatus(const std::wstring& path) {
  engine::WriteSyncLog(engine::kLogShell, L"[Shell]: DelFileStatus: %s\r\n", path);
  const std::wstring key = KeyOf(path);
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    while (it != entries_.end() && it->first.compare(0, key.size(), key) == 0) it = entries_.erase(it);
  }
  NotifyShellLimited(path);
}

void CFileStatusCache::RenameFileStatus(const std::wstring& oldPath, const std::wstring& newPath) {
  engine::WriteSyncLog(engine::kLogShell, L"[Shell]: RenameFileStatus :%s->%s\r\n", oldPath, newPath);
  const std::wstring oldKey = KeyOf(oldPath);
  const std::wstring newKey = KeyOf(newPath);
  std::lock_guard<std::mutex> hold(lock_);
  if (!engine::IsDirectory(Trimmed(newPath))) {
    entries_.erase(oldKey);
    return;
  }
  std::vector<std::pair<std::wstring, Entry>> moved;
  for (auto it = entries_.lower_bound(oldKey); it != entries_.end() && it->first.compare(0, oldKey.size(), oldKey) == 0;) {
    moved.emplace_back(newKey + it->first.substr(oldKey.size()), it->second);
    it = entries_.erase(it);
  }
  for (auto& [key, entry] : moved) entries_[key] = entry;
}

int32_t CFileStatusCache::GetFileStatus(const std::wstring& path) {
  if (suspended_) return kItemUnknow;
  if (IsOutsideRoot(path)) return kItemUnknow;
  if (IsCacheFolderPath(path)) return kItemIgnore;
  FileInfo info{};
  if (engine::GetFileInfo(path, info) && !info.isDirectory &&
      IsIgnoredExtension(path, Settings().manualIgnoreList + kTemporaryExtensions))
    return kItemIgnore;
  const std::vector<std::wstring> folders = Settings().SyncRootFolders();
  if (!folders.empty()) {
    const std::wstring syncFolder = Settings().SyncFolder();
    const std::wstring trimmed = Trimmed(path);
    bool inside = false;
    for (const std::wstring& entry : folders) {
      const std::wstring joined = Join(syncFolder, entry);
      if (trimmed == joined) return kItemUnknow;
      if (IsSubPath(joined, trimmed)) {
        inside = true;
        break;
      }
    }
    if (!inside) return kItemUnknow;
  }
  const std::wstring key = KeyOf(path);
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return kItemUnknow;
  int32_t state = it->second.state;
  if (state == kItemSynced) {
    // A synced folder shows the activity or failure of anything inside it.
    for (auto below = std::next(it); below != entries_.end() && below->first.compare(0, key.size(), key) == 0; ++below) {
      const int32_t s = below->second.state;
      if (s == kItemUp || s == kItemDown || s == kItemErr) {
        state = s;
        break;
      }
    }
  }
  engine::WriteSyncLog(engine::kLogShell, L"[Shell]: GetFileStatus [%s] [%s]\r\n", ShellStateName(state), path);
  return state;
}

void CFileStatusCache::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.clear();
}

void CFileStatusCache::SetRoot(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  root_ = path;
}

std::wstring CFileStatusCache::GetRoot() {
  std::lock_guard<std::mutex> hold(lock_);
  return root_;
}

bool CFileStatusCache::IsOutsideRoot(const std::wstring& path) {
  std::wstring root;
  {
    std::lock_guard<std::mutex> hold(lock_);
    root = root_;
  }
  if (root.empty()) return true;
  // Whole names only: a folder beside the sync folder whose name starts the same is outside.
  const std::wstring folder = Trimmed(root), item = Trimmed(path);
  if (!StartsNoCase(item, folder)) return true;
  return item.size() != folder.size() && folder.back() != L'/' && item[folder.size()] != L'/';
}

// ================================================================ notes to the file manager

ShellNotifier ProgramShellNotifier() {
  using Notify = void (*)(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);
  auto notify = reinterpret_cast<Notify>(dlsym(RTLD_DEFAULT, "WinLayerSHChangeNotify"));
  if (notify == nullptr) return {};
  constexpr UINT kPathItems = 0x0005;  // SHCNF_PATHW
  return [notify](LONG event, const std::wstring& path) { notify(event, kPathItems, path.c_str(), nullptr); };
}

void CFileStatusCache::NotifyShell(const std::wstring& path) {
  if (!notifier_) return;
  engine::WriteSyncLog(engine::kLogShell, L"[Shell] SHChangeNotify: %s\r\n", path);
  FileInfo info{};
  if (!engine::GetFileInfo(path, info)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      notifier_(kShellDelete, path);
    } else {
      notifier_(kShellUpdateItem, path);
      notifier_(kShellUpdateItem, path);
    }
  } else {
    const LONG event = info.isDirectory ? kShellAttributes : kShellUpdateItem;
    notifier_(event, path);
    notifier_(event, path);
  }
  // The folders up to, not including, the sync folder.
  const std::wstring folder = Trimmed(Settings().SyncFolder());
  for (std::wstring p = Parent(Trimmed(path)); StartsNoCase(p, folder) && p.size() > folder.size(); p = Parent(p)) {
    engine::WriteSyncLog(engine::kLogShell, L"[Shell] SHChangeNotify: %s\r\n", p);
    notifier_(kShellAttributes, p);
    notifier_(kShellAttributes, p);
  }
}

void CFileStatusCache::NotifyShellLimited(const std::wstring& path) {
  if (!notifier_) return;
  if (!limiter_.Allows()) {
    engine::WriteSyncLog(engine::kLogShell, L"[Shell] limit. skip notify: %s\r\n", path);
    return;
  }
  NotifyShell(path);
  limiter_.Add(1);
}

}  // namespace skysync
