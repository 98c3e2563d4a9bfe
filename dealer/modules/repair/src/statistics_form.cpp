// "维修统计": the repair statistics pages, their prints and exports.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/order_form.h"
#include "dealer/rights.h"
#include "grid_columns.h"
#include "vcl/gridtext.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::repair {

namespace {

// One row of this table drives a whole tab: the constructor builds inputs, columns and grid from
// it, ShowPage reads its two rights, Print takes its sums, fields and titles, and PrintList its
// dataset, template and period variable. The page index ties the row to pages[], to the four
// queries and to StatsPage, so a change of order has to be made in all of them.
struct PageLayout {
  // periodVar has to be written in lower case, because PrintList compares it with a report
  // variable name that was lowered first.
  const char *title, *grid, *dataset, *tpl, *printKey, *printTitle, *periodVar, *printRight, *exportRight;
  QStringList columns;  // "field|title|kind": c count, s sum 0.00, n plain sum, m 0.00
  QStringList printFields;
  // The third part is optional. "总数量|xssl|plain" prints the bare sum, while "销售金额|xsje" has no
  // third part and is printed as money.
  QStringList sums;  // the totals caption: "caption|field|plain"
  // The constructor indexes this list by the position of the input, so it needs at least as many
  // entries as StatsInputs returns for the page. A missing caption would read past the end, and a
  // swapped pair would label the wrong filter.
  QStringList labels;  // input captions in StatsInputs order; a leading '*' makes a list
};

// The index is not checked here, so callers have to stay within 0 to 3. The table is built on the
// first call and lives until the program ends, so the returned reference can be kept.
const PageLayout& PageOf(int page) {
  static const PageLayout defs[4] = {
      {"维修结算统计", "GridEh_dh", "FR_DataSet_dh", "wx_wxjstj.fr3", "打印维修结算统计", "维修结算统计", "jsrq",
       "qx335", "qx336",
       {"wgrq|开单日期|c", "car_code|维修单号", "cphm|车牌号码", "cx|车型", "khmc|客户名称", "jsfs|结算方式",
        "fpzl|发票类型", "car_lb|索赔", "W_yfje|应收金额|s", "W_gstc|工时提成|s", "W_clcb|材料成本|s", "W_hjlr|利润|s",
        "W_sqje|尚欠金额|s", "W_sfje|已收金额|s", "W_yfje|应收金额|s", "W_gsf|工时费|s", "W_clf|材料费|s",
        "W_glf|管理费|s", "W_sj|税金|s", "W_wjfy|外加费用|s", "W_qtfy|其他费用|s", "W_yhje|优惠金额|s", "sxr|送修人",
        "ywy|制单人", "yyy|业务员", "W_khjs_hj|客户结算|s", "W_gsjs_hj|公司结算|s", "W_cjjs_hj|厂家结算|s",
        "bdh|保单号", "bz|备注"},
       {"wgrq=开单日期", "car_code=维修单号", "cphm=车牌号码", "khmc=客户名称", "jsfs=结算方式", "fpzl=发票类型",
        "W_yfje=应收金额", "W_gstc=工时提成", "W_clcb=材料成本", "W_hjlr=利润", "W_sqje=尚欠金额", "W_sfje=已收金额",
        "W_yfje=应收金额", "W_gsf=工时费", "W_clf=材料费", "W_glf=管理费", "W_sj=税金", "W_wjfy=外加费用",
        "W_qtfy=其他费用", "W_yhje=优惠金额", "sxr=送修人", "ywy=制单人"},
       {"应收金额|W_yfje", "工时提成|W_gstc", "材料成本|W_clcb", "利润|W_hjlr"},
       {"车牌号码:", "客户名称:", "*结算方式:", "*发票类型:", "维修单号:", "保单号:", "*业务员:"}},
      {"维修项目统计", "DBGridEh_wxxm", "FR_DataSet_wxxm", "wx_wxxmtj.fr3", "打印维修项目统计", "维修项目统计清单",
       "xmrq", "qx338", "qx339",
       {"car_kddN|虚", "wgrq|开单日期|c", "car_code|维修单号", "cphm|车牌号码", "cx|车型", "khmc|客户名称",
        "wxxmbm|项目编码", "wxxmmc|项目名称", "bzgs_zje|标准工时总额|s", "nbgs_tc|工时提成|s", "gslr|利润|s",
        "zxr|主修人", "wxbz|维修班组", "splb|索赔类别", "edit_bs|"},
       {"wgrq=开单日期", "car_code=维修单号", "cphm=车牌号码", "khmc=客户名称", "wxxmbm=项目编码", "wxxmmc=项目名称",
        "bzgs_zje=标准工时总额", "nbgs_tc=工时提成", "gslr=利润", "zxr=主修人", "wxbz=维修班组", "splb=索赔类别"},
       {"标准工时总额|bzgs_zje", "工时提成|nbgs_tc", "利润|gslr"},
       {"车牌号码:", "项目名称:", "维修单号:", "项目编码:", "*索赔类别:", "*维修班组:"}},
      {"维修领料统计", "DBGridEh_wxll", "FR_DataSet_wxll", "wx_wxlltj.fr3", "打印维修领料查询", "维修领料清单", "llrq",
       "qx341", "qx342",
       {"car_kddN|虚", "wgrq|开单日期|c", "car_code|维修单号", "cphm|车牌号码", "cxN|维修车型", "khmc|客户名称",
        "pjbm|配件编码", "pjmc|配件名称", "cx|车型", "cd|产地", "dw|单位", "xssl|数量|n", "xsdj|销售单价|m",
        "xsje|销售金额|s", "jhdj|进货单价|m", "jhje|进货金额|s", "C_lr|利润|s", "hw|货位", "ck|仓库", "tycx|通用车型",
        "ycbm|原厂编码", "hhm|互换码", "splb|索赔类别", "lly|领料人", "edit_bs|"},
       {"wgrq=开单日期", "car_code=维修单号", "cphm=车牌号码", "khmc=客户名称", "pjbm=配件编码", "pjmc=配件名称",
        "cx=车型", "cd=产地", "dw=单位", "xssl=数量", "xsdj=销售单价", "xsje=销售金额", "jhdj=进货单价", "jhje=进货金额",
        "C_lr=利润", "hw=货位", "ck=仓库", "tycx=通用车型", "ycbm=原厂编码", "hhm=互换码", "splb=索赔类别", "lly=领料人"},
       {"总数量|xssl|plain", "销售金额|xsje", "进货金额|jhje", "利润|C_lr"},
       {"车牌号码:", "维修单号:", "配件编码:", "配件名称:", "*索赔类别:", "*领料员:"}},
      {"维修提成统计", "DBGridEh_wxtc", "FR_DataSet_wxtc", "wx_wxtctj.fr3", "打印维修提成统计", "维修提成统计清单",
       "tcrq", "qx344", "qx345",
       {"wgrq|开单日期|c", "car_code|维修单号", "cphm|车牌号码", "cx|车型", "khmc|客户名称", "wxxmbm|项目编码",
        "wxxmmc|项目名称", "tc_zxr|主修人", "nbgs|内部工时", "nbgs_dj|工时单价|m", "nbgs_zje|工时总额|s",
        "tc_tcje|平均总额|s", "tc_tcbl|提成比例", "tc_dgtcje|工时提成|s", "tc_wxbz|维修班组", "splb|索赔类别",
        "edit_bs|"},
       {"wgrq=开单日期", "car_code=维修单号", "cphm=车牌号码", "khmc=客户名称", "wxxmbm=项目编码", "wxxmmc=项目名称",
        "tc_zxr=主修人", "nbgs=内部工时", "nbgs_dj=工时单价", "nbgs_zje=工时总额", "tc_tcje=平均总额",
        "tc_tcbl=提成比例", "tc_dgtcje=工时提成", "tc_wxbz=维修班组", "splb=索赔类别"},
       {"工时提成|nbgs_tc"},
       {"维修单号:", "项目编码:", "项目名称:", "*索赔类别:", "*主修人:", "*维修班组:"}}};
  return defs[page];
}

// The blank first entry stands for no choice. Clear goes back to it by selecting index 0, since
// these lists cannot be typed into.
const QStringList kClaimKinds = {"", "客户结算", "公司结算", "厂家结算", "公司客户对半结算"};

// Empty by default, in which case the registered opener shows the form modally.
std::function<void(vcl::Form&)> g_runner;

// Adds up the rows held by the query, in Decimal rather than floating point. A field the query
// does not have gives col -1, the loop then never starts and the result is zero.
Decimal Sum(const vcl::Query& q, const QString& field) {
  Decimal sum;
  const int col = q.FieldIndex(field);
  for (int i = 0; col >= 0 && i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, col));
  return sum;
}

}  // namespace

// Builds all four tabs in one loop, with i captured by value in each handler so that a button
// keeps working on its own page. The dictionary lists, saved grid layouts and rights come later,
// in FormShow.
TForm_wx_tj_tjcx::TForm_wx_tj_tjcx(QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), Query_wxxm(Data().Conn), Query_wxll(Data().Conn), Query_wxtc(Data().Conn) {
  setObjectName("Form_wx_tj_tjcx");
  setWindowTitle("维修统计");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  // The order here has to match PageOf and StatsPage, as i selects from all three.
  vcl::Query* queries[4] = {&Query_dh, &Query_wxxm, &Query_wxll, &Query_wxtc};
  for (int i = 0; i < 4; ++i) {
    const PageLayout& def = PageOf(i);
    Page& pg = pages[i];
    pg.query = queries[i];
    auto* w = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    vcl::LabelledGrid g(grid, w, 5);
    const auto& inputs = StatsInputs(static_cast<StatsPage>(i));
    for (int k = 0; k < inputs.size(); ++k) {
      QString label = def.labels[k];
      const QString& key = inputs[k].first;
      if (label.startsWith('*')) {
        auto* c = new QComboBox(w);
        c->setObjectName(key);
        // Only the claim lists (keys starting with "splb") are closed, with their fixed entries.
        // The other lists accept typed text, and FormShow and Clear blank them by way of
        // setEditText.
        c->setEditable(!key.startsWith("splb"));
        if (key.startsWith("splb")) c->addItems(kClaimKinds);
        g.Add(label.mid(1), c);
        pg.inputs.insert(key, c);
      } else {
        pg.inputs.insert(key, AddLabelledEdit(w, g, key, label));
      }
    }
    if (i == 0) {
      car_sp = new QComboBox(w);
      car_sp->setObjectName("car_sp");
      car_sp->addItems({"", "是", "否"});
      g.Add("索赔", car_sp);
    }
    const char* const dateNames[4][2] = {{"rq1_3", "rq2_3"}, {"rq1_1", "rq2_1"}, {"rq1_2", "rq2_2"}, {"rq1", "rq2"}};
    pg.from = AddTickDate(w, g, dateNames[i][0], "开单日期:");
    pg.to = AddTickDate(w, g, dateNames[i][1], "至");
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    const MatchModeButtons mm = AddMatchModeButtons(w, bar);
    pg.R_jq = mm.exact, pg.R_mh = mm.fuzzy;
    // Radio buttons under one parent exclude each other unless they are grouped. This group and
    // the paid group below keep the two choices on the first page independent.
    auto* states = new QButtonGroup(w);
    for (auto [r, name, text] : {std::tuple{&pg.R_all, "R_all", "全部"}, std::tuple{&pg.R_wjs, "R_wjs", "未结算"},
                                 std::tuple{&pg.R_js, "R_js", "结算"}}) {
      *r = new QRadioButton(text, w);
      (*r)->setObjectName(name);
      states->addButton(*r);
      bar->addWidget(*r);
      // clicked fires on a user's click but not on setChecked, so the presets here and in FormShow
      // start no search. The paid buttons have no such handler and take effect with the next
      // Query.
      connect(*r, &QRadioButton::clicked, this, [this, i] { Query(i); });
    }
    pg.R_all->setChecked(true);
    if (i == 0) {
      auto* paid = new QButtonGroup(w);
      for (auto [r, name, text] :
           {std::tuple{&R_0, "R_0", "全部"}, std::tuple{&R_1, "R_1", "己付清"}, std::tuple{&R_3, "R_3", "未付清"}}) {
        *r = new QRadioButton(text, w);
        (*r)->setObjectName(name);
        paid->addButton(*r);
        bar->addWidget(*r);
      }
      R_0->setChecked(true);
    }
    pg.Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
    pg.Btn_qx = AddBarButton(bar, "Btn_qx", "取消[F4]");
    pg.Btn_dylb = AddBarButton(bar, "Btn_dylb", "打印列表[F8]");
    pg.Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F9]");
    pg.Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]");
    pg.Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]");
    bar->addStretch();
    QVector<vcl::GridColumn> cols = ColumnsOf(def.columns);
    // Position 8 is bzgs_zje, counted from 0 in the second page's column list. Adding or removing
    // a column before it means changing this number too.
    if (i == 1) cols[8].footerField = "bzgs_kddj_zje";  // the billed total under the standard total
    pg.grid = vcl::NewDataGrid(this, def.grid, pg.query, cols);
    pg.grid->SetFooterVisible(true);
    v->addWidget(pg.grid, 1);
    Keys().AddGrid(pg.grid);
    PageControl1->addTab(w, def.title);
    connect(pg.Btn_cx, &QPushButton::clicked, this, [this, i] { Query(i); });
    connect(pg.Btn_qx, &QPushButton::clicked, this, [this, i] { Clear(i); });
    connect(pg.Btn_dy, &QPushButton::clicked, this, [this, i] { Print(i); });
    connect(pg.Btn_dylb, &QPushButton::clicked, this, [this, i] { PrintList(i); });
    connect(pg.Btn_dc, &QPushButton::clicked, this, [this, i] {
      // With no search run yet, or no rows found, the click does nothing.
      if (pages[i].query->Active() && !pages[i].query->IsEmpty()) forms::ExportList(pages[i].grid, this);
    });
    DisableUntilBuilt(pg.Btn_dy, "TForm_kc_dysz_all");
    connect(pg.Btn_xssz, &QPushButton::clicked, this, [this, i] {
      OpenForm({.formClass = "TFrm_ColSelect",
                .callerTag = QString("TForm_wx_tj_tjcx$") + PageOf(i).grid,
                .owner = this});
    });
    DisableUntilBuilt(pg.Btn_xssz, "TFrm_ColSelect");
    SortByTitle(pg.grid, StatsView(static_cast<StatsPage>(i)), "order by wgrq desc, id desc");
  }
  resize(1200, 720);
  // Connected only after the loop, because adding the first tab already changes the current index
  // and would call ShowPage in the middle of construction.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_wx_tj_tjcx::ShowPage);
}

// The queries are members and are destroyed before the base class deletes the child widgets.
// Detaching the grids first keeps them from holding a pointer to a query that is gone.
TForm_wx_tj_tjcx::~TForm_wx_tj_tjcx() {
  for (Page& p : pages) p.grid->SetQuery(nullptr);
}

// Gives the text of an edit, or the shown text of a list, typed or picked. An unknown key finds a
// null widget, both casts then fail and the result is an empty string.
QString TForm_wx_tj_tjcx::Text(int page, const QString& key) const {
  QWidget* w = pages[page].inputs.value(key);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

void TForm_wx_tj_tjcx::FormShow() {
  const QDate today = QDate::currentDate();
  for (Page& p : pages)
    for (auto* d : {&p.from, &p.to}) d->Set({}), d->date->setDate(today);
  // Yields null when the key is not an input of that page or is not a list, so the keys below have
  // to agree with StatsInputs and with the '*' captions.
  auto combo = [this](int page, const char* key) { return qobject_cast<QComboBox*>(pages[page].inputs.value(key)); };
  FillDictComboByName(combo(0, "jsfs3"), "结算方式", "0");
  FillDictComboByName(combo(0, "fpzl3"), "发票种类", "0");
  FillDictComboByName(combo(0, "yyy"), "业务员", "0");
  FillRepairDictCombo(combo(1, "wxbz1"), "班组名称", "0");
  FillRepairDictCombo(combo(3, "wxbz"), "班组名称", "0");
  FillRepairStaffCombo(combo(2, "lly"));
  FillRepairStaffCombo(combo(3, "zxr"));
  // A filled list can come up with its first entry selected, and Query would take that text as a
  // filter. Closed lists are passed over, as they already start on their blank entry.
  for (Page& p : pages)
    for (QWidget* w : p.inputs)
      if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(QString());
  for (int i = 0; i < 4; ++i) {
    // The key joins the form name and the grid name, as in "TForm_wx_tj_tjcx$GridEh_dh". The
    // display settings button passes the same text as callerTag, so the two have to change
    // together.
    pages[i].grid->RestoreLayout(vcl::GridLayoutFile(), QString("TForm_wx_tj_tjcx$") + PageOf(i).grid);
    SetBitBtnRight(pages[i].Btn_xssz, nullptr, "qx274");  // tested once, at show
  }
  // With this flag the form opens on the settlement page, set to settled orders.
  if (ReportFlag == "OK") {
    PageControl1->setCurrentIndex(0);
    pages[0].R_js->setChecked(true);
    for (auto* d : {&pages[0].from, &pages[0].to}) d->tick->setChecked(true);
  }
  // Called directly because currentChanged is not emitted when the wanted tab is already the
  // current one, which would leave its rights unapplied.
  ShowPage(PageControl1->currentIndex());
  // Runs last, since Query reads the radio buttons and ticks set above, and its move of the focus
  // to the grid has to come after ShowPage has put it on an input.
  if (ReportFlag == "OK") Query(0);
}

// Runs at show and on each change of tab, so the print and export rights are tested again whenever
// a page comes up. DisableUntilBuilt follows the rights test in order to have the last say on
// Btn_dy.
void TForm_wx_tj_tjcx::ShowPage(int page) {
  SetBitBtnRight(pages[page].Btn_dy, nullptr, PageOf(page).printRight);
  SetBitBtnRight(pages[page].Btn_dc, nullptr, PageOf(page).exportRight);
  DisableUntilBuilt(pages[page].Btn_dy, "TForm_kc_dysz_all");
  pages[page].inputs.first()->setFocus();
}

// Gathers the page's inputs into a StatsFilter, lets StatsSearch turn it into SQL with parameters,
// and opens the page's query with them.
void TForm_wx_tj_tjcx::Query(int page) {
  Page& pg = pages[page];
  StatsFilter f;
  f.page = static_cast<StatsPage>(page);
  // The configured prefix wins, and kPrefixWX is used only when that setting is empty.
  f.prefix = Params().PrefixWX.isEmpty() ? kPrefixWX : Params().PrefixWX;
  f.state = pg.R_wjs->isChecked() ? StateChoice::Unsettled : pg.R_js->isChecked() ? StateChoice::Settled : StateChoice::All;
  // The paid and claim choices exist on the first page only. The other pages leave these fields at
  // the defaults of StatsFilter.
  if (page == 0) {
    f.paid = R_1->isChecked() ? PaidChoice::Paid : R_3->isChecked() ? PaidChoice::Owing : PaidChoice::All;
    f.claim = car_sp->currentText() == "是" ? TriChoice::Yes : car_sp->currentText() == "否" ? TriChoice::No : TriChoice::Any;
  }
  f.exact = pg.R_jq->isChecked();
  f.mayShowHidden = UserHolds("qx676");
  for (const auto& [key, cols] : StatsInputs(f.page)) f.texts.insert(key, Text(page, key));
  f.from = pg.from.Text(), f.to = pg.to.Text();
  // Kept on the page because Print hands on this statement, its parameters and its period. Inputs
  // edited after the search therefore do not alter what Print sends.
  pg.last = StatsSearch(f);
  // The order clause is stored apart from the statement and joined only here, so Print passes the
  // SQL without it.
  pg.query->SetSQL(pg.last.sql + " " + pg.last.order);
  pg.query->ClearParams();
  pg.query->Bind(pg.last.params).Open();
  pg.grid->setFocus();
}

void TForm_wx_tj_tjcx::Clear(int page) {
  Page& pg = pages[page];
  for (QWidget* w : pg.inputs) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    // The index comes first, because selecting an entry writes its text into an editable list. The
    // blanking has no effect on a closed list, which rests on its empty first entry.
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(0), c->setEditText(QString());
  }
  if (page == 0) car_sp->setCurrentIndex(0);
  const QDate today = QDate::currentDate();
  for (auto* d : {&pg.from, &pg.to}) d->Set({}), d->date->setDate(today);
  pg.inputs.first()->setFocus();
}

// Passes the last search to the list print form together with a totals line. The totals come from
// the rows loaded in the query, while the form receives the SQL and parameters, not the rows.
void TForm_wx_tj_tjcx::Print(int page) {
  Page& pg = pages[page];
  if (!pg.query->Active() || pg.query->IsEmpty() || !pg.Btn_dy->isEnabled()) return;
  const PageLayout& def = PageOf(page);
  QStringList parts;
  for (const QString& s : def.sums) {
    const QStringList p = s.split('|');
    const Decimal sum = Sum(*pg.query, p[1]);
    // p.value(2) returns an empty string when the entry has only two parts, where p[2] would be
    // out of range.
    parts << p[0] + ":" + (p.value(2) == "plain" ? sum.ToPlainString() : vcl::FormatFloat("￥,0.00", sum.ToDouble()));
  }
  forms::ListPrint t;
  t.sql = pg.last.sql;
  t.params = pg.last.params;
  t.rows = pg.query->RecordCount();
  t.layoutKey = def.printKey;
  t.title = def.printTitle;
  t.period = pg.last.period;
  t.total = "(合计)  " + parts.join(" ");
  t.fields = def.printFields;
  OpenForm({.formClass = "TForm_kc_dysz_all", .extra = forms::ListPrintExtra(t), .owner = this});
}

// Previews the page's own report template over the live query. In a build without
// DEALER_HAVE_REPORT the method ends after the check for rows.
void TForm_wx_tj_tjcx::PrintList(int page) {
  Page& pg = pages[page];
  if (!pg.query->Active() || pg.query->IsEmpty()) return;
#ifdef DEALER_HAVE_REPORT
  const PageLayout& def = PageOf(page);
  // Closing and opening runs the query again, so the report can show rows changed since the
  // search, and the grid bound to the same query follows.
  pg.query->Close();
  pg.query->Open();
  report::Report rep;
  rep.SetDataSet(def.dataset, *pg.query);
  const QString period = TemplatePeriod(pg.from.Text(), pg.to.Text());
  const QString periodVar = def.periodVar;
  // Answers the template's variables in order: the page's period, then the title, which is the
  // company value stored as "kvz_gsmc", then any other name through CompanyVariable with its case
  // unchanged. The period strings are captured by value, so the handler does not depend on the
  // locals.
  rep.OnGetValue = [period, periodVar](const QString& name, QVariant& value) {
    const QString n = name.toLower();
    if (n == periodVar) {
      value = period;
      return;
    }
    if (n == "kvz_title") {
      QVariant company;
      CompanyVariable("kvz_gsmc", company);
      value = company;
      return;
    }
    CompanyVariable(name, value);
  };
  ShowRepairReport(rep, def.tpl, PrintMode::Preview, this);
#endif
}

// Sees keys for the current tab only. Returning true marks the key as handled, and whatever is not
// matched here goes on to the base class.
bool TForm_wx_tj_tjcx::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const int page = PageControl1->currentIndex();
  Page& pg = pages[page];
  // Swallows Ctrl+Delete while a grid is the receiver, so the grid does not act on it.
  if (qobject_cast<vcl::DataGrid*>(receiver) && forms::IsCtrlDelete(event))
    return true;
  QPushButton* b = key == Qt::Key_F1    ? pg.Btn_cx
                   : key == Qt::Key_F4  ? pg.Btn_qx
                   : key == Qt::Key_F8  ? pg.Btn_dylb
                   : key == Qt::Key_F9  ? pg.Btn_dy
                   : key == Qt::Key_F10 ? pg.Btn_dc
                   : key == Qt::Key_F12 ? pg.Btn_xssz
                                        : nullptr;
  // The key counts as handled even when its button is disabled, so a user without the right gets
  // no other reaction from F9 or F10.
  if (b) {
    vcl::ClickIfEnabled(b);
    return true;
  }
  if (key == Qt::Key_PageUp) {
    pg.inputs.first()->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    pg.grid->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// A runner replaces ShowModal for later openings, and passing an empty function brings the modal
// display back.
void SetStatisticsRunner(std::function<void(vcl::Form&)> runner) { g_runner = std::move(runner); }

void RegisterStatisticsForms() {
  // The form lives on the stack and is destroyed when this function returns, so a runner must
  // finish with it before returning and not keep the reference.
  RegisterForm("TForm_wx_tj_tjcx", [](const OpenRequest& r) {
    TForm_wx_tj_tjcx f(r.owner);
    // Forces the requested page into the range of the arrays, so 7 opens the last tab and -1 the
    // first.
    f.PageControl1->setCurrentIndex(std::clamp(r.page, 0, 3));
    f.ReportFlag = r.extra.value("ReportFlag");
    if (f.ReportFlag == "OK") {
      // The business report hands its period.
      for (auto [key, d] : {std::pair{"rq1", &f.pages[0].from}, std::pair{"rq2", &f.pages[0].to}})
        if (r.extra.contains(key)) d->date->setDate(QDate::fromString(r.extra.value(key), "yyyy-MM-dd"));
    }
    // Called before either branch, so a runner too receives a form with its lists filled and its
    // rights applied.
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::repair
