// The cash-flow ledger on both engines: the text of a seeded month byte for byte, its
// totals in exact money, an empty period, the GBK column widths and the window's prints.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include "dealer/cwgl/settlement.h"
#include "dealer/tjbb/cash_ledger.h"
#include "dealer/tjbb/cash_ledger_form.h"
#include "dealer/tjbb/ledger_print.h"
#include "dealer/tjbb/manager_query_form.h"
#include "report/report.h"
#include "dealer/testing/form_fixture.h"
#include "tjbb_fixture.h"
#include "vcl/forms.h"

namespace dealer::tjbb {
namespace {

class CashLedgerTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    vcl::Connection& c = Data().Conn;
    c.Exec("insert into Sale_M_History (car_code, khmc, jsfs, C_bcjk_hj, jkrq) values "
           "('SK1', '城东汽修厂', '现金', 25.5, '2011-01-20'), ('SK2', '王先生', '现金', 7, '2011-02-01')");
    c.Exec("insert into Repair_M_History (car_code, cphm_mx, khmc, jsfs, C_bcjk_hj, jkrq) values "
           "('WK1', '京A12345', '王先生', '转账', 100, '2011-01-21')");
    c.Exec("insert into CustomerMember (kh, khmc, up_dm) values ('K001', '赵女士', 'U1')");
    // A beauty bill paid in cash and by stored-value card (the card's part came in with the
    // card's top-up: not counted again), and a top-up row the beauty section leaves out.
    c.Exec("insert into Sales_Bill_History (updm_khid, rq, car_code, B_rmb, B_czjk) values "
           "('U1', '2011-01-07', 'LS1101', 50, 30), ('U1', '2011-01-07', 'CZ0001', 999, 0)");
    c.Exec("insert into CustomerMember_Money (updm_khid, rq, car_code, B_xyk, sel_old) values "
           "('U1', '2011-01-08', 'CZ0001', 200, '0'), ('U1', '2011-01-08', 'CZ0002', 500, '1')");
    c.Exec("insert into IncomeExpend (lb, rq, xmmc, zffs, srje, zcje) values "
           "('收入', '2011-01-15', '废品回收', '现金', 40.5, 0), ('支出', '2011-01-16', '水电费', '现金', 0, 10)");
    c.Exec("insert into Storage_M_History (car_code, gys, jsfs, C_bcjk_hj, jkrq) values "
           "('FK1', '东风配件', '转账', 300, '2011-01-25')");
  }
  void TearDown() override {
    SetOwnerPrintTarget({});
    FormTest::TearDown();
  }
};

TEST_P(CashLedgerTest, MonthTextByteForByte) {
  const CashLedger l = BuildCashLedger(Data().Conn, "2011-01-01", "2011-01-31");
  const QString rule = QString(52, QChar(0x2500));
  const QString sub = QString(74, ' ') + "小计:";
  const QStringList want = {
      " ", rule,
      "[出库收入]", "结算日期            客户名称                              结算方式               收款金额", rule,
      "2011-01-20         城东汽修厂                            现金                   25.50", sub + "￥25.50", rule,
      "[维修收入]", "结算日期            客户名称                              结算方式               收款金额", rule,
      "2011-01-21         京A12345 王先生                       转账                   100.00", sub + "￥100.00", rule,
      "[美容收入]", "结算日期            客户名称                              结算方式               收款金额", rule,
      "2011-01-07         赵女士 (K001)                         现金                   50.00", sub + "￥50.00", rule,
      "[充值收入]", "结算日期            客户名称                              结算方式               收款金额", rule,
      "2011-01-08         赵女士 (K001)                         信用卡                 200.00", sub + "￥200.00", rule,
      "[营业外收入]", "收入日期            项目名称                              结算方式               收入金额", rule,
      "2011-01-15          废品回收                              现金                   40.50", sub + "￥40.50", rule,
      "[入库支出]", "结算日期            供应商名称                            结算方式               付款金额", rule,
      "2011-01-25         东风配件                              转账                   300.00", sub + "￥300.00", rule,
      "[营业外支出]", "支出日期            项目名称                              结算方式               支出金额", rule,
      "2011-01-16          水电费                                现金                   10.00", sub + "￥10.00", rule,
      "出库收入总金额:￥25.50" + QString(42, ' ') + "入库支出总金额:￥300.00",
      "维修收入总金额:￥100.00" + QString(41, ' ') + "美容收入总金额:￥50.00",
      "充值收入总金额:￥200.00",
      "营业外收入总额:￥40.50" + QString(42, ' ') + "营业外支出总额:￥10.00",
      "收支合计总金额:￥106.00"};
  // The summary pairs: the second caption after 49 columns less the first amount's width.
  ASSERT_EQ(l.lines.size(), want.size());
  for (int i = 0; i < want.size(); ++i) EXPECT_EQ(l.lines[i], want[i]) << "line " << i;
  // 25.5 + 40.5 + 100 + 50 + 200 - (300 + 10), exactly.
  EXPECT_EQ(l.net, Decimal(106));
  EXPECT_EQ(l.period, "时间从:2011.01.01  至:2011.01.31");
}

TEST_P(CashLedgerTest, EmptyPeriodKeepsEverySectionWithZeroSubtotals) {
  const CashLedger l = BuildCashLedger(Data().Conn, "2012-01-01", "2011-12-31");  // reversed: nothing
  EXPECT_EQ(l.lines.filter("小计:￥0.00").size(), 7);
  EXPECT_EQ(l.lines.last(), "收支合计总金额:￥0.00");
  // No dates: every row of all time, the February settlement too.
  EXPECT_EQ(BuildCashLedger(Data().Conn, "", "").totals[kSalesIn], Decimal::ParseOr0("32.5"));
  EXPECT_TRUE(BuildCashLedger(Data().Conn, "", "").period.isEmpty());
  EXPECT_EQ(BuildCashLedger(Data().Conn, "2011-02-01", "").totals[kSalesIn], Decimal(7));
}

// Settlements written by finance carry their date as "yyyy-MM-dd " (a blank after the
// day): one of the period's last day, and one of a day asked for alone, is still counted,
// on the screen, in the detail print and in the window searched with F1.
TEST_P(CashLedgerTest, SettlementsOfTheLastDayCount) {
  vcl::Connection& c = Data().Conn;
  c.Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) values "
         "('XS9', '2', '李先生', '2011-01-31', 60, 60, 60, 0, 60)");
  c.Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_ysje, C_qk) values "
         "('RK9', '2', '南方配件', '2011-01-31', 90, 90, 0, 90)");
  for (auto [ledger, party, bill, amount] : {std::tuple{cwgl::Ledger::Sales, "李先生", "XS9", 60},
                                             std::tuple{cwgl::Ledger::Payables, "南方配件", "RK9", 90}}) {
    cwgl::SettleInput in;
    in.ledger = ledger;
    in.mode = cwgl::SettleMode::Allocation;
    in.partyName = party;
    in.bills = {bill};
    in.D = in.P = Decimal(amount);
    in.date = "2011-01-31";
    in.method = "现金";
    in.payee = in.maker = "admin";
    in.period = "20110131";
    ASSERT_NE(cwgl::Settle(c, in).headId, 0) << bill;
  }
  struct Case {
    const char *what, *from, *to, *sales, *purchases;
    int purchaseRows;
  } cases[] = {
      {"the month", "2011-01-01", "2011-01-31", "85.5", "390", 2},
      {"the last day alone", "2011-01-31", "", "60", "90", 1},
      {"up to the last day", "", "2011-01-31", "85.5", "390", 2},
      {"the day after", "2011-02-01", "", "7", "0", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const CashLedger l = BuildCashLedger(c, k.from, k.to);
    EXPECT_EQ(l.totals[kSalesIn], Decimal::ParseOr0(k.sales));
    EXPECT_EQ(l.totals[kPurchaseOut], Decimal::ParseOr0(k.purchases));
    vcl::Query q(c);
    OpenLedgerSection(q, kPurchaseOut, k.from, k.to);  // the detail print's list
    EXPECT_EQ(q.RecordCount(), k.purchaseRows);
  }
  TForm_tjbb_zjlsz f;
  testing::ShowOnDates(f, QDate(2011, 1, 31), QDate(2011, 1, 31));
  QTest::mouseClick(f.rq2.tick, Qt::LeftButton);  // the end unticked: that day only
  ASSERT_FALSE(f.rq2.tick->isChecked());
  testing::PressKey(f, Qt::Key_F1);
  EXPECT_TRUE(f.REdit->toPlainText().contains("李先生"));
  EXPECT_TRUE(f.REdit->toPlainText().endsWith("收支合计总金额:-￥30.00"));
}

// A repair order settled at its own checkout records its plate in cphm alone (finance's
// settlements list the plates in cphm_mx): the ledger and its detail print still name it.
TEST_P(CashLedgerTest, RepairReceiptOfTheOrdersCheckoutNamesItsPlate) {
  Data().Conn.Exec("insert into Repair_M_History (car_code, cphm, khmc, jsfs, C_bcjk_hj, jkrq) values "
                   "('WX1101', '粤B6789', '李先生', '现金', 60, '2011-01-22')");
  const CashLedger l = BuildCashLedger(Data().Conn, "2011-01-22", "");
  EXPECT_EQ(l.lines.filter("粤B6789 李先生").size(), 1);
  EXPECT_EQ(l.totals[kRepairIn], Decimal(60));
  LedgerDetailPrint p(Data().Conn);
  FillLedgerDetail(p, l, "城东汽车服务", "2011.01.31");
  report::Report rep;
  ASSERT_TRUE(p.Load(rep));
  ASSERT_TRUE(rep.PrepareReport());
  QStringList all;
  for (const auto& page : rep.Pages()) all << page.Texts();
  EXPECT_TRUE(all.contains("粤B6789"));
}

TEST(CashLedgerText, WidthsCountGbkBytes) {
  EXPECT_EQ(GbkWidth("ab"), 2);
  EXPECT_EQ(GbkWidth("城东"), 4);
  EXPECT_EQ(GbkWidth("─￥"), 4);
  EXPECT_EQ(PadGbk("城东", 6), "城东  ");
  EXPECT_EQ(PadGbk("城东汽修厂", 4), "城东汽修厂");  // wider: no filling
}

TEST_P(CashLedgerTest, WindowSearchesAndPrintsEitherKind) {
  MutableParams().cs_gsmc = "城东汽车服务";
  TForm_tjbb_zjlsz f;
  f.FormShow();
  QTemporaryDir out;
  QStringList printed;
  SetOwnerPrintTarget([&](const QString& name) {
    printed << name;
    return out.filePath(name + ".pdf");
  });
  f.But_printClick();
  EXPECT_TRUE(printed.isEmpty());  // nothing before a search
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.But_searchClick();
  EXPECT_TRUE(f.REdit->toPlainText().endsWith("收支合计总金额:￥106.00"));
  {
    vcl::ScopedMessageAnswers answers({vcl::MsgResult::Cancel, vcl::MsgResult::Yes, vcl::MsgResult::No});
    f.But_printClick();
    f.But_printClick();
    f.But_printClick();
  }
  EXPECT_EQ(printed, (QStringList{"zjlsz_total", "zjlsz"}));
  const TotalsPrint t = f.TotalsLayout();
  EXPECT_EQ(t.title, "城东汽车服务  资金流水帐");
  EXPECT_EQ(t.rows[0][1].text, "入库支出总金额:￥300.00");
  EXPECT_EQ(t.rows.last()[0].text, "收支合计总金额:￥106.00");
  for (const char* name : {"zjlsz_total", "zjlsz"}) {
    QFile pdf(out.filePath(QString(name) + ".pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
    if (!keep.isEmpty()) QFile::copy(pdf.fileName(), keep + "/" + vcl::EngineName(GetParam()) + "_" + name + ".pdf");
  }
  MutableLogin().CurUserRights = "*qx2000@";
  TForm_tjbb_zjlsz g;
  g.FormShow();
  EXPECT_FALSE(g.But_print->isEnabled());
}

TEST_P(CashLedgerTest, DetailPrintListsEverySectionWithTheSubtotalAbove) {
  MutableParams().cs_gsmc = "城东汽车服务";
  // Enough sales receipts to run the first list over a page.
  vcl::Connection& c = Data().Conn;
  for (int i = 0; i < 60; ++i)
    c.Exec("insert into Sale_M_History (car_code, khmc, jsfs, C_bcjk_hj, jkrq) values (:c, '散客', '现金', 1, '2011-01-21')",
           {{"c", QString("SX%1").arg(i)}});
  TForm_tjbb_zjlsz f;
  f.FormShow();
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.But_searchClick();
  LedgerDetailPrint p(Data().Conn);
  f.FillDetailPrint(p);
  report::Report rep;
  ASSERT_TRUE(p.Load(rep));
  ASSERT_TRUE(rep.PrepareReport());
  ASSERT_GE(rep.PageCount(), 2);
  QStringList all;
  for (const auto& page : rep.Pages()) all << page.Texts();
  // The lists in print order, each heading after the subtotal of the list above; the
  // top-up list is empty in January but keeps its heading and titles.
  QStringList order;
  for (const QString& t : all)
    if ((t.startsWith('[') && t.endsWith(']')) || t.startsWith("小计:") || t.startsWith("合计:")) order << t;
  EXPECT_EQ(order, (QStringList{"[出库收入]", "小计:￥85.50", "[入库支出]", "小计:￥300.00", "[维修收入]", "小计:￥100.00",
                                "[其他收入]", "小计:￥40.50", "[其他支出]", "小计:￥10.00", "[美容收入]", "小计:￥50.00",
                                "[充值收入]", "小计:￥200.00", "合计:￥166.00"}));
  // Each list numbers its rows from 1 (each January list has rows).
  EXPECT_EQ(all.count("1"), 7);
  EXPECT_EQ(all.count("61"), 1);  // the sales list runs on over the page
  EXPECT_TRUE(all.contains("城东汽车服务  资金流水帐"));
  EXPECT_TRUE(all.contains("时间从:2011.01.01  至:2011.01.31"));

  // The totals sheets are the settings' length plus 65 mm (ledger) or 105 mm (manager).
  MutableParams().cs_print_cz = 25;
  TotalsPrint t = f.TotalsLayout();
  EXPECT_EQ(t.paperLength, 90);
  TForm_tjbb_jlcx m;
  EXPECT_EQ(m.PrintLayout().paperLength, 130);
  report::Report totals;
  ASSERT_TRUE(totals.LoadFromText(TotalsTemplate(t)));
  ASSERT_TRUE(totals.PrepareReport());
  EXPECT_EQ(totals.PageCount(), 1);
  EXPECT_EQ(totals.Pages()[0].size, QSizeF(210, 90));
}

INSTANTIATE_TEST_SUITE_P(Engines, CashLedgerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
