// Excel 97-2003 workbooks (".xls": BIFF8 records in an OLE2 compound file), written for the
// exports that the user saves as "*.xls" and for test fixtures.
//
// A cell is a QVariant: a number (double, integer), a QDate (written as its serial
// number), a bool, a text, or invalid / an empty text (no cell). Rows may differ in width.
#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace vcl {

struct XlsRange {  // cells merged into one, from (row, col) to (lastRow, lastCol)
  int row = 0, col = 0, lastRow = 0, lastCol = 0;
};

struct XlsSheet {
  QString name;
  QVector<QVector<QVariant>> rows;
  int boldRows = 0;           // the first rows (titles) in bold
  QVector<XlsRange> merged{};
  QVector<int> widths{};      // column widths in pixels; empty: Excel's default
};

// The format's own limits: 65536 rows and 256 columns a sheet.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;

// A sheet larger than the format allows; what() says so in the user's words (UTF-8).
class XlsTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the sheets to `path`. Throws XlsTooLarge, or std::runtime_error when the file
// cannot be written.
void WriteXls(const QString& path, const QVector<XlsSheet>& sheets);

}  // namespace vcl
