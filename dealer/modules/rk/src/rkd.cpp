/*
 * Runs the window in which stock-in bills are entered, held, completed, voided and left; Type()
 * picks rights and captions for receipts, orders, transfers in and returns. Typed part text runs a
 * lookup, a chosen row fills the entry boxes, and adding writes a StorageList row, after which
 * car_fresh reads the lines back and recomputes the totals. So lines are in the database as soon
 * as they are added, tied to the bill by the text of car_code, while the head stays in the boxes
 * until Head() gathers it for a hold or completion. LoadedBillState ("2" means completed) decides
 * what leaving does. Widgets are built before keys and signals are bound.
 */
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/bill_transfer.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/part_lookup.h"
#include "dealer/session.h"
#include "vcl/dialect.h"
#include "vcl/dialogs.h"
#include "vcl/ime.h"
#include "vcl/menu_keys.h"

namespace dealer::rk {

namespace {

// Hook for the completion prompt. While it holds a function, SB_jsClick passes the filled prompt
// to it instead of running exec(); empty, as it starts, the prompt is shown modally.
std::function<void(TForm_rk_rkd_info&)> g_infoRunner;

// Exact decimal text of a computed price, and the exact value of an input (amount inputs
// show two decimals and keep the exact value, see amount_input.h).
QString Num(Decimal v) { return v.ToPlainString(); }
Decimal Val(const QLineEdit* e) { return AmountOf(e); }
// Time of this workstation's clock, not of the database server; Btn_addClick stores it as the
// oper_time of a line.
QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

// Titles are UTF-8 literals and need the explicit conversion; `field` must match a column name of
// the query behind the grid.
vcl::GridColumn Col(const char* field, const char* title, int width = 80, const char* format = "") {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = QString::fromUtf8(title);
  c.width = width;
  c.displayFormat = format;
  return c;
}

// Rights of the bill types: receipt, order, transfer in, return.
struct RightRow {
  // Object name of the button, by which ApplyRights finds it.
  const char* control;
  // The four codes follow the order receipt, order, transfer in, return. An empty code means the
  // button does not exist for that bill type: SB_dhzr has a code for receipts and is switched off
  // for the other three.
  const char* rk;
  const char* dh;
  const char* rd;
  const char* rt;
};
// Each name here must be the object name of a button made by one of the Build methods, since
// ApplyRights uses the found pointer directly. Buttons without a row, such as SB_zc and GN_xssz2,
// are left alone by ApplyRights.
const RightRow kRights[] = {
    {"GN_xjdj", "qx36", "qx53", "qx70", "qx87"},     {"GN_bc", "qx37", "qx54", "qx71", "qx88"},
    {"Btn_add", "qx41", "qx58", "qx75", "qx92"},     {"SB_xg", "qx42", "qx59", "qx76", "qx93"},
    {"SB_sc", "qx43", "qx60", "qx77", "qx94"},       {"SB_zf", "qx39", "qx56", "qx73", "qx90"},
    {"SB_jd", "qx40", "qx57", "qx74", "qx91"},       {"SB_dhzr", "qx595", "", "", ""},
    {"SB_dr", "qx591", "qx592", "qx593", "qx594"},   {"SB_rkls", "qx46", "qx46", "qx46", "qx46"},
    {"SB_js", "qx44", "qx61", "qx78", "qx95"},       {"GN_sjzd", "qx3", "qx3", "qx3", "qx3"},
    {"GN_gys", "qx257", "qx257", "qx257", "qx257"},  {"GN_dc", "qx45", "qx62", "qx79", "qx96"},
    {"GN_xssz", "qx274", "qx274", "qx274", "qx274"}, {"RK_1", "qx46", "qx46", "qx46", "qx46"},
    {"RK_2", "qx46", "qx46", "qx46", "qx46"},        {"RK_3", "qx46", "qx46", "qx46", "qx46"},
};
// Opening a line by double click or Enter in the lines grid.
const RightRow kOpenLineRight = {"GridEh_rk", "qx42", "qx59", "qx70", "qx87"};

// Picks the column for the bill type: the SB_js row gives "qx61" for an order and "qx44" for a
// receipt. Receipt leaves the switch for the common return, so a value outside the four cases
// would get the receipt's code too. There is no default, which lets a compiler warn when a type is
// added to the enum.
const char* RightOf(const RightRow& r, BillType t) {
  switch (t) {
    case BillType::Order:
      return r.dh;
    case BillType::TransferIn:
      return r.rd;
    case BillType::Return:
      return r.rt;
    case BillType::Receipt:
      break;
  }
  return r.rk;
}

// LIKE pattern with the wildcards of the text escaped; `how` "1" begins, "2" ends, "3"
// contains.
QString Pattern(const QString& text, const QString& how) {
  // The escaping works only with a matching escape clause, so a query that binds this pattern must
  // carry escape '\' as the two callers do. With "3", the text "ab" becomes "%ab%"; a value other
  // than "1" or "2" counts as "3".
  const QString t = LikeEscape(text);
  if (how == "1") return t + "%";
  if (how == "2") return "%" + t;
  return "%" + t + "%";
}

}  // namespace

// Builds the text of the part query and collects its bindings in `p`, so the caller must bind the
// same `p` before opening. An empty result means there is nothing to search for and no query
// should run. `fromMaster` reads Attributes instead of Stock; in both, the highest id comes first.
QString PartLookupSql(const QString& typed, bool byCode, const QString& setting, bool fromMaster, vcl::Engine engine,
                      vcl::Params* p) {
  const QStringList terms = SplitPartTerms(typed, true);
  // all_of is true for an empty list as well, so text that yields no terms ends here like text
  // made of empty terms, before a binding is added. Without this stop a part list without
  // conditions could be fetched on a keystroke.
  if (std::all_of(terms.begin(), terms.end(), [](const QString& t) { return t.isEmpty(); })) return {};
  PartTerms t(p, engine);
  const QStringList where = PartMatch(t, terms, byCode, setting);
  // GridEh_showChoose reads the chosen row by these names, including photo and isbmp for stock
  // rows. A column dropped here is missing there.
  const QString cols = fromMaster ? QString("*")
                                  : QString(
                                        "id, pjbm, pjmc, pjmc_jm, pjmc_wbjm, cx, cd, dw, rksl, ck, hw, ycbm, tycx, "
                                        "pjfl, hhm, ycdj, lsdj, lsdj1, lsdj2, lsdj3, lsdj4, jhdj, pfdj, dbdj, "
                                        "wbdj, bz, photo, isbmp");
  // The conditions are joined with "and", so a row must meet each of them; with none the where
  // clause is left out altogether.
  return "select " + cols + " from " + (fromMaster ? "Attributes" : "Stock") +
         (where.isEmpty() ? QString() : " where " + where.join(" and ")) + " order by id desc";
}

// Takes over the callable, replacing the earlier one. Passing an empty function brings the modal
// prompt back.
void SetInfoPromptRunner(std::function<void(TForm_rk_rkd_info&)> runner) { g_infoRunner = std::move(runner); }

// The four queries share the one connection of the data module. The order of the Build calls is
// the order of the blocks from top to bottom, since each appends to `root`.
TForm_rk_rkd::TForm_rk_rkd(QWidget* parent)
    : vcl::Form(parent),
      Query_gys(Data().Conn),
      Query_show(Data().Conn),
      Query_chexi(Data().Conn),
      Query_rk(Data().Conn) {
  setObjectName("Form_rk_rkd");
  setWindowTitle("入库单");
  auto* root = new QVBoxLayout(this);
  BuildEntry(root);
  BuildHead(root);
  BuildLines(root);
  BuildButtons(root);
  resize(1100, 720);
  // From here on the widget pointers are used directly, so both calls must stay behind the Build
  // methods. Signals are also connected last, so texts set while building start no handler.
  BindKeys();
  Wire();
}

// Builds the part entry block, the picture column beside it and the two drop-down grids for parts
// and car models.
void TForm_rk_rkd::BuildEntry(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_rk_rkd>;
  using F = TForm_rk_rkd;
  auto* entry = new QGridLayout;
  vcl::LabelledGrid entryRows(entry, this, 6);
  // Each row gives the caption, the object name and the member to set, with {} in the edit's place
  // when the box is a combo. The object names are more than labels: GridEh_showChoose uses them as
  // column names and Btn_addClick finds the price boxes by them, so a renamed box must be followed
  // up there.
  vcl::PlaceBoxes<F>(this, entryRows,
                {B{"配件编码:", "pjbm", &F::pjbm},      B{"配件名称:", "pjmc", &F::pjmc},
                 B{"拼音简码:", "pjmc_jm", &F::pjmc_jm}, B{"五笔简码:", "pjmc_wbjm", &F::pjmc_wbjm},
                 B{"原厂编码:", "ycbm", &F::ycbm},      B{"互 换 码:", "hhm", &F::hhm},
                 B{"配件分类:", "pjfl", {}, &F::pjfl},  B{"车型:", "cx", &F::cx},
                 B{"通用车型:", "tycx", {}, &F::tycx},  B{"产地:", "cd", {}, &F::cd},
                 B{"单位:", "dw", {}, &F::dw},          B{"货位:", "hw", {}, &F::hw},
                 B{"仓库:", "ck", {}, &F::ck},          B{"入库数量:", "rksl", &F::rksl},
                 B{"进货单价:", "jhdj", &F::jhdj},      B{"原厂单价:", "ycdj", &F::ycdj},
                 B{"销售单价:", "lsdj", &F::lsdj},      B{"批发单价:", "pfdj", &F::pfdj},
                 B{"调拨单价:", "dbdj", &F::dbdj},      B{"外币单价:", "wbdj", &F::wbdj},
                 B{"销售价A", "lsdj1", &F::lsdj1},      B{"销售价B", "lsdj2", &F::lsdj2},
                 B{"销售价C", "lsdj3", &F::lsdj3},      B{"销售价D", "lsdj4", &F::lsdj4},
                 B{"库存:上限", "kcsx", &F::kcsx},      B{"下限:", "kcxx", &F::kcxx},
                 B{"备注:", "pjbz", &F::pjbz}});
  // Stock limits take digits only, without sign or decimal point. The pattern accepts an empty box
  // too, which Btn_addClick replaces with its defaults.
  for (QLineEdit* e : {kcsx, kcxx}) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  Image1 = static_cast<QLabel*>(vcl::Named(new QLabel(this), "Image1"));
  Image1->setFixedSize(96, 72);
  Image1->setFrameShape(QFrame::Box);
  Btn_tplr = vcl::NewButton(this, "Btn_tplr", "上传图片");
  Btn_del = vcl::NewButton(this, "Btn_del", "清除图片");
  // The two radio buttons have the same parent, which makes them exclude each other without a
  // button group.
  R_kc = static_cast<QRadioButton*>(vcl::Named(new QRadioButton("查库存(&X)", this), "R_kc"));
  R_sx = static_cast<QRadioButton*>(vcl::Named(new QRadioButton("查属性(&C)", this), "R_sx"));
  Btn_add = vcl::NewButton(this, "Btn_add", "添加[F9]");
  Btn_clear = vcl::NewButton(this, "Btn_clear", "清除[F10]");
  auto* side = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{Image1, Btn_tplr, Btn_del, R_kc, R_sx, Btn_add, Btn_clear})
    side->addWidget(w);
  auto* top = new QHBoxLayout;
  top->addLayout(entry, 1);
  top->addLayout(side);
  root->addLayout(top);
  // The link target has no meaning; it is there so that a click emits linkActivated. Wire finds
  // this label by the object name set below, so the two must agree.
  auto* all = new QLabel("<a href=\"#\">↓查全部</a>", this);
  all->setObjectName("Label42");
  all->setToolTip("文本框为空时,按向下箭头查全部");
  root->addWidget(all);
  root->addWidget(
      new QLabel("(注:1.所有下拉菜单的数据,输入一次会自动存档  2.[↓查全部]表示按向下箭头可查全部  "
                 "3.速查出现下拉列表后,可按回车隐藏)",
                 this));

  GridEh_show = vcl::NewDataGrid(
      this, "GridEh_show", &Query_show,
      {Col("pjbm", "配件编码"), Col("pjmc", "配件名称", 120), Col("cx", "车型"), Col("cd", "产地"),
       Col("dw", "单位", 50), Col("rksl", "数量", 60), Col("jhdj", "进货单价", 80, "0.00"), Col("ck", "仓库"),
       Col("hw", "货位"), Col("ycbm", "原厂编码"), Col("tycx", "通用车型"), Col("pjfl", "配件分类"),
       Col("hhm", "互换码")});
  GridEh_chexi = vcl::NewDataGrid(this, "GridEh_chexi", &Query_chexi, {Col("mc", "车型", 160)});
  // Drop-downs over the form (see PartLookup, cxChange), in no layout.
  GridEh_show->hide();
  GridEh_chexi->hide();
}

// Builds the supplier and settlement row and the supplier drop-down.
void TForm_rk_rkd::BuildHead(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_rk_rkd>;
  using F = TForm_rk_rkd;
  auto* head = new QGridLayout;
  vcl::LabelledGrid headRows(head, this, 5);
  // PlaceBoxes sets the member pointers it is given, so the width call for lxdh has to come after
  // it.
  vcl::PlaceBoxes<F>(this, headRows, {B{"②供应商:", "gys", &F::gys}, B{"电话:", "lxdh", &F::lxdh}});
  vcl::KeepRoomFor(lxdh, 13);  // an 11-digit mobile number
  vcl::PlaceBoxes<F>(this, headRows,
                {B{"③结算方式:", "jsfs", {}, &F::jsfs}, B{"票据:", "fpzl", {}, &F::fpzl},
                 B{"采购:", "ywy", {}, &F::ywy}, B{"发货:", "fhfs", {}, &F::fhfs}, B{"打包:", "dbfs", {}, &F::dbfs},
                 B{"备注:", "bz", &F::bz}});
  gys_cx = vcl::NewButton(this, "gys_cx", "…");
  gys_cx->setToolTip("查找供应商(↑)");
  khmc_new = vcl::NewButton(this, "khmc_new", "[F12]");
  khmc_new->setToolTip("添加新供应商[F12]");
  // The row is fixed at 2. Head boxes that reach that row would share cells with these two
  // buttons.
  head->addWidget(gys_cx, 2, 0);
  head->addWidget(khmc_new, 2, 1);
  root->addLayout(head);
  GridEh_gys =
      vcl::NewDataGrid(this, "GridEh_gys", &Query_gys, {Col("khmc", "供应商", 200), Col("lxdh", "联系电话", 120)});
  GridEh_gys->hide();  // a drop-down over the lines, in no layout
}

// Builds the lines grid and, to its right, the column with number, date, totals and the settle
// button.
void TForm_rk_rkd::BuildLines(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_rk_rkd>;
  using F = TForm_rk_rkd;
  auto* middle = new QHBoxLayout;
  QVector<vcl::GridColumn> cols = {vcl::Ticked(Col("isbmpN", "图", 24)),
                                   Col("pjbm", "配件编码"),
                                   Col("pjmc", "配件名称", 120),
                                   Col("cx", "车型"),
                                   Col("cd", "产地"),
                                   Col("dw", "单位", 50),
                                   Col("rksl", "数量", 60),
                                   Col("jhdj", "进货单价", 80, "0.00"),
                                   Col("jhje", "进货金额", 90, "0.00"),
                                   Col("hw", "货位"),
                                   Col("ck", "仓库"),
                                   Col("tycx", "通用车型"),
                                   Col("pjfl", "配件分类"),
                                   Col("ycbm", "原厂编码"),
                                   Col("hhm", "互换码"),
                                   Col("lsdj", "销售单价"),
                                   Col("pfdj", "批发单价"),
                                   Col("dbdj", "调拨单价"),
                                   Col("ycdj", "原厂单价"),
                                   Col("wbdj", "外币单价"),
                                   Col("lsdj1", "销售价A"),
                                   Col("lsdj2", "销售价B"),
                                   Col("lsdj3", "销售价C"),
                                   Col("lsdj4", "销售价D"),
                                   Col("bz", "备注")};
  // Positions in the list above: 1 is pjbm, 6 is rksl and 8 is jhje. A column inserted before one
  // of them shifts the footers, so these numbers must move with it.
  cols[1].footerKind = vcl::FooterKind::Count;
  cols[6].footerKind = vcl::FooterKind::Sum;
  cols[8].footerKind = vcl::FooterKind::Sum;
  GridEh_rk = vcl::NewDataGrid(this, "GridEh_rk", &Query_rk, cols);
  GridEh_rk->SetFooterVisible(true);
  GridEh_rk->SetTitleSort(true);
  middle->addWidget(GridEh_rk, 1);
  auto* totals = new QGridLayout;
  vcl::LabelledGrid totalRows(totals, this);
  vcl::PlaceBoxes<F>(this, totalRows, {B{"单据编号:", "car_code", &F::car_code}});
  rkrq = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(QDate::currentDate(), this), "rkrq"));
  rkrq->setDisplayFormat("yyyy-MM-dd");
  totalRows.Add("开单日期:", rkrq);
  vcl::PlaceBoxes<F>(this, totalRows,
                {B{"配件金额:", "C_pjje", &F::C_pjje}, B{"应付金额:", "C_yfje", &F::C_yfje},
                 B{"配件折扣:", "C_yhl", &F::C_yhl}, B{"折扣金额:", "C_yh", &F::C_yh}, B{"税率:", "C_sl", &F::C_sl},
                 B{"不含税额:", "C_bhse", &F::C_bhse}, B{"运输费用:", "C_ysf", &F::C_ysf},
                 B{"[End]本次付款:", "C_sfje", &F::C_sfje}});
  // These are issued or computed. car_code above all must not be typed over: lines are looked up
  // by its text, so a changed number would show another set of lines. Read-only stops typing but
  // not setText, and a change of C_pjje from code still reaches car_je_change.
  for (QLineEdit* e : {car_code, C_pjje, C_yfje, C_sl, C_bhse}) e->setReadOnly(true);
  // The typed totals take only a number: a letter in one was read as 0 and the bill completed
  // without its freight, discount or payment.
  for (QLineEdit* e : {C_yhl, C_yh, C_ysf, C_sfje}) TakeOnlyNumbers(e);
  SB_js = vcl::NewButton(this, "SB_js", "④结算[F1]");
  // NextRow() places the button below the last box, however many boxes the column has.
  totals->addWidget(SB_js, totalRows.NextRow(), 0, 1, 2);
  middle->addLayout(totals);
  root->addLayout(middle, 1);
}

// Menu items stand as hidden buttons: a menu entry and its short-cut act only while the
// button is enabled.
QPushButton* TForm_rk_rkd::MenuItem(QMenu* menu, const char* name, const char* text) {
  QPushButton* b = vcl::NewButton(this, name, text);
  // A hidden button keeps its enabled state and can still be clicked from code, which is what the
  // menu entry and the short-cut rely on.
  b->hide();
  // The key shown in the text is plain text here. The working short-cut is set in BindKeys, so a
  // change must be made in both places.
  QAction* a = menu->addAction(QString::fromUtf8(text));
  LinkAction(a, b);
  // The enabled state is copied when the menu opens because it changes after the menu is built:
  // DisableUntilBuilt runs in Wire and ApplyRights in FormShow. The action is the context object,
  // so the connection ends with it.
  connect(menu, &QMenu::aboutToShow, a, [a, b] { a->setEnabled(b->isEnabled()); });
  return b;
}

// Builds the button bar and the two pop-up menus, one for further functions and one for the
// stock-in history.
void TForm_rk_rkd::BuildButtons(QVBoxLayout* root) {
  auto* bar = new QHBoxLayout;
  // Pairs each member with its name and caption, so the loop below can create the button and store
  // it in one step. Buttons are used from the next statement on, so the loop must come first.
  const std::pair<QPushButton* TForm_rk_rkd::*, std::pair<const char*, const char*>> buttons[] = {
      {&TForm_rk_rkd::SB_xg, {"SB_xg", "修改[F2]"}},           {&TForm_rk_rkd::SB_sc, {"SB_sc", "删除[F3]"}},
      {&TForm_rk_rkd::SB_zf, {"SB_zf", "作废[F4]"}},           {&TForm_rk_rkd::SB_jd, {"SB_jd", "旧单[F5]"}},
      {&TForm_rk_rkd::SB_dhzr, {"SB_dhzr", "订单转入[F6]"}},   {&TForm_rk_rkd::SB_dr, {"SB_dr", "Excel导入[F8]"}},
      {&TForm_rk_rkd::SB_zc, {"SB_zc", "暂存[F11]"}},          {&TForm_rk_rkd::SB_rkls, {"SB_rkls", "入库历史"}},
      {&TForm_rk_rkd::Btn_gnan, {"Btn_gnan", "更多功能"}}};
  for (const auto& [member, nameText] : buttons) this->*member = vcl::NewButton(this, nameText.first, nameText.second);
  Btn_gnan->setToolTip("功能按钮:Ins");
  for (QWidget* w :
       std::initializer_list<QWidget*>{SB_xg, SB_sc, SB_zf, SB_jd, SB_dhzr, SB_dr, SB_zc, Btn_gnan, SB_rkls})
    bar->addWidget(w);
  auto* gn = new QMenu(this);
  GN_xjdj = MenuItem(gn, "GN_xjdj", "1.新建单据        Ctrl+N");
  GN_bc = MenuItem(gn, "GN_bc", "2.保存(未入库)    Ctrl+S");
  GN_sjzd = MenuItem(gn, "GN_sjzd", "3.数据字典        Ctrl+J");
  GN_gys = MenuItem(gn, "GN_gys", "4.供应商档案      Ctrl+D");
  GN_dc = MenuItem(gn, "GN_dc", "5.导出Excel       Ctrl+X");
  GN_xssz = MenuItem(gn, "GN_xssz", "6.显示设置(下框)");
  GN_xssz2 = MenuItem(gn, "GN_xssz2", "7.显示设置(入库速查)");
  // With a menu set, a click on the button opens the menu; the Insert key does the same through
  // eventFilter.
  Btn_gnan->setMenu(gn);
  auto* rk = new QMenu(this);
  RK_1 = MenuItem(rk, "RK_1", "1.按配件查询    Alt+1");
  RK_2 = MenuItem(rk, "RK_2", "2.按供应商查询  Alt+2");
  RK_3 = MenuItem(rk, "RK_3", "3.按(配件+供应商)查询  Alt+3");
  SB_rkls->setMenu(rk);
  for (QMenu* menu : {gn, rk}) vcl::PickMenuEntriesByTypedCharacter(menu);
  bar->addStretch();
  root->addLayout(bar);
}

// Short-cuts act only while their button is enabled.
void TForm_rk_rkd::BindKeys() {
  // F1, shown on this button, is not in the table below; the button is handed to SetMainAction
  // instead.
  SetMainAction(SB_js);
  // The captions of the buttons and menu entries repeat these keys and have to be changed along
  // with them. Home, End, Insert and the page keys are not here: eventFilter handles them.
  const std::pair<QKeySequence, QPushButton*> keys[] = {{Qt::Key_F2, SB_xg},
                                                        {Qt::Key_F3, SB_sc},
                                                        {Qt::Key_F4, SB_zf},
                                                        {Qt::Key_F5, SB_jd},
                                                        {Qt::Key_F6, SB_dhzr},
                                                        {Qt::Key_F8, SB_dr},
                                                        {Qt::Key_F9, Btn_add},
                                                        {Qt::Key_F10, Btn_clear},
                                                        {Qt::Key_F11, SB_zc},
                                                        {Qt::Key_F12, khmc_new},
                                                        {QKeySequence("Ctrl+N"), GN_xjdj},
                                                        {QKeySequence("Ctrl+S"), GN_bc},
                                                        {QKeySequence("Ctrl+J"), GN_sjzd},
                                                        {QKeySequence("Ctrl+D"), GN_gys},
                                                        {QKeySequence("Ctrl+X"), GN_dc},
                                                        {QKeySequence("Alt+1"), RK_1},
                                                        {QKeySequence("Alt+2"), RK_2},
                                                        {QKeySequence("Alt+3"), RK_3}};
  for (const auto& [k, b] : keys) AddShortcut(k, b);
}

// Connects the signals and runs once, from the constructor; a second run would connect the
// handlers twice.
void TForm_rk_rkd::Wire() {
  connect(findChild<QLabel*>("Label42"), &QLabel::linkActivated, this, &TForm_rk_rkd::ListAllModels);
  connect(SB_js, &QPushButton::clicked, this, &TForm_rk_rkd::SB_jsClick);
  connect(SB_zf, &QPushButton::clicked, this, &TForm_rk_rkd::SB_zfClick);
  connect(SB_sc, &QPushButton::clicked, this, &TForm_rk_rkd::SB_scClick);
  connect(SB_xg, &QPushButton::clicked, this, &TForm_rk_rkd::OpenLineEditor);
  connect(SB_zc, &QPushButton::clicked, this, &TForm_rk_rkd::SB_zcClick);
  connect(SB_jd, &QPushButton::clicked, this, [this] {
    // SB_jd has two roles. With lines on the bill or a loaded bill it leaves the current bill the
    // way SB_zc does, and with an empty new bill it opens the list of old bills. The caption is
    // switched separately, wherever LoadedBillState is set.
    if (LoadedBillState != "0" || HasLines())
      SB_zcClick();
    else
      OpenForm({.formClass = "TForm_rk_rkd_jdzr", .caption = "修改旧单", .billPrefix = BillPrefix,
                .billCode = car_code->text(), .page = 0, .owner = this});
  });
  connect(SB_dhzr, &QPushButton::clicked, this, [this] {
    // SB_jd, SB_dhzr and SB_dr open the same form class; `page` tells them apart: 0 old bills, 1
    // orders, 2 Excel import.
    OpenForm({.formClass = "TForm_rk_rkd_jdzr", .caption = "订单转入", .billPrefix = BillPrefix,
              .billCode = car_code->text(), .page = 1, .owner = this});
  });
  connect(SB_dr, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_rk_rkd_jdzr", .caption = "Excel导入", .billPrefix = BillPrefix,
              .billCode = car_code->text(), .page = 2, .owner = this});
  });
  // The tag decides in OpenHistory which filters are passed: the part, the supplier or both.
  connect(RK_1, &QPushButton::clicked, this, [this] { OpenHistory("RKD_PJ"); });
  connect(RK_2, &QPushButton::clicked, this, [this] { OpenHistory("RKD_GYS"); });
  connect(RK_3, &QPushButton::clicked, this, [this] { OpenHistory("RKD_PJ_GYS"); });
  connect(GN_dc, &QPushButton::clicked, this, &TForm_rk_rkd::GN_dcClick);
  connect(GN_sjzd, &QPushButton::clicked, this, &TForm_rk_rkd::GN_sjzdClick);
  connect(GN_gys, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khgl_gysda", .owner = this});
  });
  connect(GN_xssz, &QPushButton::clicked, this, [this] {
    // The tag is the same text under which FormShow restores the layout of this grid; keep the two
    // equal. The entry below does the same for GridEh_show.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_rk_rkd$GridEh_rk", .owner = this});
  });
  connect(GN_xssz2, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_rk_rkd$GridEh_show", .owner = this});
  });
  connect(GN_bc, &QPushButton::clicked, this, &TForm_rk_rkd::GN_bcClick);
  connect(GN_xjdj, &QPushButton::clicked, this, &TForm_rk_rkd::GN_xjdjClick);
  connect(Btn_add, &QPushButton::clicked, this, &TForm_rk_rkd::Btn_addClick);
  connect(Btn_clear, &QPushButton::clicked, this, &TForm_rk_rkd::Btn_clearClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_rk_rkd::Btn_delClick);
  connect(Btn_tplr, &QPushButton::clicked, this, [this] {
    vcl::OpenDialog dlg;
    dlg.Filter = "图片文件 (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp";
    // A cancelled dialog, like a file that cannot be opened, leaves the earlier picture as it was.
    if (!dlg.Execute(this)) return;
    const QString file = dlg.FileName;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    // The file's bytes are kept as they are and go to AddBillLine with the line; the pixmap below
    // is a scaled copy for display.
    Photo = f.readAll();
    // The extension is kept with its dot and in the file's own letter case: "a.b.jpg" gives
    // ".jpg".
    PhotoExt = "." + QFileInfo(file).suffix();
    QPixmap pm;
    pm.loadFromData(Photo);
    Image1->setPixmap(pm.scaled(Image1->size(), Qt::KeepAspectRatio));
  });
  connect(khmc_new, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khgl_gysda_add", .callerTag = "RK", .owner = this});
  });
  connect(gys_cx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_gysda_search", .callerTag = "RK_RKD_1", .owner = this});
  });
  // Buttons whose forms are not built yet stay disabled, as their menu entries do.
  for (QPushButton* b : {SB_jd, SB_dhzr, SB_dr}) DisableUntilBuilt(b, "TForm_rk_rkd_jdzr");
  for (QPushButton* b : {GN_xssz, GN_xssz2}) DisableUntilBuilt(b, "TFrm_ColSelect");
  DisableUntilBuilt(GN_sjzd, "TForm_sjwh_jbxx");
  DisableUntilBuilt(SB_xg, "TForm_rk_rkd_edit_rk");
  DisableUntilBuilt(GN_gys, "TForm_khgl_gysda");
  DisableUntilBuilt(khmc_new, "TForm_khgl_gysda_add");
  DisableUntilBuilt(gys_cx, "TForm_gysda_search");
  for (QPushButton* b : {RK_1, RK_2, RK_3}) DisableUntilBuilt(b, "TForm_rk_rkd_lscx");
  connect(R_kc, &QRadioButton::clicked, this, &TForm_rk_rkd::R_kcClick);
  connect(R_sx, &QRadioButton::clicked, this, &TForm_rk_rkd::R_sxClick);
  // The focus test separates typing from texts set in code. Without it, filling the box from a
  // chosen row would start a new lookup and replace Query_show while GridEh_showChoose is still
  // reading from it.
  connect(pjbm, &QLineEdit::textChanged, this, [this] {
    if (pjbm->hasFocus()) PartLookup(pjbm);
  });
  connect(pjmc, &QLineEdit::textChanged, this, [this] {
    if (pjmc->hasFocus()) PartLookup(pjmc);
  });
  connect(pjmc, &QLineEdit::editingFinished, this, &TForm_rk_rkd::pjmcExit);
  connect(jhdj, &QLineEdit::textChanged, this, &TForm_rk_rkd::jhdjChange);
  connect(cx, &QLineEdit::textChanged, this, &TForm_rk_rkd::cxChange);
  connect(gys, &QLineEdit::textChanged, this, &TForm_rk_rkd::gysChange);
  connect(jsfs, &QComboBox::currentTextChanged, this, &TForm_rk_rkd::jsfsChange);
  connect(fpzl, &QComboBox::currentTextChanged, this, &TForm_rk_rkd::fpzlChange);
  connect(C_yhl, &QLineEdit::textChanged, this, &TForm_rk_rkd::C_yhlChange);
  // C_yhl is not in this list because it acts through C_yh. C_yfje and C_sfje are left out as
  // well, being what car_je_change writes; a connected C_sfje would have a typed payment
  // overwritten at once.
  for (QLineEdit* e : {C_pjje, C_yh, C_ysf}) connect(e, &QLineEdit::textChanged, this, &TForm_rk_rkd::car_je_change);
  // Money is to the fen: a payment, freight or discount typed with more decimals is taken
  // rounded, and shown so once the box is left.
  for (QLineEdit* e : {C_yh, C_ysf, C_sfje}) RoundMoneyOnLeave(e);
  // A double click takes over the bin of the chosen row, while Enter in the grid (see eventFilter)
  // keeps the bin that stands in the box.
  connect(GridEh_show, &QAbstractItemView::doubleClicked, this, [this] { GridEh_showChoose(false); });
  connect(GridEh_gys, &QAbstractItemView::doubleClicked, this, &TForm_rk_rkd::GridEh_gysChoose);
  connect(GridEh_chexi, &QAbstractItemView::doubleClicked, this, [this] {
    if (Query_chexi.IsEmpty()) return;
    // A negative row, meaning no current one, is taken as the first. The test for an empty query
    // above makes sure that row 0 exists.
    Query_chexi.MoveTo(std::max(0, GridEh_chexi->CurrentSourceRow()));
    // Setting cx runs cxChange, which opens Query_chexi anew. Whatever is needed from the chosen
    // row must be read before this call returns.
    cx->setText(Query_chexi.FieldByName("mc").AsString());
    GridEh_chexi->hide();
    tycx->setFocus();
  });
  connect(GridEh_rk, &QAbstractItemView::doubleClicked, this, [this] {
    // The grid is no button that ApplyRights could switch off, so the right is checked at the
    // moment of opening.
    if (UserHolds(RightOf(kOpenLineRight, Type()))) OpenLineEditor();
  });
  // Enter walks the head in this order.
  const QList<QWidget*> order = {gys, lxdh, jsfs, fpzl, ywy, fhfs, dbfs, bz, C_yhl, C_yh, C_ysf, C_sfje};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  setTabOrder(car_code, rkrq);
  setTabOrder(rkrq, ck);
  // Part codes in the letter case the settings ask for ("1" upper, "0" lower, else as typed).
  connect(pjbm, &QLineEdit::textEdited, this, [this](const QString& t) {
    // textEdited comes from typing and not from setText, so the correction below does not call
    // this handler again, and codes filled from the pick list keep their letter case.
    const QString lock = Params().cs_rk_lock;
    const QString want = lock == "1" ? t.toUpper() : lock == "0" ? t.toLower() : t;
    if (want == t) return;
    // setText moves the cursor to the end. Restoring the position lets the clerk go on typing in
    // the middle of a code.
    const int pos = pjbm->cursorPosition();
    pjbm->setText(want);
    pjbm->setCursorPosition(pos);
  });
  // Our key handling comes before the form's navigation (filters run newest first).
  qApp->installEventFilter(this);
}

TForm_rk_rkd::~TForm_rk_rkd() {
  // The filter was set on the whole application, not on this form's widgets alone, so it is taken
  // off before the members go.
  qApp->removeEventFilter(this);
  // A form destroyed while shown takes the focus from its boxes as the base class hides
  // it; their exit handlers must not run on the half-destroyed form.
  for (QLineEdit* box : findChildren<QLineEdit*>()) disconnect(box, nullptr, this, nullptr);
}

// Prepares the window for a new bill: layouts, rights, lists, defaults, focus and then the lines.
// BillPrefix, Type() and the number in car_code are read as they stand, so the opener has to set
// them before.
void TForm_rk_rkd::FormShow() {
  if (Params().cs_rkd_winmax == "1") setWindowState(Qt::WindowMaximized);
  GridEh_rk->RestoreLayout(vcl::GridLayoutFile(), "TForm_rk_rkd$GridEh_rk");
  GridEh_show->RestoreLayout(vcl::GridLayoutFile(), "TForm_rk_rkd$GridEh_show");
  SB_js->setText(Type() == BillType::Order ? "④保存[F1]" : "④结算[F1]");
  ApplyRights();
  // While filling_ is set, jsfsChange and fpzlChange return at once. Otherwise filling the lists
  // could query the database for selections that nobody made.
  filling_ = true;
  FillDictComboById(jsfs, "结算方式", "1");
  FillDictComboById(fpzl, "发票种类", "1");
  FillUserCombo(ywy);
  for (auto [box, category] : {std::pair<QComboBox*, const char*>{pjfl, "配件分类"},
                               {tycx, "通用车型"},
                               {cd, "产地"},
                               {dw, "单位"},
                               {hw, "货位"},
                               {fhfs, "发货方式"},
                               {dbfs, "打包方式"}}) {
    FillDictComboByName(box, QString::fromUtf8(category), "0");
    // These boxes start empty: the list is there to pick from, but no entry is preset.
    box->setCurrentIndex(-1);
    box->setEditText({});
  }
  FillDictComboById(ck, "仓库", "0");
  if (!Params().cs_qt_ckmc.isEmpty()) ck->addItem(Params().cs_qt_ckmc);
  // The last entry is selected. That is the warehouse named in the settings when there is one, as
  // it was just appended, and otherwise the last one of the dictionary.
  ck->setCurrentIndex(ck->count() - 1);
  filling_ = false;
  // The handler was suppressed during filling, so it is run by hand; SettleModeFlag must match the
  // preset settlement before amounts are computed.
  jsfsChange();
  rkrq->setDate(QDate::currentDate());
  ywy->setEditText(Login().CurMakerName);
  (Params().cs_rk_cxfs == "0" ? R_sx : R_kc)->setChecked(true);
  // The part texts are typed in the input method the settings name (empty: the user's own).
  for (QWidget* box : std::initializer_list<QWidget*>{pjmc, pjfl, cx, tycx, cd, dw, ck, pjbz, bz})
    vcl::SetImeName(box, Params().cs_rk_lock_pjmc);
  FocusByParameter();
  // The state must be set before the lines are read and the window is used, as SB_jd and LeaveBill
  // go by it.
  LoadedBillState = "0";
  car_fresh();
}

// Goes through kRights with the code for the current bill type. FormShow calls it rather than the
// constructor, because the type has to be known.
void TForm_rk_rkd::ApplyRights() {
  for (const RightRow& r : kRights) {
    auto* b = findChild<QPushButton*>(r.control);
    const QString right = RightOf(r, Type());
    // No code for this bill type: the button is off for everybody, whatever rights the user has.
    if (right.isEmpty())
      b->setEnabled(false);
    else
      SetSpeedButtonRight(b, nullptr, right);
  }
}

void TForm_rk_rkd::FocusByParameter() {
  // "GYS" puts the cursor on the supplier and "PJBM" on the part code. Another value, an empty one
  // included, goes to the part name.
  const QString f = Params().cs_rk_mrzd;
  (f == "GYS" ? static_cast<QWidget*>(gys) : f == "PJBM" ? pjbm : pjmc)->setFocus();
}

// Adds up a column of the lines as car_fresh last read them, without moving the current record. It
// does not query, so after a change to the lines car_fresh has to run first. No lines give zero.
Decimal TForm_rk_rkd::SumOf(const QString& field) const {
  Decimal s;
  const int col = Query_rk.FieldIndex(field);
  for (int i = 0; i < Query_rk.RecordCount(); ++i) s += Decimal::FromVariant(Query_rk.Value(i, col));
  return s;
}

// Reads the lines of the bill in car_code and derives the totals from them. Each method that
// changes lines or the number ends up here, so grid and amounts stay in step with the database.
void TForm_rk_rkd::car_fresh() {
  // isbmp 0 and 1 mark the two kinds of picture (see GridEh_showChoose); other values and null
  // give an empty mark in the picture column.
  Query_rk.SetSQL(
      "select StorageList.*, case when isbmp in (0, 1) then '√' else '' end as isbmpN from StorageList "
      "where car_code = :code order by id asc");
  Query_rk.Bind("code", car_code->text());
  Query_rk.Open();
  // Lines are in id order, so the last row is the one added most recently.
  if (HasLines()) GridEh_rk->SetCurrentSourceRow(Query_rk.RecordCount() - 1);
  // A changed text in C_pjje triggers car_je_change, which brings the payable and the payment up
  // to date.
  SetAmount(C_pjje, SumOf("jhje"));
  SetAmount(C_bhse, SumOf("C_bhse_jh"));
  // Without a discount rate the discount amount starts again from 0 at each refresh.
  if (Val(C_yhl).IsZero()) SetAmount(C_yh, 0);
}

Decimal TForm_rk_rkd::Payment() const {
  // The payable is the lines' exact sum and may carry sub-fen amounts: paying it as shown
  // pays it exactly, leaving nothing owed.
  return PaymentOf(C_sfje, Val(C_yfje));
}

// Payable is parts less discount plus freight: 1000 - 50 + 30 gives 980. The parts sum enters
// exactly, discount and freight as rounded money.
void TForm_rk_rkd::car_je_change() {
  SetAmount(C_yfje, Val(C_pjje) - MoneyOf(C_yh) + MoneyOf(C_ysf));
  // With the flag "0" nothing is paid now, so the payment becomes 0; otherwise the full payable is
  // proposed. Either way an amount typed before is replaced.
  SetAmount(C_sfje, SettleModeFlag != "0" ? Val(C_yfje) : Decimal());
}

// The rate counts in tenths: parts of 200 with a rate of 1 give a discount of 20. The result goes
// to C_yh, whose change recomputes the payable. An emptied rate sets the discount back to 0.
void TForm_rk_rkd::C_yhlChange() {
  if (C_yhl->text().trimmed().isEmpty())
    SetAmount(C_yh, 0);
  else
    SetAmount(C_yh, Val(C_pjje) * Val(C_yhl) / 10);
}

// Looks up the flag of the chosen settlement and recomputes, because the flag decides whether a
// payment is proposed.
void TForm_rk_rkd::jsfsChange() {
  if (filling_) return;
  SettleModeFlag = SettleModeFlagOf(Data().Conn, jsfs->currentText());
  car_je_change();
}

void TForm_rk_rkd::fpzlChange() {
  if (filling_) return;
  // If several entries carry the same name, the one with the lowest id gives the rate.
  const QVariant sl =
      Data().Conn.Scalar(vcl::Dialect(Data().Conn.engine())
                             .Limit("select sl from DataDictionary where lb = '发票种类' and mc = :mc order by id", 1),
                         {{"mc", fpzl->currentText()}});
  // An invoice type that is not in the dictionary, or an empty one, sets the rate to 0 and leaves
  // the net amount and the lines as they are.
  if (!sl.isValid()) {
    C_sl->setText("0");
    return;
  }
  const QString rate = sl.toString();
  C_sl->setText(rate);
  // The rate is compared as text, so "17.0" would take this branch. Here the net amount is worked
  // out in the box alone: parts of 1000 at rate 3 give 1000 - 30 = 970.00.
  if (rate != "17") {
    SetAmount(C_bhse, (Val(C_pjje) - Val(C_pjje) * Val(C_sl) / 100).Round(2));
    return;
  }
  // This rate is stored in the lines of the bill, and car_fresh then takes the net amount from the
  // lines' C_bhse_jh instead of computing it here.
  Data().Conn.Exec("update StorageList set C_sl = :sl where car_code = :code",
                   {{"sl", Decimal::ParseOr0(rate)}, {"code", car_code->text()}});
  car_fresh();
}

// ---------------------------------------------------------------- supplier

void TForm_rk_rkd::gysChange() {
  // Empty text must stop here: its pattern would be "%%", which matches each supplier with a name.
  if (gys->text().isEmpty()) {
    GridEh_gys->hide();
    return;
  }
  Query_gys.SetSQL(
      "select khmc, lxdh from Supplier where khmc_jm like :t escape '\\' or khmc like :t escape '\\' "
      "order by id");
  Query_gys.Bind("t", Pattern(gys->text(), "3"));
  Query_gys.Open();
  // The list opens only while the clerk is in the box. When GridEh_gysChoose sets the name, the
  // focus is in the grid and the list stays closed.
  if (Query_gys.IsEmpty() || !gys->hasFocus()) GridEh_gys->hide();
  else vcl::ShowDropDown(GridEh_gys, gys, 200);
}

void TForm_rk_rkd::GridEh_gysChoose() {
  if (Query_gys.IsEmpty()) return;
  Query_gys.MoveTo(std::max(0, GridEh_gys->CurrentSourceRow()));
  // Both values are read before either box is set, since gys->setText runs gysChange, which opens
  // Query_gys anew and loses the chosen row.
  const QString name = Query_gys.FieldByName("khmc").AsString(), phone = Query_gys.FieldByName("lxdh").AsString();
  gys->setText(name);
  lxdh->setText(phone);
  GridEh_gys->hide();
  gys->setFocus();
}

// ---------------------------------------------------------------- line entry

void TForm_rk_rkd::PartLookup(QLineEdit* box) {
  // Filled by PartLookupSql and bound to the query further down; the names in the SQL text and
  // these values belong together.
  vcl::Params p;
  const bool byCode = box == pjbm;
  // Code and name each have their own match setting, and the radio button decides between part
  // master and stock.
  const QString sql = box->text().isEmpty()
                          ? QString()
                          : PartLookupSql(box->text(), byCode, byCode ? Params().cs_rk_bmcx : Params().cs_rk_mccx,
                                          R_sx->isChecked(), Data().Conn.engine(), &p);
  // Covers the empty box as well as text without a usable term; an older list must not stay open
  // over it.
  if (sql.isEmpty()) {
    GridEh_show->hide();
    return;
  }
  Query_show.SetSQL(sql);
  Query_show.Bind(p);
  Query_show.Open();
  // Remembered so that Esc can close the list and return to the box it belongs to (see reject).
  showOwner_ = box;
  if (Query_show.IsEmpty()) GridEh_show->hide();
  else vcl::ShowDropDown(GridEh_show, box, byCode ? 220 : 200);
}

// Copies the chosen part into the entry boxes. `keepBin` leaves the bin as it is. The quantity is
// not touched but gets the focus, as it is the next thing to type.
void TForm_rk_rkd::GridEh_showChoose(bool keepBin) {
  if (Query_show.IsEmpty()) return;
  Query_show.MoveTo(std::max(0, GridEh_show->CurrentSourceRow()));
  auto field = [this](const char* f) { return Query_show.FieldByName(f).AsString(); };
  // Keeps cxChange from opening the car model list when cx is filled below.
  filling_ = true;
  jhdj->setText(field("jhdj"));
  // setText emits no signal when the text stays the same, so the derived prices are also computed
  // by a direct call.
  jhdjChange();
  // Must come after the cost: a change of jhdj recomputes ycdj, lsdj, pfdj, dbdj and wbdj from it,
  // and the prices stored with the part would be overwritten if they were set earlier. The object
  // name of each box serves as the column name.
  for (QLineEdit* e : {ycdj, lsdj, lsdj1, lsdj2, lsdj3, lsdj4, pfdj, dbdj, wbdj, ycbm, hhm})
    e->setText(field(e->objectName().toUtf8().constData()));
  pjfl->setEditText(field("pjfl"));
  cx->setText(field("cx"));
  tycx->setEditText(field("tycx"));
  cd->setEditText(field("cd"));
  dw->setEditText(field("dw"));
  // A stock row has a warehouse of its own, which is added as the last entry and selected. A row
  // of the part master leaves the warehouse box alone.
  const bool fromStock = !R_sx->isChecked();
  if (fromStock) {
    FillDictComboById(ck, "仓库", "0");
    ck->addItem(field("ck"));
    ck->setCurrentIndex(ck->count() - 1);
  }
  if (!keepBin) hw->setEditText(field("hw"));
  bz->setText(field("bz"));
  pjbm->setText(field("pjbm"));
  pjmc->setText(field("pjmc"));
  pjmc_jm->setText(field("pjmc_jm"));
  pjmc_wbjm->setText(field("pjmc_wbjm"));
  filling_ = false;
  GridEh_show->hide();
  GridEh_chexi->hide();
  // The earlier picture is dropped first, so that a part without one does not inherit it.
  Photo.clear();
  PhotoExt.clear();
  Image1->clear();
  // 2 stands for no picture here. Rows of the part master are given it without reading the column.
  const int kind = fromStock ? Query_show.FieldByName("isbmp").AsInteger() : 2;
  if (fromStock && (kind == 0 || kind == 1) && !Query_show.FieldByName("photo").IsNull()) {
    Photo = Query_show.FieldByName("photo").Value().toByteArray();
    // The stored kind becomes the extension that goes along with the new line: 0 is ".JPG", 1 is
    // ".BMP".
    PhotoExt = kind == 0 ? ".JPG" : ".BMP";
    QPixmap pm;
    pm.loadFromData(Photo);
    Image1->setPixmap(pm.scaled(Image1->size(), Qt::KeepAspectRatio));
  }
  rksl->setFocus();
}

// Recomputes both short codes when the name box is left or Enter is accepted in it, so codes
// corrected by hand are replaced the next time this happens.
void TForm_rk_rkd::pjmcExit() {
  pjmc_jm->setText(GetPinyinInitials(pjmc->text()));
  pjmc_wbjm->setText(GetWubiCode(pjmc->text()));
}

// Derives five prices from the cost with the factors of the settings: cost 100 and factor 1.3 give
// 130. It runs on each change of the cost, so a price that should differ has to be typed after it.
// The prices A to D are not derived.
void TForm_rk_rkd::jhdjChange() {
  // An emptied cost box leaves the other prices standing.
  if (jhdj->text().trimmed().isEmpty()) return;
  const Decimal cost = Val(jhdj);
  const ParamValues& p = Params();
  ycdj->setText(Num(cost * p.cs_ycdj_bl));
  lsdj->setText(Num(cost * p.cs_lsdj_bl));
  pfdj->setText(Num(cost * p.cs_pfdj_bl));
  dbdj->setText(Num(cost * p.cs_dbdj_bl));
  wbdj->setText(Num(cost * p.cs_wbdj_bl));
}

void TForm_rk_rkd::cxChange() {
  if (cx->text().isEmpty()) {
    GridEh_chexi->hide();
    return;
  }
  Query_chexi.SetSQL(
      "select mc from DataDictionary where lb = '车型' and (mc like :t escape '\\' or mc_jm like :t "
      "escape '\\') order by id");
  Query_chexi.Bind("t", Pattern(cx->text(), "3"));
  Query_chexi.Open();
  // No list while a chosen part is being filled in, or when the text was set from outside the box.
  if (Query_chexi.IsEmpty() || filling_ || !cx->hasFocus()) GridEh_chexi->hide();
  else vcl::ShowDropDown(GridEh_chexi, cx, 270);
}

// Lists the car models without a filter, for the link below the entry boxes and for the Down key
// in an empty cx box.
void TForm_rk_rkd::ListAllModels() {
  Query_chexi.SetSQL("select mc from DataDictionary where lb = '车型' order by id");
  Query_chexi.Open();
  GridEh_chexi->setFixedHeight(270);
  GridEh_chexi->setVisible(!Query_chexi.IsEmpty());
}

// The chosen source of the pick list is kept in the settings, which are then loaded again.
void TForm_rk_rkd::SetPickSource(const QString& source) {
  try {
    // Settings are read from the newest row, the one with the highest id, so that row is updated.
    // If the update fails, the reload is skipped and the error shown.
    Data().Conn.Exec("update ParameterPrice set kc_sx = :s where id = (select max(id) from ParameterPrice)",
                     {{"s", source}});
    RefreshParams(Data().Conn, {QCoreApplication::applicationDirPath(), {}});
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  }
}

void TForm_rk_rkd::R_kcClick() { SetPickSource("KC"); }

void TForm_rk_rkd::R_sxClick() { SetPickSource("SX"); }

// Empties the picture of the line being entered; lines already on the bill keep theirs.
void TForm_rk_rkd::Btn_delClick() {
  Photo.clear();
  PhotoExt.clear();
  Image1->clear();
}

// Empties the entry boxes for the next part. Warehouse and stock limits are left as they are, so
// they carry over from line to line.
void TForm_rk_rkd::ClearEntry() {
  for (QLineEdit* e : {pjbm, pjmc, ycbm, hhm, cx, rksl, jhdj, lsdj, lsdj1, lsdj2, lsdj3, lsdj4, pfdj, dbdj, ycdj, wbdj,
                       pjmc_jm, pjmc_wbjm, pjbz})
    e->clear();
  for (QComboBox* c : {pjfl, tycx, cd, dw, hw}) {
    // If the index is already -1, setting it changes nothing and typed text would remain, so the
    // text is cleared separately.
    c->setCurrentIndex(-1);
    c->setEditText({});
  }
  Btn_delClick();
  GridEh_show->hide();
  GridEh_chexi->hide();
  pjbm->setFocus();
}

void TForm_rk_rkd::Btn_clearClick() { ClearEntry(); }

// Checks the boxes, stores them as a line, then refreshes. On a failed check, a duplicate or a
// database error it returns with the boxes still filled, so nothing has to be typed again.
void TForm_rk_rkd::Btn_addClick() {
  if (pjmc->text().isEmpty()) {
    vcl::ShowInfo("配件名称不能为空！", this);
    pjmc->setFocus();
    return;
  }
  // A return is recognised by the window title, so this text must equal the caption the window is
  // opened with for returns.
  if (windowTitle() == "入库退货单") {
    const QString q = rksl->text().trimmed();
    if (q.isEmpty() || q == "0") {
      vcl::ShowInfo("退货时数量不能为空！", this);
      rksl->setFocus();
      return;
    }
    // Returned quantities are stored as negative numbers: "-5" passes, "5" is refused.
    if (!q.startsWith('-')) {
      vcl::ShowInfo("退货时入库数量请填写负数！", this);
      rksl->setFocus();
      return;
    }
  }
  if (ck->currentText().isEmpty()) {
    vcl::ShowInfo("仓库不能为空！", this);
    ck->setFocus();
    return;
  }
  if (!CheckPartNumberBoxes(this)) return;
  // Empty stock limits are stored as 50 for the upper and 1 for the lower one.
  const QString upper = kcsx->text().isEmpty() ? QString("50") : kcsx->text();
  const QString lower = kcxx->text().isEmpty() ? QString("1") : kcxx->text();
  const QString now = Now();
  NewLine line;
  // The names are the column names of the line. car_code ties it to the bill, and C_sl takes the
  // tax rate shown at this moment. The short forms of cx and tycx have no box and are computed
  // here.
  line.columns = {{"car_code", car_code->text()},
                  {"C_sl", Val(C_sl)},
                  {"pjbm", pjbm->text()},
                  {"pjmc", pjmc->text()},
                  {"pjmc_jm", pjmc_jm->text()},
                  {"pjmc_wbjm", pjmc_wbjm->text()},
                  {"ycbm", ycbm->text()},
                  {"hhm", hhm->text()},
                  {"pjfl", pjfl->currentText()},
                  {"cx", cx->text()},
                  {"cx_jm", GetPinyinInitials(cx->text())},
                  {"tycx", tycx->currentText()},
                  {"tycx_jm", GetPinyinInitials(tycx->currentText())},
                  {"cd", cd->currentText()},
                  {"dw", dw->currentText()},
                  {"ck", ck->currentText()},
                  {"hw", hw->currentText()},
                  {"kcsx", Decimal::ParseOr0(upper)},
                  {"kcxx", Decimal::ParseOr0(lower)},
                  {"bz", pjbz->text()},
                  {"car_name", Login().CurUserName},
                  {"oper_name", Login().CurUserName},
                  {"oper_time", now}};
  // Each name is both the column and the object name of its box, so a price added here needs a
  // QLineEdit of exactly that name.
  const QStringList prices = {"rksl",  "jhdj",  "ycdj", "lsdj", "lsdj1", "lsdj2",
                              "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj"};
  for (const QString& f : prices) line.columns.Set(f, Val(findChild<QLineEdit*>(f)));
  line.photo = Photo;
  line.photoExt = PhotoExt;
  line.masterRemark = bz->text();
  try {
    // The part is already on this bill: nothing is added up, and the clerk is told to change the
    // existing line.
    if (AddBillLine(Data().Conn, line) == AddLineResult::AlreadyOnBill) {
      vcl::MsgBox("本配件在该单据中已存在，请在列表中点击修改！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      return;
    }
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  car_fresh();
  // The lists are read again so that values typed for the first time with this part can be picked
  // for the next one.
  for (auto [box, category] : {std::pair<QComboBox*, const char*>{pjfl, "配件分类"},
                               {tycx, "通用车型"},
                               {cd, "产地"},
                               {dw, "单位"},
                               {hw, "货位"}})
    FillDictComboByName(box, QString::fromUtf8(category), "0");
  // Comes last, because it also empties the boxes whose lists were just refilled.
  ClearEntry();
}

// The rk:: is needed: without it the name would find this member function and not the free
// function.
void TForm_rk_rkd::OpenPartNamePicker() { rk::OpenPartNamePicker("RKD_ADD", this); }

// Opens the editor for the current line, handing over its values as text. Reached from SB_xg and
// from a double click or Enter in the grid; the latter two check kOpenLineRight themselves.
void TForm_rk_rkd::OpenLineEditor() {
  if (!HasLines()) return;
  Query_rk.MoveTo(std::max(0, GridEh_rk->CurrentSourceRow()));
  OpenRequest r{.formClass = "TForm_rk_rkd_edit_rk", .caption = "配件资料[修改]", .billPrefix = BillPrefix,
                .billCode = car_code->text(), .callerTag = "rk", .owner = this};
  // The id names the line to change. The fields below are read from the row of the last car_fresh,
  // so their names must be columns of StorageList.
  r.extra["ID"] = Query_rk.FieldByName("id").AsString();
  r.extra["car_bs"] = Query_rk.FieldByName("car_bs").AsString();
  for (const char* f :
       {"pjbm", "pjmc",  "pjmc_jm", "ycbm",  "hhm",   "pjfl", "cx",   "tycx", "cd", "dw", "rksl", "jhdj", "ycdj",
        "lsdj", "lsdj1", "lsdj2",   "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj", "hw", "ck", "kcsx", "kcxx", "bz"})
    r.extra[f] = Query_rk.FieldByName(f).AsString();
  OpenForm(r);
}

void TForm_rk_rkd::OpenHistory(const QString& tag) {
  // By part: needs a row of the pick list to read.
  if (tag != "RKD_GYS" && (GridEh_show->isHidden() || Query_show.IsEmpty())) return;
  OpenRequest r{.formClass = "TForm_rk_rkd_lscx", .caption = "入库历史查询", .billPrefix = BillPrefix,
                .mode = "RKLS", .callerTag = tag, .owner = this};
  // The history's filters: the part of the pick list's current row and the supplier.
  if (tag != "RKD_GYS") {
    Query_show.MoveTo(std::max(0, GridEh_show->CurrentSourceRow()));
    for (const char* f : {"pjbm", "pjmc", "cx", "cd"}) r.extra[f] = Query_show.FieldByName(f).AsString();
  }
  // So "RKD_PJ" filters by part, "RKD_GYS" by supplier, and "RKD_PJ_GYS" by both.
  if (tag != "RKD_PJ") r.extra["gys_mx"] = gys->text();
  OpenForm(r);
}

void TForm_rk_rkd::GN_dcClick() {
  if (!HasLines()) return;
  vcl::SaveDialog dlg;
  dlg.Filter = "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)|*.xls";
  dlg.FileName = "*.xls";
  vcl::ExportGridByDialog(*GridEh_rk, dlg, this);
}

void TForm_rk_rkd::GN_sjzdClick() {
  OpenForm({.formClass = "TForm_sjwh_jbxx", .caption = "数据字典", .callerTag = "Form_rk_rkd", .owner = this});
  // The lists are read again once OpenForm returns, with the change handlers held back meanwhile.
  filling_ = true;
  for (auto [box, category] : {std::pair<QComboBox*, const char*>{pjfl, "配件分类"},
                               {tycx, "通用车型"},
                               {cd, "产地"},
                               {dw, "单位"},
                               {hw, "货位"},
                               {ck, "仓库"},
                               {fhfs, "发货方式"},
                               {dbfs, "打包方式"}}) {
    // Filling a list may change the text of its box, so what the clerk had entered is put back
    // afterwards.
    const QString kept = box->currentText();
    FillDictComboByName(box, QString::fromUtf8(category), "0");
    box->setEditText(kept);
  }
  filling_ = false;
}

// ---------------------------------------------------------------- numbers and leaving

void TForm_rk_rkd::car_newcode() {
  // The new number must stand before the boxes are reset: changing fpzl below can run fpzlChange,
  // which writes a tax rate to the lines of the number shown. With the old number still there it
  // would change the finished bill.
  car_code->setText(NewBillCode("Storage", BillPrefix));
  gys->clear();
  lxdh->clear();
  SB_jd->setText("旧单[F5]");
  fpzl->setCurrentIndex(0);
  fhfs->setEditText({});
  dbfs->setEditText({});
  ywy->setEditText(Login().CurMakerName);
  rkrq->setDate(QDate::currentDate());
  for (QLineEdit* e : {C_pjje, C_sl, C_bhse, C_ysf, C_yh, C_yhl, C_sfje, bz}) e->clear();
  // State and number are both those of a new bill before car_fresh reads its lines, normally none,
  // and sets the totals to match.
  LoadedBillState = "0";
  car_fresh();
  FocusByParameter();
}

// Resets the head but keeps the number. Unlike car_newcode it also deselects settlement, invoice
// type and buyer.
void TForm_rk_rkd::car_newcode_fresh() {
  rkrq->setDate(QDate::currentDate());
  gys->clear();
  lxdh->clear();
  for (QComboBox* c : {jsfs, fpzl, ywy}) c->setCurrentIndex(-1);
  for (QLineEdit* e : {C_pjje, C_sl, C_bhse, C_ysf, C_yfje, C_yh, C_sfje, bz}) e->clear();
  LoadedBillState = "0";
  car_fresh();
}

void TForm_rk_rkd::car_code_del() { DropUnsavedBill(Data().Conn, car_code->text()); }

// Removes the head row alone, and only while its car_bs is '0'; a head in another state stays.
void TForm_rk_rkd::car_code_del_yesno() {
  Data().Conn.Exec("delete from Storage where car_code = :c and car_bs = '0'", {{"c", car_code->text()}});
}

// Counts the lines on the bill that are not yet in stock (car_bs '0'), read from the database
// rather than the grid. LeaveBill decides by it whether there is something to ask about.
int TForm_rk_rkd::NewLineCount() {
  vcl::Query q(Data().Conn);
  // The filter text and BindRecordFilter belong together: the one brings the placeholders, the
  // other their values.
  q.SetSQL("select count(*) from StorageList where car_code = :code and car_bs = '0' and " + RecordFilterSql());
  q.Bind("code", car_code->text());
  BindRecordFilter(q);
  q.Open();
  // count(*) returns one row even when nothing matches, so the field can be read without a test.
  return q.Fields(0).AsInteger();
}

// Collects the head as it stands in the boxes at the time of the call. Freight and discount go in
// as rounded money, the payment through Payment(), the remaining amounts with their exact values.
// The discount rate is not part of it; Hold passes it separately.
HeadValues TForm_rk_rkd::Head() const {
  HeadValues h;
  h.rkrq = rkrq->date().toString("yyyy-MM-dd");
  h.gys = gys->text();
  h.lxdh = lxdh->text();
  h.jsfs = jsfs->currentText();
  h.fpzl = fpzl->currentText();
  h.ywy = ywy->currentText();
  h.fhfs = fhfs->currentText();
  h.dbfs = dbfs->currentText();
  h.bz = bz->text();
  h.C_pjje = Val(C_pjje);
  h.C_sl = Val(C_sl);
  h.C_bhse = Val(C_bhse);
  h.C_ysf = MoneyOf(C_ysf);
  h.C_yfje = Val(C_yfje);
  h.C_yh = MoneyOf(C_yh);
  h.C_sfje = Payment();
  return h;
}

// The plain hold (Ctrl+S) or the hold on leaving the window (see HoldBill). A bill that is
// completed by now is not held: the clerk is told, and the window goes on with it as the
// completed bill it is (leaving it then holds nothing). False then.
bool TForm_rk_rkd::Hold(bool plain) {
  const QString code = car_code->text();
  if (HoldBill(Data().Conn, code, plain ? HoldKind::Plain : HoldKind::Leaving, Head(), Val(C_yhl),
               Actor::Current()))
    return true;
  // The wording depends on whether this window already knew the bill as completed or learns it
  // just now.
  const QString& text = LoadedBillState == "2" ? kHoldCompletedMessage : kHoldCompletedElsewhereMessage;
  vcl::MsgBox(text.arg(code), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
  // From here F5 acts as cancel and LeaveBill takes the path for completed bills; the lines are
  // read again to show their present state.
  LoadedBillState = "2";
  SB_jd->setText("取消[F5]");
  car_fresh();
  return false;
}

bool TForm_rk_rkd::LeavingHold() { return Hold(false); }

// True means the caller may go on, which includes a bill without lines, where there is nothing to
// hold. False means the bill turned out to be completed.
bool TForm_rk_rkd::GN_bcClick() {
  if (!HasLines()) return true;
  if (!Hold(true)) return false;
  vcl::ShowInfo("单据己暂存，但配件尚未更新库存！", this);
  return true;
}

// Settles what happens to the current bill before the window closes or moves to another. Done lets
// the caller go on; Cancelled means the window stays on the bill, either by the clerk's choice or
// because a hold was refused. `closing` changes the wording of the question and nothing else.
TForm_rk_rkd::Leave TForm_rk_rkd::LeaveBill(bool closing) {
  const bool fresh = NewLineCount() > 0;
  if (LoadedBillState != "2") {
    if (!fresh) {
      // Nothing new was added, but the head may have been edited, so a bill with lines is held
      // again without asking.
      if (HasLines() && !LeavingHold()) return Leave::Cancelled;
      car_code_del();
      return Leave::Done;
    }
    // Names what "No" will do. In state "1" the newly entered parts are deleted; otherwise the
    // bill is voided.
    const QString what = LoadedBillState == "1" ? "删除新录入的配件" : closing ? "作废单据" : "作废";
    const vcl::MsgResult a =
        vcl::MsgBox("当前单据尚未保存，是否暂存该单据？\r\r\r是－暂存  否－不保存(" + what + ")  取消－返回",
                    vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, this);
    if (a == vcl::MsgResult::Cancel) return Leave::Cancelled;
    if (a == vcl::MsgResult::Yes) {
      if (!LeavingHold()) return Leave::Cancelled;
      vcl::ShowInfo("单据己暂存，但配件尚未更新库存！", this);
      // The window already moves to the next number here. SB_zcClick notices the changed number
      // and takes no second one.
      car_newcode();
      return Leave::Done;
    }
    car_code_del();
    return Leave::Done;
  }
  // A completed bill without new lines needs no question.
  if (!fresh) {
    car_code_del();
    return Leave::Done;
  }
  const vcl::MsgResult a =
      vcl::MsgBox("当前单据存在未入库的配件，是否要保存入库？\r\r\r是－结算  否－不保存(删除新录入的配件)  取消－返回",
                  vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, this);
  if (a == vcl::MsgResult::Cancel) return Leave::Cancelled;
  if (a == vcl::MsgResult::Yes) {
    // SB_jsClick opens the prompt but does not report the outcome, so the window stays open in
    // either case and can be left afterwards.
    if (SB_js->isEnabled()) SB_jsClick();
    return Leave::Cancelled;  // the completion prompt decides; the form stays
  }
  // Answer "No": by the text of the question, the parts not yet in stock are dropped and the
  // completed bill remains.
  car_code_del();
  return Leave::Done;
}

void TForm_rk_rkd::SB_zcClick() {
  // Kept for the comparison below: it tells whether LeaveBill has already moved to a new number.
  const QString before = car_code->text();
  if (LeaveBill(false) == Leave::Cancelled) return;
  if (car_code->text() == before) car_newcode();  // a leaving hold already took the next number
  SB_jd->setText("旧单[F5]");
}

// Starts a new bill from one that has lines. "No" drops what is unsaved; an empty bill is already
// a new one, so nothing happens.
void TForm_rk_rkd::GN_xjdjClick() {
  if (!HasLines()) return;
  if (vcl::MsgBox("当前单据尚未保存，是否暂存该单据？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) ==
      vcl::MsgResult::Yes) {
    if (!GN_bcClick()) return;  // completed meanwhile: the window stays on it
  } else {
    car_code_del();
  }
  // The first call issues the number and presets the first invoice type and the buyer, the second
  // deselects these again along with the settlement.
  car_newcode();
  car_newcode_fresh();
}

// Closing asks the same question as the other ways of leaving; a cancelled question keeps the
// window open.
void TForm_rk_rkd::closeEvent(QCloseEvent* e) {
  if (LeaveBill(true) == Leave::Cancelled)
    e->ignore();
  else
    e->accept();
}

// Esc arrives here. It first closes an open supplier list, then an open part list, and leaves the
// bill only when neither is showing, so one key press undoes one step.
void TForm_rk_rkd::reject() {
  if (GridEh_gys->isVisible()) {
    GridEh_gys->hide();
    return;
  }
  if (GridEh_show->isVisible()) {
    GridEh_show->hide();
    if (showOwner_) showOwner_->setFocus();
    return;
  }
  if (LeaveBill(true) == Leave::Done) QDialog::reject();
}

// ---------------------------------------------------------------- completion, void, delete

void TForm_rk_rkd::SB_jsClick() {
  // The enabled state is tested here because the method is also called directly, from Enter in the
  // payment box, where a disabled button would not stop it.
  if (!SB_js->isEnabled() || !HasLines()) return;
  if (!vcl::CheckRequired(gys, "供应商名称", this)) return;
  if (!vcl::CheckRequired(jsfs, "结算方式", this)) return;
  TForm_rk_rkd_info info(this);
  info.BillCode = car_code->text();
  info.BillPrefix = BillPrefix;
  // The prompt gets the exact payable; the labels below show it and the payment with two decimals.
  info.PayableAmount = Val(C_yfje);
  info.L_1->setText("本次应付金额：￥" + Val(C_yfje).ToString(2));
  info.L_2->setText("本次付款金额：￥" + Payment().ToString(2));
  info.L_3->setText("总数量：" + Num(SumOf("rksl")));
  // Called after the fields are filled, so that the prompt can read them when it sets itself up.
  info.FormShow();
  if (g_infoRunner)
    g_infoRunner(info);
  else
    info.exec();
}

// Books the bill with the head as it stands in the boxes now. Errors are not shown here but passed
// on, so the caller must handle them.
void TForm_rk_rkd::car_js_print() {
  try {
    CompleteBill(Data().Conn, car_code->text(), Type(), StockRules::FromParams(), Head(), Actor::Current());
  } catch (const LinesChangedElsewhere&) {
    car_fresh();  // the lines and amounts as they stand, for the clerk to check and complete again
    throw;
  }
}

// Voids the bill after a confirmation and goes on with a new number. On a database error the
// window stays on the bill and shows the message.
void TForm_rk_rkd::SB_zfClick() {
  if (!SB_zf->isEnabled()) return;
  if (vcl::MsgBox("您确定要作废此单据吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  try {
    VoidBill(Data().Conn, car_code->text(), Type(), StockRules::FromParams());
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  car_newcode();
}

// Deletes the current line after a confirmation, with the same fallback to the first row as the
// other grid actions.
void TForm_rk_rkd::SB_scClick() {
  if (!SB_sc->isEnabled() || !HasLines()) return;
  if (vcl::MsgBox("您确定要删除此配件吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  Query_rk.MoveTo(std::max(0, GridEh_rk->CurrentSourceRow()));
  try {
    // The last argument tells DeleteLine whether this window knows the bill as completed. False as
    // a result means the bill was completed elsewhere; the code then still runs on to car_fresh,
    // so the clerk sees the lines as they are.
    if (!DeleteLine(Data().Conn, Query_rk.FieldByName("id").AsLargeInt(), Type(), StockRules::FromParams(),
                    LoadedBillState == "2")) {
      // Completed on another workstation meanwhile: the window goes on with the bill as the
      // completed bill it is, as a refused hold does.
      vcl::MsgBox(kDeleteCompletedElsewhereMessage.arg(car_code->text()), vcl::MsgButtons::Ok,
                  vcl::MsgIcon::Warning, this);
      LoadedBillState = "2";
      SB_jd->setText("取消[F5]");
    }
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  car_fresh();
}

// ---------------------------------------------------------------- keys

bool TForm_rk_rkd::eventFilter(QObject* obj, QEvent* ev) {
  // The filter sees events of the whole application. Keys for other windows, such as a message box
  // over this one, are let through, and the widget test comes before the cast because other
  // objects get key events too.
  if (ev->type() != QEvent::KeyPress || !obj->isWidgetType() || static_cast<QWidget*>(obj)->window() != this)
    return false;
  auto* ke = static_cast<QKeyEvent*>(ev);
  const int key = ke->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The keypad flag is not among these modifiers, so Home or End from the keypad counts as plain
  // too.
  const bool plain = !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
  // Keys of the whole form.
  if (plain && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                key == Qt::Key_Insert)) {
    // Home and End are taken even inside a text box, so they jump between the parts of the form
    // instead of moving the cursor.
    if (key == Qt::Key_Home) gys->setFocus();
    if (key == Qt::Key_End) C_sfje->setFocus();
    if (key == Qt::Key_PageDown) GridEh_rk->setFocus();
    if (key == Qt::Key_Insert) Btn_gnan->showMenu();
    if (key == Qt::Key_PageUp) {
      // With the car model list open, PageUp leads back to the box it belongs to, with the text
      // selected for typing over; otherwise it goes to the part code.
      if (GridEh_chexi->isVisible()) {
        cx->setFocus();
        cx->selectAll();
      } else {
        pjbm->setFocus();
      }
    }
    return true;
  }
  if (obj == cx) {
    if (key == Qt::Key_Down) {
      if (GridEh_chexi->isVisible()) {
        GridEh_chexi->setFocus();
      } else if (cx->text().isEmpty()) {
        ListAllModels();
      }
      // Down is used up in this box even when there is no list to enter, so it triggers no other
      // navigation.
      return true;
    }
    if (enter) {
      GridEh_chexi->hide();
      tycx->setFocus();
      return true;
    }
  } else if (obj == GridEh_chexi) {
    if (enter) {
      // Enter reuses the double click handler from Wire, so there is one place that takes over a
      // model.
      emit GridEh_chexi->doubleClicked(GridEh_chexi->currentIndex());
      return true;
    }
    // 0 on the keypad leads from the list back to its box; the 0 of the main keyboard is not
    // caught.
    if (key == Qt::Key_0 && (ke->modifiers() & Qt::KeypadModifier)) {
      cx->setFocus();
      return true;
    }
    // Swallowed so that the grid does not act on it; these lists are for picking. The supplier
    // list does the same.
    if (forms::IsCtrlDelete(ke)) return true;
  } else if (obj == pjbm || obj == pjmc) {
    auto* box = static_cast<QLineEdit*>(obj);
    // An apostrophe or square bracket is refused with a message and never reaches the box. Those
    // already in the text, for example from pasting, are removed at the same time.
    if (!(ke->modifiers() & Qt::ShiftModifier) &&
        (key == Qt::Key_Apostrophe || key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight)) {
      vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      QString t = box->text();
      box->setText(t.remove('[').remove(']').remove('\''));
      return true;
    }
    if (key == Qt::Key_Down && GridEh_show->isVisible()) {
      GridEh_show->setFocus();
      return true;
    }
    if (enter && obj == pjbm) {
      GridEh_show->hide();
      pjmc->setFocus();
      return true;
    }
    if (enter && obj == pjmc) {
      // Enter on an empty name opens the part picker; with a name it closes the list and moves on
      // to ycbm.
      if (pjmc->text().isEmpty()) {
        OpenPartNamePicker();
      } else {
        GridEh_show->hide();
        ycbm->setFocus();
      }
      return true;
    }
  } else if (obj == GridEh_show && enter) {
    GridEh_showChoose(true);
    return true;
  } else if (obj == gys) {
    if (key == Qt::Key_Down && GridEh_gys->isVisible()) {
      GridEh_gys->setFocus();
      return true;
    }
    if (key == Qt::Key_Up) {
      // click() has no effect on a disabled button, so the key obeys the same restriction as the
      // mouse.
      gys_cx->click();
      return true;
    }
  } else if (obj == GridEh_gys) {
    if (enter) {
      GridEh_gysChoose();
      return true;
    }
    if (key == Qt::Key_0 && (ke->modifiers() & Qt::KeypadModifier)) {
      gys->setFocus();
      return true;
    }
    if (forms::IsCtrlDelete(ke)) return true;
  } else if (obj == C_sfje && enter) {
    SB_jsClick();
    return true;
  } else if (obj == GridEh_rk && enter) {
    // Same right as for the double click. The key counts as handled even without the right, so it
    // does not travel on.
    if (UserHolds(RightOf(kOpenLineRight, Type()))) OpenLineEditor();
    return true;
  }
  // Keys not handled above go on to the widget and to the form's own navigation.
  return false;
}

}  // namespace dealer::rk
