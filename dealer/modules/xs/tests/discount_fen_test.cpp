// Discounts and freight typed beyond the fen on the sales side: the sales bill's discount,
// billed discount and freight, and the discount of an urgent part and of its receipt. Each
// shows to the fen once its box is left and is booked so, and the payable follows from what
// is booked: the bill, the urgent record and its receiving bill owe what they say.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <map>

#include "dealer/cwgl/summary.h"
#include "dealer/form_registry.h"
#include "dealer/testing/typing.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/side_forms.h"
#include "vcl/testing/stations.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using dealer::testing::TypeOver;

class DiscountFenTest : public testing::SalesWindowTest {
 protected:
  void SetUp() override {
    SalesWindowTest::SetUp();
    quantity_ = "2";
    billedPrice_ = "35";
  }
  // A new sale in a shown window, the active one unless `active` is false.
  TForm_xs_xsd& OpenSale(bool active = true) {
    Open(BillType::Sale);
    if (active) Activate(form_.get());
    return *form_;
  }
  // A new sale in the active window with `quantity_` of ABC-100 picked from stock at 35.
  TForm_xs_xsd& SaleOfABC() {
    TForm_xs_xsd& f = OpenSale();
    f.pjbm->setFocus();
    f.pjbm->setText("ABC");
    Key(f.pjbm, Qt::Key_Down);
    Key(f.GridEh_kc, Qt::Key_Return);
    Activate(&f);
    return f;
  }
  static void Activate(QWidget* w) {
    w->window()->activateWindow();  // a box of an inactive window is never left
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    ASSERT_TRUE(w->window()->isActiveWindow());
  }
  // Typed over, then Enter leaves the box; what it shows then.
  static QString TypeAndLeave(QLineEdit* box, const QString& text) {
    TypeOver(box, text);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_NE(box->window()->focusWidget(), box);
    return box->text();
  }
};

TEST_P(DiscountFenTest, TheSalesBillsDiscountAndFreightTypedBeyondTheFenAreBookedToTheFen) {
  struct Case {
    const char *yh, *ysf;
    const char *yhShown, *ysfShown, *payableShown;
    Decimal yh_, ysf_, payable;
  } cases[] = {
      {"1.005", "2.345", "1.01", "2.35", "71.34", 1.01_d, 2.35_d, 71.34_d},
      {"0.004", "0.995", "0.00", "1.00", "71.00", 0_d, 1_d, 71_d},
      {"10", "3.3333", "10", "3.33", "63.33", 10_d, 3.33_d, 63.33_d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yh);
    TForm_xs_xsd& f = SaleOfABC();
    const QString code = f.car_code->text();
    ASSERT_EQ(f.C_xsje->text(), "70.00");
    EXPECT_EQ(TypeAndLeave(f.C_yh, c.yh), c.yhShown);
    EXPECT_EQ(f.C_yh_kd->text(), c.yh_.ToString(2));  // the billed discount follows
    EXPECT_EQ(TypeAndLeave(f.C_ysf, c.ysf), c.ysfShown);
    EXPECT_EQ(f.C_yfje->text(), c.payableShown);
    f.khmc->setText("城东汽修厂");
    Key(f.C_sfje, Qt::Key_F1);
    ASSERT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_EQ(Money("select C_yh from Sales where car_code = :c", code), c.yh_);
    EXPECT_EQ(Money("select C_yh_kd from Sales where car_code = :c", code), c.yh_);
    EXPECT_EQ(Money("select C_ysf from Sales where car_code = :c", code), c.ysf_);
    EXPECT_EQ(Money("select C_yfje from Sales where car_code = :c", code), c.payable);
    EXPECT_EQ(Money("select C_yfje_kd from Sales where car_code = :c", code), c.payable);
    EXPECT_EQ(Money("select C_sfje + C_sq from Sales where car_code = :c", code), c.payable);
  }
}

// A discount rate gives the discount to the fen: 0.333 at 35 is 11.655, a tenth off 1.1655,
// booked 1.17, and the payable follows from it.
TEST_P(DiscountFenTest, ADiscountFromTheRateIsBookedToTheFen) {
  quantity_ = "0.333";
  TForm_xs_xsd& f = SaleOfABC();
  const QString code = f.car_code->text();
  TypeAndLeave(f.C_yhl, "0.9");
  EXPECT_EQ(f.C_yh->text(), "1.17");
  f.khmc->setText("城东汽修厂");
  Key(f.C_sfje, Qt::Key_F1);
  ASSERT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_EQ(Money("select C_yh from Sales where car_code = :c", code), 1.17_d);
  EXPECT_EQ(Money("select C_yh_kd from Sales where car_code = :c", code), 1.17_d);
  EXPECT_EQ(Money("select C_yfje from Sales where car_code = :c", code), 11.655_d - 1.17_d);
}

// The urgent part's discount, typed on entry and again on its receipt.
TEST_P(DiscountFenTest, AnUrgentPartsDiscountTypedBeyondTheFenIsBookedToTheFenOnEntryAndReceipt) {
  struct Case {
    const char *entered, *enteredShown;
    Decimal enteredTaken;
    const char *received, *receivedShown;
    Decimal receivedTaken;
  } cases[] = {
      {"1.005", "1.01", 1.01_d, "2.345", "2.35", 2.35_d},
      {"0.994", "0.99", 0.99_d, "12.3456", "12.35", 12.35_d},
      {"5", "5", 5_d, "0.005", "0.01", 0.01_d},
  };
  const QString lastReceipt = "(select car_code from Storage where id = (select max(id) from Storage where jjrk = '1'))";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    vcl::ScopedMessageAnswers answers;
    OpenSale(false);
    const QString code = form_->car_code->text();
    drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
      auto& d = static_cast<TForm_xs_xsd_jj&>(form);
      for (auto [box, text] : {std::pair<QLineEdit*, QString>{d.pjmc, "急件垫片"}, {d.xssl, "1"}, {d.xsdj, "200"},
                               {d.ghdw, "急件供应商"}, {d.nhsl, "2"}, {d.jhdj, "90"}}) {
        box->setFocus();
        testing::TypeText(box, text);
      }
      d.jsfs->setFocus();
      d.jsfs->setCurrentText("现金");  // paid now: the payment is the payable
      ASSERT_NO_FATAL_FAILURE(Activate(&d));
      EXPECT_EQ(TypeAndLeave(d.C_yh, c.entered), c.enteredShown);
      EXPECT_EQ(Decimal::ParseOr0(d.C_yfje->text()), 180 - c.enteredTaken);
      Key(d.C_sfje, Qt::Key_F1);
      EXPECT_TRUE(d.pjmc->text().isEmpty());  // saved
    };
    Key(form_->pjbm, Qt::Key_F8);
    EXPECT_EQ(Money("select C_yh from UrgentFiles where car_code = :c", code), c.enteredTaken);
    EXPECT_EQ(Money("select C_yfje from UrgentFiles where car_code = :c", code), 180 - c.enteredTaken);
    EXPECT_EQ(Money("select C_qk from UrgentFiles where car_code = :c", code), Decimal(0));

    ReceiveTheOneUrgentPart();
    drive_["Form_xs_xsd_jj_jhdj"] = [&](vcl::Form& form) {
      auto& d = static_cast<TForm_xs_xsd_jj_jhdj&>(form);
      ASSERT_EQ(Decimal::ParseOr0(d.C_yh->text()), c.enteredTaken);  // as the record has it
      ASSERT_NO_FATAL_FAILURE(Activate(&d));
      EXPECT_EQ(TypeAndLeave(d.C_yh, c.received), c.receivedShown);
      answers.Push(vcl::MsgResult::Yes);
      Key(d.C_sfje, Qt::Key_F1);
    };
    ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj_cx"}));
    ASSERT_EQ(Text("select car_bs from UrgentFiles where car_code = :c", code), "2");
    const Decimal payable = 180 - c.receivedTaken;
    EXPECT_EQ(Money("select C_yh from Storage where car_code = " + lastReceipt), c.receivedTaken);
    EXPECT_EQ(Money("select C_yfje from Storage where car_code = " + lastReceipt), payable);
    EXPECT_EQ(Money("select C_qk from Storage where car_code = " + lastReceipt), Decimal(0));
    EXPECT_EQ(Money("select C_yh_je from Storage_M_History where car_code = " + lastReceipt), c.receivedTaken);
    EXPECT_EQ(Money("select C_bcjk_hj from Storage_M_History where car_code = " + lastReceipt), payable);
    // Paid in full at the receipt: the payables summary owes the supplier nothing (the discount,
    // already out of the payable, is not taken off the debt a second time).
    const cwgl::SummarySql owed = cwgl::BuildSummaryQuery(
        cwgl::Ledger::Payables,
        {Text("select substr(rkrq, 1, 7) from Storage where car_code = " + lastReceipt), "急件供应商", true, false});
    vcl::Query q(conn());
    q.SetSQL(owed.sql).Bind(owed.params).Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(Decimal::FromField(q.FieldByName("sqje")), Decimal(0));
    form_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, DiscountFenTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
