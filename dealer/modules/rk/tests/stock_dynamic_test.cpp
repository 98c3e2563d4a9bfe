#include <gtest/gtest.h>

#include <memory>

#include "dealer/rk/stock_dynamic.h"
#include "rk_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

// A month of mixed movements of one part: receipts, a return, a transfer in, sales, a
// sales transfer, repair materials (one a gift), a stocktaking loss, and movements of the
// month before and of other bill states that must not count.
class StockDynamicTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    ParamValues& p = MutableParams();
    p.PrefixRK = "RK", p.PrefixRT = "RT", p.PrefixRD = "RD", p.PrefixXS = "XS", p.PrefixXT = "XT";
    p.PrefixDB = "DB", p.PrefixWX = "WX", p.PrefixPD = "PD";
    p.cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
    filter_ = AddStock({"F-100", "机油滤清器"}, 0, 2.5);
    AddStock({"F-100", "机油滤清器", "轿车", "原厂", "二仓库"}, 0, 2.5);  // same part, other warehouse
    AddStock({"B-200", "刹车片"}, 0, 20);
    Received("RK1", "2026-03-02", 10, "2");
    Received("RT1", "2026-03-05", -2, "2");
    Received("RD1", "2026-03-06", 4, "2");
    Received("RK2", "2026-03-07", 100, "0");  // open bill: no count
    Received("RK0", "2026-02-27", 50, "2");   // last month
    Sold("SalesList", "XS1", "2026-03-10", 3, "2");
    Sold("SalesList", "XT1", "2026-03-11", -1, "2");
    Sold("SalesList", "DB1", "2026-03-12", 2, "2");
    Sold("SalesList", "XS2", "2026-03-12", 9, "0");  // not completed
    Sold("RepairSalesList", "WX1", "2026-03-15", 1, "2");
    Sold("RepairSalesList", "WX2", "2026-03-15", 5, "2", "1");  // a gift
    conn_->Exec("insert into Stocktaking (car_code, car_bs, pdrq, pjbm, pjmc, cx, cd, rksl, sps) values "
                "('PD1', '2', '2026-03-20', 'F-100', '机油滤清器', '轿车', '原厂', 8, 7)");
    conn_->Exec("insert into Stock_End (rq, pjbm, pjmc, cx, cd, hj, hjje) values "
                "('2026-02', 'F-100', '机油滤清器', '轿车', '原厂', 5, 12.5)");
  }
  void Received(const QString& code, const QString& day, double qty, const QString& state) {
    conn_->Exec("insert into Storage (car_code, car_bs, rkrq) values (:c, :s, :d)",
                {{"c", code}, {"s", state}, {"d", day}});
    conn_->Exec("insert into StorageList (car_code, car_bs, pjbm, pjmc, cx, cd, ck, rksl) values "
                "(:c, :s, 'F-100', '机油滤清器', '轿车', '原厂', '总仓库', :q)",
                {{"c", code}, {"s", state}, {"q", qty}});
  }
  void Sold(const QString& table, const QString& code, const QString& day, double qty, const QString& state,
            const QString& gift = "0") {
    const vcl::Params p{{"c", code}, {"s", state}, {"d", day}, {"q", qty}, {"z", gift}};
    if (table == "RepairSalesList") {
      conn_->Exec("insert into RepairSalesList (car_code, car_bs, wgrq, car_zs, pjbm, pjmc, cx, cd, xssl) values "
                  "(:c, :s, :d, :z, 'F-100', '机油滤清器', '轿车', '原厂', :q)",
                  p);
      return;
    }
    conn_->Exec("insert into Sales (car_code, car_bs, xsrq) values (:c, :s, :d)", {{"c", code}, {"s", state}, {"d", day}});
    conn_->Exec("insert into SalesList (car_code, car_bs, pjbm, pjmc, cx, cd, xssl) values "
                "(:c, :s, 'F-100', '机油滤清器', '轿车', '原厂', :q)",
                {{"c", code}, {"s", state}, {"q", qty}});
  }
  void TearDown() override {
    q_.reset();
    ReceivingTest::TearDown();
  }
  vcl::Query& Open(const DynamicFilter& f) {
    const BoundStatement s = BuildDynamicTable(f);
    q_ = std::make_unique<vcl::Query>(*conn_);
    q_->SetSQL(s.sql + " order by pjmc asc");
    q_->Bind(s.params).Open();
    return *q_;
  }
  Decimal D(const char* field) { return Decimal::FromField(q_->FieldByName(field)); }
  qlonglong filter_ = 0;
  std::unique_ptr<vcl::Query> q_;
};

TEST_P(StockDynamicTest, MonthFiguresOfMixedMovements) {
  vcl::Query& q = Open({.month = "2026-03", .pjbm = "F-100", .matchRule = Params().cs_rkppbz});
  ASSERT_EQ(q.RecordCount(), 1);  // both warehouses' rows give one distinct line
  EXPECT_EQ(D("bbkc"), Decimal(5));
  EXPECT_EQ(D("jh"), Decimal(8));     // 10 received, 2 returned; the open bill does not count
  EXPECT_EQ(D("fddr"), Decimal(4));
  EXPECT_EQ(D("fddc"), Decimal(2));   // the sales transfer
  EXPECT_EQ(D("dch"), Decimal(3));    // 3 sold, 1 returned, 1 repair material; not the gift
  EXPECT_EQ(D("py"), Decimal(-1));
  EXPECT_EQ(D("hj"), Decimal(11));    // 5 + 8 + 4 - 3 - 2 - 1
  EXPECT_EQ(D("hjje_sy"), Decimal::FromDouble(12.5));
  EXPECT_EQ(D("hjje_by"), Decimal(15));  // the month's 6 at 2.50
  EXPECT_EQ(D("hjje"), Decimal::FromDouble(27.5));

  // A part without movements keeps its sums empty but has a closing quantity.
  EXPECT_TRUE(Open({.month = "2026-03", .pjbm = "B-200", .matchRule = Params().cs_rkppbz})
                  .FieldByName("jh")
                  .IsNull());
  EXPECT_EQ(D("hj"), Decimal(0));

  // Every date: last month's receipt counts too.
  Open({.pjbm = "F-100", .exact = true, .matchRule = Params().cs_rkppbz});
  EXPECT_EQ(D("jh"), Decimal(58));
}

TEST_P(StockDynamicTest, JanuaryOpensWithDecemberAndNoKeyTermsTotalAllParts) {
  EXPECT_EQ(PreviousMonth("2026-01"), "2025-12");
  conn_->Exec("insert into Stock_End (rq, pjbm, pjmc, cx, cd, hj) values ('2025-12', 'B-200', '刹车片', '轿车', '原厂', 7)");
  Open({.month = "2026-01", .pjbm = "B-200", .matchRule = Params().cs_rkppbz});
  EXPECT_EQ(D("bbkc"), Decimal(7));
  // A rule naming none of the four part columns: every row sums every part.
  Open({.month = "2026-03", .pjbm = "B-200", .matchRule = "a.ck=b.ck"});
  EXPECT_EQ(D("jh"), Decimal(8));
}

TEST_P(StockDynamicTest, CarryForwardReplacesTheMonth) {
  const CarryActor actor{"2026-03-31", "", "1", "tester", "2026-03-31", "2026-03-31 18:00:00"};
  EXPECT_FALSE(MonthCarried(*conn_, "2026-03"));
  EXPECT_EQ(CarryForward(*conn_, "2026-03", Params().cs_rkppbz, actor), 2);  // two distinct parts
  EXPECT_TRUE(MonthCarried(*conn_, "2026-03"));
  EXPECT_EQ(CarryForward(*conn_, "2026-03", Params().cs_rkppbz, actor), 2);
  EXPECT_EQ(Count("select count(*) from Stock_End where rq = '2026-03'"), 2);
  EXPECT_EQ(Num("select hj from Stock_End where rq = '2026-03' and pjbm = 'F-100'"), 11);
  EXPECT_EQ(conn_->Scalar("select oper_name from Stock_End where rq = '2026-03' limit 1").toString(), "tester");
  // April opens with March's carry-forward.
  Open({.month = "2026-04", .pjbm = "F-100", .matchRule = Params().cs_rkppbz});
  EXPECT_EQ(D("bbkc"), Decimal(11));
  EXPECT_EQ(D("hjje_sy"), Decimal::FromDouble(27.5));
}

// The month carried forward on two workstations at once: it holds one row per part, not
// one set from each, so that the next month does not open with its stock counted twice.
TEST_P(StockDynamicTest, ACarryForwardOnTwoStationsAtOnceLeavesTheMonthOnce) {
  const CarryActor actor{"2026-03-31", "", "1", "tester", "2026-03-31", "2026-03-31 18:00:00"};
  for (int round = 0; round < 4; ++round) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
      CarryForward(own, "2026-03", Params().cs_rkppbz, actor);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Stock_End where rq = '2026-03'"), 2) << "round " << round;
  }
  Open({.month = "2026-04", .pjbm = "F-100", .matchRule = Params().cs_rkppbz});
  EXPECT_EQ(D("bbkc"), Decimal(11));
}

INSTANTIATE_TEST_SUITE_P(Engines, StockDynamicTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
