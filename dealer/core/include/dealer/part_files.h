// The part file (Attributes): saving one part, renaming a part everywhere it is used,
// derived prices, and the part files' Excel import and batch delete.
//
// A part is known across Attributes, Stock and the bill lines (StorageList, SalesList,
// RepairSalesList) by its code, name, car model and origin together. Changing any of
// the four renames the part: RenamePart carries the new identity and descriptive
// columns to every row of the old key, in the caller's transaction. It is the one
// rename routine; the stock module's part editing uses it as well.
#pragma once
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "dealer/decimal.h"
#include "dealer/params.h"
#include "vcl/data.h"

namespace dealer {

struct PartKey {
  QString pjbm, pjmc, cx, cd;
  friend bool operator==(const PartKey&, const PartKey&) = default;
};

struct PartRecord {
  QString pjbm, pjmc, pjmc_jm, pjmc_wbjm, ycbm, hhm, pjfl, cx, tycx, cd, dw, bz;
  Decimal jhdj = 0, ycdj = 0, lsdj = 0, lsdj1 = 0, lsdj2 = 0, lsdj3 = 0, lsdj4 = 0, pfdj = 0, dbdj = 0, wbdj = 0;
  Decimal kcsx = 0, kcxx = 0;
  PartKey Key() const { return {pjbm, pjmc, cx, cd}; }
};

// Refused rename: the new key already belongs to another part. Merging two parts' stock
// and lines by a rename would lose one of them, so nothing is changed.
class PartKeyTaken : public std::runtime_error {
 public:
  PartKeyTaken() : std::runtime_error("the part key belongs to another part") {}
};

// The prices derived from a purchase price by the parameter ratios: maker's, sale,
// wholesale, transfer and foreign-currency prices from jhdj, prices A to D from the new
// sale price. Other fields of `part` are kept.
PartRecord DerivePrices(PartRecord part, const ParamValues& p);

// Oldest Attributes row of the key.
std::optional<qlonglong> FindPart(vcl::Connection& conn, const PartKey& key);
PartRecord LoadPart(vcl::Connection& conn, qlonglong id);
// The part columns of the current row of an open query over Attributes or Stock.
PartRecord ReadPartRecord(const vcl::Query& q);

// Carries `now` to the Stock, StorageList, SalesList and RepairSalesList rows of `old`
// (see the header comment). Throws PartKeyTaken when the key changes to one that an
// Attributes row other than `attributesId` or any Stock row already carries. Needs an
// open transaction. `stockPrices` false leaves the prices of the Stock rows alone (the
// stock edit renames one warehouse's row without repricing the part's other rows).
void RenamePart(vcl::Connection& conn, const PartKey& old, const PartRecord& now, qlonglong attributesId,
                bool stockPrices = true);

// Adds the part (no editId) or changes the row `editId` and renames the part from `old`
// everywhere, all in one transaction. Returns the row's id.
qlonglong SavePart(vcl::Connection& conn, const PartRecord& part, std::optional<qlonglong> editId = {},
                   const PartKey& old = {});

// The target columns of the part-file import in the order of the choosers E_1..E_11.
const QStringList& PartImportColumns();
struct PartImportResult {
  QString batch;
  int rows = 0, added = 0, existing = 0, empty = 0, failed = 0;  // empty: rows without a name
  // One line per row skipped or failed, in sheet order: "第5行：进货价“abc”不是数字".
  QStringList notes;
};
// Imports the staging rows of "Attributes" with `mapping` (target column -> staging
// column; "pjmc" required, unmapped columns empty, an empty price 0) in one
// transaction. A part whose name, code, model and origin are listed is skipped; rows
// without a name are left out (counted as empty); a row whose price is not a number or
// below zero fails, and so does a row the database refuses. Every row left out is named
// in `notes` with its sheet row and why. A mapped column the staging table lacks throws
// SheetImportError before anything is added.
PartImportResult ImportPartFiles(vcl::Connection& conn, const QMap<QString, QString>& mapping, const QString& batch,
                                 const std::function<void(int, const PartKey&)>& progress = {});
int DeletePartBatch(vcl::Connection& conn, const QString& batch);

}  // namespace dealer
