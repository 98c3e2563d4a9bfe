// The business report over the seeded bills on both engines: the period figures, the
// stock, the open balances with and without a month-end closing, the window's texts, its
// print to PDF and its drill-downs.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "dealer/form_registry.h"
#include "dealer/repair/order_form.h"
#include "dealer/tjbb/business_report.h"
#include "dealer/tjbb/business_report_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

using testing::TypeDate;

class BusinessReportTest : public testing::SeededTest {
 protected:
  void TearDown() override {
    repair::SetRepairPrintTarget({});
    for (const QString& f : fakes) UnregisterForm(f);
    SeededTest::TearDown();
  }
  QStringList fakes;
};

TEST_P(BusinessReportTest, PeriodFiguresCountCompletedBillsOfTheirTypes) {
  struct Case {
    const char *what, *from, *to;
    int xssr, xsml, wxsr, wxml, mrsr, jhzc;
  } cases[] = {
      // January: XS1101 100 (cost 60) and XT1101 -20 (cost -12); WX1102 500 less 50 and 100;
      // LS1101 80 checked out; RK 300, RT -50, RD 70 (the open receipt and RJ left out).
      {"January", "2011-01-01", "2011-01-31", 80, 32, 500, 350, 80, 320},
      {"all time adds the February transfer", "", "", 130, 42, 500, 350, 80, 320},
      {"start only is that day", "2011-01-05", "", 100, 40, 0, 0, 0, 0},
      {"end only is up to and including it", "", "2011-01-10", 80, 32, 0, 0, 80, 320},
      {"reversed period counts nothing", "2011-01-31", "2011-01-01", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BusinessFigures f = ComputeBusinessReport(Data().Conn, c.from, c.to, BillPrefixes{});
    EXPECT_EQ(f.xssr, Decimal(c.xssr));
    EXPECT_EQ(f.xsml, Decimal(c.xsml));
    EXPECT_EQ(f.wxsr, Decimal(c.wxsr));
    EXPECT_EQ(f.wxml, Decimal(c.wxml));
    EXPECT_EQ(f.mrsr, Decimal(c.mrsr));
    EXPECT_EQ(f.jhzc, Decimal(c.jhzc));
    // The stock ignores the period.
    EXPECT_EQ(f.kcsl, Decimal(15));
    EXPECT_EQ(f.kcze, Decimal(870));
  }
}

TEST_P(BusinessReportTest, BeautyIncomeCountsEachBillOnceWhateverMembersShareItsPlate) {
  // The same plate on two member cards: the bill is still one bill.
  Data().Conn.Exec("insert into CustomerMember (up_dm, kh, khmc) values ('Z1', '001', '赵女士'), ('Z2', '002', '赵女士')");
  EXPECT_EQ(ComputeBusinessReport(Data().Conn, "2011-01-01", "2011-01-31", BillPrefixes{}).mrsr, Decimal(80));
}

TEST_P(BusinessReportTest, LedgerNeverCarriedForwardOwesAllItsBillsLessAllSettlements) {
  Data().Conn.Exec("insert into Sale_M_History (car_code, khmc, C_bcjk_hj, jkrq) values ('SK1', '城东汽修厂', 25.5, '2011-01-20')");
  const BillPrefixes x;
  // XS 100, XT -20, DB 50, XJ 30 (the beauty bill and the open sale not), less 25.5.
  EXPECT_EQ(OpenBalance(Data().Conn, OpenLedger::SalesReceivable, x), Decimal::ParseOr0("134.5"));
  EXPECT_EQ(OpenBalance(Data().Conn, OpenLedger::RepairReceivable, x), Decimal(570));  // WX1102 and WJ1101
  // Completed RK, RT, RD and RJ bills: the open receipt of 1000 does not make a payable.
  EXPECT_EQ(OpenBalance(Data().Conn, OpenLedger::Payable, x), Decimal(360));
}

TEST_P(BusinessReportTest, ClosedLedgerOwesItsLastBalanceAndTheNextMonth) {
  vcl::Connection& c = Data().Conn;
  c.Exec("insert into Storage_M_History_Balance (rq, gys, je) values "
         "('2010-11', '东风配件', 999), ('2010-12', '东风配件', 100), ('2010-12', '总店', 50)");
  c.Exec("insert into Storage_M_History (car_code, gys, C_bcjk_hj, jkrq) values "
         "('FK1', '东风配件', 500, '2011-01-25'), ('FK0', '东风配件', 77, '2010-12-30')");
  // 150 carried into January, January's completed bills 300 - 50 + 70 + 40, less 500.
  EXPECT_EQ(OpenBalance(c, OpenLedger::Payable, {}), Decimal(10));
  c.Exec("insert into Storage_M_History (car_code, gys, C_bcjk_hj, jkrq) values ('FK2', '总店', 100, '2011-01-26')");
  EXPECT_EQ(OpenBalance(c, OpenLedger::Payable, {}), Decimal(-90));
  EXPECT_EQ(MoneyText(Decimal(-90)), "-￥90.00");
  EXPECT_EQ(MoneyText(Decimal::ParseOr0("1234.5")), "￥1234.50");
}

TEST_P(BusinessReportTest, WindowShowsPrintsAndDrillsDown) {
  MutableParams().cs_gsmc = "城东汽车服务";
  TForm_boss_jybb f;
  f.FormShow();
  // Before any query the template gets "0.00" and the pickers' period.
  QVariant v;
  ASSERT_TRUE(f.GetValue("XSSR", v));
  EXPECT_EQ(v.toString(), "0.00");
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.But_cxClick();
  EXPECT_EQ(f.L_xssr->text(), "￥80.00");
  EXPECT_EQ(f.L_wxml->text(), "￥350.00");
  EXPECT_EQ(f.L_kcsl->text(), "15.00");
  EXPECT_EQ(f.L_qmyf->text(), "￥360.00");
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-01 至 2011-01-31");
  ASSERT_TRUE(f.GetValue("kvz_title", v));
  EXPECT_EQ(v.toString(), "城东汽车服务");
  EXPECT_FALSE(f.GetValue("cs_zcmm", v));  // only the named variables are answered

  QTemporaryDir out;
  repair::SetRepairPrintTarget([&](const QString& tpl) { return out.filePath(QString(tpl).replace(".fr3", ".pdf")); });
  f.But_dyClick();
  QFile pdf(out.filePath("lbbb_jybb.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty()) QFile::copy(pdf.fileName(), QDir(keep).filePath(vcl::EngineName(GetParam()) + "_lbbb_jybb.pdf"));

  // Each caption opens its form with the report's dates and the flag it knows.
  QMap<QString, OpenRequest> opened;
  for (const char* form : {"TForm_kc_kccx", "TForm_cwgl_ckysk_hz", "TForm_cwgl_rkyfk_hz", "TForm_cwgl_wx_ysk_hz",
                           "TForm_xs_xsd_lscx_zh", "TForm_rk_rkd_lscx_zh", "TForm_tjbb_cktj", "TForm_wx_wxd_lscx",
                           "TForm_wx_tj_tjcx"}) {
    fakes << form;
    RegisterForm(form, [&opened, form](const OpenRequest& r) { opened[form] = r; });
  }
  f.rq2.tick->setChecked(false);  // the targets take both dates whatever the boxes show
  for (const QString& label : f.captions.keys()) emit f.captions[label]->clicked();
  EXPECT_EQ(opened.size(), 9);  // 美容收入 opens nothing
  EXPECT_EQ(opened["TForm_kc_kccx"].extra.value("AutoSearch"), "OK");
  EXPECT_EQ(opened["TForm_cwgl_rkyfk_hz"].callerTag, "OK");
  EXPECT_EQ(opened["TForm_rk_rkd_lscx_zh"].callerTag, "OK");
  EXPECT_EQ(opened["TForm_tjbb_cktj"].extra.value("AutoQueryFlag"), "OK");
  EXPECT_EQ(opened["TForm_tjbb_cktj"].extra.value("rq2"), "2011-01-31");
  EXPECT_EQ(opened["TForm_wx_wxd_lscx"].mode, "BOSS_JYBB_OK");
  EXPECT_EQ(opened["TForm_wx_wxd_lscx"].billPrefix, "WX");
  EXPECT_EQ(opened["TForm_wx_tj_tjcx"].extra.value("ReportFlag"), "OK");
}

// The period-end figures are what the partners still owe: a discount granted at a
// settlement takes debt off as the money does, as in the receivables and payables
// summaries the captions open, and the sales ledger's balances are its customers' alone
// (the beauty members' month balances kept in the same table are their credit).
TEST_P(BusinessReportTest, OpenBalancesTakeOffWhatSettlementsTookOffTheDebt) {
  struct Case {
    const char* what;
    std::vector<const char*> rows;
    const char *qmys, *qmwxys, *qmyf;
  } cases[] = {
      {"nothing settled: every completed bill is owed", {}, "￥160.00", "￥570.00", "￥360.00"},
      {"money and discount settle the debt together",
       {"insert into Sale_M_History (car_code, khmc, C_bcjk_hj, C_yh_je, jkrq) values "
        "('XS1101', '城东汽修厂', 89.5, 10.5, '2011-01-20 ')",
        "insert into Repair_M_History (car_code, khmc, C_bcjk_hj, C_yh_je, jkrq) values "
        "('WX1102', '城东汽修厂', 480, 20, '2011-01-21 '), ('WJ1101', '王先生', 0, 70, '2011-01-22 ')",
        "insert into Storage_M_History (car_code, gys, C_bcjk_hj, C_yh_je, jkrq) values "
        "('RK1101', '东风配件', 290, 10, '2011-01-23 ')"},
       "￥60.00", "￥0.00", "￥60.00"},
      {"a refund with a discount on a return",
       {"insert into Sale_M_History (car_code, khmc, C_bcjk_hj, C_yh_je, jkrq) values "
        "('XT1101', '王先生', -15, -5, '2011-01-20 ')"},
       "￥180.00", "￥570.00", "￥360.00"},
      // December closed for the customers at 40; the beauty members' rows of January are
      // neither the closing month nor part of the balance. January's bills: 100 - 20 + 30.
      {"a closed sales ledger with beauty members' balances",
       {"insert into Sale_M_History_Balance (rq, khmc, je) values ('2010-12', '城东汽修厂', 40)",
        "insert into Sale_M_History_Balance (rq, rq2, khmc, updm_khid, je) values "
        "('2011-01', '2011-01', '粤A1', 'Z1', 25), ('2010-12', '2010-12', '粤A2', 'Z2', 1000)",
        "insert into Sale_M_History (car_code, khmc, C_bcjk_hj, C_yh_je, jkrq) values "
        "('XJ1101', '城东汽修厂', 28, 2, '2011-01-25 ')"},
       "￥120.00", "￥570.00", "￥360.00"},
  };
  vcl::Connection& c = Data().Conn;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    vcl::Transaction tx(c);  // each case over the seeded bills alone
    for (const char* sql : k.rows) c.Exec(sql);
    TForm_boss_jybb f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.FormShow();
    TypeDate(f.rq1.date, QDate(2011, 1, 1));
    TypeDate(f.rq2.date, QDate(2011, 1, 31));
    ASSERT_EQ(f.rq1.date->date(), QDate(2011, 1, 1));
    ASSERT_EQ(f.rq2.date->date(), QDate(2011, 1, 31));
    QTest::mouseClick(f.But_cx, Qt::LeftButton);
    EXPECT_EQ(f.L_xssr->text(), "￥80.00");  // the period figures read the bills alone
    EXPECT_EQ(f.L_qmys->text().toStdString(), k.qmys);
    EXPECT_EQ(f.L_qmwxys->text().toStdString(), k.qmwxys);
    EXPECT_EQ(f.L_qmyf->text().toStdString(), k.qmyf);
    QVariant v;
    ASSERT_TRUE(f.GetValue("qmys", v));  // the print takes what the window shows
    EXPECT_EQ(v.toString().toStdString(), k.qmys);
  }
}

// The print names the period its figures were queried over: dates picked afterwards,
// without F1, change neither the figures nor the period line.
TEST_P(BusinessReportTest, PrintedPeriodIsTheQueriedOne) {
  TForm_boss_jybb f;
  testing::ShowOnDates(f, QDate(2011, 1, 1), QDate(2011, 1, 31));
  QVariant v;
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-01 至 2011-01-31");  // before any query: the pickers
  testing::PressKey(f, Qt::Key_F1);
  ASSERT_EQ(f.L_xssr->text(), "￥80.00");
  f.rq1.date->setDate(QDate(2011, 2, 1));
  QTest::mouseClick(f.rq2.tick, Qt::LeftButton);
  ASSERT_TRUE(f.GetValue("rq", v));
  EXPECT_EQ(v.toString(), "2011-01-01 至 2011-01-31");
  ASSERT_TRUE(f.GetValue("xssr", v));
  EXPECT_EQ(v.toString(), "￥80.00");
}

INSTANTIATE_TEST_SUITE_P(Engines, BusinessReportTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
