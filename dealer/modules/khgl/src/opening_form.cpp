// The opening entries window of a member: counted cards, stored value, debts.
#include "dealer/khgl/opening_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/topup.h"
#include "dealer/forms/kit.h"
#include "vcl/dialect.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {
// The object name is more than a label: the check functions return it as the refused field, and
// Refused finds the box by it.
QLineEdit* NumberBox(QWidget* owner, const char* name, const QString& text = "0") {
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(name);
  return e;
}
QDateEdit* DateBox(QWidget* owner, const char* name) {
  auto* d = new QDateEdit(QDate::currentDate(), owner);
  d->setObjectName(name);
  d->setDisplayFormat("yyyy-MM-dd");
  return d;
}
// The format defaults to whole numbers for counts of uses; money columns pass "0.00" to show the
// fen.
vcl::GridColumn Sum(const char* field, const char* title, const char* format = "0") {
  vcl::GridColumn c = Col(field, title);
  c.displayFormat = format;
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}
// For the first column of a list, whose footer then shows the number of rows beside the sums of
// the other columns.
vcl::GridColumn Counted(const char* field, const char* title, int width = 90) {
  vcl::GridColumn c = Col(field, title, width);
  c.footerKind = vcl::FooterKind::Count;
  return c;
}
}  // namespace

// Builds the three tabs and wires them, but loads nothing. The member is not known yet:
// RegisterOpeningForm fills MemberCode and the two head labels afterwards and then calls Prepare,
// which runs the queries.
OpeningEntriesForm::OpeningEntriesForm(QWidget* parent)
    : vcl::Form(parent),
      Query_xm(Data().Conn), Query_list(Data().Conn), Query_list2(Data().Conn), Query_khda3(Data().Conn) {
  setObjectName("Form_khgl_khda_fw_qclr_add");
  setWindowTitle("会员档案本[期初录入]");
  auto* lay = new QVBoxLayout(this);
  AddMemberHead(this, lay, L_cardcode, L_khmc);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);

  // ---- 次数卡
  auto* cards = new QWidget(PageControl1);
  auto* cl = new QHBoxLayout(cards);
  auto* left = new QVBoxLayout;
  auto* search = new QHBoxLayout;
  xmmc2 = new QLineEdit(cards);
  xmmc2->setObjectName("xmmc2");
  search->addWidget(xmmc2);
  const MatchMode mode = MakeMatchMode(cards);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  search->addWidget(R_mh);
  search->addWidget(R_jq);
  Btn_search = vcl::NewButton(cards, "Btn_search", "查询(Ins)", search);
  left->addLayout(search);
  vcl::GridColumn price = Col("je", "单价");
  price.displayFormat = "0.00";
  // The grid is tied to Query_xm while the query is still closed; SearchItems later gives it its
  // SQL and opens it. The field names here must be among the columns selected there.
  GridEh_xm = vcl::NewDataGrid(this, "GridEh_xm", &Query_xm, {Col("xmbm", "项目编码"), Col("xmmc", "项目名称", 140), price});
  left->addWidget(GridEh_xm);
  auto* g = new QGridLayout;
  vcl::LabelledGrid lg(g, cards);
  rq = DateBox(cards, "rq");
  lg.Add("开卡日期:", rq);
  xmmc = new QLineEdit(cards);
  xmmc->setObjectName("xmmc");
  // Filled only by ItemChosen, never typed, so the name shown always belongs to the code held in
  // ServiceItemId.
  xmmc->setReadOnly(true);
  lg.Add("服务项目:", xmmc);
  czcs = NumberBox(cards, "czcs");
  lg.Add("开卡次数:", czcs);
  zscs = NumberBox(cards, "zscs");
  lg.Add("赠送次数:", zscs);
  sycs = NumberBox(cards, "sycs");
  lg.Add("剩余次数:", sycs);
  yxrq = MakeDatePick(cards, "yxrq");
  lg.Add("截止日期:", DatePickBox(cards, yxrq));
  ywy = new QComboBox(cards);
  ywy->setObjectName("ywy");
  lg.Add("经手人:", ywy);
  bz = new QLineEdit(cards);
  bz->setObjectName("bz");
  lg.Add("备注:", bz);
  left->addLayout(g);
  auto* cardButtons = new QHBoxLayout;
  Btn_save = vcl::NewButton(cards, "Btn_save", "保存", cardButtons);
  Btn_sc = vcl::NewButton(cards, "Btn_sc", "删除", cardButtons);
  left->addLayout(cardButtons);
  cl->addLayout(left, 1);
  vcl::GridColumn cardDate = Counted("rq", "开卡日期");
  // The field xmmcN in this list is no column of the view but the alias LoadCards gives to its
  // name expression.
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list,
                                 {cardDate, Col("xmmcN", "服务项目", 140), Sum("czcs", "开卡次数"),
                                  Sum("zscs", "赠送次数"), Sum("zcs", "总次数"), Sum("yycs", "消费次数"),
                                  Sum("sycs", "剩余次数"), Col("gzr", "经手人"), Col("bz", "备注"),
                                  Col("car_code", "单号"), Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  GridEh_list->SetFooterVisible(true);
  cl->addWidget(GridEh_list, 2);
  PageControl1->addTab(cards, "次数卡");

  // ---- 充值
  auto* money = new QWidget(PageControl1);
  auto* ml = new QHBoxLayout(money);
  auto* mleft = new QVBoxLayout;
  auto* mg = new QGridLayout;
  vcl::LabelledGrid mlg(mg, money);
  rq2 = DateBox(money, "rq2");
  mlg.Add("充值日期:", rq2);
  czcs2 = NumberBox(money, "czcs2");
  mlg.Add("充值金额:", czcs2);
  zscs2 = NumberBox(money, "zscs2");
  mlg.Add("赠送金额:", zscs2);
  sycs2 = NumberBox(money, "sycs2");
  mlg.Add("剩余金额:", sycs2);
  ywy2 = new QComboBox(money);
  ywy2->setObjectName("ywy2");
  mlg.Add("经手人:", ywy2);
  bz2 = new QLineEdit(money);
  bz2->setObjectName("bz2");
  mlg.Add("备注:", bz2);
  mleft->addLayout(mg);
  auto* moneyButtons = new QHBoxLayout;
  Btn_save2 = vcl::NewButton(money, "Btn_save2", "保存", moneyButtons);
  Btn_sc2 = vcl::NewButton(money, "Btn_sc2", "删除", moneyButtons);
  mleft->addLayout(moneyButtons);
  mleft->addStretch();
  ml->addLayout(mleft, 1);
  GridEh_list2 = vcl::NewDataGrid(this, "GridEh_list2", &Query_list2,
                                  {Counted("rq", "充值日期"), Sum("czcs", "充值金额", "0.00"), Sum("zscs", "赠送金额", "0.00"),
                                   Sum("zcs", "总金额", "0.00"), Sum("yycs", "消费金额", "0.00"),
                                   Sum("sycs", "剩余金额", "0.00"), Col("gzr", "经手人"), Col("bz", "备注"),
                                   Col("car_code", "单号", 130), Col("oper_name", "操作员"),
                                   Col("oper_time", "操作时间", 140)});
  GridEh_list2->SetFooterVisible(true);
  ml->addWidget(GridEh_list2, 2);
  PageControl1->addTab(money, "充值");

  // ---- 欠款
  auto* debts = new QWidget(PageControl1);
  auto* dl = new QHBoxLayout(debts);
  auto* dleft = new QVBoxLayout;
  auto* dg = new QGridLayout;
  vcl::LabelledGrid dlg(dg, debts);
  rq3 = DateBox(debts, "rq3");
  dlg.Add("开单日期:", rq3);
  // The suffix-free name "zcs" is the one CheckOpeningDebt returns; the boxes of the stored value
  // tab carry a 2 to keep their names apart from those of the card tab.
  zcs = NumberBox(debts, "zcs", "0.00");
  RoundMoneyOnLeave(zcs);  // a debt is money, to the fen
  dlg.Add("欠款金额:", zcs);
  bz3 = new QLineEdit(debts);
  bz3->setObjectName("bz3");
  dlg.Add("备注:", bz3);
  dleft->addLayout(dg);
  auto* debtButtons = new QHBoxLayout;
  Btn_save3 = vcl::NewButton(debts, "Btn_save3", "保存", debtButtons);
  Btn_sc3 = vcl::NewButton(debts, "Btn_sc3", "删除", debtButtons);
  dleft->addLayout(debtButtons);
  dleft->addStretch();
  dl->addLayout(dleft, 1);
  GridEh_khda3 = vcl::NewDataGrid(this, "GridEh_khda3", &Query_khda3,
                                  {Counted("car_code", "单号", 130), Col("xsrq", "开单日期"),
                                   Sum("B_qdgz", "欠款金额", "0.00"), Col("bz", "备注"), Col("oper_name", "操作员"),
                                   Col("oper_time", "操作时间", 140)});
  GridEh_khda3->SetFooterVisible(true);
  dl->addWidget(GridEh_khda3, 2);
  PageControl1->addTab(debts, "欠款");
  resize(1200, 620);

  connect(Btn_search, &QPushButton::clicked, this, &OpeningEntriesForm::SearchItems);
  connect(Btn_save, &QPushButton::clicked, this, &OpeningEntriesForm::SaveCard);
  connect(Btn_save2, &QPushButton::clicked, this, &OpeningEntriesForm::SaveStoredValue);
  connect(Btn_save3, &QPushButton::clicked, this, &OpeningEntriesForm::SaveDebt);
  connect(Btn_sc, &QPushButton::clicked, this, &OpeningEntriesForm::DeleteCard);
  connect(Btn_sc2, &QPushButton::clicked, this, &OpeningEntriesForm::DeleteStoredValue);
  connect(Btn_sc3, &QPushButton::clicked, this, &OpeningEntriesForm::DeleteDebt);
  // Moving through the items, by mouse or by key, chooses the current one at once; there is no
  // separate confirming step.
  connect(GridEh_xm->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &OpeningEntriesForm::ItemChosen);
  // Page 1 is the stored value tab, by the order of the addTab calls. Its list is read again each
  // time it is shown, while the other two are read in Prepare and after their own saves and
  // deletes.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) LoadStoredValue();
  });
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_search);
}

// Must run after MemberCode, L_cardcode and L_khmc are set, because the card and stored value
// lists bind the card number from the label.
void OpeningEntriesForm::Prepare() {
  FillHandlerCombo(Data().Conn, ywy);
  FillHandlerCombo(Data().Conn, ywy2);
  // Filling an empty combo box makes its first entry current. Clearing the choice after the fill
  // keeps that first handler from being saved for an entry where the clerk chose nobody.
  ywy->setCurrentIndex(-1);
  ywy2->setCurrentIndex(-1);
  for (QDateEdit* d : {rq, rq2, rq3}) d->setDate(QDate::currentDate());
  yxrq.date->setDate(QDate::currentDate());
  // Unticked means no expiry: SaveCard then passes an empty text, and the card is stored with
  // sel_qx '0'.
  yxrq.tick->setChecked(false);
  PageControl1->setCurrentIndex(0);
  SearchItems();
  LoadCards();
  LoadStoredValue();
  LoadDebts();
  // SearchItems already put the focus here; it is set again once all lists are loaded, so the
  // clerk starts at the item search.
  xmmc2->setFocus();
}

// The order decides who gets a key. The search box comes first, then Ctrl+Delete is swallowed for
// grids before ListWindowKey or the base form can see it, and the rest goes to those two in turn.
bool OpeningEntriesForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (SearchBoxKey(receiver, e, xmmc2, GridEh_xm, [this] { SearchItems(); })) return true;
  // Ctrl+Delete does nothing in any of the grids.
  if (forms::IsCtrlDelete(e) && qobject_cast<vcl::DataGrid*>(receiver))
    return true;
  return ListWindowKey(receiver, e, GridEh_xm, czcs, GridEh_xm) || vcl::Form::KeyPreview(receiver, e);
}

void OpeningEntriesForm::SearchItems() {
  // These two conditions hold for every search; AddMatch adds the typed text as a further
  // condition with its values in p, so the text is not pasted into the SQL.
  QStringList where{"Del = '0'", "sel_taocan = '0'"};
  vcl::Params p;
  AddMatch(where, p, {"xmmc", "xmmc_jm"}, xmmc2->text().trimmed(), R_jq->isChecked(), "xm");
  Query_xm.SetSQL("select up_dm, xmbm, xmmc, je from ServiceItems where " + where.join(" and ") + " order by xmmc");
  Query_xm.Bind(p);
  Query_xm.Open();
  // Called directly because a newly opened list may show its first row without a change of row
  // being signalled, and ServiceItemId would then still point to an item of the previous search.
  ItemChosen();
  xmmc2->setFocus();
}

void OpeningEntriesForm::ItemChosen() {
  // With no rows or no current row the earlier choice stays, code and name together.
  if (!Query_xm.Active() || Query_xm.IsEmpty() || GridEh_xm->CurrentSourceRow() < 0) return;
  Query_xm.MoveTo(GridEh_xm->CurrentSourceRow());
  // Code and name are taken from the same row in one go. CheckOpeningCard tests only the name,
  // while SaveCard stores the code, so setting one without the other would save a card for the
  // wrong item.
  ServiceItemId = Query_xm.FieldByName("up_dm").AsString();
  xmmc->setText(Query_xm.FieldByName("xmmc").AsString());
}

// Shared by the lists that belong to one member. The SQL and the card number are set only when
// ReopenKeepingRow returns false; when it returns true the work is done and this call changes
// neither. The SQL passed in must contain :kh.
void OpeningEntriesForm::Reload(vcl::Query& q, vcl::DataGrid* grid, const QString& sql) {
  if (ReopenKeepingRow(q, grid)) return;
  q.SetSQL(sql);
  q.Bind("kh", L_cardcode->text());
  q.Open();
}

void OpeningEntriesForm::LoadCards() {
  // Only undeleted opening entries of this card number are listed, highest id first, so a card
  // just saved appears at the top.
  Reload(Query_list, GridEh_list,
         "select *, " + CardNameSql() +
             " as xmmcN from V_CustomerMember_ServiceList_ServiceItems where Del = '0' and sel_old = '1' and kh = :kh "
             "order by id desc");
}

void OpeningEntriesForm::LoadStoredValue() {
  Reload(Query_list2, GridEh_list2,
         "select * from V_CustomerMember_Money_ServiceItems where Del = '0' and sel_old = '1' and kh = :kh "
         "order by id desc");
}

void OpeningEntriesForm::LoadDebts() {
  // Does not go through Reload, since this statement has no :kh to bind.
  if (ReopenKeepingRow(Query_khda3, GridEh_khda3)) return;
  // Every member's opening debts, not only this member's.
  Query_khda3.SetSQL("select * from V_Sales_Customer where Del = '0' and sel_old = '1' and sel_jk = '1' order by id desc");
  Query_khda3.Open();
}

// Returns true when the entry must not be saved, after telling the clerk why and moving the focus
// to the box at fault. The box is looked up by object name, so renaming one in the constructor
// without changing the check functions would lose the focus but keep the message.
bool OpeningEntriesForm::Refused(const EntryRefusal& r) {
  if (r.field.isEmpty()) return false;
  vcl::ShowInfo(r.message, this);
  if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
  return true;
}

bool OpeningEntriesForm::SaveFailed(const vcl::DbError& e) {
  // Rolled back whole: the clerk is told, and the typed values stay for another save.
  vcl::ShowInfo(e.Message(), this);
  // Always false, so that a save can end with this call as its own result.
  return false;
}

// Checks, collects, saves, then clears. Nothing is cleared before the save has succeeded, so a
// refusal or a database error leaves the boxes as typed.
bool OpeningEntriesForm::SaveCard() {
  if (Refused(CheckOpeningCard(xmmc->text(), czcs->text(), zscs->text(), sycs->text()))) return false;
  OpeningCard c;
  c.memberCode = MemberCode;
  c.itemCode = ServiceItemId;
  c.date = rq->date().toString("yyyy-MM-dd");
  // The three results can be dereferenced because CheckOpeningCard has just refused any text that
  // does not parse.
  c.bought = *ParseWholeNumber(czcs->text());
  c.bonus = *ParseWholeNumber(zscs->text());
  c.left = *ParseWholeNumber(sycs->text());
  // The date box holds a date even when unticked, so the tick decides; an empty expiry is what
  // SaveOpeningCard reads as unlimited by date.
  c.expiry = yxrq.Checked() ? yxrq.Text() : QString();
  c.handler = ywy->currentText();
  c.remark = bz->text();
  try {
    SaveOpeningCard(Data().Conn, c);
  } catch (const vcl::DbError& e) {
    return SaveFailed(e);
  }
  vcl::ShowInfo("保存成功  ", this);
  // Only the counts and the remark are reset. Date, item, expiry and handler stay, which suits
  // several cards entered in a row for one member.
  for (QLineEdit* e : {czcs, zscs, sycs}) e->setText("0");
  bz->clear();
  xmmc2->setFocus();
  LoadCards();
  return true;
}

bool OpeningEntriesForm::SaveStoredValue() {
  if (Refused(CheckOpeningStoredValue(czcs2->text(), zscs2->text(), sycs2->text()))) return false;
  OpeningStoredValue v;
  v.memberCode = MemberCode;
  // The balance update looks for this card number together with MemberCode. If the member has been
  // given another card since the window opened, no row matches and the save is refused.
  v.cardNo = L_cardcode->text();
  v.date = rq2->date().toString("yyyy-MM-dd");
  v.paid = *ParseWholeNumber(czcs2->text());
  v.bonus = *ParseWholeNumber(zscs2->text());
  v.left = *ParseWholeNumber(sycs2->text());
  v.handler = ywy2->currentText();
  v.remark = bz2->text();
  try {
    SaveOpeningStoredValue(Data().Conn, v);
  } catch (const MemberMoneyRefused& e) {
    vcl::ShowInfo(e.Message(), this);
    return false;
  } catch (const vcl::DbError& e) {
    return SaveFailed(e);
  }
  vcl::ShowInfo("保存成功  ", this);
  for (QLineEdit* e : {czcs2, zscs2, sycs2}) e->setText("0");
  bz2->clear();
  LoadStoredValue();
  czcs2->setFocus();
  return true;
}

// The value checked and the value stored are rounded alike, to two places: 1,234.567 is checked
// and saved as 1234.57. Text that TypedAmount cannot read is passed on as typed, so that
// CheckOpeningDebt words the refusal.
bool OpeningEntriesForm::SaveDebt() {
  // Checked as it is taken, to the fen (thousands commas aside): 0.004 is no debt.
  const std::optional<Decimal> typed = TypedAmount(zcs);
  if (Refused(CheckOpeningDebt(typed ? typed->Round(2).ToPlainString() : zcs->text()))) return false;
  OpeningDebt d;
  d.memberCode = MemberCode;
  d.date = rq3->date().toString("yyyy-MM-dd");
  d.amount = typed->Round(2);
  d.remark = bz3->text();
  try {
    SaveOpeningDebt(Data().Conn, d);
  } catch (const vcl::DbError& e) {
    return SaveFailed(e);
  }
  vcl::ShowInfo("保存成功  ", this);
  zcs->setText("0.00");
  bz3->clear();
  LoadDebts();
  return true;
}

bool OpeningEntriesForm::Confirmed() {
  return vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) ==
         vcl::MsgResult::Yes;
}

// Gives 0 when the list is closed or empty, which the delete methods take as nothing to do. The
// query is moved to the grid's row first, because its own position may differ from the row the
// clerk sees; without a current row the first one is used.
qlonglong OpeningEntriesForm::CurrentId(vcl::Query& q, vcl::DataGrid* grid) {
  if (!q.Active() || q.IsEmpty()) return 0;
  q.MoveTo(std::max(0, grid->CurrentSourceRow()));
  return q.FieldByName("id").AsString().toLongLong();
}

void OpeningEntriesForm::DeleteCard() {
  const qlonglong id = CurrentId(Query_list, GridEh_list);
  // The id is read before the question is asked, so the answer applies to the row that was current
  // when the button was pressed.
  if (id == 0 || !Confirmed()) return;
  DeleteOpeningCard(Data().Conn, id);
  // Reloaded whatever the delete returned, so a card already removed on another workstation
  // disappears from the list as well.
  LoadCards();
}

void OpeningEntriesForm::DeleteStoredValue() {
  const qlonglong id = CurrentId(Query_list2, GridEh_list2);
  if (id == 0 || !Confirmed()) return;
  DeleteOpeningStoredValue(Data().Conn, id);
  LoadStoredValue();
}

void OpeningEntriesForm::DeleteDebt() {
  const qlonglong id = CurrentId(Query_khda3, GridEh_khda3);
  if (id == 0 || !Confirmed()) return;
  DeleteOpeningDebt(Data().Conn, id);
  // A deleted debt may be another member's, since the list is not limited to the member in the
  // window's head.
  LoadDebts();
}

void RegisterOpeningForm() {
  // The form lives on the stack of this handler: ShowModal returns only when the window closes,
  // and the form is destroyed right after.
  RegisterForm("TForm_khgl_khda_fw_qclr_add", [](const OpenRequest& r) {
    OpeningEntriesForm f(r.owner);
    f.MemberCode = r.extra.value("MemberCode");
    f.L_cardcode->setText(r.extra.value("L_cardcode"));
    f.L_khmc->setText(r.extra.value("L_khmc"));
    f.Prepare();
    f.ShowModal();
  });
}

}  // namespace dealer::khgl
