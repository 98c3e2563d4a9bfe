// The Excel import of income and expense entries: a whole sheet in one run under its own
// batch number, bad cells, and deleting the batch again.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "dealer/cwgl/income_import.h"
#include "dealer/sheet_import.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/workbooks.h"

namespace dealer::cwgl {
namespace {

// Sheets pass through two steps: Stage writes a workbook and loads it into the "Income" staging
// table, and ImportIncomeEntries turns the staged rows into entries through the column mapping.
class IncomeImportTest : public testing::ModuleTest {
 protected:
  // The old file and staging table are removed first, so no rows or columns of an earlier sheet
  // can mix with the new ones.
  void Stage(const vcl::testing::WorkbookRows& rows) {
    const QString xlsx = dir_.filePath("entries.xlsx");
    QFile::remove(xlsx);
    DropStaging(conn(), "Income");
    ASSERT_TRUE(vcl::testing::WriteXlsx(xlsx, {{"Sheet1", rows}}));
    StageSheet(conn(), xlsx, 1, "Income");
  }
  // Entry columns on the left, sheet headings on the right.
  const QMap<QString, QString> mapping_{{"rq", "日期"}, {"xmmc", "项目"}, {"srje", "金额"}, {"bz", "备注"}};
  QTemporaryDir dir_;
};

TEST_P(IncomeImportTest, FiveHundredEntriesComeInAsOneBatchAndLeaveTogether) {
  vcl::testing::WorkbookRows rows{{"日期", "项目", "金额", "备注"}};
  for (int i = 0; i < 500; ++i)
    rows.push_back({QDate(2011, 1, 1 + i % 28), QString("废品%1").arg(i % 5), double(i) + 0.5, "他's 100%"});
  // Row 0 holds the headings, so rows[7] is the entry with i = 6. The other 499 must still come
  // in.
  rows[7][2] = "十元";  // an amount that is no number: that row fails alone
  Stage(rows);
  const IncomeImportResult r = ImportIncomeEntries(conn(), EntryKind::Income, mapping_, "201101051230");
  EXPECT_EQ(r.batch, "201101051230");
  EXPECT_EQ(r.rows, 500);
  EXPECT_EQ(r.added, 499);
  EXPECT_EQ(r.failed, 1);
  // Imported entries get no number of their own. The quote and percent sign in the note must
  // arrive unchanged.
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend where drph = '201101051230' and lb = '收入' "
                          "and billcode = '' and bz = '他''s 100%'")
                .toInt(),
            499);
  EXPECT_EQ(conn().Scalar("select rq from IncomeExpend where xmmc = '废品0' order by id limit 1").toString(),
            "2011-01-01");
  // The same sheet again in the same minute: a batch of its own.
  const IncomeImportResult again = ImportIncomeEntries(conn(), EntryKind::Income, mapping_, "201101051230");
  EXPECT_EQ(again.batch, "201101051230-2");
  // The batch number is matched whole, otherwise "201101051230-2" would be deleted too.
  EXPECT_EQ(DeleteImportBatch(conn(), EntryKind::Income, "201101051230"), 499);
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend").toInt(), 499) << "the other batch stays";
}

TEST_P(IncomeImportTest, ABadDateCellStopsTheRunAndLeavesNothing) {
  // A good row stands before the bad one. The count of 0 shows that it is taken back as well,
  // unlike a bad amount, which costs its own row only.
  Stage({{"日期", "项目", "金额", "备注"}, {QDate(2011, 1, 2), "废品", 3.0, ""}, {"下周一", "废品", 4.0, ""}});
  // A try block is used because the message has to be read: it quotes the cell that failed.
  try {
    ImportIncomeEntries(conn(), EntryKind::Income, mapping_, "201101051231");
    ADD_FAILURE() << "imported a row without a date";
  } catch (const SheetImportError& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), "“下周一”不是有效的日期！");
  }
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend").toInt(), 0);
  EXPECT_THROW(ImportIncomeEntries(conn(), EntryKind::Income, {{"rq", "日期"}}, "b"), SheetImportError)
      << "the item must be mapped";
  EXPECT_THROW(ImportIncomeEntries(conn(), EntryKind::Income, {{"rq", "日期"}, {"xmmc", "没有"}}, "b"), SheetImportError)
      << "a column the sheet lacks";
}

TEST_P(IncomeImportTest, ADamagedWorkbookIsRefused) {
  const QString xlsx = dir_.filePath("broken.xlsx");
  QFile f(xlsx);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The first bytes are those of a zip archive, as in a real xlsx, but no archive follows. A check
  // of the signature alone would let it through.
  f.write("PK\x03\x04 not really a workbook");
  f.close();
  EXPECT_THROW(StageSheet(conn(), xlsx, 1, "Income"), SheetImportError);
  // The refusal must not leave a staging table that a later import could take for a sheet.
  EXPECT_FALSE(TableExists(conn(), StagingTable("Income")));
}

INSTANTIATE_TEST_SUITE_P(Engines, IncomeImportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
