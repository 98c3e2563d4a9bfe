// The two comparison passes at the size of a large account: the cloud compare of 100,000
// nodes against a journal and a sync folder of 100,000 entries each, and the offline compare
// of that folder, both in the steady state (everything already in sync, as after most
// sign-ins). The yardstick is what the passes must at least read: `find` listing the folder
// with sizes and times plus the `sqlite3` command line reading the whole journal.
//
// Each repetition runs the three one after the other, the first of them a different one in
// each repetition (cloud, offline, tools; then offline, tools, cloud; ...), so that the page
// cache and the machine's load treat them alike; the figures are the medians of the
// repetitions, and the load average is printed at the end. Besides
// the wall times the CPU time of each (all threads; the tools' as children) is reported:
// on a machine whose cores are all busy, the wall time of a pass tends to its CPU time.
// A cloud pass frees what it leaves on a thread beside the engine's, which runs on while
// the next one starts: that CPU falls into the offline compare's figure when it comes next,
// and into none when the tools do (theirs is their own processes' alone).
//
//   bench/cloud_api_compare_bench   (SUITE_COMPARE_ROUNDS=n sets the repetitions, default 5)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/local_store_mgr.h"
#include "front/front_parts.h"
#include "front/status_cache.h"
#include "front/view.h"
#include "parts/cloud_compare.h"
#include "parts/offline_compare.h"
#include "win/text.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wall and CPU seconds of one step.
struct Spent {
  double wall = 0;
  double cpu = 0;
};

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 999;  // with the folders: 100,000 entries
constexpr uint32_t kTime = 1700000000;

// The status cache's and the views' host: nothing is shown.
class QuietHost : public ICacheHost, public IViewHost {
 public:
  explicit QuietHost(std::wstring root) : root_(std::move(root)) {}
  std::wstring Root() override { return root_; }
  std::wstring LocalPath(const std::wstring& relative) override { return root_ + relative; }
  uint32_t SyncPass() override { return 0; }
  uint32_t EngineState() override { return kStateCheckCloud; }
  void AddTaskRecord(int, const CloudNode&, int) override {}
  void AddErrorRecord(const CloudNode&) override {}
  void PostItemChange(const FileItemRecord&, uint32_t) override {}
  uint32_t PublicStatus() override { return 0; }
  bool IsDownloading(const std::wstring&) override { return false; }
  void Notify(uint32_t, uint32_t, const void*) override {}
  CCache& Cache() override { return *cache; }
  std::wstring CloudPath(const std::wstring& path) override { return path; }
  CCache* cache = nullptr;

 private:
  std::wstring root_;
};

std::wstring Name(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%04d", prefix, n);
  return win::Utf8ToWide(text);
}

// The sync folder, its journal and the cloud's node list, all in step.
class Account {
 public:
  Account() {
    char pattern[] = "/tmp/compare-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    env_.userName = L"bench";
    fs::create_directories(dir_ + "/sync");
    fs::create_directories(dir_ + "/data/bench");
    engine_ = std::make_unique<CLocalStoreMgr>(env_, settings_);
    // The engine starts from the library's defaults: the folders are set afterwards.
    settings_.dataRoot = win::Utf8ToWide(dir_ + "/data");
    settings_.syncRoot = win::Utf8ToWide(dir_ + "/sync");
    engine_->ChangeState(kStateLoginOk);
    engine_->InitUserData();  // the engine's root and its journal
    host_ = std::make_unique<QuietHost>(settings_.syncRoot);
    cache_ = std::make_unique<CCache>(*host_);
    host_->cache = cache_.get();
    view_ = std::make_unique<CViewInterface>(*host_);
    parts_ = std::make_unique<FrontParts>(*engine_, settings_, *cache_, *view_,
                                          [this](const std::wstring& r) { return settings_.syncRoot + r; });
    engine_->SetParts(parts_.get());
    engine_->ChangeState(kStateCheckCloud);
    Fill();
  }
  ~Account() {
    engine_->SetParts(nullptr);
    parts_.reset();
    engine_->CloseJournal();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Spent CloudCompareSeconds() {
    NodeMap copy = nodes_;  // the pass fills in the paths; every round starts from the reply
    const auto start = Clock::now();
    const double cpu = CpuSeconds(RUSAGE_SELF);
    parts_->CompareCloud(copy);
    return {Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu};
  }
  Spent OfflineCompareSeconds() {
    const auto start = Clock::now();
    const double cpu = CpuSeconds(RUSAGE_SELF);
    OfflineCompare(parts_->CompareHost()).Run();
    return {Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu};
  }
  Spent ToolsSeconds() {
    const std::string command = "find '" + dir_ + "/sync' -printf '%s %T@ %p\\n' > /dev/null && sqlite3 '" +
                                win::WideToUtf8(settings_.journalPath) + "' 'select * from file_journal;' > /dev/null";
    const auto start = Clock::now();
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const int status = std::system(command.c_str());
    const Spent spent{Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu};
    return status == 0 ? spent : Spent{-1, -1};
  }
  // Work the steady state must not make: downloads, uploads, moved files.
  size_t Pending() { return parts_->RunningTasks() + parts_->Changes().Events().size(); }

 private:
  static double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  void Fill() {
    CSyncDB& journal = engine_->Journal();
    journal.BeginTransaction();
    const timespec times[2] = {{kTime, 0}, {kTime, 0}};
    int nid = 1;
    for (int f = 0; f < kFolders; ++f) {
      const std::wstring folderName = Name("d", f);
      const std::string folderPath = dir_ + "/sync/" + win::WideToUtf8(folderName);
      fs::create_directories(folderPath);
      CloudNode folder;
      folder.serverPath = L"\\" + folderName;
      folder.name = folderName;
      folder.isFolder = 1;
      folder.ver = 1;
      folder.nid = std::to_wstring(nid++);
      folder.pid = kRootNodeId;
      journal.SaveEntry(folder);
      nodes_[folder.nid] = folder;
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const std::wstring fileName = Name("f", i) + L".txt";
        const std::string filePath = folderPath + "/" + win::WideToUtf8(fileName);
        const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
          (void)!::write(fd, "content", 7);
          ::futimens(fd, times);
          ::close(fd);
        }
        CloudNode file;
        file.serverPath = folder.serverPath + L"\\" + fileName;
        file.name = fileName;
        file.size = 7;
        file.mtime = file.ctime = kTime;
        file.ver = 1;
        file.hash = L"0123456789abcdef0123456789abcdef01234567";
        file.nid = std::to_wstring(nid++);
        file.pid = folder.nid;
        journal.SaveEntry(file);
        nodes_[file.nid] = file;
      }
    }
    journal.CommitTransaction();
  }

  std::string dir_;
  ApiEnvironment env_;
  EngineSettings settings_;
  std::unique_ptr<CLocalStoreMgr> engine_;
  std::unique_ptr<QuietHost> host_;
  std::unique_ptr<CCache> cache_;
  std::unique_ptr<CViewInterface> view_;
  std::unique_ptr<FrontParts> parts_;
  NodeMap nodes_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ComparePassesAgainstFindAndSqlite(benchmark::State& state) {
  Account account;
  const char* roundsText = std::getenv("SUITE_COMPARE_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 5);
  std::vector<double> cloud, offline, tools, cloudCpu, offlineCpu, toolsCpu;
  for (auto _ : state) {
    // A first pass of each warms the page cache and the status cache alike.
    account.CloudCompareSeconds();
    account.OfflineCompareSeconds();
    if (account.ToolsSeconds().wall < 0) return state.SkipWithError("find or sqlite3 failed");
    for (int r = 0; r < rounds; ++r) {
      Spent c, o, t;
      for (int step = 0; step < 3; ++step) {
        switch ((r + step) % 3) {
          case 0: c = account.CloudCompareSeconds(); break;
          case 1: o = account.OfflineCompareSeconds(); break;
          default: t = account.ToolsSeconds(); break;
        }
      }
      if (t.wall < 0) return state.SkipWithError("find or sqlite3 failed");
      cloud.push_back(c.wall);
      offline.push_back(o.wall);
      tools.push_back(t.wall);
      cloudCpu.push_back(c.cpu);
      offlineCpu.push_back(o.cpu);
      toolsCpu.push_back(t.cpu);
    }
  }
  if (account.Pending() != 0) return state.SkipWithError("the steady state made transfers or changes");
  const double c = Median(cloud), o = Median(offline), t = Median(tools);
  const double cc = Median(cloudCpu), oc = Median(offlineCpu), tc = Median(toolsCpu);
  state.counters["cloud_compare_ms"] = c * 1000;
  state.counters["offline_compare_ms"] = o * 1000;
  state.counters["find_sqlite_ms"] = t * 1000;
  state.counters["cloud_vs_tools"] = c / t;
  state.counters["offline_vs_tools"] = o / t;
  state.counters["cloud_cpu_ms"] = cc * 1000;
  state.counters["offline_cpu_ms"] = oc * 1000;
  state.counters["find_sqlite_cpu_ms"] = tc * 1000;
  state.counters["cloud_cpu_vs_tools"] = tc > 0 ? cc / tc : 0;
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}
BENCHMARK(BM_ComparePassesAgainstFindAndSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyapi

BENCHMARK_MAIN();
