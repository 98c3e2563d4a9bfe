/*
 * Checks two kinds of correction, SaveStockEdit on a stock row and SaveReceivingLine on a line of
 * a receiving bill, with the tax sums of LineTaxOf tested on their own. A stock edit is loaded,
 * altered and saved under an EditMode that decides which columns are taken over; the tests then
 * count matching rows in Stock, the tables that repeat the part's key, and Stock_log. A line edit
 * is saved with a bill type, stock rules and a callback giving the head values, and the tests read
 * back line, head and stock to see that they still agree.
 */
#include <gtest/gtest.h>

#include "dealer/rk/stock_part_edit.h"
#include "rk_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

using testing::Part;

const LogStamp kStamp{"张三", "2026-01-05 10:00:00"};
Decimal D(const char* t) { return Decimal::ParseOr0(QString(t)); }

class StockPartEditTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    // kPart names just two texts; the defaults of Part supply 轿车, 原厂 and 总仓库, which the conditions
    // below rely on.
    row_ = AddStock(kPart, 10, 5, 8);
    // The same pjbm, pjmc, cx and cd in a second warehouse: a rename has to reach this row too,
    // and moving the first row to 二仓库 has to collide with it.
    other_ = AddStock({"F-100", "机油滤清器", "轿车", "原厂", "二仓库"}, 4, 6, 9);
    // One row with the old key per table, so a count of 1 under the new key shows that the rename
    // arrived there.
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
  // Starting from the loaded values means that fields not touched below, such as cd and ck, are
  // saved back as they are.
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
  // SetUp never filled the _dy columns, so these values must come from the save.
  EXPECT_EQ(Where("SalesList", "pjbm_dy = 'F-101' and cx_dy = '大众'"), 1);
  // DZ was not typed into v: the save derives cx_jm from the new cx 大众.
  EXPECT_EQ(Where("Stock", renamed + " and cx_jm = 'DZ'"), 2);  // this row and the other warehouse's
  // The other warehouse's row keeps its own quantity and prices.
  EXPECT_EQ(Where("Stock", "ck = '二仓库' and rksl = 4 and jhdj = 6 and lsdj = 9"), 1);
  EXPECT_EQ(Where("Stock", "ck = '总仓库' and rksl = 12 and jhdj = 5.5 and hw = 'A-01' and zdzl = '0.9' and "
                           "sel_kc = '1' and sel_bdz = '1' and sel_zdzl = '1'"),
            1);
  // The marked copy must be taken before the update and the other after it, or both would show the
  // same values instead of 10 and 12.
  EXPECT_EQ(Where("Stock_log", "cz_yjl = '√' and pjbm = 'F-100' and rksl = 10"), 1);
  EXPECT_EQ(Where("Stock_log", "cz_yjl is null and pjbm = 'F-101' and rksl = 12 and cz_name = '张三'"), 1);
}

TEST_P(StockPartEditTest, NarrowModesChangeOnlyTheirColumns) {
  StockEditValues v = LoadStockEditValues(*conn_, row_);
  // v carries new values for many columns at once, and each save takes over just those of its
  // mode, so this text must not reach the table.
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
  // Checked before the Model save: quantity, prices and bin belong to one stock row, whereas cx is
  // part of the key that the other tables repeat.
  EXPECT_EQ(Where("SalesList", "cx = '轿车'"), 1);

  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Model, v, kStamp), EditOutcome::Saved);
  // Two rows, because the second warehouse stocks the same part and follows the new model.
  EXPECT_EQ(Where("Stock", "cx = '货车' and cx_jm = 'HC' and pjbm = 'F-100'"), 2);
  EXPECT_EQ(Where("RepairSalesList", "cx = '货车' and cx_dy = '货车'"), 1);
  ASSERT_EQ(SaveStockEdit(*conn_, row_, EditMode::Origin, v, kStamp), EditOutcome::Saved);
  EXPECT_EQ(Where("Attributes", "cx = '货车' and cd = '副厂' and pjbm = 'F-100'"), 1);
  EXPECT_EQ(Where("StorageList", "cd = '副厂'"), 1);
  // Five saves make 10 copies; the second warehouse's row, changed along by Model and Origin, adds
  // none.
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
  // The order matters: the four refused cases need the row still at F-100 with 10, and the one
  // that is saved renames it, so it comes last. The third case would move the row to 二仓库 under a
  // new code while F-100 is already stocked there.
  for (const Case& c : {Case{"another part in this warehouse", "G-300", "空滤", "总仓库", EditOutcome::SameInWarehouse},
                        Case{"the same part in the target warehouse", "F-100", "机油滤清器", "二仓库", EditOutcome::SameInWarehouse},
                        Case{"the old part is stocked in the target", "F-150", "机油滤清器", "二仓库",
                             EditOutcome::OldPartInWarehouse},
                        Case{"a rename onto a part stocked elsewhere", "G-200", "汽滤", "总仓库", EditOutcome::KeyTaken},
                        Case{"quotes in texts are plain", "F-100'", "机油'滤清器", "总仓库", EditOutcome::Saved}}) {
    // A fresh copy per case keeps one case's texts out of the next.
    StockEditValues w = v;
    w.part.pjbm = c.pjbm, w.part.pjmc = c.pjmc, w.ck = c.ck;
    // A quantity no row has, so finding it in Stock after a refusal would betray a partial write.
    w.rksl = D("99");
    const int logs = Logs();
    EXPECT_EQ(SaveStockEdit(*conn_, row_, EditMode::All, w, kStamp), c.outcome) << c.what;
    if (c.outcome == EditOutcome::Saved) {
      // A doubled quote is how SQL writes one quote, so the stored code is F-100 followed by a
      // single quote.
      EXPECT_EQ(Where("SalesList", "pjbm = 'F-100''' and pjmc = '机油''滤清器'"), 1);
      continue;
    }
    EXPECT_FALSE(EditOutcomeMessage(c.outcome).isEmpty());
    EXPECT_EQ(Logs(), logs) << c.what;
    EXPECT_EQ(Where("Stock", "pjbm = 'F-100' and rksl = 10"), 1) << c.what;
    EXPECT_EQ(Where("SalesList", "pjbm = 'F-100'"), 1) << c.what;
    EXPECT_EQ(Where("Stock", "rksl = 99"), 0) << c.what;
  }
  // The two other parts are still there under their own ids, neither merged nor removed.
  EXPECT_EQ(Where("Stock", "id in (" + QString::number(elsewhere) + "," + QString::number(sameWarehouse) + ")"), 2);
  EXPECT_EQ(SaveStockEdit(*conn_, 999999, EditMode::All, v, kStamp), EditOutcome::NotFound);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPartEditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk

namespace dealer::rk {
namespace {

TEST(LineTaxTest, VatInvoiceIncludesTheTaxOtherInvoicesAddIt) {
  // The price already contains the tax: 113 / 1.13 = 100, times 2 is 200, and 226 - 200 leaves 26
  // of tax.
  const LineTax vat = LineTaxOf(D("113"), D("2"), D("13"), "增值税发票");
  EXPECT_EQ(vat.C_bhsj_jh, D("100"));
  EXPECT_EQ(vat.C_bhse_jh, D("200"));
  EXPECT_EQ(vat.C_se_jh, D("26"));
  // Here the rate is taken off the price: 100 less 6 percent is 94, times 3 is 282, and 300 - 282
  // leaves 18 of tax.
  const LineTax plain = LineTaxOf(D("100"), D("3"), D("6"), "普通发票");
  EXPECT_EQ(plain.C_bhsj_jh, D("94"));
  EXPECT_EQ(plain.C_bhse_jh, D("282"));
  EXPECT_EQ(plain.C_se_jh, D("18"));
  // At rate 0 nothing is split off: 3 times 3.33 stays 9.99.
  const LineTax none = LineTaxOf(D("3.33"), D("3"), D("0"), "增值税发票");
  EXPECT_EQ(none.C_bhse_jh, D("9.99"));
  EXPECT_EQ(none.C_se_jh, D("0"));
}

class ReceivingLineEditTest : public testing::ReceivingTest {
 protected:
  // The line editor's boxes for the part F-100 in the main warehouse.
  static StockEditValues LineValues(const char* cost, const char* qty) {
    // Key and warehouse match the rows the tests create, so an edit differs from the stored line
    // in cost and quantity alone.
    StockEditValues v;
    v.part.pjbm = "F-100", v.part.pjmc = "机油滤清器", v.part.cx = "轿车", v.part.cd = "原厂";
    v.part.jhdj = D(cost);
    v.rksl = D(qty);
    v.ck = "总仓库";
    return v;
  }
};

TEST_P(ReceivingLineEditTest, CompletedLineMovesStockByTheDifferenceAndKeepsLaterPayments) {
  const Part part{"F-100", "机油滤清器"};
  const qlonglong stock = AddStock(part, 10, 5);
  Reserve("RK-1");
  const qlonglong line = AddLine("RK-1", part, 5, 5);
  // The rate behind the sums below: 5.65 / 1.13 = 5, times 8 is 40, and 45.2 - 40 = 5.2.
  conn_->Exec("update StorageList set C_sl = 13 where id = :i", {{"i", line}});
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  ASSERT_EQ(Complete("RK-1", BillType::Receipt, rules, 10).stockRowsRaised, 1);
  EXPECT_EQ(Qty(stock), 15);
  // A later payment of 5 against the bill.
  conn_->Exec("update Storage set C_ysje = C_ysje + 5, C_qk = C_qk - 5 where car_code = 'RK-1'");

  StockEditValues v = LineValues("5.65", "8");
  HeadValues h;
  h.rkrq = "2026-01-05";
  h.gys = "华北配件";
  h.fpzl = "增值税发票";
  h.C_yfje = D("45.2");
  h.C_sfje = D("10");
  // Stock moves by the new quantity less rksl_old: 8 - 5 lifts 15 to 18. The save then sets
  // rksl_old to 8, so the second round moves 8 - 8 = 0.
  for (int round = 0; round < 2; ++round) {  // saving again without a change moves nothing
    ASSERT_TRUE(SaveReceivingLine(*conn_, line, v, BillType::Receipt, rules, h.fpzl, [&] { return h; }, actor_));
    EXPECT_EQ(Qty(stock), 18);
    EXPECT_EQ(Num("select rksl_old from StorageList where id = :c", line), 8);
    EXPECT_EQ(Num("select C_bhse_jh from StorageList where id = :c", line), 40);
    EXPECT_EQ(Num("select C_se_jh from StorageList where id = :c", line), 5.2);
    // The head's 10 plus the later 5 make 15, and 45.2 - 15 leaves 30.2. Writing the head's 10 as
    // it stands would lose the later payment.
    EXPECT_EQ(Num("select C_ysje from Storage where car_code = :c", "RK-1"), 15);
    EXPECT_EQ(Num("select C_qk from Storage where car_code = :c", "RK-1"), 30.2);
  }
  EXPECT_FALSE(SaveReceivingLine(*conn_, line + 99, v, BillType::Receipt, rules, h.fpzl, [&] { return h; }, actor_));
}

TEST_P(ReceivingLineEditTest, HeldLinesAndOrdersChangeOnlyTheLine) {
  const Part part{"F-100", "机油滤清器"};
  const qlonglong stock = AddStock(part, 10, 5);
  Reserve("RK-2");
  const qlonglong line = AddLine("RK-2", part, 5, 5);
  StockEditValues v = LineValues("5", "9");
  // The bill is reserved but not completed, so the stock stays at 10. The head callback is empty,
  // so this path has to manage without calling it.
  ASSERT_TRUE(SaveReceivingLine(*conn_, line, v, BillType::Receipt, {}, {}, {}, actor_));
  EXPECT_EQ(Qty(stock), 10);
  EXPECT_EQ(Num("select rksl from StorageList where id = :c", line), 9);
  EXPECT_EQ(Count("select count(*) from Storage where car_code = 'RK-2' and car_bs = '0'"), 1);
  // With 9 in rksl_old the step to 20 would be a difference of 11; the bill type Order is what
  // must keep it out of stock.
  conn_->Exec("update StorageList set car_bs = '2', rksl_old = 9 where id = :i", {{"i", line}});
  v.rksl = D("20");
  ASSERT_TRUE(SaveReceivingLine(*conn_, line, v, BillType::Order, {}, {}, {}, actor_));
  EXPECT_EQ(Qty(stock), 10);
}

// A completed line of 5 (stock 15 = 10 + 5) corrected to 8 and to 2 by two stations at
// once: both saves go through (SQLite's second one waits for the first) and the stock
// row follows whichever came last.
TEST_P(ReceivingLineEditTest, TwoStationsCorrectingOneLineKeepTheStockInStep) {
  const Part part{"F-100", "机油滤清器"};
  const qlonglong stock = AddStock(part, 10, 5);
  Reserve("RK-1");
  const qlonglong line = AddLine("RK-1", part, 5, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  Complete("RK-1", BillType::Receipt, rules);
  ASSERT_EQ(Qty(stock), 15);
  HeadValues h;
  h.rkrq = "2026-01-05";
  h.gys = "华北配件";
  // Later rounds start from the 8 or 2 the last one left, so differences of 0, 6 and -6 occur
  // beside the 3 and -3 from the first 5.
  for (int round = 0; round < 3; ++round) {
    // Each station saves through its own connection. A false result is turned into an exception so
    // that it shows up among the failures.
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (!SaveReceivingLine(own, line, LineValues("5", s ? "2" : "8"), BillType::Receipt, rules, h.fpzl,
                             [&] { return h; }, actor_))
        throw std::runtime_error("the line was not found");
    });
    // One text per station, empty if its save went through.
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    const double held = Num("select rksl from StorageList where id = :c", line);
    EXPECT_TRUE(held == 8 || held == 2) << held;
    EXPECT_EQ(Num("select rksl_old from StorageList where id = :c", line), held);
    // Had both saves read the same rksl_old of 5, the stock would get 15 + 3 - 3 = 15 while the
    // line holds 8 or 2. It agrees only if the later save starts from what the earlier one left.
    EXPECT_EQ(Qty(stock), 10 + held) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReceivingLineEditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
