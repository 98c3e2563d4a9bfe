// Saving handlers and member categories.
#include "dealer/jczl/staff.h"

#include <QDateTime>

#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialect.h"

namespace dealer::jczl {

namespace {

// Another row of `where` holding `column` = value (the row `editId` aside).
bool Taken(vcl::Connection& conn, const QString& table, const QString& where, vcl::Params p, const QString& column,
           const QString& value, std::optional<qlonglong> editId) {
  // Table, condition and column become part of the SQL text and must come from code, as they do in
  // the callers here; the value itself is bound. p is a copy, so the caller can use its set again
  // for the next check.
  QString sql = QStringLiteral("select id from %1 where %2 and %3 = :v").arg(table, where, column);
  p.Set("v", value);
  // When a row is edited it must not collide with itself, so saving it with an unchanged number or
  // name passes.
  if (editId) {
    sql += " and id <> :id";
    p.Set("id", *editId);
  }
  return conn.Scalar(conn.dialect().Limit(sql, 1), p).isValid();
}

// The clock is read once, so oper_date and oper_time cannot fall on different days around
// midnight.
vcl::Params Operator() {
  const QDateTime now = QDateTime::currentDateTime();
  return {{"oper_no", Login().CurOperNo},
          {"oper_name", Login().CurOperName},
          {"oper_dept", Login().CurDept},
          {"oper_date", now.toString("yyyy-MM-dd")},
          {"oper_time", now.toString("yyyy-MM-dd hh:mm:ss")},
          {"host_dept", Login().CurDept},
          {"host_id", Params().HostId}};
}

// Used by both updates. It leaves out host_dept and host_id, so an edited row keeps the values it
// got when it was inserted.
const QString kOperatorSet = QStringLiteral(
    "oper_no = :oper_no, oper_name = :oper_name, oper_dept = :oper_dept, oper_date = :oper_date, "
    "oper_time = :oper_time");

}  // namespace

// Returns the first refusal found and writes nothing in that case. Number and name must be unique
// within one lx; the same number may exist under another kind.
EntryRefusal SaveStaff(vcl::Connection& conn, const StaffEntry& e, std::optional<qlonglong> editId) {
  if (e.bh.isEmpty()) return EntryRefusal::NoNumber;
  if (e.mc.isEmpty()) return EntryRefusal::NoName;
  const vcl::Params kind{{"lx", e.lx}};
  if (Taken(conn, "CA_Data_SalesMan", "lx = :lx", kind, "bh", e.bh, editId)) return EntryRefusal::NumberTaken;
  if (Taken(conn, "CA_Data_SalesMan", "lx = :lx", kind, "mc", e.mc, editId)) return EntryRefusal::NameTaken;
  vcl::Params p = Operator();
  p.Set("lx", e.lx).Set("bh", e.bh).Set("mc", e.mc).Set("bz", e.bz);
  if (editId) {
    p.Set("id", *editId);
    conn.Exec("update CA_Data_SalesMan set lx = :lx, bh = :bh, mc = :mc, bz = :bz, " + kOperatorSet + " where id = :id",
              p);
  } else {
    conn.Exec("insert into CA_Data_SalesMan (host_dept, host_id, lx, bh, mc, bz, oper_no, oper_name, oper_dept, "
              "oper_date, oper_time) values (:host_dept, :host_id, :lx, :bh, :mc, :bz, :oper_no, :oper_name, "
              ":oper_dept, :oper_date, :oper_time)",
              p);
  }
  return EntryRefusal::None;
}

EntryRefusal SaveCategory(vcl::Connection& conn, const CategoryEntry& e, std::optional<qlonglong> editId,
                          const QString& oldName) {
  if (e.bh.isEmpty()) return EntryRefusal::NoNumber;
  if (e.mc.isEmpty()) return EntryRefusal::NoName;
  // Save turns an empty or unreadable rate into 0, so this one test covers both a missing rate and
  // a typed zero.
  if (e.sl == Decimal(0)) return EntryRefusal::NoRate;
  const vcl::Params cat{{"lb", kMemberCategory}};
  if (Taken(conn, "DataDictionary", "lb = :lb", cat, "bh", e.bh, editId)) return EntryRefusal::NumberTaken;
  if (Taken(conn, "DataDictionary", "lb = :lb", cat, "mc", e.mc, editId)) return EntryRefusal::NameTaken;
  vcl::Params p = Operator();
  p.Set("lb", kMemberCategory).Set("bh", e.bh).Set("mc", e.mc).Set("bz", e.bz).Set("sl", e.sl.ToString(2));
  p.Set("c1", e.noLabourDiscount ? "1" : "0").Set("c2", e.noMaterialDiscount ? "1" : "0");
  // The category and the members that refer to it change together: Commit comes only after the
  // last statement.
  vcl::Transaction tx(conn);
  if (editId) {
    p.Set("id", *editId);
    conn.Exec("update DataDictionary set bh = :bh, mc = :mc, sl = :sl, bz = :bz, C_1 = :c1, C_2 = :c2, " +
                  kOperatorSet + " where id = :id",
              p);
    // Members store the category by name in khlb, not by id. Renaming A to B must therefore also
    // change each member with A to B, or those members would point to a category that no longer
    // exists.
    if (!oldName.isEmpty() && oldName != e.mc) {
      conn.Exec("update DataDictionary set mc = :n where lb = :lb and mc = :o",
                {{"n", e.mc}, {"lb", kMemberCategory}, {"o", oldName}});
      conn.Exec("update CustomerMember set khlb = :n where khlb = :o", {{"n", e.mc}, {"o", oldName}});
    }
  } else {
    conn.Exec("insert into DataDictionary (host_dept, host_id, lb, bh, mc, sl, bz, C_1, C_2, oper_no, oper_name, "
              "oper_dept, oper_date, oper_time) values (:host_dept, :host_id, :lb, :bh, :mc, :sl, :bz, :c1, :c2, "
              ":oper_no, :oper_name, :oper_dept, :oper_date, :oper_time)",
              p);
  }
  tx.Commit();
  return EntryRefusal::None;
}

}  // namespace dealer::jczl
