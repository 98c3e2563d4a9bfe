#include "dealer/cleanup.h"

#include <QStringList>

#include "vcl/dialect.h"

namespace dealer::cleanup {

namespace {

struct HistoryTables {
  const char* bills;
  const char* date;
  QStringList lines;
};

HistoryTables TablesOf(History kind) {
  switch (kind) {
    case History::Sales: return {"Sales", "xsrq", {"SalesList"}};
    case History::Receiving: return {"Storage", "rkrq", {"StorageList"}};
    case History::Repair: return {"Repair", "wgrq", {"RepairItemList", "RepairSalesList", "RepairAccesory"}};
  }
  return {};
}

// The tables that keep their rows when all data is cleared.
const char* const kKept[] = {"TableUsers",      "DataDictionary", "ChinaWbM",       "Ver",
                             "CompanyInfo",     "SystemAccountSet", "ParameterPrice", "AccessoriesName",
                             "Image",           "PrintEstablish", "RepairCustomer_Qz", "RepairParameterPrint",
                             "DataDictionaryRepair", "RepairMember", "RepairItem", "CustomerMember",
                             "ServiceItems_CountType",
                             // The set's schema version: emptied, the next login would take
                             // the set for one made before versions and upgrade it again.
                             "SchemaVersion"};

QStringList UserTables(vcl::Connection& conn) {
  vcl::Query q(conn);
  if (conn.engine() == vcl::Engine::PostgreSQL)
    q.SetSQL("select tablename from pg_tables where schemaname = current_schema() order by tablename");
  else
    q.SetSQL("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name");
  q.Open();
  QStringList out;
  for (; !q.Eof(); q.Next()) out << q.Fields(0).AsString();
  return out;
}

}  // namespace

bool TableExists(vcl::Connection& conn, const QString& table) {
  for (const QString& t : UserTables(conn))
    if (t.compare(table, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int DeleteHistory(vcl::Connection& conn, History kind, const QDate& from, const QDate& to) {
  if (!from.isValid() || !to.isValid() || from > to) throw vcl::DbError("the date range is reversed");
  const HistoryTables t = TablesOf(kind);
  const vcl::Params range{{"d1", from.toString("yyyy-MM-dd")}, {"d2", to.toString("yyyy-MM-dd")}};
  vcl::Transaction tx(conn);
  int bills = 0;
  // Archived bills first, then the live ones; lines before their bills.
  for (const QString& suffix : {QStringLiteral("_bak"), QString()}) {
    const QString head = QLatin1String(t.bills) + suffix;
    if (!TableExists(conn, head)) continue;
    const QString inRange =
        QStringLiteral("select car_code from %1 where %2 >= :d1 and %2 <= :d2").arg(head, QLatin1String(t.date));
    for (const QString& line : t.lines) {
      const QString table = line + suffix;
      if (!TableExists(conn, table)) continue;  // line tables of modules not built here
      conn.Exec(QStringLiteral("delete from %1 where car_code in (%2)").arg(table, inRange), range);
    }
    bills += conn.Exec(
        QStringLiteral("delete from %1 where %2 >= :d1 and %2 <= :d2").arg(head, QLatin1String(t.date)), range);
  }
  tx.Commit();
  return bills;
}

namespace {
struct MasterStatement {
  const char* table;
  const char* sql;
};
MasterStatement StatementOf(Master what) {
  switch (what) {
    case Master::AllStock: return {"Stock", "delete from Stock"};
    case Master::StockZero: return {"Stock", "delete from Stock where rksl = 0"};
    case Master::StockBelowZero: return {"Stock", "delete from Stock where rksl < 0"};
    case Master::StockAboveZero: return {"Stock", "delete from Stock where rksl > 0"};
    case Master::StockQuantitiesToZero: return {"Stock", "update Stock set rksl = 0"};
    case Master::Attributes: return {"Attributes", "delete from Attributes"};
    case Master::Customers: return {"Customer", "delete from Customer"};
    case Master::Suppliers: return {"Supplier", "delete from Supplier"};
    case Master::Vehicles: return {"RepairCustomer", "delete from RepairCustomer"};
    case Master::RepairItems: return {"RepairItem", "delete from RepairItem"};
  }
  return {};
}
}  // namespace

bool MasterAvailable(vcl::Connection& conn, Master what) { return TableExists(conn, StatementOf(what).table); }

int ClearMaster(vcl::Connection& conn, Master what) {
  vcl::Transaction tx(conn);
  const int n = conn.Exec(StatementOf(what).sql);
  tx.Commit();
  return n;
}

void ClearAllData(vcl::Connection& conn) {
  vcl::Transaction tx(conn);
  for (const QString& table : UserTables(conn)) {
    bool kept = false;
    for (const char* k : kKept) kept = kept || table.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    if (!kept) conn.Exec("delete from " + vcl::Dialect::QuoteIdent(table));
  }
  conn.Exec("delete from CustomerMember where up_dm <> 'A0'");
  tx.Commit();
}

}  // namespace dealer::cleanup
