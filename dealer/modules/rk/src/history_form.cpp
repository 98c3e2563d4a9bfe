// The receiving history windows.
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/history_forms.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

namespace {

// When set, Btn_jdClick exports the document to the target this returns and opens no preview.
std::function<QString()> g_documentTarget;
// Takes over the run of both history windows when set; otherwise they are shown modally.
std::function<void(TForm_rk_rkd_lscx&)> g_runner;

vcl::GridColumn Col(const char* f, const char* t, int w = 80) { return vcl::GridColumn{f, t, w}; }
vcl::GridColumn Money(const char* f, const char* t, vcl::FooterKind footer = vcl::FooterKind::None) {
  vcl::GridColumn c = Col(f, t);
  c.displayFormat = "0.00";
  c.footerKind = footer;
  // Only a summed column gets a footer value; a counted or empty footer needs no decimals.
  if (footer == vcl::FooterKind::Sum) c.footerValue = "0.00";
  return c;
}
// Works on a copy and replaces whatever footer the column had, so it can be wrapped around the
// result of any other column helper.
vcl::GridColumn Counted(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Count;
  return c;
}
vcl::GridColumn Summed(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}

using vcl::FooterKind;

// Amounts are summed in the footer, but the tax rate is not, since a total of rates has no
// meaning. The footer under the bill number counts the bills.
QVector<vcl::GridColumn> BillColumns() {
  return {vcl::Ticked(Col("jjrk", "急件", 40)), Counted(Col("car_code", "单号", 130)), Col("rkrq", "开单日期"),
          Col("gys", "供应商名称", 140), Col("lxdh", "联系电话"), Col("jsfs", "结算方式"), Col("fpzl", "发票类型"),
          Money("C_pjje", "配件金额", FooterKind::Sum), Money("C_ysf", "运输费用", FooterKind::Sum),
          Money("C_yh", "优惠", FooterKind::Sum), Money("C_yfje", "应付金额", FooterKind::Sum),
          Money("C_ysje", "已付金额", FooterKind::Sum), Money("C_qk", "尚欠金额", FooterKind::Sum),
          Money("C_sl", "税率"), Money("C_bhse", "不含税额", FooterKind::Sum), Money("C_se", "税额", FooterKind::Sum),
          Col("bz", "备注"), Col("ywy", "采购员"), Col("fhfs", "发货方式"), Col("dbfs", "打包方式"),
          Col("oper_name", "开单员"), Col("oper_time", "开单时间", 130), Col("oper_name2", "结算员"),
          Col("oper_time2", "结算时间", 130)};
}

// The lines of one bill, shown below the bill list. Bill number and supplier are left out, because
// the row selected above already gives them.
QVector<vcl::GridColumn> BillLineColumns() {
  return {Col("isbmpN", "图", 30), Counted(Col("pjbm", "配件编码", 100)), Col("pjmc", "配件名称", 140),
          Col("cx", "车型"), Col("cd", "产地"), Col("dw", "单位", 50), Summed(Col("rksl", "数量")),
          Money("jhdj", "进货单价"), Money("jhje", "进货金额", FooterKind::Sum), Money("C_sl", "税率"),
          Money("C_bhse_jh", "不含税额", FooterKind::Sum), Money("C_se_jh", "税额", FooterKind::Sum),
          Money("lsdj", "销售单价"), Money("lsje", "销售金额", FooterKind::Sum), Money("ycdj", "原厂单价"),
          Money("pfdj", "批发单价"), Money("dbdj", "调拨单价"), Money("wbdj", "外币单价"), Col("ck", "仓库"),
          Col("hw", "货位"), Col("pjfl", "配件分类"), Col("ycbm", "原厂编码"), Col("hhm", "互换码"),
          Col("tycx", "通用车型"), Col("bz", "备注")};
}

// Here lines of many bills stand together, so each row also carries its bill's number, date,
// supplier and staff.
QVector<vcl::GridColumn> LineColumns() {
  return {vcl::Ticked(Col("jjrk", "急件", 40)), Col("isbmpN", "图", 30), Counted(Col("car_code", "单号", 130)),
          Col("rkrq", "开单日期"), Col("gys", "供应商名称", 140), Col("lxdh", "联系电话"),
          Col("pjbm", "配件编码", 100), Col("pjmc", "配件名称", 140), Col("cx", "车型"), Col("cd", "产地"),
          Col("dw", "单位", 50), Summed(Col("rksl", "数量")), Money("jhdj", "进货单价"),
          Money("jhje", "进货金额", FooterKind::Sum), Money("C_sl", "税率"),
          Money("C_bhse_jh", "不含税额", FooterKind::Sum), Money("C_se_jh", "税额", FooterKind::Sum),
          Money("lsdj", "销售单价"), Money("lsje", "销售金额"), Col("ck", "仓库"), Col("hw", "货位"),
          Col("pjfl", "配件分类"), Col("ywy", "采购员"), Col("oper_name", "开单员"),
          Col("oper_time", "开单时间", 130)};
}

// Adds up the rows by index and so leaves the query's current record where it is. An unknown field
// has a negative index; the loop then does not run and the sum is zero.
Decimal SumOf(const vcl::Query& q, const QString& field) {
  Decimal sum;
  const int c = q.FieldIndex(field);
  for (int i = 0; c >= 0 && i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, c));
  return sum;
}

// The document of a bill type as the receiving bill names it.
QString DocumentPrefix(BillType t) {
  // The switch names every type and has no default, so a compiler can warn when a new one is
  // added. Receipt leaves it by break and gets the "RK" at the end.
  switch (t) {
    case BillType::Order: return "DH";
    case BillType::TransferIn: return "RD";
    case BillType::Return: return "RT";
    case BillType::Receipt: break;
  }
  return "RK";
}

// The variants of titles and layout keys by mode: order, transfer, return, else receipt.
QString ByMode(BillType t, const char* order, const char* transfer, const char* ret, const char* receipt) {
  // The four texts are told apart by position alone: order, transfer, return, receipt. Swapping
  // two of them at a call still compiles and gives the wrong title.
  switch (t) {
    case BillType::Order: return order;
    case BillType::TransferIn: return transfer;
    case BillType::Return: return ret;
    case BillType::Receipt: break;
  }
  return receipt;
}

}  // namespace

void SetHistoryDocumentTarget(std::function<QString()> target) { g_documentTarget = std::move(target); }
void SetHistoryRunner(std::function<void(TForm_rk_rkd_lscx&)> runner) { g_runner = std::move(runner); }

// ---------------------------------------------------------------- TForm_rk_rkd_lscx

TForm_rk_rkd_lscx::TForm_rk_rkd_lscx(bool combined, QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), Query_dhmx(Data().Conn), Query_mx(Data().Conn), combined_(combined) {
  // One class serves two windows. The combined one gets check boxes for receipts, returns and
  // transfers; the plain one gets the paid-state radio buttons, Btn_xg and jjrk2. Code that
  // touches any of these must test combined_ or the pointer first.
  setObjectName(combined ? "Form_rk_rkd_lscx_zh" : "Form_rk_rkd_lscx");
  setWindowTitle(combined ? "入库综合查询" : "入库历史查询");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  // The empty entry comes first because the clear handlers go back to index 0.
  const QStringList yesNo = {"", "是", "否"};
  // A supplier box with the button of the supplier picker behind it.
  auto supplier = [](QWidget* page, QLineEdit** box, QPushButton** button, const char* name, const char* buttonName) {
    // Box and button share one row widget, so the filter grid treats the pair as a single cell.
    auto* row = new QWidget(page);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    *box = NamedEdit(row, name);
    *button = vcl::NewButton(row, buttonName, "…");
    h->addWidget(*box, 1);
    h->addWidget(*button);
    return row;
  };

  // ---- tab 1: bills
  auto* t1 = new QWidget(PageControl1);
  t1->setObjectName("TabSheet1");
  PageControl1->addTab(t1, "入库单号");
  auto* v1 = new QVBoxLayout(t1);
  auto* g1 = new QGridLayout;
  vcl::LabelledGrid f1(g1, t1, 4);
  f1.Add("供应商:", supplier(t1, &gys, &gys_btn, "gys", "gys_btn"));
  car_code = NamedEdit(t1, "car_code");
  f1.Add("单据编号:", car_code);
  jsfs = NamedCombo(t1, "jsfs");
  f1.Add("结算方式:", jsfs);
  fpzl = NamedCombo(t1, "fpzl");
  f1.Add("发票种类:", fpzl);
  f1.Add("开单日期:", CheckedDate(t1, &C_rq1, &rq1, "rq1", "C_rq1"));
  f1.Add("日期至:", CheckedDate(t1, &C_rq2, &rq2, "rq2", "C_rq2"));
  jjrk = NamedCombo(t1, "jjrk", yesNo);
  f1.Add("急件入库:", jjrk);
  auto* opts1 = new QHBoxLayout;
  // Of this pair only R_jq is read: checked, it asks for an exact match in the search on this tab.
  opts1->addWidget(MatchPair(t1, &R_jq, &R_mh, "R_jq", "R_mh"));
  if (combined) {
    C_jh = NamedCheck(t1, "C_jh", "进货");
    C_th = NamedCheck(t1, "C_th", "退货");
    C_db = NamedCheck(t1, "C_db", "调拨");
    for (QCheckBox* c : {C_jh, C_th, C_db}) {
      c->setChecked(true);
      opts1->addWidget(c);
      // A click on a box searches at once. Ticking the boxes by setChecked sends no clicked
      // signal, so building the form runs no query.
      connect(c, &QCheckBox::clicked, this, &TForm_rk_rkd_lscx::Btn_searchClick);
    }
  } else {
    // The three radio buttons get a parent of their own. Qt makes radio buttons with the same
    // parent exclude each other, so on a shared parent they would also switch off the exact/fuzzy
    // pair.
    auto* paid = new QWidget(t1);
    auto* p = new QHBoxLayout(paid);
    p->setContentsMargins(0, 0, 0, 0);
    auto radio = [paid](const char* name, const char* text) {
      auto* r = new QRadioButton(text, paid);
      r->setObjectName(name);
      return r;
    };
    R_0 = radio("R_0", "全部");
    R_1 = radio("R_1", "己付清");
    R_2 = radio("R_2", "未付清");
    R_0->setChecked(true);
    for (QRadioButton* r : {R_0, R_1, R_2}) {
      p->addWidget(r);
      connect(r, &QRadioButton::clicked, this, &TForm_rk_rkd_lscx::Btn_searchClick);
    }
    opts1->addWidget(paid);
  }
  C_show = NamedCheck(t1, "C_show", "显示明细");
  C_show->setChecked(true);
  opts1->addWidget(C_show);
  opts1->addStretch();
  v1->addLayout(g1);
  v1->addLayout(opts1);
  auto* bar1 = new QHBoxLayout;
  Btn_search = AddBarButton(bar1, "Btn_search", "查询[F1]");
  Btn_clear = AddBarButton(bar1, "Btn_clear", "清空[F4]");
  // Actions found only on this tab carry their key on the button. The captions with F1, F4, F9,
  // F10 and F12 appear on both tabs, so those keys are left to KeyPreview, which picks the button
  // of the visible tab.
  Btn_mx = AddBarButton(bar1, "Btn_mx", "明细[F2]", Qt::Key_F2);
  Btn_del = AddBarButton(bar1, "Btn_del", "删除[F3]", Qt::Key_F3);
  if (!combined) Btn_xg = AddBarButton(bar1, "Btn_xg", "修改[F6]", Qt::Key_F6);
  Btn_jd = AddBarButton(bar1, "Btn_jd", "结算单[F8]", Qt::Key_F8);
  Btn_dy = AddBarButton(bar1, "Btn_dy", "打印[F9]");
  Btn_dc = AddBarButton(bar1, "Btn_dc", "导出[F10]");
  Btn_xssz = AddBarButton(bar1, "Btn_xssz", "显示设置[F12]");
  bar1->addStretch();
  v1->addLayout(bar1);
  GridEh_dh = vcl::NewDataGrid(this, "GridEh_dh", &Query_dh, BillColumns());
  GridEh_dh->SetFooterVisible(true);
  v1->addWidget(GridEh_dh, 2);
  // Grid and hint share one panel, so C_show can hide both with a single call and give the room to
  // the bill list.
  P_mx = new QWidget(t1);
  P_mx->setObjectName("P_mx");
  auto* pm = new QVBoxLayout(P_mx);
  pm->setContentsMargins(0, 0, 0, 0);
  GridEh_dhmx = vcl::NewDataGrid(this, "GridEh_dhmx", &Query_dhmx, BillLineColumns());
  GridEh_dhmx->SetFooterVisible(true);
  pm->addWidget(GridEh_dhmx, 1);
  pm->addWidget(new QLabel("[注] 右键查看图片", P_mx));
  v1->addWidget(P_mx, 1);

  // ---- tab 2: lines
  auto* t2 = new QWidget(PageControl1);
  t2->setObjectName("TabSheet2");
  PageControl1->addTab(t2, "入库明细");
  auto* v2 = new QVBoxLayout(t2);
  auto* g2 = new QGridLayout;
  vcl::LabelledGrid f2(g2, t2, 4);
  pjbm = NamedEdit(t2, "pjbm");
  f2.Add("配件编码:", pjbm);
  pjmc = NamedEdit(t2, "pjmc");
  f2.Add("配件名称:", pjmc);
  cx = NamedCombo(t2, "cx");
  f2.Add("车型:", cx);
  cd = NamedCombo(t2, "cd");
  f2.Add("产地:", cd);
  f2.Add("供应商:", supplier(t2, &gys_mx, &gys_mx_btn, "gys_mx", "gys_mx_btn"));
  ywy = NamedCombo(t2, "ywy");
  f2.Add("采购员:", ywy);
  car_code2 = NamedEdit(t2, "car_code2");
  f2.Add("单号:", car_code2);
  // The plain window alone has this filter on the line tab; elsewhere jjrk2 is tested for null
  // before it is used.
  if (!combined) {
    jjrk2 = NamedCombo(t2, "jjrk2", yesNo);
    f2.Add("急件入库:", jjrk2);
  }
  ck = NamedCombo(t2, "ck");
  f2.Add("仓库:", ck);
  isbmp = NamedCombo(t2, "isbmp", yesNo);
  f2.Add("图片:", isbmp);
  f2.Add("开单日期:", CheckedDate(t2, &C_rq1_mx, &rq1_mx, "rq1_mx", "C_rq1_mx"));
  f2.Add("日期至:", CheckedDate(t2, &C_rq2_mx, &rq2_mx, "rq2_mx", "C_rq2_mx"));
  v2->addLayout(g2);
  auto* opts2 = new QHBoxLayout;
  opts2->addWidget(MatchPair(t2, &R_jq2, &R_mh2, "R_jq2", "R_mh2"));
  if (combined) {
    C_jh2 = NamedCheck(t2, "C_jh2", "进货");
    C_th2 = NamedCheck(t2, "C_th2", "退货");
    C_db2 = NamedCheck(t2, "C_db2", "调拨");
    for (QCheckBox* c : {C_jh2, C_th2, C_db2}) {
      c->setChecked(true);
      opts2->addWidget(c);
      connect(c, &QCheckBox::clicked, this, &TForm_rk_rkd_lscx::Btn_rk_mxcxClick);
    }
  }
  opts2->addStretch();
  v2->addLayout(opts2);
  auto* bar2 = new QHBoxLayout;
  Btn_rk_mxcx = AddBarButton(bar2, "Btn_rk_mxcx", "查询[F1]");
  Btn_clear2 = AddBarButton(bar2, "Btn_clear2", "清空[F4]");
  Btn_dy2 = AddBarButton(bar2, "Btn_dy2", "打印[F9]");
  Btn_dc_mx = AddBarButton(bar2, "Btn_dc_mx", "导出[F10]");
  Btn_xssz2 = AddBarButton(bar2, "Btn_xssz2", "显示设置[F12]");
  bar2->addStretch();
  v2->addLayout(bar2);
  GridEh_mx = vcl::NewDataGrid(this, "GridEh_mx", &Query_mx, LineColumns());
  GridEh_mx->SetFooterVisible(true);
  v2->addWidget(GridEh_mx, 1);
  v2->addWidget(new QLabel("[注] 右键查看图片", t2));
  resize(1150, 700);
  // Has to come last, because the connections use the controls, the grids and their selection
  // models created above.
  Wire();
}

void TForm_rk_rkd_lscx::Wire() {
  connect(Btn_search, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_searchClick);
  connect(Btn_rk_mxcx, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_rk_mxcxClick);
  connect(Btn_clear, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_clearClick);
  connect(Btn_clear2, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_clear2Click);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_delClick);
  connect(Btn_jd, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_jdClick);
  connect(Btn_mx, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_mxClick);
  // Absent in the combined window, where connecting a null sender would only produce a warning
  // from Qt.
  if (Btn_xg) connect(Btn_xg, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_xgClick);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_dyClick);
  connect(Btn_dy2, &QPushButton::clicked, this, &TForm_rk_rkd_lscx::Btn_dy2Click);
  // An empty bill list is not exported; the click then does nothing.
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (HasBills()) ExportStockList(GridEh_dh, this);
  });
  connect(Btn_dc_mx, &QPushButton::clicked, this, [this] {
    if (HasLines()) ExportStockList(GridEh_mx, this);
  });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // The tag is the same section name under which FormShow restores the grid's layout, so the
    // settings window and the grid must both get it from GridSection.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = GridSection("GridEh_dh"), .owner = this});
  });
  connect(Btn_xssz2, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = GridSection("GridEh_mx"), .owner = this});
  });
  // The picker's tag is built from window and tab: the line tab of the combined window sends
  // "RK_LSCX_ZH_2", the bill tab of the plain one "RK_LSCX_1".
  const QString picker = combined_ ? "RK_LSCX_ZH_" : "RK_LSCX_";
  connect(gys_btn, &QPushButton::clicked, this,
          [this, picker] { OpenForm({.formClass = "TForm_gysda_search", .callerTag = picker + "1", .owner = this}); });
  connect(gys_mx_btn, &QPushButton::clicked, this,
          [this, picker] { OpenForm({.formClass = "TForm_gysda_search", .callerTag = picker + "2", .owner = this}); });
  connect(C_show, &QCheckBox::clicked, this, [this] {
    P_mx->setVisible(C_show->isChecked());
    // Ticking the box loads lines only if the flag is empty; when lines are already marked as
    // loaded, showing the panel again costs no query.
    if (C_show->isChecked() && LinesLoaded.isEmpty() && HasBills()) {
      car_dhmx_fresh();
      LinesLoaded = "OK";
    }
  });
  connect(GridEh_dh->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { FollowBill(); });
  connect(GridEh_dh, &QAbstractItemView::doubleClicked, this, &TForm_rk_rkd_lscx::Btn_mxClick);
  connect(GridEh_dh, &vcl::DataGrid::TitleClicked, this, [this] { LinesLoaded.clear(); });
  // Rights are applied per tab, so a tab's buttons get their state when it comes up. The focus
  // then moves to the first filter of that tab.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
    ApplyRights(tab);
    (tab == 0 ? static_cast<QWidget*>(gys) : pjbm)->setFocus();
  });
  // The line grids' pop-up menu shows a line's picture.
  for (auto [grid, query] : {std::pair{GridEh_dhmx, &Query_dhmx}, std::pair{GridEh_mx, &Query_mx}}) {
    // With this policy Qt sends a signal in place of opening its own menu; both line grids share
    // the handler below.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Grid and query are captured by value, as the loop variables are gone by the time the menu is
    // asked for. The query pointers refer to members and live as long as the form.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, query](const QPoint& at) {
      // The menu can live on the stack because exec() waits for the choice, and the action has run
      // before the menu is destroyed.
      QMenu m(grid);
      m.addAction("1.查看图片", this, [this, grid, query] { ShowPicture(grid, *query); });
      // For a scrolling view the position comes in viewport coordinates, so it is mapped from the
      // viewport and not from the grid.
      m.exec(grid->viewport()->mapToGlobal(at));
    });
  }
}

// Gives "TForm_rk_rkd_lscx$GridEh_dh" for the plain window and "TForm_rk_rkd_lscx_zh$GridEh_dh"
// for the combined one, so the two windows keep separate layouts for the same grid.
QString TForm_rk_rkd_lscx::GridSection(const char* grid) const {
  return QString(combined_ ? "TForm_rk_rkd_lscx_zh$" : "TForm_rk_rkd_lscx$") + grid;
}

HistoryKinds TForm_rk_rkd_lscx::Kinds(bool lineTab) const {
  // The plain window gets its kinds from the mode its opener gave it; it has no check boxes to
  // ask.
  if (!combined_) return HistoryKinds::ForMode(HistoryMode);
  const ParamValues& p = Params();
  HistoryKinds k;
  // Each tab has its own three boxes. With receipts and transfers ticked, the list holds PrefixRK
  // and then PrefixRD; with none ticked it stays empty.
  if ((lineTab ? C_jh2 : C_jh)->isChecked()) k.prefixes << p.PrefixRK;
  if ((lineTab ? C_th2 : C_th)->isChecked()) k.prefixes << p.PrefixRT;
  if ((lineTab ? C_db2 : C_db)->isChecked()) k.prefixes << p.PrefixRD;
  return k;
}

// Expects HistoryMode, CallerTag and the opener's filters to be set already. It sets the dates,
// fills the lists, applies the rights and, for known caller tags, runs the first search itself.
void TForm_rk_rkd_lscx::FormShow() {
  const QDate today = QDate::currentDate();
  // A plain window opened with a caller's tag covers the whole current year: in May 2024 that is
  // 2024-01-01 to 2024-12-31, with both ends ticked.
  if (!combined_ && !CallerTag.isEmpty()) {
    const QDate first(today.year(), 1, 1), last(today.year(), 12, 31);
    for (QDateEdit* d : {rq1, rq1_mx}) d->setDate(first);
    for (QDateEdit* d : {rq2, rq2_mx}) d->setDate(last);
    for (QCheckBox* c : {C_rq1, C_rq2, C_rq1_mx, C_rq2_mx}) c->setChecked(true);
  } else {
    for (QDateEdit* d : {rq1, rq2, rq1_mx, rq2_mx}) d->setDate(today);
    for (QCheckBox* c : {C_rq1, C_rq1_mx}) c->setChecked(true);
    // Otherwise all dates stand at today and only the start is ticked, which leaves the end of the
    // period open.
    for (QCheckBox* c : {C_rq2, C_rq2_mx}) c->setChecked(false);
  }
  // Fills the lists before any search below. RefillKeepingText saves the text an opener has put
  // into a box, which a bare refill could lose.
  FormActivate();
  RefillKeepingText(ck, [this] { FillDictComboByName(ck, "仓库", ""); });
  for (vcl::DataGrid* g : {GridEh_dh, GridEh_mx})
    g->RestoreLayout(vcl::GridLayoutFile(), GridSection(g->objectName().toUtf8().constData()));
  DisableUntilBuilt(gys_btn, "TForm_gysda_search");
  DisableUntilBuilt(gys_mx_btn, "TForm_gysda_search");
  // Called directly because no tab change has to happen on opening. If a branch below switches the
  // tab, the currentChanged handler applies the rights of the new one.
  ApplyRights(PageControl1->currentIndex());

  // The caller's search: the line tab with exact matching over the filters it filled.
  static const QStringList lineTags = {"RKD_PJ", "RKD_PJ_GYS", "RKD_GYS", "CK", "RKJK"};
  // These tags belong to openers that have already filled filters of the line tab, so the result
  // is shown at once. With any other tag the plain window waits for the user to search.
  if (!combined_ && lineTags.contains(CallerTag)) {
    PageControl1->setCurrentIndex(1);
    R_jq2->setChecked(true);
    Btn_rk_mxcxClick();
  } else if (combined_ && CallerTag == "KC_OK") {
    PageControl1->setCurrentIndex(1);
    R_jq2->setChecked(true);
    // This caller wants lines of any date, so both ends of the period set above are switched off
    // again.
    C_rq1_mx->setChecked(false);
    C_rq2_mx->setChecked(false);
    Btn_rk_mxcxClick();
  } else if (combined_ && (CallerTag == "OK" || CallerTag == "YFK_OK")) {
    PageControl1->setCurrentIndex(0);
    // Both ends are ticked while the dates still stand at today, so this search covers today
    // alone.
    C_rq1->setChecked(true);
    C_rq2->setChecked(true);
    if (CallerTag == "YFK_OK") R_jq->setChecked(true);
    Btn_searchClick();
  }
}

// Runs on opening and again after the detail and edit windows close, so the lists take in entries
// added in the meantime while the chosen texts stay.
void TForm_rk_rkd_lscx::FormActivate() {
  auto refill = RefillKeepingText;
  refill(jsfs, [this] { FillDictComboByName(jsfs, "结算方式", ""); });
  refill(fpzl, [this] { FillDictComboByName(fpzl, "发票种类", ""); });
  refill(cx, [this] { FillDictComboByName(cx, "车型", ""); });
  refill(cd, [this] { FillDictComboByName(cd, "产地", ""); });
  refill(ywy, [this] { FillUserCombo(ywy); });
}

void TForm_rk_rkd_lscx::ApplyRights(int tab) {
  // Tokens by mode: receipts (also "RKLS" and the combined query), orders, transfers, returns.
  struct Tokens {
    const char *edit, *del, *bill, *exp, *print, *expLines;
  };
  // The default set serves receipts and is replaced below for the other three types. The tokens go
  // by position in the struct, so their order must match its fields.
  Tokens t{"qx1013", "qx47", "qx48", "qx49", "qx50", "qx51"};
  // The combined window uses the receipt rights whatever HistoryMode holds.
  switch (combined_ ? BillType::Receipt : HistoryBillType(HistoryMode)) {
    case BillType::Order: t = {"qx1014", "qx64", "qx65", "qx66", "qx67", "qx68"}; break;
    case BillType::TransferIn: t = {"qx1015", "qx81", "qx82", "qx83", "qx84", "qx85"}; break;
    case BillType::Return: t = {"qx1016", "qx98", "qx99", "qx100", "qx101", "qx102"}; break;
    case BillType::Receipt: break;
  }
  // Only the buttons of the given tab are touched; those of the other tab get theirs when it is
  // opened.
  if (tab == 0) {
    if (Btn_xg) SetBitBtnRight(Btn_xg, nullptr, t.edit);
    SetBitBtnRight(Btn_del, nullptr, t.del);
    SetBitBtnRight(Btn_jd, nullptr, t.bill);
    SetBitBtnRight(Btn_dc, nullptr, t.exp);
    SetBitBtnRight(Btn_dy, nullptr, t.print);
    if (!combined_) SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  } else {
    SetBitBtnRight(Btn_dy2, nullptr, t.print);
    SetBitBtnRight(Btn_dc_mx, nullptr, t.expLines);
    if (!combined_) SetBitBtnRight(Btn_xssz2, nullptr, "qx274");
  }
  // Comes after the rights, since it concerns the same two buttons and has the last word on a
  // window that is not registered.
  for (QPushButton* b : {Btn_xssz, Btn_xssz2}) DisableUntilBuilt(b, "TFrm_ColSelect");
}

bool TForm_rk_rkd_lscx::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  // F1, F4, F9, F10 and F12 act on the visible tab.
  if (k->modifiers() == Qt::NoModifier) {
    const bool first = PageControl1->currentIndex() == 0;
    QPushButton* b = nullptr;
    switch (k->key()) {
      case Qt::Key_F1: b = first ? Btn_search : Btn_rk_mxcx; break;
      case Qt::Key_F4: b = first ? Btn_clear : Btn_clear2; break;
      case Qt::Key_F9: b = first ? Btn_dy : Btn_dy2; break;
      case Qt::Key_F10: b = first ? Btn_dc : Btn_dc_mx; break;
      case Qt::Key_F12: b = first ? Btn_xssz : Btn_xssz2; break;
      default: break;
    }
    if (b) {
      // The key counts as handled even when the button is disabled, so a missing right ends the
      // matter here and the key does not reach the base form.
      vcl::ClickIfEnabled(b);
      return true;
    }
  }
  const bool inBills = forms::InGrid(receiver, GridEh_dh);
  const bool inLines = forms::InGrid(receiver, GridEh_mx);
  // Swallowed in both lists, so that the grids do not get a key that could delete a record.
  if ((inBills || inLines) && k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier) return true;
  if (inBills && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
    Btn_mxClick();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, k);
}

void TForm_rk_rkd_lscx::Btn_searchClick() {
  // Cleared first, so that row changes caused by reopening the list do not make FollowBill load
  // lines.
  LinesLoaded.clear();
  BillFilter f;
  f.kinds = Kinds(false);
  // The id is requested for the plain window, where Btn_xgClick needs it to name the bill it
  // edits.
  f.withId = !combined_;
  f.gys = gys->text();
  f.jsfs = jsfs->currentText();
  f.fpzl = fpzl->currentText();
  f.car_code = car_code->text();
  f.jjrk = jjrk->currentText();
  f.exact = R_jq->isChecked();
  f.period = PeriodOf(C_rq1, rq1, C_rq2, rq2);
  // The radio buttons exist only in the plain window, so they must not be read in the combined
  // one. R_0 needs no test, as it is what remains when neither R_1 nor R_2 is checked.
  if (!combined_) f.paid = R_1->isChecked() ? PaidState::Settled : R_2->isChecked() ? PaidState::Owing : PaidState::All;
  BillPeriodCaption = f.period.Caption();
  // Kept with its period caption for Btn_dyClick. The printout then matches the list on screen
  // even if the user has changed the filters since the search.
  BillSearchQuery = BuildBillSearch(f);
  OpenStatement(Query_dh, BillSearchQuery, " order by id desc");
  GridEh_dh->setFocus();
  // The lines of the current bill are loaded once now, then follow the cursor.
  if (!HasBills()) {
    car_clear();
  } else if (C_show->isChecked()) {
    P_mx->setVisible(true);
    car_dhmx_fresh();
    // Set after the call, because car_dhmx_fresh clears the flag when it ends.
    LinesLoaded = "OK";
  }
}

void TForm_rk_rkd_lscx::Btn_rk_mxcxClick() {
  LineFilter f;
  f.kinds = Kinds(true);
  f.pjbm = pjbm->text();
  f.pjmc = pjmc->text();
  f.cx = cx->currentText();
  f.cd = cd->currentText();
  f.gys = gys_mx->text();
  f.ywy = ywy->currentText();
  f.car_code = car_code2->text();
  f.ck = ck->currentText();
  // Left at its default in the combined window, which has no such box on this tab.
  if (jjrk2) f.jjrk = jjrk2->currentText();
  f.isbmp = isbmp->currentText();
  f.exact = R_jq2->isChecked();
  f.period = PeriodOf(C_rq1_mx, rq1_mx, C_rq2_mx, rq2_mx);
  LinePeriodCaption = f.period.Caption();
  // Remembered together with its caption for Btn_dy2Click, as the bill search is for its own
  // print.
  LineSearchQuery = BuildLineSearch(f);
  OpenStatement(Query_mx, LineSearchQuery, " order by rkrq desc");
  GridEh_mx->setFocus();
}

// Empties the text and list filters but runs no search; dates, match mode and the result on screen
// stay as they are.
void TForm_rk_rkd_lscx::Btn_clearClick() {
  gys->clear();
  car_code->clear();
  for (QComboBox* b : {jsfs, fpzl}) {
    // The index drops the selected entry and the empty edit text drops whatever was typed, so
    // neither is left in the next filter.
    b->setCurrentIndex(-1);
    b->setEditText("");
  }
  jjrk->setCurrentIndex(0);
}

void TForm_rk_rkd_lscx::Btn_clear2Click() {
  for (QLineEdit* e : {pjmc, pjbm, gys_mx, car_code2}) e->clear();
  for (QComboBox* b : {cx, cd, ywy, ck}) {
    b->setCurrentIndex(-1);
    b->setEditText("");
  }
  // Index 0 is the empty entry of the yes/no list, which means no filter on this point.
  if (jjrk2) jjrk2->setCurrentIndex(0);
  isbmp->setCurrentIndex(0);
}

// Puts the query on the record marked in the grid, so that FieldByName reads the bill the user
// sees. No marked row counts as the first, so callers test HasBills before they rely on it.
void TForm_rk_rkd_lscx::MoveToCurrentBill() { Query_dh.MoveTo(std::max(0, GridEh_dh->CurrentSourceRow())); }

void TForm_rk_rkd_lscx::FollowBill() {
  if (HasBills() && LinesLoaded == "OK") car_dhmx_fresh();
}

void TForm_rk_rkd_lscx::car_dhmx_fresh() {
  if (!HasBills()) return;
  MoveToCurrentBill();
  // The bill number is read after the move above; without it the lines could belong to another
  // record. Ascending id keeps them in the order of their ids.
  OpenStatement(Query_dhmx, BillLines(Query_dh.FieldByName("car_code").AsString()), " order by id asc");
  LinesLoaded.clear();
}

void TForm_rk_rkd_lscx::car_dh_fresh() {
  // Run after a deletion or an edit. The list is reopened with the last statement and stays near
  // the row the user was on.
  ReopenKeepingRow(Query_dh, GridEh_dh);
  LinesLoaded.clear();
  if (HasBills() && C_show->isChecked()) {
    car_dhmx_fresh();
    LinesLoaded = "OK";
  } else if (!HasBills()) {
    // When the last bill is gone, its lines would otherwise remain visible below an empty list.
    Query_dhmx.Close();
  }
}

void TForm_rk_rkd_lscx::car_clear() {
  // An empty bill result empties the lines below it; the line tab keeps its own search.
  Query_dhmx.Close();
}

void TForm_rk_rkd_lscx::Btn_delClick() {
  // The button's state carries the user's right from ApplyRights, so it is tested here too and not
  // only by the button itself.
  if (!HasBills() || !Btn_del->isEnabled()) return;
  MoveToCurrentBill();
  // The text tells the user that only the record of the bill goes and that stock is not changed.
  // Any answer but yes ends the method before the database is touched.
  if (vcl::MsgBox("注意：单据删除后库存不会发生变化，只是删除单据记录\r\r您确定要删除此单据吗？", vcl::MsgButtons::YesNo,
                  vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  DeleteCompletedBill(Data().Conn, Query_dh.FieldByName("car_code").AsString());
  car_dh_fresh();
}

void TForm_rk_rkd_lscx::Btn_jdClick() {
  if (!HasBills() || !Btn_jd->isEnabled()) return;
  MoveToCurrentBill();
  const QString code = Query_dh.FieldByName("car_code").AsString();
  // Read as a Decimal, so the amount on the document does not pass through binary floating point.
  const Decimal payable = Decimal::FromField(Query_dh.FieldByName("C_yfje"));
  // A window of returns gives "RT" and one of orders "DH". The combined window passes Receipt and
  // so gets "RK".
  const QString prefix = DocumentPrefix(combined_ ? BillType::Receipt : HistoryBillType(HistoryMode));
  // With a target set, the document is written out and no window opens.
  if (g_documentTarget) {
    ExportReceivingDocument(Data().Conn, code, prefix, payable, g_documentTarget());
    return;
  }
  PreviewReceivingDocument(Data().Conn, code, prefix, payable, windowTitle() + "_" + code, this);
}

void TForm_rk_rkd_lscx::Btn_mxClick() {
  if (!HasBills()) return;
  MoveToCurrentBill();
  TForm_rk_rklscx_mx f(this);
  // Must be set before FormShow, which opens the line query with it.
  f.BillCode = Query_dh.FieldByName("car_code").AsString();
  f.FormShow();
  f.ShowModal();
  FormActivate();
}

void TForm_rk_rkd_lscx::Btn_xgClick() {
  // The pointer is tested first: the combined window has no such button, and asking it for its
  // state would crash.
  if (!Btn_xg || !HasBills() || !Btn_xg->isEnabled()) return;
  MoveToCurrentBill();
  TForm_rk_rkd_lscx_edit f(this);
  // The edit is saved by id, which is why the bill search of this window asks for that column.
  f.BillId = Query_dh.FieldByName("id").AsLargeInt();
  f.rkrq->setDate(Query_dh.FieldByName("rkrq").AsDate());
  f.bz->setText(Query_dh.FieldByName("bz").AsString());
  // Called by the dialog after saving and before it closes, so the list behind it is already up to
  // date. Capturing this is sound because the dialog is modal and ends inside this method.
  f.Refresh = [this] { car_dh_fresh(); };
  f.ShowModal();
  FormActivate();
}

void TForm_rk_rkd_lscx::Btn_dyClick() {
  if (!HasBills() || !Btn_dy->isEnabled()) return;
  const BillType t = combined_ ? BillType::Receipt : HistoryBillType(HistoryMode);
  ListPrintRequest r;
  r.source = BillSearchQuery;
  // The total is added up from the rows already loaded: bills of 1200 and 34.5 give 1234.5,
  // printed grouped and with two decimals.
  r.totalCaption = "应付金额合计:" + SumOf(Query_dh, "C_yfje").ToGroupedString(2) + " 元";
  r.recordCount = Query_dh.RecordCount();
  // The layout key picks the stored print layout, while the title is what appears on the page. The
  // two differ in wording and both must follow the bill type.
  r.layoutKey = ByMode(t, "打印入库订货单据", "打印入库调拨单据", "打印入库退货单据", "打印入库单据");
  r.title = ByMode(t, "配件入库订货单据", "配件入库调拨单据", "配件入库退货单据", "配件入库单据");
  r.periodCaption = BillPeriodCaption;
  // Pairs of query field and heading, in print order. Each field has to be a column of the search
  // statement given as source.
  r.fields = {{"rkrq", "日期"},     {"car_code", "单号"}, {"gys", "供应商名称"}, {"jsfs", "结算方式"},
              {"fpzl", "发票类型"}, {"C_yfje", "应付金额"}, {"ywy", "采购员"}};
  OpenListPrint(r, this);
}

void TForm_rk_rkd_lscx::Btn_dy2Click() {
  if (!HasLines() || !Btn_dy2->isEnabled()) return;
  const BillType t = combined_ ? BillType::Receipt : HistoryBillType(HistoryMode);
  ListPrintRequest r;
  // The statement of the last line search, not the current filters, for the same reason as on the
  // bill tab.
  r.source = LineSearchQuery;
  // The total is taken from the purchase amount; the sales amount in the grid does not enter it.
  r.totalCaption = "金额合计:" + SumOf(Query_mx, "jhje").ToGroupedString(2) + " 元";
  r.recordCount = Query_mx.RecordCount();
  r.layoutKey = ByMode(t, "打印入库订货明细", "打印入库调拨明细", "打印入库退货明细", "打印入库明细");
  r.title = ByMode(t, "配件入库订货明细", "配件入库调拨明细", "配件入库退货明细", "配件入库明细");
  r.periodCaption = LinePeriodCaption;
  r.fields = {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"},  {"cd", "产地"}, {"dw", "单位"},
              {"rksl", "数量"},     {"jhdj", "单价"},     {"jhje", "金额"}, {"hw", "货位"}};
  OpenListPrint(r, this);
}

void TForm_rk_rkd_lscx::ShowPicture(vcl::DataGrid* grid, vcl::Query& q) {
  if (!q.Active() || q.IsEmpty()) return;
  // The menu belongs to the grid while the data is read from the query, so the query is first
  // brought to the grid's current row.
  q.MoveTo(std::max(0, grid->CurrentSourceRow()));
  QStringList caption;
  // Code, name, model and origin are joined by blanks into the window title. An empty part still
  // leaves its blank.
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"}) caption << q.FieldByName(c).AsString();
  OpenForm({.formClass = "TForm_kc_kcxg_sctp2",
            .caption = caption.join(' '),
            .extra = {{"LineId", q.FieldByName("id").AsString()}},
            .owner = this});
}

// ---------------------------------------------------------------- TForm_rk_rklscx_mx

TForm_rk_rklscx_mx::TForm_rk_rklscx_mx(QWidget* parent) : vcl::Form(parent), Query_pjmx(Data().Conn) {
  setObjectName("Form_rk_rklscx_mx");
  setWindowTitle("配件明细");
  auto* lay = new QVBoxLayout(this);
  GridEh_pjmx = vcl::NewDataGrid(
      this, "GridEh_pjmx", &Query_pjmx,
      {Counted(Col("pjbm", "配件编码", 100)), Col("pjmc", "配件名称", 140), Col("cx", "车型"), Col("cd", "产地"),
       Col("dw", "单位", 50), Summed(Col("rksl", "数量")), Money("jhdj", "进货单价"),
       Money("jhje", "进货金额", FooterKind::Sum), Money("lsdj", "销售单价"), Money("ycdj", "原厂单价"),
       Money("pfdj", "批发单价"), Money("dbdj", "调拨单价"), Money("wbdj", "外币单价"), Col("hw", "货位"),
       Col("ck", "仓库"), Col("ycbm", "原厂编码"), Col("hhm", "互换码"), Col("pjfl", "配件分类"),
       Col("tycx", "通用车型"), Col("bz", "备注")});
  GridEh_pjmx->SetFooterVisible(true);
  lay->addWidget(GridEh_pjmx);
  resize(1000, 500);
}

// Opens the lines through BillLinesWithArchive, where the history window's lower grid uses
// BillLines. Without BillCode set beforehand, it would ask for the lines of an empty number.
void TForm_rk_rklscx_mx::FormShow() { OpenStatement(Query_pjmx, BillLinesWithArchive(BillCode), " order by id asc"); }

// ---------------------------------------------------------------- TForm_rk_rkd_lscx_edit

TForm_rk_rkd_lscx_edit::TForm_rk_rkd_lscx_edit(QWidget* parent) : vcl::Form(parent) {
  // Only the date and the remark can be changed here. The opener fills BillId, both fields and
  // Refresh before the dialog runs.
  setObjectName("Form_rk_rkd_lscx_edit");
  setWindowTitle("修改");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid f(g, this);
  rkrq = NewDateBox(this, "rkrq");
  f.Add("开单日期", rkrq);
  bz = NamedEdit(this, "bz");
  f.Add("备注", bz);
  lay->addLayout(g);
  auto* bar = new QHBoxLayout;
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]", Qt::Key_F1);
  // No key is passed for Esc, since QDialog rejects on it by itself. Closing this way saves
  // nothing.
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  lay->addLayout(bar);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_rk_rkd_lscx_edit::Btn_saveClick);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_rk_rkd_lscx_edit::Btn_saveClick() {
  // The date goes out in the form "2024-03-05", whatever format the date box displays.
  EditBillDateAndRemark(Data().Conn, BillId, rkrq->date().toString("yyyy-MM-dd"), bz->text());
  // Optional, so the dialog also works for an opener that has no list to reload.
  if (Refresh) Refresh();
  accept();
}

// ---------------------------------------------------------------- registration

void RegisterHistoryForms() {
  // Shared by both windows. The order counts: mode, tag and filters must be in place before
  // FormShow, which may already run a search with them.
  auto open = [](TForm_rk_rkd_lscx& f, const OpenRequest& r) {
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    if (!r.tab1.isEmpty()) f.PageControl1->setTabText(0, r.tab1);
    if (!r.tab2.isEmpty()) f.PageControl1->setTabText(1, r.tab2);
    // An opener that gives no mode is served by its bill prefix.
    f.HistoryMode = r.mode.isEmpty() ? r.billPrefix : r.mode;
    f.CallerTag = r.callerTag;
    // A negative page leaves the first tab. The change of tab already applies rights, so
    // HistoryMode has to be set above this line.
    if (r.page >= 0) f.PageControl1->setCurrentIndex(r.page);
    // Filters the opener fills: by control name.
    for (auto it = r.extra.begin(); it != r.extra.end(); ++it) {
      // A key such as "gys" finds a line edit; "cx" finds none and falls through to the combo box
      // of that name. A key that matches neither is ignored.
      if (auto* e = f.findChild<QLineEdit*>(it.key())) e->setText(it.value());
      else if (auto* b = f.findChild<QComboBox*>(it.key())) b->setEditText(it.value());
    }
    f.FormShow();
    if (g_runner) {
      g_runner(f);
    } else {
      f.ShowModal();
    }
  };
  // The helper is captured by value, because the registered function is called long after this one
  // has returned.
  RegisterForm("TForm_rk_rkd_lscx", [open](const OpenRequest& r) {
    TForm_rk_rkd_lscx f(r.owner);
    open(f, r);
  });
  RegisterForm("TForm_rk_rkd_lscx_zh", [open](const OpenRequest& r) {
    TForm_rk_rkd_lscx_zh f(r.owner);
    open(f, r);
  });
  RegisterForm("TForm_rk_rklscx_mx", [](const OpenRequest& r) {
    TForm_rk_rklscx_mx f(r.owner);
    // The bill number may come in its own field or among the extra values under "BillCode"; the
    // field wins when both are given.
    f.BillCode = r.billCode.isEmpty() ? r.extra.value("BillCode") : r.billCode;
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::rk
