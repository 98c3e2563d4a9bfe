// A member's stored value moved from the windows while other workstations move it too: the
// beauty bill paid from the card, the counter's top-up and the top-up history's cancellation,
// driven by keys and clicks, with other stations spending or topping up the same card before
// the window saves, or at the same moment.
#include <gtest/gtest.h>

#include <QTest>
#include <barrier>
#include <thread>

#include "beauty_fixture.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/topup.h"
#include "dealer/testing/typing.h"
#include "vcl/dialect.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::fw {
namespace {

using dealer::testing::TypeOver;
using testing::BeautyTest;

const QString kBalance = "select yck from CustomerMember where up_dm = 'Z7'";
const QString kOverBalance = "[使用充值卡金额]不能大于[卡余额]，请重新输入";

class MemberCardWindowsTest : public BeautyTest {
 protected:
  void SetUp() override {
    BeautyTest::SetUp();
    RegisterForms();
    MutableParams().PrefixCZ = "CZ";
  }
  // A bill of member Z7 for `due`, from one service kept out of the member's discount.
  QString BillOf(Decimal due) {
    const QString bill = NewMemberBill();
    AddService(bill, "S1", due, 1, "1");
    return bill;
  }
  // The bill in its window, as the counter opens it, with the focus in it.
  static void Show(BillForm& form, const QString& bill) {
    ShowMemberBill(form, bill);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // Types `card` into the card box, the password and `cash` (when given) into the cash box,
  // and presses F8 in the last box typed.
  static void PayAndCheckOut(BillForm& form, const char* card, const char* cash = nullptr) {
    TypeOver(form.B_czjk, card);
    QLineEdit* last = form.mm;
    TypeOver(last, "123");
    if (cash) TypeOver(last = form.B_rmb, cash);
    QTest::keyClick(last, Qt::Key_F8);
  }
  khgl::TopUpInput TopUpOf(Decimal amount) {
    khgl::TopUpInput in;
    in.memberCode = "Z7";
    in.cardNo = "8001";
    in.date = "2011-01-05";
    in.paid = in.cash = amount;
    return in;
  }
  // A checkout of `bill` paid wholly from the card, as another station's window sends it.
  CheckoutInput CardCheckout(const QString& bill, Decimal due) {
    CheckoutInput in = Input(bill, due);
    in.pay[kCash] = 0;
    in.pay[kStoredValue] = due;
    return in;
  }
  std::string State(const QString& bill) {
    return One("select car_bs from Sales where car_code = :c", {{"c", bill}}).toStdString();
  }
};

// The window read the balance when it opened; another station has spent from the card or
// topped it up since. The window pays against the balance as it stands now: a payment the
// card no longer covers is refused and the balance shown again, one it now covers goes
// through, and the bill records the balances the card really had.
TEST_P(MemberCardWindowsTest, AStaleBillWindowPaysFromTheCardAsItStandsNow) {
  vcl::Connection other;
  other.Open(db_->Params());
  {
    SCOPED_TRACE("spent elsewhere");
    const QString mine = BillOf(80), theirs = BillOf(450);
    BillForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form, mine));
    ASSERT_EQ(form.L_yeje->text(), "￥500.00");
    ASSERT_FALSE(Checkout(other, CardCheckout(theirs, 450)));
    {
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
      PayAndCheckOut(form, "80");
      EXPECT_EQ(answers.Texts().value(answers.Texts().size() - 1), kOverBalance)
          << answers.Texts().join("\n").toStdString();
    }
    EXPECT_EQ(form.L_yeje->text(), "￥50.00") << "the balance as it is now";
    EXPECT_EQ(State(mine), "0");
    EXPECT_EQ(Dec(kBalance), Decimal(50));
    EXPECT_EQ(Count("select count(*) from Sales_Bill_History where car_code = :c", {{"c", mine}}), 0);
    // The clerk takes what the card holds and the rest in cash.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    PayAndCheckOut(form, "50", "30");
    EXPECT_EQ(State(mine), "2") << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(Dec(kBalance), Decimal(0));
    EXPECT_EQ(Dec("select C_scye from Sales where car_code = :c", {{"c", mine}}), Decimal(50));
    EXPECT_EQ(Dec("select C_bcye from Sales where car_code = :c", {{"c", mine}}), Decimal(0));
  }
  {
    SCOPED_TRACE("topped up elsewhere");
    const QString mine = BillOf(600);
    BillForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form, mine));
    ASSERT_EQ(form.L_yeje->text(), "￥0.00");
    khgl::SaveTopUp(other, TopUpOf(700));
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    PayAndCheckOut(form, "600");
    EXPECT_EQ(State(mine), "2") << answers.Texts().join("\n").toStdString();
    EXPECT_FALSE(answers.Texts().contains(kOverBalance));
    EXPECT_EQ(Dec(kBalance), Decimal(100));
    EXPECT_EQ(Dec("select C_scye from Sales where car_code = :c", {{"c", mine}}), Decimal(700));
    EXPECT_EQ(Dec("select C_bcye from Sales where car_code = :c", {{"c", mine}}), Decimal(100));
  }
}

// Another station's payment from the card is under way (its transaction holds the member's
// row) when the window checks out from the same card. The window's checkout waits for it and
// then takes its own amount off what is left; the balances the bill records (which the
// consumption message tells the member) are those around its own payment, not the balance
// read before the other payment was committed.
TEST_P(MemberCardWindowsTest, ABillPaidFromTheCardWhileAnotherPaymentIsUnderWayRecordsTheBalancesItLeft) {
  MutableParams().cs_jf_je = 0;  // no points earned: the checkout touches the member only for the card
  const QString mine = BillOf(80);
  BillForm form;
  ASSERT_NO_FATAL_FAILURE(Show(form, mine));
  TypeOver(form.mm, "123");
  TypeOver(form.B_czjk, "80");
  // Another station's payment of 100 from the card, its transaction still open.
  vcl::testing::WriteUnderWay elsewhere(*db_, GetParam(), [](vcl::Connection& own) {
    own.Exec("update CustomerMember set yck = " + vcl::Dialect::RoundDecimal("yck - :a") + " where up_dm = 'Z7'",
             {{"a", Decimal(100)}});
  });
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(form.B_czjk, Qt::Key_F8);
    EXPECT_EQ(elsewhere.Finish(), "");
    EXPECT_EQ(State(mine), "2") << answers.Texts().join("\n").toStdString();
  }
  EXPECT_EQ(Dec(kBalance), Decimal(320));
  EXPECT_EQ(Dec("select C_scye from Sales where car_code = :c", {{"c", mine}}), Decimal(400));
  EXPECT_EQ(Dec("select C_bcye from Sales where car_code = :c", {{"c", mine}}), Decimal(320));
}

// The window's checkout and two other stations meet on one card: one spends from it, one tops
// it up. However they fall, the card ends at what the payments that went through leave, never
// below zero, and the balances recorded by the top-up and the bills follow each other from the
// first to the last.
TEST_P(MemberCardWindowsTest, ABillWindowAndTwoStationsMovingTheSameCardAtOnceAddUp) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    conn().Exec("update CustomerMember set yck = 500 where up_dm = 'Z7'");
    conn().Exec("delete from CustomerMember_Money");
    const QString mine = BillOf(300), theirs = BillOf(300);
    BillForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form, mine));
    TypeOver(form.mm, "123");
    TypeOver(form.B_czjk, "300");
    std::barrier together(3);
    std::vector<std::string> failures;
    Refusal theirsRefused;
    std::thread stations([&] {
      failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        together.arrive_and_wait();
        if (s == 0) khgl::SaveTopUp(own, TopUpOf(100));
        else theirsRefused = Checkout(own, CardCheckout(theirs, 300));
      });
    });
    {
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No, vcl::MsgResult::Ok};
      together.arrive_and_wait();
      QTest::keyClick(form.B_czjk, Qt::Key_F8);
      stations.join();
      if (form.isVisible()) form.reject();  // refused: the bill is held
    }
    ASSERT_EQ(failures, std::vector<std::string>(2));
    const bool mineDone = State(mine) == "2", theirsDone = State(theirs) == "2";
    EXPECT_EQ(theirsDone, !theirsRefused) << theirsRefused.message.toStdString();
    const Decimal left = Dec(kBalance);
    EXPECT_EQ(left, Decimal(600 - 300 * (int(mineDone) + int(theirsDone))));
    EXPECT_FALSE(left.IsNegative());
    for (const QString& bill : {mine, theirs}) {
      const vcl::Params b{{"c", bill}};
      const bool done = State(bill) == "2";
      EXPECT_EQ(Count("select count(*) from Sales_Bill_History where car_code = :c", b), done ? 1 : 0);
      if (done) {
        EXPECT_EQ(Dec("select C_scye - C_bcye from Sales where car_code = :c", b), Decimal(300));
      }
    }
    // The recorded moves, each from the balance it found to the one it left, in one chain.
    std::vector<std::pair<Decimal, Decimal>> moves;
    moves.emplace_back(Dec("select scye from CustomerMember_Money"), Dec("select bcye from CustomerMember_Money"));
    for (const QString& bill : {mine, theirs})
      if (State(bill) == "2")
        moves.emplace_back(Dec("select C_scye from Sales where car_code = :c", {{"c", bill}}),
                           Dec("select C_bcye from Sales where car_code = :c", {{"c", bill}}));
    Decimal at = 500;
    while (!moves.empty()) {
      auto next = std::find_if(moves.begin(), moves.end(), [&](const auto& m) { return m.first == at; });
      ASSERT_NE(next, moves.end()) << "no recorded move starts at " << at.ToString(2).toStdString();
      at = next->second;
      moves.erase(next);
    }
    EXPECT_EQ(at, left);
  }
}

// The counter's top-up window looked the card up before another station spent from it: the
// top-up adds to the balance as it is now, not to the one the card had when it was looked up.
TEST_P(MemberCardWindowsTest, AStaleTopUpWindowAddsToTheBalanceAsItStandsNow) {
  const QString theirs = BillOf(450);
  khgl::TopUpForm f(khgl::TopUpWindow::Counter);
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  TypeOver(f.kbh, "8001");
  QTest::keyClick(f.kbh, Qt::Key_Return);
  ASSERT_EQ(f.MemberCode, "Z7");
  TypeOver(f.czcs2, "100");
  TypeOver(f.B_rmb, "100");
  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_FALSE(Checkout(other, CardCheckout(theirs, 450)));
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
  QTest::keyClick(f.B_rmb, Qt::Key_F1);
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
  EXPECT_EQ(Dec(kBalance), Decimal(150));
  EXPECT_EQ(Dec("select scye from CustomerMember_Money"), Decimal(50));
  EXPECT_EQ(Dec("select bcye from CustomerMember_Money"), Decimal(150));
}

// Two top-up histories show the same top-up; the first cancels it (退充). The second, still
// showing it, cancels nothing more and says that it was cancelled elsewhere: the stored value
// goes down by the top-up once.
TEST_P(MemberCardWindowsTest, ATopUpCancelledFromTwoHistoriesComesOffTheCardOnce) {
  khgl::TopUpInput in = TopUpOf(100);
  in.bonus = 20;
  khgl::SaveTopUp(conn(), in);
  ASSERT_EQ(Dec(kBalance), Decimal(620));
  auto open = [](khgl::MoneyHistoryForm& h) {
    h.CallerTag = "Form_khgl_khda";  // every date of the card
    h.K_kbh->setText("8001");
    h.R_jq->setChecked(true);
    h.Prepare();
    h.show();
  };
  khgl::MoneyHistoryForm first(khgl::HistoryKind::TopUps), second(khgl::HistoryKind::TopUps);
  open(first);
  open(second);
  ASSERT_EQ(first.Query_khda.RecordCount(), 1);
  ASSERT_EQ(second.Query_khda.RecordCount(), 1);
  const QString ask = "退充后，本次充值金额将从会员充值总额中扣减，您确定要取消本次充值吗？";
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    vcl::testing::Click(first.Btn_sc);
    EXPECT_EQ(answers.Texts(), QStringList{ask});
  }
  EXPECT_EQ(Dec(kBalance), Decimal(500));
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Ok};
    vcl::testing::Click(second.Btn_sc);
    EXPECT_EQ(answers.Texts(), (QStringList{ask, "此充值记录已在其他工作站退充，本次未做任何修改！"}));
  }
  EXPECT_EQ(Dec(kBalance), Decimal(500));
  EXPECT_EQ(second.Query_khda.RecordCount(), 0);
  EXPECT_EQ(Count("select count(*) from CustomerMember_Money"), 0);
  EXPECT_EQ(Count("select count(*) from Sales_Bill_History"), 0);
}

// What the card box takes: letters and a minus are refused at the checkout with nothing
// written; an amount beyond the fen is taken to the fen, also against the balance.
TEST_P(MemberCardWindowsTest, TheCardBoxRefusesLettersAndAMinusAndTakesAmountsToTheFen) {
  conn().Exec("update CustomerMember set yck = 80 where up_dm = 'Z7'");
  const QString bill = BillOf(80);
  BillForm form;
  ASSERT_NO_FATAL_FAILURE(Show(form, bill));
  struct Case {
    const char* card;
    const char* cash;
    QString message;
  } const refused[] = {
      {"8O", "0", "[充值卡]输入错误，请重新输入！"},
      {"-5", "85", "[使用充值卡金额]不能小于零，请重新输入"},
      {"80.005", "0", kOverBalance},  // 80.01: a fen more than the card holds
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.card);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    PayAndCheckOut(form, c.card, c.cash);
    EXPECT_TRUE(answers.Texts().contains(c.message)) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(State(bill), "0");
    EXPECT_EQ(Dec(kBalance), Decimal(80));
  }
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
  PayAndCheckOut(form, "79.995", "0");  // 80.00 from the card
  EXPECT_EQ(State(bill), "2") << answers.Texts().join("\n").toStdString();
  EXPECT_EQ(Dec(kBalance), Decimal(0));
  EXPECT_EQ(Dec("select B_czjk from Sales where car_code = :c", {{"c", bill}}), Decimal(80));
}

// Card 8001 was given to a second member row too (a card reissued to the same member). A
// top-up credits both rows; the bill window's checkout took its payment off the newest row
// only, so the rows' balances drifted apart and the next top-up, reading the newest row,
// wrote a balance that lost or made money. Every row keeps the one balance, also when two
// stations check out from the card at once.
TEST_P(MemberCardWindowsTest, ACardOnTwoMemberRowsKeepsOneBalanceOnBothThroughCheckouts) {
  // The schema keeps card numbers unique; a set carried over with a number on two rows
  // is staged by dropping that rule.
  conn().Exec("drop index ux_customermember_kh");
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck, mm) values (10, 'Z10', '8001', "
              "'粤A12345', 500, :mm)",
              {{"mm", khgl::MemberPasswordForStorage("123")}});
  // The lowest and the highest balance of the card's rows.
  auto balances = [&] {
    return std::pair{Dec("select min(yck) from CustomerMember where kh = '8001'"),
                     Dec("select max(yck) from CustomerMember where kh = '8001'")};
  };
  auto same = [](Decimal d) { return std::pair{d, d}; };
  MutableParams().cs_jf_je = 0;  // no points: only the card's balance moves
  khgl::SaveTopUp(conn(), TopUpOf(100));
  ASSERT_EQ(balances(), same(600));
  {
    BillForm form;
    ASSERT_NO_FATAL_FAILURE(Show(form, BillOf(123.45_d)));
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    PayAndCheckOut(form, "123.45");
    EXPECT_FALSE(form.isVisible()) << answers.Texts().join("\n").toStdString();
  }
  EXPECT_EQ(balances(), same(476.55_d));
  const QString a = BillOf(200), b = BillOf(200);
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    const Refusal r = Checkout(own, CardCheckout(s == 0 ? a : b, 200));
    if (r) throw std::runtime_error(r.message.toStdString());
  });
  EXPECT_EQ(failures, std::vector<std::string>(2));
  EXPECT_EQ(balances(), same(76.55_d));
  EXPECT_EQ(Dec("select C_bcye from Sales where car_code = :c", {{"c", a}}) +
                Dec("select C_bcye from Sales where car_code = :c", {{"c", b}}),
            276.55_d + 76.55_d)
      << "each bill records the balance it left";
  khgl::SaveTopUp(conn(), TopUpOf(10));
  EXPECT_EQ(balances(), same(86.55_d));
}

INSTANTIATE_TEST_SUITE_P(Engines, MemberCardWindowsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
