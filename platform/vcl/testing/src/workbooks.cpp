/*
 * Writes workbooks from QVariant cells, using libxlsxwriter for xlsx and the vcl writer for xls.
 * Both xlsx functions pass their cells through WriteCell, which picks the cell kind from the
 * variant's type. The xlsx file is assembled in workbook_close, so its result decides success.
 */
#include "vcl/testing/workbooks.h"

#include <QFileInfo>

#include <xlsxwriter.h>

#include <QDate>
#include <stdexcept>

#include "vcl/xls.h"

namespace vcl::testing {

namespace {

void WriteCell(lxw_worksheet* ws, lxw_format* date, int r, int c, const QVariant& v) {
  // An invalid variant leaves the cell unwritten, while an empty string still goes to the string
  // case.
  if (!v.isValid()) return;
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
      // Numbers are stored as doubles, so a LongLong beyond 2^53 can lose its last digits.
      worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
      break;
    case QMetaType::Bool:
      worksheet_write_boolean(ws, r, c, v.toBool(), nullptr);
      break;
    case QMetaType::QDate: {
      QDate d = v.toDate();
      lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
      // A date is stored as a day number; the format makes it show as a date.
      worksheet_write_datetime(ws, r, c, &dt, date);
      break;
    }
    default:
      worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
  }
}

}  // namespace

bool WriteLargeXlsx(const QString& path, const QString& sheet, int rows,
                    const std::function<QVector<QVariant>(int)>& row) {
  const QByteArray tmp = QFileInfo(path).absolutePath().toUtf8();
  lxw_workbook_options options{};
  // Constant memory keeps only the current row and flushes it when a later one starts, so rows
  // must be written in ascending order, as this loop does.
  options.constant_memory = LXW_TRUE;
  // The library's temporary files go beside the output instead of the system's temporary folder.
  options.tmpdir = const_cast<char*>(tmp.constData());
  lxw_workbook* wb = workbook_new_opt(path.toUtf8().constData(), &options);
  if (!wb) return false;
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
  for (int r = 0; r < rows; ++r) {
    const QVector<QVariant> cells = row(r);
    for (int c = 0; c < cells.size(); ++c) WriteCell(ws, date, r, c, cells[c]);
  }
  return workbook_close(wb) == LXW_NO_ERROR;
}

bool WriteXlsx(const QString& path, const WorkbookSheets& sheets) {
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  if (!wb) return false;
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  for (const auto& [name, rows] : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.toUtf8().constData());
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) {
        const QVariant& v = rows[r][c];
        if (!v.isValid()) continue;
        WriteCell(ws, date, r, c, v);
      }
  }
  return workbook_close(wb) == LXW_NO_ERROR;
}

bool WriteXls(const QString& path, const WorkbookSheets& sheets) {
  QVector<vcl::XlsSheet> books;
  for (const auto& [name, rows] : sheets) books.append({name, rows});
  try {
    vcl::WriteXls(path, books);
    return true;
  } catch (const std::runtime_error&) {
    // Only runtime_error becomes false; other exceptions reach the caller.
    return false;
  }
}

}  // namespace vcl::testing
