/*
 * Shows the members' beauty credit for a month and leads from a chosen row to collecting, to the
 * two histories and to the month's carry-forward. Query turns the inputs into SQL through
 * BuildBeautyCreditQuery, and the row actions then read their values from the open list. Those
 * actions first move the query to the grid's row, because grid and query keep separate positions.
 * The month picker drives the column titles, the search, the history period and the month carried
 * forward.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/cwgl/beauty_credit.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/grid_print.h"
#endif

namespace dealer::cwgl {

using forms::AddButton;
using forms::Col;

namespace {
// Each name is used both to disable a button and to open the form, so the two uses can't drift
// apart.
const char kCollectForm[] = "TForm_xs_xsd_pos_jz_hs";
const char kCreditHistory[] = "TForm_xs_xsd_pos_bill_lscx_hsqdgz";
const char kCollectionHistory[] = "TForm_xs_xsd_pos_bill_lscx_hspay";
}  // namespace

// Builds the widgets, then the connections and shortcuts. Rights, dates and the category list are
// left to Prepare, which has to run before the window is used.
BeautyCreditForm::BeautyCreditForm(QWidget* parent) : vcl::Form(parent), Query_list(Data().Conn) {
  setObjectName("Form_cwgl_ckysk_mr");
  setWindowTitle("会员挂帐回收");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  Btn_jk = AddButton(this, bar, "Btn_jk", "收款");
  Btn_ckmx = AddButton(this, bar, "Btn_ckmx", "挂帐明细");
  Btn_skmx = AddButton(this, bar, "Btn_skmx", "收款明细");
  Btn_jy = AddButton(this, bar, "Btn_jy", "结余");
  Btn_dy = AddButton(this, bar, "Btn_dy", "打印");
  Btn_dy->hide();  // F9 prints
  Btn_dc = AddButton(this, bar, "Btn_dc", "导出");
  Btn_tc = AddButton(this, bar, "Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);
  auto* g = new QGridLayout;
  khmc = new QComboBox(this);
  khmc->setObjectName("khmc");
  khmc->setEditable(true);
  khmcButton = new QPushButton("…", this);
  khmcButton->setObjectName("khmc_btn");
  // Keeps Enter in an edit from pressing the picker button, as a dialog would do with an
  // auto-default button.
  khmcButton->setAutoDefault(false);
  khmcButton->setFixedWidth(28);
  g->addWidget(new QLabel("车牌号码:", this), 0, 0);
  g->addWidget(khmc, 0, 1);
  g->addWidget(khmcButton, 0, 2);
  R_jq = new QRadioButton("精", this);
  R_jq->setObjectName("R_jq");
  R_jq->setToolTip("精确查询");
  R_mh = new QRadioButton("模", this);
  R_mh->setObjectName("R_mh");
  R_mh->setToolTip("模糊查询");
  R_mh->setChecked(true);
  g->addWidget(R_jq, 0, 3);
  g->addWidget(R_mh, 0, 4);
  rq = forms::MakeDatePick(this, "rq");
  g->addWidget(new QLabel("月份:", this), 0, 5);
  g->addWidget(forms::DatePickBox(this, rq), 0, 6);
  khlb = new QComboBox(this);
  khlb->setObjectName("khlb");
  g->addWidget(new QLabel("会员类别:", this), 1, 0);
  g->addWidget(khlb, 1, 1);
  C_show = new QCheckBox("不显示尚欠为0的记录", this);
  C_show->setObjectName("C_show");
  C_show->setChecked(true);
  g->addWidget(C_show, 1, 3, 1, 2);
  auto* bl = new QHBoxLayout;
  Btn_cx = AddButton(this, bl, "Btn_cx", "查询(Ins)");
  Btn_qk = AddButton(this, bl, "Btn_qk", "清空(F4)");
  g->addLayout(bl, 1, 5, 1, 2);
  lay->addLayout(g);
  // The grid starts without columns; BuildTitles supplies them, because their titles contain month
  // numbers.
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list, {});
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list);
  L_je = new QLabel(this);
  L_je->setObjectName("L_je");
  lay->addWidget(L_je);
  // Needs both the date picker and the grid, so it can't move above their creation.
  BuildTitles();
  resize(900, 560);

  connect(khmcButton, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = objectName(), .owner = this}); });
  connect(Btn_cx, &QPushButton::clicked, this, &BeautyCreditForm::Query);
  connect(Btn_qk, &QPushButton::clicked, this, &BeautyCreditForm::Clear);
  connect(Btn_jk, &QPushButton::clicked, this, &BeautyCreditForm::Collect);
  connect(Btn_ckmx, &QPushButton::clicked, this, &BeautyCreditForm::CreditHistory);
  connect(Btn_skmx, &QPushButton::clicked, this, &BeautyCreditForm::CollectionHistory);
  connect(Btn_jy, &QPushButton::clicked, this, &BeautyCreditForm::CarryForward);
  connect(Btn_dy, &QPushButton::clicked, this, &BeautyCreditForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &BeautyCreditForm::Export);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  // The collection and history forms belong to the beauty module.
  DisableUntilBuilt(khmcButton, "TForm_clda_search");
  DisableUntilBuilt(Btn_jk, kCollectForm);
  DisableUntilBuilt(Btn_ckmx, kCreditHistory);
  DisableUntilBuilt(Btn_skmx, kCollectionHistory);
  AddShortcut(Qt::Key_Insert, Btn_cx);
  AddShortcut(Qt::Key_F4, Btn_qk);
  AddShortcut(Qt::Key_F1, Btn_jk);
  AddShortcut(Qt::Key_F2, Btn_ckmx);
  AddShortcut(Qt::Key_F3, Btn_skmx);
  AddShortcut(Qt::Key_F5, Btn_jy);
  AddShortcut(Qt::Key_F9, Btn_dy);
  AddShortcut(Qt::Key_F10, Btn_dc);
}

// The day of the picker is dropped: 2011-01-17 gives "2011-01", the form in which months are
// stored.
QString BeautyCreditForm::Month() const { return rq.date->date().toString("yyyy-MM"); }

// Sets all columns anew with the picker's month in the titles. January wraps round to December:
// for 2011-01 the titles start with 12 for the opening and 1 for the credit and the collections.
void BeautyCreditForm::BuildTitles() {
  const int m = rq.date->date().month();
  const int prev = m == 1 ? 12 : m - 1;
  auto money = [](const char* f, const QString& t) {
    vcl::GridColumn c = Col(f, t, 100);
    c.displayFormat = "0.00";
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  // The name column's footer counts the members, while the money columns show sums.
  vcl::GridColumn name = Col("khmc", "车牌号码", 120);
  name.footerKind = vcl::FooterKind::Count;
  GridEh_list->SetColumns({name, Col("kh", "会员卡号", 110), Col("khlb", "类别"),
                           money("syjy", QString::number(prev) + "月结余"), money("ysje", QString::number(m) + "月挂帐"),
                           money("ssje", QString::number(m) + "月已收款"), money("sqje", "累计挂帐")});
}

void BeautyCreditForm::Prepare() {
  // Printing and exporting hang on the same right, qx745.
  const std::vector<std::pair<QPushButton*, const char*>> rights{
      {Btn_jk, "qx741"}, {Btn_ckmx, "qx742"}, {Btn_skmx, "qx743"}, {Btn_jy, "qx744"}, {Btn_dc, "qx745"}, {Btn_dy, "qx745"}};
  for (const auto& [b, r] : rights) SetBitBtnRight(b, nullptr, r);
  rq.tick->setChecked(true);
  rq.date->setDate(QDate::currentDate());
  BuildTitles();
  khlb->clear();
  FillDictComboByCode(khlb, "外销客户类别", "0");
  // The blank first entry stands for no category filter, and it is the one selected at the start.
  khlb->insertItem(0, "");
  khlb->setCurrentIndex(0);
  khmc->setFocus();
}

// Runs the search from the inputs. An unticked date passes an empty month, which drops the month
// conditions from the query. The titles are rebuilt first, since the month may have changed since
// the last search.
void BeautyCreditForm::Query() {
  BuildTitles();
  const BeautyCreditSql s = BuildBeautyCreditQuery({rq.Checked() ? Month() : QString(), khmc->currentText(),
                                                    khlb->currentText(), R_jq->isChecked(), C_show->isChecked()});
  Query_list.SetSQL(s.sql + " order by khmc");
  Query_list.Bind(s.params);
  Query_list.Open();
}

// Repeats the last search with its bound values, whatever the inputs hold by now, and keeps the
// user's row.
void BeautyCreditForm::car_fresh3() { forms::ReopenKeepingRow(Query_list, GridEh_list); }

// Empties the filters and closes the list without searching again. It also unticks C_show, so the
// next search includes members with nothing owed, unlike the first search after opening. The
// date's tick and the exact or fuzzy choice stay as they are.
void BeautyCreditForm::Clear() {
  khmc->setCurrentText("");
  khlb->setCurrentIndex(0);
  C_show->setChecked(false);
  rq.date->setDate(QDate::currentDate());
  Query_list.Close();
  L_je->clear();
  khmc->setFocus();
}

void BeautyCreditForm::Collect() {
  if (!HasRows()) return;
  // The fields below are read at the query's position, so it must first follow the grid. A
  // negative row, when the grid has no current one, becomes the first row.
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  // The collecting form gets the closing balance sqje as je and the all-time collections as
  // hs_all, so it needs no query of its own for them.
  OpenForm({.formClass = kCollectForm,
            .callerTag = objectName(),
            .extra = {{"up_dm", Query_list.FieldByName("up_dm").AsString()},
                      {"khmc", Query_list.FieldByName("khmc").AsString()},
                      {"je", Query_list.FieldByName("sqje").AsString()},
                      {"hs_all", Query_list.FieldByName("hs_all").AsString()}},
            .owner = this});
}

// Opens one of the history forms for the current member and the picker's whole month, with exact
// matching. The caller tag is a fixed string here, not this window's object name as in Collect.
void BeautyCreditForm::OpenHistory(const QString& form) {
  if (!HasRows()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  const QDate first(rq.date->date().year(), rq.date->date().month(), 1);
  // The last day is one day before the first of the next month, which handles every month length:
  // 2012-02-01 becomes 2012-03-01, then 2012-02-29.
  OpenForm({.formClass = form,
            .page = 0,
            .callerTag = "Form_cwgl_ckysk",
            .extra = {{"up_dm", Query_list.FieldByName("up_dm").AsString()},
                      {"K_kbh", Query_list.FieldByName("kh").AsString()},
                      {"R_jq", "1"},
                      {"rq1", first.toString("yyyy-MM-dd")},
                      {"rq2", first.addMonths(1).addDays(-1).toString("yyyy-MM-dd")}},
            .owner = this});
}

void BeautyCreditForm::CreditHistory() { OpenHistory(kCreditHistory); }
void BeautyCreditForm::CollectionHistory() { OpenHistory(kCollectionHistory); }

// Carries the picker's month forward after a confirmation; true means the rows were written. The
// list must hold rows, but its filters don't limit what is written, because
// CarryBeautyCreditForward runs its own unfiltered query.
bool BeautyCreditForm::CarryForward() {
  if (!HasRows()) return false;
  const QString m = Month();
  // A month already carried only lengthens the question. On Yes its rows are replaced, not
  // doubled.
  const QString already =
      BeautyMonthCarried(Data().Conn, m) ? "[" + m + "] 的数据已经结余, 结余时请查询和显示所有会员记录, " : QString();
  if (vcl::MsgBox(already + "您确定要结余 [" + m + "] 的数据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question,
                  this) != vcl::MsgResult::Yes)
    return false;
  BeautyCarryInput in;
  in.month = m;
  // This is the day of the work, not a day of the month carried: carrying 2011-01 on 3 February
  // stores 2011-02-03 beside month 2011-01.
  in.day = QDate::currentDate().toString("yyyy-MM-dd");
  in.hostDept = Login().CurDept;
  in.hostId = Params().HostId;
  in.operNo = Login().CurOperNo;
  in.operName = Login().CurOperName;
  CarryBeautyCreditForward(Data().Conn, in);
  vcl::MsgBox("     结余成功!     ", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  return true;
}

// Prints the grid as it is shown. Without DEALER_HAVE_REPORT the method compiles to the row check
// alone.
void BeautyCreditForm::Print() {
  if (!HasRows()) return;
#ifdef DEALER_HAVE_REPORT
  report::GridPrinter printer(*GridEh_list);
  printer.SetTitle(Month() + " 会员挂帐单");
  printer.Preview(this);
#endif
}

void BeautyCreditForm::Export() {
  if (HasRows()) forms::ExportList(GridEh_list, this);
}

}  // namespace dealer::cwgl
