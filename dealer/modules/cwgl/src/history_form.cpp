/*
 * Lists the past settlements of one of three ledgers and lets the user cancel, reprint, print or
 * export them. One class serves sales, payables and repair: ledger_ decides which widgets exist,
 * which head table is read and which texts appear. The caller sets CallerTag and any preset
 * filters, then calls Prepare, which picks the period and runs the first Search. Search stores its
 * SQL, parameters and period text, and Print reuses them, so a printout matches the list on screen
 * even after the inputs have changed.
 */
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/cwgl/settlement.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "form_parts.h"
#include "vcl/dialect.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

// The name becomes the window's object name and part of the key for its saved grid layout, so
// changing one detaches the layouts stored under it.
QString HistoryFormVariable(Ledger ledger) {
  switch (ledger) {
    case Ledger::Sales: return "Form_cwgl_yskls";
    case Ledger::Payables: return "Form_cwgl_yfkls";
    case Ledger::Repair: return "Form_cwgl_wx_ysk_ls";
  }
  return {};
}

// Builds the window for one ledger. The plate edit and its lookup list exist only for repair, and
// the display settings button only for the other two; code using them has to check first.
HistoryForm::HistoryForm(Ledger ledger, QWidget* parent) : vcl::Form(parent), Query_ls(Data().Conn), ledger_(ledger) {
  const bool sales = ledger == Ledger::Sales, pay = ledger == Ledger::Payables, rep = ledger == Ledger::Repair;
  setObjectName(HistoryFormVariable(ledger));
  setWindowTitle(sales ? "应收款(收款)明细" : pay ? "应付款(付款)明细" : "维修应收款历史");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int col = 0;
  // Each call takes two grid columns, one for the label and one for the widget, so the fields
  // appear in the order of the calls.
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), 0, col++);
    g->addWidget(w, 0, col++);
  };
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    put(label, e);
    return e;
  };
  // Comes before the partner edit so that the plate takes the first columns in the repair window.
  if (rep) cphm = edit("cphm", "车牌号码:");
  const PartnerEdit pe = MakePartnerEdit(this, pay ? "gys" : "khmc", pay ? "gys_btn" : "khmc_btn");
  party = pe.edit;
  partyButton = pe.button;
  put(pay ? "供 应 商:" : "客户名称:", pe.box);
  car_code = edit("car_code", sales ? "出库单号:" : pay ? "入库单号:" : "维修单号:");
  billcode = edit("billcode", pay ? "付款单号:" : "收款单号:");
  rq1 = forms::MakeDatePick(this, rep ? "rq1" : "rq1_1");
  rq2 = forms::MakeDatePick(this, rep ? "rq2" : "rq2_2");
  g->addWidget(new QLabel("日期从:", this), 1, 0);
  g->addWidget(forms::DatePickBox(this, rq1), 1, 1);
  g->addWidget(new QLabel("至:", this), 1, 2);
  g->addWidget(forms::DatePickBox(this, rq2), 1, 3);
  // Both buttons share a parent, which makes them exclude each other. Repair starts with fuzzy
  // matching, the other ledgers with exact.
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  (rep ? R_mh : R_jq)->setChecked(true);
  g->addWidget(R_jq, 1, 4);
  g->addWidget(R_mh, 1, 5);
  lay->addLayout(g);

  auto* bl = new QHBoxLayout;
  Btn_search = AddButton(this, bl, rep ? "Btn_cx" : "Btn_search", "查询[F1]");
  Btn_del = AddButton(this, bl, "Btn_del", "删除[F2]");
  Btn_qk = AddButton(this, bl, rep ? "Btn_qx" : "Btn_qk", rep ? "取消[F4]" : "清空[F4]");
  Btn_cdy = AddButton(this, bl, "Btn_cdy", "重打印[F8]");
  Btn_dy = AddButton(this, bl, "Btn_dy", "打印[F9]");
  Btn_dc = AddButton(this, bl, "Btn_dc", "导出[F10]");
  if (!rep) Btn_xssz = AddButton(this, bl, "Btn_xssz", "显示设置[12]");
  bl->addStretch();
  lay->addLayout(bl);

  // The field names must match the columns that Search selects for the same ledger; a column added
  // here has to be added there too.
  QVector<vcl::GridColumn> cols;
  vcl::GridColumn date = Col("jkrq", pay ? "付款日期" : "收款日期", 90);
  date.footerKind = vcl::FooterKind::Count;
  cols << date << Col("billcode", pay ? "付款单号" : "收款单号", 140);
  if (sales) {
    vcl::GridColumn fp = Col("sel_fp", "开票", 40);
    // Shown as a tick box rather than as the stored value.
    fp.tick = true;
    cols << Col("khmc", "客户名称", 140) << MoneyColumn("C_bcjk_hj", "实收金额") << MoneyColumn("C_yh_je", "优惠金额")
         << MoneyColumn("C_hj", "收款合计") << Col("jsfs", "结算方式") << Col("skr", "收款人")
         << Col("car_code", "收款出库单号", 160) << fp << MoneyColumn("fpje", "开票金额") << Col("bz", "备注")
         << Col("car_name", "操作员") << Col("car_time", "操作时间", 140);
  } else if (pay) {
    cols << Col("gys", "供应商名称", 140) << MoneyColumn("C_bcjk_hj", "实付金额") << MoneyColumn("C_yh_je", "优惠金额")
         << MoneyColumn("C_hj", "付款合计") << Col("jsfs", "结算方式") << Col("skr", "付款人")
         << Col("car_code", "付款入库单号", 160) << Col("bz", "备注") << Col("car_name", "操作员")
         << Col("car_time", "操作时间", 140);
  } else {
    vcl::GridColumn hs = Col("sel_hs", "回收", 40);
    hs.tick = true;
    cols << Col("cphm", "车牌号码") << Col("khmc", "客户名称", 140) << MoneyColumn("C_bcjk_hj", "实收金额")
         << MoneyColumn("C_yh_je", "优惠金额") << MoneyColumn("C_hj", "收款合计") << Col("jsfs", "结算方式") << hs
         << Col("skr", "收款人") << Col("car_code", "收款维修单号", 160) << Col("cphm_mx", "收款车牌号码", 140)
         << Col("bdh", "保单号");
  }
  Grid = vcl::NewDataGrid(this, rep ? "GridEh_jkls" : "GridEh_rkjkls", &Query_ls, cols);
  Grid->SetFooterVisible(true);
  lay->addWidget(Grid);
  resize(1100, 600);

  // The picker is created anew for each click and asks for suppliers or customers by ledger. Its
  // CallerTag tells it which window it serves.
  connect(partyButton, &QPushButton::clicked, this, [this] {
    const bool supplier = ledger_ == Ledger::Payables;
    khgl::PartnerPicker picker(supplier ? khgl::PartnerKind::Supplier : khgl::PartnerKind::Customer, this);
    picker.CallerTag = supplier ? "CWGL_YFKLS_1" : ledger_ == Ledger::Sales ? "CWGL_YSKLS_1" : "CWGL_WX_YSK_LS_1";
    picker.Prepare();
    picker.ShowModal();
  });
  connect(Btn_search, &QPushButton::clicked, this, &HistoryForm::Search);
  connect(Btn_del, &QPushButton::clicked, this, &HistoryForm::Cancel);
  connect(Btn_qk, &QPushButton::clicked, this, &HistoryForm::Clear);
  connect(Btn_cdy, &QPushButton::clicked, this, &HistoryForm::Reprint);
  connect(Btn_dy, &QPushButton::clicked, this, &HistoryForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &HistoryForm::Export);
  if (Btn_xssz)
    connect(Btn_xssz, &QPushButton::clicked, this,
            [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "T" + objectName() + "$" + Grid->objectName(),
                               .owner = this}); });
  DisableUntilBuilt(Btn_dy, "TForm_kc_dysz");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  if (rep) {
    // The list goes first, so that it still sees the repair order's mark, which the first
    // edit of the plate then clears.
    GridEh_info = new LookupList(this, cphm, {.table = "RepairCustomer", .column = "cphm", .title = "车牌号码"});
    // While the mark is "sklscx", the plate list stays closed. textEdited fires only for typing,
    // not when code sets the text, so a plate filled in by a caller keeps the mark until the user
    // changes it.
    GridEh_info->suppressed = [this] { return SkipPlateLookup == "sklscx"; };
    connect(cphm, &QLineEdit::textEdited, this, [this] { SkipPlateLookup.clear(); });
  }
  AddShortcut(Qt::Key_F1, Btn_search);
  AddShortcut(Qt::Key_F2, Btn_del);
  AddShortcut(Qt::Key_F4, Btn_qk);
  AddShortcut(Qt::Key_F8, Btn_cdy);
  AddShortcut(Qt::Key_F9, Btn_dy);
  AddShortcut(Qt::Key_F10, Btn_dc);
  if (Btn_xssz) AddShortcut(Qt::Key_F12, Btn_xssz);
}

// Sets the rights, restores the grid layout, chooses the starting period from the caller and
// searches at once. CallerTag, SummaryMonth and the filter edits therefore have to be filled
// before this call.
void HistoryForm::Prepare() {
  const bool sales = ledger_ == Ledger::Sales, rep = ledger_ == Ledger::Repair;
  struct R {
    QPushButton* b;
    const char* right;
  };
  std::vector<R> rights;
  if (sales) rights = {{Btn_del, "qx2290"}, {Btn_dy, "qx2296"}, {Btn_dc, "qx2291"}, {Btn_xssz, "qx274"}};
  else if (!rep) rights = {{Btn_del, "qx2292"}, {Btn_dy, "qx2297"}, {Btn_dc, "qx2293"}, {Btn_xssz, "qx274"}};
  else rights = {{Btn_del, "qx621"}, {Btn_dy, "qx622"}, {Btn_dc, "qx623"}, {Btn_cdy, "qx624"}};
  for (const R& r : rights) SetBitBtnRight(r.b, nullptr, r.right);
  if (!rep) Grid->RestoreLayout(vcl::GridLayoutFile(), "T" + objectName() + "$" + Grid->objectName());

  const QDate today = QDate::currentDate();
  // Sets both ends of the period with their ticks. An unticked end keeps its date in the picker
  // but doesn't count as chosen, so a caller can offer a date without limiting the list by it.
  auto set = [this](QDate from, bool fromOn, QDate to, bool toOn) {
    rq1.date->setDate(from);
    rq1.tick->setChecked(fromOn);
    rq2.date->setDate(to);
    rq2.tick->setChecked(toOn);
  };
  // The summary windows' names end in "_hz". For sales and payables the period is then the
  // summary's month; the repair summary gets the last month up to today, as the payables ledger
  // does.
  const bool fromSummary = CallerTag.endsWith("_hz");
  if (fromSummary && !rep) {
    // SummaryMonth must begin with a full date: "2011-02-15" gives 2011-02-01 to 2011-02-28. A
    // bare "2011-02" doesn't parse and falls back to the current month.
    const QDate m = QDate::fromString(SummaryMonth.left(10), "yyyy-MM-dd");
    const QDate first = m.isValid() ? QDate(m.year(), m.month(), 1) : QDate(today.year(), today.month(), 1);
    set(first, true, first.addMonths(1).addDays(-1), true);
    // A partner handed over by the summary should match only itself, not others whose names
    // contain it.
    R_jq->setChecked(true);
  } else if (CallerTag == LedgerFormVariable(Ledger::Sales)) {
    set(QDate(today.year(), 1, 1), true, QDate(today.year(), 12, 31), true);
  } else if (CallerTag == LedgerFormVariable(Ledger::Payables) || (fromSummary && rep)) {
    set(today.addMonths(-1), true, today, true);
  } else if (CallerTag == "Form_wx_wxd") {
    set(today.addMonths(-1), false, today, false);
  } else {
    set(today, true, today, false);
  }
  if (!rep) party->setFocus();
  // Runs last, because it reads the dates, ticks and radio buttons set above.
  Search();
}

// Rebuilds the list from the inputs. The conditions gather in `where` and their values in `p`,
// each under its own parameter name, since all of them end up in one statement.
void HistoryForm::Search() {
  const LedgerInfo& info = Info(ledger_);
  const bool rep = ledger_ == Ledger::Repair;
  const bool exact = R_jq->isChecked();
  QStringList where;
  vcl::Params p;
  // A bill handed over by the caller is matched in part whatever the radio buttons say, and in
  // addition to what the user types into car_code.
  if (rep && !FilterBillCode.isEmpty()) forms::AddMatch(where, p, {"car_code"}, FilterBillCode, false, "bill");
  // Only the repair window has a plate edit. The text may match the plate or its cphm_jm column.
  if (cphm) forms::AddMatch(where, p, {"cphm", "cphm_jm"}, cphm->text(), exact, "cphm");
  forms::AddMatch(where, p, {"car_code"}, car_code->text(), exact, "code");
  forms::AddMatch(where, p, {"billcode"}, billcode->text(), exact, "billcode");
  // The ledger names its partner column, and the search columns derive from it: "gys" gives gys
  // and gys_jm, to which the payables add gys_wbjm.
  const QString pc = info.party;
  QStringList partyCols{pc, pc + "_jm"};
  // Only the payables head keeps the wubi initials.
  if (ledger_ == Ledger::Payables) partyCols << pc + "_wbjm";
  forms::AddMatch(where, p, partyCols, party->text(), exact, "party");
  // A summary row can stand for settlements without a partner. An empty edit would otherwise mean
  // no filter, and the window would list every partner's settlements instead of those.
  if (rep && CallerTag.endsWith("_hz") && party->text().isEmpty()) where << "(khmc = '' or khmc is null)";
  forms::AddDateRange(where, p, kSettlementDaySql, rq1, rq2);
  // Kept with the list, so that a printout names the period searched and not one picked
  // afterwards.
  ListPeriodText = PeriodCaption(rq1, rq2);

  // Each ledger selects just the columns its grid and receipt need. The id is not shown, but
  // Cancel needs it to find the settlement.
  QString columns;
  if (ledger_ == Ledger::Sales)
    columns = "id, jkrq, khmc, C_bcjk_hj, jsfs, skr, car_code, billcode, bz, sel_fp, fpje, car_name, car_time";
  else if (ledger_ == Ledger::Payables)
    columns = "id, jkrq, gys, car_code, C_bcjk_hj, jsfs, skr, bz, billcode, car_name, car_time";
  else
    columns = "id, jkrq, billcode, cphm_mx, cphm, cphm_jm, khmc, khmc_jm, C_bcjk_hj, jsfs, skr, car_code, bdh, "
              "card_kbh, sel_hs";
  // The head a bill writes when paid at its completion names the bill's own discount, which
  // is no discount of the payment: the list shows what the balances count.
  ListFilterSql = "select " + columns + ", " + vcl::Dialect::RoundDecimal(kSettlementDiscountSql) + " as C_yh_je, " +
                  vcl::Dialect::RoundDecimal(kSettledDebtSql) + " as C_hj from " + info.headTable +
                  (where.isEmpty() ? QString() : " where " + where.join(" and "));
  ListParams = p;
  // Newest first; the id settles the order of settlements made on the same day.
  Query_ls.SetSQL(ListFilterSql + " order by jkrq desc, id desc");
  Query_ls.Bind(p);
  Query_ls.Open();
  // Puts the focus on the list, which also applies after the first search from Prepare.
  if (rep) Grid->setFocus();
}

// Brings the query to the row the user sees, before fields are read from it. A negative grid row
// becomes row 0, so callers must have checked that there are rows.
void HistoryForm::MoveToCurrent() { Query_ls.MoveTo(std::max(0, Grid->CurrentSourceRow())); }

// Deletes the chosen settlement after a confirmation. It returns what CancelSettlement reports, so
// the result can be false even when no error was raised; a refusal or a database error also gives
// false.
bool HistoryForm::Cancel() {
  if (!HasRows()) return false;
  MoveToCurrent();
  const QString ask =
      ledger_ == Ledger::Sales      ? "您确定要删除此条收款记录吗？"
      : ledger_ == Ledger::Payables ? "您确定要删除此条付款记录吗？"
                                    : "删除该维修收款历史,本次收款金额将退出到原帐单中\r\r"
                                      "如果是充值卡结算的，本次收款金额将退回到原充值卡中\r\r您确定要删除吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return false;
  // Read before the cancelling, while the query still stands on the chosen row.
  const qlonglong id = Query_ls.FieldByName("id").AsLargeInt();
  CancelResult r;
  try {
    r = CancelSettlement(Data().Conn, ledger_, id);
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  // The repair list is reopened with its old filters at the same row; if that fails, a full search
  // replaces it. The other ledgers search again from the inputs as they are now.
  if (ledger_ == Ledger::Repair) {
    if (!forms::ReopenKeepingRow(Query_ls, Grid)) Search();
  } else {
    Search();
  }
  return r.cancelled;
}

// Collects the receipt's values from the row the query stands on, so the caller has to position it
// first. The amount is the money paid, C_bcjk_hj, not the total with the discount, and it appears
// both in figures and in Chinese words. kvz_zdr is the operator logged in now, who may not be the
// one who took the payment.
QMap<QString, QString> HistoryReceiptVariables(Ledger ledger, const vcl::Query& row) {
  const Decimal paid = Decimal::FromField(row.FieldByName("C_bcjk_hj"));
  QMap<QString, QString> v;
  v["kvz_title"] = Params().cs_gsmc;
  v["kvz_skrq"] = row.FieldByName("jkrq").AsString();
  v["kvz_jsfs"] = row.FieldByName("jsfs").AsString();
  v["kvz_khmc"] = row.FieldByName(Info(ledger).party).AsString();
  // cphm_mx is selected for repair only, and bz for the other ledgers only; reading either one
  // without this test would ask for a field that the query doesn't have.
  if (ledger == Ledger::Repair) v["kvz_cphm"] = row.FieldByName("cphm_mx").AsString();
  v["kvz_skje"] = paid.ToPlainString();
  v["kvz_zdr"] = Login().CurOperName;
  v["kvz_skr"] = row.FieldByName("skr").AsString();
  v["kvz_skdh"] = row.FieldByName("billcode").AsString();
  if (ledger != Ledger::Repair) v["kvz_bz"] = row.FieldByName("bz").AsString();
  v["kvz_dxje"] = MoneyToChinese(paid);
  return v;
}

void HistoryForm::Reprint() {
  if (!HasRows()) return;
  // Must come first, because the receipt's values are taken from the query's current row.
  MoveToCurrent();
  ShowReceipt(ledger_, HistoryReceiptVariables(ledger_, Query_ls), this);
}

// Hands the stored SQL and parameters to the print form together with the texts for the ledger.
// The whole list is printed, not just the current row.
void HistoryForm::Print() {
  if (!HasRows()) return;
  Decimal total;
  const int c = Query_ls.FieldIndex("C_bcjk_hj");
  // Reads the cells by row number, so the query's position doesn't change. Adding as Decimal keeps
  // the cents exact, which a binary floating-point sum wouldn't.
  for (int i = 0; i < Query_ls.RecordCount(); ++i) total += Decimal::FromVariant(Query_ls.Value(i, c));
  forms::ListPrint p;
  p.sql = ListFilterSql;
  p.params = ListParams;
  p.rows = Query_ls.RecordCount();
  p.period = ListPeriodText;
  if (ledger_ == Ledger::Sales) {
    // The layout key differs per ledger, so each one keeps its own print layout.
    p.layoutKey = "打印应收款(收款)明细";
    p.title = "应收款(收款)明细";
    p.total = "收款金额合计:" + total.ToGroupedString(2) + "元";
    // Each entry pairs a column of the stored SQL with its printed heading; a name that Search
    // doesn't select would have no data.
    p.fields = {"jkrq=收款日期", "khmc=客户名称", "C_bcjk_hj=收款金额", "jsfs=结算方式", "skr=收款人",
                "car_code=收款出库单号"};
  } else if (ledger_ == Ledger::Payables) {
    p.layoutKey = "打印应付款(付款)明细";
    p.title = "应付款(付款)明细";
    p.total = "付款金额合计:" + total.ToGroupedString(2) + "元";
    p.fields = {"jkrq=付款日期", "gys=供应商名称", "C_bcjk_hj=付款金额", "jsfs=结算方式", "skr=付款人",
                "car_code=付款入库单号"};
  } else {
    p.layoutKey = "打印维修结款历史";
    p.title = "维修结款历史清单";
    p.total = "(合计)  收款金额:￥" + total.ToGroupedString(2);
    p.fields = {"jkrq=结款日期", "khmc=客户名称", "cphm=车牌号码", "C_bcjk_hj=实收金额", "C_yh_je=优惠",
                "C_hj=收款金额", "jsfs=结算方式", "skr=收款人"};
  }
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(p), .owner = this});
}

// Only the repair window has a lookup list, and it sees a key first, so that it can use it for its
// own navigation. Keys it leaves alone are tested here: PageUp goes to the plate edit and PageDown
// to the list. True means the key is used up; everything else goes on to the base form.
bool HistoryForm::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  if (GridEh_info) {
    if (GridEh_info->KeyPreview(receiver, event)) return true;
    if (event->key() == Qt::Key_PageUp) {
      cphm->setFocus();
      return true;
    }
    if (event->key() == Qt::Key_PageDown) {
      Grid->setFocus();
      return true;
    }
  }
  return vcl::Form::KeyPreview(receiver, event);
}

void HistoryForm::Export() {
  if (HasRows()) forms::ExportList(Grid, this);
}

// Empties the filters but doesn't search, so the old list stays until the next Search. Repair also
// puts both dates back to today and unticks them; the other ledgers keep their period.
void HistoryForm::Clear() {
  party->clear();
  car_code->clear();
  billcode->clear();
  if (ledger_ == Ledger::Repair) {
    cphm->clear();
    rq1.date->setDate(QDate::currentDate());
    rq2.date->setDate(QDate::currentDate());
    rq1.tick->setChecked(false);
    rq2.tick->setChecked(false);
    cphm->setFocus();
  }
}

}  // namespace dealer::cwgl
