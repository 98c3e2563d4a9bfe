// What the shop owes its suppliers after receiving bills with a discount paid at once, and
// settled later in the payables ledger: the payables summary, its month carry-forward and
// the business report show the suppliers' real open debt (the bill's payable less the money
// paid and the discounts of later settlements), on both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/cwgl/summary.h"
#include "dealer/modules/testing/ledger_support.h"
#include "dealer/rk/forms.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/tjbb/business_report_form.h"
#include "tjbb_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"

namespace dealer::tjbb {
namespace {

using cwgl::Ledger;

class PayablesOpenDebtTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    dealer::testing::SetWindowReceivingParams(MutableParams());
    savedReceipt_ = cwgl::SettleForm::ReceiptOpener();
    // The receipt of a settlement is another window's business: its number is noted.
    cwgl::SettleForm::ReceiptOpener() = [this](cwgl::SettleForm* s) { receipts_ << s->SettleCode; };
  }
  void TearDown() override {
    rk::SetInfoPromptRunner({});
    cwgl::SettleForm::ReceiptOpener() = savedReceipt_;
    ModuleTest::TearDown();
  }

  // A receiving bill of one part worth `parts` from `supplier` in cash, with `discount`
  // typed, and `paid` typed over the payment the window puts in (null: that payment),
  // completed with Enter in the payment box. Its number.
  QString Receive(const QString& supplier, const char* parts, const char* discount, const char* paid) {
    rk::TForm_rk_rkd f;
    EXPECT_TRUE(dealer::testing::ShowNewReceipt(f));
    TypeOver(f.pjbm, "B-2");
    TypeOver(f.pjmc, "BRAKE PAD");
    TypeOver(f.rksl, "1");
    TypeOver(f.jhdj, parts);
    f.ck->setEditText("总仓库");
    QTest::keyClick(f.jhdj, Qt::Key_F9);  // 添加[F9]
    TypeOver(f.gys, supplier);
    f.jsfs->setCurrentText("现金");
    TypeOver(f.C_yh, discount);
    QTest::keyClick(f.C_yh, Qt::Key_Return);
    if (paid) TypeOver(f.C_sfje, paid);
    rk::SetInfoPromptRunner([](rk::TForm_rk_rkd_info& info) {
      info.show();
      QTest::keyClick(info.focusWidget() ? info.focusWidget() : static_cast<QWidget*>(&info), Qt::Key_F3);
      info.close();
    });
    const QString code = f.car_code->text();  // the window goes on to a new bill
    QTest::keyClick(f.C_sfje, Qt::Key_Return);
    rk::SetInfoPromptRunner({});
    EXPECT_EQ(conn().Scalar("select car_bs from Storage where car_code = :c", {{"c", code}}).toString(), "2");
    return code;
  }

  // Pays the bill `code` of `supplier` from the payables ledger: listed, ticked, the settle
  // window opened with 选择付款[F2], `discount` typed, `paid` typed and F1 pressed, on `day`.
  void Settle(const QString& supplier, const QString& code, const QDate& day, const char* discount,
              const char* paid) {
    cwgl::LedgerForm ledger(Ledger::Payables);
    ledger.show();
    ledger.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ledger));
    TypeOver(ledger.party, supplier);
    vcl::testing::Click(ledger.Btn_cx);
    int row = -1;
    for (int r = 0; r < ledger.GridEh_ckjk->Model()->rowCount(); ++r)
      if (ledger.GridEh_ckjk->Model()->FieldValue(r, "car_code").toString() == code) row = r;
    ASSERT_GE(row, 0);
    ledger.ToggleRow(row);
    bool settled = false;
    QStringList asked;
    // The settle window runs modally: the clerk works in it once it is up.
    QTimer::singleShot(0, &ledger, [&] {
      auto* s = qobject_cast<cwgl::SettleForm*>(QApplication::activeModalWidget());
      if (!s) {
        ADD_FAILURE() << "no settle window came up";
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      testing::TypeDate(s->jkrq, day);
      s->jsfs->setCurrentText("现金");
      s->skr->setCurrentText("admin");
      TypeOver(s->C_yh_je, discount);
      QTest::keyClick(s->C_yh_je, Qt::Key_Return);
      TypeOver(s->C_bcjk_hj, paid);
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
      QTest::keyClick(s->C_bcjk_hj, Qt::Key_F1);
      asked = answers.Texts();
      settled = s->result() == QDialog::Accepted;
      if (!settled) s->reject();
    });
    const int before = receipts_.size();
    vcl::testing::Click(ledger.Btn_jk);
    EXPECT_TRUE(settled);
    EXPECT_EQ(asked, QStringList{"本次付款【￥" + QString(paid) + "】您确定要付款吗？"});
    EXPECT_EQ(receipts_.size(), before + 1);
  }

  struct SummaryRow {
    std::string syjy, ysje, ssje, sqje;
  };
  // The payables summary window shown, its month typed.
  static void OpenSummary(cwgl::SummaryForm& f, const QDate& month) {
    f.Prepare();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    testing::TypeDate(f.rq.date, month);
  }
  // The supplier's row of the payables summary of `month`, queried with 查询[F1].
  SummaryRow Summary(const QString& supplier, const QDate& month) {
    cwgl::SummaryForm f(Ledger::Payables);
    OpenSummary(f, month);
    TypeOver(f.khmc, supplier);
    vcl::testing::Click(f.R_jq);
    if (f.C_show->isChecked()) vcl::testing::Click(f.C_show);  // settled suppliers too
    vcl::testing::Click(f.Btn_cx);
    EXPECT_EQ(f.Month(), month.toString("yyyy-MM"));
    if (f.Query_list.RecordCount() != 1) {
      ADD_FAILURE() << "rows of " << supplier.toStdString() << ": " << f.Query_list.RecordCount();
      return {};
    }
    const auto money = [&](const char* c) { return Decimal::FromField(f.Query_list.FieldByName(c)).ToString(2).toStdString(); };
    return {money("syjy"), money("ysje"), money("ssje"), money("sqje")};
  }
  // Carries the month forward from the summary window: queried, then 结余[F5], answering yes.
  void CarryForward(const QDate& month) {
    cwgl::SummaryForm f(Ledger::Payables);
    OpenSummary(f, month);
    vcl::testing::Click(f.Btn_cx);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    vcl::testing::Click(f.Btn_jy);
    EXPECT_EQ(answers.Texts().value(1), "     结余成功     ");
  }
  // 期末进货应付 of the business report, queried with 查询.
  std::string ReportedPayables() {
    TForm_boss_jybb f;
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    f.FormShow();
    vcl::testing::Click(f.But_cx);
    return f.L_qmyf->text().toStdString();
  }
  std::string Money(const QString& sql, const QVariant& a, const QVariant& b = {}) {
    return Decimal::FromVariant(conn().Scalar(sql, {{"a", a}, {"b", b}})).ToString(2).toStdString();
  }

  std::function<void(cwgl::SettleForm*)> savedReceipt_;
  QStringList receipts_;
};

// Each supplier has one bill of parts worth 1000; the payable is net of the bill's discount.
TEST_P(PayablesOpenDebtTest, SummaryCarryForwardAndReportShowTheRealOpenDebt) {
  struct Case {
    const char *what, *supplier, *discount, *paid;  // paid null: the payable the window puts in
    const char *later, *laterDiscount;              // the ledger's settlement later, or null
    const char *payable, *owed;                     // the bill's payable, the supplier's open debt
  } cases[] = {
      {"a discount, paid in full at once", "SUP-A", "100", nullptr, nullptr, nullptr, "900.00", "0.00"},
      {"a discount, paid in part at once and later with a discount of the settlement", "SUP-B", "100", "500",
       "300.00", "20", "900.00", "80.00"},
      {"no discount, paid in part at once", "SUP-C", "", "200", nullptr, nullptr, "1000.00", "800.00"},
      {"a discount, nothing paid at once, settled later with one", "SUP-D", "50", "0", "900.00", "50", "950.00",
       "0.00"},
  };
  QDate day;
  Decimal total;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString code = Receive(c.supplier, "1000", c.discount, c.paid);
    day = QDate::fromString(conn().Scalar("select rkrq from Storage where car_code = :c", {{"c", code}}).toString(),
                            "yyyy-MM-dd");
    ASSERT_TRUE(day.isValid());
    EXPECT_EQ(Money("select C_yfje from Storage where car_code = :a", code), c.payable);
    if (c.later) Settle(c.supplier, code, day, c.laterDiscount, c.later);
    EXPECT_EQ(Money("select C_qk from Storage where car_code = :a", code), c.owed) << "the bill itself";
    total += *Decimal::Parse(QString(c.owed));

    const SummaryRow row = Summary(c.supplier, day);
    EXPECT_EQ(row.ysje, c.payable);
    EXPECT_EQ(row.sqje, c.owed) << "本期应付 " << row.ysje << " less 本期实付 " << row.ssje;
    EXPECT_EQ(ReportedPayables(), "￥" + total.ToString(2).toStdString()) << "every supplier so far";
  }

  // The month carried forward: each supplier's balance is its open debt, the next month
  // opens at it, and the report reads the same total from the closed month.
  CarryForward(day);
  const QDate next = day.addMonths(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Money("select je from Storage_M_History_Balance where gys = :a and rq = :b", c.supplier,
                    day.toString("yyyy-MM")),
              c.owed);
    const SummaryRow row = Summary(c.supplier, next);
    EXPECT_EQ(row.syjy, c.owed);
    EXPECT_EQ(row.sqje, c.owed);
  }
  EXPECT_EQ(ReportedPayables(), "￥" + total.ToString(2).toStdString());
}

// The payment history of one supplier: a bill paid at its completion shows the money it paid
// and no discount (the bill's own discount is already off its payable); a settlement of the
// ledger shows its money and the discount it granted. Its rows and its footer add up alike.
TEST_P(PayablesOpenDebtTest, HistoryShowsWhatEachPaymentTookOffTheDebt) {
  const QString inFull = Receive("SUP-H", "1000", "100", nullptr);  // 900 at once
  const QString inPart = Receive("SUP-H", "1000", "100", "500");
  const QString later = Receive("SUP-H", "1000", "50", "0");
  const QDate day =
      QDate::fromString(conn().Scalar("select rkrq from Storage where car_code = :c", {{"c", later}}).toString(),
                        "yyyy-MM-dd");
  Settle("SUP-H", later, day, "50", "900.00");

  cwgl::HistoryForm f(Ledger::Payables);
  f.Prepare();
  f.show();
  for (QCheckBox* tick : {f.rq1.tick, f.rq2.tick})
    if (tick->isChecked()) vcl::testing::Click(tick);
  TypeOver(f.party, "SUP-H");
  vcl::testing::Click(f.R_jq);
  QTest::keyClick(f.party, Qt::Key_F1);

  struct Case {
    const char* what;
    QString bill;
    const char *paid, *discount, *total;
  } cases[] = {
      {"paid in full at completion", inFull, "900.00", "0.00", "900.00"},
      {"paid in part at completion", inPart, "500.00", "0.00", "500.00"},
      {"settled in the ledger with a discount", later, "900.00", "50.00", "950.00"},
  };
  const auto money = [&](int row, const char* col) {
    return Decimal::FromVariant(f.Query_ls.Value(row, f.Query_ls.FieldIndex(col))).ToString(2).toStdString();
  };
  ASSERT_EQ(f.Query_ls.RecordCount(), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int row = -1;
    for (int r = 0; r < f.Query_ls.RecordCount(); ++r)
      if (f.Query_ls.Value(r, f.Query_ls.FieldIndex("car_code")).toString() == c.bill) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(money(row, "C_bcjk_hj"), c.paid);
    EXPECT_EQ(money(row, "C_yh_je"), c.discount);
    EXPECT_EQ(money(row, "C_hj"), c.total);
  }
  EXPECT_EQ(f.Grid->FooterText(f.Grid->FindColumn("C_bcjk_hj")), "2300.00");
  EXPECT_EQ(f.Grid->FooterText(f.Grid->FindColumn("C_yh_je")), "50.00");
  EXPECT_EQ(f.Grid->FooterText(f.Grid->FindColumn("C_hj")), "2350.00");
  // What the history lists is what the summary took off the supplier's debt.
  EXPECT_EQ(Summary("SUP-H", day).ssje, "2350.00");
}

INSTANTIATE_TEST_SUITE_P(Engines, PayablesOpenDebtTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::tjbb
