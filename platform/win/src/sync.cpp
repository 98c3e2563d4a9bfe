// Handle table, waits, events and mutexes (in-process and named), semaphores, critical
// sections and interlocked operations.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <unordered_map>

#include "base_kernel.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace win::detail {

namespace {

// Pseudo handles as Windows spells them.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Objects whose state changes outside the process are re-checked this often.
constexpr DWORD kPollMs = 10;

// The tables below are never destroyed, so that threads still running while the
// process exits do not touch freed memory.
std::mutex g_tableMutex;
std::uintptr_t g_nextHandle = 0x1000;
std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>>& Table() {
  static auto* table = new std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>>;
  return *table;
}

std::mutex g_waitLock;
std::vector<ThreadState*>& Waiters() {  // threads blocked in a wait; guarded by g_waitLock
  static auto* waiters = new std::vector<ThreadState*>;
  return *waiters;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  const std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  Table().emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

void SetHandleError() { SetLastError(ERROR_INVALID_HANDLE); }

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
  if (h == kCurrentThread) return CurrentThread().object;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = Table().find(reinterpret_cast<std::uintptr_t>(h));
    if (it != Table().end()) return it->second;
  }
  SetHandleError();
  return nullptr;
}

bool RemoveHandle(HANDLE h) {
  std::shared_ptr<KernelObject> object;  // released after the table lock
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = Table().find(reinterpret_cast<std::uintptr_t>(h));
    if (it == Table().end()) {
      SetHandleError();
      return false;
    }
    object = std::move(it->second);
    Table().erase(it);
  }
  return true;
}

std::mutex& WaitLock() { return g_waitLock; }

void WakeThreadLocked(ThreadState& thread) {
  thread.wakePending = true;
  thread.cv.notify_all();
  if (thread.wakeHook) thread.wakeHook();
}

void NotifyWaiters() {
  for (ThreadState* t : Waiters()) WakeThreadLocked(*t);
}

namespace {

// Wakes the waiters that may be waiting for `changed`: those in a wait on it, and those whose
// wait also ends for other reasons (messages, polled objects). WaitLock() held.
void NotifyWaitersOf(const KernelObject* changed) {
  for (ThreadState* t : Waiters()) {
    const auto* on = t->waitingOn;
    if (on == nullptr ||
        std::any_of(on->begin(), on->end(), [&](const auto& o) { return o.get() == changed; }))
      WakeThreadLocked(*t);
  }
}

}  // namespace

void WakeAllWaiters() {
  std::lock_guard<std::mutex> lock(g_waitLock);
  NotifyWaiters();
}

namespace {

// Sleeps the calling thread (WaitLock() held by `lock`) until woken or `ms` passed.
// The GUI thread's hook wait runs without the lock.
void BlockLocked(ThreadState& self, std::unique_lock<std::mutex>& lock, DWORD ms, bool useHook,
                 const std::vector<std::shared_ptr<KernelObject>>* waitingOn = nullptr) {
  self.waitingOn = waitingOn;
  Waiters().push_back(&self);
  if (useHook) {
    lock.unlock();
    self.hooks.wait(ms);
    lock.lock();
  } else if (ms == INFINITE) {
    self.cv.wait(lock, [&] { return self.wakePending; });
  } else {
    self.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return self.wakePending; });
  }
  Waiters().erase(std::find(Waiters().begin(), Waiters().end(), &self));
  self.waitingOn = nullptr;
}

// Checks and acquires under WaitLock(); true with the wait result when satisfied.
bool TryAcquireLocked(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD tid,
                      DWORD& result) {
  if (objects.empty()) return false;
  if (waitAll) {
    for (const auto& o : objects)
      if (!o->IsSignaled(tid)) return false;
    bool abandoned = false;
    for (const auto& o : objects) abandoned |= o->Acquire(tid);
    result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    return true;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaled(tid)) {
      const bool abandoned = objects[i]->Acquire(tid);
      result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

void SuspendCheckpoint() {
  ThreadState& self = CurrentThread();
  std::unique_lock<std::mutex> lock(g_waitLock);
  while (self.object->suspendCount > 0) {
    self.wakePending = false;
    BlockLocked(self, lock, INFINITE, false);
  }
}

DWORD WaitCore(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds,
               const std::function<bool()>* inputReady) {
  ThreadState& self = CurrentThread();
  SuspendCheckpoint();
  const bool messages = inputReady != nullptr;
  const bool polled = std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->Polled(); });
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // Forget earlier wake-ups before looking at the sent messages, not after: a sender
    // that queues a message while deliverSent runs must leave its wake-up standing, or
    // the wait below would sleep with that message unseen.
    {
      std::lock_guard<std::mutex> lock(g_waitLock);
      self.wakePending = false;
    }
    DWORD due = INFINITE;
    if (messages) {
      if (self.hooks.deliverSent) self.hooks.deliverSent();
      if (self.hooks.nextSynthesized) due = self.hooks.nextSynthesized();
    }
    std::unique_lock<std::mutex> lock(g_waitLock);
    DWORD result;
    if (TryAcquireLocked(objects, waitAll, self.id, result)) return result;
    if (messages && (due == 0 || (*inputReady)())) return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
    DWORD sleepMs = milliseconds == INFINITE ? INFINITE : static_cast<DWORD>(milliseconds - elapsed);
    if (due != INFINITE) sleepMs = std::min(sleepMs, due);
    if (ManualClock::Installed()) sleepMs = INFINITE;  // moving the clock wakes every waiter
    if (polled) sleepMs = std::min(sleepMs, kPollMs);
    BlockLocked(self, lock, sleepMs, messages && self.hooks.wait && self.hooks.wake,
                messages || polled ? nullptr : &objects);
  }
}

DWORD WaitForObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds) {
  return WaitCore(objects, waitAll, milliseconds, nullptr);
}

// ---- kernel object kinds ----

class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool signaled) : manual_(manual), signaled(signaled) {}
  bool Waitable() const override { return true; }
  bool IsSignaled(DWORD) override { return signaled; }
  bool Acquire(DWORD) override {
    if (!manual_) signaled = false;
    return false;
  }
  // SetEvent / ResetEvent. WaitLock() held.
  virtual void Set(bool state) { signaled = state; }
  const bool manual_;
  bool signaled;
};

class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject> {
 public:
  bool Waitable() const override { return true; }
  bool IsSignaled(DWORD tid) override { return owner == tid || (owner == 0 && TakeSystemLock()); }
  bool Acquire(DWORD tid) override {
    if (owner == tid) {
      ++count;
      return false;
    }
    owner = tid;
    count = 1;
    CurrentThread().ownedMutexes.push_back(weak_from_this());
    const bool wasAbandoned = abandoned;
    abandoned = false;
    return wasAbandoned;
  }
  // Gives up ownership (last ReleaseMutex, or the owner ended). WaitLock() held.
  void Disown() {
    owner = 0;
    count = 0;
    DropSystemLock();
    NotifyWaiters();
  }
  // Named mutexes also hold a lock that other processes see.
  virtual bool TakeSystemLock() { return true; }
  virtual void DropSystemLock() {}

  // Guarded by WaitLock().
  DWORD owner = 0;
  DWORD count = 0;
  bool abandoned = false;
};

void AbandonMutexesLocked(ThreadState& thread) {
  for (auto& weak : thread.ownedMutexes) {
    if (auto m = weak.lock(); m && m->owner == thread.id) {
      m->abandoned = true;
      m->Disown();
    }
  }
  thread.ownedMutexes.clear();
}

namespace {

// A named mutex shared with the user's other processes through a lock file in the
// runtime folder. Byte 0 carries a shared lock for every process that has the mutex
// open (so "it already exists" can be told), byte 1 an exclusive lock for the owner.
// Open-file-description locks keep the two independent of other descriptors.
class NamedMutexObject : public MutexObject {
 public:
  explicit NamedMutexObject(int fd) : fd_(fd) {}
  ~NamedMutexObject() override { close(fd_); }
  bool Polled() const override { return true; }
  bool TakeSystemLock() override {
    if (!fileLocked_) fileLocked_ = LockByte(fd_, 1, F_WRLCK, false);
    return fileLocked_;
  }
  void DropSystemLock() override {
    if (fileLocked_) LockByte(fd_, 1, F_UNLCK, false);
    fileLocked_ = false;
  }
  static bool LockByte(int fd, off_t at, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_;
  bool fileLocked_ = false;
};

// The state a named event shares with the other processes that have it open: a few
// words of its object file, mapped into every one of them.
struct SharedEventState {
  uint32_t kind;  // kEventKind
  uint32_t signaled;
  uint32_t manual;
};
constexpr uint32_t kMutexKind = 0x5845544Du;  // "MTEX"
constexpr uint32_t kEventKind = 0x544E5645u;  // "EVNT"

// A named event shared with the user's other processes. Their SetEvent reaches a wait
// here within the poll interval. An auto-reset event is consumed with an atomic exchange
// on the shared word, so one signal releases one waiter among all processes; a wait-all
// that claimed it and then found another object unsignalled keeps the claim for this
// process's next wait.
class SharedEventObject : public EventObject {
 public:
  SharedEventObject(int fd, SharedEventState* state)
      : EventObject(state->manual != 0, false), fd_(fd), state_(state) {}
  ~SharedEventObject() override {
    munmap(state_, sizeof(SharedEventState));
    close(fd_);
  }
  bool Polled() const override { return true; }
  bool IsSignaled(DWORD) override {
    if (manual_) return __atomic_load_n(&state_->signaled, __ATOMIC_ACQUIRE) != 0;
    if (!claimed_) claimed_ = __atomic_exchange_n(&state_->signaled, 0u, __ATOMIC_ACQ_REL) != 0;
    return claimed_;
  }
  bool Acquire(DWORD) override {
    claimed_ = false;
    return false;
  }
  void Set(bool state) override {
    if (!state) claimed_ = false;
    __atomic_store_n(&state_->signaled, state ? 1u : 0u, __ATOMIC_RELEASE);
  }

 private:
  int fd_;
  SharedEventState* state_;
  bool claimed_ = false;  // guarded by WaitLock()
};

class SemaphoreObject : public KernelObject {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
  bool Waitable() const override { return true; }
  bool IsSignaled(DWORD) override { return count > 0; }
  bool Acquire(DWORD) override {
    --count;
    return false;
  }
  LONG count;
  const LONG maximum;
};

// Names of events, mutexes and semaphores share one namespace within the process, as
// on Windows. Guarded by its own mutex (never held together with WaitLock()).
std::mutex g_namesMutex;
std::map<std::wstring, std::weak_ptr<KernelObject>>& Names() {
  static auto* names = new std::map<std::wstring, std::weak_ptr<KernelObject>>;
  return *names;
}

// "Global\" and "Local\" prefixes carry no meaning for a per-user layer.
std::wstring CanonicalName(LPCWSTR name) {
  std::wstring n(name);
  for (const wchar_t* prefix : {L"Global\\", L"Local\\"})
    if (n.rfind(prefix, 0) == 0) return n.substr(std::wcslen(prefix));
  return n;
}

// Finds a live named object of the process, or null.
std::shared_ptr<KernelObject> FindNamedLocked(const std::wstring& name) {
  auto it = Names().find(name);
  if (it == Names().end()) return nullptr;
  auto object = it->second.lock();
  if (!object) Names().erase(it);
  return object;
}

// Creates or opens a named object of kind T. `make` builds a new one.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR rawName, Make make) {
  const std::wstring name = CanonicalName(rawName);
  std::lock_guard<std::mutex> lock(g_namesMutex);
  if (auto existing = FindNamedLocked(name)) {
    if (!std::dynamic_pointer_cast<T>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to an object of another kind
      return nullptr;
    }
    HANDLE h = AddHandle(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  bool existed = false;
  std::shared_ptr<T> object = make(name, existed);
  if (!object) return nullptr;
  Names()[name] = object;
  HANDLE h = AddHandle(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// File of a named mutex or event: the name with every byte outside [A-Za-z0-9._-] escaped.
std::string NamedObjectPath(const std::wstring& name) {
  std::string out = WideToUtf8(RuntimeDir()) + "/named-";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : WideToUtf8(name)) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + ".lock";
}

// Opens the file of a named object and registers this process as a holder. Its first
// word names the kind of object; the process that finds nobody else holding the file
// (re)writes it with `init` before others can read it. existed: another process has it
// open. With openOnly, an object nobody holds is not created. -1 with the error set.
int OpenNamedObject(const std::wstring& name, uint32_t kind, bool openOnly, bool& existed,
                    const std::function<bool(int fd)>& init) {
  const std::string path = NamedObjectPath(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  // An exclusive probe on byte 0 succeeds only when no other process holds the object;
  // it is then turned into the shared hold (an atomic conversion for these locks), and
  // others wait for that hold before they read what the creator wrote.
  if (NamedMutexObject::LockByte(fd, 0, F_WRLCK, false)) {
    existed = false;
    if (openOnly) {
      close(fd);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return -1;
    }
    if (ftruncate(fd, 0) != 0 || !init(fd)) {
      SetLastErrorFromErrno(errno);
      close(fd);
      return -1;
    }
  } else {
    existed = true;
  }
  if (!NamedMutexObject::LockByte(fd, 0, F_RDLCK, true)) {
    SetLastErrorFromErrno(errno);
    close(fd);
    return -1;
  }
  uint32_t found = 0;
  if (pread(fd, &found, sizeof found, 0) != static_cast<ssize_t>(sizeof found) || found != kind) {
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);  // the name belongs to an object of another kind
    return -1;
  }
  return fd;
}

std::shared_ptr<NamedMutexObject> OpenNamedMutex(const std::wstring& name, bool openOnly, bool& existed) {
  const int fd = OpenNamedObject(name, kMutexKind, openOnly, existed, [](int f) {
    return pwrite(f, &kMutexKind, sizeof kMutexKind, 0) == static_cast<ssize_t>(sizeof kMutexKind);
  });
  return fd < 0 ? nullptr : std::make_shared<NamedMutexObject>(fd);
}

std::shared_ptr<SharedEventObject> OpenSharedEvent(const std::wstring& name, bool manual, bool initial,
                                                   bool openOnly, bool& existed) {
  const int fd = OpenNamedObject(name, kEventKind, openOnly, existed, [&](int f) {
    const SharedEventState fresh{kEventKind, initial ? 1u : 0u, manual ? 1u : 0u};
    return pwrite(f, &fresh, sizeof fresh, 0) == static_cast<ssize_t>(sizeof fresh);
  });
  if (fd < 0) return nullptr;
  void* map = mmap(nullptr, sizeof(SharedEventState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  struct stat st {};
  if (map == MAP_FAILED || fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(SharedEventState))) {
    if (map != MAP_FAILED) munmap(map, sizeof(SharedEventState));
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::make_shared<SharedEventObject>(fd, static_cast<SharedEventState*>(map));
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

// ---- handles and waits ----

BOOL CloseHandle(HANDLE h) {
  if (h == kCurrentProcess || h == kCurrentThread) return TRUE;  // pseudo handles need no closing
  return RemoveHandle(h) ? TRUE : FALSE;
}

BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, HANDLE* dst, DWORD, BOOL, DWORD options) {
  if (srcProcess != kCurrentProcess || dstProcess != kCurrentProcess) {
    SetLastError(ERROR_NOT_SUPPORTED);  // other processes' handles are out of reach here
    return FALSE;
  }
  auto object = LookupHandle(src);
  if (!object) return FALSE;
  if (dst != nullptr) *dst = AddHandle(object);
  if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(src);
  return TRUE;
}

namespace {
// Resolves handles for a wait; false (ERROR_INVALID_HANDLE) when one is not waitable.
bool ResolveWaitable(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<KernelObject>>& out) {
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupHandle(handles[i]);
    if (!object) return false;
    if (!object->Waitable()) {
      SetHandleError();
      return false;
    }
    out.push_back(std::move(object));
  }
  return true;
}
}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitForMultipleObjects(1, &h, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  if (!ResolveWaitable(count, handles, objects)) return WAIT_FAILED;
  return WaitCore(objects, waitAll != FALSE, milliseconds, nullptr);
}

namespace win::detail {
// Shared with the message functions.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<KernelObject>>& out) {
  return ResolveWaitable(count, handles, out);
}
}  // namespace win::detail

// ---- events ----

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name != nullptr && *name != 0) {
    return CreateNamed<EventObject>(name, [&](const std::wstring& n, bool& existed) -> std::shared_ptr<EventObject> {
      return OpenSharedEvent(n, manualReset != FALSE, initialState != FALSE, false, existed);
    });
  }
  HANDLE h = AddHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE h = CreateNamed<EventObject>(name, [](const std::wstring& n, bool& existed) -> std::shared_ptr<EventObject> {
    return OpenSharedEvent(n, false, false, true, existed);
  });
  if (h != nullptr) SetLastError(ERROR_SUCCESS);
  return h;
}

namespace {
BOOL SetEventState(HANDLE h, bool state) {
  auto event = LookupHandleAs<EventObject>(h);
  if (!event) return FALSE;
  std::lock_guard<std::mutex> lock(WaitLock());
  event->Set(state);
  if (state) NotifyWaitersOf(event.get());
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE h) { return SetEventState(h, true); }
BOOL ResetEvent(HANDLE h) { return SetEventState(h, false); }

// ---- critical sections ----

namespace {
std::recursive_mutex* CriticalSectionImpl(LPCRITICAL_SECTION cs) {
  // A section used without InitializeCriticalSection is set up on first use.
  auto* slot = reinterpret_cast<std::atomic<std::recursive_mutex*>*>(&cs->impl);
  std::recursive_mutex* m = slot->load(std::memory_order_acquire);
  if (m != nullptr) return m;
  auto* fresh = new std::recursive_mutex;
  if (slot->compare_exchange_strong(m, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return m;
}
}  // namespace

static_assert(sizeof(std::atomic<std::recursive_mutex*>) == sizeof(void*));

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr) return;
  cs->impl = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  if (cs == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitializeCriticalSection(cs);
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs != nullptr) CriticalSectionImpl(cs)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return cs != nullptr && CriticalSectionImpl(cs)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs != nullptr && cs->impl != nullptr) static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

// ---- mutexes ----

namespace {
// Takes initial ownership for the calling thread.
void TakeInitialOwnership(HANDLE h) {
  auto mutex = LookupHandleAs<MutexObject>(h);
  const DWORD tid = CurrentThread().id;
  std::lock_guard<std::mutex> lock(WaitLock());
  if (mutex && mutex->IsSignaled(tid)) mutex->Acquire(tid);
}
}  // namespace

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name) {
  CurrentThread();
  HANDLE h;
  if (name != nullptr && *name != 0) {
    h = CreateNamed<MutexObject>(name, [](const std::wstring& n, bool& existed) -> std::shared_ptr<MutexObject> {
      return OpenNamedMutex(n, false, existed);
    });
  } else {
    h = AddHandle(std::make_shared<MutexObject>());
    SetLastError(ERROR_SUCCESS);
  }
  if (h == nullptr) return nullptr;
  // As on Windows, initial ownership is only taken by the creator of the mutex.
  const DWORD error = GetLastError();
  if (initialOwner && error != ERROR_ALREADY_EXISTS) TakeInitialOwnership(h);
  SetLastError(error);
  return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::wstring canonical = CanonicalName(name);
  {
    std::lock_guard<std::mutex> lock(g_namesMutex);
    if (auto existing = FindNamedLocked(canonical)) {
      if (!std::dynamic_pointer_cast<MutexObject>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      SetLastError(ERROR_SUCCESS);
      return AddHandle(existing);
    }
  }
  bool existed = false;
  HANDLE h = CreateNamed<MutexObject>(name, [&](const std::wstring& n, bool& ex) -> std::shared_ptr<MutexObject> {
    return OpenNamedMutex(n, true, ex);
  });
  (void)existed;
  if (h != nullptr) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE h) {
  auto mutex = LookupHandleAs<MutexObject>(h);
  if (!mutex) return FALSE;
  const DWORD tid = CurrentThread().id;
  std::lock_guard<std::mutex> lock(WaitLock());
  if (mutex->owner != tid) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--mutex->count == 0) mutex->Disown();
  return TRUE;
}

// ---- semaphores ----

HANDLE CreateSemaphoreW(void*, LONG initial, LONG maximum, LPCWSTR name) {
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto make = [&](const std::wstring&, bool&) { return std::make_shared<SemaphoreObject>(initial, maximum); };
  if (name != nullptr && *name != 0) return CreateNamed<SemaphoreObject>(name, make);
  bool unused;
  HANDLE h = AddHandle(make(L"", unused));
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseSemaphore(HANDLE h, LONG count, LONG* previous) {
  auto semaphore = LookupHandleAs<SemaphoreObject>(h);
  if (!semaphore) return FALSE;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  if (count > semaphore->maximum - semaphore->count) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previous != nullptr) *previous = semaphore->count;
  semaphore->count += count;
  NotifyWaiters();
  return TRUE;
}

// ---- interlocked ----

LONG InterlockedIncrement(volatile LONG* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* v, LONG value) { return __atomic_exchange_n(v, value, __ATOMIC_SEQ_CST); }
LONG InterlockedExchangeAdd(volatile LONG* v, LONG value) { return __atomic_fetch_add(v, value, __ATOMIC_SEQ_CST); }
LONG InterlockedCompareExchange(volatile LONG* v, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(v, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
LONGLONG InterlockedIncrement64(volatile LONGLONG* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONGLONG InterlockedDecrement64(volatile LONGLONG* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
