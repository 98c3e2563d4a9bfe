// The sales history and the combined query (one window, two modes), the history's
// correction dialog and the statistics' line detail.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/xs/forms.h"
#include "dealer/xs/print.h"
#include "side_widgets.h"

namespace dealer::xs {

using namespace ui;

// ================================================================ sales history

namespace {

// Print keys and titles of the history's list prints by bill type.
struct ListPrintNames {
  // The keys select the stored print layout and the titles go on the paper, one pair for the bill
  // list and one for the line list.
  const char *billKey, *billTitle, *lineKey, *lineTitle;
};
// Any prefix not named here, including "XS" and "CKLS", gets the names of the plain sale.
ListPrintNames PrintNamesFor(const QString& prefix) {
  if (prefix == "BJ") return {"打印销售报价单据", "配件销售报价单据", "打印销售报价明细", "配件销售报价明细"};
  if (prefix == "YS") return {"打印销售订货单据", "配件销售订货单据", "打印销售订货明细", "配件销售订货明细"};
  if (prefix == "DB") return {"打印销售调拨单据", "配件销售调拨单据", "打印销售调拨明细", "配件销售调拨明细"};
  if (prefix == "XT") return {"打印销售退货单据", "配件销售退货单据", "打印销售退货明细", "配件销售退货明细"};
  return {"打印销售单据", "配件销售单据", "打印销售明细", "配件销售明细"};
}

// Rights of the history's row buttons: delete, 结算单, 财务单, export bills, print lines,
// export lines; none for orders, moves and "CKLS".
struct HistoryRights {
  const char *del, *settlement, *finance, *exportBills, *printLines, *exportLines;
};
// Only XS, BJ, DB and XT have entries. For any other prefix the empty result makes ApplyRights
// skip these buttons, which then stay enabled.
std::optional<HistoryRights> HistoryRightsFor(const QString& prefix) {
  if (prefix == "XS") return HistoryRights{"qx116", "qx117", "qx118", "qx119", "qx121", "qx122"};
  if (prefix == "BJ") return HistoryRights{"qx136", "qx137", "qx138", "qx139", "qx141", "qx142"};
  if (prefix == "DB") return HistoryRights{"qx156", "qx157", "qx158", "qx159", "qx161", "qx162"};
  if (prefix == "XT") return HistoryRights{"qx180", "qx181", "qx182", "qx183", "qx185", "qx186"};
  return std::nullopt;
}

// Adds up the loaded rows without moving the query's current row: 10.50 and 4.25 give 14.75. A
// field the query lacks has a negative index, so the loop does not run and the sum is 0.
Decimal SumOf(const vcl::Query& q, const char* field) {
  Decimal sum;
  const int col = q.FieldIndex(field);
  for (int i = 0; col >= 0 && i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, col));
  return sum;
}

// A strip of widgets with the room after them.
QWidget* Row(QWidget* owner, std::initializer_list<QWidget*> widgets) { return forms::Strip(owner, widgets, true); }

}  // namespace

namespace {
QListWidget* KindList(QWidget* owner, const char* name, const QStringList& kinds) {
  auto* l = new QListWidget(owner);
  l->setObjectName(name);
  for (const QString& k : kinds) {
    auto* item = new QListWidgetItem(k, l);
    // The flag puts a tick box on the item; the explicit state below makes each kind start
    // unticked.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  l->setMaximumHeight(90);
  l->setMaximumWidth(90);
  return l;
}
// Gives the ticked captions in list order. A null list gives an empty result, which matters
// because the lists are created in the combined query only.
QStringList CheckedKinds(const QListWidget* l) {
  QStringList out;
  for (int i = 0; l && i < l->count(); ++i)
    if (l->item(i)->checkState() == Qt::Checked) out << l->item(i)->text();
  return out;
}
void UncheckAll(QListWidget* l) {
  // Null is accepted here too, since the clear button calls this in both modes.
  for (int i = 0; l && i < l->count(); ++i) l->item(i)->setCheckState(Qt::Unchecked);
}
}  // namespace

// Builds both tabs for either mode. The combined query hides the choices it has no use for instead
// of leaving them out, so the query methods can read every radio button without asking for the
// mode.
TForm_xs_xsd_lscx::TForm_xs_xsd_lscx(QWidget* parent, bool combined)
    : vcl::Form(parent), Combined(combined), Query_dh(Data().Conn), Query_dhmx(Data().Conn), Query_mx(Data().Conn) {
  setObjectName(combined ? "Form_xs_xsd_lscx_zh" : "Form_xs_xsd_lscx");
  setWindowTitle(combined ? "销售综合查询" : "出库历史查询");
  auto* root = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  root->addWidget(PageControl1, 1);

  // ---- page 单号
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName("TabSheet1");
  auto* p1 = new QVBoxLayout(TabSheet1);
  auto* f1 = new QGridLayout;
  vcl::LabelledGrid rows1(f1, TabSheet1, 5);
  rows1.Add("客户名称:", khmc = Edit(TabSheet1, "khmc"));
  rows1.Add("结算方式:", jsfs = Combo(TabSheet1, "jsfs"));
  rows1.Add("发票种类:", fpzl = Combo(TabSheet1, "fpzl"));
  rows1.Add("单据编号:", car_code = Edit(TabSheet1, "car_code"));
  rows1.Add("开单员:", oper_name = Combo(TabSheet1, "oper_name"));
  rows1.Add("业务员:", zdr = Combo(TabSheet1, "zdr"));
  rows1.Add("物流单号:", wl_code = Edit(TabSheet1, "wl_code"));
  rows1.Add("物流公司:", wl_gsmc = Combo(TabSheet1, "wl_gsmc"));
  rq1 = Dated(TabSheet1, "rq1", "开单日期:");
  rq2 = Dated(TabSheet1, "rq2", "日期至:");
  rows1.Add(rq1.box, rq1.date);
  rows1.Add(rq2.box, rq2.date);
  p1->addLayout(f1);
  khmc_cx = vcl::NewButton(TabSheet1, "khmc_cx", "…");
  R_mh = Radio(TabSheet1, "R_mh", "模糊");
  R_jq = Radio(TabSheet1, "R_jq", "精确");
  R_qb = Radio(TabSheet1, "R_qb", "全部");
  R_yjq = Radio(TabSheet1, "R_yjq", "己结清");
  R_wfq = Radio(TabSheet1, "R_wfq", "未付清");
  R_all = Radio(TabSheet1, "R_all", "全部");
  R_show = Radio(TabSheet1, "R_show", "未隐藏");
  R_hide = Radio(TabSheet1, "R_hide", "已隐藏");
  C_show = ShowDetailBox(TabSheet1);
  P_show = Row(TabSheet1, {R_all, R_show, R_hide});
  P_show->setObjectName("P_show");
  QWidget* paid = Row(TabSheet1, {R_qb, R_yjq, R_wfq});
  p1->addWidget(Row(TabSheet1, {khmc_cx, Row(TabSheet1, {R_mh, R_jq}), paid, P_show, C_show}));
  // With the payment and visibility strips hidden, their buttons stay on "all", and BillQuery
  // therefore filters by neither. The kinds of bill take their place.
  if (combined) {
    paid->hide();
    P_show->hide();
    p1->addWidget(Row(TabSheet1, {new QLabel("单据类型:", TabSheet1),
                                  djlx = KindList(TabSheet1, "djlx", {"销售", "退货", "调拨"})}));
  }
  // Three buttons can be checked at once because each set has its own strip, and radio buttons
  // exclude only their siblings.
  for (QRadioButton* r : {R_mh, R_qb, R_all}) r->setChecked(true);
  auto money = [](const char* f, const char* t, vcl::FooterKind k = vcl::FooterKind::None) {
    return Col(f, t, 80, "0.00", k);
  };
  GridEh_dh = vcl::NewDataGrid(this, "GridEh_dh", &Query_dh, HistoryBillColumns());
  GridEh_dh->SetFooterVisible(true);
  p1->addWidget(GridEh_dh, 2);
  QVector<vcl::GridColumn> lines = BillLineColumns();
  // The picture mark goes in third place. Its field isbmpN is not a column of SalesList itself, so
  // each query behind this grid has to supply it.
  lines.insert(2, vcl::Ticked(Col("isbmpN", "图", 30)));
  P_mx = DetailPanel(this, TabSheet1, &Query_dhmx, lines, GridEh_dhmx);
  P_mx->layout()->addWidget(new QLabel("[注] 右键查看图片", P_mx));
  p1->addWidget(P_mx, 1);
  PageControl1->addTab(TabSheet1, "单号");

  // ---- page 明细
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName("TabSheet2");
  auto* p2 = new QVBoxLayout(TabSheet2);
  auto* f2 = new QGridLayout;
  vcl::LabelledGrid rows2(f2, TabSheet2, 5);
  rows2.Add("配件编码:", pjbm = Edit(TabSheet2, "pjbm"));
  rows2.Add("配件名称:", pjmc = Edit(TabSheet2, "pjmc"));
  rows2.Add("车型:", cx = Combo(TabSheet2, "cx"));
  rows2.Add("产地:", cd = Combo(TabSheet2, "cd"));
  rows2.Add("客户名称:", khmc_mx = Edit(TabSheet2, "khmc_mx"));
  rows2.Add("单号编号:", car_code2 = Edit(TabSheet2, "car_code2"));
  rows2.Add("业务员:", zdr2 = Combo(TabSheet2, "zdr2"));
  rows2.Add("开单员:", oper_name2 = Combo(TabSheet2, "oper_name2"));
  rows2.Add("仓库:", ck = Combo(TabSheet2, "ck"));
  rq1_mx = Dated(TabSheet2, "rq1_mx", "开单日期:");
  rq2_mx = Dated(TabSheet2, "rq2_mx", "日期至:");
  rows2.Add(rq1_mx.box, rq1_mx.date);
  rows2.Add(rq2_mx.box, rq2_mx.date);
  p2->addLayout(f2);
  khmc_mx_cx = vcl::NewButton(TabSheet2, "khmc_mx_cx", "…");
  R_mh2 = Radio(TabSheet2, "R_mh2", "模糊");
  R_jq2 = Radio(TabSheet2, "R_jq2", "精确");
  R_all_mx = Radio(TabSheet2, "R_all_mx", "全部");
  R_show_mx = Radio(TabSheet2, "R_show_mx", "未隐藏");
  R_hide_mx = Radio(TabSheet2, "R_hide_mx", "已隐藏");
  C_jj = new QCheckBox("急件", TabSheet2);
  C_jj->setObjectName("C_jj");
  P_show_mx = Row(TabSheet2, {R_all_mx, R_show_mx, R_hide_mx});
  P_show_mx->setObjectName("P_show_mx");
  p2->addWidget(Row(TabSheet2, {khmc_mx_cx, Row(TabSheet2, {R_mh2, R_jq2}), P_show_mx, C_jj}));
  // The line tab offers two kinds more than the bill tab, repair and beauty work, so the two lists
  // are filled separately.
  if (combined) {
    P_show_mx->hide();
    p2->addWidget(Row(TabSheet2, {new QLabel("单据类型:", TabSheet2),
                                  djlx2 = KindList(TabSheet2, "djlx2", {"销售", "退货", "调拨", "维修", "美容"})}));
  }
  R_mh2->setChecked(true);
  R_all_mx->setChecked(true);
  // These columns are written out here, unlike the bill tab's, which come from shared functions. A
  // new column also needs its field in the line list query and in the empty query of car_clear.
  GridEh_mx = vcl::NewDataGrid(
      this, "GridEh_mx", &Query_mx,
      {vcl::Ticked(Col("isbmpN", "图", 30)), Col("car_sglr", "手工", 36), Col("car_code", "单号", 110, "", vcl::FooterKind::Count),
       Col("xsrq", "开单日期"), Col("khmc", "客户名称", 120), Col("lxdh", "联系电话"), Col("pjbm", "配件编码"),
       Col("pjmc", "配件名称", 120), Col("cx", "车型 "), Col("cd", "产地"), Col("dw", "单位", 40),
       Col("xssl", "数量", 60, "", vcl::FooterKind::Sum), money("xsdj", "销售单价"),
       money("xsje", "销售金额", vcl::FooterKind::Sum), money("kddj", "开单单价"),
       money("kdje", "开单金额", vcl::FooterKind::Sum), Col("ck", "仓库"), Col("hw", "货位"), Col("yyy", "业务员"),
       Col("oper_name", "开单员"), Col("oper_time", "开单时间", 130), Col("pjbm_dy", "打印配件编码"),
       Col("pjmc_dy", "打印配件名称"), Col("cx_dy", "打印车型"), Col("cd_dy", "打印产地"), Col("edit_bs", "修改", 36),
       vcl::Ticked(Col("sfhsp", "虚开", 36))});
  GridEh_mx->SetFooterVisible(true);
  p2->addWidget(GridEh_mx, 1);
  p2->addWidget(new QLabel("[注] 右键查看图片", TabSheet2));
  PageControl1->addTab(TabSheet2, "明细");

  auto* bar = new QHBoxLayout;
  // No key sequence is given here although the caption names F1; the button is made the window's
  // main action further down.
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  Btn_mx = AddBarButton(bar, "Btn_mx", "明细[F2]", QKeySequence(Qt::Key_F2));
  Btn_sc = AddBarButton(bar, "Btn_sc", "删除[F3]", QKeySequence(Qt::Key_F3));
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空[F4]", QKeySequence(Qt::Key_F4));
  Btn_xg = AddBarButton(bar, "Btn_xg", "修改[F6]", QKeySequence(Qt::Key_F6));
  Btn_cwd = AddBarButton(bar, "Btn_cwd", "结算单[F7]", QKeySequence(Qt::Key_F7));
  Btn_jd = AddBarButton(bar, "Btn_jd", "财务单[F8]", QKeySequence(Qt::Key_F8));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  Btn_show = AddBarButton(bar, "Btn_show", "隐藏");
  bar->addStretch();
  root->addLayout(bar);
  SetMainAction(Btn_cx);
  Keys().AddGrid(GridEh_dh);
  Keys().AddGrid(GridEh_mx);
  resize(1200, 700);
  // Has to come last, because it connects and disables widgets that must exist by then.
  Wire();
}

void TForm_xs_xsd_lscx::Wire() {
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_cxClick);
  connect(Btn_mx, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_mxClick);
  connect(Btn_sc, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_scClick);
  connect(Btn_qk, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_qkClick);
  connect(Btn_xg, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_xgClick);
  connect(Btn_cwd, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_cwdClick);
  connect(Btn_jd, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_jdClick);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_dyClick);
  connect(Btn_dc, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_dcClick);
  connect(Btn_show, &QPushButton::clicked, this, &TForm_xs_xsd_lscx::Btn_showClick);
  // The caller tag is the same text that FormShow uses as layout key, so the column chooser works
  // on the layout of the visible grid. Both modes use the same keys and so share their layouts.
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect",
              .callerTag = OnLinePage() ? "TForm_xs_xsd_lscx$GridEh_mx" : "TForm_xs_xsd_lscx$GridEh_dh",
              .owner = this});
  });
  // The tag tells the customer search which box asked: the ending 1 stands for the bill tab and 2
  // for the line tab, and ZH marks the combined query.
  connect(khmc_cx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khda_search", .callerTag = Combined ? "XS_LSCX_ZH_1" : "XS_LSCX_1", .owner = this});
  });
  connect(khmc_mx_cx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khda_search", .callerTag = Combined ? "XS_LSCX_ZH_2" : "XS_LSCX_2", .owner = this});
  });
  // The combined query is for looking things up; correcting and hiding bills is left to the plain
  // history.
  if (Combined) {
    Btn_xg->hide();
    Btn_show->hide();
  }
  // These choices query again at once. As the clicked signal is used, checking a button from code
  // starts no query. The buttons for fuzzy or exact matching are not connected and take effect
  // with the next query.
  for (QRadioButton* r : {R_qb, R_yjq, R_wfq, R_all, R_show, R_hide})
    connect(r, &QRadioButton::clicked, this, &TForm_xs_xsd_lscx::BillQuery);
  for (QRadioButton* r : {R_all_mx, R_show_mx, R_hide_mx})
    connect(r, &QRadioButton::clicked, this, &TForm_xs_xsd_lscx::LineQuery);
  connect(GridEh_dh, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd_lscx::Btn_mxClick);
  // The same refresh can serve both events, because car_dhmx_fresh checks for itself whether there
  // is a bill and whether the detail is wanted.
  FollowDetail(this, C_show, P_mx, GridEh_dh, [this] { car_dhmx_fresh(); }, [this] { car_dhmx_fresh(); });
  // Print and export rights differ between the tabs, so they are worked out again on each change
  // of tab.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    ApplyRights();
    (OnLinePage() ? static_cast<QWidget*>(pjbm) : khmc)->setFocus();
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(khmc_cx, "TForm_khda_search");
  DisableUntilBuilt(khmc_mx_cx, "TForm_khda_search");
  DisableUntilBuilt(Btn_mx, "TForm_xs_lscx_mx");
  // "1.查看图片" on either line grid: the picture of the current line's part.
  for (auto [grid, query] : {std::pair{GridEh_dhmx, &Query_dhmx}, {GridEh_mx, &Query_mx}}) {
    // One handler serves both grids; each gets its own pair of grid and query, which are captured
    // as pointers to members and live as long as the window.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, query](const QPoint& at) {
      QMenu menu(this);
      QAction* picture = menu.addAction("1.查看图片");
      picture->setEnabled(HasForm("TForm_kc_kcxg_sctp"));
      // Closing the menu without a choice gives null, which does not match the action, so nothing
      // opens.
      if (menu.exec(grid->viewport()->mapToGlobal(at)) == picture) OpenLinePicture(*query, grid);
    });
  }
}

// Used for the detail grid and the line tab alike, so it may only read fields that both queries
// deliver: the part's names and car_glid.
void TForm_xs_xsd_lscx::OpenLinePicture(vcl::Query& q, vcl::DataGrid* grid) {
  if (!q.Active() || q.IsEmpty()) return;
  // The grid's row can lie outside the data, for instance when no row is current. With 5 rows, -1
  // becomes 0 and 7 becomes 4. The emptiness test above must come first, because the upper limit
  // would otherwise be -1.
  q.MoveTo(std::clamp(grid->CurrentSourceRow(), 0, q.RecordCount() - 1));
  auto f = [&q](const char* c) { return q.FieldByName(c).AsString(); };
  OpenForm({.formClass = "TForm_kc_kcxg_sctp",
            .caption = f("pjbm") + " " + f("pjmc") + " " + f("cx") + " " + f("cd"),
            .callerTag = "Form_kc_kcxg_sctp",
            .extra = {{"StockId", f("car_glid")}},
            .owner = this});
}

bool TForm_xs_xsd_lscx::OnLinePage() const { return PageControl1->currentWidget() == TabSheet2; }

// Runs when the window opens and on each change of tab. The result depends on the bill prefix, the
// mode and the visible tab, so all three must be settled before the call.
void TForm_xs_xsd_lscx::ApplyRights() {
  // Starts from everything enabled, so that a button blocked on the other tab comes back where its
  // right is held or not asked for.
  for (QPushButton* b : {Btn_sc, Btn_cwd, Btn_jd, Btn_dy, Btn_dc, Btn_xg, Btn_xssz}) b->setEnabled(true);
  // The combined query carries the sale's rights in every mode.
  if (const std::optional<HistoryRights> r = HistoryRightsFor(Combined ? QString("XS") : BillPrefix)) {
    SetSpeedButtonRight(Btn_sc, nullptr, r->del);
    SetSpeedButtonRight(Btn_cwd, nullptr, r->settlement);
    SetSpeedButtonRight(Btn_jd, nullptr, r->finance);
    SetSpeedButtonRight(Btn_dc, nullptr, OnLinePage() ? r->exportLines : r->exportBills);
    // Printing asks for a right on the line tab only; on the bill tab the button keeps the enabled
    // state given above.
    if (OnLinePage()) SetSpeedButtonRight(Btn_dy, nullptr, r->printLines);
  }
  // These two rights are the same for each bill type and are therefore applied even when the
  // prefix has no entry.
  SetSpeedButtonRight(Btn_xg, nullptr, "qx586");
  SetSpeedButtonRight(Btn_xssz, nullptr, "qx274");
  // The reset at the top also enabled this button again, which would undo the block set in Wire()
  // while the column chooser does not exist.
  if (!HasForm("TFrm_ColSelect")) Btn_xssz->setEnabled(false);
}

// Expects BillPrefix, CallerTag, OpenMode and any preset inputs to be in place. Lists, layouts and
// dates are prepared first, because the automatic queries further down already read them.
void TForm_xs_xsd_lscx::FormShow() {
  // Without this right, and in the combined query, the visibility choice does not appear and its
  // buttons stay on "all".
  const bool setsHidden = UserHolds("qx677") && !Combined;
  Btn_show->setVisible(setsHidden);
  P_show->setVisible(setsHidden);
  P_show_mx->setVisible(setsHidden);
  // The lists are filled; what the boxes hold (an opener's presets) stays.
  const std::pair<QComboBox*, const char*> lists[] = {{jsfs, "结算方式"}, {fpzl, "发票种类"}, {zdr, "业务员"},
                                                      {zdr2, "业务员"},   {cx, "车型"},       {cd, "产地"},
                                                      {ck, "仓库"},       {wl_gsmc, "物流公司"}};
  for (const auto& [box, category] : lists) {
    // Filling and resetting the list would wipe the text, so it is kept aside and written back,
    // even if the list does not contain it.
    const QString typed = box->currentText();
    FillDictComboByName(box, category, "0");
    box->setCurrentIndex(-1);
    box->setEditText(typed);
  }
  for (QComboBox* box : {oper_name, oper_name2}) {
    const QString typed = box->currentText();
    FillUserCombo(box);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
  }
  GridEh_dh->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd_lscx$GridEh_dh");
  GridEh_mx->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd_lscx$GridEh_mx");
  const QDate today = QDate::currentDate();
  // Opened from elsewhere, the window covers the whole current year, such as 2024-01-01 to
  // 2024-12-31, with both ends ticked. Opened on its own it starts from today, and the end date is
  // shown but left unticked.
  if (!CallerTag.isEmpty()) {
    const QDate first(today.year(), 1, 1), last(today.year(), 12, 31);
    for (TickedDate* d : {&rq1, &rq1_mx}) d->Set(first, true);
    for (TickedDate* d : {&rq2, &rq2_mx}) d->Set(last, true);
  } else {
    for (TickedDate* d : {&rq1, &rq1_mx}) d->Set(today, true);
    for (TickedDate* d : {&rq2, &rq2_mx}) d->Set(today, false);
  }
  // These callers want an answer at once, so the line tab is shown and queried. CK_PJ brings the
  // part from the stock row, CK_KH the customer, CK_PJ_KH both, and CKJK the customer name from
  // the opener's own field.
  if (CallerTag == "CK_PJ" || CallerTag == "CK_KH" || CallerTag == "CK_PJ_KH" || CallerTag == "CKJK") {
    PageControl1->setCurrentWidget(TabSheet2);
    TForm_xs_xsd* sales = SalesFormOf(parentWidget());
    if (sales && (CallerTag == "CK_PJ" || CallerTag == "CK_PJ_KH") && sales->Query_kc.Active() &&
        !sales->Query_kc.IsEmpty()) {
      vcl::Query& kc = sales->Query_kc;
      // The stock query is moved to the row the user sees before its fields are read; a missing
      // current row counts as the first.
      kc.MoveTo(std::max(0, sales->GridEh_kc->CurrentSourceRow()));
      pjbm->setText(kc.FieldByName("pjbm").AsString());
      pjmc->setText(kc.FieldByName("pjmc").AsString());
      cx->setEditText(kc.FieldByName("cx").AsString());
      cd->setEditText(kc.FieldByName("cd").AsString());
    }
    if (sales && (CallerTag == "CK_KH" || CallerTag == "CK_PJ_KH")) khmc_mx->setText(sales->khmc->text());
    // A customer preset by the opener has priority; the field in the opener's window is used only
    // when none was given.
    if (CallerTag == "CKJK" && khmc_mx->text().isEmpty()) khmc_mx->setText(forms::ControlText(parentWidget(), "khmc"));
    LineQuery();
  }
  // Comes after the default dates because it replaces them with the period of the opener.
  if (Combined) OpenModeRun();
  // Repeated here because the tab may have been chosen above or by the opener, and the rights
  // depend on it.
  ApplyRights();
  (OnLinePage() ? static_cast<QWidget*>(pjbm) : khmc)->setFocus();
}

// The combined query's first run for its openers: the owner's report period ("OK"), the
// stock row's part ("KC_OK", inputs set by the opener), the receivables month ("YSK_OK").
void TForm_xs_xsd_lscx::OpenModeRun() {
  QWidget* opener = parentWidget();
  // Dates are taken from the opener's date fields by object name. With no opener or no such field,
  // today is used.
  auto dateOf = [opener](const char* name) {
    auto* d = opener ? opener->findChild<QDateEdit*>(name) : nullptr;
    return d ? d->date() : QDate::currentDate();
  };
  // Any mode other than the three handled here changes nothing and runs no query.
  if (OpenMode == "OK") {
    PageControl1->setCurrentWidget(TabSheet1);
    rq1.Set(dateOf("rq1"), true);
    rq2.Set(dateOf("rq2"), true);
    BillQuery();
  } else if (OpenMode == "KC_OK") {
    PageControl1->setCurrentWidget(TabSheet2);
    // The part is already known exactly, so matching is exact and both date boxes are unticked to
    // take in its whole history.
    R_jq2->setChecked(true);
    rq1_mx.box->setChecked(false);
    rq2_mx.box->setChecked(false);
    LineQuery();
  } else if (OpenMode == "YSK_OK") {
    PageControl1->setCurrentWidget(TabSheet1);
    const QDate d = dateOf("rq");
    // The opener's date picks the month: 2024-02-15 gives 2024-02-01 to 2024-02-29. The customer
    // must match exactly, so that the list does not mix in similar names.
    rq1.Set(QDate(d.year(), d.month(), 1), true);
    rq2.Set(QDate(d.year(), d.month(), d.daysInMonth()), true);
    R_jq->setChecked(true);
    BillQuery();
  }
}

void TForm_xs_xsd_lscx::Btn_cxClick() {
  if (OnLinePage()) LineQuery();
  else BillQuery();
}

// Collects the filter from the bill tab, runs the list, selects the first bill and then loads its
// detail. The order counts, because the detail follows the current row.
void TForm_xs_xsd_lscx::BillQuery() {
  HistoryBillFilter f;
  f.customer = khmc->text();
  f.jsfs = Text(jsfs);
  f.fpzl = Text(fpzl);
  f.code = car_code->text();
  f.oper = Text(oper_name);
  f.yyy = Text(zdr);
  f.wl_code = wl_code->text();
  f.wl_gsmc = Text(wl_gsmc);
  f.match = R_jq->isChecked() ? Match::Equal : Match::Contains;
  f.dates = {rq1.Text(), rq2.Text()};
  // Two of the three buttons are tested and the rest means "all"; the visibility choice below
  // works the same way.
  f.paid = R_yjq->isChecked() ? HistoryBillFilter::Paid::Settled
           : R_wfq->isChecked() ? HistoryBillFilter::Paid::Owing
                                : HistoryBillFilter::Paid::All;
  f.hidden = R_show->isChecked() ? HiddenChoice::Shown : R_hide->isChecked() ? HiddenChoice::Hidden : HiddenChoice::All;
  // The detail still belongs to the previous list; the flag is set again once the new detail has
  // been loaded.
  DetailFlag.clear();
  // Period and statement are kept as members because printing uses them. A print therefore matches
  // the list on screen, even if the inputs have been changed since.
  PeriodText = f.dates.PeriodText();
  ListSql_ = Combined ? CombinedBillList(CheckedKinds(djlx), f, UserHolds("qx676"))
                      : HistoryBillList(BillPrefix, f, UserHolds("qx676"));
  OpenList(Query_dh, ListSql_);
  if (!Query_dh.IsEmpty()) GridEh_dh->SetCurrentSourceRow(0);
  // Also needed for an empty result, where it clears the old detail lines.
  car_dhmx_fresh();
  GridEh_dh->setFocus();
}

// The counterpart of BillQuery for single lines. It has its own filter fields and keeps its own
// period and statement, so the two tabs can be queried and printed independently.
void TForm_xs_xsd_lscx::LineQuery() {
  HistoryLineFilter f;
  f.pjmc = pjmc->text();
  f.pjbm = pjbm->text();
  f.cx = Text(cx);
  f.cd = Text(cd);
  f.customer = khmc_mx->text();
  f.code = car_code2->text();
  f.yyy = Text(zdr2);
  f.oper = Text(oper_name2);
  f.ck = Text(ck);
  f.match = R_jq2->isChecked() ? Match::Equal : Match::Contains;
  f.dates = {rq1_mx.Text(), rq2_mx.Text()};
  f.urgentOnly = C_jj->isChecked();
  f.hidden = R_show_mx->isChecked()   ? HiddenChoice::Shown
             : R_hide_mx->isChecked() ? HiddenChoice::Hidden
                                      : HiddenChoice::All;
  LinePeriodText = f.dates.PeriodText();
  LineListSql = Combined ? CombinedLineList(CheckedKinds(djlx2), f, UserHolds("qx676"))
                         : HistoryLineList(BillPrefix, f, UserHolds("qx676"));
  OpenList(Query_mx, LineListSql);
  GridEh_mx->setFocus();
}

// Moves Query_dh to the row shown as current in the grid. It has to be called before any field of
// the bill is read, and false means there is no bill to work on.
bool TForm_xs_xsd_lscx::CurrentBill() {
  if (!Query_dh.Active() || Query_dh.IsEmpty()) return false;
  Query_dh.MoveTo(std::clamp(GridEh_dh->CurrentSourceRow(), 0, Query_dh.RecordCount() - 1));
  return true;
}

// Has three outcomes: an opened but empty list clears everything, a list not yet opened changes
// nothing, and otherwise the current bill sets the button caption and, if wanted, the detail.
void TForm_xs_xsd_lscx::car_dhmx_fresh() {
  if (Query_dh.Active() && Query_dh.IsEmpty()) {
    car_clear();
    return;
  }
  if (!CurrentBill()) return;
  // More than a label: Btn_showClick reads this caption to decide between hiding and showing. Del
  // "0" means the bill is visible, so the button offers to hide it.
  Btn_show->setText(Query_dh.FieldByName("Del").AsString() == "0" ? "隐藏" : "显示");
  // With the detail switched off its query is not run, which spares a database trip for each row
  // change.
  if (!C_show->isChecked()) return;
  OpenList(Query_dhmx, BillLinesWithPictures(Query_dh.FieldByName("car_code").AsString()));
  DetailFlag = "OK";
}

// Used after a bill has been changed, deleted or hidden. It opens the same list again and stays
// near the row, then reloads the detail because another bill may now be there.
void TForm_xs_xsd_lscx::car_dh_fresh() {
  DetailFlag.clear();
  forms::ReopenKeepingRow(Query_dh, GridEh_dh);
  car_dhmx_fresh();
}

void TForm_xs_xsd_lscx::car_clear() {
  // The condition 1 = 2 yields no rows but keeps the field names, so the grids stay bound to valid
  // columns. The constant isbmpN is added below because the line grids have a column for it. The
  // line tab is emptied as well, and printing there then stops at its check for rows.
  Query_dh.SetSQL("select * from Sales where 1 = 2");
  Query_dh.Open();
  Query_dhmx.SetSQL("select *, '' as isbmpN from SalesList where 1 = 2");
  Query_dhmx.Open();
  Query_mx.SetSQL("select *, '' as isbmpN from V_Sales where 1 = 2");
  Query_mx.Open();
}

void TForm_xs_xsd_lscx::Btn_mxClick() {
  // The enabled test is needed because a double click and the Enter key also come here, past the
  // button itself.
  if (!Btn_mx->isEnabled() || !CurrentBill()) return;
  OpenForm({.formClass = "TForm_xs_lscx_mx", .billCode = Query_dh.FieldByName("car_code").AsString(), .owner = this});
}

void TForm_xs_xsd_lscx::Btn_scClick() {
  if (!Btn_sc->isEnabled() || !CurrentBill()) return;
  // The message states the rule: deleting removes the record and leaves stock as it is. To get
  // stock back, the bill has to be voided from the sales window instead.
  const QString text = "注意：单据删除后库存不会发生变化，只是删除单据记录\r\r"
                       "若要退回库存数量，请到销售单开单窗口的旧单中找到已结算的单据，调出后进行作废\r\r"
                       "您确定要删除此单据吗？";
  if (vcl::MsgBox(text, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  DeleteCompletedBill(Data().Conn, Query_dh.FieldByName("car_code").AsString());
  // The deleted row is still in the loaded list, so the list is opened again.
  car_dh_fresh();
}

void TForm_xs_xsd_lscx::Btn_qkClick() {
  // Clears just the visible tab. Dates and radio buttons keep their state, and no new query is
  // run.
  if (OnLinePage()) {
    for (QLineEdit* e : {pjbm, pjmc, khmc_mx, car_code2}) e->clear();
    Clear({cx, cd, oper_name2, zdr2, ck});
    UncheckAll(djlx2);
  } else {
    for (QLineEdit* e : {khmc, car_code, wl_code}) e->clear();
    Clear({jsfs, fpzl, oper_name, zdr, wl_gsmc});
    UncheckAll(djlx);
  }
}

void TForm_xs_xsd_lscx::Btn_xgClick() {
  if (!Btn_xg->isEnabled() || !CurrentBill()) return;
  vcl::Query bill(Data().Conn);
  // The bill is read again by id, so the dialog starts from the stored values and not from a list
  // row that may be old. If it has been deleted meanwhile, nothing opens.
  bill.SetSQL("select * from Sales where id = :id").Bind("id", Query_dh.FieldByName("id").AsLargeInt()).Open();
  if (bill.IsEmpty()) return;
  TForm_xs_xsd_lscx_edit dlg(this);
  // Must come before the dialog runs: it also supplies the id under which the changes are saved.
  dlg.Load(bill);
  Run(dlg);
  if (dlg.result() == QDialog::Accepted) car_dh_fresh();
}

void TForm_xs_xsd_lscx::Btn_cwdClick() {
  if (!Btn_cwd->isEnabled() || !CurrentBill()) return;
  // The argument true asks for the settlement copy with billed prices. The combined query has no
  // prefix of its own and passes that of a sale.
  ReprintBill(Data().Conn, Query_dh.FieldByName("car_code").AsString(), true, Combined ? "XS" : BillPrefix, this);
}

void TForm_xs_xsd_lscx::Btn_jdClick() {
  if (!Btn_jd->isEnabled() || !CurrentBill()) return;
  // Same call with false, which gives the finance copy with the actual sale prices.
  ReprintBill(Data().Conn, Query_dh.FieldByName("car_code").AsString(), false, Combined ? "XS" : BillPrefix, this);
}

// Prints the list of the visible tab from the statement saved by the last query, while total and
// record count come from the rows already loaded. An empty or unopened list prints nothing.
void TForm_xs_xsd_lscx::Btn_dyClick() {
  if (!Btn_dy->isEnabled()) return;
  const ListPrintNames names = PrintNamesFor(Combined ? QString("XS") : BillPrefix);
  rk::ListPrintRequest r;
  if (OnLinePage()) {
    if (!Query_mx.Active() || Query_mx.IsEmpty()) return;
    r.source = {LineListSql.sql, LineListSql.params};
    r.totalCaption = "金额合计:" + SumOf(Query_mx, "xsje").ToGroupedString(2) + " 元";
    r.recordCount = Query_mx.RecordCount();
    r.layoutKey = names.lineKey;
    r.title = names.lineTitle;
    r.periodCaption = LinePeriodText;
    r.fields = {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"}, {"cd", "产地"}, {"dw", "单位"},
                {"xssl", "数量"},     {"xsdj", "单价"},     {"xsje", "金额"}, {"hw", "货位"}};
    // In the combined query the line print goes without the customer column.
    if (!Combined) r.fields.push_back({"khmc", "客户名称"});
  } else {
    if (!Query_dh.Active() || Query_dh.IsEmpty()) return;
    // The amount receivable (C_jkje) under its own caption "应收金额".
    r.source = {ListSql_.sql, ListSql_.params};
    r.totalCaption = "应收金额合计:" + SumOf(Query_dh, "C_jkje").ToGroupedString(2) + " 元";
    r.recordCount = Query_dh.RecordCount();
    r.layoutKey = names.billKey;
    r.title = names.billTitle;
    r.periodCaption = PeriodText;
    r.fields = {{"xsrq", "日期"},     {"car_code", "单号"},   {"khmc", "客户名称"}, {"jsfs", "结算方式"},
                {"fpzl", "发票类型"}, {"C_jkje", "应收金额"}, {"zdr", "业务员"}};
  }
  rk::OpenListPrint(r, this);
}

void TForm_xs_xsd_lscx::Btn_dcClick() {
  if (Btn_dc->isEnabled()) forms::ExportList(OnLinePage() ? GridEh_mx : GridEh_dh, this);
}

void TForm_xs_xsd_lscx::Btn_showClick() {
  // Tests visibility, as the button is hidden from users without the right and in the combined
  // query.
  if (!Btn_show->isVisible() || !CurrentBill()) return;
  const QString who = "[" + Query_dh.FieldByName("khmc").AsString() + "] [" +
                      Query_dh.FieldByName("car_code").AsString() + "]";
  // Relies on the caption set by car_dhmx_fresh for the current bill, so changing the caption text
  // in one place means changing it in the other.
  const bool hide = Btn_show->text() == "隐藏";
  if (!vcl::AskYesNo(hide ? who + "，您确定要隐藏该单据？" : who + ",您确定要显示该单据？", this)) return;
  SetBillHidden(Data().Conn, Query_dh.FieldByName("id").AsLargeInt(), hide);
  car_dh_fresh();
}

// Returning true consumes the key. What is not handled here goes to the base form, so its general
// keys keep working.
bool TForm_xs_xsd_lscx::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool inBills = forms::InGrid(receiver, GridEh_dh);
  const bool inLines = forms::InGrid(receiver, GridEh_mx);
  // Ctrl+Delete is swallowed in both grids, so it has no effect on their rows.
  if ((inBills || inLines) && forms::IsCtrlDelete(e)) return true;
  if (inBills && IsEnter(key)) {
    Btn_mxClick();
    return true;
  }
  if (key == Qt::Key_F5) return true;
  // In a customer field the Down key opens the customer search belonging to that tab, provided its
  // button is enabled.
  if (key == Qt::Key_Down && (receiver == khmc || receiver == khmc_mx)) {
    vcl::ClickIfEnabled(receiver == khmc ? khmc_cx : khmc_mx_cx);
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ---------------------------------------------------------------- correction

TForm_xs_xsd_lscx_edit::TForm_xs_xsd_lscx_edit(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_lscx_edit");
  setWindowTitle("修改");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid rows(grid, this, 2);
  // Today is just the starting value; Load() replaces it when the bill holds a readable date.
  xsrq = new QDateEdit(QDate::currentDate(), this);
  xsrq->setObjectName("xsrq");
  xsrq->setDisplayFormat("yyyy-MM-dd");
  rows.Add("开单日期:", xsrq);
  rows.Add("发货:", fhfs = Combo(this, "fhfs"));
  rows.Add("打包:", dbfs = Combo(this, "dbfs"));
  rows.Add("物流公司:", wl_gsmc = Combo(this, "wl_gsmc"));
  rows.Add("物流单号:", wl_code = Edit(this, "wl_code"));
  rows.Add("业务员:", yyy = Combo(this, "yyy"));
  rows.Add("备注:", bz = Edit(this, "bz"));
  zkrq = Dated(this, "zkrq", "追款日期:");
  hfrq = Dated(this, "hfrq", "回访日期:");
  C_zk_stop = new QCheckBox("停止提示", this);
  C_zk_stop->setObjectName("C_zk_stop");
  C_hf_stop = new QCheckBox("停止提示", this);
  C_hf_stop->setObjectName("C_hf_stop");
  rows.Add(zkrq.box, zkrq.date);
  rows.Add(new QLabel(this), C_zk_stop);
  rows.Add(hfrq.box, hfrq.date);
  rows.Add(new QLabel(this), C_hf_stop);
  root->addLayout(grid);
  std::tie(Btn_save, Btn_close) = AddEntryBar(this, root, "Btn_save", "保存[F1]");
  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_lscx_edit::Btn_saveClick);
  // Unlike in the other windows the boxes are not reset after filling, because Load() writes a
  // text into each of them.
  FillDictComboByName(fhfs, "发货方式", "0");
  FillDictComboByName(dbfs, "打包方式", "0");
  FillDictComboByName(wl_gsmc, "物流公司", "0");
  FillDictComboByName(yyy, "业务员", "0");
}

// Must be called before the dialog is shown, with the query standing on the bill to correct. The
// values are copied, so the query is not needed afterwards.
void TForm_xs_xsd_lscx_edit::Load(const vcl::Query& b) {
  auto f = [&](const char* c) { return b.FieldByName(c).AsString(); };
  BillId = f("id");
  const QDate d = QDate::fromString(f("xsrq"), "yyyy-MM-dd");
  if (d.isValid()) xsrq->setDate(d);
  for (auto [box, c] : {std::pair{fhfs, "fhfs"}, {dbfs, "dbfs"}, {wl_gsmc, "wl_gsmc"}, {yyy, "yyy"}})
    box->setEditText(f(c));
  wl_code->setText(f("wl_code"));
  bz->setText(f("bz"));
  // Both follow-up dates are optional. A readable date is shown ticked; an empty or unreadable one
  // leaves the box unticked and offers today as a starting point.
  for (auto [d2, c] : {std::pair{&zkrq, "zkrq"}, {&hfrq, "hfrq"}}) {
    const QDate day = QDate::fromString(f(c).trimmed(), "yyyy-MM-dd");
    d2->Set(day.isValid() ? day : QDate::currentDate(), day.isValid());
  }
  // Each reminder has its own stop mark: sfyy belongs to the payment reminder and sfyy_hf to the
  // follow-up call.
  C_zk_stop->setChecked(f("sfyy") == "1");
  C_hf_stop->setChecked(f("sfyy_hf") == "1");
}

// Writes all fields back, changed or not, without checking them. Accepting the dialog is the
// caller's sign to reload its list.
bool TForm_xs_xsd_lscx_edit::Btn_saveClick() {
  HeadEdit e;
  e.xsrq = xsrq->date().toString("yyyy-MM-dd");
  e.fhfs = Text(fhfs);
  e.dbfs = Text(dbfs);
  e.wl_gsmc = Text(wl_gsmc);
  e.wl_code = wl_code->text();
  e.yyy = Text(yyy);
  e.bz = bz->text();
  e.zkrq = zkrq.Text();
  e.hfrq = hfrq.Text();
  e.zkStop = C_zk_stop->isChecked();
  e.hfStop = C_hf_stop->isChecked();
  // The id is kept as text and converted here. Without a prior Load() it would be 0 and point at
  // no loaded bill.
  SaveHeadEdit(Data().Conn, BillId.toLongLong(), e);
  accept();
  return true;
}

// ---------------------------------------------------------------- statistics line detail

TForm_xs_lscx_tj_mx::TForm_xs_lscx_tj_mx(QWidget* parent) : vcl::Form(parent), Query_pjmx(Data().Conn) {
  setObjectName("Form_xs_lscx_tj_mx");
  setWindowTitle("配件明细");
  auto* lay = new QVBoxLayout(this);
  const auto sum = vcl::FooterKind::Sum;
  // In contrast to the plain line detail this grid also shows purchase price, purchase amount and
  // profit, with sums in the footer.
  GridEh_pjmx = vcl::NewDataGrid(
      this, "GridEh_pjmx", &Query_pjmx,
      {vcl::Ticked(Col("sfhsp", "虚开", 36)), Col("pjbm", "配件编码", 80, "", vcl::FooterKind::Count),
       Col("pjmc", "配件名称", 120), Col("cx", "车型"), Col("cd", "产地"), Col("dw", "单位", 40),
       Col("xssl", "数量", 60, "", sum), Col("xsdj", "销售单价", 70, "0.00"), Col("xsje", "销售金额", 80, "0.00", sum),
       Col("jhdj", "进货单价", 70, "0.00"), Col("jhje", "进货金额", 80, "0.00", sum), Col("C_lr", "利润", 80, "0.00", sum),
       Col("kddj", "开单单价", 70, "0.00"), Col("kdje", "开单金额", 80, "0.00", sum), Col("ck", "仓库"), Col("hw", "货位"),
       Col("ycbm", "原厂编码"), Col("hhm", "互换码"), Col("pjfl", "配件分类"), Col("tycx", "通用车型")});
  GridEh_pjmx->SetFooterVisible(true);
  lay->addWidget(GridEh_pjmx);
  resize(1000, 420);
}

void TForm_xs_lscx_tj_mx::FormShow() {
  // Reads from a view that delivers the profit C_lr along with the lines. BillCode has to be set
  // before the call.
  Query_pjmx.SetSQL("select id, car_code, pjbm, pjmc, cx, cd, dw, xssl, xsdj, xsje, kddj, kdje, jhdj, jhje, C_lr, ck, hw, "
                    "ycbm, hhm, pjfl, tycx, sfhsp from V_SalesList_union where car_code = :c order by id asc");
  Query_pjmx.Bind("c", BillCode);
  Query_pjmx.Open();
}

// Makes the three windows available by class name. Each opener builds the form on the stack, sets
// its inputs, calls FormShow and then runs it, so the form lasts until Run returns.
void RegisterHistory() {
  RegisterForm("TForm_xs_lscx_tj_mx", [](const OpenRequest& r) {
    TForm_xs_lscx_tj_mx f(r.owner);
    // The bill code may come in its own field or among the extra values; the field wins when both
    // are given.
    f.BillCode = r.billCode.isEmpty() ? r.extra.value("BillCode") : r.billCode;
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_lscx_zh", [](const OpenRequest& r) {
    TForm_xs_xsd_lscx f(r.owner, true);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // The openers name the mode in OpenMode's place: mode, caller tag or a field.
    static const QStringList kModes{"OK", "KC_OK", "YSK_OK"};
    // The first known mode wins. With mode "XS" and caller tag "KC_OK" the result is "KC_OK"; if
    // neither is known, the extra value is taken as it is, possibly empty.
    f.OpenMode = kModes.contains(r.mode) ? r.mode : kModes.contains(r.callerTag) ? r.callerTag : r.extra.value("OpenMode");
    if (r.page == 1) f.PageControl1->setCurrentWidget(f.TabSheet2);
    // Presets go in before FormShow, which keeps the texts of the boxes and may already query with
    // them.
    PresetInputs(f, r.extra);
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_lscx", [](const OpenRequest& r) {
    TForm_xs_xsd_lscx f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.BillPrefix = r.billPrefix.isEmpty() ? r.mode : r.billPrefix;  // "CKLS" may come as the mode
    f.CallerTag = r.callerTag;
    PresetInputs(f, r.extra);
    // An opener may rename the tabs. Index 0 is the bill tab and 1 the line tab, in the order in
    // which the constructor added them.
    if (!r.tab1.isEmpty()) f.PageControl1->setTabText(0, r.tab1);
    if (!r.tab2.isEmpty()) f.PageControl1->setTabText(1, r.tab2);
    f.FormShow();
    Run(f);
  });
}

}  // namespace dealer::xs
