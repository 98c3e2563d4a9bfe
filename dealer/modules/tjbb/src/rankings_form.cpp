// Sales rankings: the two windows and the parts ranking's print.
#include "dealer/tjbb/rankings_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "../../repair/src/grid_columns.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/rights.h"

namespace dealer::tjbb {

namespace {
// Shows sales rankings by part or by customer in one window class, the mode being fixed at
// construction. A search puts its statement into Last and opens Query_ph with it, and the grid
// displays that query. The print hands the statement kept in Last to a print window instead of
// passing the rows, so it needs a search before it. The registered openers build the window, call
// FormShow for the start values and rights, then run it modally or give it to the installed
// runner.
std::function<void(RankingForm&)> g_runner;
}

// The part inputs, Btn_dy and Btn_xssz are created in parts mode alone, so code that touches them
// has to test parts_ first.
RankingForm::RankingForm(bool parts, QWidget* parent) : vcl::Form(parent), Query_ph(Data().Conn), parts_(parts) {
  setObjectName(parts ? "Form_tjbb_ckpjphb" : "Form_tjbb_khphb");
  setWindowTitle(parts ? "销售配件排行榜" : "客户排行榜");
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  root->addLayout(top);
  vcl::LabelledGrid g(top, this, 4);
  if (parts) {
    pjbm = AddLabelledEdit(this, g, "pjbm", "配件编码:");
    pjmc = AddLabelledEdit(this, g, "pjmc", "配件名称:");
    cx = AddLabelledEdit(this, g, "cx", "车型:");
    cd = AddLabelledEdit(this, g, "cd", "产地:");
  }
  rq1 = repair::AddTickDate(this, g, "rq1", "日期从:");
  rq2 = repair::AddTickDate(this, g, "rq2", "至");
  auto* bar = new QHBoxLayout;
  root->addLayout(bar);
  Btn_tj = AddBarButton(bar, "Btn_tj", "统计[F1]", QKeySequence(Qt::Key_F1));
  if (parts) Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  if (parts) Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  const QStringList cols = parts ? QStringList{"pjbm|配件编码|c", "pjmc|配件名称", "cx|车型", "cd|产地", "xssl|数量|n",
                                               "xsdj|销售平均单价|m", "xsje|销售总金额|s", "jhdj|进货平均单价|m",
                                               "jhje|进货总金额|s", "kddj|总利润|s"}
                                 : QStringList{"khmc|客户名称|c", "C_xsje|销售金额|s", "C_jhje|配件成本|s"};
  grid = vcl::NewDataGrid(this, parts ? "GridEh_pjph" : "GridEh_kh", &Query_ph, repair::ColumnsOf(cols));
  grid->SetFooterVisible(true);
  root->addWidget(grid, 1);
  if (parts) Keys().AddGrid(grid);
  // A title click re-reads the same rows and sorts them by its column.
  SortByTitle(grid, parts ? "V_Sales_List_union" : "V_Sales_union_all", parts ? "order by xssl desc" : "order by C_xsje desc");
  connect(Btn_tj, &QPushButton::clicked, this, &RankingForm::Btn_tjClick);
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    // An unopened or empty ranking is not exported; the click then does nothing.
    if (Query_ph.Active() && !Query_ph.IsEmpty()) forms::ExportList(grid, this);
  });
  if (parts) {
    connect(Btn_dy, &QPushButton::clicked, this, &RankingForm::Btn_dyClick);
    connect(Btn_xssz, &QPushButton::clicked, this, [this] {
      OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_tjbb_ckpjphb$GridEh_pjph", .owner = this});
    });
    DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  }
  resize(1000, 640);
}

// Query_ph is a member and is destroyed before the base class deletes the child widgets, so the
// grid must let go of it here or it would hold a dead pointer.
RankingForm::~RankingForm() { grid->SetQuery(nullptr); }

void RankingForm::FormShow() {
  const QDate today = QDate::currentDate();
  // The range starts as one month up to today with both ticks off: opened on 15 March it shows 15
  // February to 15 March. Qt clamps to the month's length, so 31 March gives the last day of
  // February.
  rq1.date->setDate(today.addMonths(-1)), rq1.tick->setChecked(false);
  rq2.date->setDate(today), rq2.tick->setChecked(false);
  if (parts_) {
    grid->RestoreLayout(vcl::GridLayoutFile(), "TForm_tjbb_ckpjphb$GridEh_pjph");
    SetBitBtnRight(Btn_dy, nullptr, "qx249");
    SetBitBtnRight(Btn_dc, nullptr, "qx250");
    DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
    pjbm->setFocus();
  } else {
    SetBitBtnRight(Btn_dc, nullptr, "qx247");
  }
}

void RankingForm::Btn_tjClick() {
  const BillPrefixes x = BillPrefixes::FromParams();
  // Last outlives this call because Btn_dyClick prints from it, so it is replaced at each search,
  // before the query opens.
  Last = parts_ ? PartsRankingSearch({pjbm->text(), pjmc->text(), cx->text(), cd->text(), rq1.Text(), rq2.Text()}, x)
                : CustomerRankingSearch(rq1.Text(), rq2.Text(), x);
  Query_ph.SetSQL(Last.sql + " " + Last.order);
  // The old bindings are dropped first, so that no value of an earlier search stays bound to the
  // new statement.
  Query_ph.ClearParams();
  Query_ph.Bind(Last.params).Open();
}

void RankingForm::Btn_dyClick() {
  // The customer ranking has no Btn_dy, so parts_ is tested before the button is touched.
  if (!parts_ || !Query_ph.Active() || Query_ph.IsEmpty() || !Btn_dy->isEnabled()) return;
  Decimal profit;
  const int col = Query_ph.FieldIndex("kddj");
  // The profit is summed over the rows already read, in exact decimals: rows of 120.50 and -20.50
  // give 100.00. The print window receives it as finished text.
  for (int i = 0; i < Query_ph.RecordCount(); ++i) profit += Decimal::FromVariant(Query_ph.Value(i, col));
  forms::ListPrint t;
  t.sql = Last.sql + " " + Last.order;  // the print follows the ranking's order
  t.params = Last.params;
  t.rows = Query_ph.RecordCount();
  t.layoutKey = "打印出库配件排行榜";
  t.title = "出库配件排行榜";
  // The period is the one searched, not what the date inputs show now, so the heading still fits
  // the rows after the dates were edited.
  t.period = Last.period;
  t.total = "利润合计:" + profit.ToGroupedString(2) + " (元)";
  t.fields = {"pjbm=配件编码", "pjmc=配件名称", "xssl=数量", "jhdj=进货平均单价", "jhje=进货总金额",
              "xsdj=销售平均单价", "xsje=销售总金额", "kddj=总利润"};
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

// An empty function restores the modal display, since the opener tests the runner before calling
// it.
void SetRankingRunner(std::function<void(RankingForm&)> runner) { g_runner = std::move(runner); }

void RegisterRankings() {
  // The outer call fixes the mode and returns the handler that is run for each open request.
  auto open = [](bool parts) {
    return [parts](const OpenRequest& r) {
      // The form lives on the stack and is gone when the handler returns, so a runner must not
      // keep the reference it is given.
      RankingForm f(parts, r.owner);
      f.FormShow();
      if (g_runner) g_runner(f);
      else f.ShowModal();
    };
  };
  RegisterForm("TForm_tjbb_ckpjphb", open(true));
  RegisterForm("TForm_tjbb_khphb", open(false));
}

}  // namespace dealer::tjbb
