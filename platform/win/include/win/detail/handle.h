// Internal: the kernel-object handle table and the wait machinery of the Windows layer.
//
// Every HANDLE that names a kernel object (file, event, mutex, semaphore, thread, process,
// find handle, ...) is an entry in one process-wide table that maps the handle value to a
// shared KernelObject. Other files of the layer add kinds by deriving from KernelObject
// and calling AddHandle(); CloseHandle, DuplicateHandle and the wait functions then work
// on them without further code.
//
// Waitable state (an event's flag, a mutex owner, a thread's "ended" flag, ...) is guarded
// by WaitLock(). Whoever changes such state takes WaitLock(), changes it and calls
// NotifyWaiters() before unlocking; waiting threads then re-check their objects.
#pragma once
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "win/types.h"

namespace win::detail {

class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Whether WaitForSingleObject & co. accept handles of this kind; the others make a wait
  // fail with ERROR_INVALID_HANDLE.
  virtual bool Waitable() const { return false; }

  // Called with WaitLock() held: true when a wait by thread `tid` would be satisfied now.
  // A wait-all calls it on every object before acquiring any.
  virtual bool IsSignaled(DWORD tid) {
    (void)tid;
    return false;
  }

  // Called with WaitLock() held right after IsSignaled(tid) returned true, on the waiting
  // thread: consumes the signal (auto-reset event, semaphore unit, mutex ownership).
  // Returns true when the wait is to report WAIT_ABANDONED_0 + index.
  virtual bool Acquire(DWORD tid) {
    (void)tid;
    return false;
  }

  // True for objects whose state can change without anyone in this process calling
  // NotifyWaiters() (named mutexes held by other processes, child processes): a wait that
  // includes one re-checks every few milliseconds.
  virtual bool Polled() const { return false; }
};

// Adds an object and returns a new handle for it. Handle values are never null, never
// INVALID_HANDLE_VALUE or a pseudo handle, and never reused within the process, so a
// stale handle fails with ERROR_INVALID_HANDLE instead of naming another object.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, with GetCurrentThread()'s pseudo handle resolved to the
// calling thread. Returns null and sets ERROR_INVALID_HANDLE when there is none.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

// Sets ERROR_INVALID_HANDLE (used by LookupHandleAs).
void SetHandleError();

// As LookupHandle, but also null (ERROR_INVALID_HANDLE) when the object is of another kind.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
  static_assert(std::is_base_of_v<KernelObject, T>);
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(h));
  if (!object) SetHandleError();
  return object;
}

// Removes a handle (the object lives on while other handles, threads or waits hold it).
// False, with ERROR_INVALID_HANDLE, when the handle is not in the table.
bool RemoveHandle(HANDLE h);

// The lock that guards all waitable state.
std::mutex& WaitLock();

// Wakes every waiting thread so that it re-checks its objects. Call with WaitLock() held.
void NotifyWaiters();

// The core of every wait: waits until one (waitAll: every) object is signalled, acquires it
// and returns WAIT_OBJECT_0 + index (WAIT_ABANDONED_0 + index for an abandoned mutex), or
// WAIT_TIMEOUT after `milliseconds` of the layer's clock (see ManualClock). A thread
// suspended with SuspendThread stops here until resumed. Call without WaitLock() held.
DWORD WaitForObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds);

}  // namespace win::detail
