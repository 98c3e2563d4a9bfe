#include <gtest/gtest.h>
#include <list>
#include <xlsxwriter.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "vcl/sheet.h"
#include "vcl/testing/memory.h"

using namespace vcl;

TEST(SheetTest, ReadsOoxmlWorkbooks) {
  QTemporaryDir dir;
  const QString path = dir.filePath("names.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* other = workbook_add_worksheet(wb, "Sheet1");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet2");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  worksheet_write_string(other, 0, 0, "other", nullptr);
  worksheet_write_string(ws, 0, 0, "编号", nullptr);
  worksheet_write_string(ws, 0, 1, "名称", nullptr);
  worksheet_write_string(ws, 0, 3, "日期", nullptr);  // column C left empty
  worksheet_write_string(ws, 1, 0, "0012", nullptr);
  worksheet_write_string(ws, 1, 1, "O'Brien'); DROP TABLE x;--", nullptr);
  lxw_datetime dt = {2024, 2, 29, 0, 0, 0};
  worksheet_write_datetime(ws, 1, 3, &dt, date);
  worksheet_write_number(ws, 2, 0, 42, nullptr);
  worksheet_write_number(ws, 2, 1, 3.25, nullptr);
  worksheet_write_boolean(ws, 2, 2, 1, nullptr);
  worksheet_write_string(ws, 4, 1, "after a blank row", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  EXPECT_EQ(SheetNames(path), (QStringList{"Sheet1", "Sheet2"}));
  SheetRows rows = ReadSheet(path, "Sheet2");
  ASSERT_EQ(rows.size(), 5);
  // Each row as wide as its last value: no row is padded to the widest.
  QVector<int> widths;
  for (const auto& r : rows) widths << r.size();
  EXPECT_EQ(widths, (QVector<int>{4, 4, 3, 0, 2}));
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_FALSE(rows[0][2].isValid());
  EXPECT_EQ(rows[1][0].toString(), "0012");
  EXPECT_EQ(rows[1][1].toString(), "O'Brien'); DROP TABLE x;--");
  EXPECT_EQ(rows[1][3].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_EQ(rows[2][0].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(rows[2][0].toLongLong(), 42);
  EXPECT_DOUBLE_EQ(rows[2][1].toDouble(), 3.25);
  EXPECT_EQ(rows[2][2], QVariant(true));
  EXPECT_TRUE(rows[3].isEmpty());
  EXPECT_EQ(rows[4][1].toString(), "after a blank row");
}

TEST(SheetTest, BadFilesAndMissingSheetsThrow) {
  QTemporaryDir dir;
  const QString text = dir.filePath("plain.xls");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("code,name\n1,a\n");
  f.close();
  const QString zipOnly = dir.filePath("broken.xlsx");
  QFile z(zipOnly);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  z.write("PK\x03\x04garbage");
  z.close();
  const QString ole = dir.filePath("damaged.xls");
  QFile o(ole);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
  o.close();
  for (const QString& p : {dir.filePath("missing.xls"), text, zipOnly, ole}) {
    EXPECT_THROW(SheetNames(p), std::runtime_error) << p.toStdString();
    EXPECT_THROW(ReadSheet(p, "Sheet1"), std::runtime_error) << p.toStdString();
  }
  const QString good = dir.filePath("good.xlsx");
  lxw_workbook* wb = workbook_new(good.toUtf8().constData());
  workbook_add_worksheet(wb, "Sheet1");
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  EXPECT_TRUE(ReadSheet(good, "Sheet1").isEmpty());
  EXPECT_THROW(ReadSheet(good, "Sheet9"), std::runtime_error);
}

namespace {

// A workbook written part by part, for the shapes other writers give the XML.
void WriteParts(const QString& path, const QByteArray& sheet, const QByteArray& strings) {
  // libzip reads the buffers only when the archive is closed: they live until then.
  std::list<QByteArray> kept;
  int err = 0;
  zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  auto add = [&](const char* name, const QByteArray& data) {
    const QByteArray& copy = kept.emplace_back(data);
    zip_source_t* src = zip_source_buffer(z, copy.constData(), copy.size(), 0);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
  };
  add("xl/workbook.xml",
      R"(<?xml version="1.0"?><x:workbook xmlns:x="urn:main" xmlns:r="urn:rel"><x:sheets>)"
      R"(<x:sheet name="Sheet1" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)");
  add("xl/_rels/workbook.xml.rels",
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)");
  add("xl/worksheets/sheet1.xml", sheet);
  if (!strings.isEmpty()) add("xl/sharedStrings.xml", strings);
  ASSERT_EQ(zip_close(z), 0);
}

}  // namespace

// The worksheet and shared strings are scanned from their bytes: namespace prefixes,
// entities, character references, CDATA, phonetic runs, inline strings and comments
// read as a general XML reader reads them; damaged or declared parts are refused.
TEST(SheetTest, ScansPrefixedEscapedAndInlineCells) {
  QTemporaryDir dir;
  const QString path = dir.filePath("odd.xlsx");
  WriteParts(path,
             R"(<?xml version="1.0"?><!-- written by hand --><x:worksheet xmlns:x="urn:main"><x:sheetData>)"
             R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="C1" t="s"><x:v>1</x:v></x:c></x:row>)"
             R"(<x:row r="3"><x:c r="A3" t="inlineStr"><x:is><x:t>a &lt;b&gt; &amp; &#x4E2D;&#25991;</x:t></x:is></x:c>)"
             R"(<x:c r="B3"><x:v> 1.5E3 </x:v></x:c><x:c r="C3" t='str'><x:v><![CDATA[<raw & text>]]></x:v></x:c>)"
             R"(<x:c r="D3" t="s"/></x:row></x:sheetData></x:worksheet>)",
             R"(<sst><si><t xml:space="preserve"> 名&quot;称 </t></si>)"
             R"(<si><r><t>车</t></r><r><t>型</t></r><rPh><t>ちぇ</t></rPh></si></sst>)");
  const SheetRows rows = ReadSheet(path, "Sheet1");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0][0].toString(), " 名\"称 ");
  EXPECT_FALSE(rows[0][1].isValid());
  EXPECT_EQ(rows[0][2].toString(), "车型");
  EXPECT_EQ(rows[2][0].toString(), "a <b> & 中文");
  EXPECT_EQ(rows[2][1].toLongLong(), 1500);
  EXPECT_EQ(rows[2][2].toString(), "<raw & text>");
  EXPECT_EQ(rows[2].size(), 3);  // D3 holds no value

  const QByteArray cell = R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)";
  for (const QByteArray& bad : {cell.left(cell.size() - 20),                               // cut short
                                QByteArray(cell).replace("</v></c>", "</c></v>"),          // crossed tags
                                QByteArray(cell).replace("<v>1", "<v>&bogus;1"),           // unknown entity
                                QByteArray(cell).replace("r=\"A1\"", "r=\"A1"),            // open quote
                                "<!DOCTYPE x [<!ENTITY a \"b\">]>" + cell}) {              // declarations
    WriteParts(path, bad, {});
    EXPECT_THROW(ReadSheet(path, "Sheet1"), std::runtime_error) << bad.toStdString();
  }
}

// A large sheet and its shared strings are read in runs on several threads: the rows
// come out in place, also those whose <row> gives no number (they follow the row before,
// which may lie in the run before), every cell gets its string by number, and a part
// damaged in any run is refused.
TEST(SheetTest, LargeSheetsReadInRunsKeepEveryRowInPlace) {
  QTemporaryDir dir;
  const QString path = dir.filePath("large.xlsx");
  constexpr int kRows = 30000;
  QByteArray sheet = R"(<?xml version="1.0"?><worksheet><sheetData>)";
  QByteArray strings = "<sst>";
  for (int i = 1; i <= kRows; ++i) {
    // String i - 1 of the table is "串i", every fifth one in two runs with a reading aid.
    strings += i % 5 ? "<si><t>串" + QByteArray::number(i) + "</t></si>"
                     : "<si><r><t>串</t></r><r><t>" + QByteArray::number(i) + "</t></r><rPh><t>x</t></rPh></si>";
    // Every seventh row leaves out its number; row 10 is skipped, so row 11 is the 10th
    // <row>.
    if (i == 10) continue;
    sheet += i % 7 == 0 ? QByteArray("<row>") : "<row r=\"" + QByteArray::number(i) + "\">";
    sheet += "<c t=\"s\"><v>" + QByteArray::number(i - 1) + "</v></c><c><v>" + QByteArray::number(i) +
             "</v></c><c t=\"inlineStr\"><is><t>行" + QByteArray::number(i) + "</t></is></c></row>";
  }
  sheet += "</sheetData></worksheet>";
  strings += "</sst>";
  ASSERT_GT(sheet.size(), 2 * 1024 * 1024);
  ASSERT_GT(strings.size(), 512 * 1024);
  WriteParts(path, sheet, strings);
  const SheetRows rows = ReadSheet(path, "Sheet1");
  ASSERT_EQ(rows.size(), kRows);
  int wrong = 0;
  for (int i = 1; i <= kRows; ++i) {
    const QVector<QVariant>& r = rows[i - 1];
    if (i == 10) {
      wrong += !r.isEmpty();  // a row not given holds nothing
      continue;
    }
    wrong += r.size() != 3 || r[0].toString() != QString("串%1").arg(i) || r[1].toLongLong() != i ||
             r[2].toString() != QString("行%1").arg(i);
  }
  EXPECT_EQ(wrong, 0);

  // A comment among the rows that holds a row of its own is no row, wherever it lies.
  QByteArray commented = sheet;
  commented.insert(commented.indexOf("<row", commented.size() / 2), "<!-- <row r=\"2\"><c><v>99</v></c></row> -->");
  WriteParts(path, commented, strings);
  EXPECT_EQ(ReadSheet(path, "Sheet1"), rows);

  const qsizetype middle = sheet.indexOf("</v></c>", sheet.size() * 3 / 4);
  WriteParts(path, QByteArray(sheet).replace(middle, 8, "</c></v>"), strings);
  EXPECT_THROW(ReadSheet(path, "Sheet1"), std::runtime_error);
  WriteParts(path, QByteArray(sheet).replace("</sheetData></worksheet>", "</sheetData>"), strings);
  EXPECT_THROW(ReadSheet(path, "Sheet1"), std::runtime_error);
  const qsizetype late = strings.indexOf("</t></si>", strings.size() * 3 / 4);
  WriteParts(path, sheet, QByteArray(strings).replace(late, 9, "</si></t>"));
  EXPECT_THROW(ReadSheet(path, "Sheet1"), std::runtime_error);
}

using vcl::testing::PeakMemoryMiB;
using vcl::testing::ResetPeakMemory;

// Crafted workbooks of a few kilobytes that name far cells: read as the cells they hold,
// not as the rectangle they span (A1, XFD1 and A1048576 span 17 billion cells).
TEST(SheetTest, FarCellsCostTheirRowsNotTheRectangle) {
  QTemporaryDir dir;
  const QString corners = dir.filePath("corners.xlsx");
  {
    lxw_workbook* wb = workbook_new(corners.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "A1", nullptr);
    worksheet_write_string(ws, 0, 16383, "XFD1", nullptr);
    worksheet_write_number(ws, 1048575, 0, 7, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  const QString far = dir.filePath("far.xlsx");
  {
    lxw_workbook* wb = workbook_new(far.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (int r = 0; r < 5000; ++r)
      for (int c = 0; c < 3; ++c) worksheet_write_number(ws, r, c, r * 3 + c, nullptr);
    worksheet_write_string(ws, 4999, 16383, "far", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  ResetPeakMemory();
  const long before = PeakMemoryMiB();
  SheetRows rows = ReadSheet(corners, "Sheet1");
  ASSERT_EQ(rows.size(), 1048576);
  EXPECT_EQ(rows[0].size(), 16384);
  EXPECT_EQ(rows[0][16383].toString(), "XFD1");
  EXPECT_TRUE(rows[1].isEmpty());
  EXPECT_EQ(rows.last(), QVector<QVariant>{QVariant(qlonglong(7))});
  rows = ReadSheet(far, "Sheet1");
  ASSERT_EQ(rows.size(), 5000);
  EXPECT_EQ(rows[4998].size(), 3);
  EXPECT_EQ(rows[4999].size(), 16384);
  EXPECT_EQ(rows[4999][16383].toString(), "far");
  rows.clear();
  EXPECT_LT(PeakMemoryMiB() - before, 100) << "MiB beyond the peak before";
}

// A title row that reaches a far column leaves the data rows below it as narrow as their
// own cells: none of them holds room for the title's width.
TEST(SheetTest, AFarTitleCellDoesNotWidenTheRowsBelow) {
  QTemporaryDir dir;
  const QString path = dir.filePath("title.xlsx");
  {
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "编码", nullptr);
    worksheet_write_number(ws, 0, 16383, 2027, nullptr);  // a value held in the row itself
    for (int r = 1; r <= 2000; ++r) worksheet_write_number(ws, r, 0, r, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  const SheetRows rows = ReadSheet(path, "Sheet1");
  ASSERT_EQ(rows.size(), 2001);
  EXPECT_EQ(rows[0].size(), 16384);
  for (int r : {1, 2, 1000, 2000}) {
    ASSERT_EQ(rows[r].size(), 1) << r;
    EXPECT_EQ(rows[r][0].toLongLong(), r);
    EXPECT_LT(rows[r].capacity(), 1024) << "row " << r << " holds room for the title's width";
  }
}

// Rows that each end in a far column would hold more cells than any import: refused with
// a message before they are held.
TEST(SheetTest, ASheetOfTooManyCellsIsRefusedBeforeItIsHeld) {
  QTemporaryDir dir;
  const QString path = dir.filePath("wide.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
  for (int r = 0; r < 700; ++r) worksheet_write_number(ws, r, 16383, r, nullptr);  // 700 x 16384 > 10,000,000
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  ResetPeakMemory();
  const long before = PeakMemoryMiB();
  try {
    ReadSheet(path, "Sheet1");
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).find("too large") != std::string::npos) << e.what();
  }
  EXPECT_LT(PeakMemoryMiB() - before, 400) << "MiB beyond the peak before";
}
