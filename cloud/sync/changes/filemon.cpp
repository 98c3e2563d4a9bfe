#include "sync/changes/filemon.h"

#include "engine/sync_log.h"
#include "engine/thread.h"
#include "sync/base/util.h"

namespace skysync {

namespace {
std::wstring WithSlash(std::wstring path) {
  if (path.empty() || (path.back() != L'/' && path.back() != L'\\')) path += L'/';
  return path;
}
std::wstring Text(const CString& s) { return std::wstring(s.GetString()); }
}  // namespace

void SyncFolderWatcher::OnThreadStart() { engine::NameCurrentThread("Sync.Monitor"); }

SyncFolderMonitor::~SyncFolderMonitor() { StopWatching(); }

DWORD SyncFolderMonitor::WatchFolder(std::wstring folder, std::wstring excluded) {
  folder = WithSlash(std::move(folder));
  const CString path(folder.c_str());
  if (watcher_.IsWatchingDirectory(path)) return 0;
  if (!excluded.empty()) excluded_ = WithSlash(std::move(excluded));
  return watcher_.WatchDirectory(0, path, kFilter, this, true);
}

void SyncFolderMonitor::StopWatching() { watcher_.UnwatchAllDirectories(); }

bool SyncFolderMonitor::IsExcluded(const std::wstring& path) const {
  if (excluded_.empty()) return false;
  // The cache folder itself as well as everything in it.
  std::wstring withSlash = WithSlash(path);
  return withSlash.size() >= excluded_.size() && LowerAscii(withSlash.substr(0, excluded_.size())) == LowerAscii(excluded_);
}

void SyncFolderMonitor::Report(const wchar_t* name, const std::wstring& path, int32_t type) {
  if (IsExcluded(path)) return;
  engine::WriteSyncLog(7, L"[FILEMON] (%s) %s\r\n", name, path);
  buffer_.Push(MonitorEvent{path, L"", type});
}

void SyncFolderMonitor::OnFileAdded(DWORD, const CString& path) { Report(L"add", Text(path), kEventAdd); }
void SyncFolderMonitor::OnFileRemoved(DWORD, const CString& path) { Report(L"del", Text(path), kEventDelete); }
void SyncFolderMonitor::OnFileModified(DWORD, const CString& path) { Report(L"mod", Text(path), kEventModify); }

void SyncFolderMonitor::OnFileRenamed(DWORD, const CString& oldPath, const CString& newPath) {
  const std::wstring from = Text(oldPath), to = Text(newPath);
  if (IsExcluded(to)) return;
  engine::WriteSyncLog(7, L"[FILEMON] (%s) %s ----> %s\r\n", L"ren", from, to);
  buffer_.Push(MonitorEvent{to, from, kEventRename});
}

void SyncFolderMonitor::OnWatchError(DWORD, DWORD error, const CString&) {
  engine::WriteSyncLog(0, L"[FILEMON] ERROR. This directory has become unwatched. ReadDirectoryChanges Failed: %d",
                       static_cast<int>(error));
}

void SyncFolderMonitor::OnChangesLost(DWORD, const CString& folder) {
  engine::WriteSyncLog(0, L"[FILEMON] changes lost in %s, the disk is compared again\r\n", Text(folder));
  lost_.store(true);
}

}  // namespace skysync
