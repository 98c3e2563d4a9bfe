/*
 * Runs the window in which a sale, order, quote, transfer, return or internal move is written:
 * stock is searched, picked parts become lines in the database, amounts are kept in step, and the
 * bill is then completed, held, voided or dropped. The lines live in SalesList under the number in
 * car_code, so a change to them is followed by car_fresh, which rereads the lines and recomputes
 * the amounts. The amount boxes drive one another through their change signals, and filling_ mutes
 * those signals while code writes the boxes. Leaving a bill goes through LeaveBill or HoldAll,
 * which decide what happens to unsaved lines. Keys are caught by an application-wide event filter
 * before the form's own navigation sees them.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/main_window.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "dealer/xs/forms.h"
#include "columns.h"
#include "side_widgets.h"
#include "vcl/dialect.h"
#include "vcl/menu_keys.h"
#include "vcl/small_screens.h"

namespace dealer::xs {

namespace {

// While a runner is set it receives the prepared dialog in place of exec(). The dialog is a local
// of the calling method, so a runner must be done with it when it returns. Setting an empty
// function brings back the modal run.
std::function<void(TForm_xs_xsd_info&)> g_infoRunner;
std::function<void(TForm_xs_xsd_line&)> g_lineRunner;

// Exact decimal text of a computed value (kept in the form's text fields), and the exact
// value of an amount input (two decimals shown, see amount_input.h).
QString Num(Decimal v) { return v.ToPlainString(); }
// An amount box shows two decimals but may stand for a longer value. Calculations read it through
// here and not through its text, or the hidden decimals would be lost.
Decimal Val(const QLineEdit* e) { return AmountOf(e); }
// For amounts kept as text, such as BilledTotal. Num writes them as plain decimal text, so a value
// goes through Num and back through Val unchanged, and text that is no number counts as 0.
Decimal Val(const QString& text) { return Decimal::ParseOr0(text); }

// Rights of the bill types XS, YS, BJ, DB, XT; the internal move has none of its own.
struct RightRow {
  // Object name of the button, which ApplyRights looks up with findChild. It must match the name
  // given when the button is created.
  const char* control;
  const char* xs;
  const char* ys;
  const char* bj;
  const char* db;
  const char* xt;
};
// Row 8 (SB_xg) is also addressed by its index, where a double click or Enter on a line checks the
// right to edit it. A row inserted above it would make those two places check another right.
const RightRow kRights[] = {
    {"But_search", "qx104", "qx401", "qx124", "qx144", "qx164"},
    {"SB_jd", "qx105", "qx402", "qx125", "qx145", "qx165"},
    {"SB_jj", "qx109", "qx406", "qx129", "qx149", "qx169"},
    {"SB_zf", "qx110", "qx407", "qx130", "qx150", "qx170"},
    {"SB_sc", "qx111", "qx408", "qx131", "qx151", "qx171"},
    {"SB_xsls", "qx112", "qx409", "qx132", "qx152", "qx172"},
    {"SB_rkls", "qx113", "qx410", "qx133", "qx153", "qx173"},
    {"SB_ck", "qx114", "qx411", "qx134", "qx154", "qx178"},
    {"SB_xg", "qx461", "qx462", "qx463", "qx464", "qx465"},
    {"SB_sglr", "qx571", "qx572", "qx573", "qx574", "qx575"},
    {"Btn_djzr", "qx581", "qx582", "qx583", "qx584", "qx585"},
};
// An internal move yields an empty string, which ApplyRights takes as "leave this button alone".
// Code that passes the result on to UserHolds has to deal with a move first, as the line grid's
// handlers do.
QString RightOf(const RightRow& r, BillType t) {
  switch (t) {
    case BillType::Order: return r.ys;
    case BillType::Quote: return r.bj;
    case BillType::Transfer: return r.db;
    case BillType::Return: return r.xt;
    case BillType::Sale: return r.xs;
    case BillType::Move: return {};
  }
  return {};
}

// Matches no row but still has the columns of a stock row, including the three computed tick
// columns at the left of the stock grid. The grid can thus be emptied without losing its fields.
const char* const kEmptyStock =
    "select Stock.*, '' as z_qh, '' as z_jy, '' as isbmpN from Stock where 1 = 0";

// Goes by field name, so it works wherever the column stands in the grid. A field the grid does
// not have is passed over.
void ShowColumn(vcl::DataGrid* grid, const char* field, bool shown) {
  const int col = grid->FindColumn(field);
  if (col < 0) return;
  grid->ColumnRef(col).visible = shown;
  grid->ApplyColumns();
}


}  // namespace

// The tick decides whether there is a date at all: the date box holds some day even when unticked,
// and then the result is empty. Ticked on 5 March 2024 it gives "2024-03-05".
QString CheckedDate::Text() const { return box->isChecked() ? date->date().toString("yyyy-MM-dd") : QString(); }

void SetInfoRunner(std::function<void(TForm_xs_xsd_info&)> runner) { g_infoRunner = std::move(runner); }
void SetLineDialogRunner(std::function<void(TForm_xs_xsd_line&)> runner) { g_lineRunner = std::move(runner); }

namespace {

QRadioButton* Radio(QWidget* owner, const char* name, const char* text) {
  return static_cast<QRadioButton*>(vcl::Named(new QRadioButton(QString::fromUtf8(text), owner), name));
}

}  // namespace

// The three Build steps for search, head and lines, and then the one for the buttons, come first,
// because BindKeys, Wire and WireAmounts use the widgets they create. The build order is also the
// order from top to bottom. FormShow fills the lists and applies the rights later.
TForm_xs_xsd::TForm_xs_xsd(QWidget* parent)
    : vcl::Form(parent), Query_kc(Data().Conn), Query_khmc(Data().Conn), Query_xs(Data().Conn) {
  setObjectName("Form_xs_xsd");
  setWindowTitle("销售单");
  auto* root = new QVBoxLayout(this);
  BuildSearch(root);
  BuildHead(root);
  BuildLines(root);
  BuildButtons(root);
  vcl::ScrollOnSmallScreens(this);  // all of it in reach on a small screen
  resize(1200, 760);
  BindKeys();
  Wire();
  WireAmounts();
  // Our key handling comes before the form's navigation (filters run newest first).
  qApp->installEventFilter(this);
}

// ① Stock lookup, its grid and the line under it.
void TForm_xs_xsd::BuildSearch(QVBoxLayout* root) {
  // On a narrow screen the row goes on over a second line.
  auto* search = new vcl::WrappingRow;
  R_pjbm = Radio(this, "R_pjbm", "编码");
  pjbm = vcl::NewEdit(this, "pjbm");
  R_pjmc = Radio(this, "R_pjmc", "名称");
  pjmc = vcl::NewEdit(this, "pjmc");
  R_cx = Radio(this, "R_cx", "车型");
  cx = vcl::NewCombo(this, "cx");
  R_tycx = Radio(this, "R_tycx", "通用车型");
  tycx = vcl::NewEdit(this, "tycx");
  ck = vcl::NewCombo(this, "ck");
  But_search = vcl::NewButton(this, "But_search", "组合查询");
  search->AddGroup({new QLabel("①", this), R_pjbm, pjbm});
  search->AddGroup({R_pjmc, pjmc});
  search->AddGroup({R_cx, cx});
  search->AddGroup({R_tycx, tycx});
  search->AddGroup({new QLabel("仓库", this), ck});
  auto* quantity = new QLabel("数量", this);
  // Pairs each member pointer with its object name and caption, so one loop can create the radio
  // and store it in its member.
  const std::pair<QRadioButton* TForm_xs_xsd::*, std::pair<const char*, const char*>> quantities[] = {
      {&TForm_xs_xsd::R_1, {"R_1", "全部"}},
      {&TForm_xs_xsd::R_2, {"R_2", ">0"}},
      {&TForm_xs_xsd::R_3, {"R_3", "=0"}},
      {&TForm_xs_xsd::R_4, {"R_4", "<0"}}};
  for (const auto& [member, nameText] : quantities) this->*member = Radio(this, nameText.first, nameText.second);
  // Radio buttons with the same parent exclude one another in Qt. Left that way, choosing a
  // quantity filter would uncheck the search kind (R_pjbm and its fellows), so these four are
  // taken out and Wire keeps them exclusive by hand.
  for (QRadioButton* r : {R_1, R_2, R_3, R_4}) r->setAutoExclusive(false);
  search->AddGroup({quantity, R_1, R_2, R_3, R_4});
  R_1->setChecked(true);
  search->AddGroup({But_search});
  // The price levels: name, caption, tip.
  const struct {
    QPushButton* TForm_xs_xsd::*member;
    const char *name, *text, *tip;
  } levels[] = {{&TForm_xs_xsd::XSJ, "XSJ", "*", "默认售价(Ctr+G)"},
                {&TForm_xs_xsd::XSJ_A, "XSJ_A", "A", "A类售价(Ctr+A)"},
                {&TForm_xs_xsd::XSJ_B, "XSJ_B", "B", "B类售价(Ctr+B)"},
                {&TForm_xs_xsd::XSJ_C, "XSJ_C", "C", "C类售价(Ctr+C)"},
                {&TForm_xs_xsd::XSJ_D, "XSJ_D", "D", "D类售价(Ctr+D)"}};
  // Creates the five price level buttons. Their look is left to SetLevel, which colours the chosen
  // one red.
  for (const auto& l : levels) {
    this->*l.member = vcl::NewButton(this, l.name, l.text);
    (this->*l.member)->setToolTip(QString::fromUtf8(l.tip));
  }
  for (QPushButton* b : {XSJ, XSJ_A, XSJ_B, XSJ_C, XSJ_D}) b->setFixedWidth(26);
  search->AddGroup({XSJ, XSJ_A, XSJ_B, XSJ_C, XSJ_D});
  root->addLayout(search);
  // The footers below address columns by position: 3 is pjbm and 10 is rksl. A column added or
  // moved ahead of them means adjusting those indexes as well.
  QVector<vcl::GridColumn> kc = {
      vcl::Ticked(Col("z_qh", "缺", 24)), vcl::Ticked(Col("z_jy", "积", 24)), vcl::Ticked(Col("isbmpN", "图", 24)),
      Col("pjbm", "配件编码"),    Col("pjmc", "配件名称", 120), Col("cx", "车型"),
      Col("cd", "产地"),          Col("ck", "仓库"),            Col("hw", "货位"),
      Col("dw", "单位", 40),      Col("rksl", "数量", 60),      Col("jhdj", "进货单价", 70, "0.00"),
      Col("lsdj", "销售单价", 70, "0.00"), Col("pfdj", "批发单价", 70, "0.00"), Col("dbdj", "调拨单价", 70, "0.00"),
      Col("ycdj", "原厂单价", 70, "0.00"), Col("wbdj", "外币单价", 70, "0.00"), Col("lsdj1", "销售价1", 70, "0.00"),
      Col("lsdj2", "销售价2", 70, "0.00"), Col("lsdj3", "销售价3", 70, "0.00"), Col("lsdj4", "销售价4", 70, "0.00"),
      Col("tycx", "通用车型"),    Col("ycbm", "原厂编码"),      Col("hhm", "互换码"),
      Col("pjfl", "配件分类"),    Col("bz", "备注"),            Col("kcsx", "库存上限"),
      Col("kcxx", "库存下限")};
  kc[3].footerKind = vcl::FooterKind::Count;
  kc[10].footerKind = vcl::FooterKind::Sum;
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc, kc);
  GridEh_kc->SetFooterVisible(true);
  GridEh_kc->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The purchase price starts hidden; ToggleCost shows it after its checks. CostShown has to agree
  // with this state, which is why FormShow sets it to "0".
  ShowColumn(GridEh_kc, "jhdj", false);
  root->addWidget(GridEh_kc, 2);
  auto* info = new QHBoxLayout;
  scxsdj = vcl::NewEdit(this, "scxsdj");
  cbjs = vcl::NewEdit(this, "cbjs");
  scxsdj->setReadOnly(true);
  cbjs->setReadOnly(true);
  info->addWidget(new QLabel("上次售价：", this));
  info->addWidget(scxsdj);
  info->addWidget(new QLabel("进：", this));
  info->addWidget(cbjs);
  P_tycx = vcl::Named(new QWidget(this), "P_tycx");
  auto* tl = new QHBoxLayout(P_tycx);
  tl->setContentsMargins(0, 0, 0, 0);
  L_tycx = static_cast<QLabel*>(vcl::Named(new QLabel(P_tycx), "L_tycx"));
  tl->addWidget(L_tycx);
  info->addWidget(P_tycx, 1);
  root->addLayout(info);
}

// ② Head: customer, settlement, delivery and the dates.
void TForm_xs_xsd::BuildHead(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_xs_xsd>;
  using F = TForm_xs_xsd;
  // The head sits in a panel of its own so that ApplyMoveLayout can hide all of it at once for an
  // internal move.
  P_kh = vcl::Named(new QWidget(this), "P_kh");
  auto* head = new QGridLayout(P_kh);
  vcl::LabelledGrid headRows(head, P_kh, 6);
  vcl::PlaceBoxes<F>(this, headRows, {B{"②客户:", "khmc", &F::khmc}, B{"电话:", "lxdh", &F::lxdh}});
  vcl::KeepRoomFor(lxdh, 13);  // an 11-digit mobile number
  vcl::PlaceBoxes<F>(this, headRows,
                     {B{"③结算方式:", "jsfs", {}, &F::jsfs, false}, B{"票据:", "fpzl", {}, &F::fpzl},
                      B{"业务:", "yyy", {}, &F::yyy}, B{"发货:", "fhfs", {}, &F::fhfs}, B{"打包:", "dbfs", {}, &F::dbfs},
                      B{"物流:", "wl_gsmc", {}, &F::wl_gsmc}, B{"单号:", "wl_code", &F::wl_code}});
  zkrq.box = static_cast<QCheckBox*>(vcl::Named(new QCheckBox("还款日期:", P_kh), "zkrq_check"));
  zkrq.date = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(QDate::currentDate(), P_kh), "zkrq"));
  hfrq.box = static_cast<QCheckBox*>(vcl::Named(new QCheckBox("回访:", P_kh), "hfrq_check"));
  hfrq.date = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(QDate::currentDate(), P_kh), "hfrq"));
  // The tick box takes the place of the row's label, next to the date it switches on. Both dates
  // are shown in the same format that CheckedDate::Text saves.
  for (const CheckedDate* d : {&zkrq, &hfrq}) {
    d->date->setDisplayFormat("yyyy-MM-dd");
    headRows.Add(d->box, d->date);
  }
  vcl::PlaceBoxes<F>(this, headRows, {B{"备注:", "bz", &F::bz}});
  // Not shown, yet in use: it holds the clerk's name, set by ResetHeadDefaults or LoadOldBill, and
  // Head() saves it with the bill.
  zdr = vcl::NewCombo(this, "zdr");
  zdr->hide();
  khmc_cx = vcl::NewButton(this, "khmc_cx", "…");
  khmc_cx->setToolTip("查找客户(↑)");
  khmc_new = vcl::NewButton(this, "khmc_new", "[F12]");
  head->addWidget(khmc_cx, 2, 0);
  head->addWidget(khmc_new, 2, 1);
  root->addWidget(P_kh);
  GridEh_khmc = vcl::NewDataGrid(this, "GridEh_khmc", &Query_khmc,
                                 {Col("khmc", "客户名称", 220), Col("lxdh", "联系电话", 140)});
  GridEh_khmc->hide();  // a drop-down over the lines (see khmcChange), in no layout
}

// The lines and, beside them, the amounts.
void TForm_xs_xsd::BuildLines(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_xs_xsd>;
  using F = TForm_xs_xsd;
  auto* middle = new QHBoxLayout;
  QVector<vcl::GridColumn> xs = {
      vcl::Ticked(Col("edit_bs", "改", 24)), vcl::Ticked(Col("sfhsp", "虚", 24)), Col("pjbm", "配件编码"),
      Col("pjmc", "配件名称", 120), Col("cx", "车型"),            Col("cd", "产地"),
      Col("dw", "单位", 40),      Col("xssl", "数量", 60),       Col("xsdj", "销售单价", 70, "0.00"),
      Col("xsje", "销售金额", 80, "0.00"), Col("kddj", "开单单价", 70, "0.00"), Col("kdje", "开单金额", 80, "0.00"),
      Col("hw", "货位"),          Col("ck", "仓库"),             Col("pjbm_dy", "打印配件编码"),
      Col("pjmc_dy", "打印配件名称"), Col("cx_dy", "打印车型"),  Col("cd_dy", "打印产地"),
      Col("car_sglr", "手工", 30), Col("pjfl", "配件分类"),       Col("tycx", "通用车型"),
      Col("ycbm", "原厂编码"),    Col("hhm", "互换码")};
  // Positions in the list above: 2 is pjbm (a count), 7 is xssl, 9 is xsje and 11 is kdje (sums).
  // The unit prices at 8 and 10 have no footer, since a sum of prices says nothing.
  xs[2].footerKind = vcl::FooterKind::Count;
  xs[7].footerKind = vcl::FooterKind::Sum;
  xs[9].footerKind = vcl::FooterKind::Sum;
  xs[11].footerKind = vcl::FooterKind::Sum;
  GridEh_xs = vcl::NewDataGrid(this, "GridEh_xs", &Query_xs, xs);
  GridEh_xs->SetFooterVisible(true);
  // Called with a row number, which is checked against the record count before the fields are
  // read. A line whose hw is "*J*" or whose car_sglr is "√" is drawn in blue.
  GridEh_xs->SetRowStyle([this](int row) {
    vcl::RowStyle s;
    if (row >= 0 && row < Query_xs.RecordCount() &&
        (Query_xs.Value(row, Query_xs.FieldIndex("hw")).toString() == "*J*" ||
         Query_xs.Value(row, Query_xs.FieldIndex("car_sglr")).toString() == "√"))
      s.foreground = Qt::blue;
    return s;
  });
  middle->addWidget(GridEh_xs, 1);
  P_je = vcl::Named(new QWidget(this), "P_je");
  auto* totals = new QGridLayout(P_je);
  vcl::LabelledGrid totalRows(totals, P_je);
  vcl::PlaceBoxes<F>(this, totalRows, {B{"单据编号:", "car_code", &F::car_code}});
  xsrq = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(QDate::currentDate(), this), "xsrq"));
  xsrq->setDisplayFormat("yyyy-MM-dd");
  totalRows.Add("开单日期:", xsrq);
  vcl::PlaceBoxes<F>(
      this, totalRows,
      {B{"配件金额:", "C_xsje", &F::C_xsje}, B{"折扣(9折:0.9):", "C_yhl", &F::C_yhl}, B{"优惠:", "C_yh", &F::C_yh},
       B{"大单优惠:", "C_yh_kd", &F::C_yh_kd}, B{"税率%:", "C_sl", &F::C_sl}, B{"税金金额:", "C_bhse", &F::C_bhse},
       B{"运输费用:", "C_ysf", &F::C_ysf}, B{"应收金额:", "C_yfje", &F::C_yfje}, B{"己收金额:", "C_ysje", &F::C_ysje},
       B{"尚欠金额:", "C_sq", &F::C_sq}, B{"[End]本次收款:", "C_sfje", &F::C_sfje}});
  L_kdje = static_cast<QLabel*>(vcl::Named(new QLabel("￥0", this), "L_kdje"));
  totalRows.Add("开单:", L_kdje);
  // These are results or keys and are written by code alone. The boxes of the next line are the
  // ones the user types in, and their handlers in WireAmounts recompute the others.
  for (QLineEdit* e : {car_code, C_xsje, C_sl, C_bhse, C_yfje, C_ysje, C_sq}) e->setReadOnly(true);
  for (QLineEdit* e : {C_yhl, C_yh, C_yh_kd, C_ysf, C_sfje}) TakeOnlyNumbers(e);
  middle->addWidget(P_je);
  root->addLayout(middle, 3);
}

// The button bar and its drop-down menus.
void TForm_xs_xsd::BuildButtons(QVBoxLayout* root) {
  auto* bar = new vcl::WrappingRow(true);  // on as many lines as the screen needs
  // GN_xjdj and GN_bc are real buttons although the menu lists them too. The menu entries and the
  // shortcuts Ctrl+N and Ctrl+S click them, so a disabled button blocks all ways to the action.
  const struct {
    QPushButton* TForm_xs_xsd::*member;
    const char *name, *text;
  } buttons[] = {{&TForm_xs_xsd::SB_ck, "SB_ck", "④结算[F1]"},
                 {&TForm_xs_xsd::SB_xg, "SB_xg", "修改[F2]"},
                 {&TForm_xs_xsd::SB_sc, "SB_sc", "删除[F3]"},
                 {&TForm_xs_xsd::SB_zf, "SB_zf", "作废[F4]"},
                 {&TForm_xs_xsd::SB_jd, "SB_jd", "旧单[F5]"},
                 {&TForm_xs_xsd::SB_jj, "SB_jj", "急件[F8]"},
                 {&TForm_xs_xsd::SB_sglr, "SB_sglr", "手工录入[F9]"},
                 {&TForm_xs_xsd::Btn_djzr, "Btn_djzr", "单据转入"},
                 {&TForm_xs_xsd::SB_xsls, "SB_xsls", "销售历史"},
                 {&TForm_xs_xsd::SB_rkls, "SB_rkls", "入库历史[F7]"},
                 {&TForm_xs_xsd::Btn_gnan, "Btn_gnan", "更多功能"},
                 {&TForm_xs_xsd::SB_zc, "SB_zc", "退出暂存"},
                 {&TForm_xs_xsd::GN_xjdj, "GN_xjdj", "1.新建单据        Ctrl+N"},
                 {&TForm_xs_xsd::GN_bc, "GN_bc", "2.保存(未出库)    Ctrl+S"}};
  for (const auto& b : buttons) this->*b.member = vcl::NewButton(this, b.name, b.text);
  for (QWidget* w : std::initializer_list<QWidget*>{SB_ck, SB_xg, SB_sc, SB_zf, SB_jd, SB_xsls, SB_rkls, SB_jj, SB_sglr,
                                                    Btn_djzr, Btn_gnan, GN_xjdj, GN_bc, SB_zc})
    bar->AddGroup({w});
  // The drop-down menus of the bar; their items act through the same slots as the keys.
  PM_xs = new QMenu(this);
  PM_xs->setObjectName("PM_xs");
  const std::pair<const char*, const char*> history[] = {{"1.按配件查询    Alt+1", "CK_PJ"},
                                                         {"2.按客户查询  Alt+2", "CK_KH"},
                                                         {"3.按(配件+客户)查询  Alt+3", "CK_PJ_KH"}};
  // The tag is copied into a QString for the lambda, which runs long after this loop.
  // OpenSalesHistory uses it to tell whether a current stock row is needed.
  for (const auto& [text, tag] : history)
    PM_xs->addAction(QString::fromUtf8(text), this, [this, t = QString(tag)] { OpenSalesHistory(t); });
  SB_xsls->setMenu(PM_xs);
  PM_zr = new QMenu(this);
  PM_zr->setObjectName("PM_zr");
  PM_zr->addAction("1.报价单转入", this, [this] { ImportBill("报价单"); });
  PM_zr->addAction("2.订货单转入", this, [this] { ImportBill("订货单"); });
  Btn_djzr->setMenu(PM_zr);
  // SideKey and eventFilter reach entries of this menu by position: 2 is the dictionary, 3 the
  // customers and 5 the advanced query. Keep the order of the addAction calls in step with those
  // indexes.
  PM_gn = new QMenu(this);
  PM_gn->setObjectName("PM_gn");
  PM_gn->addAction("1.新建单据        Ctrl+N", this, [this] { vcl::ClickIfEnabled(GN_xjdj); });
  PM_gn->addAction("2.保存(未出库)    Ctrl+S", this, [this] { vcl::ClickIfEnabled(GN_bc); });
  QAction* dictionary = PM_gn->addAction("3.数据字典        Ctrl+J", this, [this] {
    OpenForm({.formClass = "TForm_sjwh_jbxx", .callerTag = "Form_xs_xsd", .owner = this});
  });
  QAction* customers = PM_gn->addAction("4.客户档案        Ctrl+F", this,
                                        [this] { OpenForm({.formClass = "TForm_khgl_khda", .owner = this}); });
  PM_gn->addAction("5.导出Excel       Ctrl+X", this, &TForm_xs_xsd::ExportLines);
  QAction* advanced = PM_gn->addAction("6.高级查询        Ins", this,
                                       [this] { OpenForm({.formClass = "TForm_xs_xsd_gjcx", .owner = this}); });
  QAction* upper = PM_gn->addAction("7.显示设置(上框)", this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_xs_xsd$GridEh_kc", .owner = this});
  });
  QAction* lower = PM_gn->addAction("8.显示设置(下框)", this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_xs_xsd$GridEh_xs", .owner = this});
  });
  PM_gn->addAction("9.查看图片        F11", this, &TForm_xs_xsd::OpenPicture);
  Btn_gnan->setMenu(PM_gn);
  for (QMenu* menu : {PM_xs, PM_zr, PM_gn}) vcl::PickMenuEntriesByTypedCharacter(menu);
  // Their menu entries' rights govern them here too, as on the receiving bill.
  dictionary->setEnabled(HasForm("TForm_sjwh_jbxx") && UserHolds("qx3"));
  customers->setEnabled(HasForm("TForm_khgl_khda") && UserHolds("qx251"));
  advanced->setEnabled(HasForm("TForm_xs_xsd_gjcx"));  // the advanced query is not built yet
  // Both column settings entries depend on the same form and the same right, so they are switched
  // together. The caller tag of each names the grid it sets up.
  const bool settings = HasForm("TFrm_ColSelect") && UserHolds("qx274");
  upper->setEnabled(settings);
  lower->setEnabled(settings);
  root->addLayout(bar);
}

// Ties keys to buttons, so a key does what a click on its button does. Keys without a button of
// their own are handled in SideKey, and F7 is added in Wire. The main Enter key and the keypad's
// have different codes in Qt, hence two entries for the combined search.
void TForm_xs_xsd::BindKeys() {
  SetMainAction(SB_ck);
  const std::pair<QKeySequence, QPushButton*> keys[] = {
      {Qt::Key_F2, SB_xg},   {Qt::Key_F3, SB_sc},   {Qt::Key_F4, SB_zf},   {Qt::Key_F5, SB_jd},
      {Qt::Key_F8, SB_jj},   {Qt::Key_F9, SB_sglr}, {Qt::Key_F12, khmc_new}, {QKeySequence("Ctrl+N"), GN_xjdj},
      {QKeySequence("Ctrl+S"), GN_bc}, {QKeySequence("Ctrl+G"), XSJ}, {QKeySequence("Ctrl+A"), XSJ_A},
      {QKeySequence("Ctrl+B"), XSJ_B}, {QKeySequence("Ctrl+C"), XSJ_C}, {QKeySequence("Ctrl+D"), XSJ_D},
      {QKeySequence("Ctrl+Return"), But_search}, {QKeySequence("Ctrl+Enter"), But_search}};
  for (const auto& [k, b] : keys) AddShortcut(k, b);
}

void TForm_xs_xsd::Wire() {
  connect(SB_ck, &QPushButton::clicked, this, &TForm_xs_xsd::SB_ckClick);
  connect(SB_xg, &QPushButton::clicked, this, &TForm_xs_xsd::EditLine);
  connect(SB_sc, &QPushButton::clicked, this, &TForm_xs_xsd::DeleteLine);
  connect(SB_zf, &QPushButton::clicked, this, &TForm_xs_xsd::SB_zfClick);
  connect(SB_jd, &QPushButton::clicked, this, &TForm_xs_xsd::SB_jdClick);
  connect(SB_zc, &QPushButton::clicked, this, &QDialog::close);
  connect(GN_xjdj, &QPushButton::clicked, this, &TForm_xs_xsd::NewBillAsked);
  connect(GN_bc, &QPushButton::clicked, this, &TForm_xs_xsd::HoldAll);
  // The bill number is read at the moment of the click, not when the signal is connected, because
  // car_newcode and LoadOldBill change it while the window stays open.
  connect(SB_jj, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_xs_xsd_jj", .billPrefix = BillPrefix, .billCode = car_code->text(),
                             .owner = this}); });
  connect(SB_rkls, &QPushButton::clicked, this, &TForm_xs_xsd::OpenReceivingHistory);
  AddShortcut(Qt::Key_F7, SB_rkls);
  DisableUntilBuilt(SB_rkls, "TForm_rk_rkd_lscx");
  DisableUntilBuilt(SB_xsls, "TForm_xs_xsd_lscx");
  connect(SB_sglr, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_xs_xsd_sglr", .billPrefix = BillPrefix, .billCode = car_code->text(),
                             .callerTag = "CK_SGLR", .owner = this}); });
  connect(khmc_new, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_khgl_khda_add", .callerTag = "CK", .owner = this}); });
  // Buttons whose forms are not built yet stay disabled, as their menu entries do.
  DisableUntilBuilt(SB_jd, "TForm_xs_xsd_xgjd");
  DisableUntilBuilt(SB_jj, "TForm_xs_xsd_jj");
  DisableUntilBuilt(SB_sglr, "TForm_xs_xsd_sglr");
  DisableUntilBuilt(Btn_djzr, "TForm_xs_xsd_xgjd_bjzr");
  DisableUntilBuilt(khmc_new, "TForm_khgl_khda_add");
  connect(khmc_cx, &QPushButton::clicked, this, &TForm_xs_xsd::OpenCustomerPicker);
  connect(But_search, &QPushButton::clicked, this, &TForm_xs_xsd::CombinedSearch);
  // Without auto exclusion a click on a checked radio would uncheck it. Checking the clicked one
  // and unchecking the rest therefore also restores a radio clicked twice. The new filter is
  // applied at once if searching is allowed.
  for (QRadioButton* r : {R_1, R_2, R_3, R_4})
    connect(r, &QRadioButton::clicked, this, [this, r] {
      for (QRadioButton* o : {R_1, R_2, R_3, R_4}) o->setChecked(o == r);
      if (But_search->isEnabled()) CombinedSearch();
    });
  connect(XSJ, &QPushButton::clicked, this, &TForm_xs_xsd::XSJClick);
  connect(XSJ_A, &QPushButton::clicked, this, &TForm_xs_xsd::XSJ_AClick);
  connect(XSJ_B, &QPushButton::clicked, this, &TForm_xs_xsd::XSJ_BClick);
  connect(XSJ_C, &QPushButton::clicked, this, &TForm_xs_xsd::XSJ_CClick);
  connect(XSJ_D, &QPushButton::clicked, this, &TForm_xs_xsd::XSJ_DClick);
  // Setting the state to "NO" before the search keeps the row changes caused by reloading the grid
  // from running StockInfo for each keystroke. A click in the grid, or Down from a search box,
  // sets it to "OK" again.
  auto typed = [this](SearchBy by) {
    if (filling_) return;
    StockInfoState = "NO";
    Search(by);
  };
  connect(pjbm, &QLineEdit::textChanged, this, [typed] { typed(SearchBy::Code); });
  connect(pjmc, &QLineEdit::textChanged, this, [typed] { typed(SearchBy::Name); });
  connect(tycx, &QLineEdit::textChanged, this, [typed] { typed(SearchBy::Universal); });
  connect(cx, &QComboBox::currentTextChanged, this, [typed] { typed(SearchBy::Model); });
  connect(ck, &QComboBox::currentTextChanged, this, [typed] { typed(SearchBy::Warehouse); });
  // The search kinds: a click stores the choice and goes to its input; the arrow keys move
  // the choice along the group (SearchKindKey). Tab stops at the chosen one only.
  for (const SearchKind& k : SearchKinds()) {
    // Uses clicked and not toggled: FocusDefaultInput and SearchKindKey check these radios from
    // code, and that must not store the choice again or pull the focus into the input.
    connect(k.radio, &QRadioButton::clicked, this, [this, k] {
      StoreSearchKind(k.value);
      FocusDefaultInput(false);
    });
    connect(k.radio, &QRadioButton::toggled, this, &TForm_xs_xsd::KeepSearchKindTabStop);
  }
  KeepSearchKindTabStop();
  connect(GridEh_kc, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd::AddFromStock);
  connect(GridEh_kc, &QAbstractItemView::clicked, this, [this] {
    StockInfoState = "OK";
    StockInfo();
  });
  // Moving through the stock grid refreshes the part's details once the state is "OK", that is,
  // after the user has entered the grid by a click or with Down.
  connect(GridEh_kc->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (StockInfoState == "OK") StockInfo();
  });
  // RightOf has nothing for an internal move, so a move is checked against the sale's edit right,
  // qx461.
  connect(GridEh_xs, &QAbstractItemView::doubleClicked, this, [this] {
    if (UserHolds(Type() == BillType::Move ? QString("qx461") : RightOf(kRights[8], Type()))) EditLine();
  });
  connect(khmc, &QLineEdit::textChanged, this, &TForm_xs_xsd::khmcChange);
  connect(GridEh_khmc, &QAbstractItemView::doubleClicked, this, &TForm_xs_xsd::TakeCustomer);
}

// The head's lists and the amounts: each box recalculates the others it drives.
void TForm_xs_xsd::WireAmounts() {
  // The flag has to be read before the recalculation, which takes it as an argument. In the other
  // order the amounts would still follow the previous settlement method.
  connect(jsfs, &QComboBox::currentTextChanged, this, [this] {
    if (filling_) return;
    ReadSettleFlag();
    car_je_change();
  });
  // The tax rate comes from the invoice type's dictionary entry, or "0" without one. The amounts
  // are then refreshed from the lines in full, not merely recalculated.
  connect(fpzl, &QComboBox::currentTextChanged, this, [this] {
    if (filling_) return;
    C_sl->setText(ui::DictionaryValue("发票种类", fpzl->currentText(), "0"));
    car_fresh();
  });
  // Turns the rate into two discounts, one on the sale total and one on the billed total. With
  // C_xsje 200, BilledTotal 300 and a rate of 0.9 they become 20 and 30; an empty rate gives 0 for
  // both. The guard keeps the handler of C_yh from recalculating between the two writes.
  auto rate = [this] {
    if (filling_) return;
    const bool empty = C_yhl->text().trimmed().isEmpty();
    filling_ = true;
    SetAmount(C_yh, empty ? Decimal() : Val(C_xsje) * (1 - Val(C_yhl)));
    SetAmount(C_yh_kd, empty ? Decimal() : (1 - Val(C_yhl)) * Val(BilledTotal));
    filling_ = false;
    car_je_change();
  };
  connect(C_yhl, &QLineEdit::textChanged, this, rate);
  // A typed discount is copied to the billed side as well, where it can be changed afterwards on
  // its own. That is why C_yh drives C_yh_kd and not the other way round.
  connect(C_yh, &QLineEdit::textChanged, this, [this] {
    if (filling_) return;
    filling_ = true;
    SetAmount(C_yh_kd, MoneyOf(C_yh));
    if (C_yh->text().trimmed().isEmpty()) C_yh_kd->clear();
    filling_ = false;
    if (!C_yh->text().trimmed().isEmpty()) {
      car_je_change();
      return;
    }
    // Without a discount the payable shows without tax until the next recalculation.
    filling_ = true;
    // With goods 200, freight 10 and 50 received before, the payable becomes 210 and the amount
    // owed 160. The payment is then proposed as 160, or as 0 when the settlement flag is "0".
    SetAmount(C_yfje, Val(C_xsje) + MoneyOf(C_ysf));
    SetAmount(C_sq, Val(C_yfje) - Val(C_ysje));
    SetAmount(C_sfje, SettleFlag != "0" ? Val(C_sq) : Decimal());
    filling_ = false;
  });
  connect(C_yh_kd, &QLineEdit::textChanged, this, [this] {
    if (filling_) return;
    if (!C_yh_kd->text().trimmed().isEmpty()) {
      car_je_change();
      return;
    }
    // With the billed discount emptied, the billed payable is the freight plus the billed total:
    // 10 and 300 give 310. The sale side of the amounts is left as it stands, apart from the
    // proposed payment.
    BilledPayable = Num(MoneyOf(C_ysf) + Val(BilledTotal));
    L_kdje->setText("￥" + Val(BilledPayable).ToGroupedString(2));
    filling_ = true;
    SetAmount(C_sfje, SettleFlag != "0" ? Val(C_sq) : Decimal());
    filling_ = false;
  });
  connect(C_ysf, &QLineEdit::textChanged, this, [this] {
    if (!filling_) car_je_change();
  });
  // Money is to the fen: a payment, freight or discount typed with more decimals is taken
  // rounded, and shown so once the box is left.
  for (QLineEdit* e : {C_yh, C_yh_kd, C_ysf, C_sfje}) RoundMoneyOnLeave(e);
  // Typing a payment changes just the amount still owed. With goods 200, tax 12, freight 10,
  // discount 20, payment 150 and nothing received before, 52 remains. Recalculating everything
  // here could overwrite the payment being typed.
  connect(C_sfje, &QLineEdit::textChanged, this, [this] {
    if (filling_) return;
    filling_ = true;
    SetAmount(C_sq, C_sfje->text().trimmed().isEmpty()
                        ? Decimal()
                        : Val(C_xsje) + Val(C_bhse) + MoneyOf(C_ysf) - MoneyOf(C_yh) - Payment() - Val(C_ysje));
    filling_ = false;
  });
}

// The application outlives this window, so the filter is taken off before the members it uses are
// destroyed.
TForm_xs_xsd::~TForm_xs_xsd() { qApp->removeEventFilter(this); }

// Brings a newly built window to its starting state; it must run before the window is used. The
// order matters: lists first, then head defaults, rights and price level, and last the layout of
// an internal move, which overrides parts of what was set before.
void TForm_xs_xsd::FormShow() {
  const ParamValues& p = Params();
  if (p.cs_xsd_winmax == "1") setWindowState(Qt::WindowMaximized);
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd$GridEh_kc");
  GridEh_xs->RestoreLayout(vcl::GridLayoutFile(), "TForm_xs_xsd$GridEh_xs");
  SB_ck->setText(SavesOnly(Type()) ? "④保存[F1]" : "④结算[F1]");
  P_tycx->setVisible(p.cs_xsd_tycx != "1");
  // Mutes the handlers while the lists are filled, so that no search or recalculation runs on
  // half-filled boxes. ResetHeadDefaults, further down, ends this.
  filling_ = true;
  FillDictComboByName(cx, "车型", "0");
  cx->setCurrentIndex(-1);
  FillDictComboByName(ck, "仓库", "0");
  ck->setCurrentIndex(-1);
  // With this setting the search is tied to one warehouse: the box is filled and locked.
  // ClearSearch puts the same name back, and F10 leaves a locked box alone.
  if (p.cs_qt_cxck == "1") {
    ck->setEditText(p.cs_qt_ckmc);
    ck->setEnabled(false);
  }
  FillDictComboById(jsfs, "结算方式", "1");
  FillDictComboById(fpzl, "发票种类", "1");
  for (auto [box, category] : {std::pair<QComboBox*, const char*>{fhfs, "发货方式"}, {dbfs, "打包方式"},
                               {wl_gsmc, "物流公司"}, {yyy, "业务员"}}) {
    FillDictComboByName(box, QString::fromUtf8(category), "0");
    // Filling a list may leave an entry chosen. Index -1 and an empty text make these boxes start
    // blank, so that nothing the user did not pick is saved.
    box->setCurrentIndex(-1);
    box->setEditText({});
  }
  ResetHeadDefaults();
  ApplyRights();
  CostShown = "0";
  SetLevel("XSJ");
  LastSalePrice.clear();
  LastBilledPrice.clear();
  LastSaleDate.clear();
  LastSaleQty.clear();
  BilledTotal = ReceivedBefore = "0";
  FocusDefaultInput(true);
  ApplyMoveLayout();
}

// The head a fresh bill starts with: today's dates, no due or visit date, full price and
// the current user as clerk; then the boxes are live again.
void TForm_xs_xsd::ResetHeadDefaults() {
  zdr->setEditText(Login().CurUserName);
  for (const CheckedDate* d : {&zkrq, &hfrq}) {
    d->date->setDate(QDate::currentDate());
    d->box->setChecked(false);
  }
  // Expects filling_ to be set by the caller and clears it below. The rate "1" means no discount,
  // since 1 - 1 leaves 0 to take off.
  xsrq->setDate(QDate::currentDate());
  C_yhl->setText("1");
  filling_ = false;
  // The handler of jsfs was muted while its list was filled, so the flag for the method now shown
  // has to be fetched here.
  ReadSettleFlag();
}

// Sets each button by the right for the current bill type. For an internal move every right is
// empty, so the loop changes nothing and ApplyMoveLayout does the disabling.
void TForm_xs_xsd::ApplyRights() {
  for (const RightRow& r : kRights) {
    const QString right = RightOf(r, Type());
    if (right.isEmpty()) continue;
    SetSpeedButtonRight(findChild<QPushButton*>(r.control), nullptr, right);
  }
  const bool search = But_search->isEnabled();
  // A quantity radio starts a combined search when clicked, so the four follow the right of the
  // search button.
  for (QRadioButton* r : {R_1, R_2, R_3, R_4}) r->setEnabled(search);
  C_sfje->setReadOnly(false);
}

void TForm_xs_xsd::ApplyMoveLayout() {
  // Does nothing for other bill types, so FormShow and car_newcode can call it without asking.
  // They call it last, because both set head boxes that are replaced here.
  if (Type() != BillType::Move) return;
  P_kh->hide();
  P_je->hide();
  GridEh_khmc->hide();
  for (QPushButton* b : {XSJ, XSJ_A, XSJ_B, XSJ_C, XSJ_D}) b->hide();
  for (QPushButton* b : {SB_jj, SB_sglr, Btn_djzr, khmc_new}) b->setEnabled(false);
  for (const char* f : {"xsdj", "xsje", "kddj", "kdje"}) ShowColumn(GridEh_xs, f, false);
  filling_ = true;
  // The head is hidden, but SB_ckClick still requires a customer name. This fixed text satisfies
  // that check and is saved as the move's customer.
  khmc->setText("内部调仓");
  // Qt ignores setEditText on a list that is not editable, so the box is made editable before it
  // is emptied. SB_ckClick does not ask a move for a settlement method.
  jsfs->setEditable(true);
  jsfs->setEditText({});
  fpzl->clear();
  filling_ = false;
  SB_ck->setText("④保存[F1]");
}

// The order is the one in which the arrow keys go round, and the second entry is the default in
// FocusDefaultInput. The texts are the values stored in jdmr_bmmc, so changing one would orphan
// choices already stored.
std::array<TForm_xs_xsd::SearchKind, 4> TForm_xs_xsd::SearchKinds() const {
  return {{{R_pjbm, pjbm, "PJBM"}, {R_pjmc, pjmc, "PJMC"}, {R_cx, cx, "CX"}, {R_tycx, tycx, "TYCX"}}};
}

void TForm_xs_xsd::StoreSearchKind(const QString& value) {
  Data().Conn.Exec("update ParameterPrice set jdmr_bmmc = :v where id = (select max(id) from ParameterPrice)",
                   {{"v", value}});
  // The settings in memory are updated along with the table, because FocusDefaultInput reads them
  // from there and would otherwise keep going to the previous kind.
  MutableParams().cs_jdmr_bmmc = value;
}

// One Tab stop for the group, at its checked button (the first while none is checked), as
// the check moves by click, arrow key or the stored default.
void TForm_xs_xsd::KeepSearchKindTabStop() {
  const auto kinds = SearchKinds();
  const bool anyChecked =
      std::any_of(kinds.begin(), kinds.end(), [](const SearchKind& k) { return k.radio->isChecked(); });
  for (const SearchKind& k : kinds) {
    const bool stop = anyChecked ? k.radio->isChecked() : k.radio == kinds.front().radio;
    // The other radios keep ClickFocus, so the mouse can still reach them while Tab passes them
    // by.
    k.radio->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

// Right and Down choose the next search kind, Left and Up the one before (round the group);
// the focus stays in the group, so that Tab then goes on from the kind chosen.
bool TForm_xs_xsd::SearchKindKey(QWidget* w, QKeyEvent* k) {
  // The keypad modifier is not in this mask, so arrow keys reported with it still count. With
  // Ctrl, Alt, Shift or Meta the key is left to others.
  if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) return false;
  const int key = k->key();
  const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 0;
  const auto kinds = SearchKinds();
  const auto at = std::find_if(kinds.begin(), kinds.end(), [w](const SearchKind& s) { return s.radio == w; });
  if (!step || at == kinds.end()) return false;
  const int n = int(kinds.size());
  // Tries each of the other kinds once, skipping hidden and disabled ones. C++ keeps the sign in a
  // remainder, hence the extra + n: from index 0 one step back is -1 % 4 = -1, then 3, the last
  // kind.
  for (int i = int(at - kinds.begin()), tried = 1; tried < n; ++tried) {
    const SearchKind& next = kinds[size_t(((i + step * tried) % n + n) % n)];
    if (!next.radio->isVisible() || !next.radio->isEnabled()) continue;
    next.radio->setChecked(true);
    // setChecked does not emit clicked, so the choice has to be stored here. The click handler
    // would not do anyway: it moves the focus to the input, while the arrows keep it in the group.
    StoreSearchKind(next.value);
    next.radio->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    break;
  }
  // The arrow is used up even when no other kind can be chosen, so Qt's own arrow handling for
  // radio buttons does not act on it as well.
  return true;
}

// Checks the stored search kind and goes to its input, selecting the text of a line box so that
// typing replaces it. With thenCustomer the focus moves on to the customer unless cs_jdmr is
// "XSSK"; a move is excepted because its customer box is hidden.
void TForm_xs_xsd::FocusDefaultInput(bool thenCustomer) {
  const auto kinds = SearchKinds();
  const auto stored =
      std::find_if(kinds.begin(), kinds.end(), [](const SearchKind& k) { return Params().cs_jdmr_bmmc == k.value; });
  const SearchKind& kind = stored != kinds.end() ? *stored : kinds[1];  // anything else: 名称
  kind.radio->setChecked(true);
  kind.input->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(kind.input)) e->selectAll();
  if (thenCustomer && Params().cs_jdmr != "XSSK" && Type() != BillType::Move) khmc->setFocus();
}

// The level counts when a part is next taken from stock: AddFromStock passes it to ProposePrices.
// Lines already on the bill keep their prices.
void TForm_xs_xsd::SetLevel(const QString& level) {
  PriceLevel = level;
  const std::pair<QPushButton*, const char*> buttons[] = {
      {XSJ, "XSJ"}, {XSJ_A, "XSJ_A"}, {XSJ_B, "XSJ_B"}, {XSJ_C, "XSJ_C"}, {XSJ_D, "XSJ_D"}};
  for (const auto& [b, name] : buttons) b->setStyleSheet(level == name ? "color: red" : "color: black");
}
void TForm_xs_xsd::XSJClick() { SetLevel("XSJ"); }
void TForm_xs_xsd::XSJ_AClick() { SetLevel("XSJ_A"); }
void TForm_xs_xsd::XSJ_BClick() { SetLevel("XSJ_B"); }
void TForm_xs_xsd::XSJ_CClick() { SetLevel("XSJ_C"); }
void TForm_xs_xsd::XSJ_DClick() { SetLevel("XSJ_D"); }

// A method that has no dictionary entry gets the flag "1". LoadOldBill and TakeImportedHead do not
// use this but take the flag that came with the bill.
void TForm_xs_xsd::ReadSettleFlag() { SettleFlag = ui::DictionaryValue("结算方式", jsfs->currentText(), "1"); }

// ---------------------------------------------------------------- amounts

Decimal TForm_xs_xsd::Payment() const {
  // The payable is computed exactly and may carry sub-fen amounts: paying what is still due
  // as shown pays it exactly, leaving nothing owed.
  return PaymentOf(C_sfje, Val(C_yfje) - Val(C_ysje));
}

// Collects the state for a calculation. Amounts the user types are taken to the fen through
// MoneyOf, while computed ones are read exactly. Whether a rate was entered is noted separately,
// because an empty box and a 0 both read as 0 but mean different things.
Amounts TForm_xs_xsd::ReadAmounts() const {
  Amounts a;
  a.C_xsje = Val(C_xsje);
  a.C_sl = Val(C_sl);
  a.C_bhse = Val(C_bhse);
  a.C_ysf = MoneyOf(C_ysf);
  a.C_yfje = Val(C_yfje);
  a.hasDiscountRate = !C_yhl->text().trimmed().isEmpty();
  a.C_yhl = Val(C_yhl);
  a.C_yh = MoneyOf(C_yh);
  a.C_yh_kd = MoneyOf(C_yh_kd);
  a.C_sfje = Payment();
  a.C_ysje = Val(C_ysje);
  a.C_sq = Val(C_sq);
  a.CostTotal = Val(CostTotal);
  a.BilledTotal = Val(BilledTotal);
  a.BilledTax = Val(BilledTax);
  a.BilledTaxSum = Val(BilledTaxSum);
  a.BilledPayable = Val(BilledPayable);
  return a;
}

// Writes results back under the guard; otherwise each box would start a new calculation with half
// the boxes still old. C_sl, C_ysf and C_yhl are not written, as they are inputs. The billed
// amounts other than the discount have no box and are kept as exact text.
void TForm_xs_xsd::SetAmounts(const Amounts& a) {
  filling_ = true;
  SetAmount(C_xsje, a.C_xsje);
  SetAmount(C_bhse, a.C_bhse);
  SetAmount(C_yh, a.C_yh);
  SetAmount(C_yh_kd, a.C_yh_kd);
  SetAmount(C_yfje, a.C_yfje);
  SetAmount(C_ysje, a.C_ysje);
  SetAmount(C_sq, a.C_sq);
  SetAmount(C_sfje, a.C_sfje);
  filling_ = false;
  CostTotal = Num(a.CostTotal);
  BilledTotal = Num(a.BilledTotal);
  BilledTax = Num(a.BilledTax);
  BilledTaxSum = Num(a.BilledTaxSum);
  BilledPayable = Num(a.BilledPayable);
  L_kdje->setText("￥" + a.BilledPayable.ToGroupedString(2));
}

// The way back in step after any change to the lines: reads them again, goes to the last one and
// recomputes the amounts from them.
void TForm_xs_xsd::car_fresh() {
  const int row = GridEh_xs->CurrentSourceRow();
  Query_xs.SetSQL(
      "select id, pjbm, pjmc, cx, cd, pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, jhdj, jhje, xssl, sxsl, xsdj, xsje, kddj, kdje, "
      "C_bhse_xs, C_se_kd, C_bhse_kd, ck, hw, pjfl, edit_bs, sfhsp, car_sglr, tycx, ycbm, hhm, car_bs, car_glid "
      "from SalesList where car_code = :code order by id asc");
  Query_xs.Bind("code", car_code->text());
  Query_xs.Open();
  // Notes which lines the user is looking at. Head() hands this on when the bill is completed, and
  // a refusal can then report that the lines have changed. It must be renewed with each reading of
  // the lines.
  linesRead_ = LinesKey(Query_xs);
  (void)row;
  if (HasLines()) GridEh_xs->SetCurrentSourceRow(Query_xs.RecordCount() - 1);
  // The boxes are read first so that typed discounts, freight and rate enter the calculation. The
  // line totals come from the database by bill number, not from the grid.
  Amounts a = ReadAmounts();
  a.Refresh(SumLines(Data().Conn, car_code->text()), OldBillMode(), SettleFlag, Val(ReceivedBefore));
  SetAmounts(a);
}

// For changes in the amount boxes alone: it works on the totals already held and does not read the
// lines again, so it is cheap enough for each keystroke.
void TForm_xs_xsd::car_je_change() {
  Amounts a = ReadAmounts();
  a.Recalculate(OldBillMode(), SettleFlag, Val(ReceivedBefore));
  SetAmounts(a);
}

// ---------------------------------------------------------------- lookup

void TForm_xs_xsd::Search(SearchBy by) {
  // Searches by the one box that was changed; the contents of the others do not count here.
  // CombinedSearch is the one that uses them all.
  const QLineEdit* box = by == SearchBy::Code ? pjbm : by == SearchBy::Name ? pjmc : by == SearchBy::Universal ? tycx : nullptr;
  const QString text = box ? box->text() : by == SearchBy::Model ? cx->currentText() : ck->currentText();
  vcl::Params p;
  const QString sql = StockSearchSql(by, text, LookupSettings::FromParams(), Data().Conn.engine(), &p);
  // No SQL means there is nothing to look for, and the grid is emptied instead. Statement and
  // parameters are kept so that car_kc_fresh can run the same search again after a change in
  // stock.
  lastSearchSql_ = sql.isEmpty() ? QString(kEmptyStock) : sql;
  lastSearchParams_ = p;
  Query_kc.SetSQL(lastSearchSql_);
  Query_kc.Bind(p);
  Query_kc.Open();
}

void TForm_xs_xsd::CombinedSearch() {
  // Also reached by Enter in the model and warehouse boxes, where no button stands in the way, so
  // the right is checked here through the button.
  if (!But_search->isEnabled()) return;
  xs::CombinedSearch c;
  c.code = pjbm->text();
  c.name = pjmc->text();
  c.model = cx->currentText();
  c.universal = tycx->text();
  c.warehouse = ck->currentText();
  // The quantity filter as a number: 0 for all, 1 for above zero, 2 for zero, 3 for below zero.
  c.quantity = R_2->isChecked() ? 1 : R_3->isChecked() ? 2 : R_4->isChecked() ? 3 : 0;
  vcl::Params p;
  lastSearchSql_ = CombinedSearchSql(c, LookupSettings::FromParams(), Data().Conn.engine(), &p);
  lastSearchParams_ = p;
  Query_kc.SetSQL(lastSearchSql_);
  Query_kc.Bind(p);
  Query_kc.Open();
  StockInfoState.clear();
  GridEh_kc->setFocus();
}

// Shows the rows of a statement supplied by the caller. It also becomes the last search, so a
// later car_kc_fresh repeats this one and not what was typed before.
void TForm_xs_xsd::ShowStockRows(const QString& sql, const vcl::Params& params) {
  lastSearchSql_ = sql;
  lastSearchParams_ = params;
  Query_kc.SetSQL(sql);
  Query_kc.Bind(params);
  Query_kc.Open();
  StockInfoState.clear();
  if (!Query_kc.IsEmpty()) GridEh_kc->SetCurrentSourceRow(0);
  GridEh_kc->setFocus();
}

void TForm_xs_xsd::car_kc_fresh() {
  if (lastSearchSql_.isEmpty()) return;
  // The position is kept by row number, not by part. If the new result is too short for it, for
  // example row 7 of now 5 rows, the position is left to the grid.
  const int row = GridEh_kc->CurrentSourceRow();
  Query_kc.SetSQL(lastSearchSql_);
  Query_kc.Bind(lastSearchParams_);
  Query_kc.Open();
  if (row >= 0 && row < Query_kc.RecordCount()) GridEh_kc->SetCurrentSourceRow(row);
  StockInfoState.clear();
}

void TForm_xs_xsd::LookupLastSale(qlonglong stockId) {
  // Emptied first, so a part without an earlier sale does not show the one before. AddFromStock
  // relies on this too: an empty scxsdj tells it that there is no last sale.
  LastSalePrice.clear();
  LastBilledPrice.clear();
  LastSaleDate.clear();
  LastSaleQty.clear();
  scxsdj->clear();
  if (khmc->text().isEmpty()) return;
  vcl::Connection& c = Data().Conn;
  vcl::Query q(c);
  // Takes the newest line, by highest id, of this stock item for exactly this customer name. Lines
  // with sfhsp set, lines with a price of 0 and bills whose number does not contain XS are left
  // out.
  q.SetSQL(vcl::Dialect(c.engine())
               .Limit("select xsdj, kddj, xsrq_mx, xssl from SalesList where car_glid = :id and khmc_mx = :k and "
                      "sfhsp = '0' and xsdj <> 0 and car_code like '%XS%' order by id desc",
                      1));
  q.Bind("id", stockId);
  q.Bind("k", khmc->text());
  q.Open();
  if (q.IsEmpty()) return;
  LastSalePrice = Decimal::FromField(q.FieldByName("xsdj")).ToString(2);
  LastBilledPrice = Decimal::FromField(q.FieldByName("kddj")).ToString(2);
  LastSaleDate = q.FieldByName("xsrq_mx").AsString();
  LastSaleQty = q.FieldByName("xssl").AsString();
  scxsdj->setText(LastSalePrice);
}

void TForm_xs_xsd::StockInfo() {
  if (!Query_kc.Active() || Query_kc.IsEmpty()) return;
  // Without a current row the grid may report a negative number; the first record is used then.
  // The same pattern guards the other places that act on a grid's row.
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  const ParamValues& p = Params();
  cbjs->setText(p.cs_cbjjs == "1" ? (Decimal::FromField(Query_kc.FieldByName("jhdj")) + p.cs_cbjs).ToString(2)
                                  : QString());
  // With "1" the last sale is looked up for each part shown here. With "0" it waits until the part
  // is taken, in AddFromStock, which saves a query per row.
  if (p.cs_xs_gzjgqy == "1") LookupLastSale(Query_kc.FieldByName("id").AsLargeInt());
  const QString ty = Query_kc.FieldByName("tycx").AsString(), note = Query_kc.FieldByName("bz").AsString();
  if (p.cs_xsd_tycx == "2") L_tycx->setText("通用车型：" + ty);
  else if (p.cs_xsd_tycx == "3") L_tycx->setText("备注：" + note);
  else L_tycx->setText("通用车型：" + ty + " / 备注：" + note);
}

void TForm_xs_xsd::ToggleCost() {
  // Hiding the cost asks nothing. Showing it asks for the password, unless cs_cbjbs is "0", and in
  // every case for the right qx2; the column stays hidden when either is missing.
  if (CostShown == "1") {
    ShowColumn(GridEh_kc, "jhdj", false);
    CostShown = "0";
    return;
  }
  if (Params().cs_cbjbs != "0") {
    QString typed;
    if (!AskPassword("密码验证", "请输入查看成本价密码：", typed)) return;
    if (!VerifyPassword(Params().cs_cbjmm, typed)) {  // the setting may hold a hash
      vcl::ShowInfo("密码不正确，请重新输入！", this);
      return;
    }
  }
  if (!UserHolds("qx2")) return;
  ShowColumn(GridEh_kc, "jhdj", true);
  CostShown = "1";
}

// ---------------------------------------------------------------- customer

void TForm_xs_xsd::khmcChange() {
  // Also runs when code sets the name, since filling_ marks those writes. The list is then hidden,
  // so choosing a customer does not open it again.
  if (filling_ || khmc->text().isEmpty()) {
    GridEh_khmc->hide();
    return;
  }
  Query_khmc.SetSQL("select khmc, lxdh, khlb from Customer where khmc_jm like :t escape '\\' or khmc like :t escape '\\' "
                    "order by id");
  // The typed text may stand anywhere in khmc or khmc_jm. LikeEscape together with the escape
  // clause makes a typed "%" or "_" match itself and not act as a wildcard.
  Query_khmc.Bind("t", "%" + LikeEscape(khmc->text()) + "%");
  Query_khmc.Open();
  if (Query_khmc.IsEmpty() || Type() == BillType::Move) GridEh_khmc->hide();
  else vcl::ShowDropDown(GridEh_khmc, khmc, 200);
}

void TForm_xs_xsd::TakeCustomer() {
  if (Query_khmc.IsEmpty()) return;
  Query_khmc.MoveTo(std::max(0, GridEh_khmc->CurrentSourceRow()));
  // Setting the name would otherwise start a new customer search and show the drop-down that is
  // about to be closed.
  filling_ = true;
  khmc->setText(Query_khmc.FieldByName("khmc").AsString());
  lxdh->setText(Query_khmc.FieldByName("lxdh").AsString());
  filling_ = false;
  const QString level = Query_khmc.FieldByName("khlb").AsString();
  // A customer without a level gets the default price, and "B" selects XSJ_B. Any other value
  // leaves the level that was already chosen.
  if (level.isEmpty()) SetLevel("XSJ");
  else if (QStringList{"A", "B", "C", "D"}.contains(level)) SetLevel("XSJ_" + level);
  GridEh_khmc->hide();
  khmc->setFocus();
  car_kc_fresh();
}

void TForm_xs_xsd::OpenCustomerPicker() {
  OpenForm({.formClass = "TForm_khda_search", .callerTag = "XS_XSD_1", .owner = this});
}

// ---------------------------------------------------------------- lines

void TForm_xs_xsd::AddFromStock() {
  if (!Query_kc.Active() || Query_kc.IsEmpty()) return;
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  auto f = [this](const char* c) { return Query_kc.FieldByName(c).AsString(); };
  auto n = [this](const char* c) { return Decimal::FromField(Query_kc.FieldByName(c)); };
  const ParamValues& p = Params();
  const BillType type = Type();
  // The two checks below apply to sales and transfers. Orders, quotes, returns and internal moves
  // may take a part whatever its warehouse or quantity.
  if (type == BillType::Sale || type == BillType::Transfer) {
    if (p.cs_qt_cxxs == "1" && f("ck") != p.cs_qt_ckmc) {
      vcl::ShowInfo("此配件不是销售默认仓库的配件，不能直接销售！", this);
      return;
    }
    // With cs_xs_cksl at "0" a part with no stock is not added. The user may be offered the
    // urgent-part form, which then receives the part's data; whatever the answer, no ordinary line
    // is made.
    if (p.cs_xs_cksl == "0" && n("rksl") <= 0) {
      // The urgent-part way is offered only once its form is built.
      if (UserHolds("qx109") && HasForm("TForm_xs_xsd_jj")) {
        if (vcl::AskYesNo("(库存数量)小于等于零，不能出库，是否走急件？", this)) {
          OpenRequest r{.formClass = "TForm_xs_xsd_jj", .billPrefix = BillPrefix, .billCode = car_code->text(),
                        .callerTag = "Form_xs_xsd", .owner = this};
          for (const char* c : {"pjbm", "pjmc", "cx", "cd", "dw", "pjfl", "tycx", "ycbm", "hhm", "ycdj", "pfdj", "dbdj",
                                "wbdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "lsdj", "jhdj"})
            r.extra[c] = f(c);
          OpenForm(r);
        }
      } else {
        vcl::ShowInfo("(库存数量)小于等于零，不能出库！", this);
      }
      return;
    }
  }
  // The first argument tells the dialog whether it edits: false here for a new line, true in
  // EditLine. The boxes are filled before FormShow, which therefore finds the part's values in
  // place.
  TForm_xs_xsd_line dlg(false, this);
  dlg.BillPrefix = BillPrefix;
  dlg.CostPrice = n("jhdj");
  dlg.StockId = Query_kc.FieldByName("id").AsLargeInt();
  // The dialog's boxes bear the names of the stock fields, so one list serves both. A name added
  // here has to exist as a QLineEdit in the dialog, or findChild returns null.
  for (const char* c : {"pjbm", "pjmc", "cx", "cd", "ck"}) dlg.findChild<QLineEdit*>(c)->setText(f(c));
  dlg.pjbm_dy->setText(f("pjbm"));
  dlg.pjmc_dy->setText(f("pjmc"));
  dlg.cx_dy->setEditText(f("cx"));
  dlg.cd_dy->setEditText(f("cd"));
  dlg.dw->setEditText(f("dw"));
  if (type != BillType::Move) dlg.DefaultWarehouse = f("ck");
  dlg.xssl->setText(Num(ProposedQuantity(type)));
  // The customer's last sale of this part.
  if (p.cs_xs_gzjgqy == "0" && !khmc->text().isEmpty()) LookupLastSale(dlg.StockId);
  // scxsdj was filled either by StockInfo or by the lookup just above. Empty means no last sale to
  // show, and ProposePrices below receives the empty text as well.
  if (!scxsdj->text().isEmpty()) {
    dlg.LL_scsj->setText(LastSalePrice);
    dlg.LL_sckj->setText(LastBilledPrice);
    dlg.LL_scsl->setText(LastSaleQty);
    dlg.LL_scrq->setText(LastSaleDate);
  }
  StockPrices sp{n("lsdj"), n("lsdj1"), n("lsdj2"), n("lsdj3"), n("lsdj4"), n("pfdj"), n("dbdj")};
  // The proposal depends on bill type, chosen level, the part's prices and the last sale. When
  // there is none, the price boxes are left as the dialog created them.
  if (auto prices = ProposePrices(type, PriceLevel, sp, scxsdj->text(), LastBilledPrice, PriceSettings::FromParams())) {
    dlg.xsdj->setText(Num(prices->sale));
    dlg.kddj->setText(Num(prices->billed));
  }
  dlg.FormShow();
  if (g_lineRunner) g_lineRunner(dlg);
  else dlg.exec();
}

void TForm_xs_xsd::EditLine() {
  // Double click and Enter arrive here without using the button, so its state is checked again.
  if (!SB_xg->isEnabled() || !HasLines()) return;
  Query_xs.MoveTo(std::max(0, GridEh_xs->CurrentSourceRow()));
  auto f = [this](const char* c) { return Query_xs.FieldByName(c).AsString(); };
  TForm_xs_xsd_line dlg(true, this);
  dlg.BillPrefix = BillPrefix;
  dlg.LineId = f("id");
  for (const char* c : {"pjbm", "pjmc", "cx", "cd", "pjbm_dy", "pjmc_dy"}) dlg.findChild<QLineEdit*>(c)->setText(f(c));
  dlg.cx_dy->setEditText(f("cx_dy"));
  dlg.cd_dy->setEditText(f("cd_dy"));
  dlg.dw->setEditText(f("dw"));
  dlg.xssl->setText(f("xssl"));
  dlg.xsdj->setText(f("xsdj"));
  dlg.kddj->setText(f("kddj"));
  // The prices as saved are handed over next to the editable boxes, which gives the dialog
  // something to compare with after the user has typed.
  dlg.SavedSalePrice = f("xsdj");
  dlg.SavedBillingPrice = f("kddj");
  dlg.CostPrice = Decimal::FromField(Query_xs.FieldByName("jhdj"));
  dlg.C_xk->setChecked(f("sfhsp") == "1");
  dlg.DefaultWarehouse = f("ck");
  dlg.FormShow();
  if (g_lineRunner) g_lineRunner(dlg);
  else dlg.exec();
}

void TForm_xs_xsd::DeleteLine() {
  if (!SB_sc->isEnabled() || !HasLines()) return;
  if (vcl::MsgBox("您确定要删除此配件吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  Query_xs.MoveTo(std::max(0, GridEh_xs->CurrentSourceRow()));
  // The xs:: prefix picks the free function that deletes in the database; a bare name would be
  // this method. If it refuses, the message is shown and the steps below still run, so the window
  // shows the line's present state.
  if (!xs::DeleteLine(Data().Conn, Query_xs.FieldByName("id").AsLargeInt(), Type(), OldBillMode()))
    vcl::MsgBox(kLineCompletedElsewhereMessage, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
  car_bs_update_3();
  car_kc_fresh();
  car_fresh();
  // The amounts are worked out once more with the flag of the method now shown in the head, in
  // case the one held differs from the dictionary's.
  ReadSettleFlag();
  car_je_change();
}

// Concerns a reopened bill; for a new one there is nothing to mark.
void TForm_xs_xsd::car_bs_update_3() {
  if (OldBillMode()) MarkReopened(Data().Conn, car_code->text());
}

// ---------------------------------------------------------------- bill life

HeadInput TForm_xs_xsd::Head() const {
  // A snapshot of the window for holding or completing the bill. Unticked dates come out empty,
  // and the amounts and the line key belong to the same moment, so save it without reloading in
  // between.
  HeadInput h;
  h.xsrq = xsrq->date().toString("yyyy-MM-dd");
  h.khmc = khmc->text();
  h.lxdh = lxdh->text();
  h.jsfs = jsfs->currentText();
  h.settleFlag = SettleFlag;
  h.fpzl = fpzl->currentText();
  h.zdr = zdr->currentText();
  h.yyy = yyy->currentText();
  h.wl_gsmc = wl_gsmc->currentText();
  h.wl_code = wl_code->text();
  h.fhfs = fhfs->currentText();
  h.dbfs = dbfs->currentText();
  h.zkrq = zkrq.Text();
  h.hfrq = hfrq.Text();
  h.bz = bz->text();
  h.amounts = ReadAmounts();
  h.linesRead = linesRead_;
  return h;
}

// Makes the window ready for the next bill without closing it. It does not deal with the old one:
// callers hold, drop, void or complete that bill first, because its number is replaced in the
// first step.
void TForm_xs_xsd::car_newcode() {
  car_code->setText(NewBillCode("Sales", BillPrefix));
  // Holds until ResetHeadDefaults clears it. Without it, emptying the boxes one after another
  // would run searches and recalculations on a mix of old and new values.
  filling_ = true;
  FillDictComboById(jsfs, "结算方式", "1");
  SB_jd->setText("旧单[F5]");
  pjmc->clear();
  pjbm->clear();
  cx->setCurrentIndex(-1);
  cx->setEditText({});
  for (QLineEdit* e : {khmc, lxdh, wl_code, bz, scxsdj, cbjs, C_xsje, C_sl, C_bhse, C_ysf, C_yh, C_yh_kd, C_sfje, C_sq,
                       C_ysje, C_yfje})
    e->clear();
  CustomerInitials.clear();
  for (QComboBox* c : {zdr, fhfs, dbfs, wl_gsmc, yyy}) {
    c->setCurrentIndex(-1);
    c->setEditText({});
  }
  L_tycx->clear();
  fpzl->setCurrentIndex(0);
  // Must follow the loop above, which has just emptied the clerk's box; this puts the current user
  // back.
  ResetHeadDefaults();
  // Set to zero before car_fresh, which reads these values into its calculation. The previous
  // bill's receipts would otherwise count for the new one.
  CostTotal = BilledTotal = BilledPayable = BilledTaxSum = BilledTax = ReceivedBefore = "0";
  L_kdje->setText("￥0");
  SetLevel("XSJ");
  Query_xs.Close();
  car_fresh();
  // The remembered search is emptied along with the grid, or the next car_kc_fresh would bring the
  // old rows back.
  lastSearchSql_ = kEmptyStock;
  lastSearchParams_ = {};
  Query_kc.SetSQL(kEmptyStock);
  Query_kc.Open();
  FocusDefaultInput(true);
  ApplyMoveLayout();
}

// For a reopened bill the id of the last line at loading goes along, so lines added since can be
// told from those the bill already had. A new bill passes 0: all its lines are unsaved.
void TForm_xs_xsd::car_code_del() {
  DropUnsaved(Data().Conn, car_code->text(), OldBillMode() ? loadedLastLine_ : 0, OldBillMode());
}

void TForm_xs_xsd::car_code_del_yesno() {
  vcl::Connection& c = Data().Conn;
  if (HasLines()) {
    // A bill completed or opened again elsewhere is not held (nor is its refusal said).
    if (SaidLeftElsewhere()) return;
    if (!OldBillMode() && !ShortHoldBill(c, car_code->text(), Head(), Actor::Current()))
      vcl::MsgBox(kHoldRefusedMessage.arg(car_code->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  // With no lines left, the bare head is removed. The condition on car_bs limits this to a head in
  // state '0'; one in another state stays.
  c.Exec("delete from Sales where car_code = :c and car_bs = '0'", {{"c", car_code->text()}});
}

void TForm_xs_xsd::HoldAndSay() {
  if (HoldBill(Data().Conn, car_code->text(), Head(), Actor::Current(), OldBillMode()))
    vcl::ShowInfo("单据己暂存，但配件尚未更新库存！", this);
  else
    vcl::MsgBox(kHoldRefusedMessage.arg(car_code->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
}

// A quote's or an order's lines stay in state "0" when it is completed: a window that still
// shows such a bill as new, completed or opened again on another workstation since, has
// nothing of it to hold or drop (its hold is refused, its drop keeps every line).
bool TForm_xs_xsd::SaidLeftElsewhere() {
  if (OldBillMode() || !LeftNewBillMode(Data().Conn, car_code->text())) return false;
  vcl::MsgBox(kCloseLeftElsewhereMessage.arg(car_code->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
  // Tidies up after the message and returns true, which tells the callers that the bill is dealt
  // with and no question about holding it is needed.
  car_code_del();
  return true;
}

// Decides what becomes of the bill when the window is left. Nothing unsaved means no question,
// just the clean-up; otherwise the user holds it, drops the unsaved part, or cancels. After
// Cancelled nothing has been changed and the window has to stay open.
TForm_xs_xsd::Leave TForm_xs_xsd::LeaveBill() {
  if (UnsavedLineCount(Data().Conn, car_code->text(), OldBillMode() ? loadedLastLine_ : 0) == 0) {
    car_code_del();
    return Leave::Done;
  }
  if (SaidLeftElsewhere()) return Leave::Done;
  const vcl::MsgResult a =
      vcl::MsgBox("当前单据尚未保存，是否暂存该单据？\r\r\r是－暂存  否－不保存  取消－返回", vcl::MsgButtons::YesNoCancel,
                  vcl::MsgIcon::Question, this);
  if (a == vcl::MsgResult::Cancel) return Leave::Cancelled;
  if (a == vcl::MsgResult::Yes) {
    HoldAndSay();
    return Leave::Done;
  }
  car_code_del();
  return Leave::Done;
}

// Covers closing the window, by its frame or by SB_zc; reject covers Esc. Both ask through
// LeaveBill, so the bill is not left behind unasked on either way.
void TForm_xs_xsd::closeEvent(QCloseEvent* e) {
  if (LeaveBill() == Leave::Cancelled) e->ignore();
  else e->accept();
}

void TForm_xs_xsd::reject() {
  // The first Esc closes an open customer list and returns to its box; the next one leaves the
  // window.
  if (GridEh_khmc->isVisible()) {
    GridEh_khmc->hide();
    khmc->setFocus();
    return;
  }
  if (LeaveBill() == Leave::Done) QDialog::reject();
}

// "2.保存(未出库)" and "1.新建单据" ask alike: yes holds the bill, no drops what is unsaved;
// both go on to a new number. A bill that went elsewhere is not asked about.
void TForm_xs_xsd::HoldAll() {
  // An empty bill has nothing to hold, so the current number is kept and not spent.
  if (!HasLines()) return;
  if (SaidLeftElsewhere()) {
    car_newcode();
    return;
  }
  if (vcl::MsgBox("当前单据尚未保存，是否暂存该单据？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) ==
      vcl::MsgResult::Yes) {
    HoldAndSay();
  } else {
    car_code_del();
  }
  car_newcode();
}

void TForm_xs_xsd::NewBillAsked() { HoldAll(); }

void TForm_xs_xsd::SB_zfClick() {
  if (!SB_zf->isEnabled()) return;
  if (vcl::MsgBox("您确定要作废此单据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  try {
    VoidBill(Data().Conn, car_code->text(), Actor::Current());
  } catch (const vcl::DbError& e) {
    // Nothing of the void is kept: the bill stays in the window as it was.
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  // Reached when the void went through. After an error the method has already returned, and the
  // bill's number stays in the window.
  car_newcode();
}

void TForm_xs_xsd::SB_jdClick() {
  if (!SB_jd->isEnabled()) return;
  // The button has two roles. While an old bill is loaded it cancels the work on it and starts a
  // new bill; otherwise it opens the list of old bills.
  if (OldBillMode()) {
    car_code_del_yesno();
    car_newcode();
    SB_jd->setText("旧单[F5]");
    return;
  }
  OpenForm({.formClass = "TForm_xs_xsd_xgjd", .billPrefix = BillPrefix, .billCode = car_code->text(),
            .callerTag = "Form_xs_xsd", .owner = this});
}

// ---------------------------------------------------------------- side actions

void TForm_xs_xsd::LoadOldBill(const OldBillHead& b) {
  // Loads the head in two passes: the plain fields muted, then, after car_fresh has read the
  // lines, the amounts with their handlers live.
  filling_ = true;
  car_code->setText(b.car_code);
  const QDate day = QDate::fromString(b.xsrq, "yyyy-MM-dd");
  if (day.isValid()) xsrq->setDate(day);
  khmc->setText(b.khmc);
  lxdh->setText(b.lxdh);
  // The bill's own method is appended and chosen, since the list may not contain it any more. With
  // 3 entries the new one has index 3, which is count() - 1 after the append.
  jsfs->addItem(b.jsfs);
  jsfs->setCurrentIndex(jsfs->count() - 1);
  // Taken from the bill and not from the dictionary, so a reopened bill is calculated as it was
  // saved even if the method has been redefined since.
  SettleFlag = b.jsfs_bs;
  fpzl->setEditText(b.fpzl);
  C_sl->setText(Num(Val(b.C_sl)));
  for (auto [box, v] : {std::pair{zdr, b.zdr}, {fhfs, b.fhfs}, {dbfs, b.dbfs}, {wl_gsmc, b.wl_gsmc}}) box->setEditText(v);
  const QDate repay = QDate::fromString(b.zkrq.trimmed(), "yyyy-MM-dd");
  if (!b.zkrq.isEmpty() && repay.isValid()) {
    zkrq.box->setChecked(true);
    zkrq.date->setDate(repay);
  }
  bz->setText(b.bz);
  wl_code->setText(b.wl_code);
  SetAmount(C_ysje, Val(b.C_ysje));
  // Kept apart from the box because the box is rewritten by each calculation, while this stays the
  // amount received before the bill was reopened.
  ReceivedBefore = Num(Val(b.C_ysje));
  SB_jd->setText("取消[F5]");
  // Has to be read before the user can add anything: it is the boundary by which car_code_del and
  // LeaveBill recognise unsaved lines.
  loadedLastLine_ = LastLineId(Data().Conn, b.car_code);
  GridEh_khmc->hide();
  filling_ = false;
  car_fresh();
  // After the reload, so that the amount handlers recompute from them.
  C_ysf->setText(Num(Val(b.C_ysf)));
  // The order from here matters. The rate computes both discounts, then the saved C_yh replaces
  // the first and is copied to the second, and last the saved C_yh_kd replaces that copy. A rate
  // of 0.9 on 200 gives 20, but a saved discount of 25 ends up in the box.
  C_yhl->setText(Num(Val(b.C_yhl)));
  C_yh->setText(Num(Val(b.C_yh)));
  C_yh_kd->setText(Num(Val(b.C_yh_kd)));
  if (b.khlb.isEmpty()) XSJClick();
  else if (b.khlb == "A") XSJ_AClick();
  else if (b.khlb == "B") XSJ_BClick();
  else if (b.khlb == "C") XSJ_CClick();
  else if (b.khlb == "D") XSJ_DClick();
}

void TForm_xs_xsd::TakeImportedHead(const QString& method, const QString& flag, const QString& customer,
                                    const QString& phone, const QString& remark) {
  // The guard also protects the flag: the handler of jsfs would replace the imported one with the
  // dictionary's. No amounts are calculated here, so that is left to a later car_fresh.
  filling_ = true;
  jsfs->addItem(method);
  jsfs->setCurrentIndex(jsfs->count() - 1);
  SettleFlag = flag;
  khmc->setText(customer);
  lxdh->setText(phone);
  bz->setText(remark);
  GridEh_khmc->hide();
  filling_ = false;
}

void TForm_xs_xsd::ImportBill(const QString& sourceKind) {
  if (!Btn_djzr->isEnabled()) return;
  OpenForm({.formClass = "TForm_xs_xsd_xgjd_bjzr",
            .billPrefix = BillPrefix,
            .billCode = car_code->text(),
            .extra = {{"SourceKind", sourceKind}},
            .owner = this});
}

void TForm_xs_xsd::OpenSalesHistory(const QString& callerTag) {
  if (!SB_xsls->isEnabled()) return;
  // A history by customer needs no part. The other two need a current stock row, and without one
  // the call ends quietly. The button is checked first because Alt+1 to Alt+3 do not go through
  // it.
  const bool needsPart = callerTag != "CK_KH";
  if (needsPart && (!Query_kc.Active() || Query_kc.IsEmpty())) return;
  OpenForm({.formClass = "TForm_xs_xsd_lscx",
            .caption = "销售历史查询",
            .billPrefix = "CKLS",
            .callerTag = callerTag,
            .owner = this});
}

void TForm_xs_xsd::OpenReceivingHistory() {
  // Needs a part from the stock list, as the history by part does.
  if (!SB_rkls->isEnabled() || !Query_kc.Active() || Query_kc.IsEmpty()) return;
  OpenForm({.formClass = "TForm_rk_rkd_lscx",
            .caption = "入库历史查询",
            .mode = "CK",
            .callerTag = "RKLS",
            .owner = this});
}

void TForm_xs_xsd::OpenPicture() {
  if (!Query_kc.Active() || Query_kc.IsEmpty()) return;
  Query_kc.MoveTo(std::max(0, GridEh_kc->CurrentSourceRow()));
  auto f = [this](const char* c) { return Query_kc.FieldByName(c).AsString(); };
  // The stock id travels as an extra value, while the caption names the part for the user.
  OpenForm({.formClass = "TForm_kc_kcxg_sctp",
            .caption = f("pjbm") + " " + f("pjmc") + " " + f("cx") + " " + f("cd"),
            .callerTag = "Form_kc_kcxg_sctp",
            .extra = {{"StockId", f("id")}},
            .owner = this});
}

void TForm_xs_xsd::ExportLines() {
  if (HasLines()) forms::ExportList(GridEh_xs, this);
}

void TForm_xs_xsd::ClearSearch() {
  // Muted, so emptying the boxes does not start a search and the stock grid keeps its rows. F10
  // empties boxes without the guard and thereby searches again.
  filling_ = true;
  pjbm->clear();
  pjmc->clear();
  cx->setEditText({});
  ck->setEditText(Params().cs_qt_cxck == "1" ? Params().cs_qt_ckmc : QString());
  filling_ = false;
  FocusDefaultInput(false);
}

// ---------------------------------------------------------------- completion

void TForm_xs_xsd::SB_ckClick() {
  if (!SB_ck->isEnabled()) return;
  if (!HasLines()) {
    vcl::ShowInfo(kNoLinesMessage, this);
    FocusDefaultInput(false);
    return;
  }
  if (!vcl::CheckRequired(khmc, "客户名称", this)) return;
  if (Type() != BillType::Move && !vcl::CheckRequired(jsfs, "结算方式", this)) return;
  // Adds up the quantities of all lines by row number, so the current line stays where it is.
  // Quantities 2, 1.5 and 3 show as 6.5.
  Decimal quantity;
  const int col = Query_xs.FieldIndex("xssl");
  for (int i = 0; i < Query_xs.RecordCount(); ++i) quantity += Decimal::FromVariant(Query_xs.Value(i, col));
  TForm_xs_xsd_info info(this);
  info.BillCode = car_code->text();
  info.BillPrefix = BillPrefix;
  // The dialog gets the billed payable as an exact number, whereas the labels below show the
  // amounts to two decimals.
  info.BillTotal = Val(BilledPayable);
  info.L_1->setText("本次应收金额：￥" + Val(C_yfje).ToString(2));
  info.L_2->setText("本次收款金额：￥" + Payment().ToString(2));
  info.L_3->setText("配件总数：" + Num(quantity));
  info.FormShow();
  if (g_infoRunner) g_infoRunner(info);
  else info.exec();
}

bool TForm_xs_xsd::car_js_print() {
  // Returns true when the bill is completed. Otherwise the reason has been shown and the bill
  // stays open in the window for another try.
  const CompletionResult r = CompleteBill(Data().Conn, car_code->text(), Type(), OldBillMode(), Head(),
                                          Params().cs_rkppbz, Actor::Current());
  if (r.initialsFailed) {
    vcl::ShowInfo(kInitialsFailedMessage, this);
    return false;
  }
  if (!r.refused.isEmpty()) {
    vcl::ShowInfo(r.refused, this);
    // The lines differ from those the user saw. Reading them again shows the present state and
    // renews linesRead_, without which the next attempt would be refused for the same reason.
    if (r.linesChanged) {
      car_fresh();
      ReadSettleFlag();
      car_je_change();
    }
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- keys

bool TForm_xs_xsd::eventFilter(QObject* obj, QEvent* ev) {
  // As a filter on the application this sees the events of every window. The next checks limit it
  // to key presses in this one, so dialogs opened on top keep their keys. Returning true uses the
  // key up; false passes it on.
  if (ev->type() != QEvent::KeyPress || !isVisible()) return false;
  auto* w = qobject_cast<QWidget*>(obj);
  if (!w || w->window() != this) return false;
  auto* k = static_cast<QKeyEvent*>(ev);
  const int key = k->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Tests for a widget or anything inside it. A grid or an editable list gives the focus to an
  // inner widget, so comparing with the outer one would fail.
  auto within = [w](QWidget* target) { return forms::InGrid(w, target); };
  if (forms::IsCtrlDelete(k) &&
      (within(GridEh_kc) || within(GridEh_xs) || within(GridEh_khmc)))
    return true;
  // Comes before the code for single boxes and grids, so the window's own keys work wherever the
  // focus is. PageDown, for instance, leaves the stock grid for the lines and does not scroll it.
  if (SideKey(k)) return true;
  if (SearchKindKey(w, k)) return true;
  // Numpad-0 in the grids and the customer box opens the advanced query with the "TC"
  // search setting (the customer box is read-only around it so that the key types nothing).
  if (key == Qt::Key_0 && (k->modifiers() & Qt::KeypadModifier) && Params().cs_ck_search == "TC" &&
      (within(GridEh_kc) || within(GridEh_xs) || w == khmc)) {
    const bool wasReadOnly = khmc->isReadOnly();
    khmc->setReadOnly(true);
    // Position 5 is the advanced query. value() gives null for a position that does not exist, and
    // a disabled entry is not run, but the key is used up either way.
    if (QAction* a = PM_gn->actions().value(5); a && a->isEnabled()) a->trigger();
    khmc->setReadOnly(wasReadOnly);
    return true;
  }
  if (within(GridEh_kc)) {
    if (enter && plain) {
      AddFromStock();
      return true;
    }
    if (key == Qt::Key_Space) {
      ToggleCost();
      return true;
    }
    // Other keys go to the grid, which keeps its arrows and PageUp. The window-wide F10 and PageUp
    // below are thus not reached from here.
    return false;
  }
  if (within(GridEh_xs)) {
    // On an internal move Enter is passed on. For the other types it is used up even when the
    // right to edit is missing.
    if (enter && plain && Type() != BillType::Move) {
      if (UserHolds(RightOf(kRights[8], Type()))) EditLine();
      return true;
    }
    return false;
  }
  if (within(GridEh_khmc)) {
    if (enter) {
      TakeCustomer();
      return true;
    }
    if (key == Qt::Key_Left || (key == Qt::Key_0 && (k->modifiers() & Qt::KeypadModifier))) {
      khmc->setFocus();
      return true;
    }
    return false;
  }
  if (w == khmc) {
    if (key == Qt::Key_Down && GridEh_khmc->isVisible()) {
      GridEh_khmc->setFocus();
      if (!Query_khmc.IsEmpty()) GridEh_khmc->SetCurrentSourceRow(0);
      return true;
    }
    if (key == Qt::Key_Up) {
      OpenCustomerPicker();
      return true;
    }
    // Enter closes the list and is still passed on, so the form's navigation can go to the next
    // box. Taking a customer from the list needs Down first.
    if (enter && GridEh_khmc->isVisible()) GridEh_khmc->hide();
    return false;
  }
  // Enter or Down on a code, name or model that matches no stock says so and keeps the text.
  if ((w == pjbm || w == pjmc || w == tycx) && (key == Qt::Key_Down || (enter && plain))) {
    auto* box = static_cast<QLineEdit*>(w);
    if (!box->text().isEmpty() && (!Query_kc.Active() || Query_kc.IsEmpty())) {
      vcl::ShowInfo(NoStockMessage(w == pjbm ? "配件编码" : w == pjmc ? "配件名称" : "通用车型", box->text()), this);
      box->setFocus();
      box->selectAll();
      return true;
    }
  }
  if ((w == pjbm || w == pjmc || w == tycx) && key == Qt::Key_Down) {
    // Cleared before the row is set, or the row change would already run StockInfo and the details
    // would be looked up twice.
    StockInfoState.clear();
    GridEh_kc->setFocus();
    if (Query_kc.Active() && !Query_kc.IsEmpty()) {
      GridEh_kc->SetCurrentSourceRow(0);
      StockInfoState = "OK";
      StockInfo();
    }
    return true;
  }
  if ((within(cx) || within(ck)) && enter && plain) {
    CombinedSearch();
    return true;
  }
  if (w == C_sfje && enter) {
    // Enter in the payment box goes on to settlement through the button, so it does nothing while
    // that button is disabled.
    vcl::ClickIfEnabled(SB_ck);
    return true;
  }
  if (key == Qt::Key_F10) {
    // Runs with the handlers live, so each box that held text searches again as it is emptied.
    for (QLineEdit* e : {pjbm, pjmc, tycx}) e->clear();
    cx->setEditText({});
    if (ck->isEnabled()) ck->setEditText({});
    if (Params().cs_xsd_gbwz == "1") FocusDefaultInput(false);
    return true;
  }
  if (key == Qt::Key_PageUp) {
    FocusDefaultInput(false);
    return true;
  }
  return false;
}

// The keys of the menus that have no button of their own.
bool TForm_xs_xsd::SideKey(QKeyEvent* k) {
  const int key = k->key();
  // Leaves out the keypad modifier, so Alt+1 works with the digit on the keypad too. The
  // combinations below must match exactly: Ctrl+Shift+Q is not Ctrl+Q.
  const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (mods == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_F11: OpenPicture(); return true;
      // Home and End go to the customer and the payment from any box, and so do not move the
      // cursor within a text here.
      case Qt::Key_Home: khmc->setFocus(); return true;
      case Qt::Key_End: C_sfje->setFocus(); return true;
      case Qt::Key_PageDown: GridEh_xs->setFocus(); return true;
      // Used up without an action, so nothing else reacts to F6 in this window.
      case Qt::Key_F6: return true;
      default: break;
    }
  }
  if (mods == Qt::AltModifier) {
    const std::pair<int, QWidget*> focus[] = {
        {Qt::Key_Z, pjbm}, {Qt::Key_X, pjmc}, {Qt::Key_C, cx}, {Qt::Key_V, tycx}, {Qt::Key_B, ck}};
    for (const auto& [k2, w] : focus)
      if (key == k2) {
        w->setFocus();
        return true;
      }
    const std::pair<int, const char*> history[] = {{Qt::Key_1, "CK_PJ"}, {Qt::Key_2, "CK_KH"}, {Qt::Key_3, "CK_PJ_KH"}};
    for (const auto& [k2, tag] : history)
      if (key == k2) {
        OpenSalesHistory(tag);
        return true;
      }
  }
  if (mods == Qt::ControlModifier) {
    // Moves just the focus. The filter changes, and the search runs, when the radio is then
    // clicked or pressed with the space bar.
    const std::pair<int, QRadioButton*> radios[] = {{Qt::Key_1, R_1}, {Qt::Key_2, R_2}, {Qt::Key_3, R_3}, {Qt::Key_4, R_4}};
    for (const auto& [k2, r] : radios)
      if (key == k2) {
        r->setFocus();
        return true;
      }
    if (key == Qt::Key_Q) {
      ClearSearch();
      return true;
    }
    if (key == Qt::Key_X) {
      ExportLines();
      return true;
    }
    // Positions in PM_gn: 2 is the dictionary, 3 the customers. Going through the menu entry keeps
    // its right in force for the key.
    const std::pair<int, int> items[] = {{Qt::Key_J, 2}, {Qt::Key_F, 3}};
    for (const auto& [k2, index] : items)
      if (key == k2) {
        QAction* a = PM_gn->actions().value(index);
        if (a && a->isEnabled()) a->trigger();
        return true;
      }
  }
  if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
    // The same entry that numpad-0 opens. The key is used up even when the entry is disabled.
    QAction* a = PM_gn->actions().value(5);
    if (a && a->isEnabled()) a->trigger();
    return true;
  }
  return false;
}

}  // namespace dealer::xs
