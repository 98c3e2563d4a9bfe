// The members' summaries: stored value from opening balances, top-ups and beauty-bill
// spending with the balance filters, counted cards named with their package, and the
// windows' empty-search message.
#include <gtest/gtest.h>

#include "dealer/khgl/summaries.h"
#include "dealer/khgl/summary_form.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// The data puts one member on each side of the balance filters: Z1 ends above zero (300 + 100 + 20
// - 50.5 = 369.5), Z2 at zero without a single money row, and Z3 below it (0.1 - 10 = -9.9).
class SummariesTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The 999 on bill XS-1 is there to be left out: spending counts from the bills whose code
    // begins with MRLS, and Z1 would otherwise end far below zero.
    for (const char* sql : {
             "insert into CustomerMember (up_dm, kh, khmc) values ('Z1', '8001', '粤A00001')",
             "insert into CustomerMember (up_dm, kh, khmc) values ('Z2', '8002', '粤A00002')",
             "insert into CustomerMember (up_dm, kh, khmc) values ('Z3', '8003', '粤B00003')",
             // Z1: 300 left at take-over, a top-up of 100 + 20, 50.5 spent on a beauty bill
             "insert into CustomerMember_Money (updm_khid, sel_old, czcs, sycs) values ('Z1', '1', 500, 300)",
             "insert into CustomerMember_Money (updm_khid, sel_old, czcs, zscs) values ('Z1', '0', 100, 20)",
             "insert into Sales (car_code, updm_khid, B_czjk) values ('MRLS-1', 'Z1', 50.5)",
             "insert into Sales (car_code, updm_khid, B_czjk) values ('XS-1', 'Z1', 999)",
             // Z3 spent more than he holds
             "insert into CustomerMember_Money (updm_khid, sel_old, czcs) values ('Z3', '0', 0.1)",
             "insert into Sales (car_code, updm_khid, B_czjk) values ('MRLS-2', 'Z3', 10)",
             "insert into ServiceItems (up_dm, xmmc) values ('X1', '精洗')",
             "insert into CustomerMember_ServiceList (updm_khid, updm_xmid, czcs, zcs, sycs) values ('Z1', 'X1', 10, 10, 4)",
             "insert into CustomerMember_ServiceList (updm_khid, updm_xmid, czcs, zcs, sycs, taocan_mc) "
             "values ('Z2', 'X1', 3, 3, 0, '美容套餐')",
         })
      conn().Exec(sql);
  }
  // "kh:sycs" of each row the statement lists.
  QStringList Rows(bool storedValue, const SummaryCriteria& c) {
    vcl::Params p;
    vcl::Query q(conn());
    // The Sql builder fills p while it composes the statement, so Bind(p) has to come after the
    // SetSQL call that runs it.
    q.SetSQL(storedValue ? StoredValueSummarySql(c, &p) : CountedCardSummarySql(c, &p)).Bind(p);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
      out << q.FieldByName("kh").AsString() + ":" + Decimal::FromField(q.FieldByName("sycs")).ToPlainString() +
                 (storedValue ? "" : ":" + q.FieldByName("xmmcN").AsString());
    return out;
  }
};

TEST_P(SummariesTest, StoredValueAddsOpeningTopUpsAndBonusLessBeautySpending) {
  SummaryCriteria c;
  c.balance = SummaryCriteria::Balance::All;
  EXPECT_EQ(Rows(true, c), QStringList({"8001:369.5", "8002:0", "8003:-9.9"}));
  // Positive drops the zero and the overdrawn member; Zero, next, takes exactly 0 and not the
  // -9.9.
  c.balance = SummaryCriteria::Balance::Positive;
  EXPECT_EQ(Rows(true, c), QStringList({"8001:369.5"}));
  c.balance = SummaryCriteria::Balance::Zero;
  EXPECT_EQ(Rows(true, c), QStringList({"8002:0"}));
  c.balance = SummaryCriteria::Balance::All;
  c.plate = "粤A";
  EXPECT_EQ(Rows(true, c), QStringList({"8001:369.5", "8002:0"}));
  // Exact compares the whole plate, and no plate is just "粤A".
  c.exact = true;
  EXPECT_TRUE(Rows(true, c).isEmpty());
  vcl::Params p;
  vcl::Query q(conn());
  SummaryCriteria one;
  one.cardNo = "8001";
  one.exact = true;
  q.SetSQL(StoredValueSummarySql(one, &p)).Bind(p);
  q.Open();
  // The opening part is what was left at take-over, sycs 300, not the 500 of czcs. The total then
  // is 300 + 100 + 20 = 420, and 420 - 50.5 spent gives the 369.5 listed above.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("qccs")), Decimal(300));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("zcs")), Decimal(420));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("yycs")), Decimal::FromUnits(505000));
}

TEST_P(SummariesTest, CountedCardsShowTheirPackageAndFilterOnUsesLeft) {
  SummaryCriteria c;
  // Without a balance set, cards with no uses left are not listed. The name is the item and its
  // czcs, followed by the package in brackets when the card came from one.
  EXPECT_EQ(Rows(false, c), QStringList({"8001:4:精洗/10次"}));
  c.balance = SummaryCriteria::Balance::Zero;
  EXPECT_EQ(Rows(false, c), QStringList({"8002:0:精洗/3次 (美容套餐)"}));
  // One character from inside the name is enough to match.
  c.item = "洗";
  c.balance = SummaryCriteria::Balance::All;
  EXPECT_EQ(Rows(false, c).size(), 2);
}

TEST_P(SummariesTest, TheWindowsStayEmptyUntilSearchedAndSayWhenNothingIsFound) {
  for (bool storedValue : {false, true}) {
    SummaryForm f(storedValue);
    f.show();
    EXPECT_FALSE(f.Query_khda.Active());
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok};
    f.K_kbh->setText("9999");
    f.Search();
    EXPECT_EQ(answers.Texts(), QStringList({"没有找到相关信息！"}));
    // Clear takes the 9999 out again, since the click on R_1 searches at once and would find
    // nothing. The count then includes members at and below zero, so R_1 stands for every balance:
    // three members, or two cards.
    f.Clear();
    vcl::testing::Click(f.R_1);
    const int rows = storedValue ? 3 : 2;
    EXPECT_EQ(f.Query_khda.RecordCount(), rows);
    // The first column numbers the rows ("序号"), their count in its footer.
    EXPECT_EQ(f.GridEh_khda->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "序号");
    for (int r = 0; r < rows; ++r) EXPECT_EQ(f.GridEh_khda->Model()->DisplayText(r, 0), QString::number(r + 1));
    EXPECT_EQ(f.GridEh_khda->FooterText(0), QString::number(rows));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SummariesTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
