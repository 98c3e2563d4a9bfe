// The receiving history windows as their openers and a buyer use them, on both engines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QtTest/QTest>

#include "dealer/form_registry.h"
#include "dealer/rights.h"
#include "dealer/rk/bill_transfer_form.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/history_forms.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/click.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

class HistoryFormTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ParamValues& p = MutableParams();
    p.PrefixRK = "RK", p.PrefixDH = "DH", p.PrefixRD = "RD", p.PrefixRT = "RT", p.PrefixRJ = "RJ";
    p.cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
    p.cs_rkbz = "JJRK";
    const QString thisYear = QString::number(QDate::currentDate().year());
    Bill("RK0001", "RK", "华北配件", thisYear + "-01-03", "F-100", "机油滤清器", 2);
    Bill("RK0002", "RK", "东方汽配", thisYear + "-01-04", "B-200", "刹车片", 4);
    Bill("RT0001", "RT", "华北配件", thisYear + "-01-05", "F-100", "机油滤清器", 1);
    Bill("RD0001", "RD", "华北配件", thisYear + "-01-06", "F-100", "机油滤清器", 3);
    Bill("DH0001", "DH", "华北配件", thisYear + "-01-06", "F-100", "机油滤清器", 9);
    RegisterHistoryForms();
  }
  void TearDown() override {
    SetHistoryRunner({});
    SetHistoryDocumentTarget({});
    for (const char* f : {"TForm_rk_rkd_lscx", "TForm_rk_rkd_lscx_zh", "TForm_rk_rklscx_mx"}) UnregisterForm(f);
    ModuleTest::TearDown();
  }
  void Bill(const QString& code, const QString& prefix, const QString& gys, const QString& day, const QString& pjbm,
            const QString& pjmc, double qty) {
    conn().Exec("insert into Storage (car_code, car_bs) values (:c, '0')", {{"c", code}});
    conn().Exec(
        "insert into StorageList (car_code, pjbm, pjmc, cx, cd, ck, rksl, jhdj, lsdj) "
        "values (:c, :a, :b, '轿车', '原厂', '总仓库', :q, 2.5, 4)",
        {{"c", code}, {"a", pjbm}, {"b", pjmc}, {"q", qty}});
    HeadValues h;
    h.rkrq = day;
    h.gys = gys;
    h.C_pjje = h.C_yfje = Decimal::FromDouble(qty * 2.5);
    CompleteBill(conn(), code, BillTypeOf(prefix), StockRules::FromParams(), h,
                 {"admin", day + " 10:00:00", "20260105"});
  }
  static QStringList Codes(const vcl::Query& q) {
    QStringList codes;
    for (int i = 0; i < q.RecordCount(); ++i) codes << q.Value(i, q.FieldIndex("car_code")).toString();
    return codes;
  }
  // Opens a history through the registry as `r` asks and runs `check` on it.
  void OpenAndCheck(const OpenRequest& r, const std::function<void(TForm_rk_rkd_lscx&)>& check) {
    bool ran = false;
    SetHistoryRunner([&](TForm_rk_rkd_lscx& f) {
      ran = true;
      check(f);
    });
    EXPECT_TRUE(OpenForm(r));
    EXPECT_TRUE(ran);
  }
};

TEST_P(HistoryFormTest, StockQueryOpensTheCombinedQueryOnThePartsLines) {
  TForm_kc_kccx stock;
  stock.FormShow();
  stock.panel.pjbm->setText("F-100");
  stock.Btn_searchClick();
  ASSERT_TRUE(stock.RK_1->isEnabled());  // enabled now that the combined query is registered
  bool ran = false;
  SetHistoryRunner([&](TForm_rk_rkd_lscx& f) {
    f.show();
    ran = true;
    EXPECT_TRUE(f.Combined());
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    EXPECT_FALSE(f.C_rq1_mx->isChecked());  // every date
    // Receipts, returns and transfers in of the part, newest first; no order.
    EXPECT_EQ(Codes(f.Query_mx), (QStringList{"RD0001", "RT0001", "RK0001"}));
    vcl::testing::Click(f.C_th2);  // a type box runs the search again
    EXPECT_EQ(Codes(f.Query_mx), (QStringList{"RD0001", "RK0001"}));
    for (QCheckBox* c : {f.C_jh2, f.C_db2}) vcl::testing::Click(c);
    EXPECT_TRUE(f.Query_mx.IsEmpty());
  });
  EXPECT_TRUE(vcl::ClickIfEnabled(stock.RK_1));
  EXPECT_TRUE(ran);
}

TEST_P(HistoryFormTest, PayablesOpensTheReceiptHistoryOfTheSupplier) {
  OpenAndCheck({.formClass = "TForm_rk_rkd_lscx", .caption = "入库历史查询", .mode = "RKLS", .callerTag = "RKJK",
                .extra = {{"gys_mx", "华北配件"}}},
               [](TForm_rk_rkd_lscx& f) {
                 EXPECT_EQ(f.windowTitle(), "入库历史查询");
                 EXPECT_EQ(f.PageControl1->currentIndex(), 1);
                 EXPECT_TRUE(f.R_jq2->isChecked());
                 // This year's receipts and returns of the supplier: no transfer, no order.
                 EXPECT_EQ(Codes(f.Query_mx), (QStringList{"RT0001", "RK0001"}));
                 EXPECT_TRUE(f.LinePeriodCaption.startsWith("时间从:"));
               });
  // The combined query from the payables summary: the supplier's bills of the month.
  OpenAndCheck({.formClass = "TForm_rk_rkd_lscx_zh", .callerTag = "YFK_OK", .extra = {{"gys", "华北配件"}}},
               [](TForm_rk_rkd_lscx& f) {
                 EXPECT_EQ(f.PageControl1->currentIndex(), 0);
                 EXPECT_TRUE(f.R_jq->isChecked());
                 EXPECT_EQ(f.Query_dh.FieldIndex("id"), -1);  // the combined bill list has no id
               });
}

TEST_P(HistoryFormTest, BillNumbersFitTheirColumns) {
  // "RK-20270104-001" showed as "RK-20270104-..." in the bill lists.
  TForm_rk_rkd_lscx history;
  history.HistoryMode = "RK";
  history.FormShow();
  TForm_rk_rkd bill;
  TForm_rk_rkd_jdzr transfer(&bill);
  const std::pair<const char*, vcl::DataGrid*> grids[] = {{"bills", history.GridEh_dh},
                                                          {"lines", history.GridEh_mx},
                                                          {"old bills", transfer.GridEh_zc},
                                                          {"orders", transfer.GridEh_dh}};
  for (auto [name, grid] : grids) {
    const int column = grid->FindColumn("car_code");
    ASSERT_GE(column, 0) << name;
    EXPECT_GT(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance("RK-20270104-001") + 8) << name;
  }
}

TEST_P(HistoryFormTest, FindReprintEditAndDeleteFromTheBillList) {
  TForm_rk_rkd_lscx f;
  f.HistoryMode = "RK";
  f.show();
  f.FormShow();
  EXPECT_FALSE(f.Query_dh.Active());  // from the menu: nothing until F1
  f.C_rq1->setChecked(false);
  f.gys->setText("华北");
  QTest::keyClick(f.gys, Qt::Key_F1);
  EXPECT_EQ(Codes(f.Query_dh), QStringList{"RK0001"});
  f.gys->clear();
  f.Btn_searchClick();
  ASSERT_EQ(Codes(f.Query_dh), (QStringList{"RK0002", "RK0001"}));
  // The lines below follow the current bill.
  EXPECT_EQ(f.LinesLoaded, "OK");
  EXPECT_EQ(Codes(f.Query_dhmx), QStringList{"RK0002"});
  f.GridEh_dh->SetCurrentSourceRow(1);
  EXPECT_EQ(Codes(f.Query_dhmx), QStringList{"RK0001"});

  // The settlement bill of the current bill, reprinted into a PDF.
  QTemporaryDir out;  // this test's own: cases run at once must not share a file
  const QString pdf = out.filePath(QString("rkd-history-%1.pdf").arg(vcl::EngineName(GetParam())));
  SetHistoryDocumentTarget([&] { return pdf; });
  vcl::testing::Click(f.Btn_jd);
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_GT(QFile(pdf).size(), 1000);

  // A new date through the edit form: the list is read again with the same statement.
  {
    TForm_rk_rkd_lscx_edit e(&f);
    e.BillId = f.Query_dh.FieldByName("id").AsLargeInt();
    e.rkrq->setDate(QDate(2025, 12, 31));
    e.bz->setText("补录");
    e.Refresh = [&] { f.car_dh_fresh(); };
    e.Btn_saveClick();
  }
  EXPECT_EQ(f.Query_dh.RecordCount(), 2);
  EXPECT_EQ(conn().Scalar("select bz from Storage where car_code = 'RK0001'").toString(), "补录");

  // Delete: No sends nothing; Yes removes the bill and keeps the cursor on the last row.
  const QString stock = conn().Scalar("select sum(rksl) from Stock").toString();
  {
    vcl::ScopedMessageAnswers answers({MsgResult::No});
    QTest::keyClick(f.focusWidget(), Qt::Key_F3);  // where the reprint left the focus
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("注意：单据删除后库存不会发生变化"));
  }
  EXPECT_EQ(f.Query_dh.RecordCount(), 2);
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes});
    f.Btn_delClick();
  }
  EXPECT_EQ(Codes(f.Query_dh), QStringList{"RK0002"});
  EXPECT_EQ(f.GridEh_dh->CurrentSourceRow(), 0);
  EXPECT_EQ(conn().Scalar("select count(*) from StorageList where car_code = 'RK0001'").toInt(), 0);
  EXPECT_EQ(conn().Scalar("select sum(rksl) from Stock").toString(), stock);
}

TEST_P(HistoryFormTest, RightsOfTheModeDisableButtonsAndKeys) {
  MutableLogin().CurUserRights = RightsWithout({"qx98", "qx101"});  // return history: delete, print
  TForm_rk_rkd_lscx f;
  f.HistoryMode = "RT";
  f.show();
  f.FormShow();
  f.C_rq1->setChecked(false);
  f.Btn_searchClick();
  ASSERT_FALSE(f.Query_dh.IsEmpty());
  EXPECT_FALSE(f.Btn_del->isEnabled());
  EXPECT_FALSE(f.Btn_dy->isEnabled());
  EXPECT_TRUE(f.Btn_jd->isEnabled());
  vcl::ScopedMessageAnswers answers({MsgResult::Yes});
  QTest::keyClick(f.GridEh_dh, Qt::Key_F3);
  EXPECT_TRUE(answers.Texts().isEmpty());
  EXPECT_EQ(f.Query_dh.RecordCount(), 1);
  f.PageControl1->setCurrentIndex(1);
  EXPECT_FALSE(f.Btn_dy2->isEnabled());
}

TEST_P(HistoryFormTest, LineListShowsArchivedBillLines) {
  for (const char* t : {"Storage", "StorageList"}) {
    conn().Exec(QString("insert into %1_bak select * from %1 where car_code = 'RK0002'").arg(t));
    conn().Exec(QString("delete from %1 where car_code = 'RK0002'").arg(t));
  }
  TForm_rk_rklscx_mx f;
  f.BillCode = "RK0002";
  f.FormShow();
  ASSERT_EQ(f.Query_pjmx.RecordCount(), 1);
  EXPECT_EQ(f.Query_pjmx.FieldByName("pjbm").AsString(), "B-200");
  EXPECT_EQ(Decimal::FromField(f.Query_pjmx.FieldByName("lsje")), Decimal(16));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
