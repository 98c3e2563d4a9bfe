#include <gtest/gtest.h>

#include "dealer/rk/stock_part_edit.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

using testing::Part;

const LogStamp kStamp{"张三", "2026-01-05 10:00:00"};
Decimal D(const char* t) { return Decimal::ParseOr0(QString(t)); }

class StockPartEditTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    row_ = AddStock(kPart, 10, 5, 8);
    other_ = AddStock({"F-100", "机油滤清器", "轿车", "原厂", "二仓库"}, 4, 6, 9);
    conn_->Exec("insert into Attributes (pjbm, pjmc, cx, cd) values ('F-100', '机油滤清器', '轿车', '原厂')");
    for (const char* t : {"StorageList", "SalesList", "RepairSalesList"})
      conn_->Exec("insert into " + QString(t) + " (car_code, pjbm, pjmc, cx, cd) values "
                  "('X1', 'F-100', '机油滤清器', '轿车', '原厂')");
  }
  QString Text(const QString& sql) { return conn_->Scalar(sql, {{"i", row_}}).toString(); }
  int Where(const QString& table, const QString& cond) {
    return Count("select count(*) from " + table + " where " + cond);
  }
  int Logs() { return Count("select count(*) from Stock_log"); }

  const Part kPart{"F-100", "机油滤清器"};
  qlonglong row_ = 0, other_ = 0;
};

TEST_P(StockPartEditTest, RenameInModeAllReachesEveryTableWithBothLogRows) {
  StockEditValues v = LoadStockEditValues(*conn_, row_);
  v.part.pjbm = "F-101";
  v.part.pjmc = "机滤";
  v.part.pjmc_jm = "JL";
  v.part.cx = "大众";
  v.part.jhdj = D("5.5");
  v.rksl = D("12");
  v.hw = "A-01";
  v.sel_kc = "1", v.sel_bdz = "1", v.sel_zdzl = "1", v.zdzl = "0.9";
  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::All, v, kStamp), EditOutcome::Saved);

  const QString renamed = "pjbm = 'F-101' and pjmc = '机滤' and cx = '大众' and cd = '原厂'";
  for (const char* t : {"Attributes", "StorageList", "SalesList", "RepairSalesList"})
    EXPECT_EQ(Where(t, renamed), 1) << t;
  EXPECT_EQ(Where("SalesList", "pjbm_dy = 'F-101' and cx_dy = '大众'"), 1);
  EXPECT_EQ(Where("Stock", renamed + " and cx_jm = 'DZ'"), 2);  // this row and the other warehouse's
  // The other warehouse's row keeps its own quantity and prices.
  EXPECT_EQ(Where("Stock", "ck = '二仓库' and rksl = 4 and jhdj = 6 and lsdj = 9"), 1);
  EXPECT_EQ(Where("Stock", "ck = '总仓库' and rksl = 12 and jhdj = 5.5 and hw = 'A-01' and zdzl = '0.9' and "
                           "sel_kc = '1' and sel_bdz = '1' and sel_zdzl = '1'"),
            1);
  EXPECT_EQ(Where("Stock_log", "cz_yjl = '√' and pjbm = 'F-100' and rksl = 10"), 1);
  EXPECT_EQ(Where("Stock_log", "cz_yjl is null and pjbm = 'F-101' and rksl = 12 and cz_name = '张三'"), 1);
}

TEST_P(StockPartEditTest, NarrowModesChangeOnlyTheirColumns) {
  StockEditValues v = LoadStockEditValues(*conn_, row_);
  v.part.pjbm = "IGNORED";
  v.rksl = D("7");
  v.part.lsdj = D("11.25");
  v.part.cx = "货车";
  v.part.cd = "副厂";
  v.hw = "B-02";

  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Quantity, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Stock", "pjbm = 'F-100' and rksl = 7 and lsdj = 8 and cx = '轿车' and hw = ''"), 1);
  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Prices, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Stock", "pjbm = 'F-100' and lsdj = 11.25 and cx = '轿车'"), 1);
  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Bin, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Stock", "hw = 'B-02'"), 1);
  EXPECT_EQ(Where("SalesList", "cx = '轿车'"), 1);

  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Model, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Stock", "cx = '货车' and cx_jm = 'HC' and pjbm = 'F-100'"), 2);
  EXPECT_EQ(Where("RepairSalesList", "cx = '货车' and cx_dy = '货车'"), 1);
  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Origin, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Attributes", "cx = '货车' and cd = '副厂' and pjbm = 'F-100'"), 1);
  EXPECT_EQ(Where("StorageList", "cd = '副厂'"), 1);
  EXPECT_EQ(Logs(), 10);  // a before and an after copy per save
}

TEST_P(StockPartEditTest, RefusedSavesWriteNothing) {
  const qlonglong elsewhere = AddStock({"G-200", "汽滤", "轿车", "原厂", "三仓库"}, 1, 1);
  const qlonglong sameWarehouse = AddStock({"G-300", "空滤"}, 1, 1);
  StockEditValues v = LoadStockEditValues(*conn_, row_);
  struct Case {
    const char* what;
    QString pjbm, pjmc, ck;
    EditOutcome outcome;
  };
  for (const Case& c : {Case{"another part in this warehouse", "G-300", "空滤", "总仓库", EditOutcome::SameInWarehouse},
                        Case{"the same part in the target warehouse", "F-100", "机油滤清器", "二仓库", EditOutcome::SameInWarehouse},
                        Case{"the old part is stocked in the target", "F-150", "机油滤清器", "二仓库",
                             EditOutcome::OldPartInWarehouse},
                        Case{"a rename onto a part stocked elsewhere", "G-200", "汽滤", "总仓库", EditOutcome::KeyTaken},
                        Case{"quotes in texts are plain", "F-100'", "机油'滤清器", "总仓库", EditOutcome::Saved}}) {
    StockEditValues w = v;
    w.part.pjbm = c.pjbm, w.part.pjmc = c.pjmc, w.ck = c.ck;
    w.rksl = D("99");
    const int logs = Logs();
    EXPECT_EQ(SaveStockEdit(*conn_, row_, EditMode::All, w, kStamp), c.outcome) << c.what;
    if (c.outcome == EditOutcome::Saved) {
      EXPECT_EQ(Where("SalesList", "pjbm = 'F-100''' and pjmc = '机油''滤清器'"), 1);
      continue;
    }
    EXPECT_FALSE(EditOutcomeMessage(c.outcome).isEmpty());
    EXPECT_EQ(Logs(), logs) << c.what;
    EXPECT_EQ(Where("Stock", "pjbm = 'F-100' and rksl = 10"), 1) << c.what;
    EXPECT_EQ(Where("SalesList", "pjbm = 'F-100'"), 1) << c.what;
    EXPECT_EQ(Where("Stock", "rksl = 99"), 0) << c.what;
  }
  EXPECT_EQ(Where("Stock", "id in (" + QString::number(elsewhere) + "," + QString::number(sameWarehouse) + ")"), 2);
  EXPECT_EQ(SaveStockEdit(*conn_, 999999, EditMode::All, v, kStamp), EditOutcome::NotFound);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPartEditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
