// The beauty business summary on both engines: the sums of each business row over seeded
// payments, collections, top-ups and other income and expense, the totals, the screen's
// blanking, and the print's labels and PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/tjbb/beauty_summary.h"
#include "dealer/tjbb/beauty_summary_form.h"
#include "dealer/tjbb/print.h"
#include "report/report.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

// Checks the beauty business summary from the computed figures up to the window and its print.
// SetUp seeds the money rows again for each test after the base fixture, and each test runs once
// per engine. The computing and label functions are called directly, while the window tests search
// January 2011 and expect the same 157.25 in cash.
class BeautySummaryTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    SeedBeautyMoney();
  }
};

TEST_P(BeautySummaryTest, RowsColumnsAndTotals) {
  const BeautySummary s = ComputeBeautySummary(Data().Conn, "2011-01-01", "2011-01-31");
  struct Cell {
    int row, col;
    const char* value;
  } cells[] = {
      {0, 0, "80.25"}, {0, 1, "20"}, {0, 2, "10"}, {0, 3, "5"}, {0, 4, "3"}, {0, 5, "2"}, {0, 6, "1"}, {0, 7, "4"},
      {1, 0, "15"},    {1, 1, "5"},  {1, 7, "1"},  {2, 0, "100"}, {2, 1, "50"}, {2, 2, "25"},
      {3, 0, "12"},    {3, 1, "8"},  {4, 0, "50"}, {4, 1, "0"},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(QString("row %1 column %2").arg(c.row).arg(c.col).toStdString());
    EXPECT_EQ(s.cells[c.row][c.col], Decimal::ParseOr0(c.value));
  }
  // 80.25 in cash plus 20 + 10 + 5 + 3 + 2 + 1 + 4 = 45 from the other columns.
  EXPECT_EQ(s.RowTotal(0), Decimal::ParseOr0("125.25"));
  // The expense cell itself holds a positive 50; the sign turns in the totals and in the labels.
  EXPECT_EQ(s.RowTotal(4), Decimal(-50));
  // 现金 80.25 + 15 + 100 + 12 - 50; 挂帐 takes the top-ups; 充值卡 only rows 1 and 2.
  EXPECT_EQ(s.ColumnTotal(0), Decimal::ParseOr0("157.25"));
  // 10 from row 0 and 25 from row 2.
  EXPECT_EQ(s.ColumnTotal(2), Decimal(35));
  EXPECT_EQ(s.ColumnTotal(7), Decimal(5));
  // 125.25 + 21 + 175 + 20 - 50.
  EXPECT_EQ(s.GrandTotal(), Decimal::ParseOr0("291.25"));

  const auto screen = BeautyScreenLabels(s);
  // Label rows count from 1, so xj_5 is the cell in row 4, column 0.
  EXPECT_EQ(screen["xj_5"], "-50.00");
  EXPECT_EQ(screen["hj_5"], "-50.00");
  EXPECT_EQ(screen["xyk_5"], "");  // "0.00" is blanked
  EXPECT_EQ(screen["qdgz_3"], "25.00");
  EXPECT_EQ(screen["hj_hj"], "291.25");
  EXPECT_FALSE(screen.contains("czk_3"));  // the top-up row has no such cell
  const auto print = BeautyPrintLabels(s);
  // Print labels also number the columns from 1, with 9 for the row total, and are not padded to
  // two decimals as the screen's are.
  EXPECT_EQ(print["SK_1"], "80.25");
  EXPECT_EQ(print["SK_9"], "125.25");
  EXPECT_EQ(print["ZC_1"], "-50");
  EXPECT_EQ(print["ZC_2"], "0");  // nothing blanked on the print
  EXPECT_EQ(print["ZC_9"], "-50");
  EXPECT_EQ(print["CZ_9"], "175");
  EXPECT_FALSE(print.contains("CZ_4"));
  EXPECT_EQ(print["HJ_9"], "291.25");
}

TEST_P(BeautySummaryTest, PeriodsAndAnEmptyDay) {
  // All time is 7 above January's 157.25, which is the cash seeded for February.
  struct Case {
    const char *what, *from, *to, *cash;
  } cases[] = {
      {"all time adds February", "", "", "164.25"},
      {"end only is up to it", "", "2011-01-08", "80.25"},
      {"start only is that day", "2011-01-10", "", "100"},
      {"reversed period is empty", "2011-01-31", "2011-01-01", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ComputeBeautySummary(Data().Conn, c.from, c.to).ColumnTotal(0), Decimal::ParseOr0(c.cash));
  }
  // A start without an end means that one day, and nothing is seeded on it.
  const BeautySummary none = ComputeBeautySummary(Data().Conn, "2012-01-01", "");
  const auto screen = BeautyScreenLabels(none);
  for (auto it = screen.begin(); it != screen.end(); ++it)
    EXPECT_EQ(it.value(), it.key() == "hj_hj" ? "0.00" : "") << it.key().toStdString();
  EXPECT_EQ(BeautyPrintLabels(none)["SK_1"], "0");
  // A lone end date is printed as just that date, although the search takes everything up to it.
  EXPECT_EQ(BeautyPrintPeriod("", "2011-01-31"), "统计日期: 2011-01-31");
  EXPECT_EQ(BeautyPrintPeriod("2011-01-01", "2011-01-31"), "统计日期: 2011-01-01 至 2011-01-31");
  EXPECT_EQ(BeautyPrintPeriod("", ""), "");
}

TEST_P(BeautySummaryTest, WindowSearchesOnShowAndPrintsToPdf) {
  TForm_bb_yybb f;
  f.FormShow();  // today: nothing
  EXPECT_EQ(f.figures["hj_hj"]->text(), "0.00");
  EXPECT_EQ(f.figures["xj_1"]->text(), "");
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  // Without the tick the end date would not count and the search would cover 1 January alone.
  f.rq2.tick->setChecked(true);
  f.Btn_searchClick();
  EXPECT_EQ(f.figures["xj_hj"]->text(), "157.25");
  EXPECT_EQ(f.figures.size(), 9 + 4 + 9 + 3 + 3 + 9);

  QTemporaryDir out;
  SetOwnerPrintTarget([&](const QString& name) { return out.filePath(name + ".pdf"); });
  {
    // The scripted No answers the print's question, so no file may appear; the Yes below then
    // proves that the same call does write one.
    vcl::ScopedMessageAnswers no({vcl::MsgResult::No});
    f.Btn_dyClick();
    EXPECT_FALSE(QFile::exists(out.filePath("bb_yybb.pdf")));
  }
  {
    vcl::ScopedMessageAnswers yes({vcl::MsgResult::Yes});
    f.Btn_dyClick();
  }
  // The target refers to out by reference, so it is reset before out is destroyed.
  SetOwnerPrintTarget({});
  QFile pdf(out.filePath("bb_yybb.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  // When the variable names a folder, the PDF is copied there before the temporary directory is
  // removed; the engine name in the file name keeps the two runs from colliding.
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty()) QFile::copy(pdf.fileName(), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_bb_yybb.pdf"));
}

// The print carries the figures of the last search under that search's period, not
// dates picked since without Ins.
TEST_P(BeautySummaryTest, PrintNamesTheSearchedPeriod) {
  TForm_bb_yybb f;
  testing::ShowOnDates(f, QDate(2011, 1, 1), QDate(2011, 1, 31));
  // A real click and a real key press are used, so the wiring from tick and Insert to the search
  // is tested as well.
  QTest::mouseClick(f.rq2.tick, Qt::LeftButton);
  ASSERT_TRUE(f.rq2.tick->isChecked());
  testing::PressKey(f, Qt::Key_Insert);
  ASSERT_EQ(f.figures["xj_hj"]->text(), "157.25");
  f.rq1.date->setDate(QDate(2011, 2, 1));
  f.rq2.date->setDate(QDate(2011, 2, 28));
  report::Report rep;
  // The template is loaded and prepared as a report in memory, so the page texts can be read
  // without a printer or PDF.
  ASSERT_TRUE(rep.LoadFromText(f.PrintTemplate("打印时间: 2011-03-01 08:00:00")));
  ASSERT_TRUE(rep.PrepareReport());
  const QStringList texts = rep.Pages()[0].Texts();
  EXPECT_TRUE(texts.contains("统计日期: 2011-01-01 至 2011-01-31"));
  EXPECT_TRUE(texts.contains("157.25"));  // the 现金 total of January
}

// TEST_P bodies run only once they are instantiated; this runs each of them for every engine
// BothEngines supplies.
INSTANTIATE_TEST_SUITE_P(Engines, BeautySummaryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
