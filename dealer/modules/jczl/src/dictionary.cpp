// "数据字典": the DataDictionary pick lists, their entry dialogs, import and batch delete.
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/dictionary.h"
#include "dealer/jczl/forms.h"
#include "dealer/forms/kit.h"
#include "dealer/rights.h"
#include "vcl/dialect.h"

namespace dealer::jczl {

namespace {

// Maintains the DataDictionary pick lists, one tab for each category in DictPages. A page's index
// is also its index in queries, grids and the three button lists, so these must grow together.
// ShowPage applies the user's rights and loads a category. Pages marked as dialog pages, car
// models and salesmen, are edited through TForm_dict_entry, which refreshes the dictionary after a
// save; the others are typed into the grid and written by SaveChanges. On closing, done() refills
// the combo boxes of the form that opened the dictionary.
std::function<void(TForm_dict_entry&)> g_entryRunner;

vcl::GridColumn Col(const char* field, const char* title, int width = 160, bool visible = true,
                    vcl::FooterKind footer = vcl::FooterKind::None) {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = title;
  c.width = width;
  c.visible = visible;
  c.footerKind = footer;
  return c;
}

// Positions in DictPages: "cx" comes first (0), "jsfs" eighth (7) and "yyy" fifteenth (14). A page
// inserted or moved ahead of one of these shifts it, and the constant must follow.
constexpr int kCarModels = 0;
constexpr int kSettlement = 7;
constexpr int kSalesmen = 14;

}  // namespace

// A runner set here gets each entry dialog in place of exec(); an empty function brings exec()
// back.
void SetEntryRunner(std::function<void(TForm_dict_entry&)> runner) { g_entryRunner = std::move(runner); }

// Built once, on the first call, and shared by reference afterwards. The first text goes into
// widget names, the second is the tab caption and the third is the lb value that selects the rows;
// the last two can differ, as with "收入类别" and "其他收入类别". The closing flag sends editing through the
// dialog.
const QVector<DictPage>& DictPages() {
  static const QVector<DictPage> pages = [] {
    QVector<DictPage> p;
    auto plain = [&](const char* word, const char* caption, const char* lb) {
      p.push_back({word, caption, lb, {Col("mc", "名称"), Col("lb", "lb", 60, false)}, false});
    };
    p.push_back({"cx", "车型", "车型",
                 {Col("mc", "名称", 200, true, vcl::FooterKind::Count), Col("mc_jm", "名称简码", 120),
                  Col("drph", "导入批号", 120)},
                 true});
    plain("tycx", "通用车型", "通用车型");
    plain("cd", "产地", "产地");
    plain("dw", "单位", "单位");
    plain("pjfl", "配件分类", "配件分类");
    plain("hw", "货位", "货位");
    plain("ck", "仓库", "仓库");
    p.push_back({"jsfs", "结算方式", "结算方式",
                 {Col("mc", "名称                     (标识说明: 1-当时付款  0-当时不付款)", 320),
                  Col("lb", "lb", 60, false), Col("sl", "标识", 60), Col("bh", "统计序号", 80)},
                 false});
    p.push_back({"fpzl", "发票种类", "发票种类", {Col("mc", "名称"), Col("lb", "lb", 60, false), Col("sl", "税率(%)", 80)},
                 false});
    plain("fhfs", "发货方式", "发货方式");
    plain("dbfs", "打包方式", "打包方式");
    plain("qtsr", "收入类别", "其他收入类别");
    plain("qtzc", "支出类别", "其他支出类别");
    p.push_back({"wlgs", "物流公司", "物流公司",
                 {Col("mc", "名称", 160, true, vcl::FooterKind::Count), Col("lb", "lb", 60, false),
                  Col("mc2", "联系电话", 120), Col("bz", "备注", 160)},
                 false});
    p.push_back({"yyy", "业务员", "业务员",
                 {Col("mc", "名称", 160, true, vcl::FooterKind::Count), Col("sl", "销售提成比例%", 110),
                  Col("sl2", "维修提成比例%", 110), Col("bz", "备注", 160)},
                 true});
    return p;
  }();
  return pages;
}

// ---------------------------------------------------------------- entry dialogs

TForm_dict_entry::TForm_dict_entry(bool salesman, TForm_sjwh_jbxx* dictionary, QWidget* parent)
    : vcl::Form(parent), salesman_(salesman), dictionary_(dictionary) {
  // Only the boxes of the chosen kind are created: bz, sl and sl2 for a salesman, mc_jm for a car
  // model. Code that uses them has to ask which kind it is first.
  setObjectName(salesman ? "Form_sjwh_jbxx_yyy_add" : "Form_sjwh_jbxx_cx_add");
  setWindowTitle(salesman ? "业务员[新增]" : "车型[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid fields(grid, this);
  auto edit = [&](const char* name, const char* label) { return AddLabelledEdit(this, fields, name, label); };
  if (salesman) {
    mc = edit("mc", "业务员:");
    bz = edit("bz", "备注:");
    sl = edit("sl", "销售业务提成%:");
    sl2 = edit("sl2", "维修业务提成%:");
    sl->setText("0.00");
    sl2->setText("0.00");
  } else {
    mc = edit("mc", "车型名称:");
    mc_jm = edit("mc_jm", "车型简码:");
    // textEdited fires for typing only, not for setText, so loading a stored model in OpenEntry
    // does not overwrite its saved short code. Typing in the name replaces a code entered by hand.
    connect(mc, &QLineEdit::textEdited, this, [this](const QString& t) { mc_jm->setText(GetPinyinInitials(t)); });
  }
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  Btn_bc = AddBarButton(row, "Btn_bc", "保存[F1]", QKeySequence(Qt::Key_F1));
  Btn_bcfh = AddBarButton(row, "Btn_bcfh", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  Btn_tc = AddBarButton(row, "Btn_tc", "关闭[Esc]");
  connect(Btn_bc, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_bcfh, &QPushButton::clicked, this, &TForm_dict_entry::SaveAndReturn);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  mc->setFocus();
}

// Returns true only when the row was written. An edit then closes the dialog, while a new entry
// leaves it open and cleared for the next one.
bool TForm_dict_entry::Save() {
  const QString what = salesman_ ? "业务员" : "车型名称";
  if (mc->text().isEmpty()) {
    vcl::ShowInfo("【" + what + "】不能为空！", this);
    mc->setFocus();
    return false;
  }
  // The second rate is not checked until the first one passes, so one box is dealt with at a time.
  if (salesman_ && (!CheckTypedAmount(sl, "销售业务提成%", this) || !CheckTypedAmount(sl2, "维修业务提成%", this)))
    return false;
  vcl::Connection& c = Data().Conn;
  const QString lb = salesman_ ? "业务员" : "车型";
  // Names are unique within a category only; the same name may stand under another lb. When
  // editing, the row's own id is excluded, or saving a salesman with just a new rate would be
  // refused as a duplicate of itself.
  vcl::Params dup{{"lb", lb}, {"mc", mc->text()}};
  QString sql = "select id from DataDictionary where lb = :lb and mc = :mc";
  if (!EditId.isEmpty()) {
    sql += " and id <> :id";
    dup.Set("id", EditId.toLongLong());
  }
  if (c.Scalar(c.dialect().Limit(sql, 1), dup).isValid()) {
    vcl::ShowInfo(salesman_ ? " 该业务员已存在，请重新输入！" : " 该车型已存在，请重新输入！", this);
    return false;
  }
  try {
    if (salesman_) {
      // For a new entry the empty EditId converts to 0, which the insert does not name. Only the
      // update uses :id.
      const vcl::Params p{{"mc", mc->text()},
                          {"bz", bz->text()},
                          {"sl", Decimal::ParseOr0(sl->text()).ToString(2)},
                          {"sl2", Decimal::ParseOr0(sl2->text()).ToString(2)},
                          {"lb", lb},
                          {"id", EditId.toLongLong()}};
      if (EditId.isEmpty())
        c.Exec("insert into DataDictionary (lb, mc, bz, sl, sl2) values (:lb, :mc, :bz, :sl, :sl2)", p);
      else
        c.Exec("update DataDictionary set mc = :mc, bz = :bz, sl = :sl, sl2 = :sl2 where id = :id", p);
    } else {
      const vcl::Params p{{"mc", mc->text()}, {"jm", mc_jm->text()}, {"lb", lb}, {"id", EditId.toLongLong()}};
      if (EditId.isEmpty())
        c.Exec("insert into DataDictionary (lb, mc, mc_jm) values (:lb, :mc, :jm)", p);
      else
        c.Exec("update DataDictionary set mc = :mc, mc_jm = :jm where id = :id", p);
    }
  } catch (const vcl::DbError& e) {
    // Reported rather than swallowed: the entry did not reach the list.
    vcl::MsgBox("保存失败：" + e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return false;
  }
  // After an edit the list is reopened as it stands, through Fresh, so the current search stays in
  // force.
  if (!EditId.isEmpty()) {
    if (dictionary_) salesman_ ? dictionary_->yyy_fresh() : dictionary_->cx_fresh();
    accept();
    return true;
  }
  // After an addition the search runs again with the dictionary's own search box. Its order is id
  // descending, so the new row comes first if it matches that text.
  if (dictionary_) salesman_ ? dictionary_->SearchSalesmen() : dictionary_->SearchCarModels();
  ClearFormInputs(this);
  // The rates go back to their starting value after the clearing. The test on sl keeps this away
  // from the car model dialog, which has no such boxes.
  if (sl) sl->setText("0.00"), sl2->setText("0.00");
  mc->setFocus();
  return true;
}

void TForm_dict_entry::SaveAndReturn() {
  Save();
  if (dictionary_) dictionary_->grids[salesman_ ? kSalesmen : kCarModels]->setFocus();
  accept();
}

// ---------------------------------------------------------------- the dictionary

TForm_sjwh_jbxx::TForm_sjwh_jbxx(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_sjwh_jbxx");
  setWindowTitle("数据字典");
  auto* lay = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);
  const auto& pages = DictPages();
  for (int i = 0; i < pages.size(); ++i) {
    const DictPage& p = pages[i];
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    v->addLayout(top);
    // The queries get no Qt parent, so the destructor deletes them; the grids belong to their
    // pages.
    auto* q = new vcl::Query(Data().Conn);
    queries << q;
    auto* g = vcl::NewDataGrid(this, "GridEh_" + p.word, q, p.columns);
    g->setParent(page);
    g->SetEditable(!p.dialog);
    grids << g;
    if (i == kCarModels) {
      cxmc = new QLineEdit(page);
      cxmc->setObjectName("cxmc");
      top->addWidget(cxmc);
      Btn_cxcx = vcl::NewButton(this, "Btn_cxcx", "查询", top);
      Btn_zjm = vcl::NewButton(this, "Btn_zjm", "转简码", top);
      Btn_cx_dr = vcl::NewButton(this, "Btn_cx_dr", "导入", top);
      Btn_wxxm_dc = vcl::NewButton(this, "Btn_wxxm_dc", "导出", top);
      Btn_drsc = vcl::NewButton(this, "Btn_drsc", "导入删除[Ins]", top);
      AddShortcut(QKeySequence(Qt::Key_Insert), Btn_drsc);
    } else if (i == kSalesmen) {
      yyy_mc = new QLineEdit(page);
      yyy_mc->setObjectName("yyy_mc");
      top->addWidget(yyy_mc);
      Btn_yyycx = vcl::NewButton(this, "Btn_yyycx", "查询", top);
      Btn_yyy_dc = vcl::NewButton(this, "Btn_yyy_dc", "导出", top);
    }
    top->addStretch();
    v->addWidget(g, 1);
    auto* bar = new QHBoxLayout;
    v->addLayout(bar);
    addButtons << vcl::NewButton(this, "Btn_" + p.word + "_add", "新增[F1]", bar);
    saveButtons << vcl::NewButton(this, "Btn_" + p.word + "_save", p.dialog ? "修改[F2]" : "保存[F2]", bar);
    delButtons << vcl::NewButton(this, "Btn_" + p.word + "_del", "删除[F3]", bar);
    bar->addStretch();
    // The index is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    connect(addButtons.last(), &QPushButton::clicked, this, [this, i] { Add(i); });
    connect(saveButtons.last(), &QPushButton::clicked, this, [this, i] { SaveChanges(i); });
    connect(delButtons.last(), &QPushButton::clicked, this, [this, i] { Delete(i); });
    PageControl1->addTab(page, p.caption);
  }
  // F1 to F3 act on the page shown.
  auto* f1 = vcl::NewButton(this, "F11", "");
  // One hidden button per key serves all tabs. Giving every page's button its own F1 would
  // register the same key many times in one window, which Qt treats as ambiguous.
  auto* f2 = vcl::NewButton(this, "F21", "");
  auto* f3 = vcl::NewButton(this, "F31", "");
  for (auto* b : {f1, f2, f3}) b->hide();
  AddShortcut(QKeySequence(Qt::Key_F1), f1);
  AddShortcut(QKeySequence(Qt::Key_F2), f2);
  AddShortcut(QKeySequence(Qt::Key_F3), f3);
  // The key goes through the page's own button, so the state that ShowPage gave it from the user's
  // rights counts for the keyboard too.
  connect(f1, &QPushButton::clicked, this, [this] { vcl::ClickIfEnabled(addButtons[PageControl1->currentIndex()]); });
  connect(f2, &QPushButton::clicked, this, [this] { vcl::ClickIfEnabled(saveButtons[PageControl1->currentIndex()]); });
  connect(f3, &QPushButton::clicked, this, [this] { vcl::ClickIfEnabled(delButtons[PageControl1->currentIndex()]); });
  // Connected after the tabs are in place: adding the first tab to an empty QTabWidget emits
  // currentChanged, which would load a page before FormShow asks for it.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_sjwh_jbxx::ShowPage);
  connect(Btn_cxcx, &QPushButton::clicked, this, &TForm_sjwh_jbxx::SearchCarModels);
  connect(Btn_yyycx, &QPushButton::clicked, this, &TForm_sjwh_jbxx::SearchSalesmen);
  connect(Btn_zjm, &QPushButton::clicked, this, &TForm_sjwh_jbxx::ConvertInitials);
  // The callback lets the import refresh the car model list behind it. The window title is put
  // back once the import form has finished.
  connect(Btn_cx_dr, &QPushButton::clicked, this, [this] {
    TForm_sheet_import f(CarModelImport([this] { cx_fresh(); }), this);
    RunImportForm(f);
    setWindowTitle("数据字典");
  });
  connect(Btn_drsc, &QPushButton::clicked, this, [this] {
    TForm_batch_delete f([](const QString& b) { return DeleteNameBatch(Data().Conn, NameList::CarModels, b); },
                         [this] { cx_fresh(); }, this);
    RunBatchDeleteForm(f);
  });
  auto exportPage = [this](int i) { ExportList(this, *queries[i], *grids[i]); };
  connect(Btn_wxxm_dc, &QPushButton::clicked, this, [exportPage] { exportPage(kCarModels); });
  connect(Btn_yyy_dc, &QPushButton::clicked, this, [exportPage] { exportPage(kSalesmen); });
  resize(820, 560);
}

// The grids outlive this body, since the base class destroys them as child widgets. They must drop
// their queries before those are deleted.
TForm_sjwh_jbxx::~TForm_sjwh_jbxx() {
  for (auto* g : grids) g->SetQuery(nullptr);
  qDeleteAll(queries);
}

// Setting the index that is already current emits no currentChanged, so page 0 is then loaded
// directly. Either way it is loaded once.
void TForm_sjwh_jbxx::FormShow() {
  if (PageControl1->currentIndex() != 0)
    PageControl1->setCurrentIndex(0);
  else
    ShowPage(0);
}

// Reloads the whole category, dropping any search filter on the page. QTabWidget reports -1 when
// there is no current tab, and that must not reach the lists.
void TForm_sjwh_jbxx::ShowPage(int i) {
  if (i < 0) return;
  SetBitBtnRight(addButtons[i], nullptr, "qx4");
  SetBitBtnRight(saveButtons[i], nullptr, "qx5");
  SetBitBtnRight(delButtons[i], nullptr, "qx6");
  if (i == kCarModels) SetBitBtnRight(Btn_drsc, nullptr, "qx2527");
  const DictPage& p = DictPages()[i];
  // Cells typed into are written by 保存 and by 新增 (edits first): only with the right to save.
  grids[i]->SetEditable(!p.dialog && UserHolds("qx5"));
  // Dialog pages show the newest row first. Pages typed into run by ascending id, and Add relies
  // on that to find its new row at the end.
  queries[i]->SetSQL(QStringLiteral("select * from DataDictionary where lb = :lb order by id %1")
                         .arg(p.dialog ? "desc" : "asc"))
      .Bind("lb", p.category)
      .Open();
}

void TForm_sjwh_jbxx::Add(int i) {
  if (DictPages()[i].dialog) {
    OpenEntry(i == kSalesmen, false);
    return;
  }
  // The grid itself never appends rows (its Down and Insert keys make no row without a
  // category); while it has the focus F1 adds nothing either.
  if (focusWidget() == grids[i]) return;
  // Edits typed so far are written first, then the new row with its category (and "1"
  // for a settlement method, paid on the spot) joins the list for its name to be typed.
  SaveChanges(i);
  // The row is in the table at once, still without a name; the name typed afterwards is written by
  // a later SaveChanges.
  Data().Conn.Exec("insert into DataDictionary (lb, sl) values (:lb, :sl)",
                   {{"lb", DictPages()[i].category}, {"sl", i == kSettlement ? "1" : ""}});
  ShowPage(i);
  // Rows count from 0, so with 5 records the new one is row 4.
  grids[i]->SetCurrentSourceRow(queries[i]->RecordCount() - 1);
  grids[i]->setFocus();
}

// On a dialog page this opens the current row for editing and does nothing on an empty list. On
// the other pages it writes the cells changed in the grid, and returns without touching the table
// if there are none.
void TForm_sjwh_jbxx::SaveChanges(int i) {
  if (DictPages()[i].dialog) {
    if (!queries[i]->Active() || queries[i]->IsEmpty()) return;
    OpenEntry(i == kSalesmen, true);
    return;
  }
  auto* model = qobject_cast<vcl::QueryModel*>(grids[i]->model());
  if (!model || !model->HasChanges()) return;
  // The changes are accepted only after the write. If the write throws, AcceptChanges is not
  // reached and the edits remain pending in the model.
  SaveDictionaryEdits(Data().Conn, GridEdits(*model, *queries[i]));
  model->AcceptChanges();
  ShowPage(i);
}

void TForm_sjwh_jbxx::Delete(int i) {
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // The row is checked against the open query, because the grid may have no current row. The page
  // is reloaded in either case, with the whole category and not the last search.
  const int row = grids[i]->CurrentSourceRow();
  if (queries[i]->Active() && row >= 0 && row < queries[i]->RecordCount())
    Data().Conn.Exec("delete from DataDictionary where id = :id",
                     {{"id", queries[i]->Value(row, queries[i]->FieldIndex("id")).toLongLong()}});
  ShowPage(i);
}

// Looks for the text anywhere in the name or the short code. The parentheses matter: without them
// the "or" would let in rows of other categories whose short code matches.
void TForm_sjwh_jbxx::SearchCarModels() {
  QString sql = "select * from DataDictionary where lb = :lb";
  if (!cxmc->text().isEmpty()) sql += " and (mc like :x or mc_jm like :x)";
  queries[kCarModels]->SetSQL(sql + " order by id desc").Bind("lb", "车型");
  // :x is in the SQL only when there is text, so this test must stay the same as the one that adds
  // the condition.
  if (!cxmc->text().isEmpty()) queries[kCarModels]->Bind("x", "%" + cxmc->text() + "%");
  queries[kCarModels]->Open();
  grids[kCarModels]->setFocus();
}

// Works as SearchCarModels does, but matches the name alone, since a salesman is saved without a
// short code.
void TForm_sjwh_jbxx::SearchSalesmen() {
  QString sql = "select * from DataDictionary where lb = :lb";
  if (!yyy_mc->text().isEmpty()) sql += " and mc like :x";
  queries[kSalesmen]->SetSQL(sql + " order by id desc").Bind("lb", "业务员");
  if (!yyy_mc->text().isEmpty()) queries[kSalesmen]->Bind("x", "%" + yyy_mc->text() + "%");
  queries[kSalesmen]->Open();
  grids[kSalesmen]->setFocus();
}

// Works on the rows the query holds now, so a search made beforehand narrows what is converted.
// The list is reopened afterwards to show the new codes.
void TForm_sjwh_jbxx::ConvertInitials() {
  vcl::Query* q = queries[kCarModels];
  if (!q->Active() || q->IsEmpty()) return;
  if (!vcl::AskYesNo("您确定要将查询出的车型全部转简码吗？", this)) return;
  ConvertListInitials(this, *q, "DataDictionary", "mc", "mc_jm", "");
  cx_fresh();
  setWindowTitle("数据字典");
  vcl::ShowInfo("车型简码转换成功！", this);
}

// Reopens the query with its present SQL, unlike ShowPage, which goes back to the whole category.
void TForm_sjwh_jbxx::Fresh(int i) { ReopenKeepingRow(*queries[i], grids[i]); }

void TForm_sjwh_jbxx::cx_fresh() { Fresh(kCarModels); }
void TForm_sjwh_jbxx::yyy_fresh() { Fresh(kSalesmen); }

// Used for adding and for editing. What tells them apart in Save is EditId: left empty it inserts,
// filled from the row it updates.
void TForm_sjwh_jbxx::OpenEntry(bool salesman, bool edit) {
  const int i = salesman ? kSalesmen : kCarModels;
  TForm_dict_entry f(salesman, this, this);
  if (edit) {
    vcl::Query* q = queries[i];
    // With no current row (-1) the first row is taken. That needs a list that is not empty, which
    // SaveChanges checks before calling.
    const int row = std::max(0, grids[i]->CurrentSourceRow());
    auto v = [&](const char* c) { return q->Value(row, q->FieldIndex(c)).toString(); };
    f.setWindowTitle(salesman ? "业务员[修改]" : "车型[修改]");
    f.EditId = v("id");
    f.mc->setText(v("mc"));
    if (salesman) {
      f.bz->setText(v("bz"));
      f.sl->setText(Decimal::ParseOr0(v("sl")).ToString(2));
      f.sl2->setText(Decimal::ParseOr0(v("sl2")).ToString(2));
    } else {
      f.mc_jm->setText(v("mc_jm"));
    }
  }
  if (g_entryRunner)
    g_entryRunner(f);
  else
    f.exec();
}

// QDialog passes both accept and reject through done(), so the refill happens however the
// dictionary is closed. It comes before the base call, and only for an opener whose tag is in the
// table.
void TForm_sjwh_jbxx::done(int r) {
  // The opener's pick lists take up what was added here.
  struct Refill {
    const char* caller;
    const char* form;
    // Each pair is the object name of a combo box on the opener and the category that fills it. A
    // box that is not found there is skipped.
    QVector<std::pair<const char*, const char*>> boxes;
  };
  static const Refill kRefills[] = {
      {"Form_rk_rkd",
       "Form_rk_rkd",
       {{"pjfl", "配件分类"}, {"tycx", "通用车型"}, {"cd", "产地"}, {"dw", "单位"}, {"hw", "货位"},
        {"ck", "仓库"}, {"fhfs", "发货方式"}, {"dbfs", "打包方式"}}},
      {"Form_xs_xsd", "Form_xs_xsd", {{"cx", "车型"}, {"ck", "仓库"}, {"fhfs", "发货方式"}, {"dbfs", "打包方式"}}},
  };
  for (const Refill& f : kRefills) {
    if (CallerTag != QLatin1String(f.caller)) continue;
    if (QWidget* form = forms::FindForm(f.form))
      for (const auto& [box, category] : f.boxes)
        if (auto* combo = form->findChild<QComboBox*>(box)) FillDictComboByName(combo, category, "0");
  }
  vcl::Form::done(r);
}

void RegisterDictionary() {
  RegisterForm("TForm_sjwh_jbxx", [](const OpenRequest& r) {
    TForm_sjwh_jbxx f(r.owner);
    // The tag has to be set before ShowModal, because done() compares it while the dialog is
    // closing.
    f.CallerTag = r.callerTag;
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
