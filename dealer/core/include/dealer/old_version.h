// Import of the previous version's data: each import copies one table of the previous
// version's database into the current account set, replacing the target's rows.
//
// The previous version's database is reached through a second connection with its own
// settings: section "OLDDATA" of "KVZDBConnect.ini" (Engine, ServerName, UserName,
// Password stored protected, Database; defaults: user "sa", database "rivaradod"; with
// SQLite the file "<Database>.db" in the data folder).
//
// Each copy reads the whole source first and then empties and fills the target in one
// transaction: a source that cannot be read, or a failing insert of an import that stops
// on errors, leaves the target's rows as they were.
#pragma once
#include <QString>
#include <QVector>

#include "dealer/settings.h"
#include "vcl/data.h"

namespace dealer {

inline const QString kOldVersionSection = QStringLiteral("OLDDATA");
inline const QString kOldVersionDatabase = QStringLiteral("rivaradod");

struct OldVersionSettings {
  ConnectionSettings connection;
  QString database = kOldVersionDatabase;
  static OldVersionSettings Read(const QString& iniPath, const QString& dataFolder);
  vcl::ConnectionParams Params() const;
};

enum class OldImport {
  Stock, Customers, Suppliers, RepairOrders, Vehicles, IncomeExpense, RepairItems, RepairMaterials,
  Receiving, ReceivingLines, RepairReceipts, ReceivingPayments
};

struct OldImportInfo {
  OldImport kind;
  QString button, caption;  // "Btn_1", "库存资料"
  QString source, target;
};
const QVector<OldImportInfo>& OldImports();

struct OldImportResult {
  int copied = 0;
  int skipped = 0;  // repair lines whose insert failed
};
// Copies one import. Throws vcl::DbError (source unreadable, or a failing insert of an
// import that stops) with the target unchanged.
OldImportResult ImportOldVersion(vcl::Connection& source, vcl::Connection& target, OldImport kind);

}  // namespace dealer
