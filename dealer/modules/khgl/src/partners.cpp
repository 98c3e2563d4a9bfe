#include "dealer/khgl/partners.h"

#include <QDateTime>

#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/session.h"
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

namespace {
// Writes the row of `amount` put into the deposit of customer `id` (now `after`), dated the
// session's day: the cash lists count it the day it was paid.
void RecordDepositMoney(vcl::Connection& conn, qlonglong id, Decimal amount, Decimal after) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString today = Params().TodayText.isEmpty() ? now.toString("yyyy-MM-dd") : Params().TodayText;
  conn.Exec("insert into Customer_Money (khid, khmc, rq, je, bcye, oper_no, oper_name, oper_date, oper_time) "
            "select id, khmc, :rq, :je, :after, :ono, :oname, :odate, :otime from Customer where id = :id",
            {{"id", id}, {"rq", today}, {"je", amount}, {"after", after}, {"ono", Login().CurOperNo},
             {"oname", Login().CurOperName}, {"odate", now.toString("yyyy-MM-dd")},
             {"otime", now.toString("yyyy-MM-dd hh:mm:ss")}});
}
}  // namespace

qlonglong InsertPartner(vcl::Connection& conn, PartnerKind kind, const PartnerValues& values) {
  vcl::Transaction t(conn);
  const qlonglong id = Insert(conn, PartnerTable(kind), Present(EntryColumns(kind), values), values);
  // A deposit topped up before the new customer's first save was paid now.
  if (kind == PartnerKind::Customer && values.contains("yck")) {
    const Decimal deposit = Decimal::FromVariant(values.value("yck"));
    if (!deposit.IsZero()) RecordDepositMoney(conn, id, deposit, deposit);
  }
  t.Commit();
  return id;
}

namespace {

// A partner's name is the only link between the partner and its bills and ledger rows: a
// rename carries to every row that names it. The partner's own phone goes to its bills'
// heads as before.
struct NamedColumns {
  const char* table;
  const char* name;      // the column holding the partner's name
  const char* initials;  // its pinyin initials, or null
  const char* wubi;      // its wubi initials, or null
  const char* only;      // a further condition, or null
};
// Customers: the sales side, and the repair side, where a vehicle's owner is taken from
// the customer file and copied onto its orders and their settlements.
const NamedColumns kCustomerRows[] = {
    {"SalesList", "khmc_mx", nullptr, nullptr, nullptr},
    {"Sales_Log", "khmc", "khmc_jm", nullptr, nullptr},
    {"Sale_M_History", "khmc", "khmc_jm", nullptr, nullptr},
    {"Sale_M_History_Mx", "khmc", "khmc_jm", "khmc_wbjm", nullptr},
    // Rows of beauty members (a member code) name the member's plate, not a customer.
    {"Sale_M_History_Balance", "khmc", nullptr, nullptr, "updm_khid = ''"},
    {"RepairCustomer", "khmc", "khmc_jm", nullptr, nullptr},
    {"Repair", "khmc", "khmc_jm", nullptr, nullptr},
    {"Repair_Log", "khmc", "khmc_jm", nullptr, nullptr},
    {"Repair_M_History", "khmc", "khmc_jm", nullptr, nullptr},
    {"Repair_M_History_Mx", "khmc", "khmc_jm", nullptr, nullptr},
    {"Repair_M_History_Balance", "khmc", nullptr, nullptr, nullptr},
    {"Customer_Money", "khmc", nullptr, nullptr, nullptr},
};
const NamedColumns kSupplierRows[] = {
    {"Storage_M_History", "gys", "gys_jm", "gys_wbjm", nullptr},
    {"Storage_M_History_Mx", "gys", "gys_jm", "gys_wbjm", nullptr},
    {"Storage_M_History_Balance", "gys", nullptr, nullptr, nullptr},
};

// The tables a rename locks before it writes, in the order the ledgers' writers take them
// (the carry-forward takes a ledger's balances before its settlements and bills, a
// settlement or a completion takes the settlements before the bills, a vehicle's file
// before its orders, and a completion adds its buyer to the file last), so that a rename
// never waits in a circle with one of them. Each bill written before the rename has its
// locks is renamed with the rest; one begun after waits for the rename.
const QStringList kCustomerLocks = {"Sale_M_History_Balance", "Repair_M_History_Balance", "Sale_M_History",
                                    "Repair_M_History",       "Sales",                    "RepairCustomer",
                                    "Repair",                 "Customer"};
const QStringList kSupplierLocks = {"Storage_M_History_Balance", "Storage_M_History", "Storage", "Supplier"};

template <size_t N>
void Rename(vcl::Connection& conn, const NamedColumns (&rows)[N], const QString& oldName, const QString& name,
            const QString& initials, const QString& wubi) {
  for (const NamedColumns& r : rows) {
    QString sets = QString(r.name) + " = :n";
    if (r.initials) sets += QString(", ") + r.initials + " = :jm";
    if (r.wubi) sets += QString(", ") + r.wubi + " = :wb";
    conn.Exec(QString("update %1 set %2 where %3 = :old").arg(r.table, sets, r.name) +
                  (r.only ? QString(" and ") + r.only : QString()),
              {{"n", name}, {"jm", initials}, {"wb", wubi}, {"old", oldName}});
  }
}

}  // namespace

bool UpdatePartner(vcl::Connection& conn, PartnerKind kind, const QString& id, const PartnerValues& values,
                   const QString& oldName) {
  vcl::Transaction t(conn);
  const QString name = values.value("khmc").toString();
  const bool renames = name != oldName;
  const bool customer = kind == PartnerKind::Customer;
  if (renames) {
    for (const QString& table : customer ? kCustomerLocks : kSupplierLocks) vcl::LockTableForWrite(conn, table);
    // Tested again under the file's lock: another station may have taken the name since
    // the entry looked.
    if (PartnerNameTaken(conn, kind, name, id)) return false;
  }
  QStringList cols = Present(EntryColumns(kind), values);
  cols.removeAll("yck");
  QStringList sets;
  for (const QString& c : cols) sets << c + " = :" + c;
  vcl::Params p = ParamsOf(cols, values);
  p.Set("id", id.toLongLong());
  conn.Exec("update " + PartnerTable(kind) + " set " + sets.join(", ") + " where id = :id", p);
  const QString initials = values.value("khmc_jm", QString()).toString();
  const QString wubi = GetWubiCode(conn, name);
  if (customer) {
    conn.Exec("update Sales set khmc = :n, khmc_jm = :jm, lxdh = :dh where khmc = :old",
              {{"n", name}, {"jm", initials}, {"dh", values.value("lxdh", QString())}, {"old", oldName}});
    if (renames) Rename(conn, kCustomerRows, oldName, name, initials, wubi);
  } else {
    conn.Exec("update Storage set gys = :n, gys_jm = :jm, gys_wbjm = :wb, lxdh = :dh where gys = :old",
              {{"n", name}, {"jm", initials}, {"wb", wubi}, {"dh", values.value("lxdh", QString())}, {"old", oldName}});
    if (renames) Rename(conn, kSupplierRows, oldName, name, initials, wubi);
  }
  t.Commit();
  return true;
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

PrepaymentResult AddPrepayment(vcl::Connection& conn, const QString& id, Decimal added) {
  vcl::Transaction t(conn);
  const QString after = vcl::Dialect::RoundDecimal("yck + :a");
  const vcl::Params row = {{"id", id.toLongLong()}};
  const auto stored = [&] { return Decimal::FromVariant(conn.Scalar("select yck from Customer where id = :id", row)); };
  if (conn.Exec("update Customer set yck = " + after + " where id = :id" +
                    QString(added.IsNegative() ? " and " + after + " >= 0" : ""),
                {{"a", added}, {"id", id.toLongLong()}}) == 0) {
    if (conn.Scalar("select count(*) from Customer where id = :id", row).toInt() == 0) return {};
    return {PrepaymentResult::Short, stored()};
  }
  const Decimal now = stored();
  if (!added.IsZero()) RecordDepositMoney(conn, id.toLongLong(), added, now);
  t.Commit();
  return {PrepaymentResult::Done, now};
}

QString PrepaymentShortText(Decimal stored) {
  return "退还的预存款不能大于客户现有的预存款【￥" + forms::Money(stored) + "】，预存款未退还！";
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
