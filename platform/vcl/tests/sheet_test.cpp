#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "vcl/sheet.h"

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
  for (const auto& r : rows) EXPECT_EQ(r.size(), 4);
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_FALSE(rows[0][2].isValid());
  EXPECT_EQ(rows[1][0].toString(), "0012");
  EXPECT_EQ(rows[1][1].toString(), "O'Brien'); DROP TABLE x;--");
  EXPECT_EQ(rows[1][3].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_EQ(rows[2][0].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(rows[2][0].toLongLong(), 42);
  EXPECT_DOUBLE_EQ(rows[2][1].toDouble(), 3.25);
  EXPECT_EQ(rows[2][2], QVariant(true));
  EXPECT_FALSE(rows[3][1].isValid());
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
