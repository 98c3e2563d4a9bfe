// TForm_rk_rkd_jdzr: old bill, order transfer and sheet import into the receiving bill.
#include "dealer/rk/bill_transfer_form.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/jczl/forms.h"
#include "dealer/params.h"
#include "dealer/rk/bill_transfer.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/sheet_import.h"
#include "vcl/dialogs.h"
#include "win/shell.h"

namespace dealer::rk {

namespace {

// Replaces the modal run when set: the registered opener hands the prepared form to it and calls
// ShowModal only while it is empty.
std::function<void(TForm_rk_rkd_jdzr&)> g_runner;

using vcl::FooterKind;

vcl::GridColumn Col(const char* f, const char* t, int w = 80, FooterKind footer = FooterKind::None) {
  vcl::GridColumn c{f, t, w};
  c.footerKind = footer;
  return c;
}
vcl::GridColumn Money(const char* f, const char* t, FooterKind footer = FooterKind::None) {
  // Every price, amount and rate column goes through here, so a value of 12.5 is given the
  // two-decimal format. The footer stays off unless the caller asks for one.
  vcl::GridColumn c = Col(f, t, 80, footer);
  c.displayFormat = "0.00";
  return c;
}

// The first string of each entry is the query field and the second the title the user sees.
// Btn_selClick reads many of these fields by the same names, so a renamed field has to be changed
// in both places.
QVector<vcl::GridColumn> OldBillColumns() {
  return {Col("car_code", "单号", 130),      Col("rkrq", "开单日期"),      Col("gys", "供应商名称", 140),
          Col("lxdh", "联系电话"),           Col("jsfs", "结算方式"),      Col("fpzl", "发票类型"),
          Money("C_pjje", "配件金额"),       Money("C_ysf", "运输费用"),   Money("C_yh", "优惠"),
          Money("C_yfje", "应付金额"),       Money("C_ysje", "已付金额"),  Money("C_qk", "尚欠金额"),
          Money("C_sl", "税率"),             Money("C_bhse", "不含税额"),  Money("C_se", "税额"),
          Col("bz", "备注"),                 Col("ywy", "采购员"),         Col("fhfs", "发货方式"),
          Col("dbfs", "打包方式"),           Col("oper_name", "开单员"),   Col("oper_time", "开单时间", 130),
          Col("oper_name2", "结算员"),       Col("oper_time2", "结算时间", 130)};
}

QVector<vcl::GridColumn> OrderColumns() {
  return {Col("rkrq", "订货日期"), Col("car_code", "订货单号", 130), Col("gys", "供应商", 140),
          Col("lxdh", "联系电话"), Col("ywy", "采购员"),              Col("oper_name", "操作员"),
          Col("oper_time", "操作时间", 130)};
}

// The line list of page 0 (with the tax columns) or page 1 (with the wholesale price).
QVector<vcl::GridColumn> LineColumns(bool order) {
  // The footer counts rows under the part code and sums quantities and amounts. Unit prices carry
  // no footer, as adding prices up would say nothing.
  QVector<vcl::GridColumn> c = {Col("pjbm", "配件编码", 100, FooterKind::Count),
                                Col("pjmc", "配件名称", 140),
                                Col("cx", "车型"),
                                Col("cd", "产地"),
                                Col("dw", "单位", 50),
                                Col("rksl", "数量", 60, FooterKind::Sum),
                                Money("jhdj", "进货单价"),
                                Money("jhje", "进货金额", FooterKind::Sum)};
  if (!order) c << Money("C_bhse_jh", "不含税额", FooterKind::Sum) << Money("C_se_jh", "税额", FooterKind::Sum);
  c << Money("lsdj", "销售单价") << Money("lsje", "销售金额", FooterKind::Sum);
  if (order) c << Money("pfdj", "批发单价");
  c << Money("dbdj", "调拨单价") << Money("ycdj", "原厂单价") << Money("wbdj", "外币单价") << Col("ck", "仓库")
    << Col("hw", "货位") << Col("pjfl", "配件分类") << Col("ycbm", "原厂编码") << Col("hhm", "互换码")
    << Col("tycx", "通用车型") << Col("bz", "备注");
  return c;
}

// The mapping drop-downs: line column and label, in the order of the page.
const std::pair<const char*, const char*> kMappingLabels[] = {
    {"pjbm", "配件编码:"}, {"pjmc", "配件名称:"}, {"ycbm", "原厂编码:"}, {"hhm", "互换码:"},
    {"pjfl", "配件分类:"}, {"cx", "车型:"},       {"cd", "产地:"},       {"dw", "单位:"},
    {"hw", "货位:"},       {"rksl", "数量:"},     {"jhdj", "进货单价:"}, {"lsdj", "销售单价:"},
    {"pfdj", "批发单价:"}, {"dbdj", "调拨单价:"}, {"ck", "仓库:"},       {"tycx", "通用车型:"},
    {"lsdj1", "销售价A:"}, {"lsdj2", "销售价B:"}, {"lsdj3", "销售价C:"}, {"lsdj4", "销售价D:"},
    {"ycdj", "原厂单价:"}, {"wbdj", "外币单价:"}, {"kcsx", "库存上限:"}, {"kcxx", "库存下限:"}};

// The caption of Btn_sc_dr is also its state: Btn_sc_drClick compares the button text with this
// constant to choose between staging and importing. Set the caption through these two constants
// only, or the choice goes wrong.
const char* kStageCaption = "保存";
const char* kImportCaption = "导入Excel";

// Adds `text` as a new last entry of the list and selects it, without the box's change
// handler (the caller sets what the handler would).
void AddAndSelect(QComboBox* box, const QString& text) {
  // The blocker holds back the box's signals until the function returns, so both the insertion and
  // the selection below stay silent.
  QSignalBlocker block(box);
  box->addItem(text);
  // The entry is picked by index, not by text. A list of 4 entries becomes 5 and index 4 is
  // selected, even if an equal text already stood at index 1; the list then holds that text twice.
  box->setCurrentIndex(box->count() - 1);
}

// Changes only the text in the edit field; the list and its selected entry are left alone. It
// needs an editable box, since setEditText does nothing on one that is not.
void SetComboText(QComboBox* box, const QString& text) {
  QSignalBlocker block(box);
  box->setEditText(text);
}

}  // namespace

// Passing an empty function brings back the modal run.
void SetBillTransferRunner(std::function<void(TForm_rk_rkd_jdzr&)> runner) { g_runner = std::move(runner); }

TForm_rk_rkd_jdzr::TForm_rk_rkd_jdzr(TForm_rk_rkd* bill, QWidget* parent)
    : vcl::Form(parent),
      Query_zc(Data().Conn),
      Query_zcmx(Data().Conn),
      Query_dh(Data().Conn),
      Query_dhmx(Data().Conn),
      bill_(bill) {
  // The form keeps a plain pointer to the receiving bill and does not own it; the handlers use it
  // without a null test, so a form must not be built without one. The constructor builds all three
  // pages, and FormShow then leaves one of them visible.
  setObjectName("Form_rk_rkd_jdzr");
  setWindowTitle("修改旧单、订单转入、Excel导入");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);

  // A bill list over its line list, with the filters and buttons above them.
  auto listPage = [this](const char* name, const char* caption, QGridLayout** filters, QHBoxLayout** buttons) {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(name);
    PageControl1->addTab(page, caption);
    auto* v = new QVBoxLayout(page);
    *filters = new QGridLayout;
    *buttons = new QHBoxLayout;
    // The filters and buttons enter the page layout first. The grids are appended later through
    // the page's layout(), which is what puts them underneath.
    v->addLayout(*filters);
    v->addLayout(*buttons);
    return page;
  };

  // ---- page 0: old bill
  QGridLayout* g0;
  QHBoxLayout* b0;
  QWidget* p0 = listPage("TabSheet1", "修改旧单", &g0, &b0);
  vcl::LabelledGrid f0(g0, p0, 4);
  {
    auto* row = new QWidget(p0);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    gys0 = NamedEdit(row, "gys0");
    gys0_btn = vcl::NewButton(row, "gys0_btn", "…");
    h->addWidget(gys0, 1);
    h->addWidget(gys0_btn);
    f0.Add("供应商:", row);
  }
  f0.Add("单据编号:", car_code0 = NamedEdit(p0, "car_code0"));
  // CheckedDate fills in both pointers, the check box and the date box. Btn_1Click later passes
  // the two pairs to PeriodOf.
  f0.Add("开单日期:", CheckedDate(p0, &C_rq1_1, &rq1_1, "rq1_1", "C_rq1_1"));
  f0.Add("至:", CheckedDate(p0, &C_rq2_1, &rq2_1, "rq2_1", "C_rq2_1"));
  R_wck = new QRadioButton("未入库[F5]", p0);
  R_wck->setObjectName("R_wck");
  R_yck = new QRadioButton("己入库[F6]", p0);
  R_yck->setObjectName("R_yck");
  R_wck->setChecked(true);
  b0->addWidget(R_wck);
  b0->addWidget(R_yck);
  Btn_1 = AddBarButton(b0, "Btn_1", "查询[F1]");
  // F2 has no shortcut on the button itself; KeyPreview maps it to this button's handler on page 0
  // and to that of Btn_sel2 on page 1.
  Btn_sel = AddBarButton(b0, "Btn_sel", "选择[F2]");
  b0->addStretch();
  GridEh_zc = vcl::NewDataGrid(this, "GridEh_zc", &Query_zc, OldBillColumns());
  GridEh_zc->SetTitleSort(true);
  GridEh_zcmx = vcl::NewDataGrid(this, "GridEh_zcmx", &Query_zcmx, LineColumns(false));
  GridEh_zcmx->SetFooterVisible(true);
  p0->layout()->addWidget(GridEh_zc);
  p0->layout()->addWidget(GridEh_zcmx);

  // ---- page 1: order transfer
  QGridLayout* g1;
  QHBoxLayout* b1;
  QWidget* p1 = listPage("TabSheet2", "订单转入", &g1, &b1);
  vcl::LabelledGrid f1(g1, p1, 4);
  f1.Add("供应商:", gys = NamedEdit(p1, "gys"));
  f1.Add("订货单号:", car_code = NamedEdit(p1, "car_code"));
  f1.Add("订货日期:", CheckedDate(p1, &C_rq1, &rq1, "rq1", "C_rq1"));
  f1.Add("至:", CheckedDate(p1, &C_rq2, &rq2, "rq2", "C_rq2"));
  Btn_2 = AddBarButton(b1, "Btn_2", "查询[F1]");
  Btn_sel2 = AddBarButton(b1, "Btn_sel2", "选择[F2]");
  b1->addStretch();
  GridEh_dh = vcl::NewDataGrid(this, "GridEh_dh", &Query_dh, OrderColumns());
  GridEh_dh->SetTitleSort(true);
  GridEh_dhmx = vcl::NewDataGrid(this, "GridEh_dhmx", &Query_dhmx, LineColumns(true));
  GridEh_dhmx->SetFooterVisible(true);
  p1->layout()->addWidget(GridEh_dh);
  p1->layout()->addWidget(GridEh_dhmx);

  // ---- page 2: sheet import
  auto* p2 = new QWidget(PageControl1);
  p2->setObjectName("TabSheet3");
  PageControl1->addTab(p2, "Excel导入");
  auto* v2 = new QVBoxLayout(p2);
  auto* fileRow = new QHBoxLayout;
  v2->addLayout(fileRow);
  fileRow->addWidget(new QLabel("Excel文件:", p2));
  excel_path = NamedEdit(p2, "excel_path", true);
  fileRow->addWidget(excel_path, 1);
  excel_btn = vcl::NewButton(p2, "excel_btn", "…", fileRow);
  fileRow->addWidget(new QLabel("第", p2));
  e_page = new QSpinBox(p2);
  e_page->setObjectName("e_page");
  // Sheets are counted from 1 here, and the value goes to the staging call as it stands.
  e_page->setRange(1, 100);
  e_page->setValue(1);
  fileRow->addWidget(e_page);
  fileRow->addWidget(new QLabel("页", p2));
  auto* group = new QGroupBox("设置对应字段", p2);
  v2->addWidget(group);
  auto* mapGrid = new QGridLayout(group);
  vcl::LabelledGrid maps(mapGrid, group, 4);
  for (const auto& [column, label] : kMappingLabels) {
    QComboBox* box = NamedCombo(group, column);
    box->setMinimumWidth(120);
    // The key is the line column name. ImportSheet, BitBtn2Click and BitBtn4Click work only
    // through this map, so one new entry in kMappingLabels reaches the page, the import and the
    // stored settings.
    Mapping.insert(column, box);
    maps.Add(QString::fromUtf8(label), box);
  }
  auto* bar2 = new QHBoxLayout;
  v2->addLayout(bar2);
  // The button starts in the staging state; a successful StageSheet switches it to import, and
  // DropSheetTable switches it back.
  Btn_sc_dr = AddBarButton(bar2, "Btn_sc_dr", kStageCaption);
  BitBtn2 = AddBarButton(bar2, "BitBtn2", "保存设置");
  BitBtn4 = AddBarButton(bar2, "BitBtn4", "打开设置");
  Btn_sm = AddBarButton(bar2, "Btn_sm", "导入说明");
  bar2->addStretch();
  v2->addWidget(new QLabel("[注] 导入Excel数据之前，先将Excel文档的数据格式设置为文本格式；按F3键删除已保存的Excel表", p2));
  v2->addStretch();

  resize(980, 640);

  connect(Btn_1, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_1Click);
  connect(Btn_sel, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_selClick);
  connect(Btn_2, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_2Click);
  connect(Btn_sel2, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_sel2Click);
  connect(Btn_sc_dr, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_sc_drClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::BitBtn2Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::BitBtn4Click);
  connect(Btn_sm, &QPushButton::clicked, this, [] {
    // The path is held in a named string because the pointer from c_str() must stay valid until
    // ShellExecuteW returns.
    const std::wstring doc = jczl::TForm_sheet_import::HelpDocument().toStdWString();
    ShellExecuteW(nullptr, L"open", doc.c_str(), L"", L"", 1);
  });
  connect(excel_btn, &QPushButton::clicked, this, &TForm_rk_rkd_jdzr::Browse);
  // The clicked signal gives one search per click. With toggled, a single change would fire twice,
  // once for the button going off and once for the one going on.
  for (QRadioButton* r : {R_wck, R_yck}) connect(r, &QRadioButton::clicked, this, &TForm_rk_rkd_jdzr::Btn_1Click);
  connect(gys0_btn, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_gysda_search", .callerTag = "RK_RKD_JDZR", .owner = this}); });
  DisableUntilBuilt(gys0_btn, "TForm_gysda_search");
  connect(GridEh_zc, &QAbstractItemView::doubleClicked, this, &TForm_rk_rkd_jdzr::Btn_selClick);
  connect(GridEh_dh, &QAbstractItemView::doubleClicked, this, &TForm_rk_rkd_jdzr::Btn_sel2Click);
  // Moving through the bills loads their lines. The connection belongs to the selection model the
  // grid has at this moment; giving the grid another model later would leave the connection
  // behind.
  connect(GridEh_zc->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowLines(Query_zc, GridEh_zc, Query_zcmx); });
  connect(GridEh_dh->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowLines(Query_dh, GridEh_dh, Query_dhmx); });
  // Keeps the form's main action on the button of the page that has come up.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    SetMainAction(page == 0 ? Btn_1 : page == 1 ? Btn_2 : Btn_sc_dr);
    if (page == 0) gys0->setFocus();
  });
}

TForm_rk_rkd_jdzr::~TForm_rk_rkd_jdzr() = default;

// Prepares the form for one job before it is shown. The page chosen here decides which tab exists
// for the user, which button is the main action and where the focus starts.
void TForm_rk_rkd_jdzr::FormShow(int page) {
  // "0" means this form has made no staging table. StageSheet sets "1", and done() drops the table
  // only in that case.
  SheetTableMade = "0";
  const QDate today = QDate::currentDate();
  // The period starts one month back. Qt shortens the day when the month lacks it: from 31 March
  // the start is the last day of February.
  for (QDateEdit* d : {rq1_1, rq1}) d->setDate(today.addMonths(-1));
  for (QDateEdit* d : {rq2_1, rq2}) d->setDate(today);
  for (QCheckBox* c : {C_rq1_1, C_rq2_1, C_rq1, C_rq2}) c->setChecked(true);
  // An out-of-range request still opens a page: -1 becomes 0 and 5 becomes 2.
  page = std::clamp(page, 0, 2);
  for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, i == page);
  PageControl1->setCurrentIndex(page);
  // Set here as well as in the tab handler, because currentChanged fires only on a change: asking
  // for page 0 when it is already current would leave the main action unset.
  SetMainAction(page == 0 ? Btn_1 : page == 1 ? Btn_2 : Btn_sc_dr);
  (page == 0 ? static_cast<QWidget*>(gys0) : page == 1 ? static_cast<QWidget*>(gys) : excel_path)->setFocus();
}

// ---------------------------------------------------------------- lists

void TForm_rk_rkd_jdzr::ShowLines(vcl::Query& bills, vcl::DataGrid* grid, vcl::Query& lines) {
  // Row changes that arrive while a search is replacing the list are ignored, because Search
  // clears the flag until the new bills are open.
  if (LinesLoaded != "OK" || bills.IsEmpty()) return;
  // FieldByName reads the query's own current record, so the query is first moved to the row
  // marked in the grid. A negative row, meaning none is marked, becomes the first one.
  bills.MoveTo(std::max(0, grid->CurrentSourceRow()));
  OpenStatement(lines, BillLines(bills.FieldByName("car_code").AsString()), " order by id asc");
}

void TForm_rk_rkd_jdzr::Search(vcl::Query& bills, vcl::DataGrid* grid, vcl::Query& lines, const BoundStatement& s) {
  // Cleared before the bills are reopened: opening them can move the grid's current row, and the
  // row handler would otherwise ask for lines in the middle of it.
  LinesLoaded.clear();
  OpenStatement(bills, s, {});
  // Without this, a search that finds no bill would leave the lines of the previous result on
  // screen.
  lines.Close();
  LinesLoaded = "OK";
  if (!bills.IsEmpty()) grid->SetCurrentSourceRow(0);
  // Called directly too, because selecting row 0 sends no signal when that row is already the
  // current one.
  ShowLines(bills, grid, lines);
}

void TForm_rk_rkd_jdzr::Btn_1Click() {
  OldBillFilter f;
  // Only bills of the receiving bill's own prefix are searched, so the list depends on the form
  // that opened this one.
  f.prefix = bill_->BillPrefix;
  f.received = R_yck->isChecked();
  f.gys = gys0->text();
  f.car_code = car_code0->text();
  f.period = PeriodOf(C_rq1_1, rq1_1, C_rq2_1, rq2_1);
  Search(Query_zc, GridEh_zc, Query_zcmx, BuildOldBillSearch(f));
}

void TForm_rk_rkd_jdzr::Btn_2Click() {
  OrderFilter f;
  // Orders have their own prefix in the parameters; the prefix of the receiving bill plays no part
  // here.
  f.orderPrefix = Params().PrefixDH;
  f.gys = gys->text();
  f.car_code = car_code->text();
  f.period = PeriodOf(C_rq1, rq1, C_rq2, rq2);
  Search(Query_dh, GridEh_dh, Query_dhmx, BuildOrderSearch(f));
}

// ---------------------------------------------------------------- choosing

void TForm_rk_rkd_jdzr::Btn_selClick() {
  // F2, Enter and a double click reach this method too, so the empty list has to be tested here.
  if (Query_zc.IsEmpty()) return;
  Query_zc.MoveTo(std::max(0, GridEh_zc->CurrentSourceRow()));
  auto field = [this](const char* f) { return Query_zc.FieldByName(f).AsString(); };
  // Bills marked "1" are turned away before the question below and before anything in the
  // receiving bill is touched.
  if (field("sel_update") == "1") {
    vcl::ShowInfo("本单据是系统升级前的单据,不能修改,升级后新录入的单据才能修改！", this);
    return;
  }
  if (!vcl::AskYesNo("您确定要编辑此单据吗？", this)) return;
  TForm_rk_rkd& b = *bill_;
  // Runs while the receiving bill still shows its previous number. If the fields below were filled
  // first, anything in it that looks at car_code would meet the chosen bill instead.
  b.car_code_del_yesno();
  b.LoadedBillState = field("car_bs");
  b.car_code->setText(field("car_code"));
  b.gys->setText(field("gys"));
  b.lxdh->setText(field("lxdh"));
  AddAndSelect(b.jsfs, field("jsfs"));
  // AddAndSelect keeps the box's change handler quiet, so the flag that belongs to the settlement
  // mode has to be set by hand.
  b.SettleModeFlag = SettleModeFlagOf(Data().Conn, field("jsfs"));
  SetComboText(b.fpzl, field("fpzl"));
  SetComboText(b.fhfs, field("fhfs"));
  SetComboText(b.dbfs, field("dbfs"));
  SetComboText(b.ywy, field("ywy"));
  b.bz->setText(field("bz"));
  // The first ten characters hold the date: "2024-03-05 00:00:00" is read as "2024-03-05". An
  // empty or unreadable value leaves the bill's date as it is.
  const QDate day = QDate::fromString(field("rkrq").left(10), "yyyy-MM-dd");
  if (day.isValid()) b.rkrq->setDate(day);
  b.C_sl->setText(field("C_sl"));
  b.GridEh_gys->hide();
  // Both calls come after the number, the header and the tax rate are in place, so they work on
  // the chosen bill and not on the one before it.
  b.car_fresh();
  b.car_je_change();
  b.SB_jd->setText("取消[F5]");
  accept();
}

void TForm_rk_rkd_jdzr::Btn_sel2Click() {
  if (Query_dh.IsEmpty()) return;
  Query_dh.MoveTo(std::max(0, GridEh_dh->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要将此订货单转成入库单吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  auto field = [this](const char* f) { return Query_dh.FieldByName(f).AsString(); };
  TForm_rk_rkd& b = *bill_;
  // An order passes on less than an old bill does: supplier, phone, settlement mode and remark.
  // The receiving bill keeps its own number and date.
  b.gys->setText(field("gys"));
  b.lxdh->setText(field("lxdh"));
  AddAndSelect(b.jsfs, field("jsfs"));
  b.SettleModeFlag = SettleModeFlagOf(Data().Conn, field("jsfs"));
  b.bz->setText(field("bz"));
  b.GridEh_gys->hide();
  // The order's number is the source and BillCode, set by the opener before the form is shown, is
  // the target. The lines must be written before car_fresh, or the bill would be refreshed without
  // them.
  TransferOrderLines(Data().Conn, field("car_code"), BillCode, Actor::Current());
  b.car_fresh();
  b.car_je_change();
  accept();
}

// ---------------------------------------------------------------- sheet import

void TForm_rk_rkd_jdzr::Browse() {
  vcl::OpenDialog dlg;
  dlg.Filter = "Microsoft Excel 工作薄(*.xls;*.xlsx)|*.xls;*.xlsx";
  dlg.FileName = "*.xls";
  // The dialog starts with the pattern "*.xls" as its name; the existence test keeps such a
  // pattern, or a mistyped name, out of the path box. Cancelling leaves the old path.
  if (dlg.Execute(this) && QFileInfo::exists(dlg.FileName)) excel_path->setText(dlg.FileName);
}

void TForm_rk_rkd_jdzr::Btn_sc_drClick() {
  if (Btn_sc_dr->text() == kStageCaption)
    StageSheet();
  else
    ImportSheet();
}

// First half of the import: the sheet goes into a staging table and its column names come back to
// fill the mapping boxes. On failure neither the caption nor SheetTableMade changes, so the next
// click stages again.
void TForm_rk_rkd_jdzr::StageSheet() {
  if (excel_path->text().isEmpty()) {
    vcl::ShowInfo("请选择您要导入的Excel文件！", this);
    excel_path->setFocus();
    return;
  }
  QStringList columns;
  try {
    // The namespace has to be written out: inside the class, the bare name would find this member
    // function and not the free one.
    columns = dealer::StageSheet(Data().Conn, excel_path->text(), e_page->value(), kLineSheetTarget).columns;
  } catch (const std::exception&) {
    vcl::ShowInfo("Excel保存错误，请关闭Excel表，按F3键，再重新导入！", this);
    return;
  }
  SheetTableMade = "1";
  for (QComboBox* box : Mapping) {
    // Adding entries to an empty box selects the first one. The index is therefore put back to -1
    // and the text emptied, so that no line column is mapped until the user chooses.
    QSignalBlocker block(box);
    box->clear();
    box->addItems(columns);
    box->setCurrentIndex(-1);
    box->setEditText({});
  }
  vcl::ShowInfo("Excel数据保存成功，请设置对应字段！", this);
  Btn_sc_dr->setText(kImportCaption);
}

void TForm_rk_rkd_jdzr::ImportSheet() {
  // Name and warehouse are the two columns an import cannot do without. They are checked in this
  // order, so with both empty the user is told about the name first.
  for (auto [column, message] : {std::pair{"pjmc", "[配件名称]不能为空！"}, std::pair{"ck", "[仓库]不能为空！"}}) {
    if (Mapping[column]->currentText().trimmed().isEmpty()) {
      vcl::ShowInfo(message, this);
      Mapping[column]->setFocus();
      return;
    }
  }
  SheetLineMapping mapping;
  // Unmapped columns go along with an empty text; they are not left out.
  for (auto it = Mapping.cbegin(); it != Mapping.cend(); ++it) mapping[it.key()] = it.value()->currentText().trimmed();
  SheetLineTarget target;
  target.billCode = bill_->car_code->text();
  target.rkrq = bill_->rkrq->date().toString("yyyy-MM-dd");
  // Worked out once before the import starts, so all lines of one run share the same batch number.
  target.batch = ImportBatchNumber(QDateTime::currentDateTime());
  target.wubi = Params().cs_rkdr_wbjm == "1";
  // The progress callback writes row and part name into the window title; the saved text is put
  // back after a normal run and after a SheetImportError.
  const QString caption = windowTitle();
  SheetLineResult r;
  try {
    r = ImportSheetLines(Data().Conn, mapping, target, [this](int row, const QString& name) {
      setWindowTitle(QStringLiteral("正在导入Excel数据...%1 %2").arg(row).arg(name));
      // Lets the window repaint during the import but holds back keys and mouse clicks, so the
      // user cannot start a second import or close the form from inside the first.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  } catch (const SheetImportError& e) {
    setWindowTitle(caption);
    vcl::MsgBox("Excel数据导入错误：" + QString::fromStdString(e.what()), vcl::MsgButtons::Ok, vcl::MsgIcon::Error,
                this);
    // The form stays open with the staged sheet and the mapping, so the user can change a column
    // and press the same button again.
    return;
  }
  setWindowTitle(caption);
  if (r.rows == 0) {
    vcl::ShowInfo("Excel表中没有任何数据！", this);
    return;
  }
  bill_->car_fresh();
  QString text = "Excel表数据导入成功,请输入供应商后进行结算！";
  // Rows that failed are counted, not listed: with 3 of them, the success message gains a second
  // line naming 3 rows.
  if (r.failed > 0) text += QStringLiteral("\r\n有 %1 行数据不正确(数量或价格不是数字)，未导入。").arg(r.failed);
  vcl::ShowInfo(text, this);
  accept();
}

void TForm_rk_rkd_jdzr::BitBtn2Click() {
  SheetLineMapping mapping;
  // The texts are stored as they stand, empty ones included, and no sheet has to be staged for it.
  for (auto it = Mapping.cbegin(); it != Mapping.cend(); ++it) mapping[it.key()] = it.value()->currentText().trimmed();
  SaveSheetLineMapping(Data().Conn, mapping);
  vcl::MsgBox("     保存成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
}

void TForm_rk_rkd_jdzr::BitBtn4Click() {
  // With nothing stored the boxes keep their contents. Otherwise each box is overwritten, and a
  // column missing from the stored mapping empties its box.
  if (const std::optional<SheetLineMapping> stored = LoadSheetLineMapping(Data().Conn))
    for (auto it = Mapping.cbegin(); it != Mapping.cend(); ++it) SetComboText(it.value(), stored->value(it.key()));
  vcl::MsgBox("     打开设置成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
}

void TForm_rk_rkd_jdzr::DropSheetTable() {
  try {
    DropStaging(Data().Conn, kLineSheetTarget);
  } catch (const vcl::DbError&) {
    // Nothing to drop: as quiet as the drop of a missing table.
  }
  // Flag and caption go back together: done() then has no table left to drop, and the next click
  // on the button stages a sheet again.
  SheetTableMade = "0";
  Btn_sc_dr->setText(kStageCaption);
  vcl::ShowInfo("删除成功，请重新保存！", this);
}

// Sees keys before the controls do; returning true consumes the key. The order matters, as the
// page-wide keys are tested before those that depend on the focused grid.
bool TForm_rk_rkd_jdzr::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int page = PageControl1->currentIndex();
  if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier && page == 2) {
    DropSheetTable();
    return true;
  }
  if (event->modifiers() == Qt::NoModifier && page == 0 && (event->key() == Qt::Key_F5 || event->key() == Qt::Key_F6)) {
    (event->key() == Qt::Key_F5 ? R_wck : R_yck)->click();
    return true;
  }
  if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && page < 2) {
    page == 0 ? Btn_selClick() : Btn_sel2Click();
    return true;
  }
  const bool inBills = receiver == GridEh_zc || receiver == GridEh_dh;
  if (inBills && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    receiver == GridEh_zc ? Btn_selClick() : Btn_sel2Click();
    return true;
  }
  // Consumed so that Ctrl+Delete does not reach a bill list, where it could act on a record.
  if (inBills && forms::IsCtrlDelete(event)) return true;
  // Enter and Left in the line lists stay with the lists.
  if ((receiver == GridEh_zcmx || receiver == GridEh_dhmx) &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Left))
    return false;
  // Keys not decided above get the base form's handling. The early false for the line lists skips
  // that handling on purpose, so the lists receive Enter and Left themselves.
  return vcl::Form::KeyPreview(receiver, event);
}

// QDialog sends accept, reject and closing through here, which makes it the one place to clear up
// the staging table however the form ends.
void TForm_rk_rkd_jdzr::done(int r) {
  if (SheetTableMade == "1") {
    try {
      // A failing drop is swallowed, because a database error at this point must not keep the form
      // from closing.
      DropStaging(Data().Conn, kLineSheetTarget);
    } catch (const vcl::DbError&) {
    }
    SheetTableMade = "0";
  }
  // On the import page the receiving bill is refreshed even when the user leaves without
  // importing.
  if (PageControl1->currentIndex() == 2) bill_->car_fresh();
  vcl::Form::done(r);
}

// ---------------------------------------------------------------- registration

void RegisterBillTransferForm() {
  RegisterForm("TForm_rk_rkd_jdzr", [](const OpenRequest& r) {
    auto* bill = qobject_cast<TForm_rk_rkd*>(r.owner);
    if (!bill) return;  // it writes into the receiving bill that opens it, and only there
    // The form lives on the stack and the bill is its parent as well as its target. It is
    // destroyed when this function returns, before the bill, so Qt does not delete it a second
    // time.
    TForm_rk_rkd_jdzr f(bill, bill);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // Needed before the form runs, since Btn_sel2Click uses it as the target of the order's lines.
    f.BillCode = r.billCode;
    f.FormShow(r.page);
    if (g_runner)
      g_runner(f);
    else
      f.ShowModal();
  });
}

}  // namespace dealer::rk
