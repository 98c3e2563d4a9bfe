// The sales bill window driven the way a counter clerk works it: typing a code, Enter and
// the function keys, with message boxes answered by the test.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "dealer/form_registry.h"
#include "dealer/main_window.h"
#include "dealer/password.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/print.h"
#include "dealer/xs/side_forms.h"
#include "report/preview.h"
#include "report/report.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;
using testing::SalesTest;
using testing::TypeText;

class ClerkTest : public SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    MutableParams().cs_qt_bmcx = "1";
    MutableParams().cs_qt_mccx = "3";
    MutableParams().cs_xs_cksl = "1";
    MutableParams().cs_jdmr = "KHMC";
    MutableParams().cs_jdmr_bmmc = "PJBM";
    MutableParams().cs_qt_xsjj = "2";
    MutableParams().cs_xs_cksj = "2";
    MutableParams().cs_qt_dyys = "默认打印";
    stock_ = AddStock({"ABC-100", "机油滤清器"}, 10, 20, 35);
    AddStock({"XYZ-200", "刹车片"}, 4, 50, 90);
    // A line dialog types the quantity it is given, then F1.
    SetLineDialogRunner([this](TForm_xs_xsd_line& d) {
      d.show();
      d.xssl->setFocus();
      d.xssl->selectAll();
      // A move's target warehouse, picked from the list with the arrow keys.
      if (!moveTarget_.isEmpty() && d.thck->isVisible()) {
        d.thck->setFocus();
        QTest::keyClick(d.thck, Qt::Key_Home);
        for (int i = 0; i < d.thck->count() && d.thck->currentText() != moveTarget_; ++i)
          QTest::keyClick(d.thck, Qt::Key_Down);
        d.xssl->setFocus();
        d.xssl->selectAll();
      }
      QTest::keyClick(d.xssl, Qt::Key_Backspace);
      TypeText(d.xssl, quantities_.isEmpty() ? QString() : quantities_.takeFirst());
      QTest::keyClick(d.xssl, Qt::Key_F1);
      if (d.isVisible()) {
        TypeText(d.xssl, quantities_.isEmpty() ? QString("1") : quantities_.takeFirst());
        QTest::keyClick(d.xssl, Qt::Key_F1);
      }
      d.close();
    });
  }
  void TearDown() override {
    SetLineDialogRunner({});
    SetInfoRunner({});
    SetPrintTarget({});
    SetPreviewRunner({});
    form_.reset();
    SalesTest::TearDown();
  }

  TForm_xs_xsd& Open(BillType type) {
    form_ = std::make_unique<TForm_xs_xsd>();
    form_->setWindowTitle(FormCaption(type));
    form_->BillPrefix = PrefixOf(type);
    form_->car_code->setText(NewBill(type));
    form_->FormShow();
    form_->show();
    return *form_;
  }
  // Types a code into the code box, moves down into the stock grid and presses Enter.
  void AddByCode(const QString& code, const QString& quantity) {
    TForm_xs_xsd& f = *form_;
    f.pjbm->setFocus();
    f.pjbm->clear();
    TypeText(f.pjbm, code);
    QTest::keyClick(f.pjbm, Qt::Key_Down);
    quantities_ << quantity;
    QTest::keyClick(f.GridEh_kc, Qt::Key_Return);
  }
  void TypeCustomer(const QString& name) {
    form_->khmc->setFocus();
    form_->khmc->clear();
    TypeText(form_->khmc, name);
  }
  // F1 on the bill, then the given key in the completion dialog.
  void Settle(Qt::Key dialogKey) {
    SetInfoRunner([dialogKey](TForm_xs_xsd_info& info) {
      info.show();
      QTest::keyClick(info.focusWidget(), dialogKey);
      info.close();
    });
    Press(Qt::Key_F1);
  }
  // The texts of the preview (F2) of a quote for 王五 with two of ABC, in a print style.
  QString QuotePreviewTexts(const QString& style) {
    MutableParams().cs_qt_dyys = style;
    QStringList texts;
    SetPreviewRunner([&texts](report::Report& r) {
      for (const report::PreparedPage& p : r.Pages()) texts << p.Texts();
    });
    Open(BillType::Quote);
    TypeCustomer("王五");
    AddByCode("ABC", "2");
    Settle(Qt::Key_F2);
    return texts.join("|");
  }
  // The warehouse 二号库 with a row of ABC at 0, where the moves typed in go.
  qlonglong SecondWarehouse() {
    if (!conn().Scalar("select 1 from DataDictionary where lb = '仓库' and mc = '二号库'").isValid())
      conn().Exec("insert into DataDictionary (lb, mc, sl) values ('仓库', '二号库', '')");
    moveTarget_ = "二号库";
    return AddStock({"ABC-100", "机油滤清器", "二号库"}, 0, 20, 35);
  }
  // A move window with three of ABC typed in to go to 二号库: the id of the leaving line of
  // the pair (0 when the pair is not there).
  qlonglong OpenMoveOfThree() {
    TForm_xs_xsd& f = Open(BillType::Move);
    AddByCode("ABC", "3");
    if (f.Query_xs.RecordCount() != 2) return 0;
    return conn().Scalar("select min(id) from SalesList where car_code = :c", {{"c", f.car_code->text()}}).toLongLong();
  }
  // A key pressed where the focus stands.
  // A bill of `type` for 王五 held with two of ABC, with one of XYZ added since and not held.
  TForm_xs_xsd& OpenHeldWithAPartAdded(BillType type) {
    TForm_xs_xsd& f = Open(type);
    const QString code = f.car_code->text();
    TypeCustomer("王五");
    AddByCode("ABC", "2");
    EXPECT_TRUE(HoldBill(conn(), code, Head(code, "王五", false), actor_));
    AddByCode("XYZ", "1");
    return f;
  }
  void Press(Qt::Key key) { QTest::keyClick(form_->focusWidget() ? form_->focusWidget() : form_.get(), key); }
  // A click on a row of the bill's lines.
  void ClickLine(int row) {
    vcl::DataGrid* grid = form_->GridEh_xs;
    int column = 0;
    while (grid->isColumnHidden(column)) ++column;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
  }

  qlonglong stock_ = 0;
  QStringList quantities_;
  QString moveTarget_;
  std::unique_ptr<TForm_xs_xsd> form_;
};

TEST_P(ClerkTest, TypesCodesAddsLinesAndSettlesWithF1) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  const QString code = f.car_code->text();
  TypeCustomer("张三汽修");
  AddByCode("abc", "3");  // the start of the code, typed in lower case
  ASSERT_EQ(f.Query_xs.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(f.C_yfje->text().toDouble(), 105);
  // A quantity left empty gets the dialog's message and a second try.
  AddByCode("XYZ", "");
  EXPECT_TRUE(answers.Texts().contains("数量不能为空或为零！")) << answers.Texts().join("|").toStdString();
  ASSERT_EQ(f.Query_xs.RecordCount(), 2);
  EXPECT_DOUBLE_EQ(f.C_sfje->text().toDouble(), 195);

  Settle(Qt::Key_F3);
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_DOUBLE_EQ(Qty(stock_), 7);
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", code), 195);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "张三汽修"), 1);
  EXPECT_NE(f.car_code->text(), code);  // on to a new number
  EXPECT_FALSE(f.HasLines());
}

// Money is taken to the fen. A payment typed 5.555 was booked as typed: three decimals in the
// bill and its settlement, the bill left owing 174.445. Now a typed payment is taken to the
// fen (half away from zero), shown so once the box is left, and booked so.
TEST_P(ClerkTest, APaymentTypedBeyondTheFenIsTakenToTheFen) {
  for (const auto& c : dealer::testing::kMoneyTypedBeyondTheFen) {  // shown once left and on the prompt
    SCOPED_TRACE(c.typed);
    TForm_xs_xsd& f = Open(BillType::Sale);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const QString code = f.car_code->text();
    TypeCustomer("张三汽修");
    AddByCode("XYZ", "2");  // 2 × 90
    ASSERT_EQ(f.C_sfje->text(), "180.00");
    Press(Qt::Key_End);
    ASSERT_EQ(f.focusWidget(), f.C_sfje);
    TypeOver(f.C_sfje, c.typed);
    Press(Qt::Key_Home);  // on to the customer: the box is left
    EXPECT_EQ(f.C_sfje->text(), c.shown);
    EXPECT_EQ(f.C_sq->text(), (180 - c.taken).ToString(2));
    QString prompt;
    SetInfoRunner([&prompt](TForm_xs_xsd_info& info) {
      prompt = info.L_2->text();
      info.show();
      QTest::keyClick(info.focusWidget(), Qt::Key_F3);
      info.close();
    });
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    SetInfoRunner({});
    EXPECT_EQ(prompt, QString("本次收款金额：￥") + c.shown);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_EQ(Money("select C_sfje from Sales where car_code = :c", code), c.taken);
    EXPECT_EQ(Money("select C_ysje from Sales where car_code = :c", code), c.taken);
    EXPECT_EQ(Money("select C_sq from Sales where car_code = :c", code), 180 - c.taken);
    EXPECT_EQ(Money("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), c.taken);
    EXPECT_EQ(Money("select sum(je) from Sale_M_History_Mx where car_code = :c", code), c.taken);
    form_.reset();
  }
}

// A payable of lines carries sub-fen amounts (4 × 2.333 = 9.332, shown 9.33): the payment
// as put in, or typed as the amount shown, takes it exactly and leaves nothing owed; another
// amount typed is taken to the fen.
TEST_P(ClerkTest, APayableOfSubFenAmountsPaidAsShownIsSettledExactly) {
  AddStock({"SUB-1", "垫片"}, 10, 1, 2.333);
  for (const auto& c : dealer::testing::kPaymentsOfASubFenDue) {
    SCOPED_TRACE(c.typed ? c.typed : "as put in");
    TForm_xs_xsd& f = Open(BillType::Sale);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const QString code = f.car_code->text();
    TypeCustomer("张三汽修");
    AddByCode("SUB", "4");
    ASSERT_EQ(f.C_yfje->text(), "9.33");
    ASSERT_EQ(f.C_sfje->text(), "9.33");
    if (c.typed) {
      Press(Qt::Key_End);
      TypeOver(f.C_sfje, c.typed);
      Press(Qt::Key_Home);
    }
    EXPECT_EQ(f.C_sfje->text(), c.shown);
    EXPECT_EQ(f.C_sq->text(), (9.332_d - c.taken).ToString(2));
    Settle(Qt::Key_F3);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_EQ(Money("select C_yfje from Sales where car_code = :c", code), 9.332_d);
    EXPECT_EQ(Money("select C_sfje from Sales where car_code = :c", code), c.taken);
    EXPECT_EQ(Money("select C_sq from Sales where car_code = :c", code), 9.332_d - c.taken);
    EXPECT_EQ(Money("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), c.taken);
    form_.reset();
  }
}

TEST_P(ClerkTest, BadInputGetsTheMessagesAndTextIsStoredAsTyped) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  const QString code = f.car_code->text();
  // F1 without lines says there is nothing to settle and writes nothing.
  Press(Qt::Key_F1);
  EXPECT_EQ(answers.Texts(), QStringList({kNoLinesMessage}));
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "0");
  // A code, name or model that matches no stock says so on Enter or Down, and the text stays
  // for correcting; nothing is added.
  for (QLineEdit* box : {f.pjbm, f.pjmc, f.tycx}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Down}) {
      box->setFocus();
      box->clear();
      TypeText(box, "QQ9");
      answers.Clear();
      QTest::keyClick(box, key);
      const QString what = box == f.pjbm ? "配件编码" : box == f.pjmc ? "配件名称" : "通用车型";
      EXPECT_EQ(answers.Texts(), QStringList({NoStockMessage(what, "QQ9")})) << what.toStdString();
      EXPECT_EQ(f.focusWidget(), box);
      EXPECT_EQ(box->text(), "QQ9");
      EXPECT_EQ(box->selectedText(), "QQ9");
    }
    box->clear();
  }
  EXPECT_FALSE(f.HasLines());
  EXPECT_EQ(NoStockMessage("配件编码", "QQ9"), "库存中没有配件编码为【QQ9】的配件！");
  // A code that matches moves on without a word.
  answers.Clear();
  f.pjbm->setFocus();
  TypeText(f.pjbm, "ABC");
  QTest::keyClick(f.pjbm, Qt::Key_Return);
  EXPECT_TRUE(answers.Texts().isEmpty());
  f.pjbm->clear();
  AddByCode("ABC", "2");
  f.khmc->clear();
  Press(Qt::Key_F1);
  EXPECT_TRUE(answers.Texts().contains("【客户名称】不能为空！"));
  // Letters cannot be typed into amounts; a price below cost is refused.
  f.C_ysf->setFocus();
  TypeText(f.C_ysf, "x'1");
  EXPECT_EQ(f.C_ysf->text(), "1");
  SetLineDialogRunner([](TForm_xs_xsd_line& d) {
    d.show();
    d.xsdj->setFocus();
    d.xsdj->selectAll();
    TypeText(d.xsdj, "19.99");
    QTest::keyClick(d.xsdj, Qt::Key_F1);
    d.close();
  });
  AddByCode("ABC", "1");
  EXPECT_TRUE(answers.Texts().contains("(销售价)低于(进货价)，不能出库！"));
  EXPECT_EQ(f.Query_xs.RecordCount(), 1);

  const QString odd = "O'Brien\"; drop table Sales; --";
  TypeCustomer(odd);
  f.bz->setFocus();
  TypeText(f.bz, "备注'); delete from Stock; --");
  Settle(Qt::Key_F3);
  EXPECT_EQ(Text("select khmc from Sales where car_code = :c", code), odd);
  EXPECT_EQ(Text("select bz from Sales where car_code = :c", code), "备注'); delete from Stock; --");
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", odd), 1);
  EXPECT_EQ(Count("select count(*) from Stock"), 2);
}

TEST_P(ClerkTest, PrintsToPdfAndFeedsTheReceiptPrinter) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("bill.pdf"), receipt = dir.filePath("receipt.prn");
  MutableParams().cs_print_zc_yesno = "1";
  MutableParams().cs_print_tz = 2;
  MutableParams().cs_print_cz = 3;
  MutableParams().PosPrinterPort = receipt;
  SetPrintTarget([pdf] { return pdf; });
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  TypeCustomer("李四");
  AddByCode("ABC", "2");
  Settle(Qt::Key_F1);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  QFile p(pdf);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  EXPECT_TRUE(p.read(5).startsWith("%PDF"));
  QFile r(receipt);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll(), QByteArray("\x1b\x40\r\n\x1b\x6a\x32\r\n\x1b\x6a\x32\r\n\x1b\x40\r\n \r\n \r\n \r\n"));

  // No printer and a port that is no device and no file path: one printer message, and
  // the sale is completed and the form moves on all the same.
  MutableParams().PosPrinterPort = "|lpr";
  SetPrintTarget([&dir] { return dir.filePath("no-such-folder/bill.pdf"); });
  AddByCode("ABC", "1");
  TypeCustomer("李四");
  const QString code = f.car_code->text();
  Settle(Qt::Key_F1);
  EXPECT_EQ(answers.Texts(), QStringList({"没有安装打印机或安装打印机驱动错误！"}));
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_NE(f.car_code->text(), code);
}

TEST_P(ClerkTest, ButtonsOfFormsNotBuiltYetStayDisabledWithTheirKeys) {
  vcl::ScopedMessageAnswers answers;
  QStringList opened;
  RegisterForm("TForm_xs_xsd_jj", [&](const OpenRequest& r) { opened << r.formClass; });
  TForm_xs_xsd& f = Open(BillType::Sale);
  // Rights and the bill's state enable them on showing; the missing forms win.
  for (QPushButton* b : {f.SB_jd, f.SB_sglr, f.Btn_djzr}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  f.SB_sglr->setEnabled(true);
  EXPECT_FALSE(f.SB_sglr->isEnabled());
  ASSERT_TRUE(f.SB_jj->isEnabled());
  Press(Qt::Key_F8);
  EXPECT_EQ(opened, QStringList({"TForm_xs_xsd_jj"}));

  // Out of stock: the urgent-part way is offered only while its form is there.
  MutableParams().cs_xs_cksl = "0";
  conn().Exec("update Stock set rksl = 0");
  AddByCode("ABC", "1");
  EXPECT_EQ(answers.Texts(), QStringList({"(库存数量)小于等于零，不能出库，是否走急件？"}));
  EXPECT_EQ(opened.size(), 2);
  UnregisterForm("TForm_xs_xsd_jj");
  answers.Clear();
  AddByCode("ABC", "1");
  EXPECT_EQ(answers.Texts(), QStringList({"(库存数量)小于等于零，不能出库！"}));
  EXPECT_EQ(opened.size(), 2);
}

// The bill's "更多功能" menu opens the data dictionary and the customer files only for a
// clerk who holds their rights (qx3, qx251), as their main-menu entries do.
TEST_P(ClerkTest, TheFunctionMenuOpensTheDictionaryAndCustomersOnlyWithTheirRights) {
  vcl::ScopedMessageAnswers answers;
  QStringList opened;
  for (const char* form : {"TForm_sjwh_jbxx", "TForm_khgl_khda"})
    RegisterForm(form, [&](const OpenRequest& r) { opened << r.formClass; });
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "with the rights" : "without the rights");
    MutableLogin().CurUserRights = held ? AllRightsText() : RightsWithout({"qx3", "qx251"});
    opened.clear();
    TForm_xs_xsd& f = Open(BillType::Sale);
    for (const char* caption : {"3.数据字典", "4.客户档案"}) {
      QAction* item = nullptr;
      for (QAction* a : f.PM_gn->actions())
        if (a->text().startsWith(QString::fromUtf8(caption))) item = a;
      ASSERT_TRUE(item) << caption;
      // Clicked in the open menu; a menu left open by a click that did nothing is closed.
      QTimer::singleShot(0, [&f, item] {
        QTest::mouseClick(f.PM_gn, Qt::LeftButton, {}, f.PM_gn->actionGeometry(item).center());
        if (f.PM_gn->isVisible()) f.PM_gn->close();
      });
      QTest::mouseClick(f.Btn_gnan, Qt::LeftButton);
    }
    EXPECT_EQ(opened, held ? QStringList({"TForm_sjwh_jbxx", "TForm_khgl_khda"}) : QStringList());
  }
  // The same entries by their numbers typed in the open menu.
  opened.clear();
  TForm_xs_xsd& f = Open(BillType::Sale);
  for (const Qt::Key key : {Qt::Key_4, Qt::Key_3}) {
    QTimer::singleShot(0, [&f, key] {
      QTest::keyClick(f.PM_gn, key);
      if (f.PM_gn->isVisible()) f.PM_gn->close();
    });
    QTest::mouseClick(f.Btn_gnan, Qt::LeftButton);
  }
  EXPECT_EQ(opened, QStringList({"TForm_khgl_khda", "TForm_sjwh_jbxx"}));
  UnregisterForm("TForm_sjwh_jbxx");
  UnregisterForm("TForm_khgl_khda");
}

// The customer drop-down opens over the lines below the customer box; the stock grid and
// the window keep their sizes.
TEST_P(ClerkTest, TheCustomerDropDownOpensOverTheLinesWithoutMovingThem) {
  vcl::ScopedMessageAnswers answers;
  conn().Exec("insert into Customer (khmc, khmc_jm, lxdh) values ('城东汽修厂', 'CDQXC', '13900000001')");
  TForm_xs_xsd& f = Open(BillType::Sale);
  QApplication::processEvents();
  const QSize size = f.size();
  const QRect stock = f.GridEh_kc->geometry(), lines = f.GridEh_xs->geometry();
  TypeCustomer("CD");
  ASSERT_TRUE(f.GridEh_khmc->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(f.size(), size);
  EXPECT_EQ(f.GridEh_kc->geometry(), stock);
  EXPECT_EQ(f.GridEh_xs->geometry(), lines);
  const QRect list = f.GridEh_khmc->geometry();
  EXPECT_EQ(list.height(), 200);
  EXPECT_EQ(list.top(), f.khmc->mapTo(&f, QPoint(0, f.khmc->height())).y());
  EXPECT_TRUE(f.rect().contains(list));
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_EQ(f.khmc->text(), "城东汽修厂");
  EXPECT_FALSE(f.GridEh_khmc->isVisible());
}

TEST_P(ClerkTest, ClosingThePreviewHandsTheKeyboardBackToTheBill) {
  vcl::ScopedMessageAnswers answers;
  TForm_xs_xsd& f = Open(BillType::Sale);
  QApplication::setActiveWindow(&f);
  TypeCustomer("李四");
  AddByCode("ABC", "1");
  bool previewed = false;
  report::ScopedDialogHook hook([&](QDialog& d) {
    d.show();
    d.activateWindow();
    previewed = true;
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  Settle(Qt::Key_F2);
  QApplication::processEvents();
  EXPECT_TRUE(previewed);
  EXPECT_EQ(QApplication::activeWindow(), &f);
  // The keyboard is the bill's again.
  ASSERT_NE(f.focusWidget(), nullptr);
  EXPECT_TRUE(f.focusWidget()->hasFocus());
}

TEST_P(ClerkTest, TemplatePreviewAnswersTheBillVariables) {
  MutableParams().cs_gsmc = "测试汽修厂";
  const QString all = QuotePreviewTexts("连纸打印");
  EXPECT_TRUE(all.contains("测试汽修厂")) << all.toStdString();
  EXPECT_TRUE(all.contains("报价单"));
  EXPECT_TRUE(all.contains("王五"));
  EXPECT_TRUE(all.contains("柒拾元整"));
  EXPECT_DOUBLE_EQ(Qty(stock_), 10);  // a quote moves nothing
}

TEST_P(ClerkTest, AnUnknownPrintStylePrintsTheDefaultForm) {
  const QString all = QuotePreviewTexts("旧版样式");
  EXPECT_TRUE(all.contains("王五")) << all.toStdString();
}

TEST_P(ClerkTest, ClosingAsksToHoldUnsavedLines) {
  vcl::ScopedMessageAnswers answers({vcl::MsgResult::Cancel, vcl::MsgResult::No});
  TForm_xs_xsd& f = Open(BillType::Sale);
  const QString code = f.car_code->text();
  AddByCode("ABC", "1");
  f.close();
  EXPECT_TRUE(f.isVisible());  // cancelled
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", code), 0);

  // Opening and closing at once leaves no reservation behind.
  TForm_xs_xsd& g = Open(BillType::Return);
  const QString empty = g.car_code->text();
  g.close();
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", empty), 0);
}

// Ctrl+S, Ctrl+N or an old bill picked with F5 in a window that still shows as new a bill
// another workstation completed (or opened again) meanwhile: the hold question is not asked
// and no refused hold is reported, as nothing could act on the bill; the clerk is told once,
// the bill keeps its state, lines, amounts and stock, and the window goes on to a new bill
// (or to the bill picked). A held bill still open is asked about as before.
TEST_P(ClerkTest, HoldingABillCompletedElsewhereSaysSoAndLeavesItCompleted) {
  // F5 opens the old-bill picker: the side forms for this test only, the picker driven by
  // keys (the number of the bill to pick typed in, F7 then F5 runs the list of held bills,
  // F2 picks its row).
  const QStringList formsBefore = RegisteredForms();
  RegisterSideForms();
  struct Restore {
    QStringList before;
    ~Restore() {
      SetSideFormRunner({});
      for (const QString& f : RegisteredForms())
        if (!before.contains(f)) UnregisterForm(f);
    }
  } restore{formsBefore};
  QString pick;
  SetSideFormRunner([&pick](vcl::Form& form) {
    form.show();
    auto& d = dynamic_cast<TForm_xs_xsd_xgjd&>(form);
    d.car_code->setFocus();
    TypeText(d.car_code, pick);
    for (const Qt::Key k : {Qt::Key_F7, Qt::Key_F5}) {
      d.car_code->setFocus();
      QTest::keyClick(d.car_code, k);
    }
    ASSERT_EQ(d.Query_xsjd.RecordCount(), 1);
    d.GridEh_xsjd->SetCurrentSourceRow(0);
    d.GridEh_xsjd->setFocus();
    QTest::keyClick(d.GridEh_xsjd, Qt::Key_F2);
    form.close();
  });

  struct Case {
    LeftElsewhere bill;
    Qt::Key key;  // with Ctrl, or F5 for the old-bill picker
  };
  const Case cases[] = {{{BillType::Sale, false}, Qt::Key_S},  {{BillType::Sale, false}, Qt::Key_N},
                        {{BillType::Sale, false}, Qt::Key_F5}, {{BillType::Quote, false}, Qt::Key_S},
                        {{BillType::Quote, false}, Qt::Key_N}, {{BillType::Quote, false}, Qt::Key_F5},
                        {{BillType::Order, true}, Qt::Key_S},  {{BillType::Order, true}, Qt::Key_N},
                        {{BillType::Order, true}, Qt::Key_F5}};
  for (const Case& c : cases) {
    const bool picker = c.key == Qt::Key_F5;
    SCOPED_TRACE(::testing::Message() << "type " << int(c.bill.type) << " reopened " << c.bill.reopened << " "
                                      << (picker ? "F5 picker" : c.key == Qt::Key_S ? "Ctrl+S" : "Ctrl+N"));
    vcl::ScopedMessageAnswers answers;
    // The bill the picker offers: one of the type held by 李四 today (within the picker's
    // dates) with one of ABC.
    QString held;
    if (picker) {
      held = NewBill(c.bill.type);
      Line(held, c.bill.type, stock_, 1, 35);
      HeadInput h = Head(held, "李四", false);
      h.xsrq = QDate::currentDate().toString("yyyy-MM-dd");
      ASSERT_TRUE(HoldBill(conn(), held, h, actor_));
      pick = held;
    }
    TForm_xs_xsd& f = Open(c.bill.type);
    const QString code = f.car_code->text();
    TypeCustomer("王五");
    AddByCode("ABC", "2");
    ASSERT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    ASSERT_TRUE(CompleteElsewhere(code, c.bill, Head(code, "张三汽修", c.bill.type == BillType::Sale)));
    const double left = Qty(stock_);
    const Decimal charged = Money("select C_xsje from Sales where car_code = :c", code);
    ASSERT_EQ(charged, Decimal::ParseOr0("70"));
    const QString lineState = Text("select car_bs from SalesList where car_code = :c", code);

    answers.Clear();
    answers.Push(vcl::MsgResult::Yes);  // the picker's question, or the hold question were it asked
    if (picker) {
      ASSERT_TRUE(f.SB_jd->isEnabled());
      Press(Qt::Key_F5);
      EXPECT_EQ(answers.Texts(), (QStringList{"您确定要编辑此单据吗？", kCloseLeftElsewhereMessage.arg(code)}));
    } else {
      QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, c.key, Qt::ControlModifier);
      EXPECT_EQ(answers.Texts(), QStringList{kCloseLeftElsewhereMessage.arg(code)});
    }
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), c.bill.reopened ? "3" : "2");
    EXPECT_EQ(Text("select khmc from Sales where car_code = :c", code), "张三汽修");
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    EXPECT_EQ(Text("select car_bs from SalesList where car_code = :c", code), lineState);
    if (c.bill.type == BillType::Sale) {
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 1);
    }
    EXPECT_EQ(Money("select C_xsje from Sales where car_code = :c", code), charged);
    EXPECT_EQ(Money("select sum(xsje) from SalesList where car_code = :c", code), charged);
    EXPECT_DOUBLE_EQ(Qty(stock_), left);
    if (picker) {
      EXPECT_EQ(f.car_code->text(), held) << "the window shows the bill picked";
      EXPECT_EQ(f.SB_jd->text(), "取消[F5]");
      EXPECT_EQ(f.khmc->text(), "李四");
      EXPECT_EQ(f.Query_xs.RecordCount(), 1);
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", held), "1");
    } else {
      EXPECT_NE(f.car_code->text(), code) << "the window goes on to a new bill";
      EXPECT_EQ(f.Query_xs.RecordCount(), 0);
    }
    form_.reset();
  }

  // A held quote still open: Ctrl+S and Ctrl+N ask; Yes holds the part added since the hold,
  // No drops it; both go on to a new bill.
  for (const Qt::Key key : {Qt::Key_S, Qt::Key_N}) {
    for (const vcl::MsgResult answer : {vcl::MsgResult::Yes, vcl::MsgResult::No}) {
      SCOPED_TRACE(::testing::Message() << "Ctrl+" << (key == Qt::Key_S ? "S" : "N") << " answered "
                                        << (answer == vcl::MsgResult::Yes ? "Yes" : "No"));
      vcl::ScopedMessageAnswers answers;
      TForm_xs_xsd& f = OpenHeldWithAPartAdded(BillType::Quote);
      const QString code = f.car_code->text();
      answers.Clear();
      answers.Push(answer);
      QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, key, Qt::ControlModifier);
      ASSERT_FALSE(answers.Texts().isEmpty());
      EXPECT_EQ(answers.Texts().first(), "当前单据尚未保存，是否暂存该单据？");
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "1");
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code),
                answer == vcl::MsgResult::Yes ? 2 : 1);
      EXPECT_NE(f.car_code->text(), code);
      form_.reset();
    }
  }

  // A new quote still open, left for an old bill picked with F5: held short without a
  // question (its customer, its line as it was), and the bill picked shown.
  {
    vcl::ScopedMessageAnswers answers;
    const QString held = NewBill(BillType::Quote);
    Line(held, BillType::Quote, stock_, 1, 35);
    HeadInput h = Head(held, "李四", false);
    h.xsrq = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_TRUE(HoldBill(conn(), held, h, actor_));
    pick = held;
    TForm_xs_xsd& f = Open(BillType::Quote);
    const QString code = f.car_code->text();
    TypeCustomer("王五");
    AddByCode("ABC", "2");
    answers.Clear();
    answers.Push(vcl::MsgResult::Yes);
    Press(Qt::Key_F5);
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要编辑此单据吗？"});
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "1");
    EXPECT_EQ(Text("select khmc from Sales where car_code = :c", code), "王五");
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '0'", code), 1);
    EXPECT_EQ(f.car_code->text(), held);
    EXPECT_EQ(f.Query_xs.RecordCount(), 1);
    form_.reset();
  }
}

// A held quote or order that this window added a part to, completed with it on another
// workstation (its lines stay in state "0"), or opened again there: a part added or deleted
// in this window now is refused and said and writes nothing, and closing the window with Esc
// asks nothing (there is nothing left for it to hold or drop), says once that the bill went
// elsewhere, and leaves every line of the bill and the amounts it was completed at. A held
// bill still open keeps its question.
TEST_P(ClerkTest, AQuoteOrOrderCompletedElsewhereKeepsItsLinesWhenTheStaleWindowAddsAndCloses) {
  const LeftElsewhere cases[] = {{BillType::Quote, false}, {BillType::Order, false}, {BillType::Order, true}};
  for (const LeftElsewhere& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " reopened " << c.reopened);
    vcl::ScopedMessageAnswers answers;
    TForm_xs_xsd& f = OpenHeldWithAPartAdded(c.type);
    const QString code = f.car_code->text();
    ASSERT_EQ(f.Query_xs.RecordCount(), 2);
    ASSERT_TRUE(CompleteElsewhere(code, c, Head(code, "张三汽修", false)));
    const Decimal charged = Money("select C_xsje from Sales where car_code = :c", code);
    ASSERT_EQ(charged, Decimal::ParseOr0("160"));

    answers.Clear();
    AddByCode("ABC", "1");
    EXPECT_EQ(answers.Texts(), QStringList{kAddRefusedElsewhereMessage.arg(code)});
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
    EXPECT_EQ(f.Query_xs.RecordCount(), 2) << "the window shows the bill as it stands";

    // F3 on a line of it, confirmed: refused alike.
    answers.Clear();
    answers.Push(vcl::MsgResult::Yes);
    f.GridEh_xs->setFocus();
    ClickLine(1);
    Press(Qt::Key_F3);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要删除此配件吗？", kLineCompletedElsewhereMessage}));
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);

    answers.Clear();
    Press(Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(answers.Texts(), QStringList{kCloseLeftElsewhereMessage.arg(code)});
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), c.reopened ? "3" : "2");
    EXPECT_EQ(Text("select khmc from Sales where car_code = :c", code), "张三汽修");
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
    EXPECT_EQ(Money("select C_xsje from Sales where car_code = :c", code), charged);
    EXPECT_EQ(Money("select sum(xsje) from SalesList where car_code = :c", code), charged);
    form_.reset();
  }

  // Held and still open: Esc asks; Cancel keeps the window and its lines, No drops the part
  // added since the hold.
  vcl::ScopedMessageAnswers answers({vcl::MsgResult::Cancel, vcl::MsgResult::No});
  TForm_xs_xsd& f = OpenHeldWithAPartAdded(BillType::Quote);
  const QString code = f.car_code->text();
  answers.Clear();
  Press(Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("当前单据尚未保存，是否暂存该单据？"));
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
  answers.Clear();
  Press(Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("当前单据尚未保存，是否暂存该单据？"));
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "1");
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
}

// F3 or F2 on a line whose bill another workstation completed meanwhile: refused and said,
// the line and its stock stay.
TEST_P(ClerkTest, DeletingOrChangingALineCompletedElsewhereSaysSoAndKeepsIt) {
  TForm_xs_xsd& f = Open(BillType::Sale);
  const QString code = f.car_code->text();
  TypeCustomer("王五");
  AddByCode("ABC", "2");
  ASSERT_TRUE(Complete(code, BillType::Sale, Head(code, "张三汽修", true)).refused.isEmpty());
  const double left = Qty(stock_);

  vcl::ScopedMessageAnswers answers({vcl::MsgResult::Yes});
  f.GridEh_xs->setFocus();
  Press(Qt::Key_F3);
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要删除此配件吗？", kLineCompletedElsewhereMessage}));
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 1);
  EXPECT_DOUBLE_EQ(Qty(stock_), left);

  // F2 and a new quantity in the line dialog: refused alike, the quantity stays.
  answers.Clear();
  quantities_ << "5";
  f.GridEh_xs->setFocus();
  Press(Qt::Key_F2);
  EXPECT_EQ(answers.Texts(), QStringList{kLineCompletedElsewhereMessage});
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and xssl = 2", code), 1);
  EXPECT_DOUBLE_EQ(Qty(stock_), left);
}

// F2 on a line another workstation deleted (or whose bill it voided) meanwhile: the new
// quantity is not saved anywhere, and the clerk is told so rather than seeing the line
// quietly vanish.
TEST_P(ClerkTest, ChangingALineDeletedElsewhereSaysItWasNotSaved) {
  for (const bool voided : {false, true}) {
    SCOPED_TRACE(voided ? "voided" : "deleted");
    TForm_xs_xsd& f = Open(BillType::Sale);
    const QString code = f.car_code->text();
    TypeCustomer("王五");
    AddByCode("ABC", "2");
    const qlonglong line = conn().Scalar("select id from SalesList where car_code = :c", {{"c", code}}).toLongLong();
    if (voided) VoidBill(conn(), code, actor_);
    else ASSERT_TRUE(DeleteLine(conn(), line, BillType::Sale, false));

    vcl::ScopedMessageAnswers answers;
    quantities_ << "5";
    ClickLine(0);
    Press(Qt::Key_F2);
    EXPECT_EQ(answers.Texts(), QStringList{kLineDeletedElsewhereMessage});
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
    EXPECT_EQ(f.Query_xs.RecordCount(), 0) << "the window shows the bill as it now stands";
    EXPECT_DOUBLE_EQ(Qty(stock_), 10);
    form_.reset();
  }
}

// Enter on a part the stock list shows but another workstation has deleted from stock since:
// the clerk is told nothing was saved, no line is written, and the list is read again, so
// the part is no longer offered. A part still there is added as before.
TEST_P(ClerkTest, AddingAPartDeletedFromStockElsewhereSaysItWasNotSaved) {
  for (const BillType type : {BillType::Sale, BillType::Quote}) {
    SCOPED_TRACE(int(type));
    TForm_xs_xsd& f = Open(type);
    const QString code = f.car_code->text();
    TypeCustomer("王五");
    const qlonglong gone = AddStock({"DEL-300", "空气滤芯"}, 5, 20, 35);
    f.pjbm->setFocus();
    TypeText(f.pjbm, "DEL");
    QTest::keyClick(f.pjbm, Qt::Key_Down);
    ASSERT_EQ(f.Query_kc.RecordCount(), 1);
    conn().Exec("delete from Stock where id = :id", {{"id", gone}});  // on another workstation

    vcl::ScopedMessageAnswers answers;
    quantities_ << "2";
    QTest::keyClick(f.GridEh_kc, Qt::Key_Return);
    EXPECT_EQ(answers.Texts(), QStringList{kStockDeletedElsewhereMessage});
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
    EXPECT_EQ(f.Query_xs.RecordCount(), 0);
    EXPECT_EQ(f.Query_kc.RecordCount(), 0) << "the stock list is read again";

    answers.Clear();
    AddByCode("ABC", "2");
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and pjbm = 'ABC-100'", code), 1);
    form_.reset();
  }
}

// F1 on a bill whose lines another workstation added to, changed or deleted since this
// window added them up: nothing is taken from stock or recorded, the window shows the lines
// and amounts as they stand, and F1 again completes the bill at those amounts.
TEST_P(ClerkTest, ABillWhoseLinesChangedElsewhereIsCompletedOnlyAtTheAmountsItNowHas) {
  const qlonglong pads = conn().Scalar("select id from Stock where pjbm = 'XYZ-200'").toLongLong();
  enum class Elsewhere { Added, Changed, Deleted };
  struct Case {
    Elsewhere change;
    double payable, abcLeft, padsLeft;
  };
  const Case cases[] = {{Elsewhere::Added, 375, 7, 1}, {Elsewhere::Changed, 265, 5, 3}, {Elsewhere::Deleted, 105, 7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.change));
    conn().Exec("update Stock set rksl = case when id = :a then 10 else 4 end", {{"a", stock_}});
    vcl::ScopedMessageAnswers answers;
    TForm_xs_xsd& f = Open(BillType::Sale);
    const QString code = f.car_code->text();
    TypeCustomer("张三汽修");
    AddByCode("ABC", "3");
    AddByCode("XYZ", "1");
    ASSERT_EQ(f.Query_xs.RecordCount(), 2);
    ASSERT_DOUBLE_EQ(f.C_sfje->text().toDouble(), 195);
    const qlonglong abcLine =
        conn().Scalar("select id from SalesList where car_code = :c and pjbm = 'ABC-100'", {{"c", code}}).toLongLong();
    const qlonglong padsLine =
        conn().Scalar("select id from SalesList where car_code = :c and pjbm = 'XYZ-200'", {{"c", code}}).toLongLong();
    switch (c.change) {
      case Elsewhere::Added: AddLine(conn(), code, BillType::Sale, pads, Input(2, 90), 0, false, actor_); break;
      case Elsewhere::Changed: ASSERT_TRUE(EditLine(conn(), abcLine, BillType::Sale, Input(5, 35), false, actor_)); break;
      case Elsewhere::Deleted: ASSERT_TRUE(DeleteLine(conn(), padsLine, BillType::Sale, false)); break;
    }

    Settle(Qt::Key_F3);
    EXPECT_TRUE(answers.Texts().contains(kLinesChangedElsewhereMessage.arg(code)))
        << answers.Texts().join("|").toStdString();
    EXPECT_NE(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_DOUBLE_EQ(Qty(stock_), 10);
    EXPECT_DOUBLE_EQ(Qty(pads), 4);
    EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
    EXPECT_EQ(f.car_code->text(), code);
    EXPECT_DOUBLE_EQ(f.C_sfje->text().toDouble(), c.payable);  // the lines as they stand

    Settle(Qt::Key_F3);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_DOUBLE_EQ(Num("select C_xsje from Sales where car_code = :c", code), c.payable);
    EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", code), c.payable);
    EXPECT_DOUBLE_EQ(Qty(stock_), c.abcLeft);
    EXPECT_DOUBLE_EQ(Qty(pads), c.padsLeft);
    form_.reset();
  }
}

// A move typed into the window, then changed on another workstation: the window still
// shows the old quantity. F2 on the arriving half with a new quantity, or F3 on the leaving
// half, changes or deletes the move as a whole, and saving moves what left one warehouse
// into the other.
TEST_P(ClerkTest, AMoveChangedOrDeletedFromAStaleWindowStaysWhole) {
  const qlonglong second = SecondWarehouse();
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "deleted" : "changed");
    conn().Exec("update Stock set rksl = case when id = :a then 10 else 0 end where pjbm = 'ABC-100'", {{"a", stock_}});
    vcl::ScopedMessageAnswers answers({vcl::MsgResult::Yes});
    const qlonglong leaving = OpenMoveOfThree();
    ASSERT_NE(leaving, 0) << answers.Texts().join("|").toStdString();
    TForm_xs_xsd& f = *form_;
    const QString code = f.car_code->text();
    ASSERT_EQ(Text("select ck from SalesList where id = :c", leaving + 1), "二号库");
    ASSERT_TRUE(EditLine(conn(), leaving, BillType::Move, Input(4, 0), false, actor_));  // another workstation

    if (remove) {
      ClickLine(0);
      Press(Qt::Key_F3);
      EXPECT_EQ(f.Query_xs.RecordCount(), 0);
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
    } else {
      ClickLine(1);
      quantities_ << "-6";
      Press(Qt::Key_F2);
      EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", leaving), 6);
      EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", leaving + 1), -6);
      Settle(Qt::Key_F3);
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    }
    EXPECT_DOUBLE_EQ(Qty(stock_), remove ? 10 : 4);
    EXPECT_DOUBLE_EQ(Qty(second), remove ? 0 : 6);
    form_.reset();
  }
}

// F1 on a move whose lines another workstation changed since this window read them: a
// move has no amounts to differ, yet nothing moves, the clerk is told in a move's words
// (its quantities and warehouses, not amounts), the window shows the
// lines as they stand, and F1 again moves what they now say.
TEST_P(ClerkTest, AMoveWhoseLinesChangedElsewhereIsSavedOnlyAsItNowStands) {
  const qlonglong second = SecondWarehouse();
  const qlonglong pads = conn().Scalar("select id from Stock where pjbm = 'XYZ-200'").toLongLong();
  enum class Elsewhere { Changed, Added, Deleted };
  struct Case {
    Elsewhere change;
    int linesAfter;
    double abcLeft, padsLeft;
  };
  const Case cases[] = {{Elsewhere::Changed, 2, 5, 4}, {Elsewhere::Added, 4, 7, 3}, {Elsewhere::Deleted, 0, 10, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.change));
    conn().Exec("update Stock set rksl = case when id = :a then 10 when id = :p then 4 else 0 end",
                {{"a", stock_}, {"p", pads}});
    vcl::ScopedMessageAnswers answers({vcl::MsgResult::Yes});
    const qlonglong leaving = OpenMoveOfThree();
    ASSERT_NE(leaving, 0) << answers.Texts().join("|").toStdString();
    TForm_xs_xsd& f = *form_;
    const QString code = f.car_code->text();
    switch (c.change) {  // on another workstation
      case Elsewhere::Changed: ASSERT_TRUE(EditLine(conn(), leaving, BillType::Move, Input(5, 0), false, actor_)); break;
      case Elsewhere::Added: AddLine(conn(), code, BillType::Move, pads, Input(1, 0, "二号库"), 0, false, actor_); break;
      case Elsewhere::Deleted: ASSERT_TRUE(DeleteLine(conn(), leaving, BillType::Move, false)); break;
    }

    answers.Clear();
    Settle(Qt::Key_F3);
    EXPECT_EQ(answers.Texts(), QStringList{kMoveLinesChangedElsewhereMessage.arg(code)});
    EXPECT_NE(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_DOUBLE_EQ(Qty(stock_), 10);
    EXPECT_DOUBLE_EQ(Qty(second), 0);
    EXPECT_DOUBLE_EQ(Qty(pads), 4);
    EXPECT_EQ(f.car_code->text(), code);
    EXPECT_EQ(f.Query_xs.RecordCount(), c.linesAfter) << "the window shows the lines as they stand";
    if (c.change == Elsewhere::Changed) {
      EXPECT_DOUBLE_EQ(Decimal::FromVariant(f.Query_xs.Value(0, f.Query_xs.FieldIndex("xssl"))).ToDouble(), 5);
    }

    answers.Clear();
    Settle(Qt::Key_F3);
    if (c.linesAfter == 0) {
      EXPECT_EQ(answers.Texts(), QStringList{kNoLinesMessage});
    } else {
      EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    }
    EXPECT_DOUBLE_EQ(Qty(stock_), c.abcLeft);
    EXPECT_DOUBLE_EQ(Qty(second), 10 - c.abcLeft);
    EXPECT_DOUBLE_EQ(Qty(pads), c.padsLeft);
    form_.reset();
  }
}

TEST_P(ClerkTest, SpaceShowsTheCostColumnBehindItsPassword) {
  vcl::ScopedMessageAnswers answers;
  MutableParams().cs_cbjbs = "1";
  MutableParams().cs_cbjmm = "8888";
  QStringList typed = {"1234", "8888"};
  SetPasswordPrompt([&typed](const QString&, const QString& prompt, QString& value) {
    EXPECT_EQ(prompt, "请输入查看成本价密码：");
    value = typed.takeFirst();
    return true;
  });
  TForm_xs_xsd& f = Open(BillType::Sale);
  AddByCode("ABC", "1");
  auto shown = [&f] { return f.GridEh_kc->Column(f.GridEh_kc->FindColumn("jhdj")).visible; };
  EXPECT_FALSE(shown());
  QTest::keyClick(f.GridEh_kc, Qt::Key_Space);
  EXPECT_TRUE(answers.Texts().contains("密码不正确，请重新输入！"));
  EXPECT_FALSE(shown());
  QTest::keyClick(f.GridEh_kc, Qt::Key_Space);
  EXPECT_TRUE(shown());
  QTest::keyClick(f.GridEh_kc, Qt::Key_Space);
  EXPECT_FALSE(shown());
  // A password kept hashed in the setting is checked against its hash.
  MutableParams().cs_cbjmm = HashPassword("8888");
  typed = {"8888"};
  QTest::keyClick(f.GridEh_kc, Qt::Key_Space);
  EXPECT_TRUE(shown());
  SetPasswordPrompt({});
}

// The search kinds (编码/名称/车型/通用车型) were passed by on Tab, even the checked one: the
// group's one Tab stop stayed on the kind the window first focused, and Left and Up left the
// group. Now Tab stops at the chosen kind, the arrow keys move the choice round the group
// (stored as the default input), and Tab goes on to that kind's box, which searches by it.
TEST_P(ClerkTest, TabReachesTheChosenSearchKindAndTheArrowKeysChooseAnother) {
  TForm_xs_xsd& f = Open(BillType::Sale);
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  const auto stored = [this] {
    return Text("select jdmr_bmmc from ParameterPrice where id = (select max(id) from ParameterPrice)");
  };
  // From the last control of the window round to the first kind, the chosen one.
  f.GN_bc->setFocus();
  Press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), f.R_pjbm);
  const struct {
    Qt::Key key;
    QRadioButton* chosen;
    QString value;
  } walk[] = {{Qt::Key_Right, f.R_pjmc, "PJMC"}, {Qt::Key_Down, f.R_cx, "CX"},     {Qt::Key_Right, f.R_tycx, "TYCX"},
              {Qt::Key_Down, f.R_pjbm, "PJBM"},  {Qt::Key_Left, f.R_tycx, "TYCX"}, {Qt::Key_Up, f.R_cx, "CX"},
              {Qt::Key_Up, f.R_pjmc, "PJMC"}};
  for (const auto& step : walk) {
    Press(step.key);
    SCOPED_TRACE(step.value.toStdString());
    EXPECT_EQ(QApplication::focusWidget(), step.chosen);
    EXPECT_TRUE(step.chosen->isChecked());
    EXPECT_EQ(stored(), step.value);
  }
  // The chosen kind is the group's one stop, both ways: the other kinds are passed by.
  const std::pair<Qt::Key, QWidget*> tabs[] = {
      {Qt::Key_Backtab, f.pjbm}, {Qt::Key_Backtab, f.GN_bc}, {Qt::Key_Tab, f.pjbm}, {Qt::Key_Tab, f.R_pjmc},
      {Qt::Key_Tab, f.pjmc},     {Qt::Key_Tab, f.cx},        {Qt::Key_Tab, f.tycx}};
  for (const auto& [key, next] : tabs) {
    Press(key);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  // By keys from a search box to a kind and on to its box: what is typed there finds the part
  // by that kind (a name, then a code), and Down and Enter add it.
  const struct {
    QWidget* from;
    std::vector<std::pair<Qt::Key, QWidget*>> keys;
    QLineEdit* box;
    QString typed, found;
  } searches[] = {{f.pjbm, {{Qt::Key_Tab, f.R_pjmc}, {Qt::Key_Tab, f.pjmc}}, f.pjmc, "刹车", "XYZ-200"},
                  {f.pjmc,
                   {{Qt::Key_Backtab, f.R_pjmc}, {Qt::Key_Left, f.R_pjbm}, {Qt::Key_Tab, f.pjbm}},
                   f.pjbm,
                   "abc",
                   "ABC-100"}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.found.toStdString());
    search.from->setFocus();
    for (const auto& [key, next] : search.keys) {
      Press(key);
      ASSERT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    TypeText(search.box, search.typed);
    ASSERT_EQ(f.Query_kc.RecordCount(), 1);
    EXPECT_EQ(f.Query_kc.FieldByName("pjbm").AsString(), search.found);
    quantities_ << "1";
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
  }
  const QString code = f.car_code->text();
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
  EXPECT_EQ(
      Count("select count(distinct pjbm) from SalesList where car_code = :c and pjbm in ('XYZ-200', 'ABC-100')", code),
      2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ClerkTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
