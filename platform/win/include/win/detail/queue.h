// Internal: the per-thread message queues, for the window layer.
//
// Every thread that asks for one has a queue (its first PeekMessageW / GetMessageW /
// MsgWaitForMultipleObjects, or EnsureQueue() below). A queue holds posted messages in
// the order they were posted, plus the WM_QUIT flag set by PostQuitMessage. The base
// layer fills it with thread messages (hwnd == nullptr); the window layer posts window
// messages into the same queues with PostToThread() and extends retrieval through the
// per-thread QueueHooks.
//
// Retrieval order in PeekMessageW / GetMessageW, as on Windows:
//   1. hooks.deliverSent()            (messages sent from other threads are handled here)
//   2. the first posted message that matches the filter
//   3. WM_QUIT, when PostQuitMessage was called (whatever the filter)
//   4. hooks.synthesize(...)          (WM_PAINT, WM_TIMER: made on demand)
// Filters: hwnd == nullptr matches every message of the thread, hwnd == (HWND)-1 only
// thread messages (hwnd == nullptr), any other hwnd exactly that window; filterMin ==
// filterMax == 0 matches every message number, else filterMin <= message <= filterMax.
//
// Waiting: GetMessageW and MsgWaitForMultipleObjects block until something arrives.
// By default they block on a condition variable. A thread that must keep another event
// loop running while it waits (the GUI thread runs Qt's) installs hooks.wait and
// hooks.wake: the layer then calls hooks.wait(ms) instead of blocking, and calls
// hooks.wake() from whatever thread posts to this queue or signals an object it waits for.
//
// Lock order: the hooks are always called WITHOUT the layer's internal lock held, except
// hooks.wake, which is called with it held and so must not call back into the layer (a
// QAbstractEventDispatcher::wakeUp() is fine). The window layer may hold its own locks
// while it calls PostToThread / WakeThread.
#pragma once
#include <functional>

#include "win/message.h"
#include "win/types.h"

namespace win::detail {

// Makes sure the calling thread has a queue; returns the calling thread's id.
DWORD EnsureQueue();

// Whether the given thread (GetCurrentThreadId() numbering) exists and has a queue.
bool HasQueue(DWORD threadId);

// Appends msg to the queue of the given thread and wakes it. msg is stored as given (the
// caller fills time and pt; PostThreadMessageW uses GetTickCount() and {0, 0}). Fails with
// ERROR_INVALID_THREAD_ID when the thread has no queue or has ended.
bool PostToThread(DWORD threadId, const MSG& msg);

// Removes every posted message of the given thread's queue addressed to hwnd (for
// DestroyWindow). Returns how many were removed.
size_t RemovePostedMessages(DWORD threadId, HWND hwnd);

// Wakes the given thread if it waits in GetMessageW / MsgWaitForMultipleObjects / a hook
// wait, so that it runs hooks.deliverSent and re-checks its queue. Harmless otherwise.
void WakeThread(DWORD threadId);

struct QueueHooks {
  // Handles messages sent from other threads. Called at the start of every PeekMessageW /
  // GetMessageW and after every wake-up while GetMessageW / MsgWaitForMultipleObjects wait.
  std::function<void()> deliverSent;

  // Makes a message on demand (WM_PAINT, WM_TIMER) when no posted message or WM_QUIT
  // matches. Same filter meaning as above; remove = PM_REMOVE was given. Returns true and
  // fills msg when it produced one.
  std::function<bool(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)> synthesize;

  // Milliseconds (GetTickCount units) until synthesize will produce something: 0 = now,
  // INFINITE = nothing scheduled. Waits wake up in time for it; with a ManualClock
  // installed they wake up when the clock is moved.
  std::function<DWORD()> nextSynthesized;

  // Waits for at most `milliseconds` (INFINITE allowed) or until wake() is called,
  // running the thread's other event loop meanwhile. Set together with wake.
  std::function<void(DWORD milliseconds)> wait;

  // Makes the current or next call of wait() return promptly. Callable from any thread,
  // "sticky": a wake() that comes before wait() starts makes that wait return at once.
  std::function<void()> wake;
};

// Installs hooks for the calling thread (creating its queue); empty members keep the
// default behaviour. Passing QueueHooks{} removes them.
void SetQueueHooks(QueueHooks hooks);

}  // namespace win::detail
