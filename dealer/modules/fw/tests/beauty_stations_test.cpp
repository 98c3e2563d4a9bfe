// One beauty bill checked out on two workstations at once (a window left open on each): the
// stored value, points and the payment are booked once, and the other station is told.
#include <gtest/gtest.h>

#include "beauty_fixture.h"
#include "dealer/fw/beauty.h"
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

INSTANTIATE_TEST_SUITE_P(Engines, BeautyStationsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
