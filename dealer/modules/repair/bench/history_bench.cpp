// The repair history query and the parts ranking over 200,000 repair orders with
// 1,000,000 material lines, beside the sqlite3 shell running the same statements.
#include "bench_db.h"
#include "dealer/repair/history.h"
#include "dealer/repair/line_query.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer::repair;

// Times two queries on two engines, each through vcl::Query and through that engine's command-line
// shell. The four SQLite benchmarks share one seeded file and the four PostgreSQL ones share one
// database, each built by whichever benchmark asks for it first. Seeding, connecting and building
// the SQL come before the timing loop, so the measured part is the statement's run alone. The
// history statement exists as HistorySearch(Typed()) and as handwritten text, and the two must
// change together.
constexpr int kOrders = 200000;
// The PostgreSQL seed writes this value as a literal 5 in its g / 5 terms, so a new value has to
// go there too.
constexpr int kLinesPerOrder = 5;

// Seven digits padded with zeros: 42 gives "WX-0000042". Orders and their lines are tied together
// by this text, so both inserts must build it alike.
QString Code(int i) { return QString("WX-%1").arg(i, 7, 10, QChar('0')); }

// The static local runs the seeding once, on the first call; later calls return the same path.
const QString& OrderDatabase() {
  static const QString file = bench::SeededDatabase("orders.db", [](vcl::Connection& conn) {
    bench::InsertRows(conn, "Repair",
                      {"car_code", "car_bs", "cphm", "cphm_jm", "khmc", "khmc_jm", "jcrq", "wgrq", "W_yfje", "W_sqje",
                       "Del"},
                      kOrders, [](int i, vcl::Params& p) {
                        // Days stop at 28, so the date exists in every month: i = 40 gives month 1
                        // + 4 and day 1 + 12, "2011-05-13". The zero padding makes text comparison
                        // follow date order, which the wgrq range relies on.
                        const QString day = QString("2011-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
                        // One order in ten gets car_bs "1" and the rest "2". Plates repeat after
                        // 20,000 orders, so each one is on ten orders.
                        p.Add(Code(i)).Add(i % 10 ? "2" : "1").Add(QString("京A%1").arg(i % 20000, 5, 10, QChar('0')));
                        p.Add(QString("JA%1").arg(i % 20000, 5, 10, QChar('0'))).Add(QString("客户%1").arg(i % 3000));
                        p.Add(QString("KH%1").arg(i % 3000)).Add(day).Add(day).Add(100 + i % 500).Add(i % 3 ? 0 : 50);
                        p.Add("0");
                      });
    bench::InsertRows(conn, "RepairSalesList",
                      {"car_code", "car_bs", "pjbm", "pjmc", "pjmc_jm", "cx", "cd", "xssl", "xsdj", "jhdj"},
                      kOrders * kLinesPerOrder, [](int i, vcl::Params& p) {
                        const int part = (i * 7919) % 4000;
                        p.Add(Code(i / kLinesPerOrder)).Add((i / kLinesPerOrder) % 10 ? "2" : "1");
                        p.Add(QString("P%1").arg(part, 5, 10, QChar('0'))).Add(QString("配件%1").arg(part));
                        p.Add(QString("PJ%1").arg(part)).Add("轿车").Add("原厂").Add(1 + i % 3).Add(30).Add(18);
                      });
  });
  return file;
}

// "A1234" is held by the ten plates ending in 12340 to 12349, which are on 100 orders. Those with
// car_bs "2" and a wgrq from March to June come to 28.
HistoryFilter Typed() {
  HistoryFilter f;
  f.state = StateChoice::Settled;
  f.cphm = "A1234";
  f.settledFrom = "2011-03-01";
  f.settledTo = "2011-06-30";
  return f;
}

void BM_HistoryQuery(benchmark::State& state) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, OrderDatabase()});
  const HistorySql s = HistorySearch(Typed());
  for (auto _ : state) {
    vcl::Query q(conn);
    q.SetSQL(s.sql).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

// The literals repeat the values of Typed(). '%WX%' matches every seeded code, so the plate,
// car_bs and the dates do the narrowing.
void BM_SqliteShellRunsTheSameHistoryQuery(benchmark::State& state) {
  bench::RunSqliteShell(state, OrderDatabase(),
                        "select * from V_Repair where car_code like '%WX%' escape '\\' and car_bs = '2' and (cphm like "
                        "'%A1234%' escape '\\' or cphm_jm like '%A1234%' escape '\\') and wgrq >= '2011-03-01' and "
                        "wgrq <= '2011-06-30' and Del = '0' order by id desc;");
}

void BM_PartsRanking(benchmark::State& state) {
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, OrderDatabase()});
  const ListStatement s = RankingSearch({});
  for (auto _ : state) {
    vcl::Query q(conn);
    q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

// A handwritten counterpart of RankingSearch({}), to be kept in step with it. No seeded code holds
// WGJ; car_bs = '2' leaves 900,000 of the 1,000,000 seeded lines to group.
void BM_SqliteShellRunsTheSameRanking(benchmark::State& state) {
  bench::RunSqliteShell(state, OrderDatabase(),
                        "select pjbm, pjmc, cx, cd, sum(xssl) as xssl, round(sum(jhje) / sum(xssl), 4) as jhdj, "
                        "sum(jhje) as jhje, round(sum(xsje) / sum(xssl), 4) as xsdj, sum(xsje) as xsje, "
                        "sum(xsje - jhje) as kddj from V_Repair_RepairSalesList_union where car_bs = '2' and "
                        "car_code not like '%WGJ%' group by pjbm, pjmc, cx, cd having sum(xssl) <> 0 order by xssl "
                        "desc;");
}

// ---------------------------------------------------------------- PostgreSQL
// The same pairs on a private cluster, beside psql running the same statements.

const char* const kHistorySql =
    "select * from V_Repair where car_code like '%WX%' escape '\\' and car_bs = '2' and (cphm like '%A1234%' escape "
    "'\\' or cphm_jm like '%A1234%' escape '\\') and wgrq >= '2011-03-01' and wgrq <= '2011-06-30' and Del = '0' "
    "order by id desc";

// db is declared before conn, so it exists when conn opens and outlives conn on destruction.
struct PgOrders {
  vcl::testing::TestDatabase db{vcl::Engine::PostgreSQL, "repairbench"};
  vcl::Connection conn;
  PgOrders() {
    conn.Open(db.Params());
    dealer::schema::SeedOptions o;
    o.adminPasswordStored = "x";
    o.wubi = false;
    dealer::schema::CreateAccountSet(conn, o, "*qx1@");
    // An SQL expression over the series value g, not a date; it is spliced into the insert twice,
    // for jcrq and wgrq.
    const QString day = "'2011-' || lpad((1 + g % 12)::text, 2, '0') || '-' || lpad((1 + g % 28)::text, 2, '0')";
    // generate_series includes both ends, hence kOrders - 1 for the numbers 0 to 199,999.
    conn.Exec("insert into Repair (car_code, car_bs, cphm, cphm_jm, khmc, khmc_jm, jcrq, wgrq, W_yfje, W_sqje, Del) "
              "select 'WX-' || lpad(g::text, 7, '0'), case when g % 10 = 0 then '1' else '2' end, "
              "'京A' || lpad((g % 20000)::text, 5, '0'), 'JA' || lpad((g % 20000)::text, 5, '0'), "
              "'客户' || (g % 3000), 'KH' || (g % 3000), " + day + ", " + day + ", 100 + g % 500, "
              "case when g % 3 = 0 then 50 else 0 end, '0' from generate_series(0, " + QString::number(kOrders - 1) +
              ") g");
    // The bigint cast is needed because 999,999 * 7919 is 7,918,992,081, beyond a four-byte
    // integer, and PostgreSQL would fail the insert.
    conn.Exec("insert into RepairSalesList (car_code, car_bs, pjbm, pjmc, pjmc_jm, cx, cd, xssl, xsdj, jhdj) "
              "select 'WX-' || lpad((g / 5)::text, 7, '0'), case when (g / 5) % 10 = 0 then '1' else '2' end, "
              "'P' || lpad(((g::bigint * 7919) % 4000)::text, 5, '0'), '配件' || ((g::bigint * 7919) % 4000), "
              "'PJ' || ((g::bigint * 7919) % 4000), '轿车', '原厂', 1 + g % 3, 30, 18 from generate_series(0, " +
              QString::number(kOrders * kLinesPerOrder - 1) + ") g");
    // Gives the planner statistics on the freshly loaded tables, so its plans don't depend on when
    // autovacuum gets to them.
    conn.Exec("analyze");
  }
  // psql works over a connection of its own, so it sees only what conn has committed.
  void Psql(const QString& sql) const { vcl::testing::RunPsql(db.Params(), sql); }
};

PgOrders& Pg() {
  static PgOrders pg;
  return pg;
}

void BM_HistoryQuery_PostgreSQL(benchmark::State& state) {
  PgOrders& pg = Pg();
  const HistorySql s = HistorySearch(Typed());
  for (auto _ : state) {
    vcl::Query q(pg.conn);
    q.SetSQL(s.sql).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_PsqlRunsTheSameHistoryQuery(benchmark::State& state) {
  PgOrders& pg = Pg();
  for (auto _ : state) pg.Psql(kHistorySql);
}

void BM_PartsRanking_PostgreSQL(benchmark::State& state) {
  PgOrders& pg = Pg();
  const ListStatement s = RankingSearch({});
  for (auto _ : state) {
    vcl::Query q(pg.conn);
    q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

// Takes its text from RankingSearch itself, so it follows changes there, unlike the SQLite shell's
// copy.
void BM_PsqlRunsTheSameRanking(benchmark::State& state) {
  PgOrders& pg = Pg();
  const ListStatement s = RankingSearch({});
  for (auto _ : state) pg.Psql(s.sql + " " + s.order);  // the ranking binds nothing without filters
}

// A fixed iteration count replaces the library's own search for one, which would call the function
// repeatedly. These registrations are run by the BENCHMARK_MAIN() in vehicles_bench.cpp.
BENCHMARK(BM_HistoryQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteShellRunsTheSameHistoryQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PartsRanking)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellRunsTheSameRanking)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryQuery_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PsqlRunsTheSameHistoryQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PartsRanking_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlRunsTheSameRanking)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
