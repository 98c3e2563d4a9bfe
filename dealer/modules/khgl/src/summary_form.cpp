// The members' counted-card and stored-value summary windows.
#include "dealer/khgl/summary_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/rights.h"
#include "report/grid_print.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

// Builds either window from the one flag, which is also kept in storedValue_ for Search. Only the
// counted-card window gets the item box xmmc and its button B_3, so code shared by both windows
// has to test those two pointers before using them.
SummaryForm::SummaryForm(bool storedValue, QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), storedValue_(storedValue) {
  // The name is more than a label: the pickers opened from here receive it as their callerTag, so
  // the two windows need different names.
  setObjectName(storedValue ? "Form_khgl_khda_cz_kccx" : "Form_khgl_khda_fw_kccx");
  setWindowTitle(storedValue ? "会员充值汇总" : "会员次数卡汇总");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QHBoxLayout;
  auto box = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    crit->addWidget(new QLabel(label, this));
    crit->addWidget(e);
    return e;
  };
  K_xm = box("K_xm", "车牌号码");
  B_1 = vcl::NewButton(this, "B_1", "...", crit);
  K_kbh = box("K_kbh", "会员卡号");
  B_2 = vcl::NewButton(this, "B_2", "...", crit);
  for (QPushButton* b : {B_1, B_2}) b->setToolTip("快捷键：Ins");
  if (!storedValue) {
    xmmc = box("xmmc", "服务项目");
    B_3 = vcl::NewButton(this, "B_3", "...", crit);
  }
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  crit->addWidget(R_mh);
  crit->addWidget(R_jq);
  crit->addWidget(new QLabel(storedValue ? "剩余金额:" : "剩余次数:", this));
  R_2 = new QRadioButton(">0", this);
  R_2->setObjectName("R_2");
  R_3 = new QRadioButton("=0", this);
  R_3->setObjectName("R_3");
  R_1 = new QRadioButton("全部", this);
  R_1->setObjectName("R_1");
  // Radio buttons under one parent exclude each other by default. The group keeps these three
  // apart from the fuzzy and exact buttons, so that one of each set can be checked.
  auto* balance = new QButtonGroup(this);
  for (QRadioButton* r : {R_2, R_3, R_1}) {
    balance->addButton(r);
    crit->addWidget(r);
    // The clicked signal comes from the user and not from setChecked, so choosing the default
    // below runs no query while the window is still being built.
    connect(r, &QRadioButton::clicked, this, &SummaryForm::Search);
  }
  R_2->setChecked(true);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询[Ins]", crit);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空[F4]", crit);
  Btn_print = vcl::NewButton(this, "Btn_print", "打印[F9]", crit);
  Btn_out = vcl::NewButton(this, "Btn_out", "导出[F10]", crit);
  crit->addStretch();
  lay->addLayout(crit);
  // Makes a column with a total in the footer: two decimals for money, none for counts.
  auto sum = [&](const char* f, const char* t) {
    vcl::GridColumn c = Col(f, t);
    c.displayFormat = storedValue ? "0.00" : "0";
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  // The field names must match the columns selected by the two SQL builders. Both return czcs,
  // zscs, zcs, yycs and sycs, so only the captions and the leading columns differ between the
  // windows.
  QVector<vcl::GridColumn> cols{vcl::RowNumberColumn(), Col("khmc", "车牌号码", 100), Col("kh", "会员卡号", 100)};
  if (storedValue)
    cols << sum("qccs", "期初金额") << sum("czcs", "充值金额") << sum("zscs", "赠送金额") << sum("zcs", "总金额")
         << sum("yycs", "使用金额") << sum("sycs", "剩余金额");
  else
    cols << Col("xmmcN", "服务项目", 180) << sum("czcs", "开卡次数") << sum("zscs", "赠送次数") << sum("zcs", "总次数")
         << sum("yycs", "使用次数") << sum("sycs", "剩余次数");
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  lay->addWidget(GridEh_khda);
  resize(1100, 600);

  connect(Btn_search, &QPushButton::clicked, this, &SummaryForm::Search);
  connect(Btn_qk, &QPushButton::clicked, this, &SummaryForm::Clear);
  connect(Btn_print, &QPushButton::clicked, this, &SummaryForm::Print);
  connect(Btn_out, &QPushButton::clicked, this, &SummaryForm::Export);
  connect(B_1, &QPushButton::clicked, this, &SummaryForm::PickMember);
  connect(B_2, &QPushButton::clicked, this, &SummaryForm::PickMember);
  if (B_3) {
    connect(B_3, &QPushButton::clicked, this, [this] {
      OpenForm({.formClass = "TForm_fw_fwxm_search", .callerTag = objectName(), .owner = this});
    });
    DisableUntilBuilt(B_3, "TForm_fw_fwxm_search");
  }
  AddShortcut(Qt::Key_Insert, Btn_search);
  AddShortcut(Qt::Key_F9, Btn_print);
  AddShortcut(Qt::Key_F10, Btn_out);
  SetBitBtnRight(Btn_print, nullptr, storedValue ? "qx2742" : "qx2732");
  SetBitBtnRight(Btn_out, nullptr, storedValue ? "qx2743" : "qx2733");
  K_xm->setFocus();
}

void SummaryForm::PickMember() {
  OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = objectName(), .owner = this});
}

// Tries this window's own keys first, then the common list keys, then the base form; the first one
// to return true ends the chain. Enter in the plate box has to be tested before ListWindowKey, so
// that it opens the member picker.
bool SummaryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  // F4 does more than the Btn_qk button: it also puts the cursor back into the plate box.
  if (e->key() == Qt::Key_F4) {
    Clear();
    K_xm->setFocus();
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && receiver == K_xm) {
    PickMember();
    return true;
  }
  return ListWindowKey(receiver, e, K_xm, GridEh_khda, GridEh_khda) || vcl::Form::KeyPreview(receiver, e);
}

// Collects the criteria afresh on each call, so the list follows what the window shows at that
// moment. It also runs on a click on a balance button, and the message about an empty result then
// appears as well.
void SummaryForm::Search() {
  SummaryCriteria c;
  c.plate = K_xm->text().trimmed();
  c.cardNo = K_kbh->text().trimmed();
  if (xmmc) c.item = xmmc->text().trimmed();
  c.exact = R_jq->isChecked();
  // With neither R_2 nor R_3 checked the choice is All, which adds no balance condition.
  c.balance = R_2->isChecked()   ? SummaryCriteria::Balance::Positive
              : R_3->isChecked() ? SummaryCriteria::Balance::Zero
                                 : SummaryCriteria::Balance::All;
  vcl::Params p;
  // The builder fills p while it composes the SQL, so Bind can only follow this call.
  Query_khda.SetSQL(storedValue_ ? StoredValueSummarySql(c, &p) : CountedCardSummarySql(c, &p));
  Query_khda.Bind(p);
  Query_khda.Open();
  if (Query_khda.IsEmpty()) vcl::MsgBox("没有找到相关信息！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
}

// Empties the texts and the member code but leaves the match mode, the balance choice and the rows
// in the grid; the list changes only with the next Search.
void SummaryForm::Clear() {
  for (QLineEdit* e : {K_xm, K_kbh, xmmc})
    if (e) e->clear();
  MemberCode.clear();
}

void SummaryForm::Print() {
  if (HasRows()) report::PreviewGrid(*GridEh_khda, windowTitle(), this);
}

void SummaryForm::Export() {
  if (HasRows()) ExportList(GridEh_khda, this);
}

void RegisterSummaryForms() {
  // The flag is captured by value, because the loop variable is gone by the time a window is
  // opened. The form lives on the lambda's stack and is destroyed once ShowModal returns.
  for (bool storedValue : {false, true})
    RegisterForm(storedValue ? "TForm_khgl_khda_cz_kccx" : "TForm_khgl_khda_fw_kccx", [storedValue](const OpenRequest& r) {
      SummaryForm f(storedValue, r.owner);
      f.ShowModal();
    });
}

}  // namespace dealer::khgl
