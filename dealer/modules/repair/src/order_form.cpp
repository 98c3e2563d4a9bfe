// The repair order form: head, money panel, line grids, toolbar, and the close rules.
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/repair/order_form.h"
#include "dealer/repair/pickers.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "grid_columns.h"
#include "vcl/dialect.h"

#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::repair {

namespace {

// Set by the constructor and cleared in closeEvent or the destructor, so it names the order form
// built last and is null when none is open. The vehicle hand-backs at the end reach the form
// through it and must test for null.
TForm_wx_wxd* g_open = nullptr;
// Empty by default; RunOrderDialog then falls back to ShowModal.
std::function<void(vcl::Form&)> g_dialogRunner;
std::function<void(TForm_wx_wxd&)> g_orderRunner;

// Compared as exact text with the entry chosen in jsfs. Only this method enables the card number
// and password boxes, so the wording has to match the dictionary entry.
const QString kCardPayment = QStringLiteral("充值卡");

Decimal Amount(const QLineEdit* e) { return AmountOf(e); }

QString Yuan(Decimal v) { return "￥" + v.ToString(2); }

// The queries passed here carry an "order by", so which row survives the limit is fixed even when
// several rows match.
QString Limit1(const QString& sql) { return vcl::Dialect(Data().Conn.engine()).Limit(sql, 1); }

// Rights of a control: repair order, estimate.
struct RightRow {
  // The object name of the button; ApplyRights finds the widget by it, so renaming a button means
  // changing it here too.
  const char* control;
  const char* wx;
  // Null means the button has no place on an estimate: ApplyRights then disables and locks it
  // without asking for a right.
  const char* wgj;
};
// Buttons that are not listed, such as SB_tld, SB_tc and Btn_sh, are left alone by ApplyRights.
// Both settle buttons share one right, so they are granted or refused together.
const RightRow kRights[] = {
    {"SB_sj", "qx701", "qx721"},   {"SB_gjzr", "qx702", nullptr}, {"SPB_zf", "qx703", "qx723"},
    {"SB_2", "qx704", "qx724"},    {"SB_scfj", "qx705", "qx725"}, {"SB_zc", "qx706", "qx726"},
    {"SB_js", "qx707", "qx727"},   {"SB_js2", "qx707", "qx727"},  {"SB_jcd", "qx902", "qx902"},
    {"SB_lld", "qx903", "qx903"},  {"SB_pgd", "qx904", "qx904"},  {"SPB_wxls", "qx709", "qx729"},
    {"SPB_skls", "qx710", "qx730"}, {"SPB_clda", "qx711", "qx731"}, {"SB_xz", "qx712", "qx732"},
    {"SB_xg", "qx713", "qx733"},   {"SB_sc", "qx714", "qx734"},   {"SB_pg", "qx715", "qx735"},
    {"SPB_xz", "qx716", "qx736"},  {"SPB_xg", "qx717", "qx737"},  {"SPB_sc", "qx718", "qx738"},
    {"SPB_jj", "qx719", "qx739"},  {"SPB_sglr", "qx720", "qx740"},
};

// These are column names of RepairCustomer and also the object names of the line edits on the
// form. TakeVehicle relies on that double use to put each value into its box.
const QStringList kVehicleCols = {"cphm", "cx", "fdjh", "vinh", "dph", "khmc", "lxdh", "lxr", "dz", "khdm", "csys"};
// What the plate list and the member card copy from a vehicle file.
const QStringList kVehicleFileCols = kVehicleCols + QStringList{"bdh", "cxfl", "syxz", "yb"};

// Reads the record the query stands on, so a caller that wants another row has to move the query
// first.
QMap<QString, QString> VehicleFields(const vcl::Query& q, const QStringList& cols) {
  QMap<QString, QString> v;
  for (const QString& c : cols) v[c] = q.FieldByName(c).AsString();
  return v;
}

// Lines are drawn green when free, red when virtual (green wins), blue for an urgent part.
vcl::RowStyle LineStyle(const vcl::Query& q, int row) {
  // The urgent mark is tested first and beats the other two: a line with hw "*J*" and car_zs "1"
  // comes out blue, not green.
  vcl::RowStyle s;
  // A row outside the loaded records keeps the default style instead of reading past the end.
  if (row < 0 || row >= q.RecordCount()) return s;
  auto v = [&](const char* f) {
    // One style function serves both grids, and the labour query selects no hw column. A column
    // that isn't there therefore reads as empty text and matches none of the tests.
    const int col = q.FieldIndex(f);
    return col < 0 ? QString() : q.Value(row, col).toString();
  };
  if (v("hw") == "*J*") s.foreground = Qt::blue;
  else if (v("car_zs") == "1") s.foreground = Qt::darkGreen;
  else if (v("car_kdd") == "1") s.foreground = Qt::red;
  return s;
}

// A page's line grid: the columns at `counted` count the lines, those at `summed` add up,
// those at `money` show two decimals; the rows take their line's colour.
vcl::DataGrid* AddLineGrid(vcl::Form* form, QBoxLayout* page, const char* name, vcl::Query* lines,
                           QVector<vcl::GridColumn> columns, std::initializer_list<int> counted,
                           std::initializer_list<int> summed, std::initializer_list<int> money) {
  // The three lists hold positions in `columns`, not field names. Inserting or moving a column
  // shifts them, so the lists at the call must be changed along with it.
  for (int i : counted) columns[i].footerKind = vcl::FooterKind::Count;
  for (int i : summed) columns[i].footerKind = vcl::FooterKind::Sum;
  for (int i : money) columns[i].displayFormat = "0.00";
  vcl::DataGrid* grid = vcl::NewDataGrid(form, name, lines, columns);
  grid->SetFooterVisible(true);
  // The callback keeps a pointer to the query and reads it when asked, so the colours follow a
  // reload without being set again.
  grid->SetRowStyle([lines](int row) { return LineStyle(*lines, row); });
  page->addWidget(grid);
  return grid;
}

// A row of buttons under a page's lines: each made in `owner` and held in its member.
struct PageButton {
  // Points at the form's member, so the loop in AddPageButtons can store the new button there. The
  // members are unset until that loop has run.
  QPushButton** button;
  const char *name, *text;
};
void AddPageButtons(QWidget* owner, QBoxLayout* page, std::initializer_list<PageButton> buttons) {
  auto* row = new QHBoxLayout;
  for (const PageButton& b : buttons) *b.button = vcl::NewButton(owner, b.name, QString::fromUtf8(b.text), row);
  row->addStretch();
  page->addLayout(row);
}

}  // namespace

// Null when no order form is open.
TForm_wx_wxd* OpenRepairOrderForm() { return g_open; }
void SetOrderDialogRunner(std::function<void(vcl::Form&)> runner) { g_dialogRunner = std::move(runner); }
// Callers build the dialog on their own stack and read its result right after this call, so a
// runner must return only once the dialog is finished.
void RunOrderDialog(vcl::Form& f) {
  if (g_dialogRunner) g_dialogRunner(f);
  else f.ShowModal();
}
// With a runner set, an opened order form is passed to it after FormShow instead of being run
// modally.
void SetRepairOrderRunner(std::function<void(TForm_wx_wxd&)> runner) { g_orderRunner = std::move(runner); }

// The build order matters. BuildMoney also restricts fpje and bxpfje, which BuildHead makes;
// BindKeys and the two wiring steps take pointers to widgets from every earlier step. No order is
// read here: the opener sets the prefix, tags and number first and then calls FormShow.
TForm_wx_wxd::TForm_wx_wxd(QWidget* parent)
    : vcl::Form(parent),
      Query_cphm(Data().Conn),
      Query_xm(Data().Conn),
      Query_cl(Data().Conn),
      Query_wx(Data().Conn),
      Query_fj(Data().Conn) {
  setObjectName("Form_wx_wxd");
  setWindowTitle("维修开单");
  g_open = this;
  auto* root = new QVBoxLayout(this);
  BuildToolbar(root);
  BuildHead(root);
  auto* middle = new QHBoxLayout;
  BuildLines(middle);
  BuildMoney(middle);
  root->addLayout(middle, 1);
  root->addWidget(new QLabel("[注:充值卡消费,结算方式选择充值卡]  [注:完工日期和结算日期是否默认打勾,在系统参数的维修参数中设置]",
                             this));
  resize(1360, 690);  // a laptop's 1366×768 with its panel
  BindKeys();
  Wire();
  WireHead();
}

// The toolbar.
void TForm_wx_wxd::BuildToolbar(QVBoxLayout* root) {
  // The second settle button, SB_js2, is not in this bar; BuildMoney puts it under the amounts.
  auto* bar = new QHBoxLayout;
  SB_sj = vcl::NewButton(this, "SB_sj", "新建", bar);
  SB_zc = vcl::NewButton(this, "SB_zc", "暂存", bar);
  SB_js = vcl::NewButton(this, "SB_js", "结算", bar);
  SB_2 = vcl::NewButton(this, "SB_2", "旧单", bar);
  SB_gjzr = vcl::NewButton(this, "SB_gjzr", "估价转入", bar);
  SPB_zf = vcl::NewButton(this, "SPB_zf", "作废", bar);
  SB_scfj = vcl::NewButton(this, "SB_scfj", "随车附件", bar);
  SPB_clda = vcl::NewButton(this, "SPB_clda", "车辆档案", bar);
  SPB_wxls = vcl::NewButton(this, "SPB_wxls", "维修历史", bar);
  SPB_skls = vcl::NewButton(this, "SPB_skls", "收款历史", bar);
  SB_jcd = vcl::NewButton(this, "SB_jcd", "接车单", bar);
  SB_pgd = vcl::NewButton(this, "SB_pgd", "派工单", bar);
  SB_lld = vcl::NewButton(this, "SB_lld", "领料单", bar);
  SB_tld = vcl::NewButton(this, "SB_tld", "退料单", bar);
  SB_tc = vcl::NewButton(this, "SB_tc", "退出", bar);
  // The toolbar takes no focus, so that a click on it does not leave the field being edited.
  for (int i = 0; i < bar->count(); ++i)
    if (QWidget* w = bar->itemAt(i)->widget()) w->setFocusPolicy(Qt::NoFocus);
  bar->addStretch();
  root->addLayout(bar);
}

// The head, and the plate list that drops down over it.
void TForm_wx_wxd::BuildHead(QVBoxLayout* root) {
  using B = vcl::BoxRow<TForm_wx_wxd>;
  using F = TForm_wx_wxd;
  // The object names given here are not just labels. TakeVehicle finds boxes by column name and
  // Refused finds the box to focus by name, so a changed name silently breaks both.
  auto* headBox = new QWidget(this);
  auto* head = new QGridLayout(headBox);
  vcl::LabelledGrid rows(head, headBox, 5);
  car_code = vcl::NewEdit(headBox, "car_code");
  car_code->setReadOnly(true);
  rows.Add("维修单号:", car_code);
  auto* plateBox = new QWidget(headBox);
  auto* plateRow = new QHBoxLayout(plateBox);
  plateRow->setContentsMargins(0, 0, 0, 0);
  cphm = vcl::NewEdit(plateBox, "cphm");
  cphm->setToolTip("车牌号码:快捷键F2");
  cphm_new = vcl::NewButton(plateBox, "cphm_new", "+", plateRow);
  cphm_new->setToolTip("新增:Ctrl+A或↓");
  khmc_cx = vcl::NewButton(plateBox, "khmc_cx", "…", plateRow);
  khmc_cx->setToolTip("查找客户(↑)");
  // The two buttons were added to the row when they were made, so the plate box is inserted at
  // position 0 to stand before them, and it takes the spare width.
  plateRow->insertWidget(0, cphm, 1);
  rows.Add("车牌号码", plateBox);
  vcl::PlaceBoxes<F>(this, rows,
                     {B{"会员刷卡/F3", "kbh", &F::kbh},
                      B{"车型", "cx", &F::cx},
                      B{"单位名称", "khmc", &F::khmc},
                      B{"联系人", "lxr", &F::lxr},
                      B{"联系电话", "lxdh", &F::lxdh},
                      B{"底盘号", "dph", &F::dph},
                      B{"VIN号", "vinh", &F::vinh},
                      B{"发动机号", "fdjh", &F::fdjh}},
                     headBox);
  // These come from the vehicle file rather than from typing. Read-only boxes still accept
  // setText, which is how TakeVehicle and LoadStored fill them.
  for (QLineEdit* e : {cx, khmc, lxr, lxdh, dph, vinh, fdjh}) e->setReadOnly(true);
  khdm = vcl::NewEdit(headBox, "khdm");
  dz = vcl::NewEdit(headBox, "dz");
  csys = vcl::NewEdit(headBox, "csys");
  bdh = vcl::NewEdit(headBox, "bdh");
  cxfl = vcl::NewEdit(headBox, "cxfl");
  syxz = vcl::NewEdit(headBox, "syxz");
  yb = vcl::NewEdit(headBox, "yb");
  // Hidden boxes that carry vehicle data: TakeVehicle and LoadStored write them by name, and
  // Head() reads them back when the order is stored. They have to exist although the user never
  // sees them.
  for (QLineEdit* e : {khdm, dz, csys, bdh, cxfl, syxz, yb}) e->hide();
  vcl::PlaceBoxes<F>(this, rows,
                     {B{"送修人", "sxr", &F::sxr},
                      B{"送修电话", "sxr_lxdh", &F::sxr_lxdh},
                      B{"行驶里程km", "xslc", &F::xslc},
                      B{"存油", "cy", &F::cy},
                      B{"下次保养km", "xcby", &F::xcby},
                      B{"故障摘要", "gzzy", &F::gzzy}},
                     headBox);
  jcrq = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(headBox), "jcrq"));
  ywgrq = static_cast<QDateEdit*>(vcl::Named(new QDateEdit(headBox), "ywgrq"));
  for (QDateEdit* d : {jcrq, ywgrq}) {
    d->setDisplayFormat("yyyy-MM-dd");
    d->setCalendarPopup(true);
  }
  rows.Add("进厂日期", jcrq);
  rows.Add("预完工日", ywgrq);
  vcl::PlaceBoxes<F>(this, rows,
                     {B{"接车人", "jcr", {}, &F::jcr},
                      B{"维修方式", "wxfl", {}, &F::wxfl},
                      B{"业务类型", "ywlx", {}, &F::ywlx},
                      B{"制单人", "ywy", {}, &F::ywy},
                      B{"检验人", "wg_jyr", {}, &F::wg_jyr},
                      B{"业务员", "yyy", {}, &F::yyy}},
                     headBox);
  jsfs = vcl::NewCombo(headBox, "jsfs");
  // Since it isn't editable, setCurrentText can only select an entry that is in the list; it never
  // adds a new method.
  jsfs->setEditable(false);
  rows.Add("结算方式", jsfs);
  wcrq = AddTickDate(headBox, rows, "wcrq", "完工日期");
  wgrq = AddTickDate(headBox, rows, "wgrq", "结算日期");
  zkrq = AddTickDate(headBox, rows, "zkrq", "追款日期");
  hfrq = AddTickDate(headBox, rows, "hfrq", "保养回访");
  vcl::PlaceBoxes<F>(this, rows, {B{"发票种类", "fpzl", {}, &F::fpzl}, B{"发票号", "fph", &F::fph}}, headBox);
  C_kfp = static_cast<QCheckBox*>(vcl::Named(new QCheckBox("开票", headBox), "C_kfp"));
  fpje = vcl::NewEdit(headBox, "fpje");
  // The check box stands in the label's place; WireHead lets it enable the amount beside it.
  rows.Add(C_kfp, fpje);
  vcl::PlaceBoxes<F>(this, rows, {B{"保险赔付金额", "bxpfje", &F::bxpfje}}, headBox);
  sp = static_cast<QCheckBox*>(vcl::Named(new QCheckBox("索赔", headBox), "sp"));
  bz = vcl::NewEdit(headBox, "bz");
  rows.Add(sp, bz);
  root->addWidget(headBox);
  // This panel is a child of the form but in none of its layouts, so PlateTyped is free to place
  // it right under the plate box, over whatever lies there.
  Panel_cphm = vcl::Named(new QWidget(this), "Panel_cphm");
  auto* plateList = new QVBoxLayout(Panel_cphm);
  plateList->setContentsMargins(0, 0, 0, 0);
  DBGridEh_cphm = vcl::NewDataGrid(this, "DBGridEh_cphm", &Query_cphm,
                                   {Col("cphm", "车牌号码", 100), Col("khmc", "客户名称", 130), Col("lxr", "联系人", 80)});
  plateList->addWidget(DBGridEh_cphm);
  Panel_cphm->setWindowFlag(Qt::SubWindow);
  Panel_cphm->resize(330, 180);
  Panel_cphm->hide();
}

// The labour and material pages.
void TForm_wx_wxd::BuildLines(QHBoxLayout* middle) {
  // Two tab controls sit side by side: labour and accessories on the left inside Panel_wxxm,
  // materials on the right. SB_show hides Panel_wxxm as a whole.
  Panel_wxxm = vcl::Named(new QWidget(this), "Panel_wxxm");
  auto* left = new QVBoxLayout(Panel_wxxm);
  left->setContentsMargins(0, 0, 0, 0);
  RzPageControl_wxxm = static_cast<QTabWidget*>(vcl::Named(new QTabWidget(Panel_wxxm), "RzPageControl_wxxm"));
  auto* labourPage = new QWidget;
  auto* lp = new QVBoxLayout(labourPage);
  QVector<vcl::GridColumn> xm = {
      Col("edit_bs", "改", 24),        Col("car_kddN", "虚", 24),         Col("wxxmmc", "项目名称", 120),
      Col("bzgs", "标准工时", 60),     Col("bzgs_dj", "工时单价", 70),    Col("bzgs_zje", "工时金额", 80),
      Col("bzgs_kddj", "开单单价", 70), Col("bzgs_kddj_zje", "开单金额", 80), Col("zxr", "主修人"),
      Col("wxxmbm", "项目编码"),       Col("wxbz", "维修班组"),           Col("splb", "索赔类别"),
      Col("car_name", "操作员"),       Col("car_time", "操作时间", 130)};
  // Column 0 counts the lines; columns 3, 5 and 7 add up the hours, the labour amount and the
  // billed amount; 4 to 7 are money.
  DBGridEh_wxxm = AddLineGrid(this, lp, "DBGridEh_wxxm", &Query_xm, xm, {0}, {3, 5, 7}, {4, 5, 6, 7});
  AddPageButtons(labourPage, lp,
                 {{&SB_xz, "SB_xz", "新增[F5]"},
                  {&SB_xg, "SB_xg", "修改"},
                  {&SB_sc, "SB_sc", "删除"},
                  {&SB_pg, "SB_pg", "派工"},
                  {&Btn_sxsz, "Btn_sxsz", "设置"}});
  RzPageControl_wxxm->addTab(labourPage, "维修项目");
  auto* fjPage = new QWidget;
  auto* fj = new QGridLayout(fjPage);
  // Four label and mark pairs stand in a row. For i = 33 the label goes to row 8, column 2 and its
  // mark to row 8, column 3, which leaves row 9 free for the text below. AccessoryLabels() has to
  // supply 34 entries.
  for (int i = 0; i < 34; ++i) {
    fj->addWidget(new QLabel(AccessoryLabels()[i], fjPage), i / 4, (i % 4) * 2);
    marks[i] = static_cast<QLabel*>(vcl::Named(new QLabel(fjPage), QString("E_%1").arg(i + 1)));
    marks[i]->setMinimumWidth(20);
    fj->addWidget(marks[i], i / 4, (i % 4) * 2 + 1);
  }
  L_fj_edit = static_cast<QLabel*>(vcl::Named(new QLabel(fjPage), "L_fj_edit"));
  fj->addWidget(L_fj_edit, 9, 0, 1, 8);
  RzPageControl_wxxm->addTab(fjPage, "随车附件");
  left->addWidget(RzPageControl_wxxm);
  middle->addWidget(Panel_wxxm, 1);

  RzPageControl_wxll = static_cast<QTabWidget*>(vcl::Named(new QTabWidget(this), "RzPageControl_wxll"));
  auto* materialPage = new QWidget;
  auto* mp = new QVBoxLayout(materialPage);
  auto* filter = new QHBoxLayout;
  R_1 = static_cast<QRadioButton*>(vcl::Named(new QRadioButton("全部", materialPage), "R_1"));
  R_2 = static_cast<QRadioButton*>(vcl::Named(new QRadioButton("未审核出库", materialPage), "R_2"));
  R_3 = static_cast<QRadioButton*>(vcl::Named(new QRadioButton("已审核出库", materialPage), "R_3"));
  // Checked before Wire() connects the buttons, so choosing the default filter reloads nothing.
  R_1->setChecked(true);
  for (QRadioButton* r : {R_1, R_2, R_3}) filter->addWidget(r);
  Btn_sh = vcl::NewButton(materialPage, "Btn_sh", "审核", filter);
  filter->addStretch();
  mp->addLayout(filter);
  QVector<vcl::GridColumn> cl = {
      Col("edit_bs", "改", 24),      Col("car_kddN", "虚", 24),       Col("car_shck", "审", 24),
      Col("pjmc", "配件名称", 120),  Col("cx", "车型"),               Col("cd", "产地"),
      Col("dw", "单位", 40),         Col("xssl", "数量", 60),         Col("xsdj", "销售单价", 70),
      Col("xsje", "销售金额", 80),   Col("kddj", "开单单价", 70),     Col("kdje", "开单金额", 80),
      Col("pjbm", "配件编码"),       Col("hw", "货位"),               Col("splb", "索赔类别"),
      Col("lly", "领料人"),          Col("car_name", "操作员"),       Col("car_time", "操作时间", 130),
      Col("pjbm_dy", "打印配件编码"), Col("pjmc_dy", "打印配件名称"), Col("cx_dy", "打印车型"),
      Col("cd_dy", "打印产地"),      Col("car_bdyN", "不打印", 40)};
  // Columns 0 and 12 count the lines; 7, 9 and 11 add up the quantity, the sales amount and the
  // billed amount; 8 to 11 are money.
  DBGridEh_wxll = AddLineGrid(this, mp, "DBGridEh_wxll", &Query_cl, cl, {0, 12}, {7, 9, 11}, {8, 9, 10, 11});
  AddPageButtons(materialPage, mp,
                 {{&SPB_xz, "SPB_xz", "新增[F9]"},
                  {&SPB_xg, "SPB_xg", "修改"},
                  {&SPB_sc, "SPB_sc", "删除"},
                  {&SPB_jj, "SPB_jj", "急件"},
                  {&SPB_sglr, "SPB_sglr", "手工录入"},
                  {&Btn_sxsz2, "Btn_sxsz2", "设置"}});
  RzPageControl_wxll->addTab(materialPage, "维修材料");
  middle->addWidget(RzPageControl_wxll, 1);
}

// The money panel.
void TForm_wx_wxd::BuildMoney(QHBoxLayout* middle) {
  Panel_je = vcl::Named(new QWidget(this), "Panel_je");
  auto* money = new QGridLayout(Panel_je);
  vcl::LabelledGrid m(money, Panel_je, 2);
  // Makes one labelled box in the panel and returns it, so the order of the calls below is the
  // order on screen.
  auto medit = [&](const char* name, const char* label) {
    QLineEdit* e = vcl::NewEdit(Panel_je, name);
    m.Add(QString::fromUtf8(label), e);
    return e;
  };
  card_dzkh = medit("card_dzkh", "刷卡打折：");
  W_gsf = medit("W_gsf", "工 时 费:");
  // Discounts are entered in tenths of the price, as the label shows: 8 means the customer pays 80
  // percent.
  W_gsyh_zk = medit("W_gsyh_zk", "工时优惠(8折:8):");
  W_gsyh = medit("W_gsyh", "折后工时:");
  W_clf = medit("W_clf", "材 料 费:");
  W_clyh_zk = medit("W_clyh_zk", "材料优惠(8折:8):");
  W_clyh = medit("W_clyh", "折后材料:");
  W_glf_yhl = medit("W_glf_yhl", "管理费(%)");
  W_glf = medit("W_glf", "管理费:");
  W_wjfy = medit("W_wjfy", "外加费用:");
  W_qtfy = medit("W_qtfy", "其他费用:");
  W_sj_yhl = medit("W_sj_yhl", "税  金(%)");
  W_sj = medit("W_sj", "税金:");
  W_yhje = medit("W_yhje", "优惠金额:");
  W_yfje = medit("W_yfje", "应收金额:");
  W_ysje = medit("W_ysje", "已收金额:");
  W_sqje = medit("W_sqje", "尚欠金额:");
  W_sfje = medit("W_sfje", "本次收款:");
  card_kbh = medit("card_kbh", "会员卡号");
  mm = new vcl::PasswordEdit(Panel_je);
  mm->setObjectName("mm");
  m.Add("输入密码", mm);
  L_yck = static_cast<QLabel*>(vcl::Named(new QLabel("￥0.00", Panel_je), "L_yck"));
  m.Add("卡的剩余金额:", L_yck);
  L_kdd_zje = static_cast<QLabel*>(vcl::Named(new QLabel("￥0.00", Panel_je), "L_kdd_zje"));
  m.Add("开单金额:", L_kdd_zje);
  L_khjs = static_cast<QLabel*>(vcl::Named(new QLabel("客户结算:", Panel_je), "L_khjs"));
  L_khjs_zje = static_cast<QLabel*>(vcl::Named(new QLabel("￥0.00", Panel_je), "L_khjs_zje"));
  m.Add(L_khjs, L_khjs_zje);
  auto* settleRow = new QHBoxLayout;
  SB_js2 = vcl::NewButton(Panel_je, "SB_js2", "结算[F1]", settleRow);
  SB_js2->setToolTip("快捷键:F1");
  SB_show = vcl::NewButton(Panel_je, "SB_show", "〈", settleRow);
  money->addLayout(settleRow, money->rowCount(), 0, 1, 4);
  // These show computed or stored amounts. The user changes them only through the rate, fee and
  // discount boxes or through the lines.
  for (QLineEdit* e : {W_gsf, W_gsyh, W_clf, W_clyh, W_glf, W_sj, W_yfje, W_ysje, W_sqje}) e->setReadOnly(true);
  for (QLineEdit* e : {W_gsyh_zk, W_clyh_zk, W_glf_yhl, W_wjfy, W_qtfy, W_sj_yhl, W_yhje, W_sfje, fpje, bxpfje})
    TakeOnlyNumbers(e);
  middle->addWidget(Panel_je);
}

// Keys.
void TForm_wx_wxd::BindKeys() {
  // The two shortcut keys are bound to the buttons, while most other keys are handled in
  // KeyPreview.
  SetMainAction(SB_js2);
  const std::pair<QKeySequence, QPushButton*> keys[] = {{Qt::Key_F5, SB_xz}, {Qt::Key_F9, SPB_xz}};
  for (const auto& [k, b] : keys) AddShortcut(k, b);
  Keys().AddGrid(DBGridEh_wxxm);
  Keys().AddGrid(DBGridEh_wxll);
  Keys().AddGrid(DBGridEh_cphm);
}

// Wiring.
void TForm_wx_wxd::Wire() {
  connect(SB_sj, &QPushButton::clicked, this, &TForm_wx_wxd::NewBill);
  connect(SB_zc, &QPushButton::clicked, this, &TForm_wx_wxd::Hold);
  connect(SB_js, &QPushButton::clicked, this, &TForm_wx_wxd::Settle);
  // Both buttons lead to Settle(), which tests SB_js2 alone. The code that locks one of them
  // therefore has to lock the other as well.
  connect(SB_js2, &QPushButton::clicked, this, &TForm_wx_wxd::Settle);
  connect(SPB_zf, &QPushButton::clicked, this, &TForm_wx_wxd::Void);
  // Goes through closeEvent, so leaving by this button obeys the same close rules as the window's
  // own close box.
  connect(SB_tc, &QPushButton::clicked, this, &QDialog::close);
  connect(SB_jcd, &QPushButton::clicked, this, &TForm_wx_wxd::PrintCheckIn);
  connect(SPB_clda, &QPushButton::clicked, this, &TForm_wx_wxd::OpenVehicleFile);
  connect(SB_xz, &QPushButton::clicked, this, &TForm_wx_wxd::AddLabour);
  connect(SB_xg, &QPushButton::clicked, this, &TForm_wx_wxd::EditLabour);
  connect(SB_sc, &QPushButton::clicked, this, &TForm_wx_wxd::DeleteLabour);
  connect(SPB_xz, &QPushButton::clicked, this, &TForm_wx_wxd::AddMaterial);
  connect(SPB_xg, &QPushButton::clicked, this, &TForm_wx_wxd::EditMaterial);
  connect(SPB_sc, &QPushButton::clicked, this, &TForm_wx_wxd::DeleteMaterial);
  connect(Btn_sh, &QPushButton::clicked, this, &TForm_wx_wxd::ApproveIssue);
  // A double click gets round the button, so the button's state is tested first and a locked order
  // can't be edited this way.
  connect(DBGridEh_wxxm, &QAbstractItemView::doubleClicked, this, [this] {
    if (SB_xg->isEnabled()) EditLabour();
  });
  connect(DBGridEh_wxll, &QAbstractItemView::doubleClicked, this, [this] {
    if (SPB_xg->isEnabled()) EditMaterial();
  });
  // ApproveIssue takes its direction from this button's text, so the text has to follow the
  // current row. The connection belongs to the selection model the grid has now; a grid given
  // another one would need it made again.
  connect(DBGridEh_wxll->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (!HasMaterial()) return;
    const int row = std::max(0, DBGridEh_wxll->CurrentSourceRow());
    Btn_sh->setText(Query_cl.Value(row, Query_cl.FieldIndex("sel_shck")).toString() == "1" ? "退审" : "审核");
  });
  for (QRadioButton* r : {R_1, R_2, R_3})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // Switching the filter toggles two radio buttons. Only the one going on acts, so the list is
      // read once.
      if (!on || filling_) return;
      // OpenLines runs the old SQL again while the query is open and holds lines. Closing it first
      // is what lets the new filter take effect.
      Query_cl.Close();
      const LineSums keep = sums_;
      wxll_fresh();
      sums_ = keep;  // the filter changes the list, not the totals
    });
  connect(SB_pg, &QPushButton::clicked, this, [this] {
    if (!HasLabour()) {
      vcl::ShowInfo(" 请先添加维修项目，再进行派工！", this);
      return;
    }
    OpenForm({.formClass = "TForm_wx_wxpg_add", .billPrefix = BillPrefix, .billCode = BillCode(), .owner = this});
  });
  connect(SB_scfj, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_wxd_scfj", .billPrefix = BillPrefix, .billCode = BillCode(), .owner = this});
  });
  // The handlers below copy this small function, so it may go out of scope when Wire() returns.
  auto slip = [this](const char* form) {
    OpenForm({.formClass = form, .billPrefix = BillPrefix, .billCode = BillCode(), .callerTag = CallerTag, .owner = this});
  };
  connect(SB_pgd, &QPushButton::clicked, this, [slip] { slip("TForm_wx_wxd_pgfcdy"); });
  connect(SB_lld, &QPushButton::clicked, this, [slip] { slip("TForm_wx_wxd_llfcdy"); });
  connect(SB_tld, &QPushButton::clicked, this, [slip] { slip("TForm_wx_wxd_tlfcdy"); });
  connect(SPB_jj, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_xs_xsd_jj", .billCode = BillCode(), .callerTag = "wx_jj", .owner = this}); });
  connect(SPB_sglr, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_xs_xsd_jj_dd", .billCode = BillCode(), .callerTag = "wx_jj", .owner = this});
  });
  connect(SB_2, &QPushButton::clicked, this, [this] {
    // The caption is the state. "取消" means an old order is loaded, and a click drops it for a new
    // blank one; with the other caption the click opens the list of old orders.
    // SettledOpenForChange reads the same text.
    if (SB_2->text() == "取消") {
      car_newcode();
      StartButtons("旧单", true, true, false);
      return;
    }
    OpenForm({.formClass = "TForm_wx_wxd_xgjd", .billPrefix = BillPrefix, .callerTag = "Form_wx_wxd", .owner = this});
  });
  connect(SB_gjzr, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_wxd_lscx",
              .caption = "估价历史查询",
              .billPrefix = kPrefixWGJ,
              .mode = "wx_gjzr",
              .owner = this});
  });
  connect(SPB_wxls, &QPushButton::clicked, this, [this] {
    if (cphm->text().isEmpty()) {
      vcl::ShowInfo("【车牌号码】不能为空！", this);
      return;
    }
    OpenForm({.formClass = "TForm_wx_wxd_lscx_lscx",
              .caption = "维修历史查询",
              .billPrefix = kPrefixWX,
              .mode = "wxlscx",
              .extra = {{"cphm", cphm->text()}},
              .owner = this});
  });
  connect(SPB_skls, &QPushButton::clicked, this, [this] {
    if (cphm->text().isEmpty()) {
      vcl::ShowInfo("【车牌号码】不能为空！", this);
      return;
    }
    OpenForm({.formClass = "TForm_cwgl_wx_ysk_ls",
              .mode = "sklscx",
              .callerTag = "Form_wx_wxd",
              .extra = {{"cphm", cphm->text()}},
              .owner = this});
  });
  connect(Btn_sxsz, &QPushButton::clicked, this, [this] {
    // The tag names the form class and the grid, joined by "$", so the column chooser knows which
    // grid it is for. The other settings button differs only in the grid.
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_wxd$DBGridEh_wxxm", .owner = this});
  });
  connect(Btn_sxsz2, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_wxd$DBGridEh_wxll", .owner = this});
  });
  connect(cphm_new, &QPushButton::clicked, this, [this] {
    // The caller tag is the key under which RegisterOrderForms sets the hand-back, so the saved
    // vehicle returns to this form. The plate typed so far goes along as the starting value.
    OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = "Form_wx_wxd", .extra = {{"cphm", cphm->text()}},
              .owner = this});
  });
  connect(khmc_cx, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = "WX_WXD_1", .owner = this}); });
  connect(SB_show, &QPushButton::clicked, this, [this] {
    // The arrow on the button records whether the left panel is shown, so there is no separate
    // flag to keep in step.
    const bool hide = SB_show->text() == "〈";
    Panel_wxxm->setVisible(!hide);
    SB_show->setText(hide ? "〉" : "〈");
  });
  // Forms not built yet: their buttons stay disabled until they are registered.
  DisableUntilBuilt(SB_2, "TForm_wx_wxd_xgjd");
  DisableUntilBuilt(SB_gjzr, "TForm_wx_wxd_lscx");
  DisableUntilBuilt(SPB_wxls, "TForm_wx_wxd_lscx_lscx");
  DisableUntilBuilt(SPB_skls, "TForm_cwgl_wx_ysk_ls");
  DisableUntilBuilt(SB_pg, "TForm_wx_wxpg_add");
  DisableUntilBuilt(SB_scfj, "TForm_wx_wxd_scfj");
  DisableUntilBuilt(SB_pgd, "TForm_wx_wxd_pgfcdy");
  DisableUntilBuilt(SB_lld, "TForm_wx_wxd_llfcdy");
  DisableUntilBuilt(SB_tld, "TForm_wx_wxd_tlfcdy");
  DisableUntilBuilt(SPB_jj, "TForm_xs_xsd_jj");
  DisableUntilBuilt(SPB_sglr, "TForm_xs_xsd_jj_dd");
  DisableUntilBuilt(Btn_sxsz, "TFrm_ColSelect");
  DisableUntilBuilt(Btn_sxsz2, "TFrm_ColSelect");
}

// The head's inputs and the amounts they drive.
void TForm_wx_wxd::WireHead() {
  // textEdited fires only for the user's own typing. A plate set by TakeVehicle or LoadStored
  // therefore doesn't bring the list up again.
  connect(cphm, &QLineEdit::textEdited, this, &TForm_wx_wxd::PlateTyped);
  // Sends the box's events through eventFilter, which needs its loss of focus to ask about an
  // unknown plate.
  cphm->installEventFilter(this);
  connect(DBGridEh_cphm, &QAbstractItemView::doubleClicked, this, &TForm_wx_wxd::TakePlateRow);
  connect(C_kfp, &QCheckBox::toggled, this, [this](bool on) {
    fpje->setEnabled(on);
    // An order without an invoice carries no invoice amount, so an old figure is not left in the
    // disabled box.
    if (!on) fpje->setText("0");
  });
  connect(sp, &QCheckBox::toggled, this, [this](bool on) {
    L_khjs->setVisible(on);
    L_khjs_zje->setVisible(on);
  });
  connect(fpzl, &QComboBox::currentTextChanged, this, [this](const QString& kind) {
    if (filling_) return;
    // The dictionary's sl for the chosen invoice kind becomes the tax percent. A kind that isn't
    // listed, or has no rate, gives 0. Setting the box fires its textChanged, and that recomputes
    // the totals.
    const QVariant sl = Data().Conn.Scalar(Limit1("select sl from DataDictionary where lb = '发票种类' and mc = :m order by id"),
                                           {{"m", kind}});
    W_sj_yhl->setText(sl.isValid() && !sl.toString().isEmpty() ? sl.toString() : "0");
  });
  connect(jsfs, &QComboBox::currentTextChanged, this, [this] {
    if (filling_) return;
    // The flag must be read before car_jsfs_fresh, since Money() passes it into the computation of
    // the payment and the amount owed.
    ReadSettleMode();
    car_jsfs_fresh();
    const bool card = jsfs->currentText() == kCardPayment;
    for (QWidget* w : std::initializer_list<QWidget*>{card_kbh, mm}) w->setEnabled(card);
    if (card) {
      card_kbh->setFocus();
    } else {
      // Leaving card payment wipes the number, password and balance, so nothing from the card
      // stays behind when another method is settled.
      card_kbh->clear();
      mm->clear();
      L_yck->setText("￥0.00");
    }
  });
  // textChanged also fires when code fills a box. filling_ holds the recompute back while FormShow
  // and car_newcode set their defaults, when the form is only half filled.
  for (QLineEdit* e : {W_gsyh_zk, W_clyh_zk, W_glf_yhl, W_sj_yhl, W_wjfy, W_qtfy, W_yhje})
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (!filling_) RecomputeTotals();
    });
  // Money is to the fen: a payment, fee, discount or invoice amount typed with more decimals
  // is taken rounded, and shown so once the box is left.
  for (QLineEdit* e : {W_wjfy, W_qtfy, W_yhje, W_sfje, fpje, bxpfje}) RoundMoneyOnLeave(e);
  connect(W_sfje, &QLineEdit::textEdited, this, [this](const QString& text) {
    // A lone minus sign is the beginning of a negative amount, not yet a number, so the amount
    // owed stays as it is until a digit follows.
    if (text == "-") return;
    filling_ = true;
    // Only the owed box changes here; totals_ keeps its own payment, so the typed amount counts as
    // an entry and not as a new total.
    SetAmount(W_sqje, OwedAfter(totals_, Amount(W_ysje), Payment()));
    filling_ = false;
  });
  // editingFinished comes on Enter as well as on leaving the box, so the balance appears either
  // way.
  connect(card_kbh, &QLineEdit::editingFinished, this, &TForm_wx_wxd::CardLeft);
  connect(card_dzkh, &QLineEdit::editingFinished, this, &TForm_wx_wxd::DiscountCardEntered);
}

TForm_wx_wxd::~TForm_wx_wxd() {
  // Compared first because another order form may have been built since and taken the slot.
  if (g_open == this) g_open = nullptr;
}

// The time is taken at the call from this machine's clock, so each hold, settlement or void
// carries its own stamp and the result should not be kept for a later action.
Actor TForm_wx_wxd::CurrentActor() const {
  return {Login().CurUserName, Login().CurMakerName, Login().CurOperName,
          QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), Params().BillPeriod};
}

// ---------------------------------------------------------------- opening

void TForm_wx_wxd::FormShow() {
  // Rights come first because they fill modeLocked_, which each later StartButtons call obeys. The
  // opener must already have set BillPrefix, CallerTag and car_code: Estimate(), the load below
  // and ApplyMode depend on them.
  ApplyRights();
  const bool approval = Params().cs_wxd_shck == "1";
  // The approval filter, its button and the column appear only when the approval parameter is "1".
  // wxll_fresh and ApproveIssue test the visibility, so hiding the controls also switches the
  // function off.
  for (QWidget* w : std::initializer_list<QWidget*>{R_1, R_2, R_3, Btn_sh}) w->setVisible(approval);
  DBGridEh_wxll->ColumnRef(DBGridEh_wxll->FindColumn("car_shck")).visible = approval;
  DBGridEh_wxll->ApplyColumns();
  RzPageControl_wxxm->setCurrentIndex(0);
  PriorClaimAmount = 0;
  SetAmount(W_ysje, 0);  // nothing collected before on a new bill
  filling_ = true;
  FillLists();
  ResetDates();
  for (QLabel* l : marks) l->clear();
  // Opened on its own, the form starts at state "0". Opened by another form, it keeps the state
  // that the opener passed in.
  LoadedBillState = CallerTag.isEmpty() ? QStringLiteral("0") : LoadedBillState;
  W_glf_yhl->setText(Params().cs_glfbl);
  W_sj_yhl->setText(Params().cs_sjbl);
  W_gsyh_zk->setText("0");
  W_clyh_zk->setText("0");
  filling_ = false;
  // Needs the settlement list filled, because it looks up the method that is now selected.
  ReadSettleMode();
  sp->setChecked(false);
  L_khjs->hide();
  L_khjs_zje->hide();
  C_kfp->setChecked(false);
  fpje->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{card_kbh, mm}) w->setEnabled(jsfs->currentText() == kCardPayment);
  StartButtons("旧单", true, true, false);
  // Every history tag starts with this text, so edit, settle and view modes all load a stored
  // order. Other openers get only the lines stored under the given number.
  if (CallerTag.startsWith("Form_wx_wxd_lscx")) LoadStored(car_code->text());
  else {
    wxxm_fresh();
    wxll_fresh();
  }
  // Runs after the load, since LoadStored sets the start buttons again and the mode's locks have
  // to have the last word.
  ApplyMode();
  // With both parameters at "1" the card box is focused second and keeps the focus.
  if (Params().cs_wxd_cphm == "1") cphm->setFocus();
  if (Params().cs_wxd_hykh == "1") kbh->setFocus();
}

// Goes through kRights, with Estimate() choosing which of the two rights applies. A refusal is
// also written to modeLocked_; disabling alone would not last, because StartButtons turns its
// buttons on again later.
void TForm_wx_wxd::ApplyRights() {
  for (const RightRow& r : kRights) {
    auto* b = findChild<QPushButton*>(r.control);
    if (!b) continue;
    const char* right = Estimate() ? r.wgj : r.wx;
    if (!right) {
      b->setEnabled(false);
      modeLocked_[b] = true;
      continue;
    }
    SetSpeedButtonRight(b, nullptr, right);
    if (!b->isEnabled()) modeLocked_[b] = true;
  }
}

// Locks the form according to who opened it. The plain history tag lets the lines be changed but
// closes the money side; the "_js" tag does the reverse and leaves settling open; the two "_ck"
// tags close both for viewing. Each lock is recorded in modeLocked_ so StartButtons can't undo it.
void TForm_wx_wxd::ApplyMode() {
  auto lock = [this](std::initializer_list<QWidget*> ws) {
    for (QWidget* w : ws) {
      w->setEnabled(false);
      modeLocked_[w] = true;
    }
  };
  const QList<QWidget*> checkIn = {cy,  xslc, sxr,  sxr_lxdh, gzzy, xcby, jcrq, jcr, wxfl, ywlx,
                                   ywgrq, ywy, khmc_cx, cphm_new};
  if (CallerTag == "Form_wx_wxd_lscx") {
    lock({SB_sj, SB_gjzr, SPB_zf, SB_2, SB_scfj, SB_js, SB_js2, SPB_skls, Panel_je, fpzl, fph, C_kfp, fpje, jsfs,
          wgrq.tick, wgrq.date, wcrq.tick, wcrq.date, zkrq.tick, zkrq.date, hfrq.tick, hfrq.date, bz, sp});
    for (QWidget* w : checkIn) lock({w});
    // The plate is made read-only rather than disabled, so its text can still be selected and
    // copied.
    cphm->setReadOnly(true);
  } else if (CallerTag == "Form_wx_wxd_lscx_js") {
    lock({SB_sj, SB_gjzr, SPB_zf, SB_2, SB_scfj, SB_zc, SB_xz, SB_xg, SB_sc, SB_pg, SPB_xz, SPB_xg, SPB_sc, SPB_jj,
          SPB_sglr, Btn_sh});
    for (QWidget* w : checkIn) lock({w});
    cphm->setReadOnly(true);
  } else if (CallerTag == "Form_wx_wxd_lscx_ck" || CallerTag == "Form_wx_wxd_lscx_ck2") {
    lock({SB_sj, SB_gjzr, SPB_zf, SB_2, SB_scfj, SB_zc, SPB_clda, SB_js, SB_js2, SPB_skls, SB_xz, SB_xg, SB_sc, SB_pg,
          SPB_xz, SPB_xg, SPB_sc, SPB_jj, SPB_sglr, W_gsyh_zk, W_clyh_zk, W_glf_yhl, W_sj_yhl, W_wjfy, W_qtfy, W_yhje,
          W_sfje});
    for (QWidget* w : checkIn) lock({w});
    lock({fpzl, fph, C_kfp, fpje, jsfs, bz, sp, bxpfje});
    cphm->setReadOnly(true);
  }
  // Has to follow the tag branches, because it takes back some of their locks and makes the
  // check-in fields editable again. None of the widgets it frees stands in kRights, so no refused
  // right is lifted.
  if (CheckInEditFlag == "jcxg") {
    cphm->setReadOnly(false);
    for (QWidget* w : checkIn) {
      w->setEnabled(true);
      modeLocked_.remove(w);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Panel_je, fpzl, fph, jsfs, wgrq.tick, wgrq.date, wcrq.tick,
                                                       wcrq.date, zkrq.tick, zkrq.date, hfrq.tick, hfrq.date, bz, sp}) {
      // Enabling Panel_je does not free a button inside it that was disabled itself: Qt keeps such
      // a child disabled. SB_js2 therefore stays locked where a branch above locked it.
      w->setEnabled(true);
      modeLocked_.remove(w);
    }
    // Locked again after the panel was opened: in this mode neither the invoice amount nor a
    // payment can be entered.
    lock({C_kfp, fpje, W_sfje});
  }
}

// Sets the caption of SB_2 and the state of the three start buttons in one place. An empty sjOn
// leaves SB_sj as it is. The caption is more than a label, because SettledOpenForChange and the
// click on SB_2 both decide by it.
void TForm_wx_wxd::StartButtons(const QString& caption, bool oldOn, bool gjzrOn, std::optional<bool> sjOn) {
  SB_2->setText(caption);
  auto set = [this](QPushButton* b, bool on) {
    // A lock from rights or mode always wins over the request, so callers may ask for "on" without
    // checking.
    if (modeLocked_.value(b)) on = false;
    // An estimate can't take in another estimate.
    if (b == SB_gjzr && Estimate()) on = false;
    b->setEnabled(on);
  };
  set(SB_2, oldOn);
  set(SB_gjzr, gjzrOn);
  if (sjOn) set(SB_sj, *sjOn);
}

// Keeps the caption, so an old order that is open for change still counts as one after a line was
// edited.
void TForm_wx_wxd::DisableStartButtons() { StartButtons(SB_2->text(), false, false, false); }

// Call it with filling_ set, as both callers do. Filling the combos changes their text, which
// would otherwise set off dictionary look-ups and recomputed amounts for a form that is only half
// filled.
void TForm_wx_wxd::FillLists() {
  FillDictComboById(jsfs, "结算方式", Params().cs_wx_rqsel != "0" ? "1" : "0");
  FillRepairStaffCombo(jcr);
  FillRepairDictCombo(wxfl, "维修方式", "0");
  FillRepairDictCombo(ywlx, "业务类型", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  FillUserCombo(ywy);
  ywy->setEditText(Login().CurMakerName);
  FillUserCombo(wg_jyr);
  FillDictComboByName(yyy, "业务员", "0");
  // Filling may leave a first entry selected; these boxes have to start blank so that a choice is
  // the user's own. jsfs keeps its selection because each order needs a settlement method.
  for (QComboBox* c : {jcr, wxfl, ywlx, fpzl, wg_jyr, yyy}) c->setEditText(QString());
}

void TForm_wx_wxd::ResetDates() {
  const QDate today = QDate::currentDate();
  jcrq->setDate(today);
  ywgrq->setDate(today);
  // Anything but "0" ticks the boxes, an empty parameter included.
  const bool ticked = Params().cs_wx_rqsel != "0";
  for (auto* d : {&zkrq, &hfrq}) d->Set({});
  for (auto* d : {&wcrq, &wgrq}) {
    d->date->setDate(today);
    d->tick->setChecked(ticked);
  }
}

// Keeps the dictionary's sl for the selected method in SettleModeFlag, which Money() and Head()
// pass on. A method that isn't found, or one with an empty value, counts as "1".
void TForm_wx_wxd::ReadSettleMode() {
  const QString method = jsfs->currentText();
  const QVariant sl = Data().Conn.Scalar(Limit1("select sl from DataDictionary where lb = '结算方式' and mc = :m order by id"),
                                         {{"m", method}});
  SettleModeFlag = sl.isValid() ? sl.toString() : QStringLiteral("1");
  if (SettleModeFlag.isEmpty()) SettleModeFlag = "1";
}

// Fills the form from the stored order; an unknown number returns early and leaves the form as it
// was. The order of steps is head, lines, rates, then one recompute with everything in place.
void TForm_wx_wxd::LoadStored(const QString& code) {
  vcl::Query q(Data().Conn);
  q.SetSQL(Limit1("select * from Repair where car_code = :c order by id")).Bind("c", code).Open();
  if (q.IsEmpty()) return;
  auto f = [&](const char* c) { return q.FieldByName(c).AsString(); };
  filling_ = true;
  car_code->setText(code);
  for (auto [name, e] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
           {"cphm", cphm}, {"cx", cx},     {"fdjh", fdjh},   {"vinh", vinh}, {"dph", dph},     {"khmc", khmc},
           {"lxdh", lxdh}, {"lxr", lxr},   {"sxr", sxr},     {"sxr_lxdh", sxr_lxdh}, {"xslc", xslc}, {"xcby", xcby},
           {"cy", cy},     {"gzzy", gzzy}, {"khdm", khdm},   {"dz", dz},     {"csys", csys},   {"bdh", bdh},
           {"cxfl", cxfl}, {"syxz", syxz}, {"yb", yb},       {"bz", bz},     {"fph", fph},     {"card_dzkh", card_dzkh}})
    e->setText(f(name));
  for (auto [name, c] : std::initializer_list<std::pair<const char*, QComboBox*>>{
           {"jcr", jcr}, {"wxfl", wxfl}, {"ywlx", ywlx}, {"ywy", ywy}, {"fpzl", fpzl}, {"wg_jyr", wg_jyr}, {"yyy", yyy}})
    c->setEditText(f(name));
  jsfs->setCurrentText(f("jsfs"));
  // The flag comes from the order itself and not from the dictionary, so a later change to the
  // dictionary doesn't alter how this order is treated. An empty one counts as "1".
  SettleModeFlag = f("jsfs_bs").isEmpty() ? QStringLiteral("1") : f("jsfs_bs");
  jcrq->setDate(QDate::fromString(f("jcrq"), "yyyy-MM-dd"));
  ywgrq->setDate(QDate::fromString(f("ywgrq"), "yyyy-MM-dd"));
  wcrq.Set(f("wcrq"));
  wgrq.Set(f("wgrq"));
  zkrq.Set(f("zkrq"));
  hfrq.Set(f("hfrq"));
  C_kfp->setChecked(f("sel_fp") == "1");
  SetAmount(fpje, Decimal::FromField(q.FieldByName("fpje")));
  SetAmount(bxpfje, Decimal::FromField(q.FieldByName("bxpfje")));
  sp->setChecked(f("car_sp") == "1");
  PriorClaimAmount = Decimal::FromField(q.FieldByName("W_sfje_sp"));
  // What the order has collected so far becomes the amount already received; the payment box is
  // for what is collected now.
  SetAmount(W_ysje, Decimal::FromField(q.FieldByName("W_sfje")));
  Panel_cphm->hide();
  // Marks the stored plate as already dealt with, so leaving the box unchanged asks no question.
  plateAsked_ = cphm->text();
  // Both queries must be closed first. An open one would run again with the number of the previous
  // order still bound, and show that order's lines.
  Query_xm.Close();
  Query_cl.Close();
  wxxm_fresh();
  wxll_fresh();
  wxscfj_fresh();
  for (auto [name, e] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
           {"W_gsyh_zk", W_gsyh_zk}, {"W_clyh_zk", W_clyh_zk}, {"W_glf_yhl", W_glf_yhl}, {"W_sj_yhl", W_sj_yhl},
           {"W_wjfy", W_wjfy}, {"W_qtfy", W_qtfy}, {"W_yhje", W_yhje}})
    SetAmount(e, Decimal::FromField(q.FieldByName(name)));
  filling_ = false;
  // Runs with all seven rates and fees in place, so the amounts shown rest on the complete stored
  // set.
  RecomputeTotals();
  StartButtons("取消", false, false, false);
}

// The blank order now in the form is dropped first, while the form still holds its number;
// LoadStored then replaces that number.
void TForm_wx_wxd::TakeOldBill(const QString& code) {
  car_code_del_yesno();
  LoadedBillState =
      Data().Conn.Scalar(Limit1("select car_bs from Repair where car_code = :c order by id"), {{"c", code}}).toString();
  LoadStored(code);
  // The member card is stored under another column name, card_skkh, so LoadStored's list by equal
  // names does not cover it.
  kbh->setText(Data().Conn.Scalar(Limit1("select card_skkh from Repair where car_code = :c order by id"), {{"c", code}})
                   .toString());
  // LoadStored has switched SB_2 off. It is turned on again here as "取消", the way back to a blank
  // order; SB_sj is left as it was.
  StartButtons("取消", true, false, std::nullopt);
}

// ---------------------------------------------------------------- new bill

void TForm_wx_wxd::car_newcode() {
  filling_ = true;
  // Clears first and sets defaults after; the other way round would wipe the new number and the
  // rates.
  ClearFormInputs(this);
  car_code->setText(NewBillCode(Data().Conn, "Repair", BillPrefix));
  llCode_.clear();
  pgCode_.clear();
  // Closed so that OpenLines binds the new number instead of running the previous order's query
  // again.
  Query_xm.Close();
  Query_cl.Close();
  W_gsyh_zk->setText("0");
  W_clyh_zk->setText("0");
  W_glf_yhl->setText(Params().cs_glfbl);
  W_sj_yhl->setText(Params().cs_sjbl);
  RzPageControl_wxxm->setCurrentIndex(0);
  PriorClaimAmount = 0;
  SetAmount(W_ysje, 0);  // nothing collected before on a new bill
  L_yck->setText("￥0.00");
  FillLists();
  ResetDates();
  for (QLabel* l : marks) l->clear();
  L_fj_edit->clear();
  LoadedBillState = "0";
  NewLineEditMark.clear();
  plateAsked_.clear();
  // Holding an order makes the plate read-only, so a new one has to free it.
  cphm->setReadOnly(false);
  filling_ = false;
  ReadSettleMode();
  wxxm_fresh();
  wxll_fresh();
  StartButtons("旧单", true, true, false);
  if (Params().cs_wxd_cphm == "1") cphm->setFocus();
  if (Params().cs_wxd_hykh == "1") kbh->setFocus();
}

// car_newcode leaves the start buttons on. A bill the user asked for by the button turns them off,
// so another can't be started over it before it is held or settled.
void TForm_wx_wxd::NewBill() {
  car_newcode();
  StartButtons("旧单", false, false, false);
}

// ---------------------------------------------------------------- lines

void TForm_wx_wxd::OpenLines(vcl::Query& q, vcl::DataGrid* grid, const QString& sql) {
  // An open query with lines is run again on its own SQL and keeps the cursor near its place; only
  // a closed or empty one takes `sql` and the current number. A caller that changes the filter or
  // the order must therefore close the query first.
  if (q.Active() && !q.IsEmpty()) {
    const int row = grid->CurrentSourceRow();
    q.Open();
    // The row is clamped to the new list. With the last of five lines deleted, row 4 becomes
    // min(4, 3) = 3, the new last line; no selection (-1) becomes row 0.
    if (q.RecordCount() > 0) grid->SetCurrentSourceRow(std::min(std::max(row, 0), q.RecordCount() - 1));
    return;
  }
  q.SetSQL(sql).Bind("c", BillCode()).Open();
}

// Besides reading the lines again it brings the labour page to the front and recomputes the
// totals. The newest line comes first.
void TForm_wx_wxd::wxxm_fresh() {
  RzPageControl_wxxm->setCurrentIndex(0);
  OpenLines(Query_xm, DBGridEh_wxxm,
            "select case when car_kdd = '1' then '√' else '' end as car_kddN, id, car_glid, wxxmbm, wxxmmc, bzgs, "
            "bzgs_dj, bzgs_zje, bzgs_kddj, bzgs_kddj_zje, nbgs, nbgs_dj, nbgs_zje, zxr, wxbz, splb, zt, car_kdd, car_zs, "
            "edit_bs, car_name, car_time from RepairItemList where car_code = :c order by id desc");
  RecomputeTotals();
}

void TForm_wx_wxd::wxll_fresh() {
  // A filter counts only while its radio button is visible. Without the approval parameter, or
  // before the form is on screen, all lines are read.
  QString filter;
  if (R_2->isChecked() && R_2->isVisible()) filter = " and sel_shck = '0'";
  if (R_3->isChecked() && R_3->isVisible()) filter = " and sel_shck = '1'";
  OpenLines(Query_cl, DBGridEh_wxll,
            "select case when car_kdd = '1' then '√' else '' end as car_kddN, case when car_bdy = '1' then '√' else '' "
            "end as car_bdyN, id, car_glid, car_bs, pjbm, pjmc, cx, cd, ll_code, car_date, case when sel_shck = '1' "
            "then '√' else '' end as car_shck, sel_shck, pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw, xssl, xsdj, kddj, xsje, "
            "kdje, hw, splb, zt, lly, car_kdd, car_zs, car_bdy, edit_bs, car_name, car_time from RepairSalesList where "
            "car_code = :c" +
                filter + " order by id desc");
  // A reload can leave the cursor on the same row, where no row change is signalled, so the
  // button's text is set here as well.
  if (HasMaterial())
    Btn_sh->setText(Query_cl.Value(std::max(0, DBGridEh_wxll->CurrentSourceRow()), Query_cl.FieldIndex("sel_shck"))
                            .toString() == "1"
                        ? "退审"
                        : "审核");
  RecomputeTotals();
}

void TForm_wx_wxd::wxscfj_fresh() {
  // The list must hold an entry for each of the 34 marks, because the loop below indexes it
  // without checking.
  const QStringList m = ReadAccessoryMarks(Data().Conn, BillCode());
  for (int i = 0; i < 34; ++i) marks[i]->setText(m[i]);
  L_fj_edit->setText(
      Data().Conn.Scalar(Limit1("select edit_bs from RepairAccesory where car_code = :c order by id desc"), {{"c", BillCode()}})
          .toString());
}

// True for an order with state "2" or "3" that was loaded from the old ones. car_js_print also
// sets "2" but puts the caption back to "旧单", so an order just settled here does not count.
bool TForm_wx_wxd::SettledOpenForChange() const {
  return SB_2->text() == "取消" && (LoadedBillState == "2" || LoadedBillState == "3");
}

// Marks changes made to a settled order. Without a line number it sets the mark that a new line is
// to carry; with one it leaves the pending mark alone and has MarkChanged deal with that line. For
// any other order it clears the mark, writes nothing and returns empty text.
QString TForm_wx_wxd::car_edit_fresh(const QString& table, std::optional<qlonglong> lineId) {
  if (!SettledOpenForChange()) {
    NewLineEditMark.clear();
    return NewLineEditMark;
  }
  if (!lineId) NewLineEditMark = QStringLiteral("！");
  MarkChanged(Data().Conn, BillCode(), table, lineId);
  return NewLineEditMark;
}

void TForm_wx_wxd::AddLabour() {
  // The button's state is the permission check, so it holds for the shortcut key too and not just
  // for a click.
  if (!SB_xz->isEnabled()) return;
  TForm_wx_wxxm_add f(*this, this);
  f.FormShow();
  RunOrderDialog(f);
}

void TForm_wx_wxd::AddMaterial() {
  if (!SPB_xz->isEnabled()) return;
  TForm_wx_wxll_add f(*this, this);
  f.FormShow();
  RunOrderDialog(f);
}

void TForm_wx_wxd::EditLabour() {
  if (!SB_xg->isEnabled() || !HasLabour()) return;
  TForm_wx_wxxm_edit f(*this, this);
  // The dialog is given the line's id and not its row, so it loads the right record whatever the
  // grid shows. With no row selected the first line is taken.
  f.Load(Query_xm.Value(std::max(0, DBGridEh_wxxm->CurrentSourceRow()), Query_xm.FieldIndex("id")).toLongLong());
  RunOrderDialog(f);
}

void TForm_wx_wxd::EditMaterial() {
  if (!SPB_xg->isEnabled() || !HasMaterial()) return;
  const int row = std::max(0, DBGridEh_wxll->CurrentSourceRow());
  // A material already approved for issue is fixed until its approval is taken back; with approval
  // switched off the test does not apply.
  if (Params().cs_wxd_shck == "1" && Query_cl.Value(row, Query_cl.FieldIndex("sel_shck")).toString() == "1") {
    vcl::ShowInfo("该配件已审核出库不能修改，请退审后再修改", this);
    return;
  }
  TForm_wx_wxll_edit f(*this, this);
  f.Load(Query_cl.Value(row, Query_cl.FieldIndex("id")).toLongLong());
  RunOrderDialog(f);
}

void TForm_wx_wxd::DeleteLabour() {
  if (!SB_sc->isEnabled() || !HasLabour()) return;
  if (vcl::MsgBox("您确定要删除此维修项目吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // False means the order no longer accepts changes. The list is read again so the user sees what
  // is really stored.
  if (!DeleteLabourLine(
          Data().Conn,
          Query_xm.Value(std::max(0, DBGridEh_wxxm->CurrentSourceRow()), Query_xm.FieldIndex("id")).toLongLong(),
          SettledOpenForChange())) {
    vcl::ShowInfo(kOrderClosedForChange, this);
    wxxm_fresh();
    return;
  }
  wxxm_fresh();
  // From here on the order holds a change, so the ways to another order are shut until this one is
  // held or settled.
  DisableStartButtons();
  car_edit_fresh(QString(), std::nullopt);
  // The deleted line needs no mark; without this the pending one would pass to the next line
  // added.
  NewLineEditMark.clear();
}

void TForm_wx_wxd::DeleteMaterial() {
  if (!SPB_sc->isEnabled() || !HasMaterial()) return;
  if (vcl::MsgBox("您确定要删除此配件吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  const qlonglong id =
      Query_cl.Value(std::max(0, DBGridEh_wxll->CurrentSourceRow()), Query_cl.FieldIndex("id")).toLongLong();
  const MaterialChange done =
      DeleteMaterialLine(Data().Conn, id, BillPrefix, Params().cs_wxd_shck == "1", SettledOpenForChange());
  // Approval is judged inside DeleteMaterialLine, not from the grid row as in EditMaterial.
  // Nothing was deleted in this case, so the list stays as it is.
  if (done == MaterialChange::Approved) {
    vcl::ShowInfo("该配件已审核出库不能删除，请退审后再删除", this);
    return;
  }
  if (done == MaterialChange::OrderClosed) {
    vcl::ShowInfo(kOrderClosedForChange, this);
    wxll_fresh();
    return;
  }
  wxll_fresh();
  DisableStartButtons();
  car_edit_fresh(QString(), std::nullopt);
  NewLineEditMark.clear();
}

// The one button both approves and takes back, and its text tells which. wxll_fresh runs whatever
// the outcome, so the text again fits the stored state of the row.
void TForm_wx_wxd::ApproveIssue() {
  if (!HasMaterial() || !Btn_sh->isVisible()) return;
  const int row = std::max(0, DBGridEh_wxll->CurrentSourceRow());
  const bool approve = Btn_sh->text() == "审核";
  const QString ask = approve ? "您确定要将该维修材料审核出库吗？" : "您确定要将该维修材料退审归库吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  if (!SetIssueApproved(Data().Conn, Query_cl.Value(row, Query_cl.FieldIndex("id")).toLongLong(), BillPrefix, approve,
                        SettledOpenForChange()))
    vcl::ShowInfo(kOrderClosedForChange, this);
  wxll_fresh();
}

// ---------------------------------------------------------------- totals

MoneyInputs TForm_wx_wxd::Money() const {
  // Gathers the inputs for ComputeTotals. Percentages and discounts are taken as typed through
  // Amount, while fees and the discount sum go through MoneyOf, as they are money to the fen.
  MoneyInputs in;
  in.labourDiscount = Amount(W_gsyh_zk);
  in.materialDiscount = Amount(W_clyh_zk);
  in.feePercent = Amount(W_glf_yhl);
  in.taxPercent = Amount(W_sj_yhl);
  in.extra = MoneyOf(W_wjfy);
  in.other = MoneyOf(W_qtfy);
  in.discountAmount = MoneyOf(W_yhje);
  in.collectedBefore = Amount(W_ysje);
  // The management fee is charged on materials alone when the parameter is set to anything but
  // "0"; an empty one counts as "0".
  in.feeOnMaterialsOnly = Params().cs_wx_glfbl_dy != "0" && !Params().cs_wx_glfbl_dy.isEmpty();
  in.settleFlag = SettleModeFlag;
  return in;
}

Decimal TForm_wx_wxd::Payment() const {
  // The receivable is computed exactly and may carry sub-fen amounts: paying what is still
  // due as shown pays it exactly, leaving nothing owed.
  return PaymentOf(W_sfje, totals_.W_yfje - Amount(W_ysje));
}

// Reads the line sums from the database, so call it after a line was stored and not before.
// ShowAmounts then writes the computed boxes, and car_jsfs_fresh sets the payment and the amount
// owed.
void TForm_wx_wxd::RecomputeTotals() {
  sums_ = ReadLineSums(Data().Conn, BillCode());
  totals_ = ComputeTotals(sums_, Money());
  ShowAmounts();
  car_jsfs_fresh();
}

void TForm_wx_wxd::ShowAmounts() {
  // Keeps the handlers that test filling_ from starting another recompute while the results are
  // written.
  filling_ = true;
  SetAmount(W_gsf, totals_.W_gsf);
  SetAmount(W_gsyh, totals_.W_gsyh);
  SetAmount(W_clf, totals_.W_clf);
  SetAmount(W_clyh, totals_.W_clyh);
  SetAmount(W_glf, totals_.W_glf);
  SetAmount(W_sj, totals_.W_sj);
  SetAmount(W_yfje, totals_.W_yfje);
  L_kdd_zje->setText(Yuan(totals_.billingTotal));
  L_khjs_zje->setText(Yuan(totals_.customerPart));
  filling_ = false;
}

// Works from the sums already in memory, so a change of settlement method costs no new read of the
// lines. It writes the payment box, which replaces an amount the user typed earlier.
void TForm_wx_wxd::car_jsfs_fresh() {
  totals_ = ComputeTotals(sums_, Money());
  filling_ = true;
  SetAmount(W_sfje, totals_.W_sfje);
  SetAmount(W_sqje, totals_.W_sqje);
  filling_ = false;
}

// Goes from the card to the member's class and from the class to its discount. It returns false
// only for an unknown card; an empty box, or a class without a dictionary entry, is accepted and
// leaves the discounts as they are.
bool TForm_wx_wxd::DiscountCardEntered() {
  const QString card = card_dzkh->text().trimmed();
  if (card.isEmpty()) return true;
  vcl::Query q(Data().Conn);
  q.SetSQL(Limit1("select khlb from CustomerMember where kh = :k order by GuestId desc")).Bind("k", card).Open();
  if (q.IsEmpty()) {
    W_gsyh_zk->setText("0");
    W_clyh_zk->setText("0");
    vcl::ShowInfo("打折卡号不存在，请重新输入！", this);
    card_dzkh->setFocus();
    card_dzkh->selectAll();
    return false;
  }
  vcl::Query d(Data().Conn);
  d.SetSQL(Limit1("select sl, C_1, C_2 from DataDictionary where lb = '外销客户类别' and mc = :m order by id"))
      .Bind("m", q.FieldByName("khlb").AsString())
      .Open();
  if (d.IsEmpty()) return true;
  // The dictionary holds a factor and the boxes want tenths: sl 0.85 becomes 8.5.
  const Decimal tenths = Decimal::ParseOr0(d.FieldByName("sl").AsString()) * Decimal(10);
  // C_1 set keeps this class's discount off labour, and C_2 does the same for materials.
  if (!d.FieldByName("C_1").AsBoolean()) SetAmount(W_gsyh_zk, tenths);
  if (!d.FieldByName("C_2").AsBoolean()) SetAmount(W_clyh_zk, tenths);
  RecomputeTotals();
  return true;
}

// Only shows the balance. It refuses nothing and leaves the focus alone.
void TForm_wx_wxd::CardLeft() {
  const QString card = card_kbh->text().trimmed();
  if (card.isEmpty()) return;
  const QVariant yck =
      Data().Conn.Scalar(Limit1("select yck from CustomerMember where kh = :k order by GuestId desc"), {{"k", card}});
  L_yck->setText(Yuan(Decimal::FromVariant(yck)));
}

// ---------------------------------------------------------------- the vehicle

void TForm_wx_wxd::PlateTyped(const QString& text) {
  if (CallerTag == "Form_wx_wxd_lscx") return;
  if (text.isEmpty()) {
    Panel_cphm->hide();
    return;
  }
  Query_cphm.SetSQL("select id, cphm, cx, fdjh, vinh, dph, khmc, lxdh, lxr, dz, khdm, csys, bdh, cxfl, syxz, yb "
                    "from RepairCustomer where cphm like :t escape '\\' or cphm_jm like :t escape '\\' order by cphm")
      .Bind("t", "%" + LikeEscape(text) + "%")
      .Open();
  if (Query_cphm.IsEmpty()) {
    Panel_cphm->hide();
    return;
  }
  Panel_cphm->setParent(this);
  Panel_cphm->move(cphm->mapTo(this, QPoint(0, cphm->height())));
  Panel_cphm->show();
  Panel_cphm->raise();
  // Showing the list must not take the focus, so the user can go on typing and narrow it.
  cphm->setFocus();
}

void TForm_wx_wxd::TakePlateRow() {
  if (!Query_cphm.Active() || Query_cphm.IsEmpty()) return;
  // VehicleFields reads the query's current record, which doesn't follow the grid by itself, so
  // the query is moved to the selected row.
  Query_cphm.MoveTo(std::max(0, DBGridEh_cphm->CurrentSourceRow()));
  TakeVehicle(VehicleFields(Query_cphm, kVehicleFileCols), false);
  StartButtons(SB_2->text(), false, false, false);
}

// Writes each value into the line edit named like its key; keys without such a box are skipped.
// With fromPicker set, SB_sj is left as it is, while the other callers set it themselves.
void TForm_wx_wxd::TakeVehicle(const QMap<QString, QString>& v, bool fromPicker) {
  for (auto it = v.begin(); it != v.end(); ++it)
    if (auto* e = findChild<QLineEdit*>(it.key())) e->setText(it.value());
  Panel_cphm->hide();
  // Must come before the focus moves. Leaving the plate box runs LeavePlate at once, and the
  // matching plateAsked_ keeps it from asking about a plate just chosen.
  plateAsked_ = cphm->text();
  if (fromPicker) StartButtons(SB_2->text(), false, false, std::nullopt);
  sxr->setFocus();
}

bool TForm_wx_wxd::CheckPlateOnEnter() {
  if (cphm->text().isEmpty()) {
    // Set just for the length of the focus change, where LeavePlate sees it and stays silent.
    CardFocusFlag = "kbh";
    kbh->setFocus();
    CardFocusFlag.clear();
    return false;
  }
  // CheckPlate returns a refusal for a plate it does not know, so a value here means "not found".
  if (CheckPlate(Data().Conn, cphm->text())) {
    vcl::ShowInfo("该车牌号码不存在！", this);
    cphm->setFocus();
    return false;
  }
  // A plate typed whole takes its vehicle file, however many plates the look-up list shows.
  vcl::Query q(Data().Conn);
  q.SetSQL("select " + kVehicleFileCols.join(", ") + " from RepairCustomer where cphm = :p order by id")
      .Bind("p", cphm->text())
      .Open();
  // The query has no limit so that duplicates show up. With two files for one plate neither is
  // taken by itself, and the choice goes to the list if it is open.
  if (q.RecordCount() == 1) {
    TakeVehicle(VehicleFields(q, kVehicleFileCols), false);
    StartButtons(SB_2->text(), false, false, false);
  } else if (Panel_cphm->isVisible()) {
    DBGridEh_cphm->setFocus();
  }
  return true;
}

void TForm_wx_wxd::LeavePlate() {
  // No question while the list is open, since the focus may just be moving into it, nor while the
  // form is closing or the focus is being passed on purpose.
  if (CallerTag == "Form_wx_wxd_lscx" || !CardFocusFlag.isEmpty() || Panel_cphm->isVisible() || closing_) return;
  // Nothing typed, or the plate already asked about: leaving is no answer to give again.
  const QString plate = cphm->text();
  if (plate.trimmed().isEmpty() || plate == plateAsked_) return;
  if (!CheckPlate(Data().Conn, plate)) {  // a known plate
    plateAsked_ = plate;
    return;
  }
  // Stored before the message opens, because the message takes the focus and the same plate must
  // not be asked about twice.
  plateAsked_ = plate;
  const vcl::MsgResult a = vcl::MsgBox("该车牌号码不存在，确认要新增？\n\n\n是--新增  否--退出  取消--返回\n",
                                       vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, this);
  if (a == vcl::MsgResult::Yes) {
    cphm->setFocus();
    OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = "Form_wx_wxd", .extra = {{"cphm", cphm->text()}},
              .owner = this});
  } else if (a == vcl::MsgResult::No) {
    if (vcl::MsgBox("您确定要退出该维修单吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) ==
        vcl::MsgResult::Yes) {
      car_code_zf();
      // The user has already confirmed, so closeEvent is told to skip Leave(), which would ask
      // again.
      closing_ = true;
      close();
    } else {
      cphm->setFocus();
    }
  } else {
    cphm->setFocus();
  }
}

// The member row's khmc is what gets looked up as the plate in RepairCustomer, so a card works
// only if that column holds a plate with a vehicle file.
bool TForm_wx_wxd::FindByCard() {
  const QString card = kbh->text().trimmed();
  if (card.isEmpty()) return false;
  const QVariant plate = Data().Conn.Scalar(
      Limit1("select khmc from CustomerMember where Del = '0' and up_dm <> 'A0' and kh = :k order by GuestId"),
      {{"k", card}});
  if (!plate.isValid()) {
    vcl::ShowInfo("该会员卡号不存在！", this);
    kbh->setFocus();
    return false;
  }
  vcl::Query q(Data().Conn);
  q.SetSQL(Limit1("select * from RepairCustomer where cphm = :p order by id")).Bind("p", plate.toString()).Open();
  if (q.IsEmpty()) {
    vcl::ShowInfo("该车牌号码不存在！", this);
    return false;
  }
  TakeVehicle(VehicleFields(q, kVehicleFileCols), false);
  return true;
}

// Passing EditId opens the existing file; the "+" button passes a plate instead, to start a new
// one.
void TForm_wx_wxd::OpenVehicleFile() {
  const QVariant id =
      Data().Conn.Scalar(Limit1("select id from RepairCustomer where cphm = :p order by id"), {{"p", cphm->text()}});
  if (!id.isValid()) {
    vcl::ShowInfo(" 该车牌号码不存在！", this);
    return;
  }
  OpenForm({.formClass = "TForm_wx_clda_add",
            .caption = "车辆档案",
            .callerTag = "Form_wx_wxd",
            .extra = {{"EditId", id.toString()}},
            .owner = this});
}

// ---------------------------------------------------------------- hold, settle, void

OrderHead TForm_wx_wxd::Head() const {
  // A plain copy of the boxes with no checks; callers run CheckPlate or CheckSettlement
  // themselves. Dates go out as text in yyyy-MM-dd form.
  OrderHead h;
  h.cphm = cphm->text();
  h.cx = cx->text();
  h.csys = csys->text();
  h.cxfl = cxfl->text();
  h.fdjh = fdjh->text();
  h.vinh = vinh->text();
  h.dph = dph->text();
  h.syxz = syxz->text();
  h.bdh = bdh->text();
  h.khmc = khmc->text();
  h.khdm = khdm->text();
  h.dz = dz->text();
  h.lxdh = lxdh->text();
  h.lxr = lxr->text();
  h.yb = yb->text();
  h.sxr = sxr->text();
  h.sxr_lxdh = sxr_lxdh->text();
  h.xslc = xslc->text();
  h.xcby = xcby->text();
  h.cy = cy->text();
  h.gzzy = gzzy->text();
  h.bz = bz->text();
  h.jcrq = jcrq->date().toString("yyyy-MM-dd");
  h.ywgrq = ywgrq->date().toString("yyyy-MM-dd");
  h.wcrq = wcrq.Text();
  h.wgrq = wgrq.Text();
  h.zkrq = zkrq.Text();
  h.hfrq = hfrq.Text();
  h.jcr = jcr->currentText();
  h.ywy = ywy->currentText();
  h.yyy = yyy->currentText();
  h.wg_jyr = wg_jyr->currentText();
  h.wxfl = wxfl->currentText();
  h.ywlx = ywlx->currentText();
  h.jsfs = jsfs->currentText();
  h.fpzl = fpzl->currentText();
  h.fph = fph->text();
  h.settleFlag = SettleModeFlag;
  h.invoice = C_kfp->isChecked();
  h.claim = sp->isChecked();
  h.fpje = MoneyOf(fpje);
  h.bxpfje = MoneyOf(bxpfje);
  h.discountCard = card_dzkh->text().trimmed();
  return h;
}

// Turns an optional refusal into a yes or no, so a caller can write "if (Refused(...)) return". It
// shows the message only after clearing what the refusal asks for, then puts the focus on the box
// at fault; a name without a widget leaves the focus alone.
bool TForm_wx_wxd::Refused(const std::optional<Refusal>& r) {
  if (!r) return false;
  if (r->clearDiscounts) {
    // Clearing these boxes fires their handlers, so the totals are back at full price by the time
    // the message is shown.
    W_gsyh_zk->setText("0");
    W_clyh_zk->setText("0");
  }
  if (r->clearPassword) mm->clear();
  vcl::MsgBox(r->message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this);
  if (auto* w = findChild<QWidget*>(r->focus)) {
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
  return true;
}

// Stores the order without a success message, for Hold() and for the close rules. Leave() keeps
// the window open only for PlateRefused, so the two kinds of failure must stay apart.
TForm_wx_wxd::HoldDone TForm_wx_wxd::car_code_zc() {
  if (Refused(CheckPlate(Data().Conn, cphm->text()))) return HoldDone::PlateRefused;
  cphm->setReadOnly(true);
  ClaimFlag = sp->isChecked() ? "1" : "0";
  // The sums are read afresh instead of taken from sums_, so what is stored fits the lines in the
  // database at this moment.
  if (Refused(HoldOrder(Data().Conn, BillCode(), Head(), ReadLineSums(Data().Conn, BillCode()), Money(),
                        LoadedBillState, CurrentActor())
                  .refused))
    return HoldDone::ClosedElsewhere;
  return HoldDone::Held;
}

// Adds to car_code_zc the discount card check and the message. The plate is checked here first so
// that a wrong plate is reported before a wrong card.
bool TForm_wx_wxd::Hold() {
  if (!SB_zc->isEnabled()) return false;
  if (Refused(CheckPlate(Data().Conn, cphm->text()))) return false;
  if (Refused(CheckDiscountCard(Data().Conn, card_dzkh->text().trimmed()))) return false;
  if (car_code_zc() != HoldDone::Held) return false;
  vcl::ShowInfo(BillCode() + " 单据己暂存，但尚未结算！", this);
  StartButtons("旧单", true, true, true);
  return true;
}

// F1, Enter in the payment box and both settle buttons end here. It only checks; nothing is stored
// until the user confirms in the dialog that car_js_yesno opens.
bool TForm_wx_wxd::Settle() {
  if (!SB_js2->isEnabled()) return false;
  SettleRequest r;
  r.code = BillCode();
  r.prefix = BillPrefix;
  r.head = Head();
  r.money = Money();
  r.collectedNow = Payment();
  r.priorClaim = PriorClaimAmount;
  r.cardNo = card_kbh->text().trimmed();
  r.password = mm->text();
  if (Refused(CheckSettlement(Data().Conn, r, wcrq.tick->isChecked(), wgrq.tick->isChecked()))) return false;
  return car_js_yesno();
}

// Shows the amounts for a last look and gives the dialog access to this form. The answer is
// whether the order was settled there, not merely whether the dialog was closed.
bool TForm_wx_wxd::car_js_yesno() {
  TForm_wx_wxd_info info(*this, this);
  info.CallerTag = CallerTag;
  info.L_1->setText("应收金额：" + Yuan(Amount(W_yfje)));
  info.L_2->setText("本次收款：" + Yuan(Payment()));
  RunOrderDialog(info);
  return info.Settled();
}

// Builds the request anew from the boxes and adds the state the order was loaded with, then
// settles. A refusal leaves the form's state and buttons untouched.
bool TForm_wx_wxd::car_js_print() {
  ClaimFlag = sp->isChecked() ? "1" : "0";
  SettleRequest r;
  r.code = BillCode();
  r.prefix = BillPrefix;
  r.head = Head();
  r.money = Money();
  r.collectedNow = Payment();
  r.priorClaim = PriorClaimAmount;
  r.cardNo = card_kbh->text().trimmed();
  r.password = mm->text();
  r.loadedState = LoadedBillState;
  const SettleResult s = SettleOrder(Data().Conn, r, CurrentActor());
  if (Refused(s.refused)) return false;
  // The form now holds a settled order. Later holds and voids pass this state on, so it has to be
  // current.
  LoadedBillState = "2";
  StartButtons("旧单", true, true, true);
  return true;
}

// Voids the order without asking; the question is up to the callers. The approval parameter goes
// along because approved materials are treated by it.
bool TForm_wx_wxd::car_code_zf() {
  if (Refused(VoidOrder(Data().Conn, BillCode(), BillPrefix, Params().cs_wxd_shck == "1", CurrentActor(),
                        LoadedBillState)))
    return false;
  StartButtons("旧单", true, true, false);
  return true;
}

void TForm_wx_wxd::Void() {
  if (!SPB_zf->isEnabled()) return;
  if (vcl::MsgBox("您确定要作废该维修单吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // Only a successful void gives way to a blank order; a refused one stays on screen.
  if (car_code_zf()) car_newcode();
}

void TForm_wx_wxd::car_code_del_yesno() { DeleteUntouched(Data().Conn, BillCode()); }

// Decides whether the form may close: true lets it go, false keeps it open. An order opened by
// itself is sorted by two facts, whether a plate is entered and whether lines are stored, and each
// combination has its own question or none.
bool TForm_wx_wxd::Leave() {
  // Opened from the history list, which reads its list again once this form returns.
  if (CallerTag == "Form_wx_wxd_lscx") {
    // Held without a question, and the form closes whatever the outcome.
    car_code_zc();
    return true;
  }
  if (CallerTag.startsWith("Form_wx_wxd_lscx")) return true;
  // Forms opened by another form are not saved on the way out; only an order begun here gets the
  // questions below.
  if (!CallerTag.isEmpty()) return true;
  const LineSums s = ReadLineSums(Data().Conn, BillCode());
  const bool noLines = s.labourLines == 0 && s.materialLines == 0;
  if (!cphm->text().isEmpty()) {
    // A plate and no lines is most often a plate taken by mistake: holding it would leave
    // an order that lists nothing.
    if (noLines && !SettledOpenForChange()) {
      const vcl::MsgResult a = vcl::MsgBox(
          "单据： " + BillCode() + "\n\n本单还没有维修项目和维修材料，要放弃本单吗？\n\n\n是－放弃(不保存)  否－暂存  取消－返回",
          vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, this);
      if (a == vcl::MsgResult::Cancel) return false;
      if (a == vcl::MsgResult::Yes) {
        // The number and any head row were created with the order, so giving it up means voiding
        // it and not just closing.
        car_code_zf();
        return true;
      }
      return car_code_zc() != HoldDone::PlateRefused;
    }
    if (vcl::MsgBox("单据： " + BillCode() + "\n\n本单尚未结算，确定要暂存吗？\n\n\n是－暂存  否－返回 (继续编辑或作废或结算)",
                    vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes)
      return false;
    return car_code_zc() != HoldDone::PlateRefused;  // a refused plate keeps the window open
  }
  if (noLines) {
    // Neither plate nor lines: there is nothing to lose, so no question is asked.
    car_code_zf();
    return true;
  }
  // Lines but no plate: holding is not offered, only giving the order up or going back to enter
  // one.
  if (vcl::MsgBox("单据： " + BillCode() + "\n\n本单尚未保存，是否要退出？\n\n是--退出(不保存)    否--返回",
                  vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes)
    return false;
  car_code_zf();
  return true;
}

void TForm_wx_wxd::closeEvent(QCloseEvent* e) {
  if (!closing_ && !Leave()) {
    e->ignore();
    return;
  }
  // Stays set, so the loss of focus during closing asks nothing more and reject() can go on to the
  // base class.
  closing_ = true;
  // Cleared now rather than in the destructor, because the object lives on until its opener
  // returns, and a vehicle handed back meanwhile must not reach a closed form.
  g_open = g_open == this ? nullptr : g_open;
  vcl::Form::closeEvent(e);
}

// QDialog's own close handling calls reject() on a visible dialog. Without the closing_ test,
// close() and reject() would go on calling each other.
void TForm_wx_wxd::reject() {
  // Esc goes through the close rules; once they let the form go, it closes as a dialog does.
  if (closing_) vcl::Form::reject();
  else close();
}

bool TForm_wx_wxd::eventFilter(QObject* obj, QEvent* ev) {
  // Leaving the plate field of a window the user works in.
  if (obj == cphm && ev->type() == QEvent::FocusOut && isVisible() && isActiveWindow()) LeavePlate();
  // The event is always passed on, so the plate box still does its own work on losing the focus.
  return vcl::Form::eventFilter(obj, ev);
}

// Returning true uses the key up. The order of the tests counts: function and page keys work from
// any field, then come the fields with their own Enter, and last the general field order, which
// would otherwise take those Enters.
bool TForm_wx_wxd::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const auto mods = event->modifiers();
  if (key == Qt::Key_F1) {
    Settle();
    return true;
  }
  if (key == Qt::Key_F2) {
    cphm->setFocus();
    return true;
  }
  if (key == Qt::Key_F3) {
    // Without a plate the key goes to the card box, so the vehicle can be found by card; with one
    // it confirms the plate as Enter does.
    if (cphm->text().isEmpty()) kbh->setFocus();
    else CheckPlateOnEnter();
    return true;
  }
  if (key == Qt::Key_PageUp) {
    DBGridEh_wxxm->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    DBGridEh_wxll->setFocus();
    return true;
  }
  if (mods & Qt::AltModifier) {
    if (key == Qt::Key_X || key == Qt::Key_C) {
      RzPageControl_wxxm->setCurrentIndex(key == Qt::Key_X ? 0 : 1);
      return true;
    }
    if (key == Qt::Key_V) {
      DBGridEh_wxll->setFocus();
      return true;
    }
    if (key == Qt::Key_S) {
      // Sets the claim labels by the check box again; it doesn't change the box.
      L_khjs->setVisible(sp->isChecked());
      L_khjs_zje->setVisible(sp->isChecked());
      return true;
    }
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && receiver == DBGridEh_cphm) {
    TakePlateRow();
    return true;
  }
  if (receiver == cphm) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CheckPlateOnEnter();
      return true;
    }
    if (key == Qt::Key_Down) {
      // Down enters the open list; with no list open it starts a new vehicle file instead.
      if (Panel_cphm->isVisible()) DBGridEh_cphm->setFocus();
      else cphm_new->click();
      return true;
    }
    if (key == Qt::Key_Up && !Panel_cphm->isVisible()) {
      khmc_cx->click();
      return true;
    }
  }
  if (receiver == kbh && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    FindByCard();
    return true;
  }
  if (receiver == card_dzkh && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    DiscountCardEntered();
    return true;
  }
  if (receiver == W_sfje && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    Settle();
    return true;
  }
  // The head and the money panel move in their own order: Enter on, Left arrow back.
  if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left)) {
    for (const auto& [from, enter, left] : FieldOrder()) {
      // An editable combo or a date box gives the focus to a child, so a receiver inside the field
      // counts as the field. The tick boxes of the completion and settlement dates count as their
      // dates.
      const bool at = receiver == from || from->isAncestorOf(receiver) ||
                      (from == wcrq.date && receiver == wcrq.tick) || (from == wgrq.date && receiver == wgrq.tick);
      if (!at) continue;
      // Null means there is nowhere to go: the key is used up and the focus stays.
      if (QWidget* to = key == Qt::Key_Left ? left : enter) to->setFocus();
      return true;
    }
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// Each entry is field, target of Enter, target of Left. Enter leads from cy to xslc to xcby to
// sxr. The way back is not always the mirror image: Left from gzzy goes to sxr and skips sxr_lxdh.
// Each field starts one entry only, since KeyPreview stops at the first match.
std::vector<std::tuple<QWidget*, QWidget*, QWidget*>> TForm_wx_wxd::FieldOrder() const {
  return {{cy, xslc, cphm},           {xslc, xcby, cy},          {xcby, sxr, xslc},
          {sxr, sxr_lxdh, xcby},      {sxr_lxdh, gzzy, sxr},     {gzzy, jcrq, sxr},
          {jcrq, jcr, gzzy},          {jcr, wxfl, jcrq},         {wxfl, ywlx, jcr},
          {ywlx, ywgrq, wxfl},        {ywgrq, ywy, wxfl},        {ywy, fpzl, ywgrq},
          {wg_jyr, fpzl, ywgrq},      {yyy, fpzl, ywgrq},        {fpzl, fph, ywy},
          {fph, jsfs, fpzl},          {jsfs, wgrq.date, fph},    {wgrq.date, wcrq.date, jsfs},
          {wcrq.date, zkrq.date, wgrq.date}, {zkrq.date, hfrq.date, wcrq.date}, {hfrq.date, W_wjfy, zkrq.date},
          {bz, card_dzkh, hfrq.date}, {card_dzkh, nullptr, bz},  {W_gsyh_zk, W_clyh_zk, card_dzkh},
          {W_clyh_zk, W_glf_yhl, W_gsyh_zk}, {W_glf_yhl, W_wjfy, W_clyh_zk}, {W_wjfy, W_qtfy, W_glf_yhl},
          {W_qtfy, W_sj_yhl, W_wjfy}, {W_sj_yhl, W_yhje, W_qtfy}, {W_yhje, W_sfje, W_sj_yhl},
          {W_sfje, nullptr, W_yhje},  {card_kbh, mm, bz},        {mm, W_wjfy, card_kbh}};
}

// ---------------------------------------------------------------- check-in slip

void TForm_wx_wxd::PrintCheckIn() {
#ifdef DEALER_HAVE_REPORT
  const QString code = BillCode();
  // The slip prints what is stored, not what stands in the boxes, so changes that haven't been
  // held do not appear on it.
  Query_wx.SetSQL(Limit1("select * from Repair where car_code = :c order by id")).Bind("c", code).Open();
  // Local queries that the report reads while it is shown, so they have to stay in scope until
  // ShowRepairReport returns.
  vcl::Query xm(Data().Conn), cl(Data().Conn);
  // Virtual lines, those with car_kdd "1", are left off the slip, here and for the materials.
  xm.SetSQL("select * from RepairItemList where car_code = :c and car_kdd <> '1' order by id").Bind("c", code).Open();
  cl.SetSQL("select * from RepairSalesList where car_code = :c and car_kdd <> '1' order by id").Bind("c", code).Open();
  Query_fj.SetSQL("select * from RepairAccesory where car_code = :c order by id").Bind("c", code).Open();
  report::Report rep;
  rep.SetDataSet("FR_DataSet", Query_wx);
  rep.SetDataSet("FR_DataSet_xm", xm);
  rep.SetDataSet("FR_DataSet_cl", cl);
  rep.SetDataSet("FR_DataSet_fj", Query_fj);
  const QString prefix = BillPrefix;
  rep.OnGetValue = [prefix](const QString& name, QVariant& value) {
    // Company variables are answered first. Other names are compared in lower case, so the
    // template's spelling may vary, and an unknown name leaves the value as it came.
    if (CompanyVariable(name, value)) return;
    const QString n = name.toLower();
    if (n == "jcd_scfj_dy") value = Params().cs_jcd_scfj;
    else if (n == "jcd_wxxm_dy") value = Params().cs_jcd_wxxm;
    else if (n == "jcd_wxll_dy") value = Params().cs_jcd_wxll;
    else if (n == "kvz_code") value = prefix;
  };
  ShowRepairReport(rep, "wx_jcd.fr3", PrintMode::Preview, this);
#endif
}

// ---------------------------------------------------------------- registration

void RegisterOrderForms() {
  RegisterForm("TForm_wx_wxd", [](const OpenRequest& r) {
    // Lives on this stack frame, so the form and its queries are gone once the modal run returns.
    TForm_wx_wxd f(r.owner);
    // Set before FormShow, because the choice between repair order and estimate, and with it the
    // rights, hangs on the prefix.
    f.BillPrefix = r.billPrefix.isEmpty() ? kPrefixWX : r.billPrefix;
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.CallerTag = r.callerTag;
    f.LoadedBillState = r.extra.value("LoadedBillState", "0");
    f.CheckInEditFlag = r.extra.value("CheckInEditFlag");
    // FormShow loads a stored order by the number found in this box, so it has to be filled first.
    f.car_code->setText(r.billCode);
    f.FormShow();
    if (g_orderRunner) g_orderRunner(f);
    else f.ShowModal();
  });
  // Vehicles handed back by the vehicle form and the picker.
  SetVehicleHandBack("Form_wx_wxd", [](const TForm_wx_clda_add& v) {
    TForm_wx_wxd* f = OpenRepairOrderForm();
    // The order form may have been closed while the vehicle form was open; the vehicle is then
    // dropped.
    if (!f) return;
    // The keys are the names of the target boxes, so a wrong key would leave its box unfilled
    // without any error. csys is a combo on the vehicle form, hence currentText.
    QMap<QString, QString> m{{"cphm", v.cphm->text()}, {"cx", v.cx->text()},     {"fdjh", v.fdjh->text()},
                             {"vinh", v.vinh->text()}, {"dph", v.dph->text()},   {"khmc", v.khmc->text()},
                             {"lxdh", v.lxdh->text()}, {"lxr", v.lxr->text()},   {"dz", v.dz->text()},
                             {"khdm", v.khdm->text()}, {"csys", v.csys->currentText()}};
    f->TakeVehicle(m, true);
  });
  SetVehiclePickHandBack("WX_WXD_1", [](const vcl::Query& chosen) {
    TForm_wx_wxd* f = OpenRepairOrderForm();
    if (!f) return;
    // Uses the shorter column list, so the picker's query needs only those eleven fields.
    f->TakeVehicle(VehicleFields(chosen, kVehicleCols), true);
  });
}

}  // namespace dealer::repair
