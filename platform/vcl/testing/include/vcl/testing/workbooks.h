// Small Excel workbooks made by tests: ".xlsx" through libxlsxwriter and ".xls" through
// the program's own writer (vcl/xls.h), so that imports can be tried on both kinds.
//
// A cell is a QVariant: QString (shared string), double or qlonglong (number), QDate
// (a date-formatted number in .xlsx; a plain serial number in .xls), bool, or invalid
// (empty). Rows may differ in width.
#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <utility>

namespace vcl::testing {

using WorkbookRows = QVector<QVector<QVariant>>;
using WorkbookSheets = QVector<std::pair<QString, WorkbookRows>>;

// Both return false when the file cannot be written.
bool WriteXlsx(const QString& path, const WorkbookSheets& sheets);
bool WriteXls(const QString& path, const WorkbookSheets& sheets);
// A large ".xlsx" of one sheet written row by row (row(r) gives row r), holding only one
// row in memory at a time; the writer's temporary files go beside `path`.
bool WriteLargeXlsx(const QString& path, const QString& sheet, int rows,
                    const std::function<QVector<QVariant>(int)>& row);

}  // namespace vcl::testing
