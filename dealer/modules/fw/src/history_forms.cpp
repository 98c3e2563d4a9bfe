// The beauty bill history "历史查询", its head correction "修改" and the reopening approval.
#include "dealer/fw/history_forms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "form_parts.h"
#include "dealer/fw/credit_forms.h"
#include "dealer/form_registry.h"
#include "dealer/list_tools.h"
#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "report/grid_print.h"

namespace dealer::fw {

namespace {

// Shows the beauty bills with their details and runs every action on the current one. A search
// turns the controls into a HistoryFilter, opens the list from it and lets ApplyCurrentRow set the
// buttons and load the three detail grids. Changes go through the functions of history.cpp, after
// which car_dh_fresh reads the list again. A reopening passes through ReopenApprovalForm, which
// calls back into the history window. This constant ties the windows together: it is the history's
// object name, the key FindForm gets, and the caller tag the approval tests.
const char kHistoryVariable[] = "Form_xs_xsd_pos_bill_lscx";

vcl::GridColumn Money(const char* field, const char* title) {
  vcl::GridColumn c = forms::Col(field, title);
  c.displayFormat = "0.00";
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}

// The discount rate shows like the amounts but a sum of rates means nothing.
vcl::GridColumn Rate(const char* field, const char* title) {
  vcl::GridColumn c = forms::Col(field, title);
  c.displayFormat = "0.00";
  return c;
}

// Takes the column by value and returns it, so it can wrap Ticked or Col inside a column list; a
// column has one footer kind, and this replaces any set before.
vcl::GridColumn Counted(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Count;
  return c;
}

vcl::GridColumn Summed(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}

}  // namespace

// ================================================================== history

BillHistoryForm::BillHistoryForm(QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), Query_dhmx(Data().Conn), Query_fwmx(Data().Conn), Query_xf(Data().Conn) {
  setObjectName(kHistoryVariable);
  setWindowTitle("历史查询");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  Btn_ckdh = AddBarButton(bar, "Btn_ckdh", "查询(Ins)", Qt::Key_Insert);
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空(F4)", Qt::Key_F4);
  Btn_xz = AddBarButton(bar, "Btn_xz", "开新单", Qt::Key_F1);
  Btn_xg = AddBarButton(bar, "Btn_xg", "修改暂存单", Qt::Key_F2);
  Btn_sc = AddBarButton(bar, "Btn_sc", "作废", Qt::Key_F3);
  Btn_xgdj = AddBarButton(bar, "Btn_xgdj", "修改");
  Btn_jz = AddBarButton(bar, "Btn_jz", "退结", Qt::Key_F5);
  Btn_jd = AddBarButton(bar, "Btn_jd", "重打印", Qt::Key_F8);
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印", Qt::Key_F9);
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出", Qt::Key_F10);
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);

  auto* crit = new QGridLayout;
  vcl::LabelledGrid g(crit, this, 4);
  const parts::BillSearchBoxes boxes = parts::AddBillSearchBoxes(this, g);
  K_xm = boxes.plate;
  K_kbh = boxes.card;
  K_dh = boxes.code;
  K_ydh = boxes.ref;
  K_czy = boxes.oper;
  rq1 = forms::MakeDatePick(this, "rq1");
  rq2 = forms::MakeDatePick(this, "rq2");
  g.Add("开单日期:", forms::DatePickBox(this, rq1));
  g.Add("至", forms::DatePickBox(this, rq2));
  auto* opts = new QHBoxLayout;
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  // Radio buttons exclude each other within one parent widget, so the three states get a parent of
  // their own and choosing one leaves the fuzzy or exact match mode as it was.
  auto* states = new QWidget(this);
  auto* sl = new QHBoxLayout(states);
  sl->setContentsMargins(0, 0, 0, 0);
  R_wjz = new QRadioButton("未结帐", states);
  R_yjz = new QRadioButton("已结帐", states);
  R_qb = new QRadioButton("全部", states);
  R_wjz->setObjectName("R_wjz");
  R_yjz->setObjectName("R_yjz");
  R_qb->setObjectName("R_qb");
  R_wjz->setChecked(true);
  sl->addWidget(R_wjz);
  sl->addWidget(R_yjz);
  sl->addWidget(R_qb);
  C_yh = new QCheckBox("优惠", this);
  C_yh->setObjectName("C_yh");
  C_mx = new QCheckBox("显示单据明细", this);
  C_mx->setObjectName("C_mx");
  // Ticked before the toggled handler is connected below, so building the window runs no detail
  // queries.
  C_mx->setChecked(true);
  opts->addWidget(R_mh);
  opts->addWidget(R_jq);
  opts->addWidget(states);
  opts->addWidget(C_yh);
  opts->addWidget(C_mx);
  opts->addStretch();
  lay->addLayout(crit);
  lay->addLayout(opts);

  vcl::GridColumn date = Counted(forms::Col("xsrq", "开单日期"));
  GridEh_dh = vcl::NewDataGrid(
      this, "GridEh_dh", &Query_dh,
      {date, forms::Col("car_code", "单号", 130), forms::Col("khmc", "车牌号码"), forms::Col("kh", "会员卡号"),
       forms::Col("ydh", "原单号"), Money("C_yfje", "应收金额"), Rate("C_zl", "折率"), Money("C_zhje", "折后金额"),
       Money("C_yh", "优惠"), Money("C_jkje", "实收金额"), Money("B_rmb", "现金"), Money("B_xyk", "信用卡"),
       Money("B_czjk", "充值卡"), Money("B_yhj", "优惠券"), Money("B_qdgz", "挂帐"), Money("B_syjf", "使用积分"),
       Money("B_ywjd", "公司接待"), vcl::Ticked(forms::Col("sel_fp", "开票")), Money("B_fpje", "发票金额"),
       Money("C_jf", "积分"), forms::Col("cy", "存油ml"), forms::Col("xslc", "行驶里程km"),
       forms::Col("xcby", "下次保养km"), forms::Col("byrq", "保养回访日期"), forms::Col("bz", "备注"),
       vcl::Ticked(forms::Col("need_send", "发短信")), forms::Col("oper_name", "操作员"),
       forms::Col("oper_time", "操作时间", 140)});
  GridEh_dh->SetFooterVisible(true);
  lay->addWidget(GridEh_dh, 3);

  Panel_mx = new QWidget(this);
  Panel_mx->setObjectName("Panel_mx");
  auto* mx = new QHBoxLayout(Panel_mx);
  mx->setContentsMargins(0, 0, 0, 0);
  // Putting the box into Panel_mx's layout also makes Panel_mx the parent of the grid, which was
  // created on the form; that is why hiding the panel hides all three grids.
  auto titled = [&](const QString& title, vcl::DataGrid* grid) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(title, Panel_mx));
    box->addWidget(grid);
    mx->addLayout(box);
  };
  GridEh_fwmx = vcl::NewDataGrid(
      this, "GridEh_fwmx", &Query_fwmx,
      {Counted(vcl::Ticked(forms::Col("sel_bk", "开卡"))), vcl::Ticked(forms::Col("zs", "赠送")),
       forms::Col("xmmc", "服务项目名称", 120), forms::Col("xssl", "数量"), Money("xsdj", "单价"), Money("xsje", "金额"),
       forms::Col("zscs", "赠送次数"), forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注"),
       forms::Col("oper_name", "操作员"), forms::Col("oper_time", "操作时间", 140)});
  // xmmcN is no plain column of the view: ApplyCurrentRow computes it in its select, and the two
  // names must stay the same.
  GridEh_xf = vcl::NewDataGrid(this, "GridEh_xf", &Query_xf,
                               {Counted(forms::Col("xmmcN", "服务项目名称", 160)), Summed(forms::Col("xssl", "消费次数")),
                                forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注"), forms::Col("oper_name", "操作员"),
                                forms::Col("oper_time", "操作时间", 140)});
  GridEh_dhmx = vcl::NewDataGrid(
      this, "GridEh_dhmx", &Query_dhmx,
      {vcl::Ticked(forms::Col("zs", "赠送")), forms::Col("pjmc", "配件名称", 120), forms::Col("dw", "单位"),
       Summed(forms::Col("xssl", "数量")), Money("xsdj", "单价"), Money("xsje", "金额"), forms::Col("gzr", "经手人"),
       forms::Col("ck", "仓库"), forms::Col("oper_name", "操作员"), forms::Col("oper_time", "操作时间", 140)});
  for (vcl::DataGrid* d : {GridEh_fwmx, GridEh_xf, GridEh_dhmx}) d->SetFooterVisible(true);
  titled("[开卡/非卡消费]", GridEh_fwmx);
  titled("[扣减次数卡消费]", GridEh_xf);
  titled("[购买产品明细]", GridEh_dhmx);
  lay->addWidget(Panel_mx, 2);
  resize(1200, 700);

  connect(Btn_ckdh, &QPushButton::clicked, this, &BillHistoryForm::Btn_ckdhClick);
  connect(Btn_qk, &QPushButton::clicked, this, &BillHistoryForm::Btn_qkClick);
  connect(Btn_xz, &QPushButton::clicked, this, &BillHistoryForm::Btn_xzClick);
  connect(Btn_xg, &QPushButton::clicked, this, &BillHistoryForm::Btn_xgClick);
  connect(Btn_sc, &QPushButton::clicked, this, &BillHistoryForm::Btn_scClick);
  connect(Btn_xgdj, &QPushButton::clicked, this, &BillHistoryForm::Btn_xgdjClick);
  connect(Btn_jz, &QPushButton::clicked, this, &BillHistoryForm::Btn_jzClick);
  connect(Btn_jd, &QPushButton::clicked, this, &BillHistoryForm::Btn_jdClick);
  connect(Btn_dy, &QPushButton::clicked, this, &BillHistoryForm::Btn_dyClick);
  connect(Btn_dc, &QPushButton::clicked, this, &BillHistoryForm::Btn_dcClick);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  // The state radios: open bills of any day, or settled / all bills of today.
  connect(R_wjz, &QRadioButton::clicked, this, [this] {
    ResetDates(false);
    Btn_ckdhClick();
  });
  // The handlers hang on clicked, not toggled, so they answer the user only; Prepare can check
  // R_yjz in code without starting a search before the dates are set.
  for (QRadioButton* r : {R_yjz, R_qb})
    connect(r, &QRadioButton::clicked, this, [this] {
      ResetDates(true);
      Btn_ckdhClick();
    });
  // While the panel is hidden ApplyCurrentRow skips the detail queries, so the grids may still
  // hold another bill's lines; showing the panel has to load them for the current row.
  connect(C_mx, &QCheckBox::toggled, this, [this](bool on) {
    Panel_mx->setVisible(on);
    if (on) ApplyCurrentRow();
  });
  connect(GridEh_dh->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ApplyCurrentRow(); });
  // Title clicks read the rows again and sort them; the list's also renews the row's state.
  SortByTitle(GridEh_dh, "V_Sales_Customer", "order by id desc", [this] { ApplyCurrentRow(); });
  SortByTitle(GridEh_dhmx, "SalesList", "order by id asc");
  SortByTitle(GridEh_fwmx, "S_ServiceItem_SalesServiceItem", "order by id asc");
  SortByTitle(GridEh_xf, "S_ServiceItem_SalesServiceCustomer", "order by id asc");

  // Rights are read once: a button whose right is missing stays off whatever the bill.
  rightXg_ = UserHolds("qx2303");
  rightSc_ = UserHolds("qx2304");
  rightJz_ = UserHolds("qx2308");
  rightJd_ = UserHolds("qx2307");
  SetSpeedButtonRight(Btn_xz, nullptr, "*qx2302@");
  SetSpeedButtonRight(Btn_xgdj, nullptr, "qx2812");
  SetSpeedButtonRight(Btn_dy, nullptr, "qx2305");
  SetSpeedButtonRight(Btn_dc, nullptr, "qx2306");
  SetXpBitBtnRight(Btn_ckdh, nullptr, "qx2301");
  // Off until ApplyCurrentRow has seen a row, since each of the four acts on one bill.
  for (QPushButton* b : {Btn_xg, Btn_sc, Btn_jz, Btn_jd}) b->setEnabled(false);
}

// Runs after CallerTag is set and before the window is shown. The tag "WXD_LSCX" starts with
// today's settled bills; any other tag keeps the open bills the constructor chose, with no date
// limit.
void BillHistoryForm::Prepare() {
  FillUserCombo(K_czy);
  // Emptied after the fill, because Filter takes whatever stands in this box as the operator to
  // search for.
  K_czy->setEditText(QString());
  if (CallerTag == "WXD_LSCX") {
    R_yjz->setChecked(true);
    ResetDates(true);
  } else {
    ResetDates(false);
  }
  Btn_ckdhClick();
}

// Both dates go to today in either case; the ticks decide whether they count. Unticked, Filter
// passes empty dates and the list is not limited by day.
void BillHistoryForm::ResetDates(bool ticked) {
  for (forms::DatePick* d : {&rq1, &rq2}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(ticked);
  }
}

HistoryFilter BillHistoryForm::Filter() const {
  HistoryFilter f;
  // Open is what remains when neither of the other two radios is checked.
  f.state = R_yjz->isChecked() ? HistoryFilter::State::Settled
            : R_qb->isChecked() ? HistoryFilter::State::All
                                : HistoryFilter::State::Open;
  f.reducedOnly = C_yh->isChecked();
  f.plate = K_xm->text().trimmed();
  f.cardNo = K_kbh->text().trimmed();
  f.billCode = K_dh->text().trimmed();
  f.refNo = K_ydh->text().trimmed();
  f.oper = K_czy->currentText().trimmed();
  f.exact = R_jq->isChecked();
  f.dateFrom = rq1.Checked() ? rq1.Text() : QString();
  f.dateTo = rq2.Checked() ? rq2.Text() : QString();
  return f;
}

void BillHistoryForm::OpenList(const HistoryFilter& f) {
  vcl::Params p;
  Query_dh.SetSQL(HistorySql(f, &p));
  // HistorySql writes the parameters into p while it builds the text, so the binding has to come
  // after it.
  Query_dh.Bind(p);
  Query_dh.Open();
  // Called directly, since an empty result must also switch the buttons off and replace the
  // previous bill's details.
  ApplyCurrentRow();
}

void BillHistoryForm::Btn_ckdhClick() {
  // A disabled button sends no click, but Prepare and the state radios call this method directly;
  // the test keeps a user without the search right from getting a list that way.
  if (!Btn_ckdh->isEnabled()) return;
  Panel_mx->setVisible(C_mx->isChecked());
  // The filter is kept as searched, so that a later refresh does not pick up text typed since
  // without a search.
  kept_ = Filter();
  OpenList(kept_);
  GridEh_dh->setFocus();
}

void BillHistoryForm::Btn_qkClick() {
  for (QLineEdit* e : {K_xm, K_kbh, K_dh, K_ydh}) e->clear();
  K_czy->setEditText(QString());
  ResetDates(false);
  Query_dh.Close();
  Query_dhmx.Close();
  // With the list closed this turns the four bill buttons off and, while details are shown,
  // queries the detail grids again without a bill. kept_ is left alone, so a later car_dh_fresh
  // still uses the last search.
  ApplyCurrentRow();
  K_xm->setFocus();
}

// Reads the list again after a change and tries to stay on the same row. BillHeadEditForm::Save
// reaches it by its name as text, so a rename must be made there as well.
void BillHistoryForm::car_dh_fresh() {
  if (forms::ReopenKeepingRow(Query_dh, GridEh_dh)) {
    ApplyCurrentRow();
    return;
  }
  // Closed or empty: the kept filter over the live bills (an empty one lists every open bill).
  OpenList(kept_);
}

// Moves the query's cursor to the grid's current row, because FieldByName reads at the cursor and
// the grid keeps its own position. Handlers call it before reading any field. A grid without a
// current row, index -1, gives row 0; false means there is no row to act on.
bool BillHistoryForm::AtCurrent() {
  if (!HasRows()) return false;
  Query_dh.MoveTo(std::max(0, GridEh_dh->CurrentSourceRow()));
  return true;
}

// Reads by row index and leaves the query's cursor where it is, unlike AtCurrent, which is what
// lets it be const.
QString BillHistoryForm::CurrentBill() const {
  if (!HasRows()) return {};
  const int row = std::max(0, GridEh_dh->CurrentSourceRow());
  return Query_dh.Value(row, Query_dh.FieldIndex("car_code")).toString();
}

// Searches only the rows already loaded, so a bill outside the present filter gives false and
// leaves the selection as it was.
bool BillHistoryForm::SelectBill(const QString& billCode) {
  for (int i = 0; i < Query_dh.RecordCount(); ++i)
    if (Query_dh.Value(i, Query_dh.FieldIndex("car_code")).toString() == billCode) {
      GridEh_dh->SetCurrentSourceRow(i);
      // When row i was already the current one, no row change is signalled, so the buttons and
      // details are renewed here.
      ApplyCurrentRow();
      return true;
    }
  return false;
}

// Brings buttons and details in line with the current row. An open bill (sel_jk not "1") can be
// edited or voided, a settled one reopened or reprinted, each only with its right: a settled bill
// with rightJz_ set and rightJd_ unset enables Btn_jz alone of the four. The state is as old as
// the list, so VoidHeldBill and ReopenBill test it again in the database.
void BillHistoryForm::ApplyCurrentRow() {
  const bool rows = HasRows();
  bool settled = false;
  QString code;
  if (rows) {
    const int row = std::max(0, GridEh_dh->CurrentSourceRow());
    settled = Query_dh.Value(row, Query_dh.FieldIndex("sel_jk")).toString() == "1";
    code = Query_dh.Value(row, Query_dh.FieldIndex("car_code")).toString();
  }
  Btn_xg->setEnabled(rows && !settled && rightXg_);
  Btn_sc->setEnabled(rows && !settled && rightSc_);
  Btn_jz->setEnabled(rows && settled && rightJz_);
  Btn_jd->setEnabled(rows && settled && rightJd_);
  // Comes after the buttons, which must follow the row even while the details are hidden.
  if (!C_mx->isChecked()) return;
  Query_dhmx.SetSQL("select * from SalesList where car_code = :c order by id").Bind("c", code);
  Query_dhmx.Open();
  Query_fwmx.SetSQL("select * from S_ServiceItem_SalesServiceItem where car_code = :c order by id").Bind("c", code);
  Query_fwmx.Open();
  // The card name is added under a name of its own beside v.*, so it cannot be confused with a
  // column the view already has.
  Query_xf.SetSQL("select v.*, " + CardNameSql(Data().Conn, "v") +
                  " as xmmcN from S_ServiceItem_SalesServiceCustomer v where v.car_code = :c order by v.id")
      .Bind("c", code);
  Query_xf.Open();
}

void BillHistoryForm::Btn_xzClick() {
  if (!Btn_xz->isEnabled()) return;
  OpenForm({.formClass = "TForm_xs_xsd_pos_kd", .owner = this});
}

void BillHistoryForm::Btn_xgClick() {
  if (!Btn_xg->isEnabled() || !AtCurrent()) return;
  // Reads at the cursor AtCurrent has just set. For the date only the first ten characters go
  // along, so "2024-03-05 14:20:00" becomes "2024-03-05".
  auto f = [this](const char* c) { return Query_dh.FieldByName(c).AsString(); };
  QMap<QString, QString> x{{"HeldBillId", f("id")},     {"BillCode", f("car_code")},  {"RefNo", f("ydh")},
                           {"MemberCode", f("updm_khid")}, {"MemberGuestId", f("GuestId")}, {"MemberPriceLevel", f("khlb_xs")},
                           {"PlateNo", f("khmc")},      {"CardNo", f("kh")},          {"xsrq", f("xsrq").left(10)},
                           {"zl", f("C_zl")}};
  OpenForm({.formClass = "TForm_xs_xsd_pos", .extra = x, .owner = this});
}

void BillHistoryForm::Btn_scClick() {
  if (!Btn_sc->isEnabled() || !AtCurrent()) return;
  const QString code = Query_dh.FieldByName("car_code").AsString();
  if (vcl::MsgBox("单号：[" + code + "],您确定要作废此单据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  // A refusal here means the row on screen is out of date, for instance because another
  // workstation settled the bill meanwhile. The list is read again in that case too, so that the
  // buttons follow the real state.
  if (Refusal r = VoidHeldBill(Data().Conn, code)) {
    vcl::ShowInfo(r.message, this);
    car_dh_fresh();
    return;
  }
  car_dh_fresh();
  vcl::MsgBox("作废成功！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
}

// Works on open and settled bills alike, as it depends on its right and not on sel_jk. The fields
// are filled before the dialog is shown, and the dialog's Save refreshes this list, so nothing is
// left to do afterwards.
void BillHistoryForm::Btn_xgdjClick() {
  if (!Btn_xgdj->isEnabled() || !AtCurrent()) return;
  BillHeadEditForm f(this);
  f.BillId = Query_dh.FieldByName("id").AsString().toLongLong();
  // A text that starts with a date such as "2024-03-05" sets that day and the tick; an empty or
  // unreadable one shows today without the tick, which for byrq is saved as no follow-up date.
  auto date = [](forms::DatePick& d, const QString& text) {
    const QDate day = QDate::fromString(text.left(10), "yyyy-MM-dd");
    d.date->setDate(day.isValid() ? day : QDate::currentDate());
    d.tick->setChecked(day.isValid());
  };
  date(f.xsrq, Query_dh.FieldByName("xsrq").AsString());
  // The dialog hides this tick, so the user could not set it; it is forced on even when the text
  // held no date.
  f.xsrq.tick->setChecked(true);
  date(f.byrq, Query_dh.FieldByName("byrq").AsString());
  f.C_hf_stop->setChecked(Query_dh.FieldByName("sfyy").AsString() == "1");
  f.cy->setText(Query_dh.FieldByName("cy").AsString());
  f.xslc->setText(Query_dh.FieldByName("xslc").AsString());
  f.xcby->setText(Query_dh.FieldByName("xcby").AsString());
  f.bz->setText(Query_dh.FieldByName("bz").AsString());
  f.ShowModal();
}

// Runs twice for one reopening. The user's click finds ReopenApproved unset and opens the
// approval; on success the dialog sets it to "1" and calls this method again while still open, and
// that inner call does the reopening. Control then returns to the outer call, which refreshes the
// list.
void BillHistoryForm::Btn_jzClick() {
  if (!AtCurrent()) return;
  const QString code = Query_dh.FieldByName("car_code").AsString();
  if (ReopenApproved != "1") {
    // Only a second user's approval runs the reopening (the dialog calls back here).
    if (!Btn_jz->isEnabled()) return;
    ReopenApprovalForm f(this);
    f.CallerTag = kHistoryVariable;
    f.L_info->setText("退结单号：" + code);
    f.ShowModal();
    car_dh_fresh();
    return;
  }
  // The inner call may leave without a refresh on a refusal, because the outer one reads the list
  // again once the dialog has closed.
  if (Refusal r = ReopenBill(Data().Conn, code)) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
    return;
  }
  vcl::MsgBox("退结成功,原单据退结到未结帐状态！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
  car_dh_fresh();
}

void BillHistoryForm::Btn_jdClick() {
  if (!Btn_jd->isEnabled() || !AtCurrent()) return;
  const QString code = Query_dh.FieldByName("car_code").AsString();
  if (vcl::MsgBox("您确定要重新打印 [" + code + "] 此单据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) !=
      vcl::MsgResult::Yes)
    return;
  PrintBeautyBill(Data().Conn, code, this);
}

void BillHistoryForm::Btn_dyClick() {
  // Printing takes the whole grid, so it needs rows but no cursor, hence HasRows and not
  // AtCurrent.
  if (!Btn_dy->isEnabled() || !HasRows()) return;
  report::PreviewGrid(*GridEh_dh, windowTitle(), this);
}

void BillHistoryForm::Btn_dcClick() {
  if (!Btn_dc->isEnabled() || !HasRows()) return;
  forms::ExportList(GridEh_dh, this);
}

// Page Up and Page Down jump between the bill list and the product lines and do not scroll.
// Ctrl+Delete in a grid is swallowed here, so it never reaches the grid; a plain Delete and every
// other key go on to the base form.
bool BillHistoryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const bool inGrid = qobject_cast<vcl::DataGrid*>(receiver) != nullptr;
  switch (e->key()) {
    case Qt::Key_PageUp:
      GridEh_dh->setFocus();
      return true;
    case Qt::Key_PageDown:
      GridEh_dhmx->setFocus();
      return true;
    case Qt::Key_Delete:
      if (inGrid && (e->modifiers() & Qt::ControlModifier)) return true;
      break;
    default:
      break;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== head edit

BillHeadEditForm::BillHeadEditForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_pos_bill_lscx_edit");
  setWindowTitle("修改");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 1);
  xsrq = forms::MakeDatePick(this, "xsrq");
  byrq = forms::MakeDatePick(this, "byrq");
  // A bill's date is not optional: the tick is hidden, the date goes into the grid without its
  // tick box, and Save takes the text without asking for a tick. byrq keeps its tick, as it may be
  // left out.
  xsrq.tick->hide();
  cy = parts::Box(this, "cy");
  xslc = parts::Box(this, "xslc");
  xcby = parts::Box(this, "xcby");
  bz = parts::Box(this, "bz");
  C_hf_stop = new QCheckBox("停止提示", this);
  C_hf_stop->setObjectName("C_hf_stop");
  g.Add("开单日期:", xsrq.date);
  g.Add("存油:", cy);
  g.Add("行驶里程:", xslc);
  g.Add("下次保养:", xcby);
  g.Add("保养回访:", forms::DatePickBox(this, byrq));
  g.Add(new QWidget(this), C_hf_stop);
  g.Add("备注:", bz);
  lay->addLayout(grid);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_save, &QPushButton::clicked, this, &BillHeadEditForm::Save);
}

bool BillHeadEditForm::Save() {
  SaveHeadEdit(Data().Conn, {.billId = BillId,
                             .date = xsrq.Text(),
                             .oil = cy->text(),
                             .mileage = xslc->text(),
                             .nextService = xcby->text(),
                             .remark = bz->text(),
                             .followUp = byrq.Checked() ? byrq.Text() : QString(),
                             .stopReminder = C_hf_stop->isChecked()});
  // The list is refreshed after the update has run, so the corrected row is already visible behind
  // the dialog when it closes.
  forms::RunHandler(forms::FindForm(kHistoryVariable), "car_dh_fresh");
  accept();
  return true;
}

// ================================================================== approval

ReopenApprovalForm::ReopenApprovalForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_ca_member_modify_oper");
  setWindowTitle("提示");
  auto* lay = new QVBoxLayout(this);
  L_info = new QLabel(this);
  L_info->setObjectName("L_info");
  lay->addWidget(L_info);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 1);
  soft_user = new QComboBox(this);
  soft_user->setObjectName("soft_user");
  soft_user->setEditable(true);
  soft_pwd = new vcl::PasswordEdit(this);
  soft_pwd->setObjectName("soft_pwd");
  g.Add("用户:", soft_user);
  g.Add("密码:", soft_pwd);
  lay->addLayout(grid);
  parts::AddSaveCloseBar(this, lay, "确定[F1]", "取消[Esc]", &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &ReopenApprovalForm::Confirm);
  // Offers the active users as a help for typing only: the box is editable, and ApproveReopening
  // checks the name, the password and SYXT_YESNO itself.
  vcl::Query q(Data().Conn);
  q.SetSQL("select MC from TableUsers where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*' order by id");
  q.Open();
  for (; !q.Eof(); q.Next()) soft_user->addItem(q.FieldByName("MC").AsString());
  // The first item added to an empty combo becomes its current one; clearing the text makes the
  // approver choose or type a name.
  soft_user->setEditText(QString());
  soft_user->setFocus();
}

// Checks the approver and, for the history window, runs the reopening before closing. For any
// other opener, approval shows only in the dialog's accepted result. A refused login keeps the
// dialog open for another try.
bool ReopenApprovalForm::Confirm() {
  // The reopening right is asked for only when the bill history opened the dialog.
  const bool forHistory = CallerTag == kHistoryVariable;
  if (Refusal r = ApproveReopening(Data().Conn, soft_user->currentText().trimmed(), soft_pwd->text(), forHistory)) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, r.caption);
    // A wrong login is reported on soft_user, so the password is cleared while the name stays for
    // correction. With an empty password the refusal names soft_pwd, and the focus goes there.
    if (r.field == "soft_user" && !soft_pwd->text().isEmpty()) soft_pwd->clear();
    (r.field == "soft_pwd" ? static_cast<QWidget*>(soft_pwd) : soft_user)->setFocus();
    return false;
  }
  if (forHistory) {
    if (auto* h = qobject_cast<BillHistoryForm*>(forms::FindForm(kHistoryVariable))) {
      h->ReopenApproved = "1";
      h->Btn_jzClick();
      // Cleared straight after the call whatever its outcome, so one approval serves one reopening
      // and the next click on the button asks again.
      h->ReopenApproved.clear();
    }
  }
  accept();
  return true;
}

// ================================================================== registration

void RegisterQueryForms();
void RegisterCatalogueForms();
void RegisterItemForms();

// One call sets up the bill printer and registers the query, credit, catalogue and item windows
// along with the history. The head edit and the approval are created directly by BillHistoryForm's
// handlers, so they get no entry here.
void RegisterHistoryForms() {
  InstallBillPrinter();
  RegisterQueryForms();
  RegisterCreditForms();
  RegisterCatalogueForms();
  RegisterItemForms();
  RegisterForm("TForm_xs_xsd_pos_bill_lscx", [](const OpenRequest& r) {
    BillHistoryForm f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // Must stand before Prepare, which reads the tag to choose the first list.
    f.CallerTag = r.callerTag;
    f.Prepare();
    f.ShowModal();
  });
}

}  // namespace dealer::fw
