// A small BIFF8 workbook made here (OLE2 container through libgsf) read back through
// the sheet reader.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "vcl/sheet.h"

namespace {

class Biff {
 public:
  QByteArray bytes;
  void Record(quint16 type, const QByteArray& data) {
    U16(bytes, type);
    U16(bytes, quint16(data.size()));
    bytes += data;
  }
  static void U16(QByteArray& b, quint16 v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
  }
  static void U32(QByteArray& b, quint32 v) {
    U16(b, quint16(v & 0xFFFF));
    U16(b, quint16(v >> 16));
  }
  static QByteArray Utf16(const QString& s) {
    QByteArray b;
    for (QChar c : s) U16(b, c.unicode());
    return b;
  }
  void Bof(quint16 kind) {
    QByteArray d;
    U16(d, 0x0600);
    U16(d, kind);
    U16(d, 0x0DBB);
    U16(d, 0x07CC);
    U32(d, 0);
    U32(d, 0x06);
    Record(0x0809, d);
  }
};

QByteArray Cell(quint16 row, quint16 col) {
  QByteArray d;
  Biff::U16(d, row);
  Biff::U16(d, col);
  Biff::U16(d, 15);  // the default cell format
  return d;
}

// Workbook with sheets "Sheet1" (strings in a shared table, numbers) and "名单".
QByteArray MakeWorkbook() {
  const QStringList strings = {"编号", "名称", "O'Brien"};
  Biff g;
  g.Bof(0x0005);
  {
    QByteArray d;
    Biff::U16(d, 1200);
    g.Record(0x0042, d);  // code page: UTF-16
  }
  // Fonts and cell formats, as every workbook carries them.
  for (int i = 0; i < 5; ++i) {
    QByteArray d;
    Biff::U16(d, 200);
    Biff::U16(d, 0);
    Biff::U16(d, 0x7FFF);
    Biff::U16(d, 400);
    Biff::U16(d, 0);
    d += char(0);
    d += char(0);
    d += char(0);
    d += char(0);
    d += char(5);
    d += char(1);
    d += Biff::Utf16("Arial");
    g.Record(0x0031, d);
  }
  for (int i = 0; i < 16; ++i) {
    QByteArray d(20, '\0');
    d[4] = char(i < 15 ? 0xF5 : 0x01);  // style formats, then one cell format
    d[5] = char(i < 15 ? 0xFF : 0x00);
    g.Record(0x00E0, d);
  }
  const QStringList sheets = {"Sheet1", "名单"};
  QVector<int> boundsheetAt;
  for (const QString& s : sheets) {
    QByteArray d;
    Biff::U32(d, 0);  // filled in below
    d += char(0);
    d += char(0);
    d += char(s.size());
    d += char(1);
    d += Biff::Utf16(s);
    boundsheetAt << g.bytes.size() + 4;
    g.Record(0x0085, d);
  }
  {
    QByteArray d;
    Biff::U32(d, strings.size());
    Biff::U32(d, strings.size());
    for (const QString& s : strings) {
      Biff::U16(d, quint16(s.size()));
      d += char(1);
      d += Biff::Utf16(s);
    }
    g.Record(0x00FC, d);
  }
  g.Record(0x000A, {});

  QByteArray book = g.bytes;
  auto sheet = [&](int which) {
    Biff s;
    s.Bof(0x0010);
    QByteArray dim;
    Biff::U32(dim, 0);
    Biff::U32(dim, which == 0 ? 3 : 1);
    Biff::U16(dim, 0);
    Biff::U16(dim, 2);
    Biff::U16(dim, 0);
    s.Record(0x0200, dim);
    if (which == 0) {
      for (int c = 0; c < 2; ++c) {
        QByteArray d = Cell(0, quint16(c));
        Biff::U32(d, quint32(c));
        s.Record(0x00FD, d);  // LABELSST
      }
      QByteArray n = Cell(1, 0);
      double v = 12.5;
      char raw[8];
      std::memcpy(raw, &v, 8);
      n += QByteArray(raw, 8);
      s.Record(0x0203, n);  // NUMBER
      QByteArray l = Cell(2, 1);
      Biff::U32(l, 2);
      s.Record(0x00FD, l);
    } else {
      QByteArray d = Cell(0, 1);
      Biff::U32(d, 1);
      s.Record(0x00FD, d);
    }
    s.Record(0x000A, {});
    return s.bytes;
  };
  for (int i = 0; i < sheets.size(); ++i) {
    quint32 at = quint32(book.size());
    QByteArray pos;
    Biff::U32(pos, at);
    book.replace(boundsheetAt[i], 4, pos);
    book += sheet(i);
  }
  // Keep the stream out of the container's small-stream area, as Excel's own files are.
  while (book.size() < 8192) book += char(0);
  return book;
}

bool WriteOle(const QString& path, const QByteArray& workbook) {
  gsf_init();
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.toUtf8().constData(), &err);
  if (!out) return false;
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
  bool ok = gsf_output_write(stream, workbook.size(), reinterpret_cast<const guint8*>(workbook.constData()));
  ok = gsf_output_close(stream) && ok;
  g_object_unref(stream);
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  g_object_unref(out);
  return ok;
}

}  // namespace

TEST(BiffSheetTest, ReadsSheetsOfAnXlsWorkbook) {
  QTemporaryDir dir;
  const QString path = dir.filePath("list.xls");
  ASSERT_TRUE(WriteOle(path, MakeWorkbook()));
  EXPECT_EQ(vcl::SheetNames(path), (QStringList{"Sheet1", "名单"}));
  vcl::SheetRows rows = vcl::ReadSheet(path, "Sheet1");
  ASSERT_EQ(rows.size(), 3);
  ASSERT_EQ(rows[0].size(), 2);
  EXPECT_EQ(rows[0][0].toString(), "编号");
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_DOUBLE_EQ(rows[1][0].toDouble(), 12.5);
  EXPECT_FALSE(rows[1][1].isValid());
  EXPECT_EQ(rows[2][1].toString(), "O'Brien");
  rows = vcl::ReadSheet(path, "名单");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_THROW(vcl::ReadSheet(path, "Sheet3"), std::runtime_error);
}
