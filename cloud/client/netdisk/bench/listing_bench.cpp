// Listing a folder of 100,000 entries in the net-disk view, against `ls -l` of 100,000 files:
//   ViewListing  the engine's one view update of 100,000 entries (a scripted engine delivers
//                it as skyapi does) through the binding's worker into the view's rows, until
//                the update has ended on the window thread, the rows are all there and the
//                list has been told to draw them (cpu_ms: the CPU time of all the
//                process's threads meanwhile);
//   LsL          `ls -l` of a folder of 100,000 empty files, its output to /dev/null.
// They run in one process, one after the other; the figures are the medians of five
// repetitions. Target: ViewListing no slower than LsL.
//
//   bench/client_netdisk_listing_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "netdisk/dlg_netdisk.h"

namespace {

namespace fs = std::filesystem;
using desk::testing::FakeEngine;
using desk::testing::Item;
using desk::testing::Listing;

constexpr int kEntries = 100000;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_netdisk_listing_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

using dlgtest::PumpUntil;

// CPU time of every thread of the process, in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
constexpr std::chrono::seconds kLimit(120);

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

  bool Start() {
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
    return true;
  }
  // Shows a folder and waits until the binding asked the engine for it.
  bool Show(const std::wstring& folder) {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(folder);
    return PumpUntil([&] { return engine->Count("ViewDirectory") > before; }, kLimit);
  }
  ~ViewRig() {
    if (binding) binding->Stop();
    if (dlg) DestroyWindow(dlg->GetHWND());
  }
};

void ViewListing(benchmark::State& state) {
  EnsureApp();
  ViewRig rig;
  if (!rig.Start()) {
    state.SkipWithError("the view did not start");
    return;
  }
  std::vector<skyapi::FileItemRecord> items;
  items.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    skyapi::FileItemRecord r = Item(rig.root + L"/file_" + std::to_wstring(i) + L".txt");
    r.size = 1000 + static_cast<uint64_t>(i);
    items.push_back(r);
  }
  double cpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Another folder between the runs: every run lists into an empty list.
    if (!rig.Show(rig.other)) state.SkipWithError("the other folder was not asked for");
    Listing none(rig.other, {});
    rig.engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof none.record, &none.record);
    PumpUntil([&] { return rig.dlg->IsUpdateDone() && !rig.dlg->IsRefreshing(); }, kLimit);
    if (!rig.Show(rig.root)) state.SkipWithError("the root was not asked for");
    Listing listing(rig.root, items);
    const double cpuStart = ProcessCpuMs();
    state.ResumeTiming();
    rig.engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof listing.record, &listing.record);
    const bool listed = PumpUntil([&] {
      return rig.dlg->IsUpdateDone() && !rig.dlg->IsRefreshing() && rig.dlg->List().GetItemCount(1) == kEntries &&
             rig.dlg->List().IsDrawEnabled();
    }, kLimit);
    cpuMs += ProcessCpuMs() - cpuStart;
    if (!listed) state.SkipWithError("the listing did not end");
  }
  state.counters["entries"] = kEntries;
  // The listing's CPU time over all threads (the worker's mostly), beside its wall time.
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ViewListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The folder of 100,000 empty files `ls -l` lists, made once and removed at the end.
fs::path& LsFolder() {
  static fs::path folder;
  return folder;
}

void LsL(benchmark::State& state) {
  if (LsFolder().empty()) {
    char pattern[] = "/tmp/netdisk_listing_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      state.SkipWithError("no temporary folder");
      return;
    }
    LsFolder() = pattern;
    for (int i = 0; i < kEntries; ++i) std::ofstream(LsFolder() / ("file_" + std::to_string(i) + ".txt"));
  }
  const std::string command = "ls -l '" + LsFolder().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ls failed");
  }
  state.counters["entries"] = kEntries;
}
BENCHMARK(LsL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!LsFolder().empty()) {
    std::error_code ignored;
    fs::remove_all(LsFolder(), ignored);
  }
  return 0;
}
