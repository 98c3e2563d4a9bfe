// A seeded account set on each engine, opened as the data module's connection, with
// helpers that put stock rows, sales bills and lines in place for the sales tests.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include "dealer/cwgl/settlement.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/modules/testing/ledger_support.h"
#include "dealer/testing/typing.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/sales.h"
#include "dealer/xs/side_forms.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::xs::testing {

// Types text into a widget key by key; characters without a key of their own arrive as
// text, the way an input method delivers them.
inline void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

struct Part {
  QString pjbm, pjmc, ck = "总仓库", cx = "轿车", cd = "原厂";
};

class SalesTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().cs_qt_dh = "1";
    MutableParams().cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
    actor_ = {"admin", "2011-01-05 10:00:00", "20110105"};
  }
  void TearDown() override {
    other_.reset();
    ModuleTest::TearDown();
  }

  qlonglong AddStock(const Part& p, double qty, double cost, double retail = 0) {
    conn().Exec(
        "insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, hw, dw, rksl, rksl_tm, jhdj, lsdj, dbdj, pfdj) "
        "values (:a, :b, :jm, :c, :d, :e, 'A-01', '个', :q, :q, :j, :l, :l, :l)",
        {{"a", p.pjbm}, {"b", p.pjmc}, {"jm", GetPinyinInitials(p.pjmc)}, {"c", p.cx}, {"d", p.cd}, {"e", p.ck},
         {"q", qty}, {"j", cost}, {"l", retail}});
    return conn().LastInsertId();
  }
  QString NewBill(BillType type) { return NewBillCode(conn(), "Sales", PrefixOf(type)); }

  LineInput Input(double qty, double price, const QString& warehouse = "总仓库") {
    LineInput in;
    in.quantity = QString::number(qty);
    in.salePrice = in.billedPrice = QString::number(price);
    in.targetWarehouse = warehouse;
    in.dw = "个";
    return in;
  }
  qlonglong Line(const QString& code, BillType type, qlonglong stockId, double qty, double price,
                 const QString& warehouse = "总仓库", bool oldBill = false) {
    return AddLine(conn(), code, type, stockId, Input(qty, price, warehouse), 0, oldBill, actor_);
  }

  // The head as the form holds it after a refresh, paid now or on account.
  HeadInput Head(const QString& code, const QString& customer, bool paidNow, bool oldBill = false,
                 Decimal receivedBefore = 0) {
    HeadInput h;
    h.xsrq = "2011-01-05";
    h.khmc = customer;
    h.lxdh = "13800000000";
    h.jsfs = paidNow ? "现金" : "挂账";
    h.settleFlag = paidNow ? "1" : "0";
    h.zdr = "admin";
    h.amounts.Refresh(SumLines(conn(), code), oldBill, h.settleFlag, receivedBefore);
    h.linesRead = ReadLinesKey(conn(), code);
    return h;
  }
  CompletionResult Complete(const QString& code, BillType type, const HeadInput& h, bool oldBill = false) {
    return CompleteBill(conn(), code, type, oldBill, h, Params().cs_rkppbz, actor_);
  }

  // A sale of one `stock` part at `price`, completed on account for the customer `customer`.
  QString SaleOnAccount(qlonglong stock, double price, const QString& customer) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, stock, 1, price);
    EXPECT_TRUE(Complete(code, BillType::Sale, Head(code, customer, false)).refused.isEmpty());
    return code;
  }
  // What finance's receipt window hands over to settle `bills` of `customer`, owing `owed`,
  // with `paid` received.
  static cwgl::SettleInput Receipt(const QString& customer, const QStringList& bills, Decimal owed, Decimal paid) {
    return dealer::testing::SettlementInput(cwgl::Ledger::Sales, customer, bills, owed, paid, "2011-01-05", "admin");
  }

  double Num(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return conn().Scalar(sql, p).toDouble();
  }
  QString Text(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return conn().Scalar(sql, p).toString();
  }
  int Count(const QString& sql, const QVariant& v = {}) { return int(Num(sql, v)); }
  // An amount read exactly.
  Decimal Money(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return Decimal::FromVariant(conn().Scalar(sql, p));
  }
  double Qty(qlonglong stockId) { return Num("select rksl from Stock where id = :c", stockId); }

  // A bill a window took as new, completed since on a second workstation (its own
  // connection) and, with `reopened`, opened again there as an old bill.
  struct LeftElsewhere {
    BillType type;
    bool reopened;
  };
  // Completes the bill of `e.type` on the second workstation, at `head`; false when refused.
  bool CompleteElsewhere(const QString& code, const LeftElsewhere& e, const HeadInput& head) {
    if (!other_) {
      other_ = std::make_unique<vcl::Connection>();
      other_->Open(db_->Params());
    }
    if (!CompleteBill(*other_, code, e.type, false, head, Params().cs_rkppbz, actor_).refused.isEmpty()) return false;
    if (e.reopened) MarkReopened(*other_, code);
    return true;
  }

  Actor actor_;
  std::unique_ptr<vcl::Connection> other_;
};

// The sales bill's window with its side windows, driven by keys: one part ABC-100 in stock
// (`stock_`), the line dialog typing `quantity_` at 35 and the billed price `billedPrice_`
// then F1, a completion without printing, and each side window driven by the entry of
// `drive_` under its name.
class SalesWindowTest : public SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    MutableParams().cs_qt_ckmc = "总仓库";
    MutableParams().cs_jdmr_bmmc = "PJBM";
    stock_ = AddStock({"ABC-100", "机油滤清器"}, 10, 20, 35);
    RegisterSideForms();
    UseTheUsualLineDialog();
    SetInfoRunner([](TForm_xs_xsd_info& info) {  // complete without printing: F3
      info.show();
      QTest::keyClick(info.focusWidget(), Qt::Key_F3);
      info.close();
    });
    SetSideFormRunner([this](vcl::Form& f) {
      f.show();
      // Looking at a window as a clerk sees it: XS_SCREENSHOT_DIR collects a picture of each.
      if (qEnvironmentVariableIsSet("XS_SCREENSHOT_DIR"))
        f.grab().save(qEnvironmentVariable("XS_SCREENSHOT_DIR") + "/" + f.objectName() + ".png");
      auto it = drive_.find(f.objectName());
      ASSERT_NE(it, drive_.end()) << f.objectName().toStdString();
      it->second(f);
      f.close();
    });
  }
  void TearDown() override {
    SetLineDialogRunner({});
    SetInfoRunner({});
    SetSideFormRunner({});
    form_.reset();
    SalesTest::TearDown();
  }
  // The line dialog as the cases expect it: the quantity and prices typed into their boxes,
  // then F1.
  void UseTheUsualLineDialog() {
    SetLineDialogRunner([this](TForm_xs_xsd_line& d) {
      d.show();
      dealer::testing::TypeOver(d.xssl, quantity_);
      dealer::testing::TypeOver(d.xsdj, "35");
      dealer::testing::TypeOver(d.kddj, billedPrice_);
      QTest::keyClick(d.kddj, Qt::Key_F1);
      d.close();
    });
  }
  // A new bill of `type` in a shown window.
  TForm_xs_xsd& Open(BillType type) {
    form_ = std::make_unique<TForm_xs_xsd>();
    form_->BillPrefix = PrefixOf(type);
    form_->car_code->setText(NewBill(type));
    form_->FormShow();
    form_->show();
    if (qEnvironmentVariableIsSet("XS_SCREENSHOT_DIR"))
      form_->grab().save(qEnvironmentVariable("XS_SCREENSHOT_DIR") + "/Form_xs_xsd.png");
    return *form_;
  }
  // The urgent query window, once shown, lists the one urgent part (F1) and receives it
  // (F2): its receiving window opens.
  void ReceiveTheOneUrgentPart() {
    drive_["Form_xs_xsd_jj_cx"] = [](vcl::Form& form) {
      auto& q = static_cast<TForm_xs_xsd_jj_cx&>(form);
      Key(q.ghdw, Qt::Key_F1);
      ASSERT_EQ(q.Query_jj.RecordCount(), 1);
      Key(q.GridEh_jj, Qt::Key_F2);
    };
  }
  // A key pressed in `w`, which takes the focus first (keys go to the focused control).
  static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key(key), mods);
  }

  qlonglong stock_ = 0;
  QString quantity_;
  QString billedPrice_ = "36";
  std::unique_ptr<TForm_xs_xsd> form_;
  std::map<QString, std::function<void(vcl::Form&)>> drive_;
};

}  // namespace dealer::xs::testing
