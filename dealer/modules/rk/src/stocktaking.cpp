/*
 * Holds the database side of stocktaking: counts are first kept in Stock, in pdsl with the flag
 * pd_bs, and moved to Stocktaking when the count ends. SaveCounts() fills the two columns,
 * EndCount() writes the history lines, makes the counts the new stock and clears them, and
 * ClearCounts() drops them without a trace. In Stocktaking, car_bs tells a reserved number ('0')
 * from finished lines ('2'). The search functions only build statements with bound values for the
 * windows to run.
 */
#include "dealer/rk/stocktaking.h"

#include <optional>

#include "dealer/function_unit.h"

namespace dealer::rk {

namespace {

// The flag is needed beside pdsl because a part counted as zero and a part not counted both hold 0
// there. The statements that read, book or clear counts share this text and so agree on what is
// counted.
const char kCounted[] = "pd_bs = '1'";

Decimal Bound(const QString& text) {
  const auto d = Decimal::Parse(text);
  if (!d) throw StockFilterError("库存数量必须是数字");
  return *d;
}

}  // namespace

BoundStatement BuildCountSearch(const CountFilter& f) {
  BoundStatement s;
  QStringList where;
  auto bind = [&](const char* name, const QVariant& v) { s.params.Set(name, v); };
  if (!f.pjbm.isEmpty()) {
    where << "pjbm like :pjbm escape '\\'";
    bind("pjbm", "%" + LikeEscape(f.pjbm) + "%");
  }
  if (!f.pjmc.isEmpty()) {
    where << "(pjmc like :pjmc escape '\\' or lower(pjmc_jm) like :pjmc_jm escape '\\')";
    bind("pjmc", "%" + LikeEscape(f.pjmc) + "%");
    // The initials get their own parameter because they are compared in lower case: typing AB
    // binds %AB% for the name and %ab% for the initials.
    bind("pjmc_jm", "%" + LikeEscape(f.pjmc.toLower()) + "%");
  }
  // Model and warehouse are matched as patterns the way they are typed.
  if (!f.cx.isEmpty()) {
    where << "cx like :cx";
    bind("cx", f.cx);
  }
  if (!f.ck.isEmpty()) {
    where << "ck like :ck";
    bind("ck", f.ck);
  }
  if (f.countedOnly) where << kCounted;
  if (f.isstop == "是") where << "isstop = '√'";
  if (f.isstop == "否") where << "(isstop = '' or isstop is null)";
  if (!f.sl1.isEmpty()) {
    where << "rksl >= :sl1";
    bind("sl1", QVariant::fromValue(Bound(f.sl1)));
  }
  if (!f.sl2.isEmpty()) {
    where << "rksl <= :sl2";
    bind("sl2", QVariant::fromValue(Bound(f.sl2)));
  }
  switch (f.quantity) {
    case QuantityClass::All: break;
    case QuantityClass::Positive: where << "rksl > 0"; break;
    case QuantityClass::Zero: where << "rksl = 0"; break;
    case QuantityClass::Negative: where << "rksl < 0"; break;
  }
  // The case has no else, so an uncounted row gives null and an empty cell, while a part counted
  // as zero shows 0.
  s.sql = QString("select id, pjbm, pjmc, pjmc_jm, cx, cd, dw, rksl, case when ") + kCounted +
          " then pdsl end as pdsl, lsdj, jhdj, ck, hw, bz, isstop from Stock" +
          (where.isEmpty() ? QString() : " where " + where.join(" and "));
  return s;
}

// Stores typed counts and reports the rows that no longer exist. All texts are parsed before the
// transaction starts, so one bad entry throws with nothing written. A blank entry is valid and
// takes the count back.
CountsSaved SaveCounts(vcl::Connection& conn, const QVector<CountEntry>& entries) {
  QVector<std::optional<Decimal>> values;
  for (const CountEntry& e : entries) {
    const QString t = e.typed.trimmed();
    if (t.isEmpty()) {
      values << std::nullopt;
      continue;
    }
    const auto d = Decimal::Parse(t);
    if (!d) throw StockFilterError("实盘数必须是数字");
    values << d;
  }
  vcl::Transaction tx(conn);
  CountsSaved r;
  for (int i = 0; i < entries.size(); ++i) {
    // Typed 12.5 stores pdsl 12.5 with flag 1, typed 0 stores 0 with flag 1, and a blank stores 0
    // with an empty flag.
    const vcl::Params p = values[i] ? vcl::Params{{"id", entries[i].stockId}, {"v", QVariant::fromValue(*values[i])}}
                                    : vcl::Params{{"id", entries[i].stockId}, {"v", 0}};
    const int n =
        conn.Exec(QString("update Stock set pdsl = :v, pd_bs = '") + (values[i] ? "1" : "") + "' where id = :id", p);
    r.saved += n;
    // No row updated means the id is gone from Stock. The loop goes on, so the other counts are
    // still saved.
    if (n == 0) r.gone << entries[i].stockId;
  }
  tx.Commit();
  return r;
}

// Books every counted row of Stock, not just those in a window's list, and returns how many lines
// were written. A part with rksl 10 and pdsl 8 leaves a history line with rksl 10 and sps 8, and
// its stock becomes 8.
int EndCount(vcl::Connection& conn, const CountHead& head, const QString& userName) {
  vcl::Transaction tx(conn);
  // The lock comes first so that no other workstation changes quantities or counts between the
  // three statements, which have to see the same rows.
  vcl::LockTableForWrite(conn, "Stock");
  const int n = conn.Exec(
      QString("insert into Stocktaking (car_code, car_bs, pdrq, pdy, zg, zy, pjbm, pjmc, pjmc_jm, cx, cd, dw, rksl, "
              "sps, lsdj, jhdj, ck, hw, bz, car_name) "
              "select :code, '2', :pdrq, :pdy, :zg, :zy, pjbm, pjmc, pjmc_jm, cx, cd, dw, rksl, pdsl, lsdj, jhdj, "
              "ck, hw, bz, :user from Stock where ") +
          kCounted + " order by id",
      {{"code", head.car_code}, {"pdrq", head.pdrq}, {"pdy", head.pdy}, {"zg", head.zg}, {"zy", head.zy},
       {"user", userName}});
  if (n > 0) {
    // The order matters: the history line above needs the old rksl, this update needs pdsl, and
    // the last one clears the flag by which all three find their rows.
    conn.Exec(QString("update Stock set rksl = pdsl where ") + kCounted);
    conn.Exec(QString("update Stock set pdsl = 0, pd_bs = '' where ") + kCounted);
  }
  tx.Commit();
  return n;
}

int ClearCounts(vcl::Connection& conn) {
  return conn.Exec(QString("update Stock set pdsl = 0, pd_bs = '' where ") + kCounted);
}

// Removes only the placeholder row. Once a count has ended, its lines carry car_bs '2' under the
// same number and are left alone.
void DropCountReservation(vcl::Connection& conn, const QString& code) {
  conn.Exec("delete from Stocktaking where car_code = :c and car_bs = '0'", {{"c", code}});
}

BoundStatement CountLines(const QString& code) {
  return {"select * from Stocktaking where car_bs = '2' and car_code = :c", {{"c", code}}};
}

BoundStatement BuildCountHistorySearch(const CountHistoryFilter& f) {
  BoundStatement s;
  // The list starts with one condition, so the where below is never empty.
  QStringList where{"car_bs = '2'"};
  // Texts are patterns as typed (bound values: they change what matches, never the SQL).
  auto pattern = [&](const QString& value, const char* column) {
    if (value.isEmpty()) return;
    where << QString(column) + " like :" + column;
    s.params.Set(column, value);
  };
  pattern(f.car_code, "car_code");
  pattern(f.pdy, "pdy");
  if (!f.pjmc.isEmpty()) {
    where << "(pjmc like :pjmc or pjmc_jm like :pjmc_jm)";
    s.params.Set("pjmc", f.pjmc);
    // Initials match from the start while the name is matched as typed: ab finds initials
    // beginning with ab, but only a name that is ab itself.
    s.params.Set("pjmc_jm", f.pjmc + "%");
  }
  pattern(f.pjbm, "pjbm");
  AppendPeriod(f.period, "pdrq", where, s.params);
  s.sql = "select * from Stocktaking where " + where.join(" and ");
  return s;
}

// Deletes one line, not the whole count, and leaves Stock untouched. The result is 0 if the line
// was already gone.
int DeleteCountLine(vcl::Connection& conn, qlonglong id) {
  return conn.Exec("delete from Stocktaking where id = :i and car_bs = '2'", {{"i", id}});
}

}  // namespace dealer::rk
