// The instant stock on both engines: items totalled over their warehouses by the matching
// rule's columns, the warehouse breakdown following the current item, and a crafted rule.
#include <gtest/gtest.h>

#include "dealer/tjbb/instant_stock.h"
#include "dealer/tjbb/instant_stock_form.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::tjbb {
namespace {

class InstantStockTest : public dealer::testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // 机油滤清器 in two warehouses, the same code from another origin, and a brake pad.
    Data().Conn.Exec(
        "insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, dw, ck, rksl, jhdj) values "
        "('JL-1', '机油滤清器', 'JYLQQ', '轿车', '原厂', '个', '总仓库', 10, 12), "
        "('JL-1', '机油滤清器', 'JYLQQ', '轿车', '原厂', '个', '分仓库', 4, 12.5), "
        "('JL-1', '机油滤清器', 'JYLQQ', '轿车', '副厂', '个', '总仓库', 3, 8), "
        "('SC-1', '刹车片', 'SCP', '轿车', '原厂', '副', '总仓库', 5, 150)");
  }
  const QString kRule = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
};

TEST_P(InstantStockTest, ItemsSumTheirWarehousesAndBreakDown) {
  MutableParams().cs_rkppbz = kRule;
  TForm_boss_jskc f;
  f.FormShow();
  EXPECT_EQ(f.ItemColumns, (QStringList{"pjbm", "pjmc", "cx", "cd"}));
  f.pjmc->setText("JYL");  // the initials find the item
  f.Btn_searchClick();
  ASSERT_EQ(f.Query_kc.RecordCount(), 2);  // two origins: two items
  int yc = -1;
  for (int i = 0; i < 2; ++i)
    if (f.Query_kc.Value(i, f.Query_kc.FieldIndex("cd")).toString() == "原厂") yc = i;
  ASSERT_GE(yc, 0);
  EXPECT_EQ(Decimal::FromVariant(f.Query_kc.Value(yc, f.Query_kc.FieldIndex("rksl"))), Decimal(14));
  EXPECT_EQ(Decimal::FromVariant(f.Query_kc.Value(yc, f.Query_kc.FieldIndex("jhje"))), Decimal(170));  // 120 + 50
  f.Query_kc.MoveTo(yc);
  f.car_ck_fresh();
  ASSERT_EQ(f.Query_ck.RecordCount(), 2);
  EXPECT_EQ(f.Query_ck.Value(0, 0).toString(), "分仓库");
  EXPECT_EQ(Decimal::FromVariant(f.Query_ck.Value(0, 1)), Decimal(4));
}

TEST_P(InstantStockTest, RuleIsReadAsColumnsNeverAsSql) {
  // A crafted rule names the code only; what else it holds never reaches a statement.
  const QStringList cols = StockItemColumns("a.pjbm=b.pjbm; drop table Stock; --");
  EXPECT_EQ(cols, QStringList{"pjbm"});
  vcl::Query q(Data().Conn);
  const ListStatement s = InstantStockSearch({}, cols);
  q.SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
  ASSERT_EQ(q.RecordCount(), 2);  // JL-1 over both origins and warehouses, and SC-1
  EXPECT_EQ(Decimal::FromVariant(q.Value(0, q.FieldIndex("rksl"))), Decimal(17));
  EXPECT_EQ(Data().Conn.Scalar("select count(*) from Stock").toInt(), 4);
  InstantStockFilter quote;
  quote.pjbm = "' or '1'='1";
  const ListStatement none = InstantStockSearch(quote, cols);
  q.SetSQL(none.sql).Bind(none.params).Open();
  EXPECT_EQ(q.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, InstantStockTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
