/*
 * Shows the open bills of one ledger (sales, payables or repair), lets the station tick some, and
 * passes them on for settlement, allocation, due dates, invoicing or printing. One class serves
 * the three ledgers: the constructor builds the controls the ledger needs, so some pointers are
 * tested for null before use. Query turns the filters into a condition and keeps it in where_ and
 * params_, which Allocate and Print use again. Ticks live in the bill table (jk_yesno,
 * jk_station), not in the grid, so the summary and the hand-over read them back from the database.
 * The destructor clears this station's ticks.
 */
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "dealer/cwgl/forms.h"
#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/rights.h"
#include "vcl/dialogs.h"
#include "form_parts.h"

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

namespace {

// For display texts only; amounts handed to other windows stay exact.
QString YuanGrouped(Decimal v) { return v.ToGroupedString(2); }

// This station's ticked bills that a settlement would still take: a ticked bill reopened,
// settled or paid off at another station since the list was read is not counted, handed
// over or settled.
QString TickedOpenBills(Ledger ledger) {
  // The text starts with its own "where", so it follows a table name directly. Every statement
  // using it has to bind st.
  return " where jk_yesno = '1' and jk_station = :st and " + OpenBillCondition(ledger);
}

}  // namespace

// The name serves as the form's object name, as the stem of its grid layout key and as the stem of
// the settlement form names, so a change here reaches all three.
QString LedgerFormVariable(Ledger l) {
  switch (l) {
    case Ledger::Sales: return "Form_cwgl_ckysk";
    case Ledger::Payables: return "Form_cwgl_rkyfk";
    case Ledger::Repair: return "Form_cwgl_wx_ysk";
  }
  return {};
}
QString SettleFormVariable(Ledger l) { return LedgerFormVariable(l) + "_js"; }

// Returns a reference to one function shared by all ledgers, so assigning to it replaces how
// SettleSelected opens the settlement. The default shows SettleForm modally; the form lives on the
// stack and is gone when the call returns.
std::function<void(LedgerForm*, const LedgerForm::HandOver&)>& LedgerForm::SettleOpener() {
  static std::function<void(LedgerForm*, const HandOver&)> opener = [](LedgerForm* ledger, const HandOver& h) {
    SettleForm f(ledger->ledger(), ledger);
    f.PartyName = h.party;
    f.BillList = h.bills.join(",");
    f.PlateList = h.plates.join(",");
    // Both boxes start from the same exact total of the bills handed over.
    SetAmount(f.C_sqje_hj, h.owed);
    SetAmount(f.C_ysje_hj, h.owed);
    f.Prepare();
    f.ShowModal();
  };
  return opener;
}

// The order matters: Wire, BindKeys and ApplyButtonRights use the buttons that the Build methods
// create, and RestoreLayout needs the grid. The object name is set first because the layout key is
// made from it.
LedgerForm::LedgerForm(Ledger ledger, QWidget* parent)
    : vcl::Form(parent), Query_ckjk(Data().Conn), ledger_(ledger) {
  setObjectName(LedgerFormVariable(ledger));
  setWindowTitle(Info(ledger).caption);
  auto* lay = new QVBoxLayout(this);
  BuildFilters(lay);
  BuildButtons(lay);
  BuildGrid(lay);
  resize(1100, 640);
  Wire();
  BindKeys();
  ApplyButtonRights();
  const QDate today = QDate::currentDate();
  rq1.date->setDate(today.addMonths(-1));
  rq2.date->setDate(today);
  // For the sales ledger the key is "TForm_cwgl_ckysk$GridEh_ckjk". The display settings button
  // passes the same text as callerTag, so the two have to stay alike.
  GridEh_ckjk->RestoreLayout(vcl::GridLayoutFile(), "T" + objectName() + "$GridEh_ckjk");
  FillDictComboByName(jsfs, "结算方式", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  // Filling a combo may leave an entry chosen, and Where reads the current text. Index -1 empties
  // both boxes, so the first query is not narrowed by them.
  jsfs->setCurrentIndex(-1);
  fpzl->setCurrentIndex(-1);
  party->setFocus();
}

// The filters: the party, the numbers and lists of the ledger, the dates and the match.
void LedgerForm::BuildFilters(QVBoxLayout* lay) {
  const bool sales = ledger_ == Ledger::Sales, pay = ledger_ == Ledger::Payables, rep = ledger_ == Ledger::Repair;
  auto* g = new QGridLayout;
  int col = 0, row = 0;
  // Places a label and its widget side by side, four pairs to a row: the pairs start at columns 0,
  // 2, 4 and 6, and the fifth finds col at 8 and moves to column 0 of the next row.
  auto put = [&](const QString& label, QWidget* w) {
    if (col >= 8) {
      col = 0;
      ++row;
    }
    g->addWidget(new QLabel(label, this), row, col++);
    g->addWidget(w, row, col++);
  };
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    put(label, e);
    return e;
  };
  auto combo = [&](const char* name, const QString& label, const QStringList& items = {}) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    // A combo given no fixed items can be typed into, as the settlement method and the invoice
    // type are. Those with the fixed yes/no list only allow a choice, so Where can compare their
    // text with "是".
    c->setEditable(items.isEmpty());
    c->addItems(items);
    put(label, c);
    return c;
  };
  // The member is the same in each ledger, but the object name follows the ledger: gys for
  // payables, khmc for the others.
  const PartnerEdit pe = MakePartnerEdit(this, pay ? "gys" : "khmc", pay ? "gys_btn" : "khmc_btn");
  party = pe.edit;
  partyButton = pe.button;
  put(pay ? "供应商:" : "客户名称:", pe.box);
  // cphm, bdh and car_kp exist for the repair ledger only and jjrk for payables only; Where tests
  // these pointers before reading them.
  if (rep) cphm = edit("cphm", "车牌号码:");
  car_code = edit("car_code", "单据编号:");
  jsfs = combo("jsfs", "结算方式:");
  fpzl = combo("fpzl", "发票种类:");
  if (pay) jjrk = combo("jjrk", "急件入库:", {"", "是", "否"});
  if (rep) {
    bdh = edit("bdh", "保单号:");
    car_kp = combo("car_kp", "开票:", {"", "是", "否"});
  }
  rq1 = forms::MakeDatePick(this, "rq1");
  rq2 = forms::MakeDatePick(this, "rq2");
  // The dates start a fresh row even when the one above is not full.
  col = 0;
  ++row;
  g->addWidget(new QLabel("开单日期:", this), row, col++);
  g->addWidget(forms::DatePickBox(this, rq1), row, col++);
  g->addWidget(new QLabel("日 期 至:", this), row, col++);
  g->addWidget(forms::DatePickBox(this, rq2), row, col++);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  (rep ? R_mh : R_jq)->setChecked(true);
  auto* modeBox = new QWidget(this);
  auto* ml = new QHBoxLayout(modeBox);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->addWidget(R_jq);
  ml->addWidget(R_mh);
  g->addWidget(modeBox, row, col++);
  // Radio buttons exclude each other within one parent. The bill types get a box of their own, so
  // that choosing one does not clear the exact/fuzzy choice next to it. The repair ledger has no
  // such buttons, which is why Where checks R_1 and R_2 for null.
  if (!rep) {
    auto* typeBox = new QWidget(this);
    auto* tl = new QHBoxLayout(typeBox);
    tl->setContentsMargins(0, 0, 0, 0);
    R_0 = new QRadioButton("全部", typeBox);
    R_0->setObjectName("R_0");
    R_1 = new QRadioButton(sales ? "销售单" : "入库单", typeBox);
    R_1->setObjectName("R_1");
    R_2 = new QRadioButton(sales ? "销售退货单" : "入库退货单", typeBox);
    R_2->setObjectName("R_2");
    R_0->setChecked(true);
    for (QRadioButton* r : {R_0, R_1, R_2}) {
      tl->addWidget(r);
      // A click on a type runs the query at once. The signal is clicked, which setChecked does not
      // emit, so the preset above starts no query.
      connect(r, &QRadioButton::clicked, this, &LedgerForm::Query);
    }
    g->addWidget(typeBox, row, col++);
  }
  lay->addLayout(g);
}

// The command row and the row of the related windows.
void LedgerForm::BuildButtons(QVBoxLayout* lay) {
  const bool sales = ledger_ == Ledger::Sales, pay = ledger_ == Ledger::Payables, rep = ledger_ == Ledger::Repair;
  auto* bl = new QHBoxLayout;
  Btn_cx = AddButton(this, bl, "Btn_cx", "查询[F1]");
  Btn_clear = AddButton(this, bl, rep ? "Btn_qx" : "Btn_clear", rep ? "取消[F4]" : "清空[F4]");
  Btn_jk = AddButton(this, bl, pay ? "Btn_fk" : "Btn_jk", pay ? "选择付款[F2]" : "选择收款[F2]");
  Btn_zdtf = AddButton(this, bl, "Btn_zdtf", "自动摊分[F3]");
  // Payables have no such button; Wire connects it only when it exists.
  if (!pay) Btn_zk = AddButton(this, bl, "Btn_zk", sales ? "追款[F8]" : "追款[F5]");
  if (rep) Btn_kp = AddButton(this, bl, "Btn_kp", "开票[F11]");
  Btn_dy = AddButton(this, bl, "Btn_dy", "打印[F9]");
  Btn_dc = AddButton(this, bl, "Btn_dc", "导出[F10]");
  Btn_xssz = AddButton(this, bl, "Btn_xssz", sales ? "显示设置[12]" : "显示设置[F12]");
  bl->addStretch();
  lay->addLayout(bl);
  auto* sl = new QHBoxLayout;
  if (sales) {
    SBtn_1 = AddButton(this, sl, "SBtn_1", "出库明细");
    SBtn_2 = AddButton(this, sl, "SBtn_2", "出库历史");
    SBtn_3 = AddButton(this, sl, "SBtn_3", "收款历史");
    SBtn_4 = AddButton(this, sl, "SBtn_4", "客户资料");
    SBtn_5 = AddButton(this, sl, "SBtn_5", "打印所有明细");
  } else if (pay) {
    SBtn_1 = AddButton(this, sl, "SBtn_1", "入库明细");
    SBtn_2 = AddButton(this, sl, "SBtn_2", "入库历史");
    SBtn_3 = AddButton(this, sl, "SBtn_3", "付款历史");
    SBtn_4 = AddButton(this, sl, "SBtn_4", "供应商资料");
  } else {
    SBtn_1 = AddButton(this, sl, "SBtn_1", "维修明细[F5]");
    SBtn_2 = AddButton(this, sl, "SBtn_2", "维修历史[F6]");
    SBtn_3 = AddButton(this, sl, "SBtn_3", "收款历史[F7]");
    SBtn_4 = AddButton(this, sl, "SBtn_4", "车辆档案[F8]");
  }
  sl->addStretch();
  lay->addLayout(sl);
}

// The ledger's list, by ledger, and the selection's summary under it.
void LedgerForm::BuildGrid(QVBoxLayout* lay) {
  const LedgerInfo& info = Info(ledger_);
  const bool sales = ledger_ == Ledger::Sales, pay = ledger_ == Ledger::Payables, rep = ledger_ == Ledger::Repair;
  QVector<vcl::GridColumn> cols;
  vcl::GridColumn mark = Col("jk_mark", "选择", 40);
  // The mark must stay the first column: the click handler in Wire toggles a bill only for column
  // 0. Its text is computed by the select in Query and is no field of the bill table.
  cols << mark;
  vcl::GridColumn date = Col(info.dateCol, "开单日期", 90);
  // The footer of the date column counts the listed bills.
  date.footerKind = vcl::FooterKind::Count;
  cols << date << Col("car_code", rep ? "维修单号" : "单据编号", 140);
  if (sales) {
    cols << Col("khmc", "客户名称", 140) << MoneyColumn("C_xsje", "配件金额") << MoneyColumn("C_bhse", "税金金额")
         << MoneyColumn("C_ysf", "运费金额") << MoneyColumn("C_yh", "优惠金额") << MoneyColumn("C_jkje", "应收金额")
         << MoneyColumn("C_ysje", "己收金额") << MoneyColumn("C_sq", "尚欠金额") << Col("jsfs", "结算方式") << Col("fpzl", "发票种类")
         << Col("zdr", "业务员") << Col("zkrq", "追款日期") << Col("bz", "备注") << Col("oper_name", "操作员")
         << Col("oper_time", "操作时间", 140);
  } else if (pay) {
    cols << Col("gys", "供应商名称", 140) << MoneyColumn("C_pjje", "配件金额") << MoneyColumn("C_ysf", "运费金额")
         << MoneyColumn("C_yh", "优惠金额") << MoneyColumn("C_yfje", "应付金额") << MoneyColumn("C_ysje", "己付金额")
         << MoneyColumn("C_qk", "尚欠金额") << Col("jsfs", "结算方式") << Col("fpzl", "发票种类") << Col("ywy", "采购员")
         << Col("jjrk", "急件") << Col("bz", "备注") << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140);
  } else {
    cols << Col("khmc", "客户名称", 140) << Col("cphm", "车牌号码") << MoneyColumn("W_yfje", "应收金额")
         << MoneyColumn("W_sfje", "己收金额") << MoneyColumn("W_sqje", "尚欠金额") << Col("jsfs", "结算方式") << Col("sel_fp", "开票")
         << Col("fpzl", "发票种类") << Col("ywy", "制单人") << Col("zkrq", "追款日期") << Col("bz", "备注")
         << Col("bdh", "保单号");
  }
  GridEh_ckjk = vcl::NewDataGrid(this, "GridEh_ckjk", &Query_ckjk, cols);
  GridEh_ckjk->SetFooterVisible(true);
  // Installed after the form's key navigation, so this filter sees the keys first.
  qApp->installEventFilter(this);
  lay->addWidget(GridEh_ckjk);
  L_je = new QLabel(this);
  L_je->setObjectName("L_je");
  lay->addWidget(L_je);
}

void LedgerForm::Wire() {
  const bool sales = ledger_ == Ledger::Sales, rep = ledger_ == Ledger::Repair;
  // Only a click in the mark column ticks or unticks; a click elsewhere just moves the current
  // row.
  connect(GridEh_ckjk, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == 0) ToggleRow(i.row());
  });
  connect(partyButton, &QPushButton::clicked, this, &LedgerForm::PickParty);
  connect(Btn_cx, &QPushButton::clicked, this, &LedgerForm::Query);
  connect(Btn_clear, &QPushButton::clicked, this, &LedgerForm::ClearFilters);
  connect(Btn_jk, &QPushButton::clicked, this, &LedgerForm::SettleSelected);
  connect(Btn_zdtf, &QPushButton::clicked, this, &LedgerForm::Allocate);
  if (Btn_zk) connect(Btn_zk, &QPushButton::clicked, this, &LedgerForm::DueDate);
  if (Btn_kp)
    connect(Btn_kp, &QPushButton::clicked, this, [this] {
      // The check asks for a listed bill, not a ticked one. With rows listed but none ticked here,
      // the form is opened with an empty BillList.
      if (!HasRows()) return;
      HandOver h;
      vcl::Query q(Data().Conn);
      q.SetSQL("select car_code from Repair where jk_yesno = '1' and jk_station = :st order by id")
          .Bind("st", StationTag());
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) h.bills << q.Fields(0).AsString();
      OpenForm({.formClass = "TForm_cwgl_wx_ysk_kp", .extra = {{"BillList", h.bills.join(",")}}, .owner = this});
    });
  connect(Btn_dy, &QPushButton::clicked, this, &LedgerForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &LedgerForm::Export);
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] {
            OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "T" + objectName() + "$GridEh_ckjk", .owner = this});
          });
  if (SBtn_5) connect(SBtn_5, &QPushButton::clicked, this, &LedgerForm::PrintAllDetails);
  connect(SBtn_4, &QPushButton::clicked, this, &LedgerForm::PartyFile);
  // Reads a field of the grid's current bill. It moves the query to that row first, since the
  // query's own position may be elsewhere after ToggleRow or a reload. With no current row (-1) it
  // takes row 0, so callers that need a bill test HasRows first. The slots below capture this
  // lambda by value because it is local to Wire.
  auto current = [this](const char* field) {
    Query_ckjk.MoveTo(std::max(0, GridEh_ckjk->CurrentSourceRow()));
    return Query_ckjk.FieldByName(field).AsString();
  };
  connect(SBtn_1, &QPushButton::clicked, this, [this, current] {
    if (!HasRows()) return;
    // The repair ledger opens its history form narrowed to one bill number, while the other two
    // open a detail form by billCode.
    if (ledger_ == Ledger::Repair)
      OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "维修历史查询", .billPrefix = "WX", .mode = "wxlscx",
                .extra = {{"car_code", current("car_code")}}, .owner = this});
    else
      OpenForm({.formClass = ledger_ == Ledger::Sales ? "TForm_xs_lscx_mx" : "TForm_rk_rklscx_mx",
                .billCode = current("car_code"), .owner = this});
  });
  connect(SBtn_2, &QPushButton::clicked, this, [this, current] {
    if (!HasRows()) return;
    if (ledger_ == Ledger::Sales)
      OpenForm({.formClass = "TForm_xs_xsd_lscx", .caption = "出库历史查询", .mode = "CKLS", .callerTag = "CKJK",
                .extra = {{"khmc_mx", current("khmc")}}, .owner = this});
    else if (ledger_ == Ledger::Payables)
      OpenForm({.formClass = "TForm_rk_rkd_lscx", .caption = "入库历史查询", .mode = "RKLS", .callerTag = "RKJK",
                .extra = {{"gys_mx", current("gys")}}, .owner = this});
    else
      OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "维修历史查询", .billPrefix = "WX", .mode = "wxlscx",
                .extra = {{"cphm", current("cphm")}}, .owner = this});
  });
  connect(SBtn_3, &QPushButton::clicked, this, [this, current] {
    // Unlike its neighbours this button works without rows, as a history may exist when no open
    // bill is left.
    OpenRequest r;
    r.owner = this;
    if (ledger_ == Ledger::Repair) {
      r.formClass = "TForm_cwgl_wx_ysk_ls";
      if (HasRows()) r.extra["FilterBillCode"] = current("car_code");
    } else {
      r.formClass = ledger_ == Ledger::Sales ? "TForm_cwgl_yskls" : "TForm_cwgl_yfkls";
      r.callerTag = LedgerFormVariable(ledger_);
      // The party column name doubles as the key of the extra value, and the receiving form finds
      // the name under it.
      const QString field = Info(ledger_).party;
      // With rows the party of the current bill is passed. When the query ran but found nothing,
      // the typed text is passed instead. Before any query neither is sent.
      if (HasRows()) r.extra[field] = current(field.toUtf8().constData());
      else if (Query_ckjk.Active()) r.extra[field] = party->text();
      // Sent with the party whenever a list is open, whether it has rows or not.
      if (Query_ckjk.Active()) r.extra["R_jq"] = "1";
    }
    OpenForm(r);
  });

  // Buttons whose forms are not built yet stay disabled, as their menu entries do.
  DisableUntilBuilt(Btn_zdtf, SettleFormVariable(ledger_).replace("Form_", "TForm_") + "_tf");
  DisableUntilBuilt(Btn_zk, sales ? "TForm_cwgl_ckysk_zkrq" : "TForm_cwgl_wx_ysk_zkrq");
  DisableUntilBuilt(Btn_kp, "TForm_cwgl_wx_ysk_kp");
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  // The payables ledger prints no list: its print button would do nothing.
  if (ledger_ == Ledger::Payables) Btn_dy->setEnabled(false);
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(SBtn_1, rep ? "TForm_wx_wxd_lscx" : sales ? "TForm_xs_lscx_mx" : "TForm_rk_rklscx_mx");
  DisableUntilBuilt(SBtn_2, rep ? "TForm_wx_wxd_lscx" : sales ? "TForm_xs_xsd_lscx" : "TForm_rk_rkd_lscx");
  DisableUntilBuilt(SBtn_3, rep ? "TForm_cwgl_wx_ysk_ls" : sales ? "TForm_cwgl_yskls" : "TForm_cwgl_yfkls");
  if (rep) DisableUntilBuilt(SBtn_4, "TForm_wx_clda_add");  // the vehicle file
}

// F3, F5 to F8 and F11 depend on the ledger: F8 presses Btn_zk for sales but SBtn_4 for payables.
// The keys are tied to the buttons, so both take the same path.
void LedgerForm::BindKeys() {
  const bool sales = ledger_ == Ledger::Sales, pay = ledger_ == Ledger::Payables;
  AddShortcut(Qt::Key_F1, Btn_cx);
  AddShortcut(Qt::Key_F2, Btn_jk);
  AddShortcut(Qt::Key_F4, Btn_clear);
  AddShortcut(Qt::Key_F9, Btn_dy);
  AddShortcut(Qt::Key_F10, Btn_dc);
  AddShortcut(Qt::Key_F12, Btn_xssz);
  if (sales) {
    AddShortcut(Qt::Key_F3, Btn_zdtf);
    AddShortcut(Qt::Key_F8, Btn_zk);
    AddShortcut(Qt::Key_F5, SBtn_1);
    AddShortcut(Qt::Key_F6, SBtn_2);
    AddShortcut(Qt::Key_F7, SBtn_3);
    AddShortcut(Qt::Key_F11, SBtn_4);
  } else if (pay) {
    AddShortcut(Qt::Key_F3, Btn_zdtf);
    AddShortcut(Qt::Key_F5, SBtn_1);
    AddShortcut(Qt::Key_F6, SBtn_2);
    AddShortcut(Qt::Key_F7, SBtn_3);
    AddShortcut(Qt::Key_F8, SBtn_4);
  } else {
    AddShortcut(Qt::Key_F3, Btn_zdtf);
    AddShortcut(Qt::Key_F5, Btn_zk);
    AddShortcut(Qt::Key_F6, SBtn_2);
    AddShortcut(Qt::Key_F7, SBtn_3);
  }
}

// Rights: a button and its key together.
void LedgerForm::ApplyButtonRights() {
  const bool sales = ledger_ == Ledger::Sales, pay = ledger_ == Ledger::Payables;
  struct R {
    QPushButton* b;
    const char* right;
  };
  // Some buttons share a right: settling and allocating go together for sales (qx212) and for
  // payables (qx221), and Btn_zk and Btn_kp for repair (qx612). The display settings use qx274 in
  // all three ledgers.
  std::vector<R> rights;
  if (sales)
    rights = {{Btn_jk, "qx212"}, {Btn_zdtf, "qx212"}, {Btn_zk, "qx213"}, {Btn_dy, "qx214"}, {Btn_dc, "qx215"},
              {SBtn_1, "qx216"}, {SBtn_2, "qx217"}, {SBtn_3, "qx218"},  {SBtn_4, "qx219"}, {Btn_xssz, "qx274"}};
  else if (pay)
    rights = {{Btn_jk, "qx221"}, {Btn_zdtf, "qx221"}, {Btn_dy, "qx223"}, {Btn_dc, "qx224"}, {SBtn_1, "qx225"},
              {SBtn_2, "qx226"}, {SBtn_3, "qx227"},  {SBtn_4, "qx228"}, {Btn_xssz, "qx274"}};
  else
    rights = {{Btn_jk, "qx611"}, {Btn_zk, "qx612"}, {Btn_kp, "qx612"}, {Btn_dy, "qx613"}, {Btn_dc, "qx614"},
              {SBtn_1, "qx326"}, {SBtn_2, "qx327"}, {SBtn_3, "qx328"}, {SBtn_4, "qx329"}, {Btn_xssz, "qx274"}};
  for (const R& r : rights) SetBitBtnRight(r.b, nullptr, r.right);
}

// A destructor must not let an exception out, or the program ends. A database error is therefore
// swallowed, and the ticks then stay in the table.
LedgerForm::~LedgerForm() {
  // Closing the ledger ends this station's selection.
  try {
    ClearSettlementSelection(Data().Conn, ledger_);
  } catch (const vcl::DbError&) {
  }
}

void LedgerForm::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  party->setFocus();
}

void LedgerForm::changeEvent(QEvent* e) {
  vcl::Form::changeEvent(e);
  // The event also arrives when the window loses activation, and only gaining it refills the
  // lists.
  if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  // Every activation refills the method and invoice lists; the typed texts stay.
  const QString method = jsfs->currentText(), invoice = fpzl->currentText();
  FillDictComboByName(jsfs, "结算方式", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  jsfs->setCurrentText(method);
  fpzl->setCurrentText(invoice);
}

bool LedgerForm::eventFilter(QObject* obj, QEvent* ev) {
  // The filter sits on the application and sees the keys of every widget, so keys meant for other
  // windows, such as an open dialog, are passed on here.
  if (ev->type() != QEvent::KeyPress || !obj->isWidgetType() || static_cast<QWidget*>(obj)->window() != this)
    return vcl::Form::eventFilter(obj, ev);
  if (obj == GridEh_ckjk) {
    auto* k = static_cast<QKeyEvent*>(ev);
    // With no current row the index gives -1, which ToggleRow ignores. Returning true keeps the
    // grid from handling the key as well.
    if (k->key() == Qt::Key_Space) {
      ToggleRow(GridEh_ckjk->currentIndex().row());
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      vcl::ClickIfEnabled(SBtn_1);
      return true;
    }
    // Ctrl+Delete is swallowed so that the grid gets no chance to act on it.
    if (forms::IsCtrlDelete(k)) return true;
  }
  auto* k = static_cast<QKeyEvent*>(ev);
  // These two keys move between the party box and the grid from anywhere in the window, so the
  // grid does not scroll by page with them.
  if (k->key() == Qt::Key_PageUp) {
    party->setFocus();
    return true;
  }
  if (k->key() == Qt::Key_PageDown) {
    GridEh_ckjk->setFocus();
    return true;
  }
  return vcl::Form::eventFilter(obj, ev);
}

// Returns the condition without the word "where" and puts the values into p, so text and
// parameters belong together and have to be kept or bound as a pair.
QString LedgerForm::Where(vcl::Params* p) const {
  const LedgerInfo& info = Info(ledger_);
  QStringList types = info.billTypes;  // 全部
  // Entry 1 of billTypes is the return bill; entries 0 and 2 count as ordinary bills. Without a
  // choice, or in the repair ledger, the whole list is used.
  if (R_1 && R_1->isChecked()) types = {info.billTypes[0], info.billTypes[2]};
  if (R_2 && R_2->isChecked()) types = {info.billTypes[1]};
  QStringList ors;
  // Two types give "(car_code like :t0 or car_code like :t1)", each bound as "%type%". The
  // brackets added below keep the "or" from loosening the conditions joined with "and".
  for (int i = 0; i < types.size(); ++i) {
    ors << "car_code like :t" + QString::number(i);
    p->Set("t" + QString::number(i), "%" + types[i] + "%");
  }
  QStringList where{"(" + ors.join(" or ") + ")", OpenBillCondition(ledger_)};
  const bool exact = R_jq->isChecked();
  const QString pc = info.party;
  QStringList partyCols{pc, pc + "_jm"};
  if (ledger_ != Ledger::Repair) partyCols << pc + "_wbjm";
  forms::AddMatch(where, *p, partyCols, party->text(), exact, "party");
  forms::AddMatch(where, *p, {"jsfs"}, jsfs->currentText(), exact, "jsfs");
  forms::AddMatch(where, *p, {"fpzl"}, fpzl->currentText(), exact, "fpzl");
  forms::AddMatch(where, *p, {"car_code"}, car_code->text(), exact, "code");
  if (cphm) forms::AddMatch(where, *p, {"cphm", "cphm_jm"}, cphm->text(), exact, "cphm");
  if (bdh) forms::AddMatch(where, *p, {"bdh"}, bdh->text(), exact, "bdh");
  // An empty choice adds no condition; "是" looks for 1 and "否" for 0.
  if (jjrk && !jjrk->currentText().isEmpty()) {
    where << "jjrk = :jjrk";
    p->Set("jjrk", jjrk->currentText() == "是" ? "1" : "0");
  }
  if (car_kp && !car_kp->currentText().isEmpty()) {
    where << "sel_fp = :kp";
    p->Set("kp", car_kp->currentText() == "是" ? "1" : "0");
  }
  forms::AddDateRange(where, *p, info.dateCol, rq1, rq2);
  return where.join(" and ");
}

// Runs the filters as they stand now and remembers the condition. Texts typed later do not affect
// Allocate or Print until the next query, so these work with the conditions the list was made
// with.
void LedgerForm::Query() {
  const LedgerInfo& info = Info(ledger_);
  vcl::Params p;
  where_ = Where(&p);
  // Copied before st is added: st serves the mark column alone, and the statements that reuse
  // where_ do not contain it.
  params_ = p;
  PeriodText = PeriodCaption(rq1, rq2);
  p.Set("st", StationTag());
  const QString order = ledger_ == Ledger::Repair ? " order by id desc" : " order by " + info.dateCol + " desc, id desc";
  // "√" marks a bill ticked at this station, "※" one ticked elsewhere. The station test comes
  // first, as the second test alone would match both. The star also brings id, jk_yesno and
  // jk_station, which ToggleRow reads.
  Query_ckjk.SetSQL("select case when jk_yesno = '1' and jk_station = :st then '√' when jk_yesno = '1' then '※' "
                    "else '' end as jk_mark, * from " +
                    info.billTable + " where " + where_ + order);
  Query_ckjk.Bind(p);
  Query_ckjk.Open();
  RefreshShownSummary();
  if (ledger_ == Ledger::Repair) GridEh_ckjk->setFocus();
}

// A selection summary on show is counted again with the list, so that it never names bills
// changed elsewhere since it was last counted (also when none of them is listed any more).
void LedgerForm::RefreshShownSummary() {
  if (!L_je->text().isEmpty()) UpdateSelectionSummary();
}

// Reads the list again with the statement and values of the last query, not with the present
// filter texts. Does nothing when there are no rows.
void LedgerForm::car_fresh() {
  if (!HasRows()) return;
  const int row = GridEh_ckjk->CurrentSourceRow();
  Query_ckjk.Close();
  Query_ckjk.Open();
  // The position is kept by row number, not by bill, and clamped: row 9 in a list that shrank to 8
  // rows becomes row 7, and -1 becomes 0.
  if (!Query_ckjk.IsEmpty()) GridEh_ckjk->SetCurrentSourceRow(std::min(std::max(row, 0), Query_ckjk.RecordCount() - 1));
  RefreshShownSummary();
}

// The two kinds of clearing differ. Repair resets its dates and keeps the list, while sales and
// payables leave the dates and close the list.
void LedgerForm::ClearFilters() {
  party->clear();
  jsfs->setCurrentText("");
  fpzl->setCurrentText("");
  car_code->clear();
  if (ledger_ == Ledger::Repair) {
    // The repair ledger empties its boxes and keeps the list.
    cphm->clear();
    bdh->clear();
    rq1.date->setDate(QDate::currentDate());
    rq2.date->setDate(QDate::currentDate());
    rq1.tick->setChecked(false);
    rq2.tick->setChecked(false);
    party->setFocus();
    return;
  }
  Query_ckjk.Close();
}

void LedgerForm::ToggleRow(int viewRow) {
  if (!HasRows() || viewRow < 0) return;
  // The view row is translated to the row of the query, as the two may differ in order.
  const int src = GridEh_ckjk->Model()->SourceRow(viewRow);
  Query_ckjk.MoveTo(src);
  // A bill ticked at another station counts as not ticked here, so the call below asks to tick it.
  // SetTick then decides, and false is shown as taken by another station.
  const bool ticked = Query_ckjk.FieldByName("jk_yesno").AsString() == "1" &&
                      Query_ckjk.FieldByName("jk_station").AsString() == StationTag();
  if (!SetTick(Data().Conn, ledger_, Query_ckjk.FieldByName("id").AsLargeInt(), !ticked))
    vcl::ShowInfo("此单据已在其他工作站选中，不能选择！", this);
  // Reloads after a refusal too, so the mark shows what the table holds now.
  car_fresh();
  GridEh_ckjk->SetCurrentSourceRow(src);
  if (L_je->text().isEmpty()) UpdateSelectionSummary();  // else car_fresh counted it
}

// Counts in the bill table rather than in the list, so bills ticked under an earlier filter are
// included. The text is set even for a count of 0, and from then on a non-empty label tells
// RefreshShownSummary to keep it current.
void LedgerForm::UpdateSelectionSummary() {
  const LedgerInfo& info = Info(ledger_);
  vcl::Query q(Data().Conn);
  q.SetSQL("select count(*), sum(" + info.owedCol + ") from " + info.billTable + TickedOpenBills(ledger_));
  q.Bind("st", StationTag());
  q.Open();
  L_je->setText("当前选择：[总单数] " + q.Fields(0).AsString() + " [合计总额] ￥" + YuanGrouped(Decimal::FromField(q.Fields(1))));
}

// Fills out with the party, the bills, the total owed and, for repair, the plates. Returns false
// when the ticked open bills belong to two or more parties, with a message, or when there are
// none, without one. out is untouched in both cases.
bool LedgerForm::TickedHandOver(HandOver* out) {
  const LedgerInfo& info = Info(ledger_);
  vcl::Query q(Data().Conn);
  // Only bills still open are handed over: a ticked bill reopened for editing or settled
  // elsewhere since stays out of the settlement, out of the total owed and out of the
  // one-party test.
  const QString ticked = TickedOpenBills(ledger_);
  q.SetSQL("select distinct " + info.party + " from " + info.billTable + ticked);
  q.Bind("st", StationTag());
  q.Open();
  if (q.RecordCount() >= 2) {
    vcl::ShowInfo(ledger_ == Ledger::Payables ? "不同供应商不能在一起付款，请重新选择！" : "不同客户不能在一起收款，请重新选择！",
                  this);
    return false;
  }
  if (q.IsEmpty()) return false;
  out->party = q.Fields(0).AsString();
  // The bills go over in id order, whatever the order of the list on screen.
  q.SetSQL("select car_code, " + info.owedCol + (ledger_ == Ledger::Repair ? ", cphm" : "") + " from " +
           info.billTable + ticked + " order by id");
  q.Bind("st", StationTag());
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    out->bills << q.Fields(0).AsString();
    out->owed += Decimal::FromField(q.Fields(1));
    if (ledger_ == Ledger::Repair) {
      const QString plate = q.Fields(2).AsString();
      const QString built = "," + out->plates.join(",");
      if (!built.contains("," + plate, Qt::CaseInsensitive)) out->plates << plate;
    }
  }
  return true;
}

// Nothing opens unless the ticked bills pass the one-party test; TickedHandOver has told the user
// by then if they do not.
void LedgerForm::SettleSelected() {
  if (!HasRows()) return;
  HandOver h;
  if (!TickedHandOver(&h)) return;
  SettleOpener()(this, h);
}

// Takes every bill that meets the last query's condition, ticked or not, and reads them afresh
// from the table. Like a settlement it needs a single party, so the message asks for a query by
// party.
void LedgerForm::Allocate() {
  if (!HasRows()) return;
  const LedgerInfo& info = Info(ledger_);
  vcl::Query q(Data().Conn);
  q.SetSQL("select distinct " + info.party + " from " + info.billTable + " where " + where_);
  q.Bind(params_);
  q.Open();
  if (q.RecordCount() >= 2) {
    vcl::ShowInfo(ledger_ == Ledger::Payables ? "不同供应商不能在一起付款，请输入供应商查询！"
                                               : "不同客户不能在一起收款，请输入客户名称查询！",
                  this);
    return;
  }
  if (q.IsEmpty()) return;
  OpenRequest r;
  // For sales "Form_cwgl_ckysk_js" becomes "TForm_cwgl_ckysk_js_tf". Wire builds the same name to
  // decide whether the button is enabled.
  r.formClass = SettleFormVariable(ledger_).replace("Form_", "TForm_") + "_tf";
  r.owner = this;
  r.extra["PartyName"] = q.Fields(0).AsString();
  const bool rep = ledger_ == Ledger::Repair;
  // Oldest bill first, with id settling equal dates, whereas the list shows the newest first.
  // BillList keeps this order.
  q.SetSQL("select car_code, " + info.owedCol + (rep ? ", cphm" : "") + " from " + info.billTable + " where " +
           where_ + " order by " + info.dateCol + ", id");
  q.Bind(params_);
  q.Open();
  QStringList bills, plates;
  Decimal owed;
  for (q.First(); !q.Eof(); q.Next()) {
    bills << q.Fields(0).AsString();
    owed += Decimal::FromField(q.Fields(1));
    // A plate is listed once, compared as a whole and without regard to case: "a123" after "A123"
    // is dropped.
    if (rep && !plates.contains(q.Fields(2).AsString(), Qt::CaseInsensitive)) plates << q.Fields(2).AsString();
  }
  r.extra["BillList"] = bills.join(",");
  if (rep) r.extra["PlateList"] = plates.join(",");
  // Exact: the settle window shows two decimals and settles the whole amount.
  r.extra["C_sqje_hj"] = owed.ToPlainString();
  r.extra["C_ysje_hj"] = owed.ToPlainString();
  OpenForm(r);
}

// Hands over the bills ticked at this station in id order; with rows listed but none ticked,
// BillList is empty. The payables ledger has no button for this.
void LedgerForm::DueDate() {
  if (!HasRows()) return;
  vcl::Query q(Data().Conn);
  q.SetSQL("select car_code from " + Info(ledger_).billTable + " where jk_yesno = '1' and jk_station = :st order by id");
  q.Bind("st", StationTag());
  q.Open();
  QStringList bills;
  for (q.First(); !q.Eof(); q.Next()) bills << q.Fields(0).AsString();
  OpenForm({.formClass = ledger_ == Ledger::Sales ? "TForm_cwgl_ckysk_zkrq" : "TForm_cwgl_wx_ysk_zkrq",
            .extra = {{"BillList", bills.join(",")}},
            .owner = this});
}

void LedgerForm::Print() {
  if (!HasRows() || ledger_ == Ledger::Payables) return;
  const bool sales = ledger_ == Ledger::Sales;
  // Adds up a column over the loaded rows by index, so the query's current row does not move. The
  // totals belong to the list as last read.
  auto sum = [this](const char* f) {
    Decimal s;
    const int c = Query_ckjk.FieldIndex(f);
    for (int i = 0; i < Query_ckjk.RecordCount(); ++i) s += Decimal::FromVariant(Query_ckjk.Value(i, c));
    return YuanGrouped(s);
  };
  forms::ListPrint p;
  // The statement uses the stored condition with its stored parameters, without the st value and
  // the mark column of the list.
  p.sql = "select * from " + Info(ledger_).billTable + " where " + where_;
  p.params = params_;
  p.rows = Query_ckjk.RecordCount();
  p.period = PeriodText;
  // Each entry reads "field=caption" and entries are split at commas, so a caption must not
  // contain one.
  auto addSlots = [&p](const QString& list) { p.fields << list.split(','); };
  if (sales) {
    p.total = "(合计)  应收金额：" + sum("C_jkje") + "  己收金额:" + sum("C_ysje") + "  尚欠金额:" + sum("C_sq") + " 元";
    p.layoutKey = "打印出库应收款";
    p.title = "出库应收款";
    addSlots("car_code=出库单号,khmc=客户名称,C_jkje=应收金额,C_sq=尚欠金额,C_ysje=己收金额,C_xsje=配件金额,jsfs=结算方式,"
          "fpzl=发票种类");
  } else {
    p.total = "(合计)  应收金额:￥" + sum("W_yfje") + "  已收金额:￥" + sum("W_sfje") + "  尚欠金额:￥" + sum("W_sqje");
    p.layoutKey = "打印维修应收款";
    p.title = "维修应收款清单";
    addSlots("car_code=维修单号,khmc=客户名称,cphm=车牌号码,W_yfje=应收金额,W_sfje=已收金额,W_sqje=尚欠金额,jsfs=结算方式,"
          "fpzl=发票类型,ywy=制单人");
  }
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(p), .owner = this});
}

void LedgerForm::Export() {
  if (HasRows()) forms::ExportList(GridEh_ckjk, this);
}

void LedgerForm::PartyFile() {
  if (!HasRows()) return;
  // With no current row the first bill is used.
  Query_ckjk.MoveTo(std::max(0, GridEh_ckjk->CurrentSourceRow()));
  if (ledger_ == Ledger::Repair) {
    // The vehicle file of the plate, shown read-only by the repair module's entry.
    vcl::Query car(Data().Conn);
    // A failed read closes the query and ends in the same message as an unknown plate.
    try {
      car.SetSQL("select * from RepairCustomer where cphm = :p").Bind("p", Query_ckjk.FieldByName("cphm").AsString());
      car.Open();
    } catch (const vcl::DbError&) {
      car.Close();  // no vehicle files in this account set
    }
    // Active is tested first, because after an error the query is closed and has no rows to ask
    // about.
    if (!car.Active() || car.IsEmpty()) {
      vcl::ShowInfo(" 该车牌号码不存在！", this);
      return;
    }
    // The file itself, shown for reading: the form loads every field of it.
    OpenRequest r{.formClass = "TForm_wx_clda_add", .caption = "车辆档案[详细]", .callerTag = "Form_wx_wxd", .owner = this};
    r.extra["EditId"] = car.FieldByName("id").AsString();
    r.extra["ReadOnly"] = "1";
    OpenForm(r);
    return;
  }
  const bool sales = ledger_ == Ledger::Sales;
  // Sales and payables show the party in the partner form. ViewTag and the name are set before
  // Prepare, and the form is destroyed when the modal call ends.
  khgl::PartnerEntryForm f(sales ? khgl::PartnerKind::Customer : khgl::PartnerKind::Supplier, this);
  f.ViewTag = sales ? "CKJK" : "RKFK";
  // The edit is keyed khmc for suppliers too; just the source column changes with the ledger.
  f.edits["khmc"]->setText(Query_ckjk.FieldByName(Info(ledger_).party).AsString());
  f.setWindowTitle(sales ? "客户档案[查看]" : "供应商档案[查看]");
  f.Prepare();
  f.ShowModal();
}

// The picker serves three ledgers and learns from CallerTag which one opened it. The tag is set
// before Prepare, and nothing is read back from the picker here.
void LedgerForm::PickParty() {
  const bool pay = ledger_ == Ledger::Payables;
  khgl::PartnerPicker picker(pay ? khgl::PartnerKind::Supplier : khgl::PartnerKind::Customer, this);
  picker.CallerTag = pay ? "CWGL_RKYFK_1" : ledger_ == Ledger::Sales ? "CWGL_CKYSK_1" : "CWGL_WX_CKYSK_1";
  picker.Prepare();
  picker.ShowModal();
}

}  // namespace dealer::cwgl
