/*
 * Shows the opening entries of one ledger in a searchable list and edits them in a second window,
 * with the ledger deciding captions, columns and the plate box. The list builds its query from the
 * inputs and opens the entry window for a new or the current row. The entry window checks its
 * inputs, hands them to SaveOpeningEntry and then refreshes the list through its list_ pointer.
 * Both windows need Prepare after construction and before they are shown, since it fills the
 * combos and sets the starting values.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/cwgl/opening_forms.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "form_parts.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/grid_print.h"
#endif

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

// One name serves several places: it is the list's object name, with a leading T it is the
// registered form class and part of the grid layout key, and with _lrxg appended it names the
// entry window. Changing it detaches saved layouts and callers that open the form by class.
QString OpeningListVariable(Ledger ledger) {
  switch (ledger) {
    case Ledger::Sales: return "Form_ysk_old";
    case Ledger::Payables: return "Form_yfk_old";
    case Ledger::Repair: return "Form_wxysk_old";
  }
  return {};
}

namespace {

QString ListCaption(Ledger l) {
  return l == Ledger::Sales ? "期初应收款登记" : l == Ledger::Payables ? "期初应付款登记" : "期初维修应收款登记";
}
QString EntryCaption(Ledger l) {
  return l == Ledger::Sales ? "期初应收款" : l == Ledger::Payables ? "期初应付款" : "期初维修应收款";
}
// The column the list shows as the amount and the entry window edits.
QString AmountColumn(Ledger l) { return l == Ledger::Sales ? "C_jkje" : l == Ledger::Payables ? "C_yfje" : "W_yfje"; }

// The new box belongs to parent, and adding the edit and the button to its layout makes them
// children of the box.
QWidget* WithButton(QWidget* parent, QLineEdit* edit, QPushButton* button) {
  auto* box = new QWidget(parent);
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(edit);
  l->addWidget(button);
  return box;
}

// Tells the picker which window called it: for sales the list gives YSK_OLD_1 and the entry window
// YSK_OLD_LRXG_1.
QString PickerTag(Ledger l, bool entry) {
  const QString base = l == Ledger::Sales ? "YSK_OLD" : l == Ledger::Payables ? "YFK_OLD" : "WXYSK_OLD";
  return base + (entry ? "_LRXG_1" : "_1");
}

// Blocks until the picker closes and returns nothing; the entry window afterwards looks at its own
// party box to see whether a name is there.
void Pick(Ledger l, bool entry, QWidget* parent) {
  khgl::PartnerPicker picker(l == Ledger::Payables ? khgl::PartnerKind::Supplier : khgl::PartnerKind::Customer,
                             parent);
  picker.CallerTag = PickerTag(l, entry);
  picker.Prepare();
  picker.ShowModal();
}

}  // namespace

// ---------------------------------------------------------------- the list

std::function<void(OpeningEntryForm&)>& OpeningListForm::EntryShower() {
  // Returned by reference, so assigning to it replaces how Add and Edit show the entry window for
  // the rest of the run. A replacement gets a form that is already prepared.
  static std::function<void(OpeningEntryForm&)> shower = [](OpeningEntryForm& f) { f.ShowModal(); };
  return shower;
}

// Only builds and connects the controls. The query runs first in Prepare, when the combos and
// dates have their starting values.
OpeningListForm::OpeningListForm(Ledger ledger, QWidget* parent)
    : vcl::Form(parent), Query_kh(Data().Conn), ledger_(ledger) {
  const bool pay = ledger == Ledger::Payables, rep = ledger == Ledger::Repair;
  setObjectName(OpeningListVariable(ledger));
  setWindowTitle(ListCaption(ledger));
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  const PartnerEdit pe = MakePartnerEdit(this, pay ? "gys" : "khmc", "SB_kh");
  party = pe.edit;
  partyButton = pe.button;
  int col = 0;
  g->addWidget(new QLabel(pay ? "供应商名称:" : "客户名称:", this), 0, col++);
  g->addWidget(pe.box, 0, col++);
  // The plate box exists only for repairs; Search, Clear and Edit test the pointer before they use
  // it.
  if (rep) {
    cphm = new QLineEdit(this);
    cphm->setObjectName("cphm");
    g->addWidget(new QLabel("车牌号码:", this), 0, col++);
    g->addWidget(cphm, 0, col++);
  }
  cy_fkfs = new QComboBox(this);
  cy_fkfs->setObjectName("cy_fkfs");
  cy_fkfs->setEditable(true);
  cy_fplx = new QComboBox(this);
  cy_fplx->setObjectName("cy_fplx");
  cy_fplx->setEditable(true);
  g->addWidget(new QLabel("结算方式", this), 0, col++);
  g->addWidget(cy_fkfs, 0, col++);
  g->addWidget(new QLabel("发票类型", this), 0, col++);
  g->addWidget(cy_fplx, 0, col++);
  cy_rq1 = forms::MakeDatePick(this, "cy_rq1");
  cy_rq2 = forms::MakeDatePick(this, "cy_rq2");
  g->addWidget(new QLabel("日 期 从", this), 1, 0);
  g->addWidget(forms::DatePickBox(this, cy_rq1), 1, 1);
  g->addWidget(new QLabel("日 期 至", this), 1, 2);
  g->addWidget(forms::DatePickBox(this, cy_rq2), 1, 3);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  // Partial matching is the starting mode, and Search reads just R_jq to tell the two apart.
  R_mh->setChecked(true);
  g->addWidget(R_jq, 1, 4);
  g->addWidget(R_mh, 1, 5);
  lay->addLayout(g);

  auto* bl = new QHBoxLayout;
  Btn_cx = AddButton(this, bl, "Btn_cx", "查询[F1]");
  Btn_add = AddButton(this, bl, "Btn_add", "新增[F2]");
  Btn_edit = AddButton(this, bl, "Btn_edit", "修改[F3]");
  Btn_qk = AddButton(this, bl, "Btn_qk", "清空[F4]");
  Btn_del = AddButton(this, bl, "Btn_del", "删除[F5]");
  Btn_print = AddButton(this, bl, "Btn_print", "打印[F9]");
  Btn_out = AddButton(this, bl, "Btn_out", "导出[F10]");
  Btn_xssz = AddButton(this, bl, "Btn_xssz", "显示设置[12]");
  bl->addStretch();
  lay->addLayout(bl);

  const QString dateCol = Info(ledger).dateCol;
  vcl::GridColumn date = Col(dateCol, "日期", 90);
  // The footer counts rows under the date and adds up the amounts under the amount column.
  date.footerKind = vcl::FooterKind::Count;
  // For sales the list shows C_yfje while Edit reads C_jkje. SaveOpeningEntry writes the same
  // amount to both, and it must go on doing so for the two windows to agree.
  vcl::GridColumn amount = Col(rep ? "W_yfje" : "C_yfje", pay ? "应付金额" : "应收金额");
  amount.displayFormat = "0.00";
  amount.footerKind = vcl::FooterKind::Sum;
  QVector<vcl::GridColumn> cols{date, Col("car_code", "单号", 100)};
  if (rep) cols << Col("cphm", "车牌号码");
  cols << Col(pay ? "gys" : "khmc", pay ? "供应商名称" : "客户名称", 140) << amount << Col("jsfs", "结算方式")
       << Col("fpzl", "发票类型") << Col("ywy", pay ? "采购员" : "业务员") << Col("bz", "备注")
       << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140);
  DBGridEh_kh = vcl::NewDataGrid(this, "DBGridEh_kh", &Query_kh, cols);
  DBGridEh_kh->SetFooterVisible(true);
  lay->addWidget(DBGridEh_kh);
  resize(1000, 560);

  connect(partyButton, &QPushButton::clicked, this, [this] { Pick(ledger_, false, this); });
  connect(Btn_cx, &QPushButton::clicked, this, &OpeningListForm::Search);
  connect(Btn_add, &QPushButton::clicked, this, &OpeningListForm::Add);
  connect(Btn_edit, &QPushButton::clicked, this, &OpeningListForm::Edit);
  connect(Btn_qk, &QPushButton::clicked, this, &OpeningListForm::Clear);
  connect(Btn_del, &QPushButton::clicked, this, &OpeningListForm::Delete);
  connect(Btn_print, &QPushButton::clicked, this, &OpeningListForm::Print);
  connect(Btn_out, &QPushButton::clicked, this, &OpeningListForm::Export);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    // The tag must equal the key that Prepare gives to RestoreLayout, such as
    // TForm_ysk_old$DBGridEh_kh, or the column settings and the grid would refer to different
    // layouts.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "T" + objectName() + "$DBGridEh_kh", .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  AddShortcut(Qt::Key_F1, Btn_cx);
  AddShortcut(Qt::Key_F2, Btn_add);
  AddShortcut(Qt::Key_F3, Btn_edit);
  AddShortcut(Qt::Key_F4, Btn_qk);
  AddShortcut(Qt::Key_F5, Btn_del);
  AddShortcut(Qt::Key_F9, Btn_print);
  AddShortcut(Qt::Key_F10, Btn_out);
  AddShortcut(Qt::Key_F12, Btn_xssz);
}

// Call once after construction: it restores the grid layout, applies the user's rights, resets the
// conditions and runs the first search.
void OpeningListForm::Prepare() {
  DBGridEh_kh->RestoreLayout(vcl::GridLayoutFile(), "T" + objectName() + "$DBGridEh_kh");
  // The rights are numbered from base + 1 in the order of the button list. Sales gives qx481 for
  // adding, qx482 editing, qx483 deleting, qx484 printing and qx485 exporting, while repairs run
  // from qx641 to qx645. Reordering the list would swap the rights.
  const int base = ledger_ == Ledger::Sales ? 480 : ledger_ == Ledger::Payables ? 490 : 640;
  const QList<QPushButton*> buttons{Btn_add, Btn_edit, Btn_del, Btn_print, Btn_out};
  for (int i = 0; i < buttons.size(); ++i) SetBitBtnRight(buttons[i], nullptr, "qx" + QString::number(base + 1 + i));
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  FillDictComboByName(cy_fkfs, "结算方式", "0");
  FillDictComboByName(cy_fplx, "发票种类", "0");
  // Filling a combo may leave an entry selected. Clearing both keeps the first search from being
  // narrowed by a method or invoice type nobody chose.
  cy_fkfs->setCurrentIndex(-1);
  cy_fplx->setCurrentIndex(-1);
  // Today's date is put in place but left unticked.
  for (forms::DatePick* d : {&cy_rq1, &cy_rq2}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(false);
  }
  // Has to follow the resets above, because it reads its conditions straight from these controls.
  Search();
  party->setFocus();
}

// Builds the statement afresh from the inputs on each call. Texts travel as bound values; only
// table and column names from the ledger's info are joined into the SQL.
void OpeningListForm::Search() {
  const LedgerInfo& info = Info(ledger_);
  const bool exact = R_jq->isChecked();
  const QString prefix = OpeningPrefix(ledger_);
  // This condition is present whatever the inputs hold, and it keeps ordinary bills of the same
  // table out of the list.
  QStringList where{"substr(car_code, 1, :pn) = :prefix"};
  vcl::Params p;
  p.Set("pn", prefix.size()).Set("prefix", prefix);
  // The name column goes in together with its _jm column, which holds the pinyin initials written
  // on insert, so that a party can be found by either.
  forms::AddMatch(where, p, {info.party, info.party + "_jm"}, party->text(), exact, "party");
  if (cphm) forms::AddMatch(where, p, {"cphm", "cphm_jm"}, cphm->text(), exact, "cphm");
  forms::AddMatch(where, p, {"jsfs"}, cy_fkfs->currentText(), exact, "jsfs");
  forms::AddMatch(where, p, {"fpzl"}, cy_fplx->currentText(), exact, "fpzl");
  // Only the first ten characters are compared, so a stored 2024-03-05 14:20:00 counts as the day
  // 2024-03-05.
  forms::AddDateRange(where, p, "substr(" + info.dateCol + ", 1, 10)", cy_rq1, cy_rq2);
  // The newest entry comes first, by id and not by its business date.
  Query_kh.SetSQL("select * from " + info.billTable + " where " + where.join(" and ") + " order by id desc");
  Query_kh.Bind(p);
  Query_kh.Open();
}

// Reruns the present query and keeps the row where possible. If that does not work, the list falls
// back to the ledger's full set of opening entries, without the search conditions.
void OpeningListForm::Refresh() {
  if (forms::ReopenKeepingRow(Query_kh, DBGridEh_kh)) return;
  const QString prefix = OpeningPrefix(ledger_);
  Query_kh.SetSQL("select * from " + Info(ledger_).billTable +
                  " where substr(car_code, 1, :pn) = :prefix order by id desc");
  Query_kh.Bind(vcl::Params{{"pn", prefix.size()}, {"prefix", prefix}});
  Query_kh.Open();
}

// The list's party text is carried over as the new entry's party. No refresh follows here, because
// the entry window stays open for several entries and refreshes the list after each save.
void OpeningListForm::Add() {
  OpeningEntryForm f(ledger_, this, this);
  f.setWindowTitle(EntryCaption(ledger_) + "【新增】");
  f.party->setText(party->text());
  f.Prepare();
  EntryShower()(f);
}

void OpeningListForm::Edit() {
  if (!HasRows()) return;
  // The query is moved to the grid's current row before fields are read from it. A negative row,
  // as when the grid has no current one, becomes the first row.
  Query_kh.MoveTo(std::max(0, DBGridEh_kh->CurrentSourceRow()));
  OpeningEntryForm f(ledger_, this, this);
  f.setWindowTitle(EntryCaption(ledger_) + "【修改】");
  f.SB_add->hide();
  // EditId and EditDate must be set before Prepare, which uses them to choose between the new and
  // the edit starting values.
  f.EditId = Query_kh.FieldByName("id").AsLargeInt();
  f.EditDate = Query_kh.FieldByName(Info(ledger_).dateCol).AsString();
  f.party->setText(Query_kh.FieldByName(Info(ledger_).party).AsString());
  if (f.cphm) f.cphm->setText(Query_kh.FieldByName("cphm").AsString());
  SetAmount(f.jd_ysje, Decimal::FromField(Query_kh.FieldByName(AmountColumn(ledger_))));
  f.jd_zy->setText(Query_kh.FieldByName("bz").AsString());
  // These three are read now but put into the combos only after Prepare, because filling the
  // combos there would replace them.
  const QString method = Query_kh.FieldByName("jsfs").AsString(), invoice = Query_kh.FieldByName("fpzl").AsString(),
                salesman = Query_kh.FieldByName("ywy").AsString();
  f.Prepare();
  f.cy_fkfs->setCurrentText(method);
  f.cy_fplx->setCurrentText(invoice);
  f.cy_ywy->setCurrentText(salesman);
  EntryShower()(f);
}

// Empties the text conditions only. The dates, the match mode and the rows on show stay as they
// are until the next search.
void OpeningListForm::Clear() {
  party->clear();
  cy_fkfs->setCurrentText("");
  cy_fplx->setCurrentText("");
  if (cphm) cphm->clear();
  party->setFocus();
}

// Returns true only after the delete has run; an empty list or any answer but yes gives false and
// changes nothing.
bool OpeningListForm::Delete() {
  if (!HasRows()) return false;
  Query_kh.MoveTo(std::max(0, DBGridEh_kh->CurrentSourceRow()));
  if (vcl::MsgBox("删除后不能恢复，确定要删除吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return false;
  // The row is addressed by id, so one already removed at another station simply matches nothing,
  // and the refresh then drops it from the list.
  Data().Conn.Exec("delete from " + Info(ledger_).billTable + " where id = :id",
                   {{"id", Query_kh.FieldByName("id").AsLargeInt()}});
  Refresh();
  return true;
}

void OpeningListForm::Print() {
  if (!HasRows()) return;
#ifdef DEALER_HAVE_REPORT
  report::GridPrinter printer(*DBGridEh_kh);
  // The title joins the two date texts and the window title, such as 2024-01-01至2024-01-31期初应收款登记.
  // Without report support the method does nothing.
  printer.SetTitle(cy_rq1.Text() + "至" + cy_rq2.Text() + windowTitle());
  printer.Preview(this);
#endif
}

void OpeningListForm::Export() {
  if (HasRows()) forms::ExportList(DBGridEh_kh, this);
}

// ---------------------------------------------------------------- the entry

OpeningEntryForm::OpeningEntryForm(Ledger ledger, OpeningListForm* list, QWidget* parent)
    : vcl::Form(parent), ledger_(ledger), list_(list) {
  // list_ may be null: Save then skips the refresh.
  const bool pay = ledger == Ledger::Payables, rep = ledger == Ledger::Repair;
  setObjectName(OpeningListVariable(ledger) + "_lrxg");
  setWindowTitle(EntryCaption(ledger));
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int row = 0;
  // The label and the control share a row; row moves on only in the second call.
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), row, 0);
    g->addWidget(w, row++, 1);
  };
  party = new QLineEdit(this);
  party->setObjectName(pay ? "gys" : "khmc");
  // Read-only, so the name comes from the picker or from the list window and not from free typing.
  party->setReadOnly(true);
  SB_add = new QPushButton("查询[Ins]", this);
  SB_add->setObjectName("SB_add");
  // Otherwise Enter in one of the inputs could press this button, as dialogs do with auto-default
  // buttons.
  SB_add->setAutoDefault(false);
  put(pay ? "供应商名称" : "客户名称", WithButton(this, party, SB_add));
  if (rep) {
    cphm = new QLineEdit(this);
    cphm->setObjectName("cphm");
    put("车牌号码", cphm);
  }
  jd_ysje = new QLineEdit(this);
  jd_ysje->setObjectName("jd_ysje");
  // An opening amount is money: a letter is never taken, and more than two decimals are
  // taken to the fen as the box shows once left.
  TakeOnlyNumbers(jd_ysje);
  RoundMoneyOnLeave(jd_ysje);
  put(pay ? "应付金额" : "应收金额", jd_ysje);
  cy_fkfs = new QComboBox(this);
  cy_fkfs->setObjectName("cy_fkfs");
  cy_fkfs->setEditable(true);
  put("结算方式", cy_fkfs);
  cy_fplx = new QComboBox(this);
  cy_fplx->setObjectName("cy_fplx");
  cy_fplx->setEditable(true);
  put("发票类型", cy_fplx);
  cy_ywy = new QComboBox(this);
  cy_ywy->setObjectName("cy_ywy");
  cy_ywy->setEditable(true);
  put(pay ? "采 购 员" : "业 务 员", cy_ywy);
  jd_zy = new QLineEdit(this);
  jd_zy->setObjectName("jd_zy");
  put("备    注", jd_zy);
  cy_rq = new QDateEdit(QDate::currentDate(), this);
  cy_rq->setObjectName("cy_rq");
  cy_rq->setDisplayFormat("yyyy-MM-dd");
  put("业务日期", cy_rq);
  lay->addLayout(g);
  auto* bl = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", "保存[F1]", bl);
  Btn_close = vcl::NewButton(this, "Btn_close", "关闭[Esc]", bl);
  lay->addLayout(bl);
  // With a party present the focus moves on to the next box, the plate for repairs and the amount
  // for the others. With none it stays where it was.
  connect(SB_add, &QPushButton::clicked, this, [this] {
    Pick(ledger_, true, this);
    if (!party->text().isEmpty()) (cphm ? static_cast<QWidget*>(cphm) : jd_ysje)->setFocus();
  });
  connect(Btn_save, &QPushButton::clicked, this, &OpeningEntryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, SB_add);
}

// Refills the combos, so a caller that has its own method, invoice type or salesman must set them
// afterwards. The party and the amount are not touched.
void OpeningEntryForm::Prepare() {
  const bool rep = ledger_ == Ledger::Repair;
  // The method list is asked for with 1 only for a new repair entry; editing one uses 0 like the
  // other ledgers.
  FillDictComboByName(cy_fkfs, "结算方式", rep && EditId == 0 ? "1" : "0");
  FillDictComboByName(cy_fplx, "发票种类", "0");
  FillUserCombo(cy_ywy);
  if (EditId != 0) {
    // Only the date part is parsed, so a stored time does no harm. A text that is no date leaves
    // the box at today, as the constructor set it.
    const QDate d = QDate::fromString(EditDate.left(10), "yyyy-MM-dd");
    if (d.isValid()) cy_rq->setDate(d);
  } else {
    cy_rq->setDate(QDate::currentDate());
    // The preset must come after the combo is filled. It also stays for the following entries,
    // since Save does not clear the method.
    cy_fkfs->setCurrentText("挂帐");
  }
  (rep ? static_cast<QWidget*>(cphm) : cy_rq)->setFocus();
}

// Returns true only if the entry was written. The checks run in order and stop at the first
// failure, with the focus on the box concerned and the other inputs kept.
bool OpeningEntryForm::Save() {
  const bool pay = ledger_ == Ledger::Payables, rep = ledger_ == Ledger::Repair;
  auto refuse = [this](const QString& text, QWidget* focus) {
    vcl::ShowInfo(text, this);
    focus->setFocus();
    return false;
  };
  // A repair entry is identified by its plate and may go without a customer, while the other two
  // ledgers require the party.
  if (rep && cphm->text().trimmed().isEmpty()) return refuse("车牌号码不能为空！", cphm);
  if (!rep && party->text().isEmpty()) return refuse(pay ? "供应商名称不能为空！" : "客户名称不能为空！", party);
  if (cy_fkfs->currentText().isEmpty()) return refuse("付款方式不能为空！", cy_fkfs);
  // A typed amount that is no number is refused rather than saved as 0.
  if (!TypedAmount(jd_ysje))
    return refuse(pay ? "应付金额输入错误，请重新输入！" : "应收金额输入错误，请重新输入！", jd_ysje);
  OpeningEntry e;
  e.id = EditId;
  e.party = party->text();
  // Trimmed as in the check above, so that the same plate typed with a stray space is still found
  // as a duplicate.
  if (cphm) e.plate = cphm->text().trimmed();
  e.amount = MoneyOf(jd_ysje);
  e.method = cy_fkfs->currentText();
  e.invoice = cy_fplx->currentText();
  e.salesman = cy_ywy->currentText();
  e.remark = jd_zy->text();
  e.date = cy_rq->date().toString("yyyy-MM-dd");
  OpeningSaved saved;
  // On either exception the window stays open with its inputs, so the user can correct them and
  // save again.
  try {
    saved = SaveOpeningEntry(Data().Conn, ledger_, e);
  } catch (const DuplicatePlate& d) {
    vcl::ShowInfo(d.Message(), this);
    // cphm is set here because DuplicatePlate is thrown for the repair ledger alone.
    cphm->setFocus();
    return false;
  } catch (const vcl::DbError& d) {
    vcl::MsgBox(d.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  // No row had the id any more. The list is refreshed to drop the stale row, and the window closes
  // as cancelled.
  if (saved.id == 0) {
    vcl::MsgBox(kOpeningDeletedElsewhere, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this, kAppTitle);
    if (list_) list_->Refresh();
    reject();
    return false;
  }
  if (list_) list_->Refresh();
  // An edit ends with the save, whereas a new entry leaves the window open for the next one.
  if (EditId != 0) {
    accept();
    return true;
  }
  // Ready for the next entry: the date and the method stay.
  party->clear();
  if (cphm) cphm->clear();
  jd_ysje->clear();
  cy_fplx->setCurrentText("");
  cy_ywy->setCurrentText("");
  jd_zy->clear();
  (rep ? cphm : party)->setFocus();
  return true;
}

}  // namespace dealer::cwgl
