// Sales settled partly or wholly from the customer's stored deposit, in the settle window by
// keys, deposits topped up and paid back in the customer file (F8), repairs and beauty bills
// paid from a member's stored-value card, and what the money lists make of them on both
// engines: the cash-flow ledger and the business reports by item and by method count the
// money that came in (a surplus kept as deposit, a card's top-up included) the day it came
// in, never the deposit or the card's value spent. A pay-back never takes the deposit below
// zero, also with two stations paying back at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/settlement.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/partners.h"
#include "dealer/khgl/topup.h"
#include "dealer/params.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/tjbb/cash_ledger_form.h"
#include "dealer/tjbb/detail_lists_form.h"
#include "tjbb_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::tjbb {
namespace {

using cwgl::Ledger;

class DepositCashTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    savedReceipt_ = cwgl::SettleForm::ReceiptOpener();
    cwgl::SettleForm::ReceiptOpener() = [](cwgl::SettleForm*) {};  // the receipt is another window's business
    conn().Exec("insert into Customer (khmc, khmc_jm, yck) values ('甲', 'J', 0)");
  }
  void TearDown() override {
    cwgl::SettleForm::ReceiptOpener() = savedReceipt_;
    ModuleTest::TearDown();
  }
  Decimal Deposit() { return Decimal::FromVariant(conn().Scalar("select yck from Customer where khmc = '甲'")); }

  // Settles the bill `code` of 甲 owing `owed` on `day` by keys: the date typed, "使用预存款"
  // clicked when `useDeposit`, `paid` typed, F1 and yes; a surplus answered with `surplus`
  // (yes gives change, no keeps it as deposit).
  void SettleInWindow(const QString& code, const char* owed, const QDate& day, bool useDeposit, const char* paid,
                      vcl::MsgResult surplus) {
    cwgl::SettleForm s(Ledger::Sales);
    s.PartyName = "甲";  // handed over by the ledger
    s.BillList = code;
    s.C_sqje_hj->setText(owed);
    s.C_ysje_hj->setText(owed);
    s.Prepare();
    s.show();
    testing::TypeDate(s.jkrq, day);
    s.jsfs->setCurrentText("现金");
    s.skr->setCurrentText("admin");
    if (useDeposit) vcl::testing::Click(s.C_syylk);
    TypeOver(s.C_bcjk_hj, paid);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, surplus};
    QTest::keyClick(s.C_bcjk_hj, Qt::Key_F1);
    ASSERT_FALSE(s.SettleCode.isEmpty()) << answers.Texts().join(" | ").toStdString();
    ASSERT_TRUE(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", code}})).IsZero());
  }

  // The cash-flow ledger from `day` to `last` (that day alone by default), searched with F1:
  // the sales total it shows.
  static std::string LedgerSalesTotal(const QDate& day, QDate last = {}) {
    return LedgerTotals(day, last.isValid() ? last : day).value("出库收入总金额:").toStdString();
  }
  // The cash-flow ledger from `day` to `last`, both typed into its date fields, searched with
  // F1: the amounts of its summary by caption ("维修收入总金额:" → "￥100.00") and, under
  // "[维修收入]", the section's rows.
  static QMap<QString, QString> LedgerTotals(const QDate& day, const QDate& last) {
    TForm_tjbb_zjlsz f;
    f.show();
    f.FormShow();
    testing::TypeDate(f.rq1.date, day);
    testing::TypeDate(f.rq2.date, last);
    testing::PressKey(f, Qt::Key_F1);
    QMap<QString, QString> out;
    static const QRegularExpression caption("([^:￥ -]+:)(-?￥[0-9.]+)");
    const QStringList lines = f.REdit->toPlainText().split('\n');
    for (const QString& line : lines)
      for (auto m = caption.globalMatch(line); m.hasNext();) {
        const auto one = m.next();
        if (one.captured(1).endsWith("总金额:") || one.captured(1).endsWith("总额:")) out[one.captured(1)] = one.captured(2);
      }
    const qsizetype at = lines.indexOf("[维修收入]");
    for (qsizetype i = at + 3; at >= 0 && i < lines.size() && !lines[i].trimmed().startsWith("小计:"); ++i)
      out["[维修收入]"] += lines[i].simplified() + "\n";
    return out;
  }
  // The customer's entry as the customer list opens it for an edit, shown.
  std::unique_ptr<khgl::PartnerEntryForm> OpenEntry(const QString& name) {
    auto entry = std::make_unique<khgl::PartnerEntryForm>(khgl::PartnerKind::Customer);
    vcl::Query row(conn());
    row.SetSQL("select * from Customer where khmc = :n").Bind("n", name);
    row.Open();
    entry->EditId = row.FieldByName("id").AsString();
    entry->OldName = name;
    entry->FillFrom(row);
    entry->Prepare();
    entry->show();
    return entry;
  }
  // F8 in the entry on `day`: `typed` into the amount box it asks with, and Enter.
  static void TopUpByKeys(khgl::PartnerEntryForm& entry, const QDate& day, const QString& typed) {
    MutableParams().TodayText = day.toString("yyyy-MM-dd");
    bool asked = false;
    QTimer answer;  // lives only while the key runs
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QLineEdit* edit = box && box != &entry ? box->findChild<QLineEdit*>() : nullptr;
      if (!edit) return;
      asked = true;
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    answer.start(0);
    testing::PressKey(entry, Qt::Key_F8);
    ASSERT_TRUE(asked) << "F8 asked for no amount";
  }
  // The "合计" line of a business report from `day` to `last`, typed into its date fields
  // (the second ticked with a click), searched with Insert; empty when the report lists
  // nothing.
  static std::string ReportTotal(DetailList which, const QDate& day, const QDate& last) {
    DetailListForm f(which);
    f.show();
    f.FormShow();
    testing::TypeDate(f.rq1.date, day);
    if (!f.rq2.tick->isChecked()) vcl::testing::Click(f.rq2.tick);
    testing::TypeDate(f.rq2.date, last);
    testing::PressKey(f, Qt::Key_Insert);
    for (int r = 0; r < f.Query_zjlsz.RecordCount(); ++r)
      if (f.Query_zjlsz.Value(r, 0).toString() == "合计")
        return Decimal::FromVariant(f.Query_zjlsz.Value(r, f.Query_zjlsz.FieldIndex("je"))).ToString(2).toStdString();
    return {};
  }
  // A business report of `day` (that day alone), searched with Insert: the amount it lists
  // against the settlement of `code`.
  static Decimal ReportedFor(DetailList which, const QDate& day, const QString& code) {
    DetailListForm f(which);
    f.show();
    f.FormShow();
    f.rq1.date->setDate(day);
    EXPECT_FALSE(f.rq2.tick->isChecked());
    testing::PressKey(f, Qt::Key_Insert);
    Decimal sum;
    int rows = 0;
    for (int r = 0; r < f.Query_zjlsz.RecordCount(); ++r)
      if (f.Query_zjlsz.Value(r, f.Query_zjlsz.FieldIndex("car_code")).toString() == code) {
        sum += Decimal::FromVariant(f.Query_zjlsz.Value(r, f.Query_zjlsz.FieldIndex("je")));
        ++rows;
      }
    EXPECT_EQ(rows, 1) << code.toStdString();
    return sum;
  }

  std::function<void(cwgl::SettleForm*)> savedReceipt_;
};

// One bill a day for 甲, in this order; a deposit "on file" is topped up in the customer
// file before the day's settlement, otherwise the deposit is what earlier days left.
TEST_P(DepositCashTest, MoneyListsCountTheMoneyNotTheDepositSpent) {
  using vcl::MsgResult;
  struct Case {
    const char* what;
    const char* topUp;  // added to the stored deposit beforehand, or null
    const char* owed;
    bool useDeposit;
    const char* paid;
    MsgResult surplus;  // the answer to the surplus question, if one comes
    const char *cash, *depositAfter;
  } cases[] = {
      {"all money", nullptr, "100", false, "100", MsgResult::Yes, "100.00", "0.00"},
      {"part from the deposit", "40", "100", true, "60", MsgResult::Yes, "60.00", "0.00"},
      {"all from the deposit, some left", "150", "100", true, "0", MsgResult::No, "0.00", "50.00"},
      {"a surplus kept as deposit", nullptr, "100", false, "130", MsgResult::No, "130.00", "80.00"},
      {"the deposit topped up before spent", nullptr, "80", true, "0", MsgResult::Yes, "0.00", "0.00"},
      {"deposit used and the surplus given back", "80", "100", true, "50", MsgResult::Yes, "20.00", "0.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const QDate day(2011, 1, 10 + n);
    const QString code = "XS-" + QString::number(n);
    conn().Exec("insert into Sales (car_code, car_bs, khmc, khmc_jm, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                "values (:c, '2', '甲', 'J', :d, :o, :o, :o, 0, :o)",
                {{"c", code}, {"d", day.toString("yyyy-MM-dd")}, {"o", Decimal::ParseOr0(c.owed)}});
    if (c.topUp) TopUpByKeys(*OpenEntry("甲"), day, c.topUp);
    SettleInWindow(code, c.owed, day, c.useDeposit, c.paid, c.surplus);
    EXPECT_EQ(Deposit().ToString(2).toStdString(), c.depositAfter);
    // The day's sales money: the settlement's and the deposit topped up in the file.
    EXPECT_EQ(LedgerSalesTotal(day), "￥" + (Decimal::ParseOr0(c.cash) + Decimal::ParseOr0(c.topUp)).ToString(2).toStdString());
    EXPECT_EQ(ReportedFor(DetailList::ByItem, day, code).ToString(2).toStdString(), c.cash);
    EXPECT_EQ(ReportedFor(DetailList::ByMethod, day, code).ToString(2).toStdString(), c.cash);
  }
  // Over all the days the ledger holds what came in: the money paid less the change given
  // (310) and the deposit topped up in the file (270), which paid the 580 owed as the
  // deposit ended empty.
  EXPECT_EQ(LedgerSalesTotal(QDate(2011, 1, 11), QDate(2011, 1, 16)), "￥580.00");
  EXPECT_EQ(ReportTotal(DetailList::ByItem, QDate(2011, 1, 11), QDate(2011, 1, 16)), "580.00");
  EXPECT_EQ(ReportTotal(DetailList::ByMethod, QDate(2011, 1, 11), QDate(2011, 1, 16)), "580.00");
}

// Top-ups and pay-backs of the deposit in the customer file, by keys, each on a day of its
// own: the money lists of that day count the amount, signed, to the fen; over the days they
// hold what the deposit grew by. A new customer's top-up counts when the entry is saved.
TEST_P(DepositCashTest, CustomerFileTopUpsCountTheDayTheyAreMade) {
  struct Case {
    const char* what;
    const char* customer;  // 甲, or a new one typed into a new entry and saved with F1
    const char* typed;
    const char *counted, *ledger;
  } cases[] = {
      {"a top-up", "甲", "200", "200.00", "￥200.00"},
      {"a deposit paid back", "甲", "-50", "-50.00", "-￥50.00"},
      {"fen typed past the fen", "甲", "12.345", "12.35", "￥12.35"},
      {"a new customer's first deposit", "Yi", "70", "70.00", "￥70.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QDate day(2011, 3, 1 + n++);
    if (QString(c.customer) == "甲") {
      TopUpByKeys(*OpenEntry("甲"), day, c.typed);
    } else {
      khgl::PartnerEntryForm entry(khgl::PartnerKind::Customer);
      entry.Prepare();
      entry.show();
      QTest::keyClicks(entry.edits["khmc"], c.customer);
      TopUpByKeys(entry, day, c.typed);
      EXPECT_EQ(LedgerSalesTotal(day), "￥0.00") << "nothing was paid before the save";
      testing::PressKey(entry, Qt::Key_F1);
      ASSERT_EQ(Decimal::FromVariant(conn().Scalar("select yck from Customer where khmc = :n", {{"n", c.customer}}))
                    .ToString(2)
                    .toStdString(),
                c.counted);
    }
    EXPECT_EQ(LedgerSalesTotal(day), c.ledger);
    EXPECT_EQ(ReportTotal(DetailList::ByItem, day, day), c.counted);
    EXPECT_EQ(ReportTotal(DetailList::ByMethod, day, day), c.counted);
  }
  EXPECT_EQ(Deposit().ToString(2).toStdString(), "162.35");
  EXPECT_EQ(LedgerSalesTotal(QDate(2011, 3, 1), QDate(2011, 3, 4)), "￥232.35");  // 162.35 + 70
  EXPECT_EQ(ReportTotal(DetailList::ByMethod, QDate(2011, 3, 1), QDate(2011, 3, 4)), "232.35");
  EXPECT_EQ(LedgerSalesTotal(QDate(2011, 3, 5), QDate(2011, 3, 5)), "￥0.00");
}

// Two stations top up 甲 at once while a third holds the entry open from before: the deposit
// and the money lists count every top-up once.
TEST_P(DepositCashTest, TopUpsAtOnceAllCountOnce) {
  const QDate day(2011, 4, 1);
  auto stale = OpenEntry("甲");
  const QString id = stale->EditId;
  MutableParams().TodayText = day.toString("yyyy-MM-dd");
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    for (int i = 0; i < 5; ++i)
      if (khgl::AddPrepayment(own, id, Decimal::ParseOr0(s == 0 ? "10.01" : "20.02")).outcome !=
          khgl::PrepaymentResult::Done)
        throw std::runtime_error("not added");
  });
  ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
  TopUpByKeys(*stale, day, "0.03");
  EXPECT_EQ(stale->edits["yck"]->text(), "150.18");
  EXPECT_EQ(Deposit().ToString(2).toStdString(), "150.18");
  EXPECT_EQ(LedgerSalesTotal(day), "￥150.18");
  EXPECT_EQ(ReportTotal(DetailList::ByItem, day, day), "150.18");
  EXPECT_EQ(ReportTotal(DetailList::ByMethod, day, day), "150.18");
}

// Pay-backs (a minus typed after F8) of 甲's deposit of 100, in turn: one never takes more
// than is left, and the money lists count only those paid.
TEST_P(DepositCashTest, APayBackNeverTakesTheDepositBelowZero) {
  const QDate day(2011, 5, 2);
  TopUpByKeys(*OpenEntry("甲"), QDate(2011, 5, 1), "100");
  struct Case {
    const char* what;
    const char* typed;
    const char *shown, *refusal;  // the deposit the entry shows after it; the message, if any
  } cases[] = {
      {"a part paid back", "-30", "70.00", nullptr},
      {"a fen more than is left", "-70.01", "70.00", "退还的预存款不能大于客户现有的预存款【￥70.00】，预存款未退还！"},
      {"the rest paid back", "-70", "0.00", nullptr},
      {"nothing left to pay back", "-0.01", "0.00", "退还的预存款不能大于客户现有的预存款【￥0.00】，预存款未退还！"},
      {"topped up again", "5", "5.00", nullptr},
  };
  auto entry = OpenEntry("甲");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::ScopedMessageAnswers answers;
    TopUpByKeys(*entry, day, c.typed);
    EXPECT_EQ(answers.Texts(), c.refusal ? QStringList{c.refusal} : QStringList{});
    EXPECT_EQ(entry->edits["yck"]->text(), c.shown);
    EXPECT_EQ(Deposit().ToString(2).toStdString(), c.shown);
  }
  EXPECT_EQ(conn().Scalar("select count(*) from Customer_Money where rq = :d", {{"d", day.toString("yyyy-MM-dd")}}).toInt(),
            3);
  EXPECT_EQ(LedgerSalesTotal(day), "-￥95.00");
  EXPECT_EQ(ReportTotal(DetailList::ByItem, day, day), "-95.00");
  EXPECT_EQ(ReportTotal(DetailList::ByMethod, day, day), "-95.00");

  // A new customer has left nothing: a pay-back typed before the first save is refused.
  khgl::PartnerEntryForm fresh(khgl::PartnerKind::Customer);
  fresh.Prepare();
  fresh.show();
  vcl::ScopedMessageAnswers answers;
  TopUpByKeys(fresh, day, "-10");
  EXPECT_EQ(answers.Texts(), QStringList{"退还的预存款不能大于客户现有的预存款【￥0.00】，预存款未退还！"});
  EXPECT_EQ(Decimal::ParseOr0(fresh.edits["yck"]->text()), Decimal());
  // After an opening deposit the refusal names what the box shows, and the box keeps it.
  TopUpByKeys(fresh, day, "50");
  TopUpByKeys(fresh, day, "-10");
  EXPECT_EQ(answers.Texts().last(), "退还的预存款不能大于客户现有的预存款【￥50.00】，预存款未退还！");
  EXPECT_EQ(fresh.edits["yck"]->text(), "50.00");
}

// Two stations pay back 60 of 甲's 100 at once, five times over with fresh deposits: one of
// them each time, the other is refused; the deposit never goes below zero and the money
// lists count the pay-backs made.
TEST_P(DepositCashTest, PayBacksAtOnceTakeTheDepositOnce) {
  const QDate day(2011, 6, 1);
  MutableParams().TodayText = day.toString("yyyy-MM-dd");
  const QString id = conn().Scalar("select id from Customer where khmc = '甲'").toString();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(khgl::AddPrepayment(conn(), id, Decimal(100) - Deposit()).outcome, khgl::PrepaymentResult::Done);
    std::atomic<int> done{0}, refused{0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
      const khgl::PrepaymentResult r = khgl::AddPrepayment(own, id, Decimal(-60));
      if (r.outcome == khgl::PrepaymentResult::Done) ++done;
      if (r.outcome == khgl::PrepaymentResult::Short && r.stored == Decimal(40)) ++refused;
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(Deposit().ToString(2).toStdString(), "40.00");
  }
  // 100 put in first, then 60 topped up before each further round: 340 in, 300 paid back.
  EXPECT_EQ(LedgerSalesTotal(day), "￥40.00");
  EXPECT_EQ(ReportTotal(DetailList::ByItem, day, day), "40.00");
  EXPECT_EQ(conn().Scalar("select count(*) from Customer_Money where je < 0").toInt(), 5);
}

// A member's card topped up, repairs settled from the card or in cash and beauty bills paid
// from it, each on a day of its own: the money lists of that day count the money that came
// in, never what the card paid, and over the days they hold the top-ups and the cash.
TEST_P(DepositCashTest, MoneyListsCountACardsTopUpNotWhatItPays) {
  MutableParams().PrefixCZ = "CZ";  // the top-ups' numbers, which the beauty receipts leave out
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck, sel_nouse, Del) values "
              "(1, 'Z1', 'K1', '粤A1', 0, '0', '0')");
  struct Case {
    const char* what;
    const char* topUp;       // paid in cash onto the card, or null
    const char* cardRepair;  // a repair order settled from the card, or null
    const char* cashRepair;  // a repair order settled in cash, or null
    const char *beautyCash, *beautyCard;  // a beauty bill's payment, or null
    const char *repairTotal, *beautyTotal, *net;
    const char* repairRows;  // the repair section's rows, after the date
  } cases[] = {
      {"a top-up", "300", nullptr, nullptr, nullptr, nullptr, "￥0.00", "￥0.00", "￥300.00", ""},
      {"a repair from the card", nullptr, "100", nullptr, nullptr, nullptr, "￥0.00", "￥0.00", "￥0.00",
       "粤A1 车主 充值卡 0.00"},
      {"a repair in cash", nullptr, nullptr, "80", nullptr, nullptr, "￥80.00", "￥0.00", "￥80.00", "粤A1 车主 现金 80.00"},
      {"a beauty bill from the card", nullptr, nullptr, nullptr, nullptr, "50", "￥0.00", "￥0.00", "￥0.00", ""},
      {"a beauty bill part cash, part card", nullptr, nullptr, nullptr, "20", "30", "￥0.00", "￥20.00", "￥20.00", ""},
      {"all on one day", "200", "120", "50.5", "10", "40", "￥50.50", "￥10.00", "￥260.50",
       "粤A1 车主 充值卡 0.00|粤A1 车主 现金 50.50"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    const QDate day(2011, 7, n);
    const QString date = day.toString("yyyy-MM-dd");
    if (c.topUp) {
      khgl::TopUpInput in;
      in.memberCode = "Z1", in.cardNo = "K1", in.date = date, in.handler = "admin";
      in.paid = in.cash = Decimal::ParseOr0(c.topUp);
      khgl::SaveTopUp(conn(), in);
    }
    int repairs = 0;
    for (const auto& [amount, method] : {std::pair{c.cardRepair, "充值卡"}, std::pair{c.cashRepair, "现金"}}) {
      if (!amount) continue;
      const QString code = QString("WX-%1-%2").arg(n).arg(++repairs);
      conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, wgrq, W_yfje, W_sqje) values "
                  "(:c, '2', '车主', '粤A1', :d, :a, :a)",
                  {{"c", code}, {"d", date}, {"a", Decimal::ParseOr0(amount)}});
      cwgl::SettleInput in;
      in.ledger = Ledger::Repair;
      in.partyName = "车主";
      in.bills = {code};
      in.D = in.P = Decimal::ParseOr0(amount);
      in.date = date, in.method = method, in.payee = "admin", in.period = "20110105", in.maker = "admin";
      if (QString(method) == "充值卡") in.cardNo = "K1";
      ASSERT_FALSE(cwgl::Settle(conn(), in).code.isEmpty());
    }
    if (c.beautyCash || c.beautyCard)
      conn().Exec("insert into Sales_Bill_History (updm_khid, rq, car_code, sel_old, B_rmb, B_czjk) values "
                  "('Z1', :d, :c, '0', :cash, :card)",
                  {{"d", date}, {"c", QString("LS-%1").arg(n)}, {"cash", Decimal::ParseOr0(c.beautyCash)},
                   {"card", Decimal::ParseOr0(c.beautyCard)}});
    const auto totals = LedgerTotals(day, day);
    const auto total = [&](const char* caption) { return totals.value(caption).toStdString(); };
    EXPECT_EQ(total("维修收入总金额:"), c.repairTotal);
    EXPECT_EQ(total("美容收入总金额:"), c.beautyTotal);
    EXPECT_EQ(total("充值收入总金额:"), ("￥" + Decimal::ParseOr0(c.topUp).ToString(2)).toStdString());
    EXPECT_EQ(total("收支合计总金额:"), c.net);
    QString rows;
    for (const QString& row : QString(c.repairRows).split('|', Qt::SkipEmptyParts)) rows += date + " " + row + "\n";
    EXPECT_EQ(total("[维修收入]"), rows.toStdString());
    const std::string net = QString(c.net).mid(1).toStdString();
    EXPECT_EQ(ReportTotal(DetailList::ByItem, day, day), net);
    EXPECT_EQ(ReportTotal(DetailList::ByMethod, day, day), net);
  }
  // Over the days: 500 topped up, 130.50 of repairs and 30 of beauty paid in cash.
  EXPECT_EQ(LedgerTotals(QDate(2011, 7, 1), QDate(2011, 7, 6)).value("收支合计总金额:").toStdString(), "￥660.50");
  EXPECT_EQ(ReportTotal(DetailList::ByItem, QDate(2011, 7, 1), QDate(2011, 7, 6)), "660.50");
  EXPECT_EQ(ReportTotal(DetailList::ByMethod, QDate(2011, 7, 1), QDate(2011, 7, 6)), "660.50");
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from CustomerMember where kh = 'K1'")).ToString(2), "280.00");
}

INSTANTIATE_TEST_SUITE_P(Engines, DepositCashTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
