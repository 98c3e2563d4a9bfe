// Progress trackers of transfers and the windows of recent speed samples.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace skyapi {

class ProgressTracker {
 public:
  void Set(const std::wstring& path, uint64_t size, uint64_t done, int state);
  void Remove(const std::wstring& path);
  void SetState(const std::wstring& path, int state);
  uint32_t ItemCount();
  uint32_t Percent();
  uint64_t BytesLeft();
  uint32_t SecondsSinceStart();
  void Reset();
  void Suspend(bool on);
  void Recalculate();

 private:
  struct Item {
    uint64_t size = 0;
    uint64_t done = 0;
    int state = 0;
  };
  void RecalculateLocked();

  std::mutex lock_;
  std::map<std::wstring, Item> items_;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  uint32_t startTick_ = 0;
  bool suspended_ = false;
};

// At most 5 samples (KB/s), none an hour old or older.
class SpeedWindow {
 public:
  void Add(uint32_t value);
  uint32_t Average() const;
  void Clear() { samples_.clear(); }
  size_t Size() const { return samples_.size(); }

 private:
  std::deque<std::pair<uint32_t, uint32_t>> samples_;  // value, tick; newest first
};

}  // namespace skyapi
