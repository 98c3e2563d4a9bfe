#include "foundation/dir_watcher.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/file_util.h"
#include "foundation/process_util.h"
#include "win/error.h"

namespace {

constexpr DWORD kStartWaitStep = 10000;
constexpr DWORD kStopWaitStep = 5000;
constexpr DWORD kErrorMaxThreadsReached = 164;

std::atomic<ULONG_PTR> g_nextKey{1};

}  // namespace

// ---- handler ----

CDirectoryChangeHandler::~CDirectoryChangeHandler() { UnwatchFromWatcher(); }

void CDirectoryChangeHandler::OnFileAdded(DWORD, const CString&) {}
void CDirectoryChangeHandler::OnFileRemoved(DWORD, const CString&) {}
void CDirectoryChangeHandler::OnFileRenamed(DWORD, const CString&, const CString&) {}
void CDirectoryChangeHandler::OnFileModified(DWORD, const CString&) {}
void CDirectoryChangeHandler::OnWatchError(DWORD, DWORD, const CString&) {}
void CDirectoryChangeHandler::OnWatchStarted(DWORD, DWORD, const CString&) {}
void CDirectoryChangeHandler::OnWatchStopped(DWORD, const CString&) {}
void CDirectoryChangeHandler::OnChangesLost(DWORD, const CString&) {}
bool CDirectoryChangeHandler::FilterNotification(DWORD, DWORD, const CString&, const CString&) { return true; }

LONG CDirectoryChangeHandler::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG CDirectoryChangeHandler::Release() {
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return count;
}

void CDirectoryChangeHandler::SetChangedDirectoryName(const CString& folder) {
  _BaseModule::CAutoLocker hold(&m_lock);
  m_changedDirectory = folder;
}

LONG CDirectoryChangeHandler::AttachToWatcher(CDirectoryChangeWatcher* watcher) {
  _BaseModule::CAutoLocker hold(&m_lock);
  if (m_watcher && m_watcher != watcher) {
    UnwatchFromWatcher();
    m_watcher = watcher;
    m_watchCount = 1;
    return m_watchCount;
  }
  m_watcher = watcher;
  if (watcher) ++m_watchCount;
  return m_watchCount;
}

LONG CDirectoryChangeHandler::DetachFromWatcher() {
  _BaseModule::CAutoLocker hold(&m_lock);
  if (--m_watchCount <= 0) {
    m_watcher = nullptr;
    m_watchCount = 0;
  }
  return m_watchCount;
}

bool CDirectoryChangeHandler::UnwatchFromWatcher() {
  _BaseModule::CAutoLocker hold(&m_lock);
  if (m_watcher == nullptr) return true;
  return m_watcher->UnwatchHandler(this);
}

// ---- one watched folder ----

CDirWatchInfo::CDirWatchInfo(CDirectoryChangeHandler* handler, const CString& folder, DWORD filter, bool subtree,
                             DWORD cookie)
    : m_wrapper(std::make_unique<CDelayedDirectoryChangeHandler>(handler)),
      m_filter(filter),
      m_subtree(subtree),
      m_folder(folder),
      m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_cookie(cookie),
      m_key(g_nextKey++) {
  m_wrapper->SetChangedDirectoryName(folder);
  handler->AddRef();
}

CDirWatchInfo::~CDirWatchInfo() {
  CDirectoryChangeHandler* real = m_wrapper->GetRealHandler();
  m_wrapper.reset();
  real->Release();
  CloseHandle(m_event);
}

DWORD CDirWatchInfo::StartMonitoring(win::DirectoryChangePort& port) {
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    m_state = kStartRequested;
    if (!port.Post(m_key, 4)) return ERROR_INVALID_HANDLE;
  }
  while (WaitForSingleObject(m_event, kStartWaitStep) != WAIT_OBJECT_0) {
  }
  ResetEvent(m_event);
  return m_startError;
}

void CDirWatchInfo::StopMonitoring(win::DirectoryChangePort& port) {
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    m_state = kStopRequested;
    if (!port.Post(m_key, 4)) return;
  }
  // The worker posts to windows and never sends, so the caller's queue need not be pumped.
  while (WaitForSingleObject(m_event, kStopWaitStep) != WAIT_OBJECT_0) {
  }
  ResetEvent(m_event);
}

CString CDirWatchInfo::FullPath(const std::wstring& name) const {
  CString path = m_folder;
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  path += CString(name.substr(0, kMaxNameChars).c_str());
  return path;
}

void CDirWatchInfo::DispatchBatch(const std::vector<win::DirectoryChange>& changes) {
  size_t i = 0;
  if (!m_carried.empty() && !changes.empty()) {
    std::wstring old;
    old.swap(m_carried);
    m_wrapper->OnFileRenamed(m_cookie, FullPath(old), FullPath(changes[0].name));
    i = 1;
  }
  for (; i < changes.size(); ++i) {
    const win::DirectoryChange& change = changes[i];
    switch (change.action) {
      case FILE_ACTION_ADDED:
        m_wrapper->OnFileAdded(m_cookie, FullPath(change.name));
        break;
      case FILE_ACTION_REMOVED:
        m_wrapper->OnFileRemoved(m_cookie, FullPath(change.name));
        break;
      case FILE_ACTION_MODIFIED:
        m_wrapper->OnFileModified(m_cookie, FullPath(change.name));
        break;
      case FILE_ACTION_RENAMED_OLD_NAME:
        if (i + 1 < changes.size()) {
          m_wrapper->OnFileRenamed(m_cookie, FullPath(change.name), FullPath(changes[i + 1].name));
          ++i;
        } else {
          m_carried = change.name;
        }
        break;
      default:
        break;
    }
  }
}

// ---- watcher ----

CDirectoryChangeWatcher::~CDirectoryChangeWatcher() { UnwatchAllDirectories(); }

DWORD CDirectoryChangeWatcher::WatchDirectory(DWORD cookie, const CString& folder, DWORD filter,
                                              CDirectoryChangeHandler* handler, bool subtree) {
  if (folder.IsEmpty() || filter == 0 || handler == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  if (!IsDirectory(folder)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  if (IsWatchingDirectory(folder)) UnwatchDirectory(folder);

  auto* watch = new (std::nothrow) CDirWatchInfo(handler, folder, filter, subtree, cookie);
  if (watch == nullptr) {
    SetLastError(ERROR_OUTOFMEMORY);
    return ERROR_OUTOFMEMORY;
  }
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    m_records[watch->Key()] = watch;
    if (!m_port) m_port = std::make_unique<win::DirectoryChangePort>();
    if (m_thread == nullptr) {
      m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadEntry, this, 0, &m_threadId));
      if (m_thread == nullptr) {
        DWORD error = GetLastError();
        if (error == 0) error = kErrorMaxThreadsReached;
        m_records.erase(watch->Key());
        delete watch;
        SetLastError(error);
        return error;
      }
    }
  }
  DWORD error = watch->StartMonitoring(*m_port);
  if (error == 0) {
    handler->AttachToWatcher(this);
    _BaseModule::CAutoLocker hold(&m_lock);
    auto slot = std::find(m_watches.begin(), m_watches.end(), nullptr);
    if (slot != m_watches.end())
      *slot = watch;
    else
      m_watches.push_back(watch);
  } else {
    {
      _BaseModule::CAutoLocker hold(&m_lock);
      m_records.erase(watch->Key());
    }
    delete watch;
  }
  SetLastError(error);
  return error;
}

void CDirectoryChangeWatcher::StopAndDelete(CDirWatchInfo* watch) {
  if (GetCurrentThreadId() == m_threadId) {
    // A handler stopping a watch from the worker itself: nothing is pending behind it.
    if (watch->m_open) m_port->Unwatch(watch->m_key);
    watch->m_open = false;
    watch->m_wrapper->OnWatchStopped(watch->m_cookie, watch->m_folder);
  } else {
    watch->StopMonitoring(*m_port);
  }
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    m_records.erase(watch->Key());
  }
  watch->RealHandler()->DetachFromWatcher();
  delete watch;
}

bool CDirectoryChangeWatcher::UnwatchDirectory(const CString& folder) {
  CDirWatchInfo* found = nullptr;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    if (!m_port) return false;
    for (CDirWatchInfo*& slot : m_watches) {
      if (slot && slot->Folder() == folder) {
        found = slot;
        slot = nullptr;
        break;
      }
    }
  }
  if (found) StopAndDelete(found);
  return found != nullptr;
}

bool CDirectoryChangeWatcher::UnwatchHandler(CDirectoryChangeHandler* handler) {
  std::vector<CDirWatchInfo*> found;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    if (!m_port) return false;
    for (CDirWatchInfo*& slot : m_watches) {
      if (slot && slot->RealHandler() == handler) {
        found.push_back(slot);
        slot = nullptr;
      }
    }
  }
  for (CDirWatchInfo* watch : found) StopAndDelete(watch);
  return !found.empty();
}

bool CDirectoryChangeWatcher::UnwatchAllDirectories() {
  std::vector<CDirWatchInfo*> all;
  HANDLE thread = nullptr;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    if (m_thread == nullptr) return false;
    for (CDirWatchInfo* slot : m_watches)
      if (slot) all.push_back(slot);
    m_watches.clear();
    thread = m_thread;
  }
  for (CDirWatchInfo* watch : all) StopAndDelete(watch);
  m_port->Post(0, 0);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  _BaseModule::CAutoLocker hold(&m_lock);
  m_thread = nullptr;
  m_threadId = 0;
  m_port.reset();
  return true;
}

bool CDirectoryChangeWatcher::IsWatchingDirectory(const CString& folder) {
  _BaseModule::CAutoLocker hold(&m_lock);
  for (CDirWatchInfo* slot : m_watches)
    if (slot && slot->Folder() == folder) return true;
  return false;
}

unsigned CDirectoryChangeWatcher::ThreadEntry(void* self) {
  static_cast<CDirectoryChangeWatcher*>(self)->WorkerThread();
  return 0;
}

void CDirectoryChangeWatcher::WorkerThread() {
  SetThreadName("AutoBackup.Monitor");
  OnThreadStart();
  win::DirectoryChangePort* port = nullptr;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    port = m_port.get();
  }
  win::DirectoryChangePacket packet;
  while (port->Wait(packet, INFINITE)) {
    if (packet.posted && packet.key == 0) break;
    HandlePacket(packet);
  }
  OnThreadEnd();
}

void CDirectoryChangeWatcher::HandlePacket(win::DirectoryChangePacket& packet) {
  // Start and stop requests come from threads that wait for the answer, so a watch lives
  // while its packets are handled; packets of deleted watches find no watch.
  CDirWatchInfo* watch = nullptr;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    auto it = m_records.find(packet.key);
    if (it == m_records.end()) return;
    watch = it->second;
  }
  int state = 0;
  {
    _BaseModule::CAutoLocker hold(&watch->m_lock);
    state = watch->m_state;
  }
  CDelayedDirectoryChangeHandler& handler = *watch->m_wrapper;
  if (packet.posted) {
    if (state == CDirWatchInfo::kStartRequested) {
      DWORD error = m_port->Watch(watch->m_key, std::wstring(watch->m_folder.GetString()), watch->m_subtree,
                                  watch->m_filter);
      {
        _BaseModule::CAutoLocker hold(&watch->m_lock);
        watch->m_startError = error;
        if (error == 0) {
          watch->m_open = true;
          watch->m_state = CDirWatchInfo::kReading;
        }
      }
      handler.OnWatchStarted(watch->m_cookie, error, watch->m_folder);
      SetEvent(watch->m_event);
    } else if (state == CDirWatchInfo::kStopRequested || state == CDirWatchInfo::kStopping) {
      if (!watch->m_open) {
        SetEvent(watch->m_event);
        return;
      }
      m_port->Unwatch(watch->m_key);  // its abort packet answers the stopping thread
      {
        _BaseModule::CAutoLocker hold(&watch->m_lock);
        watch->m_open = false;
        watch->m_state = CDirWatchInfo::kStopping;
      }
      handler.OnWatchStopped(watch->m_cookie, watch->m_folder);
    }
    return;
  }
  if (packet.error == ERROR_OPERATION_ABORTED) {
    if (state == CDirWatchInfo::kStopping) SetEvent(watch->m_event);
    return;
  }
  if (state != CDirWatchInfo::kReading) return;
  handler.SetChangedDirectoryName(watch->m_folder);
  if (packet.error == 0) {
    watch->DispatchBatch(packet.changes);
    return;
  }
  if (packet.error == ERROR_NOTIFY_ENUM_DIR) {
    // The batch was lost: no records to dispatch, only the loss itself. A rename's old
    // name waiting for its new one would pair with an unrelated record: it goes too.
    watch->m_carried.clear();
    handler.OnChangesLost(watch->m_cookie, watch->m_folder);
    return;
  }
  // The folder can no longer be read: report it and drop the watch, unless another thread
  // is stopping it already.
  HANDLE self = GetCurrentThread();
  SetThreadPriority(self, THREAD_PRIORITY_HIGHEST);
  handler.OnWatchError(watch->m_cookie, packet.error, watch->m_folder);
  bool mine = false;
  {
    _BaseModule::CAutoLocker hold(&m_lock);
    for (CDirWatchInfo*& slot : m_watches) {
      if (slot == watch) {
        slot = nullptr;
        mine = true;
      }
    }
    if (mine) m_records.erase(watch->m_key);
  }
  if (mine) {
    m_port->Unwatch(watch->m_key);
    watch->RealHandler()->DetachFromWatcher();
    delete watch;
  }
  SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
}

// ---- the automatic backup's handler ----

wchar_t* AllocChangePath(const CString& path) {
  auto* copy = new wchar_t[static_cast<size_t>(path.GetLength()) + 1];
  std::memcpy(copy, path.GetString(), (static_cast<size_t>(path.GetLength()) + 1) * sizeof(wchar_t));
  return copy;
}

void FreeChangePath(wchar_t* path) { delete[] path; }

FilemonProc::~FilemonProc() { UnwatchFolder(CString()); }

void FilemonProc::SetMainWindow(HWND window, PostMessageFunction post) {
  m_window = window;
  m_post = post;
}

DWORD FilemonProc::WatchFolder(const CString& folder) {
  CString path = folder;
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  if (m_watcher.IsWatchingDirectory(path)) m_watcher.UnwatchDirectory(path);
  return m_watcher.WatchDirectory(0, path, kFilter, this, true);
}

void FilemonProc::UnwatchFolder(const CString& folder) {
  if (folder.IsEmpty() || !m_watcher.IsWatchingDirectory(folder))
    m_watcher.UnwatchAllDirectories();
  else
    m_watcher.UnwatchDirectory(folder);
}

void FilemonProc::OnFileAdded(DWORD, const CString& path) { PostChange(path); }
void FilemonProc::OnFileModified(DWORD, const CString& path) { PostChange(path); }
void FilemonProc::OnFileRenamed(DWORD, const CString&, const CString& newPath) { PostChange(newPath); }

void FilemonProc::PostChange(const CString& path) {
  if (m_window == nullptr || m_post == nullptr) return;
  wchar_t* copy = AllocChangePath(path);
  if (!m_post(m_window, WM_AUTOBACKUP_FILECHANGE, reinterpret_cast<WPARAM>(copy), 0)) FreeChangePath(copy);
}
