// A repair order settled from the member's card in its window while another station's payment
// from the same card is under way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "dealer/repair/order_form.h"
#include "dealer/repair/workshop_forms.h"
#include "repair_fixture.h"
#include "vcl/dialect.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {

using CardSettleTest = testing::RepairTest;

// The held order of 100.00 is settled from card K001 (500.00) while another station's payment
// of 150.00 from the card holds the member's row. The settlement waits for it, takes its 100.00
// off what is left, and the order records the balances around its own payment (350.00 and
// 250.00), not the balance read before the other payment was committed.
TEST_P(CardSettleTest, AnOrderSettledFromTheCardWhileAnotherPaymentIsUnderWayRecordsTheBalancesItLeft) {
  vcl::ScopedMessageAnswers answers;
  conn().Exec("insert into DataDictionary (lb, mc, sl) values ('结算方式', '充值卡', '1')");
  testing::StandInOrder o = Order();
  Labour(o, 1, 100);
  HoldOrder(conn(), o.code, Head("京A12345", "充值卡"), ReadLineSums(conn(), o.code), {}, "0", actor);
  SetOrderDialogRunner([](vcl::Form& d) {
    if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
      info->show();
      QTest::keyClick(info, Qt::Key_F3);  // settle without a slip
    }
  });
  TForm_wx_wxd f;
  f.CallerTag = "Form_wx_wxd_lscx_js";  // opened from the history list to settle
  f.LoadedBillState = "1";
  f.car_code->setText(o.code);
  f.FormShow();
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  ASSERT_EQ(f.jsfs->currentText(), "充值卡");
  ASSERT_EQ(f.W_sfje->text(), "100.00");
  // The method taken again opens the card fields with the cursor in the card number.
  f.jsfs->setFocus();
  QTest::keyClick(f.jsfs, Qt::Key_Up);
  QTest::keyClick(f.jsfs, Qt::Key_Down);
  ASSERT_TRUE(f.card_kbh->hasFocus());
  QTest::keyClicks(f.card_kbh, "K001");
  QTest::keyClick(f.card_kbh, Qt::Key_Tab);
  QTest::keyClicks(f.mm, "1234");
  {
    vcl::testing::WriteUnderWay elsewhere(*db_, GetParam(), [](vcl::Connection& own) {
      own.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - :a") + " where kh = 'K001'",
               {{"a", Decimal(150)}});
    });
    QTest::keyClick(f.mm, Qt::Key_F1);
    EXPECT_EQ(elsewhere.Finish(), "");
  }
  SetOrderDialogRunner({});
  EXPECT_FALSE(f.isVisible()) << answers.Texts().join("\n").toStdString();  // settled: the form closed
  EXPECT_EQ(Card(), Decimal(250));
  EXPECT_EQ(Dec("select card_scye from Repair where car_code = :c", o.code), Decimal(350));
  EXPECT_EQ(Dec("select card_bcye from Repair where car_code = :c", o.code), Decimal(250));
}

INSTANTIATE_TEST_SUITE_P(Engines, CardSettleTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
