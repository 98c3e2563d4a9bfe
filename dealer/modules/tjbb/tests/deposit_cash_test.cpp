// Sales settled partly or wholly from the customer's stored deposit, in the settle window by
// keys, and what the money lists make of them on both engines: the cash-flow ledger and the
// business reports by item and by method count the money that came in (a surplus kept as
// deposit included), never the deposit spent, which came in when it was paid in.
#include <gtest/gtest.h>

#include <QTest>

#include "dealer/cwgl/forms.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/tjbb/cash_ledger_form.h"
#include "dealer/tjbb/detail_lists_form.h"
#include "tjbb_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"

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
    ASSERT_EQ(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", code}}).toDouble(), 0);
  }

  // The cash-flow ledger of `day`, searched with F1: the sales total it shows.
  static std::string LedgerSalesTotal(const QDate& day) {
    TForm_tjbb_zjlsz f;
    testing::ShowOnDates(f, day, day);
    testing::PressKey(f, Qt::Key_F1);
    for (const QString& line : f.REdit->toPlainText().split('\n'))
      if (line.startsWith("出库收入总金额:"))
        return line.section(' ', 0, 0).mid(QString("出库收入总金额:").size()).toStdString();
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
    if (c.topUp)
      conn().Exec("update Customer set yck = yck + :v where khmc = '甲'", {{"v", Decimal::ParseOr0(c.topUp)}});
    SettleInWindow(code, c.owed, day, c.useDeposit, c.paid, c.surplus);
    EXPECT_EQ(Deposit().ToString(2).toStdString(), c.depositAfter);
    EXPECT_EQ(LedgerSalesTotal(day), std::string("￥") + c.cash);
    EXPECT_EQ(ReportedFor(DetailList::ByItem, day, code).ToString(2).toStdString(), c.cash);
    EXPECT_EQ(ReportedFor(DetailList::ByMethod, day, code).ToString(2).toStdString(), c.cash);
  }
  // Over all the days the ledger holds what came in: the money paid less the change given,
  // which is the debt settled less what the deposit topped up in the file paid of it.
  TForm_tjbb_zjlsz all;
  testing::ShowOnDates(all, QDate(2011, 1, 11), QDate(2011, 1, 16));
  testing::PressKey(all, Qt::Key_F1);
  EXPECT_TRUE(all.REdit->toPlainText().contains("出库收入总金额:￥310.00"));  // 580 owed - 270 topped up
}

INSTANTIATE_TEST_SUITE_P(Engines, DepositCashTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
