// Completion and void of a sale are all or nothing: each of their statements failing in
// turn leaves the bill, the stock and the payment as they were.
#include <gtest/gtest.h>

#include "dealer/xs/sales.h"
#include "vcl/testing/faults.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;

class SalesFaultTest : public testing::SalesTest {};

const QStringList kTables{"Sales",    "SalesList",          "Stock",       "Attributes",    "Sale_M_History",
                          "Customer", "Sale_M_History_Mx", "Sales_Log", "SalesList_Log"};

TEST_P(SalesFaultTest, CompletionAndVoidLeaveNothingBehindWhicheverStatementFails) {
  const qlonglong filter = AddStock({"ABC-100", "机油滤清器"}, 10, 20, 35);
  const QString code = NewBill(BillType::Sale);
  const qlonglong pad = AddStock({"BRK-200", "刹车片"}, 4, 50, 90);
  Line(code, BillType::Sale, filter, 3, 35);
  Line(code, BillType::Sale, pad, 1, 90);
  const HeadInput head = Head(code, "新客户", true);  // paid now, and a buyer to file
  const auto completion = vcl::testing::FailEachStatement(conn(), kTables, [&] {
    const CompletionResult r = Complete(code, BillType::Sale, head);
    if (!r.refused.isEmpty()) throw std::runtime_error(r.refused.toStdString());
  });
  EXPECT_TRUE(completion.faults.empty()) << vcl::testing::Describe(completion);
  EXPECT_GT(completion.statements, 5);
  EXPECT_DOUBLE_EQ(Qty(filter), 7);
  EXPECT_DOUBLE_EQ(Qty(pad), 3);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "新客户"), 1);

  const auto voiding = vcl::testing::FailEachStatement(conn(), kTables, [&] { VoidBill(conn(), code, actor_); });
  EXPECT_TRUE(voiding.faults.empty()) << vcl::testing::Describe(voiding);
  EXPECT_GT(voiding.statements, 3);
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_DOUBLE_EQ(Qty(pad), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesFaultTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
