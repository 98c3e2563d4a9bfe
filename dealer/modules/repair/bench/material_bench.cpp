// One keystroke of the material picker among 200,000 stock rows (its name search, read
// into the list's query), beside the sqlite3 shell running the same statement.
#include "bench_db.h"
#include "dealer/repair/material_lines.h"

namespace {

using namespace dealer::repair;

constexpr int kStockRows = 200000;

const QString& StockDatabase() {
  static const QString file = bench::SeededDatabase("stock.db", [](vcl::Connection& conn) {
    bench::InsertRows(conn, "Stock", {"pjbm", "pjmc", "pjmc_jm", "cx", "cx_jm", "ck", "rksl", "lsdj", "sel_kc"},
                      kStockRows, [](int i, vcl::Params& p) {
                        p.Add(QString("P%1").arg(i, 6, 10, QChar('0'))).Add(QString("配件%1").arg(i % 5000));
                        p.Add(QString("PJ%1").arg(i % 5000)).Add(i % 2 ? "轿车" : "货车").Add(i % 2 ? "JC" : "HC");
                        p.Add("总仓库").Add(i % 7).Add(25).Add("");
                      });
  });
  return file;
}

// The keystroke that makes the name box "PJ123": parts whose name or initials hold it.
StockPickFilter Typed() {
  StockPickFilter f;
  f.name = "PJ123";
  return f;
}

void BM_MaterialPickerKeystroke(benchmark::State& state) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, StockDatabase()});
  const StockPickSql s = StockPickSearch(StockBox::Name, Typed());
  for (auto _ : state) {
    vcl::Query q(conn);
    q.SetSQL(s.sql).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SqliteShellRunsTheSameStockSearch(benchmark::State& state) {
  bench::RunSqliteShell(state, StockDatabase(),
                        "select id, pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, dw, rksl, lsdj, jhdj, ycdj, pfdj, dbdj, wbdj, "
                        "ck, hw, tycx, pjfl, ycbm, hhm, isstop, sel_kc from Stock where (pjmc like '%PJ123%' escape "
                        "'\\' or pjmc_jm like '%PJ123%' escape '\\') order by pjmc asc, id;");
}

BENCHMARK(BM_MaterialPickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SqliteShellRunsTheSameStockSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
