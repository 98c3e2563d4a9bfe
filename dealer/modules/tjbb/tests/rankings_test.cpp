// Sales rankings over the seeded bills on both engines: parts and customers in order with
// their sums and averages, and the parts ranking's print request.
#include <gtest/gtest.h>

#include "dealer/form_registry.h"
#include "dealer/tjbb/rankings.h"
#include "dealer/tjbb/rankings_form.h"
#include "tjbb_fixture.h"

namespace dealer::tjbb {
namespace {

class RankingsTest : public testing::SeededTest {
 protected:
  void TearDown() override {
    UnregisterForm("TForm_kc_dysz");
    SeededTest::TearDown();
  }
  std::unique_ptr<vcl::Query> Open(const ListStatement& s) {
    auto q = std::make_unique<vcl::Query>(Data().Conn);
    q->SetSQL(s.sql + " " + s.order).Bind(s.params).Open();
    return q;
  }
  static Decimal At(const vcl::Query& q, int row, const char* f) { return Decimal::FromVariant(q.Value(row, q.FieldIndex(f))); }
  static int RowOf(const vcl::Query& q, const char* code) {
    for (int i = 0; i < q.RecordCount(); ++i)
      if (q.Value(i, 0).toString() == code) return i;
    return -1;
  }
};

TEST_P(RankingsTest, PartsByQuantityWithAveragesAndProfit) {
  const auto all = Open(PartsRankingSearch({}, BillPrefixes{}));
  // 刹车片: the dummy line of XS1101 and the transfer, 2 in all, first; 机油滤清器: 2 sold and 1
  // returned (the open sale left out); 洗车液: 1 on the beauty bill.
  ASSERT_EQ(all->RecordCount(), 3);
  EXPECT_EQ(all->Value(0, 0).toString(), "SC-1");
  const int jl = RowOf(*all, "JL-1");
  ASSERT_GE(jl, 0);
  EXPECT_EQ(At(*all, jl, "xssl"), Decimal(1));
  EXPECT_EQ(At(*all, jl, "xsje"), Decimal(31));                  // 51 - 20
  EXPECT_EQ(At(*all, jl, "jhje"), Decimal::ParseOr0("12.5"));    // 24.5 - 12
  EXPECT_EQ(At(*all, jl, "xsdj"), Decimal(31));                  // 31 / 1
  EXPECT_EQ(At(*all, jl, "kddj"), Decimal::ParseOr0("18.5"));
  EXPECT_EQ(At(*all, 0, "jhdj"), Decimal(20));                   // (0 + 40) / 2
  // The period is the bill's date.
  EXPECT_EQ(Open(PartsRankingSearch({.from = "2011-01-05"}, BillPrefixes{}))->RecordCount(), 2);  // XS1101's lines
  // A part sold and returned in equal numbers is left out.
  Data().Conn.Exec("update SalesList set xssl = -1 where car_code = 'XT1101'");
  Data().Conn.Exec("update SalesList set xssl = 1 where car_code = 'XS1101' and pjbm = 'JL-1'");
  EXPECT_EQ(RowOf(*Open(PartsRankingSearch({}, BillPrefixes{})), "JL-1"), -1);
  PartsRankingFilter byName;
  byName.pjmc = "XCY";
  EXPECT_EQ(Open(PartsRankingSearch(byName, BillPrefixes{}))->RecordCount(), 1);
  byName.pjmc = "%";
  EXPECT_EQ(Open(PartsRankingSearch(byName, BillPrefixes{}))->RecordCount(), 0);
}

TEST_P(RankingsTest, CustomersBySalesAmount) {
  const auto qp = Open(CustomerRankingSearch("", "2011-01-31", BillPrefixes{}));
  const vcl::Query& q = *qp;
  // 城东汽修厂 100 (the urgent sale XJ1101 and the open sale left out), 赵女士 80, 王先生 -20.
  ASSERT_EQ(q.RecordCount(), 3);
  EXPECT_EQ(q.Value(0, 0).toString(), "城东汽修厂");
  EXPECT_EQ(At(q, 0, "C_xsje"), Decimal(100));
  EXPECT_EQ(q.Value(2, 0).toString(), "王先生");
  EXPECT_EQ(At(q, 2, "C_jhje"), Decimal(-12));
}

TEST_P(RankingsTest, PartsPrintFollowsTheRankingOrder) {
  QMap<QString, QString> printed;
  RegisterForm("TForm_kc_dysz", [&printed](const OpenRequest& r) { printed = r.extra; });
  TForm_tjbb_ckpjphb f;
  f.FormShow();
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq1.tick->setChecked(true);
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.rq2.tick->setChecked(true);
  f.Btn_tjClick();
  ASSERT_EQ(f.Query_ph.RecordCount(), 3);
  f.Btn_dyClick();
  EXPECT_TRUE(printed.value("PrintSql").endsWith("order by xssl desc"));
  EXPECT_EQ(printed.value("PrintTotalText"), "利润合计:147.50 (元)");  // 18.5 + 49 + 80
  EXPECT_EQ(printed.value("PrintPeriodText"), "时间从:2011.01.01  至:2011.01.31");
}

INSTANTIATE_TEST_SUITE_P(Engines, RankingsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
