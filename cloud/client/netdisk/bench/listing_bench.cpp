// Listing a folder of 100,000 entries in the net-disk view, against `ls -l` of 100,000 files.
//
//   view    the engine's one view update of the entries (a scripted engine delivers it as
//           skyapi does) through the binding's worker into the view's rows, until the list
//           has composed its first frame of them (sorted and laid out); "listed" is the
//           moment before, when the update has ended on the window thread and the list
//           may draw; cpu is the CPU time of all the process's threads until drawn;
//   ls -l   `ls -l` of a folder of as many empty files, its output to /dev/null.
//
// Both run once unmeasured, then in interleaved rounds (the view first in even rounds,
// `ls -l` first in odd ones), so that a change in the machine's load falls on both; the
// figures are the medians of the rounds, and the ratio is view drawn over `ls -l`.
// Target: a ratio of at most 1.
//
//   bench/client_netdisk_listing_bench [--entries 100000] [--rounds 5]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "netdisk/dlg_netdisk.h"
#include "win/testing/wait.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using desk::testing::FakeEngine;
using desk::testing::Item;
using desk::testing::Listing;

constexpr std::chrono::seconds kLimit(120);
// The window thread waits for messages between its rounds (a message sent by the list's
// drawing thread wakes the wait at once), at most 2 ms.
constexpr win::testing::Pace kPace{.limit = kLimit, .step = std::chrono::milliseconds(2)};

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_netdisk_listing_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of every thread of the process, in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The view over the binding bound to the scripted engine, signed in.
struct ViewRig {
  desk::testing::TempFolder temp;
  desk::testing::TestHost host;
  desk::testing::ViewRecorder recorder;
  desk::testing::MessageWindow main;
  std::unique_ptr<FakeEngine> engine = std::make_unique<FakeEngine>();
  std::unique_ptr<desk::ZErozeimpl> binding;
  INetDiskViewHost viewHost;
  std::unique_ptr<CDlgNetDisk> dlg;
  std::wstring root, other;
  std::vector<skyapi::FileItemRecord> items;

  bool Start(int entries) {
    engine->dataDir = temp.Path();
    binding = std::make_unique<desk::ZErozeimpl>(&host);
    if (!binding->InitWith(engine.get(), L"")) return false;
    binding->AddObserver(&recorder);
    binding->SetMainWindow(main.hwnd);
    if (binding->StartSession(L"bob", L"pw") != 1) return false;
    root = temp.Path("Cache/bob");
    fs::create_directories(win::WideToUtf8(root));
    const desk::testing::SyncStatusRecord s = desk::testing::Status(1);
    engine->Deliver(skyapi::CLOUDMSG_STATUS, desk::testing::SyncStatusRecord::kSize, s.bytes);
    if (!recorder.Wait([](desk::testing::ViewRecorder& v) { return v.ready > 0; })) return false;
    binding->RemoveObserver(&recorder);  // only the view takes the updates
    other = root + L"/other";
    engine->items[other] = Item(other, skyapi::kItemSynced, true);
    dlg = std::make_unique<CDlgNetDisk>(*binding, &viewHost, nullptr);
    if (dlg->Create(nullptr, L"netdisk", WS_POPUP, 0, 0, 0, 896, 474) == nullptr) return false;
    ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
    items.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
      skyapi::FileItemRecord r = Item(root + L"/file_" + std::to_wstring(i) + L".txt");
      r.size = 1000 + static_cast<uint64_t>(i);
      items.push_back(r);
    }
    return true;
  }
  // Shows a folder and waits until the binding asked the engine for it.
  bool Show(const std::wstring& folder) {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(folder);
    return win::testing::PumpUntil([&] { return engine->Count("ViewDirectory") > before; }, kPace, dlgtest::PumpOnce);
  }
  bool Ended() { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }

  struct Figures {
    double listedMs = 0, drawnMs = 0, cpuMs = 0;
  };
  // One listing of the root into an empty list (another folder is shown in between).
  bool List(Figures* f) {
    if (!Show(other)) return false;
    Listing none(other, {});
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof none.record, &none.record);
    if (!win::testing::PumpUntil([&] { return Ended() && dlg->List().GetItemCount(1) == 0; }, kPace, dlgtest::PumpOnce)) return false;
    if (!Show(root)) return false;
    Listing listing(root, items);
    CFileListCtrlEx& list = dlg->List();
    const int count = static_cast<int>(items.size());
    const unsigned frameBefore = list.GetFrameStamp();
    const double cpuStart = ProcessCpuMs();
    const auto start = Clock::now();
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof listing.record, &listing.record);
    if (!win::testing::PumpUntil([&] { return Ended() && list.GetItemCount(1) == count && list.IsDrawEnabled(); }, kPace, dlgtest::PumpOnce)) return false;
    const auto listed = Clock::now();
    // The first frame that holds every row (drawing stays off until the update's end).
    if (!win::testing::PumpUntil([&] { return list.GetFrameStamp() != frameBefore && list.GetFrameRowCount() == count; }, kPace, dlgtest::PumpOnce))
      return false;
    const auto drawn = Clock::now();
    f->cpuMs = ProcessCpuMs() - cpuStart;
    f->listedMs = Ms(start, listed);
    f->drawnMs = Ms(start, drawn);
    return true;
  }
  ~ViewRig() {
    if (binding) binding->Stop();
    if (dlg) DestroyWindow(dlg->GetHWND());
  }
};

// A folder of empty files for `ls -l`, removed at the end.
struct LsFolder {
  fs::path path;
  bool Make(int entries) {
    char pattern[] = "/tmp/netdisk_listing_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    path = pattern;
    for (int i = 0; i < entries; ++i) {
      std::ofstream file(path / ("file_" + std::to_string(i) + ".txt"));
      if (!file) return false;
    }
    return true;
  }
  // One `ls -l` (no shell in between), its output to /dev/null; milliseconds, or < 0.
  double Run() const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string folder = path.string();
    char ls[] = "ls", dashL[] = "-l";
    char* argv[] = {ls, dashL, folder.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Ms(start, Clock::now());
  }
  ~LsFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

bool ParseArgs(int argc, char** argv, int* entries, int* rounds) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    const std::string arg = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (value <= 0) return false;
    if (arg == "--entries") *entries = value;
    else if (arg == "--rounds") *rounds = value;
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int entries = 100000, rounds = 5;
  if (!ParseArgs(argc, argv, &entries, &rounds)) {
    std::fprintf(stderr, "usage: %s [--entries 100000] [--rounds 5]\n", argv[0]);
    return 2;
  }
#ifdef NDEBUG
  const char* build = "optimized build";
#else
  const char* build = "DEBUG BUILD (figures not meaningful)";
#endif
  std::printf("net-disk listing of %d entries against `ls -l`, %s, %u cores, load average %s\n", entries, build,
              std::thread::hardware_concurrency(), LoadAverage().c_str());
  EnsureApp();
  LsFolder folder;
  if (!folder.Make(entries)) {
    std::fprintf(stderr, "cannot make the folder of files for ls\n");
    return 1;
  }
  ViewRig rig;
  if (!rig.Start(entries)) {
    std::fprintf(stderr, "the view did not start\n");
    return 1;
  }
  ViewRig::Figures warm;
  if (!rig.List(&warm) || folder.Run() < 0) {
    std::fprintf(stderr, "the unmeasured first round failed\n");
    return 1;
  }
  std::vector<double> listed, drawn, cpu, ls;
  std::printf("%-6s %10s %10s %10s %10s\n", "round", "listed ms", "drawn ms", "cpu ms", "ls -l ms");
  for (int r = 0; r < rounds; ++r) {
    ViewRig::Figures f;
    double lsMs = -1;
    bool listedOk = true;
    if (r % 2 == 1) lsMs = folder.Run();
    listedOk = rig.List(&f);
    if (r % 2 == 0) lsMs = folder.Run();
    if (!listedOk || lsMs < 0) {
      std::fprintf(stderr, "round %d failed (%s)\n", r + 1, listedOk ? "ls -l" : "the view's listing did not end");
      return 1;
    }
    std::printf("%-6d %10.1f %10.1f %10.1f %10.1f\n", r + 1, f.listedMs, f.drawnMs, f.cpuMs, lsMs);
    std::fflush(stdout);
    listed.push_back(f.listedMs);
    drawn.push_back(f.drawnMs);
    cpu.push_back(f.cpuMs);
    ls.push_back(lsMs);
  }
  const double ratio = Median(drawn) / Median(ls);
  std::printf("%-6s %10.1f %10.1f %10.1f %10.1f\n", "median", Median(listed), Median(drawn), Median(cpu), Median(ls));
  std::printf("ratio view drawn / ls -l: %.2f (target at most 1.00); load average now %s\n", ratio,
              LoadAverage().c_str());
  return 0;
}
