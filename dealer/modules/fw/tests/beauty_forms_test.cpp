// The road of a wash bill through the windows, headless, on both engines: F1 on the main window,
// a member card held to the simulated reader, a package, a counted use and products at price
// level B on the bill, the totals example, the payment split by the arrow keys and the checkout;
// then a walk-in bill, a one-step deduction and an expired card refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "beauty_fixture.h"
#include "report/preview.h"
#include "cardreader/port.h"
#include "cardreader/simulated_reader.h"
#include "dealer/card_reader.h"
#include "dealer/form_registry.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/service_lines.h"
#include "dealer/main_window.h"

namespace dealer::fw {
namespace {

using testing::BeautyTest;

using testing::WhenShown;

// A key as the keyboard sends it: to the window's focused control.
void Key(QWidget* window, int key) {
  QWidget* focus = window->focusWidget();
  QTest::keyClick(focus ? focus : window, Qt::Key(key));
}

void PressHiddenKey(QWidget* window, int key) {
  for (QAction* a : window->actions())
    if (a->shortcut() == QKeySequence(key)) a->trigger();
}

class BeautyRoadTest : public BeautyTest {
 protected:
  void SetUp() override {
    BeautyTest::SetUp();
    khgl::RegisterForms();
    fw::RegisterForms();
    cardreader::SetPortDevice(8, reader_.DevicePath());
    cardreader::SetReplyTimeoutMs(2000);
    // The package: one wash plus a 10 + 2 card of the washing card item.
    conn().Exec("update ServiceItems set je = 80 where up_dm = 'P1'");
    conn().Exec("insert into ServiceItems_TaoCan (updm_glid, updm_xmid, czcs, zscs) values ('P1', 'S3', 10, 2)");
  }
  void TearDown() override {
    CloseCardReader();
    cardreader::SetPortDevice(8, "");
    cardreader::SetReplyTimeoutMs(100);
    BeautyTest::TearDown();
  }
  cardreader::SimulatedReader reader_;
};

TEST_P(BeautyRoadTest, AMemberBillAWalkInBillAndAOneStepDeductionFromTheMainWindow) {
  vcl::ScopedMessageAnswers answers;  // every question answered Yes
  // No printer here: each bill printed at its checkout offers the preview instead, noted and left.
  QStringList previewed;
  report::ScopedDialogHook previews([&](QDialog& dlg) {
    auto* p = dynamic_cast<report::PreviewDialog*>(&dlg);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->Viewer()->PageCount(), 0);
    previewed << (*p->Viewer()->Pages())[0].Texts().join("|");
  });
  // A step that fails leaves its window open: close every window then, so the test ends.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "a window of the road was left open";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() != "Form_windows") d->reject();
  });
  watchdog.start(60000);
  TForm_windows main(QCoreApplication::applicationDirPath());
  main.show();
  // The main window loaded the account set's settings; these are the test's.
  MutableParams().BillPeriod = "20110105";
  MutableParams().cs_dz_sswr = "2";
  MutableParams().cs_jf_je = 10;
  MutableParams().cs_jf_jf = 1;
  MutableParams().cs_dx_hyxf = "1";
  MutableParams().cs_iccard_port = "8";
  reader_.PutCard({0x0A, 0x2B, 0x3C, 0x4D});
  QString bill;
  bool billShown = false;

  WhenShown("Form_xs_xsd_pos_kd", [&](QWidget* w) {
    auto* quick = static_cast<QuickBillForm*>(w);
    WhenShown("Form_ca_read_rf", [](QWidget* dlg) { static_cast<CardWaitDialog*>(dlg)->Poll(); });
    Key(quick, Qt::Key_Home);  // the card-wait dialog, closed by the card read
    EXPECT_EQ(quick->kbh->text(), "8001");
    EXPECT_EQ(quick->MemberPriceLevel, "B");
    EXPECT_TRUE(quick->Btn_save->isEnabled());
    WhenShown("Form_xs_xsd_pos", [&](QWidget* b) {
      billShown = true;
      auto* form = static_cast<BillForm*>(b);
      bill = form->BillCode;
      EXPECT_EQ(form->zl->text(), "0.90");  // the member category's rate
      // Products from the stock picker at price level B.
      WhenShown("Form_kc_kccx_list_kd", [&](QWidget* p) {
        auto* picker = static_cast<StockPickerForm*>(p);
        picker->pjmc->setText("CL");
        picker->Search();
        ASSERT_EQ(picker->Query_kc.RecordCount(), 1);
        WhenShown("Form_xs_xsd_pos_add", [&](QWidget* a) {
          auto* add = static_cast<ProductLineForm*>(a);
          EXPECT_EQ(add->xsdj->text(), "25.00");
          add->xssl->setText("2");
          Key(add, Qt::Key_F1);
        });
        picker->GridEh_kc->setFocus();
        QTest::keyClick(picker->GridEh_kc, Qt::Key_Return);
        EXPECT_EQ(picker->Query_list.RecordCount(), 1);
        picker->reject();
      });
      Key(form, Qt::Key_F9);
      // A package of 80.00 and a service of 20.00 excluded from the discount, as the
      // service entry writes them, and one use of the member's counted card.
      khgl::ServiceLine pkg;
      pkg.billCode = bill;
      pkg.memberCode = "Z7";
      pkg.date = "2011-01-05";
      pkg.itemCode = "P1";
      pkg.itemName = "美容套餐";
      pkg.package = true;
      pkg.quantity = 1;
      pkg.price = pkg.amount = 80;
      ASSERT_TRUE(khgl::SaveServiceLine(conn(), pkg).field.isEmpty());
      khgl::ServiceLine wax = pkg;
      wax.itemCode = "S2";
      wax.itemName = "打蜡";
      wax.package = false;
      wax.discountFlag = "1";
      wax.price = wax.amount = 20;
      ASSERT_TRUE(khgl::SaveServiceLine(conn(), wax).field.isEmpty());
      form->fwxm_fresh();
      ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                          .date = form->xsrq->date().toString("yyyy-MM-dd"), .usesText = "1",
                                          .left = 4}));
      form->xf_fresh();
      EXPECT_EQ(form->hjje->text(), "150.00");
      EXPECT_EQ(form->zhje->text(), "137.00");
      form->yh->setText("7");
      EXPECT_EQ(form->ysje->text(), "130.00");
      // The split: everything in cash by Down, 100.00 of it kept, the rest from the card by Up.
      form->B_rmb->setFocus();
      QTest::keyClick(form->B_rmb, Qt::Key_Down);
      EXPECT_EQ(form->B_rmb->text(), "130.00");
      form->B_rmb->setText("100.00");
      form->B_czjk->setFocus();
      QTest::keyClick(form->B_czjk, Qt::Key_Up);
      EXPECT_EQ(form->B_czjk->text(), "30.00");
      EXPECT_EQ(form->sq->text(), "0.00");
      form->mm->setText("123");
      if (const QByteArray keep = qgetenv("BEAUTY_PRINT_DIR"); !keep.isEmpty())
        form->grab().save(QString::fromUtf8(keep) + "/bill_form.png");
      Key(form, Qt::Key_F8);
    });
    Key(quick, Qt::Key_F1);
  });
  PressHiddenKey(&main, Qt::Key_F1);
  ASSERT_TRUE(billShown);
  EXPECT_FALSE(answers.Texts().contains("单据己暂存，但尚未结帐！")) << answers.Texts().join("|").toStdString();
  ASSERT_FALSE(previewed.isEmpty());
  EXPECT_TRUE(previewed.first().contains(bill)) << previewed.first().toStdString();
  EXPECT_EQ(One("select car_bs || sel_jk || need_send from Sales where car_code = :c", {{"c", bill}}), "211");
  EXPECT_EQ(Dec("select C_jf from Sales where car_code = :c", {{"c", bill}}), Decimal(13));
  EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), Decimal(113));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(470));
  EXPECT_EQ(Dec("select zcs from CustomerMember_ServiceList where updm_xmid = 'S3' and car_code = :c", {{"c", bill}}),
            Decimal(12));
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(3));
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), Decimal(8));
  EXPECT_EQ(Dec("select B_rmb from Sales_Bill_History where car_code = :c", {{"c", bill}}), Decimal(100));
  EXPECT_EQ(Dec("select B_czjk from Sales_Bill_History where car_code = :c", {{"c", bill}}), Decimal(30));

  // A walk-in: a plate, no member, cash.
  QString walkIn;
  WhenShown("Form_xs_xsd_pos_kd", [&](QWidget* w) {
    auto* quick = static_cast<QuickBillForm*>(w);
    QTest::mouseClick(quick->C_kh, Qt::LeftButton);
    quick->khmc2->setText("粤Z00001");
    WhenShown("Form_xs_xsd_pos", [&](QWidget* b) {
      auto* form = static_cast<BillForm*>(b);
      walkIn = form->BillCode;
      EXPECT_FALSE(form->Btn_xf_add->isEnabled());
      EXPECT_FALSE(form->B_czjk->isEnabled());
      EXPECT_TRUE(form->Btn_zhyk->isEnabled());
      AddService(walkIn, "S1", 80, 1);
      form->fwxm_fresh();
      form->B_xyk->setFocus();
      QTest::keyClick(form->B_xyk, Qt::Key_Down);
      Key(form, Qt::Key_F8);
    });
    Key(quick, Qt::Key_F1);
  });
  PressHiddenKey(&main, Qt::Key_F1);
  EXPECT_EQ(One("select car_bs || updm_khid || khmc from Sales where car_code = :c", {{"c", walkIn}}), "2A0粤Z00001");
  EXPECT_EQ(Dec("select B_xyk from Sales_Bill_History where car_code = :c", {{"c", walkIn}}), Decimal(80));

  // One use in one step from Home, its receipt printed, then the same card refused once it has
  // expired.
  SetDefaultCountedItem(conn(), "S1");
  QTemporaryDir dir;
  const QString receipt = dir.filePath("mrd_ksdy.pdf");
  DeductReceiptPrintOptions() = [receipt] {
    report::PrintOptions o;
    o.outputFile = receipt;
    return o;
  };
  QString deducted;
  auto deduct = [&](const QString& expiry) {
    conn().Exec("update CustomerMember_ServiceList set sel_qx = :q, yxrq = :y where up_dm = 'Z1'",
                {{"q", expiry.isEmpty() ? "0" : "1"}, {"y", expiry}});
    WhenShown("Form_xs_xsd_pos_kd_sk", [&](QWidget* w) {
      auto* form = static_cast<QuickDeductForm*>(w);
      EXPECT_EQ(form->xmmc->text(), "精洗");
      form->kbh->setText("8001");
      QTest::keyClick(form->kbh, Qt::Key_Return);
      EXPECT_EQ(form->CountedRowCode, "Z1");
      EXPECT_EQ(form->cs->text(), "3");
      Key(form, Qt::Key_F1);
      deducted = form->lb_info->text();
      form->reject();
    });
    PressHiddenKey(&main, Qt::Key_Home);
  };
  deduct(QString());
  EXPECT_EQ(deducted, "【会员卡号】8001的次数项目 [精洗/10次] 扣减次数：1");
  EXPECT_TRUE(QFileInfo(receipt).size() > 0);
  DeductReceiptPrintOptions() = [] { return report::PrintOptions{}; };
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(2));
  conn().Exec("update CustomerMember_ServiceList set sycs = 3 where up_dm = 'Z1'");
  answers.Clear();
  const int bills = Count("select count(*) from Sales");
  deduct(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd"));
  EXPECT_TRUE(answers.Texts().join("|").contains("本次数卡项目已过期，有效日期:")) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Count("select count(*) from Sales"), bills);
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(3));
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyRoadTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
