/*
 * Writes opening balances into a ledger's bill table, where the prefix of car_code marks a row as
 * an opening entry. SaveOpeningEntry locks the table inside a transaction, checks the plate for
 * repairs, then updates the row by id or inserts one under the next free number. The prefix, the
 * highest number and the new row belong together: the number is only right while the lock is held.
 */
#include "dealer/cwgl/opening.h"

#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::cwgl {

// The list filters by this same prefix, so entries saved under one setting are not listed after
// the setting changes.
QString OpeningPrefix(Ledger ledger) {
  const ParamValues& p = Params();
  const QString set = ledger == Ledger::Sales ? p.PrefixXJ : ledger == Ledger::Payables ? p.PrefixRJ : p.PrefixWJ;
  if (!set.isEmpty()) return set;
  return ledger == Ledger::Sales ? "XJ" : ledger == Ledger::Payables ? "RJ" : "WJ";
}

// XJ with highest XJ000041 gives XJ000042, and an empty highest gives XJ000001. Six digits are a
// minimum: after 999999 comes 1000000, one digit longer.
QString NextOpeningCodeAfter(const QString& prefix, const QString& highest) {
  const qlonglong n = highest.isEmpty() ? 1 : highest.mid(prefix.size()).toLongLong() + 1;
  return prefix + QString::number(n).rightJustified(6, '0');
}

namespace {

QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

// The numerically greatest number of the prefix: longest first, then text order.
QString HighestOpeningCode(vcl::Connection& conn, const QString& table, const QString& prefix) {
  // Length goes first because text order alone would put XJ999999 above XJ1000000 and hand out a
  // used number. Comparing with substr keeps a % or _ in the prefix literal.
  return conn
      .Scalar("select car_code from " + table +
                  " where substr(car_code, 1, :n) = :p order by length(car_code) desc, car_code desc limit 1",
              {{"n", prefix.size()}, {"p", prefix}})
      .toString();
}

}  // namespace

OpeningSaved SaveOpeningEntry(vcl::Connection& conn, Ledger ledger, const OpeningEntry& e) {
  const LedgerInfo& info = Info(ledger);
  const QString prefix = OpeningPrefix(ledger);
  const bool rep = ledger == Ledger::Repair;
  OpeningSaved saved;
  vcl::Transaction tx(conn);
  // Taken before the plate check and the reading of the highest number, so that neither is
  // outdated when the row is written.
  vcl::LockTableForWrite(conn, info.billTable);
  // The entry's own id is left out, so saving an edit does not collide with itself.
  if (rep && conn.Scalar("select count(*) from Repair where substr(car_code, 1, :n) = :p and cphm = :plate and id <> :id",
                         {{"n", prefix.size()}, {"p", prefix}, {"plate", e.plate}, {"id", e.id}})
                     .toInt() > 0)
    throw DuplicatePlate("车牌号码：" + e.plate + "\r\r期初维修应收款己存在，请重新输入！");

  vcl::Params p{{"date", e.date},     {"jsfs", e.method},         {"ywy", e.salesman}, {"fpzl", e.invoice},
                {"bz", e.remark},     {"je", e.amount},           {"id", e.id},        {"oper", Login().CurOperName},
                {"time", Now()}};
  // SQL text, worked out against the paid column of the stored row: with 300 paid, an amount
  // changed from 1000 to 1200 leaves 900 owed.
  const QString owed = vcl::Dialect::RoundDecimal(":je - " + info.paidCol);
  if (e.id != 0) {
    // What was paid stays paid; the entry owes the rest of its new amount.
    QString set;
    if (ledger == Ledger::Sales)
      set = "xsrq = :date, C_xsje = :je, C_kdje = :je, C_yfje = :je, C_jkje = :je, C_sq = " + owed +
            ", C_ysf = 0, C_yh = 0";
    else if (ledger == Ledger::Payables)
      set = "rkrq = :date, C_pjje = :je, C_yfje = :je, C_qk = " + owed;
    else
      set = "wgrq = :date, jcrq = :date, W_clf = :je, W_clf_kd = :je, W_yfje = :je, W_sqje = " + owed;
    // An entry deleted at another station since the window read it is not written again.
    if (conn.Exec("update " + info.billTable + " set " + set +
                      ", jsfs = :jsfs, ywy = :ywy, fpzl = :fpzl, bz = :bz, oper_name = :oper, oper_time = :time "
                      "where id = :id",
                  p) == 0)
      return saved;
    saved.id = e.id;
  } else {
    // Only a new entry gets a number; an update leaves car_code, the party and its search codes as
    // they were first written.
    saved.code = NextOpeningCodeAfter(prefix, HighestOpeningCode(conn, info.billTable, prefix));
    p.Set("code", saved.code).Set("party", e.party).Set("jm", GetPinyinInitials(e.party));
    QString cols, vals;
    if (ledger == Ledger::Sales) {
      // Nothing is paid on a new entry, so the owed column takes the full amount. Names here and
      // placeholders in vals must keep the same order.
      cols = "khmc, khmc_jm, khmc_wbjm, sel_old, xsrq, C_xsje, C_kdje, C_yfje, C_jkje, C_sq, C_ysf, C_yh, C_sfje, C_ysje";
      vals = ":party, :jm, :wb, '1', :date, :je, :je, :je, :je, :je, 0, 0, 0, 0";
      p.Set("wb", GetWubiCode(conn, e.party));
    } else if (ledger == Ledger::Payables) {
      cols = "gys, gys_jm, gys_wbjm, sel_old, rkrq, C_pjje, C_yfje, C_qk";
      vals = ":party, :jm, :wb, '1', :date, :je, :je, :je";
      p.Set("wb", GetWubiCode(conn, e.party));
    } else {
      cols = "khmc, khmc_jm, cphm, cphm_jm, wgrq, jcrq, W_clf, W_clf_kd, W_yfje, W_sqje, W_sfje";
      vals = ":party, :jm, :plate, :pjm, :date, :date, :je, :je, :je, :je, 0";
      p.Set("plate", e.plate).Set("pjm", GetPinyinInitials(e.plate));
    }
    conn.Exec("insert into " + info.billTable + " (car_code, car_bs, " + cols +
                  ", jsfs, ywy, fpzl, bz, oper_name, oper_time) values (:code, '2', " + vals +
                  ", :jsfs, :ywy, :fpzl, :bz, :oper, :time)",
              p);
    saved.id = conn.LastInsertId();
  }
  // Reached only after a written row; the update that finds no row returns earlier without a
  // commit.
  tx.Commit();
  return saved;
}

}  // namespace dealer::cwgl
