// Private to the base layer: per-thread state, thread objects and the message-aware wait.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "win/detail/handle.h"
#include "win/detail/queue.h"
#include "win/message.h"
#include "win/sync.h"

namespace win::detail {

class MutexObject;

// The waitable side of a thread: signalled when the thread has ended.
class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(DWORD threadId) : id(threadId) {}
  bool Waitable() const override { return true; }
  bool IsSignaled(DWORD) override { return ended; }

  const DWORD id;
  // Guarded by WaitLock().
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  pid_t kernelId = 0;  // 0 until the thread runs and after it has ended
};

struct MessageQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  bool fresh = false;  // something arrived since the thread last looked at its queue
};

struct ThreadState {
  DWORD id = 0;
  std::shared_ptr<ThreadObject> object;
  // Guarded by WaitLock().
  std::condition_variable cv;
  bool wakePending = false;
  bool exited = false;
  // While blocked in a wait on kernel objects alone (no messages, nothing polled): those
  // objects, so that an event set elsewhere does not wake this thread. Null otherwise.
  const std::vector<std::shared_ptr<KernelObject>>* waitingOn = nullptr;
  std::unique_ptr<MessageQueue> queue;
  std::function<void()> wakeHook;  // copy of hooks.wake for other threads
  std::vector<std::weak_ptr<MutexObject>> ownedMutexes;
  // Used by the owning thread only.
  QueueHooks hooks;
};

// The calling thread's state, created on first use.
ThreadState& CurrentThread();
// A live thread's state by id (null when unknown or ended). Safe with WaitLock() held.
std::shared_ptr<ThreadState> FindThread(DWORD threadId);
// Marks the wake-up of one thread (condition variable and hook). WaitLock() held.
void WakeThreadLocked(ThreadState& thread);
// Blocks the calling thread while SuspendThread has it suspended.
void SuspendCheckpoint();
// Takes WaitLock() and calls NotifyWaiters() (clock moves).
void WakeAllWaiters();
// Releases the mutexes a thread still owns when it ends, marking them abandoned. WaitLock() held.
void AbandonMutexesLocked(ThreadState& thread);
// The wait behind every wait function. With inputReady, the wait is message-aware: it
// calls the queue hooks of the thread and returns WAIT_OBJECT_0 + objects.size() when
// inputReady() (called with WaitLock() held) is true or a synthesized message is due.
DWORD WaitCore(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds,
               const std::function<bool()>* inputReady);

// Resolves handles for a wait; false (ERROR_INVALID_HANDLE) when one is missing or not waitable.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<KernelObject>>& out);

}  // namespace win::detail
