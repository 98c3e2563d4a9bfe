// The owner's reports over a year of business: 500,000 bills (300,000 sales-side, 100,000
// repair orders, 100,000 receipts) and 1,000,000 lines (700,000 sales, 300,000 labour),
// with settlements, beauty payments, top-ups, other income and expense and the stock.
// Each report runs through the program and, taking turns with it, the engine's own shell
// (sqlite3, and psql on a private PostgreSQL cluster) runs the statements the program sent
// for it, their values written in. Counters: medians of the two sides' wall times in
// seconds and of their ratio (the program should stay within 1.5 times the shell).
// Release builds only.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "dealer/schema.h"
#include "dealer/tjbb/business_report.h"
#include "dealer/tjbb/cash_ledger.h"
#include "dealer/tjbb/manager_query.h"
#include "dealer/tjbb/rankings.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer::tjbb;

constexpr int kRepetitions = 5;
const QString kFrom = "2011-01-01", kTo = "2011-12-31";

// Rows `count` of a series `i` on either engine, as the source of an insert … select.
QString Series(vcl::Engine e, int count) {
  if (e == vcl::Engine::PostgreSQL) return QString("generate_series(0, %1) g(i)").arg(count - 1);
  return QString("g");
}
QString With(vcl::Engine e, int count) {
  if (e == vcl::Engine::PostgreSQL) return {};
  return QString("with recursive g(i) as (select 0 union all select i + 1 from g where i < %1) ").arg(count - 1);
}
// A date of 2011 spread over the year by `expr`.
QString Day(vcl::Engine e, const QString& expr) {
  if (e == vcl::Engine::PostgreSQL)
    return QString("'2011-' || lpad((1 + (%1) %% 12)::text, 2, '0') || '-' || lpad((1 + (%1) %% 28)::text, 2, '0')")
        .arg(expr)
        .replace("%%", "%");
  return QString("'2011-' || substr('0' || (1 + (%1) % 12), -2) || '-' || substr('0' || (1 + (%1) % 28), -2)").arg(expr);
}

void Fill(vcl::Connection& c) {
  const vcl::Engine e = c.engine();
  auto insert = [&](const QString& table, const QString& cols, int count, const QString& values) {
    c.Exec(With(e, count) + "insert into " + table + " (" + cols + ") select " + values + " from " + Series(e, count));
  };
  const QString prefix = "case i % 10 when 6 then 'XT' when 7 then 'DB' when 8 then 'LS' when 9 then 'XJ' else 'XS' end";
  insert("Sales", "car_code, car_bs, xsrq, khmc, C_xsje, C_jhje, C_yh, C_yfje, sel_jk", 300000,
         prefix + " || i, case when i % 20 = 0 then '1' else '2' end, " + Day(e, "i") +
             ", 'C' || (i % 5000), 10 + i % 90, 6 + i % 50, i % 3, 10 + i % 90, '1'");
  insert("SalesList", "car_code, car_bs, pjbm, pjmc, xssl, xsdj, kddj, jhdj", 700000,
         "case (i % 300000) % 10 when 6 then 'XT' when 7 then 'DB' when 8 then 'LS' when 9 then 'XJ' else 'XS' end || "
         "(i % 300000), '2', 'P' || (i % 20000), 'N' || (i % 20000), 1 + i % 3, 10 + i % 40, 10 + i % 40, 6 + i % 20");
  insert("Repair", "car_code, car_bs, wgrq, khmc, jsfs, W_yfje, W_gstc, W_clcb, W_clf, W_clyh, W_gsf, W_gsyh, W_yhje",
         100000,
         "'WX' || i, '2', " + Day(e, "i") + ", 'C' || (i % 5000), '现金', 200 + i % 100, 20, 50, 80, 78, 120, 115, 1");
  insert("RepairItemList", "car_code, bzgs, bzgs_dj, nbgs, nbgs_dj, nbgs_tc_bl, car_kdd, car_zs", 300000,
         "'WX' || (i % 100000), 1 + i % 3, 40, 1, 40, 0.1, '0', '0'");
  insert("Storage", "car_code, car_bs, rkrq, gys, C_pjje, C_yfje, C_yh", 100000,
         "case i % 10 when 8 then 'RT' when 9 then 'RD' else 'RK' end || i, '2', " + Day(e, "i") +
             ", 'G' || (i % 300), 100 + i % 50, 100 + i % 50, 0");
  insert("Stock", "pjbm, pjmc, rksl, jhdj", 20000, "'P' || i, 'N' || i, 1 + i % 30, 5 + i % 60");
  insert("Sale_M_History", "car_code, khmc, jsfs, C_bcjk_hj, jkrq", 50000,
         "'SK' || i, 'C' || (i % 5000), '现金', 50 + i % 20, " + Day(e, "i"));
  insert("Repair_M_History", "car_code, cphm_mx, khmc, jsfs, C_bcjk_hj, jkrq", 20000,
         "'WK' || i, 'A' || i, 'C' || (i % 5000), '转账', 150, " + Day(e, "i"));
  insert("Storage_M_History", "car_code, gys, jsfs, C_bcjk_hj, jkrq", 20000,
         "'FK' || i, 'G' || (i % 300), '转账', 90, " + Day(e, "i"));
  insert("CustomerMember", "up_dm, kh, khmc, Del", 5000, "'Z' || i, 'K' || i, 'M' || i, '0'");
  insert("Sales_Bill_History", "updm_khid, rq, car_code, sel_old, B_rmb, B_xyk, B_czjk", 30000,
         "'Z' || (i % 5000), " + Day(e, "i") + ", 'LS' || (i * 10 + 8), '0', 40, i % 2 * 10, i % 3 * 5");
  insert("CustomerMember_Money", "updm_khid, rq, car_code, B_rmb, B_xyk, sel_old", 5000,
         "'Z' || i, " + Day(e, "i") + ", 'CZ' || i, 200, 0, '0'");
  insert("IncomeExpend", "lb, rq, xmmc, zffs, srje, zcje", 5000,
         "case when i % 2 = 0 then '收入' else '支出' end, " + Day(e, "i") + ", 'X' || (i % 50), '现金', 30, 20");
  c.Exec("analyze");
}

// The statement with its bound values written in (the shells take no parameters).
QString Inline(QString sql, const vcl::Params& params) {
  auto named = params.Named();
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [name, value] : named) {
    QString v = value.toString();
    sql.replace(":" + name, "'" + v.replace("'", "''") + "'");
  }
  return sql;
}

struct Database {
  vcl::Connection conn;
  vcl::ConnectionParams params;
};
// The databases opened: closed at the end of main and never destroyed, since the
// connections' registry goes with the program's statics.
std::vector<Database*> g_opened;

// A new account set on `params`, filled with the year of business in one transaction.
Database& Seeded(const vcl::ConnectionParams& params) {
  Database& db = *new Database;
  db.params = params;
  db.conn.Open(params);
  g_opened.push_back(&db);
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(db.conn, o, "*qx1@");
  vcl::Transaction t(db.conn);
  Fill(db.conn);
  t.Commit();
  return db;
}

Database& Sqlite() {
  static QTemporaryDir dir;
  static Database& db = Seeded({vcl::Engine::SQLite, dir.filePath("reports.db")});
  return db;
}

Database& Postgres() {
  static vcl::testing::TestDatabase pg{vcl::Engine::PostgreSQL, "reportsbench"};
  static Database& db = Seeded(pg.Params());
  return db;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs `report` on `db` and the shell on the statements it sent, taking turns.
void Compare(benchmark::State& state, Database& db, const std::function<void(vcl::Connection&)>& report) {
  QStringList statements;
  SetStatementRecorder([&](const QString& sql, const vcl::Params& p) { statements << Inline(sql, p); });
  report(db.conn);
  SetStatementRecorder({});
  const QString script = statements.join(";\n") + ";";
  std::vector<double> ours, shell, ratio;
  for (auto _ : state) {
    for (int r = 0; r < kRepetitions; ++r) {
      ours.push_back(Seconds([&] { report(db.conn); }));
      shell.push_back(Seconds([&] { vcl::testing::RunInShell(db.params, script); }));
      ratio.push_back(ours.back() / shell.back());
    }
  }
  state.counters["program_s"] = Median(ours);
  state.counters["shell_s"] = Median(shell);
  state.counters["program_vs_shell"] = Median(ratio);
  state.counters["statements"] = statements.size();
}

void BusinessReport(vcl::Connection& c) { benchmark::DoNotOptimize(ComputeBusinessReport(c, kFrom, kTo, {})); }
void ManagerQuery(vcl::Connection& c) { benchmark::DoNotOptimize(ComputeManagerQuery(c, kFrom, kTo, {})); }
void Ledger(vcl::Connection& c) { benchmark::DoNotOptimize(BuildCashLedger(c, kFrom, kTo).lines.size()); }
void Rankings(vcl::Connection& c) {
  PartsRankingFilter parts;
  parts.from = kFrom, parts.to = kTo;
  for (const ListStatement& s : {PartsRankingSearch(parts, {}), CustomerRankingSearch(kFrom, kTo, {})}) {
    const QString sql = s.sql + " " + s.order;
    RecordStatement(sql, s.params);
    vcl::Query q(c);
    q.SetSQL(sql).Bind(s.params).Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void BM_BusinessReport(benchmark::State& s) { Compare(s, Sqlite(), BusinessReport); }
void BM_ManagerQuery(benchmark::State& s) { Compare(s, Sqlite(), ManagerQuery); }
void BM_CashLedger(benchmark::State& s) { Compare(s, Sqlite(), Ledger); }
void BM_Rankings(benchmark::State& s) { Compare(s, Sqlite(), Rankings); }
void BM_BusinessReport_PostgreSQL(benchmark::State& s) { Compare(s, Postgres(), BusinessReport); }
void BM_ManagerQuery_PostgreSQL(benchmark::State& s) { Compare(s, Postgres(), ManagerQuery); }
void BM_CashLedger_PostgreSQL(benchmark::State& s) { Compare(s, Postgres(), Ledger); }
void BM_Rankings_PostgreSQL(benchmark::State& s) { Compare(s, Postgres(), Rankings); }

}  // namespace

BENCHMARK(BM_BusinessReport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManagerQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CashLedger)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Rankings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BusinessReport_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManagerQuery_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CashLedger_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Rankings_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Database* d : g_opened) d->conn.Close();
  return 0;
}
