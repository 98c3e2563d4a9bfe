#include "dealer/khgl/partners.h"

#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/forms/kit.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

namespace {

const QStringList kCommonColumns = {"khmc", "khmc_jm", "khmc_wbjm", "khdm", "lxr",  "lxdh",
                                    "gscz", "yzbm",    "dzyx",      "gswz", "gsdz", "gssh",
                                    "gszh", "khyh",    "gabz",      "car_date"};

QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

vcl::Params ParamsOf(const QStringList& cols, const PartnerValues& values) {
  vcl::Params p;
  for (const QString& c : cols) p.Set(c, values.value(c, QString()));
  return p;
}

QStringList Present(const QStringList& cols, const PartnerValues& values) {
  QStringList out;
  for (const QString& c : cols)
    if (values.contains(c)) out << c;
  return out;
}

qlonglong Insert(vcl::Connection& conn, const QString& table, QStringList cols, const PartnerValues& values) {
  vcl::Params p = ParamsOf(cols, values);
  cols << "car_time";
  p.Set("car_time", Now());
  QStringList marks;
  for (const QString& c : cols) marks << ":" + c;
  conn.Exec("insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", p);
  return conn.LastInsertId();
}

}  // namespace

QString PartnerTable(PartnerKind kind) { return kind == PartnerKind::Customer ? "Customer" : "Supplier"; }
PartnerKind OtherKind(PartnerKind kind) {
  return kind == PartnerKind::Customer ? PartnerKind::Supplier : PartnerKind::Customer;
}

QStringList InternalPartnerNames(PartnerKind kind) {
  if (kind == PartnerKind::Customer) return {"拆装", "内部调仓"};
  return {"拆装"};
}

QStringList EntryColumns(PartnerKind kind) {
  QStringList cols = kCommonColumns;
  if (kind == PartnerKind::Customer) cols << "khlb" << "xyed" << "yck";
  return cols;
}

bool PartnerNameTaken(vcl::Connection& conn, PartnerKind kind, const QString& name, const QString& excludeId) {
  QString sql = "select count(*) from " + PartnerTable(kind) + " where khmc = :n";
  vcl::Params p{{"n", name}};
  if (!excludeId.isEmpty()) {
    sql += " and id <> :id";
    p.Set("id", excludeId.toLongLong());
  }
  return conn.Scalar(sql, p).toInt() > 0;
}

qlonglong InsertPartner(vcl::Connection& conn, PartnerKind kind, const PartnerValues& values) {
  return Insert(conn, PartnerTable(kind), Present(EntryColumns(kind), values), values);
}

void UpdatePartner(vcl::Connection& conn, PartnerKind kind, const QString& id, const PartnerValues& values,
                   const QString& oldName) {
  vcl::Transaction t(conn);
  QStringList cols = Present(EntryColumns(kind), values);
  cols.removeAll("yck");
  QStringList sets;
  for (const QString& c : cols) sets << c + " = :" + c;
  vcl::Params p = ParamsOf(cols, values);
  p.Set("id", id.toLongLong());
  conn.Exec("update " + PartnerTable(kind) + " set " + sets.join(", ") + " where id = :id", p);
  const QString name = values.value("khmc").toString();
  if (kind == PartnerKind::Customer) {
    conn.Exec("update Sales set khmc = :n, khmc_jm = :jm, lxdh = :dh where khmc = :old",
              {{"n", name}, {"jm", values.value("khmc_jm", QString())}, {"dh", values.value("lxdh", QString())},
               {"old", oldName}});
  } else {
    conn.Exec("update Storage set gys = :n, gys_jm = :jm, gys_wbjm = :wb, lxdh = :dh where gys = :old",
              {{"n", name}, {"jm", values.value("khmc_jm", QString())}, {"wb", GetWubiCode(conn, name)},
               {"dh", values.value("lxdh", QString())}, {"old", oldName}});
  }
  t.Commit();
}

bool InsertIntoOtherFileIfMissing(vcl::Connection& conn, PartnerKind from, const PartnerValues& values) {
  const PartnerKind other = OtherKind(from);
  if (PartnerNameTaken(conn, other, values.value("khmc").toString())) return false;
  Insert(conn, PartnerTable(other), Present(kCommonColumns, values), values);
  return true;
}

void DeletePartner(vcl::Connection& conn, PartnerKind kind, const QString& id) {
  conn.Exec("delete from " + PartnerTable(kind) + " where id = :id", {{"id", id.toLongLong()}});
}

int DeleteImportBatch(vcl::Connection& conn, const QString& table, const QString& batch) {
  if (table != "Customer" && table != "Supplier" && table != "CustomerMember")
    throw std::invalid_argument("not a partner file");
  QString sql = "delete from " + table + " where drph = :b";
  if (table == "CustomerMember") sql += " and up_dm <> 'A0'";
  return conn.Exec(sql, {{"b", batch}});
}

std::optional<Decimal> AddPrepayment(vcl::Connection& conn, const QString& id, Decimal added) {
  vcl::Transaction t(conn);
  if (conn.Exec("update Customer set yck = " + vcl::Dialect::RoundDecimal("yck + :a") + " where id = :id",
                {{"a", added}, {"id", id.toLongLong()}}) == 0)
    return std::nullopt;
  const Decimal now =
      Decimal::FromVariant(conn.Scalar("select yck from Customer where id = :id", {{"id", id.toLongLong()}}));
  t.Commit();
  return now;
}

MemberCode NextMemberCode(vcl::Connection& conn) {
  MemberCode m;
  m.codeId = dealer::NextCodeIdLocked(conn, "CustomerMember");
  m.upDm = "Z" + QString::number(m.codeId);
  return m;
}

QString MemberPasswordForStorage(const QString& typed) { return HashPassword(typed); }
bool MemberPasswordMatches(const QString& stored, const QString& typed) { return VerifyPassword(stored, typed); }

void RecomputeAvailablePoints(vcl::Connection& conn, qlonglong guestId) {
  conn.Exec("update CustomerMember set kyjf = " + vcl::Dialect::RoundDecimal("qcjf + jf - syjf") + " where GuestId = :id",
            {{"id", guestId}});
}

}  // namespace dealer::khgl
