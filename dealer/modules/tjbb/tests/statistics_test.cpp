// Sales and purchase statistics over seeded bills on both engines: each page's rows and
// sums against hand-computed figures, the purchase-price correction, and the forms'
// business-report start, print request and drill-down.
#include <gtest/gtest.h>

#include <QTest>

#include "dealer/form_registry.h"
#include "dealer/tjbb/statistics.h"
#include "dealer/tjbb/statistics_forms.h"
#include "dealer/xs/side.h"
#include "vcl/dialogs.h"
#include "tjbb_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::tjbb {
namespace {

// Turns a StatsFilter into SQL through StatsSearch, runs it on the seeded bills and compares row
// counts and sums with figures worked out by hand; the later tests reach the same lists through
// the windows. SetStatisticsRunner hands each opened window or dialog to a callback, which does
// what a user would do there. The runner and the form registry outlive a single test, and the
// callbacks hold references to a test's local variables, so both are cleared after each test. The
// ids oilLine and repairLine from the seeding name the lines whose purchase price is corrected.
class SalesPurchaseStatsTest : public testing::SeededTest {
 protected:
  // Runs after tests that registered nothing as well. The runner and the forms go before the base
  // class takes down its own set-up, so no callback is left pointing at variables of a finished
  // test.
  void TearDown() override {
    SetStatisticsRunner({});
    for (const char* f : {"TForm_kc_dysz", "TForm_xs_lscx_tj_mx", "TForm_tjbb_cktj", "TForm_tjbb_rktj"}) UnregisterForm(f);
    SeededTest::TearDown();
  }
  struct Result {
    int rows = 0;
    Decimal sum;
  };
  // The statement and its order come apart from StatsSearch and are joined here. Adding up in
  // Decimal keeps the cents exact, and a search without rows gives 0 rows and the sum 0.
  Result Run(const StatsFilter& f, const QString& sumField) {
    const ListStatement s = StatsSearch(f);
    vcl::Query q(Data().Conn);
    q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    Result r{q.RecordCount(), {}};
    for (int i = 0; i < q.RecordCount(); ++i) r.sum += Decimal::FromVariant(q.Value(i, q.FieldIndex(sumField)));
    return r;
  }
};

TEST_P(SalesPurchaseStatsTest, EachPageCountsItsBillsAndAddsUpExactly) {
  using K = StatsKind;
  // An empty set leaves the filter at its defaults, and the sum is text so that it is parsed as an
  // exact decimal. Example for the heads: 100 - 20 + 50 = 130, and the costs 60 - 12 + 40 = 88
  // leave the profit 42. For the lines the costs are 24.5 - 12 + 40 + 0 + 12 = 64.5, so 191
  // becomes 126.5; showing the dummy line adds its 49 and gives 240.
  struct Case {
    const char* what;
    K kind;
    std::function<void(StatsFilter&)> set;
    const char* field;
    int rows;
    const char* sum;
  } cases[] = {
      {"sales: sale, return, transfer (repair heads are not in Sales)", K::SalesSummary, {}, "C_xsje", 3, "130"},
      {"sales profit is amount less cost", K::SalesSummary, {}, "C_lr", 3, "42"},
      {"sales returns only", K::SalesSummary, [](StatsFilter& f) { f.salesTypes = {"退货"}; }, "C_xsje", 1, "-20"},
      {"a type the page does not offer is no type", K::SalesSummary, [](StatsFilter& f) { f.salesTypes = {"美容"}; },
       "C_xsje", 3, "130"},
      {"start only: that day", K::SalesSummary, [](StatsFilter& f) { f.from = "2011-01-05"; }, "C_xsje", 1, "100"},
      {"end only: up to and including it", K::SalesSummary, [](StatsFilter& f) { f.to = "2011-01-10"; }, "C_xsje", 2,
       "80"},
      {"reversed period: nothing", K::SalesSummary, [](StatsFilter& f) { f.from = "2011-02-01", f.to = "2011-01-01"; },
       "C_xsje", 0, "0"},
      {"customer by initials", K::SalesSummary, [](StatsFilter& f) { f.texts["khmc"] = "CDQ"; }, "C_xsje", 1, "100"},
      {"exact name needs the whole name", K::SalesSummary,
       [](StatsFilter& f) { f.texts["khmc"] = "城东", f.exact = true; }, "C_xsje", 0, "0"},
      {"percent typed matches itself", K::SalesSummary, [](StatsFilter& f) { f.texts["khmc"] = "%"; }, "C_xsje", 0, "0"},
      {"quote typed is a value", K::SalesSummary, [](StatsFilter& f) { f.texts["car_code"] = "' or '1'='1"; },
       "C_xsje", 0, "0"},
      {"salesman", K::SalesSummary, [](StatsFilter& f) { f.texts["zdr"] = "李四"; }, "C_xsje", 1, "-20"},
      // 25.5*2 - 20 + 50 + 80 + 30: the dummy line hidden, the open sale left out, the
      // repair line in although its order is not settled.
      {"sales lines", K::SalesDetail, {}, "xsje", 5, "191"},
      {"sales line profit", K::SalesDetail, {}, "C_lr2", 5, "126.5"},
      {"dummy lines shown", K::SalesDetail, [](StatsFilter& f) { f.hideDummy = false; }, "xsje", 6, "240"},
      {"repair lines of any state", K::SalesDetail, [](StatsFilter& f) { f.salesTypes = {"维修"}; }, "jhje", 1, "12"},
      {"beauty lines", K::SalesDetail, [](StatsFilter& f) { f.salesTypes = {"美容"}; }, "xsje", 1, "80"},
      {"zero purchase price", K::SalesDetail, [](StatsFilter& f) { f.zeroCostOnly = true; }, "xsje", 1, "80"},
      {"issued by a user", K::SalesDetail, [](StatsFilter& f) { f.texts["oper_name2"] = "clerk"; }, "xsje", 1, "51"},
      {"part by initials", K::SalesDetail, [](StatsFilter& f) { f.texts["pjmc"] = "JYL"; }, "xssl", 3, "4"},
      {"purchases: receipt, return, transfer", K::PurchaseSummary, {}, "C_pjje", 3, "320"},
      {"purchase returns only", K::PurchaseSummary, [](StatsFilter& f) { f.receipts = f.transfers = false; }, "C_pjje",
       1, "-50"},
      {"no purchase type: nothing", K::PurchaseSummary,
       [](StatsFilter& f) { f.receipts = f.returns = f.transfers = false; }, "C_pjje", 0, "0"},
      {"purchase lines", K::PurchaseDetail, {}, "jhje", 3, "320"},
      {"purchase lines by supplier initials", K::PurchaseDetail, [](StatsFilter& f) { f.texts["gys_mx"] = "DF"; },
       "jhje", 2, "250"},
      {"no purchase type, no lines", K::PurchaseDetail,
       [](StatsFilter& f) { f.receipts = f.returns = f.transfers = false; }, "jhje", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new filter for each case, so no condition carries over into the next one.
    StatsFilter f;
    f.kind = c.kind;
    // Calling an empty std::function throws, so cases without a change are skipped here.
    if (c.set) c.set(f);
    const Result r = Run(f, c.field);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.sum, Decimal::ParseOr0(c.sum)) << r.sum.ToPlainString().toStdString();
  }
}

// Only the text is checked and no query is run. A start date alone reads as a single day, which
// agrees with the search, where it finds the bills of that day only.
TEST_P(SalesPurchaseStatsTest, PeriodTextFollowsTheTickedDates) {
  StatsFilter f;
  f.from = "2011-01-01", f.to = "2011-01-31";
  EXPECT_EQ(StatsSearch(f).period, "时间从:2011.01.01  至:2011.01.31");
  f.to.clear();
  EXPECT_EQ(StatsSearch(f).period, "时间:2011.01.01");
  f.from.clear(), f.to = "2011-01-31";
  EXPECT_EQ(StatsSearch(f).period, "时间至:2011.01.31");
}

// Lines of the two tables have ids of their own that may be equal, so the bill code has to lead to
// the right table. The bill's cost is added up again from its lines, not shifted by the
// difference: XS1101 is seeded with 60 although its lines cost 24.5, and after the correction it
// holds 2 × 20 = 40.
TEST_P(SalesPurchaseStatsTest, PriceCorrectionMovesTheBillCostOfItsOwnTable) {
  const BillPrefixes x;
  ASSERT_TRUE(AdjustPurchasePrice(Data().Conn, oilLine, "XS1101", Decimal::ParseOr0("20"), x));
  EXPECT_EQ(Dec(QString("select jhje from SalesList where id = %1").arg(oilLine)), Decimal(40));
  EXPECT_EQ(Dec("select C_jhje from Sales where car_code = 'XS1101'"), Decimal(40));  // 40 + the dummy line's 0
  ASSERT_TRUE(AdjustPurchasePrice(Data().Conn, repairLine, "WX1101", Decimal::ParseOr0("5.5"), x));
  // 3 pieces × 5.5.
  EXPECT_EQ(Dec("select W_clcb from Repair where car_code = 'WX1101'"), Decimal::ParseOr0("16.5"));
  // All sales heads together: only XS1101 differs from its seeded cost, so the repair correction
  // did not touch this table.
  EXPECT_EQ(Dec("select sum(C_jhje) from Sales"), Decimal(40 - 12 + 40 + 1 + 0 + 20));
  // A line that is not on the named bill changes nothing.
  EXPECT_FALSE(AdjustPurchasePrice(Data().Conn, oilLine, "XT1101", Decimal(1), x));
  // The refused call left the named bill's cost alone, and the line keeps the 20 from the first
  // correction.
  EXPECT_EQ(Dec("select C_jhje from Sales where car_code = 'XT1101'"), Decimal(-12));
  EXPECT_EQ(Dec(QString("select jhdj from SalesList where id = %1").arg(oilLine)), Decimal(20));
}

// The print and bill-line forms are replaced by callbacks that only record the request they get,
// so the test can read what the statistics window passes on.
TEST_P(SalesPurchaseStatsTest, BusinessReportStartQueriesItsPeriodAndPrintsTheSums) {
  RegisterStatisticsForms();
  QMap<QString, QString> printed;
  RegisterForm("TForm_kc_dysz", [&printed](const OpenRequest& r) { printed = r.extra; });
  QString drilled;
  RegisterForm("TForm_xs_lscx_tj_mx", [&drilled](const OpenRequest& r) { drilled = r.billCode; });
  int shown = 0;
  // Runs before OpenForm returns. An ASSERT in here leaves only the callback, but then nothing is
  // printed or drilled into and the checks further down fail too.
  SetStatisticsRunner([&](vcl::Form& form) {
    auto& f = dynamic_cast<StatisticsForm&>(form);
    ++shown;
    // The automatic query has already run when the window is handed over.
    ASSERT_TRUE(f.Query_dh.Active());
    EXPECT_EQ(f.Query_dh.RecordCount(), 2);  // XS1101 and XT1101 in January
    f.Print(0);
    f.OpenBillLines();
  });
  ASSERT_TRUE(OpenForm({.formClass = "TForm_tjbb_cktj",
                        .page = 0,
                        .extra = {{"AutoQueryFlag", "OK"}, {"rq1", "2011-01-01"}, {"rq2", "2011-01-31"}}}));
  EXPECT_EQ(shown, 1);
  // 100 - 20 = 80 receivable and 60 - 12 = 48 cost leave 32 profit; the transfer DB1101 of 1
  // February is outside the period.
  EXPECT_EQ(printed.value("PrintTotalText"), "应收金额:80.00  配件成本:48.00  配件利润:32.00 (元)");
  EXPECT_EQ(printed.value("PrintLayoutKey"), "打印出库统计");
  EXPECT_EQ(printed.value("PrintPeriodText"), "时间从:2011.01.01  至:2011.01.31");
  EXPECT_EQ(printed.value("PrintRowCount"), "2");
  EXPECT_FALSE(printed.value("PrintSql").contains("order by"));
  EXPECT_EQ(drilled, "XT1101");  // the first row: latest date first
}

TEST_P(SalesPurchaseStatsTest, CorrectionDialogWritesAfterYesAndRefreshesTheSameRow) {
  TForm_tjbb_cktj form;
  form.FormShow();
  // Without the date limits the list holds the same five lines as the unfiltered search, the
  // February transfer among them.
  form.pages[1].from.tick->setChecked(false);
  form.pages[1].to.tick->setChecked(false);
  form.C_jhdj->setChecked(false);
  form.Query(1);
  ASSERT_EQ(form.Query_mx.RecordCount(), 5);
  // The list mixes sales and repair lines, whose ids may coincide, so the id is compared together
  // with the bill code.
  int row = -1;
  for (int i = 0; i < form.Query_mx.RecordCount(); ++i)
    if (form.Query_mx.Value(i, form.Query_mx.FieldIndex("id")).toLongLong() == oilLine &&
        form.Query_mx.Value(i, form.Query_mx.FieldIndex("car_code")).toString() == "XS1101")
      row = i;
  ASSERT_GE(row, 0);
  form.Query_mx.MoveTo(row);
  // No comes first: the dialog of the second round must still show the old price 12.25, which
  // proves that the refused correction wrote nothing.
  for (vcl::MsgResult answer : {vcl::MsgResult::No, vcl::MsgResult::Yes}) {
    vcl::ScopedMessageAnswers answers({answer, vcl::MsgResult::Ok});
    SetStatisticsRunner([](vcl::Form& d) {
      auto& dlg = dynamic_cast<TForm_tjbb_cktj_dj&>(d);
      EXPECT_EQ(dlg.jhdj_old->text(), "12.25");
      dlg.jhdj->setText("13");
      dlg.Btn_saveClick();
    });
    form.AdjustPrice();
  }
  // 2 × 13 = 26, plus 0 for the dummy line.
  EXPECT_EQ(Dec("select C_jhje from Sales where car_code = 'XS1101'"), Decimal(26));
  // RecNo counts from 1 and row from 0. The list was read again, yet the cursor is back on the
  // corrected line.
  EXPECT_EQ(form.Query_mx.RecNo(), row + 1);
  EXPECT_EQ(Decimal::FromField(form.Query_mx.FieldByName("jhje")), Decimal(26));
}

// The detail list was read, then the bill was deleted at another station: the correction
// typed into the dialog and saved with F1 writes nothing, says so, and the list is read
// again without the line.
TEST_P(SalesPurchaseStatsTest, CorrectionOfALineDeletedElsewhereIsToldAndNotShownAsDone) {
  TForm_tjbb_cktj form;
  // Shown for real, because this test works with mouse clicks and key presses.
  form.show();
  form.FormShow();
  form.PageControl1->setCurrentIndex(1);
  // A click toggles, so this relies on both ticks being set when the window opens; the five rows
  // below confirm that they are now off.
  for (QCheckBox* tick : {form.pages[1].from.tick, form.pages[1].to.tick}) QTest::mouseClick(tick, Qt::LeftButton);
  testing::PressKey(form, Qt::Key_F1);
  ASSERT_EQ(form.Query_mx.RecordCount(), 5);
  int row = -1;
  // The bill code is enough here, since the dummy line is hidden and XS1101 has just one line in
  // the list.
  for (int i = 0; i < form.Query_mx.RecordCount(); ++i)
    if (form.Query_mx.Value(i, form.Query_mx.FieldIndex("car_code")).toString() == "XS1101") row = i;
  ASSERT_GE(row, 0);
  // The row is chosen in the grid, and the next check makes sure that the query follows it.
  form.pages[1].grid->SetCurrentSourceRow(row);
  ASSERT_EQ(form.Query_mx.FieldByName("car_code").AsString(), "XS1101");
  const auto gone = vcl::testing::RunStations(*db_, GetParam(), 1, [](vcl::Connection& own, int) {
    xs::DeleteCompletedBill(own, "XS1101");
  });
  // One text per station, empty when the station ran without an error.
  ASSERT_EQ(gone, std::vector<std::string>{""});
  // Used in order: Yes to the question, Ok to the notice that nothing was changed.
  vcl::ScopedMessageAnswers answers({vcl::MsgResult::Yes, vcl::MsgResult::Ok});
  bool closed = false;
  SetStatisticsRunner([&](vcl::Form& d) {
    auto& dlg = dynamic_cast<TForm_tjbb_cktj_dj&>(d);
    dlg.show();
    dlg.jhdj->setFocus();
    dlg.jhdj->selectAll();
    QTest::keyClicks(dlg.jhdj, "13");
    QTest::keyClick(dlg.jhdj, Qt::Key_F1);
    // Noted while the dialog is at hand; the reference is not used after the callback.
    closed = !dlg.isVisible();
  });
  testing::PressKey(form, Qt::Key_F2);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_EQ(answers.Texts()[0], "您确定要修改进货价吗？");
  EXPECT_TRUE(answers.Texts()[1].contains("进货价未修改")) << answers.Texts()[1].toStdString();
  EXPECT_TRUE(closed);
  EXPECT_EQ(form.Query_mx.RecordCount(), 4);  // the deleted bill's line is gone from the list
  EXPECT_EQ(Dec("select count(*) from SalesList where jhdj = 13"), Decimal(0));
}

// Two lines of one bill corrected on two workstations at once: the bill's cost is the sum
// of both corrected lines, whichever station wrote it last.
TEST_P(SalesPurchaseStatsTest, PriceCorrectionsOfOneBillOnTwoStationsAtOnceBothCountInItsCost) {
  // The bill's other line is the dummy brake pad line, one piece.
  const qlonglong other = Dec(QString("select min(id) from SalesList where car_code = 'XS1101' and id <> %1").arg(oilLine))
                              .ToDouble();
  ASSERT_GT(other, 0);
  const qlonglong lines[2] = {oilLine, other};
  // Repeated because a lost update depends on timing. The prices change each round, so a stale
  // cost shows: round 1 sets 11 and 21, which makes 2 × 11 + 21 = 43, while a sum that missed the
  // second station's new price would be 22 + 20 = 42.
  for (int round = 0; round < 6; ++round) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      // A thrown error comes back as that station's failure text, so a refused correction cannot
      // pass unnoticed.
      if (!AdjustPurchasePrice(own, lines[s], "XS1101", Decimal(10 * (s + 1) + round), BillPrefixes{}))
        throw std::runtime_error("line not on the bill");
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    EXPECT_EQ(Dec("select C_jhje from Sales where car_code = 'XS1101'"),
              Dec("select sum(jhje) from SalesList where car_code = 'XS1101'"))
        << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesPurchaseStatsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
