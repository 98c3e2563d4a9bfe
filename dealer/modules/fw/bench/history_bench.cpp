// The bill history's query over 200,000 beauty bills (all states, plate contains "粤A12",
// about 1 in 10 bills) through the history window (statement, rows read, grid reloaded),
// beside the sqlite3 shell / psql running the same statement with its values written in.
// Compare the pairs' times. The "Turns" benchmarks let the two take turns (each repetition,
// BEAUTY_BENCH_REPEAT times, default 11, starts with the other one) and report both medians
// and their ratio, so that a slow phase of the shared machine does not fall on one side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <vector>

#include "dealer/data_module.h"
#include "dealer/fw/history_forms.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer;

// Fills a database with generated bills and times the history window's search against the engine's
// shell running the same SQL. HistoryQuery and HistoryShell time one side each, while HistoryTurns
// alternates both within one benchmark and compares medians. The filter exists twice, as Filter()
// for the shell and as the window's radio button and plate box, and the two must agree or the
// sides search for different things.
constexpr int kBills = 200000;
const QString kPlate = QStringLiteral("粤A12");

struct HistoryFixture {
  explicit HistoryFixture(vcl::Engine e, const char* name) : db(e, name) {
    Data().Conn.Open(db.Params());
    schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    schema::CreateAccountSet(Data().Conn, o, "*qx1@");
    // The login's rights are set by hand, as nobody logs in here.
    MutableLogin().CurUserRights = "*qx2301@";
    vcl::Transaction t(Data().Conn);
    // Every third bill is open and unpaid, the others are completed and paid. Every tenth has a
    // plate beginning with the searched text, which makes 20,000 matches; the 粤B plates cannot
    // match.
    Data().Conn.Exec(QString("insert into Sales (car_code, car_bs, sel_jk, xsrq, khmc, C_yfje, C_jkje, B_rmb) "
                             "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                             "select 'LS1-2011' || i, case when i % 3 = 0 then '1' else '2' end, "
                             "case when i % 3 = 0 then '0' else '1' end, '2011-01-05', "
                             "case when i % 10 = 0 then '粤A12' || i else '粤B' || i end, 100, 100, 100 from n")
                         .arg(kBills));
    // The shell uses another connection and sees the bills only once they are committed.
    t.Commit();
  }
  // Runs before db is destroyed, so the data module is gone before its database.
  ~HistoryFixture() { DestroyData(); }
  vcl::testing::TestDatabase db;
};

fw::HistoryFilter Filter() { return {.state = fw::HistoryFilter::State::All, .plate = kPlate}; }

// The form is set up once; a round is the button's handler plus reading the grid's row count.
void HistoryQuery(benchmark::State& state, vcl::Engine engine) {
  HistoryFixture f(engine, "beautyhistory");
  fw::BillHistoryForm h;
  h.R_qb->setChecked(true);
  h.K_xm->setText(kPlate);
  int rows = 0;
  for (auto _ : state) {
    h.Btn_ckdhClick();
    rows = h.GridEh_dh->model()->rowCount();
  }
  state.counters["rows"] = rows;
}

void HistoryShell(benchmark::State& state, vcl::Engine engine) {
  HistoryFixture f(engine, "beautyhistoryshell");
  vcl::Params p;
  QString sql = fw::HistorySql(Filter(), &p);
  // The shell gets no parameters, so each value is written into the text in quotes.
  for (const auto& [name, value] : p.Named()) sql.replace(":" + name, "'" + value.toString() + "'");
  for (auto _ : state) vcl::testing::RunInShell(f.db.Params(), sql);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the two middle
// values: 1, 2, 3, 10 gives 2.5. No values give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void HistoryTurns(benchmark::State& state, vcl::Engine engine) {
  HistoryFixture f(engine, "beautyhistoryturns");
  fw::BillHistoryForm h;
  h.R_qb->setChecked(true);
  h.K_xm->setText(kPlate);
  vcl::Params p;
  QString sql = fw::HistorySql(Filter(), &p);
  for (const auto& [name, value] : p.Named()) sql.replace(":" + name, "'" + value.toString() + "'");
  const char* env = std::getenv("BEAUTY_BENCH_REPEAT");
  // Unset, zero, negative or non-numeric text all fall back to 11.
  const int repeat = env && std::atoi(env) > 0 ? std::atoi(env) : 11;
  auto timed = [](const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> ours, shell;
  int rows = 0;
  for (auto _ : state) {
    // Both lists restart with each round of the benchmark, so the counters below describe the last
    // round.
    ours.clear();
    shell.clear();
    for (int i = 0; i < repeat; ++i) {
      auto runOurs = [&] {
        ours.push_back(timed([&] {
          h.Btn_ckdhClick();
          rows = h.GridEh_dh->model()->rowCount();
        }));
      };
      auto runShell = [&] { shell.push_back(timed([&] { vcl::testing::RunInShell(f.db.Params(), sql); })); };
      // Odd turns start with the window, even ones with the shell. With 11 turns the shell goes
      // first 6 times and the window 5.
      if (i % 2) runOurs(), runShell();
      else runShell(), runOurs();
    }
    // The library expects seconds, which is what timed returns. This median becomes the reported
    // time.
    state.SetIterationTime(Median(ours));
  }
  state.counters["rows"] = rows;
  // The medians are in seconds and the counters in milliseconds. A ratio below 1 means the window
  // took less time than the shell.
  state.counters["ours_ms"] = Median(ours) * 1000;
  state.counters["shell_ms"] = Median(shell) * 1000;
  state.counters["ratio"] = Median(ours) / Median(shell);
}

void BM_BillHistoryTurns_SQLite(benchmark::State& s) { HistoryTurns(s, vcl::Engine::SQLite); }
void BM_BillHistoryTurns_PostgreSQL(benchmark::State& s) { HistoryTurns(s, vcl::Engine::PostgreSQL); }
// Manual time makes the library report the median set above instead of the length of the whole
// loop. One iteration is enough, because the repetitions happen inside it.
BENCHMARK(BM_BillHistoryTurns_SQLite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillHistoryTurns_PostgreSQL)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BillHistory_SQLite(benchmark::State& s) { HistoryQuery(s, vcl::Engine::SQLite); }
void BM_Sqlite3ShellBillHistory(benchmark::State& s) { HistoryShell(s, vcl::Engine::SQLite); }
void BM_BillHistory_PostgreSQL(benchmark::State& s) { HistoryQuery(s, vcl::Engine::PostgreSQL); }
void BM_PsqlBillHistory(benchmark::State& s) { HistoryShell(s, vcl::Engine::PostgreSQL); }

BENCHMARK(BM_BillHistory_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3ShellBillHistory)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BillHistory_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlBillHistory)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
