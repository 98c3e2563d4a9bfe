/*
 * Writes a grid's visible columns to a file as an Excel workbook, delimited text, HTML or RTF.
 * CollectGridTable first copies the grid into a table of titles, widths, raw values and display
 * texts, and the writers work from that copy alone. TitleCells lays out titles of several levels
 * for all of them, directly or through TitleRows, so the formats agree on the heading. The text
 * formats are built whole in memory and then handed to WriteFile, while the workbooks go through
 * libxlsxwriter or WriteXls. Failures found here are thrown as std::runtime_error, which
 * ExportGridByDialog turns into an outcome.
 */
#include <xlsxwriter.h>

#include <QFile>
#include <QHeaderView>
#include <algorithm>
#include <stdexcept>

#include "vcl/grid.h"
#include "vcl/gridtext.h"
#include "vcl/xls.h"

namespace vcl {

QString ExportFilter() {
  return QStringLiteral(
      "Microsoft Office Excel 工作簿(*.xls);;文本文件(*.txt);;网页(*.htm *.html);;RTF 格式 (*.rtf);;CSV (逗号分隔)(*.csv)");
}

// The index is cast straight to the enum, so the enum's values must follow the order of the
// entries in ExportFilter. Outside 1 to 5, out is left untouched.
bool ExportFormatForIndex(int filterIndex, ExportFormat* out) {
  if (filterIndex < 1 || filterIndex > 5) return false;
  *out = ExportFormat(filterIndex);
  return true;
}

QString ExportExtension(ExportFormat f) {
  switch (f) {
    case ExportFormat::Xls: return QStringLiteral("xls");
    case ExportFormat::Text: return QStringLiteral("txt");
    case ExportFormat::Html: return QStringLiteral("htm");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Csv: return QStringLiteral("csv");
  }
  return QString();
}

// The comparison ignores case, so "DATA.CSV" stays as it is for Csv, while "report" becomes
// "report.csv".
QString WithExportExtension(const QString& fileName, ExportFormat f) {
  const QString ext = ExportExtension(f);
  if (fileName.right(3).compare(ext, Qt::CaseInsensitive) == 0) return fileName;
  return fileName + QLatin1Char('.') + ext;
}

namespace {

using Table = GridTable;

}  // namespace

// Walks the columns in visual order, so columns the user has moved come out as on screen. The
// titles, widths and cells of each row share one position per exported column, and the writers
// index them together.
GridTable CollectGridTable(const DataGrid& grid, int firstColumn) {
  GridTable t;
  const QHeaderView* h = grid.horizontalHeader();
  int shown = 0;
  for (int v = 0; v < grid.ColumnCount(); ++v) {
    int logical = h->logicalIndex(v);
    if (grid.isColumnHidden(logical)) continue;
    // firstColumn counts visible columns from 1. With A, a hidden B and C, and firstColumn 2, A is
    // number 1 and skipped, B is not counted, and C is number 2 and taken.
    if (++shown < firstColumn) continue;
    t.columns.append(logical);
    const GridColumn& c = grid.Column(logical);
    t.titles << (c.title.isEmpty() ? c.fieldName : c.title);
    t.widths << grid.columnWidth(logical);
  }
  const QueryModel* m = grid.Model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QVector<QVariant> vals;
    QStringList texts;
    for (int logical : t.columns) {
      // Both forms are kept: the raw value tells the writers about nulls and numbers, the text is
      // what the grid shows.
      vals << m->CellValue(r, logical);
      texts << m->DisplayText(r, logical);
    }
    t.values << vals;
    t.texts << texts;
  }
  return t;
}

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(("cannot write " + path + ": " + f.errorString()).toStdString());
  // The flush pushes buffered bytes out here, where an error can still be reported; the close in
  // the destructor has no way to return one.
  if (f.write(bytes) != bytes.size() || !f.flush())
    throw std::runtime_error(("cannot write " + path + ": " + f.errorString()).toStdString());
}

// The UTF-8 byte order mark, put before delimited output so that programs such as Excel read it as
// UTF-8 and not in the local code page.
const QByteArray kBom("\xEF\xBB\xBF");

// A title of several levels ("2027-01 应付账款|供应商名称") is a group title over its
// column's own title; columns side by side with the same group share its cell.
QStringList TitleParts(const QString& title) { return title.split(QLatin1Char('|')); }

// The result is at least 1, so data rows always start below a title row, even with no columns.
int TitleLevels(const Table& t) {
  int levels = 1;
  for (const QString& s : t.titles) levels = std::max<int>(levels, TitleParts(s).size());
  return levels;
}

struct TitleCell {
  int row, col, rowSpan, colSpan;
  QString text;
};

// Whether columns a and b belong to one group at a level (the same titles down to it).
bool SameGroup(const Table& t, int a, int b, int level) {
  const QStringList pa = TitleParts(t.titles[a]), pb = TitleParts(t.titles[b]);
  // The last part is a column's own title and never counts as a group: "Q1" beside "Q1|Sum" shares
  // nothing at level 0.
  if (pa.size() <= level + 1 || pb.size() <= level + 1) return false;
  // All levels from the top are compared, so that "A|X|1" and "B|X|2" do not share X, as their
  // parents differ.
  for (int k = 0; k <= level; ++k)
    if (pa[k] != pb[k]) return false;
  return true;
}

// The title cells with their spans: a group's cell spans its columns; a column's own title
// spans down to the lowest title row.
QVector<TitleCell> TitleCells(const Table& t) {
  // The titles "No", "G|A" and "G|B" have 2 levels and give No at row 0 spanning 2 rows, G at row
  // 0 spanning columns 1 and 2, then A and B at row 1. Cells are appended column by column, so
  // those of one row run from left to right, which Html relies on.
  const int levels = TitleLevels(t);
  QVector<TitleCell> cells;
  for (int c = 0; c < t.titles.size(); ++c) {
    const QStringList parts = TitleParts(t.titles[c]);
    for (int k = 0; k + 1 < parts.size(); ++k) {
      // The first column of the run has already added this group's cell with its full span.
      if (c > 0 && SameGroup(t, c - 1, c, k)) continue;
      int span = 1;
      while (c + span < t.titles.size() && SameGroup(t, c, c + span, k)) ++span;
      cells.append({k, c, 1, span, parts[k]});
    }
    // A title with fewer parts starts higher and spans the rest: 1 part out of 3 levels gives row
    // 0 and a span of 3.
    cells.append({int(parts.size()) - 1, c, levels - int(parts.size()) + 1, 1, parts.last()});
  }
  return cells;
}

// The title rows for formats without merged cells: a group's title in each of its columns,
// a column's own title in the lowest row.
QVector<QStringList> TitleRows(const Table& t) {
  const int levels = TitleLevels(t);
  QVector<QStringList> rows(levels, QStringList());
  for (QStringList& r : rows)
    for (int c = 0; c < t.titles.size(); ++c) r << QString();
  for (const TitleCell& cell : TitleCells(t)) {
    // A title spanning several rows moves to the lowest one, next to the data; one that spans a
    // single row is already where it belongs.
    const int row = cell.rowSpan > 1 ? levels - 1 : cell.row;
    for (int c = cell.col; c < cell.col + cell.colSpan; ++c) rows[row][c] = cell.text;
  }
  return rows;
}

// With quote set, cells follow CSV quoting. Without it, characters that would break the layout
// become blanks, so one table row stays one line.
QByteArray Delimited(const Table& t, QChar sep, bool quote) {
  auto cell = [&](const QString& s) {
    if (!quote) {
      QString c = s;
      c.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
      c.replace(QLatin1Char('\n'), QLatin1Char(' '));
      return c;
    }
    // Outer white space is quoted too, because some readers trim bare fields. The text 5" pipe,
    // red is written as "5"" pipe, red".
    if (s.contains(sep) || s.contains('"') || s.contains('\n') || s.contains('\r') || s != s.trimmed()) {
      QString c = s;
      c.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      return QLatin1Char('"') + c + QLatin1Char('"');
    }
    return s;
  };
  QString out;
  auto line = [&](const QStringList& cells) {
    QStringList l;
    for (const QString& c : cells) l << cell(c);
    out += l.join(sep) + QStringLiteral("\r\n");
  };
  for (const QStringList& r : TitleRows(t)) line(r);
  for (const auto& r : t.texts) line(r);
  return kBom + out.toUtf8();
}

QByteArray Html(const Table& t) {
  QString out = QStringLiteral(
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n<body>\r\n"
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n");
  const QVector<TitleCell> cells = TitleCells(t);
  for (int r = 0; r < TitleLevels(t); ++r) {
    out += QStringLiteral("<tr>");
    for (const TitleCell& c : cells) {
      // Nothing is written for places covered by a span from above or the left; the browser shifts
      // the remaining cells by itself.
      if (c.row != r) continue;
      out += QStringLiteral("<th");
      if (c.colSpan > 1) out += QStringLiteral(" colspan=\"%1\"").arg(c.colSpan);
      if (c.rowSpan > 1) out += QStringLiteral(" rowspan=\"%1\"").arg(c.rowSpan);
      out += QStringLiteral(">") + c.text.toHtmlEscaped() + QStringLiteral("</th>");
    }
    out += QStringLiteral("</tr>\r\n");
  }
  for (int r = 0; r < t.texts.size(); ++r) {
    out += QStringLiteral("<tr>");
    for (int c = 0; c < t.texts[r].size(); ++c) {
      // The raw value decides the alignment, since a formatted text may no longer look like a
      // number.
      out += IsNumberValue(t.values[r][c]) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
      out += t.texts[r][c].toHtmlEscaped() + QStringLiteral("</td>");
    }
    out += QStringLiteral("</tr>\r\n");
  }
  out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
  return out.toUtf8();
}

// Escapes text for RTF, where a backslash and braces are syntax. The blank after \line ends the
// control word and is not shown.
QByteArray RtfText(const QString& s) {
  QByteArray out;
  for (int i = 0; i < s.size(); ++i) {
    char16_t u = s[i].unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\n') {
      out += "\\line ";
    } else if (u == '\r' || u == '\t') {
      out += ' ';
    } else if (u < 0x80) {
      out += char(u);
    } else {
      out += "\\u" + QByteArray::number(qint16(u)) + '?';  // UTF-16 units, surrogates included
    }
  }
  return out;
}

QByteArray Rtf(const Table& t) {
  QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs18\r\n";
  auto row = [&](const QStringList& cells, bool bold) {
    out += "\\trowd\\trgaph60";
    int x = 0;
    for (int c = 0; c < cells.size(); ++c) {
      // \cellx wants the right edge of a cell measured from the row's start, so widths add up: 80
      // and 100 pixels give 1200 and 2700. The minimum of 1 keeps the edges rising when a width is
      // 0.
      x += std::max(1, t.widths.value(c, 80)) * 15;  // pixels to twips at 96 dpi
      out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(x);
    }
    out += "\r\n";
    for (const QString& c : cells) out += "\\pard\\intbl" + QByteArray(bold ? "\\b " : " ") + RtfText(c) + (bold ? "\\b0" : "") + "\\cell ";
    out += "\\row\r\n";
  };
  for (const QStringList& r : TitleRows(t)) row(r, true);
  for (const auto& r : t.texts) row(r, false);
  out += "}\r\n";
  return out;
}

// Writes the xlsx form. allText stores numbers as their display text; widths carries over the
// grid's column widths.
void Workbook(const Table& t, const QString& path, bool allText, bool widths) {
  QByteArray file = path.toUtf8();
  lxw_workbook* wb = workbook_new(file.constData());
  if (!wb) throw std::runtime_error(("cannot create workbook " + path).toStdString());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  for (const TitleCell& cell : TitleCells(t)) {
    const QByteArray text = cell.text.toUtf8();
    // libxlsxwriter refuses to merge a single cell, so a cell without a span is written as a plain
    // string.
    if (cell.rowSpan > 1 || cell.colSpan > 1)
      worksheet_merge_range(ws, lxw_row_t(cell.row), lxw_col_t(cell.col), lxw_row_t(cell.row + cell.rowSpan - 1),
                            lxw_col_t(cell.col + cell.colSpan - 1), text.constData(), bold);
    else
      worksheet_write_string(ws, lxw_row_t(cell.row), lxw_col_t(cell.col), text.constData(), bold);
  }
  // worksheet_set_column measures in characters, not pixels, hence the division: 140 pixels become
  // 20.
  if (widths)
    for (int c = 0; c < t.titles.size(); ++c)
      worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), t.widths[c] / 7.0, nullptr);
  const int first = TitleLevels(t);
  for (int r = 0; r < t.texts.size(); ++r) {
    for (int c = 0; c < t.texts[r].size(); ++c) {
      const QVariant& v = t.values[r][c];
      // A null leaves the cell truly empty, rather than holding a text or a zero.
      if (v.isNull()) continue;
      if (!allText && IsNumberValue(v))
        worksheet_write_number(ws, lxw_row_t(r + first), lxw_col_t(c), v.toDouble(), nullptr);
      else
        worksheet_write_string(ws, lxw_row_t(r + first), lxw_col_t(c), t.texts[r][c].toUtf8().constData(), nullptr);
    }
  }
  worksheet_set_selection(ws, 0, 0, 0, 0);
  // The library assembles the file and frees the workbook here, whether or not it succeeds. Most
  // disk errors therefore show up only in this result, and wb must not be used afterwards.
  lxw_error err = workbook_close(wb);
  if (err != LXW_NO_ERROR)
    throw std::runtime_error(std::string("cannot write workbook: ") + lxw_strerror(err));
}

// The Excel 97-2003 workbook: the titles in bold (a group's title merged over its columns),
// numbers as numbers, the columns as wide as the grid's.
void XlsBook(const Table& t, const QString& path) {
  XlsSheet sheet;
  sheet.name = QStringLiteral("Sheet1");
  const int first = TitleLevels(t);
  sheet.boldRows = first;
  sheet.rows.resize(first + t.texts.size());
  // Title rows get their full width first because the cells below are assigned by index; data rows
  // start empty and are appended to.
  for (int r = 0; r < first; ++r) sheet.rows[r].resize(t.titles.size());
  for (const TitleCell& cell : TitleCells(t)) {
    // Only the top left cell of a span holds the text. The merged ranges include their last row
    // and column, so a group over columns 1 and 2 in row 0 is 0, 1, 0, 2.
    sheet.rows[cell.row][cell.col] = cell.text;
    if (cell.rowSpan > 1 || cell.colSpan > 1)
      sheet.merged.append({cell.row, cell.col, cell.row + cell.rowSpan - 1, cell.col + cell.colSpan - 1});
  }
  for (int r = 0; r < t.texts.size(); ++r) {
    QVector<QVariant>& row = sheet.rows[first + r];
    for (int c = 0; c < t.texts[r].size(); ++c) {
      const QVariant& v = t.values[r][c];
      // A number goes in as a double so that Excel can calculate with it; everything else keeps
      // the text the grid shows.
      row << (v.isNull() ? QVariant() : IsNumberValue(v) ? QVariant(v.toDouble()) : QVariant(t.texts[r][c]));
    }
  }
  sheet.widths = t.widths;
  WriteXls(path, {sheet});
}

bool NamesAnXlsx(const QString& path) { return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive); }

}  // namespace

// Exports all visible columns. The raw values stay numbers in both workbook forms, while the other
// formats write the display texts.
void ExportGrid(const DataGrid& grid, const QString& path, ExportFormat format) {
  Table t = CollectGridTable(grid, 1);
  switch (format) {
    // The format the file is named for: "*.xls" the older binary workbook, "*.xlsx" the newer.
    case ExportFormat::Xls: NamesAnXlsx(path) ? Workbook(t, path, false, false) : XlsBook(t, path); return;
    case ExportFormat::Text: WriteFile(path, Delimited(t, QLatin1Char('\t'), false)); return;
    case ExportFormat::Html: WriteFile(path, Html(t)); return;
    case ExportFormat::Rtf: WriteFile(path, Rtf(t)); return;
    case ExportFormat::Csv: WriteFile(path, Delimited(t, QLatin1Char(','), true)); return;
  }
  // Reached only when format holds a value outside the enumerators handled above.
  throw std::runtime_error("unknown export format");
}

// Writes the xlsx form whatever the path's extension, with cells as display texts and the grid's
// widths. A firstColumn below 1 counts as 1.
void ExportGridToWorkbook(const DataGrid& grid, const QString& path, int firstColumn) {
  Workbook(CollectGridTable(grid, std::max(1, firstColumn)), path, true, true);
}

// Writes plain texts without a grid, and here the path's extension picks the workbook form. Rows
// may differ in length, and the cells are passed on as strings, so "007" is not turned into a
// number.
void WriteTextsToWorkbook(const QVector<QStringList>& cells, const QString& path, const QString& sheet) {
  if (!NamesAnXlsx(path)) {
    XlsSheet s;
    s.name = sheet;
    for (const QStringList& r : cells) {
      QVector<QVariant> row;
      for (const QString& c : r) row << c;
      s.rows << row;
    }
    WriteXls(path, {s});
    return;
  }
  const QByteArray file = path.toUtf8();
  lxw_workbook* wb = workbook_new(file.constData());
  if (!wb) throw std::runtime_error(("cannot create workbook " + path).toStdString());
  // A null name lets the library choose its default sheet name. The converted name is a temporary
  // that lives until the end of this statement, long enough for the call.
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.toUtf8().constData());
  for (int r = 0; r < cells.size(); ++r)
    for (int c = 0; c < cells[r].size(); ++c)
      if (!cells[r][c].isEmpty())
        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c].toUtf8().constData(), nullptr);
  const lxw_error err = workbook_close(wb);
  if (err != LXW_NO_ERROR) throw std::runtime_error(std::string("cannot write workbook: ") + lxw_strerror(err));
}

}  // namespace vcl
