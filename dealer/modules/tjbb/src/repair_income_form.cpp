// "维修收入成本明细表" / "维修收入成本汇总表": the windows.
#include "dealer/tjbb/repair_income_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "../../repair/src/grid_columns.h"
#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/repair/line_query.h"
#include "dealer/params.h"
#include "dealer/repair/order_form.h"
#include "dealer/session.h"
#include "dealer/tjbb/statistics.h"
#include "string_grid.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::tjbb {

namespace {

// Shows repair income and cost as a detail list or a summary, with one window class serving both
// reports. A search fills the string grid through BuildRepairIncome, which also stores the print
// rows; printing reads those stored rows back and feeds them to a report template. The form
// remembers the searched period so that the printed heading agrees with the rows. FormShow must
// run before the window is displayed, as it sets the dates and empties the grid.
std::function<void(RepairIncomeForm&)> g_runner;

QVector<int> Widths(RepairIncomeReport r) {
  // The widths go by column position and match the titles of the report: 6 + 9 + 1 = 16 for the
  // detail and 7 + 9 + 1 = 17 for the summary. A new column needs a width here too.
  QVector<int> w = r == RepairIncomeReport::Detail ? QVector<int>{35, 125, 65, 60, 75, 75}
                                                    : QVector<int>{35, 80, 125, 65, 60, 75, 75};
  for (int i = 0; i < 9; ++i) w << 65;
  w << 135;
  return w;
}

}  // namespace

RepairIncomeForm::RepairIncomeForm(RepairIncomeReport report, QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), report_(report) {
  const bool detail = report == RepairIncomeReport::Detail;
  setObjectName(detail ? "Form_yybb_wxsrcb_mxb" : "Form_yybb_wxsrcb_hzb");
  setWindowTitle(detail ? "维修收入成本明细表" : "维修收入成本汇总表");
  auto* root = new QVBoxLayout(this);
  // The lambda adds the customer input to the same head grid as the dates. It captures locals by
  // reference and sets Btn_khmc, which is connected further down, so it has to run during this
  // call.
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "日期:", "至", [&](vcl::LabelledGrid& g) {
    khmc = repair::AddPickerEdit(this, g, "khmc", "客户名称:", &Btn_khmc);
  });
  Btn_search = AddBarButton(bar, "Btn_search", "查询[Ins]", QKeySequence(Qt::Key_Insert));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F9]", QKeySequence(Qt::Key_F9));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F10]", QKeySequence(Qt::Key_F10));
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出[Esc]");
  bar->addStretch();
  Grid_xs_tj = NewStringGrid(this, "Grid_xs_tj");
  root->addWidget(Grid_xs_tj, 1);
  connect(Btn_search, &QPushButton::clicked, this, &RepairIncomeForm::Btn_searchClick);
  connect(Btn_dc, &QPushButton::clicked, this, &RepairIncomeForm::Btn_dcClick);
  connect(Btn_dy, &QPushButton::clicked, this, &RepairIncomeForm::Btn_dyClick);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_khmc, &QPushButton::clicked, this, &RepairIncomeForm::khmcButtonClick);
  DisableUntilBuilt(Btn_khmc, "TForm_khda_search");
  resize(1100, 560);
}

// Tells the customer picker which of the two windows opened it.
QString RepairIncomeForm::PickerTag() const {
  return report_ == RepairIncomeReport::Detail ? "yybb_wxsrcb_mxb" : "yybb_wxsrcb_hzb";
}

void RepairIncomeForm::FormShow() {
  SetStartDay(rq1, rq2, QDate::currentDate());
  FillStringGrid(Grid_xs_tj, {}, {});
}

void RepairIncomeForm::Btn_searchClick() {
  RepairIncomeFilter f;
  f.from = rq1.Text();
  f.to = rq2.Text();
  f.khmc = khmc->text();
  // The prefix is read at each search, so the filter uses the setting in force at that moment.
  f.prefix = BillPrefixes::FromParams().wx;
  // Besides the grid rows this call replaces the stored print rows of the current user, which
  // Btn_dyClick reads later.
  FillStringGrid(Grid_xs_tj, BuildRepairIncome(Data().Conn, report_, f, Login().CurUserName), Widths(report_));
  searched_ = true;
  // Kept apart from the inputs, which may be edited after the search while the stored rows still
  // belong to this period.
  searchedFrom_ = f.from, searchedTo_ = f.to;
  Grid_xs_tj->setFocus();
}

void RepairIncomeForm::Btn_dcClick() { ExportStringGrid(Grid_xs_tj, this); }

// Supplies the values a report template asks for by name, ignoring case. An unknown name returns
// false and leaves the value untouched.
bool RepairIncomeForm::GetValue(const QString& name, QVariant& value) const {
  const QString n = name.toLower();
  if (n == "kvz_title" || n == "kvz_bt") {
    value = Params().cs_gsmc;
    return true;
  }
  if (n == "rq") {
    // Before the first search there is no remembered period, so the inputs are used.
    value = searched_ ? repair::TemplatePeriod(searchedFrom_, searchedTo_) : repair::TemplatePeriod(rq1.Text(), rq2.Text());
    return true;
  }
  return false;
}

// Prints what the search stored, not what the grid holds, so the user name and the report key must
// be the same ones the search wrote with.
void RepairIncomeForm::Btn_dyClick() {
  Query_dh.Close();
  // Sorting by id keeps headings, orders and subtotals in the sequence they were inserted; another
  // order would tear the groups apart.
  Query_dh.SetSQL("select * from Print_Wxsrcb where oper_name = :u and report = :r order by id")
      .Bind("u", Login().CurUserName)
      .Bind("r", RepairIncomeKey(report_))
      .Open();
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  // The callback captures this and rep is a local, so the report must be finished with it before
  // the method returns.
  rep.OnGetValue = [this](const QString& name, QVariant& value) { GetValue(name, value); };
  rep.SetDataSet("FR_DataSet", Query_dh);
  repair::ShowRepairReport(rep, report_ == RepairIncomeReport::Detail ? "wx_wxsrcbmxb.fr3" : "wx_wxsrcbhzb.fr3",
                           repair::PrintMode::Preview, this);
#endif
}

void RepairIncomeForm::khmcButtonClick() {
  // KeyPreview calls this directly, past the button, so the disabled state has to be tested here
  // as well.
  if (!Btn_khmc->isEnabled()) return;
  OpenForm({.formClass = "TForm_khda_search", .callerTag = PickerTag(), .owner = this});
}

// The Down key in the customer input opens the picker, and returning true marks the key as
// handled; other keys go to the base class.
bool RepairIncomeForm::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  if (receiver == khmc && event->key() == Qt::Key_Down) {
    khmcButtonClick();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

void SetRepairIncomeRunner(std::function<void(RepairIncomeForm&)> runner) { g_runner = std::move(runner); }

void RegisterRepairIncomeForms() {
  for (RepairIncomeReport r : {RepairIncomeReport::Detail, RepairIncomeReport::Summary})
    RegisterForm(r == RepairIncomeReport::Detail ? "TForm_yybb_wxsrcb_mxb" : "TForm_yybb_wxsrcb_hzb",
                 [r](const OpenRequest& req) {
                   // The report kind is captured by value, because the loop variable is gone by
                   // the time a request arrives. The form lasts as long as this handler runs.
                   RepairIncomeForm f(r, req.owner);
                   f.FormShow();
                   if (g_runner) g_runner(f);
                   else f.ShowModal();
                 });
}

}  // namespace dealer::tjbb
