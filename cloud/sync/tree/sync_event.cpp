#include "sync/tree/sync_event.h"

namespace skysync {

const wchar_t* EventTypeName(int32_t type) {
  switch (type) {
    case kEventAdd: return L"add";
    case kEventModify: return L"mod";
    case kEventRename: return L"ren";
    case kEventDelete: return L"del";
    default: return L"unknown";
  }
}

void MonitorBuffer::Push(MonitorEvent event) {
  std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(std::move(event));
}

bool MonitorBuffer::Pop(MonitorEvent& event) {
  std::lock_guard<std::mutex> hold(lock_);
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

bool MonitorBuffer::Peek(MonitorEvent& event) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (events_.empty()) return false;
  event = events_.front();
  return true;
}

size_t MonitorBuffer::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return events_.size();
}

}  // namespace skysync
