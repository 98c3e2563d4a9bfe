// The receiving bill's discount and freight typed beyond the fen: shown to the fen once their
// box is left, the payable follows from them as shown, and the bill, its payment record and
// what the supplier is owed are booked to the fen, from one window or two stations at once.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <memory>

#include "dealer/function_unit.h"
#include "dealer/rk/forms.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/testing/typing.h"
#include "rk_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

using dealer::testing::TypeOver;

class DiscountFenTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    testing::SetWindowReceivingParams(MutableParams());
  }
  void TearDown() override {
    form_.reset();
    SetInfoPromptRunner({});
    ModuleTest::TearDown();
  }
  // A receipt in the active window: `qty` of B-2 at `cost` from 华北配件 in cash.
  TForm_rk_rkd& Receipt(const QString& qty, const QString& cost) {
    form_ = std::make_unique<TForm_rk_rkd>();
    TForm_rk_rkd& f = *form_;
    EXPECT_TRUE(dealer::testing::ShowNewReceipt(f));
    f.pjbm->setText("B-2");
    f.pjmc->setText("刹车片");
    f.rksl->setText(qty);
    f.jhdj->setText(cost);
    f.ck->setEditText("总仓库");
    f.Btn_addClick();
    f.gys->setText("华北配件");
    f.jsfs->setCurrentText("现金");
    return f;
  }
  Decimal Dec(const QString& sql, const QString& code) {
    return Decimal::FromVariant(conn().Scalar(sql, {{"c", code}}));
  }
  std::unique_ptr<TForm_rk_rkd> form_;
};

TEST_P(DiscountFenTest, DiscountAndFreightTypedBeyondTheFenAreBookedToTheFen) {
  struct Case {
    const char *yh, *ysf, *paid;  // paid null: the payment the window puts in
    const char *yhShown, *ysfShown, *payableShown;
    Decimal yhTaken, ysfTaken, payable, paidTaken;
  } cases[] = {
      {"12.345", "5.555", "100", "12.35", "5.56", "193.21", 12.35_d, 5.56_d, 193.21_d, 100_d},
      {"0.005", "1.994", nullptr, "0.01", "1.99", "201.98", 0.01_d, 1.99_d, 201.98_d, 201.98_d},
      {"20", "0.004", "50.5", "20", "0.00", "180.00", 20_d, 0_d, 180_d, 50.5_d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yh);
    TForm_rk_rkd& f = Receipt("1", "200");
    const QString code = f.car_code->text();
    TypeOver(f.C_yh, c.yh);
    QTest::keyClick(f.C_yh, Qt::Key_Return);  // on to the freight
    ASSERT_EQ(f.focusWidget(), f.C_ysf);
    EXPECT_EQ(f.C_yh->text(), c.yhShown);
    TypeOver(f.C_ysf, c.ysf);
    QTest::keyClick(f.C_ysf, Qt::Key_Return);  // on to the payment
    EXPECT_EQ(f.C_ysf->text(), c.ysfShown);
    EXPECT_EQ(f.C_yfje->text(), c.payableShown);
    if (c.paid) TypeOver(f.C_sfje, c.paid);
    SetInfoPromptRunner([](TForm_rk_rkd_info& info) {
      info.show();
      QTest::keyClick(info.focusWidget() ? info.focusWidget() : static_cast<QWidget*>(&info), Qt::Key_F3);
      info.close();
    });
    QTest::keyClick(f.C_sfje, Qt::Key_Return);
    SetInfoPromptRunner({});
    ASSERT_EQ(conn().Scalar("select car_bs from Storage where car_code = :c", {{"c", code}}).toString(), "2");
    EXPECT_EQ(Dec("select C_yh from Storage where car_code = :c", code), c.yhTaken);
    EXPECT_EQ(Dec("select C_ysf from Storage where car_code = :c", code), c.ysfTaken);
    EXPECT_EQ(Dec("select C_yfje from Storage where car_code = :c", code), c.payable);
    EXPECT_EQ(Dec("select C_qk from Storage where car_code = :c", code), c.payable - c.paidTaken);
    EXPECT_EQ(Dec("select C_yh_je from Storage_M_History where car_code = :c", code), c.yhTaken);
    EXPECT_EQ(Dec("select C_yh_hj from Storage_M_History where car_code = :c", code), c.ysfTaken);
    EXPECT_EQ(Dec("select C_ysje_hj from Storage_M_History where car_code = :c", code), c.payable);
  }
}

// Held with Ctrl+S while the discount box still holds what was typed, then completed by two
// stations at once from the window's head: the bill is booked once, to the fen.
TEST_P(DiscountFenTest, ADiscountBeyondTheFenHeldAndCompletedByTwoStationsIsBookedToTheFen) {
  TForm_rk_rkd& f = Receipt("4", "2.333");  // parts 9.332
  const QString code = f.car_code->text();
  TypeOver(f.C_yh, "1.005");
  TypeOver(f.C_ysf, "0.335");
  EXPECT_EQ(f.C_yfje->text(), "8.66");  // 9.332 - 1.01 + 0.34
  {
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(f.C_ysf, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.Texts(), QStringList{"单据己暂存，但配件尚未更新库存！"});
  }
  EXPECT_EQ(Dec("select C_yh from Storage where car_code = :c", code), 1.01_d);
  EXPECT_EQ(Dec("select C_ysf from Storage where car_code = :c", code), 0.34_d);
  EXPECT_EQ(Dec("select C_yfje from Storage where car_code = :c", code), 8.662_d);

  const HeadValues head = f.Head();
  EXPECT_EQ(testing::CompleteOnTwoStations(*db_, GetParam(), code, head), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Dec("select count(*) from Storage_M_History where car_code = :c", code), Decimal(1));
  EXPECT_EQ(Dec("select C_yh from Storage where car_code = :c", code), 1.01_d);
  EXPECT_EQ(Dec("select C_ysf from Storage where car_code = :c", code), 0.34_d);
  EXPECT_EQ(Dec("select C_qk from Storage where car_code = :c", code), Decimal(0));
  EXPECT_EQ(Dec("select C_yh_je from Storage_M_History where car_code = :c", code), 1.01_d);
}

INSTANTIATE_TEST_SUITE_P(Engines, DiscountFenTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
