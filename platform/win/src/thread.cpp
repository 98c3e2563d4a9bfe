// Threads: per-thread state and ids, CreateThread / _beginthreadex over pthreads,
// cooperative suspension, priorities and thread-local storage.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <unordered_map>

#include "base_kernel.h"
#include "win/error.h"
#include "win/sync.h"

namespace win::detail {

namespace {

std::atomic<DWORD> g_nextThreadId{4};  // ids are multiples of 4, as on Windows

std::mutex g_threadsMutex;  // may be taken with WaitLock() held, never the other way round
// Never destroyed: threads may still end while the process exits.
std::unordered_map<DWORD, std::shared_ptr<ThreadState>>& Threads() {
  static auto* threads = new std::unordered_map<DWORD, std::shared_ptr<ThreadState>>;
  return *threads;
}

thread_local ThreadState* t_state = nullptr;
thread_local bool t_exitDone = false;
// Set by the start routine of threads this layer starts: the object their handle names.
thread_local const std::shared_ptr<ThreadObject>* t_adopt = nullptr;

// Marks a thread's handle signalled with its exit code.
void SignalEnded(ThreadObject& object, DWORD exitCode) {
  std::lock_guard<std::mutex> lock(WaitLock());
  object.exitCode = exitCode;
  object.ended = true;
  NotifyWaiters();
}

// Ends the thread's presence in the layer: abandons its mutexes, drops its queue and, when
// `signal` is set, signals its handle. Runs once per thread.
void FinishThread(ThreadState& self, DWORD exitCode, bool signal = true) {
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (self.exited) return;
    self.exited = true;
    self.queue.reset();
    self.wakeHook = nullptr;
    if (signal) {
      self.object->exitCode = exitCode;
      self.object->ended = true;
    }
    self.object->kernelId = 0;
    AbandonMutexesLocked(self);
    NotifyWaiters();
  }
  std::shared_ptr<ThreadState> keep;  // freed after the registry lock is released
  std::lock_guard<std::mutex> lock(g_threadsMutex);
  auto it = Threads().find(self.id);
  if (it != Threads().end()) {
    keep = std::move(it->second);
    Threads().erase(it);
  }
}

// Runs at the exit of every thread that used the layer (also threads it did not start),
// and keeps the thread's state alive until then.
struct ThreadExit {
  std::shared_ptr<ThreadState> state;
  ~ThreadExit() {
    if (state) FinishThread(*state, 0);
    t_state = nullptr;
    t_exitDone = true;
  }
};
thread_local ThreadExit t_exit;

}  // namespace

ThreadState& CurrentThread() {
  if (t_state != nullptr) return *t_state;
  auto state = std::make_shared<ThreadState>();
  state->object = t_adopt != nullptr ? *t_adopt : std::make_shared<ThreadObject>(g_nextThreadId.fetch_add(4));
  state->id = state->object->id;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    state->object->kernelId = gettid();
  }
  t_state = state.get();
  if (t_exitDone) {
    // Called from a thread-local destructor that ran after ours (or an exit handler): the
    // thread is ending, so it only gets an id and a handle object, kept for the rest of the
    // process in a list that is never freed (reachable, so leak checkers do not count it).
    state->exited = true;
    static std::mutex lateMutex;
    static auto* late = new std::vector<std::shared_ptr<ThreadState>>();
    std::lock_guard<std::mutex> lock(lateMutex);
    late->push_back(std::move(state));
    return *t_state;
  }
  {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    Threads()[state->id] = state;
  }
  t_exit.state = std::move(state);
  return *t_state;
}

std::shared_ptr<ThreadState> FindThread(DWORD threadId) {
  std::lock_guard<std::mutex> lock(g_threadsMutex);
  auto it = Threads().find(threadId);
  return it == Threads().end() ? nullptr : it->second;
}

}  // namespace win::detail

using namespace win::detail;

namespace {

struct StartInfo {
  std::shared_ptr<ThreadObject> object;
  std::function<DWORD()> body;
};

// The handle of a thread this layer started is signalled only once the thread has run the
// thread-exit handlers of the libraries it used (as a Windows thread handle is signalled
// after the thread-detach notifications): a waiter that then ends the process must not
// tear down a library while the thread still runs that library's per-thread cleanup.
// Those handlers are thread-specific-data destructors, so the signal is given from one of
// ours that re-arms itself once: every destructor set before the first round has run by
// the second.
struct PendingEnd {
  std::shared_ptr<ThreadObject> object;
  DWORD exitCode = 0;
  bool rearmed = false;
};

pthread_key_t g_endKey;

void EndKeyDestructor(void* value) {
  auto* pending = static_cast<PendingEnd*>(value);
  if (!pending->rearmed) {
    pending->rearmed = true;
    if (pthread_setspecific(g_endKey, pending) == 0) return;
  }
  SignalEnded(*pending->object, pending->exitCode);
  delete pending;
}

bool EndKeyReady() {
  static const bool ready = pthread_key_create(&g_endKey, &EndKeyDestructor) == 0;
  return ready;
}

void* ThreadMain(void* arg) {
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(arg));
  t_adopt = &info->object;
  ThreadState& self = CurrentThread();
  t_adopt = nullptr;
  SuspendCheckpoint();  // CREATE_SUSPENDED holds the thread here until ResumeThread
  const DWORD code = info->body();
  auto pending = std::make_unique<PendingEnd>(PendingEnd{info->object, code, false});
  if (EndKeyReady() && pthread_setspecific(g_endKey, pending.get()) == 0) {
    pending.release();  // the key's destructor signals the handle and frees it
    FinishThread(self, code, false);
  } else {
    FinishThread(self, code);
  }
  return nullptr;
}

// Starts a thread running `body`; its handle is signalled when body returns.
HANDLE StartThread(std::function<DWORD()> body, SIZE_T stack, DWORD flags, DWORD* threadId) {
  auto info = std::make_unique<StartInfo>();
  info->object = std::make_shared<ThreadObject>(g_nextThreadId.fetch_add(4));
  info->object->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  info->body = std::move(body);
  std::shared_ptr<ThreadObject> object = info->object;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // A Windows stack size is the initial commit and never less than the default
  // reserve, so only sizes above this platform's default are honoured.
  size_t defaultStack = 0;
  pthread_attr_getstacksize(&attr, &defaultStack);
  if (stack > defaultStack) pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, ThreadMain, info.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrnoToWin32(rc));
    return nullptr;
  }
  info.release();  // owned by the new thread now
  if (threadId != nullptr) *threadId = object->id;
  return AddHandle(object);
}

// Nice values for the Windows priority levels.
int NiceFor(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return 0;
  }
}

}  // namespace

HANDLE CreateThread(void*, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread([start, param] { return start(param); }, stack, flags, threadId);
}

std::uintptr_t _beginthreadex(void*, unsigned stack, unsigned (*start)(void*), void* arg, unsigned initflag,
                              unsigned* threadId) {
  if (start == nullptr) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD id = 0;
  HANDLE h = StartThread([start, arg] { return static_cast<DWORD>(start(arg)); }, stack, initflag, &id);
  if (h == nullptr) {
    errno = EAGAIN;
    return 0;
  }
  if (threadId != nullptr) *threadId = id;
  return reinterpret_cast<std::uintptr_t>(h);
}

DWORD GetCurrentThreadId() { return CurrentThread().id; }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

DWORD GetThreadId(HANDLE h) {
  auto thread = LookupHandleAs<ThreadObject>(h);
  return thread ? thread->id : 0;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) return FALSE;
  if (code == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(WaitLock());
  *code = thread->exitCode;
  return TRUE;
}

namespace {
constexpr DWORD kMaxSuspendCount = 127;
}

DWORD SuspendThread(HANDLE h) {
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (thread->ended) {
      SetLastError(ERROR_ACCESS_DENIED);
      return static_cast<DWORD>(-1);
    }
    if (thread->suspendCount >= kMaxSuspendCount) {
      SetLastError(ERROR_SIGNAL_REFUSED);
      return static_cast<DWORD>(-1);
    }
    previous = thread->suspendCount++;
  }
  // A thread that suspends itself stops right here, as on Windows.
  if (thread->id == CurrentThread().id) SuspendCheckpoint();
  return previous;
}

DWORD ResumeThread(HANDLE h) {
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lock(WaitLock());
  const DWORD previous = thread->suspendCount;
  if (previous > 0 && --thread->suspendCount == 0) NotifyWaiters();
  return previous;
}

BOOL SetThreadPriority(HANDLE h, int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) return FALSE;
  pid_t kernelId;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    thread->priority = priority;
    kernelId = thread->kernelId;
  }
  // Best effort: unprivileged processes may lower but not raise a thread's priority.
  if (kernelId != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), NiceFor(priority));
  return TRUE;
}

int GetThreadPriority(HANDLE h) {
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(WaitLock());
  return thread->priority;
}

// ---- thread-local storage ----

namespace {
constexpr DWORD kTlsSlots = 1088;  // as many as Windows offers
std::mutex g_tlsMutex;
std::array<bool, kTlsSlots> g_tlsUsed{};
// Bumped by TlsFree so that values stored under an earlier use of a slot read as null.
std::array<std::atomic<std::uint32_t>, kTlsSlots> g_tlsGeneration{};

struct TlsValue {
  void* value = nullptr;
  std::uint32_t generation = 0;
};
thread_local std::array<TlsValue, kTlsSlots>* t_tls = nullptr;
struct TlsRelease {
  ~TlsRelease() {
    delete t_tls;
    t_tls = nullptr;
  }
};
thread_local TlsRelease t_tlsRelease;

bool TlsIndexInUse(DWORD index) {
  if (index >= kTlsSlots) return false;
  std::lock_guard<std::mutex> lock(g_tlsMutex);
  return g_tlsUsed[index];
}
}  // namespace

DWORD TlsAlloc() {
  std::lock_guard<std::mutex> lock(g_tlsMutex);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if (!g_tlsUsed[i]) {
      g_tlsUsed[i] = true;
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(g_tlsMutex);
  if (index >= kTlsSlots || !g_tlsUsed[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_tlsUsed[index] = false;
  g_tlsGeneration[index].fetch_add(1);
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  if (!TlsIndexInUse(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);  // callers tell a stored null from a failure this way
  if (t_tls == nullptr) return nullptr;
  const TlsValue& slot = (*t_tls)[index];
  return slot.generation == g_tlsGeneration[index].load() ? slot.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (!TlsIndexInUse(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (t_tls == nullptr) {
    (void)&t_tlsRelease;
    t_tls = new std::array<TlsValue, kTlsSlots>();
  }
  (*t_tls)[index] = TlsValue{value, g_tlsGeneration[index].load()};
  return TRUE;
}
