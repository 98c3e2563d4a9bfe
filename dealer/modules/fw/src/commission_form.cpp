// The beauty commission report "美容提成统计" and its drill-down into the beauty queries.
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/fw/history_forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/list_tools.h"
#include "report/grid_print.h"

namespace dealer::fw {

// Runs a commission query for a handler name and a date range, lists the result with a count and a
// sum in the footer, and opens a detail window for the selected row. RegisterCommissionReport ties
// the form to a class name; each open request builds it, calls FormShow, which sets default
// criteria and searches at once, then shows it modally. Btn_cxClick turns the widgets into a
// CommissionFilter and loads Query_list. Printing, export and drill-down work on the rows of that
// last search, while the drill-down takes its dates from the date boxes as they stand.
CommissionReportForm::CommissionReportForm(QWidget* parent) : vcl::Form(parent), Query_list(Data().Conn) {
  setObjectName("Form_bb_tc");
  setWindowTitle("美容提成统计");
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lay->addLayout(top);
  ywy = new QComboBox(this);
  ywy->setObjectName("ywy");
  ywy->setEditable(true);
  ywy->setMinimumWidth(120);
  top->addWidget(new QLabel("经手人:", this));
  top->addWidget(ywy);
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  top->addWidget(R_mh);
  top->addWidget(R_jq);
  rq1 = forms::MakeDatePick(this, "rq1");
  rq2 = forms::MakeDatePick(this, "rq2");
  top->addWidget(new QLabel("统计日期:", this));
  top->addWidget(forms::DatePickBox(this, rq1));
  top->addWidget(new QLabel("至", this));
  top->addWidget(forms::DatePickBox(this, rq2));
  Btn_cx = AddBarButton(top, "Btn_cx", "查询(Ins)", QKeySequence(Qt::Key_Insert));
  Btn_qk = AddBarButton(top, "Btn_qk", "清空(F4)", QKeySequence(Qt::Key_F4));
  top->addStretch();

  vcl::GridColumn mc = forms::Col("mc", "经手人", 110);
  mc.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn tcje = forms::Col("tcje", "提成金额(服务项目)", 188);
  tcje.displayFormat = "0.00";
  tcje.footerKind = vcl::FooterKind::Sum;
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list, {mc, tcje});
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list, 1);
  SortByTitle(GridEh_list, "CA_Data_SalesMan", "order by id asc");

  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_mx = AddBarButton(bar, "Btn_mx", "查看明细");
  SB_dy = AddBarButton(bar, "SB_dy", "打印", QKeySequence(Qt::Key_F9));
  SB_dc = AddBarButton(bar, "SB_dc", "导出", QKeySequence(Qt::Key_F10));
  SB_tc = AddBarButton(bar, "SB_tc", "退出");
  bar->addStretch();
  resize(520, 560);

  connect(Btn_cx, &QPushButton::clicked, this, &CommissionReportForm::Btn_cxClick);
  connect(Btn_qk, &QPushButton::clicked, this, &CommissionReportForm::Btn_qkClick);
  connect(Btn_mx, &QPushButton::clicked, this, &CommissionReportForm::Btn_mxClick);
  connect(SB_dy, &QPushButton::clicked, this, [this] {
    if (HasRows()) report::PreviewGrid(*GridEh_list, windowTitle(), this);
  });
  connect(SB_dc, &QPushButton::clicked, this, [this] {
    if (HasRows()) forms::ExportList(GridEh_list, this);
  });
  connect(SB_tc, &QPushButton::clicked, this, &QDialog::reject);
  DisableUntilBuilt(Btn_mx, "TForm_xs_xsd_pos_bill_lscx_mx");
}

// The grid is a child widget, so the base class destroys it after the member Query_list is already
// gone. Detaching it here keeps the grid from holding a pointer to a destroyed query.
CommissionReportForm::~CommissionReportForm() { GridEh_list->SetQuery(nullptr); }

void CommissionReportForm::FormShow() {
  khgl::FillHandlerCombo(Data().Conn, ywy);
  ywy->setCurrentIndex(-1);
  ywy->setEditText(QString());
  // Both bounds are set and ticked before the search below, so the first list covers a single day:
  // opened on the 10th, it asks for the 10th to the 10th.
  for (forms::DatePick* d : {&rq1, &rq2}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(true);
  }
  Btn_cxClick();
}

void CommissionReportForm::Btn_cxClick() {
  CommissionFilter f;
  f.handler = ywy->currentText();
  f.exact = R_jq->isChecked();
  // An unticked date goes into the filter as an empty string, although its box still shows a date.
  f.dateFrom = rq1.Checked() ? rq1.Text() : QString();
  f.dateTo = rq2.Checked() ? rq2.Text() : QString();
  vcl::Params p;
  // CommissionSql fills p while it builds the text, so it has to run before Bind takes p.
  Query_list.SetSQL(CommissionSql(f, &p));
  Query_list.Bind(p).Open();
  GridEh_list->setFocus();
}

void CommissionReportForm::Btn_qkClick() {
  ywy->setCurrentIndex(-1);
  ywy->setEditText(QString());
  // The ticks keep their state and no search runs, so the old result stays listed until the next
  // query.
  for (forms::DatePick* d : {&rq1, &rq2}) d->date->setDate(QDate::currentDate());
}

void CommissionReportForm::Btn_mxClick() {
  if (!HasRows() || !Btn_mx->isEnabled()) return;
  // Without a current row, -1 becomes 0; with 5 records the index is held to 0 to 4. The HasRows
  // check must come first: with no records the upper bound would be -1, below the lower one, which
  // std::clamp does not allow. Column 0 of this row, mc, is passed on as gzr.
  const int row = std::clamp(GridEh_list->CurrentSourceRow(), 0, Query_list.RecordCount() - 1);
  // Both dates go over, whatever the ticks say; the query form keeps them and searches.
  OpenForm({.formClass = "TForm_xs_xsd_pos_bill_lscx_mx",
            .page = 0,
            .callerTag = "Form_bb_tc",
            .extra = {{"rq1", rq1.Text()}, {"rq2", rq2.Text()}, {"gzr", Query_list.Value(row, 0).toString()}},
            .owner = this});
}

bool CommissionReportForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (receiver == GridEh_list && forms::IsCtrlDelete(e)) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

void RegisterCommissionReport() {
  RegisterForm("TForm_bb_tc", [](const OpenRequest& r) {
    CommissionReportForm f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::fw
