// "业务员业绩统计": the windows.
#include "dealer/tjbb/salesman_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "../../repair/src/grid_columns.h"
#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/params.h"
#include "dealer/tjbb/business_report.h"
#ifdef DEALER_HAVE_REPORT
#include "report/grid_print.h"
#endif

namespace dealer::tjbb {

namespace {

// Shows the salesmen's results in an upper grid and the bills of the current salesman in a lower
// one, for sales or for repairs. A search computes the upper rows in code and turns them into a
// statement of bound values, so that the grid can work on an ordinary query. Changes in the upper
// query or its selection lead to ShowBills, which opens the lower query for the same searched
// period. The searched dates are kept in the form, apart from the inputs, because the bills and
// the print titles are made later.
const QStringList kSalesBillColumns = {
    "car_code|单号|c", "xsrq|开单日期",  "khmc|客户名称",    "lxdh|联系电话",   "jsfs|结算方式",   "fpzl|发票类型",
    "C_xsje|配件金额|s", "C_bhse|税金金额|s", "C_ysf|运输费用|m", "C_yh|优惠|m",   "C_jkje|应收金额|s", "C_ysje|已收金额|s",
    "C_sq|尚欠金额|s",  "C_kdje|开单金额|s", "zdr|制单人",       "yyy|业务员",     "fhfs|发货方式",   "dbfs|打包方式",
    "wl_gsmc|物流公司", "wl_code|物流单号",  "bz|备注",          "oper_name|开单员", "oper_time|开单时间",
    "oper_name2|结算员", "oper_time2|结算时间"};
// The field names have to exist in V_Repair, from which the repair bill list selects all columns.
const QStringList kRepairBillColumns = {
    "jcrq|进厂日期|c", "wgrq|结算日期",  "car_code|单号",   "cphm|车牌号码",  "khmc|客户名称",   "sxr|送修人",
    "sxr_lxdh|送修电话", "wxfl|维修方式", "ywlx|业务类型",  "jsfs|结算方式",  "fpzl|发票类型",   "car_lb|索赔",
    "W_yfje_kd|开单总金额|s", "W_yfje|应收金额|s", "W_sfje|已收金额|s", "W_sqje|尚欠金额|s", "W_gsf|工时费|s",
    "W_gsyh|工时折后额|s", "W_clf|材料费|s", "W_clyh|材料折后额|s", "W_glf|管理费|s", "W_wjfy|加工费|s",
    "W_sj|税金|s", "W_yhje|优惠金额|s", "ywy|制单人", "bdh|保单号", "bz|备注", "wcrq|完工日期", "yyy|业务员",
    "car_name|操作员", "car_time|操作时间"};

// The computed rows as a statement over bound values, so the grid shows them like any
// query: every value bound, the amounts cast to the engines' exact number.
ListStatement RowsStatement(const QList<SalesmanRow>& rows) {
  ListStatement out;
  QStringList selects;
  for (int i = 0; i < rows.size(); ++i) {
    // The row number is appended to the parameter names, mc0, mc1 and so on, as all rows share one
    // statement.
    const QString n = QString::number(i);
    selects << "select cast(:mc" + n + " as varchar(200)) as mc, cast(:sl" + n + " as numeric) as sl, cast(:je" + n +
                   " as numeric) as je, cast(:tc" + n + " as numeric) as tcje";
    out.params.Set("mc" + n, rows[i].mc).Set("sl" + n, rows[i].sl).Set("je" + n, rows[i].je).Set("tc" + n, rows[i].tcje);
  }
  // Without rows a select that matches nothing still supplies the four columns the grid expects,
  // where a joined empty list would give no statement at all.
  out.sql = selects.isEmpty() ? "select '' as mc, 0 as sl, 0 as je, 0 as tcje where 1 = 0" : selects.join(" union all ");
  return out;
}

}  // namespace

SalesmanForm::SalesmanForm(SalesmanBills kind, QWidget* parent)
    : vcl::Form(parent), Query_pjflmc(Data().Conn), Query_pjflmc2(Data().Conn), kind_(kind) {
  const bool sales = kind == SalesmanBills::Sales;
  setObjectName(sales ? "Form_tjbb_xsytj" : "Form_tjbb_xsy_wxtj");
  setWindowTitle(sales ? "业务员业绩统计(销售)" : "业务员业绩统计(维修)");
  auto* root = new QVBoxLayout(this);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "统计日期:", "至");
  Btn_ckdh = AddBarButton(bar, "Btn_ckdh", "查询[F1]", QKeySequence(Qt::Key_F1));
  // A second key for the same button, beside the F1 it was created with.
  AddShortcut(QKeySequence(Qt::Key_Insert), Btn_ckdh);
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印");
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出");
  bar->addWidget(new QLabel("当前位置：", this));
  L_info = new QLabel(this);
  L_info->setObjectName("L_info");
  bar->addWidget(L_info);
  bar->addStretch();
  GridEh_pjflmc = vcl::NewDataGrid(this, "GridEh_pjflmc", &Query_pjflmc,
                                   repair::ColumnsOf({"mc|业务员|c", "je|业绩金额|s", "sl|提成比例%", "tcje|提成金额|s"}));
  GridEh_pjflmc->SetFooterVisible(true);
  root->addWidget(GridEh_pjflmc, 1);
  auto* bar2 = new QHBoxLayout;
  root->addLayout(bar2);
  Btn_dy2 = AddBarButton(bar2, "Btn_dy2", "打印");
  Btn_dc2 = AddBarButton(bar2, "Btn_dc2", "导出");
  Btn_xssz = AddBarButton(bar2, "Btn_xssz", "显示设置");
  bar2->addStretch();
  GridEh_pjflmc2 = vcl::NewDataGrid(this, "GridEh_pjflmc2", &Query_pjflmc2,
                                    repair::ColumnsOf(sales ? kSalesBillColumns : kRepairBillColumns));
  GridEh_pjflmc2->SetFooterVisible(true);
  root->addWidget(GridEh_pjflmc2, 2);
  SortByTitle(GridEh_pjflmc2, sales ? "Sales" : "V_Repair", "order by id asc");
  // The bills follow the current salesman.
  observer_ = Query_pjflmc.AddObserver([this] { ShowBills(); });
  connect(GridEh_pjflmc->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowBills(); });
  connect(Btn_ckdh, &QPushButton::clicked, this, &SalesmanForm::Btn_ckdhClick);
  // Both print buttons share this handler; the flag picks the title for the salesmen or for their
  // bills. The captured pointers refer to the form's own grids and queries.
  for (auto [btn, grid, query, bills] : {std::tuple{Btn_dy, GridEh_pjflmc, &Query_pjflmc, false},
                                          std::tuple{Btn_dy2, GridEh_pjflmc2, &Query_pjflmc2, true}}) {
    connect(btn, &QPushButton::clicked, this, [this, grid, query, bills] {
      // An unopened or empty list gives no preview.
      if (!query->Active() || query->IsEmpty()) return;
#ifdef DEALER_HAVE_REPORT
      report::PreviewGrid(*grid, PrintTitle(bills), this);
#endif
    });
  }
  for (auto [btn, grid, query] : {std::tuple{Btn_dc, GridEh_pjflmc, &Query_pjflmc},
                                  std::tuple{Btn_dc2, GridEh_pjflmc2, &Query_pjflmc2}})
    connect(btn, &QPushButton::clicked, this, [this, grid, query] {
      if (query->Active() && !query->IsEmpty()) forms::ExportList(grid, this);
    });
  // This key must be the one FormShow restores the layout under; otherwise the column choice and
  // the grid would work on different entries.
  const QString section = sales ? "TForm_tjbb_xsytj$GridEh_pjflmc2" : "TForm_tjbb_xsy_wxtj$GridEh_pjflmc2";
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this, section] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = section, .owner = this}); });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  resize(1100, 720);
}

// The observer captures this, so it is removed first. The grids are child widgets that outlive the
// member queries for a moment, so both are detached before the queries are destroyed.
SalesmanForm::~SalesmanForm() {
  Query_pjflmc.RemoveObserver(observer_);
  GridEh_pjflmc->SetQuery(nullptr);
  GridEh_pjflmc2->SetQuery(nullptr);
}

void SalesmanForm::FormShow() {
  const QDate start = QDate::fromString(Params().TodayText, "yyyy-MM-dd");  // the day the program started
  // If the start day's text does not parse as a date, the current date takes its place.
  const QDate day = start.isValid() ? start : QDate::currentDate();
  const QDate first(day.year(), day.month(), 1);
  rq1.date->setDate(first), rq1.tick->setChecked(true);
  // The last day of the month is one day before the first of the next: for 15 February, 1 March
  // less a day gives the 28th, or the 29th in a leap year. Both ticks are set, so the range
  // applies from the start.
  rq2.date->setDate(first.addMonths(1).addDays(-1)), rq2.tick->setChecked(true);
  GridEh_pjflmc2->RestoreLayout(vcl::GridLayoutFile(), kind_ == SalesmanBills::Sales
                                                           ? "TForm_tjbb_xsytj$GridEh_pjflmc2"
                                                           : "TForm_tjbb_xsy_wxtj$GridEh_pjflmc2");
}

// Uses the days stored by the last search, so the title keeps describing the rows on screen after
// the inputs were changed.
QString SalesmanForm::PrintTitle(bool bills) const {
  const bool sales = kind_ == SalesmanBills::Sales;
  return fromDay_.toString("yyyy-MM-dd") + "至" + toDay_.toString("yyyy-MM-dd") +
         (sales ? (bills ? " 业务员业绩明细(销售)" : " 业务员业绩(销售)") : (bills ? " 业务员业绩明细(维修)" : " 业务员业绩(维修)"));
}

void SalesmanForm::Btn_ckdhClick() {
  // Stored before the query is opened, because opening it can already lead to ShowBills, which
  // reads from_ and to_.
  from_ = rq1.Text(), to_ = rq2.Text();
  fromDay_ = rq1.date->date(), toDay_ = rq2.date->date();
  // The amounts are computed here once and bound as plain values. Re-opening Query_pjflmc would
  // repeat them; fresh figures need a new search.
  const ListStatement s = RowsStatement(SalesmanPerformance(Data().Conn, kind_, from_, to_, BillPrefixes::FromParams()));
  Query_pjflmc.SetSQL(s.sql);
  // The number of parameters changes with the number of salesmen, so the old ones are cleared
  // before binding.
  Query_pjflmc.ClearParams();
  Query_pjflmc.Bind(s.params).Open();
}

void SalesmanForm::ShowBills() {
  // A current row is needed before its fields can be read, and this may be called when the query
  // is closed, empty or not yet on a row.
  if (!Query_pjflmc.Active() || Query_pjflmc.IsEmpty() || Query_pjflmc.RecNo() < 1) return;
  const QString mc = Query_pjflmc.FieldByName("mc").AsString();
  L_info->setText(mc + " (" + MoneyText(Decimal::FromField(Query_pjflmc.FieldByName("je"))) + ")");
  // The searched period is passed, not the inputs, so that the bills add up to the amount in the
  // row above.
  const ListStatement s = SalesmanBillList(kind_, mc, from_, to_, BillPrefixes::FromParams());
  // ListStatement keeps the order clause apart from the statement, so it is appended here.
  Query_pjflmc2.SetSQL(s.sql + " " + s.order);
  Query_pjflmc2.ClearParams();
  Query_pjflmc2.Bind(s.params).Open();
}

void RegisterSalesmanForms() {
  // The pair ties each form class name to its kind. The handler copies the kind, since it runs
  // long after this loop has ended.
  for (auto [name, kind] : {std::pair{"TForm_tjbb_xsytj", SalesmanBills::Sales},
                            std::pair{"TForm_tjbb_xsy_wxtj", SalesmanBills::Repair}})
    RegisterForm(name, [kind](const OpenRequest& r) {
      SalesmanForm f(kind, r.owner);
      f.FormShow();
      f.ShowModal();
    });
}

}  // namespace dealer::tjbb
