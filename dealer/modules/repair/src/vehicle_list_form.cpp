// "车辆档案": the vehicle file list, and "车辆信息[查看]", one vehicle file read-only.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/list_tools.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/repair/forms.h"
#include "dealer/rights.h"
#include "grid_columns.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// Shows the RepairCustomer list with its search, edit, delete, import, export and print commands,
// plus a read-only view of one vehicle. Search has VehicleListSearch build the statement and keeps
// its text, parameters and period, which Print passes on later. Add and Edit open
// TForm_wx_clda_add, whose AfterSave calls car_fresh to reload the grid; Delete and the import
// forms reload it the same way. The editor goes through this runner when one is set, and runs as a
// modal dialog otherwise.
std::function<void(TForm_wx_clda_add&)> g_editorRunner;

// FormShow restores the grid layout from this section and the column chooser gets it as its caller
// tag, so both must use the same text.
const QString kLayoutSection = QStringLiteral("TForm_wx_clda$GridEh_khda");

}  // namespace

// The runner is shared by all lists in the process. Passing an empty function brings the modal
// dialog back.
void TForm_wx_clda::SetEditorRunner(std::function<void(TForm_wx_clda_add&)> runner) {
  g_editorRunner = std::move(runner);
}

TForm_wx_clda::TForm_wx_clda(QWidget* parent) : vcl::Form(parent), Query_clda(Data().Conn) {
  setObjectName("Form_wx_clda");
  setWindowTitle("车辆档案");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid g(crit, this, 4);
  cphm = AddLabelledEdit(this, g, "cphm", "车牌号码:");
  khmc = AddPickerEdit(this, g, "khmc", "客户/单位:", &Btn_khmc);
  lxr = AddLabelledEdit(this, g, "lxr", "联系人:");
  bdh = AddLabelledEdit(this, g, "bdh", "保单号:");
  rq1 = AddTickDate(this, g, "rq1", "保险到期日期:");
  rq2 = AddTickDate(this, g, "rq2", "至");
  rq3 = AddTickDate(this, g, "rq3", "登记日期:");
  rq4 = AddTickDate(this, g, "rq4", "至");
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  const MatchModeButtons mode = AddMatchModeButtons(this, bar);
  R_jq = mode.exact;
  R_mh = mode.fuzzy;
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  SetMainAction(Btn_cx);
  Btn_xz = AddBarButton(bar, "Btn_xz", "新增[F2]", QKeySequence(Qt::Key_F2));
  Btn_xg = AddBarButton(bar, "Btn_xg", "修改[F3]", QKeySequence(Qt::Key_F3));
  Btn_qx = AddBarButton(bar, "Btn_qx", "取消[F4]", QKeySequence(Qt::Key_F4));
  Btn_sc = AddBarButton(bar, "Btn_sc", "删除[F5]", QKeySequence(Qt::Key_F5));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印[F9]", QKeySequence(Qt::Key_F9));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_dr = AddBarButton(bar, "Btn_dr", "导入[F11]", QKeySequence(Qt::Key_F11));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[12]", QKeySequence(Qt::Key_F12));
  Btn_drsc = AddBarButton(bar, "Btn_drsc", "导入删除[Ins]", QKeySequence(Qt::Key_Insert));
  Btn_tq = AddBarButton(bar, "Btn_tq", "维修单中提取档案");
  bar->addStretch();
  QVector<vcl::GridColumn> cols;
  for (const auto& [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
           {"cphm", "车牌号码"},       {"khmc", "客户名称/单位"},  {"lxr", "联系人"},         {"lxdh", "联系电话"},
           {"khdm", "客户代码"},       {"dz", "地址"},             {"cp", "品牌"},             {"cx", "车型"},
           {"csys", "车身颜色"},       {"yb", "邮编"},             {"khzh", "开户帐号"},       {"khyh", "开户银行"},
           {"sh", "税号"},             {"yck", "预存款"},          {"syxz", "使用性质"},       {"cxfl", "车型分类"},
           {"fdjh", "发动机号"},       {"dph", "底盘号"},          {"vinh", "VIN号"},          {"tbrq", "投保日期"},
           {"bdh", "保单号"},          {"tbdw", "投保单位"},       {"tbfs", "投保方式"},       {"txrq", "保险到期日期"},
           {"nsrq", "车辆年审日期"},   {"jxznsrq", "驾驶证年审日期"}, {"srrq", "生日提醒日期"}, {"ccbh", "出厂编号"},
           {"ccrq", "出厂日期"},       {"gmrq", "购买日期"},       {"drph", "导入批号"},       {"bz", "备注"},
           {"car_date", "登记日期"}}) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    c.width = 90;
    cols << c;
  }
  // Columns are addressed by position: 0 is cphm, whose footer counts the rows, and 13 is yck,
  // shown with two decimals. Inserting a column ahead of either means changing these indexes.
  cols[0].footerKind = vcl::FooterKind::Count;
  cols[13].displayFormat = "0.00";
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_clda, cols);
  SortByTitle(GridEh_khda, "RepairCustomer", "order by id desc,khmc asc");
  lay->addWidget(GridEh_khda, 1);
  Keys().AddGrid(GridEh_khda);
  resize(1100, 620);

  connect(Btn_cx, &QPushButton::clicked, this, &TForm_wx_clda::Search);
  connect(Btn_xz, &QPushButton::clicked, this, &TForm_wx_clda::Add);
  connect(Btn_xg, &QPushButton::clicked, this, &TForm_wx_clda::Edit);
  // Going through the button means a double click does nothing when Btn_xg is disabled, for
  // instance for lack of the right.
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_xg); });
  connect(Btn_qx, &QPushButton::clicked, this, &TForm_wx_clda::Clear);
  connect(Btn_sc, &QPushButton::clicked, this, &TForm_wx_clda::Delete);
  connect(Btn_dy, &QPushButton::clicked, this, &TForm_wx_clda::Print);
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (HasRows()) forms::ExportList(GridEh_khda, this);
  });
  connect(Btn_dr, &QPushButton::clicked, this, [this] { OpenVehicleImport(this, [this] { car_fresh(); }); });
  connect(Btn_drsc, &QPushButton::clicked, this, [this] { OpenVehicleBatchDelete(this, [this] { car_fresh(); }); });
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = kLayoutSection, .owner = this}); });
  connect(Btn_tq, &QPushButton::clicked, this, &TForm_wx_clda::Extract);
  // The customer picker writes the chosen name into this form's 客户/单位 by its tag.
  connect(Btn_khmc, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_khda_search", .callerTag = "WX_CLDA_1", .owner = this}); });
  DisableUntilBuilt(Btn_khmc, "TForm_khda_search");
}

// These keys are taken before the base class sees them: Down in the customer box opens the picker,
// and Page Up and Page Down jump between the plate box and the grid instead of scrolling.
bool TForm_wx_clda::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  if (receiver == khmc && key == Qt::Key_Down) {
    vcl::ClickIfEnabled(Btn_khmc);
    return true;
  }
  // Ctrl+Delete is swallowed here, so in this grid a row is deleted only through Delete, with its
  // right and its question.
  if (receiver == GridEh_khda && forms::IsCtrlDelete(event)) return true;
  if (key == Qt::Key_PageUp) {
    cphm->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    GridEh_khda->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// Query_clda is a member and is destroyed before the child widgets, which go with the QWidget
// base. Without detaching, the grid would still point at a dead query.
TForm_wx_clda::~TForm_wx_clda() { GridEh_khda->SetQuery(nullptr); }

void TForm_wx_clda::FormShow() {
  const QDate today = QDate::currentDate();
  // Set unticks and also puts today in the box, so any other preset date must come after it.
  // Unticked dates do not narrow the search; they only offer a starting value.
  for (TForm_wx_clda_add::TickDate* d : {&rq1, &rq2}) d->Set({}), d->date->setDate(today);
  rq3.Set({});
  // The registration range is preset to the current month: on 15 February 2024 the boxes show
  // 2024-02-01 and 2024-02-29.
  rq3.date->setDate(QDate(today.year(), today.month(), 1));
  rq4.Set({});
  rq4.date->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  GridEh_khda->RestoreLayout(vcl::GridLayoutFile(), kLayoutSection);
  SetBitBtnRight(Btn_xz, nullptr, "qx350");
  SetBitBtnRight(Btn_xg, nullptr, "qx351");
  SetBitBtnRight(Btn_sc, nullptr, "qx352");
  SetBitBtnRight(Btn_dy, nullptr, "qx354");
  SetBitBtnRight(Btn_dc, nullptr, "qx353");
  SetBitBtnRight(Btn_dr, nullptr, "qx899");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  SetBitBtnRight(Btn_drsc, nullptr, "qx2528");
  SetBitBtnRight(Btn_tq, nullptr, "qx900");
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  cphm->setFocus();
}

// ListSql is kept without the ordering, which is added only for the grid's query. ListSql, params_
// and PeriodText belong together and must be replaced together, because Print combines them.
void TForm_wx_clda::Search() {
  VehicleListFilter f;
  f.cphm = cphm->text(), f.khmc = khmc->text(), f.lxr = lxr->text(), f.bdh = bdh->text();
  f.exact = R_jq->isChecked();
  f.txFrom = rq1.Text(), f.txTo = rq2.Text(), f.regFrom = rq3.Text(), f.regTo = rq4.Text();
  const VehicleListSql s = VehicleListSearch(f);
  ListSql = s.sql;
  params_ = s.params;
  PeriodText = s.periodText;
  Query_clda.SetSQL(s.sql + kVehicleListOrder).Bind(s.params).Open();
}

// With rows on screen the same query is reopened, keeping the search and the current position.
// With an empty list every vehicle file is loaded, so a file just added to it shows up.
void TForm_wx_clda::car_fresh() {
  if (HasRows()) {
    const int row = std::max(0, GridEh_khda->CurrentSourceRow());
    Query_clda.Close();
    Query_clda.Open();
    // The list may have shrunk: if row 9 of 10 was current and one file was deleted, 9 records
    // remain and row 8 is chosen. An emptied list is skipped, as the index would be -1.
    if (!Query_clda.IsEmpty()) GridEh_khda->SetCurrentSourceRow(std::min(row, Query_clda.RecordCount() - 1));
    return;
  }
  Query_clda.SetSQL("select * from RepairCustomer order by id desc").Open();
}

namespace {
void RunEditor(TForm_wx_clda_add& f) {
  if (g_editorRunner)
    g_editorRunner(f);
  else
    f.ShowModal();
}
}  // namespace

void TForm_wx_clda::Add() {
  // The enabled state carries the user's right, so it is tested again for calls that do not come
  // from a click.
  if (!Btn_xz->isEnabled()) return;
  TForm_wx_clda_add f(this);
  f.CallerTag = "Form_wx_clda";
  f.AfterSave = [this] { car_fresh(); };
  f.FormShow();
  RunEditor(f);
}

void TForm_wx_clda::Edit() {
  if (!Btn_xg->isEnabled() || !HasRows()) return;
  // The grid's row is copied to the query, whose current record supplies the id below. Clamping
  // turns a missing selection, such as -1, into the first row.
  Query_clda.MoveTo(std::clamp(GridEh_khda->CurrentSourceRow(), 0, Query_clda.RecordCount() - 1));
  TForm_wx_clda_add f(this);
  f.setWindowTitle("车辆档案[修改]");
  f.AfterSave = [this] { car_fresh(); };
  // FormShow must come first here: EditId is still unset, so it fills in the defaults for a new
  // file, and LoadVehicle then overwrites them with the stored values.
  f.FormShow();
  f.LoadVehicle(Query_clda.FieldByName("id").AsString().toLongLong());
  f.setWindowTitle("车辆档案[修改]");
  RunEditor(f);
}

void TForm_wx_clda::Delete() {
  if (!Btn_sc->isEnabled() || !HasRows()) return;
  Query_clda.MoveTo(std::clamp(GridEh_khda->CurrentSourceRow(), 0, Query_clda.RecordCount() - 1));
  if (vcl::MsgBox("您确定要删除此条车辆档案吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // Deletes by id, not by plate, so other files with the same plate remain.
  Data().Conn.Exec("delete from RepairCustomer where id = :id",
                   {{"id", Query_clda.FieldByName("id").AsString().toLongLong()}});
  car_fresh();
  GridEh_khda->setFocus();
}

// Only the criteria change; the rows on screen stay until the next search.
void TForm_wx_clda::Clear() {
  for (QLineEdit* e : {cphm, khmc, lxr, bdh}) e->clear();
  for (TForm_wx_clda_add::TickDate* d : {&rq1, &rq2}) d->Set({});
  cphm->setFocus();
}

// The grid is not reloaded, which is why the message asks the user to search again.
void TForm_wx_clda::Extract() {
  ExtractVehiclesFromRepairs(Data().Conn);
  vcl::ShowInfo("提取完成，请重新查询!!!", this);
}

void TForm_wx_clda::Print() {
  if (!HasRows()) return;
  forms::ListPrint t;
  // A list filled by a refresh alone prints every vehicle file.
  t.sql = ListSql.isEmpty() ? QStringLiteral("select * from RepairCustomer") : ListSql;
  // Before the first search params_ is empty, which fits the plain select without placeholders.
  t.params = params_;
  t.rows = Query_clda.RecordCount();
  t.layoutKey = "打印车辆档案";
  t.title = "车辆档案清单";
  t.period = PeriodText;
  // Each entry is column=title and the commas separate entries, so a title must not contain one.
  t.fields = QString("khmc=客户名称,cphm=车牌号码,lxr=联系人,lxdh=联系电话,khdm=客户代码,bdh=保单号,txrq=保单提醒日期,"
                     "fdjh=发动机号,car_date=登记日期")
                 .split(',');
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

// ---------------------------------------------------------------- the view

TForm_wx_clda_show::TForm_wx_clda_show(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_wx_clda_show");
  setWindowTitle("车辆信息[查看]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 3);
  for (const auto& [c, label] : std::initializer_list<std::pair<const char*, const char*>>{
           {"cphm", "车牌号码:"}, {"khmc", "客户/单位:"},   {"khmc_jm", "拼音简码:"}, {"cx", "车型:"},
           {"cxfl", "车型分类:"}, {"syxz", "使用性质:"},   {"cp", "品牌:"},          {"csys", "车身颜色:"},
           {"fdjh", "发动机号:"}, {"vinh", "VIN号:"},      {"dph", "底盘号:"},       {"khdm", "客户代码:"},
           {"dz", "地址:"},       {"lxr", "联系人:"},      {"lxdh", "联系电话:"},    {"yb", "邮编:"},
           {"khzh", "开户帐号:"}, {"khyh", "开户银行:"},   {"sh", "税号:"},          {"xyed", "信用额度:"},
           {"bdh", "保单号:"},    {"tbdw", "投保单位:"},   {"tbfs", "投保方式:"},    {"tbrq", "投保日期:"},
           {"txrq", "提醒日期:"}, {"nsrq", "车辆年审日期:"}, {"ccbh", "出厂编号:"},  {"ccrq", "出厂日期:"},
           {"gmrq", "购买日期:"}, {"bz", "备注:"}}) {
    // The column name serves as widget name and as key in edits, where FormShow finds it again. A
    // further field therefore needs only a line in this table, provided the column exists.
    QLineEdit* e = AddLabelledEdit(this, g, c, label);
    e->setReadOnly(true);
    edits.insert(c, e);
  }
}

void TForm_wx_clda_show::FormShow() {
  vcl::Query q(Data().Conn);
  // If several files share the plate, the one with the lowest id is shown. The dialect writes the
  // one-row limit because its syntax differs between databases.
  q.SetSQL(Data().Conn.dialect().Limit("select * from RepairCustomer where cphm = :p order by id", 1))
      .Bind("p", ShowPlate)
      .Open();
  // An unknown plate leaves the fields blank, without a message.
  if (q.IsEmpty()) return;
  for (auto it = edits.begin(); it != edits.end(); ++it) it.value()->setText(q.FieldByName(it.key()).AsString());
}

}  // namespace dealer::repair
