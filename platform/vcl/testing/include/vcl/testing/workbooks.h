// Small Excel workbooks made by tests: ".xlsx" through libxlsxwriter and ".xls" (BIFF8 in
// an OLE2 container through libgsf), so that imports can be tried on both kinds.
//
// A cell is a QVariant: QString (shared string), double or qlonglong (number), QDate
// (a date-formatted number in .xlsx; a plain serial number in .xls), bool, or invalid
// (empty). Rows may differ in width.
#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <utility>

namespace vcl::testing {

using WorkbookRows = QVector<QVector<QVariant>>;
using WorkbookSheets = QVector<std::pair<QString, WorkbookRows>>;

// Both return false when the file cannot be written.
bool WriteXlsx(const QString& path, const WorkbookSheets& sheets);
bool WriteXls(const QString& path, const WorkbookSheets& sheets);

}  // namespace vcl::testing
