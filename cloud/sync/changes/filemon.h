// skysync's folder monitor: the foundation's folder watcher over the whole sync folder,
// turning each change into a raw change of the engine's monitor buffer. Changes inside the
// excluded prefix (the engine's cache folder) are dropped; a batch the system lost is
// reported through `lost`, since its changes can only be found by comparing the disk.
// Handler calls run on the watcher's worker thread.
#pragma once
#include <atomic>
#include <string>

#include "foundation/dir_watcher.h"
#include "sync/tree/sync_event.h"

namespace skysync {

class SyncFolderWatcher : public CDirectoryChangeWatcher {
 protected:
  void OnThreadStart() override;
};

class SyncFolderMonitor : public CDirectoryChangeHandler {
 public:
  // Changes of file and folder names, size, last write and creation.
  static constexpr DWORD kFilter = 0x5B;

  explicit SyncFolderMonitor(MonitorBuffer& buffer) : buffer_(buffer) {}
  ~SyncFolderMonitor() override;

  // Watches the folder with its subtree; `excluded` (empty: none) is a folder whose changes
  // are never reported. 0 or a system error; 0 at once when the folder is already watched.
  DWORD WatchFolder(std::wstring folder, std::wstring excluded);
  void StopWatching();
  bool IsExcluded(const std::wstring& path) const;
  // True once after a lost batch.
  bool TakeLost() { return lost_.exchange(false); }

  void OnFileAdded(DWORD cookie, const CString& path) override;
  void OnFileRemoved(DWORD cookie, const CString& path) override;
  void OnFileModified(DWORD cookie, const CString& path) override;
  void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath) override;
  void OnWatchError(DWORD cookie, DWORD error, const CString& folder) override;
  void OnChangesLost(DWORD cookie, const CString& folder) override;

 private:
  void Report(const wchar_t* name, const std::wstring& path, int32_t type);

  MonitorBuffer& buffer_;
  SyncFolderWatcher watcher_;
  std::wstring excluded_;  // set before a watch starts, read on the worker thread
  std::atomic<bool> lost_{false};
};

}  // namespace skysync
