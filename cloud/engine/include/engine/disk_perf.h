// Disk throughput monitor: the thread "Api.DiskPerf" samples the bytes per second moved by
// all physical disks once a second while measuring is on.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "win/types.h"

namespace engine {

// One counter query over the disks' transferred bytes.
class DiskCounterQuery {
 public:
  virtual ~DiskCounterQuery() = default;
  // Collects a sample; false when the counter cannot be read. The first sample of a query
  // has no rate yet and gives 0.
  virtual bool Collect(uint32_t& bytesPerSecond) = 0;
};

// Sums the sectors read and written of every block device in /sys/block (loop and RAM
// disks left out). When the environment names a figure file (SKY_DISK_RATE_FILE), the
// figure in that file is the disk's rate instead (see OpenFigureDiskCounter).
std::unique_ptr<DiskCounterQuery> OpenSystemDiskCounter();
// A rate read anew at each sample from a file holding one decimal figure of bytes per
// second (a missing or unreadable file reads 0): how a test sets the disk busy or idle.
std::unique_ptr<DiskCounterQuery> OpenFigureDiskCounter(const std::string& path);

// The busy-disk rule holds big uploads back while the disk is busy, retried every few
// seconds. It holds one upload at most this long; then the file goes however busy the
// disk still is.
inline constexpr uint32_t kDiskBusyMaxWaitMs = 5 * 60 * 1000;

// Whether the rule holds an upload now. `since` is the tick at which it first held the
// upload (0 while it does not hold it; kept here). A prioritised upload is never held, nor
// one held for kDiskBusyMaxWaitMs already; an upload the disk lets go starts `since` anew.
bool HoldForBusyDisk(uint32_t& since, bool diskBusyForIt, bool prioritised, uint32_t now);

class DiskPerfMonitor {
 public:
  using QueryFactory = std::function<std::unique_ptr<DiskCounterQuery>()>;

  explicit DiskPerfMonitor(QueryFactory factory = OpenSystemDiskCounter);
  // Signals the stop event and waits for the thread.
  ~DiskPerfMonitor();
  DiskPerfMonitor(const DiskPerfMonitor&) = delete;
  DiskPerfMonitor& operator=(const DiskPerfMonitor&) = delete;

  bool Start();
  void SetMeasuring(bool on) { measuring_ = on; }
  bool Measuring() const { return measuring_; }
  // The last sample while measuring, else 0.
  uint32_t BytesPerSecond() const { return measuring_ ? bytesPerSecond_.load() : 0; }
  // Samples taken so far (tests wait on this).
  uint32_t Samples() const { return samples_; }

 private:
  static unsigned ThreadMain(void* self);
  void Run();

  QueryFactory factory_;
  HANDLE stopEvent_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<bool> measuring_{false};
  std::atomic<uint32_t> bytesPerSecond_{0};
  std::atomic<uint32_t> samples_{0};
};

}  // namespace engine
