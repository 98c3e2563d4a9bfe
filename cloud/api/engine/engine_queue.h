// The engine's message queue and the lock-guarded request lists that other threads fill.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>

#include "win/sync.h"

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
};

// One queue entry. For the path and folder messages lParam is a `new std::wstring` that the
// engine frees; for SYNCMSG_REPLY it is a `new SyncErrorReport`.
struct EngineMessage {
  uint32_t id = 0;
  uint32_t wParam = 0;
  uintptr_t lParam = 0;
  bool operator==(const EngineMessage& o) const { return id == o.id && wParam == o.wParam && lParam == o.lParam; }
};

// A FIFO list with its lock and a manual-reset event that is set on every append.
template <typename T>
class EventList {
 public:
  EventList() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~EventList() {
    if (event_) CloseHandle(event_);
  }
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;

  void Push(const T& item) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.push_back(item);
    SetEvent(event_);
  }
  // False (and the event reset) when the list is empty.
  bool Pop(T& item) {
    std::lock_guard<std::mutex> hold(lock_);
    if (items_.empty()) {
      ResetEvent(event_);
      return false;
    }
    item = items_.front();
    items_.pop_front();
    return true;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(lock_);
    return items_.size();
  }
  HANDLE Event() const { return event_; }

 protected:
  std::mutex lock_;
  std::deque<T> items_;
  HANDLE event_;
};

// The engine queue: an entry equal to the tail is not appended again; the event is set
// in both cases.
class EngineQueue : public EventList<EngineMessage> {
 public:
  void Post(const EngineMessage& message) {
    std::lock_guard<std::mutex> hold(lock_);
    if (items_.empty() || !(items_.back() == message)) items_.push_back(message);
    SetEvent(event_);
  }
  void Wake() { SetEvent(event_); }
};

}  // namespace skyapi
