// The car-beauty operations: totals, points, numbering, the checkout with its refusals, the
// quick counted-card checkout, the walk-in conversion and the line writes, on both engines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "beauty_fixture.h"
#include "dealer/fw/history.h"
#include "dealer/function_unit.h"
#include "vcl/testing/stations.h"

namespace dealer::fw {
namespace {

using testing::BeautyTest;

// No database is needed for this arithmetic, so it is a plain TEST that runs once, while the
// TEST_P cases below run on each engine.
TEST(BeautyTotalsTest, DiscountRoundingAndPointsFollowTheSettings) {
  // Services 100.00 of which 20.00 excluded, products 50.00, rate 0.9, reduction 7.00.
  const Totals t = ComputeTotals(Decimal(130), Decimal(20), Decimal::FromUnits(9000), Decimal(7), "2");
  // Gross is both parts before any discount, 130 + 20 = 150. The rate touches the discountable
  // part alone: 130 * 0.9 = 117, plus the excluded 20 gives 137. The reduction comes off last, 137
  // - 7 = 130. FromUnits counts in ten-thousandths, so 9000 units are the rate 0.9.
  EXPECT_EQ(t.gross, Decimal(150));
  EXPECT_EQ(t.discounted, Decimal(137));
  EXPECT_EQ(t.due, Decimal(130));
  struct Case {
    const char* rounding;
    const char* expected;
  } cases[] = {{"0", "87.00"}, {"1", "87.10"}, {"2", "87.12"}, {"", "87.00"}};
  // 99 * 0.88 is 87.12, which has a digit in both decimal places, so each setting gives a
  // different text: 87.00 with no decimals kept, 87.10 with one, 87.12 with two.
  for (const Case& c : cases)
    EXPECT_EQ(ComputeTotals(Decimal(99), 0, *Decimal::Parse(QString("0.88")), 0, c.rounding).discounted.ToString(2), c.expected)
        << c.rounding;
  EXPECT_EQ(RoundAfterDiscount(*Decimal::Parse(QString("2.5")), "0"), Decimal(3));   // halves away from zero
  EXPECT_EQ(RoundAfterDiscount(*Decimal::Parse(QString("-2.5")), "0"), Decimal(-3));

  // Points are whole and the fraction is dropped, not rounded: 95 / 10 = 9.5 earns 9, and 9.99 /
  // 10 earns 0.
  EXPECT_EQ(PointsEarned(Decimal(95), Decimal(10), Decimal(1)), Decimal(9));
  EXPECT_EQ(PointsEarned(*Decimal::Parse(QString("9.99")), Decimal(10), Decimal(1)), Decimal(0));
  EXPECT_EQ(PointsEarned(Decimal(100), Decimal(0), Decimal(1)), Decimal(0));  // no division by zero
  // A step below one is allowed: 100 / 0.3 * 2 = 666.67, which is cut to 666.
  EXPECT_EQ(PointsEarned(Decimal(100), *Decimal::Parse(QString("0.3")), Decimal(2)), Decimal(666));
}

// A number is the prefix and period followed by a counter of at least four digits. The next one is
// the highest counter in that period plus one, so gaps are not filled: after a row ending in 0009
// is planted, the next bill gets 0010 although 0003 to 0008 were not used.
TEST_P(BeautyTest, BillNumbersCountPerPeriodAndPassTheFourthDigitNumerically) {
  EXPECT_EQ(NewMemberBill(), "LS1-201101050001");
  conn().Exec("insert into Sales (car_code) values ('LS1-201101050009')");
  EXPECT_EQ(NewMemberBill(), "LS1-201101050010");
  conn().Exec("insert into Sales (car_code) values ('LS1-201101059999')");
  EXPECT_EQ(NewMemberBill(), "LS1-2011010510000");
  // This second bill past 9999 is the one that matters. Compared as text, 9999 would still be the
  // highest, and 10000 would be handed out twice.
  EXPECT_EQ(NewMemberBill(), "LS1-2011010510001");  // 10000 outranks 9999 though it sorts lower as text
  // A new bill starts in state 0 (open), belongs to member Z7, and keeps the month of its date in
  // a column of its own.
  EXPECT_EQ(One("select car_bs || '/' || updm_khid || '/' || xsrq2 || '/' || up_dm from Sales where car_code = "
                "'LS1-201101050001'"),
            "0/Z7/2011-01/Z1");
  // The counter starts again at 0001 because no bill carries the new period yet; the high numbers
  // of the day before do not count.
  MutableParams().BillPeriod = "20110106";
  EXPECT_EQ(NewMemberBill(), "LS1-201101060001");
}

// The hook runs inside the numbering, after the highest number is read and before the new bill is
// inserted. That is the gap in which two stations could read the same highest number, so the
// second station is started from there.
TEST_P(BeautyTest, TwoWorkstationsOpeningBillsAtOnceTakeTwoNumbers) {
  std::thread other;
  QString theirs;
  std::atomic<int> reads{0};
  const vcl::ConnectionParams params = db_->Params();
  SetBillNumberHook([&] {
    // Both stations pass through the hook, and the counter lets the first call alone start the
    // thread. A second start would assign to a thread that is still joinable, which ends the
    // program. The counter is atomic because the two calls come from different threads.
    if (reads++ > 0) return;  // the other station has read the highest number
    other = std::thread([&theirs, params] {
      // The second station opens a connection of its own; on a shared one it would be part of the
      // first station's transaction and no lock would hold it back.
      vcl::Connection c;
      c.Open(params);
      try {
        theirs = OpenBeautyBill(c, {.memberCode = "Z7", .date = "2011-01-05", .plate = "粤A2"});
      } catch (const vcl::DbError& e) {
        // An exception leaving a std::thread ends the whole program, so a database error is kept
        // as text and shows up as a wrong bill number below.
        theirs = e.Message();
      }
    });
    // Give the other station the chance to read the highest number before ours is inserted:
    // under the table lock it cannot, and this wait runs out.
    for (int i = 0; i < 100 && reads < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  QString ours;
  // The same is done on this side, so that a failure here still reaches the join: destroying a
  // joinable thread would end the program.
  try {
    ours = NewMemberBill();
  } catch (const vcl::DbError& e) {
    ours = e.Message();
  }
  // Join before reading theirs, which the other thread writes, and before clearing the hook, which
  // that thread may still be calling. The joinable check covers a run in which the hook was not
  // reached and no thread exists.
  if (other.joinable()) other.join();
  // The hook outlives this test unless it is cleared, and it holds references to local variables
  // of this function.
  SetBillNumberHook({});
  EXPECT_EQ(ours, "LS1-201101050001");
  EXPECT_EQ(theirs, "LS1-201101050002");
  EXPECT_EQ(Count("select count(distinct code_id) from Sales"), 2);
}

// Each case is wrong in one respect, so its message shows which check answered. The bill is for
// 80: 70 in cash leaves 10 open, while 30 in cash plus 50 stored balances and gets as far as the
// password. An unreadable rate such as 0.o counts as zero.
TEST_P(BeautyTest, TheChecksRefuseBadRatesUnbalancedPaymentsAndWrongPasswords) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 80, 1);
  struct Case {
    const char* rate;
    Decimal cash, stored;
    const char* password;
    const char* message;
  } cases[] = {
      {"", 80, 0, "", "折率不能为空！"},
      {"0", 80, 0, "", "折率不能为零！"},
      {"0.o", 80, 0, "", "折率不能为零！"},
      {"1", 70, 0, "", "输入的金额不平，必需要使[目前还需支付]的金额为零才可结帐!"},
      {"1", 30, 50, "12", "会员卡密码不正确，请重新输入"},
      {"1", 30, 50, "123", ""},
  };
  for (const Case& c : cases) {
    // The input is built afresh for each case, so a value set by one case does not leak into the
    // next.
    CheckoutInput in = Input(bill, 80);
    in.rateText = c.rate;
    in.pay[kCash] = c.cash;
    in.pay[kStoredValue] = c.stored;
    in.password = c.password;
    EXPECT_EQ(CheckCheckout(conn(), in).message, c.message) << c.rate << c.password;
  }
  // A disabled card's password opens nothing.
  CheckoutInput in = Input(bill, 80);
  in.cardNo = "8002";
  in.pay[kCash] = 30;
  in.pay[kStoredValue] = 50;
  EXPECT_EQ(CheckCheckout(conn(), in).caption, kAppTitle);
}

// A card's stored value and points, and a product's stock, moved a few hundredths at a time
// stay what the receipts add up to: a card left with 0.20 pays 0.20 and ends at exactly
// nothing, and reopening a bill gives its hundredths back exactly.
TEST_P(BeautyTest, StoredValueSpentInCentsStaysExactAndPaysItsLastCent) {
  // 0.1 and 0.2 have no exact binary form and their sum in floating point is not 0.3. Spending the
  // two in turn from 0.3 would therefore leave a tiny remainder if any step went through a double.
  conn().Exec("update CustomerMember set yck = 0.3, jf = 0.1, kyjf = 0.1 where up_dm = 'Z7'");
  conn().Exec("update Stock set rksl = 0.3 where id = :id", {{"id", wax_}});
  QStringList bills;
  Decimal points = 0.1_d, earned;
  for (const Decimal paid : {0.1_d, 0.2_d}) {
    const QString bill = NewMemberBill();
    AddService(bill, "S1", paid, 1);
    // The product is priced at 0, so the line moves stock by the same hundredths without changing
    // the amount due, which stays equal to the service price.
    ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = paid.ToPlainString(),
                                         .priceText = "0"}));
    CheckoutInput in = Input(bill, paid);
    in.pay[kCash] = 0;
    in.pay[kStoredValue] = paid;
    in.jfJe = 1;
    in.jfJf = 1;
    CheckoutResult r;
    const auto refused = Checkout(conn(), in, &r);
    ASSERT_FALSE(refused) << paid.ToPlainString().toStdString() << ": " << refused.message.toStdString();
    // What the checkout reports as earned is added up, so the test does not depend on how many
    // points such small amounts bring.
    points += r.points;
    // The first bill's points are kept apart because that bill is the one reopened below. This has
    // to come before the bill is appended, while the list is still empty.
    if (bills.isEmpty()) earned = r.points;
    bills << bill;
  }
  // The comparison is made in the database, on the stored value itself. Reading the value into a
  // Decimal first could round a tiny remainder away and hide it.
  EXPECT_EQ(Count("select count(*) from CustomerMember where up_dm = 'Z7' and yck = 0"), 1)
      << Dec("select yck from CustomerMember where up_dm = 'Z7'").ToPlainString().toStdString();
  EXPECT_EQ(Count("select count(*) from CustomerMember where up_dm = 'Z7' and jf = :p and kyjf = :p", {{"p", points}}), 1);
  EXPECT_EQ(Count("select count(*) from Stock where id = :id and rksl = 0", {{"id", wax_}}), 1);
  // The earlier bill is reopened, not the latest, so its own amounts must come back: 0.1 of stock,
  // 0.1 of stored value, and its points taken off again.
  ASSERT_FALSE(ReopenBill(conn(), bills[0]));
  EXPECT_EQ(Count("select count(*) from Stock where id = :id and rksl = 0.1", {{"id", wax_}}), 1);
  EXPECT_EQ(Count("select count(*) from CustomerMember where up_dm = 'Z7' and yck = 0.1 and jf = :p",
                  {{"p", points - earned}}),
            1);
}

// The bill holds one of each kind of line: a service for 80, a card of 10 uses sold at 30 each for
// 300, two products at 25 for 50, and 3 uses taken from card Z1. Together 430 is due; the two
// bonus uses and the card uses cost nothing.
TEST_P(BeautyTest, ACheckoutBooksPointsStockCardsUsesStoredValueAndThePaymentInOneGo) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 80, 1);
  AddService(bill, "S3", 30, 0, "0", true, 10, 2);  // a 10 + 2 card sold for 300.00
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
  ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                      .date = "2011-01-05", .usesText = "3", .left = 4}));
  const BillSums s = ReadBillSums(conn(), bill);
  EXPECT_EQ(s.serviceDiscountable, Decimal(380));
  EXPECT_EQ(s.productSales, Decimal(50));
  // This counts use lines, not uses: the one line takes 3 uses from the card. The same holds for
  // usesBooked below.
  EXPECT_EQ(s.uses, 1);
  CheckoutInput in = Input(bill, 430);
  // The product sums are handed over from ReadBillSums; the cash and stored value below must add
  // up to the 430 due, or CheckCheckout refuses.
  in.productSales = s.productSales;
  in.productCost = s.productCost;
  in.pay[kCash] = 330;
  in.pay[kStoredValue] = 100;
  in.hasUses = true;
  in.smsConsumption = true;
  in.followUp = "2011-04-05";
  ASSERT_FALSE(CheckCheckout(conn(), in));
  CheckoutResult r;
  // The Checkout in the streamed message runs only if the assertion fails, and then repeats the
  // call to fetch the refusal's text.
  ASSERT_FALSE(Checkout(conn(), in, &r)) << Checkout(conn(), in).message.toStdString();
  EXPECT_EQ(r.points, Decimal(43));
  EXPECT_EQ(r.cardsFiled, 1);
  EXPECT_EQ(r.usesBooked, 1);
  // 430 at one point for each 10 gives 43, on top of the 100 the member had. Both point columns
  // move together.
  EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), Decimal(143));
  EXPECT_EQ(Dec("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(143));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(400));
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), Decimal(8));
  // The card sold is filed for the member with 10 bought and 2 bonus uses, so it has 12 in total
  // and all 12 left.
  EXPECT_EQ(Dec("select zcs from CustomerMember_ServiceList where updm_xmid = 'S3'"), Decimal(12));
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where updm_xmid = 'S3'"), Decimal(12));
  EXPECT_EQ(One("select updm_khid || '/' || car_code from CustomerMember_ServiceList where updm_xmid = 'S3'"),
            "Z7/" + bill);
  // Card Z1 goes from 4 uses left to 1 and from 6 used to 9, so left and used still add up to 10.
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(1));
  EXPECT_EQ(Dec("select yycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(9));
  EXPECT_EQ(One("select car_bs || sel_jk || need_send || need_send2 || byrq || M_kh || lxdh from Sales where "
                "car_code = :c",
                {{"c", bill}}),
            "2110" "2011-04-05" "8001" "13800000000");
  // The bill keeps the card's balance before and after the payment, 500 and 400, so they can be
  // read from it even after the card moves on.
  EXPECT_EQ(Dec("select C_scye from Sales where car_code = :c", {{"c", bill}}), Decimal(500));
  EXPECT_EQ(Dec("select C_bcye from Sales where car_code = :c", {{"c", bill}}), Decimal(400));
  EXPECT_EQ(Dec("select B_rmb + B_czjk from Sales_Bill_History where car_code = :c", {{"c", bill}}), Decimal(430));
  // The lines are closed along with the bill's head; a product line left in state 0 would still
  // look open.
  EXPECT_EQ(One("select car_bs from SalesList where car_code = :c", {{"c", bill}}), "2");
  EXPECT_EQ(Dec("select sxsl from SalesList where car_code = :c", {{"c", bill}}), Decimal(2));
  // The same bill cannot be checked out twice.
  EXPECT_EQ(Checkout(conn(), in).message, "单号：[" + bill + "]已结帐！");
}

TEST_P(BeautyTest, APointsRecheckoutBooksOnlyTheDifferenceAndAWalkInTouchesNoMember) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 150, 1);
  // C_jf holds the points the bill earned before it was reopened. 150 is worth 15 points, 12 are
  // already on the card, so the second checkout adds 3 and the member ends at 103.
  conn().Exec("update Sales set car_bs = '1', C_jf = 12 where car_code = :c", {{"c", bill}});  // reopened
  ASSERT_FALSE(Checkout(conn(), Input(bill, 150)));
  EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), Decimal(103));

  const QString walkIn = OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
  AddService(walkIn, "S1", 80, 1);
  CheckoutInput in = Input(walkIn, 80);
  // A walk-in has no card and no password, and the checks must pass without them.
  in.cardNo.clear();
  in.memberCode = kWalkInCode;
  in.password.clear();
  // The member's figures are read as one text before and after, so a change to the stored value or
  // to either points column shows.
  const QString before = One("select yck || '/' || jf || '/' || kyjf from CustomerMember where up_dm = 'Z7'");
  ASSERT_FALSE(CheckCheckout(conn(), in));
  CheckoutResult r;
  ASSERT_FALSE(Checkout(conn(), in, &r));
  EXPECT_EQ(r.points, Decimal(0));
  EXPECT_EQ(One("select yck || '/' || jf || '/' || kyjf from CustomerMember where up_dm = 'Z7'"), before);
  EXPECT_EQ(Dec("select C_scye + C_bcye from Sales where car_code = :c", {{"c", walkIn}}), Decimal(0));
}

TEST_P(BeautyTest, StoredValueThatNoLongerCoversTheAmountRefusesAndWritesNothing) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 80, 1);
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "25"}));
  CheckoutInput in = Input(bill, 105);
  in.pay[kCash] = 0;
  in.pay[kStoredValue] = 105;
  // The input was built before the balance changed and still asks for 105. The checkout has to go
  // by the balance in the database, where 100 does not cover it.
  conn().Exec("update CustomerMember set yck = 100 where up_dm = 'Z7'");  // spent elsewhere meanwhile
  const QString before = Snapshot();
  EXPECT_EQ(Checkout(conn(), in).message, "[使用充值卡金额]不能大于[卡余额]，请重新输入");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "0");
  conn().Exec("update CustomerMember set yck = 120 where up_dm = 'Z7'");  // a top-up made elsewhere counts
  CheckoutResult r;
  // The same input is used again, with 120 now on the card. It goes through, which also shows that
  // the refusal left the bill open, and 120 - 105 leaves 15.
  ASSERT_FALSE(Checkout(conn(), in, &r));
  EXPECT_EQ(r.balanceBefore, Decimal(120));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(15));
}

TEST_P(BeautyTest, ACountedCardGoneUsedUpElsewhereOrExpiredRefusesNamingTheLine) {
  const QString bill = NewMemberBill();
  ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                      .date = "2011-01-05", .usesText = "3", .left = 4}));
  CheckoutInput in = Input(bill, 0);
  in.hasUses = true;
  const QString before = Snapshot();

  // Another open bill may hold the 1 use still free, not 2.
  const QString other = NewMemberBill();
  // The caller states 4 uses left, which would allow 2. The refusal has to come from the uses
  // already held: 4 on the card less 3 on the first bill leaves 1.
  PendingUse theirs{.billCode = other, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                    .date = "2011-01-05", .usesText = "2", .left = 4};
  EXPECT_EQ(AddPendingUse(conn(), theirs).message, "[消费次数]不能大于[剩余次数],请重新输入！");
  theirs.usesText = "1";
  ASSERT_FALSE(AddPendingUse(conn(), theirs));
  // A use taken off the card outside the bills (an edit of the card's uses) leaves 3: the
  // checkout finds the other bill's use and refuses naming the line.
  conn().Exec("update CustomerMember_ServiceList set sycs = 3 where up_dm = 'Z1'");
  // A second snapshot is needed because the edit just above changed the card; the first one serves
  // again once that edit is undone.
  const QString cut = Snapshot();
  // With 3 on the card and 1 held by the other bill, 2 are free for a bill that wants 3.
  Refusal r = Checkout(conn(), in);
  EXPECT_TRUE(r.message.startsWith("[扣减次数卡消费] 精洗/10次 剩余次数不足")) << r.message.toStdString();
  EXPECT_EQ(Snapshot(), cut);
  // The other bill's use is removed and the 4 uses are put back, so the refusals below can come
  // from the expiry and the deletion alone.
  conn().Exec("delete from SalesServiceCustomer where car_code = :c", {{"c", other}});
  conn().Exec("update CustomerMember_ServiceList set sycs = 4 where up_dm = 'Z1'");

  conn().Exec("update CustomerMember_ServiceList set sel_qx = '1', yxrq = '2011-01-04' where up_dm = 'Z1'");
  EXPECT_EQ(Checkout(conn(), in).message, "[扣减次数卡消费] 精洗/10次 已过期,有效日期:2011-01-04，不能结帐！");
  conn().Exec("update CustomerMember_ServiceList set yxrq = '2011-01-05' where up_dm = 'Z1'");  // its last day
  // The check is called on its own because a checkout would succeed here and close the bill, which
  // the deleted-card case still needs open.
  EXPECT_FALSE(CheckCountedUses(conn(), bill, "2011-01-05"));

  conn().Exec("update CustomerMember_ServiceList set Del = '1' where up_dm = 'Z1'");
  EXPECT_EQ(Checkout(conn(), in).message, "[扣减次数卡消费] 精洗/10次 的次数卡已不存在，不能结帐！");
  EXPECT_EQ(Snapshot(), before);
}

// Eight stations on one card with 4 uses left: four put 2 uses each on their open bills,
// four take 1 use each by quick deduction. What is held and what is taken never exceed the
// card, and every bill that holds uses then checks out.
TEST_P(BeautyTest, StationsHoldingAndTakingUsesOfOneCardNeverOverCommitIt) {
  for (int round = 0; round < 3; ++round) {
    // Checkouts at the end of a round use the card up, so each round starts it again at 4 left and
    // 6 used.
    conn().Exec("update CustomerMember_ServiceList set sycs = 4, yycs = 6 where up_dm = 'Z1'");
    QStringList bills;
    for (int i = 0; i < 4; ++i) bills << NewMemberBill();
    std::atomic<int> held{0}, taken{0}, refused{0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 8, [&](vcl::Connection& own, int s) {
      Refusal r;
      if (s < 4) {
        r = AddPendingUse(own, {.billCode = bills[s], .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                .date = "2011-01-05", .usesText = "2", .left = 4});
        if (!r) held += 2;
      } else {
        r = QuickDeduct(own, {.cardNo = "8001", .itemCode = "S1", .cardCode = "Z1", .usesText = "1",
                              .date = "2011-01-05"});
        if (!r) ++taken;
      }
      // Two texts count as a proper refusal, since a quick deduction that finds nothing left
      // reports the item as missing. Any other refusal is thrown, so that it comes back as this
      // station's failure.
      if (r.message == "[消费次数]不能大于[剩余次数],请重新输入！" ||
          r.message == "【会员卡号】8001的次数项目 [精洗] 不存在！")  // none left at all
        ++refused;
      else if (r)
        throw std::runtime_error(r.message.toStdString());
    });
    ASSERT_EQ(failures, std::vector<std::string>(8, ""));
    // With no row left, sum gives null, and coalesce turns it into the 0 expected at the end of
    // the round.
    const QString pending = "select coalesce(sum(xssl), 0) from SalesServiceCustomer where car_bs = '0' and Del = '0'";
    EXPECT_EQ(Dec(pending), Decimal(held.load())) << "round " << round;
    // A held use stays on the card until its bill is checked out, so at this point the quick
    // deductions alone have lowered the count.
    EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(4 - taken));
    EXPECT_LE(held + taken, 4) << "held " << held << ", taken " << taken;
    // Every success takes at least one of the 4 uses, so at most four of the eight stations can
    // succeed.
    EXPECT_GE(refused, 4);
    for (const QString& bill : bills) {
      // A bill whose use was refused has nothing on it to check out.
      if (Count("select count(*) from SalesServiceCustomer where car_code = :c", {{"c", bill}}) == 0) continue;
      CheckoutInput in = Input(bill, 0);
      in.hasUses = true;
      EXPECT_FALSE(Checkout(conn(), in)) << Checkout(conn(), in).message.toStdString();
    }
    EXPECT_EQ(Dec(pending), Decimal(0));
    EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(4 - taken - held));
  }
}

// A product line deleted on one station while another checks its bill out with the amount
// its window showed: either the line goes and the checkout, whose amount no longer matches,
// is refused with nothing taken, or the checkout takes the line and the line stays.
TEST_P(BeautyTest, ALineDeletedWhileItsBillIsCheckedOutElsewhereIsTakenFromStockOnlyIfItStays) {
  for (int round = 0; round < 4; ++round) {
    const QString bill = NewMemberBill();
    ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
    const qlonglong line = One("select max(id) from SalesList").toLongLong();
    // Read after the line is added and again in every round, since a checkout that won an earlier
    // round has lowered the stock.
    const Decimal before = Dec("select rksl from Stock where id = :i", {{"i", wax_}});
    std::atomic<bool> deleted{false};
    Refusal refused;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 1) deleted = DeleteOpenLine(own, "SalesList", line);
      else refused = Checkout(own, Input(bill, 50));
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    // Exactly one of the two succeeds. The values are equal, and the test fails, both when the
    // line was deleted and the checkout went through and when neither happened.
    EXPECT_NE(deleted.load(), refused.message.isEmpty()) << "round " << round;
    EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), deleted ? "0" : "2") << round;
    EXPECT_EQ(Count("select count(*) from SalesList where id = :i", {{"i", line}}), deleted ? 0 : 1) << round;
    EXPECT_EQ(Dec("select rksl from Stock where id = :i", {{"i", wax_}}), before - Decimal(deleted ? 0 : 2))
        << "round " << round;
  }
}

// One station adds a product line and a card use to a held bill while another checks it out
// with the amount its window showed: either the lines come first and the checkout is refused,
// or the checkout comes first and the lines are refused. Never goods or uses taken for a closed
// bill, or taken without being charged.
TEST_P(BeautyTest, LinesAddedWhileTheBillIsCheckedOutElsewhereAreEitherChargedOrRefused) {
  for (int round = 0; round < 4; ++round) {
    const QString bill = NewMemberBill();
    ASSERT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
    const Decimal wax = Dec("select rksl from Stock where id = :i", {{"i", wax_}});
    const Decimal left = Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'");
    Refusal product, use, checkout;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      // The product goes on first, and this order matters: it raises the amount due from 50 to 75,
      // so a checkout that falls between the two adds is refused as well. That leaves the two
      // outcomes checked below.
      if (s == 1) {
        product = AddProductLine(own, {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "25"});
        use = AddPendingUse(own, {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                  .date = "2011-01-05", .usesText = "1", .left = 4});
      } else {
        checkout = Checkout(own, Input(bill, 50));
      }
    });
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    const bool checkedOut = checkout.message.isEmpty();
    EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), checkedOut ? "2" : "0");
    // The product line added before the checkout refuses it; after it, both adds are refused.
    if (checkedOut) {
      EXPECT_EQ(product.message, kLineNotAddedText);
      EXPECT_EQ(use.message, kLineNotAddedText);
    } else {
      EXPECT_FALSE(product);
      EXPECT_FALSE(use);
      EXPECT_TRUE(checkout.message.contains("已在其他工作站修改")) << checkout.message.toStdString();
    }
    // If the checkout was refused, both the first product line and the added one are still open;
    // otherwise the one line there is closed.
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs <> '2'", {{"c", bill}}),
              checkedOut ? 0 : 2);
    EXPECT_EQ(Count("select count(*) from SalesServiceCustomer where car_code = :c and car_bs = '0'", {{"c", bill}}),
              checkedOut ? 0 : 1);
    EXPECT_EQ(Dec("select rksl from Stock where id = :i", {{"i", wax_}}), wax - Decimal(checkedOut ? 2 : 0));
    // The count on the card is the same either way: a use that is merely held is not taken off
    // yet, and a refused one was not written.
    EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), left);
    conn().Exec("delete from SalesServiceCustomer where car_code = :c", {{"c", bill}});  // frees the card's use
  }
}

TEST_P(BeautyTest, TheQuickDeductionChecksTheChosenCardAndWritesHeadLineAndDeductionTogether) {
  // A newer card of the same item with 5 left; the chosen older card Z1 has 4.
  conn().Exec("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, updm_xmid, czcs, zcs, sycs) values "
              "(2, 'Z2', 'Z7', 'S1', 5, 5, 5)");
  // The newer card comes first in the list, so a deduction that took the first card found would
  // hit Z2. Asking for 5 uses of Z1 tells the two apart: Z2 has 5, Z1 has 4.
  EXPECT_EQ(CountedCardsOf(conn(), "8001", "S1").first().upDm, "Z2");
  QuickDeductInput in{.cardNo = "8001", .itemCode = "S1", .cardCode = "Z1", .usesText = "5", .date = "2011-01-05"};
  struct Case {
    const char* uses;
    const char* message;
  } refused[] = {{"5", "[消费次数]不能大于[剩余次数],请重新输入！"},
                 {"0", "[消费次数]必须是大于零的整数,请重新输入！"},
                 {"-1", "[消费次数]必须是大于零的整数,请重新输入！"},
                 {"1.5", "[消费次数]必须是大于零的整数,请重新输入！"},
                 {"两", "[消费次数]必须是大于零的整数,请重新输入！"}};
  const QString before = Snapshot();
  for (const Case& c : refused) {
    in.usesText = c.uses;
    EXPECT_EQ(QuickDeduct(conn(), in).message, c.message) << c.uses;
  }
  in.usesText = "1";
  in.cardNo = "8002";
  EXPECT_EQ(QuickDeduct(conn(), in).message, "【会员卡号】8002已禁用，请重新输入！");
  in.cardNo = "8001";
  in.cardCode = "Z9";
  // A card code that does not exist is reported under the item's name, as the code itself means
  // nothing to the user.
  EXPECT_EQ(QuickDeduct(conn(), in).message, "【会员卡号】8001的次数项目 [精洗] 不存在！");
  EXPECT_EQ(Snapshot(), before);

  in.cardCode = "Z1";
  // All 4 uses are taken, the largest number allowed, and the card ends at exactly 0 while Z2
  // keeps its 5.
  in.usesText = "4";
  QuickDeductResult done;
  ASSERT_FALSE(QuickDeduct(conn(), in, &done));
  // The first number of the day is still free: the refused attempts above used none up.
  EXPECT_EQ(done.billCode, "LS1-201101050001");
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(0));
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z2'"), Decimal(5));
  EXPECT_EQ(One("select car_bs || sel_jk || updm_khid from Sales where car_code = :c", {{"c", done.billCode}}), "21Z7");
  EXPECT_EQ(One("select car_bs || '/' || updm_stockid from SalesServiceCustomer where car_code = :c",
                {{"c", done.billCode}}),
            "2/Z1");
  // The deduction line keeps the uses before and after, so their difference is the 4 taken.
  EXPECT_EQ(Dec("select scsl - sysl from SalesServiceCustomer where car_code = :c", {{"c", done.billCode}}), Decimal(4));
  EXPECT_EQ(Count("select count(*) from Sales_Bill_History"), 0);  // no payment row

  // An expired card: its last day still works, the next day not.
  conn().Exec("update CustomerMember_ServiceList set sel_qx = '1', yxrq = '2011-01-05' where up_dm = 'Z2'");
  in.cardCode = "Z2";
  in.usesText = "1";
  in.date = "2011-01-06";
  EXPECT_EQ(QuickDeduct(conn(), in).message, "本次数卡项目已过期，有效日期:2011-01-05");
  in.date = "2011-01-05";
  EXPECT_FALSE(QuickDeduct(conn(), in));
}

TEST_P(BeautyTest, TheQuickBillChecksTheCardAndTheConversionMovesAWalkInBillToTheMember) {
  struct Case {
    const char* kh;
    const char* message;
  } cases[] = {{"", "【会员卡号】不能为空！"},
               {"9999", "【会员卡号】9999不存在，请重新输入！"},
               {"8002", "【会员卡号】8002已禁用，请重新输入！"},
               {"8003", "【会员卡号】8003，本卡的使用有效期已到，请重新输入！"}};
  for (const Case& c : cases) EXPECT_EQ(CheckMemberCard(conn(), c.kh, "2011-01-05", nullptr).message, c.message);
  conn().Exec("update CustomerMember set yxrq = '2011-01-05' where up_dm = 'Z9'");  // valid through its day
  EXPECT_FALSE(CheckMemberCard(conn(), "8003", "2011-01-05", nullptr));
  EXPECT_EQ(MemberPlates(conn(), guest_, "粤A12345"), (QStringList{"粤A12345", "粤A55555", "粤A99999"}));

  const QString bill = OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
  // One card does not exist and the other is disabled. Either way the bill stays with the walk-in
  // customer A0.
  for (const char* kh : {"9999", "8002"}) EXPECT_TRUE(ConvertWalkIn(conn(), bill, kh, "粤A99999"));
  EXPECT_EQ(One("select updm_khid from Sales where car_code = :c", {{"c", bill}}), "A0");
  Member m;
  ASSERT_FALSE(ConvertWalkIn(conn(), bill, "8001", "粤A99999", &m));
  EXPECT_EQ(m.priceLevel, "B");
  // The conversion changes both the customer and the plate the bill was opened with.
  EXPECT_EQ(One("select updm_khid || '/' || khmc from Sales where car_code = :c", {{"c", bill}}), "Z7/粤A99999");
}

TEST_P(BeautyTest, LinesAreEditedAddedAndPricedAtTheMembersLevel) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 30, 1);
  const qlonglong id = conn().Scalar("select id from SalesServiceItem").toLongLong();
  // For a card being sold, the quantity typed is ignored and the uses bought take its place:
  // quantity 10, total 10 + 2 = 12 uses, amount 10 * 30 = 300. The bonus uses are not charged.
  ServiceLineEdit e{.id = id, .itemName = "精洗", .openCard = true, .quantityText = "0", .boughtText = "10",
                    .bonusText = "2", .priceText = "30"};
  ASSERT_FALSE(SaveServiceLineEdit(conn(), e));
  EXPECT_EQ(Dec("select xssl from SalesServiceItem"), Decimal(10));
  // Two columns are checked in one number: 10 bought * 100 + 2 bonus = 1002.
  EXPECT_EQ(Dec("select czcs * 100 + zscs from SalesServiceItem"), Decimal(1002));
  EXPECT_EQ(Dec("select zcs from SalesServiceItem"), Decimal(12));
  EXPECT_EQ(One("select sel_qx || '/' || yxrq from SalesServiceItem"), "0/");
  EXPECT_EQ(Dec("select xsje from SalesServiceItem"), Decimal(300));
  e.boughtText = "0";
  EXPECT_EQ(SaveServiceLineEdit(conn(), e).message, "【开卡次数】不能为零！");
  // Once the line is no longer a card, the quantity counts again and its 0 is refused, where the
  // same 0 was accepted above.
  e.openCard = false;
  e.quantityText = "0";
  EXPECT_EQ(SaveServiceLineEdit(conn(), e).message, "【数量】不能为零！");
  e.quantityText = "1";
  e.priceText = "3o";
  EXPECT_FALSE(SaveServiceLineEdit(conn(), e).message.isEmpty());

  EXPECT_EQ(PriceAtLevel(conn(), wax_, "B"), Decimal(25));
  EXPECT_EQ(PriceAtLevel(conn(), wax_, ""), Decimal(30));
  // A level without a price gives no value rather than a price of 0, so the caller can tell the
  // two apart.
  EXPECT_FALSE(PriceAtLevel(conn(), wax_, "E"));
  for (const char* qty : {"", "0", "x"})
    EXPECT_EQ(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = qty, .priceText = "25"}).message,
              "数量不能为空！");
  EXPECT_EQ(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "1", .priceText = "2S"}).message,
            "【销售单价】不是有效的数字！");
  EXPECT_EQ(Count("select count(*) from SalesList"), 0);

  // A second pending use of the same card is refused; counts must be whole and at least 1.
  PendingUse u{.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1", .date = "2011-01-05",
               .usesText = "1", .left = 4};
  ASSERT_FALSE(AddPendingUse(conn(), u));
  EXPECT_EQ(AddPendingUse(conn(), u).message, "该服务项目已存在开单记录，请修改或删除重新录入！");
  // The bill already holds a use of this card, yet the messages below are about the number: it is
  // checked before the search for a duplicate.
  u.usesText = "0";
  EXPECT_EQ(AddPendingUse(conn(), u).message, "[消费次数]必须是大于零的整数,请重新输入！");
  u.usesText = "5";
  EXPECT_EQ(AddPendingUse(conn(), u).message, "[消费次数]不能大于[剩余次数],请重新输入！");
}

TEST_P(BeautyTest, TheDefaultCountedItemIsStoredOnlyInTheRowMarkedAsIt) {
  EXPECT_FALSE(DefaultCountedItem(conn()));
  EXPECT_TRUE(SetDefaultCountedItem(conn(), "S1"));
  EXPECT_EQ(DefaultCountedItem(conn())->second, "精洗");
  // No row carries the mark any more. Setting the default then reports failure instead of writing
  // to some other row, and reading it finds nothing.
  conn().Exec("update ServiceItems_Fix set xh = '2'");
  EXPECT_FALSE(SetDefaultCountedItem(conn(), "S3"));
  EXPECT_FALSE(DefaultCountedItem(conn()));
  vcl::Params p;
  vcl::Query q(conn());
  // The builder fills p while the argument of SetSQL is evaluated, and Bind reads it afterwards.
  // The order of the chained calls guarantees this.
  q.SetSQL(ServiceItemSearchSql("MR", "", false, true, &p)).Bind(p);
  q.Open();
  EXPECT_TRUE(q.IsEmpty());  // the package matches by its initials but is left out
  // The parameters are emptied first, so that values from the previous search are not bound to
  // this statement.
  p = {};
  q.SetSQL(ServiceItemSearchSql("MR", "", false, false, &p)).Bind(p);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
