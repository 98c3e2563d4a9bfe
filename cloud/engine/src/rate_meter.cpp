#include "engine/rate_meter.h"

#include <cstring>

#include "win/time.h"

namespace engine {

namespace {
struct Held {
  explicit Held(CRITICAL_SECTION* s) : s_(s) { EnterCriticalSection(s_); }
  ~Held() { LeaveCriticalSection(s_); }
  CRITICAL_SECTION* s_;
};
}  // namespace

RateMeter::RateMeter() { InitializeCriticalSection(&lock_); }

RateMeter::~RateMeter() { DeleteCriticalSection(&lock_); }

void RateMeter::SetWindow(uint32_t seconds) {
  if (seconds < 1 || seconds > 63) seconds = 5;
  Held held(&lock_);
  if (seconds != window_) {
    window_ = seconds;
    total_ = 0;
    std::memset(slots_, 0, sizeof slots_);
    span_ = 0;
    recent_ = 0;
  }
}

void RateMeter::Reset() {
  Held held(&lock_);
  total_ = 0;
  std::memset(slots_, 0, sizeof slots_);
  span_ = 0;
  recent_ = 0;
}

int64_t RateMeter::Total() {
  Held held(&lock_);
  return total_;
}

int64_t RateMeter::Add(int32_t bytes, bool leaveOutCurrent) {
  Held held(&lock_);
  const uint32_t now = GetTickCount() / 100;
  const uint32_t n = window_ * 10;
  total_ += bytes;
  recent_ = 0;
  bool foundCurrent = false;
  int oldest = 0;
  uint32_t oldestTime = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < n; ++i) {
    Slot& s = slots_[i];
    if (s.time > now) s = Slot{};
    if (s.time != 0 && now - s.time > n) s = Slot{};
    if (s.time != 0 && s.time == now && !foundCurrent) {
      s.bytes += static_cast<uint32_t>(bytes);
      foundCurrent = true;
    } else if (s.time != 0 && now - s.time >= 1 && now - s.time <= 10) {
      recent_ += s.bytes;
    }
    if (s.time < oldestTime) {
      oldestTime = s.time;
      oldest = static_cast<int>(i);
    }
  }
  if (!foundCurrent) {
    Slot& t = slots_[oldest];
    if (bytes != 0 || t.time == 0 || now - t.time > n) t = Slot{now, static_cast<uint32_t>(bytes)};
  }
  int64_t sum = 0;
  uint32_t smallest = 0;
  bool any = false;
  for (uint32_t i = 0; i < n; ++i) {
    const Slot& s = slots_[i];
    if (s.time == 0) continue;
    if (!(leaveOutCurrent && s.time == now)) sum += s.bytes;
    if (!any || s.time < smallest) smallest = s.time;
    any = true;
  }
  if (!any) smallest = now;
  uint32_t span = now - smallest;
  if (leaveOutCurrent && span > 0) span -= 1;
  span_ = span;
  return sum;
}

int64_t RateMeter::AddBytes(int32_t bytes) { return Add(bytes, true); }

uint32_t RateMeter::GetRate() {
  const int64_t sum = AddBytes(0);
  Held held(&lock_);
  if (span_ == 0) return 0;
  const uint32_t rate = static_cast<uint32_t>(sum * 10 / span_);
  if (window_ >= 2 && recent_ > rate && span_ <= 48) return recent_;
  return rate;
}

}  // namespace engine
