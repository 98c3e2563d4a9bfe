// The worker message queue.
#include "photo/thread_msg_queue.h"

namespace skydesk {

CThreadMsgQueue::CThreadMsgQueue() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CThreadMsgQueue::~CThreadMsgQueue() {
  if (event_) CloseHandle(event_);
}

void CThreadMsgQueue::Post(const ThreadMsg& message) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (list_.empty() || !(list_.back() == message)) list_.push_back(message);
  }
  SetEvent(event_);
}

void CThreadMsgQueue::PostFront(const ThreadMsg& message) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    list_.push_front(message);
  }
  SetEvent(event_);
}

bool CThreadMsgQueue::TryGet(ThreadMsg& out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (list_.empty()) {
    ResetEvent(event_);
    return false;
  }
  out = list_.front();
  list_.pop_front();
  return true;
}

bool CThreadMsgQueue::Get(ThreadMsg& out, DWORD timeoutMs) {
  if (TryGet(out)) return true;
  if (WaitForSingleObject(event_, timeoutMs) != WAIT_OBJECT_0) return false;
  return TryGet(out);
}

void CThreadMsgQueue::Clear(size_t count) {
  std::lock_guard<std::mutex> hold(lock_);
  if (count > 0 && count < list_.size()) {
    list_.erase(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(count));
  } else {
    list_.clear();
  }
}

void CThreadMsgQueue::Wake() { SetEvent(event_); }

size_t CThreadMsgQueue::Size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return list_.size();
}

}  // namespace skydesk
