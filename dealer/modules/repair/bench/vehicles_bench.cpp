// One keystroke of the vehicle picker among 100,000 vehicle files (its one search
// statement, read into the list's query), beside the sqlite3 shell running the same
// statement. Compare the pair's times.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include "dealer/repair/vehicles.h"
#include "dealer/schema.h"
#include "vcl/data.h"

namespace {

using namespace dealer::repair;

constexpr int kVehicles = 100000;

// 100,000 vehicle files in a database file of a folder that lives as long as the program.
const QString& VehicleDatabase() {
  static QTemporaryDir dir;
  static const QString file = [] {
    const QString f = dir.filePath("vehicles.db");
    vcl::Connection conn;
    conn.Open({vcl::Engine::SQLite, f});
    dealer::schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, "*qx1@");
    vcl::Transaction t(conn);
    for (int start = 0; start < kVehicles; start += 500) {
      QStringList rows;
      vcl::Params p;
      for (int i = start; i < start + 500; ++i) {
        rows << "(?, ?, ?, ?, ?, ?)";
        const QString plate = QString("京A%1").arg(i, 5, 10, QChar('0'));
        p.Add(plate).Add(QString("JA%1").arg(i, 5, 10, QChar('0'))).Add(QString("车主%1").arg(i % 3000));
        p.Add(QString("CZ%1").arg(i % 3000)).Add(QString("138%1").arg(i, 8, 10, QChar('0'))).Add("轿车");
      }
      conn.Exec("insert into RepairCustomer (cphm, cphm_jm, khmc, khmc_jm, lxdh, cx) values " + rows.join(", "), p);
    }
    t.Commit();
    return f;
  }();
  return file;
}

// The keystroke that makes the plate filter "A123": every file whose plate or plate
// initials hold it.
VehicleFilter Typed() {
  VehicleFilter f;
  f.cphm = "A123";
  return f;
}

void BM_PickerKeystroke(benchmark::State& state) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, VehicleDatabase()});
  const VehicleSearchSql s = VehicleSearch(Typed());
  for (auto _ : state) {
    vcl::Query q(conn);
    q.SetSQL(s.sql).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SqliteShellRunsTheSameSearch(benchmark::State& state) {
  const QString db = VehicleDatabase();
  const QString sql = "select * from RepairCustomer where (cphm like '%A123%' escape '\\' or cphm_jm like '%A123%' "
                      "escape '\\') order by id;";
  for (auto _ : state) {
    QProcess p;
    p.start("sqlite3", {db, sql});
    p.waitForFinished(-1);
    benchmark::DoNotOptimize(p.readAllStandardOutput().size());
  }
}

BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SqliteShellRunsTheSameSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
BENCHMARK_MAIN();
