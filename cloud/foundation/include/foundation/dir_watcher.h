// Watched folders that report added, removed, renamed and modified entries to a handler
// object. One worker thread per watcher ("AutoBackup.Monitor") waits on a change port for
// the batches of all its folders and makes every handler call; start and stop requests
// reach it as posted packets and are answered through each watch's event.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "win/dirwatch.h"
#include "win/sync.h"
#include "win/types.h"

namespace _BaseModule {

class ILocker {
 public:
  virtual int Lock() = 0;
  virtual int Unlock() = 0;
  virtual ~ILocker() = default;
};

class CCriticalSection : public ILocker {
 public:
  CCriticalSection() { InitializeCriticalSection(&m_section); }
  ~CCriticalSection() override { DeleteCriticalSection(&m_section); }
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  int Lock() override {
    EnterCriticalSection(&m_section);
    return 1;
  }
  int Unlock() override {
    LeaveCriticalSection(&m_section);
    return 1;
  }

 private:
  CRITICAL_SECTION m_section;
};

class CAutoLocker {
 public:
  explicit CAutoLocker(ILocker* locker) : m_locker(locker) {
    if (m_locker) m_locker->Lock();
  }
  virtual ~CAutoLocker() {
    if (m_locker) m_locker->Unlock();
  }
  CAutoLocker(const CAutoLocker&) = delete;
  CAutoLocker& operator=(const CAutoLocker&) = delete;

 private:
  ILocker* m_locker;
};

}  // namespace _BaseModule

class CDirectoryChangeWatcher;

// Receives the changes of the folders it watches, on the watcher's worker thread.
// Reference counted: every watch holds one reference.
class CDirectoryChangeHandler {
 public:
  CDirectoryChangeHandler() = default;
  // Stops every watch of this handler.
  virtual ~CDirectoryChangeHandler();
  CDirectoryChangeHandler(const CDirectoryChangeHandler&) = delete;
  CDirectoryChangeHandler& operator=(const CDirectoryChangeHandler&) = delete;

  virtual void OnFileAdded(DWORD cookie, const CString& path);
  virtual void OnFileRemoved(DWORD cookie, const CString& path);
  virtual void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath);
  virtual void OnFileModified(DWORD cookie, const CString& path);
  virtual void OnWatchError(DWORD cookie, DWORD error, const CString& folder);
  virtual void OnWatchStarted(DWORD cookie, DWORD error, const CString& folder);
  virtual void OnWatchStopped(DWORD cookie, const CString& folder);
  // The system lost a batch of changes of the folder (its queue overflowed): no records
  // came, so the handler must find the changes another way. Nothing by default.
  virtual void OnChangesLost(DWORD cookie, const CString& folder);
  // Never asked by the watcher.
  virtual bool FilterNotification(DWORD action, DWORD cookie, const CString& path1, const CString& path2);

  LONG AddRef();
  // Deletes the handler when the count reaches 0.
  LONG Release();
  void SetChangedDirectoryName(const CString& folder);
  CString GetChangedDirectoryName() const { return m_changedDirectory; }
  LONG AttachToWatcher(CDirectoryChangeWatcher* watcher);
  LONG DetachFromWatcher();
  bool UnwatchFromWatcher();

 private:
  volatile LONG m_refCount = 1;
  CString m_changedDirectory;
  CDirectoryChangeWatcher* m_watcher = nullptr;
  LONG m_watchCount = 0;
  _BaseModule::CCriticalSection m_lock;
};

// Forwards every call to the real handler, on the calling thread.
class CDelayedDirectoryChangeHandler : public CDirectoryChangeHandler {
 public:
  explicit CDelayedDirectoryChangeHandler(CDirectoryChangeHandler* real) : m_real(real) {}
  void OnFileAdded(DWORD cookie, const CString& path) override { m_real->OnFileAdded(cookie, path); }
  void OnFileRemoved(DWORD cookie, const CString& path) override { m_real->OnFileRemoved(cookie, path); }
  void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath) override {
    m_real->OnFileRenamed(cookie, oldPath, newPath);
  }
  void OnFileModified(DWORD cookie, const CString& path) override { m_real->OnFileModified(cookie, path); }
  void OnWatchError(DWORD cookie, DWORD error, const CString& folder) override {
    m_real->OnWatchError(cookie, error, folder);
  }
  void OnWatchStarted(DWORD cookie, DWORD error, const CString& folder) override {
    m_real->OnWatchStarted(cookie, error, folder);
  }
  void OnWatchStopped(DWORD cookie, const CString& folder) override { m_real->OnWatchStopped(cookie, folder); }
  void OnChangesLost(DWORD cookie, const CString& folder) override { m_real->OnChangesLost(cookie, folder); }
  CDirectoryChangeHandler* GetRealHandler() const { return m_real; }

 private:
  CDirectoryChangeHandler* m_real;
};

// One watched folder.
class CDirWatchInfo {
 public:
  enum State { kStartRequested = 1, kStopRequested = 2, kStopping = 3, kReading = 5 };
  static constexpr size_t kMaxNameChars = 1280;

  CDirWatchInfo(CDirectoryChangeHandler* handler, const CString& folder, DWORD filter, bool subtree, DWORD cookie);
  ~CDirWatchInfo();
  CDirWatchInfo(const CDirWatchInfo&) = delete;
  CDirWatchInfo& operator=(const CDirWatchInfo&) = delete;

  // Asks the worker to start reading and waits for its answer; the start error.
  DWORD StartMonitoring(win::DirectoryChangePort& port);
  // Asks the worker to stop and waits until no read is pending.
  void StopMonitoring(win::DirectoryChangePort& port);
  // Hands one batch to the handler. A rename whose new name is not in the batch is kept
  // and completed by the first record of the next batch.
  void DispatchBatch(const std::vector<win::DirectoryChange>& changes);
  // The full path of a record: the folder, a separator when it has none at its end, and
  // the name (cut to kMaxNameChars).
  CString FullPath(const std::wstring& name) const;

  ULONG_PTR Key() const { return m_key; }
  const CString& Folder() const { return m_folder; }
  CDirectoryChangeHandler* RealHandler() const { return m_wrapper->GetRealHandler(); }

 private:
  friend class CDirectoryChangeWatcher;
  std::unique_ptr<CDelayedDirectoryChangeHandler> m_wrapper;
  bool m_open = false;  // the port watches the folder
  DWORD m_filter;
  bool m_subtree;
  CString m_folder;
  DWORD m_startError = 0;
  _BaseModule::CCriticalSection m_lock;
  HANDLE m_event;
  int m_state = 0;
  DWORD m_cookie;
  ULONG_PTR m_key;
  std::wstring m_carried;  // old name of a rename awaiting its new name
};

class CDirectoryChangeWatcher {
 public:
  CDirectoryChangeWatcher() = default;
  // Stops every watch.
  virtual ~CDirectoryChangeWatcher();
  CDirectoryChangeWatcher(const CDirectoryChangeWatcher&) = delete;
  CDirectoryChangeWatcher& operator=(const CDirectoryChangeWatcher&) = delete;

  // ERROR_SUCCESS, ERROR_INVALID_PARAMETER (empty folder, filter 0, no handler),
  // ERROR_BAD_PATHNAME (not a folder), or the error of starting the watch. A folder that
  // is already watched (same text) is stopped first.
  DWORD WatchDirectory(DWORD cookie, const CString& folder, DWORD filter, CDirectoryChangeHandler* handler,
                       bool subtree);
  bool UnwatchDirectory(const CString& folder);
  bool UnwatchHandler(CDirectoryChangeHandler* handler);
  bool UnwatchAllDirectories();
  bool IsWatchingDirectory(const CString& folder);

 protected:
  virtual void OnThreadStart() {}
  virtual void OnThreadEnd() {}

 private:
  static unsigned ThreadEntry(void* self);
  void WorkerThread();
  void HandlePacket(win::DirectoryChangePacket& packet);
  // Takes the watch out of the list, stops it, detaches its handler and deletes it.
  void StopAndDelete(CDirWatchInfo* watch);

  std::unique_ptr<win::DirectoryChangePort> m_port;
  HANDLE m_thread = nullptr;
  unsigned m_threadId = 0;
  std::vector<CDirWatchInfo*> m_watches;
  std::map<ULONG_PTR, CDirWatchInfo*> m_records;  // every live watch by its port key
  _BaseModule::CCriticalSection m_lock;
};

// The automatic backup's handler: every added, modified or renamed path goes to the main
// window as WM_AUTOBACKUP_FILECHANGE with the path in wParam, to be freed by the receiver
// with FreeChangePath.
constexpr UINT WM_AUTOBACKUP_FILECHANGE = 0x840;
wchar_t* AllocChangePath(const CString& path);
void FreeChangePath(wchar_t* path);

class FilemonProc : public CDirectoryChangeHandler {
 public:
  using PostMessageFunction = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
  static constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                   FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                   FILE_NOTIFY_CHANGE_CREATION;

  FilemonProc() = default;
  ~FilemonProc() override;
  // The window that receives the changes and the function that posts to it.
  void SetMainWindow(HWND window, PostMessageFunction post);
  // Watches the folder (a separator appended when missing) with its subtree.
  DWORD WatchFolder(const CString& folder);
  // An empty or unwatched folder stops every watch.
  void UnwatchFolder(const CString& folder);
  bool IsWatching(const CString& folder) { return m_watcher.IsWatchingDirectory(folder); }

  void OnFileAdded(DWORD cookie, const CString& path) override;
  void OnFileModified(DWORD cookie, const CString& path) override;
  void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath) override;
  void PostChange(const CString& path);

 private:
  CDirectoryChangeWatcher m_watcher;
  HWND m_window = nullptr;
  PostMessageFunction m_post = nullptr;
};
