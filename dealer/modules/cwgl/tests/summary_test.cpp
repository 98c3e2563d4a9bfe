// Ledger summaries and the month-end carry-forward.
#include <gtest/gtest.h>

#include <thread>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/summary.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif
#include "dealer/testing/module_fixture.h"
#include "stations.h"

namespace dealer::cwgl {
namespace {

// Runs the partner ledgers (sales, payables, repair) against real databases and checks the monthly
// figures: opening balance, due, settled and closing balance. SetUp loads one small set of bills
// with known sums. The tests read it through the query built by BuildSummaryQuery, then carry
// months forward and read the balance rows back. A carry-forward matters twice: it writes the
// closing balance, and the following month opens at it. The last test drives the same steps
// through the window, answering its questions by script.
TEST(SummaryMonth, PreviousMonthCrossesTheYear) {
  EXPECT_EQ(PreviousMonth("2011-01"), "2010-12");
  EXPECT_EQ(PreviousMonth("2011-03"), "2011-02");
}

// Parameterised by database engine. The helpers below share the connection of the module fixture,
// so what one writes the next one reads.
class SummaryTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Four customers, three of them live: 删 is marked deleted, and the name 丙% contains a percent
    // sign so that a search for it can be told from a wildcard.
    conn().Exec("insert into Customer (khmc, khmc_jm, Del) values ('甲', 'J', '0'), ('乙', 'Y', '0'), "
                "('丙%', 'B', '0'), ('删', 'S', '1')");
    // January: 甲 buys 100 and 50, returns 20; a bill not completed; a bill of another kind.
    AddSale("XS-1", "甲", 100, "2011-01-03");
    // The January bills of 甲 that count are 100 + 50 - 20 = 130. The 999 of XS-3 stays out of the
    // sums because its state is '1', not the default '2'.
    AddSale("XS-2", "甲", 50, "2011-01-20");
    AddSale("XT-1", "甲", -20, "2011-01-21");
    AddSale("XS-3", "甲", 999, "2011-01-22", "1");
    AddSale("XS-4", "乙", 70, "2010-12-30");
    AddSale("XS-5", "删", 10, "2011-01-05");
    // A settlement of 30 with a discount of 5 in January.
    conn().Exec("insert into Sale_M_History (billcode, khmc, jkrq, C_bcjk_hj, C_yh_je) "
                "values ('XYS-1', '甲', '2011-01-25 ', 30, 5)");
    // The detail row repeats the head's 30 + 5 = 35. The summaries expect 35 settled, not 70, so
    // head and detail must not both be added.
    conn().Exec("insert into Sale_M_History_Mx (glid, car_code, khmc, rq, je) values (1, 'XS-1', '甲', '2011-01-25', 35)");
  }
  // The amount goes in as the bill's payable; a return is passed as a negative amount. Leaving out
  // the last argument makes a completed bill, state '2'.
  void AddSale(const QString& code, const QString& who, Decimal amount, const QString& date, const QString& bs = "2") {
    conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_yfje) values (:c, :bs, :k, :d, :a)",
                {{"c", code}, {"bs", bs}, {"k", who}, {"d", date}, {"a", amount}});
  }
  // One line of the summary. Equality covers all five members, and the stream operator lets a
  // failed expectation print the line, for 甲 in January as 甲 0/130/35/95.
  struct Row {
    QString name;
    Decimal syjy, ysje, ssje, sqje;
    bool operator==(const Row&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Row& r) {
      return o << r.name.toStdString() << " " << r.syjy.ToPlainString().toStdString() << "/"
               << r.ysje.ToPlainString().toStdString() << "/" << r.ssje.ToPlainString().toStdString() << "/"
               << r.sqje.ToPlainString().toStdString();
    }
  };
  // Runs the built statement itself rather than a window. The order is appended here, so the built
  // SQL has to end where an "order by" may follow.
  std::vector<Row> Summary(const SummaryFilter& f, Ledger ledger = Ledger::Sales) {
    const SummarySql s = BuildSummaryQuery(ledger, f);
    vcl::Query q(conn());
    q.SetSQL(s.sql + " order by khmc").Bind(s.params);
    q.Open();
    std::vector<Row> out;
    for (q.First(); !q.Eof(); q.Next())
      out.push_back({q.FieldByName("khmc").AsString(), Decimal::FromField(q.FieldByName("syjy")),
                     Decimal::FromField(q.FieldByName("ysje")), Decimal::FromField(q.FieldByName("ssje")),
                     Decimal::FromField(q.FieldByName("sqje"))});
    return out;
  }
  // Day 28 exists in every month, so the carry date is valid for whatever month is given.
  CarryForwardInput Month(const QString& m) {
    CarryForwardInput in;
    in.month = m;
    in.carryDate = m + "-28";
    in.operName = "admin";
    return in;
  }
  // The condition on updm_khid keeps out a beauty member's row, which can have the same month and
  // the same customer name.
  Decimal Carried(const QString& month, const QString& who) {
    return Decimal::FromVariant(conn().Scalar("select je from Sale_M_History_Balance where rq = :m and khmc = :k and updm_khid = ''",
                                              {{"m", month}, {"k", who}}));
  }
};

TEST_P(SummaryTest, AMonthOpensAtThePreviousCarryForward) {
  SummaryFilter jan{"2011-01", "", false, false};
  // Never carried forward: the month opens at 0. Sorted by name as the engine sorts it.
  std::vector<Row> rows = Summary(jan);
  ASSERT_EQ(rows.size(), 3u) << "the deleted customer is not listed";
  // Looks lines up by name because the two engines may sort Chinese names differently. A name that
  // is not listed gives a blank Row, which then fails the comparison.
  auto find = [](const std::vector<Row>& rs, const QString& n) {
    for (const Row& r : rs)
      if (r.name == n) return r;
    return Row{};
  };
  // 0 + 130 due - 35 settled = 95. The sale to 乙 is dated December, so without a carry-forward
  // January knows nothing of it.
  EXPECT_EQ(find(rows, "甲"), (Row{"甲", 0, 130, 35, 95}));
  EXPECT_EQ(find(rows, "乙"), (Row{"乙", 0, 0, 0, 0}));
  SummaryFilter busy = jan;
  busy.hideIdle = true;
  EXPECT_EQ(Summary(busy).size(), 1u) << "idle partners hidden";

  // Three rows, one for each live customer. The December sale of 70 becomes the balance at which 乙
  // opens January.
  EXPECT_EQ(CarryForward(conn(), Ledger::Sales, Month("2010-12")), 3);
  EXPECT_EQ(Carried("2010-12", "乙"), 70);
  EXPECT_EQ(Carried("2010-12", "丙%"), 0) << "zero balances get a row too";
  rows = Summary(jan);
  // January has no movement for 乙, so the line is 70 + 0 - 0 = 70.
  EXPECT_EQ(find(rows, "乙"), (Row{"乙", 70, 0, 0, 70}));
  // All time: every bill, settlement and carry-forward row.
  EXPECT_EQ(find(Summary({"", "", false, false}), "乙"), (Row{"乙", 70, 70, 0, 140}));
  // Names: exact by initials, fuzzy with a literal percent.
  EXPECT_EQ(Summary({"2011-01", "J", true, false}).size(), 1u);
  // Only 丙% has the character in its name. Taken as a wildcard, it would match all three live
  // customers.
  EXPECT_EQ(Summary({"2011-01", "%", false, false}).size(), 1u);
}

TEST_P(SummaryTest, CarryingForwardTwiceReplacesAndUndoGoesBackAMonthAtATime) {
  // A beauty member's row of the same month stays through all of it.
  conn().Exec("insert into Sale_M_History_Balance (rq, khmc, je, updm_khid) values ('2011-01', '甲', 7, 'M1')");
  // December first: January takes its opening balance from the rows this call writes. In the other
  // order 乙 would close January at 0 instead of 70.
  CarryForward(conn(), Ledger::Sales, Month("2010-12"));
  CarryForward(conn(), Ledger::Sales, Month("2011-01"));
  EXPECT_EQ(Carried("2011-01", "乙"), 70);
  // Carrying a month forward also marks its bills, settlement heads and detail rows. XS-3 is
  // marked although it is not completed and adds nothing to the balance.
  EXPECT_EQ(conn().Scalar("select sel_jy from Sales where car_code = 'XS-3'").toString(), "1") << "any state";
  EXPECT_EQ(conn().Scalar("select sel_jy from Sales where car_code = 'XS-4'").toString(), "1");
  // The concatenation turns the column into text, so the comparison works whatever type it has in
  // these tables.
  EXPECT_EQ(conn().Scalar("select sel_jy || '' from Sale_M_History").toString(), "1");
  EXPECT_EQ(conn().Scalar("select sel_jy || '' from Sale_M_History_Mx").toString(), "1");
  EXPECT_TRUE(MonthCarried(conn(), Ledger::Sales, "2011-01"));
  // A bill added afterwards: carried forward again, the month's rows are replaced.
  AddSale("XS-9", "甲", 5, "2011-01-30");
  CarryForward(conn(), Ledger::Sales, Month("2011-01"));
  // Still three rows, not six: the second run takes the place of the first, and the condition
  // leaves the member's row out of the count.
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance where rq = '2011-01' and updm_khid = ''").toInt(), 3);
  EXPECT_EQ(Carried("2011-01", "甲") , 100) << "95 + 5";
  EXPECT_EQ(conn().Scalar("select je from Sale_M_History_Balance where updm_khid = 'M1'").toInt(), 7);

  EXPECT_EQ(LastCarriedMonth(conn(), Ledger::Sales), "2011-01");
  // Undo returns the number of rows it removed, three partners here. The newest month goes first,
  // and December is then the last one carried.
  EXPECT_EQ(UndoCarryForward(conn(), Ledger::Sales, "2011-01"), 3);
  EXPECT_EQ(LastCarriedMonth(conn(), Ledger::Sales), "2010-12");
  EXPECT_EQ(UndoCarryForward(conn(), Ledger::Sales, "2010-12"), 3);
  EXPECT_EQ(LastCarriedMonth(conn(), Ledger::Sales), "");
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance").toInt(), 1) << "the member's row stays";
}

// Each station works on its own connection. Two stations with three runs over three partners would
// leave 18 rows if runs only added; three rows with three different names mean exactly one for
// each partner.
TEST_P(SummaryTest, TwoStationsCarryingForwardAtOnceLeaveOneRowPerPartner) {
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    for (int i = 0; i < 3; ++i) CarryForward(own, Ledger::Sales, Month("2011-01"));
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance").toInt(), 3);
  EXPECT_EQ(conn().Scalar("select count(distinct khmc) from Sale_M_History_Balance").toInt(), 3);
}

TEST_P(SummaryTest, PayablesAndRepairCountTheirOwnBills) {
  conn().Exec("insert into Supplier (khmc, Del) values ('供', '0')");
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_yfje) values "
              "('RK-1', '2', '供', '2011-01-02', 80), ('RT-1', '2', '供', '2011-01-03', -30), "
              "('RJ000001', '2', '供', '2011-01-04', 5)");
  conn().Exec("insert into Storage_M_History (billcode, gys, jkrq, C_bcjk_hj, C_yh_je) values ('RYF-1', '供', '2011-01-09 ', 20, 0)");
  // 80 received - 30 returned + 5 of the RJ bill = 55 due, less 20 paid leaves 35. The three bill
  // kinds of Storage all count.
  EXPECT_EQ(Summary({"2011-01", "", false, true}, Ledger::Payables), (std::vector<Row>{{"供", 0, 55, 20, 35}}));
  conn().Exec("insert into RepairCustomer (cphm, khmc) values ('京A1', '车主'), ('京A2', '车主')");
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, wgrq, W_yfje) values ('WX-1', '2', '车主', '京A1', "
              "'2011-01-02', 60)");
  // The owner has two cars but one bill. A join that repeated the bill for each car would show 120
  // instead of 60.
  EXPECT_EQ(Summary({"2011-01", "", false, true}, Ledger::Repair), (std::vector<Row>{{"车主", 0, 60, 0, 60}}))
      << "one row for an owner of two cars";
  EXPECT_EQ(CarryForward(conn(), Ledger::Repair, Month("2011-01")), 1);
}

// A receiving bill of parts 1000 with a discount of 100 owes its payable, 900. The head a bill
// writes when paid at its completion (receiving bill, urgent receipt) names that discount as
// well: only its money comes off the debt. A settlement of the ledger windows takes its own
// discount off with the money, also when the discount is the whole debt.
TEST_P(SummaryTest, ABillsOwnPaymentTakesOffItsMoneyAndASettlementItsDiscountToo) {
  conn().Exec("insert into Supplier (khmc, Del) values ('供', '0')");
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yh, C_yfje) values "
              "('RK-1', '2', '供', '2011-01-02', 1000, 100, 900)");
  const QString head = "insert into Storage_M_History (billcode, car_code, gys, jkrq, C_xsje_hj, C_ysze_hj, "
                       "C_ysje_hj, C_sqje_hj, C_bcjk_hj, C_yh_je) values ";
  // billcode, jkrq, C_xsje_hj, C_ysze_hj, C_ysje_hj, C_sqje_hj, C_bcjk_hj, C_yh_je
  const QString receiving = "('RYF-1', 'RK-1', '供', '2011-01-02', 1000, 0, 900, 0, 500, 100)";
  // Each case gives the heads to insert and the settled and closing amounts expected from them;
  // the due amount is 900 throughout.
  struct Case {
    const char* what;
    QStringList heads;
    int ssje, owed;
  } cases[] = {
      {"paid in part at completion", {receiving}, 500, 400},
      {"an urgent receipt paid in full", {"('', 'RK-1', '供', '2011-01-02', 1000, 0, 900, 0, 900, 100)"}, 900, 0},
      {"paid in part at completion, the rest later with a discount of 20",
       {receiving, "('RYF-2', 'RK-1', '供', '2011-01-20 ', 1000, 380, 380, 400, 380, 20)"}, 900, 0},
      {"nothing at completion, settled with a discount of 100",
       {"('RYF-2', 'RK-1', '供', '2011-01-20 ', 1000, 800, 800, 900, 800, 100)"}, 900, 0},
      {"the whole debt given as discount", {"('RYF-2', 'RK-1', '供', '2011-01-20 ', 1000, 0, 0, 900, 0, 900)"}, 900, 0},
  };
  // In these rows C_sqje_hj is 0 on a bill's own head and above 0 on a settlement. C_ysze_hj could
  // not tell them apart, as it is also 0 when the whole debt is given as discount. With both kinds
  // present, 500 + 380 + 20 = 900 is settled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::Transaction tx(conn());  // each case over the bill alone
    conn().Exec(head + c.heads.join(", "));
    EXPECT_EQ(Summary({"2011-01", "", false, true}, Ledger::Payables),
              (std::vector<Row>{{"供", 0, 900, c.ssje, c.owed}}));
    // The carried balance has to agree with the closing amount the summary has just shown for the
    // same heads.
    CarryForward(conn(), Ledger::Payables, Month("2011-01"));
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select je from Storage_M_History_Balance where rq = '2011-01'")),
              Decimal(c.owed));
  }
}

TEST_P(SummaryTest, TheWindowQueriesOnOkCarriesForwardAndUndoes) {
  SummaryForm f(Ledger::Sales);
  // Set before Prepare, which reads it: with this tag the window queries without a click.
  f.CallerTag = "OK";
  f.Prepare();
  EXPECT_TRUE(f.Query_list.Active()) << "queried at once";
  EXPECT_TRUE(f.L_scjy->text().isEmpty());
  f.rq.date->setDate(QDate(2011, 1, 15));
  f.Query();
  // Only 甲 has movement in January, so the window lists one line, while the carry-forward below
  // still writes a row for all three live customers.
  ASSERT_EQ(f.Query_list.RecordCount(), 1);
  EXPECT_EQ(f.Query_list.FieldByName("khmc").AsString(), "甲");
  // DEALER_SCREENSHOT_DIR keeps a picture of the summary for a person to look at.
  if (const QString shots = qEnvironmentVariable("DEALER_SCREENSHOT_DIR"); !shots.isEmpty()) {
    f.show();
    f.grab().save(shots + "/summary.png");
  }
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  EXPECT_TRUE(f.CarryForward());
  EXPECT_TRUE(f.CarryForward());
  // The second run asks a different question, because the month has been carried forward by then.
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要结余 [2011-01] 的数据吗？", "     结余成功     ",
                                          "[2011-01] 的数据已经结余, 您确定要结余 [2011-01] 的数据吗？",
                                          "     结余成功     "}));
  EXPECT_EQ(f.L_scjy->text(), "2011-01");
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance").toInt(), 3);
  ASSERT_TRUE(f.Btn_tj->isEnabled());
  EXPECT_TRUE(f.UndoCarryForward());
  EXPECT_EQ(f.L_scjy->text(), "");
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Balance").toInt(), 0);
#ifdef DEALER_HAVE_REPORT
  // Starts at -1 so that a previewer that was not called differs from an empty report, which gives
  // 0.
  int printed = -1;
  const auto saved = ReceiptPreviewer();
  ReceiptPreviewer() = [&](report::Report& rep, QWidget*) {
    rep.PrepareReport();
    printed = rep.IsEmpty() ? 0 : 1;
  };
  f.Print();
  // The previewer is shared by the whole process and the lambda refers to locals of this test, so
  // it must be put back before they go out of scope.
  ReceiptPreviewer() = saved;
  EXPECT_EQ(printed, 1) << "the summary template prints the list";
#endif
}

// Runs every TEST_P above once for each engine; the plain TEST on month names needs no database
// and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, SummaryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
