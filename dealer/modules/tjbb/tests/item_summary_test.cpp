// The beauty service-item summary on both engines: the grid's rows per item and type over
// seeded bills (types without lines written over, as the report does), the closing totals,
// exactly the checked items (commas in names included) and the window.
#include <gtest/gtest.h>

#include "dealer/tjbb/item_summary.h"
#include "dealer/tjbb/item_summary_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

// The tests' expected amounts, counts and row totals come from these bills, so a row added here
// shifts several of them. All time, for example, non-card money is 30 + 80 = 110: LS1103's 99
// stays out because that bill is open.
class ItemSummaryTest : public testing::SeededTest {
 protected:
  void SetUp() override {
    SeededTest::SetUp();
    // Must run before the inserts below, whose LS1101 lines belong to a bill this call seeds.
    SeedBeautyMoney();
    vcl::Connection& c = Data().Conn;
    // X3's name contains a comma and the names of X1 and X4, so splitting or partly matching a
    // name would pick the wrong items. X4 is marked deleted.
    c.Exec("insert into ServiceItems (up_dm, xmmc, Del) values ('X1', '洗车', '0'), ('X2', '精洗', '0'), "
           "('X3', '洗车,打蜡', '0'), ('X4', '打蜡', '1')");
    // LS1101 (seeded, 2011-01-07, checked out); LS1103 the same day, open; LS1104 the 8th.
    c.Exec("insert into Sales (car_code, car_bs, xsrq, khmc, sel_jk) values "
           "('LS1103', '0', '2011-01-07', '赵女士', '0'), ('LS1104', '2', '2011-01-08', '赵女士', '1')");
    // With sel_bk '1' a line is reported as a counted card sold, here 500 for 10 washes; with '0'
    // it is a sale without a card.
    c.Exec("insert into SalesServiceItem (car_code, updm_khid, updm_xmid, sel_bk, xsje, xssl, gzr, oper_name, "
           "oper_time) values "
           "('LS1101', 'Z1', 'X1', '0', 30, 1, '王五', 'admin', '2011-01-07 10:00:00'), "
           "('LS1101', 'Z1', 'X2', '1', 500, 10, '王五', 'admin', '2011-01-07 10:01:00'), "
           "('LS1103', 'Z1', 'X1', '0', 99, 1, '王五', 'admin', '2011-01-07 11:00:00'), "
           "('LS1104', 'Z1', 'X3', '0', 80, 1, '钱七', 'admin', '2011-01-08 09:00:00')");
    // These 2 uses are the only source of the 扣减次数 count; they add no money.
    c.Exec("insert into SalesServiceCustomer (car_code, updm_khid, updm_xmid, xssl, gzr, oper_name) values "
           "('LS1104', 'Z1', 'X1', 2, '赵六', 'admin')");
  }
};

TEST_P(ItemSummaryTest, OneDayOfEveryItem) {
  // An empty item list means every item, and a start without an end means that single day, which
  // leaves out LS1104 of the 8th.
  const QVector<QStringList> g = BuildItemSummary(Data().Conn, {}, "2011-01-07", "");
  // Stops the test on a short grid, since the loop below indexes g by the expected rows. The 14
  // are 1 title row, 3 + 1 + 3 item rows, 5 closing rows and an empty one.
  ASSERT_EQ(g.size(), 14);
  // Items are numbered in the order X1, X3, X2, not by code. The 合计 amount is 500 + 30, while its
  // count repeats the card uses alone, here 0, and not the 10 and 1 sold.
  const QVector<QStringList> expected = {
      {"", "项目名称", "消费类型", "车牌号码", "卡号", "金额", "次数", "经手人", "操作员", "操作时间"},
      {"1", "洗车", "", "", "", "", "", "", "", ""},
      {"", "", "非卡消费", "", "", "30", "1", "", "", ""},
      {"", "", "", "赵女士", "", "30", "1", "王五", "admin", "2011-01-07 10:00:00"},
      // An item sold in none of the three ways keeps its numbered row only.
      {"2", "洗车,打蜡", "", "", "", "", "", "", "", ""},
      {"3", "精洗", "", "", "", "", "", "", "", ""},
      {"", "", "办次数卡", "", "", "500", "10", "", "", ""},
      {"", "", "", "赵女士", "001", "500", "10", "王五", "admin", "2011-01-07 10:01:00"},
      {"", "小计", "", "", "", "", "", "", "", ""},
      {"", "", "办次数卡", "", "", "500", "", "", "", ""},
      {"", "", "非卡消费", "", "", "30", "", "", "", ""},
      {"", "", "扣减次数", "", "", "", "0", "", "", ""},
      {"", "合计", "", "", "", "530", "0", "", "", ""},
      {"", "", "", "", "", "", "", "", "", ""},
  };
  for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(g[r], expected[r]) << "row " << r;
}

// A counted card on a bill not checked out (held, or reopened after its checkout, which
// takes its cards back) is no card sold.
TEST_P(ItemSummaryTest, CardsOfBillsNotCheckedOutAreNotSold) {
  vcl::Connection& c = Data().Conn;
  c.Exec("insert into Sales (car_code, car_bs, xsrq, khmc, sel_jk) values "
         "('LS1105', '0', '2011-01-07', '赵女士', '0'), ('LS1106', '1', '2011-01-07', '赵女士', '0')");
  c.Exec("insert into SalesServiceItem (car_code, updm_khid, updm_xmid, sel_bk, xsje, xssl, gzr, oper_name) values "
         "('LS1105', 'Z1', 'X2', '1', 300, 5, '王五', 'admin'), ('LS1106', 'Z1', 'X2', '1', 200, 4, '王五', 'admin')");
  const QVector<QStringList> g = BuildItemSummary(c, {"精洗"}, "2011-01-07", "");
  // The grid ends in five closing rows and an empty one, so this is the index of 小计; for 14 rows
  // it is 8.
  const int closing = g.size() - 6;
  EXPECT_EQ(g[closing + 1][2], "办次数卡");
  EXPECT_EQ(g[closing + 1][5], "500");  // LS1101's card alone
  int lines = 0;
  // Only detail lines fill column 3 with a customer, so this counts the bills listed under the
  // item.
  for (const QStringList& r : g) lines += r[3] == "赵女士" ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

TEST_P(ItemSummaryTest, CheckedItemsAndPeriods) {
  struct Case {
    const char* what;
    QStringList items;
    const char *from, *to;
    int itemRows;
    // Expected closing figures: a is the amount of cards sold, b the amount without a card, c the
    // number of card uses.
    const char *a, *b, *c;
  } cases[] = {
      {"all time", {}, "", "", 3, "500", "110", "2"},
      {"one item", {"洗车"}, "", "", 1, "0", "30", "2"},
      {"a name holding a comma is taken alone", {"洗车,打蜡"}, "", "", 1, "0", "80", "0"},
      {"two items", {"精洗", "洗车,打蜡"}, "", "", 2, "500", "80", "0"},
      {"a deleted item is never listed", {"打蜡"}, "", "", 0, "", "", ""},
      {"a quoted name matches nothing", {"洗车' or '1'='1"}, "", "", 0, "", "", ""},
      {"a reversed period has no lines", {}, "2011-01-31", "2011-01-01", 3, "0", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QVector<QStringList> g = BuildItemSummary(Data().Conn, c.items, c.from, c.to);
    int items = 0;
    // Only an item's own row has a number in column 0; the title row leaves that cell empty.
    for (const QStringList& r : g) items += r[0].isEmpty() ? 0 : 1;
    EXPECT_EQ(items, c.itemRows);
    if (c.itemRows == 0) {
      EXPECT_EQ(g.size(), 2);  // the titles and one empty row
      // Without items there are no closing rows, and size minus 6 would give a negative index.
      continue;
    }
    const int closing = g.size() - 6;
    EXPECT_EQ(g[closing][1], "小计");
    EXPECT_EQ(g[closing + 1][5], c.a);
    EXPECT_EQ(g[closing + 2][5], c.b);
    EXPECT_EQ(g[closing + 3][6], c.c);
  }
}

TEST_P(ItemSummaryTest, WindowListsItemsAndQueriesTheCheckedOnes) {
  TForm_yybb_xjlsz_mx f;
  f.FormShow();
  // The three items not marked deleted; 打蜡 is not offered.
  EXPECT_EQ(f.branch->count(), 3);
  EXPECT_TRUE(f.rq1.tick->isChecked());
  EXPECT_FALSE(f.rq2.tick->isChecked());
  f.rq1.tick->setChecked(false);
  f.branch->SetCheckedIndexes({f.branch->findText("洗车,打蜡")});
  EXPECT_EQ(f.CheckedItems(), QStringList{"洗车,打蜡"});
  f.Btn_searchClick();
  // Guards the cell pointers read below. The titles become the header, so table row 0 is the first
  // item's row.
  ASSERT_GT(f.Grid_xs_tj->rowCount(), 2);
  EXPECT_EQ(f.Grid_xs_tj->item(0, 1)->text(), "洗车,打蜡");
  EXPECT_TRUE(f.Grid_xs_tj->item(0, 1)->font().bold());
  EXPECT_EQ(f.Grid_xs_tj->horizontalHeaderItem(5)->text(), "金额");
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemSummaryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
