// Settling a sales bill of 50 lines (stock, settlement, customer file in one transaction),
// and the counter's part lookup by the start of a code or of the name's initials among
// 200,000 stock rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "dealer/function_unit.h"
#include "dealer/schema.h"
#include "dealer/xs/sales.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using namespace dealer::xs;

void Seed(vcl::Connection& conn) {
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
}

// The library calls this function several times while it settles on an iteration count. Each call
// makes its own database and starts again at bill 1, so numbers never clash. Each pass needs a
// fresh bill, because completing a completed one moves only the difference in stock.
void SettleFiftyLines(benchmark::State& state, vcl::Engine engine) {
  vcl::testing::TestDatabase db(engine, "xsbench");
  vcl::Connection conn;
  conn.Open(db.Params());
  Seed(conn);
  // A part comes up once in 40 bills and gives 2 pieces each time, so a quantity of 1000 lasts for
  // 20,000 bills.
  for (int i = 0; i < 2000; ++i)
    conn.Exec("insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, rksl_tm, jhdj, lsdj) values "
              "(:b, :m, '轿车', '原厂', '总仓库', 1000, 1000, 5, 9)",
              {{"b", QString("P-%1").arg(i)}, {"m", QString("配件%1").arg(i)}});
  const Actor actor{"bench", "2026-01-05 10:00:00", "20260105"};
  int bill = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Bill 7 becomes XS-20260105-0007. Four digits is a minimum width, so bill 10000 simply gets
    // five.
    const QString code = QString("XS-20260105-%1").arg(++bill, 4, 10, QChar('0'));
    conn.Exec("insert into Sales (car_code, car_bs) values (:c, '0')", {{"c", code}});
    {
      vcl::Transaction t(conn);
      // The 50 parts of a bill are consecutive and so distinct: bill 1 takes P-50 to P-99, and
      // bill 40 wraps round to P-0 to P-49.
      for (int i = 0; i < 50; ++i)
        conn.Exec("insert into SalesList (car_code, car_glid, pjbm, pjmc, cx, cd, ck, xssl, xsdj, kddj, jhdj) "
                  "select :c, id, pjbm, pjmc, cx, cd, ck, 2, 9, 9, 5 from Stock where pjbm = :b",
                  {{"c", code}, {"b", QString("P-%1").arg((bill * 50 + i) % 2000)}});
      t.Commit();
    }
    HeadInput h;
    h.xsrq = "2026-01-05";
    h.khmc = QString("客户%1").arg(bill % 10);
    h.jsfs = "现金";
    // The sums and the lines key must be read after the lines are written. CompleteBill compares
    // both with the stored lines and refuses on a difference, which would leave a refusal being
    // timed.
    h.amounts.Refresh(SumLines(conn, code), false, "1", 0);
    h.linesRead = ReadLinesKey(conn, code);
    state.ResumeTiming();
    CompleteBill(conn, code, BillType::Sale, false, h, {}, actor);
  }
}

// 200,000 rows in a shared database per engine, made once.
vcl::Connection& LookupDatabase(vcl::Engine engine) {
  static std::unique_ptr<vcl::testing::TestDatabase> dbs[2];
  static std::unique_ptr<vcl::Connection> conns[2];
  const int k = engine == vcl::Engine::SQLite ? 0 : 1;
  // Later calls for the same engine reuse the filled database, so the load is paid once and stays
  // outside the timed loops.
  if (conns[k]) return *conns[k];
  dbs[k] = std::make_unique<vcl::testing::TestDatabase>(engine, "xslookup");
  conns[k] = std::make_unique<vcl::Connection>();
  vcl::Connection& conn = *conns[k];
  conn.Open(dbs[k]->Params());
  Seed(conn);
  static const char* const kNames[] = {"机油滤清器", "空气滤清器", "前刹车片", "后刹车片", "火花塞",
                                       "雨刮片",     "正时皮带",   "水泵",     "发电机",   "起动机"};
  vcl::Transaction t(conn);
  // It must divide 200,000, as the inner loop has no upper check of its own: 300 would give
  // 200,100 rows. At 400 there are 500 statements with 1,200 bound values each.
  const int batch = 400;
  for (int start = 0; start < 200000; start += batch) {
    QStringList rows;
    vcl::Params p;
    for (int i = start; i < start + batch; ++i) {
      const QString name = QString::fromUtf8(kNames[i % 10]) + QString::number(i);
      rows << "(?, ?, ?, '轿车', '原厂', '总仓库', 5, 9)";
      // The values are added in the order of the placeholders: code, name, initials.
      p.Add(QString("P%1").arg(i, 6, 10, QChar('0'))).Add(name).Add(dealer::GetPinyinInitials(name));
    }
    conn.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, rksl, lsdj) values " + rows.join(", "), p);
  }
  t.Commit();
  // Fresh statistics after the bulk load let the planner judge the indexes by the real row counts.
  if (engine == vcl::Engine::PostgreSQL) conn.Exec("analyze Stock");
  else conn.Exec("analyze");
  return conn;
}

void Lookup(benchmark::State& state, vcl::Engine engine, SearchBy by) {
  vcl::Connection& conn = LookupDatabase(engine);
  LookupSettings s;
  s.codeMatch = s.nameMatch = "1";
  int n = 0;
  for (auto _ : state) {
    // Codes and initials typed as far as they narrow the list to a few rows.
    const int i = (n++ * 7919) % 20000;
    // Stored codes have six digits and the typed ones five, so P07919 begins exactly ten codes,
    // P079190 to P079199. The name used for the initials belongs to the rows whose number ends in
    // 0.
    const QString text = by == SearchBy::Code ? QString("P%1").arg(i, 5, 10, QChar('0'))
                                              : dealer::GetPinyinInitials(QString::fromUtf8("机油滤清器")) + QString::number(i);
    vcl::Params p;
    vcl::Query q(conn);
    // StockSearchSql fills p while building the text, so Bind has to follow. Building the
    // statement is part of the measured time.
    q.SetSQL(StockSearchSql(by, text, s, conn.engine(), &p));
    q.Bind(p);
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_SettleFiftyLines_SQLite(benchmark::State& s) { SettleFiftyLines(s, vcl::Engine::SQLite); }
void BM_SettleFiftyLines_PostgreSQL(benchmark::State& s) { SettleFiftyLines(s, vcl::Engine::PostgreSQL); }
void BM_LookupByCode_SQLite(benchmark::State& s) { Lookup(s, vcl::Engine::SQLite, SearchBy::Code); }
void BM_LookupByCode_PostgreSQL(benchmark::State& s) { Lookup(s, vcl::Engine::PostgreSQL, SearchBy::Code); }
void BM_LookupByInitials_SQLite(benchmark::State& s) { Lookup(s, vcl::Engine::SQLite, SearchBy::Name); }
void BM_LookupByInitials_PostgreSQL(benchmark::State& s) { Lookup(s, vcl::Engine::PostgreSQL, SearchBy::Name); }
BENCHMARK(BM_SettleFiftyLines_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFiftyLines_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByCode_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByCode_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByInitials_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByInitials_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace

// Declared outside the unnamed namespace; inside it, the name would mean a separate function local
// to this file.
void ReleaseHistoryFixtures();  // history_bench.cpp

int main(int argc, char** argv) {
  // The application object keeps references to argc and argv, and Initialize then removes the
  // benchmark flags from them.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseHistoryFixtures();
  vcl::testing::PgCluster::StopShared();
  return 0;
}
