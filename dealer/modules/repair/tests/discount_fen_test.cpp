// The repair order's money boxes typed beyond the fen: the extra and other fees, the discount
// amount, the invoice amount and the insurance payout. Each shows to the fen once its box is
// left, the receivable follows from them as shown, and the settled order, its settlement and
// what the customer still owes are booked to the fen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include "dealer/repair/order_form.h"
#include "dealer/testing/typing.h"
#include "repair_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {

using dealer::testing::TypeOver;

class DiscountFenTest : public testing::RepairTest {};

TEST_P(DiscountFenTest, FeesDiscountAndInvoiceTypedBeyondTheFenAreBookedToTheFen) {
  struct Case {
    const char *wjfy, *qtfy, *yhje, *fpje, *bxpfje;
    const char *wjfyShown, *qtfyShown, *yhjeShown, *fpjeShown, *bxpfjeShown;
    Decimal wjfy_, qtfy_, yhje_, fpje_, bxpfje_;
    const char* dueShown;
  } cases[] = {
      {"3.335", "1.005", "12.345", "50.005", "100.004", "3.34", "1.01", "12.35", "50.01", "100.00", 3.34_d, 1.01_d,
       12.35_d, 50.01_d, 100_d, "192.00"},
      {"0.995", "0", "0.004", "1", "0.015", "1.00", "0", "0.00", "1", "0.02", 1_d, 0_d, 0_d, 1_d, 0.02_d, "201.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yhje);
    const testing::StandInOrder o = HeldLabourOrder(200);
    TForm_wx_wxd f;
    OpenFromHistory(f, o.code, "Form_wx_wxd_lscx_js");
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.C_kfp->setChecked(true);  // an invoice: its amount opens
    ASSERT_TRUE(f.fpje->isEnabled());
    ASSERT_TRUE(f.bxpfje->isEnabled());
    // Each box typed over and left with Tab.
    for (auto [box, text] : {std::pair{f.fpje, c.fpje}, {f.bxpfje, c.bxpfje}, {f.W_wjfy, c.wjfy},
                             {f.W_qtfy, c.qtfy}, {f.W_yhje, c.yhje}}) {
      TypeOver(box, text);
      ASSERT_TRUE(box->hasFocus());
      QTest::keyClick(box, Qt::Key_Tab);
    }
    EXPECT_EQ(f.fpje->text(), c.fpjeShown);
    EXPECT_EQ(f.bxpfje->text(), c.bxpfjeShown);
    EXPECT_EQ(f.W_wjfy->text(), c.wjfyShown);
    EXPECT_EQ(f.W_qtfy->text(), c.qtfyShown);
    EXPECT_EQ(f.W_yhje->text(), c.yhjeShown);
    EXPECT_EQ(f.W_yfje->text(), c.dueShown);
    EXPECT_EQ(f.W_sfje->text(), c.dueShown);  // in cash: all of it now
    SetOrderDialogRunner([](vcl::Form& d) {
      if (auto* info = dynamic_cast<TForm_wx_wxd_info*>(&d)) {
        info->show();
        QTest::keyClick(info, Qt::Key_F3);  // settle without a slip
      }
    });
    f.W_sfje->setFocus();
    QTest::keyClick(f.W_sfje, Qt::Key_Return);
    SetOrderDialogRunner({});
    ASSERT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
    const Decimal due = *Decimal::Parse(QString(c.dueShown));
    EXPECT_EQ(Dec("select W_wjfy from Repair where car_code = :c", o.code), c.wjfy_);
    EXPECT_EQ(Dec("select W_qtfy from Repair where car_code = :c", o.code), c.qtfy_);
    EXPECT_EQ(Dec("select W_yhje from Repair where car_code = :c", o.code), c.yhje_);
    EXPECT_EQ(Dec("select fpje from Repair where car_code = :c", o.code), c.fpje_);
    EXPECT_EQ(Dec("select bxpfje from Repair where car_code = :c", o.code), c.bxpfje_);
    EXPECT_EQ(Dec("select W_yfje from Repair where car_code = :c", o.code), due);
    EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), due);
    EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), Decimal(0));
    EXPECT_EQ(Dec("select sum(C_bcjk_hj) from Repair_M_History where car_code = :c", o.code), due);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, DiscountFenTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
