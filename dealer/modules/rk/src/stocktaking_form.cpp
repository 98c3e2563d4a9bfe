// The stocktaking window.
#include <QCloseEvent>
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
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/session.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::rk {

namespace {

// Empty by default, and then sheets go to the preview. When set, it is called with the template
// name and returns the path of the PDF to write.
std::function<QString(const QString&)> g_sheetTarget;

// Prints one of the two sheets over `rows` (run from `source`): into the test target or the
// preview. The variables are the count's head.
void PrintSheet(QWidget* owner, const QString& templateName, const BoundStatement& source, const QString& order,
                const CountHead& head) {
#ifdef DEALER_HAVE_REPORT
  // The sheet runs its own query, so the window's list keeps its rows and position. rows is
  // declared before rep and so outlives the report that reads from it.
  vcl::Query rows(Data().Conn);
  rows.SetSQL(source.sql + order).Bind(source.params).Open();
  report::Report rep;
  rep.LoadFromFile(report::TemplatePath(templateName));
  rep.SetDataSet("FR_DataSet", rows);
  // Called for each variable the report asks about. Names are compared in lower case, and an
  // unknown name leaves v as it was. head is copied into the function, so it does not depend on
  // the caller's object.
  rep.OnGetValue = [head](const QString& name, QVariant& v) {
    const ParamValues& p = Params();
    const QString n = name.toLower();
    const std::pair<const char*, QString> answers[] = {
        {"kvz_title", p.cs_gsmc}, {"kvz_gsdz", p.cs_gsdz},   {"kvz_gsdh", p.cs_gsdh},
        {"kvz_gscz", p.cs_gscz},  {"kvz_zjxx", p.cs_zjxx},   {"kvz_zycp", p.cs_zycp},
        {"kvz_pddh", head.car_code}, {"kvz_pdrq", head.pdrq}, {"kvz_pdy", head.pdy},
        {"kvz_zg", head.zg},      {"kvz_zy", head.zy},       {"kvz_zdr", Login().CurUserName}};
    for (const auto& [key, value] : answers)
      if (n == key) v = value;
  };
  if (g_sheetTarget) {
    // If preparing fails no PDF is written; either way the preview is not opened.
    if (rep.PrepareReport()) rep.ExportToPdf(g_sheetTarget(templateName));
    return;
  }
  rep.ShowReport(owner);
#else
  (void)owner, (void)templateName, (void)source, (void)order, (void)head;
#endif
}

}  // namespace

// Shared by both stocktaking windows and in force until replaced; passing an empty function brings
// the preview back.
void SetCountSheetTarget(std::function<QString(const QString&)> target) { g_sheetTarget = std::move(target); }

// Builds the count window: head fields and filters on top, then the buttons, the editable list and
// the remark. It reads no data; the lists are filled in FormActivate() and rows arrive with the
// first search.
TForm_kc_kcpd::TForm_kc_kcpd(QWidget* parent) : vcl::Form(parent), Query_pd(Data().Conn) {
  setObjectName("Form_kc_kcpd");
  setWindowTitle("库存盘点");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid f(g, this, 4);
  car_code = NamedEdit(this, "car_code");
  car_code->setReadOnly(true);
  f.Add("盘点单号:", car_code);
  pdrq = NewDateBox(this, "pdrq");
  f.Add("盘点日期:", pdrq);
  pdy = NamedCombo(this, "pdy");
  f.Add("盘点员:", pdy);
  zg = NamedCombo(this, "zg");
  f.Add("主管:", zg);
  pjbm = NamedEdit(this, "pjbm");
  f.Add("配件编码:", pjbm);
  pjmc = NamedEdit(this, "pjmc");
  f.Add("配件名称:", pjmc);
  cx = NamedCombo(this, "cx");
  f.Add("车  型:", cx);
  ck = NamedCombo(this, "ck");
  f.Add("仓库:", ck);
  isstop = NamedCombo(this, "isstop", {"", "是", "否"});
  // Index 2 is 否, so the window starts with the parts still in use. Btn_qkClick() returns to the
  // same index, and a change to the entries has to keep both in step.
  isstop->setCurrentIndex(2);
  f.Add("停用:", isstop);
  sl1 = NamedEdit(this, "sl1");
  f.Add("库存数量:>=", sl1);
  sl2 = NamedEdit(this, "sl2");
  f.Add("<=", sl2);
  lay->addLayout(g);
  auto* opts = new QHBoxLayout;
  opts->addWidget(new QLabel("数量", this));
  auto radio = [&](const char* name, const char* text) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(name);
    opts->addWidget(r);
    return r;
  };
  R_1 = radio("R_1", "全部");
  R_2 = radio("R_2", ">0");
  // R_4 is placed before R_3, so the numbers do not follow the order on screen: R_3 is zero and
  // R_4 is negative, which Btn_searchClick() relies on.
  R_4 = radio("R_4", "<0");
  R_3 = radio("R_3", "=0");
  R_1->setChecked(true);
  C_pdsl = new QCheckBox("已输入实盘数", this);
  C_pdsl->setObjectName("C_pdsl");
  opts->addWidget(C_pdsl);
  opts->addStretch();
  lay->addLayout(opts);
  auto* bar = new QHBoxLayout;
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]", Qt::Key_F1);
  Btn_save = AddBarButton(bar, "Btn_save", "暂存[F2]", Qt::Key_F2);
  Btn_qscp = AddBarButton(bar, "Btn_qscp", "清除重盘[F3]", Qt::Key_F3);
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空[F4]", Qt::Key_F4);
  Btn_pd = AddBarButton(bar, "Btn_pd", "结束盘点/更新库存[F5]", Qt::Key_F5);
  Btn_pddy = AddBarButton(bar, "Btn_pddy", "打印盘点表[F6]", Qt::Key_F6);
  bar->addStretch();
  lay->addLayout(bar);

  auto col = [](const char* fld, const char* t, int w = 80, bool ro = true) {
    vcl::GridColumn c{fld, t, w};
    // Columns are read-only unless asked otherwise. Only pdsl passes false, so it stays the one
    // cell a user can type in although the grid as a whole is editable.
    c.readOnly = ro;
    return c;
  };
  QVector<vcl::GridColumn> cols = {col("pjbm", "配件编码", 100), col("pjmc", "配件名称", 140), col("cx", "车型"),
                                   col("cd", "产地"), col("dw", "单位", 50), col("rksl", "库存数量"),
                                   col("pdsl", "实盘数", 80, false), col("lsdj", "销售单价"), col("jhdj", "进货单价"),
                                   col("ck", "仓库"), col("hw", "货位"), col("bz", "备注")};
  // Indexes into the list above, from zero: 0 is pjbm, 5 is rksl, 7 and 8 are the two prices. They
  // have to move with the columns.
  cols[0].footerKind = vcl::FooterKind::Count;
  cols[5].footerKind = vcl::FooterKind::Sum;
  cols[5].foreground = Qt::red;  // the book quantity stands out beside the count typed in
  cols[5].bold = true;
  cols[7].displayFormat = cols[8].displayFormat = "0.00";
  GridEh_pd = vcl::NewDataGrid(this, "GridEh_pd", &Query_pd, cols);
  GridEh_pd->SetFooterVisible(true);
  GridEh_pd->SetEditable(true);
  lay->addWidget(GridEh_pd, 1);
  auto* z = new QHBoxLayout;
  zy = NamedEdit(this, "zy");
  z->addWidget(new QLabel("摘要:", this));
  z->addWidget(zy, 1);
  lay->addLayout(z);
  lay->addWidget(new QLabel("[注] 输入实盘数后,如果重新查询，请注意暂存数据", this));
  resize(1100, 700);

  // The quantity buttons and the counted box are not connected here. Unlike in the stock query
  // window, they take effect with the next search, which would drop counts not yet saved.
  connect(Btn_search, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_searchClick);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_saveClick);
  connect(Btn_qscp, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_qscpClick);
  connect(Btn_qk, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_qkClick);
  connect(Btn_pd, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_pdClick);
  connect(Btn_pddy, &QPushButton::clicked, this, &TForm_kc_kcpd::Btn_pddyClick);
}

// Covers a window destroyed without a close event. After a normal close the call does nothing, as
// the number is already released.
TForm_kc_kcpd::~TForm_kc_kcpd() { ReleaseNumber(); }

void TForm_kc_kcpd::FormShow() {
  SetBitBtnRight(Btn_save, nullptr, "qx205");
  SetBitBtnRight(Btn_pd, nullptr, "qx206");
  SetBitBtnRight(Btn_qscp, nullptr, "qx208");
  FormActivate();
  pdy->setFocus();
}

// Refills the choices while keeping what is typed, so new dictionary entries and users show up
// without losing the input. The date does not work that way: each call sets it to today.
void TForm_kc_kcpd::FormActivate() {
  FillDictKeepingText(cx, "车型");
  FillDictKeepingText(ck, "仓库");
  for (QComboBox* b : {pdy, zg}) RefillKeepingText(b, [b] { FillUserCombo(b); });
  pdrq->setDate(QDate::currentDate());
}

// Reads the head from the controls at the moment of the call, so the history lines and the sheet
// show what is entered then. The date is turned into text such as 2024-03-05.
CountHead TForm_kc_kcpd::Head() const {
  return {car_code->text(), pdrq->date().toString("yyyy-MM-dd"), pdy->currentText(), zg->currentText(), zy->text()};
}

bool TForm_kc_kcpd::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  // No row can be deleted from the list.
  if (forms::InGrid(receiver, GridEh_pd) && k->key() == Qt::Key_Delete &&
      k->modifiers() == Qt::ControlModifier)
    return true;
  return vcl::Form::KeyPreview(receiver, k);
}

void TForm_kc_kcpd::Btn_searchClick() {
  CountFilter f;
  f.pjbm = pjbm->text();
  f.pjmc = pjmc->text();
  f.cx = cx->currentText();
  f.ck = ck->currentText();
  f.isstop = isstop->currentText();
  f.sl1 = sl1->text();
  f.sl2 = sl2->text();
  f.countedOnly = C_pdsl->isChecked();
  // Falls through to All when none of the three is checked, which covers R_1.
  f.quantity = R_2->isChecked()   ? QuantityClass::Positive
               : R_3->isChecked() ? QuantityClass::Zero
               : R_4->isChecked() ? QuantityClass::Negative
                                  : QuantityClass::All;
  BoundStatement s;
  try {
    s = BuildCountSearch(f);
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);
    return;
  }
  // Reached only with a valid filter, so after a bad quantity the list, the unsaved counts and the
  // statement for printing stay as they were.
  SearchQuery = s;
  // Has to come before the query is opened again: pending changes are kept by source row, and
  // those row numbers would point at other parts in the new result.
  GridEh_pd->Model()->CancelChanges();  // unsaved counts are dropped, as the status bar warns
  OpenStatement(Query_pd, s, CountOrder());
}

// Saves the counts typed since the last save. True means nothing is left to save; false means an
// entry was not a number or some rows had vanished. Btn_pdClick() depends on this to decide
// whether the count may be ended.
bool TForm_kc_kcpd::Btn_saveClick() {
  vcl::QueryModel* model = GridEh_pd->Model();
  if (!model->HasChanges()) return true;
  QVector<CountEntry> entries;
  const int idCol = Query_pd.FieldIndex("id");
  // A change names its source row and the fields edited. The row number leads to the stock id in
  // the open query, so the query must not be reopened before this loop is done.
  for (const vcl::RowChange& ch : model->Changes())
    for (const auto& [field, value] : ch.values)
      if (field.compare("pdsl", Qt::CaseInsensitive) == 0)
        entries.push_back({Query_pd.Value(ch.sourceRow, idCol).toLongLong(), value.toString()});
  CountsSaved saved;
  try {
    saved = SaveCounts(Data().Conn, entries);
  } catch (const StockFilterError& e) {
    vcl::ShowInfo(e.Message(), this);  // nothing written; the typed values stay for correcting
    return false;
  }
  // The counts are committed at this point, so they must stop being pending, or the next save
  // would send them again.
  model->AcceptChanges();
  if (saved.gone.isEmpty()) return true;
  // Rows deleted on another workstation meanwhile: their counts are said to be lost, and the
  // list is read again as the stock now stands.
  QStringList parts;
  const int col[] = {idCol, Query_pd.FieldIndex("pjbm"), Query_pd.FieldIndex("pjmc"), Query_pd.FieldIndex("ck")};
  // Code, name and warehouse come from the rows still loaded in the window, as the stock table no
  // longer has them. This has to happen before the list is read again below.
  for (int r = 0; r < Query_pd.RecordCount(); ++r) {
    if (!saved.gone.contains(Query_pd.Value(r, col[0]).toLongLong())) continue;
    QStringList part;  // code, name and warehouse, as far as the row has them
    for (int c = 1; c < 4; ++c)
      if (const QString t = Query_pd.Value(r, col[c]).toString(); !t.isEmpty()) part << t;
    parts << part.join(' ');
  }
  vcl::ShowInfo(CountsNotSavedMessage(parts), this);
  OpenStatement(Query_pd, SearchQuery, CountOrder());
  // False although the other counts were saved: the user should see the new list before the count
  // is ended.
  return false;
}

// Clears the saved counts of the whole stock, including parts outside the present filter. The
// search afterwards also discards counts typed but not saved, provided the filter is valid.
void TForm_kc_kcpd::Btn_qscpClick() {
  if (vcl::MsgBox("清除盘点将会清除所录入的所有实盘数,您确定要清除盘点吗？", vcl::MsgButtons::YesNo,
                  vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  ClearCounts(Data().Conn);
  vcl::ShowInfo("清除盘点成功！", this);
  Btn_searchClick();
}

// Resets the text, model, warehouse, stop and quantity filters. The head fields, the counted box
// and the list stay as they are, since no search is started.
void TForm_kc_kcpd::Btn_qkClick() {
  for (QLineEdit* e : {pjbm, pjmc, sl1, sl2}) e->clear();
  for (QComboBox* b : {cx, ck}) {
    // Index -1 takes away the selected entry, and the empty edit text clears what was typed by
    // hand.
    b->setCurrentIndex(-1);
    b->setEditText("");
  }
  isstop->setCurrentIndex(2);
  R_1->setChecked(true);
}

// Ends the count: asks, saves, books and offers the sheet.
void TForm_kc_kcpd::Btn_pdClick() {
  if (vcl::MsgBox("您确定要结束盘点,把实盘数更新为库存数吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // EndCount() reads the counts from the table and not from the grid, so pending ones have to be
  // saved first. If that fails, nothing is booked.
  if (!Btn_saveClick()) return;
  const int lines = EndCount(Data().Conn, Head(), Login().CurUserName);
  // Nothing counted is said as such rather than reported as a successful update.
  if (lines == 0) {
    vcl::ShowInfo("没有录入实盘数的配件，库存未更新！", this);
    return;
  }
  vcl::ShowInfo("更新库存成功，请注意库存数量的变化！", this);
  if (vcl::MsgBox("您确定要打印盘点单吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) ==
      vcl::MsgResult::Yes)
    PrintSheet(this, "pdd.fr3", CountLines(car_code->text()), " order by id", Head());
}

void TForm_kc_kcpd::Btn_pddyClick() {
  // Before any search there is no list to print.
  if (SearchQuery.sql.isEmpty()) return;
  // Runs the last search again, so the sheet follows that search and not later filter edits.
  // Counts typed but not yet saved are not on it, because they exist only in the grid.
  PrintSheet(this, "pdd_kc.fr3", SearchQuery, CountOrder(), Head());
}

// Gives back the number reserved for this count. It can be called from both the close event and
// the destructor, and released_ lets only the first call with a number reach the database. An
// empty code means there is nothing to give back.
void TForm_kc_kcpd::ReleaseNumber() {
  if (released_ || car_code->text().isEmpty()) return;
  // Set before the attempt, so a failed delete is not tried again. The error is swallowed below
  // because an exception leaving a destructor would end the program.
  released_ = true;
  try {
    DropCountReservation(Data().Conn, car_code->text());
  } catch (const vcl::DbError&) {
    // The number stays reserved; the next numbering skips it.
  }
}

void TForm_kc_kcpd::closeEvent(QCloseEvent* e) {
  ReleaseNumber();  // closing sends no pending count
  vcl::Form::closeEvent(e);
}

}  // namespace dealer::rk

namespace dealer::rk {

// ---------------------------------------------------------------- TForm_kc_kcpd_lscx

TForm_kc_kcpd_lscx::TForm_kc_kcpd_lscx(QWidget* parent) : vcl::Form(parent), Query_pdls(Data().Conn) {
  setObjectName("Form_kc_kcpd_lscx");
  setWindowTitle("盘点历史查询");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  vcl::LabelledGrid f(g, this, 4);
  car_code = NamedEdit(this, "car_code");
  f.Add("盘点单号:", car_code);
  pdy = NamedCombo(this, "pdy");
  f.Add("盘点员:", pdy);
  pjmc = NamedEdit(this, "pjmc");
  f.Add("配件名称:", pjmc);
  pjbm = NamedEdit(this, "pjbm");
  f.Add("配件编码:", pjbm);
  f.Add("盘点日期:", CheckedDate(this, &C_rq1, &rq1, "rq1", "C_rq1"));
  f.Add("日期至:", CheckedDate(this, &C_rq2, &rq2, "rq2", "C_rq2"));
  lay->addLayout(g);
  auto* bar = new QHBoxLayout;
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]", Qt::Key_F1);
  Btn_del = AddBarButton(bar, "Btn_del", "删除[F2]", Qt::Key_F2);
  Btn_cdy = AddBarButton(bar, "Btn_cdy", "重打印[F8]", Qt::Key_F8);
  Btn_print = AddBarButton(bar, "Btn_print", "打印[F9]", Qt::Key_F9);
  Btn_out = AddBarButton(bar, "Btn_out", "导出[F10]", Qt::Key_F10);
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[12]", Qt::Key_F12);
  bar->addStretch();
  lay->addLayout(bar);
  auto col = [](const char* fld, const char* t, int w = 80) { return vcl::GridColumn{fld, t, w}; };
  QVector<vcl::GridColumn> cols = {col("pdrq", "盘点日期"), col("car_code", "盘点单号", 120), col("pjbm", "配件编码", 100),
                                   col("pjmc", "配件名称", 140), col("cx", "车型"), col("cd", "产地"),
                                   col("dw", "单位", 50), col("sps", "实盘数"), col("rksl", "库存数"),
                                   col("ykje", "盈亏额"), col("lsdj", "销售单价"), col("ck", "仓库"), col("hw", "货位"),
                                   col("pdy", "盘点员"), col("zg", "主管"), col("zy", "摘要")};
  cols[0].footerKind = vcl::FooterKind::Count;
  // Indexes from zero: 7 is sps, 8 is rksl, 9 is ykje and 10 is lsdj. The first three are summed,
  // the last two shown with two decimals.
  cols[7].footerKind = cols[8].footerKind = cols[9].footerKind = vcl::FooterKind::Sum;
  cols[9].displayFormat = cols[10].displayFormat = "0.00";
  GridEh_pdls = vcl::NewDataGrid(this, "GridEh_pdls", &Query_pdls, cols);
  GridEh_pdls->SetFooterVisible(true);
  lay->addWidget(GridEh_pdls, 1);
  resize(1100, 650);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_kc_kcpd_lscx::Btn_searchClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_kc_kcpd_lscx::Btn_delClick);
  connect(Btn_cdy, &QPushButton::clicked, this, &TForm_kc_kcpd_lscx::Btn_cdyClick);
  connect(Btn_print, &QPushButton::clicked, this, &TForm_kc_kcpd_lscx::Btn_printClick);
  connect(Btn_out, &QPushButton::clicked, this, [this] {
    if (HasRows()) ExportStockList(GridEh_pdls, this);
  });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_kc_kcpd_lscx$GridEh_pdls", .owner = this});
  });
}

// Restores the saved columns, applies the rights and sets the starting filter. No search is run,
// so the list is empty until the user asks for one.
void TForm_kc_kcpd_lscx::FormShow() {
  GridEh_pdls->RestoreLayout(vcl::GridLayoutFile(), "TForm_kc_kcpd_lscx$GridEh_pdls");
  SetBitBtnRight(Btn_del, nullptr, "qx2090");
  SetBitBtnRight(Btn_cdy, nullptr, "qx2093");
  SetBitBtnRight(Btn_print, nullptr, "qx2091");
  SetBitBtnRight(Btn_out, nullptr, "qx2092");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  // Both dates are preset to span the past month, but their boxes start unticked, so the user only
  // has to tick them to use that period.
  rq1->setDate(QDate::currentDate().addMonths(-1));
  rq2->setDate(QDate::currentDate());
  C_rq1->setChecked(false);
  C_rq2->setChecked(false);
  RefillKeepingText(pdy, [this] { FillUserCombo(pdy); });
  car_code->setFocus();
}

void TForm_kc_kcpd_lscx::Btn_searchClick() {
  CountHistoryFilter f;
  f.car_code = car_code->text();
  f.pdy = pdy->currentText();
  f.pjmc = pjmc->text();
  f.pjbm = pjbm->text();
  f.period = PeriodOf(C_rq1, rq1, C_rq2, rq2);
  // Kept together with SearchQuery, so a printed list carries the period it was searched with even
  // if the dates are changed afterwards.
  PeriodCaption = f.period.Caption();
  SearchQuery = BuildCountHistorySearch(f);
  OpenStatement(Query_pdls, SearchQuery, " order by car_code desc");
}

// Deletes the selected line only; the other lines of the same count remain, and the stock quantity
// is not turned back.
void TForm_kc_kcpd_lscx::Btn_delClick() {
  if (!HasRows()) return;
  // The grid's row is turned into the query's current row, with the first row standing in when
  // none is selected. The id used for the delete is read from there.
  Query_pdls.MoveTo(std::max(0, GridEh_pdls->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除盘点单吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  DeleteCountLine(Data().Conn, Query_pdls.FieldByName("id").AsLargeInt());
  // Reads the list again so the deleted line disappears and the footer sums fit the rows left.
  ReopenKeepingRow(Query_pdls, GridEh_pdls);
}

// Reprints the whole count the selected line belongs to. The lines are fetched by number, so those
// hidden by the present search are on the sheet as well.
void TForm_kc_kcpd_lscx::Btn_cdyClick() {
  if (!HasRows()) return;  // no line selected: nothing to reprint
  Query_pdls.MoveTo(std::max(0, GridEh_pdls->CurrentSourceRow()));
  auto field = [&](const char* f) { return Query_pdls.FieldByName(f).AsString(); };
  // The head comes from the stored line and not from the filter fields above the list. The values
  // follow the member order of CountHead: number, date, counter, supervisor, remark.
  const CountHead head{field("car_code"), field("pdrq"), field("pdy"), field("zg"), field("zy")};
  PrintSheet(this, "pdd.fr3", CountLines(head.car_code), " order by id", head);
}

// Prints the list as last searched, which may hold lines from several counts, whereas reprinting
// takes one count by its number.
void TForm_kc_kcpd_lscx::Btn_printClick() {
  if (!HasRows()) return;
  Decimal sum;
  const int c = Query_pdls.FieldIndex("ykje");
  // Adds up the gain or loss of all loaded rows by index, so the selected row stays where it is.
  // Gains and losses offset each other: 30 and -50 give -20.
  for (int i = 0; i < Query_pdls.RecordCount(); ++i) sum += Decimal::FromVariant(Query_pdls.Value(i, c));
  ListPrintRequest r;
  r.source = SearchQuery;
  r.totalCaption = "盈亏合计:" + sum.ToGroupedString(2) + " 元";
  r.recordCount = Query_pdls.RecordCount();
  r.layoutKey = "打印盘点单";
  r.title = "盘点单";
  r.periodCaption = PeriodCaption;
  // The purchase price is printed although the grid has no column for it; the search selects every
  // column, so the value is there.
  r.fields = {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"cx", "车型"},   {"cd", "产地"},
              {"dw", "单位"},       {"rksl", "库存数"},   {"sps", "实盘数"}, {"jhdj", "进价"},
              {"lsdj", "销价"},     {"ykje", "盈亏额"},   {"ck", "仓库"}};
  OpenListPrint(r, this);
}

}  // namespace dealer::rk
