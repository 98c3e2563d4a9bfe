// The sales summary of a month and its carry-forward over 20,000 customers and 500,000
// bills, each beside the sqlite3 shell (and psql, on a private PostgreSQL cluster) running
// the same statements on the same database. Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>

#include "dealer/cwgl/summary.h"
#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer::cwgl;

constexpr int kCustomers = 20000;
constexpr int kBills = 500000;

// An account set with the customers, their bills over twelve months and a settlement
// for every tenth bill.
struct SalesFile {
  QTemporaryDir dir;
  QString file = dir.filePath("sales.db");
  SalesFile() {
    vcl::Connection conn;
    conn.Open({vcl::Engine::SQLite, file});
    dealer::schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, "*qx1@");
    const QString n = "with recursive g(i) as (select 0 union all select i + 1 from g where i < %1) ";
    conn.Exec(n.arg(kCustomers - 1) + "insert into Customer (khmc, khmc_jm, Del) select 'C' || i, 'C' || i, '0' from g");
    conn.Exec(n.arg(kBills - 1) +
              "insert into Sales (car_code, car_bs, khmc, xsrq, C_yfje) select 'XS-' || i, '2', 'C' || (i % " +
              QString::number(kCustomers) + "), '2011-' || substr('0' || (1 + i % 12), -2) || '-15', 10 + i % 7 from g");
    conn.Exec(n.arg(kBills / 10 - 1) +
              "insert into Sale_M_History (billcode, khmc, jkrq, C_bcjk_hj, C_yh_je) select 'XYS-' || i, 'C' || (i % " +
              QString::number(kCustomers) + "), '2011-' || substr('0' || (1 + i % 12), -2) || '-20 ', 5, 0 from g");
    conn.Exec("create index if not exists ix_bench_sales_khmc on Sales (khmc)");
  }
};

// The statement with its bound values written in (the shell has no parameters).
QString Inline(QString sql, const vcl::Params& params) {
  auto named = params.Named();
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [name, value] : named) {
    QString v = value.toString();
    sql.replace(":" + name, value.typeId() == QMetaType::Int ? v : "'" + v.replace("'", "''") + "'");
  }
  return sql;
}


const SummaryFilter kMonth{"2011-06", "", false, true};

void BM_SummaryQuery(benchmark::State& state) {
  const SalesFile db;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, db.file});
  for (auto _ : state) {
    const SummarySql s = BuildSummaryQuery(Ledger::Sales, kMonth);
    vcl::Query q(conn);
    q.SetSQL(s.sql + " order by khmc").Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SqliteShellRunsTheSummary(benchmark::State& state) {
  const SalesFile db;
  const SummarySql s = BuildSummaryQuery(Ledger::Sales, kMonth);
  const QString sql = Inline(s.sql + " order by khmc", s.params);
  for (auto _ : state) vcl::testing::RunSqliteShell(db.file, sql);
}

void BM_CarryForward(benchmark::State& state) {
  const SalesFile db;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, db.file});
  CarryForwardInput in;
  in.month = "2011-06";
  in.carryDate = "2011-06-30";
  for (auto _ : state) CarryForward(conn, Ledger::Sales, in);
}

// The statements of a carry-forward of 2011-06 as a script for a shell.
QString CarryForwardScript(const QString& perPartner) {
  return "begin; delete from Sale_M_History_Balance where rq = '2011-06' and updm_khid = ''; "
         "insert into Sale_M_History_Balance (jyrq, rq, khmc, je) select '2011-06-30', '2011-06', khmc, sqje from (" +
         perPartner +
         ") t order by khmc; update Sales set sel_jy = '1' where substr(xsrq, 1, 7) = '2011-06'; "
         "update Sale_M_History set sel_jy = '1' where substr(jkrq, 1, 7) = '2011-06'; "
         "update Sale_M_History_Mx set sel_jy = '1' where substr(rq, 1, 7) = '2011-06'; commit;";
}

void BM_SqliteShellRunsTheCarryForward(benchmark::State& state) {
  const SalesFile db;
  SummaryFilter all = kMonth;
  all.hideIdle = false;
  const SummarySql s = BuildSummaryQuery(Ledger::Sales, all);
  const QString sql = CarryForwardScript(Inline(s.sql, s.params));
  for (auto _ : state) vcl::testing::RunSqliteShell(db.file, sql);
}

// ---------------------------------------------------------------- PostgreSQL

struct PgSales {
  vcl::testing::TestDatabase db{vcl::Engine::PostgreSQL, "summarybench"};
  vcl::Connection conn;
  PgSales() {
    conn.Open(db.Params());
    dealer::schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, "*qx1@");
    const QString c = QString::number(kCustomers);
    conn.Exec("insert into Customer (khmc, khmc_jm, Del) select 'C' || g, 'C' || g, '0' from generate_series(0, " +
              QString::number(kCustomers - 1) + ") g");
    conn.Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_yfje) select 'XS-' || g, '2', 'C' || (g % " + c +
              "), '2011-' || lpad((1 + g % 12)::text, 2, '0') || '-15', 10 + g % 7 from generate_series(0, " +
              QString::number(kBills - 1) + ") g");
    conn.Exec("insert into Sale_M_History (billcode, khmc, jkrq, C_bcjk_hj, C_yh_je) select 'XYS-' || g, 'C' || (g % " +
              c + "), '2011-' || lpad((1 + g % 12)::text, 2, '0') || '-20 ', 5, 0 from generate_series(0, " +
              QString::number(kBills / 10 - 1) + ") g");
    conn.Exec("create index if not exists ix_bench_sales_khmc on Sales (khmc)");
    conn.Exec("analyze");
  }
  void Psql(const QString& sql) const { vcl::testing::RunPsql(db.Params(), sql); }
};

PgSales& Pg() {
  static PgSales pg;
  return pg;
}

void BM_SummaryQuery_PostgreSQL(benchmark::State& state) {
  PgSales& pg = Pg();
  for (auto _ : state) {
    const SummarySql s = BuildSummaryQuery(Ledger::Sales, kMonth);
    vcl::Query q(pg.conn);
    q.SetSQL(s.sql + " order by khmc").Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_PsqlRunsTheSummary(benchmark::State& state) {
  PgSales& pg = Pg();
  const SummarySql s = BuildSummaryQuery(Ledger::Sales, kMonth);
  const QString sql = Inline(s.sql + " order by khmc", s.params);
  for (auto _ : state) pg.Psql(sql);
}

void BM_CarryForward_PostgreSQL(benchmark::State& state) {
  PgSales& pg = Pg();
  CarryForwardInput in;
  in.month = "2011-06";
  in.carryDate = "2011-06-30";
  for (auto _ : state) CarryForward(pg.conn, Ledger::Sales, in);
}

void BM_PsqlRunsTheCarryForward(benchmark::State& state) {
  PgSales& pg = Pg();
  SummaryFilter all = kMonth;
  all.hideIdle = false;
  const SummarySql s = BuildSummaryQuery(Ledger::Sales, all);
  for (auto _ : state) pg.Psql(CarryForwardScript(Inline(s.sql, s.params)));
}

}  // namespace

BENCHMARK(BM_SummaryQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellRunsTheSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CarryForward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellRunsTheCarryForward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SummaryQuery_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlRunsTheSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CarryForward_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlRunsTheCarryForward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
