// The stored-value summary over 50,000 members, 200,000 top-ups and 500,000 beauty bills:
// the window's search (statement, rows read, grid reloaded) beside the sqlite3 shell and
// psql running the same statement on the same data. Compare the pairs' times.
#include <benchmark/benchmark.h>


#include "dealer/data_module.h"
#include "vcl/testing/shell.h"
#include "dealer/khgl/summaries.h"
#include "dealer/khgl/summary_form.h"
#include "dealer/schema.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using namespace dealer;

constexpr int kMembers = 50000;
constexpr int kTopUps = 200000;
constexpr int kBills = 500000;

void Fill(vcl::Connection& conn) {
  schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction t(conn);
  const QString numbers = "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ";
  conn.Exec(QString("insert into CustomerMember (code_id, up_dm, kh, khmc) " + numbers +
                    "select i, 'Z' || i, 'K' || i, '苏A' || i from n")
                .arg(kMembers));
  conn.Exec(QString("insert into CustomerMember_Money (updm_khid, sel_old, czcs, zscs, sycs) " + numbers +
                    "select 'Z' || ((i % %2) + 1), case when i % 10 = 0 then '1' else '0' end, 100, 10, 50 from n")
                .arg(kTopUps)
                .arg(kMembers));
  conn.Exec(QString("insert into Sales (car_code, updm_khid, B_czjk) " + numbers +
                    "select 'MRLS-' || i, 'Z' || ((i % %2) + 1), 12.5 from n")
                .arg(kBills)
                .arg(kMembers));
  t.Commit();
  if (conn.engine() == vcl::Engine::PostgreSQL) conn.Exec("analyze");
}

struct Fixture {
  explicit Fixture(vcl::Engine e) : db(e, "summarybench") {
    Data().Conn.Open(db.Params());
    Fill(Data().Conn);
  }
  ~Fixture() { DestroyData(); }
  vcl::testing::TestDatabase db;
};

void Window(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine);
  khgl::SummaryForm form(true);
  form.R_1->setChecked(true);
  int rows = 0;
  for (auto _ : state) {
    form.Search();
    rows = form.GridEh_khda->model()->rowCount();
  }
  state.counters["rows"] = rows;
}

void Shell(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine);
  vcl::Params params;
  khgl::SummaryCriteria all;
  all.balance = khgl::SummaryCriteria::Balance::All;
  const QString sql = khgl::StoredValueSummarySql(all, &params);
  const vcl::ConnectionParams& p = f.db.Params();
  for (auto _ : state) vcl::testing::RunInShell(p, sql);
}

void BM_StoredValueSummary_SQLite(benchmark::State& s) { Window(s, vcl::Engine::SQLite); }
void BM_Sqlite3ShellSameSummary(benchmark::State& s) { Shell(s, vcl::Engine::SQLite); }
void BM_StoredValueSummary_PostgreSQL(benchmark::State& s) { Window(s, vcl::Engine::PostgreSQL); }
void BM_PsqlSameSummary(benchmark::State& s) { Shell(s, vcl::Engine::PostgreSQL); }

BENCHMARK(BM_StoredValueSummary_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sqlite3ShellSameSummary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoredValueSummary_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PsqlSameSummary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// main() is the module bench program's, in picker_bench.cpp.
