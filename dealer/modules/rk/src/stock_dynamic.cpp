#include "dealer/rk/stock_dynamic.h"

#include <QDate>

#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rk/receiving.h"

namespace dealer::rk {

namespace {

QString Prefix(const QString& set, const char* fallback) { return set.isEmpty() ? QString(fallback) : set; }

// The part columns of the match rule that the sums follow.
QString KeyCondition(const QString& matchRule) {
  QStringList terms;
  for (const QString& c : MatchKeyColumns(matchRule))
    if (c != "ck") terms << "b." + c + " = a." + c;
  return terms.isEmpty() ? QString("1 = 1") : terms.join(" and ");
}

// "car_code contains one of the prefixes", each bound.
QString Contains(const QStringList& prefixes, const QString& tag, vcl::Params& p) {
  QStringList any;
  for (int i = 0; i < prefixes.size(); ++i) {
    const QString name = tag + QString::number(i);
    any << "b.car_code like :" + name + " escape '\\'";
    p.Set(name, "%" + LikeEscape(prefixes[i]) + "%");
  }
  return "(" + any.join(" or ") + ")";
}

// The sum of two sums, empty when both are.
QString Either(const QString& x, const QString& y) {
  return "case when " + x + " is null and " + y + " is null then null else coalesce(" + x + ", 0) + coalesce(" + y +
         ", 0) end";
}

// `column` is qualified ("b.rkrq", "h.xsrq").
QString Month(const QString& column, bool byMonth, const char* param) {
  return byMonth ? " and substr(" + column + ", 1, 7) = :" + param : QString();
}

// The figures of the stock rows under `where` (with its values in s.params).
BoundStatement Figures(const QString& month, const QString& matchRule, const QString& where, BoundStatement s) {
  const ParamValues& p = Params();
  const bool byMonth = !month.isEmpty();
  if (byMonth) {
    s.params.Set("m", month);
    s.params.Set("pm", PreviousMonth(month));
  }
  const QString key = KeyCondition(matchRule);
  // `from` names the lines "b" (and a head joined to them "h").
  auto sum = [&](const QString& expr, const QString& from, const QString& cond) {
    return "(select sum(" + expr + ") from " + from + " where " + key + " and " + cond + ")";
  };
  // (car_code <> '' lets SQLite use the heads' partial unique index on the number.)
  const QString sales = "SalesList b join Sales h on h.car_code = b.car_code and h.car_code <> ''";
  const QString carried = byMonth ? "b.rq = :pm" : "1 = 1";
  // Receiving lines of live and archived bills: each a sum the part index can serve.
  auto received = [&](const QString& cond) {
    return Either(sum("b.rksl", "StorageList b join Storage h on h.car_code = b.car_code and h.car_code <> ''", cond),
                  sum("b.rksl", "StorageList_bak b join Storage_bak h on h.car_code = b.car_code and h.car_code <> ''", cond));
  };
  const QString jh = received("h.car_bs = '2' and " +
                              Contains({Prefix(p.PrefixRK, "RK"), Prefix(p.PrefixRT, "RT")}, "jh", s.params) +
                              Month("h.rkrq", byMonth, "m"));
  const QString fddr =
      received("h.car_bs = '2' and " + Contains({Prefix(p.PrefixRD, "RD")}, "dr", s.params) + Month("h.rkrq", byMonth, "m"));
  const QString fddc = sum("b.xssl", sales,
                           "b.car_bs = '2' and " + Contains({Prefix(p.PrefixDB, "DB")}, "dc", s.params) +
                               Month("h.xsrq", byMonth, "m"));
  // Sales and sales returns, and the repair orders' materials that are not gifts.
  const QString sold = sum("b.xssl", sales,
                           "b.car_bs = '2' and " + Contains({Prefix(p.PrefixXS, "XS"), Prefix(p.PrefixXT, "XT")}, "xs", s.params) +
                               Month("h.xsrq", byMonth, "m"));
  const QString repair = sum("b.xssl", "RepairSalesList b",
                             "b.car_bs = '2' and b.car_zs <> '1' and " +
                                 Contains({Prefix(p.PrefixWX, "WX")}, "wx", s.params) + Month("b.wgrq", byMonth, "m"));
  const QString dch = Either(sold, repair);
  const QString py = sum("b.sps - b.rksl", "Stocktaking b",
                         "b.car_bs = '2' and " + Contains({Prefix(p.PrefixPD, "PD")}, "pd", s.params) +
                             Month("b.pdrq", byMonth, "m"));
  const QString inner = "select distinct a.pjmc, a.pjbm, a.cx, a.cd, a.jhdj, " + sum("b.hj", "Stock_End b", carried) +
                        " as bbkc, " + jh + " as jh, " + fddr + " as fddr, " + fddc + " as fddc, " + dch + " as dch, " +
                        py + " as py, " + sum("b.hjje", "Stock_End b", carried) + " as hjje_sy from Stock a" + where;
  const QString net = "(coalesce(t.jh, 0) + coalesce(t.fddr, 0) - coalesce(t.dch, 0) - coalesce(t.fddc, 0) + "
                      "coalesce(t.py, 0))";
  s.sql = "select t.pjmc, t.pjbm, t.cx, t.cd, t.bbkc, t.jh, t.fddr, t.fddc, t.dch, t.py, coalesce(t.bbkc, 0) + " +
          net + " as hj, t.hjje_sy, " + net + " * t.jhdj as hjje_by, coalesce(t.hjje_sy, 0) + " + net +
          " * t.jhdj as hjje from (" + inner + ") t";
  return s;
}

}  // namespace

QString PreviousMonth(const QString& month) {
  const QDate d = QDate::fromString(month + "-01", "yyyy-MM-dd");
  return d.isValid() ? d.addMonths(-1).toString("yyyy-MM") : QString();
}

BoundStatement BuildDynamicTable(const DynamicFilter& f) {
  StockFilter panel;
  panel.pjbm = f.pjbm, panel.pjmc = f.pjmc, panel.cx = f.cx, panel.cd = f.cd, panel.exact = f.exact;
  BoundStatement s;
  QStringList where;
  AppendStockConditions(panel, false, where, s.params);
  if (f.isstop == "是") where << "isstop = '√'";
  if (f.isstop == "否") where << "(isstop = '' or isstop is null)";
  // The conditions name Stock's columns bare: in the outer where they can only be a's.
  return Figures(f.month, f.matchRule, where.isEmpty() ? QString() : " where " + where.join(" and "), s);
}

bool MonthCarried(vcl::Connection& conn, const QString& month) {
  return conn.Scalar("select 1 from Stock_End where rq = :m limit 1", {{"m", month}}).isValid();
}

int CarryForward(vcl::Connection& conn, const QString& month, const QString& matchRule, const CarryActor& actor) {
  BoundStatement s = Figures(month, matchRule, QString(), {});
  s.params.Set("jyrq", actor.jyrq);
  s.params.Set("rq", month);
  s.params.Set("dept", actor.dept);
  s.params.Set("no", actor.operNo);
  s.params.Set("name", actor.operName);
  s.params.Set("day", actor.date);
  s.params.Set("now", actor.now);
  vcl::Transaction tx(conn);
  // The month's rows are replaced under the table's write lock: two stations carrying the
  // month forward at once would each delete what was there and both insert their figures.
  vcl::LockTableForWrite(conn, "Stock_End");
  conn.Exec("delete from Stock_End where rq = :rq", {{"rq", month}});
  const int n = conn.Exec(
      "insert into Stock_End (jyrq, rq, pjbm, pjmc, cx, cd, bbkc, jh, fddr, fddc, dch, py, hj, hjje_sy, hjje_by, hjje, "
      "oper_dept, oper_no, oper_name, oper_date, oper_time) "
      "select :jyrq, :rq, f.pjbm, f.pjmc, f.cx, f.cd, f.bbkc, f.jh, f.fddr, f.fddc, f.dch, f.py, f.hj, f.hjje_sy, "
      "f.hjje_by, f.hjje, :dept, :no, :name, :day, :now from (" +
          s.sql + ") f",
      s.params);
  tx.Commit();
  return n;
}

}  // namespace dealer::rk
