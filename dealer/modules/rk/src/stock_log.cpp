#include "dealer/rk/stock_log.h"

#include <QStringList>

#include "dealer/function_unit.h"

namespace dealer::rk {

namespace {

// Columns every entry copies; a change also copies the four further prices.
const QStringList& CopiedColumns() {
  static const QStringList columns = {"pjbm", "pjmc", "pjmc_jm", "pjmc_wbjm", "ycbm",  "hhm",   "pjfl",
                                      "cx",   "tycx", "cd",      "dw",        "rksl",  "rksl_tm", "jhdj",
                                      "lsdj", "lsdj1", "lsdj2",  "lsdj3",     "lsdj4", "ck",    "hw",
                                      "kcsx", "kcxx", "car_name"};
  return columns;
}

QString Where(const LogFilter& f, vcl::Params& p) {
  QStringList where{"cz_bs = :l_kind"};
  p.Set("l_kind", f.kind);
  AppendStockConditions(f.panel, false, where, p);
  if (!f.operatorName.isEmpty()) {
    where << (f.panel.exact ? "cz_name = :l_name" : "cz_name like :l_name escape '\\'");
    p.Set("l_name", f.panel.exact ? f.operatorName : "%" + LikeEscape(f.operatorName) + "%");
  }
  const bool from = !f.from.isEmpty(), to = !f.to.isEmpty();
  if (from && to) where << "cz_date >= :l_from and cz_date <= :l_to";
  if (from && !to) where << "cz_date = :l_from";
  if (!from && to) where << "cz_date <= :l_to";
  if (from) p.Set("l_from", f.from);
  if (to) p.Set("l_to", f.to);
  return " where " + where.join(" and ");
}

}  // namespace

int LogStockRow(vcl::Connection& conn, qlonglong stockId, LogEntry entry, const QString& operName,
                const QString& now) {
  QStringList columns = CopiedColumns();
  if (entry != LogEntry::Deleted) columns << "pfdj" << "dbdj" << "ycdj" << "wbdj";
  const QString list = columns.join(", ");
  const QString yjl = entry == LogEntry::BeforeChange ? "'√'" : "null";
  return conn.Exec("insert into Stock_log (cz_bs, cz_yjl, cz_name, cz_date, cz_time, " + list +
                       ") select :kind, " + yjl + ", :name, :day, :now, " + list + " from Stock where id = :id",
                   {{"kind", entry == LogEntry::Deleted ? "删除" : "修改"},
                    {"name", operName},
                    {"day", now.left(10)},
                    {"now", now},
                    {"id", stockId}});
}

BoundStatement BuildLogSearch(const LogFilter& f) {
  BoundStatement s;
  s.sql = "select * from Stock_log" + Where(f, s.params);
  return s;
}

int DeleteLogEntry(vcl::Connection& conn, qlonglong logId) {
  return conn.Exec("delete from Stock_log where id = :id", {{"id", logId}});
}

int DeleteLogSearch(vcl::Connection& conn, const LogFilter& f) {
  vcl::Params p;
  const QString where = Where(f, p);
  return conn.Exec("delete from Stock_log" + where, p);
}

}  // namespace dealer::rk
