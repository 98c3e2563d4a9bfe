// The stock query window and the list helpers the stock windows share.
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/decimal.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_forms.h"
#include "vcl/dialogs.h"

namespace dealer::rk {

// Builds the columns of a stock grid. With amounts set it adds the two line totals, lsje and jhje,
// each beside its unit price and each summed in the footer. The field names have to match the
// select list of the query behind the grid, which for the stock query window comes from
// ListColumns().
QVector<vcl::GridColumn> StockGridColumns(bool amounts) {
  auto col = [](const char* f, const char* t, int w = 80) { return vcl::GridColumn{f, t, w}; };
  auto money = [&](const char* f, const char* t) {
    vcl::GridColumn c = col(f, t);
    c.displayFormat = "0.00";
    return c;
  };
  QVector<vcl::GridColumn> c = {col("isstop", "停用", 40), col("isbmpN", "图片", 40), col("ck", "仓库"),
                                col("pjfl", "配件分类"),    col("pjbm", "配件编码", 100), col("pjmc", "配件名称", 140),
                                col("cx", "车型"),           col("cd", "产地"),           col("dw", "单位", 50),
                                col("rksl", "库存数量"),     money("lsdj", "销售单价")};
  // These indexes count from zero into the list above: 2 is ck and 9 is rksl. Moving or inserting
  // a column there shifts them, and the count and the sum would land under other headings.
  c[2].footerKind = vcl::FooterKind::Count;
  c[9].footerKind = vcl::FooterKind::Sum;
  if (amounts) {
    c << money("lsje", "销售金额");
    // last() is the column just appended, so the footer has to be set before the next append.
    c.last().footerKind = vcl::FooterKind::Sum;
  }
  c << money("jhdj", "进货单价");
  if (amounts) {
    c << money("jhje", "进货金额");
    c.last().footerKind = vcl::FooterKind::Sum;
  }
  c << money("pfdj", "批发单价") << money("dbdj", "调拨单价") << money("ycdj", "原厂单价") << money("wbdj", "外币单价")
    << money("lsdj1", "销售价A") << money("lsdj2", "销售价B") << money("lsdj3", "销售价C") << money("lsdj4", "销售价D")
    << col("hw", "货位") << col("tycx", "通用车型") << col("ycbm", "原厂编码") << col("hhm", "互换码")
    << col("kcsx", "库存上限") << col("kcxx", "库存下限") << col("drph", "导入批号") << col("bz", "备注")
    << col("pjmc_jm", "配件名称拼音简码") << col("pjmc_wbjm", "配件名称五笔简码") << col("cx_jm", "车型拼音简码")
    << col("tycx_jm", "通用车型拼音简码");
  return c;
}

// Shows or hides purchase price and purchase amount by right qx2. The index is checked because a
// grid built without amounts has no jhje column. Call it after a saved layout is restored, so that
// the right has the last word over the layout.
void ApplyCostRight(vcl::DataGrid* grid) {
  const bool may = UserHolds("qx2");
  for (const char* f : {"jhdj", "jhje"}) {
    const int i = grid->FindColumn(f);
    if (i >= 0) grid->ColumnRef(i).visible = may;
  }
  grid->ApplyColumns();
}

// Returns true when the key has been dealt with, which keeps it from the form's own KeyPreview().
// Ctrl+Delete counts as dealt with only when the receiver is in the grid, so no row is deleted
// from the list while edit boxes keep the key.
bool StockListKeys(const StockPanel& panel, vcl::DataGrid* grid, QWidget* receiver, QKeyEvent* k) {
  // A modifier other than Ctrl or the keypad flag leaves the key alone: Shift+Home can still
  // select text in an edit box, while Home on the numeric pad moves the focus like the plain key.
  if (k->modifiers() & ~Qt::KeypadModifier & ~Qt::ControlModifier) return false;
  if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_Delete)
    return forms::InGrid(receiver, grid);
  if (k->modifiers() & Qt::ControlModifier) return false;
  switch (k->key()) {
    case Qt::Key_PageUp: panel.pjbm->setFocus(); return true;
    case Qt::Key_PageDown: grid->setFocus(); return true;
    case Qt::Key_Home: panel.pjmc->setFocus(); return true;
    default: return false;
  }
}

void ExportStockList(vcl::DataGrid* grid, QWidget* parent) {
  vcl::SaveDialog dlg;
  dlg.Filter = "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)|*.xls";
  dlg.FileName = "*.xls";
  vcl::ExportGridByDialog(*grid, dlg, parent);
}

// Reads the part from the current row of q, so the caller has to move the query to the wanted row
// first, as Detail() does. The warehouse is handed over only when byWarehouse is set.
void OpenPartDetail(QWidget* owner, const vcl::Query& q, bool sales, bool byWarehouse) {
  OpenRequest r{.formClass = sales ? "TForm_xs_xsd_lscx_zh" : "TForm_rk_rkd_lscx_zh",
                .caption = sales ? "出库综合查询" : "入库综合查询",
                .page = 1,
                .callerTag = "KC_OK",
                .owner = owner};
  for (const char* f : {"pjbm", "pjmc", "cx", "cd"}) r.extra[f] = q.FieldByName(f).AsString();
  if (byWarehouse) r.extra["ck"] = q.FieldByName("ck").AsString();
  OpenForm(r);
}

QVector<std::pair<QString, QString>> StockPrintFields() {
  return {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"},         {"cd", "产地"},
          {"dw", "单位"},       {"rksl", "数量"},     {"jhdj", "进货单价"},   {"jhje", "进货金额"},
          {"lsdj", "销售单价"}, {"ck", "仓库"}};
}

// Adds up jhje over all loaded rows, by index, without moving the query's current row. If the
// query has no such column the loop does not run and the caption shows a zero total.
QString CostTotalCaption(const vcl::Query& q) {
  Decimal sum;
  const int c = q.FieldIndex("jhje");
  for (int i = 0; c >= 0 && i < q.RecordCount(); ++i) sum += Decimal::FromVariant(q.Value(i, c));
  return "进货金额合计:" + sum.ToGroupedString(2) + " 元";
}

// ---------------------------------------------------------------- TForm_kc_kccx

TForm_kc_kccx::TForm_kc_kccx(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn) {
  setObjectName("Form_kc_kccx");
  setWindowTitle("库存查询");
  auto* lay = new QVBoxLayout(this);
  panel = BuildStockPanel(this, lay, true);
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc, StockGridColumns(true));
  GridEh_kc->SetFooterVisible(true);
  lay->addWidget(GridEh_kc, 1);
  auto* bar = new QHBoxLayout;
  But_dykc = AddBarButton(bar, "But_dykc", "打印库存[F9]", Qt::Key_F9);
  But_dckc = AddBarButton(bar, "But_dckc", "导出库存[F10]", Qt::Key_F10);
  But_kcjy = AddBarButton(bar, "But_kcjy", "库存积压[F3]", Qt::Key_F3);
  But_rkmx = AddBarButton(bar, "But_rkmx", "入库明细");
  But_kcqh = AddBarButton(bar, "But_kcqh", "库存缺货[F2]", Qt::Key_F2);
  But_ckmx = AddBarButton(bar, "But_ckmx", "出库明细");
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", Qt::Key_F12);
  Btn_sctp = AddBarButton(bar, "Btn_sctp", "查看图片[F11]", Qt::Key_F11);
  bar->addStretch();
  lay->addLayout(bar);
  lay->addWidget(new QLabel(" PgUp-配件编码  PgDn-下框列表  Home-配件名称", this));
  // The entries of the two detail menus, as hidden buttons: their keys follow their rights.
  auto entry = [&](const char* name, const QString& text, Qt::Key key, QPushButton* menuButton, bool sales,
                   bool byWarehouse) {
    QPushButton* b = AddMenuEntry(this, menuButton, name, text, key);
    // The two flags are captured by value because they are parameters of entry and are gone by the
    // time the button is clicked.
    connect(b, &QPushButton::clicked, this, [this, sales, byWarehouse] { Detail(sales, byWarehouse); });
    return b;
  };
  RK_1 = entry("RK_1", "1.按配件名称  F5", Qt::Key_F5, But_rkmx, false, false);
  RK_2 = entry("RK_2", "2.按配件名称+仓库  F6", Qt::Key_F6, But_rkmx, false, true);
  CK_1 = entry("CK_1", "1.按配件名称  F7", Qt::Key_F7, But_ckmx, true, false);
  CK_2 = entry("CK_2", "2.按配件名称+仓库  F8", Qt::Key_F8, But_ckmx, true, true);
  resize(1100, 650);

  connect(panel.Btn_search, &QPushButton::clicked, this, &TForm_kc_kccx::Btn_searchClick);
  // Picking a quantity class searches at once. The signal is clicked rather than toggled, so a
  // button checked from code starts no search, and a change from one button to another starts one
  // search, not two.
  for (QRadioButton* r : {panel.R_1, panel.R_2, panel.R_3, panel.R_4})
    connect(r, &QRadioButton::clicked, this, &TForm_kc_kccx::Btn_searchClick);
  connect(panel.Btn_qx, &QPushButton::clicked, this, &TForm_kc_kccx::Btn_qxClick);
  connect(But_kcqh, &QPushButton::clicked, this, &TForm_kc_kccx::But_kcqhClick);
  connect(But_kcjy, &QPushButton::clicked, this, &TForm_kc_kccx::But_kcjyClick);
  connect(But_dykc, &QPushButton::clicked, this, &TForm_kc_kccx::But_dykcClick);
  connect(But_dckc, &QPushButton::clicked, this, &TForm_kc_kccx::But_dckcClick);
  connect(Btn_sctp, &QPushButton::clicked, this, &TForm_kc_kccx::Btn_sctpClick);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kccx$GridEh_kc", .owner = this});
  });
}

// Prepares the window before it is shown; AutoSearch has to be set before this call. Rights are
// applied first, then the buttons whose target window does not exist yet are disabled, so that a
// granted right does not leave such a button usable.
void TForm_kc_kccx::FormShow() {
  SetBitBtnRight(But_kcqh, nullptr, "qx191");
  SetBitBtnRight(But_kcjy, nullptr, "qx191");
  // The menu entries carry the same right as the buttons that open them, because their shortcut
  // keys work without the menu.
  for (QPushButton* b : {But_rkmx, But_ckmx, RK_1, RK_2, CK_1, CK_2}) SetBitBtnRight(b, nullptr, "qx192");
  SetBitBtnRight(But_dckc, nullptr, "qx193");
  SetBitBtnRight(But_dykc, nullptr, "qx194");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  // Windows not built yet keep their buttons (and keys) disabled.
  for (QPushButton* b : {But_rkmx, RK_1, RK_2}) DisableUntilBuilt(b, "TForm_rk_rkd_lscx_zh");
  for (QPushButton* b : {But_ckmx, CK_1, CK_2}) DisableUntilBuilt(b, "TForm_xs_xsd_lscx_zh");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  panel.FillLists();
  panel.pjbm->setFocus();
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_kc_kccx$GridEh_kc");
  // Has to follow RestoreLayout(): a layout saved by a user with the cost right could otherwise
  // show the cost columns to one without it.
  ApplyCostRight(GridEh_kc);
  if (AutoSearch == "OK") Btn_searchClick();
}

bool TForm_kc_kccx::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  return StockListKeys(panel, GridEh_kc, receiver, k) || vcl::Form::KeyPreview(receiver, k);
}

// Runs a statement and remembers it for printing. The order text is appended as it is, so it needs
// its own leading blank. SearchQuery is set last and without the order: if Open() throws, it still
// holds the statement that ran before.
void TForm_kc_kccx::Run(const BoundStatement& s, const QString& order) {
  Query_kc.Close();
  Query_kc.SetSQL(s.sql + order);
  Query_kc.ClearParams();
  Query_kc.Bind(s.params).Open();
  SearchQuery = s;
}

void TForm_kc_kccx::Btn_searchClick() {
  BoundStatement s;
  try {
    // The whole filter is turned into SQL before the open query is touched, so a quantity that is
    // not a number leaves both the rows and SearchQuery unchanged.
    s = BuildStockSearch(panel.Filter());
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);  // the list stays as it was
    return;
  }
  Run(s, SearchOrder());
}

void TForm_kc_kccx::Btn_qxClick() { panel.Clear(); }
// This list and the overstock list cover the whole stock and ignore what is typed in the panel.
// They also replace SearchQuery, so a later print follows them.
void TForm_kc_kccx::But_kcqhClick() { Run(ShortageStatement(), NameOrder()); }
void TForm_kc_kccx::But_kcjyClick() { Run(OverstockStatement(), NameOrder()); }

void TForm_kc_kccx::But_dykcClick() {
  if (!HasRows()) return;
  ListPrintRequest r;
  // The print request gets the statement that was last run, not the present panel contents, so
  // edits made since the search do not change the printed list.
  r.source = SearchQuery;
  r.recordCount = Query_kc.RecordCount();
  r.layoutKey = "打印库存";
  r.title = "库存清单";
  r.fields = StockPrintFields();
  // The cost columns and their total are the cost right's, on paper as on screen.
  if (UserHolds("qx2")) {
    r.totalCaption = CostTotalCaption(Query_kc);
  } else {
    // Without the right the ten print fields shrink to eight, and totalCaption stays unset so that
    // the total does not give the cost away.
    r.fields.removeIf([](const auto& f) { return f.first == "jhdj" || f.first == "jhje"; });
  }
  OpenListPrint(r, this);
}

void TForm_kc_kccx::But_dckcClick() {
  if (HasRows()) ExportStockList(GridEh_kc, this);
}

void TForm_kc_kccx::Detail(bool sales, bool byWarehouse) {
  if (!HasRows()) return;
  // The grid may report a negative row when none is selected; max() turns -1 into 0, the first
  // row, which exists because HasRows() was checked above.
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  OpenPartDetail(this, Query_kc, sales, byWarehouse);
  panel.FillLists();  // the lists follow the dictionary each time the form is active again
}

// Shows the picture window for the selected row. The title is built from code, name, model and
// origin joined by blanks. StockId and CallerTag are filled in before FormShow(), and the window
// lives on the stack, so it is gone once ShowModal() returns and this method ends.
void TForm_kc_kccx::Btn_sctpClick() {
  if (!HasRows()) return;
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  TForm_kc_kcxg_sctp f(this);
  QStringList caption;
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"}) caption << Query_kc.FieldByName(c).AsString();
  f.setWindowTitle(caption.join(' '));
  f.StockId = Query_kc.FieldByName("id").AsString();
  f.CallerTag = "Form_kc_kcxg_sctp";
  f.FormShow();
  f.ShowModal();
  panel.FillLists();
}

}  // namespace dealer::rk
