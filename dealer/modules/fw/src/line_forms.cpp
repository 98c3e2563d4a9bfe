// The windows that change a beauty bill's lines (service line edit, counted-card uses,
// product lines with the stock picker) and the service-item pickers.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/dealerdesk.h"
#include "dealer/form_registry.h"
#include "dealer/fw/catalogue.h"
#include "dealer/fw/history_forms.h"
#include "dealer/function_unit.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/main_window.h"
#include "dealer/session.h"
#include "form_parts.h"

namespace dealer::fw {

namespace {

using namespace parts;

// The worker list with the opener's current worker appended and chosen.
void FillWithCurrent(QComboBox* box, const QString& kind, const QString& current, bool withCurrent) {
  // The list is filled and left without a choice; a new line stops there, so the user has to pick
  // a worker.
  khgl::FillHandlerCombo(Data().Conn, box, kind);
  box->setCurrentIndex(-1);
  if (!withCurrent) return;
  // The current worker is appended without looking for the name, so one who is no longer in the
  // list can still be kept. The new last entry is chosen by position: after 3 names it has index
  // 3, and count() - 1 is 3. An empty name gives a blank choice.
  box->addItem(current);
  box->setCurrentIndex(box->count() - 1);
}
void Fresh(const char* form, const char* handler) { forms::RunHandler(forms::FindForm(form), handler); }

}  // namespace

// ================================================================== service line edit

LineEditForm::LineEditForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_fw_fwxm_kdxg");
  setWindowTitle("修改");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  xmmc = Box(this, "xmmc", {}, true);
  g.Add("服务项目:", xmmc);
  dj = Box(this, "dj", "0.00");
  g.Add("单价:", dj);
  sl = Box(this, "sl", "1");
  g.Add("数量:", sl);
  je = Box(this, "je", "0.00");
  g.Add("金额:", je);
  C_bk = new QCheckBox("开卡(次数卡)", this);
  C_bk->setObjectName("C_bk");
  C_zs = new QCheckBox("赠送", this);
  C_zs->setObjectName("C_zs");
  g.Add(C_bk, C_zs);
  czcs = Box(this, "czcs", "0");
  g.Add("开卡次数:", czcs);
  zscs = Box(this, "zscs", "0");
  g.Add("赠送次数:", zscs);
  gzr = Combo(this, "gzr");
  g.Add("经手人:", gzr);
  gw = Combo(this, "gw");
  // The adviser is hidden with its label but still works: Prepare puts the stored adviser in it
  // and Save sends it back, so editing a line does not lose it.
  g.Add("顾问:", gw)->hide();
  gw->hide();
  bzsm = Box(this, "bzsm");
  g.Add("备注:", bzsm);
  yxrq = forms::MakeDatePick(this, "yxrq");
  g.Add("截止日期:", forms::DatePickBox(this, yxrq));
  lay->addLayout(grid);
  lay->addWidget(new QLabel("(结帐后本次选择开卡的服务项目,将会在顾客会员档案中建档)", this));
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  auto amount = [this](Decimal v) { je->setText(forms::Money(v)); };
  // A gift sets the price to 0, and taking the tick away brings a price back. The amount is not
  // touched here, because each change of dj runs the price handler below.
  connect(C_zs, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      dj->setText("0");
    } else if (OriginalPrice != "0" && !OriginalPrice.isEmpty()) {
      dj->setText(OriginalPrice);
    } else {
      // Reached when OriginalPrice is empty or the text "0". The item's catalogue price stands in;
      // if several rows share the code, the one with the highest id wins, and without a row the
      // price becomes 0.
      const QVariant je = Data().Conn.Scalar("select je from ServiceItems where up_dm = :c order by id desc limit 1",
                                             {{"c", ItemCode}});
      dj->setText(je.isValid() ? forms::Money(Decimal::FromVariant(je)) : "0");
    }
  });
  connect(C_bk, &QCheckBox::toggled, this, [this](bool on) { CardMode(on, true); });
  connect(dj, &QLineEdit::textChanged, this, [this, amount] { amount(Typed(dj) * Typed(sl)); });
  // For a plain line the amount is price times quantity: 50 times 2 writes 100.
  connect(sl, &QLineEdit::textChanged, this, [this, amount] { amount(Typed(dj) * Typed(sl)); });
  connect(czcs, &QLineEdit::textChanged, this, [this, amount] {
    // Leaving card mode sets czcs to 0 while C_bk is already unticked. This return keeps that
    // reset from overwriting the amount just worked out from a quantity of 1.
    if (!C_bk->isChecked()) return;
    if (czcs->text().isEmpty()) sl->setText("0");
    // For a counted card the amount is bought uses times price: 10 uses at 50 give 500. The bonus
    // box has no such handler, so 2 bonus uses leave the 500 as it is.
    amount(Typed(czcs) * Typed(dj));
  });
  connect(Btn_save, &QPushButton::clicked, this, &LineEditForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
}

// Switches between a plain quantity and the counts of a card. With reset false just the boxes are
// enabled or disabled, which Prepare needs for a stored line whose numbers must stay; a click by
// the user passes true and starts the numbers afresh.
void LineEditForm::CardMode(bool on, bool reset) {
  sl->setEnabled(!on);
  czcs->setEnabled(on);
  zscs->setEnabled(on);
  if (!reset) return;
  if (on) {
    sl->setText("0");
  } else {
    // The order matters: the new quantity works out the amount first, and the reset of czcs that
    // follows is ignored by its handler.
    sl->setText("1");
    czcs->setText("0");
    zscs->setText("0");
  }
}

// Call this after the line's values and ticks are loaded: it reads C_bk to enable the right boxes,
// and ServiceLineId to decide whether the stored handler and adviser are added to their lists.
void LineEditForm::Prepare(const QString& handler, const QString& adviser) {
  CardMode(C_bk->isChecked(), false);
  FillWithCurrent(gzr, "经手人", handler, !ServiceLineId.isEmpty());
  FillWithCurrent(gw, "顾问", adviser, !ServiceLineId.isEmpty());
  dj->setFocus();
}

// Sends the boxes as typed to SaveServiceLineEdit and closes only on success. Without a line id
// there is nothing to update, and it returns false without a message.
bool LineEditForm::Save() {
  if (ServiceLineId.isEmpty()) return false;
  ServiceLineEdit e;
  e.id = ServiceLineId.toLongLong();
  e.itemName = xmmc->text();
  e.openCard = C_bk->isChecked();
  e.gift = C_zs->isChecked();
  e.quantityText = sl->text();
  e.boughtText = czcs->text();
  e.bonusText = zscs->text();
  e.priceText = dj->text();
  // The amount goes as it stands in the box. One typed by hand is kept until a change of price or
  // count works it out again.
  e.amountText = je->text();
  // Without its tick the date box still holds a date, so the tick decides: no tick sends an empty
  // expiry.
  e.expiry = yxrq.Checked() ? yxrq.Text() : QString();
  e.handler = gzr->currentText();
  e.adviser = gw->currentText();
  e.remark = bzsm->text();
  if (Refusal r = SaveServiceLineEdit(Data().Conn, e)) return Refuse(this, r);
  // The window can be opened from two places. The caller's tag picks which one reloads its lines;
  // any other tag refreshes the service lines of the bill.
  if (CallerTag == "Form_khgl_khda_fw_lr_add") Fresh("Form_khgl_khda_fw_lr_add", "car_fresh");
  else Fresh("Form_xs_xsd_pos", "fwxm_fresh");
  accept();
  return true;
}

// ================================================================== counted-card use entry

UseEntryForm::UseEntryForm(QWidget* parent)
    : vcl::Form(parent), Query_kccx(Data().Conn), Query_mx(Data().Conn), Query_list(Data().Conn) {
  setObjectName("Form_xs_xsd_pos_xf_card");
  setWindowTitle("会员档案本[扣卡消费录入]");
  auto* lay = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("开单单号:", this));
  L_card_code = new QLabel(this);
  L_card_code->setObjectName("L_card_code");
  head->addWidget(L_card_code);
  khgl::AddMemberHead(this, head, L_cardcode, L_khmc);
  lay->addLayout(head);
  auto* pages = new QTabWidget(this);
  auto* p1 = new QWidget(pages);
  auto* l1 = new QVBoxLayout(p1);
  auto* filter = new QHBoxLayout;
  filter->addWidget(new QLabel("服务项目:", this));
  xmmc_cx = Box(this, "xmmc_cx");
  filter->addWidget(xmmc_cx);
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  filter->addWidget(R_mh);
  filter->addWidget(R_jq);
  filter->addWidget(new QLabel("剩余次数:", this));
  auto* left = new QWidget(this);
  auto* ll = new QHBoxLayout(left);
  R_gt0 = new QRadioButton(">0", left);
  R_eq0 = new QRadioButton("=0", left);
  R_all = new QRadioButton("全部", left);
  R_gt0->setChecked(true);
  for (QRadioButton* r : {R_gt0, R_eq0, R_all}) {
    ll->addWidget(r);
    // Uses clicked and not toggled: one choice makes two radio buttons toggle, the old and the
    // new, which would run Search twice. Setting the first button in code does not fire clicked
    // either.
    connect(r, &QRadioButton::clicked, this, &UseEntryForm::Search);
  }
  filter->addWidget(left);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", filter);
  l1->addLayout(filter);
  auto sum = [](const char* f, const char* t) {
    vcl::GridColumn c = forms::Col(f, t, 60);
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  vcl::GridColumn first = forms::Col("rq", "开卡日期");
  first.footerKind = vcl::FooterKind::Count;
  GridEh_kccx = vcl::NewDataGrid(
      this, "GridEh_kccx", &Query_kccx,
      {first, forms::Col("id", "编号", 50), forms::Col("xmmcN", "服务项目", 160), sum("czcs", "开卡次数"),
       sum("zscs", "赠送次数"), sum("zcs", "总次数"), sum("yycs", "消费次数"), sum("sycs", "剩余次数"),
       forms::Col("gzr", "经手人"), forms::Col("bz", "备注"), forms::Col("car_code", "单号"), forms::Col("yxrq", "有效期限"),
       forms::Col("oper_name", "操作员"), vcl::Ticked(forms::Col("sel_qx", "期限", 40)),
       forms::Col("oper_time", "操作时间", 140)});
  SortByTitle(GridEh_kccx, "V_CustomerMember_ServiceList_ServiceItems", "order by id desc");
  GridEh_kccx->SetFooterVisible(true);
  l1->addWidget(GridEh_kccx);
  L_xfmx = new QLabel("[项目名称]", this);
  L_xfmx->setObjectName("L_xfmx");
  l1->addWidget(new QLabel("[消费次数明细]", this));
  l1->addWidget(L_xfmx);
  vcl::GridColumn mxFirst = forms::Col("rq", "开单日期");
  mxFirst.footerKind = vcl::FooterKind::Count;
  GridEh_mx = vcl::NewDataGrid(this, "GridEh_mx", &Query_mx,
                               {mxFirst, forms::Col("car_code", "单号"), sum("xssl", "消费次数"),
                                forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注")});
  GridEh_mx->SetFooterVisible(true);
  l1->addWidget(GridEh_mx);
  pages->addTab(p1, "次数卡档案 ");
  auto* p2 = new QWidget(pages);
  auto* l2 = new QVBoxLayout(p2);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  g.Add("开单日期:", rq);
  xmmc = Box(this, "xmmc", {}, true);
  g.Add("服务项目:", xmmc);
  cs = Box(this, "cs", "0", true);
  g.Add("剩余次数:", cs);
  ywy = Combo(this, "ywy");
  g.Add("经手人:", ywy);
  bz = Box(this, "bz");
  g.Add("备注:", bz);
  zcs = Box(this, "zcs", "1");
  g.Add("本次消费次数:", zcs);
  L_gq = new QLabel(this);
  L_gq->setObjectName("L_gq");
  Btn_save = vcl::NewButton(this, "Btn_save", "保存");
  g.Add(L_gq, Btn_save);
  l2->addLayout(grid);
  l2->addWidget(new QLabel("(以下项目尚没扣减次数,结帐后才减扣)", this));
  l2->addWidget(new QLabel("[本次消费明细]", this));
  vcl::GridColumn lFirst = forms::Col("rq", "开单日期");
  lFirst.footerKind = vcl::FooterKind::Count;
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list,
                                 {lFirst, forms::Col("xmmcN", "服务项目名称", 160), sum("xssl", "消费次数"),
                                  forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注"), forms::Col("car_code", "单号")});
  GridEh_list->SetFooterVisible(true);
  l2->addWidget(GridEh_list);
  auto* b2 = new QHBoxLayout;
  Btn_del = vcl::NewButton(this, "Btn_del", "删除", b2);
  Btn_edit = vcl::NewButton(this, "Btn_edit", "修改", b2);
  l2->addLayout(b2);
  pages->addTab(p2, "扣减次数卡 ");
  lay->addWidget(pages);
  resize(1100, 700);

  connect(Btn_search, &QPushButton::clicked, this, &UseEntryForm::Search);
  // Moving through the cards refills the entry page, the history grid and the state of the save
  // button, so the second page refers to the card chosen on the first.
  connect(GridEh_kccx->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &UseEntryForm::RowChanged);
  connect(Btn_save, &QPushButton::clicked, this, &UseEntryForm::Save);
  connect(Btn_del, &QPushButton::clicked, this, &UseEntryForm::DeleteLine);
  connect(Btn_edit, &QPushButton::clicked, this, [this] {
    if (!Query_list.Active() || Query_list.IsEmpty()) return;
    // OpenUseEdit is given the query itself, so the query must stand on the grid's current row
    // before the call.
    Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
    OpenUseEdit(Query_list, "Form_xs_xsd_pos_xf_card", this);
  });
  // The double click goes through the button, so a disabled Btn_edit also blocks this route.
  connect(GridEh_list, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_edit); });
  AddShortcut(Qt::Key_F1, Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_search);
  for (vcl::DataGrid* grid : {GridEh_kccx, GridEh_mx, GridEh_list}) Keys().AddGrid(grid);
}

// The opener sets BillCode and the member's labels first, since both loads below read them. The
// date is also set before Search, because RowChanged compares it with the card's expiry.
void UseEntryForm::Prepare() {
  khgl::FillHandlerCombo(Data().Conn, ywy);
  ywy->setCurrentIndex(-1);
  // The session's day is used when it can be parsed; otherwise the computer's date takes its
  // place.
  const QDate session = QDate::fromString(Params().TodayText, "yyyy-MM-dd");
  rq->setDate(session.isValid() ? session : QDate::currentDate());
  car_fresh3();
  Search();
}

void UseEntryForm::Search() {
  QStringList where{"Del = '0'", "kh = :kh"};
  // The member is taken from the label L_cardcode. The similarly named L_card_code shows the bill
  // number, so the two must not be swapped.
  vcl::Params p{{"kh", L_cardcode->text()}};
  forms::AddMatch(where, p, {"xmmc"}, xmmc_cx->text().trimmed(), R_jq->isChecked(), "xm");
  // Filters on the uses left; with R_all chosen neither condition is added and used-up cards are
  // listed too.
  if (R_gt0->isChecked()) where << "sycs > 0";
  else if (R_eq0->isChecked()) where << "sycs = 0";
  Query_kccx.SetSQL("select v.*, " + CardNameSql(Data().Conn, "v") + " as xmmcN from V_CustomerMember_ServiceList_ServiceItems v where " +
                    where.join(" and ") + " order by id desc")
      .Bind(p);
  Query_kccx.Open();
  // Called directly because reopening the query need not move the current row, and an empty result
  // has to clear the card chosen before.
  RowChanged();
}

void UseEntryForm::RowChanged() {
  // With no card the codes and the remaining count are cleared as well as the visible boxes. Save
  // reads these members, so leftovers would book the use on the card shown earlier.
  if (!Query_kccx.Active() || Query_kccx.IsEmpty()) {
    ItemCode.clear();
    CountedRowCode.clear();
    xmmc->clear();
    cs->setText("0");
    left_ = 0;
    return;
  }
  Query_kccx.MoveTo(std::max(0, GridEh_kccx->CurrentSourceRow()));
  const vcl::Query& q = Query_kccx;
  ItemCode = q.FieldByName("updm_xmid").AsString();
  // The card row has two codes: updm_xmid names the service item and up_dm the card itself. The
  // history below finds the uses of this one card by the second, stored there as updm_stockid.
  CountedRowCode = q.FieldByName("up_dm").AsString();
  xmmc->setText(q.FieldByName("xmmcN").AsString());
  L_xfmx->setText("(" + q.FieldByName("id").AsString() + ") " + xmmc->text());
  left_ = Decimal::FromField(q.FieldByName("sycs"));
  cs->setText(left_.ToPlainString());
  // The history takes rows with car_bs '2', while car_fresh3 takes those with '0', so a line
  // waiting on this bill does not show up here as well.
  Query_mx.SetSQL("select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 where Del = '0' and car_bs = '2' and updm_stockid = :s "
                  "order by id desc")
      .Bind("s", CountedRowCode);
  Query_mx.Open();
  if (q.FieldByName("sel_qx").AsString() == "1") {
    const QString expiry = q.FieldByName("yxrq").AsString();
    // Text in the form yyyy-MM-dd sorts like the dates themselves, so comparing strings is enough
    // as long as yxrq is stored that way. The test is strictly greater: a use on the expiry day
    // itself is still allowed.
    const bool expired = rq->date().toString("yyyy-MM-dd") > expiry;
    L_gq->setText((expired ? "已过期,有效日期:" : "有效期限:") + expiry);
    Btn_save->setEnabled(!expired);
  } else {
    L_gq->clear();
    // The card chosen before may have been expired and have disabled the button, so a card without
    // a limit has to enable it again.
    Btn_save->setEnabled(true);
  }
}

// Loads the uses waiting on this bill. They are separate from the card's history, and by the hint
// above the grid they are deducted at settlement.
void UseEntryForm::car_fresh3() {
  if (forms::ReopenKeepingRow(Query_list, GridEh_list)) return;
  const QString name = CardNameSql(Data().Conn, "v");
  Query_list.SetSQL("select v.*, " + name + " as xmmcN from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 v where v.Del = '0' and "
                    "v.car_bs = '0' and v.car_code = :c order by v.id desc")
      .Bind("c", BillCode);
  Query_list.Open();
}

bool UseEntryForm::Save() {
  // Btn_save carries the expiry result from RowChanged, so testing it here keeps an expired card
  // out for callers that do not click the button.
  if (!Btn_save->isEnabled()) return false;
  PendingUse u;
  u.billCode = BillCode;
  u.memberCode = MemberCode;
  u.itemCode = ItemCode;
  u.cardCode = CountedRowCode;
  u.date = rq->date().toString("yyyy-MM-dd");
  u.handler = ywy->currentText();
  u.remark = bz->text();
  u.usesText = zcs->text();
  // The remaining count goes on as the Decimal read with the card row, not parsed back from the
  // text box.
  u.left = left_;
  if (Refusal r = AddPendingUse(Data().Conn, u)) return Refuse(this, r);
  vcl::ShowInfo("保存成功  ", this);
  zcs->setText("1");
  ywy->setCurrentIndex(-1);
  bz->clear();
  // Just the waiting lines are reloaded. The cards keep their counts on screen, because a use is
  // not deducted before settlement.
  car_fresh3();
  return true;
}

void UseEntryForm::DeleteLine() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // DeleteOpenLine may decline, and the user is then told. The list is reloaded in both cases, so
  // it shows the line's present state.
  if (!DeleteOpenLine(Data().Conn, "SalesServiceCustomer", Query_list.FieldByName("id").AsLargeInt()))
    vcl::ShowInfo(kLineNotDeletedText, this);
  car_fresh3();
}

// QDialog sends both accept and reject through done, so the bill reloads its counted-card lines
// whichever way this window is closed.
void UseEntryForm::done(int result) {
  Fresh("Form_xs_xsd_pos", "xf_fresh");
  vcl::Form::done(result);
}

// ================================================================== stock picker

StockPickerForm::StockPickerForm(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn), Query_list(Data().Conn) {
  setObjectName("Form_kc_kccx_list_kd");
  setWindowTitle("配件查询");
  auto* lay = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("开单单号:", this));
  L_djbh = new QLabel(this);
  L_djbh->setObjectName("L_djbh");
  head->addWidget(L_djbh);
  L_jdj = new QLabel(this);
  L_jdj->setObjectName("L_jdj");
  head->addWidget(L_jdj);
  head->addStretch();
  lay->addLayout(head);
  auto* search = new QHBoxLayout;
  pjbm = Box(this, "pjbm");
  pjmc = Box(this, "pjmc");
  cx = Combo(this, "cx", true);
  cd = Combo(this, "cd", true);
  ck = Combo(this, "ck", true);
  // The first pair spells out its type so that the list can be deduced from it; the others convert
  // to that type. QWidget* is needed because the list mixes line edits with combo boxes.
  for (auto [label, w] : {std::pair<const char*, QWidget*>{"配件编码", pjbm}, {"配件名称", pjmc}, {"车型", cx},
                          {"产地", cd}, {"仓库", ck}}) {
    search->addWidget(new QLabel(label, this));
    search->addWidget(w);
  }
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  search->addWidget(R_mh);
  search->addWidget(R_jq);
  C_kcsl = new QCheckBox("库存数量大于0", this);
  C_kcsl->setObjectName("C_kcsl");
  search->addWidget(C_kcsl);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", search);
  Btn_clear = vcl::NewButton(this, "Btn_clear", "清空(F4)", search);
  lay->addLayout(search);
  lay->addWidget(new QLabel("[注：输入查询条件后,按回车键可查询]", this));
  auto price = [](const char* f, const char* t) {
    vcl::GridColumn c = forms::Col(f, t, 70);
    c.displayFormat = "0.00";
    return c;
  };
  vcl::GridColumn code = forms::Col("pjbm", "配件编码", 90);
  code.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn qty = forms::Col("rksl", "数量", 60);
  qty.footerKind = vcl::FooterKind::Sum;
  vcl::GridColumn cost = price("jhdj", "进货单价");
  // The cost price is in the grid from the start but hidden. ToggleCost finds the column by its
  // field name jhdj, so renaming the field here would break the switch.
  cost.visible = false;
  GridEh_kc = vcl::NewDataGrid(
      this, "GridEh_kc", &Query_kc,
      {code, forms::Col("pjmc", "配件名称", 120), forms::Col("cx", "车型"), forms::Col("cd", "产地"), forms::Col("dw", "单位", 40),
       qty, cost, price("lsdj", "销售单价"), price("lsdj1", "销售价A"), price("lsdj2", "销售价B"),
       price("lsdj3", "销售价C"), price("lsdj4", "销售价D"), price("pfdj", "批发单价"), price("dbdj", "调拨单价"),
       price("ycdj", "原厂单价"), price("wbdj", "外币单价"), forms::Col("hw", "货位"), forms::Col("ck", "仓库"),
       forms::Col("tycx", "通用车型"), forms::Col("ycbm", "原厂编码"), forms::Col("hhm", "互换码"),
       forms::Col("sel_kc", "不计库存"), forms::Col("sel_bdz", "不打折"), forms::Col("bz", "备注")});
  GridEh_kc->SetFooterVisible(true);
  SortByTitle(GridEh_kc, "Stock", "order by pjmc asc");
  lay->addWidget(GridEh_kc, 2);
  lay->addWidget(new QLabel("(以上配件尚未扣减库存数,结帐后才减扣)", this));
  vcl::GridColumn lineQty = forms::Col("xssl", "数量", 50);
  lineQty.footerKind = vcl::FooterKind::Sum;
  vcl::GridColumn lineAmount = price("xsje", "金额");
  lineAmount.footerKind = vcl::FooterKind::Sum;
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list,
                                 {vcl::RowNumberColumn(), vcl::Ticked(forms::Col("zs", "赠送", 40)),
                                  forms::Col("pjbm", "配件编码", 90), forms::Col("pjmc", "配件名称", 120),
                                  forms::Col("cx", "车型"), forms::Col("cd", "产地"), forms::Col("dw", "单位", 40), lineQty,
                                  price("xsdj", "单价"), lineAmount, forms::Col("gzr", "经手人")});
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list, 1);
  auto* buttons = new QHBoxLayout;
  Btn_edit = vcl::NewButton(this, "Btn_edit", "修改", buttons);
  Btn_del = vcl::NewButton(this, "Btn_del", "删除", buttons);
  buttons->addStretch();
  lay->addLayout(buttons);
  lay->addWidget(new QLabel("[注] 输入查询条件后，按回车键可以查询配件  Home-配件名称  End-配件编码", this));
  resize(1200, 700);
  connect(Btn_search, &QPushButton::clicked, this, &StockPickerForm::Search);
  connect(Btn_clear, &QPushButton::clicked, this, &StockPickerForm::Clear);
  connect(Btn_edit, &QPushButton::clicked, this, &StockPickerForm::EditCurrent);
  connect(Btn_del, &QPushButton::clicked, this, &StockPickerForm::DeleteCurrent);
  connect(GridEh_kc, &QAbstractItemView::doubleClicked, this, &StockPickerForm::AddCurrent);
  connect(GridEh_list, &QAbstractItemView::doubleClicked, this, &StockPickerForm::EditCurrent);
  AddShortcut(Qt::Key_Insert, Btn_search);
  AddShortcut(Qt::Key_F4, Btn_clear);
  for (vcl::DataGrid* g : {GridEh_kc, GridEh_list}) Keys().AddGrid(g);
}

void StockPickerForm::Prepare() {
  // Must agree with the column, which the constructor hides. ToggleCost trusts this text to decide
  // between showing and hiding.
  CostColumnShown = "0";
  FillDictComboByName(cx, "车型", "0");
  FillDictComboByName(cd, "产地", "0");
  FillDictComboByName(ck, "仓库", "0");
  // Nothing is chosen at first, so the three boxes do not narrow the first search.
  for (QComboBox* c : {cx, cd, ck}) c->setCurrentIndex(-1);
  L_djbh->setText(BillCode);
  L_jdj->setText("会员价等级：" + MemberPriceLevel);
  // Loads the lines already on the bill; BillCode has to be set by the opener before this. The
  // stock grid is not filled here and waits for a search.
  car_fresh();
  pjmc->setFocus();
}

void StockPickerForm::Search() {
  StockCriteria c;
  c.code = pjbm->text();
  c.name = pjmc->text();
  c.model = cx->currentText();
  c.origin = cd->currentText();
  c.store = ck->currentText();
  c.exact = R_jq->isChecked();
  c.inStockOnly = C_kcsl->isChecked();
  vcl::Params p;
  // The call that builds the SQL also fills p. It is evaluated as the argument of SetSQL, before
  // Bind reads p, so the two calls must stay in this order.
  Query_kc.SetSQL(StockSearchSql(c, &p)).Bind(p);
  Query_kc.Open();
}

void StockPickerForm::Clear() {
  pjbm->clear();
  pjmc->clear();
  // The boxes can hold typed text that is no entry of their list, so the edit text itself is
  // emptied. The stock rows found earlier stay until the next search.
  for (QComboBox* c : {cx, cd, ck}) c->setEditText(QString());
  C_kcsl->setChecked(false);
  pjbm->setFocus();
}

// Also run by name from the product line window after a save, which is how a line just added
// appears in the lower grid while this window stays open.
void StockPickerForm::car_fresh() {
  if (forms::ReopenKeepingRow(Query_list, GridEh_list)) return;
  Query_list.SetSQL("select id, pjbm, pjmc, cx, cd, gzr, dw, jhje, xssl, sxsl, xsdj, xsje, kddj, kdje, C_bhse_xs, "
                    "C_se_kd, C_bhse_kd, hw, pjfl, edit_bs, zs from SalesList where car_code = :c order by pjmc")
      .Bind("c", BillCode);
  Query_list.Open();
}

void StockPickerForm::AddCurrent() {
  if (!Query_kc.Active() || Query_kc.IsEmpty()) return;
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  // The add window is built here and filled from the stock row, not opened through the registry:
  // it needs the stock id and a price for this member's level.
  ProductLineForm f(false, this);
  f.BillCode = BillCode;
  f.StockId = Query_kc.FieldByName("id").AsLargeInt();
  f.pjbm->setText(Query_kc.FieldByName("pjbm").AsString());
  f.pjmc->setText(Query_kc.FieldByName("pjmc").AsString());
  f.cx->setEditText(Query_kc.FieldByName("cx").AsString());
  f.cd->setEditText(Query_kc.FieldByName("cd").AsString());
  f.xssl->setText("1");
  // The price depends on the member's level. When no price is found for it the line starts at 0
  // and the user types one.
  const std::optional<Decimal> price = PriceAtLevel(Data().Conn, f.StockId, MemberPriceLevel);
  // Kept apart from the box so that unticking the gift mark in the line window can bring this
  // price back.
  f.OriginalPrice = forms::Money(price.value_or(Decimal(0)));
  f.xsdj->setText(f.OriginalPrice);
  f.Prepare(QString());
  f.ShowModal();
}

void StockPickerForm::EditCurrent() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  // Hands over just the line id; the registered opener reads the line from the table itself. No
  // caller tag is given, which makes the line window refresh this picker and not the bill.
  OpenForm({.formClass = "TForm_xs_xsd_pos_edit", .extra = {{"LineId", Query_list.FieldByName("id").AsString()}},
            .owner = this});
}

void StockPickerForm::DeleteCurrent() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes)
    return;
  if (!DeleteOpenLine(Data().Conn, "SalesList", Query_list.FieldByName("id").AsLargeInt()))
    vcl::ShowInfo(kLineNotDeletedText, this);
  car_fresh();
}

// Shows or hides the cost price. Hiding is free; showing asks for the password each time, unless
// the setting cs_cbjbs is "0".
void StockPickerForm::ToggleCost() {
  const int col = GridEh_kc->FindColumn("jhdj");
  if (CostColumnShown == "1") {
    GridEh_kc->setColumnHidden(col, true);
    CostColumnShown = "0";
    return;
  }
  if (Params().cs_cbjbs != "0") {
    // The cost-price password is compared with the stored setting, never shown.
    QString typed;
    // A cancelled prompt and a wrong password end alike: the method returns before the column is
    // shown, and the state text stays "0".
    if (!AskPassword("密码验证", "请输入查看成本价密码：", typed) || !VerifyPassword(Params().cs_cbjmm, typed))
      return;
  }
  GridEh_kc->setColumnHidden(col, false);
  CostColumnShown = "1";
}

// Sees the keys before the widgets do. Returning true marks a key as handled, so the order of the
// tests decides: the cases tied to one widget come before those that hold for the whole window.
bool StockPickerForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The focus of an editable combo box can lie in its inner line edit, so both the box and its
  // lineEdit() count as a search box.
  const bool box = receiver == pjbm || receiver == pjmc || receiver == cx || receiver == cd || receiver == ck ||
                   receiver == cx->lineEdit() || receiver == cd->lineEdit() || receiver == ck->lineEdit();
  if (box && enter) {
    Search();
    return true;
  }
  if (receiver == GridEh_kc && enter) {
    AddCurrent();
    return true;
  }
  if (receiver == GridEh_kc && key == Qt::Key_Space) {
    ToggleCost();
    return true;
  }
  // Down leads from a search box into the stock grid and is left alone elsewhere, so it still
  // moves through the grids. PageUp leads there from any widget.
  if ((box && key == Qt::Key_Down) || key == Qt::Key_PageUp) {
    GridEh_kc->setFocus();
    return true;
  }
  switch (key) {
    case Qt::Key_PageDown: GridEh_list->setFocus(); return true;
    case Qt::Key_Home: pjmc->setFocus(); return true;
    case Qt::Key_End: pjbm->setFocus(); return true;
    default: break;
  }
  if (forms::IsCtrlDelete(e)) return true;
  if (enter) return false;  // Enter does not move between the search boxes
  return vcl::Form::KeyPreview(receiver, e);
}

void StockPickerForm::done(int result) {
  // Both ways of closing pass through here, so the bill shows the lines added, changed or deleted
  // while the picker was open.
  Fresh("Form_xs_xsd_pos", "car_fresh");
  vcl::Form::done(result);
}

// ================================================================== product line add and edit

ProductLineForm::ProductLineForm(bool edit, QWidget* parent) : vcl::Form(parent), edit_(edit) {
  // The two modes carry different object names, so a lookup by name can tell the add window from
  // the edit window.
  setObjectName(edit ? "Form_xs_xsd_pos_edit" : "Form_xs_xsd_pos_add");
  setWindowTitle(edit ? "配件出库[修改]" : "配件出库[添加]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  pjbm = Box(this, "pjbm", {}, true);
  g.Add("配件编码:", pjbm);
  pjmc = Box(this, "pjmc", {}, true);
  g.Add("配件名称:", pjmc);
  cx = Combo(this, "cx", true);
  g.Add("车    型:", cx);
  cd = Combo(this, "cd", true);
  g.Add("产    地:", cd);
  xssl = Box(this, "xssl", "1");
  g.Add("销售数量:", xssl);
  xsdj = Box(this, "xsdj", "0.00");
  g.Add("销售单价:", xsdj);
  kddj = Box(this, "kddj", "0.00");
  kddj->hide();
  gzr = Combo(this, "gzr");
  g.Add("经 手 人:", gzr);
  C_zs = new QCheckBox("赠送", this);
  C_zs->setObjectName("C_zs");
  g.Add(new QLabel(this), C_zs);
  lay->addLayout(grid);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  // The hidden box follows the sales price on each change. An opener that wants another value in
  // it has to set it after xsdj.
  connect(xsdj, &QLineEdit::textChanged, kddj, &QLineEdit::setText);
  // A gift costs 0, and unticking returns to OriginalPrice. Openers must set that member, or the
  // price box would become empty.
  connect(C_zs, &QCheckBox::toggled, this, [this](bool on) { xsdj->setText(on ? "0" : OriginalPrice); });
  connect(Btn_save, &QPushButton::clicked, this, &ProductLineForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
}

void ProductLineForm::Prepare(const QString& handler) {
  for (auto [box, category] : {std::pair{cx, "车型"}, {cd, "产地"}}) {
    // The box's text is kept over the refill and put back as edit text. A model or origin that is
    // not in the dictionary therefore survives.
    const QString text = box->currentText();
    FillDictComboByName(box, category, "0");
    box->setEditText(text);
  }
  // The stored handler is added to the list just for an existing line; a new line starts without
  // one.
  FillWithCurrent(gzr, "经手人", handler, edit_ && !LineId.isEmpty());
  xssl->setFocus();
}

bool ProductLineForm::Save() {
  ProductLine l;
  l.stockId = StockId;
  // In add mode LineId is empty, which converts to 0.
  l.lineId = LineId.toLongLong();
  l.billCode = BillCode;
  l.code = pjbm->text();
  l.name = pjmc->text();
  l.model = cx->currentText();
  l.origin = cd->currentText();
  l.quantityText = xssl->text();
  l.priceText = xsdj->text();
  l.handler = gzr->currentText();
  l.gift = C_zs->isChecked();
  // The mode set in the constructor picks the operation. A refusal is shown and leaves the window
  // open with what was typed.
  if (Refusal r = edit_ ? EditProductLine(Data().Conn, l) : AddProductLine(Data().Conn, l)) return Refuse(this, r);
  // A new line refreshes both the picker and the bill. An edit refreshes the window it came from:
  // opened from the bill, the bill alone; opened from the picker, the picker alone, and the bill
  // follows when the picker closes.
  if (!edit_ || CallerTag != "Form_xs_xsd_pos") Fresh("Form_kc_kccx_list_kd", "car_fresh");
  if (!edit_ || CallerTag == "Form_xs_xsd_pos") Fresh("Form_xs_xsd_pos", "car_fresh");
  accept();
  return true;
}

// ================================================================== service-item pickers

ItemPickerForm::ItemPickerForm(bool defaultItem, QWidget* parent)
    : vcl::Form(parent), Query_xm(Data().Conn), default_(defaultItem) {
  setObjectName(defaultItem ? "Form_fw_fwxm_search_mrsz" : "Form_fw_fwxm_search");
  setWindowTitle(defaultItem ? "设置默认刷卡项目" : "选择服务项目");
  auto* lay = new QVBoxLayout(this);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("项目名称:", this));
  xmmc = Box(this, "xmmc");
  search->addWidget(xmmc);
  search->addWidget(new QLabel("项目编码:", this));
  xmbm = Box(this, "xmbm");
  search->addWidget(xmbm);
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  search->addWidget(R_mh);
  search->addWidget(R_jq);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", search);
  Btn_clear = vcl::NewButton(this, "Btn_clear", "清空(F4)", search);
  lay->addLayout(search);
  AddWhereKeptHint(this, lay, Data().Conn, "select count(*) from ServiceItems",
                   "还没有服务项目：请在【基础资料 › 8.美容信息 › 3.服务项目档案】中添加（大类、小类在同一菜单的1、2中）。");
  L_mr = new QLabel(this);
  L_mr->setObjectName("L_mr");
  if (defaultItem) lay->addWidget(L_mr);
  vcl::GridColumn code = forms::Col("xmbm", "项目编码");
  code.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn price = forms::Col("je", "单价");
  price.displayFormat = "0.00";
  GridEh_xm = vcl::NewDataGrid(this, "GridEh_xm", &Query_xm, {code, forms::Col("xmmc", "项目名称", 160), price});
  SortByTitle(GridEh_xm, "ServiceItems", "order by GuestId desc");
  GridEh_xm->SetFooterVisible(true);
  lay->addWidget(GridEh_xm);
  Keys().AddGrid(GridEh_xm);
  auto* buttons = new QHBoxLayout;
  Btn_sel = vcl::NewButton(this, "Btn_sel", defaultItem ? "选择重设" : "选择", buttons);
  lay->addLayout(buttons);
  if (!defaultItem) lay->addWidget(new QLabel(" 双击鼠标或回车键进行选择", this));
  connect(Btn_search, &QPushButton::clicked, this, &ItemPickerForm::Search);
  connect(Btn_clear, &QPushButton::clicked, this, [this] {
    // Each clear() fires textChanged, which would run a search with an empty or half-emptied set
    // of boxes. The flag holds those searches back, and closing the query then empties the grid.
    clearing_ = true;
    xmmc->clear();
    xmbm->clear();
    clearing_ = false;
    Query_xm.Close();
  });
  for (QLineEdit* box : {xmmc, xmbm})
    connect(box, &QLineEdit::textChanged, this, [this] {
      // Searches at each change of the text, so the list narrows while the user types.
      if (!clearing_) Search();
    });
  // Changing the default takes a press of the button: in this mode the double click is not
  // connected, and KeyPreview leaves Enter in the grid to the base class.
  if (defaultItem) {
    connect(Btn_sel, &QPushButton::clicked, this, &ItemPickerForm::SetDefault);
  } else {
    connect(Btn_sel, &QPushButton::clicked, this, &ItemPickerForm::Select);
    connect(GridEh_xm, &QAbstractItemView::doubleClicked, this, &ItemPickerForm::Select);
  }
  AddShortcut(Qt::Key_Insert, Btn_search);
}

void ItemPickerForm::Prepare() {
  if (default_) {
    const auto item = DefaultCountedItem(Data().Conn);
    // Without a default item the caption stands alone, with no name after it.
    L_mr->setText("当前默认项目:" + (item ? item->second : QString()));
  }
  xmmc->setFocus();
}

void ItemPickerForm::Search() {
  vcl::Params p;
  // The last flag is set for the default item and for the quick deduction window, the two uses
  // whose result goes to QuickDeductForm::SetItem.
  Query_xm.SetSQL(ServiceItemSearchSql(xmmc->text(), xmbm->text(), R_jq->isChecked(),
                                       default_ || CallerTag == "Form_xs_xsd_pos_kd_sk", &p))
      .Bind(p);
  Query_xm.Open();
}

// Hands the chosen item to the window named by CallerTag and closes. A tag that matches none of
// the branches closes the picker without passing anything on.
bool ItemPickerForm::Select() {
  if (!Query_xm.Active() || Query_xm.IsEmpty()) return false;
  Query_xm.MoveTo(std::max(0, GridEh_xm->CurrentSourceRow()));
  const QString code = Query_xm.FieldByName("up_dm").AsString();
  const QString name = Query_xm.FieldByName("xmmc").AsString();
  if (CallerTag == "Form_xs_xsd_pos_kd_sk") {
    // The cast gives null if that window is not open or is of another type, and the choice is then
    // dropped.
    if (auto* f = qobject_cast<QuickDeductForm*>(forms::FindForm(CallerTag))) f->SetItem(code, name);
  } else if (CallerTag == "Form_khgl_khda_fw_kccx" || CallerTag == "Form_khgl_khda_reserve" ||
             CallerTag == "Form_khgl_khda_reserve_tx") {
    // These three windows get the name alone.
    forms::SetControlText(forms::FindForm(CallerTag), "xmmc", name);
  } else if (CallerTag == "Form_khgl_khda_reserve_add") {
    if (QWidget* f = forms::FindForm(CallerTag)) {
      // This window needs the item's code as well as its name. The code travels as a dynamic
      // property, so the picker does not have to know the window's class.
      f->setProperty("ServiceItemId", code);
      forms::SetControlText(f, "xmmc", name);
    }
  }
  accept();
  return true;
}

bool ItemPickerForm::SetDefault() {
  if (!Query_xm.Active() || Query_xm.IsEmpty()) return false;
  Query_xm.MoveTo(std::max(0, GridEh_xm->CurrentSourceRow()));
  const QString code = Query_xm.FieldByName("up_dm").AsString();
  const QString name = Query_xm.FieldByName("xmmc").AsString();
  // The default is stored first. A quick deduction window that is already open is then given the
  // same item, so it does not have to be reopened to use it.
  SetDefaultCountedItem(Data().Conn, code);
  L_mr->setText("当前默认项目:" + name);
  if (auto* f = qobject_cast<QuickDeductForm*>(forms::FindForm("Form_xs_xsd_pos_kd_sk"))) f->SetItem(code, name);
  vcl::MsgBox("当前默认项目重设为 [" + name + "]", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
  accept();
  return true;
}

bool ItemPickerForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if ((receiver == xmmc || receiver == xmbm) && enter) {
    Search();
    return true;
  }
  // Enter in the grid chooses the row, except in default mode, where the press falls through to
  // the tests below.
  if (receiver == GridEh_xm && enter && !default_) {
    Select();
    return true;
  }
  // Down leads from the two boxes into the grid, where it keeps its usual meaning. PageDown and
  // PageUp go to the grid and the name box from any widget.
  if (((receiver == xmmc || receiver == xmbm) && key == Qt::Key_Down) || key == Qt::Key_PageDown) {
    GridEh_xm->setFocus();
    return true;
  }
  if (key == Qt::Key_PageUp) {
    xmmc->setFocus();
    return true;
  }
  if (key == Qt::Key_F4) {
    xmmc->clear();
    xmbm->clear();
    xmmc->setFocus();
    return true;
  }
  if (forms::IsCtrlDelete(e)) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== registration

void RegisterForms() {
  AddDemoSeed(&SeedBeautyDemo);
  RegisterHistoryForms();
  // The openers below share one pattern: the window lives on the stack, takes its values from the
  // request, runs Prepare where it has one, and blocks in ShowModal. Prepare comes after the
  // values because it loads data by them.
  RegisterForm("TForm_xs_xsd_pos_kd", [](const OpenRequest& r) {
    QuickBillForm f(r.owner);
    f.CallerTag = r.callerTag;
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_xs_xsd_pos_kd_sk", [](const OpenRequest& r) {
    QuickDeductForm f(r.owner);
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_xs_xsd_pos", [](const OpenRequest& r) {
    // The bill history opens a held bill here; the quick bill opens its new bill directly.
    BillForm f(r.owner);
    const auto& x = r.extra;
    // The code in the extra values wins; without it the request's own bill code is used.
    f.BillCode = x.value("BillCode", r.billCode);
    f.HeldBillId = x.value("HeldBillId");
    f.RefNo = x.value("RefNo");
    f.MemberCode = x.value("MemberCode");
    f.MemberGuestId = x.value("MemberGuestId");
    f.MemberPriceLevel = x.value("MemberPriceLevel");
    f.PlateNo = x.value("PlateNo");
    f.CardNo = x.value("CardNo");
    f.CallerTag = r.callerTag;
    f.khmc->setEditText(f.PlateNo);
    // Date and rate are replaced only when the opener passes them, so the window's own starting
    // values stay otherwise.
    if (x.contains("xsrq")) f.xsrq->setDate(QDate::fromString(x.value("xsrq"), "yyyy-MM-dd"));
    if (x.contains("zl")) f.zl->setText(x.value("zl"));
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_xs_xsd_pos_zhyk", [](const OpenRequest& r) {
    WalkInForm f(r.owner);
    f.BillCode = r.extra.value("BillCode");
    f.kbh->setFocus();
    f.ShowModal();
  });
  RegisterForm("TForm_fw_fwxm_kdxg", [](const OpenRequest& r) {
    LineEditForm f(r.owner);
    f.CallerTag = r.callerTag;
    f.ServiceLineId = r.extra.value("ServiceLineId");
    vcl::Query q(Data().Conn);
    // The line is read afresh by its id. If it is no longer there, the opener returns and no
    // window appears.
    q.SetSQL("select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 where id = :id").Bind("id", f.ServiceLineId.toLongLong());
    q.Open();
    if (q.IsEmpty()) return;
    f.ItemCode = q.FieldByName("updm_xmid").AsString();
    f.xmmc->setText(q.FieldByName("xmmc").AsString());
    f.OriginalPrice = forms::Money(Decimal::FromField(q.FieldByName("xsdj")));
    {
      // Both ticks have handlers that answer a user's click: C_zs would replace the price and C_bk
      // would reset the counts. They are blocked while stored values load, and Prepare then
      // enables the right boxes.
      const QSignalBlocker b1(f.C_bk), b2(f.C_zs);
      f.C_bk->setChecked(q.FieldByName("sel_bk").AsString() == "1");
      f.C_zs->setChecked(q.FieldByName("zs").AsString() == "1");
    }
    f.dj->setText(f.OriginalPrice);
    f.sl->setText(Decimal::FromField(q.FieldByName("xssl")).ToPlainString());
    f.czcs->setText(Decimal::FromField(q.FieldByName("czcs")).ToPlainString());
    f.zscs->setText(Decimal::FromField(q.FieldByName("zscs")).ToPlainString());
    // Set after price, quantity and counts, since each of those works the amount out again. For a
    // price of 50, a quantity of 2 and a stored amount of 90, the handlers write 100 and this line
    // puts 90 back.
    f.je->setText(forms::Money(Decimal::FromField(q.FieldByName("xsje"))));
    f.bzsm->setText(q.FieldByName("bzsm").AsString());
    const bool expires = q.FieldByName("sel_qx").AsString() == "1";
    f.yxrq.tick->setChecked(expires);
    // A line without an expiry shows today with the tick off, and Save then sends an empty date.
    f.yxrq.date->setDate(expires ? QDate::fromString(q.FieldByName("yxrq").AsString(), "yyyy-MM-dd")
                                 : QDate::currentDate());
    f.Prepare(q.FieldByName("gzr").AsString(), q.FieldByName("gw").AsString());
    f.ShowModal();
  });
  RegisterForm("TForm_xs_xsd_pos_xf_card", [](const OpenRequest& r) {
    UseEntryForm f(r.owner);
    f.BillCode = r.extra.value("BillCode");
    f.MemberCode = r.extra.value("MemberCode");
    f.L_card_code->setText(f.BillCode);
    // Has to be set before Prepare, because the card search reads the member from this label.
    f.L_cardcode->setText(r.extra.value("L_cardcode"));
    f.L_khmc->setText(r.extra.value("L_khmc"));
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kccx_list_kd", [](const OpenRequest& r) {
    StockPickerForm f(r.owner);
    f.BillCode = r.extra.value("BillCode", r.billCode);
    f.MemberPriceLevel = r.extra.value("MemberPriceLevel");
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_xs_xsd_pos_edit", [](const OpenRequest& r) {
    ProductLineForm f(true, r.owner);
    f.CallerTag = r.callerTag;
    f.LineId = r.extra.value("LineId");
    vcl::Query q(Data().Conn);
    q.SetSQL("select * from SalesList where id = :id").Bind("id", f.LineId.toLongLong());
    q.Open();
    if (q.IsEmpty()) return;
    f.pjbm->setText(q.FieldByName("pjbm").AsString());
    f.pjmc->setText(q.FieldByName("pjmc").AsString());
    // The model and origin are set as text before Prepare, which fills the lists and keeps that
    // text.
    f.cx->setEditText(q.FieldByName("cx").AsString());
    f.cd->setEditText(q.FieldByName("cd").AsString());
    f.xssl->setText(Decimal::FromField(q.FieldByName("xssl")).ToPlainString());
    f.OriginalPrice = forms::Money(Decimal::FromField(q.FieldByName("xsdj")));
    f.xsdj->setText(f.OriginalPrice);
    // Comes after xsdj, whose change has just copied the sales price into this box; in the other
    // order the stored value would be lost.
    f.kddj->setText(forms::Money(Decimal::FromField(q.FieldByName("kddj"))));
    {
      // Without the blocker, ticking a stored gift would set its price to 0 through the handler
      // instead of leaving the price read from the line.
      const QSignalBlocker block(f.C_zs);
      f.C_zs->setChecked(q.FieldByName("zs").AsString() == "1");
    }
    f.Prepare(q.FieldByName("gzr").AsString());
    f.ShowModal();
  });
  RegisterForm("TForm_fw_fwxm_search", [](const OpenRequest& r) {
    ItemPickerForm f(false, r.owner);
    f.CallerTag = r.callerTag;
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_fw_fwxm_search_mrsz", [](const OpenRequest& r) {
    ItemPickerForm f(true, r.owner);
    f.Prepare();
    f.ShowModal();
  });
}

}  // namespace dealer::fw
