// The settlement histories: searching, cancelling through the window, reprint and print.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <atomic>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/form_registry.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {
namespace {

// Three sales bills of 100 each belong to a partner whose name holds a percent sign and a quote,
// so the searches run on text that SQL treats specially. Settlements are written by Pay without a
// window and then looked at through HistoryForm.
class HistoryTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SetStationTag("station-A");
    // XS-10 contains XS-1, which separates exact from fuzzy bill searches. The doubled quote in
    // the statement stores the name as 甲%'s.
    for (const char* c : {"XS-1", "XS-2", "XS-10"})
      conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                  "values (:c, '2', '甲%''s', '2011-01-01', 100, 100, 100, 0, 100)",
                  {{"c", c}});
  }
  // Settles the bills straight through Settle. The total owed is read from the table first,
  // because earlier payments lower it: after 10 was paid on XS-1, settling XS-1 and XS-2 starts
  // from 90 + 100 = 190.
  SettleResult Pay(const QStringList& bills, Decimal P, const QString& date) {
    SettleInput in;
    in.partyName = "甲%'s";
    in.bills = bills;
    for (const QString& b : bills)  // what the ledger lists as owed now
      in.D += Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", b}}));
    in.P = P;
    in.date = date;
    in.method = "现金";
    in.payee = "admin";
    // "2011-01-05" becomes "20110105", the middle part of numbers such as XYS-20110105-001. The
    // copy is needed because remove changes the string it is called on.
    in.period = QString(date).remove('-');
    in.maker = "admin";
    return Settle(conn(), in);
  }
  // The codes keep the order of the rows, so comparing them also checks that the newest settlement
  // comes first.
  static QStringList Codes(const vcl::Query& q) {
    QStringList out;
    for (int i = 0; i < q.RecordCount(); ++i) out << q.Value(i, q.FieldIndex("billcode")).toString();
    return out;
  }
  // An empty string unticks that end of the range and leaves its date edit alone. The tick alone
  // then decides that the date does not count.
  static void Range(HistoryForm& f, const QString& from, const QString& to) {
    f.rq1.tick->setChecked(!from.isEmpty());
    f.rq2.tick->setChecked(!to.isEmpty());
    if (!from.isEmpty()) f.rq1.date->setDate(QDate::fromString(from, "yyyy-MM-dd"));
    if (!to.isEmpty()) f.rq2.date->setDate(QDate::fromString(to, "yyyy-MM-dd"));
  }
};

TEST_P(HistoryTest, SearchesByBillPartnerAndDay) {
  Pay({"XS-1"}, 10, "2011-01-05");
  // This settlement shares two bills. An exact search for XS-1 must pass it over, while a fuzzy
  // one finds it.
  Pay({"XS-1", "XS-2"}, 10, "2011-01-06");
  Pay({"XS-10"}, 10, "2011-01-07");
  HistoryForm f(Ledger::Sales);
  f.Prepare();
  // An empty from, to, bill or party sets no condition. In the fuzzy search for XS-1 all three
  // settlements are found, the one of 7 January because XS-10 contains the typed text.
  struct Case {
    const char* name;
    const char *from, *to, *bill, *party;
    bool exact;
    QStringList codes;
  } cases[] = {
      // Settlements are stored with a blank after the day; the last day still counts.
      {"a day range includes its last day", "2011-01-05", "2011-01-06", "", "", true,
       {"XYS-20110106-001", "XYS-20110105-001"}},
      {"only the from date: that day", "2011-01-07", "", "", "", true, {"XYS-20110107-001"}},
      {"only the to date: up to it", "", "2011-01-05", "", "", true, {"XYS-20110105-001"}},
      {"exact bill: settlements of that single bill", "", "", "XS-1", "", true, {"XYS-20110105-001"}},
      {"fuzzy bill: also the shared ones", "", "", "XS-1", "", false,
       {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"quotes and percent in a name match as typed", "", "", "", "甲%'s", true,
       {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"percent is no wildcard", "", "", "", "%", false, {"XYS-20110107-001", "XYS-20110106-001", "XYS-20110105-001"}},
      {"percent is no wildcard, no match", "", "", "", "甲%x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One form serves all the cases, so both dates, both texts and the match mode are set anew
    // each time. A condition left from the case before would narrow the next search.
    Range(f, c.from, c.to);
    f.car_code->setText(c.bill);
    f.party->setText(c.party);
    (c.exact ? f.R_jq : f.R_mh)->setChecked(true);
    f.Search();
    EXPECT_EQ(Codes(f.Query_ls), c.codes);
  }
}

TEST_P(HistoryTest, CancelAsksThenRestoresTheBillsAndRefreshes) {
  // 150 paid on two bills of 100 leaves 50 owed. A completed cancel brings the sum back to 200.
  Pay({"XS-1", "XS-2"}, 150, "2011-01-05");
  HistoryForm f(Ledger::Sales);
  Range(f, "2011-01-01", "2011-01-31");
  f.Search();
  ASSERT_EQ(f.Query_ls.RecordCount(), 1);
  EXPECT_EQ(f.Query_ls.FieldByName("C_hj").AsString().toDouble(), 150);
  // The window is shown and saved as a picture only when the variable names a folder.
  if (const QString shots = qEnvironmentVariable("DEALER_SCREENSHOT_DIR"); !shots.isEmpty()) {
    f.show();
    f.grab().save(shots + "/history.png");
  }
  {
    // The block ends this recorder before the next one, with its Yes, is set up.
    vcl::ScopedMessageAnswers no{vcl::MsgResult::No};
    EXPECT_FALSE(f.Cancel());
    EXPECT_EQ(no.Texts(), QStringList{"您确定要删除此条收款记录吗？"});
  }
  // The answer No must leave the settlement in force, so the 50 is still what is owed.
  EXPECT_EQ(conn().Scalar("select sum(C_sq) from Sales where car_code in ('XS-1', 'XS-2')").toDouble(), 50);
  vcl::ScopedMessageAnswers yes{vcl::MsgResult::Yes};
  EXPECT_TRUE(f.Cancel());
  EXPECT_EQ(conn().Scalar("select sum(C_sq) from Sales where car_code in ('XS-1', 'XS-2')").toDouble(), 200);
  EXPECT_EQ(conn().Scalar("select sum(C_ysje) from Sales").toDouble(), 0);
  EXPECT_TRUE(f.Query_ls.IsEmpty()) << "the list is searched again";
  EXPECT_FALSE(f.Cancel()) << "nothing to cancel in an empty list";
}

TEST_P(HistoryTest, PrintHandsTheBoundSearchAndReprintTheRowsValues) {
  Pay({"XS-1"}, 10, "2011-01-05");
  // 205 tenths of a unit make exactly 20.5, with no floating-point value in between. Together with
  // the 10 above this gives the 30.50 in the total text.
  Pay({"XS-2"}, Decimal::FromUnits(205 * (Decimal::kUnit / 10)), "2011-01-05");
  HistoryForm f(Ledger::Sales);
  Range(f, "2011-01-05", "2011-01-05");
  f.party->setText("甲%'s");
  f.Search();
  OpenRequest printed;
  // A lambda takes the place of the print form and keeps the request it is opened with. It refers
  // to a local variable, so it is unregistered right after the print.
  RegisterForm("TForm_kc_dysz", [&](const OpenRequest& r) { printed = r; });
  f.Print();
  UnregisterForm("TForm_kc_dysz");
  EXPECT_EQ(printed.extra.value("PrintLayoutKey"), "打印应收款(收款)明细");
  EXPECT_EQ(printed.extra.value("PrintTotalText"), "收款金额合计:30.50元");
  EXPECT_EQ(printed.extra.value("PrintPeriodText"), "时间从:2011.01.05  至:2011.01.05");
  EXPECT_EQ(printed.extra.value("PrintRowCount"), "2");
  // The handed statement with its values lists the same rows.
  vcl::Query q(conn());
  q.SetSQL(printed.extra.value("PrintSql"));
  // "PrintParam." is 11 characters long, so mid(11) leaves the bare parameter name. Binding the
  // values again shows that the request carries all that the statement needs to run elsewhere.
  for (auto it = printed.extra.begin(); it != printed.extra.end(); ++it)
    if (it.key().startsWith("PrintParam.")) q.Bind(it.key().mid(11), it.value());
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);

#ifdef DEALER_HAVE_REPORT
  QMap<QString, QString> shown;
  // The previewer is shared by the whole program. It is put back after the reprint because the
  // replacement holds a reference to the local map.
  const auto saved = ReceiptPreviewer();
  ReceiptPreviewer() = [&](report::Report& rep, QWidget*) {
    // The values are asked for by name through OnGetValue, so the receipt's contents are checked
    // without drawing it.
    for (const char* name : {"kvz_skdh", "kvz_skje", "kvz_khmc", "kvz_dxje"}) {
      QVariant v;
      rep.OnGetValue(name, v);
      shown[name] = v.toString();
    }
  };
  // Row 0 is the later of the two settlements of that day, number 002 over 20.5.
  f.Grid->SetCurrentSourceRow(0);
  f.Reprint();
  ReceiptPreviewer() = saved;
  EXPECT_EQ(shown.value("kvz_skdh"), "XYS-20110105-002");
  EXPECT_EQ(shown.value("kvz_skje"), "20.5");
  EXPECT_EQ(shown.value("kvz_khmc"), "甲%'s");
  EXPECT_FALSE(shown.value("kvz_dxje").isEmpty());
#endif
}

// The repair history's plate edit floats the vehicle files' plates as they are typed; Enter
// in the list takes one. PgUp goes to the plate edit, PgDn to the list of settlements. Opened
// by the repair order with its plate, the first edit only clears that mark.
TEST_P(HistoryTest, RepairPlateListAndPageKeys) {
  // The plate also serves as its own short code, so one bound value fills both columns.
  for (const char* plate : {"京A100", "京A101", "沪B200"})
    conn().Exec("insert into RepairCustomer (cphm, cphm_jm) values (:p, :p)", {{"p", plate}});
  HistoryForm f(Ledger::Repair);
  f.Prepare();
  f.show();
  ASSERT_NE(f.GridEh_info, nullptr);
  f.cphm->setFocus();
  // "A10" occurs inside 京A100 and 京A101 but not in 沪B200, so two plates are offered. The match is
  // not tied to the start of the plate.
  QTest::keyClicks(f.cphm, "A10");
  ASSERT_TRUE(f.GridEh_info->IsVisible());
  EXPECT_EQ(f.GridEh_info->Query_info.RecordCount(), 2);
  // Down moves the focus from the edit into the floating list. Return there takes the current row,
  // which is the first, and hides the list.
  QTest::keyClick(f.cphm, Qt::Key_Down);
  EXPECT_EQ(f.focusWidget(), f.GridEh_info->GridEh_info);
  QTest::keyClick(f.GridEh_info->GridEh_info, Qt::Key_Return);
  EXPECT_EQ(f.cphm->text(), "京A100");
  EXPECT_FALSE(f.GridEh_info->IsVisible());

  QTest::keyClick(f.focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(f.focusWidget(), f.Grid);
  QTest::keyClick(f.Grid, Qt::Key_PageUp);
  EXPECT_EQ(f.focusWidget(), f.cphm);

  HistoryForm fromOrder(Ledger::Repair);
  // The mark and the plate are set before Prepare, the way a caller hands them over.
  fromOrder.SkipPlateLookup = "sklscx";
  fromOrder.cphm->setText("京A100");
  fromOrder.Prepare();
  fromOrder.show();
  fromOrder.cphm->setFocus();
  // The first Backspace uses up the mark and opens no list. The second one is an ordinary edit,
  // and the plates float up again.
  QTest::keyClick(fromOrder.cphm, Qt::Key_Backspace);
  EXPECT_FALSE(fromOrder.GridEh_info->IsVisible());
  EXPECT_TRUE(fromOrder.SkipPlateLookup.isEmpty());
  QTest::keyClick(fromOrder.cphm, Qt::Key_Backspace);
  EXPECT_TRUE(fromOrder.GridEh_info->IsVisible());
}

// Cancelling a sales settlement undoes what it did to the customer's stored deposit.
class DepositCancelTest : public HistoryTest {
 protected:
  // The receipt opener is static and shared by all settle windows, so the old one is kept here and
  // put back in TearDown. One customer with the partner's name holds the deposit in yck.
  void SetUp() override {
    HistoryTest::SetUp();
    savedReceipt_ = SettleForm::ReceiptOpener();
    SettleForm::ReceiptOpener() = [](SettleForm*) {};  // no receipt is printed here
    conn().Exec("insert into Customer (khmc, khmc_jm, yck) values ('甲%''s', 'J', 0)");
  }
  // The opener is restored before the base fixture is taken down, so later tests get the real one.
  void TearDown() override {
    SettleForm::ReceiptOpener() = savedReceipt_;
    HistoryTest::TearDown();
  }
  // There is one customer in the table, so neither this update nor the read in Deposit needs a
  // condition.
  void SetDeposit(Decimal v) { conn().Exec("update Customer set yck = :v", {{"v", v}}); }
  Decimal Deposit() { return Decimal::FromVariant(conn().Scalar("select yck from Customer")); }
  Decimal Owed(const QString& bill) {
    return Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", bill}}));
  }
  // Settles one bill of 100 in the settle window by keys: "使用预存款" clicked when
  // `useDeposit`, `paid` typed, F1, yes, and a surplus kept as deposit. The settlement's number.
  QString SettleInWindow(const QString& bill, const QString& paid, bool useDeposit) {
    // The window is driven by keys as a user would. Party, bills and total are filled before
    // Prepare, and the total is fixed at 100.00, so the bill passed in must still owe its full
    // 100.
    SettleForm s(Ledger::Sales);
    s.PartyName = "甲%'s";  // handed over by the ledger
    s.BillList = bill;
    s.C_sqje_hj->setText("100.00");
    s.Prepare();
    s.show();
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
    // The deposit is switched on before the amount is typed, so the typed amount is the last word
    // on what is paid.
    if (useDeposit) vcl::testing::Click(s.C_syylk);
    TypeOver(s.C_bcjk_hj, paid);
    // Yes confirms the settlement. No answers the question that follows a surplus and keeps it as
    // deposit: 130 paid on 100 turns a deposit of 5 into 35.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    EXPECT_FALSE(s.SettleCode.isEmpty()) << answers.Texts().join(" | ").toStdString();
    return s.SettleCode;
  }
  // Opens the sales history listing settlement `code` by keys (dates unticked, the number typed, F1).
  void ListSettlement(HistoryForm& f, const QString& code) {
    f.Prepare();
    f.show();
    // A click toggles, so only boxes that are ticked may be clicked.
    for (QCheckBox* tick : {f.rq1.tick, f.rq2.tick})
      if (tick->isChecked()) vcl::testing::Click(tick);
    TypeOver(f.billcode, code);
    QTest::keyClick(f.billcode, Qt::Key_F1);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(f.Query_ls.RecordCount(), 1);
  }
  // F2 where the keyboard is and yes; the messages shown after the question.
  static QStringList PressCancel(HistoryForm& f) {
    // The question is checked and cut off, so an empty result means that the cancel had nothing to
    // complain about. value(0) gives an empty text when no message came, and the check then fails
    // without reading past the end.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QWidget* focus = f.focusWidget();
    EXPECT_NE(focus, nullptr);
    // The key goes to the widget that has the focus, with the form itself as fallback, so the
    // shortcut is tested from where the user would press it.
    QTest::keyClick(focus ? focus : &f, Qt::Key_F2);
    EXPECT_EQ(answers.Texts().value(0), "您确定要删除此条收款记录吗？");
    return answers.Texts().mid(1);
  }
  QStringList CancelInWindow(const QString& code) {
    HistoryForm f(Ledger::Sales);
    ListSettlement(f, code);
    return PressCancel(f);
  }
  // The id of the settlement's head row, which its detail rows refer to in glid.
  qlonglong HeadId(const QString& code) {
    return conn().Scalar("select id from Sale_M_History where billcode = :c", {{"c", code}}).toLongLong();
  }
  std::function<void(SettleForm*)> savedReceipt_;
};

TEST_P(DepositCancelTest, TheCancelPutsTheDepositBackWhereItWas) {
  // The cancel reverses the net change. With 80 used and 50 paid on 100, a surplus of 30 is kept,
  // so the settlement moved the deposit by -50 and the cancel adds 50 to reach 80 again.
  struct Case {
    const char* name;
    Decimal before;
    const char* paid;
    bool useDeposit;
    Decimal afterSettle;
    bool writtenBefore;  // a head from before settlements kept their change of the deposit
    Decimal afterCancel;
  } cases[] = {
      {"a surplus kept as deposit is taken back", 5, "130", false, 35, false, 5},
      {"the deposit used is given back", 80, "20", true, 0, false, 80},
      {"deposit used and a surplus kept: the difference", 80, "50", true, 30, false, 80},
      {"a payment in money alone leaves the deposit", 7, "100", false, 7, false, 7},
      {"a head written before the change keeps the deposit as it is", 5, "130", false, 35, true, 35},
  };
  // All cases settle XS-1 again, which works because each cancel leaves it owing 100 and the
  // history empty. The checks at the end of the loop are thus also the starting state of the next
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDeposit(c.before);
    const QString code = SettleInWindow("XS-1", c.paid, c.useDeposit);
    EXPECT_EQ(Deposit(), c.afterSettle);
    EXPECT_EQ(Owed("XS-1"), Decimal(0));
    // With yck_je at 0 the head records no change of the deposit. The cancel frees the bill but
    // moves no money, so 35 stays 35.
    if (c.writtenBefore) conn().Exec("update Sale_M_History set yck_je = 0");
    EXPECT_EQ(CancelInWindow(code), QStringList{});
    EXPECT_EQ(Deposit(), c.afterCancel);
    EXPECT_EQ(Owed("XS-1"), Decimal(100));
    EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  }
}

TEST_P(DepositCancelTest, AKeptSurplusSpentSinceOrACustomerGoneRefusesTheCancel) {
  SetDeposit(5);
  const QString kept = SettleInWindow("XS-1", "130", false);  // 30 kept: 35
  const QString spends = SettleInWindow("XS-2", "65", true);  // 35 of it pays XS-2: 0
  ASSERT_EQ(Deposit(), Decimal(0));
  // Taking back the 30 from a deposit of 0 would make it negative, so the whole cancel is refused
  // and the message names both amounts.
  EXPECT_EQ(CancelInWindow(kept), QStringList{DepositSpentForCancelText(30, 0)});
  EXPECT_EQ(Deposit(), Decimal(0)) << "never below zero";
  EXPECT_EQ(Owed("XS-1"), Decimal(0)) << "the bills stay settled";
  // The detail row is still there, so the refusal left no half-cancelled settlement behind.
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Mx where glid = :id", {{"id", HeadId(kept)}}).toInt(), 1);

  // Once the bill that spent it is cancelled, the deposit is there to take back.
  EXPECT_EQ(CancelInWindow(spends), QStringList{});
  // Order matters here: giving back the 35 that paid XS-2 makes room to take the kept 30, which
  // leaves the first 5.
  EXPECT_EQ(Deposit(), Decimal(35));
  EXPECT_EQ(Owed("XS-2"), Decimal(100));
  EXPECT_EQ(CancelInWindow(kept), QStringList{});
  EXPECT_EQ(Deposit(), Decimal(5));
  EXPECT_EQ(Owed("XS-1"), Decimal(100));

  // The deposit has nowhere to go back to once the customer left the file.
  SetDeposit(80);
  // This settlement used up all 80, so its cancel has to add them to a customer row again. With
  // the row deleted it must refuse rather than free the bill and lose the 80.
  const QString used = SettleInWindow("XS-1", "20", true);
  conn().Exec("delete from Customer");
  EXPECT_EQ(CancelInWindow(used), QStringList{CustomerGoneForDepositText("甲%'s")});
  EXPECT_EQ(Owed("XS-1"), Decimal(0));
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 1);
}

TEST_P(DepositCancelTest, TwoStationsCancellingAtOnceMoveTheDepositOnce) {
  SetDeposit(5);
  const QString code = SettleInWindow("XS-1", "130", false);
  ASSERT_EQ(Deposit(), Decimal(35));
  // This window keeps its old list while the stations work, like a screen left open at a third
  // desk.
  HistoryForm stale(Ledger::Sales);  // lists the settlement before the stations cancel it
  ListSettlement(stale, code);
  // The id is read beforehand because the head row is gone once one station has cancelled.
  const qlonglong id = HeadId(code);
  // Both station threads may count, so the counter is atomic. Just one of them may report a
  // cancel.
  std::atomic<int> cancelled = 0;
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    if (CancelSettlement(own, Ledger::Sales, id).cancelled) ++cancelled;
  });
  // The station that comes second gets a plain "not cancelled" and no error. A second deduction
  // would have taken the deposit from 5 to -25.
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(cancelled.load(), 1);
  EXPECT_EQ(Deposit(), Decimal(5));
  EXPECT_EQ(Owed("XS-1"), Decimal(100));
  // The window still showing it finds it gone and changes nothing.
  EXPECT_EQ(PressCancel(stale), QStringList{});
  EXPECT_TRUE(stale.Query_ls.IsEmpty());
  EXPECT_EQ(Deposit(), Decimal(5));
  EXPECT_EQ(Owed("XS-1"), Decimal(100));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
// Tests of a base fixture are not inherited, so this suite needs its own instantiation and does
// not run the HistoryTest cases a second time.
INSTANTIATE_TEST_SUITE_P(Engines, DepositCancelTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
