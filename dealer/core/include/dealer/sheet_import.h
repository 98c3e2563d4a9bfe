// The one sheet import of dealerdesk: every Excel import of the dealership (car models,
// part names, part files, partners, ...) copies a sheet of the chosen workbook into a
// staging table of the account set, lets the user map staging columns onto target
// columns, remembers that mapping, and then copies the mapped values row by row.
//
//   workbook ──StageSheet──▶ <target>_Exceltable ──(user maps columns)──▶ import ops
//                                   │                    │
//                                   │              <target>_Excel (excel_name, excel_value, kck_zd)
//                                   └── DropStaging when the form closes
//
// The staging table's columns are named by the sheet's header row; a blank header
// becomes "F<n>" (n = the column's number from 1) and a repeated one gets a number
// appended, so every column has a unique name. Every cell is stored as the text a user
// sees in Excel: whole numbers without ".0", large numbers without exponent, dates as
// "yyyy-MM-dd". Column names go into the SQL only as quoted identifiers and every value
// is bound, so headers holding quotes or SQL stay plain names.
//
// Errors throw SheetImportError; nothing of a failed step stays behind (each runs in
// one transaction).
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>

#include "vcl/data.h"

namespace dealer {

class SheetImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Sheet1" .. "Sheet9": the sheet a page number picks.
QString ImportSheetName(int page);
QString StagingTable(const QString& target);  // "<target>_Exceltable"
QString MappingTable(const QString& target);  // "<target>_Excel"

// The text a user sees in a cell read by vcl::ReadSheet ("" for an empty cell).
QString CellText(const QVariant& cell);
// Unique column names for a header row (see above).
QStringList StagingColumnNames(const QVector<QVariant>& header);

bool TableExists(vcl::Connection& conn, const QString& table);

struct StageResult {
  QStringList columns;  // staging columns in sheet order
  int rows = 0;         // rows copied (rows with no value at all are left out)
};
// Copies sheet "Sheet<page>" of the workbook into the staging table of `target`.
// Refused when the staging table already exists (an earlier run left it), when the
// workbook cannot be read or is damaged, or when it has no such sheet.
StageResult StageSheet(vcl::Connection& conn, const QString& workbook, int page, const QString& target);
// Drops the staging table; false when there was none.
bool DropStaging(vcl::Connection& conn, const QString& target);
// Columns of the staging table in sheet order; empty when there is none.
QStringList StagingColumns(vcl::Connection& conn, const QString& target);

// Rows of the staging table in sheet order, only the columns asked for (in that order).
// A column the staging table does not have throws SheetImportError naming it.
QVector<QStringList> StagingRows(vcl::Connection& conn, const QString& target, const QStringList& columns);

// The mapping table of a target: one row per target column (kck_zd) with the combo box
// it was chosen in (excel_name, "E_1"...) and the staging column (excel_value).
void SaveMapping(vcl::Connection& conn, const QString& target, const QString& excelName, const QString& excelValue,
                 const QString& targetColumn);
// The staging column last saved for the target column; empty when none.
QString LoadMapping(vcl::Connection& conn, const QString& target, const QString& targetColumn);
bool HasMapping(vcl::Connection& conn, const QString& target);

// Runs one insert of an import inside the import's transaction so that a failing row
// leaves the rows before it intact; false when it failed. (On PostgreSQL a failed
// statement spoils the transaction, so the row gets a savepoint; on SQLite a statement
// is undone alone and needs none.)
bool InsertImportRow(vcl::Connection& conn, const QString& sql, const vcl::Params& params);
// The same for the rows gathered in `rows`: all of them are inserted, or none (they run
// under a savepoint); false when one failed. The gathered rows are dropped either way.
bool InsertImportRows(vcl::Connection& conn, vcl::RowInserter& rows);

// Batch number of an import started at `t`: "yyyyMMddhhmm".
QString ImportBatchNumber(const QDateTime& t);
// A mapped value as the import takes it: blanks and control characters cut off both ends.
QString ImportValue(const QString& cell);

}  // namespace dealer
