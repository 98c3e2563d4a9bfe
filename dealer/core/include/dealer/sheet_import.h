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
#include <functional>
#include <memory>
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
// The same rows packed, for turning many cells into values on several threads; at least
// one column must be asked for.
vcl::PackedTexts StagingTexts(vcl::Connection& conn, const QString& target, const QStringList& columns);

// The number each staging row had in the sheet (as Excel shows it: the header is row 1),
// in the order of StagingRows: for naming a row that an import leaves out.
QVector<int> StagingSheetRows(vcl::Connection& conn, const QString& target);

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

// Runs `work(begin, end)` over the rows [0, rows) cut into slices, on a few threads at
// once (the calling one among them), and returns when every slice is done. For the
// per-row text work of an import (trimming, initials, numbers), which reads nothing but
// its own rows and shared read-only tables: it runs beside nothing else, so the database
// connection stays with the calling thread.
void ForEachRowSlice(int rows, const std::function<void(int begin, int end)>& work);

// The same work run ahead of the calling thread: `work(begin, end)` runs over [0, rows)
// in blocks, in order, on a few threads of its own, while the caller goes on with the
// blocks done (an import inserts the rows prepared so far while the next ones are being
// prepared). Ready(row) waits until every row up to `row` is done, rethrows what the
// work threw there, and returns the last row known to be done (`row` or later); the
// destructor lets the threads finish the blocks they began and joins them (declare it
// after what the work uses).
class RowsAhead {
 public:
  RowsAhead(int rows, std::function<void(int begin, int end)> work);
  ~RowsAhead();
  RowsAhead(const RowsAhead&) = delete;
  RowsAhead& operator=(const RowsAhead&) = delete;
  int Ready(int row);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Batch number of an import started at `t`: "yyyyMMddhhmm".
QString ImportBatchNumber(const QDateTime& t);
// A mapped value as the import takes it: blanks and control characters cut off both ends.
QString ImportValue(const QString& cell);

}  // namespace dealer
