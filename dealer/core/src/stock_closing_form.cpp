/*
 * Shows the month-end stock closing dialog, where the user saves the opening and closing dates and
 * starts the closing itself. The constructor builds the controls, and FormShow must run before the
 * dialog is used, since it applies the rights and loads the dates. The buttons then call the
 * closing functions on the form's connection, and onSaved tells the opener that a stored date has
 * changed.
 */
#include "dealer/stock_closing_form.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/stock_closing.h"
#include "report/preview.h"

namespace dealer {

TForm_sjwh_kcymjc::TForm_sjwh_kcymjc(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_sjwh_kcymjc");
  setWindowTitle("库存月末结存");
  auto* g = new QGridLayout(this);
  cqjzrq = NewDateBox(this, "cqjzrq");
  kcjcrq = NewDateBox(this, "kcjcrq");
  scjcrq = new QLineEdit(this);
  scjcrq->setObjectName("scjcrq");
  // Display only, yet its text is what Btn_jcClick hands to CloseStock as the previous closing
  // date.
  scjcrq->setReadOnly(true);
  Btn_save0 = vcl::NewButton(this, "Btn_save0", "保存");
  Btn_save1 = vcl::NewButton(this, "Btn_save1", "保存");
  Btn_jc = vcl::NewButton(this, "Btn_jc", "库存月末结存");
  Btn_save0->setToolTip("快捷键:F4");
  Btn_save1->setToolTip("快捷键:F5");
  Btn_jc->setToolTip("快捷键:F1");
  g->addWidget(new QLabel("设置初期建帐日期:", this), 0, 0);
  g->addWidget(cqjzrq, 0, 1);
  g->addWidget(Btn_save0, 0, 2);
  g->addWidget(new QLabel("库存月末结存日期:", this), 1, 0);
  g->addWidget(kcjcrq, 1, 1);
  g->addWidget(Btn_save1, 1, 2);
  g->addWidget(new QLabel("上次结存日期:", this), 2, 0);
  g->addWidget(scjcrq, 2, 1);
  g->addWidget(Btn_jc, 3, 1, 1, 2);
  AddShortcut(Qt::Key_F4, Btn_save0);
  AddShortcut(Qt::Key_F5, Btn_save1);
  SetMainAction(Btn_jc);
  connect(Btn_save0, &QPushButton::clicked, this, [this] { Btn_save0Click(); });
  connect(Btn_save1, &QPushButton::clicked, this, [this] { Btn_save1Click(); });
  connect(Btn_jc, &QPushButton::clicked, this, [this] { Btn_jcClick(); });
}

void TForm_sjwh_kcymjc::FormShow() {
  // Both save buttons share one right; the closing has its own.
  SetBitBtnRight(Btn_save0, nullptr, "qx26");
  SetBitBtnRight(Btn_save1, nullptr, "qx26");
  SetBitBtnRight(Btn_jc, nullptr, "qx27");
  cqjzrq->setDate(QDate::fromString(Params().cs_cqjzrq, "yyyy-MM-dd"));
  kcjcrq->setDate(QDate::fromString(Params().cs_kcjcrq, "yyyy-MM-dd"));
  scjcrq->setText(closing::LastClosingDate(conn_));
}

void TForm_sjwh_kcymjc::Btn_save0Click() {
  closing::SaveOpeningDate(conn_, cqjzrq->date());
  // Called after the write, so a listener that reads the parameters again finds the new date; a
  // failed write that throws skips it.
  if (onSaved) onSaved();
}

void TForm_sjwh_kcymjc::Btn_save1Click() {
  closing::SaveClosingDate(conn_, kcjcrq->date());
  if (onSaved) onSaved();
}

// Returns true only when the stock was closed; an existing closing and a declined question both
// give false.
bool TForm_sjwh_kcymjc::Btn_jcClick() {
  // The date is taken from the box as it stands, whether or not Btn_save1 has stored it.
  const QDate date = kcjcrq->date();
  // The same test as the closing's own, asked before the question.
  if (conn_.Scalar("select id from Stock_bak where jcrq = :d limit 1", {{"d", date.toString("yyyy-MM-dd")}})
          .isValid()) {
    vcl::MsgBox("今日库存己经结存，不能再次结存！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this,
                Params().MsgTitle);
    return false;
  }
  if (vcl::MsgBox("您确定要库存月末结存吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this, Params().MsgTitle) !=
      vcl::MsgResult::Yes)
    return false;
  // Another workstation may have closed the same date while the question was open, so CloseStock's
  // own answer, found under its lock, still has to be checked.
  if (closing::CloseStock(conn_, date, scjcrq->text()) == closing::CloseResult::AlreadyClosed) {
    vcl::MsgBox("今日库存己经结存，不能再次结存！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this,
                Params().MsgTitle);
    return false;
  }
  QApplication::processEvents();
  vcl::MsgBox("库存月末结存成功！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, Params().MsgTitle);
  return true;
}

void RegisterStockClosingForm() {
  RegisterForm("TForm_sjwh_kcymjc", [](const OpenRequest& r) {
    TForm_sjwh_kcymjc form(Data().Conn, r.owner);
    // Set before the dialog runs, so that a date saved in it refreshes the main window, if there
    // is one.
    form.onSaved = [] {
      if (Form_windows) Form_windows->car_cs_fresh();
    };
    form.FormShow();
    report::ExecDialog(form);
  });
}

}  // namespace dealer
