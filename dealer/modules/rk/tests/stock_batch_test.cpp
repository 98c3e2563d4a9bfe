/*
 * Checks the changes made to many stock rows at once: multiplying prices by ratios and moving rows
 * to another warehouse. Both take the statement of a stock search, so the rows that search lists
 * are the ones they work on. Ratios are first parsed from text, then applied either to the old
 * cost or to each price itself. A move must leave the target warehouse with at most one row per
 * part, also when two stations move at the same time, and it reports the rows it left behind.
 */
#include <gtest/gtest.h>

#include "dealer/rk/stock_batch.h"
#include "rk_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

using testing::Part;

Decimal D(const char* text) { return Decimal::ParseOr0(QString(text)); }

class StockBatchTest : public testing::ReceivingTest {
 protected:
  // The column name is joined into the text because a name cannot be bound as a parameter; the id
  // is bound.
  Decimal Price(qlonglong id, const QString& column) {
    return Decimal::FromVariant(conn_->Scalar("select " + column + " from Stock where id = :i", {{"i", id}}));
  }
  // The four other prices get fixed, different values, so a ratio applied to the wrong column
  // shows up in the result.
  void SetPrices(qlonglong id, const char* cost, const char* retail) {
    conn_->Exec("update Stock set jhdj = :c, lsdj = :l, ycdj = 7, pfdj = 8, dbdj = 9, wbdj = 10 where id = :i",
                {{"c", QVariant::fromValue(D(cost))}, {"l", QVariant::fromValue(D(retail))}, {"i", id}});
  }
};

TEST(StockBatchRatios, EmptyOrNonNumberRatiosNameTheFirstBadOne) {
  QString error;
  EXPECT_TRUE(ParseRatios({"1", "1.3", "1", "1", "1", "1"}, &error).has_value());
  struct Case {
    QStringList texts;
    const char* message;
  };
  // With several bad entries the leftmost is reported: in the second case "." at position two wins
  // over the empty text at position three. A lone "." or "-" counts as not a number, and a
  // negative ratio has its own message.
  for (const Case& c : {Case{{"", "1", "1", "1", "1", "1"}, "[进货单价倍率]不能为空！"},
                        Case{{"1", ".", "", "1", "1", "1"}, "[销售单价倍率]必须是数字！"},
                        Case{{"1", "1", "-", "1", "1", "1"}, "[原厂单价倍率]必须是数字！"},
                        Case{{"1", "1", "1", "-0.5", "1", "1"}, "[批发单价倍率]不能小于0！"},
                        Case{{"-1", "1", "1", "1", "1", "-1"}, "[进货单价倍率]不能小于0！"},
                        Case{{"1", "1", "1", "1", "1", ""}, "[外币单价倍率]不能为空！"}}) {
    EXPECT_FALSE(ParseRatios(c.texts, &error).has_value()) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

TEST_P(StockBatchTest, CostRatiosReadTheOldCostAndOnlyTheListedRowsChange) {
  const qlonglong a = AddStock({"A-1", "甲"}, 1, 0), b = AddStock({"B-1", "乙"}, 1, 0),
                  other = AddStock({"C-1", "丙", "轿车", "原厂", "二仓库"}, 1, 0);
  SetPrices(a, "12.5", "1");
  SetPrices(b, "3.33", "1");
  SetPrices(other, "5", "5");
  // The ratios stand in the order jhdj, lsdj, ycdj, pfdj, dbdj, wbdj. Zero is allowed and sets the
  // price to 0.
  const PriceRatios ratios{D("2"), D("1.3"), D("1.5"), D("1"), D("0"), D("0.1")};
  // The third part lies in another warehouse, so the search does not list it and the count is 2.
  EXPECT_EQ(RepriceStock(*conn_, BuildStockSearch({.ck = "总仓库"}), RatioBasis::CostRatios, ratios), 2);
  EXPECT_EQ(Price(a, "jhdj"), D("25"));
  EXPECT_EQ(Price(a, "lsdj"), D("16.25"));  // from the old cost 12.5, not the new 25
  EXPECT_EQ(Price(a, "ycdj"), D("18.75"));
  EXPECT_EQ(Price(b, "ycdj"), D("4.995"));  // kept unrounded to cents
  EXPECT_EQ(Price(b, "dbdj"), D("0"));
  EXPECT_EQ(Price(b, "wbdj"), D("0.333"));
  EXPECT_EQ(Price(other, "jhdj"), D("5"));
  EXPECT_EQ(Price(other, "lsdj"), D("5"));
}

TEST_P(StockBatchTest, OwnRatiosMultiplyEachPriceByItself) {
  const qlonglong a = AddStock({"A-1", "甲"}, 1, 0);
  SetPrices(a, "10", "20");
  // Each price is its own base here: 10 * 1.1 = 11, 20 * 0.5 = 10, 8 * 2 = 16 and 10 * 3 = 30.
  const PriceRatios ratios{D("1.1"), D("0.5"), D("1"), D("2"), D("1"), D("3")};
  EXPECT_EQ(RepriceStock(*conn_, BuildStockSearch({}), RatioBasis::OwnRatios, ratios), 1);
  EXPECT_EQ(Price(a, "jhdj"), D("11"));
  EXPECT_EQ(Price(a, "lsdj"), D("10"));
  EXPECT_EQ(Price(a, "pfdj"), D("16"));
  EXPECT_EQ(Price(a, "wbdj"), D("30"));
  // The cost amount follows the new cost: one piece at 11.
  EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("select jhje from Stock where id = :i", {{"i", a}})), D("11"));
  // A ratio below zero changes no price at all.
  const PriceRatios negative{D("1"), D("-1"), D("1"), D("1"), D("1"), D("1")};
  EXPECT_THROW(RepriceStock(*conn_, BuildStockSearch({}), RatioBasis::OwnRatios, negative), vcl::DbError);
  EXPECT_EQ(Price(a, "lsdj"), D("10"));
}

TEST_P(StockBatchTest, WarehouseMoveSkipsAndNamesPartsTheTargetAlreadyHolds) {
  const Part held{"A-1", "甲"}, twice{"B-1", "乙"};
  const qlonglong inTarget = AddStock({"A-1", "甲", "轿车", "原厂", "二仓库"}, 1, 1);
  const qlonglong a = AddStock(held, 2, 1);
  const qlonglong b1 = AddStock(twice, 3, 1);
  const qlonglong b2 = AddStock({"B-1", "乙", "轿车", "原厂", "三仓库"}, 4, 1);
  const qlonglong c = AddStock({"C-1", "O'丙"}, 5, 1);
  // The search also lists the row already in the target, which counts neither as moved nor as
  // kept. A-1 stays because the target holds it. Of the two B-1 rows the first one moves and
  // thereby blocks the second, so b1 and c make up the 2.
  const WarehouseMoveResult r = MoveToWarehouse(*conn_, BuildStockSearch({.isstop = "否"}), "二仓库");
  EXPECT_EQ(r.moved, 2);
  // Each entry gives code, name and the warehouse where the row stayed.
  EXPECT_EQ(r.kept, (QStringList{"A-1 甲 总仓库", "B-1 乙 三仓库"}));
  auto ck = [&](qlonglong id) { return conn_->Scalar("select ck from Stock where id = :i", {{"i", id}}).toString(); };
  EXPECT_EQ(ck(inTarget), "二仓库");
  EXPECT_EQ(ck(a), "总仓库");
  EXPECT_EQ(ck(b1), "二仓库");
  EXPECT_EQ(ck(b2), "三仓库");
  EXPECT_EQ(ck(c), "二仓库");
  // Groups the target's rows by the columns that identify a part; any group of more than one would
  // be a duplicate.
  EXPECT_EQ(Count("select count(*) from (select pjbm from Stock where ck = '二仓库' group by pjbm, pjmc, cx, cd "
                  "having count(*) > 1) d"),
            0);
}

// Two workstations move the part's rows of two warehouses into a third at once: one row
// arrives, the other stays where it was, so that the target never keeps the part twice.
TEST_P(StockBatchTest, TwoStationsMovingOnePartIntoOneWarehouseAtOnceMoveOneRow) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // A new code per round keeps the rows left by earlier rounds out of this one.
    const Part first{QString("M-%1").arg(round), "甲", "轿车", "原厂", "总仓库"};
    Part second = first;
    second.ck = "三仓库";
    AddStock(first, 2, 1);
    AddStock(second, 3, 1);
    WarehouseMoveResult results[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      // Each station writes its own slot of results, and each starts from a different warehouse.
      results[s] = MoveToWarehouse(own, BuildStockSearch({.pjbm = first.pjbm, .ck = s ? "三仓库" : "总仓库"}),
                                   "二仓库");
    });
    // The station that comes second must end normally with its row kept, not with a database
    // error.
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(results[0].moved + results[1].moved, 1);
    EXPECT_EQ(Count("select count(*) from Stock where ck = '二仓库' and pjbm = :c", first.pjbm), 1);
    // The row that could not move is still there, neither deleted nor merged into the other.
    EXPECT_EQ(Count("select count(*) from Stock where pjbm = :c", first.pjbm), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StockBatchTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
