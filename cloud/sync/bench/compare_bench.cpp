// skysync's comparisons over 100,000 files against the usual peers in the same run:
//   disk comparison: the sync folder set against a journal of 100,000 rows (nothing changed);
//   cloud comparison: a listing of 100,000 nodes set against the same journal and folder;
// peer: `find` listing the folder with sizes and times plus the `sqlite3` command line
// reading the journal. The sides take turns; the figures are medians, and the engine should
// take at most twice the peer's time (engine_vs_peer at most 2). Release builds only.
// Beside them, the change-event queue's intake of a burst of 10,000 changes (no peer).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/bench/transfer_bench_util.h"
#include "sync/changes/change_queue.h"
#include "sync/base/settings.h"
#include "win/text.h"

namespace {

using namespace skysync;
using enginebench::Clock;
using enginebench::Median;
using enginebench::Seconds;
namespace fs = std::filesystem;

constexpr int kFiles = 100000;
constexpr int kRepetitions = 3;

struct Folder {
  fs::path root;
  std::string journalFile;
  std::vector<SyncFileRecord> listing;
  SyncJournal journal;
  CFileStatusCache status;
  SyncEventQueue events;
  MonitorBuffer monitor;
  NotSyncDirs notSync;
  std::unique_ptr<TransferQueues> transfers;
  std::unique_ptr<ChangeQueue> changes;

  Folder() {
    char pattern[] = "/tmp/sync-compare-XXXXXX";
    root = mkdtemp(pattern);
    setenv("SUITE_DATA_HOME", (root / "data").c_str(), 1);
    setenv("SUITE_CONFIG_HOME", (root / "config").c_str(), 1);
    const fs::path box = root / "box";
    journalFile = (root / "filecache.db").string();
    journal.Open(win::Utf8ToWide(journalFile));
    journal.BeginTransaction();
    for (int d = 0; d < kFiles / 1000; ++d) {
      const std::string dir = "d" + std::to_string(d);
      fs::create_directories(box / dir);
      SyncFileRecord folder;
      folder.serverPath = L"\\" + win::Utf8ToWide(dir);
      folder.name = win::Utf8ToWide(dir);
      folder.type = 1;
      FillItemFromFile(win::Utf8ToWide((box / dir).string()), folder);
      journal.SaveEntry(folder);
      listing.push_back(folder);
      for (int f = 0; f < 1000; ++f) {
        const std::string name = "f" + std::to_string(f) + ".txt";
        std::ofstream(box / dir / name) << d << ' ' << f;
        SyncFileRecord r;
        r.serverPath = folder.serverPath + L"\\" + win::Utf8ToWide(name);
        r.name = win::Utf8ToWide(name);
        r.version = 1;
        FillItemFromFile(win::Utf8ToWide((box / dir / name).string()), r);
        journal.SaveEntry(r);
        listing.push_back(r);
      }
    }
    journal.CommitTransaction();
    TransferEnvironment tenv;
    tenv.journal = &journal;
    tenv.status = &status;
    tenv.events = &events;
    tenv.stop = [] { return true; };
    transfers = std::make_unique<TransferQueues>(std::move(tenv));
    transfers->syncFolder = win::Utf8ToWide(box.string());
    ChangeEnvironment env;
    env.journal = &journal;
    env.status = &status;
    env.transfers = transfers.get();
    env.events = &events;
    env.monitor = &monitor;
    env.notSync = &notSync;
    changes = std::make_unique<ChangeQueue>(std::move(env), ChangeTuning{});
  }
  ~Folder() {
    journal.Close();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  double Peer() {
    const auto start = Clock::now();
    const bool ok = enginebench::RunProgram({"sh", "-c", "find '" + (root / "box").string() +
                                                             "' -printf '%s %T@ %C@ %p\\n' >/dev/null && sqlite3 '" +
                                                             journalFile + "' 'select * from file_journal' >/dev/null"},
                                            true);
    return ok ? Seconds(start) : -1;
  }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

void Report(benchmark::State& state, const std::vector<double>& engine, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (size_t i = 0; i < engine.size(); ++i) ratios.push_back(engine[i] / peer[i]);
  state.counters["engine_s"] = Median(engine);
  state.counters["peer_s"] = Median(peer);
  // At most 2 is the goal.
  state.counters["engine_vs_peer"] = Median(ratios);
}

// Runs the engine side (its seconds, or -1 when the result was wrong) in turns with the peer.
void Compare(benchmark::State& state, const std::function<double()>& engineSide) {
  Folder& f = TheFolder();
  for (auto _ : state) {
    std::vector<double> engine, peer;
    if (!enginebench::Interleaved(kRepetitions, engineSide, [&] { return f.Peer(); }, engine, peer)) {
      state.SkipWithError("a side failed");
      return;
    }
    Report(state, engine, peer);
  }
}

void BM_DiskComparison100k(benchmark::State& state) {
  Compare(state, [] {
    Folder& f = TheFolder();
    const auto start = Clock::now();
    f.changes->CompareOffline();
    const bool unchanged = f.events.empty();
    f.events.clear();
    return unchanged ? Seconds(start) : -1;
  });
}
BENCHMARK(BM_DiskComparison100k)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CloudComparison100k(benchmark::State& state) {
  Compare(state, [] {
    Folder& f = TheFolder();
    const auto start = Clock::now();
    f.changes->CompareCloud(f.listing);
    return f.transfers->DownloadCount() == 0 && f.events.empty() ? Seconds(start) : -1;
  });
}
BENCHMARK(BM_CloudComparison100k)->Iterations(1)->Unit(benchmark::kMillisecond);

// 2,500 new files, each added and saved three more times, in four sweeps: 10,000 changes
// that merge into 2,500 events.
void BM_ChangeBurst10k(benchmark::State& state) {
  constexpr int kBurstFiles = 2500, kSweeps = 4;
  char pattern[] = "/tmp/sync-burst-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  const fs::path box = root / "box";
  fs::create_directories(box);
  std::vector<std::wstring> paths;
  for (int i = 0; i < kBurstFiles; ++i) {
    const fs::path file = box / ("n" + std::to_string(i) + ".txt");
    std::ofstream(file) << i;
    paths.push_back(win::Utf8ToWide(file.string()));
  }
  SyncJournal journal;
  journal.Open(win::Utf8ToWide((root / "filecache.db").string()));
  CFileStatusCache status;
  SyncEventQueue events;
  TransferEnvironment tenv;
  tenv.journal = &journal;
  tenv.status = &status;
  tenv.events = &events;
  tenv.stop = [] { return true; };
  TransferQueues transfers(std::move(tenv));
  transfers.syncFolder = win::Utf8ToWide(box.string());
  ChangeEnvironment env;
  env.journal = &journal;
  env.status = &status;
  env.transfers = &transfers;
  env.events = &events;
  env.state = [] { return 5; };  // watching
  ChangeQueue changes(std::move(env), ChangeTuning{});
  std::vector<double> times;
  for (auto _ : state) {
    for (int run = 0; run < kRepetitions; ++run) {
      events.clear();
      const auto start = Clock::now();
      for (int sweep = 0; sweep < kSweeps; ++sweep)
        for (const std::wstring& path : paths) changes.AddEvent(MonitorEvent{path, L"", sweep == 0 ? kEventAdd : kEventModify});
      times.push_back(Seconds(start));
      if (events.size() != static_cast<size_t>(kBurstFiles)) {
        state.SkipWithError("the changes did not merge to one event per file");
        break;
      }
    }
  }
  state.counters["engine_s"] = Median(times);
  journal.Close();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ChangeBurst10k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
