// Carrying a folder of 10,000 files into the mirror with the file worker, against `cp -r`
// of the same folder:
//   CopyIn     mode 1, the way dropped files go: every entry checked, its target recorded
//              as pending and handed to the engine as an outside upload (an engine that
//              only writes the requests down stands in for skyapi);
//   MoveIn     mode 2 from another file system (/dev/shm when it is one): every file copied
//              in steps with its progress routine, then its source deleted;
//   CpR        `cp -r` of the folder onto the mirror's file system, the yardstick.
// They run in one process, one after the other, on trees of the same shape; the figures
// are the medians of five repetitions. Target: CopyIn at most twice CpR, MoveIn at most
// twice CpRFromOtherVolume (cp -r and rm -r from the other file system).
//
//   bench/client_netdisk_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "netdisk/file_operate.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kFilesPerFolder = 500;

class RecordingEngine : public IFileOperateEngine {
 public:
  std::wstring root;
  size_t uploads = 0;
  std::wstring GetDiskRoot() override { return root; }
  bool HasFile(const std::wstring& path) override { return fs::exists(win::WideToUtf8(path)); }
  bool IsPathTooLong(const std::wstring&) override { return false; }
  std::uint64_t FreeCloudSpace() override { return 1ull << 40; }
  std::uint64_t SingleFileLimit() override { return 0; }
  bool UploadOutside(const std::wstring&, const std::wstring&) override { return ++uploads, true; }
  void AddPendingPath(const std::wstring&) override {}
  void ClearThumbRequests() override {}
  void ResetStopFlag(int) override {}
  void WatchSpace(IFileOperateSpaceWatcher*) override {}
  void RefreshUserInfo() override {}
};

class SilentUser : public IFileOperateUser {
 public:
  bool Ask(FileOperateRequest& request, int) override {
    request.answer.store(kAnswerSkip);
    return true;
  }
  void ItemDone(const FileOperateItem&, bool) override {}
  void Finished(bool) override {}
};

std::string MakeTemp(const std::string& base) {
  std::string tmpl = base + "/netdisk-bench-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

void MakeTree(const std::string& folder) {
  const std::string content(2048, 'x');
  for (int i = 0; i < kFiles; ++i) {
    const std::string sub = folder + "/part" + std::to_string(i / kFilesPerFolder);
    if (i % kFilesPerFolder == 0) fs::create_directories(sub);
    std::ofstream(sub + "/file" + std::to_string(i) + ".bin", std::ios::binary) << content;
  }
}

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

bool OtherFileSystem(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

void CopyIn(benchmark::State& state) {
  const std::string base = MakeTemp(TempBase());
  MakeTree(base + "/source");
  fs::create_directories(base + "/mirror");
  for (auto _ : state) {
    RecordingEngine engine;
    engine.root = win::Utf8ToWide(base + "/mirror");
    SilentUser user;
    FileOperateWorker worker(engine, user);
    worker.Run({win::Utf8ToWide(base + "/source")}, engine.root, 1);
    if (engine.uploads != kFiles) state.SkipWithError("not every file was handed over");
    state.PauseTiming();
    fs::remove_all(base + "/mirror/source");
    state.ResumeTiming();
  }
  fs::remove_all(base);
}

// A mirror folder here and a source tree made afresh before each repetition on the other
// file system (/dev/shm); `carry` moves it in, timed.
template <class Carry>
void FromOtherVolume(benchmark::State& state, Carry carry) {
  const std::string base = MakeTemp(TempBase());
  if (!OtherFileSystem("/dev/shm", base)) {
    fs::remove_all(base);
    state.SkipWithError("no second file system");
    return;
  }
  const std::string other = MakeTemp("/dev/shm");
  fs::create_directories(base + "/mirror");
  for (auto _ : state) {
    state.PauseTiming();
    MakeTree(other + "/source");
    state.ResumeTiming();
    carry(other + "/source", base + "/mirror");
    state.PauseTiming();
    if (fs::exists(other + "/source")) state.SkipWithError("the source folder stayed");
    fs::remove_all(base + "/mirror/source");
    state.ResumeTiming();
  }
  fs::remove_all(base);
  fs::remove_all(other);
}

void MoveIn(benchmark::State& state) {
  FromOtherVolume(state, [](const std::string& source, const std::string& mirror) {
    RecordingEngine engine;
    engine.root = win::Utf8ToWide(mirror);
    SilentUser user;
    FileOperateWorker worker(engine, user);
    worker.Run({win::Utf8ToWide(source)}, engine.root, 2);
  });
}

void CpR(benchmark::State& state) {
  const std::string base = MakeTemp(TempBase());
  MakeTree(base + "/source");
  fs::create_directories(base + "/mirror");
  const std::string command = "cp -r '" + base + "/source' '" + base + "/mirror/'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    fs::remove_all(base + "/mirror/source");
    state.ResumeTiming();
  }
  fs::remove_all(base);
}

// The cross-volume yardstick for MoveIn: cp -r from the other file system, then rm -r.
void CpRFromOtherVolume(benchmark::State& state) {
  FromOtherVolume(state, [&state](const std::string& source, const std::string& mirror) {
    const std::string command = "cp -r '" + source + "' '" + mirror + "/' && rm -r '" + source + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  });
}

BENCHMARK(CopyIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(MoveIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(CpRFromOtherVolume)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
