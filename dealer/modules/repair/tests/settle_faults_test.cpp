// Settling a repair order is all or nothing: each of its statements failing in turn leaves
// the order, its lines, the stock and the ledger as they were.
#include <gtest/gtest.h>

#include "repair_fixture.h"
#include "vcl/testing/faults.h"

namespace dealer::repair {
namespace {

class RepairFaultTest : public testing::RepairTest {};

TEST_P(RepairFaultTest, ASettlementLeavesNothingBehindWhicheverStatementFails) {
  testing::StandInOrder o = Order();
  Labour(o, 2, 50);
  Material(o, oil, 2, 25);
  const SettleRequest r = Request(o, Head());
  const QStringList tables{"Repair", "RepairItemList", "RepairSalesList", "Stock", "Repair_M_History",
                           "Repair_M_History_Mx"};
  const auto run = vcl::testing::FailEachStatement(conn(), tables, [&] {
    const SettleResult s = SettleOrder(conn(), r, actor);
    if (s.refused) throw std::runtime_error(s.refused->message.toStdString());
  });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  EXPECT_GT(run.statements, 5);
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(150));
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairFaultTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
