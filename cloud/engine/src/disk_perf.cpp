/*
 * Measures disk throughput in the background and decides how long work may be held back for a busy
 * disk. The monitor's thread wakes about once a second, gets its counter from the factory on the
 * first pass that measures, and publishes each reading in bytesPerSecond_. The counter is either a
 * difference between two kernel sector totals or a figure read from a file named in the
 * environment.
 */
#include "engine/disk_perf.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/thread.h"
#include "win/sync.h"
#include "win/time.h"

namespace engine {

namespace {

class SysBlockCounter : public DiskCounterQuery {
 public:
  bool Collect(uint32_t& bytesPerSecond) override {
    uint64_t sectors = 0;
    if (!ReadSectors(sectors)) return false;
    const ULONGLONG now = GetTickCount64();
    bytesPerSecond = 0;
    // The first call only stores a baseline and reports 0. A total that went down, as when a
    // device is removed, also reports 0 instead of wrapping to a huge unsigned rate.
    if (havePrevious_ && now > previousTick_ && sectors >= previousSectors_) {
      // The kernel's stat file counts in 512-byte sectors whatever the device's own sector size.
      // For example, 20480 sectors in 1000 ms give 10485760 bytes per second.
      const uint64_t bytes = (sectors - previousSectors_) * 512;
      const uint64_t rate = bytes * 1000 / (now - previousTick_);
      bytesPerSecond = rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
    }
    havePrevious_ = true;
    previousSectors_ = sectors;
    previousTick_ = now;
    return true;
  }

 private:
  static bool ReadSectors(uint64_t& total) {
    std::error_code error;
    std::filesystem::directory_iterator it("/sys/block", error);
    if (error) return false;
    for (const auto& entry : it) {
      const std::string name = entry.path().filename().string();
      // Loop devices pass their traffic on to a real disk, which would count it twice, and
      // RAM-backed devices use no disk.
      if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0) continue;
      std::ifstream stat(entry.path() / "stat");
      uint64_t v[7] = {};
      for (auto& x : v) stat >> x;
      // The third and seventh fields are sectors read and sectors written; a device whose line
      // can't be read in full is left out of the total.
      if (stat) total += v[2] + v[6];
    }
    return true;
  }

  bool havePrevious_ = false;
  uint64_t previousSectors_ = 0;
  ULONGLONG previousTick_ = 0;
};

class FigureCounter : public DiskCounterQuery {
 public:
  explicit FigureCounter(std::string path) : path_(std::move(path)) {}
  bool Collect(uint32_t& bytesPerSecond) override {
    std::ifstream in(path_);
    uint64_t figure = 0;
    if (!(in >> figure)) figure = 0;
    bytesPerSecond = figure > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(figure);
    return true;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<DiskCounterQuery> OpenFigureDiskCounter(const std::string& path) {
  return std::make_unique<FigureCounter>(path);
}

std::unique_ptr<DiskCounterQuery> OpenSystemDiskCounter() {
  const char* figure = std::getenv("SKY_DISK_RATE_FILE");
  if (figure != nullptr && *figure != '\0') return OpenFigureDiskCounter(figure);
  return std::make_unique<SysBlockCounter>();
}

bool HoldForBusyDisk(uint32_t& since, bool diskBusyForIt, bool prioritised, uint32_t now) {
  if (!diskBusyForIt) {
    since = 0;
    return false;
  }
  if (prioritised) return false;
  if (since == 0) {
    // Zero means no wait is running, so a clock that reads 0 is stored as 1.
    since = now != 0 ? now : 1;
    return true;
  }
  // Unsigned subtraction stays right when the tick count wraps. Past the limit, since keeps its
  // value, so the hold doesn't restart until the disk stops being busy.
  return now - since < kDiskBusyMaxWaitMs;
}

DiskPerfMonitor::DiskPerfMonitor(QueryFactory factory) : factory_(std::move(factory)) {
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

DiskPerfMonitor::~DiskPerfMonitor() {
  // The thread uses this object's members, so it must be told to stop and waited for before the
  // event is closed.
  if (stopEvent_) SetEvent(stopEvent_);
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (stopEvent_) CloseHandle(stopEvent_);
}

bool DiskPerfMonitor::Start() {
  if (thread_) return true;
  unsigned id = 0;
  thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DiskPerfMonitor::ThreadMain, this, 0, &id));
  return thread_ != nullptr;
}

unsigned DiskPerfMonitor::ThreadMain(void* self) {
  static_cast<DiskPerfMonitor*>(self)->Run();
  return 0;
}

void DiskPerfMonitor::Run() {
  NameCurrentThread("Api.DiskPerf");
  std::unique_ptr<DiskCounterQuery> query;
  bool opened = false;
  while (WaitForSingleObject(stopEvent_, 1000) == WAIT_TIMEOUT) {
    if (!measuring_) continue;
    if (!opened) {
      // Set before the factory runs, so a factory that gives nothing is not asked again and the
      // rate stays 0.
      opened = true;
      if (factory_) query = factory_();
    }
    uint32_t rate = 0;
    if (!query || !query->Collect(rate)) rate = 0;
    bytesPerSecond_ = rate;
    ++samples_;
  }
}

}  // namespace engine
