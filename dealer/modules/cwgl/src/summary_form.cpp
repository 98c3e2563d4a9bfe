/*
 * Shows the monthly partner summary of one ledger and starts the work that hangs on it: carrying a
 * month forward, undoing that, opening the bills or settlements of a partner, printing and
 * exporting. One class serves the three ledgers, with ledger_ choosing captions, rights and target
 * windows. Query keeps the SQL and parameters of the last search in ListFilterSql and ListParams,
 * and Print runs them again. Prepare has to run after construction, as it sets the rights, the
 * dates and the last carried month. That month, shown in L_scjy, is also the one UndoCarryForward
 * removes.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/cwgl/summary.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

// The constructor uses this as the object name, and Settlements passes it on as the caller tag.
QString SummaryFormVariable(Ledger ledger) { return LedgerFormVariable(ledger) + "_hz"; }

namespace {
// The leading space parts this text from the month put in front of it in BuildTitles.
QString Upper(Ledger l) {
  return l == Ledger::Sales ? " 应收账款" : l == Ledger::Payables ? " 应付账款" : " 维修应收账款";
}
}  // namespace

// Query_list works on the shared data module connection and is handed to the grid by address, so
// it has to live as long as the grid uses it.
SummaryForm::SummaryForm(Ledger ledger, QWidget* parent) : vcl::Form(parent), Query_list(Data().Conn), ledger_(ledger) {
  const bool pay = ledger == Ledger::Payables;
  setObjectName(SummaryFormVariable(ledger));
  setWindowTitle(ledger == Ledger::Sales ? "销售应收款汇总" : pay ? "进货应付款汇总" : "维修应收款汇总");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  rq = forms::MakeDatePick(this, "rq");
  // Only year and month are shown, but the control still holds a full date; Settlements passes
  // that date on with its day.
  rq.date->setDisplayFormat("yyyy-MM");
  g->addWidget(new QLabel("月份:", this), 0, 0);
  g->addWidget(forms::DatePickBox(this, rq), 0, 1);
  khmc = new QLineEdit(this);
  khmc->setObjectName("khmc");
  khmcButton = new QPushButton("…", this);
  khmcButton->setObjectName("khmc_btn");
  // Keeps Enter in the name field from pressing this button, as Qt dialogs do with auto-default
  // buttons.
  khmcButton->setAutoDefault(false);
  khmcButton->setFixedWidth(28);
  g->addWidget(new QLabel(pay ? "供应商名称:" : "客户名称:", this), 0, 2);
  g->addWidget(khmc, 0, 3);
  g->addWidget(khmcButton, 0, 4);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  // The two radio buttons share a parent, so Qt keeps them exclusive and Query needs to read R_jq
  // alone.
  R_mh->setChecked(true);
  g->addWidget(R_jq, 0, 5);
  g->addWidget(R_mh, 0, 6);
  C_show = new QCheckBox("不显示余额为0且当月不发生业务的记录", this);
  C_show->setObjectName("C_show");
  C_show->setChecked(true);
  g->addWidget(C_show, 1, 0, 1, 3);
  jyrq = new QDateEdit(QDate::currentDate(), this);
  jyrq->setObjectName("jyrq");
  jyrq->setDisplayFormat("yyyy-MM-dd");
  g->addWidget(new QLabel("结余日期:", this), 1, 3);
  g->addWidget(jyrq, 1, 4);
  g->addWidget(new QLabel("最后结余月份：", this), 1, 5);
  L_scjy = new QLabel(this);
  L_scjy->setObjectName("L_scjy");
  g->addWidget(L_scjy, 1, 6);
  lay->addLayout(g);

  auto* bl = new QHBoxLayout;
  Btn_cx = AddButton(this, bl, "Btn_cx", "查询[F1]");
  Btn_qk = AddButton(this, bl, "Btn_qk", "清空[F4]");
  Btn_jy = AddButton(this, bl, "Btn_jy", "结余[F5]");
  Btn_yfmx = AddButton(this, bl, "Btn_yfmx", pay ? "应付明细[F6]" : "应收明细[F6]");
  Btn_fkmx = AddButton(this, bl, "Btn_fkmx", pay ? "实付明细[F7]" : "实收明细[F7]");
  Btn_dy = AddButton(this, bl, "Btn_dy", "打印[F9]");
  Btn_dc = AddButton(this, bl, "Btn_dc", "导出[F10]");
  Btn_tj = AddButton(this, bl, "Btn_tj", "退结");
  bl->addStretch();
  lay->addLayout(bl);

  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list, {});
  GridEh_list->SetMultiLineTitles(true);
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list);
  // Needs both the date picker and the grid, so it cannot move further up.
  BuildTitles();
  resize(900, 560);

  connect(khmcButton, &QPushButton::clicked, this, [this] {
    const bool supplier = ledger_ == Ledger::Payables;
    khgl::PartnerPicker picker(supplier ? khgl::PartnerKind::Supplier : khgl::PartnerKind::Customer, this);
    // Sales and Repair open the same customer picker, so this tag is what tells the two callers
    // apart.
    picker.CallerTag = supplier ? "CWGL_RKYFK_HZ_1" : ledger_ == Ledger::Sales ? "CWGL_CKYSK_HZ_1" : "CWGL_WX_YSK_HZ_1";
    picker.Prepare();
    picker.ShowModal();
  });
  connect(Btn_cx, &QPushButton::clicked, this, &SummaryForm::Query);
  connect(Btn_qk, &QPushButton::clicked, this, &SummaryForm::Clear);
  connect(Btn_jy, &QPushButton::clicked, this, &SummaryForm::CarryForward);
  connect(Btn_tj, &QPushButton::clicked, this, &SummaryForm::UndoCarryForward);
  connect(Btn_yfmx, &QPushButton::clicked, this, &SummaryForm::Bills);
  connect(Btn_fkmx, &QPushButton::clicked, this, &SummaryForm::Settlements);
  connect(Btn_dy, &QPushButton::clicked, this, &SummaryForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &SummaryForm::Export);
  // The class names here must stay equal to those opened in Bills and Settlements, or a button
  // would be judged by a different window than the one it opens.
  DisableUntilBuilt(Btn_yfmx, ledger == Ledger::Sales     ? "TForm_xs_xsd_lscx_zh"
                              : ledger == Ledger::Payables ? "TForm_rk_rkd_lscx_zh"
                                                           : "TForm_wx_wxd_lscx");
  DisableUntilBuilt(Btn_fkmx, "T" + HistoryFormVariable(ledger));
  // The keys repeat those printed in the button captions. Btn_tj, which deletes a month's
  // balances, has no shortcut.
  AddShortcut(Qt::Key_F1, Btn_cx);
  AddShortcut(Qt::Key_F4, Btn_qk);
  AddShortcut(Qt::Key_F5, Btn_jy);
  AddShortcut(Qt::Key_F6, Btn_yfmx);
  AddShortcut(Qt::Key_F7, Btn_fkmx);
  AddShortcut(Qt::Key_F9, Btn_dy);
  AddShortcut(Qt::Key_F10, Btn_dc);
}

// This format has to match the stored rq and the first seven characters of the bill dates, which
// the summary SQL compares with it. The tick of the date picker is not looked at here.
QString SummaryForm::Month() const { return rq.date->date().toString("yyyy-MM"); }

// Puts the month and ledger before the bar in every column title, such as "2024-05 应收账款|期初应收".
// Since the month is part of the titles, Prepare and Query call this again after the date may have
// changed.
void SummaryForm::BuildTitles() {
  const bool pay = ledger_ == Ledger::Payables;
  const QString top = Month() + Upper(ledger_) + "|";
  auto money = [&](const char* f, const QString& t) {
    vcl::GridColumn c = Col(f, top + t, 110);
    c.displayFormat = "0.00";
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  vcl::GridColumn name = Col("khmc", top + (pay ? "供应商名称" : "客户名称"), 180);
  name.footerKind = vcl::FooterKind::Count;
  GridEh_list->SetColumns({name, money("syjy", pay ? "期初应付" : "期初应收"), money("ysje", pay ? "本期应付" : "本期应收"),
                           money("ssje", pay ? "本期实付" : "本期实收"), money("sqje", pay ? "期末应付" : "期末应收")});
}

void SummaryForm::Prepare() {
  // Rights are numbered upward from a base per ledger. For Sales, Btn_yfmx gets qx471, Btn_fkmx
  // qx472 and so on up to Btn_dc with qx475, so reordering the list would hand the buttons each
  // other's rights.
  const int base = ledger_ == Ledger::Sales ? 470 : ledger_ == Ledger::Payables ? 450 : 630;
  const QList<QPushButton*> buttons{Btn_yfmx, Btn_fkmx, Btn_jy, Btn_dy, Btn_dc};
  for (int i = 0; i < buttons.size(); ++i) SetBitBtnRight(buttons[i], nullptr, "qx" + QString::number(base + 1 + i));
  // The leading "*" and closing "@" are part of the search, so qx47 could not match inside qx476.
  Btn_tj->setEnabled(Login().CurUserRights.contains("*qx" + QString::number(base + 6) + "@"));
  rq.tick->setChecked(true);
  rq.date->setDate(QDate::currentDate());
  jyrq->setDate(QDate::currentDate());
  // Has to follow the new date, which it writes into the titles.
  BuildTitles();
  L_scjy->setText(LastCarriedMonth(Data().Conn, ledger_));
  // A caller that passes "OK" gets the list filled at once. Query moves the focus to the grid, so
  // the focus is set on the name field afterwards.
  if (CallerTag == "OK") Query();
  khmc->setFocus();
}

void SummaryForm::Query() {
  BuildTitles();
  SummaryFilter f;
  // An unticked date gives an empty month, and BuildSummaryQuery then leaves out the month
  // conditions.
  f.month = rq.Checked() ? Month() : QString();
  f.name = khmc->text();
  f.exact = R_jq->isChecked();
  f.hideIdle = C_show->isChecked();
  const SummarySql s = BuildSummaryQuery(ledger_, f);
  // Kept without the "order by", which Print adds itself. Editing the filter fields later does not
  // change what was stored here.
  ListFilterSql = s.sql;
  ListParams = s.params;
  Query_list.SetSQL(s.sql + " order by khmc");
  Query_list.Bind(s.params);
  Query_list.Open();
  GridEh_list->setFocus();
}

// Unticks C_show although the window opens with it ticked, so the next query also lists idle
// partners. The exact or fuzzy choice and the date tick stay as they are.
void SummaryForm::Clear() {
  khmc->clear();
  C_show->setChecked(false);
  rq.date->setDate(QDate::currentDate());
  Query_list.Close();
  // The empty text is what makes Print do nothing until the next query.
  ListFilterSql.clear();
  khmc->setFocus();
}

// Needs a filled list, yet the carry-forward covers the whole ledger and not just the rows shown.
// The month comes from the date picker at the time of the click. Returns true only once the rows
// are written.
bool SummaryForm::CarryForward() {
  if (!HasRows()) return false;
  const QString m = Month();
  vcl::Connection& conn = Data().Conn;
  // A month already carried may be carried again; the question then says so first, because its
  // stored rows will be replaced.
  const QString already = MonthCarried(conn, ledger_, m) ? "[" + m + "] 的数据已经结余, " : QString();
  if (vcl::MsgBox(already + "您确定要结余 [" + m + "] 的数据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question,
                  this) != vcl::MsgResult::Yes)
    return false;
  CarryForwardInput in;
  in.month = m;
  in.carryDate = jyrq->date().toString("yyyy-MM-dd");
  in.operNo = Login().CurOperNo;
  in.operName = Login().CurOperName;
  in.operDept = Login().CurDept;
  in.operDate = QDate::currentDate().toString("yyyy-MM-dd");
  try {
    // The namespace is required: inside the class the plain name finds the member function of the
    // same name.
    cwgl::CarryForward(conn, ledger_, in);
  } catch (const vcl::DbError&) {
    // Nothing of it was written: the month keeps the rows it had.
    vcl::ShowInfo("结余提交失败，请重新结余！", this);
    return false;
  }
  // Read again instead of set to m: carrying 2024-03 while 2024-05 is stored leaves 2024-05 as the
  // last month.
  L_scjy->setText(LastCarriedMonth(conn, ledger_));
  vcl::MsgBox("     结余成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  return true;
}

// Undoes the month in the label, not the one in the date picker. Afterwards the label moves to the
// latest month left, so repeated calls go back through 2024-05, 2024-04 and so on until it is
// empty. The button state is tested as well, so a direct call obeys the right set in Prepare.
bool SummaryForm::UndoCarryForward() {
  if (!Btn_tj->isEnabled() || L_scjy->text().isEmpty()) return false;
  if (vcl::MsgBox("注意：当前退结月份:" + L_scjy->text() + "\r\r退结后将会删除当月的结余记录\r\r您确定要退结吗？",
                  vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return false;
  cwgl::UndoCarryForward(Data().Conn, ledger_, L_scjy->text());
  L_scjy->setText(LastCarriedMonth(Data().Conn, ledger_));
  vcl::MsgBox("     退结成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  return true;
}

// Moves the query to the row selected in the grid, taking the first row when the grid reports a
// negative index. Callers test HasRows first, since an empty list has no row to read.
QString SummaryForm::CurrentName() {
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  return Query_list.FieldByName("khmc").AsString();
}

// Hands the selected name to the bill window of the ledger. The key differs: Payables expects it
// as "gys", the other two as "khmc".
void SummaryForm::Bills() {
  if (!HasRows()) return;
  const QString name = CurrentName();
  if (ledger_ == Ledger::Sales)
    OpenForm({.formClass = "TForm_xs_xsd_lscx_zh", .page = 0, .callerTag = "YSK_OK", .extra = {{"khmc", name}},
              .owner = this});
  else if (ledger_ == Ledger::Payables)
    OpenForm({.formClass = "TForm_rk_rkd_lscx_zh", .page = 0, .callerTag = "YFK_OK", .extra = {{"gys", name}},
              .owner = this});
  else
    OpenForm({.formClass = "TForm_wx_wxd_lscx", .caption = "维修查询", .billPrefix = Params().PrefixWX,
              .callerTag = "WX_YSK_OK", .extra = {{"khmc", name}, {"R_js", "1"}}, .owner = this});
}

// The name is passed under the party column of the ledger, the same column the summary groups by.
void SummaryForm::Settlements() {
  if (!HasRows()) return;
  OpenForm({.formClass = "T" + HistoryFormVariable(ledger_), .callerTag = objectName(),
            .extra = {{Info(ledger_).party, CurrentName()}, {"rq", rq.date->date().toString("yyyy-MM-dd")}},
            .owner = this});
}

void SummaryForm::Print() {
  if (ListFilterSql.isEmpty()) return;
#ifdef DEALER_HAVE_REPORT
  // A query of its own leaves the cursor and rows of the grid alone while the report reads through
  // the data.
  vcl::Query rows(Data().Conn);
  rows.SetSQL(ListFilterSql + " order by khmc").Bind(ListParams);
  rows.Open();
  report::Report rep;
  const char* name = ledger_ == Ledger::Sales ? "lbbb_yszk.fr3" : ledger_ == Ledger::Payables ? "lbbb_yfzk.fr3"
                                                                                             : "lbbb_wxyszk.fr3";
  rep.LoadFromFile(report::TemplatePath(name));
  rep.SetDataSet("FR_DataSet", rows);
  const QString title = Params().cs_gsmc, month = Month();
  // Title and month are captured by value, so the handler does not depend on these locals.
  // Variables other than the two named keep the value they came with.
  rep.OnGetValue = [title, month](const QString& var, QVariant& value) {
    if (var.compare("kvz_title", Qt::CaseInsensitive) == 0) value = title;
    else if (var.compare("rq", Qt::CaseInsensitive) == 0) value = month;
  };
  ReceiptPreviewer()(rep, this);
#endif
}

void SummaryForm::Export() {
  if (HasRows()) forms::ExportList(GridEh_list, this);
}

}  // namespace dealer::cwgl
