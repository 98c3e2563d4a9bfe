// The ledger windows and the settle window: listing open bills, ticking, handing the
// ticked bills over, settling them and refreshing the ledger.
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "dealer/amount_input.h"
#include "dealer/cwgl/forms.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/partners.h"
#include "dealer/function_unit.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"
#ifdef DEALER_HAVE_REPORT
#include <QFile>
#include <QTemporaryDir>

#include "report/report.h"
#endif

namespace dealer::cwgl {
namespace {

// Fixture for the ledger and settle windows, run once per database engine. The windows reach one
// another through static openers: LedgerForm::SettleOpener is called with the ticked bills,
// SettleForm::ReceiptOpener once a settlement is written. Tests swap these hooks to watch or drive
// the step between two windows, and check the result in the tables through conn().
class LedgerTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SetStationTag("station-A");
    savedSettle_ = LedgerForm::SettleOpener();
    savedReceipt_ = SettleForm::ReceiptOpener();
    // Records the receipt's variables instead of opening a window. They are taken while the settle
    // form still exists, and under the SettleCode it has just been given. The lambda holds this
    // fixture's pointer, so it must be gone before the fixture is.
    SettleForm::ReceiptOpener() = [this](SettleForm* s) { receipts_.push_back(ReceiptVariables(*s, s->SettleCode)); };
  }
  void TearDown() override {
    // Puts the openers back before the base class cleans up. Otherwise a later test would call
    // lambdas that refer to a destroyed fixture or to local variables of a finished test.
    LedgerForm::SettleOpener() = savedSettle_;
    SettleForm::ReceiptOpener() = savedReceipt_;
    ModuleTest::TearDown();
  }
  // Adds a bill with nothing paid on it: the amount columns and the open debt C_sq all equal owed,
  // and C_ysje is 0. A negative amount makes a return. The default car_bs of 2 is the state the
  // ledger lists; 1 and 3 keep a bill out. All bills share one date, so their order in the list
  // comes from the id alone.
  void AddSale(const QString& code, const QString& customer, Decimal owed, const QString& bs = "2") {
    conn().Exec("insert into Sales (car_code, car_bs, khmc, khmc_jm, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                "values (:c, :bs, :k, :jm, '2011-01-01', :o, :o, :o, 0, :o)",
                {{"c", code}, {"bs", bs}, {"k", customer}, {"jm", GetPinyinInitials(customer)}, {"o", owed}});
  }
  // Hands bills of 甲 over to a settle window as the ledger does, with method and payee set.
  static void HandOver(SettleForm& s, const QString& bills, const QString& owed) {
    // Party, bills and debt have to be in place before Prepare, which fills the amount paid from
    // the debt. Method and payee follow it, since Settle refuses to go on while either is empty.
    // Nothing is typed into the payment box, so a test that leaves it alone pays the full debt.
    s.PartyName = "甲";
    s.BillList = bills;
    s.C_sqje_hj->setText(owed);
    s.Prepare();
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
  }
  // Keeps the order of the query, so comparing with a list checks the sorting as well as which
  // bills were found.
  static QStringList Codes(const vcl::Query& q) {
    QStringList out;
    for (int i = 0; i < q.RecordCount(); ++i) out << q.Value(i, q.FieldIndex("car_code")).toString();
    return out;
  }
  // The grid row showing a bill.
  static int RowOf(LedgerForm& f, const QString& code) {
    // Searches the grid's model rather than assuming a position: the newest bill comes first, so
    // row numbers are not the order of insertion, and they shift when a settled bill leaves the
    // list. Gives -1 when the bill is not listed.
    for (int r = 0; r < f.GridEh_ckjk->Model()->rowCount(); ++r)
      if (f.GridEh_ckjk->Model()->FieldValue(r, "car_code").toString() == code) return r;
    return -1;
  }
  std::function<void(LedgerForm*, const LedgerForm::HandOver&)> savedSettle_;
  std::function<void(SettleForm*)> savedReceipt_;
  // One entry per receipt opened, in order. An empty vector is how the tests show that a refused
  // settlement gave no receipt.
  std::vector<QMap<QString, QString>> receipts_;
};

// Three of the six bills must stay out in every case: XS-2 owes nothing, XS-3 has car_bs 1, and
// BJ-1 has a prefix that is none of the listed types. Of the rest, R_1 takes the XS and XJ bills,
// R_2 the XT returns, and R_0 both groups.
TEST_P(LedgerTest, ListsOpenCompletedBillsOfTheChosenTypes) {
  AddSale("XS-1", "甲", 100);
  AddSale("XT-1", "甲", -30);
  AddSale("XJ-1", "乙", 50);
  AddSale("XS-2", "甲", 0);
  AddSale("XS-3", "甲", 70, "1");
  AddSale("BJ-1", "甲", 10);
  LedgerForm f(Ledger::Sales);
  struct Case {
    QRadioButton* type;
    QString party;
    bool exact;
    QStringList codes;  // newest id first on the same date
  } cases[] = {
      {f.R_0, "", true, {"XJ-1", "XT-1", "XS-1"}},
      {f.R_1, "", true, {"XJ-1", "XS-1"}},
      {f.R_2, "", true, {"XT-1"}},
      {f.R_0, "J", true, {"XT-1", "XS-1"}},  // the initials
      {f.R_0, "甲方", true, {}},
      {f.R_0, "乙", false, {"XJ-1"}},
  };
  // One form serves all cases, so each case sets type, match mode and party again; whatever it
  // left out would carry over from the case before. In exact mode the text must equal the whole
  // name or its initials: J finds 甲, while 甲方 finds nothing although it contains that name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.party.toStdString());
    c.type->setChecked(true);
    (c.exact ? f.R_jq : f.R_mh)->setChecked(true);
    f.party->setText(c.party);
    f.Query();
    EXPECT_EQ(Codes(f.Query_ckjk), c.codes);
  }
  // Clearing the filters also closes the query, so the form is back to having no list, rather than
  // showing an unfiltered one.
  f.ClearFilters();
  EXPECT_FALSE(f.Query_ckjk.Active());
}

TEST_P(LedgerTest, DateRangeFollowsTheTickedPickers) {
  // One bill on each of three days, with both pickers set to the middle one. Every combination of
  // ticks then gives a different set, or at least a different period text.
  for (const char* d : {"2011-01-01", "2011-01-02", "2011-01-03"})
    conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_sq) values (:c, '2', '甲', :d, 1)",
                {{"c", QString("XS-") + d}, {"d", d}});
  LedgerForm f(Ledger::Sales);
  f.rq1.date->setDate(QDate(2011, 1, 2));
  f.rq2.date->setDate(QDate(2011, 1, 2));
  // The ticks are not symmetrical. The first picker alone means that single day, not everything
  // since: it lists 01-02 and leaves out 01-03. The second alone means up to and including its
  // day, giving 01-02 and 01-01. With both ticked the two ends are included, so equal dates select
  // one day. PeriodText words each case differently and is empty without ticks.
  struct Case {
    bool from, to;
    QStringList codes;
    QString period;
  } cases[] = {
      {false, false, {"XS-2011-01-03", "XS-2011-01-02", "XS-2011-01-01"}, ""},
      {true, false, {"XS-2011-01-02"}, "时间:2011.01.02"},
      {false, true, {"XS-2011-01-02", "XS-2011-01-01"}, "时间至:2011.01.02"},
      {true, true, {"XS-2011-01-02"}, "时间从:2011.01.02  至:2011.01.02"},
  };
  for (const Case& c : cases) {
    f.rq1.tick->setChecked(c.from);
    f.rq2.tick->setChecked(c.to);
    f.Query();
    EXPECT_EQ(Codes(f.Query_ckjk), c.codes);
    EXPECT_EQ(f.PeriodText, c.period);
  }
}

TEST_P(LedgerTest, TicksAreWrittenAtOnceAndSummedOverTheTable) {
  AddSale("XS-1", "甲", 100);
  // FromUnits counts ten-thousandths, so 2505000 is 250.50. Together with the 100 of XS-1 this
  // gives the ￥350.50 expected in the summary.
  AddSale("XS-2", "甲", Decimal::FromUnits(2505000));
  AddSale("XS-3", "乙", 40);
  LedgerForm f(Ledger::Sales);
  f.Query();
  f.ToggleRow(RowOf(f, "XS-1"));
  f.ToggleRow(RowOf(f, "XS-2"));
  // Reads the table and not the grid, to show that a tick is stored at the moment it is made.
  // Other stations can see it there, and the hand-over is built from it.
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where jk_yesno = '1'").toInt(), 2);
  EXPECT_EQ(f.L_je->text(), "当前选择：[总单数] 2 [合计总额] ￥350.50");
  // Toggling a second time takes the tick back, and it is stored as 0 rather than as null.
  f.ToggleRow(RowOf(f, "XS-2"));
  EXPECT_EQ(conn().Scalar("select jk_yesno from Sales where car_code = 'XS-2'").toString(), "0");

  // A tick set elsewhere cannot be taken over here.
  conn().Exec("update Sales set jk_yesno = '1', jk_station = 'station-B' where car_code = 'XS-3'");
  f.car_fresh();
  vcl::ScopedMessageAnswers answers;
  // The bill carries the tick of station-B, so toggling it here must give one message and leave
  // the owner in jk_station unchanged. If the tick could be taken over, two stations might collect
  // the same debt.
  f.ToggleRow(RowOf(f, "XS-3"));
  EXPECT_EQ(answers.Texts().size(), 1u);
  EXPECT_EQ(conn().Scalar("select jk_station from Sales where car_code = 'XS-3'").toString(), "station-B");
}

TEST_P(LedgerTest, PayablesListUrgentReceiptsAndRefuseTwoSuppliers) {
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_qk, jjrk) values "
              "('RK-1', '2', '供甲', '2011-01-01', 10, 10, 10, '1'), ('RT-1', '2', '供乙', '2011-01-02', -5, -5, -5, '0'), "
              "('RJ-1', '2', '供甲', '2011-01-03', 7, 7, 7, '0')");
  LedgerForm f(Ledger::Payables);
  EXPECT_EQ(f.party->objectName(), "gys");
  // On this ledger R_1 takes the RK and RJ receipts and R_2 the RT returns. The urgency box
  // filters on jjrk, where 是 stands for 1 and 否 for 0; an empty choice does not filter. Both
  // filters apply together: R_2 with 否 leaves RT-1 alone.
  struct Case {
    QRadioButton* type;
    QString urgent;
    QStringList codes;
  } cases[] = {{f.R_0, "", {"RJ-1", "RT-1", "RK-1"}}, {f.R_1, "", {"RJ-1", "RK-1"}}, {f.R_0, "是", {"RK-1"}},
               {f.R_2, "否", {"RT-1"}}};
  for (const Case& c : cases) {
    c.type->setChecked(true);
    f.jjrk->setCurrentText(c.urgent);
    f.Query();
    EXPECT_EQ(Codes(f.Query_ckjk), c.codes);
  }
  // The last case left the form on returns that are not urgent. The filters are widened again, as
  // RK-1 has to be in the list to be ticked.
  f.R_0->setChecked(true);
  f.jjrk->setCurrentText("");
  f.Query();
  f.ToggleRow(RowOf(f, "RK-1"));
  f.ToggleRow(RowOf(f, "RT-1"));
  vcl::ScopedMessageAnswers answers;
  // RK-1 belongs to 供甲 and RT-1 to 供乙. Both ways of paying must refuse the pair, each with its own
  // text: settling asks for another selection, allocating asks for a query by supplier.
  f.SettleSelected();
  f.Allocate();
  EXPECT_EQ(answers.Texts(), (QStringList{"不同供应商不能在一起付款，请重新选择！", "不同供应商不能在一起付款，请输入供应商查询！"}));
}

TEST_P(LedgerTest, PrintingAllDetailsNeedsOneCustomer) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "乙", 100);
  LedgerForm f(Ledger::Sales);
  f.Query();
  vcl::ScopedMessageAnswers answers;
  // Nothing is ticked here, so it is the two customers in the list itself that make printing
  // refuse.
  f.PrintAllDetails();
  EXPECT_EQ(answers.Texts(), QStringList{"不同客户不能在一起打印，请重新选择！"});
}

TEST_P(LedgerTest, ButtonsOfFormsNotBuiltYetStayDisabled) {
  // No target form is registered at this point, and a button whose form cannot be opened must not
  // be clickable. The second half registers one form and expects its button to come alive.
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    LedgerForm f(l);
    for (QPushButton* b : {f.Btn_zdtf, f.Btn_dy, f.Btn_xssz}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The vehicle file belongs to the workshop module, which this program does not link.
    EXPECT_EQ(f.SBtn_4->isEnabled(), l != Ledger::Repair);
  }
  QStringList opened;
  // The grid settings take the grid's layout section as their caller tag.
  RegisterForm("TFrm_ColSelect", [&](const OpenRequest& r) { opened << r.callerTag.section('$', 1); });
  {
    // The form is built after the registration, in a scope of its own, so that it is gone before
    // the target form is unregistered.
    LedgerForm f(Ledger::Sales);
    f.show();
    ASSERT_TRUE(f.Btn_xssz->isEnabled());
    // Without a focused child the key goes to the window itself. F12 must open the same form as
    // the button does. The expected text is what follows the first $ in the caller tag, here the
    // name of the grid.
    QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_F12);
    EXPECT_EQ(opened, QStringList({"GridEh_ckjk"}));
  }
  UnregisterForm("TFrm_ColSelect");
}

// The print button opens the print layout where the ledger prints a list; the payables
// ledger prints none, and its button was enabled doing nothing.
TEST_P(LedgerTest, ThePrintButtonIsEnabledOnlyWhereItPrints) {
  // One open bill for each of the three ledgers, so that every list has exactly one row and there
  // is something to print wherever printing exists.
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_ysje, C_qk) "
              "values ('RK-1', '2', '甲', '2011-01-01', 100, 100, 0, 100)");
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, wgrq, W_yfje, W_sqje) "
              "values ('WX-1', '2', '甲', '京A1', '2011-01-01', 100, 100)");
  int opened = 0;
  RegisterForm("TForm_kc_dysz", [&](const OpenRequest&) { ++opened; });
  for (const Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    SCOPED_TRACE(Info(l).billTable.toStdString());
    opened = 0;
    LedgerForm f(l);
    f.show();
    f.Query();
    ASSERT_EQ(f.Query_ckjk.RecordCount(), 1);
    const bool prints = l != Ledger::Payables;
    EXPECT_EQ(f.Btn_dy->isEnabled(), prints);
    f.GridEh_ckjk->setFocus();
    QTest::keyClick(f.GridEh_ckjk, Qt::Key_F9);
    if (f.Btn_dy->isEnabled()) QTest::mouseClick(f.Btn_dy, Qt::LeftButton);
    // Two ways lead to the print layout, F9 in the grid and a click on the button, so a ledger
    // that prints opens it twice. For payables the count must stay 0, which shows that the key is
    // dead there too and not just the button.
    EXPECT_EQ(opened, prints ? 2 : 0);
  }
  UnregisterForm("TForm_kc_dysz");
}

TEST_P(LedgerTest, SpaceInTheGridTicksTheCurrentBill) {
  AddSale("XS-1", "甲", 100);
  LedgerForm f(Ledger::Sales);
  f.show();
  f.Query();
  // The space key acts on the current row, so one has to be chosen first; a freshly filled grid is
  // not relied on to have one.
  f.GridEh_ckjk->setCurrentIndex(f.GridEh_ckjk->Model()->index(0, 1));
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  // Sent straight to the grid, sendEvent returns after the key has been handled. The event can
  // therefore live on the stack and the table can be read on the next line.
  QApplication::sendEvent(f.GridEh_ckjk, &space);
  EXPECT_EQ(conn().Scalar("select jk_yesno from Sales").toString(), "1");
}

TEST_P(LedgerTest, ADatabaseErrorKeepsTheSettleWindowOpen) {
  AddSale("XS-1", "甲", 100);
  // Renaming the detail table makes the settlement fail in the database after the input checks
  // have passed. The failure has to come back as a false result with an error message, not as an
  // exception leaving Settle.
  conn().Exec("alter table Sale_M_History_Mx rename to Sale_M_History_Mx_gone");
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100");
  vcl::ScopedMessageAnswers answers;
  EXPECT_FALSE(s.Settle());
  EXPECT_EQ(answers.Shown().back().icon, vcl::MsgIcon::Error);
  EXPECT_TRUE(receipts_.empty());
  // The bill still owes its 100, so the failed settlement left no part of its work on it.
  EXPECT_DOUBLE_EQ(conn().Scalar("select C_sq from Sales").toDouble(), 100);
}

TEST_P(LedgerTest, HandsOverTheTickedBillsOfOneCustomer) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "乙", 20);
  AddSale("XS-3", "甲", 300);
  std::vector<LedgerForm::HandOver> opened;
  LedgerForm::SettleOpener() = [&](LedgerForm*, const LedgerForm::HandOver& h) { opened.push_back(h); };
  LedgerForm f(Ledger::Sales);
  f.SettleSelected();  // no list yet: nothing
  f.Query();
  f.SettleSelected();  // nothing ticked: nothing, silently
  EXPECT_TRUE(opened.empty());
  // Ticked in the order XS-3, XS-2, with XS-1 following later. The bills handed over below are
  // nevertheless XS-1 then XS-3: their order follows neither the clicks nor the grid, which shows
  // the newest first. The order matters, since a part payment covers the first bills of the list
  // before the later ones.
  f.ToggleRow(RowOf(f, "XS-3"));
  f.ToggleRow(RowOf(f, "XS-2"));
  {
    vcl::ScopedMessageAnswers answers;
    f.SettleSelected();
    EXPECT_EQ(answers.Texts(), QStringList{"不同客户不能在一起收款，请重新选择！"});
    EXPECT_TRUE(opened.empty());
  }
  // Removing the one bill of 乙 is enough to lift the refusal; the tick on XS-3 is still there. The
  // debt handed over is 100 + 300 = 400.
  f.ToggleRow(RowOf(f, "XS-2"));
  f.ToggleRow(RowOf(f, "XS-1"));
  f.SettleSelected();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].party, "甲");
  EXPECT_EQ(opened[0].bills, (QStringList{"XS-1", "XS-3"}));
  EXPECT_EQ(opened[0].owed, Decimal(400));
}

TEST_P(LedgerTest, ClosingTheLedgerClearsItsTicks) {
  AddSale("XS-1", "甲", 100);
  {
    // The inner scope destroys the form, and that must release its ticks. A tick left in the table
    // would keep the bill from being ticked at another station.
    LedgerForm f(Ledger::Sales);
    f.Query();
    f.ToggleRow(0);
  }
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where jk_yesno = '1'").toInt(), 0);
}

TEST_P(LedgerTest, SettlingTheTickedBillsRefreshesTheLedger) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "甲", 200);
  AddSale("XS-3", "甲", 300);
  conn().Exec("insert into Customer (khmc, khmc_jm, yck) values ('甲', 'J', 80)");
  // Plays the clerk: the lambda opens a real settle window over the ledger, fills it from the
  // hand-over and settles. It runs inside SettleSelected, so everything is written by the time
  // that call returns and the ledger refreshes itself.
  LedgerForm::SettleOpener() = [](LedgerForm* ledger, const LedgerForm::HandOver& h) {
    SettleForm s(Ledger::Sales, ledger);
    s.show();
    s.PartyName = h.party;
    s.BillList = h.bills.join(",");
    s.C_sqje_hj->setText(forms::Money(h.owed));
    s.C_ysje_hj->setText(forms::Money(h.owed));
    s.Prepare();
    EXPECT_EQ(s.C_bcjk_hj->text(), "600.00") << "the amount paid starts at what is owed";
    EXPECT_EQ(s.C_zyle_hj->text(), "80.00");
    // The debt is 600, so a discount of 10 leaves 590 due, and the payment box follows. Ticking
    // the deposit empties that box instead, because how much money is still paid is then up to the
    // clerk.
    s.C_yh_je->setText("10");
    EXPECT_EQ(s.C_bcjk_hj->text(), "590.00") << "a discount resets the amount to the amount due";
    vcl::testing::Click(s.C_syylk);  // use the deposit: the amount paid is typed afresh
    EXPECT_TRUE(s.C_bcjk_hj->text().isEmpty());
    s.C_bcjk_hj->setText("260");
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
    s.bz->setText("首付");
    // A single answer is enough: 260 in money, 10 discount and 80 deposit make 350, well below the
    // 600 owed, so no question about a surplus follows. The confirmation names the 260 in money
    // and not the deposit used with it.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    EXPECT_TRUE(s.Settle());
    EXPECT_EQ(answers.Texts(), QStringList{"本次收款【￥260.00】您确定要收款吗？"});
  };
#ifdef DEALER_HAVE_REPORT
  // The receipt is printed into a PDF file while the settle window is still open.
  QTemporaryDir dir;
  const QString pdf = dir.filePath("receipt.pdf");
  // Sends the print job to a file instead of a printer. This hook is not among those the fixture
  // restores, so the test sets it back to default options itself once the file has been checked.
  ReceiptPrintOptions() = [pdf] {
    report::PrintOptions o;
    o.outputFile = pdf;
    return o;
  };
  // Replaces the fixture's recorder, so it has to record the variables as well; the checks on
  // receipts_ at the end are the same whether or not reports are built in.
  SettleForm::ReceiptOpener() = [this](SettleForm* s) {
    receipts_.push_back(ReceiptVariables(*s, s->SettleCode));
    ReceiptDialog d(Ledger::Sales, s, s);
    d.SettleCode = s->SettleCode;
    EXPECT_TRUE(d.PrintDirect());
  };
#endif
  LedgerForm ledger(Ledger::Sales);
  ledger.show();
  ledger.Query();
  // The row is looked up anew for each bill, as the grid runs from XS-3 down to XS-1.
  for (const char* code : {"XS-1", "XS-2", "XS-3"}) ledger.ToggleRow(RowOf(ledger, code));
  // DEALER_SCREENSHOT_DIR keeps a picture of the ledger with its ticks for a person to look at.
  if (const QString shots = qEnvironmentVariable("DEALER_SCREENSHOT_DIR"); !shots.isEmpty())
    ledger.grab().save(shots + "/ledger.png");
  ledger.SettleSelected();
#ifdef DEALER_HAVE_REPORT
  // A missing file has size 0, so this fails both when nothing was printed and when the output is
  // too small to be a real page.
  EXPECT_GT(QFile(pdf).size(), 1000);
  ReceiptPrintOptions() = [] { return report::PrintOptions{}; };
#endif

  // T = 260 + 10 + 80 = 350: the first two bills in full, 50 of the third.
  EXPECT_EQ(Codes(ledger.Query_ckjk), QStringList{"XS-3"});
  // The third bill owed 300 and received the remaining 50, which leaves 250. It is the only one
  // still open, and its tick is gone like the others, so the selection text is empty.
  EXPECT_DOUBLE_EQ(ledger.Query_ckjk.FieldByName("C_sq").AsFloat(), 250);
  EXPECT_TRUE(ledger.L_je->text().isEmpty());
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where jk_yesno = '1'").toInt(), 0);
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from Customer").toDouble(), 0);
  // The head counts the deposit used with the money (260 + 80), so that the summaries follow
  // the bills; the receipt shows the money received.
  EXPECT_DOUBLE_EQ(conn().Scalar("select C_bcjk_hj from Sale_M_History").toDouble(), 340);
  EXPECT_DOUBLE_EQ(conn().Scalar("select C_yh_je from Sale_M_History").toDouble(), 10);
  ASSERT_EQ(receipts_.size(), 1u);
  // The receipt carries the settlement's own code, made of a prefix, the date and a number that
  // starts at 001. The amount appears twice, in figures and in the formal Chinese numerals, and
  // both state the 260 received.
  EXPECT_EQ(receipts_[0]["kvz_skdh"], "XYS-20110105-001");
  EXPECT_EQ(receipts_[0]["kvz_skje"], "260");
  EXPECT_EQ(receipts_[0]["kvz_khmc"], "甲");
  EXPECT_EQ(receipts_[0]["kvz_bz"], "首付");
  EXPECT_EQ(receipts_[0]["kvz_dxje"], "贰佰陆拾元整");
  EXPECT_EQ(receipts_[0]["kvz_title"], "测试汽修厂");
}

TEST_P(LedgerTest, SettleChecksItsFieldsBeforeAskingAndWritesNothingOnNo) {
  AddSale("XS-1", "甲", 100);
  SettleForm s(Ledger::Sales);
  s.show();
  s.PartyName = "甲";
  s.BillList = "XS-1";
  s.C_sqje_hj->setText("100");
  s.Prepare();
  {
    vcl::ScopedMessageAnswers answers;
    // Index -1 leaves the method box without a choice. The two checks run in a fixed order, method
    // before payee, and each stops the settlement with one message; the confirmation question does
    // not appear among the texts.
    s.jsfs->setCurrentIndex(-1);
    EXPECT_FALSE(s.Settle());
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("");
    EXPECT_FALSE(s.Settle());
    EXPECT_EQ(answers.Texts(), (QStringList{"[结算方式]不能为空！", "[收款人]不能为空！"}));
  }
  {
    vcl::ScopedMessageAnswers answers;
    // There is no Customer row, so the deposit is zero. The click does tick the box for a moment,
    // and the form has to take the tick back after its message; otherwise it would look as if a
    // deposit were being used.
    vcl::testing::Click(s.C_syylk);  // no deposit on file
    EXPECT_FALSE(s.C_syylk->isChecked());
    EXPECT_EQ(answers.Texts(), QStringList{"此客户预留款为零不能使用！"});
  }
  s.skr->setCurrentText("admin");
  s.C_bcjk_hj->setText("100");
  // With every field in order the question is asked, and No must end the settlement before the
  // first write.
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::No};
  EXPECT_FALSE(s.Settle());
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
}

TEST_P(LedgerTest, BillsSettledMeanwhileAreReportedAndGiveNoReceipt) {
  AddSale("XS-1", "甲", 100);
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100");
  s.C_bcjk_hj->setText("100");
  // The change comes after the window was prepared, so the window still shows 100 owed. Settle has
  // to look at the bill as it is in the table now, and not at what it was handed.
  conn().Exec("update Sales set C_sq = 0, C_ysje = 100");  // settled at another station
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  EXPECT_FALSE(s.Settle());
  // The confirmation comes first and is answered with Yes, so the notice is the last text. The
  // empty SettleCode matters as much as the missing head row: it is what a receipt would be made
  // from.
  EXPECT_EQ(answers.Texts().last(), "所选单据已无欠款，本次未记录任何款项！");
  EXPECT_TRUE(receipts_.empty());
  EXPECT_TRUE(s.SettleCode.isEmpty());
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
}

// A bill reopened for editing at another station after this one listed it is no longer
// open: the settle window open over it records nothing, and a tick left on it is not handed
// over again.
TEST_P(LedgerTest, ABillReopenedElsewhereIsNotPaidFromAStaleWindow) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "甲", 50);
  std::vector<LedgerForm::HandOver> opened;
  LedgerForm::SettleOpener() = [&](LedgerForm* ledger, const LedgerForm::HandOver& h) {
    opened.push_back(h);
    SettleForm s(Ledger::Sales, ledger);
    s.PartyName = h.party;
    s.BillList = h.bills.join(",");
    s.C_sqje_hj->setText(forms::Money(h.owed));
    s.Prepare();
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
    s.show();
    // Meanwhile another station reopens XS-2 to change it.
    conn().Exec("update Sales set car_bs = '3' where car_code = 'XS-2'");
    s.C_bcjk_hj->setFocus();
    // The second Yes is spare. The first pass shows two messages, the confirmation and the
    // refusal, and an unexpected question would show up in the texts checked below.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes};
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    // The opener runs twice in this test. On the second pass XS-1 is handed over alone and settles
    // normally, so the refusal is checked for the first pass only.
    if (opened.size() == 1) {
      ASSERT_EQ(answers.Texts().size(), 2);
      EXPECT_EQ(answers.Texts()[1], "所选单据的欠款已在其他工作站改变，本次未记录任何款项，请重新结算！");
    }
  };
  LedgerForm f(Ledger::Sales);
  f.show();
  f.Query();
  f.GridEh_ckjk->setFocus();
  for (const char* code : {"XS-1", "XS-2"}) {
    f.GridEh_ckjk->setCurrentIndex(f.GridEh_ckjk->Model()->index(RowOf(f, code), 1));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(f.GridEh_ckjk, &space);
  }
  QTest::keyClick(f.GridEh_ckjk, Qt::Key_F2);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].owed, Decimal(150));
  // Nothing is recorded for XS-1 either, although it was still open. The clerk confirmed 150 for
  // both bills, so a change to one of them stops the whole settlement rather than spreading the
  // money over what is left.
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = 'XS-2'")), Decimal(50));
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_ysje from Sales where car_code = 'XS-2'")), Decimal(0));
  EXPECT_TRUE(receipts_.empty());

  // XS-2 still carries this station's tick; the next F2 hands over XS-1 alone and settles it.
  QTest::keyClick(f.GridEh_ckjk, Qt::Key_F2);
  // The list was not queried again in between: the hand-over reads the state of the ticked bills
  // from the table at the moment of F2. That is how XS-2 drops out and the debt falls from 150 to
  // 100.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].bills, QStringList{"XS-1"});
  EXPECT_EQ(opened[1].owed, Decimal(100));
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = 'XS-1'")), Decimal(0));
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = 'XS-2'")), Decimal(50));
  EXPECT_EQ(receipts_.size(), 1u);
}

// The selection summary of a window whose list went stale counts only what a settlement
// from it would take now: a ticked bill reopened at another station, or paid off there by
// an allocation, leaves the count and the total (and the hand-over, where a paid-off bill
// of another customer no longer stands in the way).
TEST_P(LedgerTest, TheSelectionSummaryLeavesOutBillsChangedAtAnotherStation) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "甲", 50);
  AddSale("XS-3", "乙", 40);
  AddSale("XS-4", "甲", Decimal::FromUnits(72500));
  std::vector<LedgerForm::HandOver> opened;
  LedgerForm::SettleOpener() = [&](LedgerForm*, const LedgerForm::HandOver& h) { opened.push_back(h); };
  LedgerForm f(Ledger::Sales);
  f.show();
  f.Query();
  f.GridEh_ckjk->setFocus();
  // Ticks with the space key as a clerk would, in the row where the bill stands at that moment.
  const auto tick = [&](const char* code) {
    f.GridEh_ckjk->setCurrentIndex(f.GridEh_ckjk->Model()->index(RowOf(f, code), 1));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(f.GridEh_ckjk, &space);
  };
  for (const char* code : {"XS-1", "XS-2", "XS-3"}) tick(code);
  EXPECT_EQ(f.L_je->text(), "当前选择：[总单数] 3 [合计总额] ￥190.00");

  // Another station reopens XS-2 for editing and pays XS-3 off by an allocation.
  const auto failures = testing::RunStations(*db_, GetParam(), 1, [](vcl::Connection& own, int) {
    own.Exec("update Sales set car_bs = '3' where car_code = 'XS-2'");
    SettleInput in;
    in.mode = SettleMode::Allocation;
    in.partyName = "乙";
    in.bills = {"XS-3"};
    in.D = in.P = Decimal(40);
    in.date = "2011-01-05";
    in.method = "现金";
    in.payee = "admin";
    in.period = "20110105";
    in.maker = "admin";
    // A headId of 0 means that no settlement was written. Throwing turns this into a failure text
    // for the station; the check below expects one station with an empty text.
    if (Settle(own, in).headId == 0) throw std::runtime_error("XS-3 was not settled");
  });
  ASSERT_EQ(failures, std::vector<std::string>{""});

  tick("XS-4");  // still listed: the window has not read the list since
  // Four bills carry a tick, but XS-2 is reopened and XS-3 paid off, so two count: 100 + 7.25 =
  // 107.25. Ticking XS-4 is what makes the summary be worked out again.
  EXPECT_EQ(f.L_je->text(), "当前选择：[总单数] 2 [合计总额] ￥107.25");
  {
    vcl::ScopedMessageAnswers answers;
    // XS-3 belongs to 乙, yet no message about different customers appears, because a bill without
    // debt is left out before the customers are compared. The hand-over matches the summary to the
    // unit: 1072500 is 107.25.
    QTest::keyClick(f.GridEh_ckjk, Qt::Key_F2);
    EXPECT_TRUE(answers.Texts().isEmpty());
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].bills, (QStringList{"XS-1", "XS-4"}));
  EXPECT_EQ(opened[0].owed, Decimal::FromUnits(1072500));

  // XS-2 completed again is taken again; a new query counts it at once.
  conn().Exec("update Sales set car_bs = '2' where car_code = 'XS-2'");
  // In the ledger F1 runs the query, whereas in the settle window it settles. The tick on XS-2 was
  // never removed, so the bill counts again at once: 107.25 + 50 = 157.25.
  QTest::keyClick(f.GridEh_ckjk, Qt::Key_F1);
  EXPECT_EQ(f.L_je->text(), "当前选择：[总单数] 3 [合计总额] ￥157.25");
  // Every ticked bill paid off elsewhere: the list comes back empty and so does the selection.
  conn().Exec("update Sales set C_sq = 0");
  QTest::keyClick(f.GridEh_ckjk, Qt::Key_F1);
  EXPECT_TRUE(f.Query_ckjk.IsEmpty());
  EXPECT_EQ(f.L_je->text(), "当前选择：[总单数] 0 [合计总额] ￥0.00");
}

TEST_P(LedgerTest, SurplusIsKeptAsDepositWhenTheUserSaysNo) {
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Customer (khmc, yck) values ('甲', 5)");
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100");
  s.C_bcjk_hj->setText("130");
  // The first answer confirms the payment, the second decides about the surplus: Yes would give
  // change, No keeps it as deposit.
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(answers.Texts().at(1).startsWith("[本次收款]大于[实收金额]，余额为:30元"));
  // Of the 130 paid, 100 go to the bill and 30 to the deposit, which rises from 5 to 35. The head
  // records the 100 that settled the bill; the surplus must not appear there as well.
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from Customer").toDouble(), 35);
  EXPECT_DOUBLE_EQ(conn().Scalar("select C_bcjk_hj from Sale_M_History").toDouble(), 100);
}

// An opening entry's customer need not be in the customer file: a surplus kept as deposit
// had nowhere to go and was taken without being recorded anywhere.
TEST_P(LedgerTest, ASurplusForACustomerOutsideTheFileIsNotSwallowed) {
  AddSale("XS-1", "甲", 100);  // no Customer row
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100");
  s.show();
  s.C_bcjk_hj->setFocus();
  // Prepare has already put 100 into the box, so it is selected for the typed 130 to replace it
  // rather than be added to it.
  s.C_bcjk_hj->selectAll();
  QTest::keyClicks(s.C_bcjk_hj, "130");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};  // keep it as deposit
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    // Three messages: the confirmation, the surplus question answered with keeping it, and the
    // refusal, as no customer row exists that could hold the 30. The refusal must come before
    // anything is written, because the same window is used again for the second try.
    ASSERT_EQ(answers.Texts().size(), 3);
    EXPECT_EQ(answers.Texts()[2], kNoFileForDeposit);
    EXPECT_TRUE(s.isVisible()) << "the window stays for another choice";
  }
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales")), Decimal(100));
  EXPECT_TRUE(receipts_.empty());
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes};  // give change
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
  }
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales")), Decimal(0));
  // With change given, 30 of the 130 go back to the customer and the head shows 100. The one
  // receipt belongs to this second try.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from Sale_M_History")), Decimal(100));
  EXPECT_EQ(receipts_.size(), 1u);
}

TEST_P(LedgerTest, TypedAmountsThatAreNoNumberOrANegativePaymentAreRefused) {
  // "abc" in 本次收款 was read as 0.00 and a zero settlement was written with "收款成功";
  // -50 against 180 owed settled the bill in full.
  AddSale("XS-1", "甲", 180);
  conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_ysje, C_qk) values "
              "('RK-1', '2', '甲', '2011-01-01', 180, 180, 0, 180)");
  // Covers text that is no number, a number with a letter O in place of a zero, the discount box,
  // and a negative payment. The messages differ by ledger, 收款 for sales and 付款 for payables, so
  // both are tried.
  struct Case {
    Ledger ledger;
    const char* bill;
    const char* box;
    const char* typed;
    QString message;
  } cases[] = {
      {Ledger::Sales, "XS-1", "C_bcjk_hj", "abc", "[本次收款]输入错误，请重新输入！"},
      {Ledger::Sales, "XS-1", "C_bcjk_hj", "1O0", "[本次收款]输入错误，请重新输入！"},
      {Ledger::Sales, "XS-1", "C_yh_je", "x", "[优惠金额]输入错误，请重新输入！"},
      {Ledger::Sales, "XS-1", "C_bcjk_hj", "-50", NegativePaymentRefusal(Ledger::Sales)},
      {Ledger::Payables, "RK-1", "C_bcjk_hj", "abc", "[本次付款]输入错误，请重新输入！"},
      {Ledger::Payables, "RK-1", "C_bcjk_hj", "-50", NegativePaymentRefusal(Ledger::Payables)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    SettleForm s(c.ledger);
    HandOver(s, c.bill, "180");
    s.show();
    // The box is looked up by its object name, which lets one loop serve both amount boxes on both
    // ledgers.
    auto* box = s.findChild<QLineEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus();
    // Empties the box and types key by key, so the text arrives through the box's own key
    // handling, as it would from a clerk, and not through setText.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, c.typed);
    // Yes is ready for any question, so a settlement that got past the check would really be
    // written and show up in the tables below. Just the refusal may appear, and the focus stays in
    // the box that needs correcting.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes};
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{c.message}) << "refused before the confirmation";
    EXPECT_EQ(s.focusWidget(), box);
    EXPECT_TRUE(s.SettleCode.isEmpty());
  }
  EXPECT_EQ(conn().Scalar("select C_sq from Sales").toDouble(), 180);
  EXPECT_EQ(conn().Scalar("select C_qk from Storage").toDouble(), 180);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(conn().Scalar("select count(*) from Storage_M_History").toInt(), 0);
  EXPECT_TRUE(receipts_.empty());
}

TEST_P(LedgerTest, ASettlementMeetingAnotherStationsLockSaysSoInOurWordsAndTheRetryWorks) {
  // The clerk read the driver's "Unable to fetch row: database is locked".
  AddSale("XS-1", "甲", 100);
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100");
  s.show();
  // This station waits a moment only; the other one holds the ledger meanwhile.
  vcl::testing::TableHeldElsewhere other(*db_, conn(), "Sale_M_History");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    s.C_bcjk_hj->setFocus();
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    // The confirmation still comes first; the lock is met when the settlement is written. The
    // window then shows the program's own busy text and keeps its fields, so the clerk can press
    // F1 again without typing anything.
    ASSERT_EQ(answers.Texts().size(), 2);
    EXPECT_EQ(answers.Texts()[1], kBusyErrorText);
    EXPECT_TRUE(s.isVisible()) << "the window stays for another try";
  }
  // Released before the retry, which uses the same window and the same prepared bills. The checks
  // in between show that the first try left neither a head row nor a changed debt.
  other.Release();
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(conn().Scalar("select C_sq from Sales").toDouble(), 100);
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
  EXPECT_EQ(conn().Scalar("select C_sq from Sales").toDouble(), 0);
  EXPECT_EQ(receipts_.size(), 1u);
}

TEST_P(LedgerTest, SurplusQuestionShowsALargeAmountPlainly) {
  // The question once read "余额为:1.23457e+06元".
  AddSale("XS-1", "甲", Decimal::FromUnits(1002500));  // 100.25
  conn().Exec("insert into Customer (khmc, yck) values ('甲', 0)");
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100.25");
  s.show();
  s.C_bcjk_hj->setFocus();
  s.C_bcjk_hj->selectAll();
  QTest::keyClick(s.C_bcjk_hj, Qt::Key_Backspace);
  // 1234668.14 paid against 100.25 owed leaves 1234567.89. That has more digits than a default
  // floating-point format prints, so the question must write it out in full, and the deposit must
  // receive exactly this amount.
  QTest::keyClicks(s.C_bcjk_hj, "1234668.14");
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
  QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_TRUE(answers.Texts().at(1).startsWith("[本次收款]大于[实收金额]，余额为:1234567.89元")) << answers.Texts().at(1).toStdString();
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from Customer")), *Decimal::Parse(std::string_view("1234567.89")));
}

TEST_P(LedgerTest, AmountInputsShowTwoDecimalsAndSettleTheExactAmount) {
  AddSale("XS-1", "甲", Decimal::FromUnits(1001250));  // 100.125: a sub-cent amount from a computed bill
  SettleForm s(Ledger::Sales);
  HandOver(s, "XS-1", "100.125");
  EXPECT_EQ(s.C_sqje_hj->text(), "100.13");
  EXPECT_EQ(s.C_bcjk_hj->text(), "100.13");
  s.show();
  s.C_bcjk_hj->setFocus();
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  // F1 is pressed without touching the box. The amount shown is rounded, but the exact 100.125
  // behind it is what gets booked; taking the text literally would pay 0.005 too much and bring up
  // the surplus question.
  QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
  EXPECT_EQ(answers.Texts().size(), 1) << "no surplus question: the shown 100.13 stands for 100.125";
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_sq <> 0").toInt(), 0);
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from Sale_M_History")), Decimal::FromUnits(1001250));
}

// Money is paid to the fen. 100.005 typed as the payment was booked with its third decimal,
// leaving the bill owing 99.995, listed as 100.00: paying the 100.00 shown asked where a
// surplus of 0.005 should go. A discount of 0.005 showed 200.00 due for 199.995 and booked
// both with three decimals. Now typed amounts are taken to the fen, so what the window shows
// is what is booked, and paying the rest as shown settles the bill.
TEST_P(LedgerTest, AmountsTypedBeyondTheFenSettleAsTheWindowShowsThem) {
  const auto dec = [this](const QString& sql, const QString& code) {
    return Decimal::FromVariant(conn().Scalar(sql, {{"c", code}}));
  };
  // Settles the bill in a window handed `owed` by the ledger: `discount` typed and left,
  // `payment` typed (the amount due as shown when null) and F1 pressed in its box.
  const auto settle = [&](const QString& code, Decimal owed, const char* discount, const char* payment) {
    SettleForm s(Ledger::Sales);
    s.PartyName = "甲";
    s.BillList = code;
    SetAmount(s.C_sqje_hj, owed);  // as the ledger hands the debt over
    SetAmount(s.C_ysje_hj, owed);
    s.Prepare();
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
    s.show();
    s.activateWindow();
    // Leaving a box depends on real focus changes, which need an active window. Without the wait
    // the discount might not be taken over before the payment is typed.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
    if (*discount) {
      TypeOver(s.C_yh_je, discount);
      // Return leaves the discount box. At that point the discount is rounded to two decimals and
      // the amount due worked out again, which has to happen before that amount is read for the
      // payment.
      QTest::keyClick(s.C_yh_je, Qt::Key_Return);
    }
    TypeOver(s.C_bcjk_hj, payment ? QString(payment) : s.C_ysje_hj->text());
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes};
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    // The form dies with this call, so the texts are copied out. They are read after F1, and
    // therefore show the amounts as they were taken.
    return std::tuple{s.C_sqje_hj->text().toStdString(), s.C_yh_je->text().toStdString(),
                      s.C_ysje_hj->text().toStdString(), s.C_bcjk_hj->text().toStdString(), answers.Texts()};
  };
  // Halves are rounded up. A payment of 100.005 is taken as 100.01 and leaves 99.99 of the 200. A
  // discount of 0.005 counts as 0.01, so 199.99 is due, and paying that leaves nothing. Each case
  // gives either a discount or a payment of its own, so the rounding of one cannot hide that of
  // the other.
  struct Case {
    const char* discount;
    const char* payment;  // null: the amount due as shown
    const char* due;      // 实收金额 shown
    const char* taken;    // 本次收款 as booked
    const char* left;     // the bill's rest
  } cases[] = {
      {"", "0.005", "200.00", "0.01", "199.99"},   {"", "1.995", "200.00", "2.00", "198.00"},
      {"", "100.005", "200.00", "100.01", "99.99"}, {"0.005", nullptr, "199.99", "199.99", "0.00"},
      {"1.995", nullptr, "198.00", "198.00", "0.00"}, {"100.005", nullptr, "99.99", "99.99", "0.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.discount) + " / " + (c.payment ? c.payment : "as shown"));
    // A bill of its own for every case, so that the queries by code see the settlements of this
    // case alone.
    const QString code = "XS-" + QString::number(++n);
    AddSale(code, "甲", 200);
    // An empty discount parses as 0. The expected value is rounded just as the window should do
    // it, so 1.995 becomes 2.00.
    const Decimal discount = Decimal::ParseOr0(c.discount).Round(2), taken = *Decimal::Parse(QString(c.taken)),
                  left = *Decimal::Parse(QString(c.left));
    const auto [owed, shownDiscount, due, paid, asked] = settle(code, 200, c.discount, c.payment);
    if (*c.discount) {
      EXPECT_EQ(shownDiscount, discount.ToString(2).toStdString()) << "shown as taken once left";
    }
    EXPECT_EQ(due, c.due);
    EXPECT_EQ(paid, c.taken);
    EXPECT_EQ(asked, QStringList{"本次收款【￥" + QString(c.taken) + "】您确定要收款吗？"});
    const QString head = " from Sale_M_History where car_code = :c";
    EXPECT_EQ(dec("select C_bcjk_hj" + head, code), taken);
    EXPECT_EQ(dec("select C_yh_je" + head, code), discount);
    // The detail rows carry money and discount together, so their sum is what the bill's debt fell
    // by: 199.99 + 0.01 = 200 in the fourth case.
    EXPECT_EQ(dec("select sum(je) from Sale_M_History_Mx where car_code = :c", code), taken + discount);
    EXPECT_EQ(dec("select C_sq from Sales where car_code = :c", code), left);
    if (left.IsZero()) continue;

    // The rest as the ledger lists it, typed as shown, settles the bill without a surplus.
    const Decimal rest = dec("select C_sq from Sales where car_code = :c", code);
    // Pays the rest in a second window with the debt read back from the table. The two payments
    // must add up to exactly 200, as 100.01 + 99.99 do; a stray third decimal would leave a
    // remainder or raise the surplus question.
    const auto [owed2, d2, due2, paid2, asked2] = settle(code, rest, "", c.left);
    EXPECT_EQ(owed2, c.left);
    EXPECT_EQ(asked2, QStringList{"本次收款【￥" + QString(c.left) + "】您确定要收款吗？"});
    EXPECT_EQ(dec("select C_sq from Sales where car_code = :c", code), Decimal(0));
    EXPECT_EQ(dec("select C_ysje from Sales where car_code = :c", code), Decimal(200));
    EXPECT_EQ(dec("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), Decimal(200));
  }
  // Six cases with one settlement each, and a second one for the three that left a rest.
  EXPECT_EQ(receipts_.size(), 9u);
}

TEST_P(LedgerTest, RepairPaidByMemberCard) {
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, cphm_jm, W_yfje, W_sqje) values "
              "('WX-1', '2', '车主', '京A123', 'JA123', 100, 100)");
  // K1 holds exactly the 100 owed. K2 has more than enough and the same password but is disabled
  // by sel_nouse, so its refusal can come from that flag alone. The password is stored in the form
  // the card check expects, not as typed.
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, mm, yck, sel_nouse) values "
              "(1, 'Z1', 'K1', :pw, 100, '0'), (2, 'Z2', 'K2', :pw, 500, '1')",
              {{"pw", khgl::MemberPasswordForStorage("123")}});
  // The cases follow the order of the checks: card given, card known, card enabled, password,
  // balance. Each gets past the checks before its own. A refused case must leave the bill and the
  // card as they were, since the last one settles the same bill with the same card.
  struct Case {
    QString card, password, amount, message;  // message empty: settled
  } cases[] = {
      {"", "", "100", "【会员卡号】不能为空！"},
      {"K9", "", "100", "【会员卡号】K9不存在，请重新输入！"},
      {"K2", "123", "100", "【会员卡号】K2已停用或禁用，请重新输入！"},
      {"K1", "999", "100", "密码不正确，请重新输入"},
      {"K1", "123", "120", "卡余额不足，请充值后重新结算"},
      {"K1", "123", "100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    SettleForm s(Ledger::Repair);
    s.PartyName = "车主";
    s.BillList = "WX-1";
    s.PlateList = "京A123";
    s.C_sqje_hj->setText("100");
    s.Prepare();
    s.jsfs->addItem("充值卡");
    s.jsfs->setCurrentText("充值卡");
    // Choosing the stored-value method is what enables the card box. Asserted, because the card
    // checks below mean nothing if the form does not treat this as a card payment.
    ASSERT_TRUE(s.card_kbh->isEnabled());
    s.card_kbh->setText(c.card);
    s.mm->setText(c.password);
    s.C_bcjk_hj->setText(c.amount);
    vcl::ScopedMessageAnswers answers;
    EXPECT_EQ(s.Settle(), c.message.isEmpty());
    if (!c.message.isEmpty()) { EXPECT_EQ(answers.Texts().first(), c.message); }
    if (c.password == "999") { EXPECT_TRUE(s.mm->text().isEmpty()); }
  }
  // 100 less the 100 paid: the card is charged once, in the last case, and not by any of the
  // refusals before it.
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from CustomerMember where kh = 'K1'").toDouble(), 0);
  EXPECT_DOUBLE_EQ(conn().Scalar("select W_sqje from Repair").toDouble(), 0);
  EXPECT_EQ(conn().Scalar("select card_kbh || '|' || cphm_mx || '|' || sel_hs from Repair_M_History").toString(),
            "K1|京A123|1");
  EXPECT_EQ(conn().Scalar("select cphm from Repair_M_History_Mx").toString(), "京A123");
  ASSERT_EQ(receipts_.size(), 1u);
  EXPECT_EQ(receipts_[0]["kvz_cphm"], "京A123");
  EXPECT_FALSE(receipts_[0].contains("kvz_bz"));
}

TEST_P(LedgerTest, RepairPlatesAreListedOnceInTheOrderMet) {
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sqje, jk_yesno, jk_station) values "
              "('WX-1', '2', '车主', '京A123', 10, 10, '1', 'station-A'), "
              "('WX-2', '2', '车主', '粤B9', 10, 10, '1', 'station-A'), "
              "('WX-3', '2', '车主', '京a123', 10, 10, '1', 'station-A')");
  LedgerForm f(Ledger::Repair);
  LedgerForm::HandOver h;
  // No query is run first. The rows were inserted with this station's tick, and the hand-over is
  // collected from the table, so the form needs no list.
  ASSERT_TRUE(f.TickedHandOver(&h));
  // Plates are compared without regard to case, so 京a123 counts as the 京A123 already met and the
  // first spelling is kept. The bills are not merged with them: all three are handed over.
  EXPECT_EQ(h.plates, (QStringList{"京A123", "粤B9"}));
  EXPECT_EQ(h.bills, (QStringList{"WX-1", "WX-2", "WX-3"}));
}

// Runs every test above once for each engine that BothEngines supplies, with the engine in the
// test's name, so a difference between databases shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(Engines, LedgerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
