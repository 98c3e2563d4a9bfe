// Beauty member credit: the month's credit, collections and carried balance per member,
// and the carry-forward that covers every member of the month.
#include <gtest/gtest.h>

#include "dealer/cwgl/beauty_credit.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {
namespace {

// Every test in this fixture begins with the same four members and seven bill rows. Rows runs the
// built query and flattens it into one string per member, so a single comparison checks which
// members show and all four of their figures.
class BeautyCreditTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // M1 and M2 are the only members that may show up. M3 fails on its class '分店' and M4 on Del
    // '1'. The JA and JB prefixes in khmc_jm are what the searches below type.
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, khmc_jm, khlb, Del) values "
                "(1, 'M1', 'K1', '京A1', 'JA1', '金卡', '0'), (2, 'M2', 'K2', '京B2', 'JB2', '银卡', '0'), "
                "(3, 'M3', 'K3', '京C3', 'JC3', '分店', '0'), (4, 'M4', 'K4', '京D4', 'JD4', '金卡', '1')");
    // January: M1 puts 100 of a beauty bill and 30 of a top-up on account, pays back 40;
    // a sales bill's credit does not count. M3 (a branch) and M4 (deleted) never show.
    Pay("M1", "LS-1", "2011-01-03", "0", 100, 0);
    Pay("M1", "CZ-1", "2011-01-04", "0", 30, 0);
    // January for M1 comes to 100 + 30 = 130 credit and 40 collected, so 90 stays open. If this
    // 999 were counted, the credit would read 1129.
    Pay("M1", "XS-1", "2011-01-05", "0", 999, 0);
    Pay("M1", "HS-1", "2011-01-20", "1", 0, 40);
    // M3 and M4 get credit of their own, so their absence from the results comes from the member
    // rules and not from a lack of bills.
    Pay("M3", "LS-2", "2011-01-03", "0", 50, 0);
    Pay("M4", "LS-3", "2011-01-03", "0", 50, 0);
    // M2 moves in December only. Its January figures stay 0 until December is carried forward.
    Pay("M2", "LS-4", "2010-12-03", "0", 25, 0);
  }
  void Pay(const QString& member, const QString& code, const QString& date, const QString& old, Decimal credit,
           Decimal collected) {
    conn().Exec("insert into Sales_Bill_History (updm_khid, car_code, rq, sel_old, B_qdgz, B_hj) "
                "values (:m, :c, :d, :o, :q, :h)",
                {{"m", member}, {"c", code}, {"d", date}, {"o", old}, {"q", credit}, {"h", collected}});
  }
  // One line reads "name opening/credit/collected/balance", so "京A1 0/130/40/90" means 0 + 130 -
  // 40 = 90. The order by is added here to make the list comparable on both engines.
  QStringList Rows(const BeautyCreditFilter& f) {
    const BeautyCreditSql s = BuildBeautyCreditQuery(f);
    vcl::Query q(conn());
    q.SetSQL(s.sql + " order by khmc").Bind(s.params);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
      out << q.FieldByName("khmc").AsString() + " " + Decimal::FromField(q.FieldByName("syjy")).ToPlainString() + "/" +
                 Decimal::FromField(q.FieldByName("ysje")).ToPlainString() + "/" +
                 Decimal::FromField(q.FieldByName("ssje")).ToPlainString() + "/" +
                 Decimal::FromField(q.FieldByName("sqje")).ToPlainString();
    return out;
  }
  // Day 28 exists in every month, so appending it to any "yyyy-MM" gives a valid date.
  BeautyCarryInput Carry(const QString& month) {
    BeautyCarryInput in;
    in.month = month;
    in.day = month + "-28";
    in.operName = "admin";
    return in;
  }
};

TEST_P(BeautyCreditTest, AMonthStartsFromThePreviousBalance) {
  // M2's December credit of 25 does not appear as January's opening balance yet: the opening
  // figure needs a carried row, and none has been written.
  EXPECT_EQ(Rows({"2011-01", "", "", false, false}), (QStringList{"京A1 0/130/40/90", "京B2 0/0/0/0"}));
  // The last flag drops members whose figures are all zero, which removes 京B2 here.
  EXPECT_EQ(Rows({"2011-01", "", "", false, true}), QStringList{"京A1 0/130/40/90"});
  EXPECT_EQ(Rows({"", "", "", false, true}), (QStringList{"京A1 0/130/40/90", "京B2 0/25/0/25"})) << "all months";
  EXPECT_EQ(Rows({"2011-01", "JB", "", false, false}), QStringList{"京B2 0/0/0/0"});
  EXPECT_EQ(Rows({"2011-01", "", "分店", false, false}), QStringList{}) << "branch members never show";

  // December carried forward, for every member although nothing was searched.
  EXPECT_EQ(CarryBeautyCreditForward(conn(), Carry("2010-12")), 2);
  // M2 passes the non-zero filter on its opening balance alone: 25 + 0 - 0 = 25.
  EXPECT_EQ(Rows({"2011-01", "", "", false, true}), (QStringList{"京A1 0/130/40/90", "京B2 25/0/0/25"}));
  // Carried again: replaced, numbered on from the highest code_id left.
  EXPECT_TRUE(BeautyMonthCarried(conn(), "2010-12"));
  EXPECT_EQ(CarryBeautyCreditForward(conn(), Carry("2010-12")), 2);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance where rq2 = '2010-12'").toInt(), 2);
  // The month's old rows go before the new numbers are given. None is left here, so numbering
  // begins at 1 and M2, the second member, gets Z2 again.
  EXPECT_EQ(conn().Scalar("select up_dm from Sale_M_History_Balance where updm_khid = 'M2'").toString(), "Z2");
  // The sales summary's carry-forward rows of the month are not the members'.
  conn().Exec("insert into Sale_M_History_Balance (rq, khmc, je) values ('2010-12', '京A1', 500)");
  // That row holds the month in rq and names no member code. Matching it by name would open M1
  // with 500 in place of 0.
  EXPECT_EQ(Rows({"2011-01", "JA", "", false, true}), QStringList{"京A1 0/130/40/90"});
}

// Six runs over one month, three from each station, must end with the rows of a single run. The
// row count catches doubled members, and the distinct count catches two rows sharing a code_id.
TEST_P(BeautyCreditTest, TwoStationsCarryingForwardAtOnceLeaveOneRowPerMember) {
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    for (int i = 0; i < 3; ++i) CarryBeautyCreditForward(own, Carry("2011-01"));
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance").toInt(), 2);
  EXPECT_EQ(conn().Scalar("select count(distinct code_id) from Sale_M_History_Balance").toInt(), 2);
}

TEST_P(BeautyCreditTest, TheWindowTitlesJanuaryAfterDecemberAndCarriesEveryMember) {
  BeautyCreditForm f;
  f.Prepare();
  // In January the previous month has to wrap round to 12 for the column title.
  f.rq.date->setDate(QDate(2011, 1, 10));
  f.khmc->setCurrentText("JA");
  f.Query();
  ASSERT_EQ(f.Query_list.RecordCount(), 1) << "a filtered search";
  const QAbstractItemModel* m = f.GridEh_list->model();
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "12月结余");
  EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "1月挂帐");
  // One Yes answers the confirmation. The success text that follows is recorded by the same
  // object, so Texts() holds both in order.
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  EXPECT_TRUE(f.CarryForward());
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要结余 [2011-01] 的数据吗？", "     结余成功!     "}));
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance where rq2 = '2011-01'").toInt(), 2)
      << "every member of the month, not only the searched one";
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyCreditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
