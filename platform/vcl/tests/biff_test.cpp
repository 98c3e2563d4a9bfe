// A small BIFF8 workbook made by the test fixtures (OLE2 container through libgsf) read
// back through the sheet reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "vcl/sheet.h"
#include "vcl/testing/workbooks.h"

TEST(BiffSheetTest, ReadsSheetsOfAnXlsWorkbook) {
  QTemporaryDir dir;
  const QString path = dir.filePath("list.xls");
  // Sheets "Sheet1" (strings in the shared table, a number, an empty cell) and "名单".
  ASSERT_TRUE(vcl::testing::WriteXls(
      path, {{"Sheet1", {{"编号", "名称"}, {12.5, QVariant()}, {QVariant(), "O'Brien"}}},
             {"名单", {{QVariant(), "名称"}}}}));
  EXPECT_EQ(vcl::SheetNames(path), (QStringList{"Sheet1", "名单"}));
  vcl::SheetRows rows = vcl::ReadSheet(path, "Sheet1");
  ASSERT_EQ(rows.size(), 3);
  ASSERT_EQ(rows[0].size(), 2);
  EXPECT_EQ(rows[0][0].toString(), "编号");
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_DOUBLE_EQ(rows[1][0].toDouble(), 12.5);
  EXPECT_EQ(rows[1].size(), 1);  // as wide as its last value
  EXPECT_EQ(rows[2][1].toString(), "O'Brien");
  rows = vcl::ReadSheet(path, "名单");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][1].toString(), "名称");
  EXPECT_THROW(vcl::ReadSheet(path, "Sheet3"), std::runtime_error);
}
