// The stock balance query window.
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_balance.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

namespace {

QVector<vcl::GridColumn> ClosingColumns() {
  auto col = [](const char* f, const char* t, int w = 80) { return vcl::GridColumn{f, t, w}; };
  auto money = [&](const char* f, const char* t) {
    vcl::GridColumn c = col(f, t);
    c.displayFormat = "0.00";
    return c;
  };
  QVector<vcl::GridColumn> c = {col("jcrq", "结存日期"), col("jcrq_sc", "上次结存日期"), col("pjbm", "配件编码", 100),
                                col("pjmc", "配件名称", 140), col("pjfl", "配件分类"), col("cx", "车型"),
                                col("cd", "产地"), col("dw", "单位", 50), col("rksl", "库存数量"),
                                money("lsdj", "销售单价"), money("jhdj", "进货单价"), money("jhje", "进货金额"),
                                money("pfdj", "批发单价"), money("dbdj", "调拨单价"), money("wbdj", "外币单价"),
                                col("ck", "仓库"), col("hw", "货位"), col("tycx", "通用车型"), col("ycbm", "原厂编码"),
                                col("hhm", "互换码"), col("kcsx", "库存上限"), col("kcxx", "库存下限"), col("bz", "备注")};
  // The footers are set by position in the list above: 0 is jcrq, 8 is rksl and 11 is jhje. A
  // column inserted before one of these shifts it, and the total lands under the wrong heading
  // unless the index moves too.
  c[0].footerKind = vcl::FooterKind::Count;
  c[8].footerKind = c[11].footerKind = vcl::FooterKind::Sum;
  c[11].footerFormat = "￥,0.00;-￥,0.00";
  return c;
}

}  // namespace

// Lays out the window and wires the buttons. No query is opened here: the grid is tied to Query_kc
// and gets its rows from Btn_searchClick.
TForm_kc_kcjc::TForm_kc_kcjc(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn) {
  setObjectName("Form_kc_kcjc");
  setWindowTitle("库存结存查询");
  auto* lay = new QVBoxLayout(this);
  panel = BuildStockPanel(this, lay, false);
  jcrq1 = NewDateBox(this, "jcrq1");
  jcrq2 = NewDateBox(this, "jcrq2");
  C_jcrq1 = new QCheckBox(this);
  C_jcrq1->setObjectName("C_jcrq1");
  C_jcrq2 = new QCheckBox(this);
  C_jcrq2->setObjectName("C_jcrq2");
  // Read before the date row is added, because adding to the grid layout raises its row count; the
  // label and the boxes must share this one row below the panel's own.
  const int row = panel.grid->rowCount();
  panel.grid->addWidget(new QLabel("结存日期:", this), row, 0);
  auto* dates = new QHBoxLayout;
  dates->addWidget(C_jcrq1);
  dates->addWidget(jcrq1);
  dates->addWidget(new QLabel("至", this));
  dates->addWidget(C_jcrq2);
  dates->addWidget(jcrq2);
  panel.grid->addLayout(dates, row, 1, 1, 3);
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc, ClosingColumns());
  GridEh_kc->SetFooterVisible(true);
  lay->addWidget(GridEh_kc, 1);
  auto* bar = new QHBoxLayout;
  But_dckc = AddBarButton(bar, "But_dckc", "导出库存结存[F8]", Qt::Key_F8);
  But_dykc = AddBarButton(bar, "But_dykc", "打印库存结存[F9]", Qt::Key_F9);
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", Qt::Key_F12);
  bar->addStretch();
  lay->addLayout(bar);
  resize(1100, 650);
  connect(panel.Btn_search, &QPushButton::clicked, this, &TForm_kc_kcjc::Btn_searchClick);
  connect(panel.Btn_qx, &QPushButton::clicked, this, [this] { panel.Clear(); });
  connect(But_dykc, &QPushButton::clicked, this, &TForm_kc_kcjc::But_dykcClick);
  connect(But_dckc, &QPushButton::clicked, this, [this] {
    if (HasRows()) ExportStockList(GridEh_kc, this);
  });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // The tag is the same string FormShow restores the grid layout under, so a change to one needs
    // the other changed as well.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kcjc$GridEh_kc", .owner = this});
  });
}

void TForm_kc_kcjc::FormShow() {
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_kc_kcjc$GridEh_kc");
  SetRxSpeedButtonRight(But_dckc, nullptr, "qx321");
  SetRxSpeedButtonRight(But_dykc, nullptr, "qx322");
  SetRxSpeedButtonRight(Btn_xssz, nullptr, "qx274");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  QDate closing = QDate::fromString(Params().cs_kcjcrq, "yyyy-MM-dd");
  // An empty or malformed cs_kcjcrq parses to an invalid date, and today takes its place.
  if (!closing.isValid()) closing = QDate::currentDate();
  jcrq2->setDate(closing);
  // addMonths stops at the last day of a shorter month: a closing of 2023-03-31 gives 2023-02-28
  // here.
  jcrq1->setDate(closing.addMonths(-1));
  C_jcrq1->setChecked(false);
  C_jcrq2->setChecked(false);
  FormActivate();
  panel.pjbm->setFocus();
}

void TForm_kc_kcjc::FormActivate() { panel.FillLists(); }

bool TForm_kc_kcjc::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  // Space in the grid jumps to the twelfth column and back to the first.
  if (forms::InGrid(receiver, GridEh_kc) && k->key() == Qt::Key_Space &&
      k->modifiers() == Qt::NoModifier) {
    const QModelIndex cur = GridEh_kc->currentIndex();
    // The header turns a position on screen into a model column, so the jump still goes to the
    // twelfth place after columns have been dragged around.
    const int twelfth = GridEh_kc->horizontalHeader()->logicalIndex(11);
    const int first = GridEh_kc->horizontalHeader()->logicalIndex(0);
    // The row is kept. From any column but the twelfth the cell goes to the twelfth, and a second
    // press goes to the first. With no current cell nothing moves, yet the key still counts as
    // handled.
    if (cur.isValid()) GridEh_kc->setCurrentIndex(cur.siblingAtColumn(cur.column() == twelfth ? first : twelfth));
    return true;
  }
  // Ctrl+Delete in the grid is reported as handled with nothing done, so it never gets to the base
  // class's handling below.
  if (forms::InGrid(receiver, GridEh_kc) && k->key() == Qt::Key_Delete &&
      k->modifiers() == Qt::ControlModifier)
    return true;
  return vcl::Form::KeyPreview(receiver, k);
}

void TForm_kc_kcjc::Btn_searchClick() {
  const Period p = PeriodOf(C_jcrq1, jcrq1, C_jcrq2, jcrq2);
  BoundStatement s;
  // The filter and the statement are built before any member changes, so a rejected filter leaves
  // the caption and saved statement matching the list still shown.
  try {
    s = BuildClosingSearch(panel.Filter(), p);
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);  // the list stays as it was
    return;
  }
  PeriodCaption = p.Caption();
  // Kept for printing, so that edits made in the panel after the search do not alter what
  // But_dykcClick prints. The sort order is not part of it; it goes to OpenStatement separately.
  SearchQuery = s;
  OpenStatement(Query_kc, s, SearchOrder());
}

void TForm_kc_kcjc::But_dykcClick() {
  if (!HasRows() || !But_dykc->isEnabled()) return;
  ListPrintRequest r;
  r.source = SearchQuery;
  // The total and the count come from the open query, the rows from the saved statement. They
  // agree because one search sets both.
  r.totalCaption = CostTotalCaption(Query_kc);
  r.recordCount = Query_kc.RecordCount();
  r.layoutKey = "打印库存结存";
  r.title = "库存结存清单";
  r.periodCaption = PeriodCaption;
  r.fields = StockPrintFields();
  OpenListPrint(r, this);
}

}  // namespace dealer::rk
