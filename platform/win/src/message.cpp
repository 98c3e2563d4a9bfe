// Per-thread message queues: posting, peeking, getting, WM_QUIT and message-aware waits.
#include "win/message.h"

#include <algorithm>

#include "base_kernel.h"
#include "win/error.h"
#include "win/time.h"

using namespace win::detail;

namespace {

constexpr size_t kMaxPosted = 10000;  // Windows' default limit of posted messages per queue

HWND const kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// For callers that already hold WaitLock(). It is a std::mutex, which the same thread can't take
// twice, so EnsureQueue below must not be called from under the lock.
MessageQueue& EnsureQueueLocked(ThreadState& self) {
  if (!self.queue) self.queue = std::make_unique<MessageQueue>();
  return *self.queue;
}

MessageQueue& EnsureQueue(ThreadState& self) {
  std::lock_guard<std::mutex> lock(WaitLock());
  return EnsureQueueLocked(self);
}

// A null hwnd accepts every message, kThreadMessagesOnly only those without a window, and another
// hwnd only its own. The filter range includes both ends, and 0 with 0 means no filter.
bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd == kThreadMessagesOnly) {
    if (m.hwnd != nullptr) return false;
  } else if (hwnd != nullptr && m.hwnd != hwnd) {
    return false;
  }
  return (filterMin == 0 && filterMax == 0) || (m.message >= filterMin && m.message <= filterMax);
}

// The first posted message that matches, or end(). WaitLock() held.
std::deque<MSG>::iterator FindMatch(MessageQueue& q, HWND hwnd, UINT filterMin, UINT filterMax) {
  return std::find_if(q.posted.begin(), q.posted.end(),
                      [&](const MSG& m) { return Matches(m, hwnd, filterMin, filterMax); });
}

}  // namespace

namespace win::detail {

// Until the thread has a queue, PostToThread refuses it with ERROR_INVALID_THREAD_ID, so a thread
// that expects posts makes its queue first.
DWORD EnsureQueue() {
  ThreadState& self = CurrentThread();
  ::EnsureQueue(self);
  return self.id;
}

bool HasQueue(DWORD threadId) {
  std::lock_guard<std::mutex> lock(WaitLock());
  auto thread = FindThread(threadId);
  return thread && !thread->exited && thread->queue;
}

bool PostToThread(DWORD threadId, const MSG& msg) {
  std::lock_guard<std::mutex> lock(WaitLock());
  auto thread = FindThread(threadId);
  if (!thread || thread->exited || !thread->queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  // With 9999 messages waiting one more still goes in; with 10000 the post fails and the queue is
  // unchanged.
  if (thread->queue->posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  thread->queue->posted.push_back(msg);
  // fresh means news since the owner last peeked. Posting and quitting set it, PeekMessageW clears
  // it, and MsgWaitForMultipleObjects waits for it.
  thread->queue->fresh = true;
  WakeThreadLocked(*thread);
  return true;
}

// A null hwnd removes nothing, as it would otherwise match the messages posted to the thread
// itself.
size_t RemovePostedMessages(DWORD threadId, HWND hwnd) {
  std::lock_guard<std::mutex> lock(WaitLock());
  auto thread = FindThread(threadId);
  if (!thread || !thread->queue || hwnd == nullptr) return 0;
  auto& posted = thread->queue->posted;
  const size_t before = posted.size();
  posted.erase(std::remove_if(posted.begin(), posted.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
               posted.end());
  return before - posted.size();
}

void WakeThread(DWORD threadId) {
  std::lock_guard<std::mutex> lock(WaitLock());
  if (auto thread = FindThread(threadId)) WakeThreadLocked(*thread);
}

void SetQueueHooks(QueueHooks hooks) {
  ThreadState& self = CurrentThread();
  std::lock_guard<std::mutex> lock(WaitLock());
  EnsureQueueLocked(self);
  // The wake hook is kept only together with a wait hook. It has to be copied before the move
  // below empties hooks.
  self.wakeHook = hooks.wait ? hooks.wake : nullptr;
  self.hooks = std::move(hooks);
}

}  // namespace win::detail

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{nullptr, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
  return PostToThread(threadId, m) ? TRUE : FALSE;
}

// Sources are tried in a fixed order: sent messages are delivered, then come posted ones, then
// WM_QUIT, then synthesized ones. Both hooks run outside WaitLock(), so they may post or wake
// without blocking on it.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadState& self = CurrentThread();
  SuspendCheckpoint();
  EnsureQueue(self);
  if (self.hooks.deliverSent) self.hooks.deliverSent();
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  {
    std::lock_guard<std::mutex> lock(WaitLock());
    MessageQueue& q = *self.queue;
    // Cleared even when nothing matches or the message stays queued: a later
    // MsgWaitForMultipleObjects then waits for something newer.
    q.fresh = false;
    auto it = FindMatch(q, hwnd, filterMin, filterMax);
    if (it != q.posted.end()) {
      *msg = *it;
      if (remove) q.posted.erase(it);
      return TRUE;
    }
    // Quit is looked at after the posted messages. After posting one message and calling
    // PostQuitMessage(3), an unfiltered caller gets that message first and then WM_QUIT with
    // wParam 3.
    if (q.quit) {  // WM_QUIT comes whatever the filter
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), POINT{0, 0}};
      if (remove) q.quit = false;
      return TRUE;
    }
  }
  if (self.hooks.synthesize && self.hooks.synthesize(*msg, hwnd, filterMin, filterMax, remove)) return TRUE;
  return FALSE;
}

// Returns 0 for WM_QUIT, 1 for another message and -1 for a null msg, so a loop that tests only
// for non-zero takes the error for a message.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadState& self = CurrentThread();
  // Uses self.queue without a check because the PeekMessageW call in the loop has made the queue
  // before the first wait.
  const std::function<bool()> ready = [&] {
    MessageQueue& q = *self.queue;
    return q.quit || FindMatch(q, hwnd, filterMin, filterMax) != q.posted.end();
  };
  for (;;) {
    if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
    WaitCore({}, false, INFINITE, &ready);
  }
}

// Quitting is a flag and not a queued message, so it isn't subject to kMaxPosted, and two calls
// before the next peek give one WM_QUIT with the later code.
void PostQuitMessage(int exitCode) {
  ThreadState& self = CurrentThread();
  std::lock_guard<std::mutex> lock(WaitLock());
  MessageQueue& q = EnsureQueueLocked(self);
  q.quit = true;
  q.quitCode = exitCode;
  q.fresh = true;
  WakeThreadLocked(self);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  // The queue takes one wait slot itself, so at most MAXIMUM_WAIT_OBJECTS - 1 handles are
  // accepted.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  if (!ResolveWaitHandles(count, handles, objects)) return WAIT_FAILED;
  ThreadState& self = CurrentThread();
  EnsureQueue(self);
  // Only input that arrived since the thread last looked at its queue counts, as on Windows.
  const std::function<bool()> ready = [&] { return wakeMask != 0 && self.queue->fresh; };
  return WaitCore(objects, waitAll != FALSE, milliseconds, &ready);
}
