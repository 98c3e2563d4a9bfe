// "配件属性、档案": the part-file list and the editor of one part.
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/rights.h"

namespace dealer::jczl {

namespace {

// Searches and maintains the part records in Attributes, and edits one part at a time in a second
// form. The list passes the editor the row's id and its old code, name, model and origin; FormShow
// must prepare the editor before Load fills it. Save gathers the inputs into a PartRecord and
// stores it, then either hands the values back to the stock-in form named in CallerTag or calls
// after, which refreshes the list. Refreshing repeats the last search and keeps the row position
// where it can.
std::function<void(TForm_sjwh_pjsx_add_edit&)> g_editorRunner;

// This order is repeated by the labels in the constructor and by the price arrays in Load, Record
// and PurchasePriceChanged, which are matched by index. A price added or moved here must move in
// all of them.
const QStringList kPrices = {"jhdj", "ycdj", "lsdj", "pfdj", "dbdj", "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4"};

// The keys of ' [ and ] (not their shifted " { }) refused in the part's identifying fields:
// a warning, and the field loses every such character it already holds.
class IllegalCharFilter : public QObject {
 public:
  using QObject::QObject;
  // Returning true swallows the key press; false lets it go on to the field.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    const int key = k->key();
    if (key != Qt::Key_Apostrophe && key != Qt::Key_BracketLeft && key != Qt::Key_BracketRight) return false;
    auto* box = qobject_cast<QLineEdit*>(obj);
    if (!box) return false;
    vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, box->window());
    // Pasted text does not come through these keys, so the present content is cleaned as well: a
    // field holding A[1]B becomes A1B. The text is set only when it differs, because setText moves
    // the cursor to the end.
    QString text = box->text();
    text.remove('[').remove(']').remove('\'');
    if (text != box->text()) box->setText(text);
    return true;
  }
};

}  // namespace

// Affects editors opened from the list through OpenEditor; the form registered for other callers
// is still shown with ShowModal.
void SetPartEditorRunner(std::function<void(TForm_sjwh_pjsx_add_edit&)> runner) {
  g_editorRunner = std::move(runner);
}

// Builds the inputs and files them by name in edits and combos. Text, Load, Record and Save find
// them by these names, so renaming a field means changing it there too.
TForm_sjwh_pjsx_add_edit::TForm_sjwh_pjsx_add_edit(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_sjwh_pjsx_add_edit");
  setWindowTitle("配件属性、档案[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid fields(grid, this, 3);
  auto edit = [&](const char* name, const char* label) { edits[name] = AddLabelledEdit(this, fields, name, label); };
  auto combo = [&](const char* name, const char* label) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    // Lets the user type a value that is not in the dictionary. It is also what gives the combo
    // box a lineEdit(), which the filter and the signals below rely on.
    c->setEditable(true);
    fields.Add(label, c);
    combos[name] = c;
  };
  edit("pjbm", "配件编码:");
  edit("pjmc", "配件名称:");
  combo("cx", "车型:");
  combo("cd", "产地:");
  combo("dw", "单位:");
  combo("pjfl", "配件分类:");
  combo("tycx", "通用车型:");
  edit("ycbm", "原厂编码:");
  edit("hhm", "互换码:");
  const QStringList priceLabels = {"进货价:", "原厂单价:", "销售单价:", "批发单价:", "调拨单价:",
                                   "外币单价:", "销售价A:", "销售价B:", "销售价C:", "销售价D:"};
  // Labels pair with kPrices by index: index 2 is lsdj with 销售单价.
  for (int i = 0; i < kPrices.size(); ++i) {
    edit(kPrices[i].toLatin1().constData(), priceLabels[i].toUtf8().constData());
    edits[kPrices[i]]->setText("0.00");
  }
  edit("kcsx", "库存上限:");
  edit("kcxx", "库存下限:");
  edit("bz", "备注:");
  edit("pjmc_jm", "拼音简码:");
  edit("pjmc_wbjm", "五笔简码:");
  edit("cx_jm", "车型简码:");
  edit("tycx_jm", "通用车型简码:");
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  Btn_save = AddBarButton(row, "Btn_save", "保存[F1]", QKeySequence(Qt::Key_F1));
  Btn_close = AddBarButton(row, "Btn_close", "关闭[Esc]");
  connect(Btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  auto* filter = new IllegalCharFilter(this);
  // The filter acts on QLineEdit objects, so the two combo boxes hand over their inner line edits.
  for (QLineEdit* box : {edits["pjbm"], edits["pjmc"], combos["cx"]->lineEdit(), combos["tycx"]->lineEdit()})
    box->installEventFilter(filter);
  // textEdited fires for the user's typing but not for setText. With textChanged, Load would set
  // off a recalculation and overwrite the stored prices.
  connect(edits["jhdj"], &QLineEdit::textEdited, this, &TForm_sjwh_pjsx_add_edit::PurchasePriceChanged);
  // Both codes follow the name once its editing ends, so a code typed by hand is replaced when the
  // name is edited again.
  connect(edits["pjmc"], &QLineEdit::editingFinished, this, [this] {
    edits["pjmc_jm"]->setText(GetPinyinInitials(Text("pjmc")));
    edits["pjmc_wbjm"]->setText(GetWubiCode(Data().Conn, Text("pjmc")));
  });
  connect(combos["cx"]->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { edits["cx_jm"]->setText(GetPinyinInitials(Text("cx"))); });
  connect(combos["tycx"]->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { edits["tycx_jm"]->setText(GetPinyinInitials(Text("tycx"))); });
}

// Looks among the edits first, then the combo boxes; an unknown name gives an empty string.
// Checking contains() first keeps the lookup away from missing entries.
QString TForm_sjwh_pjsx_add_edit::Text(const QString& name) const {
  if (edits.contains(name)) return edits[name]->text();
  if (combos.contains(name)) return combos[name]->currentText();
  return {};
}

// Fills the dictionary lists and settles whether a part is being edited or added. Callers must set
// CallerTag, EditId and the old key beforehand, because the choice is made from them here.
void TForm_sjwh_pjsx_add_edit::FormShow() {
  const QStringList order = {"pjfl", "cx", "tycx", "cd", "dw"};
  const QStringList categories = {"配件分类", "车型", "通用车型", "产地", "单位"};
  // order and categories are paired by index, so pjfl gets the entries of 配件分类.
  for (int i = 0; i < order.size(); ++i) FillDictComboByName(combos[order[i]], categories[i], "0");
  if (CallerTag == "Form_rk_rkd_edit_rk") {
    // A stock-in line knows its part by code, name, model and origin, not by id. If the part
    // exists the form switches to editing it; if not, EditId stays empty and Save adds a new one.
    if (auto id = FindPart(Data().Conn, {OldPjbm, OldPjmc, OldCx, OldCd})) {
      Load(*id);
      EditId = QString::number(*id);
    }
  }
  // The default stock limits are for new parts; a part being edited keeps its own.
  if (EditId.isEmpty()) {
    edits["kcsx"]->setText(Params().cs_rk_kcsx);
    edits["kcxx"]->setText(Params().cs_rk_kcxx);
  }
}

// Puts a stored part into the inputs. It does not set EditId, so the caller must do that for Save
// to update the part instead of adding one.
void TForm_sjwh_pjsx_add_edit::Load(qlonglong id) {
  const PartRecord r = LoadPart(Data().Conn, id);
  // The two model codes are worked out afresh from the model names instead of being read from the
  // record.
  const QMap<QString, QString> text = {{"pjbm", r.pjbm}, {"pjmc", r.pjmc}, {"ycbm", r.ycbm}, {"hhm", r.hhm},
                                       {"bz", r.bz}, {"pjmc_jm", r.pjmc_jm}, {"pjmc_wbjm", r.pjmc_wbjm},
                                       {"cx_jm", GetPinyinInitials(r.cx)}, {"tycx_jm", GetPinyinInitials(r.tycx)},
                                       {"kcsx", r.kcsx.ToString(0)}, {"kcxx", r.kcxx.ToString(0)}};
  // Each key must be a field the constructor has built: operator[] on an unknown name would insert
  // a null pointer, and setText would then be called on it.
  for (auto it = text.begin(); it != text.end(); ++it) edits[it.key()]->setText(it.value());
  const QMap<QString, QString> combo = {{"pjfl", r.pjfl}, {"cx", r.cx}, {"tycx", r.tycx}, {"cd", r.cd}, {"dw", r.dw}};
  for (auto it = combo.begin(); it != combo.end(); ++it) combos[it.key()]->setEditText(it.value());
  // Listed in the order of kPrices, which the loop below indexes alongside.
  const Decimal prices[] = {r.jhdj, r.ycdj, r.lsdj, r.pfdj, r.dbdj, r.wbdj, r.lsdj1, r.lsdj2, r.lsdj3, r.lsdj4};
  for (int i = 0; i < kPrices.size(); ++i) edits[kPrices[i]]->setText(prices[i].ToString(2));
}

// Reads the inputs back into a record; Save stores it and PurchasePriceChanged calculates from it.
// It carries no id, which Save adds from EditId.
PartRecord TForm_sjwh_pjsx_add_edit::Record() const {
  PartRecord r;
  r.pjbm = Text("pjbm"), r.pjmc = Text("pjmc"), r.pjmc_jm = Text("pjmc_jm"), r.pjmc_wbjm = Text("pjmc_wbjm");
  r.ycbm = Text("ycbm"), r.hhm = Text("hhm"), r.pjfl = Text("pjfl"), r.cx = Text("cx"), r.tycx = Text("tycx");
  r.cd = Text("cd"), r.dw = Text("dw"), r.bz = Text("bz");
  // Pointers in the order of kPrices let the loop write straight into the fields of r.
  Decimal* prices[] = {&r.jhdj, &r.ycdj, &r.lsdj, &r.pfdj, &r.dbdj, &r.wbdj, &r.lsdj1, &r.lsdj2, &r.lsdj3, &r.lsdj4};
  // Thousands separators are taken out before parsing, so 1,234.50 is read as 1234.50. remove()
  // works on the copy returned by Text, and the box keeps its commas.
  for (int i = 0; i < kPrices.size(); ++i) *prices[i] = Decimal::ParseOr0(Text(kPrices[i]).remove(','));
  r.kcsx = Decimal::ParseOr0(Text("kcsx"));
  r.kcxx = Decimal::ParseOr0(Text("kcxx"));
  return r;
}

// Recalculates the other prices at each keystroke in the purchase price. An emptied box changes
// nothing, so the prices do not drop while a new value is being typed.
void TForm_sjwh_pjsx_add_edit::PurchasePriceChanged() {
  if (Text("jhdj").isEmpty()) return;
  const PartRecord r = DerivePrices(Record(), Params());
  const Decimal prices[] = {r.jhdj, r.ycdj, r.lsdj, r.pfdj, r.dbdj, r.wbdj, r.lsdj1, r.lsdj2, r.lsdj3, r.lsdj4};
  // Starts at 1 to leave out jhdj, the box being typed in. Rewriting it would turn a first 1 into
  // 1.00 and move the cursor.
  for (int i = 1; i < kPrices.size(); ++i) edits[kPrices[i]]->setText(prices[i].ToString(2));
}

// Checks the inputs, stores the part and passes the news on. It returns true only once the part is
// stored; on false the form stays open with its inputs untouched by this method.
bool TForm_sjwh_pjsx_add_edit::Save() {
  if (Text("pjmc").isEmpty()) {
    vcl::ShowInfo("【配件名称】不能为空！", this);
    edits["pjmc"]->setFocus();
    return false;
  }
  if (!CheckPartNumberBoxes(this)) return false;
  const PartRecord r = Record();
  try {
    // Without an EditId a new part is stored. Otherwise the id goes along with the code, name,
    // model and origin the part had when it was opened.
    if (EditId.isEmpty())
      SavePart(Data().Conn, r);
    else
      SavePart(Data().Conn, r, EditId.toLongLong(), {OldPjbm, OldPjmc, OldCx, OldCd});
  } catch (const PartKeyTaken&) {
    // Has its own message because trying again would not help: the key has to be changed first.
    vcl::ShowInfo("该配件编码、名称、车型、产地已属于另一配件，不能修改！", this);
    return false;
  } catch (const vcl::DbError&) {
    vcl::ShowInfo("保存失败,请重试！", this);
    return false;
  }
  if (CallerTag == "Form_rk_rkd_edit_rk") {
    // The line form is looked up by name and may have been closed; then nothing is copied. Its
    // controls must bear the same names as the fields here.
    if (QWidget* line = forms::FindForm("Form_rk_rkd_edit_rk")) {
      for (const char* c : {"pjbm", "pjmc", "ycbm", "hhm", "pjfl", "cx", "tycx", "cd", "dw", "jhdj", "ycdj", "lsdj",
                            "pfdj", "dbdj", "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pjmc_jm", "pjmc_wbjm",
                            "kcsx", "kcxx"})
        forms::SetControlText(line, c, Text(c));
    }
    // Called by name through Qt's meta-object system, so this code needs no header of the bill
    // form, but car_fresh must stay invokable there under that name.
    if (QWidget* bill = forms::FindForm("Form_rk_rkd")) QMetaObject::invokeMethod(bill, "car_fresh");
  } else if (after) {
    // Without the stock-in caller, the opener's callback does the refreshing; OpenEditor sets it
    // to reload the list.
    after();
  }
  // Editing closes the form, while adding leaves it open for the next part.
  const bool editing = !EditId.isEmpty();
  if (editing) {
    accept();
  } else {
    // Must come after the copying above, which still reads the inputs.
    ClearFormInputs(this);
    edits["pjbm"]->setFocus();
  }
  // accept() hides the form without destroying it, so the message can still use it as parent.
  vcl::ShowInfo("保存成功！", this);
  return true;
}

// Builds the list form but runs no query: the grid stays empty until Search or car_fresh opens
// Query_sx. The grid keeps a pointer to that member query, so grid and query have to live
// together.
TForm_sjwh_pjsx::TForm_sjwh_pjsx(QWidget* parent) : vcl::Form(parent), Query_sx(Data().Conn) {
  setObjectName("Form_sjwh_pjsx");
  setWindowTitle("配件属性、档案");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid fields(crit, this, 6);
  auto edit = [&](const char* name, const char* label) { return AddLabelledEdit(this, fields, name, label); };
  pjmc = edit("pjmc", "配件名称");
  pjbm = edit("pjbm", "配件编码");
  cx = edit("cx", "车型");
  cd = edit("cd", "产地");
  pjfl = edit("pjfl", "配件分类");
  ycbm = edit("ycbm", "原厂编码");
  auto* modeRow = new QHBoxLayout;
  lay->addLayout(modeRow);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  // Fuzzy search is the default. Radio buttons with the same parent exclude each other, so testing
  // R_jq alone tells the mode.
  R_mh->setChecked(true);
  modeRow->addWidget(R_jq);
  modeRow->addWidget(R_mh);
  modeRow->addStretch();
  auto col = [](const char* f, const char* t, int w = 90) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    c.width = w;
    return c;
  };
  QVector<vcl::GridColumn> cols = {col("pjbm", "配件编码"), col("pjmc", "配件名称", 160), col("cx", "车型"),
                                   col("cd", "产地"), col("dw", "单位", 50), col("pjfl", "配件分类"),
                                   col("tycx", "通用车型"), col("ycbm", "原厂编码"), col("hhm", "互换码"),
                                   col("jhdj", "进货价"), col("ycdj", "原厂单价"), col("lsdj", "销售单价"),
                                   col("pfdj", "批发单价"), col("dbdj", "调拨单价"), col("wbdj", "外币单价"),
                                   col("lsdj1", "销售A"), col("lsdj2", "销售B"), col("lsdj3", "销售C"),
                                   col("lsdj4", "销售D"), col("kcsx", "库存上限"), col("kcxx", "库存下限"),
                                   col("pjmc_jm", "配件拼音简码"), col("pjmc_wbjm", "配件五笔简码"),
                                   col("cx_jm", "车型简码"), col("tycx_jm", "通用车型简码"), col("bz", "备注"),
                                   col("drph", "导入批号", 110)};
  cols[0].footerKind = vcl::FooterKind::Count;
  // Columns 9 to 18 are the ten prices, jhdj to lsdj4. A column inserted before them shifts this
  // range. The format shows 1234.5 as 1,234.50.
  for (int i = 9; i <= 18; ++i) cols[i].displayFormat = ",0.00;-,0.00";
  GridEh_sx = vcl::NewDataGrid(this, "GridEh_sx", &Query_sx, cols);
  lay->addWidget(GridEh_sx, 1);
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]", QKeySequence(Qt::Key_F1));
  Btn_add = AddBarButton(bar, "Btn_add", "新增[F2]", QKeySequence(Qt::Key_F2));
  Btn_edit = AddBarButton(bar, "Btn_edit", "修改[F3]", QKeySequence(Qt::Key_F3));
  Btn_qx = AddBarButton(bar, "Btn_qx", "清空[F4]", QKeySequence(Qt::Key_F4));
  Btn_del = AddBarButton(bar, "Btn_del", "删除[F5]", QKeySequence(Qt::Key_F5));
  Btn_zjm = AddBarButton(bar, "Btn_zjm", "转简码[F6]", QKeySequence(Qt::Key_F6));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_dr = AddBarButton(bar, "Btn_dr", "导入[F11]", QKeySequence(Qt::Key_F11));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  Btn_drsc = AddBarButton(bar, "Btn_drsc", "导入删除[Ins]", QKeySequence(Qt::Key_Insert));
  lay->addWidget(new QLabel("[注] 什么时候用到配件属性库？ 1.进货管理 → 入库单(查属性库入库)  "
                            "2.销售管理 → 销售单.急件和手工录入(查属性库录入)",
                            this));
  resize(1000, 600);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_sjwh_pjsx::Search);
  connect(Btn_add, &QPushButton::clicked, this, [this] { OpenEditor(false); });
  connect(Btn_edit, &QPushButton::clicked, this, [this] { OpenEditor(true); });
  // Goes through the button, so a double-click does nothing while Btn_edit is disabled.
  connect(GridEh_sx, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_edit); });
  connect(Btn_qx, &QPushButton::clicked, this, [this] {
    for (QLineEdit* e : {pjmc, pjbm, cx, cd, pjfl, ycbm}) e->clear();
    pjmc->setFocus();
  });
  connect(Btn_del, &QPushButton::clicked, this, &TForm_sjwh_pjsx::Delete);
  connect(Btn_zjm, &QPushButton::clicked, this, &TForm_sjwh_pjsx::ConvertInitials);
  connect(Btn_dc, &QPushButton::clicked, this, [this] { ExportList(this, Query_sx, *GridEh_sx); });
  connect(Btn_dr, &QPushButton::clicked, this, [this] {
    // The callback captures the list form, which outlives f because f is local to this click.
    // Import calls it after a successful run.
    TForm_sheet_import f(PartFileImport([this] { car_fresh(); }), this);
    RunImportForm(f);
  });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // callerTag names form and grid with the same text under which FormShow restores the layout;
    // keep the two alike.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_sjwh_pjsx$GridEh_sx", .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  connect(Btn_drsc, &QPushButton::clicked, this, [this] {
    // The delete form knows nothing of parts: it gets the deletion as one callback and the list
    // refresh as another.
    TForm_batch_delete f([](const QString& b) { return DeletePartBatch(Data().Conn, b); }, [this] { car_fresh(); },
                         this);
    RunBatchDeleteForm(f);
  });
}

// Restores the grid layout and ties the buttons to their right codes. The constructor does not
// call it, so whoever opens the form must do so before showing it.
void TForm_sjwh_pjsx::FormShow() {
  GridEh_sx->RestoreLayout(vcl::GridLayoutFile(), "TForm_sjwh_pjsx$GridEh_sx");
  SetBitBtnRight(Btn_add, nullptr, "qx8");
  SetBitBtnRight(Btn_edit, nullptr, "qx9");
  SetBitBtnRight(Btn_del, nullptr, "qx10");
  SetBitBtnRight(Btn_zjm, nullptr, "qx1010");
  SetBitBtnRight(Btn_dc, nullptr, "qx1011");
  SetBitBtnRight(Btn_dr, nullptr, "qx1012");
  SetBitBtnRight(Btn_drsc, nullptr, "qx2525");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
}

// Builds the condition from the criteria that are filled in and joins them with and, so each
// further field narrows the result.
void TForm_sjwh_pjsx::Search() {
  const bool exact = R_jq->isChecked();
  QStringList where;
  vcl::Params p;
  auto crit = [&](QLineEdit* e, const QString& column, bool initials = false) {
    if (e->text().isEmpty()) return;
    const QString op = exact ? "= :" : "like :";
    // Only column names fixed in the code enter the SQL text; what the user typed is bound as a
    // parameter. For cx with the text A6, fuzzy mode gives cx like :c_cx bound to %A6%, and exact
    // mode gives cx = :c_cx bound to A6.
    const QString name = "c_" + column;
    QString cond = column + " " + op + name;
    // One parameter serves both columns, so a part is found by its name or its pinyin code. The
    // brackets keep this or apart from the and that joins the criteria.
    if (initials) cond = "(" + cond + " or pjmc_jm " + op + name + ")";
    where << cond;
    p.Set(name, exact ? e->text() : "%" + e->text() + "%");
  };
  crit(pjmc, "pjmc", true);
  crit(pjbm, "pjbm");
  crit(cx, "cx");
  crit(cd, "cd");
  crit(pjfl, "pjfl");
  crit(ycbm, "ycbm");
  // With no criteria the where clause is left out and all parts are listed, highest id first.
  Query_sx.SetSQL("select * from Attributes" + (where.isEmpty() ? QString() : " where " + where.join(" and ")) +
                  " order by id desc")
      .Bind(p)
      .Open();
  GridEh_sx->setFocus();
}

// Repeats the last search if it had rows. A closed or empty list is replaced by all parts, so a
// part just added shows up even after a search that found nothing.
void TForm_sjwh_pjsx::car_fresh() {
  if (ReopenKeepingRow(Query_sx, GridEh_sx)) return;
  Query_sx.SetSQL("select * from Attributes order by id desc").Open();
}

// Opens the editor for a new part or, with edit set, for the current row. Without rows there is
// nothing to edit and no form is shown.
void TForm_sjwh_pjsx::OpenEditor(bool edit) {
  TForm_sjwh_pjsx_add_edit f(this);
  f.after = [this] { car_fresh(); };
  if (edit) {
    if (!Query_sx.Active() || Query_sx.IsEmpty()) return;
    // FieldByName reads at the query's own position, so that is first moved to the grid's row. A
    // negative row, when none is current, becomes the first.
    Query_sx.MoveTo(std::max(0, GridEh_sx->CurrentSourceRow()));
    const qlonglong id = Query_sx.FieldByName("id").AsLargeInt();
    // Set before FormShow, which would otherwise take this for a new part and fill in the default
    // stock limits.
    f.EditId = QString::number(id);
    f.OldPjbm = Query_sx.FieldByName("pjbm").AsString();
    f.OldPjmc = Query_sx.FieldByName("pjmc").AsString();
    f.OldCx = Query_sx.FieldByName("cx").AsString();
    f.OldCd = Query_sx.FieldByName("cd").AsString();
    f.setWindowTitle("配件属性、档案[修改]");
    f.FormShow();
    // Comes after FormShow, so the part's own values go in once the combo lists are filled.
    f.Load(id);
  } else {
    f.FormShow();
  }
  if (g_editorRunner)
    g_editorRunner(f);
  else
    f.exec();
}

void TForm_sjwh_pjsx::Delete() {
  if (!Query_sx.Active() || Query_sx.IsEmpty()) return;
  if (vcl::MsgBox("您确定要删除此配件的记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // Moves the query to the grid's row first, or the id read below could belong to another part.
  Query_sx.MoveTo(std::max(0, GridEh_sx->CurrentSourceRow()));
  Data().Conn.Exec("delete from Attributes where id = :id", {{"id", Query_sx.FieldByName("id").AsLargeInt()}});
  car_fresh();
}

// Works on all rows of the current result, not just the selected one; the search decides how much
// is rewritten.
void TForm_sjwh_pjsx::ConvertInitials() {
  if (!Query_sx.Active() || Query_sx.IsEmpty()) return;
  if (!vcl::AskYesNo("您确定要将查询出的这些配件全部转简码吗？", this)) return;
  ConvertListInitials(this, Query_sx, "Attributes", "pjmc", "pjmc_jm", "pjmc_wbjm");
  // The codes were written straight to the table, so the list must be read again to show them.
  car_fresh();
  setWindowTitle("配件属性");
  vcl::ShowInfo("配件简码转换成功！", this);
}

void RegisterPartFiles() {
  RegisterForm("TForm_sjwh_pjsx", [](const OpenRequest& r) {
    TForm_sjwh_pjsx f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  // The way in for forms outside this list, which pass the old key in extra; a value not given is
  // read as empty. after stays unset, so Save refreshes nothing here unless CallerTag names the
  // stock-in form.
  RegisterForm("TForm_sjwh_pjsx_add_edit", [](const OpenRequest& r) {
    TForm_sjwh_pjsx_add_edit f(r.owner);
    f.CallerTag = r.callerTag;
    f.OldPjbm = r.extra.value("OldPjbm");
    f.OldPjmc = r.extra.value("OldPjmc");
    f.OldCx = r.extra.value("OldCx");
    f.OldCd = r.extra.value("OldCd");
    // Must follow the assignments above, since it searches for the part by these values.
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
