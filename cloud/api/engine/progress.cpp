#include "engine/progress.h"

#include "win/time.h"

namespace skyapi {

void ProgressTracker::Set(const std::wstring& path, uint64_t size, uint64_t done, int state) {
  std::lock_guard<std::mutex> hold(lock_);
  if (items_.empty()) startTick_ = GetTickCount();
  items_[path] = {size, done, state};
  if (!suspended_) RecalculateLocked();
}

void ProgressTracker::Remove(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(lock_);
  items_.erase(path);
  if (!suspended_) RecalculateLocked();
}

void ProgressTracker::SetState(const std::wstring& path, int state) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(path);
  if (it != items_.end()) it->second.state = state;
}

uint32_t ProgressTracker::ItemCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<uint32_t>(items_.size());
}

uint32_t ProgressTracker::Percent() {
  std::lock_guard<std::mutex> hold(lock_);
  return total_ == 0 ? 0 : static_cast<uint32_t>(done_ * 100 / total_);
}

uint64_t ProgressTracker::BytesLeft() {
  std::lock_guard<std::mutex> hold(lock_);
  return total_ > done_ ? total_ - done_ : 0;
}

uint32_t ProgressTracker::SecondsSinceStart() {
  std::lock_guard<std::mutex> hold(lock_);
  return items_.empty() ? 0 : (GetTickCount() - startTick_) / 1000;
}

void ProgressTracker::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  items_.clear();
  total_ = done_ = 0;
  startTick_ = 0;
  suspended_ = false;
}

void ProgressTracker::Suspend(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  suspended_ = on;
}

void ProgressTracker::Recalculate() {
  std::lock_guard<std::mutex> hold(lock_);
  RecalculateLocked();
}

void ProgressTracker::RecalculateLocked() {
  total_ = done_ = 0;
  for (const auto& [path, item] : items_) {
    total_ += item.size;
    done_ += item.done < item.size ? item.done : item.size;
  }
}

void SpeedWindow::Add(uint32_t value) {
  const uint32_t now = GetTickCount();
  while (!samples_.empty() && now - samples_.back().second >= 3600000) samples_.pop_back();
  samples_.emplace_front(value, now);
  while (samples_.size() > 5) samples_.pop_back();
}

uint32_t SpeedWindow::Average() const {
  if (samples_.empty()) return 0;
  uint64_t sum = 0;
  for (const auto& s : samples_) sum += s.first;
  return static_cast<uint32_t>(sum / samples_.size());
}

}  // namespace skyapi
