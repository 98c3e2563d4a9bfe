// "维修基本信息": repair items, staff and the repair dictionary, with the item and staff
// dialogs and the item import.
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "dealer/params.h"
#include "dealer/repair/base_data_forms.h"
#include "dealer/session.h"
#include "grid_columns.h"
#include "vcl/dialect.h"

namespace dealer::repair {

namespace {

// Runs the repair base-data window, with a tab for items, one for staff and one for each
// dictionary page, together with its two edit dialogs and the item import. Selecting a tab reads
// its list; the dialogs load the current row, save through SaveReporting and then have the list
// read again. Dictionary pages are edited in the grid itself: a new row is written at once and its
// id kept in unsaved_ until a save keeps it, while a re-read or closing the window deletes it.
// Dialogs open through RunBaseDataDialog, where a runner set beforehand takes the place of the
// modal loop.
std::function<void(vcl::Form&)> g_dialogRunner;

// The tabs hidden in picker mode: staff and the order settings (维修方式 .. 税金比例).
constexpr int kFirstVehicleDictTab = 9;

// Saves through `save`; a refusal is shown and focuses its box, a database failure is
// reported. True when saved.
bool SaveReporting(vcl::Form* dialog, const std::function<BaseDataRefusal()>& save) {
  try {
    if (const BaseDataRefusal r = save()) {
      vcl::ShowInfo(r.message, dialog);
      // The refusal's field is a column name and is looked up as an object name, so each input
      // must be named after its column. Searching from the dialog keeps equally named boxes of the
      // list window, such as "cx", out of it.
      if (auto* box = dialog->findChild<QWidget*>(r.field)) box->setFocus();
      return false;
    }
  } catch (const vcl::DbError& e) {
    vcl::MsgBox("保存失败：" + e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, dialog);
    return false;
  }
  return true;
}

// The dialogs' "保存[F1]", "保存返回[F2]" and "关闭[Esc]" below their inputs.
template <class Dialog>
void AddSaveBar(Dialog* d, QVBoxLayout* lay) {
  // Dialog has to offer Btn_bc, Btn_bcfh, Btn_tc, Save() and SaveAndReturn(); the two dialogs
  // share no base class with these, hence the template.
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  d->Btn_bc = d->AddBarButton(row, "Btn_bc", "保存[F1]", QKeySequence(Qt::Key_F1));
  d->Btn_bcfh = d->AddBarButton(row, "Btn_bcfh", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  // No shortcut is passed for Esc: QDialog itself turns that key into reject().
  d->Btn_tc = d->AddBarButton(row, "Btn_tc", "关闭[Esc]");
  QObject::connect(d->Btn_bc, &QPushButton::clicked, d, [d] { d->Save(); });
  QObject::connect(d->Btn_bcfh, &QPushButton::clicked, d, [d] { d->SaveAndReturn(); });
  QObject::connect(d->Btn_tc, &QPushButton::clicked, d, &QDialog::reject);
}

QString Field(const vcl::Query& q, const char* name) { return q.FieldByName(name).AsString(); }
QString Number(const vcl::Query& q, const char* name) {
  // Two decimals, so a stored 1.5 appears in the box as 1.50.
  return Decimal::FromField(q.FieldByName(name)).ToString(2);
}

}  // namespace

void RunBaseDataDialog(vcl::Form& f) {
  if (g_dialogRunner)
    g_dialogRunner(f);
  else
    f.ShowModal();
}

// An empty function brings back the modal display.
void SetBaseDataDialogRunner(std::function<void(vcl::Form&)> runner) { g_dialogRunner = std::move(runner); }

// ---------------------------------------------------------------- item dialog

TForm_sjwh_jbxx_wx_wxxm::TForm_sjwh_jbxx_wx_wxxm(TForm_sjwh_jbxx_wx* list, QWidget* parent)
    : vcl::Form(parent), list_(list) {
  setObjectName("Form_sjwh_jbxx_wx_wxxm");
  setWindowTitle("维修项目[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 2);
  wxxmbm = AddLabelledEdit(this, g, "wxxmbm", "维修项目编码:");
  wxxmmc = AddLabelledEdit(this, g, "wxxmmc", "维修项目名称:");
  wxxmmc_jm = AddLabelledEdit(this, g, "wxxmmc_jm", "项目名称简码:");
  cx = AddLabelledEdit(this, g, "cx", "车型:");
  cx->setToolTip("↓查全部");
  bzgs = AddLabelledEdit(this, g, "bzgs", "标准工时:");
  bzgs_dj = AddLabelledEdit(this, g, "bzgs_dj", "工时单价:");
  nbgs = AddLabelledEdit(this, g, "nbgs", "内部工时:");
  nbgs_dj = AddLabelledEdit(this, g, "nbgs_dj", "工时单价:");
  bz = AddLabelledEdit(this, g, "bz", "备注:");
  // The model list stays hidden until FillModels finds something to offer.
  GridEh_chexi = new QListWidget(this);
  GridEh_chexi->setObjectName("GridEh_chexi");
  GridEh_chexi->hide();
  lay->addWidget(GridEh_chexi);
  AddSaveBar(this, lay);
  // textEdited fires for typing but not for setText(), so Load() can fill in a stored abbreviation
  // without it being derived again. Typing in the name does replace an abbreviation entered by
  // hand.
  connect(wxxmmc, &QLineEdit::textEdited, this, [this](const QString& t) { wxxmmc_jm->setText(GetPinyinInitials(t)); });
  // For the same reason TakeModel can set the box without reopening the list.
  connect(cx, &QLineEdit::textEdited, this, [this] { FillModels(false); });
  connect(GridEh_chexi, &QListWidget::itemDoubleClicked, this, &TForm_sjwh_jbxx_wx_wxxm::TakeModel);
  Keys().AddGrid(GridEh_chexi);
  wxxmbm->setFocus();
}

// Offers the models whose name or initials contain the typed text. `all` matters just for an empty
// box: true lists every model, false hides the list.
void TForm_sjwh_jbxx_wx_wxxm::FillModels(bool all) {
  GridEh_chexi->clear();
  const QString text = cx->text();
  if (text.isEmpty() && !all) {
    GridEh_chexi->hide();
    return;
  }
  vcl::Query q(Data().Conn);
  QString sql = "select mc from DataDictionary where lb = :lb";
  if (!text.isEmpty()) sql += " and (mc like :t escape '\\' or mc_jm like :t escape '\\')";
  q.SetSQL(sql + " order by id").Bind("lb", "车型");
  // :t is bound under the same condition that put it into the SQL; the two tests have to stay
  // alike.
  if (!text.isEmpty()) q.Bind("t", "%" + LikeEscape(text) + "%");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) GridEh_chexi->addItem(q.Fields(0).AsString());
  GridEh_chexi->setVisible(GridEh_chexi->count() > 0);
  // Preselects the first model so that Enter in the list has a row to take.
  if (GridEh_chexi->count() > 0) GridEh_chexi->setCurrentRow(0);
}

// Copies the selected model into the box and moves on to the hours; with nothing selected the
// typed text stays.
void TForm_sjwh_jbxx_wx_wxxm::TakeModel() {
  if (QListWidgetItem* it = GridEh_chexi->currentItem()) cx->setText(it->text());
  GridEh_chexi->hide();
  bzgs->setFocus();
}

// Handles the keys that link the model box with its list; true means the key is used up, and the
// rest goes to the base form.
bool TForm_sjwh_jbxx_wx_wxxm::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  if (receiver == cx && key == Qt::Key_Down) {
    // With text in the box the list already shows the matches from typing, so it is filled here
    // only when the box is empty.
    if (cx->text().isEmpty()) FillModels(true);
    if (GridEh_chexi->isVisible()) GridEh_chexi->setFocus();
    return true;
  }
  // Enter in the box accepts the text as typed, so a model that is not in the dictionary can be
  // stored.
  if (receiver == cx && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    GridEh_chexi->hide();
    bzgs->setFocus();
    return true;
  }
  if (receiver == GridEh_chexi) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TakeModel();
      return true;
    }
    // Only the 0 of the numeric keypad leads back to the box; the one on the main keyboard goes on
    // to the base form.
    if (key == Qt::Key_0 && (event->modifiers() & Qt::KeypadModifier)) {
      cx->setFocus();
      return true;
    }
    if (forms::IsCtrlDelete(event)) return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// Switches the dialog from adding to editing. `q` must already stand on the row wanted, which
// OpenItemDialog ensures with AtCurrentRow.
void TForm_sjwh_jbxx_wx_wxxm::Load(const vcl::Query& q) {
  setWindowTitle("维修项目[修改]");
  // A set EditId is what makes SaveRepairItem update instead of insert.
  EditId = q.FieldByName("id").AsString().toLongLong();
  wxxmbm->setText(Field(q, "wxxmbm"));
  wxxmmc->setText(Field(q, "wxxmmc"));
  wxxmmc_jm->setText(Field(q, "wxxmmc_jm"));
  cx->setText(Field(q, "cx"));
  bzgs->setText(Number(q, "bzgs"));
  bzgs_dj->setText(Number(q, "bzgs_dj"));
  nbgs->setText(Number(q, "nbgs"));
  nbgs_dj->setText(Number(q, "nbgs_dj"));
  bz->setText(Field(q, "bz"));
}

// Writes the boxes as one record. On a refusal or a database error the inputs stay as they are for
// correcting; after a success the list is read again and the boxes are emptied.
bool TForm_sjwh_jbxx_wx_wxxm::Save() {
  // Filled by position: the order must follow the members of RepairItemRecord, and as all are
  // strings the compiler would not notice a swap.
  const RepairItemRecord r{wxxmbm->text(), wxxmmc->text(), wxxmmc_jm->text(), cx->text(), bzgs->text(),
                           bzgs_dj->text(), nbgs->text(),   nbgs_dj->text(),   bz->text()};
  if (!SaveReporting(this, [&] { return SaveRepairItem(Data().Conn, r, EditId, Login().CurUserName); })) return false;
  // An edit reopens the list at the same row, while a new item runs the search with the criteria
  // in the window. The dialog also works without a list.
  if (list_) EditId ? list_->wxxm_fresh() : list_->SearchItems();
  ClearFormInputs(this);
  GridEh_chexi->hide();
  wxxmbm->setFocus();
  return true;
}

void TForm_sjwh_jbxx_wx_wxxm::SaveAndReturn() {
  Save();
  if (list_) list_->GridEh_wxxm->setFocus();
  accept();
}

// ---------------------------------------------------------------- staff dialog

TForm_sjwh_jbxx_wx_ryzl::TForm_sjwh_jbxx_wx_ryzl(TForm_sjwh_jbxx_wx* list, QWidget* parent)
    : vcl::Form(parent), list_(list) {
  setObjectName("Form_sjwh_jbxx_wx_ryzl");
  setWindowTitle("人员资料[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 2);
  rybm = AddLabelledEdit(this, g, "rybm", "人员编码:");
  ryxm = AddLabelledEdit(this, g, "ryxm", "人员姓名:");
  ryxm_jm = AddLabelledEdit(this, g, "ryxm_jm", "");
  lb = AddLabelledEdit(this, g, "lb", "类    别:");
  // The boxes are editable, so a value the dictionary lacks can still be typed or loaded.
  auto combo = [&](const char* name, const char* label) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    g.Add(label, c);
    return c;
  };
  bm = combo("bm", "部    门:");
  cj = combo("cj", "车    间:");
  rybz = combo("rybz", "班    组:");
  tcbl = AddLabelledEdit(this, g, "tcbl", "提成比例%");
  bz = AddLabelledEdit(this, g, "bz", "备    注:");
  AddSaveBar(this, lay);
  // Follows the name as it is typed; text set by Load() does not trigger it.
  connect(ryxm, &QLineEdit::textEdited, this, [this](const QString& t) { ryxm_jm->setText(GetPinyinInitials(t)); });
  FillCombos();
  rybm->setFocus();
}

// Refills the three boxes from the dictionary without losing their text. The categories are those
// of the matching RepairDictPages() entries, so renaming one there would empty its box here.
void TForm_sjwh_jbxx_wx_ryzl::FillCombos() {
  for (auto [box, category] : {std::pair{bm, "部门名称"}, std::pair{cj, "车间名称"}, std::pair{rybz, "班组名称"}}) {
    const QString typed = box->currentText();
    FillRepairDictCombo(box, category, "0");
    // Clears the selection before the saved text is put back; a box that was empty stays empty
    // instead of showing an entry.
    box->setCurrentIndex(-1);
    box->setEditText(typed);
  }
}

void TForm_sjwh_jbxx_wx_ryzl::Load(const vcl::Query& q) {
  setWindowTitle("人员资料[修改]");
  EditId = q.FieldByName("id").AsString().toLongLong();
  rybm->setText(Field(q, "rybm"));
  ryxm->setText(Field(q, "ryxm"));
  ryxm_jm->setText(Field(q, "ryxm_jm"));
  lb->setText(Field(q, "lb"));
  // setEditText() shows the stored value even when the dictionary no longer has it.
  bm->setEditText(Field(q, "bm"));
  cj->setEditText(Field(q, "cj"));
  rybz->setEditText(Field(q, "rybz"));
  tcbl->setText(Number(q, "tcbl"));
  bz->setText(Field(q, "bz"));
}

// Same course as the item dialog's Save(): refused input stays in the boxes, a saved record
// empties them and refreshes the list.
bool TForm_sjwh_jbxx_wx_ryzl::Save() {
  // Filled by position in the member order of RepairStaffRecord.
  const RepairStaffRecord r{rybm->text(),        ryxm->text(),   ryxm_jm->text(),
                            lb->text(),          bm->currentText(), cj->currentText(),
                            rybz->currentText(), tcbl->text(),   bz->text()};
  if (!SaveReporting(this, [&] { return SaveRepairStaff(Data().Conn, r, EditId, Login().CurUserName); }))
    return false;
  if (list_) EditId ? list_->ryzl_fresh() : list_->SearchStaff();
  ClearFormInputs(this);
  rybm->setFocus();
  return true;
}

void TForm_sjwh_jbxx_wx_ryzl::SaveAndReturn() {
  Save();
  accept();
}

// ---------------------------------------------------------------- the base data form

TForm_sjwh_jbxx_wx::TForm_sjwh_jbxx_wx(QWidget* parent)
    : vcl::Form(parent), Query_wxxm(Data().Conn), Query_ryzl(Data().Conn) {
  setObjectName("Form_sjwh_jbxx_wx");
  setWindowTitle("维修基本信息");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);

  // Items.
  auto* items = new QWidget(PageControl1);
  items->setObjectName("TabSheet1");
  auto* iv = new QVBoxLayout(items);
  auto* icrit = new QGridLayout;
  iv->addLayout(icrit);
  vcl::LabelledGrid ig(icrit, this, 4);
  xmbm = AddLabelledEdit(this, ig, "xmbm", "项目编码:");
  xmmc = AddLabelledEdit(this, ig, "xmmc", "项目名称:");
  cx = AddLabelledEdit(this, ig, "cx", "车型:");
  auto* ibar = new QHBoxLayout;
  iv->addLayout(ibar);
  Btn_wxxm_cx = vcl::NewButton(this, "Btn_wxxm_cx", "查询", ibar);
  Btn_wxxm_add = vcl::NewButton(this, "Btn_wxxm_add", "新增", ibar);
  Btn_wxxm_save = vcl::NewButton(this, "Btn_wxxm_save", "修改", ibar);
  Btn_wxxm_del = vcl::NewButton(this, "Btn_wxxm_del", "删除", ibar);
  Btn_wxxm_dr = vcl::NewButton(this, "Btn_wxxm_dr", "导入", ibar);
  Btn_wxxm_dc = vcl::NewButton(this, "Btn_wxxm_dc", "导出", ibar);
  Btn_drsc = vcl::NewButton(this, "Btn_drsc", "导入删除", ibar);
  Btn_wxxm_sel = vcl::NewButton(this, "Btn_wxxm_sel", "选择[Enter]", ibar);
  // Shown by EnterPickMode() when the window serves to pick an item.
  Btn_wxxm_sel->hide();
  ibar->addStretch();
  // The two total columns, bzgs_zje and nbgs_zje, are display only here: SaveRepairItem writes
  // neither.
  QVector<vcl::GridColumn> icols = {
      Col("wxxmbm", "维修项目编码", 100), Col("wxxmmc", "维修项目名称", 160), Col("bzgs", "标准工时", 80, "0.00"),
      Col("bzgs_dj", "标准工时单价", 90, "0.00"), Col("bzgs_zje", "标准工时总额", 90, "0.00"),
      Col("nbgs", "内部工时", 80, "0.00"), Col("nbgs_dj", "内部工时单价", 90, "0.00"),
      Col("nbgs_zje", "内部工时总额", 90, "0.00"), Col("cx", "车型"), Col("bz", "备注", 120),
      Col("drph", "导入批号", 110)};
  icols[0].footerKind = vcl::FooterKind::Count;
  GridEh_wxxm = vcl::NewDataGrid(this, "GridEh_wxxm", &Query_wxxm, icols);
  GridEh_wxxm->setParent(items);
  // The order given here is the one RepairItemSearch ends its SQL with.
  SortByTitle(GridEh_wxxm, "RepairItem", "order by id desc");
  iv->addWidget(GridEh_wxxm, 1);
  PageControl1->addTab(items, "维修项目");

  // Staff.
  auto* staff = new QWidget(PageControl1);
  staff->setObjectName("TabSheet2");
  auto* sv = new QVBoxLayout(staff);
  auto* scrit = new QGridLayout;
  sv->addLayout(scrit);
  vcl::LabelledGrid sg(scrit, this, 4);
  rybm = AddLabelledEdit(this, sg, "rybm", "人员编码:");
  ryxm = AddLabelledEdit(this, sg, "ryxm", "人员姓名:");
  auto* sbar = new QHBoxLayout;
  sv->addLayout(sbar);
  Btn_ryzl_cx = vcl::NewButton(this, "Btn_ryzl_cx", "查询", sbar);
  Btn_ryzl_add = vcl::NewButton(this, "Btn_ryzl_add", "新增", sbar);
  Btn_ryzl_save = vcl::NewButton(this, "Btn_ryzl_save", "修改", sbar);
  Btn_ryzl_del = vcl::NewButton(this, "Btn_ryzl_del", "删除", sbar);
  sbar->addStretch();
  const QVector<vcl::GridColumn> scols = {Col("rybm", "人员编码"), Col("ryxm", "人员姓名"), Col("lb", "类别"),
                                          Col("bm", "部门"),       Col("cj", "车间"),       Col("rybz", "班组"),
                                          Col("tcbl", "提成比例%", 80, "0.00"), Col("bz", "备注", 120)};
  GridEh_ryzl = vcl::NewDataGrid(this, "GridEh_ryzl", &Query_ryzl, scols);
  GridEh_ryzl->setParent(staff);
  SortByTitle(GridEh_ryzl, "RepairMember", "order by id desc");
  sv->addWidget(GridEh_ryzl, 1);
  PageControl1->addTab(staff, "人员资料");

  // The dictionary.
  const auto& pages = RepairDictPages();
  // One set of ids for each page; it has to be sized before DictAdd, ReadDict or done() index it.
  unsaved_.resize(pages.size());
  // `i` ties everything of a page together: its definition, query, grid, buttons and unsaved ids.
  // Page 0 is named TabSheet3 and sits at tab index 2, after items and staff.
  for (int i = 0; i < pages.size(); ++i) {
    const RepairDictPage& p = pages[i];
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 3));
    auto* v = new QVBoxLayout(page);
    // Has no parent; the destructor frees it through dictQueries.
    auto* q = new vcl::Query(Data().Conn);
    dictQueries << q;
    vcl::GridColumn shown = Col(p.column.toUtf8().constData(), p.title.toUtf8().constData(), 160);
    // Pages of column "sl" hold ratios, the others names.
    if (p.column == "sl") shown.displayFormat = "0.00";
    vcl::GridColumn hidden = Col("lb", "类别", 60);
    hidden.visible = false;
    auto* grid = vcl::NewDataGrid(this, "GridEh_" + p.word, q, {shown, Col("bz", "备注", 160), hidden});
    grid->setParent(page);
    grid->SetEditable(true);
    dictGrids << grid;
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    dictAdd << vcl::NewButton(this, "Btn_" + p.word + "_add", "新增", bar);
    dictSave << vcl::NewButton(this, "Btn_" + p.word + "_save", "保存", bar);
    dictDel << vcl::NewButton(this, "Btn_" + p.word + "_del", "删除", bar);
    bar->addStretch();
    // `i` is captured by value, because the loop variable is gone when the button is clicked.
    connect(dictAdd.last(), &QPushButton::clicked, this, [this, i] { DictAdd(i); });
    connect(dictSave.last(), &QPushButton::clicked, this, [this, i] { DictSave(i); });
    connect(dictDel.last(), &QPushButton::clicked, this, [this, i] { DictDelete(i); });
    PageControl1->addTab(page, p.caption);
  }
  resize(1000, 600);

  // Connected after all tabs are in place: QTabWidget reports a change when its first tab is
  // added, which would read a list while the window is still half built.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_sjwh_jbxx_wx::ShowPage);
  connect(Btn_wxxm_cx, &QPushButton::clicked, this, &TForm_sjwh_jbxx_wx::SearchItems);
  connect(Btn_wxxm_add, &QPushButton::clicked, this, [this] { OpenItemDialog(false); });
  connect(Btn_wxxm_save, &QPushButton::clicked, this, [this] { OpenItemDialog(true); });
  connect(Btn_wxxm_del, &QPushButton::clicked, this, &TForm_sjwh_jbxx_wx::DeleteItem);
  connect(Btn_wxxm_dr, &QPushButton::clicked, this, [this] { OpenRepairItemImport(this, [this] { wxxm_fresh(); }); });
  connect(Btn_drsc, &QPushButton::clicked, this,
          [this] { OpenRepairItemBatchDelete(this, [this] { wxxm_fresh(); }); });
  connect(Btn_wxxm_dc, &QPushButton::clicked, this, [this] { jczl::ExportList(this, Query_wxxm, *GridEh_wxxm); });
  connect(Btn_wxxm_sel, &QPushButton::clicked, this, [this] { SelectItem(); });
  // A double click picks in picker mode and edits otherwise. The cast to void gives both branches
  // of the conditional the same type.
  connect(GridEh_wxxm, &QAbstractItemView::doubleClicked, this,
          [this] { PickMode == "1" ? (void)SelectItem() : OpenItemDialog(true); });
  connect(Btn_ryzl_cx, &QPushButton::clicked, this, &TForm_sjwh_jbxx_wx::SearchStaff);
  connect(Btn_ryzl_add, &QPushButton::clicked, this, [this] { OpenStaffDialog(false); });
  connect(Btn_ryzl_save, &QPushButton::clicked, this, [this] { OpenStaffDialog(true); });
  connect(Btn_ryzl_del, &QPushButton::clicked, this, &TForm_sjwh_jbxx_wx::DeleteStaff);
  connect(GridEh_ryzl, &QAbstractItemView::doubleClicked, this, [this] { OpenStaffDialog(true); });
}

// The grids are child widgets and are destroyed after this class's members, so they must let go of
// the queries first. That holds for the member queries as well as for those deleted here.
TForm_sjwh_jbxx_wx::~TForm_sjwh_jbxx_wx() {
  GridEh_wxxm->SetQuery(nullptr);
  GridEh_ryzl->SetQuery(nullptr);
  for (auto* g : dictGrids) g->SetQuery(nullptr);
  qDeleteAll(dictQueries);
}

void TForm_sjwh_jbxx_wx::FormShow() {
  // setCurrentIndex() signals just on a real change. From another tab it leads to ShowPage(0) by
  // itself; on tab 0 the call has to be made directly, so the list is read once either way.
  if (PageControl1->currentIndex() != 0)
    PageControl1->setCurrentIndex(0);
  else
    ShowPage(0);
}

// Turns the window into an item picker; SelectItem() refuses to work before this was called.
void TForm_sjwh_jbxx_wx::EnterPickMode() {
  PickMode = "1";
  Btn_wxxm_sel->show();
  // Hides tabs 1 to 8, that is staff and dictionary pages 0 to 6. Items and the pages from 车身颜色 on
  // stay visible.
  for (int tab = 1; tab < kFirstVehicleDictTab; ++tab) PageControl1->setTabVisible(tab, false);
}

// Reads the tab's list afresh. Items and staff come unfiltered, whatever stands in the criteria
// boxes.
void TForm_sjwh_jbxx_wx::ShowPage(int tab) {
  if (tab == 0) {
    Query_wxxm.SetSQL(RepairItemSearch({}).sql).Open();
    xmmc->setFocus();
  } else if (tab == 1) {
    Query_ryzl.SetSQL(RepairStaffSearch({}, {}).sql).Open();
    ryxm->setFocus();
  } else if (tab >= 2) {
    // Dictionary pages start at tab 2, so tab 2 is page 0.
    ReadDict(tab - 2);
  }
}

void TForm_sjwh_jbxx_wx::SearchItems() {
  const SearchSql s = RepairItemSearch({xmbm->text(), xmmc->text(), cx->text()});
  Query_wxxm.SetSQL(s.sql).Bind(s.params).Open();
  // Focus goes to the grid so that Enter acts on the result at once.
  GridEh_wxxm->setFocus();
}

void TForm_sjwh_jbxx_wx::SearchStaff() {
  const SearchSql s = RepairStaffSearch(rybm->text(), ryxm->text());
  Query_ryzl.SetSQL(s.sql).Bind(s.params).Open();
  GridEh_ryzl->setFocus();
}

void TForm_sjwh_jbxx_wx::wxxm_fresh() { jczl::ReopenKeepingRow(Query_wxxm, GridEh_wxxm); }
void TForm_sjwh_jbxx_wx::ryzl_fresh() { jczl::ReopenKeepingRow(Query_ryzl, GridEh_ryzl); }

namespace {
// Moves the list to the grid's current row; false when it is closed or empty.
bool AtCurrentRow(vcl::Query& q, vcl::DataGrid* grid) {
  // Has to come before the clamp: with no records the upper bound would be -1, below the lower
  // bound, which std::clamp does not allow.
  if (!q.Active() || q.IsEmpty()) return false;
  // The grid's row is brought into range: with 5 records, -1 becomes 0 and 7 becomes 4.
  q.MoveTo(std::clamp(grid->CurrentSourceRow(), 0, q.RecordCount() - 1));
  return true;
}
}  // namespace

// Opens the item dialog empty, or filled from the current row for an edit; an edit without a row
// does nothing.
void TForm_sjwh_jbxx_wx::OpenItemDialog(bool edit) {
  if (edit && !AtCurrentRow(Query_wxxm, GridEh_wxxm)) return;
  // The first argument is the list to refresh after a save, the second the parent widget. Living
  // on the stack, the dialog is gone before its parent.
  TForm_sjwh_jbxx_wx_wxxm f(this, this);
  if (edit) f.Load(Query_wxxm);
  RunBaseDataDialog(f);
}

void TForm_sjwh_jbxx_wx::OpenStaffDialog(bool edit) {
  if (edit && !AtCurrentRow(Query_ryzl, GridEh_ryzl)) return;
  TForm_sjwh_jbxx_wx_ryzl f(this, this);
  if (edit) f.Load(Query_ryzl);
  RunBaseDataDialog(f);
}

namespace {
// "删除" of a list: asks, then deletes the current row of `table` by id; true when deleted.
bool DeleteCurrent(QWidget* owner, vcl::Query& q, vcl::DataGrid* grid, const QString& table) {
  if (!AtCurrentRow(q, grid)) return false;
  // Any answer but Yes, closing the box included, keeps the row.
  if (vcl::MsgBox("您确定要删除该记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, owner) !=
      vcl::MsgResult::Yes)
    return false;
  // `table` goes into the SQL as text because a table name cannot be bound; both callers pass a
  // literal. The id is bound.
  Data().Conn.Exec("delete from " + table + " where id = :id", {{"id", q.FieldByName("id").AsString().toLongLong()}});
  return true;
}
}  // namespace

void TForm_sjwh_jbxx_wx::DeleteItem() {
  // Reading through ShowPage shows the full list after a deletion, not the last search.
  if (DeleteCurrent(this, Query_wxxm, GridEh_wxxm, "RepairItem")) ShowPage(0);
}

void TForm_sjwh_jbxx_wx::DeleteStaff() {
  if (DeleteCurrent(this, Query_ryzl, GridEh_ryzl, "RepairMember")) ShowPage(1);
}

// Hands the picked row to ItemPicked and closes the window as accepted. Outside picker mode, or
// without a row, it does nothing and returns false.
bool TForm_sjwh_jbxx_wx::SelectItem() {
  if (PickMode != "1" || !AtCurrentRow(Query_wxxm, GridEh_wxxm)) return false;
  // The receiver gets the open query standing on the picked row, so it is called before the window
  // closes.
  if (ItemPicked) ItemPicked(Query_wxxm);
  accept();
  return true;
}

// Sees keys before the focused widget does: Enter works on the list's row, Page Up and Page Down
// switch between criteria and grid, and some grid keys are held back.
bool TForm_sjwh_jbxx_wx::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const int tab = PageControl1->currentIndex();
  if (receiver == GridEh_wxxm && enter) {
    PickMode == "1" ? (void)SelectItem() : OpenItemDialog(true);
    return true;
  }
  if (receiver == GridEh_ryzl && enter) {
    OpenStaffDialog(true);
    return true;
  }
  // Swallowed in every data grid of the window, so that rows are deleted through the buttons,
  // which ask first.
  if (forms::IsCtrlDelete(event) &&
      (qobject_cast<vcl::DataGrid*>(receiver)))
    return true;
  // The dictionary grids start no row of their own: new rows come from "新增" only.
  if (dictGrids.contains(qobject_cast<vcl::DataGrid*>(receiver)) && key == Qt::Key_Insert) return true;
  // Down is held back on the last row: row 2 of 3, for example. An empty grid is covered too,
  // since its current row -1 equals 0 - 1.
  if (auto* g = qobject_cast<vcl::DataGrid*>(receiver); g && dictGrids.contains(g) && key == Qt::Key_Down &&
                                                        g->currentIndex().row() >= g->model()->rowCount() - 1)
    return true;
  // Applies to items and staff; the dictionary tabs have no criteria boxes and leave the key to
  // the base form.
  if (key == Qt::Key_PageUp && (tab == 0 || tab == 1)) {
    (tab == 0 ? xmbm : rybm)->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown && (tab == 0 || tab == 1)) {
    (tab == 0 ? GridEh_wxxm : GridEh_ryzl)->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

void TForm_sjwh_jbxx_wx::ReadDict(int page) {
  // Must run before the query opens, or the rows about to be removed would still be listed.
  DropUnsavedRows(page);
  dictQueries[page]->SetSQL("select * from DataDictionaryRepair where lb = :lb order by id")
      .Bind("lb", RepairDictPages()[page].category)
      .Open();
}

// A row that "新增" wrote for the user to fill is the table's only when "保存" kept it;
// re-reading the tab or closing the form takes it out again.
void TForm_sjwh_jbxx_wx::DropUnsavedRows(int page) {
  // as_const keeps the range loop from detaching the shared Qt container.
  for (qlonglong id : std::as_const(unsaved_[page]))
    Data().Conn.Exec("delete from DataDictionaryRepair where id = :id", {{"id", id}});
  // Forgets the ids so that a later re-read does not delete them again.
  unsaved_[page].clear();
}

// Writes a row holding just the category, reads the page again and puts the focus on that row.
// Edits not yet saved are carried over by id, because row numbers may change with the re-read.
void TForm_sjwh_jbxx_wx::DictAdd(int page) {
  // Edits typed so far are kept in the grid: the new row joins the list below them.
  auto* model = qobject_cast<vcl::QueryModel*>(dictGrids[page]->model());
  QVector<vcl::RowChange> pending;
  QVector<qlonglong> pendingIds;
  if (model) {
    pending = model->Changes();
    // Ids are collected in the order of `pending` and before the query closes, while the source
    // rows still apply.
    for (const vcl::RowChange& ch : pending)
      pendingIds << dictQueries[page]->Value(ch.sourceRow, dictQueries[page]->FieldIndex("id")).toLongLong();
  }
  vcl::Connection& c = Data().Conn;
  c.Exec("insert into DataDictionaryRepair (lb) values (:lb)", {{"lb", RepairDictPages()[page].category}});
  // Fetches the new row's id as the highest one in its category.
  const qlonglong id =
      c.Scalar(c.dialect().Limit("select id from DataDictionaryRepair where lb = :lb order by id desc", 1),
               {{"lb", RepairDictPages()[page].category}})
          .toLongLong();
  unsaved_[page].insert(id);
  // Reopened directly and not through ReadDict(), which would delete the row just added along with
  // earlier unsaved ones. The category bound by ReadDict() is used again.
  dictQueries[page]->Close();
  dictQueries[page]->Open();
  vcl::Query* q = dictQueries[page];
  if (model) {
    model->Reload();
    // Finds each edited row by its id and enters its values again through the model, so that they
    // count as changes for the next save. If id 12 was at row 3 and now is at row 2, the edit
    // still reaches it; a row that has gone loses its edit.
    for (int k = 0; k < pending.size(); ++k)
      for (int row = 0; row < q->RecordCount(); ++row)
        if (q->Value(row, q->FieldIndex("id")).toLongLong() == pendingIds[k])
          for (const auto& [field, value] : pending[k].values)
            model->setData(model->index(model->ViewRow(row), dictGrids[page]->FindColumn(field)), value, Qt::EditRole);
  }
  // The page is ordered by id, so the newest row is the last one.
  dictGrids[page]->SetCurrentSourceRow(q->RecordCount() - 1);
  dictGrids[page]->setFocus();
}

// Writes the grid's changes, keeps the rows added since the last read and reads the page again.
void TForm_sjwh_jbxx_wx::DictSave(int page) {
  auto* model = qobject_cast<vcl::QueryModel*>(dictGrids[page]->model());
  vcl::Query* q = dictQueries[page];
  const RepairDictPage& p = RepairDictPages()[page];
  // A ratio is a number: one that is not refuses the whole save, writing nothing.
  if (model && p.column == "sl")
    for (const vcl::RowChange& ch : model->Changes())
      for (const auto& [field, value] : ch.values)
        if (field == "sl" && !BoxNumber(value.toString())) {
          vcl::ShowInfo("【" + p.title + "】必须是数字！", this);
          return;
        }
  SaveRepairDictEdits(Data().Conn, model ? GridEdits(*model, *q) : QVector<RepairDictEdit>{});
  // Marks the edits as stored, so that they are not offered again as pending.
  if (model) model->AcceptChanges();
  // Must come before ReadDict(), which would otherwise delete the new rows that were just saved.
  unsaved_[page].clear();
  const QString& category = p.category;
  // The running program keeps both ratios in its parameters, so they are renewed here. RepairRatio
  // takes the first row: with 6 above 13, 6 is used.
  if (category == "管理费比例") MutableParams().cs_glfbl = RepairRatio(Data().Conn, category);
  if (category == "税金比例") MutableParams().cs_sjbl = RepairRatio(Data().Conn, category);
  ReadDict(page);
}

// Asks, then deletes the current row at once, without waiting for a save.
void TForm_sjwh_jbxx_wx::DictDelete(int page) {
  vcl::Query* q = dictQueries[page];
  if (!AtCurrentRow(*q, dictGrids[page])) return;
  if (vcl::MsgBox("您确定要删除该记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) !=
      vcl::MsgResult::Yes)
    return;
  const qlonglong id = q->FieldByName("id").AsString().toLongLong();
  Data().Conn.Exec("delete from DataDictionaryRepair where id = :id", {{"id", id}});
  // The row is gone already; leaving its id here would have ReadDict() delete it a second time.
  unsaved_[page].remove(id);
  ReadDict(page);
}

// QDialog sends both accept() and reject() through done(), so unsaved rows of every page are
// removed however the dialog ends.
void TForm_sjwh_jbxx_wx::done(int r) {
  for (int page = 0; page < unsaved_.size(); ++page) DropUnsavedRows(page);
  vcl::Form::done(r);
}

// ---------------------------------------------------------------- item import

void OpenRepairItemImport(QWidget* owner, std::function<void()> after) {
  jczl::SheetImportPlan s;
  s.formName = "Form_wx_wxxm_excel";
  s.caption = "Excel导入维修项目";
  s.target = "RepairItem";
  for (const auto& c : RepairItemImportColumns()) s.columns.push_back(c);
  s.confirm = "是否确认要将Excel数据导入维修项目？";
  s.requiredMessage = "维修项目名称一项不能为空！";
  s.run = [](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    // The time is taken once per run, so all rows of a batch carry the same car_time.
    const RepairItemImportResult r = ImportRepairItems(
        c, m, batch, Login().CurUserName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), progress);
    // Existing and empty rows are reported as one figure: 6 added, 2 existing, 1 empty and 1
    // failed give 6, 3 and 1.
    return jczl::SheetImportPlan::Outcome{r.added, r.existing + r.empty, r.failed};
  };
  s.after = std::move(after);
  jczl::TForm_sheet_import f(std::move(s), owner);
  jczl::RunImportForm(f);
}

void OpenRepairItemBatchDelete(QWidget* owner, std::function<void()> after) {
  // A missing callback is replaced by one that does nothing, so the form gets something it can
  // call.
  jczl::TForm_batch_delete f([](const QString& b) { return DeleteRepairItemBatch(Data().Conn, b); },
                             after ? std::move(after) : [] {}, owner);
  jczl::RunBatchDeleteForm(f);
}

// Makes the window, the import and the batch delete available by name.
void RegisterBaseDataForms() {
  RegisterForm("TForm_sjwh_jbxx_wx", [](const OpenRequest& r) {
    TForm_sjwh_jbxx_wx f(r.owner);
    // Reads the first tab before the modal loop starts.
    f.FormShow();
    f.ShowModal();
  });
  // Opened by name there is no item list to refresh, so no callback is passed.
  RegisterForm("TForm_wx_wxxm_excel", [](const OpenRequest& r) { OpenRepairItemImport(r.owner); });
  RegisterForm("TForm_wx_wxxm_phsc", [](const OpenRequest& r) { OpenRepairItemBatchDelete(r.owner); });
}

}  // namespace dealer::repair
