// The one sheet import and the name-list imports on both engines, from .xls and .xlsx.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <QDate>
#include <QTemporaryDir>
#include <string>

#include "dealer/testing/core_fixture.h"
#include "dealer/name_lists.h"
#include "dealer/sheet_import.h"
#include "vcl/testing/memory.h"
#include "vcl/testing/workbooks.h"

using namespace dealer;
using vcl::testing::WorkbookSheets;

TEST(CellTextTest, CellsReadAsTheUserSeesThem) {
  const std::vector<std::pair<QVariant, QString>> cases = {
      {QVariant(), ""},
      {QVariant(qlonglong(13800138000)), "13800138000"},
      {QVariant(13800138000.0), "13800138000"},
      {QVariant(1.38e20), "138000000000000000000"},
      {QVariant(3.25), "3.25"},
      {QVariant(0.000012), "0.000012"},
      {QVariant(true), "TRUE"},
      {QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), "2024-02-29"},
      {QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 1))), "2024-02-29 08:05:01"},
      {QVariant(QString("0012")), "0012"},
  };
  for (const auto& [cell, text] : cases) EXPECT_EQ(CellText(cell), text) << cell.toString().toStdString();
}

// Numbers take a quicker path than QString::number; the texts must not change: 15
// significant digits, no exponent, ties at the 16th digit rounded as Qt rounds them.
TEST(CellTextTest, NumbersReadAsQtFormatsThem) {
  // Qt's text of 15 significant digits; where Qt writes an exponent, the number written
  // out in full.
  auto asQt = [](double d) {
    const QString qt = QString::number(d, 'g', 15), text = CellText(d);
    if (!qt.contains(QLatin1Char('e'))) return text == qt;
    return !text.contains(QLatin1Char('e')) && std::fabs(text.toDouble() - d) <= std::fabs(d) * 1e-14;
  };
  for (double d : {12.5, -0.1, 0.0, -0.0, 1e-4, 1.5e-5, 123456789.125, 99999999999999.9, 999999999999999.0,
                   1234567890123456789.0, 1e5, 2.0 / 3, -1234.5678, 0.1 + 0.2, 0.05966949462890625})
    EXPECT_TRUE(asQt(d)) << d << " " << CellText(d).toStdString();
  for (int i = 0; i < 50000; ++i) {
    const double d = (i % 2 ? -1 : 1) * std::ldexp(double(i * 2654435761u % 1000003), (i % 90) - 45) / 7;
    ASSERT_TRUE(asQt(d)) << d << " " << CellText(d).toStdString();
  }
}

TEST(CellTextTest, HeadersBecomeUniqueColumnNames) {
  EXPECT_EQ(StagingColumnNames({"名称", QVariant(), "名称", " 名称 ", "a\"b", "_row_", "X", "x", QVariant(7)}),
            (QStringList{"名称", "F2", "名称1", "名称2", "a\"b", "_row_1", "X", "x1", "7"}));
}

class SheetImportTest : public dealer::testing::AccountSetTest {
 protected:
  QString Book(const QString& name, const WorkbookSheets& sheets) {
    const QString path = dir_.filePath(name);
    const bool ok = name.endsWith(".xls") ? vcl::testing::WriteXls(path, sheets) : vcl::testing::WriteXlsx(path, sheets);
    EXPECT_TRUE(ok) << path.toStdString();
    return path;
  }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn_->Scalar(sql, p).toInt(); }
  QTemporaryDir dir_;
};

// Odd headers: a blank one, a repeated one, one holding quotes and SQL.
const vcl::testing::WorkbookRows kOddSheet = {
    {"名称", QVariant(), "名称", "x\"); DROP TABLE AccessoriesName;--"},
    {"刹车片", "a", "dup", 13800138000.0},
    {},
    {"  机油滤清器\t", QVariant(), QVariant(), "O'Brien"},
};

TEST_P(SheetImportTest, StagesTheSheetWithUniqueQuotedColumnsFromBothKinds) {
  for (const QString& name : {QString("odd.xls"), QString("odd.xlsx")}) {
    SCOPED_TRACE(name.toStdString());
    const QString path = Book(name, {{"Sheet1", {{"no"}}}, {"Sheet2", kOddSheet}});
    StageResult r = StageSheet(*conn_, path, 2, "AccessoriesName");
    const QString quoted = "x\"); DROP TABLE AccessoriesName;--";
    EXPECT_EQ(r.columns, (QStringList{"名称", "F2", "名称1", quoted}));
    EXPECT_EQ(r.rows, 2);  // the empty row is left out
    EXPECT_EQ(StagingColumns(*conn_, "AccessoriesName"), r.columns);
    auto rows = StagingRows(*conn_, "AccessoriesName", {quoted, "名称"});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"13800138000", "刹车片"}));
    EXPECT_EQ(rows[1], (QStringList{"O'Brien", "  机油滤清器\t"}));
    // The packed form holds the same texts; an absent column is refused by both.
    const vcl::PackedTexts packed = StagingTexts(*conn_, "AccessoriesName", {quoted, "名称"});
    ASSERT_EQ(packed.RowCount(), 2);
    EXPECT_EQ(packed.Row(0), rows[0]);
    EXPECT_EQ(packed.Row(1), rows[1]);
    EXPECT_THROW(StagingTexts(*conn_, "AccessoriesName", {"名称", "名称9"}), SheetImportError);
    EXPECT_THROW(StagingRows(*conn_, "AccessoriesName", {"名称9"}), SheetImportError);
    EXPECT_TRUE(TableExists(*conn_, "AccessoriesName"));
    // A second copy while the staging table stands is refused; dropping it frees the way.
    EXPECT_THROW(StageSheet(*conn_, path, 2, "AccessoriesName"), SheetImportError);
    EXPECT_TRUE(DropStaging(*conn_, "AccessoriesName"));
    EXPECT_FALSE(DropStaging(*conn_, "AccessoriesName"));
    EXPECT_TRUE(StagingColumns(*conn_, "AccessoriesName").isEmpty());
  }
}

TEST_P(SheetImportTest, BadWorkbooksAndMissingSheetsLeaveNoStagingTable) {
  const QString good = Book("good.xlsx", {{"Sheet1", {{"名称"}, {"A"}}}});
  QFile bad(dir_.filePath("damaged.xlsx"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("PK\x03\x04 not really a zip");
  bad.close();
  const QString empty = Book("empty.xlsx", {{"Sheet1", {}}});
  for (const auto& [path, page] : std::vector<std::pair<QString, int>>{
           {bad.fileName(), 1}, {good, 3}, {dir_.filePath("missing.xls"), 1}, {empty, 1}}) {
    EXPECT_THROW(StageSheet(*conn_, path, page, "Cx"), SheetImportError) << path.toStdString();
    EXPECT_FALSE(TableExists(*conn_, StagingTable("Cx")));
  }
  // The database refusing the staging table is an import error too, not a DbError.
  conn_->Exec(GetParam() == vcl::Engine::SQLite ? "PRAGMA query_only = ON" : "SET default_transaction_read_only = on");
  EXPECT_THROW(StageSheet(*conn_, good, 1, "Cx"), SheetImportError);
  conn_->Exec(GetParam() == vcl::Engine::SQLite ? "PRAGMA query_only = OFF" : "SET default_transaction_read_only = off");
  EXPECT_FALSE(TableExists(*conn_, StagingTable("Cx")));
}

using vcl::testing::PeakMemoryMiB;
using vcl::testing::ResetPeakMemory;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow memory and freed-block quarantine make resident sizes say
// nothing of the program's own: the bound is checked in the plain build, and the sanitizer
// build runs the same path over a tenth of the rows (a million rows take minutes there).
constexpr bool kMemoryFiguresHold = false;
constexpr int kMillionRows = 100000;
#else
constexpr bool kMemoryFiguresHold = true;
constexpr int kMillionRows = 1000000;
#endif

// A sheet of 1,000,000 part rows is staged whole within 500 MB; one wider than any
// staging table, or the database's own refusal, comes out as an import error.
TEST_P(SheetImportTest, AMillionRowsStageWithinTheMemoryBoundAndTooWideASheetIsRefused) {
  constexpr int kRows = kMillionRows;
  const QString path = dir_.filePath("million.xlsx");
  ASSERT_TRUE(vcl::testing::WriteLargeXlsx(path, "Sheet1", kRows + 1, [](int r) -> QVector<QVariant> {
    if (r == 0) return {"编码", "名称", "进货价", "数量"};
    return {QString("P%1").arg(1000000 + r), QString("配件%1").arg(r), r % 1000 + 0.25, r % 7};
  }));
  ResetPeakMemory();
  const long baseline = PeakMemoryMiB();
  const StageResult r = StageSheet(*conn_, path, 1, "Attributes");
  const long peak = PeakMemoryMiB();
  EXPECT_EQ(r.rows, kRows);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Attributes_Exceltable"), kRows);
  EXPECT_EQ(StagingRows(*conn_, "Attributes", {"编码", "进货价"}).last(),
            (QStringList{QString("P%1").arg(1000000 + kRows), QString("%1").arg(kRows % 1000 + 0.25)}));
  // The import's own memory: the peak counts from what the process held when it began. In
  // one process with the cases before it, the process holds up to ~150 MiB more before the
  // import (freed memory the allocator keeps, the other cases' caches), which is not the
  // import's; the import's own growth stays the same.
  if (kMemoryFiguresHold) {
    EXPECT_LT(peak - baseline, 500) << "MiB at the peak, " << baseline << " MiB before";
  }
  DropStaging(*conn_, "Attributes");

  const QString wide = dir_.filePath("wide.xlsx");
  vcl::testing::WorkbookRows far{{"名称"}, {}};
  far[1].resize(16384);
  far[1][16383] = "far";
  ASSERT_TRUE(vcl::testing::WriteXlsx(wide, {{"Sheet1", far}}));
  try {
    StageSheet(*conn_, wide, 1, "Attributes");
    ADD_FAILURE() << "staged";
  } catch (const SheetImportError& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), "工作表Sheet1有16384列，超过了可导入的1000列");
  }
  EXPECT_FALSE(TableExists(*conn_, "Attributes_Exceltable"));
}

TEST_P(SheetImportTest, MappingIsSavedOncePerTargetColumnAndReopened) {
  EXPECT_FALSE(HasMapping(*conn_, "Cx"));
  EXPECT_EQ(LoadMapping(*conn_, "Cx", "mc"), "");
  SaveMapping(*conn_, "Cx", "E_1", "名称", "mc");
  SaveMapping(*conn_, "Cx", "E_1", "x\"'; --", "mc");
  EXPECT_TRUE(HasMapping(*conn_, "Cx"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Cx_Excel"), 1);
  EXPECT_EQ(LoadMapping(*conn_, "Cx", "mc"), "x\"'; --");
}

TEST_P(SheetImportTest, ImportsEachNewNameOnceWithTheBatchAndDeletesTheBatchAgain) {
  // The list already holds B (with its own batch) and an empty part name entered by hand.
  conn_->Exec("INSERT INTO AccessoriesName (pjmc, drph) VALUES ('B', '202001010000'), ('', '')");
  conn_->Exec("INSERT INTO DataDictionary (lb, mc, drph) VALUES ('车型', 'B', '')");
  const WorkbookSheets book = {{"Sheet1", {{"名称", "备注"}, {"A", "1"}, {"A", "2"}, {" B ", "3"}, {"", "4"}, {"C", "5"}}}};
  struct Case {
    NameList list;
    QString file;
    QString countSql;
  };
  for (const Case& c : {Case{NameList::PartNames, "names.xls", "SELECT COUNT(*) FROM AccessoriesName"},
                        Case{NameList::CarModels, "models.xlsx", "SELECT COUNT(*) FROM DataDictionary WHERE lb = '车型'"}}) {
    SCOPED_TRACE(c.file.toStdString());
    const QString target = NameListTarget(c.list);
    StageSheet(*conn_, Book(c.file, book), 1, target);
    const int before = Count(c.countSql);
    // A mapping naming a column the sheet lacks adds nothing.
    EXPECT_THROW(ImportNameList(*conn_, c.list, "名字", "202406011230"), SheetImportError);
    EXPECT_EQ(Count(c.countSql), before);

    int progressCalls = 0;
    NameImportResult r = ImportNameList(*conn_, c.list, "名称", "202406011230",
                                        [&](int, const QString&) { ++progressCalls; });
    EXPECT_EQ(progressCalls, 5);
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(r.added, 2);  // A and C
    EXPECT_EQ(r.duplicates, 2);
    EXPECT_EQ(r.empty, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(Count(c.countSql), before + 2);
    if (c.list == NameList::PartNames) {
      EXPECT_EQ(conn_->Scalar("SELECT drph FROM AccessoriesName WHERE pjmc = 'B'").toString(), "202001010000");
      EXPECT_EQ(conn_->Scalar("SELECT pjmc_jm FROM AccessoriesName WHERE pjmc = 'A'").toString(), "A");
      EXPECT_EQ(Count("SELECT COUNT(*) FROM AccessoriesName WHERE pjmc = ''"), 1);  // the hand-made one stays
    } else {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM DataDictionary WHERE lb = '车型' AND drph = '202406011230'"), 2);
    }
    EXPECT_EQ(DeleteNameBatch(*conn_, c.list, "202406011230"), 2);
    EXPECT_EQ(Count(c.countSql), before);
    DropStaging(*conn_, target);
  }
}

TEST_P(SheetImportTest, ABatchDeleteTouchesOnlyItsOwnList) {
  conn_->Exec("INSERT INTO AccessoriesName (pjmc, drph) VALUES ('P', '202406011230')");
  conn_->Exec("INSERT INTO DataDictionary (lb, mc, drph) VALUES ('车型', 'M', '202406011230'), ('产地', 'O', '202406011230')");
  EXPECT_EQ(DeleteNameBatch(*conn_, NameList::CarModels, "202406011230"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DataDictionary WHERE mc = 'O'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AccessoriesName WHERE pjmc = 'P'"), 1);
}

TEST_P(SheetImportTest, PartNameFillsAddEachMissingNameOnce) {
  conn_->Exec("INSERT INTO AccessoriesName (pjmc) VALUES ('已有')");
  conn_->Exec("INSERT INTO Stock (pjbm, pjmc, pjmc_jm) VALUES ('1', '刹车片', 'SCP'), ('2', '刹车片', 'SCP'), "
              "('3', '刹车片', 'SCP'), ('4', '已有', 'YY'), ('5', '', '')");
  EXPECT_EQ(FillPartNames(*conn_, PartNameSource::Stock), 1);
  EXPECT_EQ(FillPartNames(*conn_, PartNameSource::Stock), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AccessoriesName WHERE pjmc = '刹车片' AND pjmc_jm = 'SCP'"), 1);
  conn_->Exec("INSERT INTO Attributes (pjbm, pjmc, pjmc_jm) VALUES ('9', '机油', 'JY')");
  EXPECT_EQ(FillPartNames(*conn_, PartNameSource::Attributes), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM AccessoriesName"), 3);
}

TEST(ImportBatchTest, BatchNumberIsYearToMinute) {
  EXPECT_EQ(ImportBatchNumber(QDateTime(QDate(2024, 6, 1), QTime(12, 30, 59))), "202406011230");
  EXPECT_EQ(ImportValue(" \t名称\x01\n"), "名称");
}

INSTANTIATE_TEST_SUITE_P(Engines, SheetImportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

// Rows worked ahead of the caller: every row is done once, Ready() sees a row only after
// its work (and every row before it) is done, and what the work threw comes back at the
// first Ready() that reaches its block, also when later blocks finished first.
TEST(RowsAheadTest, ReadyWaitsForEveryRowUpToItAndRethrows) {
  for (const int rows : {0, 1, 255, 256, 257, 5000}) {
    std::vector<std::atomic<int>> done(rows);
    {
      dealer::RowsAhead ahead(rows, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) done[r].fetch_add(1);
      });
      int wrong = 0;
      for (int r = 0, ready = -1; r < rows; ++r) {
        if (r > ready) ready = ahead.Ready(r);
        EXPECT_GE(ready, r);
        wrong += done[r].load() != 1;
      }
      EXPECT_EQ(wrong, 0) << rows;
      EXPECT_EQ(ahead.Ready(rows + 10), rows - 1);
    }
    int twice = 0;
    for (const auto& d : done) twice += d.load() != 1;
    EXPECT_EQ(twice, 0) << rows;
  }

  dealer::RowsAhead failing(3000, [](int begin, int end) {
    if (begin <= 1000 && 1000 < end) throw std::runtime_error("row 1000");
  });
  const int ready = failing.Ready(200);  // the blocks before the failing one are fine
  EXPECT_GE(ready, 200);
  EXPECT_LT(ready, 1000);  // and what is known done stops short of it
  EXPECT_THROW(failing.Ready(1000), std::runtime_error);
  EXPECT_THROW(failing.Ready(2999), std::runtime_error);
}
