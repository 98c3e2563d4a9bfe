// The sales history's bill and line queries and the combined query's line query over
// 20,000 completed bills of 10 lines each (200,000 lines), a month of them asked for:
// the program's statement (prepared, rows read) beside the sqlite3 shell and psql running
// the same statement, values written in, with their output thrown away. Compare the pairs'
// times.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "dealer/schema.h"
#include "dealer/xs/side.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer::xs;

// Times three history lists, each once through the program's own query classes and once through
// the database's command-line shell. Statement builds the list's SQL; Program binds its values,
// while Shell gets them written in by Inline, so both sides run the same search. The data is built
// on first use, once per engine, and shared by all benchmarks of that engine, which only read it.
// ReleaseHistoryFixtures has to be called when the benchmarks are done and before the program's
// static objects go.
constexpr int kBills = 20000;
constexpr int kLinesPerBill = 10;

// The rows are generated inside the database by a counting query, all in one transaction, which is
// far quicker than one commit per row.
void Fill(vcl::Connection& conn) {
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction t(conn);
  // The %1 is filled by arg() in each statement below. The SQL remainder operator has to keep the
  // space after its percent sign, or arg() would take it for a placeholder.
  const QString numbers = "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ";
  // Bills spread over 2026, one customer in fifty, sales and returns.
  const QString day = conn.engine() == vcl::Engine::PostgreSQL
                          ? "to_char(date '2026-01-01' + (i % 365), 'YYYY-MM-DD')"
                          : "date('2026-01-01', '+' || (i % 365) || ' days')";
  // Every tenth bill is a return: bill 10 is XT-10, bill 11 is XS-11. The day is i % 365 days
  // after 1 January, so March takes the remainders 59 to 89.
  conn.Exec(QString("insert into Sales (car_code, car_bs, xsrq, khmc, khmc_jm, jsfs, C_xsje, C_jkje, oper_name) " +
                    numbers +
                    "select case when i % 10 = 0 then 'XT-' else 'XS-' end || i, '2', " + day +
                    ", '客户' || (i % 50), 'KH' || (i % 50), '现金', 100, 100, 'admin' from n")
                .arg(kBills));
  // Integer division gives the bill number: i from 10 to 19 are the ten lines of bill 1, and i
  // below 10 would be bill 0 and is dropped. The prefix rule must match the one for the heads, or
  // lines and bills would not join. One line in three carries the part name that Statement looks
  // for.
  conn.Exec(QString("insert into SalesList (car_code, car_bs, car_glid, pjbm, pjmc, pjmc_jm, cx, cd, ck, xssl, xsdj, "
                    "kddj, jhdj) " +
                    numbers +
                    "select case when (i / %2) % 10 = 0 then 'XT-' else 'XS-' end || (i / %2), '2', 0, "
                    "'P' || (i % 5000), case when i % 3 = 0 then '机油滤清器' else '刹车片' end || (i % 5000), "
                    "case when i % 3 = 0 then 'JYLQQ' else 'SCP' end, '轿车', '原厂', '总仓库', 2, 9, 9, 5 from n "
                    "where i / %2 >= 1")
                .arg(kBills * kLinesPerBill + kLinesPerBill)
                .arg(kLinesPerBill));
  t.Commit();
  // Gathers table statistics after the load, so that the planner picks its plans from the real
  // sizes.
  conn.Exec("analyze");
}

struct Fixture {
  explicit Fixture(vcl::Engine e) : db(e, "xshistory") {
    conn.Open(db.Params());
    Fill(conn);
  }
  // Declared before conn, so it exists when the connection opens and is destroyed only after the
  // connection is gone.
  vcl::testing::TestDatabase db;
  vcl::Connection conn;
};

// Released by main, while the SQL connection registry still stands.
std::unique_ptr<Fixture> g_fixtures[2];

// Builds the engine's data at the first call. Program and Shell call it before their timed loops,
// so the filling is not measured, and a run limited to one engine never fills the other.
Fixture& Shared(vcl::Engine engine) {
  auto& slot = g_fixtures[engine == vcl::Engine::SQLite ? 0 : 1];
  if (!slot) slot = std::make_unique<Fixture>(engine);
  return *slot;
}

// The statement with its values written in, for the shells.
QString Inline(const ListSql& l) {
  QString sql = l.Full();
  auto named = l.params.Named();
  // Longest names first: replacing :p1 before :p10 would damage the longer name and leave a stray
  // 0 behind the value.
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // Each value goes in as quoted text, with quotes inside it doubled.
  for (const auto& [name, value] : named)
    sql.replace(":" + name, "'" + value.toString().replace("'", "''") + "'");
  return sql;
}

enum class Which { Bills, Lines, CombinedLines };

ListSql Statement(Which w) {
  const DateFilter march{"2026-03-01", "2026-03-31"};
  if (w == Which::Bills) {
    HistoryBillFilter f;
    f.dates = march;
    f.customer = "客户1";
    return HistoryBillList("CKLS", f, false);
  }
  // Both line lists get the same filter, so their times can be compared with each other as well.
  HistoryLineFilter f;
  f.dates = march;
  f.pjmc = "滤清器";
  return w == Which::Lines ? HistoryLineList("CKLS", f, false) : CombinedLineList({}, f, false);
}

// The SQL text is built once outside the loop, but the query object is new in each pass, so
// preparing, binding and opening are all timed. The row counter shows that the search really found
// something.
void Program(benchmark::State& state, vcl::Engine engine, Which w) {
  Fixture& f = Shared(engine);
  const ListSql l = Statement(w);
  int rows = 0;
  for (auto _ : state) {
    vcl::Query q(f.conn);
    q.SetSQL(l.Full());
    q.Bind(l.params);
    q.Open();
    rows = q.RecordCount();
  }
  state.counters["rows"] = rows;
}

void Shell(benchmark::State& state, vcl::Engine engine, Which w) {
  Fixture& f = Shared(engine);
  // Written out before the loop, so the text replacement does not count as shell time.
  const QString sql = Inline(Statement(w));
  for (auto _ : state) vcl::testing::RunInShell(f.db.Params(), sql);
}

void BM_HistoryBills_SQLite(benchmark::State& s) { Program(s, vcl::Engine::SQLite, Which::Bills); }
void BM_Sqlite3ShellSameHistoryBills(benchmark::State& s) { Shell(s, vcl::Engine::SQLite, Which::Bills); }
void BM_HistoryLines_SQLite(benchmark::State& s) { Program(s, vcl::Engine::SQLite, Which::Lines); }
void BM_Sqlite3ShellSameHistoryLines(benchmark::State& s) { Shell(s, vcl::Engine::SQLite, Which::Lines); }
void BM_CombinedLines_SQLite(benchmark::State& s) { Program(s, vcl::Engine::SQLite, Which::CombinedLines); }
void BM_Sqlite3ShellSameCombinedLines(benchmark::State& s) { Shell(s, vcl::Engine::SQLite, Which::CombinedLines); }
void BM_HistoryBills_PostgreSQL(benchmark::State& s) { Program(s, vcl::Engine::PostgreSQL, Which::Bills); }
void BM_PsqlSameHistoryBills(benchmark::State& s) { Shell(s, vcl::Engine::PostgreSQL, Which::Bills); }
void BM_HistoryLines_PostgreSQL(benchmark::State& s) { Program(s, vcl::Engine::PostgreSQL, Which::Lines); }
void BM_PsqlSameHistoryLines(benchmark::State& s) { Shell(s, vcl::Engine::PostgreSQL, Which::Lines); }
void BM_CombinedLines_PostgreSQL(benchmark::State& s) { Program(s, vcl::Engine::PostgreSQL, Which::CombinedLines); }
void BM_PsqlSameCombinedLines(benchmark::State& s) { Shell(s, vcl::Engine::PostgreSQL, Which::CombinedLines); }

// Each program benchmark is followed by its shell counterpart. The fixed count gives both the same
// ten passes; otherwise the library would choose a number for each by its speed.
BENCHMARK(BM_HistoryBills_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3ShellSameHistoryBills)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HistoryLines_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3ShellSameHistoryLines)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CombinedLines_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3ShellSameCombinedLines)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HistoryBills_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlSameHistoryBills)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HistoryLines_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlSameHistoryLines)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CombinedLines_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlSameCombinedLines)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Closes the history fixtures' connections and removes their databases.
void ReleaseHistoryFixtures() {
  // Resetting a slot that was never filled does nothing, so this also works after a run that used
  // one engine or none.
  for (auto& f : g_fixtures) f.reset();
}

// main() is the module bench program's, in sales_bench.cpp.
