// The sales bill's side windows: old-bill picker and import, manual entry, urgent parts and
// the manual repair material, the urgent query and receipt, the void log, the advanced
// query; shared widget helpers (side_widgets.h).
#include "dealer/xs/side_forms.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QMenu>
#include <QVBoxLayout>

#include "side_widgets.h"
#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/repair/material_lines.h"
#include "dealer/repair/order_lines.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "dealer/xs/forms.h"
#include "vcl/dialect.h"

namespace dealer::xs {

namespace {
// Hook that replaces modal execution for the windows opened here. Empty by default, in which case
// Run falls back to exec. It is shared by the whole process, so a runner set once applies to each
// side form opened afterwards.
std::function<void(vcl::Form&)> g_runner;

// A repair order that was voided or settled on another workstation while a dialog was open
// on it: the clerk is told, the order shows its lines as they now stand, and what was typed
// stays in the dialog.
bool OrderClosedElsewhere(repair::IRepairOrder& order, QWidget* dialog) {
  vcl::MsgBox(repair::MaterialSaveMessage(repair::MaterialSave::OrderClosed), vcl::MsgButtons::Ok,
              vcl::MsgIcon::Warning, dialog);
  order.wxll_fresh();
  // The constant false lets a save handler write "return OrderClosedElsewhere(...)" and leave
  // before the code that clears its boxes, which is how the typed values survive a refused save.
  return false;
}
}  // namespace

namespace ui {

// Callers build the form as a local variable and pass it by reference, so it is destroyed soon
// after this returns. A runner must therefore be finished with the form before it returns and must
// not keep a pointer to it.
void Run(vcl::Form& f) {
  if (g_runner) g_runner(f);
  else f.exec();
}

// The object name is more than a label: PresetInputs and the receipt's focus lookup find boxes by
// it through findChild. Renaming a box here breaks those lookups without a compile error.
QLineEdit* Edit(QWidget* owner, const char* name) { return vcl::NewEdit(owner, name); }
QComboBox* Combo(QWidget* owner, const char* name, bool editable) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  c->setEditable(editable);
  return c;
}
QRadioButton* Radio(QWidget* owner, const char* name, const char* text) {
  auto* r = new QRadioButton(QString::fromUtf8(text), owner);
  r->setObjectName(name);
  return r;
}
// Builds a tick box and a date box as a pair, named for example "rq1_check" and "rq1". The caller
// places both in its own layout. The box starts unticked, so Text() gives an empty string until
// the user or Set ticks it.
TickedDate Dated(QWidget* owner, const char* name, const char* label) {
  TickedDate d;
  d.box = new QCheckBox(QString::fromUtf8(label), owner);
  d.box->setObjectName(QString(name) + "_check");
  d.date = new QDateEdit(QDate::currentDate(), owner);
  d.date->setObjectName(name);
  d.date->setDisplayFormat("yyyy-MM-dd");
  return d;
}
void OpenList(vcl::Query& q, const ListSql& l) {
  q.SetSQL(l.Full());
  q.Bind(l.params);
  q.Open();
}
// Looks up one dictionary entry by category and name. If several rows match, the lowest id wins,
// because the rows are ordered before the limit of 1 applies. The fallback is used when the scalar
// comes back invalid; a valid but empty value is returned as it is.
QString DictionaryValue(const QString& category, const QString& name, const QString& fallback) {
  vcl::Connection& c = Data().Conn;
  const QVariant v = c.Scalar(
      vcl::Dialect(c.engine()).Limit("select sl from DataDictionary where lb = :lb and mc = :mc order by id", 1),
      {{"lb", category}, {"mc", name}});
  return v.isValid() ? v.toString() : fallback;
}
// Adds the configured warehouse after the dictionary entries and selects it by position, not by
// text. With three entries in the list the added one has index 3, which is count() - 1, so it is
// chosen even if the same name also stands earlier in the list.
void FillWarehouses(QComboBox* ck) {
  FillDictComboById(ck, "仓库", "0");
  ck->addItem(Params().cs_qt_ckmc);
  ck->setCurrentIndex(ck->count() - 1);
}
// Drops both the selected entry and any typed text. On a combo box that is not editable
// setEditText has no effect and the index -1 does the work, so pick-only lists such as the
// settlement method can be passed too.
void Clear(std::initializer_list<QComboBox*> boxes) {
  for (QComboBox* c : boxes) {
    c->setCurrentIndex(-1);
    c->setEditText({});
  }
}
// Reads the three kinds of input box as text, dates in the same yyyy-MM-dd form that the date
// boxes show. The last branch casts without a check, so a widget that is neither a combo box nor a
// date box has to be a line edit.
QString BoxText(const QWidget* box) {
  if (auto* c = qobject_cast<const QComboBox*>(box)) return Text(c);
  if (auto* d = qobject_cast<const QDateEdit*>(box)) return d->date().toString("yyyy-MM-dd");
  return static_cast<const QLineEdit*>(box)->text();
}
// Keys are matched against object names, line edits first and then combo boxes; a key without a
// matching box is ignored, so a caller can pass its whole map of extra values. setText emits
// textChanged but not textEdited, so presetting a part code or name does not start the part
// lookup.
void PresetInputs(QWidget& form, const QMap<QString, QString>& values) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (auto* e = form.findChild<QLineEdit*>(it.key())) e->setText(it.value());
    else if (auto* c = form.findChild<QComboBox*>(it.key())) c->setEditText(it.value());
}
// Built once on the first call and then shared by the part lookup lists of the manual, urgent and
// material windows. The fields come from the rows PartLookup::Search selects, so a new column here
// needs a field of that name in the query result.
const QVector<vcl::GridColumn>& PartColumns() {
  static const QVector<vcl::GridColumn> columns = {
      Col("pjbm", "配件编码"), Col("pjmc", "配件名称", 120), Col("cx", "车型"),
      Col("cd", "产地"),       Col("dw", "单位", 40),       Col("rksl", "数量", 60),
      Col("jhdj", "进货单价", 70, "0.00"), Col("ycbm", "原厂编码"), Col("tycx", "通用车型"),
      Col("pjfl", "配件分类"), Col("hhm", "互换码")};
  return columns;
}
// The order is relied on elsewhere: the void log copies this list and removes the entry at index
// 1, the car_sglr mark. A column inserted before it would make the log drop the wrong one.
const QVector<vcl::GridColumn>& BillLineColumns() {
  static const QVector<vcl::GridColumn> columns = {
      vcl::Ticked(Col("sfhsp", "虚开", 36)), Col("car_sglr", "手工", 36),
      Col("pjbm", "配件编码", 80, "", vcl::FooterKind::Count), Col("pjmc", "配件名称", 120), Col("cx", "车型"),
      Col("cd", "产地"), Col("dw", "单位", 40), Col("xssl", "数量", 60, "", vcl::FooterKind::Sum),
      Col("xsdj", "销售单价", 70, "0.00"), Col("xsje", "销售金额", 80, "0.00", vcl::FooterKind::Sum),
      Col("kddj", "开单单价", 70, "0.00"), Col("kdje", "开单金额", 80, "0.00", vcl::FooterKind::Sum), Col("ck", "仓库"),
      Col("hw", "货位"), Col("ycbm", "原厂编码"), Col("hhm", "互换码"), Col("pjfl", "配件分类"), Col("tycx", "通用车型"),
      Col("pjbm_dy", "打印配件编码"), Col("pjmc_dy", "打印配件名称"), Col("cx_dy", "打印车型"), Col("cd_dy", "打印产地")};
  return columns;
}
// Returned by reference to one shared static list. The void log makes its own copy before it
// appends the two columns about the voiding, so the shared list stays unchanged for other users.
const QVector<vcl::GridColumn>& HistoryBillColumns() {
  auto money = [](const char* f, const char* t, vcl::FooterKind k = vcl::FooterKind::None) {
    return Col(f, t, 80, "0.00", k);
  };
  static const QVector<vcl::GridColumn> columns = {
      Col("car_code", "单号", 110, "", vcl::FooterKind::Count), Col("xsrq", "开单日期"), Col("khmc", "客户名称", 120),
      Col("lxdh", "联系电话"), Col("jsfs", "结算方式"), Col("fpzl", "发票类型"),
      money("C_xsje", "配件金额", vcl::FooterKind::Sum), money("C_ysf", "运输费用"), money("C_yh", "优惠"),
      money("C_jkje", "应收金额", vcl::FooterKind::Sum), money("C_ysje", "已收金额", vcl::FooterKind::Sum),
      money("C_sq", "尚欠金额", vcl::FooterKind::Sum), money("C_yfje_kd", "开单金额", vcl::FooterKind::Sum),
      Col("yyy", "业务员"), Col("fhfs", "发货方式"), Col("dbfs", "打包方式"), Col("wl_gsmc", "物流公司"),
      Col("wl_code", "物流单号"), Col("bz", "备注"), Col("oper_name", "开单员"), Col("oper_time", "开单时间", 130),
      Col("oper_name2", "结算员"), Col("oper_time2", "结算时间", 130)};
  return columns;
}

// The grid is added to the layout while hidden, so it takes no room until a lookup finds rows and
// shows it. Its stretch of 1 then lets it take the spare height below the entry boxes.
vcl::DataGrid* HiddenList(vcl::Form* form, QBoxLayout* root, const char* name, vcl::Query* query,
                          const QVector<vcl::GridColumn>& columns) {
  vcl::DataGrid* grid = vcl::NewDataGrid(form, name, query, columns);
  grid->hide();
  root->addWidget(grid, 1);
  return grid;
}

// Returns the buttons in the order main, close, which callers unpack with std::tie. Close is wired
// to the virtual QDialog::reject, so a form that overrides reject, as the advanced query does,
// also decides what its close button does.
EntryBar AddEntryBar(vcl::Form* form, QBoxLayout* root, const char* mainName, const QString& mainText,
                     const QString& note) {
  auto* bar = new QHBoxLayout;
  QPushButton* main = form->AddBarButton(bar, mainName, mainText);
  QPushButton* close = form->AddBarButton(bar, "cancel", "关闭[Esc]");
  bar->addStretch();
  if (!note.isEmpty()) bar->addWidget(new QLabel(note, form));
  root->addLayout(bar);
  form->SetMainAction(main);
  QObject::connect(close, &QPushButton::clicked, form, &QDialog::reject);
  return {main, close};
}

QCheckBox* ShowDetailBox(QWidget* owner) {
  auto* c = new QCheckBox("显示明细", owner);
  c->setObjectName("C_show");
  c->setChecked(true);
  return c;
}

// Wraps the line grid in a panel so that a single setVisible hides grid and footer together. The
// grid itself is handed back through the last parameter, while the panel is the return value that
// goes into the caller's layout.
QWidget* DetailPanel(vcl::Form* form, QWidget* owner, vcl::Query* lines, const QVector<vcl::GridColumn>& columns,
                     vcl::DataGrid*& grid) {
  auto* panel = new QWidget(owner);
  panel->setObjectName("P_mx");
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  grid = vcl::NewDataGrid(form, "GridEh_dhmx", lines, columns);
  grid->SetFooterVisible(true);
  l->addWidget(grid);
  return panel;
}

// Two events lead to a reading of the lines: a row change in the bill list while the box is
// ticked, and the ticking of the box itself. They take separate callbacks because a caller may
// want to skip the second reading. The row signal comes from the selection model the grid has at
// this moment, so the bill grid must already be built with its query.
void FollowDetail(QObject* context, QCheckBox* show, QWidget* panel, vcl::DataGrid* bills,
                  const std::function<void()>& refresh, const std::function<void()>& onShown) {
  QObject::connect(show, &QCheckBox::toggled, context, [panel, onShown](bool on) {
    panel->setVisible(on);
    if (on) onShown();
  });
  QObject::connect(bills->selectionModel(), &QItemSelectionModel::currentRowChanged, context, [show, refresh] {
    if (show->isChecked()) refresh();
  });
}

// Creates the six boxes that the manual, urgent and material windows share and stores them in the
// caller's PartLine. Quantity, price and warehouse are left to each form, since their labels and
// places differ; they must be set as well before EnteredManualLine or PartLookup use them.
void AddPartBoxes(QWidget* owner, vcl::LabelledGrid& rows, PartLine& l) {
  rows.Add("配件编码:", l.pjbm = Edit(owner, "pjbm"));
  rows.Add("配件名称:", l.pjmc = Edit(owner, "pjmc"));
  rows.Add("车型:", l.cx = Combo(owner, "cx"));
  rows.Add("产地:", l.cd = Combo(owner, "cd"));
  rows.Add("单位:", l.dw = Combo(owner, "dw"));
  rows.Add("配件分类:", l.pjfl = Combo(owner, "pjfl"));
}

void FillPartLists(const PartLine& l) {
  FillDictComboByName(l.cx, "车型", "0");
  FillDictComboByName(l.cd, "产地", "0");
  FillDictComboByName(l.dw, "单位", "0");
  FillDictComboByName(l.pjfl, "配件分类", "0");
}

// Gathers the boxes, checks them and returns the input when it may be saved. Otherwise it shows
// the reason, puts the focus on the box concerned and returns nullopt. The name and the quantity
// have their own check results; any other failure sends the focus to the price box.
std::optional<ManualInput> EnteredManualLine(QWidget* form, const PartLine& l) {
  // The values are given by position, so their order has to follow the fields of ManualInput. Most
  // are plain strings, and two swapped ones would still compile.
  ManualInput in{l.pjbm->text(), l.pjmc->text(), Text(l.cx),    Text(l.cd),   Text(l.dw),
                 Text(l.pjfl),   Text(l.ck),     l.xssl->text(), l.xsdj->text()};
  const ManualCheck check = CheckManual(in);
  if (check == ManualCheck::Ok) return in;
  vcl::ShowInfo(ManualCheckMessage(check), form);
  (check == ManualCheck::NoName ? l.pjmc : check == ManualCheck::QuantityNotNumber ? l.xssl : l.xsdj)->setFocus();
  return std::nullopt;
}

// Copies the retail price and four descriptive fields of a looked-up part. Code and name are
// missing here on purpose, since PartLookup::Take writes them itself after calling this.
void ShowManualPart(const vcl::Query& row, const PartLine& l) {
  l.xsdj->setText(Decimal::FromField(row.FieldByName("lsdj")).ToPlainString());
  for (auto [box, c] : {std::pair{l.pjfl, "pjfl"}, {l.cx, "cx"}, {l.cd, "cd"}, {l.dw, "dw"}})
    box->setEditText(row.FieldByName(c).AsString());
}

// Takes the four amounts as numbers for a recalculation. Text that does not parse in the part,
// payable or paid box counts as 0 here; the save path uses PaidNow and Discount instead, which
// keep such text visible to the checks.
PurchaseAmounts AmountBoxes::Read() const {
  PurchaseAmounts a;
  a.C_pjje = Decimal::ParseOr0(C_pjje->text());
  a.C_yh = MoneyOf(C_yh);
  a.C_yfje = Decimal::ParseOr0(C_yfje->text());
  a.C_sfje = Decimal::ParseOr0(C_sfje->text());
  return a;
}

// Text that is not a number is returned as typed, so the save check sees "abc" and not a silent 0.
// A number goes through PaymentOf together with the payable amount and comes back as plain text.
QString AmountBoxes::PaidNow() const {
  if (!Decimal::Parse(C_sfje->text().trimmed())) return C_sfje->text();
  return PaymentOf(C_sfje, AmountOf(C_yfje)).ToPlainString();
}

// Follows the same rule as PaidNow: unreadable text is passed on unchanged, while a number is
// taken through MoneyOf, the same conversion that the live recalculation uses. The saved discount
// and the payable amount shown on screen therefore start from the same figure.
QString AmountBoxes::Discount() const {
  if (!Decimal::Parse(C_yh->text().trimmed())) return C_yh->text();
  return MoneyOf(C_yh).ToPlainString();
}

// Keeps the purchase amounts in step with quantity, price, discount and settlement method. The
// handlers hold the filling flag by reference, so it must live as long as the connections; both
// callers pass a member of the form that is also the context. The receipt flag decides what an
// emptied quantity or price means: a receipt counts it as 0, the urgent entry leaves the amounts
// as they are.
void FollowAmounts(QObject* context, AmountBoxes boxes, QLineEdit* nhsl, QLineEdit* jhdj, QComboBox* jsfs,
                   bool& filling, bool receipt) {
  // One recalculation step: read all four amounts, let the given function change them, write three
  // back. The discount box is not rewritten, so the text the user is typing there is left alone.
  auto change = [boxes, &filling](const std::function<void(PurchaseAmounts&)>& how) {
    PurchaseAmounts a = boxes.Read();
    how(a);
    // While the flag is set the handlers below return at once. The forms raise the same flag when
    // they load or clear many boxes, so that half-filled values do not start a calculation.
    filling = true;
    boxes.C_pjje->setText(a.C_pjje.ToPlainString());
    boxes.C_yfje->setText(a.C_yfje.ToPlainString());
    boxes.C_sfje->setText(a.C_sfje.ToPlainString());
    filling = false;
  };
  RoundMoneyOnLeave(boxes.C_sfje);
  RoundMoneyOnLeave(boxes.C_yh);
  for (QLineEdit* changed : {nhsl, jhdj})
    QObject::connect(changed, &QLineEdit::textChanged, context, [=, &filling] {
      if (filling || (!receipt && changed->text().isEmpty())) return;
      change([&](PurchaseAmounts& a) {
        a.FetchChanged(Decimal::ParseOr0(nhsl->text()), Decimal::ParseOr0(jhdj->text()), receipt);
      });
    });
  // An emptied discount box changes nothing by itself: the payable amount stays until something is
  // typed again or another input triggers a recalculation. This lets the user delete the old
  // figure before typing the new one.
  QObject::connect(boxes.C_yh, &QLineEdit::textChanged, context, [=, &filling] {
    if (filling || boxes.C_yh->text().isEmpty()) return;
    change([&](PurchaseAmounts& a) { a.DiscountChanged(MoneyOf(boxes.C_yh)); });
  });
  // The recalculation needs two facts: whether the discount box holds any text, and whether the
  // dictionary value of the chosen settlement method is "0". A method without a dictionary entry
  // gets the fallback "1" and so counts as not "0". Each change by the user costs one database
  // query.
  QObject::connect(jsfs, &QComboBox::currentTextChanged, context, [=, &filling] {
    if (filling) return;
    change([&](PurchaseAmounts& a) {
      a.SettlementChanged(!boxes.C_yh->text().isEmpty(),
                          DictionaryValue("结算方式", jsfs->currentText(), "1") == "0");
    });
  });
}

}  // namespace ui

using namespace ui;

// Installs the function that Run calls in place of exec. Passing an empty function restores the
// ordinary modal behaviour.
void SetSideFormRunner(std::function<void(vcl::Form&)> runner) { g_runner = std::move(runner); }

// An unticked date yields an empty string, and the filters copy this text straight into their date
// range. The tick box alone thus decides whether that end of the range carries a date, whatever
// the date box shows.
QString TickedDate::Text() const { return box->isChecked() ? date->date().toString("yyyy-MM-dd") : QString(); }
void TickedDate::Set(const QDate& d, bool ticked) {
  date->setDate(d);
  box->setChecked(ticked);
}

// Starts with the owner itself and climbs its parents, so the nearest sales window wins when
// several are open. Only when none is found there is the form looked up by its registered name.
// The result can be null, and the callers disable saving or refuse the action in that case.
TForm_xs_xsd* SalesFormOf(QWidget* owner) {
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (auto* f = qobject_cast<TForm_xs_xsd*>(w)) return f;
  return qobject_cast<TForm_xs_xsd*>(forms::FindForm("Form_xs_xsd"));
}

// Same search as SalesFormOf, but for an interface that a window may implement next to QWidget.
// That is why it uses dynamic_cast, which can cross from the widget to the interface at run time.
// Null means that there is no order to add to.
repair::IRepairOrder* RepairOrderOf(QWidget* owner) {
  for (QWidget* w = owner; w; w = w->parentWidget())
    if (auto* o = dynamic_cast<repair::IRepairOrder*>(w)) return o;
  return dynamic_cast<repair::IRepairOrder*>(forms::FindForm("Form_wx_wxd"));
}

// Searches the part table by code or by name, newest entry first. A code matches anywhere, so "12"
// becomes "%12%"; a name matches pjmc_jm from its start or pjmc anywhere. Empty text hides the
// list without a query, because a pattern of bare wildcards would match nearly the whole table.
void PartLookup::Search(bool byCode, const QString& text) {
  if (text.isEmpty()) {
    grid->hide();
    return;
  }
  if (byCode) {
    // LikeEscape and the escape clause belong together: a % or _ typed by the user is then
    // searched for as that character and does not act as a wildcard.
    query->SetSQL("select * from Attributes where pjbm like :t escape '\\' order by id desc");
    query->Bind("t", "%" + LikeEscape(text) + "%");
  } else {
    query->SetSQL("select * from Attributes where pjmc_jm like :b escape '\\' or pjmc like :t escape '\\' "
                  "order by id desc");
    query->Bind("b", LikeEscape(text) + "%");
    query->Bind("t", "%" + LikeEscape(text) + "%");
  }
  query->Open();
  grid->setVisible(!query->IsEmpty());
}

// Listens to textEdited, which is emitted for typing and not for setText. Otherwise the code and
// name that Take writes would start a new search and reopen the list it is about to hide. The
// handlers capture this object's address, so the lookup has to stay in place, as the lookup_
// members of the forms do.
void PartLookup::Follow(QObject* context) {
  QObject::connect(line->pjbm, &QLineEdit::textEdited, context, [this](const QString& t) { Search(true, t); });
  QObject::connect(line->pjmc, &QLineEdit::textEdited, context, [this](const QString& t) { Search(false, t); });
}

// Carries the chosen list row into the form: first the form's own fields through the callback,
// then code and name, then the list is hidden and the focus goes to the quantity. With no current
// row the grid reports a negative index, which is raised to 0, so the first row is taken.
void PartLookup::Take(const std::function<void(const vcl::Query&)>& fill) {
  if (query->IsEmpty()) return;
  query->MoveTo(std::max(0, grid->CurrentSourceRow()));
  fill(*query);
  line->pjbm->setText(query->FieldByName("pjbm").AsString());
  line->pjmc->setText(query->FieldByName("pjmc").AsString());
  grid->hide();
  line->xssl->setFocus();
}

// Handles Enter in the code and name boxes and returns true when the key is used up. From the code
// the focus goes on to the name. From a filled name it goes on to the model, while an empty name
// opens the part-name picker, whose caller tag says which window asked. For other keys and boxes
// it returns false, so the form can go on with them.
bool PartLookup::EnterKey(vcl::Form* form, QWidget* receiver, int key, const QString& pickerTag) {
  if (!IsEnter(key)) return false;
  if (receiver == line->pjbm) {
    grid->hide();
    line->pjmc->setFocus();
    return true;
  }
  if (receiver == line->pjmc) {
    grid->hide();
    if (line->pjmc->text().isEmpty()) OpenForm({.formClass = "TForm_pjmc_search", .callerTag = pickerTag, .owner = form});
    else line->cx->setFocus();
    return true;
  }
  return false;
}

// Moves from the code or name box into the lookup list, provided the list is showing. In all other
// cases it returns false and the key keeps its usual meaning.
bool PartLookup::DownKey(QWidget* receiver, int key) {
  if (key != Qt::Key_Down || (receiver != line->pjbm && receiver != line->pjmc) || !grid->isVisible()) return false;
  grid->setFocus();
  if (!query->IsEmpty()) grid->SetCurrentSourceRow(0);
  return true;
}

// ================================================================ bill pickers

BillPickerForm::BillPickerForm(const char* objectName, bool importing, QWidget* parent)
    : vcl::Form(parent), Query_xsjd(Data().Conn), Query_dhmx(Data().Conn) {
  setObjectName(objectName);
  auto* root = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel("单号:", this));
  filters->addWidget(car_code = Edit(this, "car_code"));
  filters->addWidget(new QLabel("客户名称:", this));
  filters->addWidget(khmc = Edit(this, "khmc"));
  khmc_cx = vcl::NewButton(this, "khmc_cx", "…", filters);
  R_mh = Radio(this, "R_mh", "模糊");
  R_jq = Radio(this, "R_jq", "精确");
  R_mh->setChecked(true);
  filters->addWidget(R_mh);
  filters->addWidget(R_jq);
  rq1 = Dated(this, "rq1", "日期:");
  rq2 = Dated(this, "rq2", "日 期 至:");
  for (const TickedDate* d : {&rq1, &rq2}) {
    filters->addWidget(d->box);
    filters->addWidget(d->date);
  }
  root->addLayout(filters);
  // This row must stay the second item of the root layout: the old-bill window fetches it with
  // itemAt(1) to put its state buttons in front of the detail box.
  auto* states = new QHBoxLayout;
  root->addLayout(states);
  states->addWidget(C_show = ShowDetailBox(this));
  states->addStretch();
  QVector<vcl::GridColumn> head = {Col("car_code", "单号", 110, "", vcl::FooterKind::Count), Col("xsrq", "开单日期"),
                                   Col("khmc", "客户名称", 120), Col("lxdh", "联系电话"), Col("jsfs", "结算方式"),
                                   Col("fpzl", "发票类型"), Col("C_xsje", "配件金额", 80, "0.00", vcl::FooterKind::Sum),
                                   Col("C_ysf", "运输费用", 80, "0.00", vcl::FooterKind::Sum),
                                   Col("C_yh", "优惠", 80, "0.00", vcl::FooterKind::Sum),
                                   Col("C_jkje", "应收金额", 80, "0.00", vcl::FooterKind::Sum), Col("zdr", "业务员"),
                                   Col("fhfs", "发货方式"), Col("dbfs", "打包方式")};
  // The two logistics columns are shown for old bills only; the import list leaves them out.
  if (!importing) head << Col("wl_gsmc", "物流公司") << Col("wl_code", "物流单号");
  head << Col("bz", "备注") << Col("oper_name", "开单员") << Col("oper_time", "开单时间", 130);
  GridEh_xsjd = vcl::NewDataGrid(this, "GridEh_xsjd", &Query_xsjd, head);
  GridEh_xsjd->SetFooterVisible(true);
  root->addWidget(GridEh_xsjd, 2);
  root->addWidget(P_mx = DetailPanel(this, this, &Query_dhmx, BillLineColumns(), GridEh_dhmx), 1);
  auto* bar = new QHBoxLayout;
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  Btn_xz = AddBarButton(bar, "Btn_xz", "选择[F2]", QKeySequence(Qt::Key_F2));
  Btn_qx = AddBarButton(bar, "Btn_qx", "清空[F4]", QKeySequence(Qt::Key_F4));
  bar->addStretch();
  bar->addWidget(new QLabel(" 注：PgUp-单号  PgDn-下框", this));
  root->addLayout(bar);
  SetMainAction(Btn_cx);
  Keys().AddGrid(GridEh_xsjd);
  resize(1100, 640);

  connect(Btn_cx, &QPushButton::clicked, this, &BillPickerForm::Btn_cxClick);
  connect(Btn_xz, &QPushButton::clicked, this, [this] { Btn_xzClick(); });
  connect(Btn_qx, &QPushButton::clicked, this, &BillPickerForm::Btn_qxClick);
  connect(GridEh_xsjd, &QAbstractItemView::doubleClicked, this, [this] { Btn_xzClick(); });
  // Ticking the box reads the lines only if DetailFlag is empty, that is, if no lines have been
  // read since the last search. Row changes go through car_dhmx_fresh directly.
  FollowDetail(this, C_show, P_mx, GridEh_xsjd, [this] { car_dhmx_fresh(); }, [this] {
    if (DetailFlag.isEmpty()) car_dhmx_fresh();
  });
  // Both pickers open the same customer search but pass different caller tags, so the search
  // window can tell which of the two it was opened from.
  connect(khmc_cx, &QPushButton::clicked, this, [this, importing] {
    OpenForm({.formClass = "TForm_khda_search", .callerTag = importing ? "XS_XSD_XGJD_BJZR" : "XS_XSD_XGJD_1",
              .owner = this});
  });
  DisableUntilBuilt(khmc_cx, "TForm_khda_search");
}

// Opens with a range of one month up to today, both ends ticked. On 15 March it starts at 15
// February; where the earlier month is shorter, addMonths takes its last day, so 31 March gives
// the last day of February. Derived windows call this after their own preparation.
void BillPickerForm::FormShow() {
  rq1.Set(QDate::currentDate().addMonths(-1), true);
  rq2.Set(QDate::currentDate(), true);
  car_code->setFocus();
}

BillFilter BillPickerForm::Filter() const {
  BillFilter f;
  f.code = car_code->text();
  f.customer = khmc->text();
  f.match = R_jq->isChecked() ? Match::Equal : Match::Contains;
  f.dates = {rq1.Text(), rq2.Text()};
  return f;
}

// The flag is cleared first, so the lines of the previous result no longer count as loaded. The
// explicit refresh after selecting row 0 is needed because the row signal does not cover an empty
// result or a row that is already current.
void BillPickerForm::Btn_cxClick() {
  DetailFlag.clear();
  OpenList(Query_xsjd, HeadSql());
  if (!Query_xsjd.IsEmpty()) GridEh_xsjd->SetCurrentSourceRow(0);
  car_dhmx_fresh();
  GridEh_xsjd->setFocus();
}

// Puts the query on the row marked in the grid and must come before any FieldByName on the list.
// The index is clamped: with five rows, -1 for no selection becomes 0, and 7 becomes 4. False
// means there is no row to read, either because no search has run yet or because it found nothing.
bool BillPickerForm::CurrentHead() {
  if (!Query_xsjd.Active() || Query_xsjd.IsEmpty()) return false;
  Query_xsjd.MoveTo(std::clamp(GridEh_xsjd->CurrentSourceRow(), 0, Query_xsjd.RecordCount() - 1));
  return true;
}

// Without a current bill the line query is closed and set on the grid again. With the detail box
// unticked nothing is read and the flag stays as it is; after a fresh search it is empty, so
// ticking the box later loads the lines at that point.
void BillPickerForm::car_dhmx_fresh() {
  if (!CurrentHead()) {
    Query_dhmx.Close();
    GridEh_dhmx->SetQuery(&Query_dhmx);
    return;
  }
  if (!C_show->isChecked()) return;
  OpenList(Query_dhmx, BillLinesOf(Query_xsjd.FieldByName("car_code").AsString()));
  DetailFlag = "OK";
}

// Unticks both dates, so the next search has no date range at all, which differs from the
// one-month range at opening. The list on screen stays until the user searches again.
void BillPickerForm::Btn_qxClick() {
  car_code->clear();
  khmc->clear();
  rq1.Set(QDate::currentDate(), false);
  rq2.Set(QDate::currentDate(), false);
  car_code->setFocus();
}

// Returning true marks the key as used up; the rest goes to the base form. Enter leads from the
// bill number to the customer, from the customer to the search, and from the grid to the
// selection, so a bill can be picked without the mouse.
bool BillPickerForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_PageUp) {
    car_code->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    GridEh_xsjd->setFocus();
    return true;
  }
  const bool inGrid = forms::InGrid(receiver, GridEh_xsjd);
  // Ctrl+Delete is used up here without any action, so it does not reach the bill list.
  if (inGrid && forms::IsCtrlDelete(e)) return true;
  if (inGrid && IsEnter(key)) {
    Btn_xzClick();
    return true;
  }
  if (receiver == car_code && IsEnter(key)) {
    khmc->setFocus();
    return true;
  }
  if (receiver == khmc) {
    if (IsEnter(key)) {
      Btn_cxClick();
      return true;
    }
    if (key == Qt::Key_Down) {
      vcl::ClickIfEnabled(khmc_cx);
      return true;
    }
    if (key == Qt::Key_Left) {
      car_code->setFocus();
      return true;
    }
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ---------------------------------------------------------------- old bill

TForm_xs_xsd_xgjd::TForm_xs_xsd_xgjd(QWidget* parent) : BillPickerForm("Form_xs_xsd_xgjd", false, parent) {
  setWindowTitle("修改旧单");
  // Index 1 is the row that the base constructor left for this purpose. The buttons go in at
  // positions 0, 1 and 2, which puts them before the detail box that is already there.
  auto* states = static_cast<QBoxLayout*>(layout()->itemAt(1)->layout());
  R_wck = Radio(this, "R_wck", "未出库[F5]");
  R_yck = Radio(this, "R_yck", "己出库[F6]");
  R_xgwck = Radio(this, "R_xgwck", "(已出库修改后)未出库[F7]");
  // Ticked before the toggled handlers are connected below, so building the window does not run a
  // query.
  R_wck->setChecked(true);
  int at = 0;
  const std::pair<QRadioButton*, Qt::Key> keyed[] = {{R_wck, Qt::Key_F5}, {R_yck, Qt::Key_F6}, {R_xgwck, Qt::Key_F7}};
  for (const auto& [r, key] : keyed) {
    states->insertWidget(at++, r);
    AddShortcut(QKeySequence(key), r);
    // Only a change of state runs the query.
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Btn_cxClick();
    });
  }
}

// Each bill state can have its own right, looked up by bill prefix, so BillPrefix has to be set
// before this call. An empty right name leaves that button without a check.
void TForm_xs_xsd_xgjd::FormShow() {
  const StateRights r = OldBillStateRights(BillPrefix);
  const std::pair<QRadioButton*, QString> rights[] = {{R_wck, r.held}, {R_yck, r.completed}, {R_xgwck, r.reopened}};
  for (const auto& [b, right] : rights)
    if (!right.isEmpty()) SetRadioButtonRight(b, nullptr, right);
  BillPickerForm::FormShow();
}

// A state counts only when its button is both ticked and enabled. Choosing the completed bills
// gives "2", for example, but if the button is disabled the state stays empty, so a ticked button
// alone does not give access to a list.
ListSql TForm_xs_xsd_xgjd::HeadSql() const {
  QString state;
  if (R_wck->isChecked() && R_wck->isEnabled()) state = "1";
  else if (R_yck->isChecked() && R_yck->isEnabled()) state = "2";
  else if (R_xgwck->isChecked() && R_xgwck->isEnabled()) state = "3";
  return OldBillList(BillPrefix, state, Filter(), UserHolds("qx676"));
}

// Hands the chosen bill to the sales window and closes the picker. Nothing happens without a row,
// without a sales window, or if the user declines, and the picker then stays open.
void TForm_xs_xsd_xgjd::Btn_xzClick() {
  if (!CurrentHead() || !Target) return;
  if (!vcl::AskYesNo("您确定要编辑此单据吗？", this)) return;
  const vcl::Query& q = Query_xsjd;
  auto f = [&](const char* c) { return q.FieldByName(c).AsString(); };
  TForm_xs_xsd& s = *Target;
  // This has to run before LoadOldBill, while the sales window still holds the bill it was working
  // on.
  s.car_code_del_yesno();
  // The fields are passed by position, so the order of this list must match what LoadOldBill
  // expects; a swapped pair of strings would not be noticed by the compiler.
  s.LoadOldBill({f("car_code"), f("xsrq"), f("khmc"), f("lxdh"), f("jsfs"), f("jsfs_bs"), f("fpzl"), f("C_sl"),
                 f("zdr"), f("fhfs"), f("dbfs"), f("zkrq"), f("bz"), f("wl_gsmc"), f("wl_code"), f("C_ysje"),
                 f("C_ysf"), f("C_yhl"), f("C_yh"), f("C_yh_kd"), f("khlb")});
  accept();
}

// ---------------------------------------------------------------- import

TForm_xs_xsd_xgjd_bjzr::TForm_xs_xsd_xgjd_bjzr(QWidget* parent)
    : BillPickerForm("Form_xs_xsd_xgjd_bjzr", true, parent) {}

// The window title is built from SourceKind, which the opening code has to set before calling
// this. HeadSql uses the same value to choose the list of source documents.
void TForm_xs_xsd_xgjd_bjzr::FormShow() {
  setWindowTitle(SourceKind + "转入");
  BillPickerForm::FormShow();
}

ListSql TForm_xs_xsd_xgjd_bjzr::HeadSql() const { return ImportSourceList(SourceKind, Filter()); }

// Imports the chosen document into the bill named by TargetBillCode. accept stands outside the
// condition, so the window closes after an import, after a refusal, and also when nothing was
// selected or the question was answered with no.
void TForm_xs_xsd_xgjd_bjzr::Btn_xzClick() {
  if (CurrentHead() && Target &&
      vcl::AskYesNo("本单是" + SourceKind + "转入，请核实配件数量是否正确？", this)) {
    auto f = [&](const char* c) { return Query_xsjd.FieldByName(c).AsString(); };
    TForm_xs_xsd& s = *Target;
    // The header values go to the sales window before the lines are copied. If the target bill has
    // meanwhile left the state that allows adding, the user is told; the sales window is read
    // again in either case, so it shows what is really stored.
    s.TakeImportedHead(f("jsfs"), f("jsfs_bs"), f("khmc"), f("lxdh"), f("bz"));
    if (ImportLines(Data().Conn, f("car_code"), TargetBillCode, Actor::Current()) == kBillLeftNewMode)
      vcl::MsgBox(kAddRefusedElsewhereMessage.arg(TargetBillCode), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    s.car_fresh();
    s.GridEh_kc->setFocus();
  }
  accept();
}

// ================================================================ manual line

TForm_xs_xsd_sglr::TForm_xs_xsd_sglr(QWidget* parent) : vcl::Form(parent), Query_show(Data().Conn) {
  setObjectName("Form_xs_xsd_sglr");
  setWindowTitle("手工录入");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid rows(grid, this, 2);
  AddPartBoxes(this, rows, *this);
  rows.Add("仓库:", ck = Combo(this, "ck", false));
  rows.Add("数量:", xssl = Edit(this, "xssl"));
  rows.Add("单价:", xsdj = Edit(this, "xsdj"));
  root->addLayout(grid);
  GridEh_show = HiddenList(this, root, "GridEh_show", &Query_show, PartColumns());
  std::tie(Btn_save, Btn_close) = AddEntryBar(this, root, "Btn_save", "保存[F1]",
                                              "[注] 手工录入的配件不会增减库存,金额不会计入财务单");
  Keys().AddGrid(GridEh_show);
  // Set only now because the lookup keeps pointers to the query, the grid and this form's boxes,
  // all of which must exist. Follow connects to the address of lookup_, so the member is filled
  // first and connected afterwards.
  lookup_ = {&Query_show, GridEh_show, this};
  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_sglr::Btn_saveClick);
  lookup_.Follow(this);
  connect(GridEh_show, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd_sglr::TakeLookupRow);
  resize(760, 420);
}

void TForm_xs_xsd_sglr::FillLists() {
  FillPartLists(*this);
  FillWarehouses(ck);
}

void TForm_xs_xsd_sglr::changeEvent(QEvent* e) {
  // Every activation (also coming back from the name picker) fills the lists again and
  // puts the warehouse back on the default one.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FillLists();
  vcl::Form::changeEvent(e);
}

void TForm_xs_xsd_sglr::TakeLookupRow() {
  lookup_.Take([this](const vcl::Query& row) { ShowManualPart(row, *this); });
}

// Saves one hand-typed line and stays open for the next one. If the bill can no longer take lines,
// the sales window is read again and false is returned with the boxes untouched. After a success
// the part category and the warehouse are kept, which helps when similar parts follow each other.
bool TForm_xs_xsd_sglr::Btn_saveClick() {
  const std::optional<ManualInput> in = EnteredManualLine(this, *this);
  if (!in || !Target) return false;
  // OldBillMode tells the insert how the sales window holds the bill, so it can be refused if the
  // bill has left that state elsewhere.
  if (AddManualLine(Data().Conn, Target->car_code->text(), BillTypeOf(BillPrefix), *in, AmountOf(Target->C_sl),
                    Actor::Current(), Target->OldBillMode()) == kBillLeftNewMode) {
    vcl::MsgBox(kAddRefusedElsewhereMessage.arg(Target->car_code->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning,
                this);
    Target->car_fresh();
    return false;
  }
  Target->car_fresh();
  for (QLineEdit* e : {pjbm, pjmc, xssl, xsdj}) e->clear();
  Clear({cx, cd, dw});
  pjbm->setFocus();
  return true;
}

bool TForm_xs_xsd_sglr::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  if (forms::InGrid(receiver, GridEh_show) && IsEnter(key)) {
    TakeLookupRow();
    return true;
  }
  // DownKey and EnterKey return false for keys they do not use, so they can be chained and the
  // base form still receives the rest.
  if (lookup_.DownKey(receiver, key) || lookup_.EnterKey(this, receiver, key, "CK_SGLR")) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================ urgent parts

TForm_xs_xsd_jj::TForm_xs_xsd_jj(QWidget* parent)
    : vcl::Form(parent), Query_show(Data().Conn), Query_gys(Data().Conn) {
  setObjectName("Form_xs_xsd_jj");
  setWindowTitle("急件");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid rows(grid, this, 4);
  AddPartBoxes(this, rows, *this);
  rows.Add("通用车型:", tycx = Combo(this, "tycx"));
  rows.Add("原厂编码:", ycbm = Edit(this, "ycbm"));
  rows.Add("互换码:", hhm = Edit(this, "hhm"));
  L_xssl = rows.Add("销售数量:", xssl = Edit(this, "xssl"));
  rows.Add("销售单价:", xsdj = Edit(this, "xsdj"));
  rows.Add("批发单价:", pfdj = Edit(this, "pfdj"));
  rows.Add("调拨单价:", dbdj = Edit(this, "dbdj"));
  rows.Add("原厂单价:", ycdj = Edit(this, "ycdj"));
  rows.Add("外币单价:", wbdj = Edit(this, "wbdj"));
  rows.Add("销售价A", lsdj1 = Edit(this, "lsdj1"));
  rows.Add("销售价B", lsdj2 = Edit(this, "lsdj2"));
  rows.Add("销售价C", lsdj3 = Edit(this, "lsdj3"));
  rows.Add("销售价D", lsdj4 = Edit(this, "lsdj4"));
  rows.Add("仓库:", ck = Combo(this, "ck", false));
  root->addLayout(grid);
  GridEh_show = HiddenList(this, root, "GridEh_show", &Query_show, PartColumns());
  root->addWidget(new QLabel("(注:以下内容,未清楚供货商和结算方式时可不填,在急件处理时再填写)", this));
  auto* buy = new QGridLayout;
  vcl::LabelledGrid buyRows(buy, this, 4);
  buyRows.Add("供货单位:", ghdw = Edit(this, "ghdw"));
  buyRows.Add("联系电话:", lxdh = Edit(this, "lxdh"));
  buyRows.Add("结算方式:", jsfs = Combo(this, "jsfs", false));
  buyRows.Add("发票种类:", fpzl = Combo(this, "fpzl", false));
  buyRows.Add("拿货数量:", nhsl = Edit(this, "nhsl"));
  buyRows.Add("拿货单价:", jhdj = Edit(this, "jhdj"));
  buyRows.Add("配件金额:", C_pjje = Edit(this, "C_pjje"));
  buyRows.Add("优惠金额:", C_yh = Edit(this, "C_yh"));
  buyRows.Add("应付金额:", C_yfje = Edit(this, "C_yfje"));
  buyRows.Add("本次付款:", C_sfje = Edit(this, "C_sfje"));
  buyRows.Add("拿货人:", nhr = Combo(this, "nhr"));
  nhrq = new QDateEdit(QDate::currentDate(), this);
  nhrq->setObjectName("nhrq");
  nhrq->setDisplayFormat("yyyy-MM-dd");
  buyRows.Add("拿货日期:", nhrq);
  // Part amount and payable amount are results of FollowAmounts, not inputs. Payment and discount
  // stay open for typing.
  C_pjje->setReadOnly(true);
  C_yfje->setReadOnly(true);
  root->addLayout(buy);
  GridEh_gys = HiddenList(this, root, "GridEh_gys", &Query_gys, {Col("khmc", "供应商", 220), Col("lxdh", "联系电话", 120)});
  std::tie(Btn_save, Btn_close) = AddEntryBar(this, root, "Btn_save", "保存[F1]");
  Keys().AddGrid(GridEh_show);
  Keys().AddGrid(GridEh_gys);
  lookup_ = {&Query_show, GridEh_show, this};
  resize(900, 600);

  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_jj::Btn_saveClick);
  lookup_.Follow(this);
  connect(GridEh_show, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd_jj::TakeLookupRow);
  connect(GridEh_gys, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd_jj::TakeSupplier);
  // Searches suppliers while the user types, with one bound pattern for both name columns. As in
  // the part lookup, textEdited keeps TakeSupplier from reopening the list when it writes the
  // chosen name.
  connect(ghdw, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.isEmpty()) {
      GridEh_gys->hide();
      return;
    }
    Query_gys.SetSQL("select khmc, lxdh from Supplier where khmc_jm like :t escape '\\' or khmc like :t escape '\\' "
                     "order by id");
    Query_gys.Bind("t", "%" + LikeEscape(t) + "%");
    Query_gys.Open();
    GridEh_gys->setVisible(!Query_gys.IsEmpty());
  });
  // The final false selects the entry behaviour: emptying the purchase quantity or price does not
  // touch the amounts. The filling_ member is shared with FillLists and the clearing after a save.
  FollowAmounts(this, {C_pjje, C_yh, C_yfje, C_sfje}, nhsl, jhdj, jsfs, filling_, false);
}

void TForm_xs_xsd_jj::FillLists() {
  // Rebuilding the settlement list changes its current text, which would otherwise start a
  // dictionary query and a recalculation of amounts the user has already entered.
  filling_ = true;
  FillPartLists(*this);
  FillDictComboByName(tycx, "通用车型", "0");
  // The lists are filled on each activation, so the chosen settlement method is remembered and
  // selected again. If it is no longer in the list, findText gives -1 and nothing is selected.
  const QString method = jsfs->currentText();
  FillDictComboById(jsfs, "结算方式", "0");
  jsfs->setCurrentIndex(jsfs->findText(method));
  FillDictComboById(fpzl, "发票种类", "1");
  FillUserCombo(nhr);
  FillWarehouses(ck);
  filling_ = false;
}

// Coming back from another window, such as the part-name picker, counts as an activation and
// refreshes the lists, so entries added meanwhile become available.
void TForm_xs_xsd_jj::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FillLists();
  vcl::Form::changeEvent(e);
}

// RepairTag and CallerTag must be set before this call. A repair order changes the quantity label
// to say that returned material is entered as a negative number. When the sales window opened the
// form the focus starts on the quantity, in other cases on the part code.
void TForm_xs_xsd_jj::FormShow() {
  FillLists();
  if (RepairTag == "wx_jj") L_xssl->setText("销售数量:(退料输入负数)");
  nhrq->setDate(QDate::currentDate());
  for (QLineEdit* e : {C_pjje, C_yh, C_yfje, C_sfje}) e->setText("0");
  if (CallerTag == "Form_xs_xsd") xssl->setFocus();
  else pjbm->setFocus();
}

void TForm_xs_xsd_jj::TakeLookupRow() {
  // Take adds code and name after this callback, so they are not copied here. Prices pass through
  // Decimal to get plain text.
  lookup_.Take([this](const vcl::Query& row) {
    auto f = [&](const char* c) { return row.FieldByName(c).AsString(); };
    auto money = [&](const char* c) { return Decimal::FromField(row.FieldByName(c)).ToPlainString(); };
    ycbm->setText(f("ycbm"));
    hhm->setText(f("hhm"));
    for (auto [box, c] : {std::pair{pjfl, "pjfl"}, {cx, "cx"}, {tycx, "tycx"}, {cd, "cd"}, {dw, "dw"}})
      box->setEditText(f(c));
    // Setting the purchase price fires textChanged, so the purchase amounts are recalculated at
    // once from this price and the quantity in nhsl.
    jhdj->setText(money("jhdj"));
    xsdj->setText(money("lsdj"));
    for (auto [e, c] : {std::pair{ycdj, "ycdj"}, {pfdj, "pfdj"}, {dbdj, "dbdj"}, {wbdj, "wbdj"}, {lsdj1, "lsdj1"},
                        {lsdj2, "lsdj2"}, {lsdj3, "lsdj3"}, {lsdj4, "lsdj4"}})
      e->setText(money(c));
  });
}

// Takes name and telephone of the marked supplier, or of the first one when no row is current,
// then hides the list and returns the focus to the supplier box.
void TForm_xs_xsd_jj::TakeSupplier() {
  if (Query_gys.IsEmpty()) return;
  Query_gys.MoveTo(std::max(0, GridEh_gys->CurrentSourceRow()));
  ghdw->setText(Query_gys.FieldByName("khmc").AsString());
  lxdh->setText(Query_gys.FieldByName("lxdh").AsString());
  GridEh_gys->hide();
  ghdw->setFocus();
}

UrgentInput TForm_xs_xsd_jj::Input() const {
  using U = UrgentInput;
  UrgentInput in;
  // Each pair joins a member of the input record to the box it is read from. The paid amount is
  // not in the list, because it is set below from AmountBoxes.
  ReadBoxes<U>(in, {{&U::pjbm, pjbm},     {&U::pjmc, pjmc},     {&U::cx, cx},         {&U::cd, cd},
                    {&U::dw, dw},         {&U::pjfl, pjfl},     {&U::tycx, tycx},     {&U::ycbm, ycbm},
                    {&U::hhm, hhm},       {&U::ck, ck},         {&U::xssl, xssl},     {&U::xsdj, xsdj},
                    {&U::nhsl, nhsl},     {&U::jhdj, jhdj},     {&U::ycdj, ycdj},     {&U::pfdj, pfdj},
                    {&U::dbdj, dbdj},     {&U::wbdj, wbdj},     {&U::lsdj1, lsdj1},   {&U::lsdj2, lsdj2},
                    {&U::lsdj3, lsdj3},   {&U::lsdj4, lsdj4},   {&U::ghdw, ghdw},     {&U::lxdh, lxdh},
                    {&U::jsfs, jsfs},     {&U::fpzl, fpzl},     {&U::nhr, nhr},       {&U::nhrq, nhrq},
                    {&U::C_pjje, C_pjje}, {&U::C_yh, C_yh},     {&U::C_yfje, C_yfje}});
  const AmountBoxes amounts{C_pjje, C_yh, C_yfje, C_sfje};
  // Overwrites the raw discount text read above. Discount and payment are the two purchase amounts
  // the user can type, so both go through AmountBoxes, which keeps unreadable text as it is for
  // the check.
  in.C_yh = amounts.Discount();
  in.C_sfje = amounts.PaidNow();
  return in;
}

// Validates, stores the urgent part with either the repair order or the sales bill, then clears
// the form for the next part. True is returned only after a completed save; each refusal returns
// false before the boxes are cleared.
bool TForm_xs_xsd_jj::Btn_saveClick() {
  const UrgentInput in = Input();
  const UrgentCheck check = CheckUrgent(in);
  if (check != UrgentCheck::Ok) {
    vcl::ShowInfo(UrgentCheckMessage(check), this);
    (check == UrgentCheck::NoName ? static_cast<QWidget*>(pjmc)
                                  : check == UrgentCheck::NoWarehouse ? static_cast<QWidget*>(ck) : xssl)
        ->setFocus();
    return false;
  }
  // RepairTag chooses the route and with it the pointer that has to be set: Order for a repair
  // order, Target for a sales bill. Without that window there is nothing to add to, so the save
  // ends quietly.
  if (RepairTag == "wx_jj") {
    if (!Order) return false;
    if (SaveUrgentForRepair(Data().Conn, *Order, in, Params().cs_rkppbz, Actor::Current()) == kOrderClosedElsewhere)
      return OrderClosedElsewhere(*Order, this);
  } else {
    if (!Target) return false;
    // A bill that left the sales window (completed or opened again elsewhere) takes no part:
    // said, the sales window reads the bill again, and the boxes keep what was typed.
    if (SaveUrgentForSale(Data().Conn, Target->car_code->text(), AmountOf(Target->C_sl), in, Actor::Current(),
                          Target->OldBillMode()) == kBillLeftNewMode) {
      vcl::MsgBox(kAddRefusedElsewhereMessage.arg(Target->car_code->text()), vcl::MsgButtons::Ok,
                  vcl::MsgIcon::Warning, this);
      Target->car_fresh();
      return false;
    }
    Target->car_fresh();
  }
  // Clearing the boxes fires their change signals. With the flag raised no recalculation runs on
  // half-cleared values, and the four amounts can be put back to "0". Invoice kind and warehouse
  // keep their values for the next part.
  filling_ = true;
  for (QLineEdit* e : {pjbm, pjmc, ycbm, hhm, xssl, xsdj, pfdj, dbdj, ycdj, wbdj, lsdj1, lsdj2, lsdj3, lsdj4, nhsl, jhdj,
                       ghdw, lxdh})
    e->clear();
  Clear({cx, cd, dw, pjfl, tycx, jsfs, nhr});
  for (QLineEdit* e : {C_pjje, C_yh, C_yfje, C_sfje}) e->setText("0");
  nhrq->setDate(QDate::currentDate());
  filling_ = false;
  pjbm->setFocus();
  return true;
}

bool TForm_xs_xsd_jj::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool inParts = forms::InGrid(receiver, GridEh_show);
  const bool inSuppliers = forms::InGrid(receiver, GridEh_gys);
  if (inParts && IsEnter(key)) {
    TakeLookupRow();
    return true;
  }
  if (inSuppliers) {
    if (IsEnter(key)) {
      TakeSupplier();
      return true;
    }
    // In the supplier list the 0 of the number pad leads back to the supplier box, so the user can
    // go on typing without leaving the pad. Ctrl+Delete shares this branch just to be used up; the
    // test on the next step tells the two apart.
    if ((key == Qt::Key_0 && (e->modifiers() & Qt::KeypadModifier)) ||
        forms::IsCtrlDelete(e)) {
      if (key == Qt::Key_0) ghdw->setFocus();
      return true;
    }
  }
  // The first Escape closes an open lookup list, and the form itself receives the key when no list
  // is showing. This must come before the base class, which would otherwise get the key at once.
  if (key == Qt::Key_Escape && (GridEh_show->isVisible() || GridEh_gys->isVisible())) {
    GridEh_show->hide();
    GridEh_gys->hide();
    return true;
  }
  if (lookup_.DownKey(receiver, key)) return true;
  if (key == Qt::Key_Down && receiver == ghdw && GridEh_gys->isVisible()) {
    GridEh_gys->setFocus();
    GridEh_gys->SetCurrentSourceRow(0);
    return true;
  }
  if (lookup_.EnterKey(this, receiver, key, "CK_JJ")) return true;
  if (receiver == lsdj4 && IsEnter(key)) {
    ck->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ---------------------------------------------------------------- manual material

TForm_xs_xsd_jj_dd::TForm_xs_xsd_jj_dd(QWidget* parent) : vcl::Form(parent), Query_show(Data().Conn) {
  setObjectName("Form_xs_xsd_jj_dd");
  setWindowTitle("手工录入(材料)");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid rows(grid, this, 2);
  AddPartBoxes(this, rows, *this);
  rows.Add("销售数量:", xssl = Edit(this, "xssl"));
  rows.Add("销售单价:", xsdj = Edit(this, "xsdj"));
  rows.Add("仓库:", ck = Combo(this, "ck", false));
  root->addLayout(grid);
  GridEh_show = HiddenList(this, root, "GridEh_show", &Query_show, PartColumns());
  std::tie(Btn_save, Btn_close) = AddEntryBar(this, root, "Btn_save", "保存[F1]", "[注] 手工录入不会增减库存");
  Keys().AddGrid(GridEh_show);
  lookup_ = {&Query_show, GridEh_show, this};
  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_jj_dd::Btn_saveClick);
  lookup_.Follow(this);
  // Double-click takes the list row with the same field copy as the manual sales line: retail
  // price, category, model, origin and unit, followed by code and name.
  connect(GridEh_show, &QAbstractItemView::doubleClicked, this,
          [this] { lookup_.Take([this](const vcl::Query& row) { ShowManualPart(row, *this); }); });
  resize(700, 400);
}

void TForm_xs_xsd_jj_dd::FillLists() {
  FillPartLists(*this);
  FillWarehouses(ck);
}

// Adds a hand-typed material line to the repair order. If the order was closed elsewhere, the
// shared helper tells the user, refreshes the order and returns false, so the boxes keep their
// content.
bool TForm_xs_xsd_jj_dd::Btn_saveClick() {
  const std::optional<ManualInput> in = EnteredManualLine(this, *this);
  if (!in || !Order) return false;
  // The newest settings row is used, being first in descending id order. The save receives true
  // only for the value "0"; a missing row reads as an empty string and so gives false.
  const QString cwjs =
      Data().Conn.Scalar("select wx_cwjs from RepairParameterPrint order by id desc").toString();
  if (SaveManualMaterial(Data().Conn, *Order, *in, cwjs == "0", Actor::Current()) == kOrderClosedElsewhere)
    return OrderClosedElsewhere(*Order, this);
  for (QLineEdit* e : {pjbm, pjmc, xssl, xsdj}) e->clear();
  Clear({cx, cd, dw, pjfl});
  pjbm->setFocus();
  return true;
}

bool TForm_xs_xsd_jj_dd::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  return lookup_.EnterKey(this, receiver, e->key(), "WXJJ_SGLR") || vcl::Form::KeyPreview(receiver, e);
}

// ================================================================ urgent query and receipt

TForm_xs_xsd_jj_cx::TForm_xs_xsd_jj_cx(QWidget* parent) : vcl::Form(parent), Query_jj(Data().Conn) {
  setObjectName("Form_xs_xsd_jj_cx");
  setWindowTitle("急件查询");
  auto* root = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel("供货单位:", this));
  filters->addWidget(ghdw = Edit(this, "ghdw"));
  ghdw_cx = vcl::NewButton(this, "ghdw_cx", "…", filters);
  filters->addWidget(new QLabel("出库单号:", this));
  filters->addWidget(car_code = Edit(this, "car_code"));
  filters->addWidget(new QLabel("配件编码:", this));
  filters->addWidget(pjbm = Edit(this, "pjbm"));
  filters->addWidget(new QLabel("配件名称:", this));
  filters->addWidget(pjmc = Edit(this, "pjmc"));
  R_jq = Radio(this, "R_jq", "精确");
  R_mh = Radio(this, "R_mh", "模糊");
  R_mh->setChecked(true);
  // The strip gives the two match buttons a parent of their own. Radio buttons are exclusive among
  // siblings, so without it choosing a match kind would untick the receipt state beside it.
  filters->addWidget(forms::Strip(this, {R_jq, R_mh}));
  R_wrk = Radio(this, "R_wrk", "未入库");
  R_yrk = Radio(this, "R_yrk", "已入库");
  R_qb = Radio(this, "R_qb", "全部急件");
  // Ticked before its handler is connected in the loop below, so the window opens without running
  // a search.
  R_wrk->setChecked(true);
  for (QRadioButton* r : {R_wrk, R_yrk, R_qb}) {
    filters->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Btn_searchClick();
    });
  }
  root->addLayout(filters);
  GridEh_jj = vcl::NewDataGrid(
      this, "GridEh_jj", &Query_jj,
      {Col("nhrq", "日期", 90, "", vcl::FooterKind::Count), Col("car_code", "出库单号", 110), Col("ghdw", "供货单位", 120),
       Col("pjbm", "配件编码"), Col("pjmc", "配件名称", 120), Col("cx", "车型"), Col("cd", "产地"), Col("dw", "单位", 40),
       Col("nhsl", "拿货数量", 60, "", vcl::FooterKind::Sum), Col("jhdj", "拿货单价", 70, "0.00"),
       Col("jhje", "拿货金额", 80, "0.00", vcl::FooterKind::Sum), Col("xssl", "销售数量", 60, "", vcl::FooterKind::Sum),
       Col("xsdj", "销售单价", 70, "0.00"), Col("xsje", "销售金额", 80, "0.00", vcl::FooterKind::Sum),
       Col("jsfs", "结算方式"), Col("nhr", "拿货人"), Col("ck", "仓库")});
  GridEh_jj->SetFooterVisible(true);
  root->addWidget(GridEh_jj, 1);
  auto* bar = new QHBoxLayout;
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]");
  Btn_rk = AddBarButton(bar, "Btn_rk", "入库[F2]", QKeySequence(Qt::Key_F2));
  Btn_th = AddBarButton(bar, "Btn_th", "退货[F3]", QKeySequence(Qt::Key_F3));
  Btn_clear = AddBarButton(bar, "Btn_clear", "清空[F4]", QKeySequence(Qt::Key_F4));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  bar->addWidget(new QLabel("注：1、(急件入库)后将自动生成一张入库单  2、(急件退货)后直接删除急件记录", this));
  root->addLayout(bar);
  SetMainAction(Btn_search);
  Keys().AddGrid(GridEh_jj);
  resize(1200, 600);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_xs_xsd_jj_cx::Btn_searchClick);
  connect(Btn_rk, &QPushButton::clicked, this, &TForm_xs_xsd_jj_cx::Btn_rkClick);
  connect(Btn_th, &QPushButton::clicked, this, &TForm_xs_xsd_jj_cx::Btn_thClick);
  connect(Btn_clear, &QPushButton::clicked, this, &TForm_xs_xsd_jj_cx::Btn_clearClick);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_xs_xsd_jj_cx$GridEh_jj", .owner = this});
  });
  connect(ghdw_cx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_gysda_search", .callerTag = "XS_XSD_JJ_CX_1", .owner = this});
  });
  // The buttons for receipt and return depend on the marked row, so they are set again with each
  // row change.
  connect(GridEh_jj->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TForm_xs_xsd_jj_cx::FollowCurrentRow);
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(ghdw_cx, "TForm_gysda_search");
}

// Both rights are read once per opening and kept, so moving through the rows needs no new check.
// No search has run yet, which means the refresh of the buttons here leaves receipt and return
// disabled until a row is available.
void TForm_xs_xsd_jj_cx::FormShow() {
  rkRight_ = UserHolds("qx188");
  thRight_ = UserHolds("qx189");
  SetSpeedButtonRight(Btn_xssz, nullptr, "qx274");
  GridEh_jj->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd_jj_cx$GridEh_jj");
  FollowCurrentRow();
  ghdw->setFocus();
}

// Enables receipt and return when the marked record is still open and the user holds the matching
// right. A car_bs of "2" counts as closed, and an empty list disables both. The value is read by
// row number, so the query itself is not moved; the click handlers do that.
void TForm_xs_xsd_jj_cx::FollowCurrentRow() {
  bool open = false;
  if (Query_jj.Active() && !Query_jj.IsEmpty()) {
    const int row = std::clamp(GridEh_jj->CurrentSourceRow(), 0, Query_jj.RecordCount() - 1);
    open = Query_jj.Value(row, Query_jj.FieldIndex("car_bs")).toString() != "2";
  }
  Btn_rk->setEnabled(open && rkRight_);
  Btn_th->setEnabled(open && thRight_);
}

// The state falls back to the open records when neither of the other two buttons is ticked. The
// buttons are updated explicitly at the end, because an empty result or an unchanged row may send
// no row signal.
void TForm_xs_xsd_jj_cx::Btn_searchClick() {
  UrgentFilter f;
  f.supplier = ghdw->text();
  f.code = car_code->text();
  f.pjbm = pjbm->text();
  f.pjmc = pjmc->text();
  f.match = R_jq->isChecked() ? Match::Equal : Match::Contains;
  f.state = R_yrk->isChecked() ? UrgentFilter::State::Received
            : R_qb->isChecked() ? UrgentFilter::State::All
                                : UrgentFilter::State::Open;
  OpenList(Query_jj, UrgentList(f));
  if (!Query_jj.IsEmpty()) GridEh_jj->SetCurrentSourceRow(0);
  FollowCurrentRow();
}

// Used after a receipt or a return. The list is read again with the row kept where possible, and
// the buttons then follow the new state of that row.
void TForm_xs_xsd_jj_cx::Refresh() {
  forms::ReopenKeepingRow(Query_jj, GridEh_jj);
  FollowCurrentRow();
}

void TForm_xs_xsd_jj_cx::Btn_rkClick() {
  // The row state is worked out again before acting, and the enabled button serves as the
  // permission test. The same step guards the return below.
  FollowCurrentRow();
  if (!Btn_rk->isEnabled()) return;
  Query_jj.MoveTo(std::clamp(GridEh_jj->CurrentSourceRow(), 0, Query_jj.RecordCount() - 1));
  TForm_xs_xsd_jj_jhdj dlg(this);
  // Load copies the record into the dialog's boxes, so the query must already stand on the right
  // row. The list is read again after the dialog whether it was saved or cancelled.
  dlg.Load(Query_jj);
  Run(dlg);
  Refresh();
}

void TForm_xs_xsd_jj_cx::Btn_thClick() {
  FollowCurrentRow();
  if (!Btn_th->isEnabled()) return;
  Query_jj.MoveTo(std::clamp(GridEh_jj->CurrentSourceRow(), 0, Query_jj.RecordCount() - 1));
  if (!vcl::AskYesNo("急件退货后直接删除急件记录，您确定要将此急件退货吗？", this)) return;
  // ReturnUrgent answers false when the record is no longer open. The list is refreshed on both
  // outcomes, so a row changed on another workstation shows its new state.
  if (!ReturnUrgent(Data().Conn, Query_jj.FieldByName("id").AsLargeInt()))
    vcl::ShowInfo(kUrgentNotOpenMessage, this);  // received or returned on another station meanwhile
  Refresh();
}

void TForm_xs_xsd_jj_cx::Btn_clearClick() {
  for (QLineEdit* e : {ghdw, pjmc, pjbm, car_code}) e->clear();
}

bool TForm_xs_xsd_jj_cx::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (forms::InGrid(receiver, GridEh_jj) && forms::IsCtrlDelete(e)) return true;
  if (receiver == ghdw && e->key() == Qt::Key_Down) {
    vcl::ClickIfEnabled(ghdw_cx);
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

TForm_xs_xsd_jj_jhdj::TForm_xs_xsd_jj_jhdj(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_jj_jhdj");
  setWindowTitle("急件入库");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid rows(grid, this, 4);
  // A table of member addresses with object name and label. The loop below creates each box,
  // stores it through the address and locks it, since these values come from the record and serve
  // as a reference while receiving.
  const std::pair<QLineEdit**, std::pair<const char*, const char*>> shown[] = {
      {&car_code, {"car_code", "出库单号:"}}, {&pjbm, {"pjbm", "配件编码:"}},   {&pjmc, {"pjmc", "配件名称:"}},
      {&cx, {"cx", "车型:"}},                 {&cd, {"cd", "产地:"}},           {&ycbm, {"ycbm", "原厂编码:"}},
      {&pjfl, {"pjfl", "配件分类:"}},         {&dw, {"dw", "单位:"}},           {&xssl, {"xssl", "销售数量:"}},
      {&xsdj, {"xsdj", "销售单价:"}},         {&pfdj, {"pfdj", "批发单价:"}},   {&dbdj, {"dbdj", "调拨单价:"}},
      {&ycdj, {"ycdj", "原厂单价:"}},         {&wbdj, {"wbdj", "外币单价:"}},   {&lsdj1, {"lsdj1", "销售价A"}},
      {&lsdj2, {"lsdj2", "销售价B"}},         {&lsdj3, {"lsdj3", "销售价C"}},   {&lsdj4, {"lsdj4", "销售价D"}},
      {&kcsx, {"kcsx", "库存上限:"}},         {&kcxx, {"kcxx", "库存下限:"}}};
  for (const auto& [e, names] : shown) {
    *e = Edit(this, names.first);
    (*e)->setReadOnly(true);
    rows.Add(QString::fromUtf8(names.second), *e);
  }
  // The two stock limits are the exception in the table and can be typed. The validator accepts an
  // empty box or digits, so "12" is possible while "-1" and "1.5" are not.
  kcsx->setReadOnly(false);
  kcxx->setReadOnly(false);
  for (QLineEdit* e : {kcsx, kcxx}) e->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), e));
  rows.Add("拿货单价:", jhdj = Edit(this, "jhdj"));
  rows.Add("拿货数量:", nhsl = Edit(this, "nhsl"));
  nhrq = new QDateEdit(QDate::currentDate(), this);
  nhrq->setObjectName("nhrq");
  nhrq->setDisplayFormat("yyyy-MM-dd");
  rows.Add("拿货日期:", nhrq);
  rows.Add("供货单位:", ghdw = Edit(this, "ghdw"));
  rows.Add("联系电话:", lxdh = Edit(this, "lxdh"));
  rows.Add("结算方式:", jsfs = Combo(this, "jsfs", false));
  rows.Add("发票种类:", fpzl = Combo(this, "fpzl", false));
  rows.Add("配件金额:", C_pjje = Edit(this, "C_pjje"));
  rows.Add("优惠金额:", C_yh = Edit(this, "C_yh"));
  rows.Add("应付金额:", C_yfje = Edit(this, "C_yfje"));
  rows.Add("本次付款:", C_sfje = Edit(this, "C_sfje"));
  rows.Add("拿货人:", nhr = Combo(this, "nhr"));
  rows.Add("仓库:", ck = Combo(this, "ck", false));
  rows.Add("备注:", bz = Edit(this, "bz"));
  C_pjje->setReadOnly(true);
  C_yfje->setReadOnly(true);
  root->addLayout(grid);
  std::tie(Btn_save, Btn_close) =
      AddEntryBar(this, root, "Btn_save", "保存入库[F1]",
                  "[注] 请核对拿货单价后保存入库，修改拿货单价将直接修改急件所在销售单的利润");
  resize(1000, 420);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_xs_xsd_jj_jhdj::Btn_saveClick);
  // The final true selects the receipt behaviour: an emptied quantity or price counts as 0 and the
  // amounts follow at once.
  FollowAmounts(this, {C_pjje, C_yh, C_yfje, C_sfje}, nhsl, jhdj, jsfs, filling_, true);
}

// Fills the dialog from the current row of the given query. The filling flag stays up for the
// whole load, so the stored amounts appear as they were saved and are not replaced by freshly
// calculated ones.
void TForm_xs_xsd_jj_jhdj::Load(const vcl::Query& r) {
  filling_ = true;
  FillDictComboById(jsfs, "结算方式", "0");
  FillDictComboById(fpzl, "发票种类", "1");
  FillUserCombo(nhr);
  FillWarehouses(ck);
  auto f = [&](const char* c) { return r.FieldByName(c).AsString(); };
  auto money = [&](const char* c) { return Decimal::FromField(r.FieldByName(c)).ToPlainString(); };
  UrgentId = f("id");
  SalesLineId = f("sales_glid");
  for (auto [e, c] : {std::pair{car_code, "car_code"}, {pjbm, "pjbm"}, {pjmc, "pjmc"}, {cx, "cx"}, {cd, "cd"},
                      {ycbm, "ycbm"}, {pjfl, "pjfl"}, {dw, "dw"}, {ghdw, "ghdw"}, {lxdh, "lxdh"}})
    e->setText(f(c));
  for (auto [e, c] : {std::pair{xssl, "xssl"}, {nhsl, "nhsl"}, {xsdj, "xsdj"}, {jhdj, "jhdj"}, {ycdj, "ycdj"},
                      {pfdj, "pfdj"}, {dbdj, "dbdj"}, {wbdj, "wbdj"}, {lsdj1, "lsdj1"}, {lsdj2, "lsdj2"},
                      {lsdj3, "lsdj3"}, {lsdj4, "lsdj4"}, {C_pjje, "C_pjje"}, {C_yh, "C_yh"}, {C_yfje, "C_yfje"},
                      {C_sfje, "C_sfje"}})
    e->setText(money(c));
  // The receipt starts from the record's own settlement, invoice kind and warehouse: the
  // stock it books belongs where the record says.
  for (auto [box, c] : {std::pair{jsfs, "jsfs"}, {fpzl, "fpzl"}, {ck, "ck"}, {nhr, "nhr"}}) {
    const QString v = f(c);
    // An empty field leaves the selection that the list filling made, such as the default
    // warehouse.
    if (v.isEmpty()) continue;
    int i = box->findText(v);
    // A stored value that is no longer in the list is added and selected, so saving does not
    // quietly replace it. With four entries, the added one gets index 4.
    if (i < 0) {
      box->addItem(v);
      i = box->count() - 1;
    }
    box->setCurrentIndex(i);
  }
  // Blanks around the stored date are removed, since the fixed format would not match with them. A
  // missing or unreadable date becomes today.
  const QDate d = QDate::fromString(f("nhrq").trimmed(), "yyyy-MM-dd");
  nhrq->setDate(d.isValid() ? d : QDate::currentDate());
  filling_ = false;
}

ReceiptInput TForm_xs_xsd_jj_jhdj::Input() const {
  using R = ReceiptInput;
  ReceiptInput in;
  // Reads the boxes that the receipt can store, among them the locked sale price and the
  // calculated amounts. Discount and payment are set afterwards through AmountBoxes, as in the
  // urgent entry, so both windows treat typed amounts alike.
  ReadBoxes<R>(in, {{&R::ck, ck},         {&R::ghdw, ghdw}, {&R::lxdh, lxdh},     {&R::jsfs, jsfs},
                    {&R::fpzl, fpzl},     {&R::nhr, nhr},   {&R::nhrq, nhrq},     {&R::bz, bz},
                    {&R::nhsl, nhsl},     {&R::jhdj, jhdj}, {&R::xsdj, xsdj},     {&R::C_pjje, C_pjje},
                    {&R::C_yh, C_yh},     {&R::C_yfje, C_yfje}, {&R::kcsx, kcsx},
                    {&R::kcxx, kcxx}});
  const AmountBoxes amounts{C_pjje, C_yh, C_yfje, C_sfje};
  in.C_yh = amounts.Discount();
  in.C_sfje = amounts.PaidNow();
  return in;
}

// Books the receipt after two checks. The first looks at the typed input and comes before the
// question, so the user is not asked to confirm something incomplete. The second is the answer of
// ReceiveUrgent itself. On any refusal the dialog stays open with its values.
bool TForm_xs_xsd_jj_jhdj::Btn_saveClick() {
  const ReceiptInput in = Input();
  const ReceiptCheck check = CheckReceipt(in);
  if (check != ReceiptCheck::Ok) {
    vcl::ShowInfo(ReceiptCheckMessage(check), this);
    // ReceiptCheckFocus names the box by its object name, so those names must match the ones given
    // in the constructor. If no such box exists the focus stays where it is.
    if (auto* w = findChild<QWidget*>(ReceiptCheckFocus(check))) w->setFocus();
    return false;
  }
  if (!vcl::AskYesNo("急件入库后将自动生成一张入库单，您确定要将此急件入库吗？", this)) return false;
  const ReceiptResult r =
      ReceiveUrgent(Data().Conn, UrgentId.toLongLong(), in, Params().cs_rkppbz, Actor::Current());
  if (r.check != ReceiptCheck::Ok) {
    vcl::ShowInfo(ReceiptCheckMessage(r.check), this);
    return false;
  }
  vcl::ShowInfo("急件入库成功，请注意库存变化！", this);
  accept();
  return true;
}

// ================================================================ void log

TForm_xs_xsd_lscx_log::TForm_xs_xsd_lscx_log(QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), Query_dhmx(Data().Conn) {
  setObjectName("Form_xs_xsd_lscx_log");
  setWindowTitle("出库历史查询");
  auto* root = new QVBoxLayout(this);
  auto* filters = new QGridLayout;
  vcl::LabelledGrid rows(filters, this, 4);
  rows.Add("客户名称:", khmc = Edit(this, "khmc"));
  khmc_cx = vcl::NewButton(this, "khmc_cx", "…");
  rows.Add("结算方式:", jsfs = Combo(this, "jsfs"));
  rows.Add("发票种类:", fpzl = Combo(this, "fpzl"));
  rows.Add("单据编号:", car_code = Edit(this, "car_code"));
  rows.Add("开单员:", oper_name = Combo(this, "oper_name"));
  rows.Add("业务员:", yyy = Combo(this, "yyy"));
  rq1 = Dated(this, "rq1", "开单日期:");
  rq2 = Dated(this, "rq2", "日期至:");
  rows.Add(rq1.box, rq1.date);
  rows.Add(rq2.box, rq2.date);
  root->addLayout(filters);
  auto* radios = new QHBoxLayout;
  radios->addWidget(khmc_cx);
  R_mh = Radio(this, "R_mh", "模糊");
  R_jq = Radio(this, "R_jq", "精确");
  R_mh->setChecked(true);
  // The match pair sits in its own strip, so it is exclusive apart from the payment buttons, which
  // are placed directly on the form.
  radios->addWidget(forms::Strip(this, {R_mh, R_jq}));
  radios->addWidget(R_qb = Radio(this, "R_qb", "全部"));
  radios->addWidget(R_yjq = Radio(this, "R_yjq", "己结清"));
  radios->addWidget(R_wfq = Radio(this, "R_wfq", "未付清"));
  R_qb->setChecked(true);
  // Connected to clicked, not toggled: clicking the button that is already ticked runs the search
  // again, and ticking one from code does not.
  for (QRadioButton* r : {R_qb, R_yjq, R_wfq})
    connect(r, &QRadioButton::clicked, this, &TForm_xs_xsd_lscx_log::Btn_cxClick);
  radios->addWidget(C_show = ShowDetailBox(this));
  radios->addStretch();
  root->addLayout(radios);
  // The shared column list is copied before the two voiding columns are added, so other windows
  // keep the plain version.
  GridEh_dh = vcl::NewDataGrid(this, "GridEh_dh", &Query_dh,
                               QVector<vcl::GridColumn>(HistoryBillColumns())
                                   << Col("cz_name", "作废人") << Col("cz_time", "作废时间", 130));
  GridEh_dh->SetFooterVisible(true);
  root->addWidget(GridEh_dh, 2);
  QVector<vcl::GridColumn> lines = BillLineColumns();
  lines.removeAt(1);  // the log keeps no hand-typed mark column
  root->addWidget(P_mx = DetailPanel(this, this, &Query_dhmx, lines, GridEh_dhmx), 1);
  auto* bar = new QHBoxLayout;
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  Btn_sc = AddBarButton(bar, "Btn_sc", "删除[F3]", QKeySequence(Qt::Key_F3));
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空[F4]", QKeySequence(Qt::Key_F4));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  root->addLayout(bar);
  SetMainAction(Btn_cx);
  Keys().AddGrid(GridEh_dh);
  resize(1200, 640);
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_xs_xsd_lscx_log::Btn_cxClick);
  connect(Btn_sc, &QPushButton::clicked, this, &TForm_xs_xsd_lscx_log::Btn_scClick);
  connect(Btn_qk, &QPushButton::clicked, this, &TForm_xs_xsd_lscx_log::Btn_qkClick);
  connect(Btn_dc, &QPushButton::clicked, this, [this] { forms::ExportList(GridEh_dh, this); });
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_xs_xsd_lscx_log$GridEh_dh", .owner = this});
  });
  connect(khmc_cx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khda_search", .callerTag = "XS_LSCX_LOG_1", .owner = this});
  });
  // Unlike the bill pickers, the log reads the lines again each time the detail box is ticked,
  // without looking at DetailFlag.
  FollowDetail(this, C_show, P_mx, GridEh_dh, [this] { car_dhmx_fresh(); }, [this] { car_dhmx_fresh(); });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(khmc_cx, "TForm_khda_search");
}

// Starts with today as the first day and no ticked end date. The choice lists are cleared after
// filling, so none of them restricts the first search by accident. No search runs until the user
// asks for one.
void TForm_xs_xsd_lscx_log::FormShow() {
  rq1.Set(QDate::currentDate(), true);
  rq2.Set(QDate::currentDate(), false);
  FillDictComboByName(jsfs, "结算方式", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  FillDictComboByName(yyy, "业务员", "0");
  FillUserCombo(oper_name);
  Clear({jsfs, fpzl, yyy, oper_name});
  GridEh_dh->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd_lscx_log$GridEh_dh");
  khmc->setFocus();
}

// Collects all filters, keeps the resulting statement in last_ and shows the list. Clearing
// DetailFlag and the explicit line refresh cover the case where the new list is empty or its first
// row is already current.
void TForm_xs_xsd_lscx_log::Btn_cxClick() {
  VoidLogFilter f;
  f.customer = khmc->text();
  f.jsfs = Text(jsfs);
  f.fpzl = Text(fpzl);
  f.code = car_code->text();
  f.oper = Text(oper_name);
  f.yyy = Text(yyy);
  f.match = R_jq->isChecked() ? Match::Equal : Match::Contains;
  f.dates = {rq1.Text(), rq2.Text()};
  f.paid = R_yjq->isChecked() ? VoidLogFilter::Paid::Settled
           : R_wfq->isChecked() ? VoidLogFilter::Paid::Owing
                                : VoidLogFilter::Paid::All;
  last_ = VoidLogList(BillPrefix, f);
  DetailFlag.clear();
  OpenList(Query_dh, last_);
  if (!Query_dh.IsEmpty()) GridEh_dh->SetCurrentSourceRow(0);
  car_dhmx_fresh();
  GridEh_dh->setFocus();
}

// Reads the log list again after a deletion, keeping the row position, and then loads the lines
// for the row that is now current.
void TForm_xs_xsd_lscx_log::car_dh_fresh() {
  DetailFlag.clear();
  forms::ReopenKeepingRow(Query_dh, GridEh_dh);
  car_dhmx_fresh();
}

// Opens both lists with a condition that is never true. This gives empty results that still have
// their columns, which closing the queries would not.
void TForm_xs_xsd_lscx_log::car_clear() {
  Query_dh.SetSQL("select * from Sales_Log where 1 = 2");
  Query_dh.Open();
  Query_dhmx.SetSQL("select * from SalesList_Log where 1 = 2");
  Query_dhmx.Open();
}

// Before the first search nothing is done; after a search without hits both lists are emptied.
// Otherwise the lines are looked up by the id of the log entry together with the bill number,
// because a bill number alone does not name one particular log entry.
void TForm_xs_xsd_lscx_log::car_dhmx_fresh() {
  if (!Query_dh.Active() || Query_dh.IsEmpty()) {
    if (Query_dh.Active()) car_clear();
    return;
  }
  Query_dh.MoveTo(std::clamp(GridEh_dh->CurrentSourceRow(), 0, Query_dh.RecordCount() - 1));
  OpenList(Query_dhmx, VoidLogLines(Query_dh.FieldByName("id").AsLargeInt(), Query_dh.FieldByName("car_code").AsString()));
  DetailFlag = "OK";
}

// Deletes the marked log entry by its id after a warning. The query is moved to the grid row
// first, so the id belongs to the entry the user sees marked.
void TForm_xs_xsd_lscx_log::Btn_scClick() {
  if (!Query_dh.Active() || Query_dh.IsEmpty()) return;
  Query_dh.MoveTo(std::clamp(GridEh_dh->CurrentSourceRow(), 0, Query_dh.RecordCount() - 1));
  if (vcl::MsgBox("您确定要删除此日志吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  DeleteVoidLogEntry(Data().Conn, Query_dh.FieldByName("id").AsLargeInt());
  car_dh_fresh();
}

// Clears the text and choice filters but leaves dates, match kind and payment state as they are.
void TForm_xs_xsd_lscx_log::Btn_qkClick() {
  khmc->clear();
  car_code->clear();
  Clear({jsfs, fpzl, oper_name, yyy});
}

bool TForm_xs_xsd_lscx_log::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (forms::InGrid(receiver, GridEh_dh) && forms::IsCtrlDelete(e)) return true;
  if (receiver == khmc && e->key() == Qt::Key_Down) {
    vcl::ClickIfEnabled(khmc_cx);
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================ registration

void RegisterAdvancedQuery();
void RegisterHistory();

// Registers an opener for each side window. The openers share one pattern: build the form as a
// local variable, hand over target and settings, prepare it with FormShow or FillLists, then Run.
// The settings must come before the preparation step, which reads several of them, and results
// must reach the target before Run returns, as the form is gone afterwards.
void RegisterSideForms() {
  RegisterAdvancedQuery();
  RegisterHistory();
  RegisterForm("TForm_xs_xsd_xgjd", [](const OpenRequest& r) {
    TForm_xs_xsd_xgjd f(r.owner);
    f.Target = SalesFormOf(r.owner);
    // An explicit prefix in the request wins; without one the prefix of the sales window is used,
    // if there is such a window.
    f.BillPrefix = r.billPrefix.isEmpty() && f.Target ? f.Target->BillPrefix : r.billPrefix;
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_xgjd_bjzr", [](const OpenRequest& r) {
    TForm_xs_xsd_xgjd_bjzr f(r.owner);
    f.Target = SalesFormOf(r.owner);
    f.SourceKind = r.extra.value("SourceKind", "报价单");
    // The target bill is fixed when the window opens, either from the request or from the number
    // shown in the sales window at that moment.
    f.TargetBillCode = r.billCode.isEmpty() && f.Target ? f.Target->car_code->text() : r.billCode;
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_sglr", [](const OpenRequest& r) {
    TForm_xs_xsd_sglr f(r.owner);
    f.Target = SalesFormOf(r.owner);
    // Without a sales window the form still opens, but its save button is disabled.
    f.Btn_save->setEnabled(f.Target != nullptr);
    f.BillPrefix = r.billPrefix;
    f.FillLists();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_jj", [](const OpenRequest& r) {
    TForm_xs_xsd_jj f(r.owner);
    // The repair tag can arrive as the caller tag or among the extra values. In the first case
    // CallerTag is left empty, so FormShow does not take the request for one from the sales
    // window.
    f.RepairTag = r.callerTag == "wx_jj" ? r.callerTag : r.extra.value("RepairTag");
    f.CallerTag = r.callerTag == "wx_jj" ? QString() : r.callerTag;
    if (f.RepairTag == "wx_jj") f.Order = RepairOrderOf(r.owner);
    else f.Target = SalesFormOf(r.owner);
    // Without the bill or order the part would go onto, there is nothing to save.
    f.Btn_save->setEnabled(f.Order || f.Target);
    PresetInputs(f, r.extra);  // a stock row's part when the bill's add path offers an urgent part
    if (r.extra.contains("lsdj")) f.xsdj->setText(r.extra.value("lsdj"));  // its retail price is the sale price
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_jj_dd", [](const OpenRequest& r) {
    TForm_xs_xsd_jj_dd f(r.owner);
    f.RepairTag = "wx_jj";
    f.Order = RepairOrderOf(r.owner);
    f.Btn_save->setEnabled(f.Order != nullptr);
    f.FillLists();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_jj_cx", [](const OpenRequest& r) {
    TForm_xs_xsd_jj_cx f(r.owner);
    f.FormShow();
    Run(f);
  });
  RegisterForm("TForm_xs_xsd_lscx_log", [](const OpenRequest& r) {
    TForm_xs_xsd_lscx_log f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // The default prefix of the form stays in force unless the request names another one.
    if (!r.billPrefix.isEmpty()) f.BillPrefix = r.billPrefix;
    f.FormShow();
    Run(f);
  });
}

}  // namespace dealer::xs

namespace dealer::xs {

// ================================================================ advanced query

TForm_xs_xsd_gjcx::TForm_xs_xsd_gjcx(QWidget* parent) : vcl::Form(parent), Query_pjmc(Data().Conn) {
  setObjectName("Form_xs_xsd_gjcx");
  setWindowTitle("高级查询");
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  R_pjbm = Radio(this, "R_pjbm", "配件编码:");
  R_pjmc = Radio(this, "R_pjmc", "配件名称:");
  grid->addWidget(R_pjbm, 0, 0);
  grid->addWidget(pjbm = Edit(this, "pjbm"), 0, 1);
  grid->addWidget(R_pjmc, 1, 0);
  grid->addWidget(pjmc = Edit(this, "pjmc"), 1, 1);
  grid->addWidget(new QLabel("互 换 码:", this), 2, 0);
  grid->addWidget(hhm = Edit(this, "hhm"), 2, 1);
  grid->addWidget(new QLabel("原厂编码:", this), 3, 0);
  grid->addWidget(ycbm = Edit(this, "ycbm"), 3, 1);
  grid->addWidget(new QLabel("车    型:", this), 4, 0);
  grid->addWidget(cx = Combo(this, "cx"), 4, 1);
  grid->addWidget(new QLabel("产    地:", this), 5, 0);
  grid->addWidget(cd = Combo(this, "cd"), 5, 1);
  grid->addWidget(new QLabel("仓    库:", this), 6, 0);
  grid->addWidget(ck = Combo(this, "ck"), 6, 1);
  root->addLayout(grid);
  Grid_pjmc = HiddenList(this, root, "Grid_pjmc", &Query_pjmc, {Col("pjmc", "配件名称", 240)});
  kc_all = Radio(this, "kc_all", "[1]全部库存");
  kc_max = Radio(this, "kc_max", "[2]库存 > 0");
  kc_min = Radio(this, "kc_min", "[3]库存 <= 0");
  R_tj_all = Radio(this, "R_tj_all", "全部条件查询");
  R_tj_pjbm = Radio(this, "R_tj_pjbm", "配件编码查询");
  R_tj_pjmc = Radio(this, "R_tj_pjmc", "配件名称查询");
  // The radio groups, each exclusive within its own strip (the search-box pair alone stays
  // directly on the form).
  root->addWidget(forms::Strip(this, {kc_all, kc_max, kc_min}));
  root->addWidget(forms::Strip(this, {R_tj_all, R_tj_pjbm, R_tj_pjmc}));
  std::tie(Btn_search, Btn_close) = AddEntryBar(this, root, "Btn_search", "查询[F1]");
  Keys().AddGrid(Grid_pjmc);
  const std::pair<QKeySequence, QRadioButton*> keys[] = {
      {QKeySequence("Ctrl+1"), kc_all}, {QKeySequence("Ctrl+2"), kc_max}, {QKeySequence("Ctrl+3"), kc_min},
      {QKeySequence(Qt::Key_F2), R_tj_all}, {QKeySequence(Qt::Key_F3), R_tj_pjbm}, {QKeySequence(Qt::Key_F4), R_tj_pjmc},
      {QKeySequence(Qt::Key_F5), R_pjbm}, {QKeySequence(Qt::Key_F6), R_pjmc}};
  for (const auto& [k, r] : keys) AddShortcut(k, r);
  // Each choice is remembered for the next opening, by any user.
  const std::tuple<QRadioButton*, const char*, const char*> remembered[] = {
      {R_pjbm, "xs_gjcx1", "1"}, {R_pjmc, "xs_gjcx1", "0"},   {kc_all, "xs_gjcx2", "2"},
      {kc_max, "xs_gjcx2", "1"}, {kc_min, "xs_gjcx2", "0"},   {R_tj_all, "xs_gjcx3", "2"},
      {R_tj_pjbm, "xs_gjcx3", "1"}, {R_tj_pjmc, "xs_gjcx3", "0"}};
  for (const auto& [r, column, value] : remembered)
    connect(r, &QRadioButton::toggled, this, [col = QString(column), v = QString(value)](bool on) {
      if (!on) return;
      RememberAdvancedChoice(Data().Conn, col, v);
      ParamValues& p = MutableParams();
      (col == "xs_gjcx1" ? p.cs_xs_gjcx1 : col == "xs_gjcx2" ? p.cs_xs_gjcx2 : p.cs_xs_gjcx3) = v;
    });
  connect(Btn_search, &QPushButton::clicked, this, &TForm_xs_xsd_gjcx::Btn_searchClick);
  connect(pjmc, &QLineEdit::textChanged, this, &TForm_xs_xsd_gjcx::NameChanged);
  connect(Grid_pjmc, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd_gjcx::ChooseName);
  FillDictComboByName(cx, "车型", "0");
  FillDictComboByName(cd, "产地", "0");
  FillDictComboByName(ck, "仓库", "0");
  // Filling the lists may leave an entry selected, so they are cleared afterwards and the search
  // starts without model, origin or warehouse.
  Clear({cx, cd, ck});
  resize(520, 460);
}

void TForm_xs_xsd_gjcx::FormShow() {
  const ParamValues& p = Params();
  // The remembered values are copied before any button is ticked. Ticking runs the toggled
  // handlers, which write to the same parameters, so the choices should not be read from there
  // halfway through.
  const QString first = p.cs_xs_gjcx1, stock = p.cs_xs_gjcx2, mode = p.cs_xs_gjcx3;
  (stock == "2" ? kc_all : stock == "1" ? kc_max : kc_min)->setChecked(true);
  (mode == "2" ? R_tj_all : mode == "1" ? R_tj_pjbm : R_tj_pjmc)->setChecked(true);
  if (first == "1") {
    R_pjbm->setChecked(true);
    pjbm->setFocus();
  } else {
    R_pjmc->setChecked(true);
    pjmc->setFocus();
  }
}

AdvancedSearch TForm_xs_xsd_gjcx::Input() const {
  AdvancedSearch a;
  a.code = pjbm->text();
  a.name = pjmc->text();
  a.interchange = hhm->text();
  a.makerCode = ycbm->text();
  a.model = Text(cx);
  a.origin = Text(cd);
  a.warehouse = Text(ck);
  // Coded for the search as 1 for stock above zero, 2 for zero or less, and 0 for no stock
  // condition.
  a.quantity = kc_max->isChecked() ? 1 : kc_min->isChecked() ? 2 : 0;
  return a;
}

// The statement and its bound values are built together and passed to the sales window, which
// shows the rows in its own stock list. This window then closes without displaying a result
// itself.
void TForm_xs_xsd_gjcx::Btn_searchClick() {
  vcl::Params p;
  const QString sql = AdvancedSearchSql(Input(), &p);
  if (Target) Target->ShowStockRows(sql, p);
  accept();
}

// Runs on each change of the name, including those made by code. As soon as names match, the focus
// jumps into the list, so KeyPreview has to pass further typing back to the name box. An empty
// name hides the list and returns the focus.
void TForm_xs_xsd_gjcx::NameChanged() {
  const QString text = pjmc->text();
  if (text.isEmpty()) {
    Grid_pjmc->hide();
    pjmc->setFocus();
    return;
  }
  Query_pjmc.SetSQL("select pjmc, pjmc_jm from Stock where pjmc_jm like :t escape '\\' or pjmc like :t escape '\\'");
  Query_pjmc.Bind("t", "%" + LikeEscape(text) + "%");
  Query_pjmc.Open();
  if (!Query_pjmc.IsEmpty()) {
    Grid_pjmc->show();
    Grid_pjmc->setFocus();
    Grid_pjmc->SetCurrentSourceRow(0);
  }
}

void TForm_xs_xsd_gjcx::ChooseName() {
  if (!Query_pjmc.Active() || Query_pjmc.IsEmpty()) return;
  Query_pjmc.MoveTo(std::max(0, Grid_pjmc->CurrentSourceRow()));
  const QString name = Query_pjmc.FieldByName("pjmc").AsString();
  // With signals blocked, writing the chosen name does not run NameChanged, which would search
  // again and reopen the list. In the mode that searches by part name the choice starts the search
  // at once.
  pjmc->blockSignals(true);
  pjmc->setText(name);
  pjmc->blockSignals(false);
  Grid_pjmc->hide();
  if (R_tj_pjmc->isChecked()) Btn_searchClick();
  else pjmc->setFocus();
}

// Escape and the close button both end here. While the name list is open they close just the list
// and return to the name box; the next time they close the window.
void TForm_xs_xsd_gjcx::reject() {
  if (Grid_pjmc->isVisible()) {
    Grid_pjmc->hide();
    pjmc->setFocus();
    return;
  }
  vcl::Form::reject();
}

bool TForm_xs_xsd_gjcx::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool inList = forms::InGrid(receiver, Grid_pjmc);
  if (inList) {
    if (IsEnter(key)) {
      ChooseName();
      return true;
    }
    if (key == Qt::Key_Left) {
      pjmc->setFocus();
      return true;
    }
    if (forms::IsCtrlDelete(e)) return true;
    if (key == Qt::Key_Backspace) {
      // The focus is in the list, so Backspace is applied to the name box by hand: "ab" becomes
      // "a", and an empty name stays empty because nothing is cut off. The new text runs
      // NameChanged, which renews the list.
      pjmc->setText(pjmc->text().chopped(std::min<qsizetype>(1, pjmc->text().size())));
      return true;
    }
    const QString t = e->text();
    // Plain ASCII letters and digits typed in the list are added to the name, so the user can keep
    // narrowing the search. Other characters are left to the normal key handling.
    if (t.size() == 1 && t.at(0).unicode() < 0x80 && t.at(0).isLetterOrNumber()) {
      pjmc->setText(pjmc->text() + t);
      return true;
    }
  }
  // In the mode that searches by part code, Enter in the code box starts the search; in the other
  // modes it moves on to the name.
  if (receiver == pjbm && IsEnter(key)) {
    if (R_tj_pjbm->isChecked()) Btn_searchClick();
    else pjmc->setFocus();
    return true;
  }
  if (receiver == pjmc && key == Qt::Key_Down && Grid_pjmc->isVisible()) {
    Grid_pjmc->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// Follows the same opening pattern as the other side windows. FormShow comes after the target is
// set and restores the remembered choices before the window appears.
void RegisterAdvancedQuery() {
  RegisterForm("TForm_xs_xsd_gjcx", [](const OpenRequest& r) {
    TForm_xs_xsd_gjcx f(r.owner);
    f.Target = SalesFormOf(r.owner);
    f.FormShow();
    Run(f);
  });
}

}  // namespace dealer::xs
