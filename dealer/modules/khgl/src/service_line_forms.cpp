// The service line entry of a beauty bill and the counted-card use edit.
#include "dealer/khgl/service_line_forms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/opening_entries.h"
#include "dealer/session.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {
// The object name is more than a label: Save looks up the box to focus by the field name a refusal
// carries, so these names must match those in CheckServiceLine.
QLineEdit* Box(QWidget* owner, const char* name, const QString& text = QString(), bool readOnly = false) {
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}
// Thousands commas are dropped and text that is no number counts as zero, so the amounts can be
// worked out while a box is half typed.
Decimal Typed(const QLineEdit* e) { return Decimal::ParseOr0(e->text().trimmed().remove(',')); }
constexpr const char* kWalkIn = "A0";  // the walk-in member sells no counted cards
}  // namespace

// ------------------------------------------------------------------ service line entry

ServiceLineForm::ServiceLineForm(QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), Query_list(Data().Conn) {
  setObjectName("Form_khgl_khda_fw_lr_add");
  setWindowTitle("开卡/非卡消费");
  auto* lay = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  L_card_code = new QLabel(this);
  L_cardcode = new QLabel(this);
  L_khmc = new QLabel(this);
  for (auto [label, box] : {std::pair{"单号:", L_card_code}, {"会员卡号:", L_cardcode}, {"车牌号码:", L_khmc}}) {
    head->addWidget(new QLabel(label, this));
    head->addWidget(box);
  }
  head->addStretch();
  lay->addLayout(head);
  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* search = new QHBoxLayout;
  xmmc2 = Box(this, "xmmc2");
  search->addWidget(xmmc2);
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  search->addWidget(R_mh);
  search->addWidget(R_jq);
  C_taocan = new QCheckBox("套餐", this);
  C_taocan->setObjectName("C_taocan");
  search->addWidget(C_taocan);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", search);
  left->addLayout(search);
  vcl::GridColumn code = Col("xmbm", "项目编码");
  code.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn price = Col("je", "单价");
  price.displayFormat = "0.00";
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda,
                                 {vcl::Ticked(Col("sel_taocan", "套餐", 40)), code, Col("xmmc", "项目名称", 140), price});
  GridEh_khda->SetFooterVisible(true);
  left->addWidget(GridEh_khda);
  body->addLayout(left, 1);

  auto* entry = new QGridLayout;
  vcl::LabelledGrid g(entry, this);
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  g.Add("开单日期:", rq);
  // Read-only, since the name comes from the chosen item together with ServiceItemId; typing here
  // would let the name and the code part ways.
  xmmc = Box(this, "xmmc", {}, true);
  g.Add("服务项目:", xmmc);
  L_tc = new QLabel("非办卡单次消费→", this);
  L_tc->setObjectName("L_tc");
  C_bk = new QCheckBox("开卡(次数卡)", this);
  C_bk->setObjectName("C_bk");
  g.Add(L_tc, C_bk);
  czcs = Box(this, "czcs", "0");
  g.Add("开卡次数:", czcs);
  zscs = Box(this, "zscs", "0");
  g.Add("赠送次数:", zscs);
  dj = Box(this, "dj", "0.00");
  g.Add("单价:", dj);
  sl = Box(this, "sl", "1");
  L_sl = g.Add("消费数量:", sl);
  L_sl->setObjectName("L_sl");
  je = Box(this, "je", "0.00");
  g.Add("金额:", je);
  C_zs = new QCheckBox("赠送", this);
  C_zs->setObjectName("C_zs");
  g.Add(new QLabel(this), C_zs);
  yxrq = MakeDatePick(this, "yxrq");
  g.Add("截止日期:", DatePickBox(this, yxrq));
  tcdj = Box(this, "tcdj", "0.00", true);
  g.Add("提成单价:", tcdj);
  tcje = Box(this, "tcje", "0.00", true);
  g.Add("提成金额:", tcje);
  ywy = new QComboBox(this);
  ywy->setObjectName("ywy");
  g.Add("经手人:", ywy);
  bz = Box(this, "bz");
  g.Add("备注:", bz);
  auto* right = new QVBoxLayout;
  right->addLayout(entry);
  right->addWidget(new QLabel("(结帐后本次选择开卡的服务项目,将会在顾客会员档案中建档)", this));
  auto* buttons = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", "保存", buttons);
  Btn_sc = vcl::NewButton(this, "Btn_sc", "删除", buttons);
  Btn_xg = vcl::NewButton(this, "Btn_xg", "修改", buttons);
  right->addLayout(buttons);
  body->addLayout(right, 1);
  lay->addLayout(body);
  const vcl::GridColumn lineItem = Col("xmmc", "服务项目名称", 140);
  vcl::GridColumn amount = Col("xsje", "金额");
  amount.displayFormat = "0.00";
  amount.footerKind = vcl::FooterKind::Sum;
  vcl::GridColumn commission = Col("tcje", "提成金额");
  commission.displayFormat = "0.00";
  commission.footerKind = vcl::FooterKind::Sum;
  GridEh_list = vcl::NewDataGrid(
      this, "GridEh_list", &Query_list,
      {vcl::RowNumberColumn(), vcl::Ticked(Col("sel_bk", "开卡", 40)), vcl::Ticked(Col("zs", "赠送", 40)), lineItem, Col("xsdj", "单价"),
       Col("xssl", "数量/开卡"), amount, Col("zscs", "赠送次数"), Col("gzr", "经手人"),
       vcl::Ticked(Col("sel_qx", "期限", 40)), Col("yxrq", "截止日期"), commission, Col("bzsm", "备注"),
       Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list);
  resize(1200, 700);

  connect(Btn_search, &QPushButton::clicked, this, &ServiceLineForm::SearchItems);
  connect(Btn_save, &QPushButton::clicked, this, &ServiceLineForm::Save);
  connect(Btn_sc, &QPushButton::clicked, this, &ServiceLineForm::Delete);
  // The line edit comes with the beauty bill windows.
  connect(Btn_xg, &QPushButton::clicked, this, [this] {
    if (!Query_list.Active() || Query_list.IsEmpty()) return;
    // The query's cursor is set from the grid's row before a field is read. A grid without a
    // current row reports a negative index, which becomes the first row.
    Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
    OpenForm({.formClass = "TForm_fw_fwxm_kdxg",
              .callerTag = "Form_khgl_khda_fw_lr_add",
              .extra = {{"ServiceLineId", Query_list.FieldByName("id").AsString()}},
              .owner = this});
  });
  // The double click goes through the button, so it follows the button's enabled state instead of
  // opening the edit by itself.
  connect(GridEh_list, &QAbstractItemView::doubleClicked, Btn_xg, [this] { vcl::ClickIfEnabled(Btn_xg); });
  DisableUntilBuilt(Btn_xg, "TForm_fw_fwxm_kdxg");
  connect(GridEh_khda->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ServiceLineForm::ItemChosen);
  connect(C_bk, &QCheckBox::toggled, this, &ServiceLineForm::CardToggled);
  // A gift sets the price to zero, and the amount with it. Removing the tick does not bring the
  // old price back; choosing an item fills it again.
  connect(C_zs, &QCheckBox::toggled, this, [this](bool on) {
    if (on) dj->setText("0.00");
    Recompute();
  });
  // textEdited fires for typing but not for setText, so code that fills these boxes has to call
  // Recompute itself. The bonus count is not listed because it does not change the amount, and an
  // amount typed by hand stands until the next recalculation.
  for (QLineEdit* e : {sl, dj, czcs}) connect(e, &QLineEdit::textEdited, this, &ServiceLineForm::Recompute);
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_search);
}

// BillCode and MemberCode must be set before this runs: the member decides whether a card may be
// opened, and the bill selects the lines listed below.
void ServiceLineForm::Prepare() {
  FillHandlerCombo(Data().Conn, ywy);
  ywy->setCurrentIndex(-1);
  rq->setDate(QDate::currentDate());
  yxrq.date->setDate(QDate::currentDate());
  yxrq.tick->setChecked(false);
  C_bk->setEnabled(MemberCode != kWalkIn);
  czcs->setEnabled(false);
  zscs->setEnabled(false);
  SearchItems();
  car_fresh();
  xmmc2->setFocus();
}

// The handlers are tried in order and the first to take the key ends the chain, so the search box
// comes before the general list keys and the base form comes last.
bool ServiceLineForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  return SearchBoxKey(receiver, e, xmmc2, GridEh_khda, [this] { SearchItems(); }) ||
         ListWindowKey(receiver, e, GridEh_khda, dj, GridEh_khda) || vcl::Form::KeyPreview(receiver, e);
}

void ServiceLineForm::SearchItems() {
  // The conditions are collected as a list and joined by "and"; the searched text travels as a
  // bound parameter in p, so both must be filled before the query opens.
  QStringList where{"Del = '0'"};
  vcl::Params p;
  AddMatch(where, p, {"xmmc", "xmmc_jm"}, xmmc2->text().trimmed(), R_jq->isChecked(), "xm");
  if (C_taocan->isChecked()) where << "sel_taocan = '1'";
  Query_khda.SetSQL("select up_dm, xmbm, xmmc, je, tcje, sel_bdz, sel_taocan, sel_qx, yxqx from ServiceItems where " +
                    where.join(" and ") + " order by xmmc");
  Query_khda.Bind(p);
  Query_khda.Open();
  // Called directly instead of relying on the row signal, so the entry boxes match the new result
  // even if the grid's current row index stays the same.
  ItemChosen();
  xmmc2->setFocus();
}

// Copies the chosen item into the entry boxes and puts the counts back to a plain single sale.
// With no result or no current row it returns early and the boxes keep their contents.
void ServiceLineForm::ItemChosen() {
  if (!Query_khda.Active() || Query_khda.IsEmpty() || GridEh_khda->CurrentSourceRow() < 0) return;
  Query_khda.MoveTo(GridEh_khda->CurrentSourceRow());
  ServiceItemId = Query_khda.FieldByName("up_dm").AsString();
  xmmc->setText(Query_khda.FieldByName("xmmc").AsString());
  dj->setText(Money(Decimal::FromField(Query_khda.FieldByName("je"))));
  tcdj->setText(Money(Decimal::FromField(Query_khda.FieldByName("tcje"))));
  // Whatever is not "1", an empty field included, is stored as "0".
  discountFlag_ = Query_khda.FieldByName("sel_bdz").AsString() == "1" ? "1" : "0";
  package_ = Query_khda.FieldByName("sel_taocan").AsString() == "1";
  L_tc->setText(package_ ? "开办套餐的项目→" : "非办卡单次消费→");
  L_sl->setText(package_ ? "套餐数量:" : "消费数量:");
  {
    // Blocked so that clearing the tick does not run CardToggled halfway through the fill; the
    // boxes it would set are set below. The block ends with the scope, and later clicks work as
    // usual.
    const QSignalBlocker block(C_bk);
    C_bk->setChecked(false);
  }
  // A package is not opened as a counted card here: SaveServiceLine writes its items as card rows
  // with the counts from the package's own details.
  C_bk->setEnabled(!package_ && MemberCode != kWalkIn);
  czcs->setText("0");
  zscs->setText("0");
  czcs->setEnabled(false);
  zscs->setEnabled(false);
  sl->setText("1");
  sl->setEnabled(true);
  const bool expires = Query_khda.FieldByName("sel_qx").AsString() == "1";
  // The validity is a number of days from today, so 365 gives the date 365 days ahead. An empty or
  // non-numeric field converts to 0, which is today.
  yxrq.date->setDate(QDate::currentDate().addDays(Query_khda.FieldByName("yxqx").AsString().toInt()));
  yxrq.tick->setChecked(expires);
  if (!expires) yxrq.date->setDate(QDate::currentDate());
  Recompute();
}

// A line has either a quantity or card counts. Ticking sets the quantity to 0 and locks it while
// the counts open; unticking returns to quantity 1 and zero counts.
void ServiceLineForm::CardToggled() {
  const bool on = C_bk->isChecked();
  sl->setText(on ? "0" : "1");
  sl->setEnabled(!on);
  if (!on) {
    czcs->setText("0");
    zscs->setText("0");
  }
  czcs->setEnabled(on);
  zscs->setEnabled(on);
  Recompute();
}

// The amount follows LineAmount: price times the bought count for a card, otherwise price times
// quantity. At 30.00 with 10 bought and 2 bonus uses the amount is 300.00, the bonus being free.
// The commission goes by the quantity box, which CardToggled sets to 0 for a card.
void ServiceLineForm::Recompute() {
  ServiceLine l;
  l.openCard = C_bk->isChecked();
  l.price = Typed(dj);
  l.quantity = Typed(sl);
  l.bought = Typed(czcs);
  je->setText(Money(LineAmount(l)));
  tcje->setText(Money(l.quantity * Typed(tcdj)));
}

// Checks in two stages: the typed text first, then SaveServiceLine inside its transaction, which
// can still refuse a closed bill or a package without details. In both an empty field name means
// accepted.
bool ServiceLineForm::Save() {
  const EntryRefusal check =
      CheckServiceLine(xmmc->text(), C_bk->isChecked(), sl->text(), czcs->text(), zscs->text(), dj->text());
  auto refuse = [this](const EntryRefusal& r) {
    vcl::ShowInfo(r.message, this);
    if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
    return false;
  };
  if (!check.field.isEmpty()) return refuse(check);
  ServiceLine l;
  l.billCode = BillCode;
  l.memberCode = MemberCode;
  l.date = rq->date().toString("yyyy-MM-dd");
  l.itemCode = ServiceItemId;
  l.itemName = xmmc->text();
  l.package = package_;
  l.discountFlag = discountFlag_;
  l.gift = C_zs->isChecked();
  l.openCard = C_bk->isChecked();
  // Both results are dereferenced without a test. With a card ticked CheckServiceLine has already
  // parsed them; without one the boxes are locked and hold "0".
  l.bought = *ParseWholeNumber(czcs->text());
  l.bonus = *ParseWholeNumber(zscs->text());
  l.quantity = Typed(sl);
  l.price = Typed(dj);
  // Taken from the box and not worked out again, so an amount the clerk typed over the calculated
  // one is what gets stored.
  l.amount = Typed(je);
  l.commission = Typed(tcje);
  // An empty text stands for no expiry, and InsertRow derives the stored expiry flag from it.
  l.expiry = yxrq.Checked() ? yxrq.Text() : QString();
  l.handler = ywy->currentText();
  l.remark = bz->text();
  try {
    // On a refusal or a database error the function leaves before the boxes are reset, so the
    // clerk can correct the entry and try again.
    if (const EntryRefusal r = SaveServiceLine(Data().Conn, l); !r.field.isEmpty()) return refuse(r);
  } catch (const vcl::DbError& ex) {
    vcl::ShowInfo(ex.Message(), this);
    return false;
  }
  vcl::ShowInfo("保存成功  ", this);
  // The quantity goes to 0 and not to 1: saving again without a card is refused until an item is
  // chosen or a quantity typed, so a second press does not repeat the line.
  dj->setText("0.00");
  for (QLineEdit* e : {sl, czcs, zscs}) e->setText("0");
  je->setText("0.00");
  ywy->setCurrentIndex(-1);
  bz->clear();
  xmmc2->setFocus();
  car_fresh();
  return true;
}

void ServiceLineForm::Delete() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // False means that the line's bill was checked out or the line is already gone. The list is
  // reloaded either way, so it shows what is stored now.
  if (!DeleteServiceLine(Data().Conn, Query_list.FieldByName("id").AsString().toLongLong()))
    vcl::ShowInfo(kLineNotDeletedText, this);
  car_fresh();
}

// If the open query can be reopened with its row kept, that is enough. Otherwise the SQL and both
// values are set anew, which is why BillCode has to be known before the first call.
void ServiceLineForm::car_fresh() {
  if (ReopenKeepingRow(Query_list, GridEh_list)) return;
  Query_list.SetSQL("select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 where host_dept = :dept and car_bs = '0' and "
                    "car_code = :code order by id");
  Query_list.Bind("dept", Login().CurDept);
  Query_list.Bind("code", BillCode);
  Query_list.Open();
}

// Closing, accepting and rejecting a dialog all pass through done, so the sales window reloads its
// service lines however this one is left.
void ServiceLineForm::done(int result) {
  RunHandler(FindForm("Form_xs_xsd_pos"), "fwxm_fresh");
  vcl::Form::done(result);
}

// ------------------------------------------------------------------ use edit

UseEditForm::UseEditForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_khgl_khda_fw_list_kd");
  setWindowTitle("修改");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  xmmc = Box(this, "xmmc", {}, true);
  xmmc->setEnabled(false);
  g.Add("服务项目", xmmc);
  sl = Box(this, "sl", "0");
  g.Add("消费次数", sl);
  gzr = new QComboBox(this);
  gzr->setObjectName("gzr");
  g.Add("经手人", gzr);
  bzsm = Box(this, "bzsm");
  g.Add("备注", bzsm);
  gw = new QComboBox(this);
  gw->setObjectName("gw");
  // The adviser and workshop boxes are hidden together with their labels but still carry the
  // line's values. Save writes both back, so removing them would blank those columns on each edit.
  g.Add("顾问", gw)->hide();
  gw->hide();
  fjh = new QComboBox(this);
  fjh->setObjectName("fjh");
  g.Add("维修车间", fjh)->hide();
  fjh->hide();
  lay->addLayout(grid);
  AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &UseEditForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void UseEditForm::Prepare() {
  // The opener filled the boxes from its line; the lists are refilled and keep its values.
  const QString handler = gzr->currentText(), adviser = gw->currentText(), bed = fjh->currentText();
  FillHandlerCombo(Data().Conn, gzr);
  FillHandlerCombo(Data().Conn, gw, "顾问");
  FillDictComboByCode(fjh, "床位", "0");
  // For an existing line the old value is added as the last entry and selected, even if the
  // refilled list no longer offers it; a value still on the list then appears twice. Without an
  // EditId nothing is selected.
  for (auto [box, value] : {std::pair{gzr, handler}, {gw, adviser}, {fjh, bed}}) {
    box->setCurrentIndex(-1);
    if (!EditId.isEmpty()) {
      box->addItem(value);
      box->setCurrentIndex(box->count() - 1);
    }
  }
  sl->setFocus();
}

// The uses go over as typed: SaveUseEdit parses them and compares them with what is left on the
// card while its row is locked, a check this window could not make reliably.
bool UseEditForm::Save() {
  UseEdit e;
  e.lineId = EditId.toLongLong();
  e.cardCode = ServiceListCode;
  e.uses = sl->text();
  e.handler = gzr->currentText();
  e.adviser = gw->currentText();
  e.bed = fjh->currentText();
  e.remark = bzsm->text();
  EntryRefusal r;
  try {
    r = SaveUseEdit(Data().Conn, e);
  } catch (const vcl::DbError& ex) {
    vcl::ShowInfo(ex.Message(), this);
    return false;
  }
  if (!r.field.isEmpty()) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
    // Focus goes to the count without a lookup, since each refusal from SaveUseEdit names that
    // box.
    sl->setFocus();
    return false;
  }
  // The edit can be opened from two windows; the caller's tag decides which list is reloaded, and
  // that happens before this dialog closes.
  if (CallerTag == "Form_xs_xsd_pos_xf_card") RunHandler(FindForm("Form_xs_xsd_pos_xf_card"), "car_fresh3");
  else RunHandler(FindForm("Form_xs_xsd_pos"), "xf_fresh");
  accept();
  return true;
}

// ------------------------------------------------------------------ registration

void RegisterServiceLineForms() {
  // The form lives on the stack for one modal run. Its codes are set before Prepare, which already
  // queries with them; a bill code among the extra values takes precedence over the request's own.
  RegisterForm("TForm_khgl_khda_fw_lr_add", [](const OpenRequest& r) {
    ServiceLineForm f(r.owner);
    f.BillCode = r.extra.value("BillCode", r.billCode);
    f.MemberCode = r.extra.value("MemberCode");
    f.L_card_code->setText(f.BillCode);
    f.L_cardcode->setText(r.extra.value("L_cardcode"));
    f.L_khmc->setText(r.extra.value("L_khmc"));
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_khgl_khda_fw_list_kd", [](const OpenRequest& r) {
    UseEditForm f(r.owner);
    f.CallerTag = r.callerTag;
    f.ServiceListCode = r.extra.value("ServiceListCode");
    f.EditId = r.extra.value("EditId");
    f.xmmc->setText(r.extra.value("xmmc"));
    f.sl->setText(r.extra.value("sl", "0"));
    f.bzsm->setText(r.extra.value("bzsm"));
    // The first entry added to an empty combo box becomes its current one. Prepare reads the old
    // values from there before it refills the lists, so these lines must come before it.
    f.gzr->addItem(r.extra.value("gzr"));
    f.gw->addItem(r.extra.value("gw"));
    f.fjh->addItem(r.extra.value("fjh"));
    f.Prepare();
    f.ShowModal();
  });
}

}  // namespace dealer::khgl
