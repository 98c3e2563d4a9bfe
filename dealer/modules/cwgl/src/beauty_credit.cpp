/*
 * Works out what each member owes for beauty services and writes a month's closing balances as the
 * next month's opening. One query builder serves both uses: the window runs it with its filters,
 * and the carry-forward runs it without any. The carry-forward rows share Sale_M_History_Balance
 * with other balances, so the statements here touch only rows whose updm_khid is filled. The
 * opening of a month is read from the rows stored under the month before, so months depend on
 * being carried in order.
 */
#include "dealer/cwgl/beauty_credit.h"

#include <QDateTime>

#include "dealer/cwgl/summary.h"
#include "dealer/decimal.h"
#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "vcl/dialect.h"

namespace dealer::cwgl {

BeautyCreditSql BuildBeautyCreditQuery(const BeautyCreditFilter& f) {
  BeautyCreditSql out;
  vcl::Params& p = out.params;
  const bool monthly = !f.month.isEmpty();
  if (monthly) p.Set("m", f.month).Set("prev", PreviousMonth(f.month));
  p.Set("ls", forms::ContainsPattern("LS")).Set("cz", forms::ContainsPattern("CZ")).Set("xjd", forms::ContainsPattern("XJD"));
  const QString inMonth = monthly ? " and substr(rq, 1, 7) = :m" : "";
  // The three patterns are bound once and pick the bills by car_code; sel_old '0' rows add to the
  // debt, while sel_old '1' rows below take it off.
  const QString credit =
      "select updm_khid as k, sum(B_qdgz) as v from V_Sales_Bill_History_CustomerMember where sel_old = '0' and "
      "B_qdgz <> 0 and (car_code like :ls escape '\\' or car_code like :cz escape '\\' or car_code like :xjd escape "
      "'\\')" + inMonth + " group by updm_khid";
  auto collectedIn = [](const QString& when) {
    return "select updm_khid as k, sum(B_hj) as v from V_Sales_Bill_History_CustomerMember where sel_old = '1'" +
           when + " group by updm_khid";
  };
  const QString collected = collectedIn(inMonth);
  const QString carried = "select updm_khid as k, sum(je) as v from Sale_M_History_Balance where updm_khid <> ''" +
                          QString(monthly ? " and rq2 = :prev" : "") + " group by updm_khid";
  QStringList where{"c.Del = '0'", "c.khlb <> '分店'"};
  forms::AddMatch(where, p, {"c.khmc", "c.khmc_jm"}, f.name, f.exact, "name");
  forms::AddMatch(where, p, {"c.khlb"}, f.category, f.exact, "khlb");
  // A member without rows in a subquery gets null from the left join, and null would wipe out the
  // whole sum, so each part falls back to 0. Opening 100, month 50 and collected 30 give sqje 50 +
  // 100 - 30 = 120. hs_all ignores the month.
  const QString syjy = "coalesce(b.v, 0)", ysje = "coalesce(y.v, 0)", ssje = "coalesce(s.v, 0)";
  const QString list = "select c.up_dm as up_dm, c.khmc as khmc, c.kh as kh, c.khlb as khlb, " +
                       vcl::Dialect::RoundDecimal(syjy) + " as syjy, " + vcl::Dialect::RoundDecimal(ysje) +
                       " as ysje, " + vcl::Dialect::RoundDecimal(ssje) + " as ssje, " +
                       vcl::Dialect::RoundDecimal(ysje + " + " + syjy + " - " + ssje) +
                       " as sqje, " + vcl::Dialect::RoundDecimal("coalesce(h.v, 0)") + " as hs_all from CustomerMember c left join (" +
                       credit + ") y on y.k = c.up_dm left join (" + collected + ") s on s.k = c.up_dm left join (" +
                       carried + ") b on b.k = c.up_dm left join (" + collectedIn("") + ") h on h.k = c.up_dm where " +
                       where.join(" and ");
  // The select is wrapped because sqje is an alias, which the where clause of the same select
  // can't use.
  out.sql = "select * from (" + list + ") t" + (f.hideSettled ? " where sqje <> 0" : "");
  return out;
}

// Counts members' rows only; another ledger's rows for the same month don't make it carried.
bool BeautyMonthCarried(vcl::Connection& conn, const QString& month) {
  return conn.Scalar("select count(*) from Sale_M_History_Balance where updm_khid <> '' and rq2 = :m", {{"m", month}})
             .toInt() > 0;
}

int CarryBeautyCreditForward(vcl::Connection& conn, const BeautyCarryInput& in) {
  // Every member of the month, whatever the window's last search showed.
  const BeautyCreditSql all = BuildBeautyCreditQuery({in.month, "", "", false, false});
  vcl::Transaction tx(conn);
  // The lock comes before the delete and the max(code_id) read, so that two stations can't take
  // the same numbers.
  vcl::LockTableForWrite(conn, "Sale_M_History_Balance");
  // Replacing the month's rows leaves its source intact, since the query reads the previous
  // month's rows.
  conn.Exec("delete from Sale_M_History_Balance where updm_khid <> '' and rq2 = :m", {{"m", in.month}});
  qlonglong code = conn.Scalar("select coalesce(max(code_id), 0) from Sale_M_History_Balance").toLongLong();
  vcl::Query rows(conn);
  rows.SetSQL(all.sql + " order by khmc").Bind(all.params);
  rows.Open();
  const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  int written = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    ++code;
    // With a highest code_id of 41, the first row gets code_id 42 and up_dm "Z42". Members with a
    // zero balance get a row too.
    conn.Exec("insert into Sale_M_History_Balance (host_dept, host_id, code_id, up_dm, updm_khid, jyrq, rq, rq2, khmc, "
              "je, oper_no, oper_name, oper_dept, oper_date, oper_time) values (:hd, :hi, :code, :updm, :k, :day, :m, "
              ":m, :khmc, :je, :no, :name, :hd, :day, :now)",
              {{"hd", in.hostDept},  {"hi", in.hostId},  {"code", code}, {"updm", "Z" + QString::number(code)},
               {"k", rows.FieldByName("up_dm").AsString()}, {"day", in.day}, {"m", in.month},
               {"khmc", rows.FieldByName("khmc").AsString()}, {"je", Decimal::FromField(rows.FieldByName("sqje"))},
               {"no", in.operNo},    {"name", in.operName}, {"now", now}});
    ++written;
  }
  tx.Commit();
  return written;
}

}  // namespace dealer::cwgl
