// Loading a journal of 200,000 rows into memory (what the comparison passes do), against the
// sqlite3 command line reading the same table from the same file in the same run. The
// "ratio" counter is the median load time over the command line's median; it should stay at
// most 1.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <algorithm>
#include <string>

#include "engine/sqlite_db.h"
#include "engine/sync_db.h"
#include "win/text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kRows = 200000;

struct RowFields {
  static void ToRow(const engine::JournalRow& from, engine::JournalRow& to) { to = from; }
  static void FromRow(engine::JournalRow from, engine::JournalRow& to) { to = std::move(from); }
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A journal of kRows rows made once per run.
const fs::path& JournalFile() {
  static const fs::path file = [] {
    std::string pattern = (fs::temp_directory_path() / "journal-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    // The folder goes when the bench ends.
    static const struct RemoveAtExit {
      fs::path dir;
      ~RemoveAtExit() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
      }
    } removeAtExit{dir};
    const fs::path path = dir / "filecache.db";
    engine::CSyncDB journal;
    journal.Open(path.wstring());
    journal.BeginTransaction();
    engine::JournalRow row;
    for (int i = 0; i < kRows; ++i) {
      row.serverPath = L"\\folder " + std::to_wstring(i % 500) + L"\\file number " + std::to_wstring(i) + L".txt";
      row.name = L"file number " + std::to_wstring(i) + L".txt";
      row.hash = L"0123456789abcdef0123456789abcdef0123" + std::to_wstring(i);
      row.size = static_cast<uint64_t>(i) * 1000;
      row.ctime = 1700000000u + static_cast<uint32_t>(i);
      row.mtime = row.ctime + 1;
      row.attr = 32;
      row.ver = 3;
      journal.SaveRow(row);
    }
    journal.CommitTransaction();
    journal.Close();
    return path;
  }();
  return file;
}

double CommandLineSeconds() {
  const std::string file = JournalFile().string();
  const char* argv[] = {"sqlite3", file.c_str(), "select * from file_journal;", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return Seconds(start);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Each iteration runs the command line and then the load, so that both meet the same load
// of the machine; the counters are the medians over the iterations.
void BM_LoadJournal200k(benchmark::State& state) {
  JournalFile();
  std::vector<double> cli, load;
  for (auto _ : state) {
    cli.push_back(CommandLineSeconds());
    engine::JournalOf<engine::JournalRow, RowFields> journal;
    const auto start = Clock::now();
    journal.Open(JournalFile().wstring());
    std::map<std::wstring, engine::JournalRow> rows;
    journal.LoadAllEntries(rows);
    load.push_back(Seconds(start));
    state.SetIterationTime(load.back());
    if (rows.size() != static_cast<size_t>(kRows)) state.SkipWithError("rows missing");
  }
  const double cliMedian = Median(cli);
  state.counters["sqlite3_cli_ms"] = cliMedian * 1000;
  state.counters["load_ms"] = Median(load) * 1000;
  state.counters["ratio"] = cliMedian > 0 ? Median(load) / cliMedian : 0;
}
BENCHMARK(BM_LoadJournal200k)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
