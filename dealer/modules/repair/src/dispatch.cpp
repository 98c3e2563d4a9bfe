// Dispatch of labour lines and their commission rows.
#include "dealer/repair/dispatch.h"

#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// Assigns labour lines to workers or teams and keeps the commission rows in RepairItemList_Tcmx in
// step with the worker assignments. The worker functions change the line first, then delete its
// old commission rows and insert new ones, all in one transaction, so a repeated dispatch replaces
// rather than adds. The undo functions clear the worker and delete the rows in the same way. A
// false result means that no matching line was found and nothing was written.
const Decimal kHundred(100);

// Rounds to two decimals by way of text: 33.333 becomes "33.33" and then 33.33.
Decimal Cents(Decimal v) { return Decimal::ParseOr0(v.ToString(2)); }

// Here percent is stored as a whole percentage, 10 for ten percent, while StampWorker stores the
// same rate on the line as 0.1.
void AddCommission(vcl::Connection& conn, qlonglong lineId, const QString& code, const QString& name, Decimal percent,
                   Decimal base, Decimal commission, const DispatchStamp& s) {
  conn.Exec("insert into RepairItemList_Tcmx (itemid, car_code, tc_zxr, tc_tcbl, tc_tcje, tc_dgtcje, tc_name, tc_time) "
            "values (:i, :c, :n, :p, :b, :m, :u, :t)",
            {{"i", lineId}, {"c", code}, {"n", name}, {"p", percent}, {"b", base}, {"m", commission}, {"u", s.user},
             {"t", s.now}});
}

// The where text goes into the statement as it is, so it must be fixed text from this file that
// uses :k for the key. The result is the number of lines changed, which DispatchAll uses to detect
// an order without lines.
int StampWorker(vcl::Connection& conn, const QString& where, const QVariant& key, const Worker& w,
                const DispatchStamp& s) {
  return conn.Exec(
      "update RepairItemList set pg_code = :pg, zxr = :zxr, wxbz = :bz, nbgs_tc_bl = :bl, car_date = :d where " + where,
      {{"pg", s.slip}, {"zxr", w.name}, {"bz", w.team}, {"bl", w.percent / kHundred}, {"d", s.date}, {"k", key}});
}

// The line read under its row lock: a delete on another workstation waits for this step,
// or this step finds the line gone.
bool LockLine(vcl::Connection& conn, qlonglong lineId, vcl::Query& l) {
  l.SetSQL("select car_code, nbgs_zje from RepairItemList where id = :id" + conn.dialect().ForUpdate())
      .Bind("id", lineId)
      .Open();
  return !l.IsEmpty();
}

}  // namespace

// Takes no lock, so the answer can be out of date by the time a dispatch starts; DispatchLine and
// DispatchWorkers check again under the row lock.
bool LabourLineOnFile(vcl::Connection& conn, qlonglong lineId) {
  return conn.Scalar("select count(*) from RepairItemList where id = :id", {{"id", lineId}}).toInt() > 0;
}

bool OrderHasLabourLines(vcl::Connection& conn, const QString& code) {
  return conn.Scalar("select count(*) from RepairItemList where car_code = :c", {{"c", code}}).toInt() > 0;
}

bool DispatchLine(vcl::Connection& conn, qlonglong lineId, const Worker& w, const DispatchStamp& s) {
  vcl::Transaction t(conn);
  vcl::Query l(conn);
  // Also reads the order number and the amount that the commission below is worked out from.
  if (!LockLine(conn, lineId, l)) return false;
  StampWorker(conn, "id = :k", lineId, w, s);
  conn.Exec("delete from RepairItemList_Tcmx where itemid = :id", {{"id", lineId}});
  const Decimal base = Decimal::FromField(l.FieldByName("nbgs_zje"));
  // A line amount of 200 at 10 percent gives 10 / 100 * 200 = 20.
  AddCommission(conn, lineId, l.FieldByName("car_code").AsString(), w.name, w.percent, base, w.percent / kHundred * base,
                s);
  t.Commit();
  return true;
}

bool DispatchAll(vcl::Connection& conn, const QString& code, const Worker& w, const DispatchStamp& s) {
  vcl::Transaction t(conn);
  // The update locks the order's lines; with none left nothing is written.
  if (StampWorker(conn, "car_code = :k", code, w, s) == 0) return false;
  conn.Exec("delete from RepairItemList_Tcmx where car_code = :c", {{"c", code}});
  vcl::Query l(conn);
  // Each line gets a commission row of its own, based on its own amount and not on the order
  // total.
  l.SetSQL("select id, nbgs_zje from RepairItemList where car_code = :c order by id").Bind("c", code).Open();
  for (l.First(); !l.Eof(); l.Next()) {
    const Decimal base = Decimal::FromField(l.FieldByName("nbgs_zje"));
    AddCommission(conn, l.FieldByName("id").AsLargeInt(), code, w.name, w.percent, base, w.percent / kHundred * base, s);
  }
  t.Commit();
  return true;
}

// Clears worker, team and rate and removes the commission rows; the slip number and the date stay
// on the line.
bool UndoDispatch(vcl::Connection& conn, qlonglong lineId) {
  vcl::Transaction t(conn);
  if (conn.Exec("update RepairItemList set zxr = '', wxbz = '', nbgs_tc_bl = 0 where id = :id", {{"id", lineId}}) == 0)
    return false;
  conn.Exec("delete from RepairItemList_Tcmx where itemid = :id", {{"id", lineId}});
  t.Commit();
  return true;
}

bool UndoDispatchAll(vcl::Connection& conn, const QString& code) {
  vcl::Transaction t(conn);
  if (conn.Exec("update RepairItemList set zxr = '', wxbz = '', nbgs_tc_bl = 0 where car_code = :c", {{"c", code}}) ==
      0)
    return false;
  conn.Exec("delete from RepairItemList_Tcmx where car_code = :c", {{"c", code}});
  t.Commit();
  return true;
}

// Splits the base given by the caller evenly among several workers. Team and rate on the line are
// left alone, as the rate can differ from worker to worker and is kept in the commission rows.
bool DispatchWorkers(vcl::Connection& conn, qlonglong lineId, const QString& code, const QStringList& names,
                     Decimal base, const DispatchStamp& s) {
  // The empty check avoids a division by zero. A base of 100 for three names gives each a share of
  // 33.33.
  const Decimal share = names.isEmpty() ? Decimal(0) : Cents(base / Decimal(int(names.size())));
  vcl::Transaction t(conn);
  vcl::Query l(conn);
  if (!LockLine(conn, lineId, l)) return false;
  conn.Exec("update RepairItemList set pg_code = :pg, zxr = :zxr, car_date = :d where id = :id",
            {{"pg", s.slip}, {"zxr", names.join(",")}, {"d", s.date}, {"id", lineId}});
  conn.Exec("delete from RepairItemList_Tcmx where itemid = :id", {{"id", lineId}});
  for (const QString& name : names) {
    // If two workers share a name, the one with the lowest id supplies the rate.
    const QVariant percent = conn.Scalar(
        vcl::Dialect(conn.engine()).Limit("select tcbl from RepairMember where ryxm = :n order by id", 1), {{"n", name}});
    const Decimal p = Decimal::FromVariant(percent);
    // A share of 33.33 at 10 percent is 3.333, stored as 3.33.
    AddCommission(conn, lineId, code, name, p, share, Cents(p * share / kHundred), s);
  }
  t.Commit();
  return true;
}

// One update is enough here, since teams get no commission rows; several teams are stored in one
// field, joined by commas.
bool DispatchTeams(vcl::Connection& conn, qlonglong lineId, const QStringList& teams, const DispatchStamp& s) {
  return conn.Exec("update RepairItemList set pg_code = :pg, wxbz = :bz, car_date = :d where id = :id",
                   {{"pg", s.slip}, {"bz", teams.join(",")}, {"d", s.date}, {"id", lineId}}) > 0;
}

}  // namespace dealer::repair
