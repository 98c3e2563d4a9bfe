// Bringing existing data into the receiving bill: reopening an earlier bill of the same
// type, copying the lines of a completed purchase order, and appending the rows of a
// worksheet as lines (the sheet goes through dealer/core's one sheet import: staged into
// "StorageList_Exceltable", mapped by the user, the mapping kept in
// StorageList_ExcelConfig).
//
// Every typed text and every cell is bound; sheet column names reach SQL only through
// the sheet import's quoted staging columns. The order transfer and the sheet import
// each run in one transaction.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "dealer/rk/receiving.h"
#include "dealer/rk/receiving_history.h"
#include "vcl/data.h"

namespace dealer::rk {

// ---------------------------------------------------------------- searches

// Page "修改旧单": bills of one type (number containing `prefix`) not yet received
// (state "0" or "1") or received ("2"), under the user's record filter.
struct OldBillFilter {
  QString prefix{};
  bool received = false;
  QString gys{}, car_code{};  // "contains", empty: any
  Period period{};
};
// Newest first.
BoundStatement BuildOldBillSearch(const OldBillFilter& f);

// Page "订单转入": completed purchase orders (number containing `orderPrefix`), no
// record filter. Newest first.
struct OrderFilter {
  QString orderPrefix{};
  QString gys{}, car_code{};
  Period period{};
};
BoundStatement BuildOrderSearch(const OrderFilter& f);

// ---------------------------------------------------------------- old bill

// Bills copied from the previous version (sel_update "1") cannot be reopened: their
// lines do not record what they applied to stock.
bool OldBillLocked(vcl::Connection& conn, const QString& code);

// The settlement flag of a settlement method: `sl` of its dictionary row, "1" when none.
QString SettleModeFlagOf(vcl::Connection& conn, const QString& jsfs);

// ---------------------------------------------------------------- order transfer

// Copies every line of the order `orderCode` into new lines of the bill `billCode` in
// state "0" (prices, part columns, warehouse, bin, limits and remark; not the pictures,
// the applied quantity or the tax figures). The order stays as it is: transferring it
// twice adds its lines twice. Returns the lines added. All or nothing.
int TransferOrderLines(vcl::Connection& conn, const QString& orderCode, const QString& billCode, const Actor& actor);

// ---------------------------------------------------------------- sheet import

// The staging target of the receiving sheet import (see sheet_import.h).
inline constexpr const char* kLineSheetTarget = "StorageList";

// The line columns a sheet column can be mapped to, in the order the import writes them.
const QStringList& SheetLineColumns();
// Line column -> sheet column; columns left out or empty are not mapped.
using SheetLineMapping = QMap<QString, QString>;

// Stores the mapping as the first row of StorageList_ExcelConfig (added when the table is
// empty, else overwritten). All or nothing.
void SaveSheetLineMapping(vcl::Connection& conn, const SheetLineMapping& mapping);
// The stored mapping; nullopt when none was stored.
std::optional<SheetLineMapping> LoadSheetLineMapping(vcl::Connection& conn);

struct SheetLineTarget {
  QString billCode{};  // the receiving bill's number
  QString rkrq{};      // its date, "yyyy-MM-dd"
  QString batch{};     // the import's batch mark drph ("yyyyMMddhhmm", ImportBatchNumber)
  bool wubi = false;   // write the wubi code of the part name (cs_rkdr_wbjm "1")
};

struct SheetLineResult {
  int rows = 0;      // staging rows read
  int imported = 0;  // lines added
  int empty = 0;     // rows without a part name, left out
  int failed = 0;    // rows refused: a number column holding something other than a number
};

// Appends the staging rows as lines of the bill in state "1" with the batch mark. A cell
// is taken trimmed, with apostrophes and double quote marks removed; an empty number
// cell counts 0 (upper limit 50, lower limit 1). A row whose part name is empty is left
// out; a row with a number cell that is not a number is refused and counted, the other
// rows go in. The part name and the model get their pinyin initials. All rows in one
// transaction. Throws SheetImportError when the part name or the warehouse is not
// mapped, when a mapped column is missing from the staging table, or when there is none;
// nothing is written then.
SheetLineResult ImportSheetLines(vcl::Connection& conn, const SheetLineMapping& mapping, const SheetLineTarget& target,
                                 const std::function<void(int row, const QString& name)>& progress = {});

// A cell as the receiving import takes it: trimmed, apostrophes and double quotes removed.
QString CleanSheetCell(const QString& cell);

}  // namespace dealer::rk
