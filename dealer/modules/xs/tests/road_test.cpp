// The road of one sale through the whole program: log in, open a sales bill from the
// main menu, look parts up, add lines, settle with F1 and print, then void.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/testing/app_fixture.h"
#include "dealer/form_registry.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/print.h"

namespace dealer::xs {
namespace {

class RoadTest : public dealer::testing::DeskTest {
 protected:
  void TearDown() override {
    SetSalesFormRunner({});
    SetLineDialogRunner({});
    SetInfoRunner({});
    SetPrintTarget({});
    UnregisterForm("TForm_xs_xsd");
    UnregisterForm("TForm_xs_lscx_mx");
    DeskTest::TearDown();
  }
  double Num(const QString& sql, const QString& code) {
    return Data().Conn.Scalar(sql, {{"c", code}}).toDouble();
  }
};

void Type(QWidget* w, const QString& text) {
  w->setFocus();
  for (const QChar c : text) {
    if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

TEST_P(RoadTest, OneSaleFromTheMenuToPaperAndBack) {
  vcl::ScopedMessageAnswers answers;
  RegisterForms();
  {
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    SeedDemo(c);
    // The demo has suppliers to receive from, found by their initials.
    EXPECT_EQ(c.Scalar("select count(*) from Supplier").toInt(), 3);
    EXPECT_EQ(c.Scalar("select khmc from Supplier where khmc_jm = 'GZZCQPYXGS'").toString(), "广州众诚汽配有限公司");
  }
  QTemporaryDir out;
  const QString pdf = out.filePath("XS.pdf"), receipt = out.filePath("receipt.prn");
  SetPrintTarget([pdf] { return pdf; });
  SetLineDialogRunner([](TForm_xs_xsd_line& d) {
    d.show();
    d.xssl->setFocus();
    d.xssl->selectAll();
    QTest::keyClick(d.xssl, Qt::Key_2);
    QTest::keyClick(d.xssl, Qt::Key_F1);
    d.close();
  });
  SetInfoRunner([](TForm_xs_xsd_info& info) {
    info.show();
    QTest::keyClick(info.focusWidget(), Qt::Key_F1);  // 出库打印
    info.close();
  });

  QString settled, voided;
  double stockBefore = 0;
  TForm_win_user login(settings_);
  login.runMainWindow = [&](TForm_windows& w) {
    w.show();
    // "print.ini" names the receipt file.
    MutableParams().PosPrinterPort = receipt;
    SetSalesFormRunner([&](TForm_xs_xsd& f) {
      f.show();
      EXPECT_EQ(f.windowTitle(), "销售单");
      // The demo's car models are offered on the bill.
      for (const char* model : {"凯美瑞", "雅阁", "轩逸"}) EXPECT_GE(f.cx->findText(QString::fromUtf8(model)), 0) << model;
      settled = f.car_code->text();
      stockBefore = Data().Conn.Scalar("select rksl from Stock where pjbm = 'JL-1012' and ck = '总仓库'").toDouble();
      Type(f.khmc, "新客户甲");
      // By initials in the name box, then by code.
      Type(f.pjmc, "JYLQQ");
      QTest::keyClick(f.pjmc, Qt::Key_Down);
      EXPECT_EQ(f.Query_kc.RecordCount(), 2);  // the filter in both warehouses
      QTest::keyClick(f.GridEh_kc, Qt::Key_Return);
      f.pjmc->clear();
      Type(f.pjbm, "SC-0533");
      QTest::keyClick(f.pjbm, Qt::Key_Down);
      QTest::keyClick(f.GridEh_kc, Qt::Key_Return);
      EXPECT_EQ(f.Query_xs.RecordCount(), 2);
      const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
      if (!shots.isEmpty()) f.grab().save(QDir(shots).filePath("sales_bill_window.png"));
      QTest::keyClick(f.focusWidget(), Qt::Key_F1);
      EXPECT_NE(f.car_code->text(), settled);
      // A second bill, voided from the window before it is settled.
      voided = f.car_code->text();
      Type(f.pjbm, "HHS");
      QTest::keyClick(f.pjbm, Qt::Key_Down);
      QTest::keyClick(f.GridEh_kc, Qt::Key_Return);
      QTest::keyClick(f.focusWidget(), Qt::Key_F4);
      f.close();
    });
    ASSERT_TRUE(w.Entry("N3_1")->isEnabled());
    w.RunEntry("N3_1");
    w.hide();
  };
  login.show();
  login.soft_user->setEditText("admin");
  login.soft_pwd->setText("secret");
  login.Btn_dlClick();
  ASSERT_TRUE(login.LoggedIn());
  ASSERT_FALSE(settled.isEmpty());

  // Stock fell, the payment and the new buyer are filed.
  vcl::Connection& c = Data().Conn;
  EXPECT_EQ(c.Scalar("select car_bs from Sales where car_code = :c", {{"c", settled}}).toString(), "2");
  EXPECT_DOUBLE_EQ(c.Scalar("select rksl from Stock where pjbm = 'JL-1012' and ck = '总仓库'").toDouble(),
                   stockBefore - 2);
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", settled), 2 * 35 + 2 * 220);
  EXPECT_EQ(c.Scalar("select count(*) from Customer where khmc = '新客户甲'").toInt(), 1);
  // On paper: the PDF and the receipt printer's feeds.
  QFile p(pdf);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  EXPECT_TRUE(p.read(4) == "%PDF");
  QFile r(receipt);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_TRUE(r.readAll().startsWith("\x1b\x40\r\n\x1b\x6a\x32"));
  const QString keep = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!keep.isEmpty()) QFile::copy(pdf, QDir(keep).filePath("sales_bill_" + vcl::EngineName(GetParam()) + ".pdf"));
  // The held second bill was voided into the log; then the settled one is voided too.
  EXPECT_EQ(c.Scalar("select count(*) from Sales where car_code = :c", {{"c", voided}}).toInt(), 0);
  EXPECT_EQ(c.Scalar("select count(*) from Sales_Log where car_code = :c", {{"c", voided}}).toInt(), 1);
  VoidBill(c, settled, Actor::Current());
  EXPECT_DOUBLE_EQ(c.Scalar("select rksl from Stock where pjbm = 'JL-1012' and ck = '总仓库'").toDouble(), stockBefore);
  EXPECT_EQ(c.Scalar("select count(*) from Sale_M_History where car_code = :c", {{"c", settled}}).toInt(), 0);
  EXPECT_TRUE(answers.Texts().contains("您确定要作废此单据吗？")) << answers.Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
