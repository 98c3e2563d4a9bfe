// The repair line query and the parts ranking over seeded orders, on both engines.
#include <gtest/gtest.h>

#include "dealer/form_registry.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/line_query.h"
#include "repair_fixture.h"
#include "vcl/testing/click.h"

namespace dealer::repair {
namespace {
using testing::StandInOrder;

// Builds orders through the base fixture's helpers, then runs the search statements directly or
// through the forms.
class LineQueryTest : public testing::RepairTest {
 protected:
  // The form test's runner and print stub capture its locals by reference, so both must be gone
  // before another test could call them.
  void TearDown() override {
    SetLineQueryRunner({});
    UnregisterForm("TForm_kc_dysz");
    RepairTest::TearDown();
  }
  // Settles the order with the given day as wgrq, the date that the period filters in these tests
  // are measured against, and returns its code for later updates.
  QString Settle(StandInOrder& o, const QString& day = "2011-01-05") {
    OrderHead h = Head();
    h.wgrq = day;
    SettleOrder(conn(), Request(o, h), actor);
    return o.code;
  }
  // Joins the statement with its separate order clause and binds its values. The same query object
  // is reused, so each run replaces the previous rows.
  vcl::Query& Run(vcl::Query& q, const ListStatement& s) {
    q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    return q;
  }
};

TEST_P(LineQueryTest, TheRankingAddsSettledOrdersOnlyAndAveragesBySummedQuantity) {
  StandInOrder a = Order();
  Material(a, oil, 2, 20);  // cost 12
  Material(a, oil, 1, 26);
  Material(a, pads, 1, 300);
  Settle(a);
  StandInOrder b = Order();
  Material(b, pads, 1, 300);
  Material(b, pads, -1, 300);  // issued and returned: adds up to 0
  Settle(b);
  // Counting this order's 5 and the estimate's 7 would raise the oil quantity from 3 to 15.
  StandInOrder held = Order();  // never settled
  Material(held, oil, 5, 20);
  StandInOrder estimate = Order("WGJ");
  Material(estimate, oil, 7, 20);
  Settle(estimate);
  vcl::Query q(conn());
  Run(q, RankingSearch({}));
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("pjbm").AsString(), "JL-1");  // 3 before 1
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(3));
  // 2 x 20 + 1 x 26 = 66.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xsje")), Decimal(66));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xsdj")), Decimal(22));  // 66 / 3, not the mean of 20 and 26
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhdj")), Decimal(12));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("kddj")), Decimal(30));
  q.Next();
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(1));  // b's issue and return cancel out
  // Filters are matched as typed and dates bound.
  RankingFilter f;
  // Taken as a wildcard, the percent sign would find the brake pads; as plain text it finds
  // nothing.
  f.pjmc = "刹车%";
  EXPECT_EQ(Run(q, RankingSearch(f)).RecordCount(), 0);
  f = {};
  f.pjmc = "SCP";  // initials
  EXPECT_EQ(Run(q, RankingSearch(f)).RecordCount(), 1);
  f = {};
  // The orders were settled on the 5th, one day after this limit.
  f.to = "2011-01-04";
  EXPECT_EQ(Run(q, RankingSearch(f)).RecordCount(), 0);
  EXPECT_EQ(RankingSearch(f).period, "时间至:2011.01.04");
}

TEST_P(LineQueryTest, TheLineQueryFiltersByStateTextAndTheHiddenRule) {
  StandInOrder a = Order();
  Labour(a, 1, 100);
  Material(a, oil, 2, 25);
  Settle(a);
  StandInOrder b = Order();
  Labour(b, 2, 50, "公司结算");
  Material(b, pads, 1, 300);
  // Holding gives b its own plate and leaves it unsettled, which the state and plate cases below
  // rely on.
  HoldOrder(conn(), b.code, Head("沪B00001"), ReadLineSums(conn(), b.code), {}, "0", actor);
  vcl::Query q(conn());
  // Each case changes a fresh filter, so no setting leaks into the next one. An untouched filter
  // searches labour, and materials switches to parts; the text in what names the case when a count
  // is wrong.
  struct Case {
    const char* what;
    std::function<void(LineFilter&)> set;
    int rows;
  } cases[] = {
      {"all labour", [](LineFilter&) {}, 2},
      {"settled labour", [](LineFilter& f) { f.state = StateChoice::Settled; }, 1},
      {"unsettled materials", [](LineFilter& f) { f.materials = true, f.state = StateChoice::Unsettled; }, 1},
      {"claim kind", [](LineFilter& f) { f.splb = "公司结算"; }, 1},
      {"plate initials", [](LineFilter& f) { f.materials = true, f.cphm = "HB"; }, 1},
      {"part name typed with a quote", [](LineFilter& f) { f.materials = true, f.pjmc = "机油'"; }, 0},
      {"underscore matches itself", [](LineFilter& f) { f.materials = true, f.pjbm = "JL_1"; }, 0},
      {"only the second date", [](LineFilter& f) { f.to = "2011-01-04"; }, 0},
  };
  for (const Case& c : cases) {
    LineFilter f;
    c.set(f);
    EXPECT_EQ(Run(q, LineSearch(f)).RecordCount(), c.rows) << c.what;
  }
  // With a flagged as deleted, only b's labour line remains until the filter may show hidden
  // orders.
  conn().Exec("update Repair set Del = '1' where car_code = :c", {{"c", a.code}});
  LineFilter f;
  EXPECT_EQ(Run(q, LineSearch(f)).RecordCount(), 1);
  f.mayShowHidden = true;
  EXPECT_EQ(Run(q, LineSearch(f)).RecordCount(), 2);
}

TEST_P(LineQueryTest, TheFormsPrintTheirStatementWithItsValues) {
  RegisterForms();
  StandInOrder a = Order();
  Labour(a, 1, 100);
  Material(a, oil, 2, 25);
  Settle(a);
  QList<OpenRequest> printed;
  // Stands in for the print form and keeps each request, so the statement and texts handed over
  // can be inspected.
  RegisterForm("TForm_kc_dysz", [&](const OpenRequest& r) { printed << r; });
  // Serves both dialogs and tells them apart by type. A failed ASSERT in here leaves only the
  // lambda, not the test.
  SetLineQueryRunner([&](vcl::Form& d) {
    d.show();
    if (auto* f = dynamic_cast<TForm_wx_tc_lscx*>(&d)) {
      EXPECT_EQ(f->windowTitle(), "维修领料查询");
      EXPECT_FALSE(f->PageControl1->isTabVisible(0));
      f->pjmc->setText("JYL");
      f->rq1_2.tick->setChecked(true);
      f->rq1_2.date->setDate(QDate(2011, 1, 5));
      vcl::testing::Click(f->Btn_cx1);
      ASSERT_EQ(f->Query_wxll.RecordCount(), 1);
      vcl::testing::Click(f->Btn_dy1);
    } else if (auto* r = dynamic_cast<TForm_wx_tjbb_wxpjphb*>(&d)) {
      vcl::testing::Click(r->Btn_tj);
      ASSERT_EQ(r->Query_pjph.RecordCount(), 1);
      vcl::testing::Click(r->Btn_dy);
    }
  });
  // Opens on page 1 with the first tab hidden, so only the materials side is offered.
  OpenForm({.formClass = "TForm_wx_tc_lscx", .caption = "维修领料查询", .page = 1, .extra = {{"TabSheet1", "hidden"}}});
  OpenForm({.formClass = "TForm_wx_tjbb_wxpjphb"});
  // Also guards the indexing below: if a dialog stopped before its print click, the test ends
  // here.
  ASSERT_EQ(printed.size(), 2);
  const OpenRequest& lines = printed[0];
  EXPECT_FALSE(lines.extra.value("PrintSql").contains("JYL"));  // the value travels bound
  // The percent signs are added to the bound value, which makes the name a contains match.
  EXPECT_EQ(lines.extra.value("PrintParam.pjmc"), "%JYL%");
  EXPECT_EQ(lines.extra.value("PrintPeriodText"), "时间:2011.01.05");
  EXPECT_EQ(lines.extra.value("PrintTotalText"), "(合计)  总数量:2  销售金额:￥50.00");
  EXPECT_EQ(lines.extra.value("PrintLayoutKey"), "打印维修领料查询");
  // 2 pieces sold at 25 with a cost of 12 leave 2 x 13 = 26.
  EXPECT_EQ(printed[1].extra.value("PrintTotalText"), "利润合计:26.00 (元)");
  EXPECT_EQ(printed[1].extra.value("Title"), "维修配件排行榜");
  // The statement handed over runs as it is.
  vcl::Query q(conn());
  // The ranking was run without filters, so its statement opens with nothing bound.
  q.SetSQL(printed[1].extra.value("PrintSql")).Open();
  EXPECT_EQ(q.RecordCount(), 1);
}

// Quantities in tenths that add up to nothing leave the part out of the ranking however the
// engine adds them (in binary 0.1 + 0.2 - 0.3 is not 0): no row whose averages divide by
// next to nothing.
TEST_P(LineQueryTest, TheRankingLeavesOutAPartWhoseTenthsAddUpToNothing) {
  StandInOrder c = Order();
  for (int i = 0; i < 3; ++i) Material(c, oil, 1, 20);
  const QStringList tenths = {"0.1", "0.2", "-0.3"};
  // Ordering by id pairs each line with its entry in tenths, and the size check protects the
  // indexing.
  const auto ids = conn().TextRows("select id from RepairSalesList where car_code = '" + c.code + "' order by id");
  ASSERT_EQ(ids.size(), 3u);
  // The quantities are bound as text, so no binary rounding happens on the C++ side before the
  // engine gets them.
  for (int i = 0; i < 3; ++i)
    conn().Exec("update RepairSalesList set xssl = :q where id = :id", {{"q", tenths[i]}, {"id", ids[i].value(0)}});
  // Settling comes after the rewrite, so the order is settled with the tenths in place; being
  // settled, it can be missing from the ranking only because of its zero sum.
  Settle(c);
  vcl::Query q(conn());
  EXPECT_EQ(Run(q, RankingSearch({})).RecordCount(), 0);
}

// Runs each test body once per engine, which matters most for the tenths, where engines may add
// differently.
INSTANTIATE_TEST_SUITE_P(Engines, LineQueryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
