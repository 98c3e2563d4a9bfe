// The manager query over the seeded bills on both engines: the figures of a month against
// hand-computed totals, an empty period, the window's texts and its totals print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/rights.h"
#include "dealer/tjbb/manager_query.h"
#include "dealer/tjbb/manager_query_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

class ManagerQueryTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    vcl::Connection& c = Data().Conn;
    c.Exec("update Sales set C_yh = 5 where car_code = 'XS1101'");
    c.Exec("update Storage set C_yh = 10 where car_code = 'RK1101'");
    c.Exec("update Repair set W_clf = 200, W_clyh = 190, W_gsf = 300, W_gsyh = 280, W_yhje = 15 "
           "where car_code = 'WX1102'");
    // Labour of the settled order: 2 h at 100 with a tenth of 2 h at 50 as commission, and a
    // line of the estimate sheet ("开单单") that stays out.
    c.Exec("insert into RepairItemList (car_code, bzgs, bzgs_dj, nbgs, nbgs_dj, nbgs_tc_bl, car_kdd, car_zs) values "
           "('WX1102', 2, 100, 2, 50, 0.1, '0', '0'), ('WX1102', 1, 999, 1, 999, 0.5, '1', '0')");
    c.Exec("insert into IncomeExpend (rq, srje, zcje) values ('2011-01-15', 40.5, 10), ('2011-02-01', 1000, 0)");
  }
  void TearDown() override {
    SetOwnerPrintTarget({});
    SeededTest::TearDown();
  }
};

TEST_P(ManagerQueryTest, MonthFiguresAndProfits) {
  const ManagerFigures f = ComputeManagerQuery(Data().Conn, "2011-01-01", "2011-01-31", BillPrefixes{});
  const std::pair<Decimal, const char*> expected[] = {
      // Sales XS1101 100 and beauty LS1101 80, plus the order's material fee 200.
      {f.ck_1, "380"}, {f.ck_2, "160"}, {f.ck_3, "15"}, {f.gs_3, "15"}, {f.ck_4, "-20"}, {f.ck_5, "-12"},
      // 380 + (-20) - (160 + (-12)) - 15
      {f.ck_lr, "197"}, {f.rk_1, "370"}, {f.rk_2, "10"}, {f.rk_3, "-50"}, {f.rk_lr, "310"},
      // Labour 200 less the labour discount 20; commission 10; profit 190 - 20.
      {f.gs_1, "180"}, {f.gs_2, "10"}, {f.gs_lr, "170"}, {f.zj_1, "40.5"}, {f.zj_2, "10"}, {f.zj_lr, "30.5"},
      {f.zj_kc, "870"},
      // 197 + 180 - 10 + 40.5 - 10 - 15
      {f.zlr, "382.5"}};
  for (const auto& [got, want] : expected) EXPECT_EQ(got, Decimal::ParseOr0(want)) << want;

  const ManagerFigures none = ComputeManagerQuery(Data().Conn, "2012-01-01", "2012-12-31", BillPrefixes{});
  EXPECT_EQ(none.ck_1, Decimal(0));
  EXPECT_EQ(none.zlr, Decimal(0));
  EXPECT_EQ(none.zj_kc, Decimal(870));  // the stock is always the whole stock
}

TEST_P(ManagerQueryTest, WindowShowsFiguresAndPrintsOnlyAfterAQuery) {
  MutableParams().cs_gsmc = "城东汽车服务";
  TForm_tjbb_jlcx f;
  f.FormShow();
  EXPECT_EQ(f.L_gsmc->text(), "城东汽车服务  经理查询");
  QTemporaryDir out;
  QStringList printed;
  SetOwnerPrintTarget([&](const QString& name) {
    printed << name;
    return out.filePath(name + ".pdf");
  });
  f.But_dyClick();
  EXPECT_TRUE(printed.isEmpty());  // nothing before a query
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.But_cxClick();
  EXPECT_EQ(f.Figure("L_ck_1")->text(), "380.00");
  EXPECT_EQ(f.Figure("L_ck_lr")->text(), "￥197.00");
  EXPECT_EQ(f.Figure("L_zlr")->text(), "￥382.50");
  EXPECT_EQ(f.PeriodText, "时间从:2011.01.01  至:2011.01.31");
  const TotalsPrint p = f.PrintLayout();
  EXPECT_EQ(p.title, "城东汽车服务  经理查询报表");
  ASSERT_EQ(p.rows.size(), 9);
  EXPECT_EQ(p.rows[1][2].text, "出库总利润:￥197.00");
  EXPECT_EQ(p.rows[2][0].name, "QR_16");
  EXPECT_EQ(p.rows[8][0].text, "经营总利润:￥382.50");
  f.But_dyClick();
  ASSERT_EQ(printed, QStringList{"jlcx"});
  QFile pdf(out.filePath("jlcx.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty()) QFile::copy(pdf.fileName(), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_jlcx.pdf"));

  // Without the print right the button stays off.
  MutableLogin().CurUserRights = "*qx245@";
  TForm_tjbb_jlcx g;
  g.FormShow();
  EXPECT_FALSE(g.But_dy->isEnabled());
}

TEST(TotalsTemplate, TextsAreLiteral) {
  TotalsPrint p;
  p.title = "A&B [x] <c>";
  p.rows = {{TotalsCell{"QR_1", "[kvz_title]", 0}}};
  const QString xml = QString::fromUtf8(TotalsTemplate(p));
  EXPECT_TRUE(xml.contains("A&amp;B [[x] &lt;c&gt;"));
  EXPECT_TRUE(xml.contains(">[[kvz_title]</memo>"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ManagerQueryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
