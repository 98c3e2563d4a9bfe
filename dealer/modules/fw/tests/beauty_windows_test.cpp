// The smaller car-beauty windows driven headless: the service line edit's gift and card
// toggles, the stock picker's cost column and product lines, the service-item pickers writing
// into their openers, the use entry's expiry, the walk-in conversion on an open bill and a
// bill closed without checkout; and a checkout that fails half-way leaves nothing behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "beauty_fixture.h"
#include "dealer/form_registry.h"
#include "dealer/fw/forms.h"
#include "dealer/fw/history.h"
#include "dealer/khgl/appointment_forms.h"
#include "dealer/khgl/service_line_forms.h"
#include "dealer/khgl/summary_form.h"
#include "dealer/main_window.h"
#include "dealer/password.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::fw {
namespace {

using testing::BeautyTest;

class BeautyWindowsTest : public BeautyTest {
 protected:
  void SetUp() override {
    BeautyTest::SetUp();
    RegisterForms();
  }
};

TEST_P(BeautyWindowsTest, TheLineEditRestoresPricesAndSwitchesCardMode) {
  const QString bill = NewMemberBill();
  AddService(bill, "S2", 20, 1);
  LineEditForm f;
  f.ServiceLineId = One("select id from SalesServiceItem");
  f.ItemCode = "S2";
  f.OriginalPrice = "80.00";
  f.xmmc->setText("打蜡");
  f.dj->setText("80.00");
  f.Prepare(QString(), QString());
  f.C_zs->setChecked(true);
  EXPECT_EQ(f.dj->text(), "0");
  f.dj->setText("55");  // typed meanwhile: unticking goes back to the price the form opened with
  f.C_zs->setChecked(false);
  EXPECT_EQ(f.dj->text(), "80.00");
  f.OriginalPrice = "0";  // a line saved as a gift: the catalogue price
  f.C_zs->setChecked(true);
  f.C_zs->setChecked(false);
  EXPECT_EQ(f.dj->text(), "20.00");

  f.dj->setText("30");
  f.C_bk->setChecked(true);
  EXPECT_FALSE(f.sl->isEnabled());
  EXPECT_EQ(f.sl->text(), "0");
  f.czcs->setText("10");
  f.zscs->setText("2");
  EXPECT_EQ(f.je->text(), "300.00");
  vcl::ScopedMessageAnswers answers;
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Dec("select zcs from SalesServiceItem"), Decimal(12));
  EXPECT_EQ(One("select sel_bk from SalesServiceItem"), "1");
}

TEST_P(BeautyWindowsTest, TheStockPickerAsksForTheCostPasswordEachTimeAndAddsAtTheLevelPrice) {
  const QString bill = NewMemberBill();
  MutableParams().cs_cbjbs = "1";
  MutableParams().cs_cbjmm = HashPassword("cost");
  QStringList asked;
  QString answer = "wrong";
  SetPasswordPrompt([&](const QString&, const QString& prompt, QString& value) {
    asked << prompt;
    value = answer;
    return true;
  });
  StockPickerForm picker;
  picker.BillCode = bill;
  picker.MemberPriceLevel = "B";
  picker.Prepare();
  const int cost = picker.GridEh_kc->FindColumn("jhdj");
  EXPECT_TRUE(picker.GridEh_kc->isColumnHidden(cost));
  picker.ToggleCost();
  EXPECT_TRUE(picker.GridEh_kc->isColumnHidden(cost));
  answer = "cost";
  picker.ToggleCost();
  EXPECT_FALSE(picker.GridEh_kc->isColumnHidden(cost));
  picker.ToggleCost();  // hiding never asks
  picker.ToggleCost();
  EXPECT_EQ(asked.size(), 3);
  SetPasswordPrompt({});

  picker.pjmc->setText("CL");
  picker.Search();
  ASSERT_EQ(picker.Query_kc.RecordCount(), 1);
  vcl::ScopedMessageAnswers answers;
  QTimer::singleShot(0, [&] {
    auto* add = qobject_cast<ProductLineForm*>(forms::FindForm("Form_xs_xsd_pos_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->xsdj->text(), "25.00");
    add->xssl->setText("0");
    EXPECT_FALSE(add->Save());  // "数量不能为空！"
    add->C_zs->setChecked(true);
    add->C_zs->setChecked(false);
    add->xssl->setText("3");
    EXPECT_TRUE(add->Save());
  });
  picker.AddCurrent();
  EXPECT_EQ(answers.Texts(), QStringList{"数量不能为空！"});
  EXPECT_EQ(picker.Query_list.RecordCount(), 1);
  // The bill's product lines numbered as drawn, their count in the number's footer.
  ASSERT_EQ(picker.GridEh_list->FindColumn("car_xh"), 0);
  EXPECT_EQ(picker.GridEh_list->Model()->DisplayText(0, 0), "1");
  EXPECT_EQ(picker.GridEh_list->FooterText(0), "1");
  EXPECT_EQ(Dec("select xsje from SalesList where car_code = :c", {{"c", bill}}), Decimal(75));
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), Decimal(10));  // taken out at checkout
}

TEST_P(BeautyWindowsTest, TheItemPickersWriteIntoTheirOpenersAndKeepPackagesFromTheQuickCheckout) {
  QuickDeductForm quick;
  quick.show();
  quick.kbh->setText("8001");
  ItemPickerForm picker(false, &quick);
  picker.CallerTag = "Form_xs_xsd_pos_kd_sk";
  picker.xmmc->setText("MR");  // the package's initials: not offered here
  EXPECT_TRUE(picker.Query_xm.IsEmpty());
  picker.xmmc->setText("JX");
  ASSERT_TRUE(picker.Select());
  EXPECT_EQ(quick.ItemCode, "S1");
  EXPECT_EQ(quick.xmmc->text(), "精洗");
  EXPECT_EQ(quick.kbh->text(), "");

  vcl::ScopedMessageAnswers answers;
  ItemPickerForm defaults(true, &quick);
  defaults.Prepare();
  defaults.xmmc->setText("XCK");
  ASSERT_TRUE(defaults.SetDefault());
  EXPECT_EQ(answers.Texts(), QStringList{"当前默认项目重设为 [洗车卡]"});
  EXPECT_EQ(quick.ItemCode, "S3");
  EXPECT_EQ(DefaultCountedItem(conn())->first, "S3");

  // An appointment form takes the item's code and name; an unknown tag gets nothing.
  vcl::Form appointment;
  appointment.setObjectName("Form_khgl_khda_reserve_add");
  auto* box = new QLineEdit(&appointment);
  box->setObjectName("xmmc");
  appointment.show();
  for (const char* tag : {"NO_SUCH_FORM", "Form_khgl_khda_reserve_add"}) {
    ItemPickerForm p(false, &appointment);
    p.CallerTag = tag;
    p.xmmc->setText("MR");
    ASSERT_TRUE(p.Select());
  }
  EXPECT_EQ(box->text(), "美容套餐");
  EXPECT_EQ(appointment.property("ServiceItemId").toString(), "P1");
}

// The member windows' buttons that wait for this module reach its forms by class name: the
// appointment windows' and the counted-card summary's item button open the item picker,
// whose choice lands in the opener; the service entry's 修改 edits the current line.
TEST_P(BeautyWindowsTest, TheMemberWindowsOpenThePickerAndTheLineEdit) {
  auto pickWash = [](QPushButton* button, QLineEdit* box) {
    ASSERT_TRUE(button->isEnabled());
    testing::WhenShown("Form_fw_fwxm_search", [](QWidget* w) {
      auto* picker = static_cast<ItemPickerForm*>(w);
      picker->xmmc->setText("JX");
      if (!picker->Select()) picker->reject();
    });
    vcl::testing::Click(button);
    EXPECT_EQ(box->text(), "精洗") << button->objectName().toStdString();
  };
  for (const bool reminders : {false, true}) {
    khgl::AppointmentListForm list(reminders);
    list.show();
    pickWash(list.B_3, list.xmmc);
  }
  khgl::AppointmentEntryForm entry;
  entry.Prepare();
  entry.show();
  pickWash(entry.SpeedButton1, entry.xmmc);
  EXPECT_EQ(entry.ServiceItemId, "S1");
  khgl::SummaryForm summary(false);
  summary.show();
  ASSERT_NE(summary.B_3, nullptr);
  pickWash(summary.B_3, summary.xmmc);

  const QString bill = NewMemberBill();
  AddService(bill, "S1", 30, 1);
  khgl::ServiceLineForm lines;
  lines.BillCode = bill;
  lines.MemberCode = "Z7";
  lines.Prepare();
  lines.show();
  ASSERT_EQ(lines.Query_list.RecordCount(), 1);
  ASSERT_TRUE(lines.Btn_xg->isEnabled());
  vcl::ScopedMessageAnswers answers;
  QString edited;
  testing::WhenShown("Form_fw_fwxm_kdxg", [&edited](QWidget* w) {
    auto* edit = static_cast<LineEditForm*>(w);
    edited = edit->xmmc->text() + "|" + edit->dj->text();
    edit->dj->setText("25");
    emit edit->dj->textEdited("25");
    if (!edit->Save()) edit->reject();
  });
  vcl::testing::Click(lines.Btn_xg);
  EXPECT_EQ(edited, "精洗|30.00") << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Dec("select xsje from SalesServiceItem where car_code = :c", {{"c", bill}}), Decimal(25));
  EXPECT_EQ(Decimal::FromField(lines.Query_list.FieldByName("xsje")), Decimal(25));  // the entry read it again
}

TEST_P(BeautyWindowsTest, TheUseEntryFollowsTheCardsExpiryByTheEntrysDate) {
  conn().Exec("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, czcs, zcs, sycs, sel_qx, "
              "yxrq) values (2, 'Z2', 'Z7', 'S1', 5, 5, 5, '1', '2011-01-04')");
  UseEntryForm f;
  f.BillCode = NewMemberBill();
  f.MemberCode = "Z7";
  f.L_cardcode->setText("8001");
  f.Prepare();
  f.rq->setDate(QDate(2011, 1, 5));
  ASSERT_EQ(f.Query_kccx.RecordCount(), 2);
  f.GridEh_kccx->SetCurrentSourceRow(0);  // the newest first: Z2, expired the day before
  EXPECT_EQ(f.CountedRowCode, "Z2");
  EXPECT_EQ(f.L_gq->text(), "已过期,有效日期:2011-01-04");
  EXPECT_FALSE(f.Btn_save->isEnabled());
  f.GridEh_kccx->SetCurrentSourceRow(1);
  EXPECT_EQ(f.CountedRowCode, "Z1");
  EXPECT_EQ(f.L_gq->text(), "");
  EXPECT_TRUE(f.Btn_save->isEnabled());
  vcl::ScopedMessageAnswers answers;
  f.zcs->setText("2");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(f.Query_list.RecordCount(), 1);
  EXPECT_FALSE(f.Save());  // the same card twice on one bill
  EXPECT_EQ(answers.Texts().last(), "该服务项目已存在开单记录，请修改或删除重新录入！");
}

// The bill window has stood open on a walk-in bill while another station checked it out:
// the clerk who now turns it into a member's bill is told, and the paid bill and the window
// stay the walk-in's.
TEST_P(BeautyWindowsTest, AWalkInBillCheckedOutElsewhereIsNotTurnedIntoTheMembers) {
  const QString bill = NewWalkInWash();
  BillForm form;
  ShowWalkInBill(form, bill);
  const CheckoutInput in = WalkInInput(bill, 80);
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& own, int) {
    if (const Refusal r = Checkout(own, in)) throw std::runtime_error(r.message.toStdString());
  });
  ASSERT_EQ(failures, std::vector<std::string>{""});
  vcl::ScopedMessageAnswers answers;
  bool stayedOpen = false;
  testing::WhenShown("Form_xs_xsd_pos_zhyk", [&](QWidget* w) {
    auto* conv = static_cast<WalkInForm*>(w);
    conv->kbh->setFocus();
    QTest::keyClicks(conv->kbh, "8001");
    QTest::keyClick(conv->kbh, Qt::Key_Return);
    QTest::keyClick(conv->khmc, Qt::Key_Down);  // one of the member's plates
    EXPECT_FALSE(conv->khmc->currentText().isEmpty());
    vcl::testing::Click(conv->Btn_save);
    stayedOpen = conv->isVisible();
    vcl::testing::Click(conv->Btn_close);
  });
  vcl::testing::Click(form.Btn_zhyk);
  EXPECT_EQ(answers.Texts(), QStringList{kWalkInNotConvertedText});
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(form.MemberCode, kWalkInCode);
  EXPECT_EQ(One("select car_bs || '/' || updm_khid || '/' || khmc from Sales where car_code = :c", {{"c", bill}}),
            "2/" + kWalkInCode + "/粤Z1");
}

// Esc on a bill with nothing on it leaves no held bill behind; one with a line is held.
TEST_P(BeautyWindowsTest, EscOnAnEmptyBillHoldsNothing) {
  vcl::ScopedMessageAnswers answers;
  for (const bool withLine : {false, true}) {
    const QString bill = OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
    if (withLine) AddService(bill, "S1", 80, 1);
    answers.Clear();
    BillForm form;
    form.BillCode = bill;
    form.MemberCode = kWalkInCode;
    form.CallerTag = "Form_windows";
    form.Prepare();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", {{"c", bill}}), withLine ? 1 : 0) << withLine;
    EXPECT_EQ(answers.Texts(), withLine ? QStringList{"单据己暂存，但尚未结帐！"} : QStringList{}) << withLine;
  }
}

TEST_P(BeautyWindowsTest, AWalkInBillTurnsIntoTheMembersAndAnUnpaidBillIsHeld) {
  const QString bill = NewWalkInWash();
  vcl::ScopedMessageAnswers answers;
  BillForm form;
  ShowWalkInBill(form, bill);
  EXPECT_TRUE(form.L_skxf->isVisibleTo(&form));
  QTimer::singleShot(0, [&] {
    auto* conv = qobject_cast<WalkInForm*>(forms::FindForm("Form_xs_xsd_pos_zhyk"));
    ASSERT_NE(conv, nullptr);
    conv->kbh->setText("8002");
    conv->CardEntered();
    EXPECT_FALSE(conv->Save());  // disabled
    conv->kbh->setText("8001");
    conv->CardEntered();
    EXPECT_EQ(conv->khmc->count(), 3);
    conv->khmc->setCurrentIndex(2);
    EXPECT_TRUE(conv->Save());
  });
  vcl::testing::Click(form.Btn_zhyk);
  EXPECT_EQ(answers.Texts(), QStringList{"【会员卡号】8002已禁用，请重新输入！"});
  EXPECT_EQ(form.MemberCode, "Z7");
  EXPECT_EQ(form.MemberPriceLevel, "B");
  EXPECT_EQ(form.CardNo, "8001");
  EXPECT_TRUE(form.Btn_xf_add->isEnabled());
  EXPECT_TRUE(form.B_czjk->isEnabled());
  EXPECT_EQ(form.L_yeje->text(), "￥500.00");
  EXPECT_EQ(One("select updm_khid || '/' || khmc from Sales where car_code = :c", {{"c", bill}}), "Z7/粤A99999");

  form.byrq.tick->setChecked(true);
  form.byrq.date->setDate(QDate(2011, 4, 5));
  form.cy->setText("500");
  form.reject();
  EXPECT_EQ(answers.Texts().last(), "单据己暂存，但尚未结帐！");
  EXPECT_EQ(One("select car_bs || byrq || cy || khmc from Sales where car_code = :c", {{"c", bill}}),
            "02011-04-05500粤A99999");
  EXPECT_EQ(Dec("select C_yfje from Sales where car_code = :c", {{"c", bill}}), Decimal(80));
}

// One overpayment from the card, one box with the program's title: also when F8 is pressed
// with the focus still in the card box, whose leaving for the checkout's box asks nothing more.
// Real boxes here, which take the focus as they do for a person; each is noted and closed.
TEST_P(BeautyWindowsTest, AnOverpaymentFromTheCardIsToldInOneTitledBox) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 80, 1);
  BillForm form;
  ShowMemberBill(form, bill);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_EQ(form.L_yeje->text(), "￥500.00");
  QStringList boxes;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->windowTitle() + "|" + box->text();
      box->done(0);
    }
  });
  closer.start(5);
  struct Case {
    const char* typed;
    int key;
  } cases[] = {{"600", Qt::Key_F8}, {"600", Qt::Key_Return}, {"90", Qt::Key_F8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.key));
    boxes.clear();
    form.activateWindow();  // back from the last box
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.B_czjk->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.B_czjk);
    form.B_czjk->selectAll();
    QTest::keyClick(form.B_czjk, Qt::Key_Backspace);
    QTest::keyClicks(form.B_czjk, c.typed);
    QTest::keyClick(form.B_czjk, Qt::Key(c.key));
    const QString expected = QString(c.typed) == "600" ? "[使用充值卡金额]不能大于[卡余额]，请重新输入"
                                                       : "输入的金额不平，必需要使[目前还需支付]的金额为零才可结帐!";
    EXPECT_EQ(boxes, QStringList{vcl::MsgTitle() + "|" + expected}) << boxes.join("\n").toStdString();
    EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "0") << "the bill stays open";
  }
  closer.stop();
  form.B_czjk->clear();
  vcl::ScopedMessageAnswers answers;
  form.reject();
}

TEST_P(BeautyWindowsTest, ACheckoutRefusesAPaymentThatIsNoNumber) {
  // Letters in a payment box were read as 0 at checkout.
  const QString bill = OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
  AddService(bill, "S1", 80, 1);
  BillForm form;
  form.BillCode = bill;
  form.MemberCode = kWalkInCode;
  form.khmc->setEditText("粤Z1");
  form.Prepare();
  form.show();
  struct Case {
    QLineEdit* box;
    const char* typed;
    QString message;
  } cases[] = {
      {form.B_rmb, "8O", "[现金]输入错误，请重新输入！"},
      {form.yh, "x", "[优惠]输入错误，请重新输入！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    c.box->setFocus();
    c.box->selectAll();
    QTest::keyClick(c.box, Qt::Key_Backspace);
    QTest::keyClicks(c.box, c.typed);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::keyClick(c.box, Qt::Key_F8);
    EXPECT_EQ(answers.Texts().value(0), c.message);
    EXPECT_EQ(form.focusWidget(), c.box);
    EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "0") << "the bill stays open";
    c.box->selectAll();
    QTest::keyClick(c.box, Qt::Key_Backspace);
    QTest::keyClicks(c.box, "0");
  }
}

// Money is paid to the fen. A reduction or a card payment typed with a third decimal left the
// amount still to pay half a fen off the two decimals shown: the cash typed as shown was
// refused with -0.01 left. Now each typed amount is taken to the fen, so the amount shown is
// the one that balances, and the bill and the card are booked to the fen.
TEST_P(BeautyWindowsTest, AmountsTypedBeyondTheFenCheckOutAsTheWindowShowsThem) {
  struct Case {
    const char* reduction;
    const char* card;
    const char* due;   // 应收金额 shown
    const char* cash;  // 目前还需支付 shown, typed into the cash box
  } cases[] = {
      {"", "0.005", "180.00", "179.99"},  {"", "0.015", "180.00", "179.98"}, {"", "1.995", "180.00", "178.00"},
      {"", "100.005", "180.00", "79.99"}, {"0.005", "", "179.99", "179.99"}, {"1.995", "0.005", "178.00", "177.99"},
  };
  Decimal balance = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reduction) + " / " + c.card);
    const QString bill = NewMemberBill();
    AddService(bill, "S1", 200, 1);  // 180.00 at the member's rate 0.90
    const Decimal reduction = Decimal::ParseOr0(c.reduction).Round(2), card = Decimal::ParseOr0(c.card).Round(2);
    {
      BillForm form;
      ShowMemberBill(form, bill);
      form.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
      if (*c.reduction) TypeOver(form.yh, c.reduction);
      if (*c.card) {
        TypeOver(form.B_czjk, c.card);
        TypeOver(form.mm, "123");
        EXPECT_EQ(form.B_czjk->text(), card.ToString(2)) << "shown as taken once left";
      }
      EXPECT_EQ(form.ysje->text(), c.due);
      ASSERT_EQ(form.sq->text(), c.cash);
      TypeOver(form.B_rmb, form.sq->text());
      EXPECT_EQ(form.sq->text(), "0.00");
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
      QTest::keyClick(form.B_rmb, Qt::Key_F8);
      ASSERT_EQ(answers.Texts(), (QStringList{"单号：[" + bill + "]，您确定要结帐吗？", "结帐成功，确定要打印吗？"}));
    }
    const vcl::Params b{{"c", bill}};
    EXPECT_EQ(One("select car_bs from Sales where car_code = :c", b), "2");
    EXPECT_EQ(Dec("select C_yh from Sales where car_code = :c", b), reduction);
    EXPECT_EQ(Dec("select C_jkje from Sales where car_code = :c", b), *Decimal::Parse(QString(c.due)));
    EXPECT_EQ(Dec("select B_czjk from Sales where car_code = :c", b), card);
    EXPECT_EQ(Dec("select B_rmb from Sales where car_code = :c", b), *Decimal::Parse(QString(c.cash)));
    EXPECT_EQ(Dec("select B_sq from Sales where car_code = :c", b), Decimal(0));
    balance -= card;
    EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), balance);
  }
}

// A window shows the bill while another workstation adds a line to it. The checkout from that
// window is refused with the new amount due and shows it; nothing is taken from stock or the
// card until the clerk checks out the amount the lines now give.
TEST_P(BeautyWindowsTest, ACheckoutFromAWindowThatMissedALineAddedElsewhereIsRefusedWithTheNewAmount) {
  const QString bill = NewMemberBill();
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
  const QString wax = "select rksl from Stock where pjbm = 'C01'";
  const QString balance = "select yck from CustomerMember where up_dm = 'Z7'";
  BillForm form;
  ShowMemberBill(form, bill);
  ASSERT_EQ(form.ysje->text(), "45.00");  // 50.00 at the category's rate 0.90
  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_FALSE(AddProductLine(other, {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "25"}));
  auto payFromCard = [&](const char* amount) {
    using Typed = std::pair<QLineEdit*, const char*>;
    for (const auto& [box, typed] : {Typed{form.B_czjk, amount}, Typed{form.mm, "123"}}) {
      box->setFocus();
      box->selectAll();
      QTest::keyClick(box, Qt::Key_Backspace);
      QTest::keyClicks(box, typed);
    }
    QTest::keyClick(form.mm, Qt::Key_F8);
  };
  {
    // Yes to the checkout; no print, should it go through.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    payFromCard("45");
    EXPECT_EQ(answers.Texts(),
              (QStringList{"单号：[" + bill + "]，您确定要结帐吗？",
                           "单号：[" + bill + "]的明细已在其他工作站修改，应收金额现为67.50，请核对后重新结帐！"}));
  }
  EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "0");
  EXPECT_EQ(Dec(wax), Decimal(10));
  EXPECT_EQ(Dec(balance), Decimal(500));
  EXPECT_EQ(Count("select count(*) from Sales_Bill_History where car_code = :c", {{"c", bill}}), 0);
  EXPECT_EQ(form.Query_xs.RecordCount(), 2);
  EXPECT_EQ(form.ysje->text(), "67.50");
  EXPECT_EQ(form.sq->text(), "22.50");

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
  payFromCard("67.50");
  EXPECT_EQ(answers.Texts(), (QStringList{"单号：[" + bill + "]，您确定要结帐吗？", "结帐成功，确定要打印吗？"}));
  EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "2");
  EXPECT_EQ(Dec(wax), Decimal(7));
  EXPECT_EQ(Dec(balance).ToString(2), "432.50");
  EXPECT_EQ(Dec("select C_jkje from Sales where car_code = :c", {{"c", bill}}).ToString(2), "67.50");
  EXPECT_EQ(Dec("select C_xsje from Sales where car_code = :c", {{"c", bill}}), Decimal(75));
}

// The bill stays open in a window while another workstation checks it out. Deleting or
// editing its lines from that window is refused, so that reopening the bill gives back the
// stock and the uses the checkout took, and the lines keep the amounts it charged.
TEST_P(BeautyWindowsTest, LinesOfABillCheckedOutElsewhereStayWhenAStaleWindowDeletesOrEditsThem) {
  const QString bill = NewMemberBill();
  AddService(bill, "S2", 80, 1);
  AddWaxAndUse(bill, "2");
  if (HasFatalFailure()) return;
  const QString wax = "select rksl from Stock where pjbm = 'C01'";
  const QString uses = "select sycs from CustomerMember_ServiceList where up_dm = 'Z1'";
  BillForm form;
  ShowMemberBill(form, bill);
  ASSERT_EQ(form.Query_xs.RecordCount(), 1);
  ASSERT_EQ(form.Query_xf.RecordCount(), 1);
  vcl::Connection other;
  other.Open(db_->Params());
  CheckoutInput in = Input(bill, 130);
  in.hasUses = true;
  ASSERT_FALSE(Checkout(other, in));
  ASSERT_EQ(Dec(wax), Decimal(8));
  ASSERT_EQ(Dec(uses), Decimal(3));
  vcl::ScopedMessageAnswers answers;
  for (QPushButton* del : {form.Btn_xf_del, form.Btn_xs_del}) {
    SCOPED_TRACE(del->objectName().toStdString());
    answers.Clear();
    ASSERT_TRUE(del->isEnabled());
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(),
              (QStringList{"您确定要删除此记录吗？", "该单据已在其他工作站结帐或该记录已被删除，不能删除！"}));
  }
  struct Edit {
    QPushButton* button;
    const char* form;
    const char* box;
    const char* typed;
  } const edits[] = {{form.Btn_xs_edit, "Form_xs_xsd_pos_edit", "xssl", "5"},
                     {form.Btn_xm_edit, "Form_fw_fwxm_kdxg", "dj", "25"}};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.form);
    answers.Clear();
    bool shown = false;
    testing::WhenShown(e.form, [&](QWidget* w) {
      shown = true;
      auto* box = w->findChild<QLineEdit*>(e.box);
      if (box) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, e.typed);
        QTest::keyClick(box, Qt::Key_F1);
      }
      w->close();
    });
    QTest::mouseClick(e.button, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(answers.Texts(), QStringList{"该单据已在其他工作站结帐或该记录已被删除，不能修改！"});
  }
  EXPECT_EQ(Dec("select xssl from SalesList where car_code = :c", {{"c", bill}}), Decimal(2));
  EXPECT_EQ(Dec("select xsje from SalesServiceItem where car_code = :c", {{"c", bill}}), Decimal(80));
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", {{"c", bill}}), 1);
  EXPECT_EQ(Count("select count(*) from SalesServiceCustomer where car_code = :c", {{"c", bill}}), 1);
  ASSERT_FALSE(ReopenBill(conn(), bill));
  EXPECT_EQ(Dec(wax), Decimal(10));
  EXPECT_EQ(Dec(uses), Decimal(4));
  form.reject();
}

// The bill window stays open while another workstation adds a line and checks the bill out;
// closing the window then leaves the head the checkout wrote (the gross its payment is for,
// the rate, the plate), and says that nothing of the window was kept rather than "held".
TEST_P(BeautyWindowsTest, ClosingAWindowOnABillCheckedOutElsewhereKeepsTheCheckedOutHead) {
  const QString bill = NewMemberBill();
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
  vcl::ScopedMessageAnswers answers;
  BillForm form;
  ShowMemberBill(form, bill);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_EQ(form.hjje->text(), "50.00");
  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_FALSE(AddProductLine(other, {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "25"}));
  CheckoutInput in = Input(bill, Decimal::FromUnits(675 * Decimal::kUnit / 10));
  in.gross = 75;
  in.rateText = "0.9";
  in.plate = "粤A55555";
  ASSERT_FALSE(Checkout(other, in));
  const QString head = "select C_yfje || '/' || C_zl || '/' || khmc from Sales where car_code = :c";
  const QString checkedOut = One(head, {{"c", bill}});

  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(answers.Texts(), QStringList{kHeadNotHeldText});
  EXPECT_EQ(One(head, {{"c", bill}}), checkedOut);
  EXPECT_EQ(Dec("select C_yfje from Sales where car_code = :c", {{"c", bill}}), Decimal(75));
  EXPECT_EQ(One("select khmc from Sales where car_code = :c", {{"c", bill}}), "粤A55555");
  EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "2");
}

// The stock picker and the use entry stay open on a bill another workstation checks out: what
// they add afterwards is refused, so nothing is taken from stock or a card for a closed bill.
TEST_P(BeautyWindowsTest, NothingIsAddedToABillCheckedOutElsewhereFromWindowsStillOpenOnIt) {
  const QString bill = NewMemberBill();
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
  StockPickerForm picker;
  picker.BillCode = bill;
  picker.MemberPriceLevel = "B";
  picker.Prepare();
  picker.show();
  UseEntryForm uses;
  uses.BillCode = bill;
  uses.MemberCode = "Z7";
  uses.L_cardcode->setText("8001");
  uses.Prepare();
  uses.rq->setDate(QDate(2011, 1, 5));
  uses.show();
  ASSERT_EQ(uses.Query_kccx.RecordCount(), 1);
  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_FALSE(Checkout(other, Input(bill, 50)));
  ASSERT_EQ(Dec("select rksl from Stock where id = :i", {{"i", wax_}}), Decimal(8));

  vcl::ScopedMessageAnswers answers;
  picker.pjmc->setFocus();
  QTest::keyClicks(picker.pjmc, "CL");
  QTest::keyClick(picker.pjmc, Qt::Key_Return);
  ASSERT_EQ(picker.Query_kc.RecordCount(), 1);
  bool shown = false;
  testing::WhenShown("Form_xs_xsd_pos_add", [&](QWidget* w) {
    shown = true;
    QTest::keyClick(w->findChild<QLineEdit*>("xssl"), Qt::Key_F1);
    w->close();
  });
  picker.GridEh_kc->setFocus();
  QTest::keyClick(picker.GridEh_kc, Qt::Key_Return);
  EXPECT_TRUE(shown);
  EXPECT_EQ(answers.Texts(), QStringList{kLineNotAddedText});

  answers.Clear();
  uses.zcs->setFocus();
  uses.zcs->selectAll();
  QTest::keyClicks(uses.zcs, "1");
  QTest::keyClick(uses.zcs, Qt::Key_F1);
  EXPECT_EQ(answers.Texts(), QStringList{kLineNotAddedText});

  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", {{"c", bill}}), 1);
  EXPECT_EQ(Count("select count(*) from SalesServiceCustomer where car_code = :c", {{"c", bill}}), 0);
  ASSERT_FALSE(ReopenBill(conn(), bill));
  EXPECT_EQ(Dec("select rksl from Stock where id = :i", {{"i", wax_}}), Decimal(10));
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(4));
}

TEST_P(BeautyWindowsTest, ACheckoutThatFailsHalfWayLeavesNothingBehind) {
  const QString bill = NewMemberBill();
  AddService(bill, "S3", 30, 0, "0", true, 10, 2);
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "25"}));
  ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                      .date = "2011-01-05", .usesText = "1", .left = 4}));
  CheckoutInput in = Input(bill, 325);
  in.hasUses = true;
  in.pay[kCash] = 300;
  in.pay[kStoredValue] = 25;
  const QString before = Snapshot();
  conn().Exec("drop view V_Sales_Bill_History_CustomerMember");
  conn().Exec("drop table Sales_Bill_History");  // the payment row, the last write, fails
  EXPECT_THROW(Checkout(conn(), in), vcl::DbError);
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(One("select count(*) from CustomerMember_ServiceList") + "|" +
                Dec("select sum(sycs) from CustomerMember_ServiceList").ToPlainString() + "|" +
                Dec("select yck from CustomerMember where up_dm = 'Z7'").ToPlainString() + "|" +
                Dec("select jf from CustomerMember where up_dm = 'Z7'").ToPlainString() + "|" +
                Dec("select sum(rksl) from Stock").ToPlainString() + "|" +
                One("select count(*) from Sales where car_bs = '2'") + "|" +
                One("select count(*) from SalesServiceCustomer where car_bs = '2'"),
            before.section('|', 1));
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyWindowsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
