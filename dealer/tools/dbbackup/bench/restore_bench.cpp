// A restore of a large backup (1 GiB by default; DBBACKUP_BENCH_MB moves it) beside the
// engine's own tool restoring the same file: the sqlite3 shell's ".restore" and pg_restore
// into a fresh database. Compare the pairs' times; they mean something in a Release build.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "dbbackup/restore.h"
#include "dealer/backup.h"
#include "vcl/dialect.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

// 4,000-byte rows of random bytes: neither engine can shrink them.
constexpr int kRowBytes = 4000;

// The default of 1024 gives 1,073,741,824 / 4,000 = 268,435 rows, the remainder dropped. Text that
// is no number reads as 0.
long long BackupRows() {
  const char* mb = std::getenv("DBBACKUP_BENCH_MB");
  const long long bytes = (mb ? std::atoll(mb) : 1024) * 1024 * 1024;
  return bytes / kRowBytes;
}

QString SqliteFillSql(long long rows) {
  // The recursion yields its seed 1 before testing i < %1, so a count of 3 gives 1, 2, 3, and a
  // count of 0 still inserts one row.
  return QStringLiteral("create table big (id integer primary key, data blob);"
                        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                        "insert into big (data) select randomblob(%2) from n;")
      .arg(rows)
      .arg(kRowBytes);
}

// `dir` must stay declared first: `backup` is built from its path, and destroying it at exit
// deletes the files.
struct SqliteBackup {
  QTemporaryDir dir;
  QString backup = dir.filePath("dezez4i_backup");
  dealer::ConnectionSettings settings;
  SqliteBackup() {
    vcl::testing::RunSqliteShell(backup, SqliteFillSql(BackupRows()));
    // Restore refuses a data folder that is not there, so it is made up front, apart from the
    // backup.
    QDir().mkpath(dir.filePath("data"));
    settings.dataFolder = dir.filePath("data");
  }
  // Built on the first call, which both SQLite benchmarks make before their loops, so filling the
  // file is never timed.
  static SqliteBackup& Shared() {
    static SqliteBackup b;
    return b;
  }
};

// The first pass creates the database and later ones replace it; the time covers the integrity
// check, the page copy and the swap.
void BM_SqliteRestore(benchmark::State& state) {
  SqliteBackup& b = SqliteBackup::Shared();
  state.counters["file_MB"] = QFileInfo(b.backup).size() / 1048576.0;
  for (auto _ : state) {
    const dbbackup::RestoreResult r = dbbackup::Restore(b.settings, "dezez4i", b.backup);
    if (!r.ok()) state.SkipWithError(r.detail.toStdString().c_str());
  }
}

void BM_SqliteShellRestore(benchmark::State& state) {
  SqliteBackup& b = SqliteBackup::Shared();
  const QString target = QDir(b.settings.dataFolder).filePath("shell.db");
  for (auto _ : state) {
    QFile::remove(target);  // .restore into a fresh file, as the tool's staged copy is
    vcl::testing::RunSqliteShell(target, ".restore '" + b.backup + "'");
  }
}

struct PgBackup {
  QTemporaryDir dir;
  QString backup = dir.filePath("dezez4i_backup");
  dealer::ConnectionSettings settings;
  vcl::ConnectionParams source;
  PgBackup() {
    auto& cluster = vcl::testing::PgCluster::Shared();
    source = cluster.Params(cluster.CreateDatabase("restore_bench"));
    vcl::Connection conn;
    conn.Open(source);
    // 250 md5 digests of random numbers per row: 4,000 bytes that do not compress.
    conn.Exec("create table big (id bigserial primary key, data bytea)");
    // An md5 digest is 16 bytes, hence kRowBytes / 16. Using g ties the subquery to the outer row;
    // without it PostgreSQL would evaluate it once and repeat the same bytes in every row.
    conn.Exec(QStringLiteral("insert into big (data) select (select decode(string_agg(md5(random()::text || g || i), "
                             "''), 'hex') from generate_series(1, %1) as i) from generate_series(1, %2) as g")
                  .arg(kRowBytes / 16)
                  .arg(BackupRows()));
    QString error;
    // Without an archive there is nothing to measure, so the program aborts here.
    if (!dealer::BackupDatabaseTo(conn, backup, &error)) qFatal("%s", qPrintable(error));
    settings.Engine = "PostgreSQL";
    settings.ServerName = cluster.Folder() + ":" + QString::number(cluster.Port());
    settings.UserName = source.user;
  }
  static PgBackup& Shared() {
    static PgBackup b;
    return b;
  }
};

// Timed here are the archive check, creating the staged database, loading it, the renames and,
// from the second pass on, dropping the replaced database.
void BM_PgRestore(benchmark::State& state) {
  PgBackup& b = PgBackup::Shared();
  state.counters["archive_MB"] = QFileInfo(b.backup).size() / 1048576.0;
  for (auto _ : state) {
    const dbbackup::RestoreResult r = dbbackup::Restore(b.settings, "dezez4i", b.backup);
    if (!r.ok()) state.SkipWithError(r.detail.toStdString().c_str());
  }
}

// Creating and dropping the database happen with the clock stopped, so this measures pg_restore
// alone, while BM_PgRestore pays for both.
void BM_PgRestoreTool(benchmark::State& state) {
  PgBackup& b = PgBackup::Shared();
  auto& cluster = vcl::testing::PgCluster::Shared();
  for (auto _ : state) {
    state.PauseTiming();
    const QString db = cluster.CreateDatabase("restore_tool");
    state.ResumeTiming();
    QString error;
    // The same options RestorePostgres passes, so both load the archive alike.
    if (!dealer::RunPgClient("pg_restore", cluster.Params(db),
                             {"--dbname", db, "--no-owner", "--exit-on-error", "--single-transaction", b.backup}, &error))
      state.SkipWithError(error.toStdString().c_str());
    state.PauseTiming();
    cluster.DropDatabase(db);
    state.ResumeTiming();
  }
}

// A fixed count keeps the library from choosing its own number of passes, each a whole restore.
BENCHMARK(BM_SqliteRestore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellRestore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PgRestore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PgRestoreTool)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
