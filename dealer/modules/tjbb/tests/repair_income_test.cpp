// The repair income and cost reports on both engines: the amounts of an order, the detail
// and summary grids over seeded orders, the print rows per user and per report, the
// orders whose settlement method is not in the dictionary, the customer picker's answer,
// the print to PDF and the export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/repair/order_form.h"
#include "dealer/tjbb/repair_income.h"
#include "dealer/tjbb/repair_income_form.h"
#include "vcl/dialogs.h"
#include "vcl/sheet.h"
#include "vcl/testing/stations.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

TEST(RepairIncomeAmounts, DiscountsProfitAndIncome) {
  // Labour 100 (90 after discount), material 200 (180), extra discount 5, costs 40 and 120.
  const RepairAmounts a = RepairIncomeAmounts({.gsf = 100, .gsyh = 90, .clf = 200, .clyh = 180, .yhje = 5, .rgcb = 40,
                                               .clcb = 120});
  EXPECT_EQ(a[6], Decimal(35));   // 折扣折让
  EXPECT_EQ(a[8], Decimal(265));  // 合计收入
  EXPECT_EQ(a[7], Decimal(105));  // 毛利 = income less the three costs
  // Other income is the other fees, management and processing fees and the tax.
  const RepairAmounts b = RepairIncomeAmounts({.qtfy = Decimal::ParseOr0("1.5"), .glf = 2, .wjfy = 3, .sj = 4, .qtcb = 1});
  EXPECT_EQ(b[4], Decimal::ParseOr0("10.5"));
  EXPECT_EQ(b[7], Decimal::ParseOr0("9.5"));
  EXPECT_EQ(b[8], Decimal::ParseOr0("10.5"));
}

class RepairIncomeTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    vcl::Connection& c = Data().Conn;
    // The seeded WX1102 (settled 2011-01-12, 城东汽修厂) pays in cash; three more orders.
    c.Exec("update Repair set jsfs = '现金', W_gsf = 300, W_gsyh = 300, W_clf = 200, W_clyh = 200, W_clcb = 100, "
           "W_sqje = 0 where car_code = 'WX1102'");
    c.Exec("insert into Repair (car_code, car_bs, wgrq, khmc, cx, cphm, jsfs, W_gsf, W_gsyh, W_clf, W_clyh, W_yhje, "
           "W_rgcb, W_clcb, W_sqje) values "
           "('WX1103', '2', '2011-01-05', '王先生', '桑塔纳', '粤A12345', '刷卡', 100, 90, 200, 180, 5, 40, 120, 10), "
           "('WX1104', '2', '2011-01-20', '王先生 ', '捷达', '粤B1', '支票', 50, 50, 0, 0, 0, 0, 0, 0), "
           "('WX1105', '1', '2011-01-21', '王先生', '', '', '现金', 999, 999, 0, 0, 0, 0, 0, 0)");
  }
  QVector<QStringList> PrintRows(const QString& user, RepairIncomeReport r) {
    QVector<QStringList> out;
    for (const QStringList& row : Data().Conn.TextRows(
             "select F1, F5, F12, F13, F14, F15, F16 from Print_Wxsrcb where oper_name = :u and report = :r order by id",
             {{"u", user}, {"r", RepairIncomeKey(r)}}))
      out << row;
    return out;
  }
};

TEST_P(RepairIncomeTest, DetailListsSettledOrdersWithTheirTotals) {
  RepairIncomeFilter f{.from = "2011-01-01", .to = "2011-01-31"};
  const QVector<QStringList> g = BuildRepairIncome(Data().Conn, RepairIncomeReport::Detail, f, "admin");
  ASSERT_EQ(g.size(), 5);  // titles, three settled orders in completion order, the total
  EXPECT_EQ(g[0].size(), 16);
  EXPECT_EQ(g[0][1], "结算单号码");
  EXPECT_EQ(g[1].mid(0, 5), (QStringList{"1", "WX1103", "王先生", "桑塔纳", "粤A12345"}));
  EXPECT_EQ(g[1].mid(5, 9), (QStringList{"100", "40", "200", "120", "0", "0", "35", "105", "265"}));
  EXPECT_EQ(g[1][14], "刷卡");
  EXPECT_EQ(g[1][15], "已结算");  // still owes 10
  EXPECT_EQ(g[2][1], "WX1102");
  EXPECT_EQ(g[2][15], "已结算已收款");
  EXPECT_EQ(g[3][1], "WX1104");
  EXPECT_EQ(g[4].mid(0, 5), (QStringList{"", "合计", "", "", ""}));
  // Labour 100 + 300 + 50; profit 105 + 400 + 50; income 265 + 500 + 50.
  EXPECT_EQ(g[4][5], "450");
  EXPECT_EQ(g[4][12], "555");
  EXPECT_EQ(g[4][13], "815");
  EXPECT_EQ(g[4][14], "");
  // The print rows: one per line, the total last, nothing in F16.
  const auto p = PrintRows("admin", RepairIncomeReport::Detail);
  ASSERT_EQ(p.size(), 4);
  EXPECT_EQ(p[0], (QStringList{"WX1103", "100", "105", "265", "刷卡", "已结算", ""}));
  EXPECT_EQ(p[3], (QStringList{"合计", "450", "555", "815", "", "", ""}));
}

TEST_P(RepairIncomeTest, ConditionsAndBadInput) {
  struct Case {
    const char *what, *from, *to, *khmc;
    int orders;
  } cases[] = {
      {"start only is that day", "2011-01-05", "", "", 1},
      {"end only is up to it", "", "2011-01-12", "", 2},
      {"no date is all time", "", "", "", 3},
      {"reversed period is empty", "2011-01-31", "2011-01-01", "", 0},
      {"customer as typed", "", "", "王先生", 1},
      {"trailing blanks are part of the name", "", "", "王先生 ", 1},
      {"blanks only set no condition", "", "", "   ", 3},
      {"a quote is a name like any other", "", "", "王' or '1'='1", 0},
      {"a percent sign is literal", "", "", "%", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepairIncomeFilter f{.from = c.from, .to = c.to, .khmc = c.khmc};
    EXPECT_EQ(ReadRepairIncome(Data().Conn, f).size(), c.orders);
    const auto g = BuildRepairIncome(Data().Conn, RepairIncomeReport::Detail, f, "admin");
    // No order: the titles and one empty row, and no print rows.
    EXPECT_EQ(g.size(), c.orders ? c.orders + 2 : 2);
    EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Detail).size(), c.orders ? c.orders + 1 : 0);
  }
}

TEST_P(RepairIncomeTest, SummaryGroupsByMethodAndKeepsUnlistedMethodsLast) {
  // The seeded methods in dictionary order: 现金, 刷卡, 转账, 挂账, 充值卡. 支票 is in none.
  RepairIncomeFilter f{.from = "2011-01-01", .to = "2011-01-31"};
  const auto g = BuildRepairIncome(Data().Conn, RepairIncomeReport::Summary, f, "admin");
  QStringList col1;
  for (const QStringList& r : g) col1 << r[1];
  EXPECT_EQ(col1, (QStringList{"结算方式", "现金", "1", "小计", "刷卡", "1", "小计", "转账", "挂账", "充值卡", kOtherMethods,
                               "1", "小计", "合计"}));
  EXPECT_EQ(g[0].size(), 17);
  EXPECT_EQ(g[2][2], "WX1102");
  EXPECT_EQ(g[11][2], "WX1104");
  EXPECT_EQ(g[11][15], "支票");
  EXPECT_EQ(g[3][13], "400");  // the cash subtotal's profit
  // The total covers every order the detail lists, the unlisted method's included.
  EXPECT_EQ(g.last()[13], "555");
  EXPECT_EQ(g.last()[14], "815");
  const auto p = PrintRows("admin", RepairIncomeReport::Summary);
  QStringList f16;
  for (const QStringList& r : p) f16 << r[6];
  EXPECT_EQ(f16, (QStringList{"现金", "1", "小计", "刷卡", "1", "小计", "转账", "挂账", "充值卡", kOtherMethods, "1", "小计",
                              "合计"}));
  EXPECT_EQ(p[2], (QStringList{"", "300", "400", "500", "", "", "小计"}));
  EXPECT_EQ(p[6], (QStringList{"", "", "", "", "", "", "转账"}));  // a method without orders: its name only
}

TEST_P(RepairIncomeTest, PrintRowsAreKeptPerUserAndPerReport) {
  RepairIncomeFilter all;
  BuildRepairIncome(Data().Conn, RepairIncomeReport::Detail, all, "admin");
  BuildRepairIncome(Data().Conn, RepairIncomeReport::Summary, all, "admin");
  BuildRepairIncome(Data().Conn, RepairIncomeReport::Detail, {.khmc = "王先生"}, "clerk");
  EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Detail).size(), 4);
  EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Summary).size(), 13);  // each seeded method has its row
  EXPECT_EQ(PrintRows("clerk", RepairIncomeReport::Detail).size(), 2);
  // A new search replaces only that user's rows of that report.
  BuildRepairIncome(Data().Conn, RepairIncomeReport::Detail, {.from = "2011-01-05"}, "admin");
  EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Detail).size(), 2);
  EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Summary).size(), 13);
  EXPECT_EQ(PrintRows("clerk", RepairIncomeReport::Detail).size(), 2);
}

TEST_P(RepairIncomeTest, WindowsSearchPrintExportAndTakeTheCustomerPicked) {
  MutableParams().cs_gsmc = "城东汽车服务";
  QStringList opened;
  RegisterForm("TForm_khda_search", [&](const OpenRequest& r) { opened << r.callerTag; });
  for (RepairIncomeReport kind : {RepairIncomeReport::Detail, RepairIncomeReport::Summary}) {
    const bool detail = kind == RepairIncomeReport::Detail;
    SCOPED_TRACE(detail ? "detail" : "summary");
    RepairIncomeForm f(kind);
    f.show();
    f.FormShow();
    EXPECT_TRUE(f.rq1.tick->isChecked());
    EXPECT_FALSE(f.rq2.tick->isChecked());
    f.rq1.tick->setChecked(false);
    f.rq2.tick->setChecked(true);
    f.rq2.date->setDate(QDate(2011, 1, 31));
    // The customer picker writes into this window's own box.
    f.khmcButtonClick();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.last(), f.PickerTag());
    vcl::Query row(Data().Conn);
    row.SetSQL("select '王先生' as khmc").Open();
    EXPECT_TRUE(khgl::DeliverPick(khgl::PartnerKind::Customer, f.PickerTag(), row));
    EXPECT_EQ(f.khmc->text(), "王先生");
    f.Btn_searchClick();
    EXPECT_EQ(f.Grid_xs_tj->rowCount(), detail ? 2 : 8);  // the summary: a row per seeded method, 充值卡 too
    QVariant v;
    ASSERT_TRUE(f.GetValue("RQ", v));
    EXPECT_EQ(v.toString(), " 至 2011-01-31止");
    ASSERT_TRUE(f.GetValue("kvz_bt", v));
    EXPECT_EQ(v.toString(), "城东汽车服务");
    EXPECT_FALSE(f.GetValue("cs_zcmm", v));

    QTemporaryDir out;
    repair::SetRepairPrintTarget([&](const QString& tpl) { return out.filePath(QString(tpl).replace(".fr3", ".pdf")); });
    f.Btn_dyClick();
    repair::SetRepairPrintTarget({});
    const QString pdfName = detail ? "wx_wxsrcbmxb.pdf" : "wx_wxsrcbhzb.pdf";
    QFile pdf(out.filePath(pdfName));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_EQ(f.Query_dh.RecordCount(), detail ? 2 : 8);
    const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
    if (!keep.isEmpty()) QFile::copy(pdf.fileName(), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_" + pdfName));

    // Export: every cell, titles included, into "sheet1".
    const QString xls = out.filePath("out.xls");
    {
      vcl::ScopedFileDialogAnswers answers({vcl::FileDialogAnswer{.accepted = true, .fileName = xls}});
      vcl::ScopedMessageAnswers msgs({vcl::MsgResult::Ok});
      f.Btn_dcClick();
      EXPECT_EQ(msgs.Texts(), QStringList{"数据成功导出到Excel！"});
    }
    const vcl::SheetRows sheet = vcl::ReadSheet(xls, "sheet1");
    ASSERT_EQ(sheet.size(), f.Grid_xs_tj->rowCount() + 1);
    EXPECT_EQ(sheet[0].value(detail ? 1 : 2).toString(), "结算单号码");
    EXPECT_EQ(sheet[1].value(1).toString(), detail ? "WX1103" : "现金");
  }
  UnregisterForm("TForm_khda_search");
}

// One user searching the same report on two stations at once: the user's print rows are
// those of one search, never the lines of both.
TEST_P(RepairIncomeTest, SearchesOfOneUserOnTwoStationsAtOnceKeepOneSearchsRows) {
  auto search = [](vcl::Connection& own) {
    BuildRepairIncome(own, RepairIncomeReport::Detail, {}, "admin");
  };
  for (int round = 0; round < 4; ++round) {
    const auto failures = GetParam() == vcl::Engine::PostgreSQL
                              ? vcl::testing::RunStationsMeetingAt(*db_, "Print_Wxsrcb", search, search)
                              : vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
                                  search(own);
                                });
    for (const std::string& f : failures) ASSERT_EQ(f, "") << "round " << round;
    EXPECT_EQ(PrintRows("admin", RepairIncomeReport::Detail).size(), 4) << "round " << round;  // 3 orders, 1 total
  }
}

// The print's period is that of the search whose lines the print rows hold, not dates
// picked since without Ins.
TEST_P(RepairIncomeTest, PrintedPeriodIsTheSearchedOne) {
  RepairIncomeForm f(RepairIncomeReport::Detail);
  testing::ShowOnDates(f, QDate(2011, 1, 12), QDate(2011, 1, 31));
  QVariant v;
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-12");  // before any search: the pickers
  testing::PressKey(f, Qt::Key_Insert);
  f.rq1.date->setDate(QDate(2011, 2, 1));
  QTest::mouseClick(f.rq2.tick, Qt::LeftButton);
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-12");
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairIncomeTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
