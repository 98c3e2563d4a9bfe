// The repair line query and the parts ranking.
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
#include "dealer/rights.h"
#include "grid_columns.h"
#include "vcl/gridtext.h"

namespace dealer::repair {

namespace {

// Shared by both forms. While it is empty the forms are shown modally; once set, it is handed the
// prepared form instead.
std::function<void(vcl::Form&)> g_runner;

// Builds grid columns from field, title and a kind letter: 'c' counts rows in the footer, 's'
// shows two decimals and a sum, 'm' two decimals without a sum, 'n' a sum without a fixed format,
// and 0 is a plain column.
QVector<vcl::GridColumn> Cols(std::initializer_list<std::tuple<const char*, const char*, char>> columns) {
  QVector<vcl::GridColumn> cols;
  for (auto [f, t, k] : columns) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    if (k == 'c') c.footerKind = vcl::FooterKind::Count;
    if (k == 's' || k == 'm') c.displayFormat = "0.00";
    if (k == 's' || k == 'n') c.footerKind = vcl::FooterKind::Sum;
    cols << FitBillNumber(c);
  }
  return cols;
}

// The blank entry comes first, so index 0, which Clear selects, stands for no claim kind.
const QStringList kClaimKinds = {"", "客户结算", "公司结算", "厂家结算", "公司客户对半结算"};

// Needs just two of the three buttons: if neither is checked, the choice is All.
StateChoice StateOf(QRadioButton* unsettled, QRadioButton* settled) {
  return unsettled->isChecked() ? StateChoice::Unsettled : settled->isChecked() ? StateChoice::Settled
                                                                                : StateChoice::All;
}

// Adds up one column over the loaded rows by index, without moving the query's current record. The
// sum is kept as Decimal, and the callers turn it into a double for formatting alone.
Decimal SumOf(const vcl::Query& q, const char* field) {
  Decimal sum;
  const int col = q.FieldIndex(field);
  for (int i = 0; i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, col));
  return sum;
}

// Joins the statement with its order clause. The old parameters are dropped before binding because
// the set of names changes with the inputs filled in, and one left from the last search might not
// occur in the new text.
void Run(vcl::Query& q, const ListStatement& s) {
  q.SetSQL(s.sql + " " + s.order);
  q.ClearParams();
  q.Bind(s.params).Open();
}

}  // namespace

// ---------------------------------------------------------------- line query

TForm_wx_tc_lscx::TForm_wx_tc_lscx(QWidget* parent)
    : vcl::Form(parent), Query_wxxm(Data().Conn), Query_wxll(Data().Conn) {
  // Each of the two pages has its own inputs, buttons, grid and query; index 0 is the labour page
  // and 1 the materials page throughout this class. The three helpers below build what both pages
  // have in common and run at once, so capturing by reference is enough.
  setObjectName("Form_wx_tc_lscx");
  setWindowTitle("维修查询");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  auto page = [&](const QString& title, auto build) {
    auto* w = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(w);
    build(w, v);
    PageControl1->addTab(w, title);
  };
  // Takes the button members by reference and fills them in, so one helper serves both pages.
  auto radios = [this](QWidget* w, QHBoxLayout* bar, const char* suffix, QRadioButton*& jq, QRadioButton*& mh,
                       QRadioButton*& all, QRadioButton*& wjs, QRadioButton*& js) {
    const MatchModeButtons mm = AddMatchModeButtons(w, bar);
    jq = mm.exact, mh = mm.fuzzy;
    jq->setObjectName(QString("R_jq") + suffix);
    mh->setObjectName(QString("R_mh") + suffix);
    // The three state buttons get a group of their own. Radio buttons under one parent otherwise
    // exclude each other, and checking a state could then uncheck the match mode next to it.
    auto* g = new QButtonGroup(w);
    for (auto [r, name, text] : {std::tuple{&all, "R_all", "全部"}, std::tuple{&wjs, "R_wjs", "未结算"},
                                 std::tuple{&js, "R_js", "结算"}}) {
      *r = new QRadioButton(text, w);
      (*r)->setObjectName(QString(name) + suffix);
      g->addButton(*r);
      bar->addWidget(*r);
    }
    all->setChecked(true);
  };
  // The page's buttons, named with the page's suffix, then the room after them.
  auto buttons = [this](QHBoxLayout* bar, const char* suffix, QPushButton*& cx, QPushButton*& qx, QPushButton*& dy,
                        QPushButton*& dc, QPushButton*& xssz) {
    // The tuples hold the addresses of the members behind the references, so the loop can assign
    // them. No key sequence is given here: both pages have the same five keys, and KeyPreview
    // clicks the button of the page in front.
    for (auto [b, name, text] : {std::tuple{&cx, "Btn_cx", "查询[F1]"}, std::tuple{&qx, "Btn_qx", "取消[F4]"},
                                 std::tuple{&dy, "Btn_dy", "打印[F9]"}, std::tuple{&dc, "Btn_dc", "导出[F10]"},
                                 std::tuple{&xssz, "Btn_xssz", "显示设置[F12]"}})
      *b = AddBarButton(bar, QString(name) + suffix, text);
    bar->addStretch();
  };
  page("维修项目查询", [&](QWidget* w, QVBoxLayout* v) {
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    vcl::LabelledGrid g(grid, this, 5);
    car_code1 = AddLabelledEdit(w, g, "car_code1", "维修单号:");
    cphm1 = AddLabelledEdit(w, g, "cphm1", "车牌号码:");
    xmbm1 = AddLabelledEdit(w, g, "xmbm1", "项目编码:");
    xmmc1 = AddLabelledEdit(w, g, "xmmc1", "项目名称:");
    splb1 = AddLabelledCombo(w, g, "splb1", "索赔类别:", false);
    zxr1 = AddLabelledCombo(w, g, "zxr1", "主修人:");
    wxbz1 = AddLabelledCombo(w, g, "wxbz1", "维修班组:");
    rq1_1 = AddTickDate(w, g, "rq1_1", "开单日期:");
    rq2_1 = AddTickDate(w, g, "rq2_1", "至");
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    radios(w, bar, "", R_jq, R_mh, R_all, R_wjs, R_js);
    buttons(bar, "", Btn_cx, Btn_qx, Btn_dy, Btn_dc, Btn_xssz);
    // The row count sits under the date. Hours and totals are summed in the footer, while unit
    // prices are not, since adding them up would mean nothing.
    DBGridEh_wxxm = vcl::NewDataGrid(
        this, "DBGridEh_wxxm", &Query_wxxm,
        Cols({{"wgrq", "日期", 'c'}, {"car_code", "维修单号", 0}, {"cphm", "车牌号码", 0}, {"khmc", "客户名称", 0},
              {"wxxmbm", "项目编码", 0}, {"wxxmmc", "项目名称", 0}, {"bzgs", "标准工时", 'n'}, {"bzgs_dj", "工时单价", 'm'},
              {"bzgs_zje", "工时总额", 's'}, {"bzgs_kddj", "开单单价", 'm'}, {"bzgs_kddj_zje", "开单总额", 's'},
              {"zxr", "主修人", 0}, {"nbgs", "内部工时", 'n'}, {"nbgs_dj", "工时单价", 'm'}, {"nbgs_zje", "工时总额", 's'},
              {"nbgs_tc", "工时费提成", 's'}, {"wxbz", "维修班组", 0}, {"splb", "索赔类别", 0}, {"edit_bs", "改", 0},
              {"car_name", "操作员", 0}, {"car_time", "操作时间", 0}}));
    DBGridEh_wxxm->SetFooterVisible(true);
    v->addWidget(DBGridEh_wxxm, 1);
  });
  page("维修领料查询", [&](QWidget* w, QVBoxLayout* v) {
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    vcl::LabelledGrid g(grid, this, 5);
    car_code2 = AddLabelledEdit(w, g, "car_code2", "维修单号:");
    cphm2 = AddLabelledEdit(w, g, "cphm2", "车牌号码:");
    pjbm = AddLabelledEdit(w, g, "pjbm", "配件编码:");
    pjmc = AddLabelledEdit(w, g, "pjmc", "配件名称:");
    cx = AddLabelledEdit(w, g, "cx", "车型:");
    cd = AddLabelledEdit(w, g, "cd", "产地:");
    lly = AddLabelledCombo(w, g, "lly", "领料员:");
    splb2 = AddLabelledCombo(w, g, "splb2", "索赔类别:", false);
    rq1_2 = AddTickDate(w, g, "rq1_2", "开单日期:");
    rq2_2 = AddTickDate(w, g, "rq2_2", "至");
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    // The suffixes differ within this page: the radio buttons are named with "2", as R_jq2, but
    // the push buttons with "1", as Btn_cx1.
    radios(w, bar, "2", R_jq2, R_mh2, R_all2, R_wjs2, R_js2);
    buttons(bar, "1", Btn_cx1, Btn_qx1, Btn_dy1, Btn_dc1, Btn_xssz1);
    DBGridEh_wxll = vcl::NewDataGrid(
        this, "DBGridEh_wxll", &Query_wxll,
        Cols({{"wgrq", "日期", 'c'}, {"car_code", "维修单号", 0}, {"cphm", "车牌号码", 0}, {"khmc", "客户名称", 0},
              {"pjbm", "配件编码", 0}, {"pjmc", "配件名称", 0}, {"cx", "车型", 0}, {"cd", "产地", 0}, {"dw", "单位", 0},
              {"xssl", "数量", 'n'}, {"xsdj", "销售单价", 'm'}, {"xsje", "销售金额", 's'}, {"kddj", "开单单价", 'm'},
              {"kdje", "开单金额", 's'}, {"hw", "货位", 0}, {"ck", "仓货", 0}, {"tycx", "通用车型", 0},
              {"ycbm", "原厂码", 0}, {"hhm", "互换码", 0}, {"splb", "索赔类别", 0}, {"lly", "领料员", 0},
              {"edit_bs", "改", 0}, {"car_name", "操作员", 0}, {"car_time", "操作时间", 0}}));
    DBGridEh_wxll->SetFooterVisible(true);
    v->addWidget(DBGridEh_wxll, 1);
  });
  // The claim kinds are fixed and filled once; the lists of staff and teams are loaded in
  // FormShow.
  for (QComboBox* c : {splb1, splb2}) c->addItems(kClaimKinds);
  Keys().AddGrid(DBGridEh_wxxm);
  Keys().AddGrid(DBGridEh_wxll);
  resize(1200, 700);
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_wx_tc_lscx::Btn_cxClick);
  connect(Btn_cx1, &QPushButton::clicked, this, &TForm_wx_tc_lscx::Btn_cx1Click);
  // A click on a state searches again at once, whereas changing the match mode waits for the next
  // search. The initial setChecked emits no clicked, so opening the form starts no search.
  for (QRadioButton* r : {R_all, R_wjs, R_js}) connect(r, &QRadioButton::clicked, this, &TForm_wx_tc_lscx::Btn_cxClick);
  for (QRadioButton* r : {R_all2, R_wjs2, R_js2})
    connect(r, &QRadioButton::clicked, this, &TForm_wx_tc_lscx::Btn_cx1Click);
  connect(Btn_qx, &QPushButton::clicked, this, [this] { Clear(0); });
  connect(Btn_qx1, &QPushButton::clicked, this, [this] { Clear(1); });
  connect(Btn_dy, &QPushButton::clicked, this, [this] { Print(0); });
  connect(Btn_dy1, &QPushButton::clicked, this, [this] { Print(1); });
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (Query_wxxm.Active() && !Query_wxxm.IsEmpty()) forms::ExportList(DBGridEh_wxxm, this);
  });
  connect(Btn_dc1, &QPushButton::clicked, this, [this] {
    if (Query_wxll.Active() && !Query_wxll.IsEmpty()) forms::ExportList(DBGridEh_wxll, this);
  });
  // Connected after both pages are in place, because adding the first tab already emits
  // currentChanged and ShowPage works with the buttons of the finished page.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_wx_tc_lscx::ShowPage);
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  DisableUntilBuilt(Btn_dy1, "TForm_kc_dysz");
  for (vcl::DataGrid* g : {DBGridEh_wxxm, DBGridEh_wxll}) {
    QPushButton* b = g == DBGridEh_wxxm ? Btn_xssz : Btn_xssz1;
    // The grid is captured by value, as the loop variable is gone by the time of the click. The
    // tag joins form and grid name with "$", the same key under which FormShow restores the
    // layout.
    connect(b, &QPushButton::clicked, this, [this, g] {
      OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_tc_lscx$" + g->objectName(), .owner = this});
    });
    DisableUntilBuilt(b, "TFrm_ColSelect");
    // The view and the default order repeat what LineSearch uses; a change there has to be made
    // here too.
    SortByTitle(g, g == DBGridEh_wxxm ? "V_Repair_RepairItemList" : "V_Repair_RepairSalesList",
                "order by wgrq desc, id desc");
  }
}

// The queries are members and go before the base class deletes the grids, so both grids are
// detached first.
TForm_wx_tc_lscx::~TForm_wx_tc_lscx() {
  DBGridEh_wxxm->SetQuery(nullptr);
  DBGridEh_wxll->SetQuery(nullptr);
}

// Prepares the form and has to be called before it is shown. It puts the dates back, loads the
// lists, restores the column layouts and lets ShowPage set up the page in front.
void TForm_wx_tc_lscx::FormShow() {
  const QDate today = QDate::currentDate();
  for (auto* d : {&rq1_1, &rq2_1, &rq1_2, &rq2_2}) d->Set({}), d->date->setDate(today);
  FillRepairDictCombo(wxbz1, "班组名称", "0");
  FillRepairStaffCombo(zxr1);
  FillRepairStaffCombo(lly);
  // Filling an empty combo box selects its first entry. The searches read currentText, so without
  // this step the first person or team would narrow the very first search.
  for (QComboBox* c : {wxbz1, zxr1, lly}) c->setEditText(QString());
  DBGridEh_wxxm->RestoreLayout(vcl::GridLayoutFile(), "TForm_wx_tc_lscx$DBGridEh_wxxm");
  DBGridEh_wxll->RestoreLayout(vcl::GridLayoutFile(), "TForm_wx_tc_lscx$DBGridEh_wxll");
  // Called directly, since currentChanged is not emitted when the page in front stays the same.
  ShowPage(PageControl1->currentIndex());
}

// The second index is 0 search, 1 clear, 2 print, 3 export and 4 column settings. ShowPage, Print
// and KeyPreview rely on these numbers, so the order in the array must not change alone. Both
// indexes are used unchecked: page has to be 0 or 1.
QPushButton* TForm_wx_tc_lscx::PageButton(int page, int which) const {
  QPushButton* const buttons[2][5] = {{Btn_cx, Btn_qx, Btn_dy, Btn_dc, Btn_xssz},
                                      {Btn_cx1, Btn_qx1, Btn_dy1, Btn_dc1, Btn_xssz1}};
  return buttons[page][which];
}

// Sets title, rights and focus for one page. The rights are applied just to the buttons of the
// page shown, so it has to run at each change of page. Clearing needs no right, and the column
// settings share one between the pages.
void TForm_wx_tc_lscx::ShowPage(int page) {
  setWindowTitle(page == 0 ? "维修项目查询" : "维修领料查询");
  SetBitBtnRight(PageButton(page, 0), nullptr, page == 0 ? "qx288" : "qx292");
  SetBitBtnRight(PageButton(page, 3), nullptr, page == 0 ? "qx289" : "qx293");
  SetBitBtnRight(PageButton(page, 2), nullptr, page == 0 ? "qx1591" : "qx294");
  SetBitBtnRight(PageButton(page, 4), nullptr, "qx274");
  (page == 0 ? car_code1 : car_code2)->setFocus();
}

// Also runs from the state radio buttons, which stay clickable when the user may not search; hence
// the check of the button itself.
void TForm_wx_tc_lscx::Btn_cxClick() {
  if (!Btn_cx->isEnabled()) return;
  LineFilter f;
  // An empty prefix in the parameters falls back to kPrefixWX. An empty one would match any order
  // number, as LineSearch puts a % on each side.
  f.prefix = Params().PrefixWX.isEmpty() ? kPrefixWX : Params().PrefixWX;
  f.state = StateOf(R_wjs, R_js);
  f.exact = R_jq->isChecked();
  f.mayShowHidden = UserHolds("qx676");
  f.car_code = car_code1->text(), f.cphm = cphm1->text(), f.wxxmbm = xmbm1->text(), f.wxxmmc = xmmc1->text();
  f.splb = splb1->currentText(), f.zxr = zxr1->currentText(), f.wxbz = wxbz1->currentText();
  f.from = rq1_1.Text(), f.to = rq2_1.Text();
  // Kept so that Print works from the statement behind the rows on screen, even if the inputs have
  // been changed since.
  last[0] = LineSearch(f);
  Run(Query_wxxm, last[0]);
  DBGridEh_wxxm->setFocus();
}

// The counterpart for the materials page: materials switches LineSearch to the other view and its
// inputs, and the result goes to the second query and last[1].
void TForm_wx_tc_lscx::Btn_cx1Click() {
  if (!Btn_cx1->isEnabled()) return;
  LineFilter f;
  f.materials = true;
  f.prefix = Params().PrefixWX.isEmpty() ? kPrefixWX : Params().PrefixWX;
  f.state = StateOf(R_wjs2, R_js2);
  f.exact = R_jq2->isChecked();
  f.mayShowHidden = UserHolds("qx676");
  f.car_code = car_code2->text(), f.cphm = cphm2->text(), f.pjbm = pjbm->text(), f.pjmc = pjmc->text();
  f.cx = cx->text(), f.cd = cd->text(), f.lly = lly->currentText(), f.splb = splb2->currentText();
  f.from = rq1_2.Text(), f.to = rq2_2.Text();
  last[1] = LineSearch(f);
  Run(Query_wxll, last[1]);
  DBGridEh_wxll->setFocus();
}

// Resets inputs of one page and puts the focus in its first box. The rows found stay in the grid,
// and the state and match mode stay as chosen.
void TForm_wx_tc_lscx::Clear(int page) {
  const QDate today = QDate::currentDate();
  if (page == 0) {
    for (QLineEdit* e : {cphm1, car_code1, xmbm1, xmmc1}) e->clear();
    // The index is set first because selecting an entry also writes its text. In the loaded lists
    // entry 0 can be a real name, so the text is emptied afterwards.
    for (QComboBox* c : {splb1, zxr1, wxbz1}) c->setCurrentIndex(0), c->setEditText(QString());
    for (auto* d : {&rq1_1, &rq2_1}) d->Set({}), d->date->setDate(today);
    car_code1->setFocus();
  } else {
    for (QLineEdit* e : {car_code2, pjbm, pjmc, cphm2}) e->clear();
    for (QComboBox* c : {splb2, lly}) c->setCurrentIndex(0), c->setEditText(QString());
    for (auto* d : {&rq1_2, &rq2_2}) d->Set({}), d->date->setDate(today);
    car_code2->setFocus();
  }
}

// Does nothing before the first search, on an empty result or while the print button is disabled.
// Otherwise it hands the print form the stored statement with its parameters, period, row count
// and a total line worked out from the loaded rows.
void TForm_wx_tc_lscx::Print(int page) {
  vcl::Query& q = page == 0 ? Query_wxxm : Query_wxll;
  if (!q.Active() || q.IsEmpty() || !PageButton(page, 2)->isEnabled()) return;
  forms::ListPrint t;
  t.sql = last[page].sql;
  t.params = last[page].params;
  t.rows = q.RecordCount();
  t.period = last[page].period;
  if (page == 0) {
    t.total = "(合计)  标准工时总额:" + vcl::FormatFloat("￥,0.00", SumOf(q, "bzgs_zje").ToDouble());
    t.layoutKey = "打印维修项目查询";
    t.title = "维修项目清单";
    // Each entry pairs a field of the query with its printed heading, separated by "=". The names
    // must exist in the view of this page.
    t.fields = {"wxxmbm=项目编码", "wxxmmc=项目名称", "bzgs=标准工时", "bzgs_dj=工时单价", "bzgs_zje=工时总额",
                "zxr=主修人",      "splb=索赔类别",   "nbgs=内部工时", "nbgs_dj=内工单价", "nbgs_zje=内工总额"};
  } else {
    // The quantity is written as a plain number, without the currency sign and the two fixed
    // decimals of the amount.
    t.total = "(合计)  总数量:" + SumOf(q, "xssl").ToPlainString() + "  销售金额:" +
              vcl::FormatFloat("￥,0.00", SumOf(q, "xsje").ToDouble());
    t.layoutKey = "打印维修领料查询";
    t.title = "维修领料清单";
    t.fields = {"pjbm=配件编码", "pjmc=配件名称", "cx=车型",       "cd=产地", "dw=单位",
                "xssl=数量",     "xsdj=销售单价", "xsje=销售金额", "hw=货位"};
  }
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

bool TForm_wx_tc_lscx::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const int page = PageControl1->currentIndex();
  // Ctrl+Delete in either grid is swallowed, so it reaches neither the grid nor the base class.
  if ((receiver == DBGridEh_wxxm || receiver == DBGridEh_wxll) && key == Qt::Key_Delete &&
      (event->modifiers() & Qt::ControlModifier))
    return true;
  // Turns the key into the button number of PageButton: F9 on the materials page gives 2 and so
  // clicks Btn_dy1.
  const int which = key == Qt::Key_F1    ? 0
                    : key == Qt::Key_F4  ? 1
                    : key == Qt::Key_F9  ? 2
                    : key == Qt::Key_F10 ? 3
                    : key == Qt::Key_F12 ? 4
                                         : -1;
  // The key counts as handled even if its button is disabled, so it cannot set off anything else.
  if (which >= 0) {
    vcl::ClickIfEnabled(PageButton(page, which));
    return true;
  }
  if (key == Qt::Key_PageUp) {
    (page == 0 ? car_code1 : car_code2)->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    (page == 0 ? DBGridEh_wxxm : DBGridEh_wxll)->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// ---------------------------------------------------------------- parts ranking

TForm_wx_tjbb_wxpjphb::TForm_wx_tjbb_wxpjphb(QWidget* parent) : vcl::Form(parent), Query_pjph(Data().Conn) {
  // One page with a single query; RankingSearch supplies the rows, and the column names in the
  // grid below are the aliases of its select.
  setObjectName("Form_wx_tjbb_wxpjphb");
  setWindowTitle("维修配件排行榜");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 6);
  pjbm = AddLabelledEdit(this, g, "pjbm", "配件编码:");
  pjmc = AddLabelledEdit(this, g, "pjmc", "配件名称:");
  cx = AddLabelledEdit(this, g, "cx", "车型:");
  cd = AddLabelledEdit(this, g, "cd", "产地:");
  rq1 = AddTickDate(this, g, "rq1", "出库日期:");
  rq2 = AddTickDate(this, g, "rq2", "日 期 至:");
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_tj = AddBarButton(bar, "Btn_tj", "统计[F1]");
  SetMainAction(Btn_tj);
  // With just one page no key is claimed twice, so these buttons can carry their shortcuts
  // themselves.
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  // The average prices have no footer sum. The kddj column is the profit per part here, not the
  // billed unit price it shows in the materials query.
  GridEh_pjph = vcl::NewDataGrid(
      this, "GridEh_pjph", &Query_pjph,
      Cols({{"pjbm", "配件编码", 'c'}, {"pjmc", "配件名称", 0}, {"cx", "车型", 0}, {"cd", "产地", 0},
            {"xssl", "数量", 'n'}, {"xsdj", "销售平均单价", 'm'}, {"xsje", "销售总金额", 's'},
            {"jhdj", "进货平均单价", 'm'}, {"jhje", "进货总金额", 's'}, {"kddj", "总利润", 's'}}));
  GridEh_pjph->SetFooterVisible(true);
  lay->addWidget(GridEh_pjph, 1);
  Keys().AddGrid(GridEh_pjph);
  resize(1000, 620);
  connect(Btn_tj, &QPushButton::clicked, this, &TForm_wx_tjbb_wxpjphb::Btn_tjClick);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_wx_tjbb_wxpjphb::Print);
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (Query_pjph.Active() && !Query_pjph.IsEmpty()) forms::ExportList(GridEh_pjph, this);
  });
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_tjbb_wxpjphb$GridEh_pjph", .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  SortByTitle(GridEh_pjph, "V_Repair_RepairSalesList_union", "ORDER BY xssl desc");
}

// Detaches the grid before the member query is destroyed, as the grid itself lives on until the
// base class deletes it.
TForm_wx_tjbb_wxpjphb::~TForm_wx_tjbb_wxpjphb() { GridEh_pjph->SetQuery(nullptr); }

// Restores the layout, applies the rights for printing and export and sets the date pickers; no
// search is run.
void TForm_wx_tjbb_wxpjphb::FormShow() {
  GridEh_pjph->RestoreLayout(vcl::GridLayoutFile(), "TForm_wx_tjbb_wxpjphb$GridEh_pjph");
  SetBitBtnRight(Btn_dy, nullptr, "qx347");
  SetBitBtnRight(Btn_dc, nullptr, "qx348");
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  const QDate today = QDate::currentDate();
  rq1.Set({});
  // Starts one calendar month back. Qt moves to the last valid day if needed, so 31 March leads to
  // the end of February.
  rq1.date->setDate(today.addMonths(-1));
  rq2.Set({});
  rq2.date->setDate(today);
  pjbm->setFocus();
}

// Searches with the present inputs and keeps the statement for Print. The period printed later
// therefore belongs to the rows shown.
void TForm_wx_tjbb_wxpjphb::Btn_tjClick() {
  RankingFilter f;
  f.pjbm = pjbm->text(), f.pjmc = pjmc->text(), f.cx = cx->text(), f.cd = cd->text();
  f.from = rq1.Text(), f.to = rq2.Text();
  last = RankingSearch(f);
  Run(Query_pjph, last);
  GridEh_pjph->setFocus();
}

// Needs an opened query with rows and an enabled button, since it works from the result of the
// last search.
void TForm_wx_tjbb_wxpjphb::Print() {
  if (!Query_pjph.Active() || Query_pjph.IsEmpty() || !Btn_dy->isEnabled()) return;
  forms::ListPrint t;
  // The order clause goes along in the statement, so its rows come by descending quantity as in
  // the fresh search.
  t.sql = last.sql + " " + last.order;
  t.params = last.params;
  t.rows = Query_pjph.RecordCount();
  t.period = last.period;
  // Sums the profit column over all rows, losses included: 140 and -20 give 120.00.
  t.total = "利润合计:" + vcl::FormatFloat(",0.00", SumOf(Query_pjph, "kddj").ToDouble()) + " (元)";
  t.layoutKey = "打印维修配件排行榜";
  t.title = "维修配件排行榜";
  t.fields = {"pjbm=配件编码", "pjmc=配件名称",     "xssl=数量",       "jhdj=进货平均单价",
              "jhje=进货总金额", "xsdj=销售平均单价", "xsje=销售总金额", "kddj=总利润"};
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

// Has to run before either form is opened by its class name. Each opening builds a fresh form on
// the stack, prepares it with FormShow and destroys it when the runner or ShowModal returns.
void RegisterLineQueryForms() {
  RegisterForm("TForm_wx_tc_lscx", [](const OpenRequest& r) {
    TForm_wx_tc_lscx f(r.owner);
    // The menu shows one page and hides the other.
    const int page = r.page >= 0 ? r.page : r.extra.value("TabSheet1") == "hidden" ? 1 : 0;
    // The page is selected before the other tab is hidden; hiding the current tab would make Qt
    // choose another by itself. A page number in the request wins; without one, a hidden
    // "TabSheet1" means page 1 and anything else page 0.
    f.PageControl1->setCurrentIndex(page);
    // 1 - page names the other tab, which works for exactly two pages.
    f.PageControl1->setTabVisible(1 - page, false);
    f.FormShow();
    // Comes after FormShow, because ShowPage sets the title of the page and would overwrite the
    // caption.
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
  RegisterForm("TForm_wx_tjbb_wxpjphb", [](const OpenRequest& r) {
    TForm_wx_tjbb_wxpjphb f(r.owner);
    f.FormShow();
    if (g_runner) g_runner(f);
    else f.ShowModal();
  });
}

// Replaces the runner for both forms; an empty function brings back ShowModal.
void SetLineQueryRunner(std::function<void(vcl::Form&)> runner) { g_runner = std::move(runner); }

}  // namespace dealer::repair
