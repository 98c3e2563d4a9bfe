// "经营报告": the figures' statements.
#include "dealer/tjbb/business_report.h"

#include <QDate>
#include <QStringList>

#include "dealer/cwgl/settlement.h"
#include "dealer/cwgl/summary.h"
#include "sums.h"

namespace dealer::tjbb {

namespace {

struct LedgerDef {
  const char *balance, *settlements, *bills, *amount, *dateCol;
  cwgl::Ledger ledger;
};

LedgerDef DefOf(OpenLedger l) {
  using cwgl::Ledger;
  switch (l) {
    case OpenLedger::SalesReceivable:
      return {"Sale_M_History_Balance", "Sale_M_History", "Sales", "C_yfje", "xsrq", Ledger::Sales};
    case OpenLedger::RepairReceivable:
      return {"Repair_M_History_Balance", "Repair_M_History", "Repair", "W_yfje", "wgrq", Ledger::Repair};
    case OpenLedger::Payable: break;
  }
  return {"Storage_M_History_Balance", "Storage_M_History", "Storage", "C_yfje", "rkrq", Ledger::Payables};
}

QStringList LedgerPrefixes(OpenLedger l, const BillPrefixes& x) {
  switch (l) {
    case OpenLedger::SalesReceivable: return {x.xs, x.xt, x.db, x.xj};
    case OpenLedger::RepairReceivable: return {x.wx, x.wj};
    case OpenLedger::Payable: break;
  }
  return {x.rk, x.rt, x.rd, x.rj};
}

}  // namespace

QString MoneyText(Decimal d) { return (d.IsNegative() ? "-￥" : "￥") + d.Abs().ToString(2); }

Decimal OpenBalance(vcl::Connection& c, OpenLedger ledger, const BillPrefixes& prefixes) {
  const LedgerDef def = DefOf(ledger);
  // The ledger's own month balances: the sales table also keeps the beauty members' credit.
  const QString own = cwgl::OwnBalanceRows(def.ledger);
  const QString last = QString("select max(rq) from %1 where %2").arg(def.balance, own);
  RecordStatement(last, {});
  const QString closed = c.Scalar(last).toString();
  vcl::Params bp;
  QStringList bills = {"car_bs = '2'", AnyPrefix(bp, "pre", LedgerPrefixes(ledger, prefixes))};
  QStringList settled;
  vcl::Params sp;
  Decimal opening;
  if (!closed.isEmpty()) {
    opening = Sums(c, {"je"}, def.balance, {"rq = :m", own}, {{"m", closed}}, {}, {}, {}).first();
    const QString open = QDate::fromString(closed + "-01", "yyyy-MM-dd").addMonths(1).toString("yyyy-MM");
    bills << QString("substr(%1, 1, 7) = :open").arg(def.dateCol);
    bp.Set("open", open);
    settled << "substr(jkrq, 1, 7) = :open";
    sp.Set("open", open);
  }
  const Decimal billed = Sums(c, {def.amount}, def.bills, bills, bp, {}, {}, {}).first();
  // What is still owed: a discount granted at a settlement takes debt off as the money does,
  // as in the summaries and the carry-forward that made the opening balance.
  const Decimal paid = Sums(c, {cwgl::kSettledDebtSql}, def.settlements, settled, sp, {}, {}, {}).first();
  return opening + billed - paid;
}

BusinessFigures ComputeBusinessReport(vcl::Connection& c, const QString& from, const QString& to,
                                      const BillPrefixes& x) {
  BusinessFigures f;
  {
    vcl::Params p;
    const QStringList w = {"car_bs = '2'", AnyPrefix(p, "pre", {x.xs, x.xt, x.db})};
    const auto s = Sums(c, {"C_xsje", "C_xsje - C_jhje"}, "Sales", w, p, "xsrq", from, to);
    f.xssr = s[0], f.xsml = s[1];
  }
  {
    vcl::Params p;
    const QStringList w = {"car_bs = '2'", AnyPrefix(p, "pre", {x.wx})};
    const auto s = Sums(c, {"W_yfje", "W_hjlr"}, "V_Repair", w, p, "wgrq", from, to);
    f.wxsr = s[0], f.wxml = s[1];
  }
  {
    vcl::Params p;
    const QStringList w = {"sel_jk = '1'", AnyPrefix(p, "pre", {x.ls})};
    f.mrsr = Sums(c, {"C_yfje"}, "Sales", w, p, "xsrq", from, to).first();
  }
  {
    vcl::Params p;
    const QStringList w = {"car_bs = '2'", AnyPrefix(p, "pre", {x.rk, x.rt, x.rd})};
    f.jhzc = Sums(c, {"C_pjje"}, "Storage", w, p, "rkrq", from, to).first();
  }
  const auto stock = Sums(c, {"rksl", "jhje"}, "Stock", {}, {}, {}, {}, {});
  f.kcsl = stock[0], f.kcze = stock[1];
  f.qmys = OpenBalance(c, OpenLedger::SalesReceivable, x);
  f.qmwxys = OpenBalance(c, OpenLedger::RepairReceivable, x);
  f.qmyf = OpenBalance(c, OpenLedger::Payable, x);
  return f;
}

}  // namespace dealer::tjbb
