// The sales bill's side windows driven the way a clerk works them: function keys on the
// bill open the old-bill picker, the import, manual entry and urgent parts; the main menu's
// urgent query receives the part and the void log finds a voided bill.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/form_registry.h"
#include "dealer/xs/forms.h"
#include "dealer/rights.h"
#include "dealer/testing/typing.h"
#include "dealer/repair/material_lines.h"
#include "dealer/repair/testing/order_stand_in.h"
#include "dealer/xs/print.h"
#include "dealer/xs/side_forms.h"
#include "report/report.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::TypeText;

class SideClerkTest : public testing::SalesWindowTest {
 protected:
  void AddLine(const QString& code, const QString& qty) {
    TForm_xs_xsd& f = *form_;
    f.pjbm->setFocus();
    f.pjbm->setText(code);
    quantity_ = qty;
    Key(f.pjbm, Qt::Key_Down);
    Key(f.GridEh_kc, Qt::Key_Return);
  }
  void Complete() {
    form_->khmc->setText("城东汽修厂");
    Key(form_->C_sfje, Qt::Key_F1);
  }
  QString Code() const { return form_->car_code->text(); }
  // A new bill of the type with `qty` of ABC, completed through F1; the window goes on to a
  // new number. Returns the completed bill's number.
  QString CompletedBill(BillType type, const QString& qty) {
    Open(type);
    AddLine("ABC", qty);
    const QString code = Code();
    Complete();
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    return code;
  }
  // F5 on the bill, then in the old-bill picker the list of the state's key (F5 held, F6
  // completed) and F2 on its first bill, answering the picker's question yes.
  void PickOldBill(Qt::Key stateKey, vcl::ScopedMessageAnswers& answers) {
    drive_["Form_xs_xsd_xgjd"] = [this, stateKey, &answers](vcl::Form& form) {
      auto& d = static_cast<TForm_xs_xsd_xgjd&>(form);
      Key(d.car_code, Qt::Key_F7);  // a change of state runs the query
      Key(d.car_code, stateKey);
      ASSERT_GE(d.Query_xsjd.RecordCount(), 1);
      d.GridEh_xsjd->SetCurrentSourceRow(0);
      answers.Push(vcl::MsgResult::Yes);
      Key(d.GridEh_xsjd, Qt::Key_F2);
    };
    Key(form_->pjbm, Qt::Key_F5);
  }
};

TEST_P(SideClerkTest, ReopensACompletedSaleChangesALineAndCompletesAgain) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  AddLine("ABC", "3");
  ASSERT_EQ(f.Query_xs.RecordCount(), 1);
  const QString sold = Code();
  Complete();
  ASSERT_EQ(Text("select car_bs from Sales where car_code = :c", sold), "2");
  EXPECT_DOUBLE_EQ(Qty(stock_), 7);
  EXPECT_NE(Code(), sold);  // moved on to a new number

  drive_["Form_xs_xsd_xgjd"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_xgjd&>(form);
    Key(d.car_code, Qt::Key_F6);  // 己出库: runs the query
    ASSERT_EQ(d.Query_xsjd.RecordCount(), 1);
    EXPECT_EQ(d.Query_dhmx.RecordCount(), 1);  // the lines of the bill under the cursor
    answers.Push(vcl::MsgResult::Yes);
    Key(d.GridEh_xsjd, Qt::Key_F2);
  };
  Key(f.pjbm, Qt::Key_F5);
  ASSERT_EQ(Code(), sold);
  EXPECT_EQ(f.SB_jd->text(), "取消[F5]");
  EXPECT_EQ(f.khmc->text(), "城东汽修厂");
  ASSERT_EQ(f.Query_xs.RecordCount(), 1);

  quantity_ = "5";
  f.GridEh_xs->setFocus();
  f.GridEh_xs->SetCurrentSourceRow(0);
  Key(f.GridEh_xs, Qt::Key_F2);
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", sold), "3");
  Complete();
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", sold), "2");
  EXPECT_DOUBLE_EQ(Qty(stock_), 5);
  EXPECT_EQ(f.SB_jd->text(), "旧单[F5]");
}

// What a completed line took from stock goes back when the bill is voided or the line
// deleted, also after the reopened bill was held (its lines read "1" again) and after the
// line was made paper-only and the bill completed again (which gives it back at once).
TEST_P(SideClerkTest, StockTakenByAReopenedSaleComesBackOnceWhateverItsLinesStateSays) {
  enum class Then { HoldAndVoid, HoldAndDeleteLine, PaperOnlyThenVoid };
  for (const Then then : {Then::HoldAndVoid, Then::HoldAndDeleteLine, Then::PaperOnlyThenVoid}) {
    SCOPED_TRACE(int(then));
    conn().Exec("update Stock set rksl = 10 where id = :id", {{"id", stock_}});
    vcl::ScopedMessageAnswers answers;
    const QString sold = CompletedBill(BillType::Sale, "3");
    TForm_xs_xsd& f = *form_;
    ASSERT_DOUBLE_EQ(Qty(stock_), 7);
    auto reopen = [&](Qt::Key stateKey) {
      PickOldBill(stateKey, answers);
      ASSERT_EQ(Code(), sold);
      ASSERT_EQ(f.Query_xs.RecordCount(), 1);
    };
    reopen(Qt::Key_F6);
    if (then == Then::PaperOnlyThenVoid) {
      SetLineDialogRunner([](TForm_xs_xsd_line& d) {
        d.show();
        ASSERT_TRUE(d.C_xk->isVisible());
        d.C_xk->setFocus();
        QTest::keyClick(d.C_xk, Qt::Key_Space);
        ASSERT_TRUE(d.C_xk->isChecked());
        QTest::keyClick(d.C_xk, Qt::Key_F1);
        d.close();
      });
      f.GridEh_xs->SetCurrentSourceRow(0);
      Key(f.GridEh_xs, Qt::Key_F2);
      ASSERT_EQ(Text("select sfhsp from SalesList where car_code = :c", sold), "1");
      Complete();
      EXPECT_DOUBLE_EQ(Qty(stock_), 10);  // a paper-only line holds no stock
      reopen(Qt::Key_F6);
    } else {
      answers.Push(vcl::MsgResult::Yes);
      Key(f.pjbm, Qt::Key_S, Qt::ControlModifier);  // 保存(未出库): held as it stands
      ASSERT_EQ(Text("select car_bs from SalesList where car_code = :c", sold), "1");
      EXPECT_DOUBLE_EQ(Qty(stock_), 7);
      reopen(Qt::Key_F5);
    }
    answers.Push(vcl::MsgResult::Yes);
    if (then == Then::HoldAndDeleteLine) {
      f.GridEh_xs->SetCurrentSourceRow(0);
      Key(f.GridEh_xs, Qt::Key_F3);
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", sold), 0);
    } else {
      Key(f.pjbm, Qt::Key_F4);
      EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", sold), 0);
    }
    EXPECT_DOUBLE_EQ(Qty(stock_), 10);
    UseTheUsualLineDialog();
    form_.reset();
  }
}

// A completed quote keeps its lines in state "0". Opened as an old bill and left with Esc,
// its own lines stay: unchanged it goes without a question, and with a manual line added
// the question's No drops only that line.
TEST_P(SideClerkTest, LeavingAnOldQuoteDropsOnlyTheLinesThisWindowAdded) {
  for (const bool addManual : {false, true}) {
    SCOPED_TRACE(addManual);
    vcl::ScopedMessageAnswers answers;
    const QString quote = CompletedBill(BillType::Quote, "2");
    TForm_xs_xsd& f = *form_;
    ASSERT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '0'", quote), 1);
    PickOldBill(Qt::Key_F6, answers);
    ASSERT_EQ(Code(), quote);
    if (addManual) {
      drive_["Form_xs_xsd_sglr"] = [&](vcl::Form& form) {
        auto& d = static_cast<TForm_xs_xsd_sglr&>(form);
        d.pjmc->setText("手工件");
        d.xssl->setText("1");
        d.xsdj->setText("9");
        Key(d.xsdj, Qt::Key_F1);
      };
      Key(f.pjbm, Qt::Key_F9);
      ASSERT_EQ(f.Query_xs.RecordCount(), 2);
    }
    answers.Clear();
    answers.Push(vcl::MsgResult::No);
    Key(f.pjbm, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(answers.Texts().size(), addManual ? 1 : 0) << answers.Texts().join("|").toStdString();
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", quote), 1);
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and pjbm = 'ABC-100' and xssl = 2", quote), 1);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", quote), "2");
    form_.reset();
  }
}

// An old bill voided on another workstation while this window changes it: holding it says
// so, rather than that it was held, and the line the window added goes with the bill.
TEST_P(SideClerkTest, HoldingAnOldBillVoidedElsewhereSaysSoAndLeavesNoLines) {
  vcl::ScopedMessageAnswers answers;
  const QString sold = CompletedBill(BillType::Sale, "3");
  TForm_xs_xsd& f = *form_;
  PickOldBill(Qt::Key_F6, answers);
  ASSERT_EQ(Code(), sold);
  AddLine("ABC", "1");
  ASSERT_EQ(f.Query_xs.RecordCount(), 2);
  VoidBill(conn(), sold, actor_);
  ASSERT_DOUBLE_EQ(Qty(stock_), 10);

  answers.Clear();
  answers.Push(vcl::MsgResult::Yes);
  Key(f.pjbm, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(answers.Texts(), (QStringList{"当前单据尚未保存，是否暂存该单据？", kHoldRefusedMessage.arg(sold)}));
  // Gone (its number may be reserved again for the fresh bill the form moved to).
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", sold), 0);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", sold), 0);
  EXPECT_DOUBLE_EQ(Qty(stock_), 10);
  EXPECT_EQ(f.SB_jd->text(), "旧单[F5]");
}

TEST_P(SideClerkTest, ImportsAQuoteAndAddsAManualLine) {
  vcl::ScopedMessageAnswers answers;
  const QString quote = NewBill(BillType::Quote);
  Line(quote, BillType::Quote, stock_, 2, 33);
  conn().Exec("update Sales set car_bs = '1', khmc = '李师傅', jsfs = '挂账', jsfs_bs = '0', xsrq = :d "
              "where car_code = :c",
              {{"d", QDate::currentDate().toString("yyyy-MM-dd")}, {"c", quote}});
  TForm_xs_xsd& f = Open(BillType::Sale);
  drive_["Form_xs_xsd_xgjd_bjzr"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_xgjd_bjzr&>(form);
    EXPECT_EQ(d.windowTitle(), "报价单转入");
    Key(d.khmc, Qt::Key_Return);  // Enter in the customer box queries
    ASSERT_EQ(d.Query_xsjd.RecordCount(), 1);
    answers.Push(vcl::MsgResult::Yes);
    Key(d.GridEh_xsjd, Qt::Key_F2);
  };
  f.ImportBill("报价单");
  EXPECT_EQ(f.khmc->text(), "李师傅");
  EXPECT_EQ(f.SettleFlag, "0");
  ASSERT_EQ(f.Query_xs.RecordCount(), 1);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and xssl = 2 and xsdj = 33 and car_bs = '0'",
                  Code()),
            1);

  drive_["Form_xs_xsd_sglr"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_sglr&>(form);
    EXPECT_EQ(d.ck->currentText(), "总仓库");
    d.xssl->setText("2");
    Key(d.xssl, Qt::Key_F1);  // no name: refused
    EXPECT_EQ(answers.Texts().last(), "【配件名称】不能为空！");
    d.pjmc->setText("手工件");
    d.xssl->setText("两个");
    Key(d.xssl, Qt::Key_F1);
    EXPECT_EQ(answers.Texts().last(), "【数量】必须是数字！");
    d.pjbm->setText("SG-1");
    d.xssl->setText("2");
    d.xsdj->setText("12.5");
    Key(d.xsdj, Qt::Key_F1);
    EXPECT_TRUE(d.pjmc->text().isEmpty());
  };
  Key(f.pjbm, Qt::Key_F9);
  ASSERT_EQ(f.Query_xs.RecordCount(), 2);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_sglr = '√' and kddj = 12.5 and xsdj = 0",
                  Code()),
            1);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", quote), 1);  // the quote stays

  // Completed, both lines are found in the history and in the combined query.
  const QString sale = Code();
  Complete();
  ASSERT_EQ(Text("select car_bs from Sales where car_code = :c", sale), "2");
  EXPECT_DOUBLE_EQ(Qty(stock_), 8);  // the imported quantity, taken once
  drive_["Form_xs_xsd_lscx"] = [&](vcl::Form& form) {
    auto& h = static_cast<TForm_xs_xsd_lscx&>(form);
    EXPECT_EQ(h.PageControl1->currentWidget(), h.TabSheet2);  // opened by customer: the line page, queried
    EXPECT_EQ(h.khmc_mx->text(), "城东汽修厂");
    EXPECT_EQ(h.Query_mx.RecordCount(), 2);
  };
  f.khmc->setText("城东汽修厂");
  Key(f.pjbm, Qt::Key_2, Qt::AltModifier);
  drive_["Form_xs_xsd_lscx_zh"] = [&](vcl::Form& form) {
    auto& z = static_cast<TForm_xs_xsd_lscx&>(form);
    EXPECT_EQ(z.PageControl1->currentWidget(), z.TabSheet2);
    ASSERT_EQ(z.Query_mx.RecordCount(), 1);  // exact part match, no date limit
    EXPECT_EQ(z.Query_mx.FieldByName("car_code").AsString(), sale);
    z.PageControl1->setCurrentWidget(z.TabSheet1);
    z.djlx->item(0)->setCheckState(Qt::Checked);  // 销售
    Key(z.khmc, Qt::Key_F1);
    ASSERT_EQ(z.Query_dh.RecordCount(), 1);
    EXPECT_EQ(z.Query_dhmx.RecordCount(), 2);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_lscx_zh",
                        .caption = "出库综合查询",
                        .page = 1,
                        .mode = "KC_OK",
                        .extra = {{"pjmc", "手工件"}, {"pjbm", "SG-1"}}}));
}

TEST_P(SideClerkTest, VoidedBillIsFoundInTheVoidLog) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  AddLine("ABC", "2");
  const QString code = Code();
  Complete();
  drive_["Form_xs_xsd_xgjd"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_xgjd&>(form);
    d.R_yck->setChecked(true);
    answers.Push(vcl::MsgResult::Yes);
    d.Btn_xzClick();
  };
  Key(f.pjbm, Qt::Key_F5);
  ASSERT_EQ(Code(), code);
  answers.Push(vcl::MsgResult::Yes);
  Key(f.pjbm, Qt::Key_F4);
  // Gone (its number may be reserved again for the fresh bill the form moved to).
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", code), 0);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
  EXPECT_DOUBLE_EQ(Qty(stock_), 10);

  drive_["Form_xs_xsd_lscx_log"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_lscx_log&>(form);
    EXPECT_EQ(d.windowTitle(), "销售单据作废日志");
    Key(d.khmc, Qt::Key_F1);
    ASSERT_EQ(d.Query_dh.RecordCount(), 1);
    EXPECT_EQ(d.Query_dh.FieldByName("car_code").AsString(), code);
    EXPECT_EQ(d.Query_dh.FieldByName("cz_name").AsString(), "admin");
    EXPECT_EQ(d.Query_dhmx.RecordCount(), 1);
    answers.Push(vcl::MsgResult::Yes);
    Key(d.GridEh_dh, Qt::Key_F3);
    EXPECT_EQ(d.Query_dh.RecordCount(), 0);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_lscx_log", .caption = "销售单据作废日志", .billPrefix = "XS"}));
  EXPECT_EQ(Count("select count(*) from Sales_Log"), 0);
}

TEST_P(SideClerkTest, SellsAnUrgentPartReceivesItAndCompletesWithStockFallingOnce) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj&>(form);
    d.pjbm->setText("JJ-7");
    d.pjmc->setText("急件滤芯");
    d.cx->setEditText("轿车");
    d.cd->setEditText("原厂");
    d.xssl->setText("2");
    d.xsdj->setText("60");
    d.nhsl->setText("3");
    d.jhdj->setText("15.5");
    EXPECT_EQ(d.C_pjje->text(), "46.5");
    EXPECT_EQ(d.C_sfje->text(), "46.5");
    d.C_yh->setText("1.5");
    EXPECT_EQ(d.C_yfje->text(), "45");
    d.ghdw->setText("急件供应商");
    Key(d.ghdw, Qt::Key_F1);
    EXPECT_TRUE(d.pjmc->text().isEmpty());
  };
  Key(f.pjbm, Qt::Key_F8);
  ASSERT_EQ(f.Query_xs.RecordCount(), 1);
  const QString code = Code();

  drive_["Form_xs_xsd_jj_cx"] = [&](vcl::Form& form) {
    auto& q = static_cast<TForm_xs_xsd_jj_cx&>(form);
    Key(q.ghdw, Qt::Key_F1);
    ASSERT_EQ(q.Query_jj.RecordCount(), 1);
    EXPECT_TRUE(q.Btn_rk->isEnabled());
    Key(q.GridEh_jj, Qt::Key_F2);
    EXPECT_EQ(answers.Texts().last(), "急件入库成功，请注意库存变化！");
    q.R_yrk->setChecked(true);
    ASSERT_EQ(q.Query_jj.RecordCount(), 1);
    EXPECT_FALSE(q.Btn_rk->isEnabled());  // received: neither receipt nor return
    EXPECT_FALSE(q.Btn_th->isEnabled());
  };
  drive_["Form_xs_xsd_jj_jhdj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj_jhdj&>(form);
    EXPECT_EQ(d.ghdw->text(), "急件供应商");
    EXPECT_EQ(d.ck->currentText(), "总仓库");
    d.jsfs->setCurrentText("现金");
    answers.Push(vcl::MsgResult::Yes);
    Key(d.nhsl, Qt::Key_F1);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj_cx"}));
  const qlonglong made = qlonglong(Num("select id from Stock where pjbm = 'JJ-7'"));
  ASSERT_GT(made, 0);
  EXPECT_DOUBLE_EQ(Qty(made), 1);
  EXPECT_EQ(Count("select count(*) from Storage where car_bs = '2' and jjrk = '1' and C_yfje = 45"), 1);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where C_bcjk_hj = 45"), 1);

  f.car_fresh();
  Complete();
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_DOUBLE_EQ(Qty(made), 1);
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'JJ-7'"), 1);
}

// The paid-now box of the urgent part and of its receipt, typed by keys: a payment typed
// beyond the fen (5.555) was saved as typed, three decimals in the record, the receiving bill
// and its payment. It is taken to the fen now, and paying the payable as it reads to the fen
// (9.33 of 4 x 2.333) pays it exactly, so the receiving bill owes nothing.
TEST_P(SideClerkTest, AnUrgentPaymentTypedBeyondTheFenIsTakenToTheFenOnEntryAndReceipt) {
  using dealer::testing::MoneyTyped;
  using dealer::testing::TypeOver;
  struct Case {
    const char* quantity;
    const char* price;
    Decimal due;
    MoneyTyped paid;
  };
  std::vector<Case> cases;
  for (const MoneyTyped& m : dealer::testing::kMoneyTypedBeyondTheFen) cases.push_back({"2", "90", 180_d, m});
  for (const MoneyTyped& m : dealer::testing::kPaymentsOfASubFenDue) cases.push_back({"4", "2.333", 9.332_d, m});
  // The payment typed over what the window put in, then Enter leaves the box.
  auto pay = [](QLineEdit* box, const MoneyTyped& m) {
    if (!m.typed) return;
    box->window()->activateWindow();  // a box of an inactive window is never left
    ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
    TypeOver(box, m.typed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_NE(box->window()->focusWidget(), box);
    EXPECT_EQ(box->text(), m.shown);
  };
  const QString lastReceipt = "(select car_code from Storage where id = (select max(id) from Storage where jjrk = '1'))";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.quantity << " x " << c.price << " paid "
                                      << (c.paid.typed ? c.paid.typed : "as put in"));
    vcl::ScopedMessageAnswers answers;
    Open(BillType::Sale);
    const QString code = Code();
    drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
      auto& d = static_cast<TForm_xs_xsd_jj&>(form);
      for (auto [box, text] : {std::pair<QLineEdit*, QString>{d.pjmc, "急件垫片"}, {d.xssl, "1"}, {d.xsdj, "200"},
                               {d.ghdw, "急件供应商"}, {d.nhsl, c.quantity}, {d.jhdj, c.price}}) {
        box->setFocus();
        TypeText(box, text);
      }
      d.jsfs->setFocus();
      d.jsfs->setCurrentText("现金");  // paid now: the payment is the payable
      ASSERT_EQ(d.jsfs->currentText(), "现金");
      ASSERT_EQ(Decimal::ParseOr0(d.C_yfje->text()), c.due);
      ASSERT_EQ(Decimal::ParseOr0(d.C_sfje->text()), c.due);
      pay(d.C_sfje, c.paid);
      Key(d.C_sfje, Qt::Key_F1);
      EXPECT_TRUE(d.pjmc->text().isEmpty());  // saved
    };
    Key(form_->pjbm, Qt::Key_F8);
    EXPECT_EQ(Money("select C_sfje from UrgentFiles where car_code = :c", code), c.paid.taken);
    EXPECT_EQ(Money("select C_qk from UrgentFiles where car_code = :c", code), c.due - c.paid.taken);

    ReceiveTheOneUrgentPart();
    drive_["Form_xs_xsd_jj_jhdj"] = [&](vcl::Form& form) {
      auto& d = static_cast<TForm_xs_xsd_jj_jhdj&>(form);
      ASSERT_EQ(d.jsfs->currentText(), "现金");
      ASSERT_EQ(Decimal::ParseOr0(d.C_sfje->text()), c.paid.taken);  // as the record has it
      pay(d.C_sfje, c.paid);
      answers.Push(vcl::MsgResult::Yes);
      Key(d.C_sfje, Qt::Key_F1);
    };
    ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj_cx"}));
    ASSERT_EQ(Text("select car_bs from UrgentFiles where car_code = :c", code), "2");
    EXPECT_EQ(Money("select C_yfje from Storage where car_code = " + lastReceipt), c.due);
    EXPECT_EQ(Money("select C_sfje from Storage where car_code = " + lastReceipt), c.paid.taken);
    EXPECT_EQ(Money("select C_ysje from Storage where car_code = " + lastReceipt), c.paid.taken);
    EXPECT_EQ(Money("select C_qk from Storage where car_code = " + lastReceipt), c.due - c.paid.taken);
    EXPECT_EQ(Money("select sum(C_bcjk_hj) from Storage_M_History where car_code = " + lastReceipt), c.paid.taken);
    form_.reset();
  }
}

// The urgent query left open while another workstation receives the record: the return
// pressed in its list (F3) is refused with a message, and the received record, its stock
// and its payment stay.
TEST_P(SideClerkTest, AReturnFromAStaleUrgentQueryLeavesTheRecordReceivedElsewhere) {
  const QString sale = NewBill(BillType::Sale);
  const UrgentInput in{.pjbm = "JJ-8", .pjmc = "急件皮带", .dw = "条", .ck = "总仓库", .xssl = "1", .xsdj = "80",
                       .nhsl = "2", .jhdj = "30", .nhrq = "2011-01-05", .C_pjje = "60", .C_yfje = "60", .C_sfje = "60"};
  const qlonglong line = SaveUrgentForSale(conn(), sale, 0, in, actor_);
  ASSERT_GT(line, 0);
  const qlonglong id = qlonglong(Num("select id from UrgentFiles where sales_glid = :c", line));

  TForm_xs_xsd_jj_cx q;
  q.FormShow();
  q.show();
  Key(q.ghdw, Qt::Key_F1);
  ASSERT_EQ(q.Query_jj.RecordCount(), 1);
  ASSERT_TRUE(q.Btn_th->isEnabled());

  vcl::Connection other;
  other.Open(db_->Params());
  const ReceiptInput r{.ck = in.ck, .ghdw = "急件供应商", .jsfs = "现金", .fpzl = "普通发票", .nhrq = in.nhrq,
                       .nhsl = in.nhsl, .jhdj = in.jhdj, .C_pjje = "60", .C_yfje = "60", .C_sfje = "60"};
  ASSERT_EQ(ReceiveUrgent(other, id, r, Params().cs_rkppbz, actor_).check, ReceiptCheck::Ok);

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  Key(q.GridEh_jj, Qt::Key_F3);
  EXPECT_EQ(answers.Texts(),
            QStringList({"急件退货后直接删除急件记录，您确定要将此急件退货吗？", kUrgentNotOpenMessage}));
  EXPECT_EQ(Text("select car_bs from UrgentFiles where id = :c", id), "2");
  EXPECT_EQ(Count("select count(*) from Storage_M_History where C_bcjk_hj = 60"), 1);
  EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = 'JJ-8'"), 1);
  // The list follows: received now, so neither receipt nor return.
  EXPECT_FALSE(q.Btn_th->isEnabled());
  EXPECT_FALSE(q.Btn_rk->isEnabled());
}

// An urgent part typed in (F8) from a window that still shows its bill as new, after a second
// workstation completed the bill (or opened it again): refused and said, nothing written (no
// line, no urgent record, no supplier), the bill keeps the amounts it was completed at, and
// the urgent window keeps what was typed. A window that opened the bill again itself adds it.
TEST_P(SideClerkTest, AnUrgentPartFromAStaleWindowIsRefusedOnABillCompletedElsewhere) {
  vcl::ScopedMessageAnswers answers;
  bool saved = false;
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj&>(form);
    for (auto [box, text] : {std::pair<QWidget*, QString>{d.pjmc, "急件滤芯"}, {d.xssl, "2"}, {d.xsdj, "60"},
                             {d.nhsl, "3"}, {d.jhdj, "15"}, {d.ghdw, "急件供应商二"}}) {
      box->setFocus();
      TypeText(box, text);
    }
    Key(d.ghdw, Qt::Key_F1);
    saved = d.pjmc->text().isEmpty();  // a saved part clears the boxes for the next one
  };

  {
    SCOPED_TRACE("opened again in this window");
    const QString quote = CompletedBill(BillType::Quote, "2");
    TForm_xs_xsd& f = *form_;
    PickOldBill(Qt::Key_F6, answers);
    ASSERT_EQ(Code(), quote);
    answers.Clear();
    Key(f.pjbm, Qt::Key_F8);
    EXPECT_TRUE(saved);
    EXPECT_EQ(answers.Texts(), QStringList{});
    EXPECT_EQ(f.Query_xs.RecordCount(), 2);
    EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", quote), 1);
    form_.reset();
    conn().Exec("delete from Supplier where khmc = '急件供应商二'");
  }

  const LeftElsewhere cases[] = {{BillType::Sale, false}, {BillType::Quote, false}, {BillType::Order, true}};
  for (const LeftElsewhere& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " reopened " << c.reopened);
    TForm_xs_xsd& f = Open(c.type);
    const QString code = Code();
    AddLine("ABC", "2");
    ASSERT_EQ(f.Query_xs.RecordCount(), 1);
    ASSERT_TRUE(CompleteElsewhere(code, c, Head(code, "张三汽修", true)));
    const QString state = Text("select car_bs from Sales where car_code = :c", code);
    const Decimal charged = Money("select C_xsje from Sales where car_code = :c", code);
    const double left = Qty(stock_);

    answers.Clear();
    saved = true;
    Key(f.pjbm, Qt::Key_F8);
    EXPECT_FALSE(saved);
    EXPECT_EQ(answers.Texts(), QStringList{kAddRefusedElsewhereMessage.arg(code)});
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", code), 0);
    EXPECT_EQ(Count("select count(*) from Supplier where khmc = '急件供应商二'"), 0);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), state);
    EXPECT_EQ(Money("select C_xsje from Sales where car_code = :c", code), charged);
    EXPECT_EQ(Money("select sum(xsje) from SalesList where car_code = :c", code), charged);
    EXPECT_DOUBLE_EQ(Qty(stock_), left);
    EXPECT_EQ(f.Query_xs.RecordCount(), 1);
    form_.reset();
  }
}

// The part look-up of the hand-typed and urgent windows, worked with keys: a typed code or
// name initials show the parts master's rows, Down moves into them, Enter takes the chosen
// part into the line and moves on to the quantity; Enter in a filled name box moves on to
// the model.
TEST_P(SideClerkTest, EntryWindowsTakeAPartFromTheLookUpWithKeys) {
  conn().Exec("insert into Attributes (pjbm, pjmc, pjmc_jm, cx, cd, dw, pjfl, lsdj, jhdj) "
              "values ('LK-9', '刹车片', 'SCP', '轿车', '原厂', '副', '制动', 88.5, 40)");
  TForm_xs_xsd& f = Open(BillType::Sale);
  for (auto [window, key] : {std::pair{"Form_xs_xsd_sglr", Qt::Key_F9}, {"Form_xs_xsd_jj", Qt::Key_F8}}) {
    SCOPED_TRACE(window);
    bool driven = false;
    drive_[window] = [&](vcl::Form& form) {
      auto& line = dynamic_cast<PartLine&>(form);
      auto* list = form.findChild<vcl::DataGrid*>("GridEh_show");
      ASSERT_NE(list, nullptr);
      EXPECT_FALSE(list->isVisible());
      line.pjbm->setFocus();
      QTest::keyClicks(line.pjbm, "LK");
      ASSERT_TRUE(list->isVisible());
      Key(line.pjbm, Qt::Key_Down);
      EXPECT_EQ(form.focusWidget(), list);
      Key(list, Qt::Key_Return);
      EXPECT_FALSE(list->isVisible());
      EXPECT_EQ(line.pjbm->text(), "LK-9");
      EXPECT_EQ(line.pjmc->text(), "刹车片");
      EXPECT_EQ(line.cx->currentText(), "轿车");
      EXPECT_EQ(line.cd->currentText(), "原厂");
      EXPECT_EQ(line.dw->currentText(), "副");
      EXPECT_EQ(line.pjfl->currentText(), "制动");
      EXPECT_EQ(Decimal::ParseOr0(line.xsdj->text()), Decimal::ParseOr0("88.5"));
      EXPECT_EQ(form.focusWidget(), line.xssl);
      line.pjmc->clear();
      line.pjmc->setFocus();
      QTest::keyClicks(line.pjmc, "SC");  // the name's initials
      EXPECT_TRUE(list->isVisible());
      Key(line.pjmc, Qt::Key_Return);
      EXPECT_FALSE(list->isVisible());
      EXPECT_EQ(form.focusWidget(), line.cx);
      Key(line.pjbm, Qt::Key_Return);
      EXPECT_EQ(form.focusWidget(), line.pjmc);
      driven = true;
    };
    Key(f.pjbm, key);
    EXPECT_TRUE(driven);
  }
}

TEST_P(SideClerkTest, AdvancedQueryFillsTheStockListAndRemembersItsChoices) {
  AddStock({"ZZ-1", "空滤芯", "总仓库", "货车"}, 0, 10, 20);
  conn().Exec("update Stock set hhm = 'H-77', ycbm = 'OEM_1' where pjbm = 'ZZ-1'");
  // The seeded parameter row, as the program loads it.
  MutableParams().cs_xs_gjcx1 = Text("select xs_gjcx1 from ParameterPrice");
  MutableParams().cs_xs_gjcx2 = Text("select xs_gjcx2 from ParameterPrice");
  MutableParams().cs_xs_gjcx3 = Text("select xs_gjcx3 from ParameterPrice");
  TForm_xs_xsd& f = Open(BillType::Sale);
  drive_["Form_xs_xsd_gjcx"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_gjcx&>(form);
    EXPECT_TRUE(d.R_pjbm->isChecked());  // the seeded choices: code first, all stock, all conditions
    EXPECT_TRUE(d.kc_all->isChecked());
    Key(d.pjbm, Qt::Key_3, Qt::ControlModifier);  // 库存 <= 0
    Key(d.pjbm, Qt::Key_F3);                      // code search: Enter in the code box searches
    d.ycbm->setText("OEM_");                      // "_" matched as typed
    d.pjbm->setText("ZZ");
    Key(d.pjbm, Qt::Key_Return);
  };
  Key(f.pjbm, Qt::Key_Insert);
  ASSERT_EQ(f.Query_kc.RecordCount(), 1);
  EXPECT_EQ(f.Query_kc.FieldByName("pjbm").AsString(), "ZZ-1");
  EXPECT_EQ(Text("select xs_gjcx2 from ParameterPrice order by id desc"), "0");
  EXPECT_EQ(Text("select xs_gjcx3 from ParameterPrice order by id desc"), "1");

  drive_["Form_xs_xsd_gjcx"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_gjcx&>(form);
    EXPECT_TRUE(d.kc_min->isChecked());  // remembered
    EXPECT_TRUE(d.R_tj_pjbm->isChecked());
    d.pjmc->setText("机油");
    EXPECT_TRUE(d.Grid_pjmc->isVisible());
    Key(d.Grid_pjmc, Qt::Key_Escape);  // hides the list only
    EXPECT_FALSE(d.Grid_pjmc->isVisible());
    EXPECT_TRUE(d.isVisible());
    Key(d.pjmc, Qt::Key_Escape);  // closes without searching
  };
  Key(f.pjbm, Qt::Key_Insert);
  ASSERT_EQ(f.Query_kc.RecordCount(), 1);
  EXPECT_EQ(f.Query_kc.FieldByName("pjbm").AsString(), "ZZ-1");
}

// A sale with a paper-only line is found in the history on both pages, reprinted as both
// copies (into PDF files through the preview), hidden and shown, and deleted.
TEST_P(SideClerkTest, HistoryFindsTheSaleReprintsBothCopiesHidesAndDeletes) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  AddLine("ABC", "2");
  ManualInput manual{"SG-1", "手工件", "", "", "个", "", "总仓库", "1", "8"};
  AddManualLine(conn(), Code(), BillType::Sale, manual, 0, actor_);
  conn().Exec("update SalesList set sfhsp = '1' where car_code = :c and car_sglr = '√'", {{"c", Code()}});
  f.car_fresh();
  const QString code = Code();
  Complete();
  ASSERT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");

  QTemporaryDir dir;
  QStringList pdfs, texts;
  SetPreviewRunner([&](report::Report& r) {
    report::PrintOptions o;
    o.outputFile = dir.filePath(QString("copy%1.pdf").arg(pdfs.size()));
    ASSERT_TRUE(r.Print(o));
    pdfs << o.outputFile;
    QStringList page;
    for (const report::PreparedPage& p : r.Pages()) page << p.Texts();
    texts << page.join("|");
  });
  drive_["Form_xs_xsd_lscx"] = [&](vcl::Form& form) {
    auto& h = static_cast<TForm_xs_xsd_lscx&>(form);
    Key(h.khmc, Qt::Key_F1);  // bills of today
    ASSERT_EQ(h.Query_dh.RecordCount(), 1);
    EXPECT_EQ(h.Query_dhmx.RecordCount(), 2);  // paper-only line included
    Key(h.GridEh_dh, Qt::Key_F7);              // settlement copy: every line at billed prices
    Key(h.GridEh_dh, Qt::Key_F8);              // finance copy: without the paper-only line
    h.PageControl1->setCurrentWidget(h.TabSheet2);
    h.pjmc->setText("机油");
    Key(h.pjmc, Qt::Key_F1);
    ASSERT_EQ(h.Query_mx.RecordCount(), 1);
    EXPECT_EQ(h.Query_mx.FieldByName("khmc").AsString(), "城东汽修厂");
    h.PageControl1->setCurrentWidget(h.TabSheet1);
    answers.Push(vcl::MsgResult::Yes);
    h.Btn_showClick();  // hidden: gone from the list of a user without qx676
    EXPECT_EQ(Text("select Del from Sales where car_code = :c", code), "1");
    MutableLogin().CurUserRights = RightsWithout({"qx676"});
    h.BillQuery();
    EXPECT_EQ(h.Query_dh.RecordCount(), 0);
    MutableLogin().CurUserRights = AllRightsText();
    h.R_hide->setChecked(true);
    h.BillQuery();
    ASSERT_EQ(h.Query_dh.RecordCount(), 1);
    answers.Push(vcl::MsgResult::Yes);
    Key(h.GridEh_dh, Qt::Key_F3);
    EXPECT_EQ(h.Query_dh.RecordCount(), 0);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_lscx", .caption = "销售查询", .billPrefix = "XS"}));
  ASSERT_EQ(pdfs.size(), 2);
  for (const QString& pdf : pdfs) EXPECT_GT(QFileInfo(pdf).size(), 1000) << pdf.toStdString();
  EXPECT_TRUE(texts[0].contains("手工件")) << texts[0].toStdString();
  EXPECT_FALSE(texts[1].contains("手工件")) << texts[1].toStdString();
  EXPECT_TRUE(texts[0].contains("机油滤清器"));
  EXPECT_TRUE(texts[0].contains("合计:80.00元")) << texts[0].toStdString();  // 2 x 36 billed + 8 paper-only
  EXPECT_TRUE(texts[1].contains("合计:70.00元")) << texts[1].toStdString();  // 2 x 35 sold
  if (qEnvironmentVariableIsSet("XS_REPRINT_PDF_DIR"))
    for (const QString& pdf : pdfs)
      QFile::copy(pdf, qEnvironmentVariable("XS_REPRINT_PDF_DIR") + "/" + QFileInfo(pdf).fileName());
  // Deleting the records leaves the stock as it was.
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs = '2'", code), 0);
  EXPECT_DOUBLE_EQ(Qty(stock_), 8);
  SetPreviewRunner({});
}

TEST_P(SideClerkTest, HeadCorrectionKeepsWhatIsUntouchedAndStoresTheTicks) {
  TForm_xs_xsd& f = Open(BillType::Sale);
  AddLine("ABC", "1");
  const QString code = Code();
  f.bz->setText("原备注");
  f.fhfs->setEditText("快递");
  f.zkrq.box->setChecked(true);
  f.zkrq.date->setDate(QDate(2026, 2, 3));
  Complete();
  auto row = [&] {
    return Text("select xsrq || '|' || fhfs || '|' || dbfs || '|' || wl_gsmc || '|' || wl_code || '|' || bz || '|' || "
                "yyy || '|' || zkrq || '|' || hfrq || '|' || sfyy || '|' || sfyy_hf from Sales where car_code = :c",
                code);
  };
  const QString before = row();
  const qlonglong id = qlonglong(Num("select id from Sales where car_code = :c", code));
  vcl::Query bill(conn());
  bill.SetSQL("select * from Sales where id = :id").Bind("id", id).Open();
  {
    TForm_xs_xsd_lscx_edit d;
    d.Load(bill);
    EXPECT_TRUE(d.zkrq.box->isChecked());
    EXPECT_FALSE(d.hfrq.box->isChecked());
    d.Btn_saveClick();
  }
  EXPECT_EQ(row(), before);
  {
    TForm_xs_xsd_lscx_edit d;
    d.Load(bill);
    d.zkrq.box->setChecked(false);
    d.C_zk_stop->setChecked(true);
    d.Btn_saveClick();
  }
  EXPECT_EQ(Text("select zkrq from Sales where id = :c", id), "");
  EXPECT_EQ(Text("select sfyy from Sales where id = :c", id), "1");
  EXPECT_EQ(Text("select bz from Sales where id = :c", id), "原备注");

  // The statistics' line detail shows cost and profit of the bill's lines.
  TForm_xs_lscx_tj_mx detail;
  detail.BillCode = code;
  detail.FormShow();
  ASSERT_EQ(detail.Query_pjmx.RecordCount(), 1);
  EXPECT_EQ(Decimal::FromField(detail.Query_pjmx.FieldByName("C_lr")), 15);  // 35 sold, 20 cost
}

TEST_P(SideClerkTest, PicturesAndTheUrgentOfferOpenWithTheStockRowsValues) {
  vcl::ScopedMessageAnswers answers;
  QMap<QString, QString> picture;
  RegisterForm("TForm_kc_kcxg_sctp", [&](const OpenRequest& r) {
    picture = r.extra;
    picture["caption"] = r.caption;
  });
  conn().Exec("update Stock set rksl = 0 where id = :c", {{"c", stock_}});
  MutableParams().cs_xs_cksl = "0";
  TForm_xs_xsd& f = Open(BillType::Sale);
  f.pjbm->setFocus();
  f.pjbm->setText("ABC");
  Key(f.pjbm, Qt::Key_Down);
  Key(f.GridEh_kc, Qt::Key_F11);
  EXPECT_EQ(picture.value("StockId"), QString::number(stock_));
  EXPECT_EQ(picture.value("caption"), "ABC-100 机油滤清器 轿车 原厂");

  // No stock: the add path offers the urgent part, filled from the stock row.
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj&>(form);
    EXPECT_EQ(d.pjbm->text(), "ABC-100");
    EXPECT_DOUBLE_EQ(d.xsdj->text().toDouble(), 35);  // the row's retail price
    EXPECT_DOUBLE_EQ(d.jhdj->text().toDouble(), 20);  // its cost as the fetch price
    EXPECT_EQ(d.focusWidget(), d.xssl);
  };
  answers.Push(vcl::MsgResult::Yes);
  Key(f.GridEh_kc, Qt::Key_Return);
  EXPECT_TRUE(answers.Texts().contains("(库存数量)小于等于零，不能出库，是否走急件？"));
  UnregisterForm("TForm_kc_kcxg_sctp");
}

// A repair order window standing in for the repair order form: it opens the urgent form and
// the manual material form the way the order's buttons do.
struct OrderWindow : QWidget, repair::testing::StandInOrder {};

TEST_P(SideClerkTest, TheRepairOrderTakesUrgentPartsAndManualMaterialThroughItsInterface) {
  vcl::ScopedMessageAnswers answers;
  OrderWindow order;
  conn().Exec("insert into Repair (car_code, car_bs) values ('WX-1', '0')");
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj&>(form);
    EXPECT_TRUE(d.Btn_save->isEnabled());
    d.pjbm->setText("ABC-100");
    d.pjmc->setText("机油滤清器");
    d.cx->setEditText("轿车");
    d.cd->setEditText("原厂");
    d.xssl->setText("2");
    d.xsdj->setText("50");
    Key(d.xssl, Qt::Key_F1);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj", .callerTag = "wx_jj", .owner = &order}));
  EXPECT_DOUBLE_EQ(Qty(stock_), 8);  // taken from the part's stock row at once
  EXPECT_TRUE(order.slip.startsWith("LL"));
  EXPECT_EQ(order.materialFreshes, 1);
  EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = 'WX-1' and sales_glid = 0"), 1);

  drive_["Form_xs_xsd_jj_dd"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj_dd&>(form);
    d.pjmc->setText("手工料");
    d.xssl->setText("1");
    d.xsdj->setText("9");
    Key(d.xssl, Qt::Key_F1);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj_dd", .owner = &order}));
  EXPECT_EQ(Count("select count(*) from RepairSalesList where car_code = 'WX-1' and car_sglr = '1'"), 1);
  EXPECT_EQ(order.materialFreshes, 2);

  // The order voided on another workstation meanwhile: F1 saves nothing and says why, the
  // dialog keeps what was typed.
  conn().Exec("delete from Repair where car_code = 'WX-1'");
  answers.Clear();
  QString left;
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    auto& d = static_cast<TForm_xs_xsd_jj&>(form);
    d.pjbm->setText("ABC-100");
    d.pjmc->setText("机油滤清器");
    d.cx->setEditText("轿车");
    d.cd->setEditText("原厂");
    d.xssl->setText("3");
    d.xsdj->setText("50");
    Key(d.xssl, Qt::Key_F1);
    left = d.xssl->text();
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj", .callerTag = "wx_jj", .owner = &order}));
  EXPECT_EQ(answers.Texts(), QStringList{repair::MaterialSaveMessage(repair::MaterialSave::OrderClosed)});
  EXPECT_EQ(left, "3");
  EXPECT_DOUBLE_EQ(Qty(stock_), 8);
  EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = 'WX-1'"), 1);
  EXPECT_EQ(order.materialFreshes, 3);

  // Opened with no order behind it, the urgent form cannot save.
  drive_["Form_xs_xsd_jj"] = [&](vcl::Form& form) {
    EXPECT_FALSE(static_cast<TForm_xs_xsd_jj&>(form).Btn_save->isEnabled());
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_jj", .callerTag = "wx_jj"}));
}

// From the receivables summary: the whole month of the summary's date, the customer matched
// exactly; from the owner's report: its two dates.
TEST_P(SideClerkTest, CombinedQueryRunsFirstOnTheOpenersMonthOrPeriod) {
  auto bill = [&](const QString& day, const QString& customer) {
    const QString code = NewBill(BillType::Sale);
    conn().Exec("update Sales set car_bs = '2', xsrq = :d, khmc = :k where car_code = :c",
                {{"d", day}, {"k", customer}, {"c", code}});
    return code;
  };
  const QString feb = bill("2012-02-29", "城东汽修厂");
  bill("2012-02-01", "城东汽修厂二店");
  bill("2012-03-01", "城东汽修厂");
  QWidget summary;
  auto* rq = new QDateEdit(QDate(2012, 2, 10), &summary);
  rq->setObjectName("rq");
  drive_["Form_xs_xsd_lscx_zh"] = [&](vcl::Form& form) {
    auto& z = static_cast<TForm_xs_xsd_lscx&>(form);
    EXPECT_EQ(z.rq2.date->date(), QDate(2012, 2, 29));
    ASSERT_EQ(z.Query_dh.RecordCount(), 1);
    EXPECT_EQ(z.Query_dh.FieldByName("car_code").AsString(), feb);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_lscx_zh",
                        .page = 0,
                        .callerTag = "YSK_OK",
                        .extra = {{"khmc", "城东汽修厂"}, {"rq", "2012-02-10"}},
                        .owner = &summary}));

  QWidget report;
  for (auto [name, day] : {std::pair{"rq1", QDate(2012, 2, 1)}, {"rq2", QDate(2012, 3, 1)}}) {
    auto* d = new QDateEdit(day, &report);
    d->setObjectName(name);
  }
  drive_["Form_xs_xsd_lscx_zh"] = [&](vcl::Form& form) {
    EXPECT_EQ(static_cast<TForm_xs_xsd_lscx&>(form).Query_dh.RecordCount(), 3);
  };
  ASSERT_TRUE(OpenForm({.formClass = "TForm_xs_xsd_lscx_zh", .mode = "OK", .owner = &report}));
}

// A sale of 3 x 35 completed through the window with nothing paid at the counter: the
// bill owes 105 and finance settles it.
class VoidDepositTest : public SideClerkTest {
 protected:
  QString OwingBill() {
    Open(BillType::Sale);
    AddLine("ABC", "3");
    const QString code = Code();
    form_->khmc->setText(kCustomer);
    dealer::testing::TypeOver(form_->C_sfje, "0");
    Key(form_->C_sfje, Qt::Key_F1);
    EXPECT_EQ(Money("select C_sq from Sales where car_code = :c", code), 105_d);
    EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", kCustomer), 1);
    return code;
  }
  // Settles `owed` of the bill alone in finance: `paid` in money, `used` from the deposit,
  // a surplus kept as deposit.
  void SettleAlone(const QString& code, Decimal owed, Decimal paid, Decimal used) {
    cwgl::SettleInput in = Receipt(kCustomer, {code}, owed, paid);
    in.depositUsed = used;
    in.surplus = cwgl::Surplus::SaveAsDeposit;
    ASSERT_NE(cwgl::Settle(conn(), in).headId, 0);
  }
  void SetDeposit(Decimal v) { conn().Exec("update Customer set yck = :v where khmc = :n", {{"v", v}, {"n", kCustomer}}); }
  Decimal Deposit() { return Money("select yck from Customer where khmc = :c", kCustomer); }
  // F4 on the bill the window shows, answering the question yes; the messages shown.
  QStringList PressVoid(vcl::ScopedMessageAnswers& answers) {
    answers.Clear();
    answers.Push(vcl::MsgResult::Yes);
    Key(form_->pjbm, Qt::Key_F4);
    return answers.Texts();
  }
  // The same on the bill loaded as an old bill.
  QStringList VoidInWindow(const QString& code, vcl::ScopedMessageAnswers& answers) {
    PickOldBill(Qt::Key_F6, answers);
    EXPECT_EQ(Code(), code);
    return PressVoid(answers);
  }
  static inline const QString kCustomer = QStringLiteral("城东汽修厂");
};

// The void undoes what the bill's own settlements did to the deposit: a deposit used comes
// back, a surplus kept goes. A bill paid in parts gets back what it used before its kept
// surplus is taken, so that a surplus covered by that deposit does not refuse the void.
TEST_P(VoidDepositTest, VoidUndoesTheDepositChangeOfTheBillsSettlements) {
  struct Pay {
    Decimal owed, paid, used;
  };
  struct Case {
    const char* name;
    Decimal before;
    std::vector<Pay> pays;
    Decimal spent;  // by the customer elsewhere after the settlements
    Decimal settled, after;
  } const cases[] = {
      {"deposit used", 150, {{105, 0, 105}}, 0, 45, 150},
      {"part from the deposit", 150, {{105, 5, 100}}, 0, 50, 150},
      {"surplus kept", 0, {{105, 150, 0}}, 0, 45, 0},
      {"used, then a surplus kept, some spent", 50, {{105, 0, 50}, {55, 85, 0}}, 20, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn().Exec("update Stock set rksl = 10 where id = :id", {{"id", stock_}});
    vcl::ScopedMessageAnswers answers;
    const QString code = OwingBill();
    SetDeposit(c.before);
    for (const Pay& p : c.pays) SettleAlone(code, p.owed, p.paid, p.used);
    ASSERT_EQ(Deposit(), c.settled);
    SetDeposit(c.settled - c.spent);

    EXPECT_EQ(VoidInWindow(code, answers), QStringList{"您确定要作废此单据吗？"});
    EXPECT_EQ(Deposit(), c.after);
    // Gone (its number may be reserved again for the fresh bill the window moved to).
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", code), 0);
    EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
    EXPECT_DOUBLE_EQ(Qty(stock_), 10);
    EXPECT_EQ(form_->Query_xs.RecordCount(), 0);  // on to a new bill
  }
}

// A kept surplus the customer has spent since cannot be taken back: the void is refused
// with the amounts, and the bill, its stock, its settlement and the deposit stay as they were.
TEST_P(VoidDepositTest, VoidOfABillWhoseKeptSurplusWasSpentIsRefusedWhole) {
  vcl::ScopedMessageAnswers answers;
  const QString code = OwingBill();
  SetDeposit(0);
  SettleAlone(code, 105, 150, 0);
  ASSERT_EQ(Deposit(), 45_d);
  SetDeposit(12);  // 30 of it spent on another bill

  EXPECT_EQ(VoidInWindow(code, answers), (QStringList{"您确定要作废此单据吗？", cwgl::DepositSpentForVoidText(45, 12)}));
  EXPECT_EQ(cwgl::DepositSpentForVoidText(45, 12),
            "此单据收款存入的预留款【￥45.00】已被使用，客户现余预留款【￥12.00】，不能作废此单据！");
  EXPECT_EQ(Deposit(), 12_d);
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
  EXPECT_EQ(Money("select C_bcjk_hj from Sale_M_History where car_code = :c", code), 105_d);
  EXPECT_EQ(Count("select count(*) from Sale_M_History_Mx where car_code = :c", code), 1);
  EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", code), 0);
  EXPECT_DOUBLE_EQ(Qty(stock_), 7);
  EXPECT_EQ(Code(), code);  // the window keeps the bill
  EXPECT_EQ(form_->Query_xs.RecordCount(), 1);

  // Once the customer's deposit covers it again, the void goes through.
  SetDeposit(45);
  EXPECT_EQ(PressVoid(answers), QStringList{"您确定要作废此单据吗？"});
  EXPECT_EQ(Deposit(), 0_d);
  EXPECT_DOUBLE_EQ(Qty(stock_), 10);
}

// Two workstations voiding the same bill at once, and then a window that still shows it:
// the deposit the bill used comes back once.
TEST_P(VoidDepositTest, TheDepositComesBackOnceWhoeverVoidsTheBill) {
  vcl::ScopedMessageAnswers answers;
  const QString code = OwingBill();
  SetDeposit(150);
  SettleAlone(code, 105, 0, 105);
  PickOldBill(Qt::Key_F6, answers);
  ASSERT_EQ(Code(), code);

  const auto voiding = [&](vcl::Connection& own) { VoidBill(own, code, actor_); };
  EXPECT_EQ(vcl::testing::RunTwoStations(*db_, GetParam(), voiding, voiding), std::vector<std::string>(2));
  EXPECT_EQ(Deposit(), 150_d);
  EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", code), 1);

  EXPECT_EQ(PressVoid(answers), QStringList{"您确定要作废此单据吗？"});
  EXPECT_EQ(Deposit(), 150_d);
  EXPECT_DOUBLE_EQ(Qty(stock_), 10);
}

// Two owing bills of 105 settled together in finance, the customer's deposit set to `before`
// first, `paid` in money and `used` from the deposit, a surplus kept as deposit.
class SharedSettlementVoidTest : public VoidDepositTest {
 protected:
  struct Shared {
    QString a, b;
    cwgl::SettleResult head;
  };
  Shared SettleTogether(Decimal before, Decimal paid, Decimal used) {
    Shared s;
    s.a = OwingBill();
    s.b = OwingBill();
    SetDeposit(before);
    cwgl::SettleInput in = Receipt(kCustomer, {s.a, s.b}, 210, paid);
    in.depositUsed = used;
    in.surplus = cwgl::Surplus::SaveAsDeposit;
    s.head = cwgl::Settle(conn(), in);
    EXPECT_NE(s.head.headId, 0);
    return s;
  }
  Decimal Owed(const QString& code) { return Money("select C_sq from Sales where car_code = :c", code); }
  Decimal HeadPaid(qlonglong id) { return Money("select C_bcjk_hj from Sale_M_History where id = :c", id); }
};

// A settlement of several bills that took from the deposit cannot say how much of one bill's
// share was deposit: the void is refused, nothing changed, until that settlement is cancelled
// (which gives the deposit back). Without deposit taken, the bill leaves the settlement as
// before, and a surplus the settlement kept stays the customer's.
TEST_P(SharedSettlementVoidTest, AVoidWaitsForTheCancelOfASharedSettlementThatTookDeposit) {
  struct Case {
    const char* name;
    Decimal before, paid, used;
    bool refused;
    Decimal settled;  // the deposit after the settlement
  } const cases[] = {
      {"both bills from the deposit", 300, 0, 210, true, 90},
      {"part deposit, part money", 100, 110, 100, true, 0},
      {"money with a surplus kept", 0, 250, 0, false, 40},
      {"money alone", 7, 210, 0, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn().Exec("update Stock set rksl = 10 where id = :id", {{"id", stock_}});
    const Shared s = SettleTogether(c.before, c.paid, c.used);
    ASSERT_EQ(Deposit(), c.settled);
    const Decimal paidBefore = HeadPaid(s.head.headId);
    vcl::ScopedMessageAnswers answers;
    PickOldBill(Qt::Key_F6, answers);
    const QString voided = Code(), other = voided == s.a ? s.b : s.a;
    ASSERT_TRUE(voided == s.a || voided == s.b);

    if (c.refused) {
      EXPECT_EQ(PressVoid(answers),
                (QStringList{"您确定要作废此单据吗？", SharedDepositSettlementText(s.head.code)}));
      EXPECT_EQ(Deposit(), c.settled);
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", voided), "2");
      EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", voided), 0);
      EXPECT_EQ(Text("select car_code from Sale_M_History where id = :c", s.head.headId), s.a + "," + s.b);
      EXPECT_EQ(HeadPaid(s.head.headId), paidBefore);
      EXPECT_DOUBLE_EQ(Qty(stock_), 4);
      EXPECT_EQ(Code(), voided) << "the window keeps the bill";

      ASSERT_TRUE(cwgl::CancelSettlement(conn(), cwgl::Ledger::Sales, s.head.headId).cancelled);
      EXPECT_EQ(Deposit(), c.before);
      EXPECT_EQ(PressVoid(answers), QStringList{"您确定要作废此单据吗？"});
      EXPECT_EQ(Owed(other), Decimal(105));
    } else {
      EXPECT_EQ(PressVoid(answers), QStringList{"您确定要作废此单据吗？"});
      EXPECT_EQ(Text("select car_code from Sale_M_History where id = :c", s.head.headId), other);
      EXPECT_EQ(HeadPaid(s.head.headId), paidBefore - Decimal(105));
      EXPECT_EQ(Owed(other), Decimal(0));
    }
    EXPECT_EQ(Deposit(), c.refused ? c.before : c.settled);
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", voided), 0);
    EXPECT_DOUBLE_EQ(Qty(stock_), 7);
    VoidBill(conn(), other, actor_);  // the next case starts with no completed bill
    EXPECT_EQ(Deposit(), c.before);
  }
}

// The void of one bill and the cancel of the shared settlement that took deposit, on two
// workstations at once, then the void again from the window that still shows the bill:
// whichever came first, the deposit is back once and the other bill owes what it did.
TEST_P(SharedSettlementVoidTest, AVoidBesideTheCancelOfTheSharedSettlementLosesNoDeposit) {
  const Shared s = SettleTogether(300, 0, 210);
  ASSERT_EQ(Deposit(), 90_d);
  vcl::ScopedMessageAnswers answers;
  PickOldBill(Qt::Key_F6, answers);
  const QString voided = Code(), other = voided == s.a ? s.b : s.a;
  QString refusal;
  bool cancelled = false;
  const auto voiding = [&](vcl::Connection& own) {
    try {
      VoidBill(own, voided, actor_);
    } catch (const vcl::DbError& e) {
      refusal = e.Message();
    }
  };
  const auto cancelling = [&](vcl::Connection& own) {
    cancelled = cwgl::CancelSettlement(own, cwgl::Ledger::Sales, s.head.headId).cancelled;
  };
  EXPECT_EQ(vcl::testing::RunTwoStations(*db_, GetParam(), voiding, cancelling), std::vector<std::string>(2));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(Deposit(), 300_d);
  const bool stillThere = Count("select count(*) from Sales where car_code = :c", voided) == 1;
  EXPECT_EQ(refusal, stillThere ? SharedDepositSettlementText(s.head.code) : QString());

  EXPECT_EQ(PressVoid(answers), QStringList{"您确定要作废此单据吗？"});
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c and car_bs <> '0'", voided), 0);
  EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", voided), 1);
  EXPECT_EQ(Deposit(), 300_d);
  EXPECT_EQ(Owed(other), Decimal(105));
  EXPECT_EQ(Count("select count(*) from Sale_M_History"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedSettlementVoidTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, VoidDepositTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

INSTANTIATE_TEST_SUITE_P(Engines, SideClerkTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
