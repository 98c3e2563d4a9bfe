// Reading Excel workbooks for imports: ".xls" (BIFF, through libfreexl) and Office Open
// XML workbooks (".xlsx", read from the zip container). The kind is told by the file's
// first bytes, not by its name, so an "xls" file holding an OOXML workbook reads too.
// Errors (missing file, unknown kind, damaged workbook, no such sheet) throw
// std::runtime_error.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace vcl {

using SheetRows = QVector<QVector<QVariant>>;

QStringList SheetNames(const QString& path);
// All rows of the sheet up to the last one holding a value, each as wide as its own last
// value (an empty row is an empty vector; rows differ in width); empty cells are invalid
// QVariants. Numbers are double (qlonglong when whole), dates and times QDateTime,
// booleans bool, everything else QString. A sheet of more than 10,000,000 cells (counted
// up to each row's last value) is refused with std::runtime_error before it is held.
SheetRows ReadSheet(const QString& path, const QString& sheetName);

}  // namespace vcl
