// The stock balance query over two month-end closings, as the clerk filters it.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <algorithm>

#include "dealer/rk/stock_balance.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/stock_closing.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::rk {
namespace {

struct Row {
  QString jcrq, pjbm;
  // The defaulted comparison is what lets EXPECT_EQ compare whole lists of rows.
  bool operator==(const Row&) const = default;
};
// gtest finds this overload through Row's namespace, so a failed case prints its rows as
// date/code.
void PrintTo(const Row& r, std::ostream* os) { *os << r.jcrq.toStdString() << "/" << r.pjbm.toStdString(); }

// SetUp leaves two snapshots of the same two parts. F-100 has 10 in January and 7 in February,
// while B-200 stands at -2 in both, so a quantity filter can tell the closings apart.
class StockBalanceTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().cs_kcjcrq = "2026-02-28";
    conn().Exec(
        "insert into Stock (pjbm, pjmc, pjmc_jm, cx, cx_jm, cd, ck, rksl, jhdj) values "
        "('F-100', '机油滤清器', 'JYLQQ', '轿车', 'JC', '原厂', '总仓库', 10, 2.5), "
        "('B-200', '刹车片', 'SCP', '货车', 'HC', '副厂', '二仓库', -2, 20)");
    closing::CloseStock(conn(), QDate(2026, 1, 31), "2025-12-31");
    // This has to run between the two closings; after the second one both snapshots would hold 10
    // and the case "8 to 10" would find February too.
    conn().Exec("update Stock set rksl = 7 where pjbm = 'F-100'");
    // The last argument is the closing before this one and comes back as jcrq_sc in the last check
    // of the filter test.
    closing::CloseStock(conn(), QDate(2026, 2, 28), "2026-01-31");
  }
  QList<Row> Rows(const StockFilter& f, const Period& p = {}) {
    const BoundStatement s = BuildClosingSearch(f, p);
    vcl::Query q(conn());
    q.SetSQL(s.sql + SearchOrder()).Bind(s.params).Open();
    QList<Row> rows;
    for (; !q.Eof(); q.Next()) rows << Row{q.FieldByName("jcrq").AsString(), q.FieldByName("pjbm").AsString()};
    // Newest closing first (ids ascend with the closings); within one closing the copy
    // order is the engine's, so rows are compared by code there.
    for (int i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].jcrq, rows[i].jcrq);
    // The date order was checked before this sort, so sorting cannot hide a wrong one. Within a
    // closing it puts B-200 before F-100, the order the expected lists use.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return a.jcrq != b.jcrq ? a.jcrq > b.jcrq : a.pjbm < b.pjbm;
    });
    return rows;
  }
};

TEST_P(StockBalanceTest, FiltersSnapshotsByPartQuantityAndClosing) {
  const Row jan1{"2026-01-31", "F-100"}, jan2{"2026-01-31", "B-200"};
  const Row feb1{"2026-02-28", "F-100"}, feb2{"2026-02-28", "B-200"};
  struct Case {
    const char* what;
    StockFilter f;
    Period p;
    QList<Row> rows;
  };
  // A period with just its first date means that one closing, with just its second everything up
  // to it, and with both the range including its ends. The quantity range includes its ends as
  // well: 8 to 10 takes January's 10 and leaves out February's 7.
  const QList<Case> cases = {
      {"everything, newest closing first", {}, {}, {feb2, feb1, jan2, jan1}},
      {"one closing", {}, {"2026-01-31", ""}, {jan2, jan1}},
      {"up to a closing", {}, {"", "2026-01-31"}, {jan2, jan1}},
      {"between closings", {}, {"2026-01-01", "2026-02-28"}, {feb2, feb1, jan2, jan1}},
      {"quantity from 0 leaves out negative stock", {.sl1 = "0"}, {}, {feb1, jan1}},
      {"quantity range", {.sl1 = "8", .sl2 = "10"}, {}, {jan1}},
      {"name initials contained", {.pjmc = "lq"}, {}, {feb1, jan1}},
      {"model initials exact", {.cx = "HC", .exact = true}, {}, {feb2, jan2}},
      {"warehouse", {.ck = "二仓库"}, {"2026-02-28", ""}, {feb2}},
      {"a quote is plain text", {.pjbm = "'"}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.f, c.p), c.rows) << c.what;
  // The bad number is refused while the statement is built, before any query is opened.
  EXPECT_THROW(BuildClosingSearch({.sl2 = "abc"}, {}), StockFilterError);

  // The cost amount comes from the snapshot's quantity and cost.
  vcl::Query q(conn());
  const BoundStatement s = BuildClosingSearch({.pjbm = "F-100"}, {"2026-02-28", ""});
  q.SetSQL(s.sql).Bind(s.params).Open();
  // February's snapshot holds 7 at a cost of 2.5, which gives 17.5.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhje")), Decimal::FromDouble(17.5));
  EXPECT_EQ(q.FieldByName("jcrq_sc").AsString(), "2026-01-31");
}

TEST_P(StockBalanceTest, WindowSearchesWithDatesAndRefusesABadBound) {
  TForm_kc_kcjc f;
  f.show();
  f.FormShow();
  EXPECT_FALSE(f.Query_kc.Active());  // no search on opening
  EXPECT_EQ(f.jcrq2->date(), QDate(2026, 2, 28));
  EXPECT_EQ(f.jcrq1->date(), QDate(2026, 1, 28));
  // With just the upper date ticked the search covers January alone, hence two rows and a caption
  // without a start date.
  f.C_jcrq2->setChecked(true);
  f.jcrq2->setDate(QDate(2026, 1, 31));
  QTest::keyClick(f.panel.pjbm, Qt::Key_F1);
  EXPECT_EQ(f.Query_kc.RecordCount(), 2);
  EXPECT_EQ(f.PeriodCaption, "时间至:2026.01.31");
  // The cost footer carries the yuan sign, before the minus of a negative total.
  const int cost = f.GridEh_kc->FindColumn("jhje");
  // January adds up to 10 * 2.5 - 2 * 20 = -15.
  EXPECT_EQ(f.GridEh_kc->FooterText(cost), "-￥15.00");
  // The snapshot is changed, not Stock, because the window lists closings: 10 * 250.05 = 2,500.50.
  conn().Exec("update Stock_bak set jhdj = 250.05 where pjbm = 'F-100'");
  f.panel.pjbm->setText("F-100");
  f.Btn_searchClick();
  EXPECT_EQ(f.GridEh_kc->FooterText(cost), "￥2,500.50");
  // Emptying the code brings back both January rows, so the count of 2 below differs from the
  // single row of the search before.
  f.panel.pjbm->clear();
  f.Btn_searchClick();
  {
    vcl::ScopedMessageAnswers answers;
    f.panel.sl1->setText("x");
    f.Btn_searchClick();
    EXPECT_EQ(answers.Texts(), QStringList{"库存数量必须是数字"});
    EXPECT_EQ(f.Query_kc.RecordCount(), 2);  // the list stays as it was
  }
  MutableLogin().CurUserRights = RightsWithout({"qx322"});
  // The rights are applied when the form is shown, so it has to run again after they change.
  f.FormShow();
  EXPECT_FALSE(f.But_dykc->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, StockBalanceTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
