// Transfer rate meter: bytes of completed blocks kept in 100 ms slots over a window of
// seconds; the rate leaves out the tick still being filled and, early in a transfer, shows
// the last second's volume when that is higher than the average.
#pragma once
#include <cstdint>

#include "win/sync.h"

namespace engine {

class RateMeter {
 public:
  static constexpr int kSlots = 1024;

  RateMeter();
  ~RateMeter();
  RateMeter(const RateMeter&) = delete;
  RateMeter& operator=(const RateMeter&) = delete;

  // 1 to 63 seconds (others become 5); a changed window resets the meter.
  void SetWindow(uint32_t seconds);
  void Reset();
  // Adds bytes at the current tick; answers the bytes of the window without the current tick.
  int64_t AddBytes(int32_t bytes);
  // Bytes per second.
  uint32_t GetRate();
  int64_t Total();

 private:
  struct Slot {
    uint32_t time;  // units of 100 ms; 0 = free
    uint32_t bytes;
  };
  int64_t Add(int32_t bytes, bool leaveOutCurrent);

  int64_t total_ = 0;
  Slot slots_[kSlots] = {};
  uint32_t span_ = 0;
  uint32_t recent_ = 0;
  uint32_t window_ = 5;
  CRITICAL_SECTION lock_;
};

}  // namespace engine
