// One keystroke of the vehicle picker among 100,000 vehicle files (its one search
// statement, read into the list's query), beside the sqlite3 shell running the same
// statement. Compare the pair's times.
#include "bench_db.h"
#include "dealer/repair/vehicles.h"

namespace {

using namespace dealer::repair;

constexpr int kVehicles = 100000;

const QString& VehicleDatabase() {
  static const QString file = bench::SeededDatabase("vehicles.db", [](vcl::Connection& conn) {
    bench::InsertRows(conn, "RepairCustomer", {"cphm", "cphm_jm", "khmc", "khmc_jm", "lxdh", "cx"}, kVehicles,
                      [](int i, vcl::Params& p) {
                        p.Add(QString("京A%1").arg(i, 5, 10, QChar('0'))).Add(QString("JA%1").arg(i, 5, 10, QChar('0')));
                        p.Add(QString("车主%1").arg(i % 3000)).Add(QString("CZ%1").arg(i % 3000));
                        p.Add(QString("138%1").arg(i, 8, 10, QChar('0'))).Add("轿车");
                      });
  });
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
  bench::RunSqliteShell(state, VehicleDatabase(),
                        "select * from RepairCustomer where (cphm like '%A123%' escape '\\' or cphm_jm like '%A123%' "
                        "escape '\\') order by id;");
}

BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SqliteShellRunsTheSameSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
BENCHMARK_MAIN();
