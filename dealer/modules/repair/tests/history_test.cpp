// The repair history: its query and modes, the order actions, the estimate import and the
// old-bill picker, on both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "dealer/form_registry.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/order_form.h"
#include "repair_fixture.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {
using testing::StandInOrder;

// Exercises the repair history at two levels on both engines: first the functions that search,
// reopen, void, edit and import orders, then the forms that call them. The tests settle orders
// through SettleOrder, act on them and read the tables back with SQL, so that a write is proved by
// the row and not by what a form displays. A dialog opened by a form goes to a runner lambda,
// which plays the user within the very call that opened it. The state column car_bs ties the steps
// together: '2' is settled and '3' is reopened.
class HistoryTest : public testing::RepairTest {
 protected:
  // The runners and the print target outlive a test and may hold lambdas over its locals, so they
  // are emptied before the base fixture is taken down.
  void TearDown() override {
    SetHistoryDialogRunner({});
    SetRepairOrderRunner({});
    SetOrderDialogRunner({});
    SetRepairPrintTarget({});
    RepairTest::TearDown();
  }
  // A settled repair order with a labour and a material line.
  QString Settled(const QString& plate = "京A12345", int qty = 2) {
    // With the defaults the order comes to 150: one hour at 100 and two pieces at 25.
    StandInOrder o = Order();
    Labour(o, 1, 100);
    Material(o, oil, qty, 25);
    SettleOrder(conn(), Request(o, Head(plate)), actor);
    return o.code;
  }
  // Reopening, voiding, hiding and editing address an order by its row id, not by its bill number.
  // The way through double is exact for ids up to 2^53.
  qlonglong IdOf(const QString& code) { return Dec("select id from Repair where car_code = :c", code).ToDouble(); }
  // Returns the bill numbers in the order the query gives them, so the expected lists check the
  // sorting as well: the order made later comes first.
  QStringList Codes(const HistoryFilter& f) {
    const HistorySql s = HistorySearch(f);
    vcl::Query q(conn());
    q.SetSQL(s.sql).Bind(s.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("car_code").AsString();
    return out;
  }
};

TEST_P(HistoryTest, FiltersMatchWhatWasTypedAndBindEveryValue) {
  const QString a = Settled();
  const QString b = Settled("沪B00001");
  // Row b is a near miss of row a. Were the typed wildcards not escaped, P_1 would also find PX1Y,
  // and 100%_ would also find 'OxBrien 1000xok'. The W_sqje values, 0 and 30, separate the paid
  // case from the owing one.
  conn().Exec("update Repair set khmc = :k, bdh = 'P_1%', W_sqje = 0 where car_code = :c",
              {{"k", "O'Brien 100%_ok"}, {"c", a}});
  conn().Exec("update Repair set khmc = 'OxBrien 1000xok', bdh = 'PX1Y', W_sqje = 30 where car_code = :c", {{"c", b}});
  // The advanced case expects both orders: a condition with an empty value and one whose name is
  // no column must neither narrow the list nor run as SQL. Reversed dates find nothing; they are
  // not swapped.
  struct Case {
    const char* what;
    std::function<void(HistoryFilter&)> set;
    QStringList expected;
  } cases[] = {
      {"quote", [](HistoryFilter& f) { f.khmc = "O'B"; }, {a}},
      {"percent and underscore", [](HistoryFilter& f) { f.khmc = "100%_"; }, {a}},
      {"underscore alone", [](HistoryFilter& f) { f.bdh = "P_1"; }, {a}},
      {"exact", [](HistoryFilter& f) { f.exact = true, f.bdh = "PX1Y"; }, {b}},
      {"exact is not containing", [](HistoryFilter& f) { f.exact = true, f.bdh = "PX1"; }, {}},
      {"injection text", [](HistoryFilter& f) { f.cphm = "' or '1'='1"; }, {}},
      {"paid", [](HistoryFilter& f) { f.paid = PaidChoice::Paid; }, {a}},
      {"owing", [](HistoryFilter& f) { f.paid = PaidChoice::Owing; }, {b}},
      {"plate initials", [](HistoryFilter& f) { f.cphm = "HB0"; }, {b}},
      {"settlement day", [](HistoryFilter& f) { f.settledFrom = "2011-01-05"; }, {b, a}},
      {"reversed dates", [](HistoryFilter& f) { f.settledFrom = "2011-01-06", f.settledTo = "2011-01-04"; }, {}},
      {"only the second date", [](HistoryFilter& f) { f.settledTo = "2011-01-04"; }, {}},
      {"unsettled", [](HistoryFilter& f) { f.state = StateChoice::Unsettled; }, {}},
      {"finished", [](HistoryFilter& f) { f.finished = TriChoice::No; }, {}},
      {"advanced", [](HistoryFilter& f) { f.advanced = {{"cx", ""}, {"sxr); drop table Repair; --", "x"}}; }, {b, a}},
  };
  for (const Case& c : cases) {
    HistoryFilter f;
    // Set before the case's own change, so that the "unsettled" case can replace it.
    f.state = StateChoice::Settled;
    c.set(f);
    EXPECT_EQ(Codes(f), c.expected) << c.what;
  }
  EXPECT_EQ(Rows("select count(*) from Repair"), 2);  // nothing was written
  // Hidden orders: only with the right, and then by the radios.
  SetOrderHidden(conn(), IdOf(a), true);
  // Order a is hidden and b is not. Without the right the list stays at the visible b whatever the
  // radio says; with it, Hidden gives a alone and All gives both.
  HistoryFilter f;
  f.hidden = HiddenChoice::Hidden;
  EXPECT_EQ(Codes(f), QStringList{b});  // without *qx676@ the radios change nothing
  f.mayShowHidden = true;
  EXPECT_EQ(Codes(f), QStringList{a});
  f.hidden = HiddenChoice::All;
  EXPECT_EQ(Codes(f), QStringList({b, a}));
  // The receivable detail of the blank customer: empty customers, WX and WJ bills.
  conn().Exec("update Repair set khmc = '' where car_code = :c", {{"c", b}});
  // A bill with the other prefix and no customer name. In the mode below it is listed next to b,
  // whose name was just emptied, while a is out: it still has a name and is hidden.
  conn().Exec("insert into Repair (car_code, car_bs, khmc, Del) values ('WJ-0001', '2', '', '0')");
  HistoryFilter ysk;
  ysk.queryMode = "WX_YSK_OK";
  ysk.state = StateChoice::Settled;
  EXPECT_EQ(Codes(ysk), QStringList({"WJ-0001", b}));
}

TEST_P(HistoryTest, EveryOpeningModeSetsItsCaptionPresetsAndKeys) {
  RegisterHistoryForms();
  // The radio is kept as a pointer to member, so one loop can check whichever of them a mode
  // presets. The last case shows the fallback: an unknown mode gets the same settings as "all".
  struct Case {
    QString mode, caption, prefix;
    QRadioButton* TForm_wx_wxd_lscx::*state;
    bool paidVisible, f2, f3, f7;
    QString wg;
  } cases[] = {
      {"all", "维修查询", "WX", &TForm_wx_wxd_lscx::R_all, true, false, false, true, ""},
      {"unsettled", "在厂未结算查询", "WX", &TForm_wx_wxd_lscx::R_wjs, false, false, false, false, ""},
      {"settled", "已结算查询", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, true, ""},
      {"estimates", "估价历史查询", "WGJ", &TForm_wx_wxd_lscx::R_js, true, false, false, true, ""},
      {"complaint_entry", "投诉登记", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, false, ""},
      {"complaint_query", "投诉查询", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, false, ""},
      {"unsettled_vehicles", "未结算车辆查询", "WX", &TForm_wx_wxd_lscx::R_wjs, false, false, false, false, ""},
      {"not_finished", "在厂车辆查询", "WX", &TForm_wx_wxd_lscx::R_all, true, false, false, true, "否"},
      {"finished", "完工车辆查询", "WX", &TForm_wx_wxd_lscx::R_all, true, false, false, true, "是"},
      {"left_owing", "已结算查询", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, true, ""},
      {"left_paid", "已结算查询", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, true, ""},
      {"left_all", "已结算查询", "WX", &TForm_wx_wxd_lscx::R_js, true, false, false, true, ""},
      {"open_repairs", "维修查询", "WX", &TForm_wx_wxd_lscx::R_wjs, true, false, false, true, ""},
      {"wx_gjzr", "估价历史查询", "WGJ", &TForm_wx_wxd_lscx::R_js, true, true, false, true, ""},
      {"no_such_mode", "维修查询", "WX", &TForm_wx_wxd_lscx::R_all, true, false, false, true, ""},
  };
  for (const Case& c : cases) {
    // The expectations live in the runner, so a form that did not open would pass without a single
    // check. This flag catches that.
    bool shown = false;
    SetHistoryDialogRunner([&](vcl::Form& form) {
      auto* f = dynamic_cast<TForm_wx_wxd_lscx*>(&form);
      ASSERT_TRUE(f);
      shown = true;
      EXPECT_EQ(f->windowTitle(), c.caption) << c.mode.toStdString();
      EXPECT_EQ(f->BillPrefix, c.prefix) << c.mode.toStdString();
      EXPECT_TRUE((f->*c.state)->isChecked()) << c.mode.toStdString();
      EXPECT_EQ(f->P_paid->isVisibleTo(f), c.paidVisible) << c.mode.toStdString();
      // Of these modes only wx_gjzr, the one that takes an estimate into an order, has this button
      // on.
      EXPECT_EQ(f->Btn_zwxd->isEnabled(), c.f2) << c.mode.toStdString();
      EXPECT_EQ(f->Btn_jd->isEnabled(), c.f7) << c.mode.toStdString();
      EXPECT_EQ(f->car_wg->currentText(), c.wg) << c.mode.toStdString();
      // The complaint query starts on the third page of the detail pane, the complaint itself; the
      // other modes start on the first.
      EXPECT_EQ(f->detail.pages->currentIndex(), c.mode == "complaint_query" ? 2 : 0) << c.mode.toStdString();
      EXPECT_FALSE(f->Query_dh.Active()) << c.mode.toStdString();  // no query at once
    });
    const HistoryMode m = HistoryModeFor(c.mode);
    OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = m.caption, .mode = c.mode});
    EXPECT_TRUE(shown) << c.mode.toStdString();
  }
  // The owner report's 维修收入: settled orders of its period, at once.
  const QString inPeriod = Settled();
  SetHistoryDialogRunner([&](vcl::Form& form) {
    // A cast to a reference throws std::bad_cast when another form was opened, so no separate
    // check of the type is needed.
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(form);
    ASSERT_TRUE(f.Query_dh.Active());
    EXPECT_EQ(f.Query_dh.RecordCount(), 1);
    EXPECT_EQ(f.rq1.Text(), "2011-01-01");
  });
  // The period travels in extra. The order settled on 2011-01-05 lies between the two dates, and
  // rq1 must also show up in the form's own date box.
  OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "维修查询", .mode = "BOSS_JYBB_OK",
            .extra = {{"rq1", "2011-01-01"}, {"rq2", "2011-01-31"}}});
  // Empties Repair again, so the bill settled next is the only order there.
  conn().Exec("delete from Repair where car_code = :c", {{"c", inPeriod}});
  // The receivables' detail of one bill runs its query before the form shows.
  const QString code = Settled();
  SetHistoryDialogRunner([&](vcl::Form& form) {
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(form);
    ASSERT_TRUE(f.Query_dh.Active());
    EXPECT_EQ(f.Query_dh.RecordCount(), 1);
    EXPECT_FALSE(f.Btn_ll->isEnabled());
    EXPECT_FALSE(f.Btn_zwxd->isVisibleTo(&f));
  });
  OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "维修历史查询", .billPrefix = "WX", .mode = "wxlscx",
            .extra = {{"car_code", code}}});
}

TEST_P(HistoryTest, ReopenedOrdersListAsUnsettledAndSettleAgain) {
  const QString code = Settled();
  // The action functions return the text of a refusal and nothing when they went through, so
  // EXPECT_FALSE here means that the order was reopened.
  EXPECT_FALSE(ReopenOrder(conn(), IdOf(code)));
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", code), "3");
  HistoryFilter f;
  f.state = StateChoice::Unsettled;
  EXPECT_EQ(Codes(f), QStringList{code});
  // A second reopen on a stale list changes nothing.
  EXPECT_TRUE(ReopenOrder(conn(), IdOf(code)));
  // Settled hands back only the number, while Request wants an order, so one is put together from
  // the number and the prefix.
  StandInOrder o;
  o.code = code;
  o.prefix = "WX";
  // The amount the first settlement booked is read from the row and handed to the second one.
  SettleOrder(conn(), Request(o, Head(), Dec("select W_sfje from Repair where car_code = :c", code)), actor);
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", code), "2");
  // Paid from a card: refused, nothing written.
  conn().Exec("update Repair set card_kbh = 'K001' where car_code = :c", {{"c", code}});
  // The card number on the order is enough to block both actions: the test sets just that column
  // and makes no card payment.
  EXPECT_EQ(ReopenOrder(conn(), IdOf(code)), kReopenCardPaid);
  EXPECT_EQ(VoidFromHistory(conn(), IdOf(code), "WX", false, actor), kVoidCardPaid);
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", code), "2");
}

TEST_P(HistoryTest, VoidLogsTheOrderAndGivesTheStockBack) {
  const Decimal before = Qty(oil);
  // Three pieces leave the stock with this order, and the void has to bring the quantity back to
  // the figure read before it.
  const QString code = Settled("京A12345", 3);
  EXPECT_EQ(Qty(oil), before - 3);
  ASSERT_FALSE(VoidFromHistory(conn(), IdOf(code), "WX", false, actor));
  EXPECT_EQ(Qty(oil), before);
  // A void moves the order: its rows leave the live tables, and one copy each of the order, the
  // material line and the labour line is found in the _Log tables. The payment rows are removed as
  // well, so no takings remain for an order that is gone.
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", code), 0);
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", code), 0);
  EXPECT_EQ(Rows("select count(*) from Repair_Log where car_code = :c", code), 1);
  EXPECT_EQ(Rows("select count(*) from RepairSalesList_Log where car_code = :c", code), 1);
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Log where car_code = :c", code), 1);
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", code), 0);
}

// A void from the history and a card settlement of the same order on two stations at once:
// either the settlement comes first and the void is refused as paid from a card, or the void
// comes first and the settlement is refused. A card is never charged for an order that is
// gone. The staged round lets the void look at the order while the settlement holds the
// ledger, and the settlement go first.
TEST_P(HistoryTest, AVoidMeetingACardSettlementNeverLeavesTheCardChargedForAGoneOrder) {
  // Three rounds let the two stations race freely and accept either outcome. The fourth forces the
  // meeting and runs on PostgreSQL alone.
  for (int round = 0; round < 4; ++round) {
    const bool staged = round == 3;
    if (staged && GetParam() != vcl::Engine::PostgreSQL) break;  // SQLite runs them one after the other
    // A new order for each round, because the last one ended up either settled or voided.
    StandInOrder o = Order();
    Labour(o, 1, 100);
    SettleRequest r = Request(o, Head("京A12345", "充值卡"));
    r.cardNo = "K001";
    r.password = "1234";
    const qlonglong id = IdOf(o.code);
    // Read again in each round, since an earlier settlement may already have taken its 100 off the
    // card.
    const Decimal before = Dec("select yck from CustomerMember where kh = 'K001'");
    // Filled in by the two stations and read only after the run has returned.
    SettleResult settled;
    std::optional<QString> voidRefused;
    auto settle = [&](vcl::Connection& own) { settled = SettleOrder(own, r, actor); };
    auto voidIt = [&](vcl::Connection& own) { voidRefused = VoidFromHistory(own, id, "WX", false, actor); };
    const auto failures = staged ? vcl::testing::RunStationsMeetingAt(*db_, "Repair_M_History", settle, voidIt)
                                 : vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
                                     s == 0 ? settle(own) : voidIt(own);
                                   });
    // The run reports one text per entry, empty when nothing failed. A vector of default strings
    // therefore means no failure, with three entries in the staged run and two in the others.
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2)) << "round " << round;
    const Decimal after = Dec("select yck from CustomerMember where kh = 'K001'");
    const int orders = Rows("select count(*) from Repair where car_code = :c", o.code);
    // The settlement's answer picks the outcome to check. The void's answer, the order row and the
    // card balance must then all fit it, so a half-done mix of the two fails.
    if (!settled.refused) {
      EXPECT_EQ(voidRefused, kVoidCardPaid) << "round " << round;
      EXPECT_EQ(orders, 1) << "round " << round;
      EXPECT_EQ(after, before - Decimal(100)) << "round " << round;
      EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 1);
    } else {
      EXPECT_FALSE(voidRefused) << "round " << round;
      EXPECT_EQ(orders, 0) << "round " << round;
      EXPECT_EQ(after, before) << "round " << round;
    }
  }
}

TEST_P(HistoryTest, TheEditWritesItsFieldsAndRefusesEmptyDates) {
  const QString code = Settled();
  OrderEdit e;
  e.id = IdOf(code);
  e.jcrq = "2011-01-03", e.wcrq = "2011-01-04", e.wgrq = "2011-01-06";
  e.zkrq = "2011-02-01";
  e.zkStop = true;
  e.wxfl = "保养", e.bz = "它's", e.W_rgcb = Decimal::ParseOr0("12.34");
  for (const char* bad : {"", "2011-13-01"}) {
    // A copy, so that the bad date does not reach the good save further down. The empty date and
    // month 13 must both be refused and leave the stored 2011-01-05 alone: being filled in is not
    // enough, the date has to exist.
    OrderEdit b = e;
    b.wgrq = bad;
    EXPECT_TRUE(SaveOrderEdit(conn(), b)) << bad;
    EXPECT_EQ(Text("select wgrq from Repair where car_code = :c", code), "2011-01-05") << bad;
  }
  ASSERT_FALSE(SaveOrderEdit(conn(), e));
  // Eight columns compared as one text. In SQL a single null would turn the whole concatenation
  // into null, so the unset hfrq has to be stored as empty text, seen as the two bars side by
  // side. zkStop comes back as the '1' in sfyy.
  EXPECT_EQ(Text("select jcrq || '|' || wcrq || '|' || wgrq || '|' || zkrq || '|' || hfrq || '|' || sfyy || '|' || "
                 "hfyy || '|' || bz from Repair where car_code = :c",
                 code),
            "2011-01-03|2011-01-04|2011-01-06|2011-02-01||1|0|它's");
  EXPECT_EQ(Dec("select W_rgcb from Repair where car_code = :c", code), Decimal::ParseOr0("12.34"));
}

TEST_P(HistoryTest, AnEstimateBecomesAnOrderThatTakesTheStock) {
  StandInOrder e = Order("WGJ");
  Labour(e, 2, 60);
  Material(e, oil, 2, 25);
  Material(e, pads, 1, 300, /*kdd=*/true);
  SettleOrder(conn(), Request(e, Head()), actor);
  // A part taken off file since: put back with the negative quantity. (Its line is added to
  // the settled estimate as a window that has it open for change adds one.)
  const qlonglong gone = AddStock("GONE-1", "消失件", 0, 5, 9);
  e.mark = "！";
  Material(e, gone, 4, 9);
  conn().Exec("delete from Stock where id = :id", {{"id", gone}});
  // Read after the estimate was settled and its extra line added, so the differences below come
  // from the import alone.
  const Decimal oilBefore = Qty(oil), padsBefore = Qty(pads);
  const QString order = NewBillCode(conn(), "Repair", "WX");
  ASSERT_TRUE(ImportEstimate(conn(), e.code, order, "admin", actor.now));
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c", e.code), 1);  // the estimate keeps its own
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", e.code), 3);
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c and car_lx = '0'", order), 1);
  // Oil, pads and the part that is off file: the missing stock row must not cost the order its
  // line.
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c and car_lx = '0'", order), 3);
  EXPECT_EQ(Qty(oil), oilBefore - 2);
  EXPECT_EQ(Qty(pads), padsBefore);  // a virtual line takes nothing
  // The import puts the deleted part back on file and books the line against it: 0 - 4 = -4.
  EXPECT_EQ(Dec("select rksl from Stock where pjbm = 'GONE-1'"), Decimal(-4));
  // An estimate number that does not exist is reported as false.
  EXPECT_FALSE(ImportEstimate(conn(), "WGJ-NONE", order, "admin", actor.now));
}

TEST_P(HistoryTest, TheOldBillPickerListsOneStateAndLeavesTheOpenOrderOut) {
  const QString settled = Settled();
  StandInOrder held = Order();
  Labour(held, 1, 10);
  HoldOrder(conn(), held.code, Head(), ReadLineSums(conn(), held.code), {}, "0", actor);
  StandInOrder open = Order();
  // Does for the picker's own SQL what Codes does for the history search.
  auto codes = [&](const OldBillFilter& f) {
    const HistorySql s = OldBillSearch(f);
    vcl::Query q(conn());
    q.SetSQL(s.sql).Bind(s.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("car_code").AsString();
    return out;
  };
  OldBillFilter f;
  // Names the order the form is working on, which must not be offered as an old bill. The filter's
  // default state then leaves the held order alone.
  f.openCode = open.code;
  EXPECT_EQ(codes(f), QStringList{held.code});
  f.state = OldBillFilter::Settled;
  EXPECT_EQ(codes(f), QStringList{settled});
  f.state = OldBillFilter::Reopened;
  EXPECT_TRUE(codes(f).isEmpty());
  f.state = OldBillFilter::Settled;
  // With allUsers off the user's name counts. The settled order was made by the test's actor, so
  // another name finds nothing.
  f.allUsers = false;
  f.user = "someone else";
  EXPECT_TRUE(codes(f).isEmpty());
}

TEST_P(HistoryTest, TheViewsCarryTheComputedColumnsAndTheArchive) {
  StandInOrder o = Order();
  Labour(o, 2, 50, "客户结算", false, false, /*billPrice=*/60);  // billed 120
  Material(o, oil, 2, 25);                                        // cost 12 each
  SettleRequest r = Request(o, Head());
  // Worked out before the settlement from the same lines and money, as the figure that the view's
  // W_yfje_kd has to reach.
  const Totals t = ComputeTotals(ReadLineSums(conn(), o.code), r.money);
  SettleOrder(conn(), r, actor);
  EXPECT_EQ(Dec("select W_yfje_kd from V_Repair where car_code = :c", o.code), t.billingTotal);
  // The view's column is checked against the same subtraction done on the base table, so the test
  // does not depend on fixed amounts.
  EXPECT_EQ(Dec("select W_hjlr from V_Repair where car_code = :c", o.code),
            Dec("select W_yfje - W_gstc - W_clcb from Repair where car_code = :c", o.code));
  // Two pieces sold at 25 with a cost of 12 each: 2 x (25 - 12) = 26.
  EXPECT_EQ(Dec("select C_lr from V_Repair_RepairSalesList where car_code = :c", o.code), Decimal(26));
  // The leading bar shows that cxN is empty text and not null, since a null would swallow the
  // plate as well.
  EXPECT_EQ(Text("select cxN || '|' || cphm from V_Repair_RepairSalesList where car_code = :c", o.code), "|京A12345");
  EXPECT_EQ(Dec("select gslr from V_Repair_RepairItemList where car_code = :c", o.code),
            Dec("select bzgs_zje - nbgs_tc from RepairItemList where car_code = :c", o.code));
  // An archived order still counts in the union of material lines.
  conn().Exec("insert into Repair_bak select * from Repair where car_code = :c", {{"c", o.code}});
  // Copying with select * needs the archive table to have the same columns in the same order. The
  // live rows stay, so the union sees the two pieces twice: 2 + 2 = 4.
  conn().Exec("insert into RepairSalesList_bak select * from RepairSalesList where car_code = :c", {{"c", o.code}});
  EXPECT_EQ(Dec("select sum(xssl) from V_Repair_RepairSalesList_union where car_code = :c", o.code), Decimal(4));
}

// ---------------------------------------------------------------- through the forms

TEST_P(HistoryTest, TheFormsReopenVoidHideAndEditTheCurrentOrder) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  const QString a = Settled();
  const QString b = Settled("沪B00001");
  TForm_wx_wxd_lscx f;
  f.Mode = HistoryModeFor("settled");
  f.show();
  f.FormShow();
  f.Btn_cxClick();
  ASSERT_EQ(f.Query_dh.RecordCount(), 2);
  f.GridEh_dh->SetCurrentSourceRow(1);  // a, the older
  EXPECT_EQ(f.Current("car_code"), a);
  EXPECT_EQ(f.detail.items.RecordCount(), 1);
  // The buttons follow the current row: a settled order can be edited and reopened, while Btn_js
  // stays off.
  EXPECT_TRUE(f.Btn_xg->isEnabled());
  EXPECT_TRUE(f.Btn_tj->isEnabled());
  EXPECT_FALSE(f.Btn_js->isEnabled());
  vcl::testing::Click(f.Btn_tj);
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", a), "3");
  EXPECT_EQ(f.Query_dh.RecordCount(), 1);  // no longer settled

  // Hidden, then shown again from the 已隐藏 list.
  f.GridEh_dh->SetCurrentSourceRow(0);
  // After the reopening b is the only row left, so the click hides b.
  vcl::testing::Click(f.Btn_show);
  EXPECT_EQ(Text("select Del from Repair where car_code = :c", b), "1");
  // Choosing the radio runs the query by itself; Btn_cx is not pressed.
  vcl::testing::Click(f.R_y3);
  ASSERT_EQ(f.Query_dh.RecordCount(), 1);
  // One button works in both directions, and its text tells which: in the list of hidden orders it
  // shows them again.
  EXPECT_EQ(f.Btn_show->text(), "显示");
  vcl::testing::Click(f.Btn_show);
  EXPECT_EQ(Text("select Del from Repair where car_code = :c", b), "0");

  // The edit dialog, through its runner.
  vcl::testing::Click(f.R_y2);
  ASSERT_EQ(f.Query_dh.RecordCount(), 1);
  // The runner stands in for the dialog's modal run. The click on Btn_xg comes back only after it
  // has finished, which is why the table can be read on the next line.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    auto& e = dynamic_cast<TForm_wx_wxd_lscx_edit&>(d);
    // The row id travels to the dialog as text. It has to be b's, the order current in the list.
    EXPECT_EQ(e.EditRowId.toLongLong(), IdOf(b));
    e.bz->setText("改过");
    vcl::testing::Click(e.Btn_save);
  });
  vcl::testing::Click(f.Btn_xg);
  EXPECT_EQ(Text("select bz from Repair where car_code = :c", b), "改过");

  // The advanced filter appends once.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    auto& g = dynamic_cast<TForm_wx_wxd_gjcx&>(d);
    // A name no order carries, so an empty list proves that the condition was added to the query.
    g.inputs["sxr"]->setText("没有这个人");
    vcl::testing::Click(g.Btn_search);
  });
  vcl::testing::Click(f.Btn_gjcx);
  EXPECT_EQ(f.Query_dh.RecordCount(), 0);
  // A plain search starts again from the form's own fields, without the advanced condition, and
  // finds b once more.
  vcl::testing::Click(f.Btn_cx);
  EXPECT_EQ(f.Query_dh.RecordCount(), 1);

  // Void from the list.
  vcl::testing::Click(f.Btn_zf);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", b), 0);
  EXPECT_EQ(Rows("select count(*) from Repair_Log where car_code = :c", b), 1);
  EXPECT_EQ(f.Query_dh.RecordCount(), 0);
  // Nothing to act on: no action can be pressed.
  for (QPushButton* btn : {f.Btn_tj, f.Btn_zf, f.Btn_show, f.Btn_xg, f.Btn_ck})
    EXPECT_FALSE(btn->isEnabled()) << btn->objectName().toStdString();
}

TEST_P(HistoryTest, TheEditDialogRefusesACostThatIsNoNumberInsteadOfSavingItAsNothing) {
  // A labour cost typed "1O0" (a letter O) was saved as 0 over the cost the order had, and the
  // dialog closed as if all was well.
  RegisterForms();
  const QString code = Settled();
  conn().Exec("update Repair set W_rgcb = 50, W_qtcb = 7 where car_code = :c", {{"c", code}});
  TForm_wx_wxd_lscx f;
  f.Mode = HistoryModeFor("settled");
  f.FormShow();
  f.show();
  QTest::mouseClick(f.Btn_cx, Qt::LeftButton);
  ASSERT_EQ(f.Query_dh.RecordCount(), 1);
  // The steps share one stored row. Both refused saves must leave 50 and 7, the second one
  // although its first box holds a valid 100: nothing is written unless both costs can be read.
  struct Step {
    const char* rgcb;
    const char* qtcb;
    QStringList messages;
    const char* savedRgcb;
    const char* savedQtcb;
  } steps[] = {
      {"1O0", "7.00", {"[人工成本]输入错误，请重新输入！"}, "50", "7"},
      {"100", "x", {"[其他成本]输入错误，请重新输入！"}, "50", "7"},
      {"100", "", {}, "100", "0"},  // an empty box is 0
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.rgcb);
    bool accepted = false;
    // New for each step, so Texts() holds this step's messages only.
    vcl::ScopedMessageAnswers answers;
    SetHistoryDialogRunner([&](vcl::Form& d) {
      auto& e = dynamic_cast<TForm_wx_wxd_lscx_edit&>(d);
      e.show();
      dealer::testing::TypeOver(e.W_rgcb, s.rgcb);
      dealer::testing::TypeOver(e.W_qtcb, s.qtcb);
      QTest::keyClick(e.W_qtcb, Qt::Key_F1);
      accepted = e.result() == QDialog::Accepted;
      if (!s.messages.isEmpty()) {
        // The message names the field at fault, and the cursor must have gone to that same box.
        EXPECT_EQ(e.focusWidget(), s.messages[0].contains("人工") ? e.W_rgcb : e.W_qtcb);
      }
      // A refused save leaves the dialog open, so the runner has to close it before the list goes
      // on.
      e.close();
    });
    QTest::mouseClick(f.Btn_xg, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), s.messages);
    EXPECT_EQ(accepted, s.messages.isEmpty());
    EXPECT_EQ(Dec("select W_rgcb from Repair where car_code = :c", code), Decimal::ParseOr0(s.savedRgcb));
    EXPECT_EQ(Dec("select W_qtcb from Repair where car_code = :c", code), Decimal::ParseOr0(s.savedQtcb));
  }
}

// A cost typed beyond the fen in the edit dialog (12.345) was saved as typed. What is typed
// is taken to the fen; a stored cost the clerk passes over is saved back as it was.
TEST_P(HistoryTest, TheEditDialogSavesATypedCostToTheFenAndKeepsAStoredOneUntouched) {
  RegisterForms();
  const QString code = Settled();
  TForm_wx_wxd_lscx f;
  f.Mode = HistoryModeFor("settled");
  f.FormShow();
  f.show();
  for (const dealer::testing::MoneyTyped& c : dealer::testing::kMoneyTypedBeyondTheFen) {
    // Two ways to the same stored amount: the box is left first, which rounds what it shows, or F1
    // saves while the cursor is still in it.
    for (const bool leaveFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.typed) + (leaveFirst ? ", left" : ", saved from the box"));
      // Puts both costs back for each round. 7.1234 has more digits than the box shows, so a save
      // that wrote the displayed text back would be noticed.
      conn().Exec("update Repair set W_rgcb = 50, W_qtcb = 7.1234 where car_code = :c", {{"c", code}});
      vcl::testing::Click(f.Btn_cx);
      ASSERT_EQ(f.Query_dh.RecordCount(), 1);
      QString shown;
      SetHistoryDialogRunner([&](vcl::Form& d) {
        auto& e = dynamic_cast<TForm_wx_wxd_lscx_edit&>(d);
        e.show();
        QApplication::setActiveWindow(&e);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        // Display only: the box shows 7.12 while the row keeps 7.1234.
        EXPECT_EQ(e.W_qtcb->text(), QString("7.12"));
        // The stored other cost is passed over on the way.
        e.W_qtcb->setFocus();
        // Return moves on without typing, which must not count as an edit of this cost.
        QTest::keyClick(e.W_qtcb, Qt::Key_Return);
        dealer::testing::TypeOver(e.W_rgcb, c.typed);
        if (leaveFirst) {
          QTest::keyClick(e.W_rgcb, Qt::Key_Return);  // on to the next box
          shown = e.W_rgcb->text();
        }
        // The key goes to whichever box has the cursor: the next one after Return, otherwise
        // W_rgcb itself.
        QTest::keyClick(e.focusWidget(), Qt::Key_F1);
        EXPECT_EQ(e.result(), QDialog::Accepted);
        e.close();
      });
      vcl::ScopedMessageAnswers answers;
      vcl::testing::Click(f.Btn_xg);
      EXPECT_EQ(answers.Texts(), QStringList{});
      // Filled in only when the box was left before saving.
      if (leaveFirst) EXPECT_EQ(shown, QString(c.shown));
      EXPECT_EQ(Dec("select W_rgcb from Repair where car_code = :c", code), c.taken);
      // The cost passed over still has its four decimals.
      EXPECT_EQ(Dec("select W_qtcb from Repair where car_code = :c", code), 7.1234_d);
    }
  }
}

TEST_P(HistoryTest, AComplaintIsRecordedOnceAndFoundInTheComplaintQuery) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  const QString code = Settled();
  int saves = 0;
  // One runner serves two kinds of form. The click on Btn_tsdj inside the list branch comes back
  // into this lambda with the complaint dialog, which is why that branch stands first and returns.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    if (auto* t = dynamic_cast<TForm_wx_tsgl*>(&d)) {
      EXPECT_EQ(t->L_car_code->text(), code);
      EXPECT_EQ(t->L_cphm->text(), "京A12345");
      // The first opening starts empty and saves twice, with Btn_bc and then Btn_bcfh. The second
      // save has to update the row of the first, so one complaint remains.
      if (saves++ == 0) {
        EXPECT_TRUE(t->ts_tsnr->toPlainText().isEmpty());
        // Text that would end a quoted SQL string and comment out the rest; it has to come back
        // exactly as typed.
        t->ts_tsnr->setPlainText("异响'); --");
        vcl::testing::Click(t->Btn_bc);
        t->ts_gzzd->setPlainText("刹车片磨损");
        vcl::testing::Click(t->Btn_bcfh);  // the same row again, then closed
      } else {
        EXPECT_EQ(t->ts_tsnr->toPlainText(), "异响'); --");
        t->ts_cljg->setPlainText("不保存");
        vcl::testing::Click(t->Btn_tc);
      }
      return;
    }
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(d);
    f.Btn_cxClick();
    ASSERT_EQ(f.Query_dh.RecordCount(), 1);
    // Both OpenForm calls below end up here, and the window title tells entry from query.
    if (f.windowTitle() == "投诉登记") {
      ASSERT_TRUE(f.Btn_tsdj->isEnabled());
      vcl::testing::Click(f.Btn_tsdj);
      // Once the dialog is closed, the list turns to the complaint page and shows what was just
      // saved.
      EXPECT_EQ(f.detail.pages->currentIndex(), 2);
      EXPECT_EQ(f.detail.ts_gzzd->toPlainText(), "刹车片磨损");
    } else {
      EXPECT_EQ(f.detail.pages->currentIndex(), 2);
      EXPECT_EQ(f.detail.ts_tsnr->toPlainText(), "异响'); --");
      EXPECT_FALSE(f.Btn_zwxd->isEnabled());
    }
  });
  OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "投诉登记", .mode = "complaint_entry"});
  OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "投诉查询", .mode = "complaint_query"});
  TForm_wx_tsgl again;
  again.L_car_code->setText(code);
  // Showing the dialog for an order that already has a complaint must not add a second row; the
  // count below is still 1.
  again.FormShow();
  SetHistoryDialogRunner({});
  EXPECT_EQ(Rows("select count(*) from RepairComplaint where car_code = :c", code), 1);
  // The complaint carries the order's wgrq and the user's name, and ts_cljg is stored as empty
  // text.
  EXPECT_EQ(Text("select wgrq || '|' || ts_gzzd || '|' || ts_cljg || '|' || car_name from RepairComplaint"),
            "2011-01-05|刹车片磨损||admin");
  // The void takes the complaint into the log.
  VoidFromHistory(conn(), IdOf(code), "WX", false, actor);
  EXPECT_EQ(Rows("select count(*) from RepairComplaint_Log where car_code = :c", code), 1);
}

TEST_P(HistoryTest, APlatesHistoryListsAtOnceAndTheVoidLogKeepsEachVoidApart) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  const QString first = Settled();
  Settled("沪B00001");
  // Gives the order the mark that the 否 choice in car_kp leaves out further down, where the list
  // becomes empty.
  conn().Exec("update Repair set sel_fp = '1' where car_code = :c", {{"c", first}});
  // From the repair order's 维修历史: the plate's settled orders, before the form shows.
  TForm_wx_wxd order;
  order.car_code->setText(NewBillCode(conn(), "Repair", "WX"));
  order.show();
  order.FormShow();
  // The plate in the order form decides what the list shows; the settled order of the other plate
  // must stay out.
  order.cphm->setText("京A12345");
  int shown = 0;
  SetHistoryDialogRunner([&](vcl::Form& d) {
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(d);
    ++shown;
    EXPECT_EQ(f.windowTitle(), "维修历史查询");
    ASSERT_EQ(f.Query_dh.RecordCount(), 1);
    EXPECT_EQ(f.Current("car_code"), first);
    EXPECT_FALSE(f.Btn_zf->isEnabled());  // only lists
    f.car_kp->setCurrentText("否");
    f.Btn_cxClick();
    EXPECT_EQ(f.Query_dh.RecordCount(), 0);
    // The order's mark: the plate's first edit only drops it, without opening the plate list.
    EXPECT_EQ(f.ListPrefix, "WX");
    EXPECT_EQ(f.OpenerMark, "wxlscx");
    QTest::keyClicks(f.cphm, "1");
    EXPECT_TRUE(f.OpenerMark.isEmpty());
    EXPECT_FALSE(f.Btn_ll->isEnabled());
  });
  ASSERT_TRUE(order.SPB_wxls->isEnabled());
  vcl::testing::Click(order.SPB_wxls);
  EXPECT_EQ(shown, 1);

  // Two voids of one number, each with its own lines.
  ASSERT_FALSE(VoidFromHistory(conn(), IdOf(first), "WX", false, actor));
  // The first void removed the row, so the same number can be entered again. This order gets two
  // labour lines where the first had one, and the line counts then tell the two voids apart.
  conn().Exec("insert into Repair (car_code, car_bs, cphm, Del) values (:c, '1', '京A12345', '0')", {{"c", first}});
  conn().Exec("insert into RepairItemList (car_code, car_bs, wxxmmc) values (:c, '1', '第二次'), (:c, '1', '第二次')",
              {{"c", first}});
  ASSERT_FALSE(VoidFromHistory(conn(), IdOf(first), "WX", false, actor));
  // The log has two entries with one bill number, so the detail pane cannot go by the number
  // alone: the newer void on top shows 2 lines, the older one shows 1.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(d);
    EXPECT_TRUE(f.R_all->isChecked());
    EXPECT_EQ(f.ListPrefix, "WX");
    EXPECT_FALSE(f.Query_dh.Active());  // empty until F1
    f.Btn_cxClick();
    ASSERT_EQ(f.Query_dh.RecordCount(), 2);
    f.GridEh_dh->SetCurrentSourceRow(0);  // the second void
    EXPECT_EQ(f.detail.items.RecordCount(), 2);
    f.GridEh_dh->SetCurrentSourceRow(1);
    EXPECT_EQ(f.detail.items.RecordCount(), 1);
    f.GridEh_dh->SetCurrentSourceRow(0);
    // Removes the newer void together with its own two lines. The older one keeps its line, and
    // the counts after the form has closed confirm both in the tables.
    vcl::testing::Click(f.Btn_sc);
    EXPECT_EQ(f.Query_dh.RecordCount(), 1);
    EXPECT_EQ(f.detail.items.RecordCount(), 1);  // the remaining void's own line
  });
  // This list gets no mode; the prefix and the checked radio come from the request itself.
  OpenForm({.formClass = "TForm_wx_wxd_lscx_log", .caption = "维修单据作废日志", .billPrefix = "WX",
            .extra = {{"R_all", "checked"}}});
  EXPECT_EQ(Rows("select count(*) from Repair_Log"), 1);
  EXPECT_EQ(Rows("select count(*) from RepairItemList_Log"), 1);

  // The reminders' line detail.
  const QString other = Settled();
  SetHistoryDialogRunner([&](vcl::Form& d) {
    auto& m = dynamic_cast<TForm_wx_lscx_mx&>(d);
    EXPECT_EQ(m.L_dh->text(), "单号：" + other);
    EXPECT_EQ(m.detail.items.RecordCount(), 1);
    EXPECT_EQ(m.detail.materials.RecordCount(), 1);
  });
  // OrderCode picks the order whose lines are loaded, and L_dh is the text for the label of that
  // name.
  OpenForm({.formClass = "TForm_wx_lscx_mx", .extra = {{"OrderCode", other}, {"L_dh", "单号：" + other}}});
}

TEST_P(HistoryTest, TheRepairOrderTakesAnEstimateAndLoadsAnOldBill) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  StandInOrder e = Order("WGJ");
  Labour(e, 2, 60);
  Material(e, oil, 1, 25);
  OrderHead h = Head();
  // A name found only in the estimate, so seeing it in the order form proves that the head came
  // over along with the lines.
  h.sxr = "估价送修人";
  SettleOrder(conn(), Request(e, h), actor);
  const QString settled = Settled();
  // Read after both settlements, so the one piece missing later was taken by the import.
  const Decimal oilBefore = Qty(oil);

  TForm_wx_wxd order;
  order.car_code->setText(NewBillCode(conn(), "Repair", "WX"));
  order.show();
  order.FormShow();
  ASSERT_EQ(OpenRepairOrderForm(), &order);
  ASSERT_TRUE(order.SB_gjzr->isEnabled());
  ASSERT_TRUE(order.SB_2->isEnabled());
  // The calls nest: the button on the order form opens the list, and the pick in the list fills
  // that same order form before the first click returns.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    d.show();
    auto& f = dynamic_cast<TForm_wx_wxd_lscx&>(d);
    EXPECT_EQ(f.windowTitle(), "估价历史查询");
    f.Btn_cxClick();
    ASSERT_EQ(f.Query_dh.RecordCount(), 1);
    ASSERT_TRUE(f.Btn_zwxd->isEnabled());
    vcl::testing::Click(f.Btn_zwxd);
  });
  vcl::testing::Click(order.SB_gjzr);
  // The estimate's number starts with WGJ, but the order made from it keeps a WX number of its
  // own.
  const QString taken = order.BillCode();
  EXPECT_TRUE(taken.startsWith("WX"));
  EXPECT_EQ(order.sxr->text(), "估价送修人");
  EXPECT_EQ(order.Query_xm.RecordCount(), 1);
  EXPECT_EQ(order.Query_cl.RecordCount(), 1);
  EXPECT_EQ(Qty(oil), oilBefore - 1);

  // 旧单: the settled order comes into the form.
  SetHistoryDialogRunner([&](vcl::Form& d) {
    auto& p = dynamic_cast<TForm_wx_wxd_xgjd&>(d);
    p.show();
    p.Btn_cxClick();
    for (int i = 0; i < p.Query_xsjd.RecordCount(); ++i)
      EXPECT_NE(p.Query_xsjd.Value(i, p.Query_xsjd.FieldIndex("car_code")).toString(), order.BillCode());
    // F6 moves the picker on to the settled orders. One is found there: the settled estimate is
    // not offered.
    QTest::keyClick(p.GridEh_xsjd, Qt::Key_F6);
    EXPECT_FALSE(p.Query_xsjd.Active());  // a new state empties the list
    p.Btn_cxClick();
    ASSERT_EQ(p.Query_xsjd.RecordCount(), 1);
    EXPECT_TRUE(p.Btn_xzClick());
  });
  vcl::testing::Click(order.SB_2);
  EXPECT_EQ(order.BillCode(), settled);
  // The form now holds a settled order: its state is '2', the button that loaded it offers to
  // cancel, and the plate can no longer be edited.
  EXPECT_EQ(order.LoadedBillState, "2");
  EXPECT_EQ(order.SB_2->text(), "取消");
  EXPECT_TRUE(order.cphm->isReadOnly());

  // A card-paid order is refused and the form keeps what it has.
  conn().Exec("update Repair set card_kbh = 'K001' where car_code = :c", {{"c", settled}});
  vcl::testing::Click(order.SB_2);  // 取消: a new number
  const QString fresh = order.BillCode();
  SetHistoryDialogRunner([&](vcl::Form& d) {
    auto& p = dynamic_cast<TForm_wx_wxd_xgjd&>(d);
    // Chooses the settled orders by the radio this time. The card-paid order is still listed; it
    // is refused only when picked.
    p.R_ykd->setChecked(true);
    p.Btn_cxClick();
    ASSERT_EQ(p.Query_xsjd.RecordCount(), 1);
    EXPECT_FALSE(p.Btn_xzClick());
  });
  vcl::testing::Click(order.SB_2);
  // The refusal must come before anything is loaded, so the new number is still in the form.
  EXPECT_EQ(order.BillCode(), fresh);
  EXPECT_EQ(answers.Texts().last(), kOldBillCardPaid);
}

// Without this line the test bodies above would not run; each of them runs once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, HistoryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
