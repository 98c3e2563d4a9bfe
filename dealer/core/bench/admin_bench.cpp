// Month-end closing of a large stock and the backup form's copy, each beside the sqlite3
// command-line tool doing the same work on the same file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "dealer/backup.h"
#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/stock_closing.h"
#include "vcl/data.h"

namespace {

// Both the number of seeded rows and the item count per iteration, so rows per second stay right
// when it changes.
constexpr int kStockRows = 200000;

// One account set with kStockRows stock rows, made once.
struct Fixture {
  // Declared before conn, so it is destroyed after it: the connection closes before the folder
  // with its database is removed.
  QTemporaryDir dir;
  QString file;
  vcl::Connection conn;
  Fixture() {
    file = dir.filePath("bench.db");
    vcl::ConnectionParams p;
    p.engine = vcl::Engine::SQLite;
    p.database = file;
    conn.Open(p);
    dealer::schema::SeedOptions o;
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, dealer::AllRightsText());
    // One statement makes the rows: n counts from 1 and stops at kStockRows. The quantity cycles
    // from 0 to 16, so row 17 gets 0 and row 18 gets 1.
    conn.Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                             "insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, dw, rksl, jhdj, lsdj, car_name) "
                             "select 'P' || i, '配件' || i, 'PJ', '车型', '产地', '总库', '个', i % 17, 12.5, 20, 'admin' from n")
                  .arg(kStockRows));
  }
};
Fixture& Shared() {
  // Built on the first call and kept for the later ones. The benchmarks call this before their
  // loops, so the seeding is never timed.
  static Fixture f;
  return f;
}

// Runs without a shell and waits without a time limit, so the time measured includes starting the
// process.
int RunSqlite3(const QStringList& args) {
  QProcess p;
  p.start("sqlite3", args);
  p.waitForFinished(-1);
  return p.exitCode();
}

// The two column lists must stay in step: the values go in by position, with the last two, jcrq
// and jcrq_sc, filled by the literals.
const char kCopy[] =
    "insert into Stock_bak (pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, cx, cx_jm, tycx, cd, ck, dw, rksl, pdsl, jhdj, ycdj, "
    "lsdj, pfdj, dbdj, wbdj, hw, kcsx, kcxx, bz, car_name, jcrq, jcrq_sc) select pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, "
    "cx, cx_jm, tycx, cd, ck, dw, rksl, pdsl, jhdj, ycdj, lsdj, pfdj, dbdj, wbdj, hw, kcsx, kcxx, bz, car_name, "
    "'2026-01-31', '' from Stock;";

void BM_CloseStock(benchmark::State& state) {
  Fixture& f = Shared();
  int day = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass copies into an empty table; the delete is left out of the time.
    f.conn.Exec("delete from Stock_bak");
    state.ResumeTiming();
    int copied = 0;
    // Each pass closes another day: 2026-01-01, then 2026-01-02.
    dealer::closing::CloseStock(f.conn, QDate(2026, 1, 1).addDays(day++), "", &copied);
    benchmark::DoNotOptimize(copied);
  }
  state.SetItemsProcessed(state.iterations() * kStockRows);
}
BENCHMARK(BM_CloseStock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloseStockSqlite3Cli(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.conn.Exec("delete from Stock_bak");
    state.ResumeTiming();
    // The write lock is taken at the start and the whole copy is one transaction.
    RunSqlite3({f.file, QStringLiteral("begin immediate; %1 commit;").arg(QLatin1String(kCopy))});
  }
  state.SetItemsProcessed(state.iterations() * kStockRows);
}
// Wall-clock time, because the work is done in a child process, whose CPU time this process's own
// figure leaves out.
BENCHMARK(BM_CloseStockSqlite3Cli)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackupForm(benchmark::State& state) {
  Fixture& f = Shared();
  const QString out = f.dir.filePath("backup");
  for (auto _ : state) {
    state.PauseTiming();
    // BackupDatabaseTo refuses an existing file, so the last pass's backup has to go first.
    QFile::remove(out);
    state.ResumeTiming();
    QString error;
    if (!dealer::BackupDatabaseTo(f.conn, out, &error)) state.SkipWithError(error.toUtf8().constData());
  }
}
BENCHMARK(BM_BackupForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackupSqlite3Cli(benchmark::State& state) {
  Fixture& f = Shared();
  const QString out = f.dir.filePath("backup_cli");
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(out);
    state.ResumeTiming();
    // The inner quotes are for sqlite3's own parsing of the dot command and keep a path with
    // blanks in one piece.
    RunSqlite3({f.file, QStringLiteral(".backup '%1'").arg(out)});
  }
}
BENCHMARK(BM_BackupSqlite3Cli)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
