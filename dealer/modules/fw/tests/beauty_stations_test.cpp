// One beauty bill checked out on two workstations at once (a window left open on each): the
// stored value, points and the payment are booked once, and the other station is told.
#include <gtest/gtest.h>

#include "beauty_fixture.h"
#include "dealer/fw/beauty.h"
#include "dealer/fw/credit.h"
#include "dealer/fw/history.h"
#include "dealer/khgl/topup.h"
#include "vcl/testing/faults.h"
#include "vcl/testing/stations.h"

namespace dealer::fw {
namespace {

class BeautyStationsTest : public testing::BeautyTest {};

TEST_P(BeautyStationsTest, OneBillCheckedOutOnTwoStationsAtOnceIsBookedOnce) {
  for (int round = 0; round < 3; ++round) {
    const QString bill = NewMemberBill();
    AddService(bill, "S1", 80, 1);
    CheckoutInput in = Input(bill, 80);
    in.pay[kCash] = 30;
    in.pay[kStoredValue] = 50;
    const Decimal balance = Dec("select yck from CustomerMember where up_dm = 'Z7'");
    const Decimal points = Dec("select jf from CustomerMember where up_dm = 'Z7'");
    Refusal answers[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      answers[s] = Checkout(own, in);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    ASSERT_NE(bool(answers[0]), bool(answers[1])) << "one checkout goes through, the other is refused";
    EXPECT_EQ((answers[0] ? answers[0] : answers[1]).message, "单号：[" + bill + "]已结帐！");
    EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), balance - 50) << "round " << round;
    EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), points + 8) << "round " << round;
    EXPECT_EQ(Dec("select count(*) from Sales_Bill_History where car_code = :c", {{"c", bill}}), Decimal(1));
  }
}

// The checkout is all or nothing: each of its statements failing in turn leaves the bill,
// the member's stored value, points and counted cards, the stock and the payment as they were.
TEST_P(BeautyStationsTest, ACheckoutLeavesNothingBehindWhicheverStatementFails) {
  const QString bill = NewMemberBill();
  AddService(bill, "S1", 80, 1);
  AddService(bill, "S3", 30, 0, "0", true, 10, 2);  // a counted card sold
  ASSERT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                      .date = "2011-01-05", .usesText = "1", .left = 4}));
  CheckoutInput in = Input(bill, 380);
  in.pay[kCash] = 280;
  in.pay[kStoredValue] = 100;
  in.hasUses = true;
  in.smsConsumption = true;
  const QStringList tables{"Sales", "SalesList", "Stock", "CustomerMember", "CustomerMember_ServiceList",
                           "SalesServiceCustomer", "Sales_Bill_History"};
  const auto run = vcl::testing::FailEachStatement(conn(), tables, [&] {
    if (const Refusal r = Checkout(conn(), in)) throw std::runtime_error(r.message.toStdString());
  });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  EXPECT_GT(run.statements, 5);
  EXPECT_EQ(One("select car_bs from Sales where car_code = :c", {{"c", bill}}), "2");
}

// A member's card topped up on one workstation while another checks a bill out on it,
// collects credit paid with its stored value (which the card keeps), takes such a
// collection back or reopens a bill; and a top-up
// cancelled while a bill is checked out on the card: both go through, and the stored value
// ends where the two together take it. On PostgreSQL a last round makes them meet at the
// payment rows' table, the top-up first: a station that took the member's row before that
// table would wait on the top-up while the top-up waits on it.
TEST_P(BeautyStationsTest, StoredValueMovedOnTwoStationsAtOnceByTopUpsCheckoutsAndCollectionsAddsUp) {
  MutableParams().PrefixCZ = "CZ";
  khgl::TopUpInput topUp;
  topUp.memberCode = "Z7";
  topUp.cardNo = "8001";
  topUp.date = "2011-01-05";
  topUp.paid = 100;
  topUp.cash = 100;
  Collection c;
  c.memberCode = "Z7";
  c.plate = "粤A12345";
  c.date = "2011-01-05";
  c.collector = "admin";
  c.cardNo = "8001";
  c.owed = 50;
  c.payText[kStoredValue] = "50";
  auto checkoutOf50 = [&] {
    const QString bill = NewMemberBill();
    AddService(bill, "S1", 80, 1);
    CheckoutInput in = Input(bill, 80);
    in.pay[kCash] = 30;
    in.pay[kStoredValue] = 50;
    return in;
  };
  enum class Other { Checkout, Collection, TakeBack, Reopen, CancelTopUp };
  struct Case {
    const char* name;
    Other other;
    int change;  // what both together do to the stored value
  } const cases[] = {{"checkout", Other::Checkout, 100 - 50},
                     {"collection", Other::Collection, 100},  // a collection leaves the card
                     {"take-back", Other::TakeBack, 100},
                     {"reopen", Other::Reopen, 100 + 50},
                     {"cancel", Other::CancelTopUp, -100 - 50}};
  for (const Case& k : cases) {
    for (int round = 0; round < 4; ++round) {
      const bool staged = round == 3;
      if (staged && GetParam() != vcl::Engine::PostgreSQL) break;  // SQLite runs them one after the other
      const std::string at = std::string(k.name) + ", round " + std::to_string(round);
      CheckoutInput in;
      qlonglong collection = 0, topUpRow = 0;
      QString reopened;
      if (k.other == Other::Checkout || k.other == Other::CancelTopUp) in = checkoutOf50();
      if (k.other == Other::TakeBack) ASSERT_FALSE(CollectCredit(conn(), c, &collection));
      if (k.other == Other::Reopen) {
        const CheckoutInput done = checkoutOf50();
        ASSERT_FALSE(Checkout(conn(), done));
        reopened = done.billCode;
      }
      if (k.other == Other::CancelTopUp) {
        khgl::SaveTopUp(conn(), topUp);
        topUpRow = conn().Scalar("select max(id) from CustomerMember_Money").toLongLong();
      }
      const Decimal balance = Dec("select yck from CustomerMember where up_dm = 'Z7'");
      Refusal refused;
      auto topUpStation = [&](vcl::Connection& own) {
        if (k.other != Other::CancelTopUp) {
          khgl::SaveTopUp(own, topUp);
        } else if (!khgl::CancelTopUp(own, topUpRow)) {
          throw std::runtime_error("top-up gone");
        }
      };
      auto otherStation = [&](vcl::Connection& own) {
        switch (k.other) {
          case Other::Checkout:
          case Other::CancelTopUp: refused = Checkout(own, in); break;
          case Other::Collection: refused = CollectCredit(own, c); break;
          case Other::TakeBack: refused = TakeBackCollection(own, collection); break;
          case Other::Reopen: refused = ReopenBill(own, reopened); break;
        }
      };
      const auto failures =
          staged ? vcl::testing::RunStationsMeetingAt(*db_, "Sales_Bill_History", topUpStation, otherStation)
                 : vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
                     s == 1 ? topUpStation(own) : otherStation(own);
                   });
      ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2)) << at;
      ASSERT_FALSE(refused) << at << ": " << refused.message.toStdString();
      EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), balance + k.change) << at;
    }
  }
}

// A walk-in bill checked out, or dropped, on another station while this one turns it into a
// member's: the conversion waits for the other station and is refused, so a paid bill keeps
// the customer it was paid as (once it became the member's after the fact).
TEST_P(BeautyStationsTest, AWalkInBillClosedOnAnotherStationMeanwhileIsNotConverted) {
  for (const bool checkedOut : {true, false}) {
    SCOPED_TRACE(checkedOut ? "checked out" : "dropped");
    // Only a bill with nothing on it is dropped.
    const QString bill = checkedOut ? NewWalkInWash()
                                    : OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤Z1"});
    const CheckoutInput in = WalkInInput(bill, 80);
    bool closed = false;
    vcl::testing::WriteUnderWay elsewhere(*db_, GetParam(), [&](vcl::Connection& own) {
      closed = checkedOut ? !Checkout(own, in) : DropEmptyBill(own, bill);
    });
    const Refusal r = ConvertWalkIn(conn(), bill, "8001", "粤A99999");
    ASSERT_EQ(elsewhere.Finish(), "");
    ASSERT_TRUE(closed);
    EXPECT_EQ(r.message, kWalkInNotConvertedText);
    // The paid bill as it was paid; the dropped one gone, not brought back as the member's.
    EXPECT_EQ(One("select car_bs || '/' || updm_khid || '/' || khmc from Sales where car_code = :c", {{"c", bill}}),
              checkedOut ? "2/" + kWalkInCode + "/粤Z1" : QString());
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyStationsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
