// The stock query over 200,000 rows and a batch reprice of all of them, each beside the
// sqlite3 shell running the same statement (or one plain UPDATE over the same rows) on a
// copy of the same database. Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "dealer/rk/stock_batch.h"
#include "dealer/rk/stock_search.h"
#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer::rk;

constexpr int kStockRows = 200000;

// An account set with 200,000 stock rows in `file`.
void MakeStock(const QString& file) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, file});
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction tx(conn);
  for (int i = 0; i < kStockRows; ++i)
    conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, rksl, jhdj, lsdj) values "
              "(:b, :m, 'PJ', '轿车', '原厂', '总仓库', :q, 5.5, 8)",
              {{"b", QString("P-%1").arg(i)}, {"m", QString("配件%1").arg(i % 1000)}, {"q", (i * 7) % 80 - 5}});
  tx.Commit();
}

// A temporary SQLite file holding the account set with its stock rows.
struct StockFile {
  QTemporaryDir dir;
  QString file = dir.filePath("stock.db");
  StockFile() { MakeStock(file); }
};

// The query as the list opens it: a fuzzy name filter and the ">0" class.
const StockFilter kFilter{.pjmc = "配件1", .quantity = QuantityClass::Positive};

void Shell(const QString& file, const QString& sql) { vcl::testing::RunSqliteShell(file, sql); }

void BM_StockQuery(benchmark::State& state) {
  const StockFile db;
  const QString& file = db.file;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, file});
  for (auto _ : state) {
    const BoundStatement s = BuildStockSearch(kFilter);
    vcl::Query q(conn);
    q.SetSQL(s.sql + SearchOrder()).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SqliteShellRunsTheSameQuery(benchmark::State& state) {
  const StockFile db;
  const QString& file = db.file;
  const BoundStatement s = BuildStockSearch(kFilter);
  QString sql = s.sql + SearchOrder();
  // The shell has no bound values: the benchmark's own fixed filter is written in.
  sql.replace(":f_pjmc", "'%配件1%'");
  for (auto _ : state) Shell(file, sql);
}

void BM_BatchReprice(benchmark::State& state) {
  const StockFile db;
  const QString& file = db.file;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, file});
  const dealer::Decimal r = dealer::Decimal::ParseOr0("1.1");
  for (auto _ : state) RepriceStock(conn, BuildStockSearch({}), RatioBasis::OwnRatios, {r, r, r, r, r, r});
}

void BM_SqliteShellRunsOneUpdate(benchmark::State& state) {
  const StockFile db;
  const QString& file = db.file;
  for (auto _ : state)
    Shell(file, "update Stock set jhdj = round(jhdj * 1.1, 4), lsdj = round(lsdj * 1.1, 4), ycdj = round(ycdj * 1.1, 4), "
                "pfdj = round(pfdj * 1.1, 4), dbdj = round(dbdj * 1.1, 4), wbdj = round(wbdj * 1.1, 4)");
}

// ---------------------------------------------------------------- PostgreSQL
// The same pairs on a private cluster (a Unix socket in a temporary folder), beside psql
// running the same statement or one UPDATE over the same rows.

struct PgStock {
  vcl::testing::TestDatabase db{vcl::Engine::PostgreSQL, "stockbench"};
  vcl::Connection conn;
  PgStock() {
    conn.Open(db.Params());
    dealer::schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, "*qx1@");
    conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, rksl, jhdj, lsdj) "
              "select 'P-' || g, '配件' || (g % 1000), 'PJ', '轿车', '原厂', '总仓库', (g * 7) % 80 - 5, 5.5, 8 "
              "from generate_series(0, " + QString::number(kStockRows - 1) + ") g");
    conn.Exec("analyze Stock");
  }
  void Psql(const QString& sql) const { vcl::testing::RunPsql(db.Params(), sql); }
};

PgStock& Pg() {
  static PgStock pg;
  return pg;
}

void BM_StockQuery_PostgreSQL(benchmark::State& state) {
  PgStock& pg = Pg();
  for (auto _ : state) {
    const BoundStatement s = BuildStockSearch(kFilter);
    vcl::Query q(pg.conn);
    q.SetSQL(s.sql + SearchOrder()).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_PsqlRunsTheSameQuery(benchmark::State& state) {
  PgStock& pg = Pg();
  QString sql = BuildStockSearch(kFilter).sql + SearchOrder();
  sql.replace(":f_pjmc", "'%配件1%'");
  for (auto _ : state) pg.Psql(sql);
}

void BM_BatchReprice_PostgreSQL(benchmark::State& state) {
  PgStock& pg = Pg();
  const dealer::Decimal r = dealer::Decimal::ParseOr0("1.1");
  for (auto _ : state) RepriceStock(pg.conn, BuildStockSearch({}), RatioBasis::OwnRatios, {r, r, r, r, r, r});
}

void BM_PsqlRunsOneUpdate(benchmark::State& state) {
  PgStock& pg = Pg();
  for (auto _ : state)
    pg.Psql("update Stock set jhdj = round(jhdj * 1.1, 4), lsdj = round(lsdj * 1.1, 4), ycdj = round(ycdj * 1.1, 4), "
            "pfdj = round(pfdj * 1.1, 4), dbdj = round(dbdj * 1.1, 4), wbdj = round(wbdj * 1.1, 4)");
}

BENCHMARK(BM_StockQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteShellRunsTheSameQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BatchReprice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellRunsOneUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockQuery_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PsqlRunsTheSameQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BatchReprice_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlRunsOneUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
// main() comes from complete_bench.cpp of the same benchmark program.
