// The BIFF8 records of a small but complete workbook: the globals (code page UTF-16, the
// window, fonts, the cell formats with one bold, the Normal style, the sheets and, when it
// fits one record, the shared string table), then each sheet (its size, column widths,
// window, cells, merged ranges). Texts go into the shared table when it fits, else each
// into its own LABEL record, so a sheet of any size within the format's limits is written.
#include "vcl/xls.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace vcl {

namespace {

constexpr int kMaxRecord = 8224;      // the longest record body BIFF8 allows
constexpr int kMaxCellText = 4000;    // a LABEL record's text must fit one record
constexpr quint16 kCellFormat = 15;   // the first cell format (after 15 style formats)
constexpr quint16 kBoldFormat = 16;

void U16(QByteArray& b, quint16 v) {
  b += char(v & 0xFF);
  b += char(v >> 8);
}
void U32(QByteArray& b, quint32 v) {
  U16(b, quint16(v & 0xFFFF));
  U16(b, quint16(v >> 16));
}
QByteArray Utf16(const QString& s) {
  QByteArray b;
  b.reserve(s.size() * 2);
  for (QChar c : s) U16(b, c.unicode());
  return b;
}
void Record(QByteArray& out, quint16 type, const QByteArray& data) {
  U16(out, type);
  U16(out, quint16(data.size()));
  out += data;
}
void Bof(QByteArray& out, quint16 kind) {
  QByteArray d;
  U16(d, 0x0600);
  U16(d, kind);
  U16(d, 0x0DBB);
  U16(d, 0x07CC);
  U32(d, 0);
  U32(d, 0x06);
  Record(out, 0x0809, d);
}

bool IsNumber(const QVariant& v) {
  const int t = v.metaType().id();
  return t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::LongLong || t == QMetaType::Int ||
         t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::QDate;
}
bool IsEmpty(const QVariant& v) {
  return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}
bool IsText(const QVariant& v) { return !IsEmpty(v) && !IsNumber(v) && v.metaType().id() != QMetaType::Bool; }

// The sheet name Excel accepts: at most 31 characters, none of : \ / ? * [ ].
QString SheetName(const QString& name, int index) {
  QString n = name;
  for (QChar c : QStringLiteral(":\\/?*[]")) n.remove(c);
  n = n.left(31);
  return n.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : n;
}

QByteArray ShortString(const QString& s) {  // one-byte length, UTF-16
  QByteArray d;
  d += char(s.size());
  d += char(1);
  d += Utf16(s);
  return d;
}

void Globals(QByteArray& book, const QStringList& names, QVector<int>* positionAt) {
  Bof(book, 0x0005);
  {
    QByteArray d;
    U16(d, 1200);
    Record(book, 0x0042, d);  // CODEPAGE: UTF-16
  }
  {
    QByteArray d;  // WINDOW1
    for (quint16 v : {0, 0, 15000, 9000, 0x0038, 0, 0, 1, 600}) U16(d, v);
    Record(book, 0x003D, d);
  }
  for (int i = 0; i < 5; ++i) {  // FONT: index 0 (normal) and 1 (bold); 2, 3, 5 as every workbook has
    QByteArray d;
    U16(d, 200);
    U16(d, 0);
    U16(d, 0x7FFF);
    U16(d, i == 1 ? 700 : 400);
    U16(d, 0);
    d += QByteArray(4, '\0');
    d += ShortString(QStringLiteral("Arial"));
    Record(book, 0x0031, d);
  }
  for (int i = 0; i < 17; ++i) {  // XF: 15 style formats, the cell format, the bold cell format
    QByteArray d(20, '\0');
    const bool style = i < 15;
    d[0] = char(i == kBoldFormat ? 1 : 0);
    d[4] = char(style ? 0xF5 : 0x01);
    d[5] = char(style ? 0xFF : 0x00);
    d[6] = char(0x20);  // bottom aligned, as Excel's own
    if (i == kBoldFormat) d[9] = char(0x08);  // its font differs from the style's
    Record(book, 0x00E0, d);
  }
  {
    QByteArray d;  // STYLE: the built-in Normal style on format 0
    U16(d, 0x8000);
    d += char(0);
    d += char(0xFF);
    Record(book, 0x0293, d);
  }
  for (const QString& name : names) {
    QByteArray d;
    U32(d, 0);  // the sheet's stream position, filled in when it is known
    d += char(0);
    d += char(0);
    d += ShortString(name);
    *positionAt << book.size() + 4;
    Record(book, 0x0085, d);  // BOUNDSHEET
  }
}

QByteArray CellHead(int row, int col, quint16 format) {
  QByteArray d;
  U16(d, quint16(row));
  U16(d, quint16(col));
  U16(d, format);
  return d;
}

QByteArray Sheet(const XlsSheet& sheet, const QHash<QString, int>& shared) {
  const auto& rows = sheet.rows;
  int width = 0;
  for (const auto& r : rows) width = std::max(width, int(r.size()));
  QByteArray s;
  Bof(s, 0x0010);
  QByteArray dim;
  U32(dim, 0);
  U32(dim, quint32(rows.size()));
  U16(dim, 0);
  U16(dim, quint16(width));
  U16(dim, 0);
  Record(s, 0x0200, dim);  // DIMENSIONS
  for (int c = 0; c < sheet.widths.size() && c < kXlsMaxColumns; ++c) {
    QByteArray d;  // COLINFO: the width in 1/256 of a character, about 7 pixels each
    U16(d, quint16(c));
    U16(d, quint16(c));
    U16(d, quint16(std::clamp(sheet.widths[c] * 256 / 7, 256, 255 * 256)));
    U16(d, kCellFormat);
    U16(d, 0);
    U16(d, 0);
    Record(s, 0x007D, d);
  }
  {
    QByteArray d;  // WINDOW2: grid lines, the first sheet selected and shown
    for (quint16 v : {0x06B6, 0, 0, 64, 0, 0, 0, 0, 0}) U16(d, v);
    Record(s, 0x023E, d);
  }
  for (int r = 0; r < rows.size(); ++r) {
    const quint16 format = r < sheet.boldRows ? kBoldFormat : kCellFormat;
    for (int c = 0; c < rows[r].size(); ++c) {
      const QVariant& v = rows[r][c];
      if (IsEmpty(v)) continue;
      QByteArray d = CellHead(r, c, format);
      if (IsNumber(v)) {
        const double n = v.metaType().id() == QMetaType::QDate ? double(QDate(1899, 12, 30).daysTo(v.toDate()))
                                                                : v.toDouble();
        char raw[8];
        std::memcpy(raw, &n, 8);
        d += QByteArray(raw, 8);
        Record(s, 0x0203, d);  // NUMBER
      } else if (v.metaType().id() == QMetaType::Bool) {
        d += char(v.toBool() ? 1 : 0);
        d += char(0);
        Record(s, 0x0205, d);  // BOOLERR
      } else if (auto it = shared.constFind(v.toString()); it != shared.constEnd()) {
        U32(d, quint32(*it));
        Record(s, 0x00FD, d);  // LABELSST
      } else {
        const QString text = v.toString().left(kMaxCellText);
        U16(d, quint16(text.size()));
        d += char(1);
        d += Utf16(text);
        Record(s, 0x0204, d);  // LABEL
      }
    }
  }
  for (int at = 0; at < sheet.merged.size(); at += 1026) {  // MERGEDCELLS, 1026 ranges a record
    const int n = std::min(1026, int(sheet.merged.size()) - at);
    QByteArray d;
    U16(d, quint16(n));
    for (int i = at; i < at + n; ++i) {
      const XlsRange& m = sheet.merged[i];
      for (int v : {m.row, m.lastRow, m.col, m.lastCol}) U16(d, quint16(v));
    }
    Record(s, 0x00E5, d);
  }
  Record(s, 0x000A, {});
  return s;
}

}  // namespace

void WriteXls(const QString& path, const QVector<XlsSheet>& sheets) {
  QStringList names;
  for (int i = 0; i < sheets.size(); ++i) {
    const XlsSheet& s = sheets[i];
    int width = 0;
    for (const auto& r : s.rows) width = std::max(width, int(r.size()));
    if (s.rows.size() > kXlsMaxRows || width > kXlsMaxColumns)
      throw XlsTooLarge(QStringLiteral("Excel 97-2003 工作簿(*.xls)每页最多 %1 行、%2 列，这份数据有 %3 行、%4 列，"
                                              "请导出为其他格式。")
                                   .arg(kXlsMaxRows)
                                   .arg(kXlsMaxColumns)
                                   .arg(s.rows.size())
                                   .arg(width)
                                   .toStdString());
    names << SheetName(s.name, i);
  }
  if (sheets.isEmpty()) throw std::runtime_error("a workbook needs a sheet");

  // The shared string table, in order of first use, when it fits one record.
  QStringList strings;
  QHash<QString, int> shared;
  int tableSize = 8;
  for (const XlsSheet& s : sheets)
    for (const auto& row : s.rows)
      for (const QVariant& v : row) {
        if (!IsText(v) || shared.contains(v.toString())) continue;
        shared.insert(v.toString(), strings.size());
        strings << v.toString();
        tableSize += 3 + 2 * int(v.toString().size());
      }
  if (tableSize > kMaxRecord) {
    strings.clear();
    shared.clear();
  }

  QByteArray book;
  QVector<int> positionAt;
  Globals(book, names, &positionAt);
  if (!strings.isEmpty()) {
    QByteArray d;
    U32(d, quint32(strings.size()));
    U32(d, quint32(strings.size()));
    for (const QString& s : strings) {
      U16(d, quint16(s.size()));
      d += char(1);
      d += Utf16(s);
    }
    Record(book, 0x00FC, d);  // SST
  }
  Record(book, 0x000A, {});
  for (int i = 0; i < sheets.size(); ++i) {
    QByteArray position;
    U32(position, quint32(book.size()));
    book.replace(positionAt[i], 4, position);
    book += Sheet(sheets[i], shared);
  }
  // The stream stays out of the container's small-stream area, as Excel's own files do.
  if (book.size() < 8192) book += QByteArray(8192 - book.size(), '\0');

  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.toUtf8().constData(), &err);
  if (!out) {
    const std::string why = err && err->message ? err->message : "";
    if (err) g_error_free(err);
    throw std::runtime_error(("cannot write " + path).toStdString() + (why.empty() ? "" : ": " + why));
  }
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = gsf_output_write(stream, book.size(), reinterpret_cast<const guint8*>(book.constData()));
  ok = gsf_output_close(stream) && ok;
  g_object_unref(stream);
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  g_object_unref(out);
  if (!ok) throw std::runtime_error(("cannot write " + path).toStdString());
}

}  // namespace vcl
