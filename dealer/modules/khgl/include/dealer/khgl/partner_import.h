// Excel imports of the customer, supplier and member files through the one sheet import
// of dealer/core: the mapped columns of the staging table become new file rows, one
// transaction per run, each key (name, or card number for members) added once.
#pragma once
#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

#include "vcl/data.h"

namespace dealer::khgl {

enum class PartnerFile { Customers, Suppliers, Members };

// The staging target ("Customer", "Supplier", "CustomerMember").
QString PartnerImportTarget(PartnerFile file);
// (caption, target column) of the mapping boxes E_1.. in order; E_1 is the key.
const QVector<std::pair<QString, QString>>& PartnerImportColumns(PartnerFile file);

struct PartnerImportResult {
  QString batch;
  int rows = 0, added = 0, duplicates = 0, empty = 0, failed = 0;
};
// Imports the staging rows with `mapping` (target column -> staging column). Members get
// their sequence number and code drawn under the table's write lock, and their password
// stored as member passwords are. Rows of this batch without a key are removed at the
// end. A mapped column the staging table lacks throws SheetImportError first.
PartnerImportResult ImportPartners(vcl::Connection& conn, PartnerFile file, const QMap<QString, QString>& mapping,
                                   const QString& batch, const std::function<void(int, const QString&)>& progress = {});

}  // namespace dealer::khgl
