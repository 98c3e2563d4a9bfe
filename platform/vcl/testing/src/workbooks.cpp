#include "vcl/testing/workbooks.h"

#include <QFileInfo>

#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>
#include <xlsxwriter.h>

#include <QDate>
#include <QHash>
#include <cstring>

namespace vcl::testing {

namespace {

void WriteCell(lxw_worksheet* ws, lxw_format* date, int r, int c, const QVariant& v) {
  if (!v.isValid()) return;
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
      worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
      break;
    case QMetaType::Bool:
      worksheet_write_boolean(ws, r, c, v.toBool(), nullptr);
      break;
    case QMetaType::QDate: {
      QDate d = v.toDate();
      lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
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
  options.constant_memory = LXW_TRUE;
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

namespace {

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
QByteArray Cell(int row, int col) {
  QByteArray d;
  U16(d, quint16(row));
  U16(d, quint16(col));
  U16(d, 15);  // the default cell format
  return d;
}
constexpr int kMaxRecord = 8224;

}  // namespace

bool WriteXls(const QString& path, const WorkbookSheets& sheets) {
  // Shared strings of every sheet, in order of first use.
  QStringList strings;
  QHash<QString, int> stringIndex;
  for (const auto& s : sheets)
    for (const auto& row : s.second)
      for (const QVariant& v : row) {
        if (!v.isValid() || v.toString().isEmpty()) continue;  // an empty text is an empty cell
        const int t = v.metaType().id();
        if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Bool ||
            t == QMetaType::QDate)
          continue;
        if (!stringIndex.contains(v.toString())) {
          stringIndex.insert(v.toString(), strings.size());
          strings << v.toString();
        }
      }

  QByteArray book;
  Bof(book, 0x0005);
  {
    QByteArray d;
    U16(d, 1200);
    Record(book, 0x0042, d);  // code page: UTF-16
  }
  for (int i = 0; i < 5; ++i) {  // fonts, as every workbook carries them
    QByteArray d;
    U16(d, 200);
    U16(d, 0);
    U16(d, 0x7FFF);
    U16(d, 400);
    U16(d, 0);
    d += QByteArray(4, '\0');
    d += char(5);
    d += char(1);
    d += Utf16("Arial");
    Record(book, 0x0031, d);
  }
  for (int i = 0; i < 16; ++i) {  // style formats, then one cell format
    QByteArray d(20, '\0');
    d[4] = char(i < 15 ? 0xF5 : 0x01);
    d[5] = char(i < 15 ? 0xFF : 0x00);
    Record(book, 0x00E0, d);
  }
  QVector<int> boundsheetAt;
  for (const auto& s : sheets) {
    QByteArray d;
    U32(d, 0);  // stream position, filled in below
    d += char(0);
    d += char(0);
    d += char(s.first.size());
    d += char(1);
    d += Utf16(s.first);
    boundsheetAt << book.size() + 4;
    Record(book, 0x0085, d);
  }
  {
    QByteArray d;
    U32(d, quint32(strings.size()));
    U32(d, quint32(strings.size()));
    for (const QString& s : strings) {
      U16(d, quint16(s.size()));
      d += char(1);
      d += Utf16(s);
    }
    if (d.size() > kMaxRecord) return false;  // no CONTINUE records: small fixtures only
    Record(book, 0x00FC, d);
  }
  Record(book, 0x000A, {});

  for (int i = 0; i < sheets.size(); ++i) {
    QByteArray pos;
    U32(pos, quint32(book.size()));
    book.replace(boundsheetAt[i], 4, pos);
    const WorkbookRows& rows = sheets[i].second;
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
    Record(s, 0x0200, dim);
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) {
        const QVariant& v = rows[r][c];
        if (!v.isValid() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())) continue;
        const int t = v.metaType().id();
        QByteArray d = Cell(r, c);
        if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::QDate) {
          double n = t == QMetaType::QDate ? double(QDate(1899, 12, 30).daysTo(v.toDate())) : v.toDouble();
          char raw[8];
          std::memcpy(raw, &n, 8);
          d += QByteArray(raw, 8);
          Record(s, 0x0203, d);  // NUMBER
        } else if (t == QMetaType::Bool) {
          d += char(v.toBool() ? 1 : 0);
          d += char(0);
          Record(s, 0x0205, d);  // BOOLERR
        } else {
          U32(d, quint32(stringIndex.value(v.toString())));
          Record(s, 0x00FD, d);  // LABELSST
        }
      }
    Record(s, 0x000A, {});
    book += s;
  }
  // Keep the stream out of the container's small-stream area, as Excel's own files are.
  while (book.size() < 8192) book += char(0);

  gsf_init();
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.toUtf8().constData(), &err);
  if (!out) {
    if (err) g_error_free(err);
    return false;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = gsf_output_write(stream, book.size(), reinterpret_cast<const guint8*>(book.constData()));
  ok = gsf_output_close(stream) && ok;
  g_object_unref(stream);
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  g_object_unref(out);
  return ok;
}

}  // namespace vcl::testing
