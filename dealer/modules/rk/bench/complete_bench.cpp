// Completing a receiving bill of 50 lines: half raise stock rows that exist, half make
// new ones, under the averaging cost rule, with a payment.
#include <benchmark/benchmark.h>

#include "dealer/rk/receiving.h"
#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using namespace dealer::rk;

void CompleteFiftyLines(benchmark::State& state, vcl::Engine engine) {
  vcl::testing::TestDatabase db(engine, "rkbench");
  vcl::Connection conn;
  conn.Open(db.Params());
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
  for (int i = 0; i < 2000; ++i)
    conn.Exec("insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, rksl_tm, jhdj) values (:b, :m, '轿车', '原厂', '总仓库', 10, 10, 5)",
              {{"b", QString("P-%1").arg(i)}, {"m", QString("配件%1").arg(i)}});
  StockRules rules;
  rules.cost = CostRule::Average;
  const Actor actor{"bench", "2026-01-05 10:00:00", "20260105"};
  int bill = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString code = QString("RK-20260105-%1").arg(++bill, 4, 10, QChar('0'));
    // The bill's setup is one commit, not one per line.
    vcl::Transaction setup(conn);
    conn.Exec("insert into Storage (car_code, car_bs) values (:c, '0')", {{"c", code}});
    for (int i = 0; i < 50; ++i) {
      // Even lines hit existing stock rows, odd lines are parts never seen before.
      const QString part = i % 2 ? QString("N-%1-%2").arg(bill).arg(i) : QString("P-%1").arg((bill * 50 + i) % 2000);
      conn.Exec("insert into StorageList (car_code, pjbm, pjmc, cx, cd, ck, rksl, jhdj) values "
                "(:c, :b, :m, '轿车', '原厂', '总仓库', 3, 7)",
                {{"c", code}, {"b", part}, {"m", part.startsWith("P") ? "配件" + part.mid(2) : part}});
    }
    setup.Commit();
    HeadValues h;
    h.gys = "华北配件";
    h.jsfs = "现金";
    h.C_pjje = h.C_yfje = h.C_sfje = 50 * 21;
    state.ResumeTiming();
    CompleteBill(conn, code, BillType::Receipt, rules, h, actor);
  }
}

void BM_CompleteFiftyLines_SQLite(benchmark::State& s) { CompleteFiftyLines(s, vcl::Engine::SQLite); }
void BM_CompleteFiftyLines_PostgreSQL(benchmark::State& s) { CompleteFiftyLines(s, vcl::Engine::PostgreSQL); }
BENCHMARK(BM_CompleteFiftyLines_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteFiftyLines_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
