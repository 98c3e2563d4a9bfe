// One beauty bill checked out on two workstations at once (a window left open on each): the
// stored value, points and the payment are booked once, and the other station is told.
#include <gtest/gtest.h>

#include "beauty_fixture.h"
#include "dealer/fw/beauty.h"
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

INSTANTIATE_TEST_SUITE_P(Engines, BeautyStationsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
