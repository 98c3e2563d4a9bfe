/*
 * Checks which stock rows each panel filter lists. BuildStockSearch turns a StockFilter into SQL
 * with bound values; the fixture appends an order, runs it and compares the ids with five rows
 * picked to differ in what the filters look at. Shortage and overstock have statements of their
 * own that take no filter. Running on both engines shows that case, wildcards and number
 * comparisons come out alike.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dealer/rk/stock_search.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

class StockSearchTest : public testing::ReceivingTest {
 protected:
  // Five rows: ids rise in insertion order.
  void SetUp() override {
    ReceivingTest::SetUp();
    // ABC is the model initials here and the name of the next row, so one word shows whether a
    // filter looks at the name or at the model.
    filter_ = Add({"F-100", "机油滤清器"}, 10, "JYLQQ", "ABC");
    pad_ = Add({"B-200", "ABC"}, 0, "SCP", "");
    plug_ = Add({"S-300", "火花塞", "货车", "副厂", "二仓库"}, -2, "HHS", "");
    // Code and name hold %, _ and a quote, which would act as wildcards or end the text if they
    // were not taken literally.
    odd_ = Add({"50%_X", "百分之'五十"}, 3, "BFZWS", "");
    stopped_ = Add({"T-400", "轮胎"}, 60, "LT", "");
    conn_->Exec("update Stock set isstop = '√' where id = :i", {{"i", stopped_}});
    // Both 1 and 0 count as having a picture; the three rows left unset count as having none.
    conn_->Exec("update Stock set isbmp = 1 where id = :i", {{"i", filter_}});
    conn_->Exec("update Stock set isbmp = 0 where id = :i", {{"i", plug_}});
    // Its 3 pieces are enough under the default kcxx of 1 but short under 5.
    conn_->Exec("update Stock set kcxx = 5 where id = :i", {{"i", odd_}});
  }
  qlonglong Add(const testing::Part& p, double qty, const QString& jm, const QString& cxjm) {
    const qlonglong id = AddStock(p, qty, 2.5, 4);
    conn_->Exec("update Stock set pjmc_jm = :j, cx_jm = :c where id = :i", {{"j", jm}, {"c", cxjm}, {"i", id}});
    return id;
  }
  // Ids of the rows the statement lists, in the list's order.
  QList<qlonglong> Ids(const BoundStatement& s, const QString& order = SearchOrder()) {
    vcl::Query q(*conn_);
    q.SetSQL(s.sql + order).Bind(s.params).Open();
    QList<qlonglong> ids;
    for (; !q.Eof(); q.Next()) ids << q.FieldByName("id").AsLargeInt();
    return ids;
  }
  QList<qlonglong> Search(const StockFilter& f) { return Ids(BuildStockSearch(f)); }

  qlonglong filter_ = 0, pad_ = 0, plug_ = 0, odd_ = 0, stopped_ = 0;
};

TEST_P(StockSearchTest, EmptyPanelListsEveryRowNewestFirst) {
  EXPECT_EQ(Search({}), (QList<qlonglong>{stopped_, odd_, plug_, pad_, filter_}));
}

TEST_P(StockSearchTest, TextFilters) {
  struct Case {
    const char* what;
    StockFilter f;
    QList<qlonglong> ids;
  };
  auto exact = [](StockFilter f) { f.exact = true; return f; };
  // Initials are matched beside the text itself, so JYLQQ finds 机油滤清器. The blank in the last case
  // is not trimmed away to an empty filter: no code contains one, so nothing is listed.
  const QList<Case> cases = {
      {"exact name matches the name or its initials", exact({.pjmc = "ABC"}), {pad_}},
      {"exact name, initials", exact({.pjmc = "JYLQQ"}), {filter_}},
      {"fuzzy name contains", {.pjmc = "滤"}, {filter_}},
      {"fuzzy initials contain", {.pjmc = "LQ"}, {filter_}},
      {"model or its initials", exact({.cx = "ABC"}), {filter_}},
      {"warehouse", {.ck = "二"}, {plug_}},
      {"origin and model together", {.cx = "货车", .cd = "副厂"}, {plug_}},
      {"wildcards are plain text", {.pjbm = "50%"}, {odd_}},
      {"underscore is plain text", {.pjbm = "_"}, {odd_}},
      {"quotes are plain text", {.pjmc = "'"}, {odd_}},
      {"fuzzy matching ignores case", {.pjmc = "jylq"}, {filter_}},
      {"a blank is a value", {.pjbm = " "}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.f), c.ids) << c.what;
}

TEST_P(StockSearchTest, QuantityRangeClassAndFlags) {
  // Bounds include their own value: 3 keeps the row with exactly 3, and an upper bound of 0 keeps
  // the row with 0.
  EXPECT_EQ(Search({.sl1 = "3"}), (QList<qlonglong>{stopped_, odd_, filter_}));
  EXPECT_EQ(Search({.sl2 = "0"}), (QList<qlonglong>{plug_, pad_}));
  EXPECT_EQ(Search({.sl1 = "0", .sl2 = "10"}), (QList<qlonglong>{odd_, pad_, filter_}));
  // Signs and fractions are accepted in bounds; this range encloses the -2 of the spark plugs.
  EXPECT_EQ(Search({.sl1 = "-2.5", .sl2 = "-1.5"}), (QList<qlonglong>{plug_}));
  EXPECT_EQ(Search({.quantity = QuantityClass::Positive}), (QList<qlonglong>{stopped_, odd_, filter_}));
  EXPECT_EQ(Search({.quantity = QuantityClass::Zero}), (QList<qlonglong>{pad_}));
  EXPECT_EQ(Search({.quantity = QuantityClass::Negative}), (QList<qlonglong>{plug_}));
  EXPECT_EQ(Search({.isstop = "是"}), (QList<qlonglong>{stopped_}));
  // Rows whose isstop was never set must count as 否, or this list would lose them.
  EXPECT_EQ(Search({.isstop = "否"}), (QList<qlonglong>{odd_, plug_, pad_, filter_}));
  EXPECT_EQ(Search({.isbmp = "是"}), (QList<qlonglong>{plug_, filter_}));
  EXPECT_EQ(Search({.isbmp = "否"}), (QList<qlonglong>{stopped_, odd_, pad_}));
}

TEST_P(StockSearchTest, ListedColumnsMarkPicturesAndLeaveTheBlobOut) {
  vcl::Query q(*conn_);
  const BoundStatement s = BuildStockSearch({.pjbm = "F-100"});
  q.SetSQL(s.sql).Bind(s.params).Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("isbmpN").AsString(), "√");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("lsje")), Decimal(40));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhje")), Decimal(25));
  // Asking for a column the result lacks throws, which shows that the picture data was not
  // selected.
  EXPECT_ANY_THROW(q.FieldByName("photo"));
}

TEST_P(StockSearchTest, BoundsThatAreNotNumbersAreRefusedBeforeTheDatabase) {
  // Building alone must throw, with no query opened. The row count after the loop confirms that
  // the stock is still complete.
  for (const char* bad : {".", "-", "abc", "1;drop table Stock"}) {
    EXPECT_THROW(BuildStockSearch({.sl1 = bad}), StockFilterError) << bad;
    EXPECT_THROW(BuildStockSearch({.sl2 = bad}), StockFilterError) << bad;
  }
  EXPECT_EQ(Count("select count(*) from Stock"), 5);
}

TEST_P(StockSearchTest, ShortageAndOverstockIgnoreThePanelAndListByName) {
  // kcxx defaults to 1 and kcsx to 50.
  QList<qlonglong> shortage = Ids(ShortageStatement(), NameOrder());
  std::sort(shortage.begin(), shortage.end());
  EXPECT_EQ(shortage, (QList<qlonglong>{pad_, plug_, odd_}));
  // 60 exceeds 50, and the row is listed although it is marked as stopped.
  EXPECT_EQ(Ids(OverstockStatement(), NameOrder()), (QList<qlonglong>{stopped_}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StockSearchTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
