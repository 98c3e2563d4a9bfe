// Importing 10,000 part-file rows from an .xlsx, beside the sqlite3 shell's ".import" of
// the same rows as CSV; and counting the reminders over 200,000 stock rows, beside the
// same counts in the sqlite3 shell. Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "dealer/part_files.h"
#include "dealer/reminders.h"
#include "dealer/schema.h"
#include "dealer/sheet_import.h"
#include "vcl/data.h"
#include "vcl/sheet.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/workbooks.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer;

constexpr int kPartRows = 10000;
constexpr int kStockRows = 200000;

// The first row holds the headings that the import's column mapping refers to, so a heading
// changed here must change there too. The same rows feed the workbook and the CSV, which keeps the
// two imports comparable. Prices run from 12.5 to 18.5.
vcl::testing::WorkbookRows PartRows() {
  vcl::testing::WorkbookRows rows = {{"名称", "编码", "车型", "产地", "单位", "分类", "通用", "原厂", "互换", "价格", "备注"}};
  for (int i = 0; i < kPartRows; ++i)
    rows.push_back({QString("配件%1").arg(i), QString("P-%1").arg(i), "轿车", "原厂", "个", "发动机", "通用",
                    QString("Y-%1").arg(i), QString("H-%1").arg(i), 12.5 + i % 7, "备注"});
  return rows;
}

void SeedAccountSet(vcl::Connection& conn) {
  schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  schema::CreateAccountSet(conn, o, "*qx1@");
}

// The part sheet as an .xlsx and a seeded account set to import it into.
struct PartImportSetUp {
  // Member order matters: book is built from dir, and conn, declared after db, is destroyed before
  // it, so the connection goes before its database does.
  QTemporaryDir dir;
  QString book = dir.filePath("parts.xlsx");
  vcl::testing::TestDatabase db{vcl::Engine::SQLite, "mdbench"};
  vcl::Connection conn;
  PartImportSetUp() {
    vcl::testing::WriteXlsx(book, {{"Sheet1", PartRows()}});
    conn.Open(db.Params());
    SeedAccountSet(conn);
  }
};

void BM_ImportPartFilesFromXlsx(benchmark::State& state) {
  PartImportSetUp s;
  const QMap<QString, QString> mapping = {{"pjmc", "名称"}, {"pjbm", "编码"}, {"cx", "车型"}, {"cd", "产地"},
                                          {"dw", "单位"},  {"pjfl", "分类"}, {"tycx", "通用"}, {"ycbm", "原厂"},
                                          {"hhm", "互换"}, {"jhdj", "价格"}, {"bz", "备注"}};
  for (auto _ : state) {
    // Clearing the previous round's parts and staging table is left out of the time; without it,
    // later rounds would import into a table that already holds the same parts.
    state.PauseTiming();
    s.conn.Exec("delete from Attributes");
    DropStaging(s.conn, "Attributes");
    state.ResumeTiming();
    StageSheet(s.conn, s.book, 1, "Attributes");
    ImportPartFiles(s.conn, mapping, "202401010000");
  }
  // A plain counter, reported as 10000 and not as rows per second.
  state.counters["rows"] = kPartRows;
}

// The import's first two steps alone, to see where its time goes: reading the sheet,
// and reading plus staging it.
void BM_ReadPartSheet(benchmark::State& state) {
  PartImportSetUp s;
  for (auto _ : state) benchmark::DoNotOptimize(vcl::ReadSheet(s.book, "Sheet1"));
}

// This time less that of BM_ReadPartSheet is roughly the cost of writing the staging table; the
// full import's time less this one is roughly the cost of ImportPartFiles.
void BM_StagePartSheet(benchmark::State& state) {
  PartImportSetUp s;
  for (auto _ : state) {
    state.PauseTiming();
    DropStaging(s.conn, "Attributes");
    state.ResumeTiming();
    StageSheet(s.conn, s.book, 1, "Attributes");
  }
}

void BM_SqliteShellImportsTheSameCsv(benchmark::State& state) {
  QTemporaryDir dir;
  const QString csv = dir.filePath("parts.csv");
  QFile f(csv);
  f.open(QIODevice::WriteOnly);
  // Cells are joined without quoting, which holds only while no generated text contains a comma, a
  // quote or a line break.
  for (const auto& row : PartRows()) {
    QStringList cells;
    for (const QVariant& v : row) cells << v.toString();
    f.write(cells.join(',').toUtf8() + "\n");
  }
  f.close();
  int n = 0;
  for (auto _ : state) {
    // A new database file each round, so that .import creates the table and takes the heading row
    // as column names; into an existing table it would add that row as data.
    const QString file = dir.filePath(QString("cli%1.db").arg(++n));
    vcl::testing::RunSqliteShell(file, ".import --csv " + csv + " parts");
  }
}

void FillStock(vcl::Connection& conn) {
  // One transaction for all rows; otherwise SQLite would commit each insert separately and the
  // setup would take far longer.
  vcl::Transaction tx(conn);
  // Quantities cycle evenly through 0 to 79, 2,500 rows each. With the limits 50 and 5, the 29
  // values from 51 up put 72,500 rows over the upper limit, and the values 0 to 4 put 12,500 under
  // the lower one.
  for (int i = 0; i < kStockRows; ++i)
    conn.Exec("insert into Stock (pjbm, pjmc, rksl, kcsx, kcxx) values (:b, :m, :q, 50, 5)",
              {{"b", QString("P-%1").arg(i)}, {"m", QString("配件%1").arg(i % 1000)}, {"q", (i * 7) % 80}});
  tx.Commit();
}

// Opening the reminders: every page counted, the first page listed.
void BM_OpenRemindersOverStock(benchmark::State& state) {
  vcl::testing::TestDatabase db(vcl::Engine::SQLite, "mdbench");
  vcl::Connection conn;
  conn.Open(db.Params());
  SeedAccountSet(conn);
  FillStock(conn);
  ParamValues p;
  p.PrefixWX = "WX";
  p.PrefixXS = "XS";
  p.PrefixDB = "DB";
  // A fixed day keeps the date-dependent counts equal from run to run.
  const QDate today(2024, 3, 15);
  for (auto _ : state) {
    int total = 0;
    for (int i = 0; i < kReminderPageCount; ++i) total += CountReminders(conn, ReminderPage(i), today, p);
    vcl::Query q(conn);
    const ReminderQuery first = ReminderList(ReminderPage::RepairDebt, today, p);
    q.SetSQL(first.sql).Bind(first.params).Open();
    benchmark::DoNotOptimize(total);
  }
}

void BM_SqliteShellCountsTheSameStock(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("stock.db");
  {
    // The block closes this connection before the shell opens the same file.
    vcl::Connection conn;
    conn.Open({vcl::Engine::SQLite, file});
    SeedAccountSet(conn);
    FillStock(conn);
  }
  const QString sql =
      "select count(*) from Stock where rksl > kcsx and kcsx <> 0;"
      "select count(*) from Stock where rksl < kcxx and kcxx <> 0;";
  for (auto _ : state) {
    vcl::testing::RunSqliteShell(file, sql);
  }
}

// Fixed iteration counts spare the library's search for one, which would repeat the costly setup.
BENCHMARK(BM_ImportPartFilesFromXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadPartSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StagePartSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellImportsTheSameCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenRemindersOverStock)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteShellCountsTheSameStock)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
