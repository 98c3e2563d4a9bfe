/*
 * Works out what each partner owes or is owed per month in the Sales, Payables and Repair ledgers,
 * and stores the closing amounts as the next month's opening. PerPartner holds the arithmetic:
 * BuildSummaryQuery wraps it with the list filters, while CarryForward inserts its result into the
 * ledger's balance table. Months travel as "yyyy-MM" text, and PreviousMonth links a month to the
 * balance rows it starts from. Reads and deletes of balance rows go through OwnBalanceRows, so
 * that they agree on which rows count.
 */
#include "dealer/cwgl/summary.h"

#include <QDate>
#include <QDateTime>

#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "vcl/dialect.h"

namespace dealer::cwgl {

// Parses the first day of the month and steps back one month, so "2024-01" gives "2023-12". Text
// that does not form a date gives a null string.
QString PreviousMonth(const QString& month) {
  const QDate d = QDate::fromString(month + "-01", "yyyy-MM-dd");
  return d.isValid() ? d.addMonths(-1).toString("yyyy-MM") : QString();
}

namespace {

// The partner source: one row per partner name.
QString Source(Ledger ledger) {
  // Repair customers are grouped by khmc so that a name held on several rows is listed once; the
  // joins in PerPartner would otherwise repeat its full sums on every row. That source has no
  // khmc_wbjm column, which is why the Repair branches below leave it out.
  switch (ledger) {
    case Ledger::Sales: return "select khmc, khmc_jm, khmc_wbjm from Customer where Del = '0'";
    case Ledger::Payables: return "select khmc, khmc_jm, khmc_wbjm from Supplier where Del = '0'";
    case Ledger::Repair: return "select khmc, max(khmc_jm) as khmc_jm from RepairCustomer group by khmc";
  }
  return {};
}

// The bill number prefixes a ledger's summary counts (the opening prefix among them).
QStringList Prefixes(Ledger ledger) {
  const ParamValues& p = Params();
  // A blank parameter falls back to the built-in code: an empty PrefixXS counts "XS", a configured
  // "AB" replaces it.
  auto or_ = [](const QString& set, const char* fallback) { return set.isEmpty() ? QString(fallback) : set; };
  switch (ledger) {
    case Ledger::Sales: return {or_(p.PrefixXS, "XS"), or_(p.PrefixXT, "XT"), or_(p.PrefixDB, "DB"), or_(p.PrefixXJ, "XJ")};
    case Ledger::Payables: return {or_(p.PrefixRK, "RK"), or_(p.PrefixRT, "RT"), or_(p.PrefixRD, "RD"), or_(p.PrefixRJ, "RJ")};
    case Ledger::Repair: return {or_(p.PrefixWX, "WX"), or_(p.PrefixWJ, "WJ")};
  }
  return {};
}

// Per partner: the month's bills (ysje), settlements (ssje) and the previous month's
// carry-forward (syjy), each as a grouped sub-select joined to the partner source.
QString PerPartner(Ledger ledger, bool monthly, vcl::Params& p) {
  // The caller must run the returned text with the same p, because the prefix patterns are bound
  // there as pre0, pre1 and so on. When monthly is set, the caller also has to bind m and prev.
  const LedgerInfo& info = Info(ledger);
  const QString amount = ledger == Ledger::Repair ? "W_yfje" : "C_yfje";
  QStringList likes;
  const QStringList prefixes = Prefixes(ledger);
  for (int i = 0; i < prefixes.size(); ++i) {
    likes << "car_code like :pre" + QString::number(i) + " escape '\\'";
    p.Set("pre" + QString::number(i), forms::ContainsPattern(prefixes[i]));
  }
  const QString pc = info.party;
  // Each amount is summed per partner before the join. Joining the raw rows would multiply them:
  // three bills and two settlements would meet as six rows.
  const QString bills = "select " + pc + " as p, sum(" + amount + ") as v from " + info.billTable +
                        " where car_bs = '2' and (" + likes.join(" or ") + ")" +
                        (monthly ? " and substr(" + info.dateCol + ", 1, 7) = :m" : "") + " group by " + pc;
  const QString heads = "select " + pc + " as p, sum(" + kSettledDebtSql + ") as v from " + info.headTable +
                        (monthly ? " where substr(jkrq, 1, 7) = :m" : "") + " group by " + pc;
  const QString carried = "select " + pc + " as p, sum(je) as v from " + info.balanceTable + " where " +
                          OwnBalanceRows(ledger) + (monthly ? " and rq = :prev" : "") + " group by " + pc;
  // A partner without bills, settlements or an opening row gets null from the left joins, and one
  // null would turn the whole closing amount into null.
  const QString syjy = "coalesce(b.v, 0)", ysje = "coalesce(y.v, 0)", ssje = "coalesce(h.v, 0)";
  // Closing is billed plus opening minus settled: opening 100, billed 50 and settled 30 give sqje
  // 120. The sum is rounded as a whole, not built from the rounded columns. Names that occur in
  // bills but not in Source do not appear.
  return "select s.khmc as khmc, " + vcl::Dialect::RoundDecimal(syjy) + " as syjy, " +
         vcl::Dialect::RoundDecimal(ysje) + " as ysje, " + vcl::Dialect::RoundDecimal(ssje) + " as ssje, " +
         vcl::Dialect::RoundDecimal(ysje + " + " + syjy + " - " + ssje) + " as sqje, s.khmc_jm as khmc_jm" +
         (ledger == Ledger::Repair ? QString() : ", s.khmc_wbjm as khmc_wbjm") + " from (" + Source(ledger) +
         ") s left join (" + bills + ") y on y.p = s.khmc left join (" + heads + ") h on h.p = s.khmc left join (" +
         carried + ") b on b.p = s.khmc";
}

QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

}  // namespace

// The Sales balance table is narrowed to rows with an empty updm_khid. The other ledgers get a
// condition that is true for every row, so callers can append it after "where" or "and" without a
// special case.
QString OwnBalanceRows(Ledger ledger) { return ledger == Ledger::Sales ? "updm_khid = ''" : "1 = 1"; }

SummarySql BuildSummaryQuery(Ledger ledger, const SummaryFilter& f) {
  SummarySql out;
  const bool monthly = !f.month.isEmpty();
  // Bound just when PerPartner writes the :m and :prev placeholders; an empty month leaves out
  // both the values and the conditions.
  if (monthly) out.params.Set("m", f.month).Set("prev", PreviousMonth(f.month));
  QStringList where;
  QStringList nameCols{"khmc", "khmc_jm"};
  if (ledger != Ledger::Repair) nameCols << "khmc_wbjm";
  // An exact Repair search compares khmc alone. The other searches also take the code columns that
  // Source selects for the ledger.
  forms::AddMatch(where, out.params, ledger == Ledger::Repair && f.exact ? QStringList{"khmc"} : nameCols, f.name,
                 f.exact, "name");
  // The aliases can be tested here because PerPartner is wrapped as a sub-select. A partner billed
  // 80 and paid 80 in the month closes at 0 but stays listed, since ysje and ssje are not 0.
  if (f.hideIdle) where << "(ysje <> 0 or ssje <> 0 or sqje <> 0)";
  // No order is set: callers append their own "order by" to this text.
  out.sql = "select khmc, syjy, ysje, ssje, sqje from (" + PerPartner(ledger, monthly, out.params) + ") t" +
            (where.isEmpty() ? QString() : " where " + where.join(" and "));
  return out;
}

// Writes one balance row for each partner row of the source, zero balances included; the filters
// of the list play no part. The delete, the insert and the sel_jy marks share one transaction.
// Returns the result of the insert.
int CarryForward(vcl::Connection& conn, Ledger ledger, const CarryForwardInput& in) {
  const LedgerInfo& info = Info(ledger);
  vcl::Params p;
  p.Set("m", in.month).Set("prev", PreviousMonth(in.month));
  const QString perPartner = PerPartner(ledger, true, p);
  p.Set("jyrq", in.carryDate)
      .Set("no", in.operNo)
      .Set("name", in.operName)
      .Set("dept", in.operDept)
      .Set("date", in.operDate)
      .Set("time", Now());
  vcl::Transaction tx(conn);
  // Held to the end: a second station carrying forward waits and then replaces these rows.
  vcl::LockTableForWrite(conn, info.balanceTable);
  // Clearing the month first lets a repeat replace its rows instead of doubling them. The insert
  // below is not affected, as its opening amounts come from the rows of the previous month.
  conn.Exec("delete from " + info.balanceTable + " where rq = :m and " + OwnBalanceRows(ledger), {{"m", in.month}});
  // The closing sqje is stored as je under this month. Next month's summary reads it back as syjy:
  // 120 stored for 2024-04 opens 2024-05.
  const int rows = conn.Exec("insert into " + info.balanceTable + " (jyrq, rq, " + info.party +
                                 ", oper_no, oper_name, oper_dept, oper_date, oper_time, je) "
                                 "select :jyrq, :m, khmc, :no, :name, :dept, :date, :time, sqje from (" +
                                 perPartner + ") t order by khmc",
                             p);
  // These updates use no placeholder but :m, so they get a set of their own instead of the full
  // list bound for the insert.
  const vcl::Params month{{"m", in.month}};
  conn.Exec("update " + info.billTable + " set sel_jy = '1' where substr(" + info.dateCol + ", 1, 7) = :m", month);
  conn.Exec("update " + info.headTable + " set sel_jy = '1' where substr(jkrq, 1, 7) = :m", month);
  conn.Exec("update " + info.detailTable + " set sel_jy = '1' where substr(rq, 1, 7) = :m", month);
  tx.Commit();
  return rows;
}

// The text maximum is also the latest month because "yyyy-MM" sorts by date. With no balance rows
// the result is null and the string empty, which the summary window takes as nothing to undo.
QString LastCarriedMonth(vcl::Connection& conn, Ledger ledger) {
  const LedgerInfo& info = Info(ledger);
  return conn.Scalar("select max(rq) from " + info.balanceTable + " where " + OwnBalanceRows(ledger)).toString();
}

// Takes the same table lock as CarryForward, so an undo and a carry-forward of the ledger cannot
// interleave.
int UndoCarryForward(vcl::Connection& conn, Ledger ledger, const QString& month) {
  const LedgerInfo& info = Info(ledger);
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, info.balanceTable);
  const int rows = conn.Exec("delete from " + info.balanceTable + " where rq = :m and " + OwnBalanceRows(ledger),
                             {{"m", month}});
  tx.Commit();
  return rows;
}

bool MonthCarried(vcl::Connection& conn, Ledger ledger, const QString& month) {
  const LedgerInfo& info = Info(ledger);
  return conn.Scalar("select count(*) from " + info.balanceTable + " where rq = :m and " + OwnBalanceRows(ledger),
                     {{"m", month}})
             .toInt() > 0;
}

}  // namespace dealer::cwgl
