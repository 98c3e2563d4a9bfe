// Two costs of car beauty, each beside the engine's own shell doing the same work:
// - a checkout of a bill with 20 services (5 of them counted cards sold), 10 counted-card uses
//   and 20 products, against the sqlite3 shell / psql running the checkout's statements (with
//   their values written in) in one transaction;
// - one search of the stock picker among 200,000 stock rows (statement, rows read, grid
//   reloaded), against the shells running the same statement.
// Compare the pairs' times.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "dealer/data_module.h"
#include "dealer/fw/beauty.h"
#include "dealer/fw/forms.h"
#include "dealer/params.h"
#include "dealer/schema.h"
#include "dealer/session.h"
#include "dealer/stock_flags.h"
#include "vcl/dialect.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/shell.h"

namespace {

using namespace dealer;

// Times the checkout of a beauty bill and a stock search in the program, and the same SQL run by
// the engine's command-line shell. Each benchmark builds its own database through Fixture, seeds
// it, and times only the work under comparison. For a checkout, NewBill prepares a fresh open bill
// outside the timing; then either Checkout runs on Input, or ShellScript's text goes to the shell.
// Both sides therefore have to describe the same bill: a change to these counts or to the seeded
// prices also needs the sums written into ShellScript changed.
constexpr int kServices = 20, kCardSales = 5, kUses = 10, kProducts = 20;
constexpr int kStockRows = 200000;

// Creates the account set and then the member, services, counted cards and products that all bills
// share. Balances, card uses and stock are far larger than the runs consume (a checkout takes 100
// of the stored 100,000,000), so a later checkout is not refused for lack of them.
void Seed(vcl::Connection& conn) {
  schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  schema::CreateAccountSet(conn, o, "*qx1@");
  // No login takes place here, so the process-wide parameters and the operator are set by hand.
  MutableParams().HostId = "1";
  MutableParams().BillPeriod = "20110105";
  MutableParams().cs_dz_sswr = "2";
  MutableLogin().CurOperName = "admin";
  vcl::Transaction t(conn);
  conn.Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A1', 100000000)");
  for (int i = 1; i <= kServices; ++i)
    conn.Exec("insert into ServiceItems (up_dm, xmbm, xmmc, je) values (:c, :c, :n, 30)",
              {{"c", "S" + QString::number(i)}, {"n", "项目" + QString::number(i)}});
  // Cards Z1 to Z10, all belonging to the member Z7. The card that is also called Z7 sits in
  // another table and has nothing to do with the member's code.
  for (int i = 1; i <= kUses; ++i)
    conn.Exec("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, czcs, zcs, sycs) values "
              "(:i, :c, 'Z7', 'S1', 1000000, 1000000, 1000000)",
              {{"i", i}, {"c", "Z" + QString::number(i)}});
  for (int i = 1; i <= kProducts; ++i)
    conn.Exec("insert into Stock (pjbm, pjmc, rksl, jhdj, lsdj) values (:c, :c, 100000000, 5, 10)",
              {{"c", "P" + QString::number(i)}});
  t.Commit();
}

// A new open bill with its lines, as the bill form leaves it before the checkout.
QString NewBill(vcl::Connection& conn) {
  const QString bill = fw::OpenBeautyBill(conn, {.memberCode = "Z7", .date = "2011-01-05", .plate = "粤A1"});
  vcl::Transaction t(conn);
  // The first 5 of the 20 services carry sel_bk '1' and are sold as counted cards; the other 15
  // are plain services.
  for (int i = 1; i <= kServices; ++i)
    conn.Exec("insert into SalesServiceItem (car_code, updm_khid, updm_xmid, rq, xssl, xsdj, xsje, sel_bk, czcs, zcs) "
              "values (:b, 'Z7', :x, '2011-01-05', 1, 30, 30, :bk, 10, 10)",
              {{"b", bill}, {"x", "S" + QString::number(i)}, {"bk", i <= kCardSales ? "1" : "0"}});
  // One use of each seeded card: updm_stockid holds the card's up_dm, by which the checkout finds
  // the card again.
  for (int i = 1; i <= kUses; ++i)
    conn.Exec("insert into SalesServiceCustomer (car_code, updm_khid, updm_xmid, updm_stockid, xssl) values "
              "(:b, 'Z7', 'S1', :s, 1)",
              {{"b", bill}, {"s", "Z" + QString::number(i)}});
  // Takes all 20 seeded products, one piece each. car_glid keeps the id of the stock row, which
  // the checkout needs to reduce the right stock.
  conn.Exec("insert into SalesList (car_glid, car_code, car_bs, pjbm, pjmc, xssl, xsdj, kddj, jhdj) "
            "select id, :b, '1', pjbm, pjmc, 1, lsdj, lsdj, jhdj from Stock where pjbm like 'P%'",
            {{"b", bill}});
  // Committed before returning, because the shell reads the bill over a connection of its own.
  t.Commit();
  return bill;
}

// The total is 30 * 20 + 10 * 20 = 800, paid as 700 cash and 100 from the stored value. One point
// for each 10 paid gives the 80 points that ShellScript writes.
fw::CheckoutInput Input(const QString& bill) {
  fw::CheckoutInput in;
  in.billCode = bill;
  in.cardNo = "8001";
  in.memberCode = "Z7";
  in.date = "2011-01-05";
  in.plate = "粤A1";
  in.rateText = "1";
  in.gross = in.discounted = in.due = Decimal(30 * kServices + 10 * kProducts);
  in.hasUses = kUses > 0;
  in.pay[fw::kCash] = in.due - 100;
  in.pay[fw::kStoredValue] = 100;
  in.jfJe = 10;
  in.jfJf = 1;
  return in;
}

// The checkout's statements for `bill`, values written in, in one transaction: the reads of
// its checks and every write, as Checkout sends them.
QString ShellScript(vcl::Connection& conn, const QString& bill) {
  const bool pg = conn.engine() == vcl::Engine::PostgreSQL;
  const QString b = "'" + bill + "'";
  QStringList s{"begin"};
  // PostgreSQL locks the bill's row for the rest of the transaction; SQLite has no such clause.
  s << "select C_jf, C_syjf, car_bs from Sales where car_code = " + b + (pg ? " for update" : "");
  // The common start of two statements: each line's amount falls into one of two sums, depending
  // on sel_bdz. The second statement adds further columns before its "from".
  const QString split = "select coalesce(sum(case when sel_bdz = '1' then 0 else xsje end), 0), "
                        "coalesce(sum(case when sel_bdz = '1' then xsje else 0 end), 0)";
  s << split + " from SalesServiceItem where car_code = " + b + " and car_bs = '0'";
  s << split + ", coalesce(sum(xsje), 0), coalesce(sum(jhje), 0) from SalesList where car_code = " + b;
  s << "select count(*) from SalesServiceCustomer where car_code = " + b + " and car_bs = '0' and Del = '0'";
  s << "select updm_stockid, sum(xssl), min(xmmc), min(czcs), min(taocan_mc) from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 where "
       "car_code = " + b + " and car_bs = '0' and Del = '0' group by updm_stockid order by min(id)";
  // Two reads for each card: its newest record, then the uses of it that stand on other bills not
  // yet completed. This bill is left out of the second, as its own uses are counted separately.
  for (int i = 1; i <= kUses; ++i) {
    const QString c = "'Z" + QString::number(i) + "'";
    s << "select s.id, s.sycs, s.sel_qx, s.yxrq from CustomerMember_ServiceList s left join ServiceItems i on "
         "i.up_dm = s.updm_xmid where s.up_dm = " + c + " and s.Del = '0' order by s.id desc limit 1";
    s << "select coalesce(sum(u.xssl), 0) from SalesServiceCustomer u join Sales h on h.car_code = u.car_code where "
         "u.updm_stockid = " + c + " and u.car_bs = '0' and u.Del = '0' and h.car_bs <> '2' and u.car_code <> " + b;
  }
  s << "select GuestId, yck from CustomerMember where kh = '8001' order by GuestId desc limit 1";
  // The product lines give 20 * 10 = 200 in sales and 20 * 5 = 100 in cost. The condition on
  // car_bs keeps a completed bill from being completed again.
  s << "update Sales set need_send = '0', need_send2 = '0', sel_jk = '1', car_bs = '2', C_xsje = 200, C_jhje = 100, "
       "khmc = '粤A1', card_dzkh = '8001', M_kh = '8001', C_zl = 1, C_yh = 0, C_jkje = 800, C_jf = 80, "
       "B_rmb = 700, B_czjk = 100, C_yfje = 800, C_zhje = 800 where car_code = " + b + " and car_bs <> '2'";
  s << "update CustomerMember set jf = " + vcl::Dialect::RoundDecimal("jf + 80") + ", kyjf = " +
           vcl::Dialect::RoundDecimal("kyjf + 80") + " where kh = '8001'";
  // Has to come before the lines are set to state '2' below, since both subqueries take only lines
  // not in that state; afterwards no stock would be reduced.
  s << "update Stock set rksl = " +
           vcl::Dialect::RoundDecimal("rksl - (select sum(l.xssl) from SalesList l where l.car_glid = Stock.id and "
                                      "l.car_code = " + b + " and l.car_bs <> '2')") +
           " where " + KeptStockSql() + " and id in (select car_glid from SalesList where car_code = " + b +
           " and car_bs <> '2')";
  s << "update SalesList set sxsl = xssl, car_bs = '2' where car_code = " + b;
  s << "select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 where car_code = " + b + " and car_bs = '0' and sel_bk = '1' order by id";
  // Only one writer at a time may pass from here to the commit, so two cannot read the same
  // highest code_id. PostgreSQL does this with a table lock that conflicts with itself; on SQLite
  // an update that matches no row is enough to need the write lock.
  s << (pg ? "lock table CustomerMember_ServiceList in share row exclusive mode"
           : "update CustomerMember_ServiceList set code_id = code_id where 1 = 0");
  s << "select coalesce(max(code_id), 0) from CustomerMember_ServiceList";
  // Gives each bill a number range of its own. A bill ending in 0003 gives 10 + 1000 + 300 = 1310,
  // and the card's index is appended as text: 13101 to 13105.
  const QString base = QString::number(kUses + 1000 + 100 * QString(bill).right(4).toInt());
  for (int i = 1; i <= kCardSales; ++i)
    s << "insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, car_code, rq, czcs, zcs, sycs, "
         "yycs, sel_qx, sel_old, xmdj, xmje, oper_name, oper_time) values (" + base + QString::number(i) + ", 'ZS" +
             bill + QString::number(i) + "', 'Z7', 'S" + QString::number(i) + "', " + b +
             ", '2011-01-05', 10, 10, 10, 0, '0', '0', 30, 30, 'admin', '2011-01-05 10:00:00')";
  s << "select id, updm_stockid, xssl from SalesServiceCustomer where car_code = " + b +
           " and car_bs = '0' and Del = '0' order by id";
  // The condition on sycs lets a use be taken only from a card that still has one left.
  for (int i = 1; i <= kUses; ++i)
    s << "update CustomerMember_ServiceList set yycs = yycs + 1, sycs = sycs - 1 where up_dm = 'Z" + QString::number(i) +
             "' and sycs >= 1";
  // After the uses have been read and taken off the cards, because that read looks for lines still
  // in state '0'.
  s << "update SalesServiceCustomer set car_bs = '2' where car_code = " + b + " and car_bs = '0' and Del = '0'";
  s << "select yck from CustomerMember where kh = '8001'";
  // The condition on yck keeps the stored value from going below zero.
  s << "update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - 100") + " where kh = '8001' and yck >= 100";
  s << "update Sales set C_scye = 100, C_bcye = 0 where car_code = " + b;
  s << (pg ? "lock table Sales_Bill_History in share row exclusive mode"
           : "update Sales_Bill_History set code_id = code_id where 1 = 0");
  s << "select coalesce(max(code_id), 0) from Sales_Bill_History";
  s << "insert into Sales_Bill_History (code_id, up_dm, updm_khid, rq, ywy, car_code, sel_old, B_rmb, B_czjk, oper_name, "
       "oper_time) values (1, 'ZP" + bill + "', 'Z7', '2011-01-05', 'admin', " + b + ", '0', 700, 100, 'admin', '2011-01-05 10:00:00')";
  s << "commit";
  // Every statement ends with a semicolon, the last one included, as the shells need it to run
  // them.
  return s.join(";\n") + ";\n";
}

// Ties the data module's connection to a temporary database. The destructor's body runs before the
// member db is destroyed, so the data module goes first and the database after it.
struct Fixture {
  explicit Fixture(vcl::Engine e, const char* name) : db(e, name) { Data().Conn.Open(db.Params()); }
  ~Fixture() { DestroyData(); }
  vcl::testing::TestDatabase db;
};

// A bill can be completed once, so each round gets a new one while the clock is stopped.
void CheckoutBench(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine, "beautycheckout");
  Seed(Data().Conn);
  for (auto _ : state) {
    state.PauseTiming();
    const QString bill = NewBill(Data().Conn);
    const fw::CheckoutInput in = Input(bill);
    state.ResumeTiming();
    // A refusal ends the benchmark with its message; otherwise the time of a refused checkout
    // would pass for that of a real one.
    if (fw::Refusal r = fw::Checkout(Data().Conn, in)) {
      state.SkipWithError(r.message.toStdString().c_str());
      break;
    }
  }
}

void CheckoutShell(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine, "beautycheckoutshell");
  Seed(Data().Conn);
  for (auto _ : state) {
    state.PauseTiming();
    // The script is built for the new bill while the clock is stopped, so only the shell's run is
    // timed.
    const QString script = ShellScript(Data().Conn, NewBill(Data().Conn));
    state.ResumeTiming();
    vcl::testing::RunInShell(f.db.Params(), script);
  }
}

// One statement generates all rows from a recursive counter, inside the engine. The values repeat
// through remainders: 50 car models, 20 origins, 5 stores and quantities from 0 to 29.
void SeedStock(vcl::Connection& conn) {
  schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction t(conn);
  // The remainder signs are followed by a space on purpose: QString::arg would take a percent sign
  // directly before a digit as a placeholder.
  conn.Exec(QString("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, dw, rksl, jhdj, lsdj, lsdj2) "
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select 'P' || i, '配件' || i, 'PJ' || i, '车型' || (i % 50), '产地' || (i % 20), '仓库' || (i % 5), "
                    "'个', i % 30, 5, 10, 9 from n")
                .arg(kStockRows));
  t.Commit();
}

const QString kName = "PJ1234";  // the name box: 11 rows of 200,000 match

// Builds the statement with the picker's own StockSearchSql and writes the values in as quoted
// text, since the shell gets no parameters. This is plain replacement, so it suits values without
// quotes and parameter names that do not begin another name.
QString LiteralStockSql() {
  fw::StockCriteria c;
  c.name = kName;
  vcl::Params p;
  QString sql = fw::StockSearchSql(c, &p);
  for (const auto& [name, value] : p.Named()) sql.replace(":" + name, "'" + value.toString() + "'");
  return sql;
}

// The form is declared after the fixture and so destroyed before it, while the data module still
// exists. The row count is reported so that a search that finds nothing shows up beside its time.
void PickerSearch(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine, "beautystock");
  SeedStock(Data().Conn);
  fw::StockPickerForm picker;
  picker.pjmc->setText(kName);
  int rows = 0;
  for (auto _ : state) {
    picker.Search();
    rows = picker.GridEh_kc->model()->rowCount();
  }
  state.counters["rows"] = rows;
}

void PickerShell(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine, "beautystockshell");
  SeedStock(Data().Conn);
  const QString sql = LiteralStockSql();
  for (auto _ : state) vcl::testing::RunInShell(f.db.Params(), sql);
}

// The registration macro takes functions with the state as their only argument, so each of these
// wrappers fixes one engine.
void BM_Checkout_SQLite(benchmark::State& s) { CheckoutBench(s, vcl::Engine::SQLite); }
void BM_Sqlite3ShellCheckoutStatements(benchmark::State& s) { CheckoutShell(s, vcl::Engine::SQLite); }
void BM_Checkout_PostgreSQL(benchmark::State& s) { CheckoutBench(s, vcl::Engine::PostgreSQL); }
void BM_PsqlCheckoutStatements(benchmark::State& s) { CheckoutShell(s, vcl::Engine::PostgreSQL); }
void BM_StockPickerSearch_SQLite(benchmark::State& s) { PickerSearch(s, vcl::Engine::SQLite); }
void BM_Sqlite3ShellStockSearch(benchmark::State& s) { PickerShell(s, vcl::Engine::SQLite); }
void BM_StockPickerSearch_PostgreSQL(benchmark::State& s) { PickerSearch(s, vcl::Engine::PostgreSQL); }
void BM_PsqlStockSearch(benchmark::State& s) { PickerShell(s, vcl::Engine::PostgreSQL); }

// Both sides of a pair run the same number of rounds. This matters for the checkouts, where each
// round adds a bill and the tables grow alike on both sides.
BENCHMARK(BM_Checkout_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Sqlite3ShellCheckoutStatements)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Checkout_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PsqlCheckoutStatements)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StockPickerSearch_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sqlite3ShellStockSearch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StockPickerSearch_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PsqlStockSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is created, which chooses the platform then. A platform given
  // from outside is kept; without one the forms run with no display.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // QApplication has already taken its own arguments out of argv; this call takes out the
  // benchmark's.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
