// The stock dynamic table over 200,000 stock rows and a month of 500,000 bill lines, and a
// label export of 100,000 rows, each beside the sqlite3 shell doing the same work (the same
// statement; the same rows inserted in one transaction). Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "dealer/params.h"
#include "dealer/rk/label_export.h"
#include "dealer/rk/stock_dynamic.h"
#include "dealer/schema.h"
#include "vcl/data.h"

namespace {

using namespace dealer::rk;

constexpr int kStockRows = 200000;
// Keep this and kSalesLines multiples of 100. MakeData writes count / 100 bill heads and gives
// line i to bill i / 100, so 300,050 lines would leave the last 50 on RK-3000, which has no head.
constexpr int kReceivingLines = 300000;  // with the sales lines: 500,000 lines in the month
constexpr int kSalesLines = 200000;
// Must not exceed kStockRows, or the export's limit would return fewer rows than the shell script
// inserts.
constexpr int kLabelRows = 100000;
// Number and name are both compared, so the line inserts in MakeData must derive a part's name
// from its number just as the stock insert does.
const char kRule[] = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";

// Opens a statement with a recursive table g of n rows, i = 0 to n - 1; Series(3) yields 0, 1, 2.
// The first row needs no test, so n below 1 still gives one row.
QString Series(int n) {
  return QString("with recursive g(i) as (select 0 union all select i + 1 from g where i < %1) ").arg(n - 1);
}

// An account set with the stock rows and the month's bills in `file`.
void MakeData(const QString& file) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, file});
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction tx(conn);
  conn.Exec(Series(kStockRows) +
            "insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, jhdj) "
            "select 'P-' || i, '配件' || (i % 1000), '轿车', '原厂', '总仓库', i % 50, 5.5 from g");
  // The day is i % 28 + 1, so it stays within 01 to 28; bill 30 is dated 2026-03-03.
  conn.Exec(Series(kReceivingLines / 100) +
            "insert into Storage (car_code, car_bs, rkrq) select 'RK-' || i, '2', '2026-03-' || printf('%02d', i % 28 + 1) "
            "from g");
  conn.Exec(Series(kReceivingLines) +
            "insert into StorageList (car_code, car_bs, pjbm, pjmc, cx, cd, ck, rksl) "
            "select 'RK-' || (i / 100), '2', 'P-' || ((i * 7) % " + QString::number(kStockRows) +
            "), '配件' || (((i * 7) % " + QString::number(kStockRows) + ") % 1000), '轿车', '原厂', '总仓库', 3 from g");
  conn.Exec(Series(kSalesLines / 100) +
            "insert into Sales (car_code, car_bs, xsrq) select 'XS-' || i, '2', '2026-03-' || printf('%02d', i % 28 + 1) "
            "from g");
  conn.Exec(Series(kSalesLines) +
            "insert into SalesList (car_code, car_bs, pjbm, pjmc, cx, cd, xssl) "
            "select 'XS-' || (i / 100), '2', 'P-' || ((i * 11) % " + QString::number(kStockRows) +
            "), '配件' || (((i * 11) % " + QString::number(kStockRows) + ") % 1000), '轿车', '原厂', 1 from g");
  tx.Commit();
  // Runs after the load so that the planner statistics describe the full tables. They are stored
  // in the file, where the shell finds them too.
  conn.Exec("analyze");
}

struct DataFile {
  QTemporaryDir dir;
  // dir has to be declared before file, since members are initialised in declaration order and
  // this path is taken from it.
  QString file = dir.filePath("dynamic.db");
  DataFile() { MakeData(file); }
};

DataFile& Data() {
  // Built on the first call and shared by later ones; the temporary directory is removed when the
  // program exits.
  static DataFile d;
  return d;
}

void SetPrefixes() {
  dealer::ParamValues& p = dealer::MutableParams();
  // RK and XS have to agree with the bill codes MakeData writes.
  p.PrefixRK = "RK", p.PrefixRT = "RT", p.PrefixRD = "RD", p.PrefixXS = "XS", p.PrefixXT = "XT";
  p.PrefixDB = "DB", p.PrefixWX = "WX", p.PrefixPD = "PD";
}

// The statement with its values written in, for the shell (which has no bound values).
QString Inline(const BoundStatement& s) {
  QString sql = s.sql;
  auto named = s.params.Named();
  // Longest names go first, because a short one can begin a longer one: replacing :m before :month
  // would leave the value followed by "onth".
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [name, value] : named) sql.replace(":" + name, "'" + value.toString().replace("'", "''") + "'");
  return sql;
}

void Shell(const QString& file, const QString& sql) {
  QProcess p;
  p.start("sqlite3", {file});
  p.write(sql.toUtf8());
  // The end of input makes the shell exit; without it the unlimited wait below would never return.
  p.closeWriteChannel();
  p.waitForFinished(-1);
  p.readAllStandardOutput();
}

const DynamicFilter kMonth{.month = "2026-03", .isstop = "", .matchRule = kRule};

void BM_DynamicTable(benchmark::State& state) {
  SetPrefixes();
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, Data().file});
  for (auto _ : state) {
    const BoundStatement s = BuildDynamicTable(kMonth);
    vcl::Query q(conn);
    q.SetSQL(s.sql + " order by pjmc asc").Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SqliteShellRunsTheDynamicTable(benchmark::State& state) {
  SetPrefixes();
  // Built once outside the loop. The timed part covers starting the process and printing the rows,
  // and the child's work shows in wall time, not in the benchmark's CPU time.
  const QString sql = Inline(BuildDynamicTable(kMonth)) + " order by pjmc asc;";
  for (auto _ : state) Shell(Data().file, sql);
}

// ---------------------------------------------------------------- labels

void BM_LabelExport(benchmark::State& state) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, Data().file});
  vcl::Query list(conn);
  list.SetSQL("select id, pjbm, pjmc, pjmc_jm, cx, cd, rksl, rksl_tm, ck, dw, hw, lsdj from Stock limit " +
              QString::number(kLabelRows));
  list.Open();
  QTemporaryDir dir;
  vcl::Connection txm;
  txm.Open({vcl::Engine::SQLite, dir.filePath("TXM.mdb")});
  for (auto _ : state) benchmark::DoNotOptimize(ExportLabels(txm, list, LabelSource::Stock));
}

void BM_SqliteShellInsertsTheLabels(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("TXM.mdb");
  {
    // The inner block closes this connection before the shell writes to the same file.
    vcl::Connection txm;
    txm.Open({vcl::Engine::SQLite, file});
    EnsureLabelTable(txm);
  }
  // The delete empties the table on each run, so repeated iterations don't pile up rows.
  QString script = "begin;\ndelete from TXM;\n";
  for (int i = 0; i < kLabelRows; ++i)
    script += QString("insert into TXM (pjbm, pjmc, pjmc_jm, rksl, rksl_tm, cx, cd, dw, lsdj, ck, hw) values "
                      "('P-%1', '配件%2', '', '%3', '0', '轿车', '原厂', '', '0', '总仓库', '');\n")
                  .arg(i)
                  .arg(i % 1000)
                  .arg(i % 50);
  script += "commit;\n";
  for (auto _ : state) Shell(file, script);
}

BENCHMARK(BM_DynamicTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteShellRunsTheDynamicTable)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LabelExport)->Unit(benchmark::kMillisecond)->Iterations(3);
// Paired benchmarks use the same fixed iteration count.
BENCHMARK(BM_SqliteShellInsertsTheLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
// main() comes from complete_bench.cpp of the same benchmark program.
