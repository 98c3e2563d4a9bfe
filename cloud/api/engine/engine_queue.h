// The engine's message queue and the lock-guarded request lists that other threads fill.
#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include "win/sync.h"
#include "win/time.h"

namespace skyapi {

constexpr uint32_t WM_TIMER_MSG = 275;

enum EngineMessageIds : uint32_t {
  SYNCMSG_USER_REQUEST = 9241,
  SYNCMSG_FAST_UPLOAD = 9252,
  SYNCMSG_FINISH_COUNT = 9254,
  SYNCMSG_CANCEL_OUT_UPLOADS = 9264,
  SYNCMSG_PAUSE_TASK = 9265,
  SYNCMSG_RESUME_TASK = 9266,
  SYNCMSG_FIND_DUPLICATES = 9267,
  SYNCMSG_FIND_DUPLICATES_AGAIN = 9268,
  // Files were made ready for their uploads (FilePreparer): they go to their tasks.
  SYNCMSG_FILES_PREPARED = 9269,
};

// One queue entry. For the path and folder messages lParam is a `new std::wstring` that the
// engine frees; for SYNCMSG_REPLY it is a `new SyncErrorReport` (or 0 for a bare success).
struct EngineMessage {
  uint32_t id = 0;
  uint32_t wParam = 0;
  uintptr_t lParam = 0;
  bool operator==(const EngineMessage& o) const { return id == o.id && wParam == o.wParam && lParam == o.lParam; }
};

// A FIFO list with its lock, for lists that are read when their reader comes round.
template <typename T>
class LockedList {
 public:
  LockedList() = default;
  LockedList(const LockedList&) = delete;
  LockedList& operator=(const LockedList&) = delete;

  void Push(const T& item) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.push_back(item);
  }
  // False when the list is empty.
  bool Pop(T& item) {
    std::lock_guard<std::mutex> hold(lock_);
    if (items_.empty()) return false;
    item = items_.front();
    items_.pop_front();
    return true;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.size();
  }

 protected:
  std::mutex lock_;
  std::deque<T> items_;
};

// A FIFO list with its lock and a manual-reset event that is set while the list holds items:
// an append to an empty list sets it, a Pop that finds the list empty resets it (an append to
// a list that holds items finds it set already and leaves it alone).
template <typename T>
class EventList : public LockedList<T> {
 public:
  EventList() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventList() {
    if (event_) CloseHandle(event_);
  }

  void Push(const T& item) {
    std::lock_guard<std::mutex> hold(this->lock_);
    this->items_.push_back(item);
    if (this->items_.size() == 1) SetEvent(event_);
  }
  // False (and the event reset) when the list is empty.
  bool Pop(T& item) {
    std::lock_guard<std::mutex> hold(this->lock_);
    if (this->items_.empty()) {
      ResetEvent(event_);
      return false;
    }
    item = this->items_.front();
    this->items_.pop_front();
    return true;
  }
  HANDLE Event() const { return event_; }

 protected:
  HANDLE event_;
};

// The engine queue: an entry equal to the tail is not appended again. Its reader waits in
// WaitForMessage; a post wakes it only when it waits there, once, so that the threads that
// post replies while the engine's thread is busy (most of them) wake nobody. The wait is on
// the queue's own condition variable, not on the window layer's event, whose every set and
// wait goes through that layer's one lock for the whole process (and a wake-up there finds
// the lock still held by its waker). Under a test clock the wait is the event's, which
// moving that clock ends.
// When the reader's thread drives the HTTP library itself, it waits in that library's call
// (WaitDriving) on the transfers and on the queue's descriptor, which a post from another
// thread makes readable; the library's callbacks then run in the reader's thread, and what
// they post wakes nobody.
class EngineQueue : public LockedList<EngineMessage> {
 public:
  EngineQueue()
      : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~EngineQueue() {
    if (event_) CloseHandle(event_);
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Post(const EngineMessage& message) { Post({message}); }
  // The messages in order, as one post.
  void Post(std::initializer_list<EngineMessage> messages) { Post(messages, false); }
  // The same, except that messages equal to the tail of the queue, in the same order, are
  // not appended again: for messages whose second handling right after the first does
  // nothing more.
  void PostUnlessTail(std::initializer_list<EngineMessage> messages) { Post(messages, true); }
  // Ends the reader's wait without a message; a reader not waiting yet does not wait at its
  // next WaitForMessage.
  void Wake() {
    Waiting woken = Waiting::kNo;
    {
      std::lock_guard<std::mutex> hold(lock_);
      woken = Waken();
      woken_ = true;
    }
    WakeReader(woken);
  }
  // The reader's wait: WAIT_OBJECT_0 at once when a message is queued or Wake came since the
  // last wait, else when one is posted (or Wake is called) within `milliseconds`, else
  // WAIT_TIMEOUT.
  DWORD WaitForMessage(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!items_.empty() || woken_) {
      woken_ = false;
      return WAIT_OBJECT_0;
    }
    if (win::ManualClock::Installed()) {
      ResetEvent(event_);
      waiting_ = Waiting::kOnEvent;
      hold.unlock();
      const DWORD result = WaitForSingleObject(event_, milliseconds);
      hold.lock();
      waiting_ = Waiting::kNo;
      woken_ = false;
      return result;
    }
    waiting_ = Waiting::kOnCondition;
    const auto ready = [this] { return !items_.empty() || woken_; };
    bool got = true;
    if (milliseconds == INFINITE) ready_.wait(hold, ready);
    else got = ready_.wait_for(hold, std::chrono::milliseconds(milliseconds), ready);
    waiting_ = Waiting::kNo;
    woken_ = false;
    return got ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  // The same wait through `drive(descriptor, milliseconds)`, which waits for the library's
  // transfers and for the descriptor at most that long and hands the library's events to
  // their callbacks in this thread (HttpLibraryPump); it answers -1 when this thread cannot
  // drive the library, and the wait is then WaitForMessage's. Under a test clock the library
  // is driven in short slices until that clock has passed `milliseconds`.
  template <typename Drive>
  DWORD WaitDriving(DWORD milliseconds, Drive&& drive) {
    if (descriptor_ < 0) return WaitForMessage(milliseconds);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!items_.empty() || woken_) {
        woken_ = false;
        return WAIT_OBJECT_0;
      }
      waiting_ = Waiting::kOnDescriptor;
      reader_ = std::this_thread::get_id();
    }
    const bool manual = win::ManualClock::Installed();
    const DWORD start = GetTickCount();
    for (;;) {
      const int slice = manual ? 10 : static_cast<int>(std::min<DWORD>(milliseconds, 60000));
      const int driven = drive(descriptor_, slice);
      std::unique_lock<std::mutex> hold(lock_);
      const bool ready = !items_.empty() || woken_;
      const bool over = driven < 0 || ready || !manual || GetTickCount() - start >= milliseconds;
      if (!over) continue;
      waiting_ = Waiting::kNo;
      woken_ = false;
      // The wake-ups of posts that came meanwhile, read only when there are any: only a post
      // that woke a wait writes the descriptor. A write that comes after this read (its
      // poster let go of the lock and has not written yet) is read at the end of the next
      // wait, which it ends at once.
      if (unread_ > 0) {
        uint64_t count = 0;
        if (read(descriptor_, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count)))
          unread_ -= std::min<uint64_t>(count, unread_);
      }
      if (driven < 0 && !ready) {
        hold.unlock();
        return WaitForMessage(milliseconds);
      }
      return ready ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
  }
  // Wake-ups of a waiting reader so far (tests).
  uint64_t Wakeups() {
    std::lock_guard<std::mutex> hold(lock_);
    return wakeups_;
  }

 private:
  enum class Waiting { kNo, kOnCondition, kOnEvent, kOnDescriptor };
  void Post(std::initializer_list<EngineMessage> messages, bool unlessTail) {
    Waiting woken = Waiting::kNo;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const bool atTail = unlessTail && items_.size() >= messages.size() &&
                          std::equal(messages.begin(), messages.end(), items_.end() - messages.size());
      if (!atTail)
        for (const EngineMessage& message : messages)
          if (items_.empty() || !(items_.back() == message)) items_.push_back(message);
      woken = Waken();
    }
    WakeReader(woken);
  }
  // Under the lock: how the reader is to be woken by this post. The reader's own posts (the
  // library's callbacks while it drives the library) wake nobody: it looks at the queue when
  // the library's call returns.
  Waiting Waken() {
    if (waiting_ == Waiting::kOnDescriptor && reader_ == std::this_thread::get_id()) return Waiting::kNo;
    const Waiting how = waiting_;
    waiting_ = Waiting::kNo;
    if (how != Waiting::kNo) ++wakeups_;
    if (how == Waiting::kOnDescriptor) ++unread_;
    return how;
  }
  // Outside the lock, so that the reader does not wake into a lock its waker still holds.
  void WakeReader(Waiting how) {
    if (how == Waiting::kOnCondition) {
      ready_.notify_one();
    } else if (how == Waiting::kOnEvent) {
      SetEvent(event_);
    } else if (how == Waiting::kOnDescriptor) {
      const uint64_t one = 1;
      (void)!write(descriptor_, &one, sizeof(one));
    }
  }
  // Guarded by lock_: how the reader waits in WaitForMessage; Wake came and no wait has seen it.
  Waiting waiting_ = Waiting::kNo;
  bool woken_ = false;
  uint64_t unread_ = 0;  // writes of the descriptor made (or about to be) and not read yet
  std::thread::id reader_;  // the thread in WaitDriving
  uint64_t wakeups_ = 0;
  std::condition_variable ready_;
  HANDLE event_;  // the reader's wait under a test clock
  int descriptor_;  // an eventfd: the reader's wait in WaitDriving
};

}  // namespace skyapi
