// Planning a folder of 100,000 files that the cloud already holds: the walk, the cloud
// listings and the comparison of a folder item's Prepare, which must leave nothing to
// upload. The engine's listings are held ready in memory (they are the engine's cost).
//
// The yardstick is `find` listing the same folder with sizes and times. Each repetition runs
// both, one after the other, so that the page cache and the machine's load treat them alike;
// the figures are the medians of the repetitions.
//
//   bench/client_backup_bench   (SUITE_PLAN_ROUNDS=n sets the repetitions, default 5)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "backup/commands.h"
#include "backup/file_cache.h"
#include "win/file.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

class HeldListings : public IBackupEngine {
 public:
  std::wstring root;
  std::map<std::wstring, std::vector<CloudEntry>> folders;
  std::wstring GetDiskRoot() override { return root; }
  std::wstring GetSessionUser() override { return L"bob"; }
  bool GetFileInfo(const std::wstring&, CloudEntry&) override { return false; }
  bool ListFolder(const std::wstring& folder, std::vector<CloudEntry>& out) override {
    const auto it = folders.find(folder);
    if (it != folders.end()) out = it->second;
    return true;
  }
  uint64_t MaxUploadSize() override { return 0; }
  uint32_t RunningTasks() override { return 0; }
  uint32_t SyncState() override { return 5; }
  int UploadOutside(const std::wstring&, const std::wstring&) override { return 1; }
  bool CancelOutUpload(const std::wstring&) override { return true; }
  bool IsDownloading() override { return false; }
  int RemoveItem(const std::wstring&) override { return 0; }
  void RestartSync() override {}
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

CloudEntry EntryOf(const fs::path& local, const std::wstring& mirror, bool folder) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExW(local.wstring().c_str(), GetFileExInfoStandard, &d);
  CloudEntry e;
  e.isFolder = folder;
  e.size = folder ? 0 : (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  e.modified = (static_cast<uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  e.state = kEntrySynced;
  e.path = mirror;
  return e;
}

void BM_FolderPlanAgainstFind(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "backup-bench-XXXXXX").string();
  const fs::path base = mkdtemp(pattern.data());
  const fs::path local = base / "local";
  auto engine = std::make_shared<HeldListings>();
  engine->root = (base / "mirror").wstring();
  const std::wstring cloud = engine->root + L"/dst";
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = local / ("folder-" + std::to_string(f));
    fs::create_directories(folder);
    const std::wstring mirrorFolder = cloud + L"/" + folder.filename().wstring();
    engine->folders[cloud].push_back(EntryOf(folder, mirrorFolder, true));
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const fs::path file = folder / ("file-" + std::to_string(i) + ".txt");
      std::ofstream(file) << i;
      engine->folders[mirrorFolder].push_back(EntryOf(file, mirrorFolder + L"/" + file.filename().wstring(), false));
    }
  }
  CBackupFileCache::Instance().SetEngine(engine);
  const char* roundsText = std::getenv("SUITE_PLAN_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 5;
  const std::string find = "find '" + local.string() + "' -printf '%s %T@ %p\\n' > /dev/null";
  for (auto _ : state) {
    std::vector<double> plans, finds;
    for (int round = 0; round < rounds; ++round) {
      auto command = std::make_shared<CBackupCommand3rdSave>();
      CBackupFolderTaskItem item;
      item.SetPaths(local.wstring(), L"/dst");
      item.SetCommand(command);
      const auto start = Clock::now();
      const bool work = item.Prepare();
      plans.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (work) return state.SkipWithError("the plan left files to upload that the cloud holds");
      const auto findStart = Clock::now();
      if (std::system(find.c_str()) != 0) return state.SkipWithError("find failed");
      finds.push_back(std::chrono::duration<double>(Clock::now() - findStart).count());
    }
    state.counters["plan_s"] = Median(plans);
    state.counters["find_s"] = Median(finds);
    state.counters["ratio"] = Median(plans) / Median(finds);
  }
  CBackupFileCache::Instance().Reset();
  std::error_code ec;
  fs::remove_all(base, ec);
}
BENCHMARK(BM_FolderPlanAgainstFind)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace backup

BENCHMARK_MAIN();
