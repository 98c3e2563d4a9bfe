// The barcode label window.
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

namespace {

// Path of an SQLite file for the label export. While it is empty, ExportAccess uses the data
// module's Conn_access connection.
QString g_labelDatabase;

// The grids are made editable as a whole, so this per-column flag is what keeps the other columns
// from being typed into. The two-decimal price format affects display only: ExportLabels takes its
// prices from the query.
vcl::GridColumn Col(const char* f, const char* t, int w = 80) {
  vcl::GridColumn c{f, t, w};
  c.readOnly = QString(f) != "rksl_tm";  // only the label count is typed
  if (QString(f) == "lsdj") c.displayFormat = "0.00";
  return c;
}

}  // namespace

void SetLabelDatabase(const QString& path) { g_labelDatabase = path; }

// Builds two parallel pages, stock and receipt lines, each with its own filters, query, grid and
// buttons. Both queries run on the main connection; the label database is reached only during an
// export.
TForm_kc_txmdy::TForm_kc_txmdy(QWidget* parent)
    : vcl::Form(parent), Query_kc_tm(Data().Conn), Query_rk_tm(Data().Conn) {
  setObjectName("Form_kc_txmdy");
  setWindowTitle("配件条形码打印");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  lay->addWidget(PageControl1);

  auto* t1 = new QWidget(PageControl1);
  t1->setObjectName("TabSheet1");
  PageControl1->addTab(t1, "查询库存打印");
  auto* v1 = new QVBoxLayout(t1);
  auto* g1 = new QGridLayout;
  vcl::LabelledGrid f1(g1, t1, 4);
  // The assignment inside the argument stores the member and passes the same widget on to the
  // grid.
  f1.Add("配件编码:", pjbm = NamedEdit(t1, "pjbm"));
  f1.Add("配件名称:", pjmc = NamedEdit(t1, "pjmc"));
  f1.Add("车型:", cx = NamedCombo(t1, "cx"));
  f1.Add("产地:", cd = NamedCombo(t1, "cd"));
  f1.Add("库存数量:>=", sl1 = NamedEdit(t1, "sl1"));
  f1.Add("<=", sl2 = NamedEdit(t1, "sl2"));
  f1.Add("仓    库:", ck = NamedCombo(t1, "ck"));
  f1.Add("货位:", hw = NamedCombo(t1, "hw"));
  v1->addLayout(g1);
  // The grid shows fewer columns than the query returns: id and pjmc_jm have no column here but
  // are still read from the query, for saving and exporting.
  GridEh_kc_tm = vcl::NewDataGrid(this, "GridEh_kc_tm", &Query_kc_tm,
                                  {Col("pjbm", "配件编码", 100), Col("pjmc", "配件名称", 140), Col("cx", "车型"),
                                   Col("cd", "产地"), Col("rksl", "库存数量"), Col("rksl_tm", "条码数量"),
                                   Col("hw", "货位"), Col("ck", "仓库"), Col("dw", "单位", 50),
                                   Col("lsdj", "零售单价")});
  GridEh_kc_tm->SetEditable(true);
  v1->addWidget(GridEh_kc_tm, 1);
  auto* bar1 = new QHBoxLayout;
  Btn_kc_cx = AddBarButton(bar1, "Btn_kc_cx", "查询配件[F1]");
  Btn_kc_access = AddBarButton(bar1, "Btn_kc_access", "导出Access[F7]");
  Btn_kc_excel = AddBarButton(bar1, "Btn_kc_excel", "导出Excel[F8]");
  bar1->addStretch();
  bar1->addWidget(new QLabel("记录总数:", t1));
  bar1->addWidget(tmjls = NamedEdit(t1, "tmjls", true));
  v1->addLayout(bar1);

  auto* t2 = new QWidget(PageControl1);
  t2->setObjectName("TabSheet2");
  PageControl1->addTab(t2, "查询入库单打印");
  auto* v2 = new QVBoxLayout(t2);
  auto* g2 = new QGridLayout;
  vcl::LabelledGrid f2(g2, t2, 4);
  f2.Add("配件编码:", pjbm_rk = NamedEdit(t2, "pjbm_rk"));
  f2.Add("配件名称:", pjmc_rk = NamedEdit(t2, "pjmc_rk"));
  f2.Add("车型:", cx_rk = NamedCombo(t2, "cx_rk"));
  f2.Add("产地:", cd_rk = NamedCombo(t2, "cd_rk"));
  f2.Add("供 应 商:", gys = NamedEdit(t2, "gys"));
  // Fills both members through their addresses: the check box that switches the date on and the
  // date itself.
  f2.Add("入库日期:", CheckedDate(t2, &C_rq1, &rq1, "rq1", "C_rq1"));
  f2.Add("至", CheckedDate(t2, &C_rq2, &rq2, "rq2", "C_rq2"));
  v2->addLayout(g2);
  GridEh_rk_tm = vcl::NewDataGrid(this, "GridEh_rk_tm", &Query_rk_tm,
                                  {Col("gys", "供应商", 120), Col("gys_jm", "供应商简码"), Col("pjbm", "配件编码", 100),
                                   Col("pjmc", "配件名称", 140), Col("rksl", "入库数量"), Col("rksl_tm", "条码数量"),
                                   Col("cx", "车型"), Col("cd", "产地"), Col("dw", "单位", 50), Col("hw", "货位"),
                                   Col("ck", "仓库"), Col("lsdj", "零售单价")});
  GridEh_rk_tm->SetEditable(true);
  v2->addWidget(GridEh_rk_tm, 1);
  auto* bar2 = new QHBoxLayout;
  Btn_rk_cx = AddBarButton(bar2, "Btn_rk_cx", "查询配件[F1]");
  Btn_rk_access = AddBarButton(bar2, "Btn_rk_access", "导出Access[F7]");
  Btn_rk_excel = AddBarButton(bar2, "Btn_rk_excel", "导出Excel[F8]");
  bar2->addStretch();
  bar2->addWidget(new QLabel("记录总数:", t2));
  bar2->addWidget(tmjls_rk = NamedEdit(t2, "tmjls_rk", true));
  v2->addLayout(bar2);
  resize(1100, 650);

  connect(Btn_kc_cx, &QPushButton::clicked, this, &TForm_kc_txmdy::Btn_kc_cxClick);
  connect(Btn_rk_cx, &QPushButton::clicked, this, &TForm_kc_txmdy::Btn_rk_cxClick);
  // Both pages share one export routine; the flag says whether the receipt page is meant.
  connect(Btn_kc_access, &QPushButton::clicked, this, [this] { ExportAccess(false); });
  connect(Btn_rk_access, &QPushButton::clicked, this, [this] { ExportAccess(true); });
  connect(Btn_kc_excel, &QPushButton::clicked, this, [this] { ExportExcel(false); });
  connect(Btn_rk_excel, &QPushButton::clicked, this, [this] { ExportExcel(true); });
  // Connected last on purpose. A QTabWidget emits currentChanged when its first page is added, and
  // ApplyRights would then have met buttons that did not exist yet.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_kc_txmdy::ApplyRights);
}

// Offers the last month as the period but leaves both dates unticked. On 31 March the start
// becomes the last day of February, since addMonths stays within the month.
void TForm_kc_txmdy::FormShow() {
  rq1->setDate(QDate::currentDate().addMonths(-1));
  rq2->setDate(QDate::currentDate());
  C_rq1->setChecked(false);
  C_rq2->setChecked(false);
  PageControl1->setCurrentIndex(0);
  // Called directly because setCurrentIndex emits nothing when page 0 is already the current one.
  ApplyRights(0);
  FormActivate();
}

// Refills the choices while keeping what the user has typed. The six boxes draw on four dictionary
// categories, as model and origin appear on both pages.
void TForm_kc_txmdy::FormActivate() {
  const std::pair<QComboBox*, const char*> lists[] = {{cx, "车型"},    {cd, "产地"},    {ck, "仓库"},
                                                      {hw, "货位"},    {cx_rk, "车型"}, {cd_rk, "产地"}};
  for (auto [box, category] : lists) FillDictKeepingText(box, QString::fromUtf8(category));
}

// Each page has its own pair of rights. Besides setting the buttons, this records them in f7_ and
// f8_, which KeyPreview consults before acting on a key, so it has to run at every page change.
void TForm_kc_txmdy::ApplyRights(int page) {
  if (page == 0) {
    SetBitBtnRight(Btn_kc_access, nullptr, "qx321");
    SetBitBtnRight(Btn_kc_excel, nullptr, "qx322");
    f7_ = Btn_kc_access, f8_ = Btn_kc_excel;
  } else {
    SetBitBtnRight(Btn_rk_access, nullptr, "qx331");
    SetBitBtnRight(Btn_rk_excel, nullptr, "qx332");
    f7_ = Btn_rk_access, f8_ = Btn_rk_excel;
  }
}

// F1, F7 and F8 work only without modifiers; other keys go on to the base class.
bool TForm_kc_txmdy::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  const bool first = PageControl1->currentIndex() == 0;
  if (k->modifiers() == Qt::NoModifier) {
    // F7 and F8 act on the page shown, with the rights of the page shown last.
    QPushButton* b = k->key() == Qt::Key_F1   ? (first ? Btn_kc_cx : Btn_rk_cx)
                     : k->key() == Qt::Key_F7 ? (first ? Btn_kc_access : Btn_rk_access)
                     : k->key() == Qt::Key_F8 ? (first ? Btn_kc_excel : Btn_rk_excel)
                                              : nullptr;
    if (b) {
      // F1 has no separate right, so the search button is its own gate. For F7 and F8 the gate is
      // the button recorded by ApplyRights.
      QPushButton* gate = k->key() == Qt::Key_F7 ? f7_ : k->key() == Qt::Key_F8 ? f8_ : b;
      if (gate && gate->isEnabled()) b->click();
      // The key counts as handled even when the gate is disabled, so it has no other effect in the
      // window.
      return true;
    }
  }
  // Ctrl+Delete is swallowed inside either grid, so the press ends here. Outside the grids it
  // passes on as usual.
  for (vcl::DataGrid* g : {GridEh_kc_tm, GridEh_rk_tm})
    if (forms::InGrid(receiver, g) && k->key() == Qt::Key_Delete &&
        k->modifiers() == Qt::ControlModifier)
      return true;
  return vcl::Form::KeyPreview(receiver, k);
}

void TForm_kc_txmdy::Btn_kc_cxClick() {
  BoundStatement s;
  try {
    // The statement is built before the list is touched: if a quantity bound is not a number, the
    // message appears and the old rows and typed counts stay.
    s = BuildStockLabelSearch({.pjbm = pjbm->text(), .pjmc = pjmc->text(), .cx = cx->currentText(),
                               .cd = cd->currentText(), .ck = ck->currentText(), .hw = hw->currentText(),
                               .sl1 = sl1->text(), .sl2 = sl2->text()});
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);
    return;
  }
  // Pending edits refer to rows of the present result by position, so they are dropped before the
  // query is reopened. Counts typed but not yet exported are lost by a new search.
  GridEh_kc_tm->Model()->CancelChanges();
  OpenStatement(Query_kc_tm, s, LabelOrder());
  // An empty result leaves the total blank instead of showing 0.
  tmjls->setText(Query_kc_tm.IsEmpty() ? QString() : QString::number(Query_kc_tm.RecordCount()));
}

void TForm_kc_txmdy::Btn_rk_cxClick() {
  // This search takes no quantity bounds, so unlike the stock page it has no number to parse or
  // reject.
  LabelFilter f{.pjbm = pjbm_rk->text(), .pjmc = pjmc_rk->text(), .cx = cx_rk->currentText(),
                .cd = cd_rk->currentText(), .gys = gys->text()};
  f.period = PeriodOf(C_rq1, rq1, C_rq2, rq2);
  GridEh_rk_tm->Model()->CancelChanges();
  OpenStatement(Query_rk_tm, BuildReceiptLabelSearch(f), LabelOrder());
  tmjls_rk->setText(Query_rk_tm.IsEmpty() ? QString() : QString::number(Query_rk_tm.RecordCount()));
}

// Saves the typed label counts of one page before an export. True means the list can be exported,
// which includes the case where nothing was changed; false means a count was not a number, and the
// user has been told.
bool TForm_kc_txmdy::SendCounts(bool receipts) {
  vcl::DataGrid* grid = receipts ? GridEh_rk_tm : GridEh_kc_tm;
  vcl::Query& q = receipts ? Query_rk_tm : Query_kc_tm;
  vcl::QueryModel* model = grid->Model();
  if (!model->HasChanges()) return true;
  QVector<LabelCount> counts;
  // The ids are read from the query by source row, which is valid only until it is reopened; hence
  // they are collected before anything is saved.
  const int idCol = q.FieldIndex("id");
  // A changed row may carry several fields; just the label count is taken, whatever the case of
  // its field name.
  for (const vcl::RowChange& ch : model->Changes())
    for (const auto& [field, value] : ch.values)
      if (field.compare("rksl_tm", Qt::CaseInsensitive) == 0)
        counts.push_back({q.Value(ch.sourceRow, idCol).toLongLong(), value.toString()});
  try {
    SaveLabelCounts(Data().Conn, receipts ? LabelSource::Receipts : LabelSource::Stock, counts);
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);
    return false;
  }
  // The list reads the counts as stored, so that the export writes what was saved.
  model->AcceptChanges();
  // Runs after AcceptChanges, so no pending edit is left pointing at a row of the old result. The
  // user's place in the list is kept.
  ReopenKeepingRow(q, grid);
  return true;
}

// Does nothing until a search has returned rows. The counts are saved first, and a rejected count
// stops the export before TXM is touched. The window title serves as the progress message and is
// put back on success and on a database error.
void TForm_kc_txmdy::ExportAccess(bool receipts) {
  vcl::Query& q = receipts ? Query_rk_tm : Query_kc_tm;
  if (!q.Active() || q.IsEmpty()) return;
  if (!SendCounts(receipts)) return;
  setWindowTitle("正在导出数据...");
  try {
    if (g_labelDatabase.isEmpty()) {
      ExportLabels(Data().Conn_access(), q, receipts ? LabelSource::Receipts : LabelSource::Stock);
    } else {
      // A local connection, opened for this one export and gone at the end of the block, so the
      // label file is not held between exports.
      vcl::Connection txm;
      txm.Open({.engine = vcl::Engine::SQLite, .database = g_labelDatabase});
      ExportLabels(txm, q, receipts ? LabelSource::Receipts : LabelSource::Stock);
    }
  } catch (const vcl::DbError&) {
    // TXM keeps its previous rows (the export is one transaction).
    setWindowTitle("配件条形码打印");
    vcl::ShowInfo("导出Access时数据出错！", this);
    return;
  }
  vcl::ShowInfo("数据导出成功！", this);
  setWindowTitle("配件条形码打印");
}

// Same conditions and same saving step as ExportAccess, but the export is handed the grid instead
// of the query.
void TForm_kc_txmdy::ExportExcel(bool receipts) {
  vcl::Query& q = receipts ? Query_rk_tm : Query_kc_tm;
  if (!q.Active() || q.IsEmpty()) return;
  if (!SendCounts(receipts)) return;
  try {
    // Any standard exception ends in the same message, not just database errors as in
    // ExportAccess.
    ExportStockList(receipts ? GridEh_rk_tm : GridEh_kc_tm, this);
  } catch (const std::exception&) {
    vcl::ShowInfo("导出Excel时数据出错！", this);
  }
}

}  // namespace dealer::rk
