/*
 * Checks the upkeep of single stock rows: deleting one, deleting an import batch, stopping and
 * enabling, and rebuilding the short codes. A delete first looks for lines of the same part in the
 * receipt, sales and repair tables, and the key columns passed in decide what "same" means. A row
 * with business is kept unless the delete is forced, and each row that does go leaves an entry in
 * Stock_log.
 */
#include <gtest/gtest.h>

#include "dealer/rk/stock_edit.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

using testing::Part;

const QStringList kAllKeys = {"pjbm", "pjmc", "cx", "cd", "ck"};
const LogStamp kStamp{"张三", "2026-01-05 10:00:00"};

class StockEditTest : public testing::ReceivingTest {
 protected:
  // Stores a business line for the part. The warehouse of p is not written, and the table name is
  // joined in because it cannot be bound.
  void Line(const char* table, const Part& p) {
    conn_->Exec("insert into " + QString(table) + " (car_code, pjbm, pjmc, cx, cd) values ('X1', :a, :b, :c, :d)",
                {{"a", p.pjbm}, {"b", p.pjmc}, {"c", p.cx}, {"d", p.cd}});
  }
  int Logged() { return Count("select count(*) from Stock_log where cz_bs = '删除'"); }
  bool Exists(qlonglong id) { return Count("select count(*) from Stock where id = :c", id) == 1; }
};

TEST_P(StockEditTest, BusinessOnAnyLineTableBlocksTheDeleteButNotTheForcedOne) {
  const Part part{"F-100", "机油滤清器"};
  for (const char* table : {"StorageList", "SalesList", "RepairSalesList"}) {
    // The log is emptied here and the line table at the end of the round, so each round starts
    // from zero and is blocked by its own table alone.
    conn_->Exec("delete from Stock_log");
    const qlonglong id = AddStock(part, 3, 2);
    Line(table, {"F-100", "机油滤清器", "轿车", "原厂", "别的仓库"});  // the warehouse is not compared
    EXPECT_EQ(DeleteStockRow(*conn_, id, kAllKeys, false, kStamp), DeleteOutcome::HasBusiness) << table;
    EXPECT_TRUE(Exists(id)) << table;
    EXPECT_EQ(Logged(), 0) << table;

    // The forced delete skips the business check but still writes the log.
    EXPECT_EQ(DeleteStockRow(*conn_, id, kAllKeys, true, kStamp), DeleteOutcome::Deleted) << table;
    EXPECT_FALSE(Exists(id)) << table;
    EXPECT_EQ(Logged(), 1) << table;
    conn_->Exec("delete from " + QString(table));
  }
}

TEST_P(StockEditTest, KeyColumnsDecideWhatCountsAsTheSamePart) {
  const qlonglong id = AddStock({"F-100", "机油滤清器"}, 3, 2);
  // Same code, other name: with all keys this is a different part, while with pjbm and ck the code
  // alone decides, as the warehouse adds no condition.
  Line("SalesList", {"F-100", "另一个名称"});
  EXPECT_FALSE(PartHasBusiness(*conn_, id, kAllKeys));
  EXPECT_TRUE(PartHasBusiness(*conn_, id, {"pjbm", "ck"}));
  EXPECT_TRUE(PartHasBusiness(*conn_, id, {}));  // no term: any line at all
  EXPECT_EQ(DeleteStockRow(*conn_, id, kAllKeys, false, kStamp), DeleteOutcome::Deleted);
  // The log keeps the user and the date part of the stamp's time.
  EXPECT_EQ(Count("select count(*) from Stock_log where cz_name = '张三' and cz_date = '2026-01-05'"), 1);
  // The row is already gone, and forcing does not turn a missing row into a deleted one.
  EXPECT_EQ(DeleteStockRow(*conn_, id, kAllKeys, true, kStamp), DeleteOutcome::NotFound);
}

TEST_P(StockEditTest, ImportBatchDeleteChecksAndLogsEachRowInOneTransaction) {
  const qlonglong a = AddStock({"A-1", "甲"}, 1, 1), b = AddStock({"B-1", "乙"}, 1, 1), c = AddStock({"C-1", "丙"}, 1, 1);
  // C-1 stays outside the batch, so its survival shows that the delete keeps to the batch number.
  conn_->Exec("update Stock set drph = 'P1' where id in (:a, :b)", {{"a", a}, {"b", b}});
  Line("StorageList", {"B-1", "乙"});
  const BatchDeleteResult r = DeleteImportBatch(*conn_, "P1", kAllKeys, kStamp);
  // B-1 has a receipt line and is kept and named, which does not stop A-1 from being deleted.
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(r.kept, QStringList{"B-1 乙"});
  EXPECT_FALSE(Exists(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_TRUE(Exists(c));
  EXPECT_EQ(Count("select count(*) from Stock_log where pjbm = 'A-1'"), 1);
  EXPECT_EQ(DeleteImportBatch(*conn_, "nothing", kAllKeys, kStamp).deleted, 0);
  // The quote is taken as part of a batch number that no row has, so nothing is deleted.
  EXPECT_EQ(DeleteImportBatch(*conn_, "' or 1=1 --", kAllKeys, kStamp).deleted, 0);
  EXPECT_TRUE(Exists(c));
}

TEST_P(StockEditTest, StopEnableAndShortCodes) {
  const qlonglong id = AddStock({"F-100", "机油滤清器", "大众"}, 3, 2);
  SetStopped(*conn_, id, true);
  EXPECT_EQ(conn_->Scalar("select isstop from Stock where id = :i", {{"i", id}}).toString(), "√");
  SetStopped(*conn_, id, false);
  const QVariant enabled = conn_->Scalar("select isstop from Stock where id = :i", {{"i", id}});
  // Enabling stores an empty text rather than null, so a comparison with '' finds the row.
  EXPECT_FALSE(enabled.isNull());
  EXPECT_EQ(enabled.toString(), "");

  // The result is the number of rows rebuilt, here the single stock row. Each short code takes the
  // first pinyin letter of every character: 大众 gives DZ.
  EXPECT_EQ(RebuildShortCodes(*conn_, ShortCode::NamePinyin), 1);
  EXPECT_EQ(RebuildShortCodes(*conn_, ShortCode::ModelPinyin), 1);
  EXPECT_EQ(conn_->Scalar("select pjmc_jm from Stock where id = :i", {{"i", id}}).toString(), "JYLQQ");
  EXPECT_EQ(conn_->Scalar("select cx_jm from Stock where id = :i", {{"i", id}}).toString(), "DZ");
}

INSTANTIATE_TEST_SUITE_P(Engines, StockEditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
