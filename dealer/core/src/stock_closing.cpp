/*
 * Copies the whole Stock table into Stock_bak under a closing date, at most one closing per date,
 * and stores the opening and closing dates in ParameterPrice. Dates are written as yyyy-MM-dd
 * text, which the duplicate test compares for equality.
 */
#include "dealer/stock_closing.h"

#include "dealer/function_unit.h"

namespace dealer::closing {

namespace {
// The Stock columns a closing keeps, in Stock_bak under the same names.
const char kColumns[] =
    "pjbm, pjmc, pjmc_jm, ycbm, hhm, pjfl, cx, cx_jm, tycx, cd, ck, dw, rksl, pdsl, jhdj, ycdj, lsdj, pfdj, dbdj, "
    "wbdj, hw, kcsx, kcxx, bz, car_name";

QString Day(const QDate& d) { return d.toString("yyyy-MM-dd"); }
}  // namespace

QString LastClosingDate(vcl::Connection& conn) {
  // The latest closing is the one inserted last, not the one with the greatest date.
  return conn.Scalar("select jcrq from Stock_bak order by id desc limit 1").toString();
}

CloseResult CloseStock(vcl::Connection& conn, const QDate& date, const QString& previous, int* copied) {
  vcl::Transaction tx(conn);
  // The write lock first: two workstations closing at once cannot both pass the test.
  vcl::LockTableForWrite(conn, "Stock_bak");
  if (conn.Scalar("select id from Stock_bak where jcrq = :d limit 1", {{"d", Day(date)}}).isValid())
    return CloseResult::AlreadyClosed;
  // One column list serves both sides of the insert, so the columns pair up by position.
  const int n = conn.Exec(QStringLiteral("insert into Stock_bak (%1, jcrq, jcrq_sc) select %1, :d, :p from Stock")
                              .arg(QLatin1String(kColumns)),
                          {{"d", Day(date)}, {"p", previous}});
  tx.Commit();
  // Set only after the commit; AlreadyClosed leaves it untouched.
  if (copied) *copied = n;
  return CloseResult::Closed;
}

void SaveOpeningDate(vcl::Connection& conn, const QDate& date) {
  // Only the newest parameter row is changed.
  conn.Exec("update ParameterPrice set cqjzrq = :d where id = (select max(id) from ParameterPrice)",
            {{"d", Day(date)}});
}

void SaveClosingDate(vcl::Connection& conn, const QDate& date) {
  conn.Exec("update ParameterPrice set kcjcrq = :d, kcjcrq_bs = '1' where id = (select max(id) from ParameterPrice)",
            {{"d", Day(date)}});
}

}  // namespace dealer::closing
