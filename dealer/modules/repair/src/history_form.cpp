// The repair history list, its advanced filter and edit dialogs, and the old-bill picker.
#include <QButtonGroup>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "dealer/forms/kit.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/order_form.h"
#include "dealer/rights.h"
#include "grid_columns.h"
#include "vcl/dialect.h"
#include "vcl/menu_keys.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::repair {

namespace {

// Stands in for ShowModal wherever this code opens a dialog. It must return once the dialog is
// done with: the forms live on their opener's stack, and callers such as EditCurrent reload the
// list straight after the call.
std::function<void(vcl::Form&)> g_dialogRunner;
// The row limit is written differently from one database engine to another, so the dialect of the
// open connection adds it. With an "order by id desc" in the statement this yields the newest row.
QString Limit1(const QString& sql) { return vcl::Dialect(Data().Conn.engine()).Limit(sql, 1); }
void RunDialog(vcl::Form& f) {
  if (g_dialogRunner) g_dialogRunner(f);
  else f.ShowModal();
}



// An entry is the field name, the caption and, for some, a format letter, split by bars. FormShow
// looks columns such as zf_name and bxpfje up by field name to show or hide them, so a field
// renamed here must be renamed there too.
const QStringList kOrderColumns = {
    "jcrq|进厂日期|c", "wgrq|结算日期", "car_code|单号", "cphm|车牌号码", "cx|车型", "khmc|客户名称", "sxr|送修人",
    "sxr_lxdh|送修电话", "wxfl|维修方式", "ywlx|业务类型", "jsfs|结算方式", "fpzl|发票类型", "car_lb|索赔",
    "W_yfje_kd|开单总金额|s", "W_yfje|应收金额|s", "W_sfje|已收金额|s", "W_sqje|尚欠金额|s", "W_gsf|工时费|s",
    "W_gsyh_zk|工时打折", "W_gsyh|工时折后额|s", "W_clf|材料费|s", "W_clyh_zk|材料打折", "W_clyh|材料折后额|s",
    "W_glf|管理费|s", "W_sj|税金|s", "W_wjfy|外加费用|s", "W_qtfy|其他费用|s", "W_yhje|优惠金额|s",
    "card_dzkh|打折卡号", "card_skkh|会员刷卡", "ywy|制单人", "W_khjs_hj|客户结算|s", "W_gsjs_hj|公司结算|s",
    "W_cjjs_hj|厂家结算|s", "jcr|接车人", "wg_jyr|完工检验人", "bxpfje|保险赔付金额|s", "bdh|保单号",
    "gzzy|故障摘要", "bz|备注", "wcrq|完工日期", "zkrq|追款日期", "hfrq|回访日期", "sel_fp|开票|t",
    "fpje|发票金额|s", "yyy|业务员", "car_name|操作员", "car_time|操作时间", "zf_name|作废人", "zf_time|作废时间", "fdjh|发动机号", "dph|底盘号",
    "vinh|VIN号", "cy|存油", "xslc|行驶里程(km)", "xcby|下次保养(km)", "card_scye|上次余额|m",
    "card_bcye|本次余额|m", "W_rgcb|人工成本|s", "W_qtcb|其他成本|s"};
// Entries have the same shape as kOrderColumns. The picker also reads card_kbh, which is no column
// here, so the search has to return more fields than the grid shows.
const QStringList kOldBillColumns = {
    "car_code|单号|c", "jcrq|进厂日期", "wgrq|结算日期", "cphm|车牌号码", "cx|车型", "khmc|客户名称", "sxr|送修人",
    "jsfs|结算方式", "fpzl|发票类型", "car_lb|索赔", "W_yfje_kd|开单总金额|s", "W_yfje|应收金额|s",
    "W_sfje|已收金额|s", "W_sqje|尚欠金额|s", "W_gsf|工时费|s", "W_gsyh_zk|工时打折", "W_gsyh|工时折后额|s",
    "W_clf|材料费|s", "W_clyh_zk|材料打折", "W_clyh|材料折后额|s", "W_glf|管理费|s", "W_sj|税金|s",
    "W_wjfy|外加费用|s", "W_qtfy|其他费用|s", "W_yhje|优惠金额|s", "card_dzkh|打折卡号", "ywy|制单人",
    "W_khjs_hj|客户结算|s", "W_gsjs_hj|公司结算|s", "W_cjjs_hj|厂家结算|s", "bxpfje|保险赔付金额|s",
    "bdh|保单号", "sel_fp|开票|t", "fpje|发票金额|s", "yyy|业务员", "bz|备注", "car_name|操作员",
    "car_time|操作时间"};

// The button group is what keeps a set exclusive. Qt otherwise makes radio buttons exclusive per
// parent widget, and a form here holds several sets side by side, such as the order state and the
// match mode.
QRadioButton* Radio(QWidget* owner, QHBoxLayout* row, QButtonGroup* group, const char* name, const QString& text) {
  auto* r = new QRadioButton(text, owner);
  r->setObjectName(name);
  group->addButton(r);
  row->addWidget(r);
  return r;
}

// Any text other than the two answers, the blank entry included, means no condition on that field.
TriChoice Tri(const QComboBox* c) {
  return c->currentText() == "是" ? TriChoice::Yes : c->currentText() == "否" ? TriChoice::No : TriChoice::Any;
}

}  // namespace

// Passing an empty function brings back ShowModal, because the callers test the runner before they
// use it.
void SetHistoryDialogRunner(std::function<void(vcl::Form&)> runner) { g_dialogRunner = std::move(runner); }

// ---------------------------------------------------------------- detail panes

QTabWidget* OrderDetailPanes::Build(QWidget* owner) {
  // The owner must be a vcl::Form, as the cast does not check it. The forms here call Build once,
  // from their constructor, and need it done before Load or Detach is of any use.
  auto* form = static_cast<vcl::Form*>(owner);
  // The tabs are addressed by number elsewhere: 0 is the lines, 1 the accessories, 2 the
  // complaint. FormShow, KeyPreview, wxts_fresh and the line detail form all rely on this order,
  // so a new tab belongs at the end.
  pages = new QTabWidget(owner);
  pages->setObjectName("RzPageControl_mx");
  auto* lines = new QWidget(pages);
  auto* lay = new QHBoxLayout(lines);
  // car_kddN is not stored: the select in Load makes it, as a tick where car_kdd is '1'. The same
  // goes for car_shck and car_bdyN in the materials grid. A change of such a name has to be made
  // in both places.
  DBGridEh_wxxm = vcl::NewDataGrid(
      form, "DBGridEh_wxxm", &items,
      ColumnsOf({"edit_bs|改", "car_kddN|虚", "wxxmbm|项目编码|c", "wxxmmc|项目名称", "bzgs|标准工时", "bzgs_dj|工时单价|m",
               "bzgs_zje|工时金额|s", "bzgs_kddj|开单单价|m", "bzgs_kddj_zje|开单金额|s", "zxr|主修人", "wxbz|维修班组",
               "splb|索赔类别", "nbgs|内部工时", "nbgs_dj|内部工时单价|m", "nbgs_zje|内部工时总额|s", "zt|状态",
               "car_name|操作员", "car_time|操作时间"}));
  DBGridEh_wxll = vcl::NewDataGrid(
      form, "DBGridEh_wxll", &materials,
      ColumnsOf({"edit_bs|改", "car_kddN|虚", "car_shck|审", "pjbm|配件编码|c", "pjmc|配件名称", "cx|车型", "cd|产地",
               "dw|单位", "xssl|数量|n", "xsdj|销售单价|m", "xsje|销售金额|s", "kddj|开单单价|m", "kdje|开单金额|s",
               "hw|货位", "ck|仓库", "splb|索赔类别", "lly|领料员", "car_name|操作员", "car_time|操作时间",
               "pjbm_dy|打印配件编码", "pjmc_dy|打印配件名称", "cx_dy|打印车型", "cd_dy|打印产地", "car_bdyN|不打印"}));
  // The approval column is shown just when the shop's setting turns the approval of materials on.
  // VoidCurrent passes the same setting on when it voids an order.
  const bool approval = Params().cs_wxd_shck == "1";
  DBGridEh_wxll->ColumnRef(DBGridEh_wxll->FindColumn("car_shck")).visible = approval;
  DBGridEh_wxll->ApplyColumns();
  // Virtual lines red, gift lines green (green wins).
  auto styler = [](vcl::Query& q) {
    // The row style holds a reference to the query, not a copy. It refers to the items or
    // materials member of these panes, which is why Detach must take the query off the grid before
    // the members go.
    return [&q](int row) {
      vcl::RowStyle s;
      // The positions are looked up for the row being drawn, as Load may have replaced the
      // statement since. A negative position means that the rows have no such field, and the line
      // then keeps the normal colour.
      const int kdd = q.FieldIndex("car_kdd"), zs = q.FieldIndex("car_zs");
      if (zs >= 0 && q.Value(row, zs).toString() == "1") s.foreground = Qt::darkGreen;
      else if (kdd >= 0 && q.Value(row, kdd).toString() == "1") s.foreground = Qt::red;
      return s;
    };
  };
  DBGridEh_wxxm->SetRowStyle(styler(items));
  DBGridEh_wxll->SetRowStyle(styler(materials));
  lay->addWidget(DBGridEh_wxxm, 1);
  lay->addWidget(DBGridEh_wxll, 1);
  pages->addTab(lines, "维修项目 / 维修材料");
  auto* acc = new QWidget(pages);
  auto* grid = new QGridLayout(acc);
  L_edit_bs = new QLabel(acc);
  L_edit_bs->setObjectName("L_edit_bs");
  grid->addWidget(L_edit_bs, 0, 0);
  const QStringList& labels = AccessoryLabels();
  // Six marks go on a row, and each takes two grid columns, caption and value. For i = 7 that is
  // row 1 + 7/6 = 2, with the caption in column (7 % 6) * 2 = 2 and the value in column 3. Row 0
  // belongs to L_edit_bs.
  for (int i = 0; i < labels.size(); ++i) {
    auto* l = new QLabel(acc);
    l->setObjectName(QString("E_%1").arg(i + 1));
    grid->addWidget(new QLabel(labels[i] + ":", acc), 1 + i / 6, (i % 6) * 2);
    grid->addWidget(l, 1 + i / 6, (i % 6) * 2 + 1);
    marks << l;
  }
  pages->addTab(acc, "随车附件");
  auto* ts = new QWidget(pages);
  auto* tsl = new QGridLayout(ts);
  int col = 0;
  // The third item is the address of the member pointer, so the loop can store the new editor in
  // ts_tsnr, ts_gzzd or ts_cljg. Load and the clearing code reach the editors through those
  // members.
  for (auto [name, title, edit] : {std::tuple{"ts_tsnr", "投诉内容", &ts_tsnr}, std::tuple{"ts_gzzd", "故障诊断", &ts_gzzd},
                                   std::tuple{"ts_cljg", "处理结果", &ts_cljg}}) {
    *edit = new QPlainTextEdit(ts);
    (*edit)->setObjectName(name);
    (*edit)->setReadOnly(true);
    tsl->addWidget(new QLabel(title, ts), 0, col);
    tsl->addWidget(*edit, 1, col++);
  }
  pages->addTab(ts, "投诉情况");
  return pages;
}

// Fills the four parts of the panes for one order number. Without logId it reads the live tables;
// with it, the _Log tables, limited to the lines of that void. An empty number closes both grids'
// queries, clears the texts and goes back to the first tab, without touching the database.
void OrderDetailPanes::Load(const QString& code, std::optional<qlonglong> logId) {
  if (code.isEmpty()) {
    items.Close();
    materials.Close();
    for (QLabel* l : marks) l->clear();
    L_edit_bs->clear();
    for (QPlainTextEdit* e : {ts_tsnr, ts_gzzd, ts_cljg}) e->clear();
    pages->setCurrentIndex(0);
    return;
  }
  // A void keeps its own log lines apart from another void of the same number.
  const QString log = logId ? QStringLiteral("_Log") : QString();
  // All four selects share this condition, so g must be bound exactly when it appears in the text.
  // Two voids of the number WX001, logged under ids 5 and 9, have the same car_code, and zf_glid =
  // 9 picks the lines of the second.
  const QString which = logId ? QStringLiteral("car_code = :c and zf_glid = :g") : QStringLiteral("car_code = :c");
  vcl::Params p{{"c", code}};
  if (logId) p.Set("g", *logId);
  items.SetSQL("select RepairItemList" + log + ".*, case when car_kdd = '1' then '√' else '' end as car_kddN from "
               "RepairItemList" + log + " where " + which + " order by id desc");
  // The queries are kept from one order to the next, so old bindings are dropped first. Otherwise
  // a g bound for a log order could stay behind for a statement that has no such parameter.
  items.ClearParams();
  items.Bind(p).Open();
  materials.SetSQL("select RepairSalesList" + log + ".*, case when car_kdd = '1' then '√' else '' end as car_kddN, "
                   "case when car_bdy = '1' then '√' else '' end as car_bdyN, " +
                   (logId ? QStringLiteral("'' as car_shck")  // the log keeps no approval mark
                          : QStringLiteral("case when sel_shck = '1' then '√' else '' end as car_shck")) +
                   " from RepairSalesList" + log + " where " + which + " order by id desc");
  materials.ClearParams();
  materials.Bind(p).Open();
  vcl::Connection& c = items.connection();
  vcl::Query acc(c);
  // One row at most is wanted, the newest by id, should an order have several. An order without an
  // accessory row leaves the marks blank, so that nothing of the previously shown order remains.
  acc.SetSQL(Limit1("select * from RepairAccesory" + log + " where " + which + " order by id desc")).Bind(p).Open();
  // Marks are stored from 0 and the table's fields count from 1: marks[0] shows E_1. Build appends
  // them in the order of AccessoryLabels, which therefore has to match the numbering of the
  // fields.
  for (int i = 0; i < marks.size(); ++i)
    marks[i]->setText(acc.IsEmpty() ? QString() : acc.FieldByName(QString("E_%1").arg(i + 1)).AsString());
  L_edit_bs->setText(acc.IsEmpty() ? QString() : acc.FieldByName("edit_bs").AsString());
  vcl::Query ts(c);
  ts.SetSQL(Limit1("select ts_tsnr, ts_gzzd, ts_cljg from RepairComplaint" + log + " where " + which +
                   " order by id desc"))
      .Bind(p)
      .Open();
  // The complaint works like the accessories: no row gives three empty texts rather than those of
  // the order shown before.
  ts_tsnr->setPlainText(ts.IsEmpty() ? QString() : ts.FieldByName("ts_tsnr").AsString());
  ts_gzzd->setPlainText(ts.IsEmpty() ? QString() : ts.FieldByName("ts_gzzd").AsString());
  ts_cljg->setPlainText(ts.IsEmpty() ? QString() : ts.FieldByName("ts_cljg").AsString());
}

// To be called from the owner's destructor. The queries are members and are destroyed before the
// QWidget base deletes the child grids, so a grid still attached would be left pointing at a dead
// query. The null tests allow for panes that were never built.
void OrderDetailPanes::Detach() {
  if (DBGridEh_wxxm) DBGridEh_wxxm->SetQuery(nullptr);
  if (DBGridEh_wxll) DBGridEh_wxll->SetQuery(nullptr);
}

// ---------------------------------------------------------------- the history

TForm_wx_wxd_lscx::TForm_wx_wxd_lscx(QWidget* parent)
    : vcl::Form(parent), Query_dh(Data().Conn), detail(Data().Conn) {
  setObjectName("Form_wx_wxd_lscx");
  setWindowTitle("维修历史查询");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid g(crit, this, 6);
  cphm = AddLabelledEdit(this, g, "cphm", "车牌号码:");
  khmc = AddPickerEdit(this, g, "khmc", "客户名称:", &Btn_khmc);
  car_code = AddLabelledEdit(this, g, "car_code", "维修单号:");
  bdh = AddLabelledEdit(this, g, "bdh", "保单号:");
  jsfs = AddLabelledCombo(this, g, "jsfs", "结算方式:");
  fpzl = AddLabelledCombo(this, g, "fpzl", "发票类型:");
  wxfl = AddLabelledCombo(this, g, "wxfl", "维修方式:");
  ywlx = AddLabelledCombo(this, g, "ywlx", "业务类型:");
  jcr = AddLabelledCombo(this, g, "jcr", "接车人:");
  yyy = AddLabelledCombo(this, g, "yyy", "业务:");
  card_dzkh = AddLabelledEdit(this, g, "card_dzkh", "打折卡号:");
  card_skkh = AddLabelledEdit(this, g, "card_skkh", "会员卡号:");
  car_sp = AddLabelledCombo(this, g, "car_sp", "索赔:");
  car_wg = AddLabelledCombo(this, g, "car_wg", "完工:");
  car_kp = new QComboBox(this);
  car_kp->setObjectName("car_kp");
  L_kp = g.Add("开票:", car_kp);
  // The blank entry comes first, at index 0, which car_clear selects to drop the condition. These
  // boxes cannot be typed into, so Tri meets no other text than the three given here.
  for (QComboBox* c : {car_sp, car_wg, car_kp}) {
    c->setEditable(false);
    c->addItems({"", "是", "否"});
  }
  rq3 = AddTickDate(this, g, "rq3", "进厂日期:");
  rq4 = AddTickDate(this, g, "rq4", "至");
  rq1 = AddTickDate(this, g, "rq1", "结算日期:");
  rq2 = AddTickDate(this, g, "rq2", "至");

  auto* radios = new QHBoxLayout;
  lay->addLayout(radios);
  const MatchModeButtons mm = AddMatchModeButtons(this, radios);
  R_jq = mm.exact;
  R_mh = mm.fuzzy;
  auto* states = new QButtonGroup(this);
  R_all = Radio(this, radios, states, "R_all", "全部");
  R_wjs = Radio(this, radios, states, "R_wjs", "未结算");
  R_js = Radio(this, radios, states, "R_js", "结算");
  // The settled state is the starting choice. FormShow replaces it with the state of the mode.
  R_js->setChecked(true);
  P_paid = new QWidget(this);
  auto* paidRow = new QHBoxLayout(P_paid);
  paidRow->setContentsMargins(0, 0, 0, 0);
  auto* paid = new QButtonGroup(this);
  R_0 = Radio(P_paid, paidRow, paid, "R_0", "全部");
  R_1 = Radio(P_paid, paidRow, paid, "R_1", "己付清");
  R_3 = Radio(P_paid, paidRow, paid, "R_3", "未付清");
  R_0->setChecked(true);
  radios->addWidget(P_paid);
  C_pf = new QCheckBox("赔付", this);
  C_pf->setObjectName("C_pf");
  radios->addWidget(C_pf);
  P_yc = new QWidget(this);
  P_yc->setObjectName("P_yc");
  auto* ycRow = new QHBoxLayout(P_yc);
  ycRow->setContentsMargins(0, 0, 0, 0);
  auto* hidden = new QButtonGroup(this);
  R_y1 = Radio(P_yc, ycRow, hidden, "R_y1", "全部");
  R_y2 = Radio(P_yc, ycRow, hidden, "R_y2", "未隐藏");
  R_y3 = Radio(P_yc, ycRow, hidden, "R_y3", "已隐藏");
  R_y2->setChecked(true);
  radios->addWidget(P_yc);
  radios->addStretch();

  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  // The query button gets no key sequence of its own, unlike the buttons after it; SetMainAction
  // makes it the form's main action.
  SetMainAction(Btn_cx);
  Btn_zwxd = AddBarButton(bar, "Btn_zwxd", "转维修单[F2]", QKeySequence(Qt::Key_F2));
  Btn_tsdj = AddBarButton(bar, "Btn_tsdj", "投诉[F3]", QKeySequence(Qt::Key_F3));
  Btn_qx = AddBarButton(bar, "Btn_qx", "取消[F4]", QKeySequence(Qt::Key_F4));
  Btn_jd = AddBarButton(bar, "Btn_jd", "结算单[F7]", QKeySequence(Qt::Key_F7));
  Btn_cwd = AddBarButton(bar, "Btn_cwd", "财务单[F8]", QKeySequence(Qt::Key_F8));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出[F10]", QKeySequence(Qt::Key_F10));
  Btn_clxx = AddBarButton(bar, "Btn_clxx", "1.车辆    F5", QKeySequence(Qt::Key_F5));
  Btn_ck = AddBarButton(bar, "Btn_ck", "2.查看    F6", QKeySequence(Qt::Key_F6));
  Btn_xg = AddBarButton(bar, "Btn_xg", "3.修改    F11", QKeySequence(Qt::Key_F11));
  Btn_gjcx = AddBarButton(bar, "Btn_gjcx", "4.高级查询   Ins", QKeySequence(Qt::Key_Insert));
  // This button has no shortcut, because it opens a menu and needs showMenu rather than a click.
  // KeyPreview handles F12 for it.
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "设置[F12]");
  auto* PM2 = new QMenu(Btn_xssz);
  PM2->setObjectName("PM2");
  N_xssz1 = PM2->addAction("1.上框显示设置");
  N_xssz2 = PM2->addAction("2.下框显示设置(维修项目)");
  N_xssz3 = PM2->addAction("3.下框显示设置(维修材料)");
  Btn_xssz->setMenu(PM2);
  vcl::PickMenuEntriesByTypedCharacter(PM2);
  bar->addStretch();
  auto* show = new QHBoxLayout;
  lay->addLayout(show);
  Btn_jcxg = AddBarButton(show, "Btn_jcxg", "接车修改");
  Btn_xm = AddBarButton(show, "Btn_xm", "项目");
  Btn_ll = AddBarButton(show, "Btn_ll", "领料");
  Btn_js = AddBarButton(show, "Btn_js", "结算");
  Btn_tj = AddBarButton(show, "Btn_tj", "退结");
  Btn_zf = AddBarButton(show, "Btn_zf", "作废");
  Btn_show = AddBarButton(show, "Btn_show", "隐藏");
  Btn_sc = AddBarButton(show, "Btn_sc", "删除日志[F3]");
  show->addStretch();

  // The grid shows Query_dh but does not own it; the destructor separates the two. The grid's
  // object name is also part of the key under which its layout is stored.
  GridEh_dh = vcl::NewDataGrid(this, "GridEh_dh", &Query_dh, ColumnsOf(kOrderColumns));
  GridEh_dh->SetFooterVisible(true);
  lay->addWidget(GridEh_dh, 3);
  lay->addWidget(detail.Build(this), 2);
  Keys().AddGrid(GridEh_dh);
  Keys().AddGrid(detail.DBGridEh_wxxm);
  Keys().AddGrid(detail.DBGridEh_wxll);
  resize(1200, 760);

  connect(Btn_cx, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::Btn_cxClick);
  // The signal is clicked, not toggled, because Qt does not emit clicked for setChecked. The
  // presets in FormShow can thus set these buttons without running a query each time, while a
  // choice by the user lists at once.
  for (QRadioButton* r : {R_all, R_wjs, R_js, R_0, R_1, R_3, R_y1, R_y2, R_y3})
    connect(r, &QRadioButton::clicked, this, &TForm_wx_wxd_lscx::Btn_cxClick);
  connect(Btn_qx, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::car_clear);
  connect(Btn_zwxd, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::TakeEstimate);
  // A double click takes the estimate over. The right comes from the caption's entry in FormShow,
  // or is qx313 where that entry names none, and a disabled button stops it as well. Return in the
  // grid does the same through KeyPreview.
  connect(GridEh_dh, &QAbstractItemView::doubleClicked, this, [this] {
    if (UserHolds(takeRight_.isEmpty() ? "qx313" : takeRight_)) vcl::ClickIfEnabled(Btn_zwxd);
  });
  connect(Btn_tsdj, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::Complaint);
  connect(Btn_jd, &QPushButton::clicked, this, [this] { PrintCurrent(false); });
  connect(Btn_cwd, &QPushButton::clicked, this, [this] { PrintCurrent(true); });
  connect(Btn_dc, &QPushButton::clicked, this, [this] {
    if (HasRows()) forms::ExportList(GridEh_dh, this);
  });
  // These buttons all lead to the same order form. The caller tag and, for the reception edit, the
  // extra flag are what tell it which of them was used.
  connect(Btn_jcxg, &QPushButton::clicked, this, [this] { OpenInOrderForm("Form_wx_wxd_lscx", true); });
  connect(Btn_xm, &QPushButton::clicked, this, [this] { OpenInOrderForm("Form_wx_wxd_lscx"); });
  connect(Btn_ll, &QPushButton::clicked, this, [this] { OpenInOrderForm("Form_wx_wxd_lscx"); });
  connect(Btn_js, &QPushButton::clicked, this, [this] { OpenInOrderForm("Form_wx_wxd_lscx_js"); });
  connect(Btn_ck, &QPushButton::clicked, this, [this] { OpenInOrderForm("Form_wx_wxd_lscx_ck"); });
  connect(Btn_tj, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::Reopen);
  connect(Btn_zf, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::VoidCurrent);
  connect(Btn_show, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::ToggleHidden);
  connect(Btn_xg, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::EditCurrent);
  connect(Btn_gjcx, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::Advanced);
  connect(Btn_sc, &QPushButton::clicked, this, &TForm_wx_wxd_lscx::DeleteLog);
  connect(Btn_clxx, &QPushButton::clicked, this, [this] {
    if (!HasRows()) return;
    OpenForm({.formClass = "TForm_wx_clda_show", .extra = {{"ShowPlate", Current("cphm")}}, .owner = this});
  });
  connect(Btn_khmc, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_khda_search", .callerTag = "WX_WXD_LSCX_1", .owner = this}); });
  DisableUntilBuilt(Btn_khmc, "TForm_khda_search");
  DisableUntilBuilt(Btn_tsdj, "TForm_wx_tsgl");
  // Moving to another row reloads the detail panes and sets the buttons again. The reloads of the
  // list call CurrentChanged themselves and do not count on this signal.
  connect(GridEh_dh->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TForm_wx_wxd_lscx::CurrentChanged);
  // The tag is built when the menu entry is chosen, as the registration renames the form for the
  // plate list and the void log. For the plain history the first entry gives
  // TForm_wx_wxd_lscx$GridEh_dh, the same key that FormShow uses to restore the layout.
  for (auto [action, grid] : {std::pair{N_xssz1, "GridEh_dh"}, std::pair{N_xssz2, "DBGridEh_wxxm"},
                              std::pair{N_xssz3, "DBGridEh_wxll"}})
    connect(action, &QAction::triggered, this, [this, grid] {
      if (!Btn_xssz->isEnabled()) return;
      OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "T" + objectName() + "$" + grid, .owner = this});
    });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  // The list goes first, so that it still sees a receivables opener's mark, which the
  // first edit of the plate then clears.
  cphmList = new LookupList(
      this, cphm, {.table = "RepairCustomer", .column = "cphm", .title = QStringLiteral("车牌号码")});
  cphmList->suppressed = [this] { return !FromReceivables.isEmpty(); };
  connect(cphm, &QLineEdit::textEdited, this, [this] { FromReceivables.clear(); });
}

// The grids outlive the query members, since the base class deletes them later, so they must let
// go of the queries here.
TForm_wx_wxd_lscx::~TForm_wx_wxd_lscx() {
  GridEh_dh->SetQuery(nullptr);
  detail.Detach();
}

// Turns Mode into the state of the controls. The opener must set Mode, the object name and any
// preset texts beforehand: the mode decides the rights and the tables, the name decides the layout
// keys, and the texts typed into the line edits are left as they are.
void TForm_wx_wxd_lscx::FormShow() {
  setWindowTitle(Mode.caption);
  if (Mode.estimateImport) EstimateImport = "wx_gjzr";
  if (Mode.complaintView) ComplaintView = "tscx";
  if (Mode.fromReceivables) FromReceivables = "wxlscx";
  if (!Mode.queryMode.isEmpty()) QueryMode = Mode.queryMode;
  // Presets of the mode.
  (Mode.state == StateChoice::All ? R_all : Mode.state == StateChoice::Unsettled ? R_wjs : R_js)->setChecked(true);
  (Mode.paid == PaidChoice::All ? R_0 : Mode.paid == PaidChoice::Paid ? R_1 : R_3)->setChecked(true);
  P_paid->setVisible(!Mode.paidHidden);
  car_wg->setCurrentText(Mode.finished == TriChoice::Yes ? "是" : Mode.finished == TriChoice::No ? "否" : "");
  // The modes switch buttons off one after another and the steps below build on that. rowActions_
  // takes its picture of the buttons only at the end, so a new rule on a row button must come
  // before that loop.
  if (Mode.f2f3Off)
    for (QPushButton* b : {Btn_zwxd, Btn_tsdj}) b->setEnabled(false);
  if (Mode.printsOff)
    for (QPushButton* b : {Btn_jd, Btn_cwd}) b->setEnabled(false);
  if (Mode.complaintMode) {
    Btn_tsdj->setStyleSheet("color: blue");
    for (QPushButton* b : {Btn_zwxd, Btn_jd, Btn_cwd, Btn_dc}) b->setEnabled(false);
  }
  // 转维修单 only serves the repair order form's 估价转入.
  if (EstimateImport != "wx_gjzr") Btn_zwxd->setEnabled(false);
  if (Mode.fromReceivables) {
    Btn_zwxd->hide();
    Btn_tsdj->hide();
  }
  // A plate's history and the void log only list, print and export.
  car_kp->setVisible(Mode.listOnly);
  L_kp->setVisible(Mode.listOnly);
  Btn_sc->setVisible(Mode.voidLog);
  // The first list switches off, the second hides. The two differ: jcr, yyy and the card numbers
  // stay in view but disabled, while the hidden-order choice P_yc just disappears.
  if (Mode.listOnly) {
    for (QWidget* w : std::initializer_list<QWidget*>{Btn_zwxd, Btn_tsdj, Btn_clxx, Btn_ck, Btn_xg, Btn_gjcx, Btn_jcxg,
                                                       Btn_xm, Btn_ll, Btn_js, Btn_tj, Btn_zf, Btn_show, C_pf, jcr, yyy,
                                                       card_dzkh, card_skkh})
      w->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Btn_zwxd, Btn_tsdj, Btn_clxx, Btn_ck, Btn_xg, Btn_gjcx, Btn_jcxg,
                                                       Btn_xm, Btn_ll, Btn_js, Btn_tj, Btn_zf, Btn_show, C_pf, P_yc})
      w->hide();
  }
  // Estimates have no complaints, so the complaint tab, number 2, and its button go. Complaint
  // tests the same prefix again.
  if (BillPrefix == kPrefixWGJ) {
    detail.pages->setTabVisible(2, false);
    Btn_tsdj->setEnabled(false);
  }
  // Lists.
  FillDictComboByName(jsfs, "结算方式", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  FillRepairDictCombo(wxfl, "维修方式", "0");
  FillRepairDictCombo(ywlx, "业务类型", "0");
  FillRepairStaffCombo(jcr);
  FillDictComboByName(yyy, "业务员", "0");
  // Filling a box may leave an entry selected, which Filter would read as a condition. The text is
  // therefore emptied after the filling, not before.
  for (QComboBox* c : {jsfs, fpzl, wxfl, ywlx, jcr, yyy}) c->setEditText(QString());
  // Dates.
  const QDate today = QDate::currentDate();
  // Set with nothing clears the choice, and the date box then gets today as its starting value.
  // Whether a limit applies depends on the tick, so the modes further down that want a date limit
  // set it themselves.
  for (auto* d : {&rq1, &rq2, &rq3, &rq4}) d->Set({}), d->date->setDate(today);
  // Rights.
  SetBitBtnRight(Btn_jcxg, nullptr, "qx801");
  SetBitBtnRight(Btn_xm, nullptr, "qx802");
  SetBitBtnRight(Btn_ll, nullptr, "qx1594");
  SetBitBtnRight(Btn_js, nullptr, "qx1595");
  SetBitBtnRight(Btn_tj, nullptr, "qx596");
  SetBitBtnRight(Btn_clxx, nullptr, "qx597");
  SetBitBtnRight(Btn_ck, nullptr, "qx598");
  SetBitBtnRight(Btn_zf, nullptr, "qx599");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  // Here the button is hidden, not just disabled, from users without the right. ToggleHidden still
  // asks for the right itself.
  Btn_show->setVisible(UserHolds("qx677") && !Mode.listOnly);
  P_yc->setVisible(UserHolds("qx677") && !Mode.listOnly);
  struct ByCaption {
    const char *caption, *query, *dc, *cwd, *jd, *other;
  };
  // The rights depend on the window's caption and not on the mode's name, so the texts must equal
  // the captions exactly. In order they are the rights to query, export, print the finance bill,
  // print the settlement, and one more: taking an estimate over, or for 投诉登记 entering a complaint.
  // A null leaves that button as it is.
  static const ByCaption kRights[] = {{"维修历史查询", "qx283", "qx284", "qx285", "qx286", nullptr},
                                      {"估价历史查询", "qx311", "qx312", "qx314", "qx315", "qx313"},
                                      {"投诉登记", "qx317", nullptr, nullptr, nullptr, "qx318"},
                                      {"投诉查询", "qx1593", nullptr, nullptr, nullptr, nullptr}};
  for (const ByCaption& r : kRights) {
    if (Mode.caption != QString::fromUtf8(r.caption)) continue;
    queryRight_ = r.query;
    SetBitBtnRight(Btn_cx, nullptr, r.query);
    if (r.dc) SetBitBtnRight(Btn_dc, nullptr, r.dc);
    if (r.cwd) SetBitBtnRight(Btn_cwd, nullptr, r.cwd);
    if (r.jd) SetBitBtnRight(Btn_jd, nullptr, r.jd);
    if (r.other) {
      takeRight_ = r.other;
      SetBitBtnRight(Mode.caption == "投诉登记" ? Btn_tsdj : Btn_zwxd, nullptr, r.other);
    }
  }
  // The void columns are shown for the void log and hidden otherwise. The log list in turn drops a
  // number of columns of the normal list. Setting visible has no effect on the grid until
  // ApplyColumns below.
  for (const char* c : {"zf_name", "zf_time"}) GridEh_dh->ColumnRef(GridEh_dh->FindColumn(c)).visible = Mode.voidLog;
  if (Mode.voidLog)
    for (const char* c : {"bxpfje", "sel_fp", "fpje", "yyy", "fdjh", "dph", "vinh", "cy", "xslc", "xcby", "card_scye",
                          "card_bcye"})
      GridEh_dh->ColumnRef(GridEh_dh->FindColumn(c)).visible = false;
  GridEh_dh->ApplyColumns();
  // The key holds the form's object name, so the void log keeps its own layout, for example
  // TForm_wx_wxd_lscx_log$GridEh_dh, apart from that of the history. A rename after this point
  // would make the column dialog write under a key that is not read.
  for (vcl::DataGrid* g : {GridEh_dh, detail.DBGridEh_wxxm, detail.DBGridEh_wxll})
    g->RestoreLayout(vcl::GridLayoutFile(), "T" + objectName() + "$" + g->objectName());
  // Title clicks read the rows again and sort them; the list's sort reloads the panes.
  const QString log = Mode.voidLog ? QStringLiteral("_Log") : QString();
  SortByTitle(GridEh_dh, "Repair" + log, "order by wgrq desc, id desc", [this] { CurrentChanged(); });
  SortByTitle(detail.DBGridEh_wxxm, "RepairItemList" + log, "order by id desc");
  SortByTitle(detail.DBGridEh_wxll, "RepairSalesList" + log, "order by id desc");
  if (!FromReceivables.isEmpty()) {
    Btn_ll->setEnabled(false);
    Btn_js->setEnabled(false);
  }
  rowActions_.clear();
  // Remembers what the mode and the rights allow for the buttons that need a row. CurrentChanged
  // disables them all on an empty list and must know which to give back when rows appear. It is
  // cleared first so that a second call does not add the buttons twice.
  for (QPushButton* b : {Btn_jcxg, Btn_xm, Btn_ll, Btn_js, Btn_tj, Btn_zf, Btn_show, Btn_xg, Btn_clxx, Btn_ck, Btn_sc})
    rowActions_.emplace_back(b, b->isEnabled());
  CurrentChanged();
  detail.pages->setCurrentIndex(ComplaintView == "tscx" ? 2 : 0);
  // This mode lists at once, for settlement dates from a month ago to today. QDate shortens the
  // day where needed: a month before 31 March is the last day of February. Both ticks must be set,
  // as the dates alone set no limit.
  if (QueryMode == "WX_YSK_OK") {
    rq1.date->setDate(today.addMonths(-1));
    rq1.tick->setChecked(true);
    rq2.tick->setChecked(true);
    Btn_cxClick();
  } else if (QueryMode == "BOSS_JYBB_OK") {
    // The opener gives the report's dates as yyyy-MM-dd text. A missing one leaves the box at
    // today, which was set above, but is ticked all the same, so the list is limited on both
    // sides.
    if (!ReportFrom.isEmpty()) rq1.date->setDate(QDate::fromString(ReportFrom, "yyyy-MM-dd"));
    if (!ReportTo.isEmpty()) rq2.date->setDate(QDate::fromString(ReportTo, "yyyy-MM-dd"));
    rq1.tick->setChecked(true);
    rq2.tick->setChecked(true);
    Btn_cxClick();
  }
  cphm->setFocus();
}

// An empty right means that the caption had no entry in the table of FormShow, and the query then
// asks for none.
bool TForm_wx_wxd_lscx::queryAllowed() const { return queryRight_.isEmpty() || UserHolds(queryRight_); }

// Collects the criteria and changes nothing, so that HistorySearch can build the statement without
// knowing the form. The advanced conditions are copied in as well, which lets Btn_cxClick clear
// them right after this call.
HistoryFilter TForm_wx_wxd_lscx::Filter() const {
  HistoryFilter f;
  f.prefix = BillPrefix;
  f.prefixWJ = Params().PrefixWJ.isEmpty() ? QStringLiteral("WJ") : Params().PrefixWJ;
  f.queryMode = QueryMode;
  f.state = R_wjs->isChecked() ? StateChoice::Unsettled : R_js->isChecked() ? StateChoice::Settled : StateChoice::All;
  // Where the mode hides the paid choice, its buttons must not filter unseen, so all orders are
  // taken. isVisibleTo asks whether the panel was hidden by itself and works before the form is on
  // screen, when isVisible would still be false.
  f.paid = !P_paid->isVisibleTo(const_cast<TForm_wx_wxd_lscx*>(this)) && Mode.paidHidden ? PaidChoice::All
           : R_1->isChecked()                                                             ? PaidChoice::Paid
           : R_3->isChecked()                                                             ? PaidChoice::Owing
                                                                                          : PaidChoice::All;
  f.hidden = R_y1->isChecked() ? HiddenChoice::All : R_y3->isChecked() ? HiddenChoice::Hidden : HiddenChoice::Shown;
  f.mayShowHidden = UserHolds("qx676");
  f.exact = R_jq->isChecked();
  f.cphm = cphm->text(), f.khmc = khmc->text(), f.car_code = car_code->text(), f.bdh = bdh->text();
  f.jsfs = jsfs->currentText(), f.fpzl = fpzl->currentText(), f.wxfl = wxfl->currentText();
  f.ywlx = ywlx->currentText(), f.jcr = jcr->currentText(), f.yyy = yyy->currentText();
  f.card_dzkh = card_dzkh->text(), f.card_skkh = card_skkh->text();
  f.claim = Tri(car_sp), f.finished = Tri(car_wg);
  f.arrivalFrom = rq3.Text(), f.arrivalTo = rq4.Text(), f.settledFrom = rq1.Text(), f.settledTo = rq2.Text();
  f.payoutOnly = C_pf->isChecked();
  // The invoice box belongs to the list-only modes and is hidden in the others, so there it sets
  // no condition.
  f.invoiced = Mode.listOnly ? Tri(car_kp) : TriChoice::Any;
  f.voidLog = Mode.voidLog;
  f.advanced = AdvancedFilter;
  return f;
}

// The radio buttons and FormShow come here too, without passing through the query button, so its
// disabled state does not cover them and the right is tested again.
void TForm_wx_wxd_lscx::Btn_cxClick() {
  if (!queryAllowed()) return;
  const HistorySql s = HistorySearch(Filter());
  // The advanced conditions hold for one query. Filter has already copied them, and the next press
  // of the button searches by the visible fields alone.
  AdvancedFilter.clear();
  Query_dh.SetSQL(s.sql);
  // The number of parameters changes with the criteria filled in, so the bindings of the last
  // search must go before the new ones are set.
  Query_dh.ClearParams();
  Query_dh.Bind(s.params).Open();
  CurrentChanged();
  GridEh_dh->setFocus();
}

// Repeats the last search, not the present criteria: the statement and its parameters stay in the
// query, including advanced conditions since cleared. Nothing happens before the first search.
void TForm_wx_wxd_lscx::car_fresh() {
  if (!Query_dh.Active()) return;
  const int row = std::max(0, GridEh_dh->CurrentSourceRow());
  Query_dh.Close();
  Query_dh.Open();
  // The place is kept by position, not by order. If the last of 10 rows, row 9, has left the list,
  // min(9, 8) moves to row 8, the new last one. With no current row the position counts as 0.
  if (!Query_dh.IsEmpty()) GridEh_dh->SetCurrentSourceRow(std::min(row, Query_dh.RecordCount() - 1));
  CurrentChanged();
}

// Empties the criteria but leaves the list, the state and paid choices and the match mode alone.
// The dates go back to today without a limit, just as FormShow sets them.
void TForm_wx_wxd_lscx::car_clear() {
  for (QLineEdit* e : {cphm, khmc, car_code, bdh, card_dzkh, card_skkh}) e->clear();
  for (QComboBox* c : {jsfs, fpzl, wxfl, ywlx, jcr, yyy}) c->setEditText(QString());
  car_sp->setCurrentIndex(0);
  car_wg->setCurrentIndex(0);
  car_kp->setCurrentIndex(0);
  const QDate today = QDate::currentDate();
  for (auto* d : {&rq1, &rq2, &rq3, &rq4}) d->Set({}), d->date->setDate(today);
  C_pf->setChecked(false);
  cphm->setFocus();
}

// Moves the query to the grid's row, for code that reads fields from the query's current record,
// such as Fill. Callers must have tested HasRows: with no records the upper bound would be -1,
// below the lower one, which std::clamp does not allow.
void TForm_wx_wxd_lscx::SelectRow() {
  Query_dh.MoveTo(std::clamp(GridEh_dh->CurrentSourceRow(), 0, Query_dh.RecordCount() - 1));
}

// Reads a field of the selected row without moving the query. No rows give an empty text, which
// CurrentId turns into 0. With rows but nothing selected, a row number of -1 is raised to 0, the
// first row.
QString TForm_wx_wxd_lscx::Current(const char* field) const {
  if (!HasRows()) return {};
  const int row = std::clamp(GridEh_dh->CurrentSourceRow(), 0, Query_dh.RecordCount() - 1);
  return Query_dh.Value(row, Query_dh.FieldIndex(field)).toString();
}

qlonglong TForm_wx_wxd_lscx::CurrentId() const { return Current("id").toLongLong(); }

void TForm_wx_wxd_lscx::CurrentChanged() {
  const bool rows = HasRows();
  // First every row button goes back to what FormShow allowed, provided there is a row. The rules
  // by order state further down then narrow or widen that, so this loop has to come first.
  for (auto [b, allowed] : rowActions_) b->setEnabled(allowed && rows);
  if (!rows) {
    detail.Load({});
    return;
  }
  // In the void log the row's own id is the key of its detail lines, stored there as zf_glid. The
  // order number would not do, as the same number can be voided more than once.
  detail.Load(Current("car_code"), Mode.voidLog ? std::optional<qlonglong>(CurrentId()) : std::nullopt);
  // The list-only modes stop here, so the code below cannot enable one of their hidden buttons
  // again.
  if (Mode.listOnly) return;
  // The caption tells what a click will do, and ToggleHidden reads it back to choose between
  // hiding and showing. The two texts must therefore match those used there.
  Btn_show->setText(Current("Del") != "0" ? "显示" : "隐藏");
  const bool completed = Current("car_bs") == "2";
  const std::pair<QPushButton*, const char*> stepButtons[] = {
      {Btn_jcxg, "qx801"}, {Btn_xm, "qx802"}, {Btn_ll, "qx1594"}, {Btn_js, "qx1595"}};
  // A car_bs of 2 closes the working steps and opens editing and reopening instead; any other
  // value does the reverse, as far as the rights go. A list opened from receivables keeps picking
  // and settling closed in either case, as FormShow did.
  for (auto [b, right] : stepButtons) {
    if (completed) b->setEnabled(false);
    else if (UserHolds(right) && !(FromReceivables == "wxlscx" && (b == Btn_ll || b == Btn_js))) b->setEnabled(true);
  }
  Btn_xg->setEnabled(completed);
  Btn_tj->setEnabled(completed && UserHolds("qx596"));
}

// Opens the selected order in the repair order form and reads the list again afterwards, because
// the order may have been changed, settled or voided there. The state is handed over as it stands
// in the list.
void TForm_wx_wxd_lscx::OpenInOrderForm(const QString& callerTag, bool receptionEdit) {
  if (!HasRows()) return;
  SelectRow();
  QMap<QString, QString> extra{{"LoadedBillState", Current("car_bs")}};
  if (receptionEdit) extra.insert("CheckInEditFlag", "jcxg");
  OpenForm({.formClass = "TForm_wx_wxd",
            .billPrefix = BillPrefix,
            .billCode = Current("car_code"),
            .callerTag = callerTag,
            .extra = extra,
            .owner = this});
  car_fresh();
}

// Takes a settled order back. An order paid by card, seen by a card_kbh that is not empty, is
// refused before the question is put. ReopenOrder may refuse too and returns the text to show; the
// list is reloaded either way, so it shows the stored state.
void TForm_wx_wxd_lscx::Reopen() {
  if (!HasRows() || !Btn_tj->isEnabled()) return;
  if (!Current("card_kbh").isEmpty()) {
    vcl::ShowInfo(kReopenCardPaid, this);
    return;
  }
  if (!vcl::AskYesNo("当前单据 [" + Current("cphm") + "] [" + Current("car_code") + "]\r单据退结后将回到 [修改未结算] 状态"
                     "\r\r您确定要退结该维修单？",
                     this))
    return;
  if (auto refused = ReopenOrder(Data().Conn, CurrentId())) vcl::ShowInfo(*refused, this);
  car_fresh();
}

// Has the same steps as Reopen: the card test, the question, the change, the reload. The void
// cannot be undone, so the question comes before anything is written.
void TForm_wx_wxd_lscx::VoidCurrent() {
  if (!HasRows() || !Btn_zf->isEnabled()) return;
  if (!Current("card_kbh").isEmpty()) {
    vcl::ShowInfo(kVoidCardPaid, this);
    return;
  }
  if (!vcl::AskYesNo("单据作废后不能恢复，请谨慎操作！\r\r当前单据 [" + Current("cphm") + "] [" + Current("car_code") +
                         "]，您确定要作废该单据？",
                     this))
    return;
  // Who voids and when is fixed once, here, after the user has agreed, and passed on as one value.
  const Actor actor{Login().CurUserName, Login().CurMakerName, Login().CurOperName,
                    QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), Params().BillPeriod};
  if (auto refused = VoidFromHistory(Data().Conn, CurrentId(), BillPrefix, Params().cs_wxd_shck == "1", actor))
    vcl::ShowInfo(*refused, this);
  car_fresh();
}

// The direction comes from the button's caption, which CurrentChanged sets for the selected row.
void TForm_wx_wxd_lscx::ToggleHidden() {
  if (!HasRows() || !UserHolds("qx677")) return;
  const bool hide = Btn_show->text() == "隐藏";
  const QString who = "[" + Current("cphm") + "] [" + Current("car_code") + "]";
  if (!vcl::AskYesNo(hide ? who + "，您确定要隐藏该单据？" : who + ",您确定要显示该单据？", this)) return;
  SetOrderHidden(Data().Conn, CurrentId(), hide);
  car_fresh();
}

// SelectRow must come before Fill, which reads the query's current record; without it the dialog
// could show another order than the one marked in the grid. The list is reloaded after a cancelled
// dialog as well.
void TForm_wx_wxd_lscx::EditCurrent() {
  if (!HasRows() || !Btn_xg->isEnabled()) return;
  SelectRow();
  TForm_wx_wxd_lscx_edit f(this);
  f.Fill(Query_dh);
  RunDialog(f);
  car_fresh();
}

// Hands the selected estimate to the repair order form and closes the history. If the order form
// cannot be had or the import fails, the history stays open with its selection, so the user can
// choose again.
void TForm_wx_wxd_lscx::TakeEstimate() {
  if (!HasRows() || EstimateImport != "wx_gjzr" || !Btn_zwxd->isEnabled()) return;
  TForm_wx_wxd* order = OpenRepairOrderForm();
  if (!order) return;
  if (!order->TakeEstimate(Current("car_code"))) return;
  order->sxr->setFocus();
  accept();
}

// Without a row this explains that an order must be chosen first, rather than returning silently
// like the other actions. The registration of TForm_wx_tsgl gives the complaint form a callback to
// wxts_fresh, as this form is its owner.
void TForm_wx_wxd_lscx::Complaint() {
  if (BillPrefix == kPrefixWGJ || !Btn_tsdj->isEnabled()) return;
  if (!HasRows()) {
    vcl::ShowInfo(car_code->text() + "请先查询，然后选择相应的维修单进行投诉登记！", this);
    return;
  }
  SelectRow();
  OpenForm({.formClass = "TForm_wx_tsgl",
            .billCode = Current("car_code"),
            .callerTag = "Form_wx_wxd_lscx",
            .extra = {{"L_cphm", Current("cphm")}, {"wgrq", Current("wgrq")}},
            .owner = this});
}

// Removes the selected entry by its own id, so another void of the same order number is left in
// place. F3 reaches this through KeyPreview, because in the other modes that key belongs to the
// complaint button.
void TForm_wx_wxd_lscx::DeleteLog() {
  if (!Mode.voidLog || !HasRows()) return;
  if (vcl::MsgBox("您确定要删除此日志吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  DeleteVoidLog(Data().Conn, CurrentId());
  car_fresh();
}

// Called by the complaint form after saving: reads the selected order's panes again and turns to
// the complaint tab. The list itself is not reloaded.
void TForm_wx_wxd_lscx::wxts_fresh() {
  detail.Load(Current("car_code"));
  detail.pages->setCurrentIndex(2);
}

// Prints the selected order as a settlement or, with finance set, as a finance bill. The button is
// tested because it carries the mode and the right. In a build without the report library nothing
// happens.
void TForm_wx_wxd_lscx::PrintCurrent(bool finance) {
  if (!HasRows()) return;
  QPushButton* b = finance ? Btn_cwd : Btn_jd;
  if (!b->isEnabled()) return;
#ifdef DEALER_HAVE_REPORT
  const QString code = Current("car_code");
  vcl::Connection& c = Data().Conn;
  vcl::Query head(c), xm(c), cl(c);
  // The void log prints the voided order from its log rows.
  const QString log = Mode.voidLog ? QStringLiteral("_Log") : QString();
  vcl::Params p{{"c", code}};
  QString which = "car_code = :c";
  if (Mode.voidLog) {
    which += " and zf_glid = :g";
    p.Set("g", CurrentId());
    // The log table is read directly, so the billed total that the report and MoneyToChinese need
    // is worked out here. Labour 100, materials 200, management 10, tax 5, outside costs 0 and
    // other costs 0, less a discount of 15, give 300.
    head.SetSQL("select Repair_Log.*, round(W_gsyh_kd + W_clyh_kd + W_glf_kd + W_sj_kd + W_wjfy + W_qtfy - W_yhje, 4) "
                "as W_yfje_kd from Repair_Log where id = :g")
        .Bind("g", CurrentId())
        .Open();
  } else {
    head.SetSQL(Limit1("select * from V_Repair where car_code = :c order by id")).Bind("c", code).Open();
  }
  // The finance bill leaves out virtual lines, those with car_kdd = '1'. The settlement keeps
  // them, but drops materials marked with car_bdy as not to be printed. Lines go out in the order
  // entered, the reverse of the screen.
  xm.SetSQL("select * from RepairItemList" + log + " where " + which + (finance ? " and car_kdd = '0'" : "") +
            " order by id")
      .Bind(p)
      .Open();
  cl.SetSQL("select * from RepairSalesList" + log + " where " + which +
            (finance ? " and car_kdd = '0'" : " and car_bdy <> '1'") + " order by id")
      .Bind(p)
      .Open();
  report::Report rep;
  rep.SetDataSet("FR_DataSet", head);
  rep.SetDataSet("FR_DataSet_xm", xm);
  rep.SetDataSet("FR_DataSet_cl", cl);
  // The kind of bill is told from the number itself, not from the form's prefix. Either the
  // configured three-letter estimate prefix or the built-in one makes it an estimate.
  const bool estimate = code.left(3) == Params().PrefixWGJ || code.startsWith(kPrefixWGJ);
  const Decimal billed = head.IsEmpty() ? Decimal() : Decimal::FromField(head.FieldByName("W_yfje_kd"));
  const Decimal owed = head.IsEmpty() ? Decimal() : Decimal::FromField(head.FieldByName("W_yfje"));
  const bool voidLog = Mode.voidLog;
  // The amounts and flags are copied into the function, so it does not touch the query while the
  // report runs. Company variables are tried first; names are compared in lower case, and a name
  // known to neither leaves value as it was.
  rep.OnGetValue = [=](const QString& name, QVariant& value) {
    if (CompanyVariable(name, value)) return;
    const QString n = name.toLower();
    if (n == "kvz_title") value = estimate ? QStringLiteral("估价单") : QStringLiteral("结算单");
    else if (n == "kvz_title_cw") value = estimate ? QStringLiteral("财务估价单") : QStringLiteral("财务结算单");
    else if (n == "kvz_code" && !voidLog) value = estimate ? kPrefixWGJ : kPrefixWX;
    else if (n == "w_yfje_kd") value = MoneyToChinese(billed);
    else if (n == "w_yfje") value = MoneyToChinese(owed);
    else if (n == "jcd_scfj_dy") value = Params().cs_jcd_scfj;
    else if (n == "jcd_wxxm_dy") value = Params().cs_jcd_wxxm;
    else if (n == "jcd_wxll_dy") value = Params().cs_jcd_wxll;
  };
  ShowRepairReport(rep, finance ? "wxd_cw.fr3" : "wxd.fr3", PrintMode::Preview, this);
#endif
}

// The right is tested before the dialog opens, as the dialog ends in Btn_cxClick, which would
// otherwise just return without a list.
void TForm_wx_wxd_lscx::Advanced() {
  if (!queryAllowed()) return;
  TForm_wx_wxd_gjcx f(*this, this);
  RunDialog(f);
}

// Returning true uses the key up. The plate's lookup list comes first, because while it is in use
// it needs keys that have another meaning for the form. What is not handled here goes on to
// vcl::Form.
bool TForm_wx_wxd_lscx::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  if (cphmList->KeyPreview(receiver, event)) return true;
  const int key = event->key();
  const bool inGrid = receiver == GridEh_dh || receiver == detail.DBGridEh_wxxm || receiver == detail.DBGridEh_wxll;
  // Ctrl+Delete is swallowed so that the grids cannot delete a record from what is meant as a list
  // to read.
  if (inGrid && forms::IsCtrlDelete(event)) return true;
  // Return is used up even when the user lacks the right or the button is off, so it does not go
  // on to the form's own handling.
  if (receiver == GridEh_dh && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    if (UserHolds(takeRight_.isEmpty() ? "qx313" : takeRight_)) vcl::ClickIfEnabled(Btn_zwxd);
    return true;
  }
  // This must stand before the form's own key handling, where F3 is the shortcut of the complaint
  // button.
  if (key == Qt::Key_F3 && Mode.voidLog) {
    DeleteLog();
    return true;
  }
  if (key == Qt::Key_F12) {  // the settings button's drop-down, to choose the grid
    if (Btn_xssz->isEnabled()) Btn_xssz->showMenu();
    return true;
  }
  if (key == Qt::Key_PageUp || key == Qt::Key_Home) {
    cphm->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    GridEh_dh->setFocus();
    return true;
  }
  if (key == Qt::Key_End) {
    detail.DBGridEh_wxxm->setFocus();
    return true;
  }
  if (event->modifiers() & Qt::AltModifier) {
    // Alt with X, C or V picks the tab of that number; -1 lets other Alt keys pass on.
    const int page = key == Qt::Key_X ? 0 : key == Qt::Key_C ? 1 : key == Qt::Key_V ? 2 : -1;
    if (page >= 0) {
      detail.pages->setCurrentIndex(page);
      return true;
    }
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// Starts a new order from an estimate. The new number is drawn and kept in code first, then the
// estimate is copied under it; if that fails, false is returned before any of the estimate is
// loaded into the form.
bool TForm_wx_wxd::TakeEstimate(const QString& estimateCode) {
  car_code_del_yesno();
  car_newcode();
  const QString code = BillCode();
  const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  if (!ImportEstimate(Data().Conn, estimateCode, code, Login().CurUserName, now)) return false;
  // The head, dates and amounts of the estimate, under the new number.
  LoadStored(estimateCode);
  // LoadStored fills the form from the estimate, so the new number must be put in afterwards, or
  // later work would go on under the estimate's number. The lists are refreshed after that, and
  // the totals last, when the lines are there.
  car_code->setText(code);
  LoadedBillState = "0";
  wxxm_fresh();
  wxll_fresh();
  wxscfj_fresh();
  RecomputeTotals();
  StartButtons("旧单", true, true, false);
  return true;
}

// ---------------------------------------------------------------- advanced filter

TForm_wx_wxd_gjcx::TForm_wx_wxd_gjcx(TForm_wx_wxd_lscx& history, QWidget* parent)
    : vcl::Form(parent), history_(history) {
  setObjectName("Form_wx_wxd_gjcx");
  setWindowTitle("高级查询");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 2);
  const QStringList titles = {"车型:", "送修人:", "送修电话:", "发动机号:", "底盘号:", "VIN号:", "存油:", "行驶里程:", "下次保养:"};
  // The titles run in step with AdvancedColumns, so a column added there needs its title at the
  // same place here. The inputs are kept by column name, which Search uses as the name of the
  // condition.
  for (int i = 0; i < AdvancedColumns().size(); ++i)
    inputs.insert(AdvancedColumns()[i], AddLabelledEdit(this, g, AdvancedColumns()[i], titles[i]));
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  const MatchModeButtons mm = AddMatchModeButtons(this, bar);
  R_jq = mm.exact;
  R_mh = mm.fuzzy;
  // The dialog starts with the match mode of the history form; a change made here is not carried
  // back, see Search.
  R_jq->setChecked(history.R_jq->isChecked());
  R_mh->setChecked(!history.R_jq->isChecked());
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]");
  SetMainAction(Btn_search);
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  connect(Btn_search, &QPushButton::clicked, this, &TForm_wx_wxd_gjcx::Search);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // Offers the dictionary entries of the kind 车型 while a model is typed. After a pick the focus
  // moves on to the sender's field.
  GridEh_chexi = new LookupList(this, inputs["cx"],
                                      {.table = "DataDictionary",
                                       .column = "mc",
                                       .keyColumn = "lb",
                                       .keyValue = QStringLiteral("车型"),
                                       .title = QStringLiteral("配件名称")},
                                      250, "GridEh_chexi");
  GridEh_chexi->onPick = [this] { inputs["sxr"]->setFocus(); };
}

bool TForm_wx_wxd_gjcx::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  if (GridEh_chexi->KeyPreview(receiver, event)) return true;
  return vcl::Form::KeyPreview(receiver, event);
}

// Runs the search in the history form: it stores the filled inputs as conditions, blank ones being
// skipped, and calls Btn_cxClick, which uses and clears them. With nothing filled in, this is a
// plain query by the fields of the history form.
void TForm_wx_wxd_gjcx::Search() {
  history_.AdvancedFilter.clear();
  for (const QString& c : AdvancedColumns())
    if (!inputs[c]->text().isEmpty()) history_.AdvancedFilter << std::pair{c, inputs[c]->text()};
  // The dialog's own match mode governs its conditions.
  const bool exact = history_.R_jq->isChecked();
  history_.R_jq->setChecked(R_jq->isChecked());
  history_.R_mh->setChecked(!R_jq->isChecked());
  history_.Btn_cxClick();
  history_.R_jq->setChecked(exact);
  history_.R_mh->setChecked(!exact);
  accept();
}

// ---------------------------------------------------------------- edit dialog

TForm_wx_wxd_lscx_edit::TForm_wx_wxd_lscx_edit(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_wx_wxd_lscx_edit");
  setWindowTitle("修改");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 2);
  g.Add("进厂日期:", jcrq = NewDateBox(this, "jcrq"));
  g.Add("完工日期:", wcrq = NewDateBox(this, "wcrq"));
  g.Add("结算日期:", wgrq = NewDateBox(this, "wgrq"));
  zkrq = AddTickDate(this, g, "zkrq", "追款日期:");
  C_zk_stop = new QCheckBox("停止提示", this);
  C_zk_stop->setObjectName("C_zk_stop");
  g.Add("", C_zk_stop);
  hfrq = AddTickDate(this, g, "hfrq", "保养日期:");
  C_hf_stop = new QCheckBox("停止提示", this);
  C_hf_stop->setObjectName("C_hf_stop");
  g.Add("", C_hf_stop);
  xcby = AddLabelledEdit(this, g, "xcby", "下次保养(Km):");
  wxfl = AddLabelledCombo(this, g, "wxfl", "维修方式:");
  ywlx = AddLabelledCombo(this, g, "ywlx", "业务类型:");
  yyy = AddLabelledCombo(this, g, "yyy", "业务员:");
  bz = AddLabelledEdit(this, g, "bz", "备注:");
  W_rgcb = AddLabelledEdit(this, g, "W_rgcb", "人工成本:");
  W_qtcb = AddLabelledEdit(this, g, "W_qtcb", "其他成本:");
  for (QLineEdit* e : {W_rgcb, W_qtcb}) RoundMoneyOnLeave(e);  // a cost typed is money, to the fen
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]");
  SetMainAction(Btn_save);
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  // The dialog closes just when Save succeeds. After a refusal it stays open with what was typed.
  connect(Btn_save, &QPushButton::clicked, this, [this] {
    if (Save()) accept();
  });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the query's current record, so the caller must have moved it to the wanted row. EditRowId
// is kept from here, and Save writes to that order whatever happens to the list meanwhile.
void TForm_wx_wxd_lscx_edit::Fill(const vcl::Query& order) {
  auto f = [&](const char* c) { return order.FieldByName(c).AsString(); };
  EditRowId = f("id");
  FillRepairDictCombo(wxfl, "维修方式", "0");
  FillRepairDictCombo(ywlx, "业务类型", "0");
  FillDictComboByName(yyy, "业务员", "0");
  jcrq->setDate(QDate::fromString(f("jcrq"), "yyyy-MM-dd"));
  wcrq->setDate(QDate::fromString(f("wcrq"), "yyyy-MM-dd"));
  wgrq->setDate(QDate::fromString(f("wgrq"), "yyyy-MM-dd"));
  zkrq.Set(f("zkrq"));
  hfrq.Set(f("hfrq"));
  C_zk_stop->setChecked(f("sfyy") == "1");
  C_hf_stop->setChecked(f("hfyy") == "1");
  // The stored texts are set after the boxes have been filled, or the filling could replace them.
  // As text rather than a list position, a value that has since left the dictionary is still shown
  // and saved back.
  wxfl->setEditText(f("wxfl"));
  ywlx->setEditText(f("ywlx"));
  yyy->setEditText(f("yyy"));
  xcby->setText(f("xcby"));
  bz->setText(f("bz"));
  SetAmount(W_rgcb, Decimal::FromField(order.FieldByName("W_rgcb")));
  SetAmount(W_qtcb, Decimal::FromField(order.FieldByName("W_qtcb")));
  // Without the right the costs are hidden, yet the fields still hold the stored amounts set
  // above. That matters, as Save writes both costs for every user and would otherwise overwrite
  // them.
  const bool costs = UserHolds("qx804");
  for (QLineEdit* e : {W_rgcb, W_qtcb}) e->setVisible(costs);
}

// Checks the costs, gathers the fields and writes them in one call. False means that a message has
// been shown and nothing should be closed.
bool TForm_wx_wxd_lscx_edit::Save() {
  // A cost with a letter in it would be saved as 0 over the order's cost.
  if (!CheckTypedAmount(W_rgcb, "人工成本", this) || !CheckTypedAmount(W_qtcb, "其他成本", this)) return false;
  OrderEdit e;
  e.id = EditRowId.toLongLong();
  // Gives the date as the text that Fill reads, yyyy-MM-dd, so 5 March 2024 becomes 2024-03-05. An
  // invalid date gives an empty text.
  auto day = [](const QDateEdit* d) { return d->date().isValid() ? d->date().toString("yyyy-MM-dd") : QString(); };
  e.jcrq = day(jcrq), e.wcrq = day(wcrq), e.wgrq = day(wgrq);
  e.zkrq = zkrq.Text(), e.hfrq = hfrq.Text();
  e.zkStop = C_zk_stop->isChecked(), e.hfStop = C_hf_stop->isChecked();
  e.xcby = xcby->text(), e.wxfl = wxfl->currentText(), e.ywlx = ywlx->currentText();
  e.bz = bz->text(), e.yyy = yyy->currentText();
  // A cost left as it was stored is saved back as it is; one typed, to the fen.
  e.W_rgcb = TypedMoneyOf(W_rgcb), e.W_qtcb = TypedMoneyOf(W_qtcb);
  if (auto refused = SaveOrderEdit(Data().Conn, e)) {
    vcl::ShowInfo(*refused, this);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- old-bill picker

TForm_wx_wxd_xgjd::TForm_wx_wxd_xgjd(QWidget* parent)
    : vcl::Form(parent), Query_xsjd(Data().Conn), detail(Data().Conn) {
  setObjectName("Form_wx_wxd_xgjd");
  setWindowTitle("修改旧单");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid g(crit, this, 5);
  car_code = AddLabelledEdit(this, g, "car_code", "维修单号:");
  cphm = AddLabelledEdit(this, g, "cphm", "车牌号码:");
  bdh = AddLabelledEdit(this, g, "bdh", "保 单 号:");
  khmc = AddLabelledEdit(this, g, "khmc", "客户名称:");
  lxr = AddLabelledEdit(this, g, "lxr", "联系人:");
  jsfs = AddLabelledCombo(this, g, "jsfs", "结算方式:");
  fpzl = AddLabelledCombo(this, g, "fpzl", "发票类型:");
  rq3 = AddTickDate(this, g, "rq3", "进厂日期:");
  rq4 = AddTickDate(this, g, "rq4", "至");
  rq1 = AddTickDate(this, g, "rq1", "结算日期:");
  rq2 = AddTickDate(this, g, "rq2", "至");
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  const MatchModeButtons mm = AddMatchModeButtons(this, bar);
  R_jq = mm.exact;
  R_mh = mm.fuzzy;
  auto* states = new QButtonGroup(this);
  R_wkd = Radio(this, bar, states, "R_wkd", "未结算");
  R_ykd = Radio(this, bar, states, "R_ykd", "己结算");
  R_xgwkd = Radio(this, bar, states, "R_xgwkd", "修改未结算");
  R_wkd->setToolTip("快捷键:F5");
  R_ykd->setToolTip("快捷键:F6");
  R_xgwkd->setToolTip("快捷键:F7  结算单修改后，尚未开单");
  R_wkd->setChecked(true);
  C_mx = new QCheckBox("显示明细", this);
  C_mx->setObjectName("C_mx");
  // The details are on from the start. When they are off, neither the search nor a change of row
  // loads them, which spares four queries per row.
  C_mx->setChecked(true);
  bar->addWidget(C_mx);
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询[F1]");
  SetMainAction(Btn_cx);
  Btn_xz = AddBarButton(bar, "Btn_xz", "选择[F2]", QKeySequence(Qt::Key_F2));
  Btn_qx = AddBarButton(bar, "Btn_qx", "取消[F4]", QKeySequence(Qt::Key_F4));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  GridEh_xsjd = vcl::NewDataGrid(this, "GridEh_xsjd", &Query_xsjd, ColumnsOf(kOldBillColumns));
  GridEh_xsjd->SetFooterVisible(true);
  lay->addWidget(GridEh_xsjd, 3);
  QTabWidget* pages = detail.Build(this);
  lay->addWidget(pages, 2);
  auto* status = new QLabel(
      "未结算--F5   已结算--F6   修改未结算--F7(结算单修改后，尚未重新结算开单)   PageUp--上框   PageDown--下框", this);
  lay->addWidget(status);
  Keys().AddGrid(GridEh_xsjd);
  resize(1200, 720);
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_wx_wxd_xgjd::Btn_cxClick);
  connect(Btn_xz, &QPushButton::clicked, this, &TForm_wx_wxd_xgjd::Btn_xzClick);
  connect(Btn_qx, &QPushButton::clicked, this, &TForm_wx_wxd_xgjd::car_clear);
  connect(GridEh_xsjd, &QAbstractItemView::doubleClicked, this, &TForm_wx_wxd_xgjd::Btn_xzClick);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_wxd_xgjd$GridEh_xsjd", .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  // A change of state empties the list, so a row found under the old state cannot be chosen under
  // the new one. The user has to query again.
  for (QRadioButton* r : {R_wkd, R_ykd, R_xgwkd}) connect(r, &QRadioButton::clicked, this, [this] { Query_xsjd.Close(); });
  connect(C_mx, &QCheckBox::toggled, this, [this, pages](bool on) { pages->setVisible(on); });
  connect(GridEh_xsjd->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    if (!C_mx->isChecked()) return;
    const bool rows = Query_xsjd.Active() && !Query_xsjd.IsEmpty();
    // The row is clamped because nothing may be selected, -1 becoming the first row. The test for
    // rows stands before it, as an empty list has no valid range to clamp to.
    detail.Load(rows ? Query_xsjd.Value(std::clamp(GridEh_xsjd->CurrentSourceRow(), 0, Query_xsjd.RecordCount() - 1),
                                        Query_xsjd.FieldIndex("car_code"))
                           .toString()
                     : QString());
  });
}

TForm_wx_wxd_xgjd::~TForm_wx_wxd_xgjd() {
  GridEh_xsjd->SetQuery(nullptr);
  detail.Detach();
}

// Needs BillPrefix set beforehand, as estimates and repair orders have different rights for the
// same three states.
void TForm_wx_wxd_xgjd::FormShow() {
  FillDictComboByName(jsfs, "结算方式", "0");
  FillDictComboByName(fpzl, "发票种类", "0");
  for (QComboBox* c : {jsfs, fpzl}) c->setEditText(QString());
  const QDate today = QDate::currentDate();
  for (auto* d : {&rq1, &rq2, &rq3, &rq4}) d->Set({}), d->date->setDate(today);
  const bool estimates = BillPrefix == kPrefixWGJ;
  const std::pair<QRadioButton*, const char*> rights[] = {{R_wkd, estimates ? "qx681" : "qx671"},
                                                          {R_ykd, estimates ? "qx682" : "qx672"},
                                                          {R_xgwkd, estimates ? "qx683" : "qx673"}};
  for (auto [r, right] : rights) SetRadioButtonRight(r, nullptr, right);
  if (!R_wkd->isEnabled()) R_wkd->setChecked(false);
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  GridEh_xsjd->RestoreLayout(vcl::GridLayoutFile(), "TForm_wx_wxd_xgjd$GridEh_xsjd");
  // Loading an empty number clears the panes, so they start blank before the first query.
  detail.Load({});
  car_code->setFocus();
}

// Lists the old bills of the chosen state. Users without qx273 are marked as not allowed all
// users' bills, and their own name goes along in the filter for that.
void TForm_wx_wxd_xgjd::Btn_cxClick() {
  OldBillFilter f;
  // A button counts when it is both checked and enabled. A state that the user has no right to may
  // still be checked, and must not be listed.
  if (R_wkd->isChecked() && R_wkd->isEnabled()) f.state = OldBillFilter::Unsettled;
  else if (R_ykd->isChecked() && R_ykd->isEnabled()) f.state = OldBillFilter::Settled;
  else if (R_xgwkd->isChecked() && R_xgwkd->isEnabled()) f.state = OldBillFilter::Reopened;
  else return;  // no state the user may list
  f.prefix = BillPrefix;
  // The number of the bill now open in the order form goes into the filter. Without an order form
  // it stays empty.
  if (TForm_wx_wxd* order = OpenRepairOrderForm()) f.openCode = order->BillCode();
  f.allUsers = UserHolds("qx273");
  f.user = Login().CurUserName;
  f.mayShowHidden = UserHolds("qx676");
  f.exact = R_jq->isChecked();
  f.car_code = car_code->text(), f.cphm = cphm->text(), f.bdh = bdh->text(), f.khmc = khmc->text();
  f.lxr = lxr->text(), f.jsfs = jsfs->currentText(), f.fpzl = fpzl->currentText();
  f.arrivalFrom = rq3.Text(), f.arrivalTo = rq4.Text(), f.settledFrom = rq1.Text(), f.settledTo = rq2.Text();
  const HistorySql s = OldBillSearch(f);
  Query_xsjd.SetSQL(s.sql);
  Query_xsjd.ClearParams();
  Query_xsjd.Bind(s.params).Open();
  // The panes are loaded for the first row here, with no wait for a change of row. An empty result
  // clears them.
  if (C_mx->isChecked())
    detail.Load(Query_xsjd.IsEmpty() ? QString() : Query_xsjd.Value(0, Query_xsjd.FieldIndex("car_code")).toString());
  GridEh_xsjd->setFocus();
}

// Takes the chosen bill into the open order form and closes the picker. It returns false, with the
// picker left open, when there is no row, when the bill was paid by card, or when there is no
// order form.
bool TForm_wx_wxd_xgjd::Btn_xzClick() {
  if (!Query_xsjd.Active() || Query_xsjd.IsEmpty()) return false;
  const int row = std::clamp(GridEh_xsjd->CurrentSourceRow(), 0, Query_xsjd.RecordCount() - 1);
  auto field = [&](const char* c) { return Query_xsjd.Value(row, Query_xsjd.FieldIndex(c)).toString(); };
  if (!field("card_kbh").isEmpty()) {
    vcl::ShowInfo(kOldBillCardPaid, this);
    return false;
  }
  TForm_wx_wxd* order = OpenRepairOrderForm();
  if (!order) return false;
  order->TakeOldBill(field("car_code"));
  // The plate is locked after the bill has been loaded, so it cannot be changed on an old bill
  // from there.
  order->cphm->setReadOnly(true);
  accept();
  return true;
}

void TForm_wx_wxd_xgjd::car_clear() {
  for (QLineEdit* e : {car_code, khmc, lxr, cphm, bdh}) e->clear();
  for (QComboBox* c : {jsfs, fpzl}) c->setEditText(QString());
  car_code->setFocus();
}

// F5 to F7 choose the state, Return in the list takes the bill, and PageUp and PageDown move
// between the criteria and the list.
bool TForm_wx_wxd_xgjd::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  if (receiver == GridEh_xsjd && forms::IsCtrlDelete(event)) return true;
  if (receiver == GridEh_xsjd && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    Btn_xzClick();
    return true;
  }
  QRadioButton* pick = key == Qt::Key_F5 ? R_wkd : key == Qt::Key_F6 ? R_ykd : key == Qt::Key_F7 ? R_xgwkd : nullptr;
  // setChecked does not emit clicked, so the list has to be closed here by hand, as a mouse click
  // would do. For a state without the right the key is used up and nothing changes.
  if (pick) {
    if (pick->isEnabled()) {
      pick->setChecked(true);
      Query_xsjd.Close();
    }
    return true;
  }
  if (key == Qt::Key_PageUp) {
    car_code->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    GridEh_xsjd->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

// ---------------------------------------------------------------- line detail

TForm_wx_lscx_mx::TForm_wx_lscx_mx(QWidget* parent) : vcl::Form(parent), detail(Data().Conn) {
  setObjectName("Form_wx_lscx_mx");
  setWindowTitle("维修明细");
  auto* lay = new QVBoxLayout(this);
  L_dh = new QLabel(this);
  L_dh->setObjectName("L_dh");
  lay->addWidget(L_dh);
  QTabWidget* pages = detail.Build(this);
  // Build makes three tabs; this form shows the lines alone and hides accessories and complaint by
  // their number.
  pages->setTabVisible(1, false);
  pages->setTabVisible(2, false);
  lay->addWidget(pages, 1);
  resize(1000, 520);
}

TForm_wx_lscx_mx::~TForm_wx_lscx_mx() { detail.Detach(); }

// OrderCode must be set by the opener first. The live tables are read, as no log id is passed.
void TForm_wx_lscx_mx::FormShow() {
  L_dh->setText("单号：" + OrderCode);
  detail.Load(OrderCode);
}

// ---------------------------------------------------------------- registration

void RegisterHistoryForms() {
  // The steps keep a fixed order: build the form, set mode and presets, call FormShow, query where
  // the mode wants it, then show. The form is a local object, so it is gone when the dialog
  // closes.
  RegisterForm("TForm_wx_wxd_lscx", [](const OpenRequest& r) {
    TForm_wx_wxd_lscx f(r.owner);
    // The receivables summary names its mode by its caller tag.
    const QString name = !r.mode.isEmpty() ? r.mode : r.callerTag;
    f.Mode = HistoryModeFor(name);
    if (!r.caption.isEmpty()) f.Mode.caption = r.caption;
    // The opener's prefix comes first, then that of estimates if the mode is one for estimates,
    // and the repair prefix otherwise.
    f.BillPrefix = !r.billPrefix.isEmpty() ? r.billPrefix : f.Mode.estimates ? kPrefixWGJ : kPrefixWX;
    f.ReportFrom = r.extra.value("rq1");
    f.ReportTo = r.extra.value("rq2");
    // Presets the opener names (the receivables' bill number, plate or customer).
    for (auto [field, edit] : {std::pair{"car_code", f.car_code}, std::pair{"cphm", f.cphm}, std::pair{"khmc", f.khmc}})
      if (r.extra.contains(field)) edit->setText(r.extra.value(field));
    f.FormShow();
    if (f.Mode.fromReceivables) f.Btn_cxClick();  // before showing: no date limit applies
    if (g_dialogRunner) g_dialogRunner(f);
    else f.ShowModal();
  });
  // A plate's history from the repair order, and the void log from the menu: the same
  // list in its list-only modes.
  for (const char* cls : {"TForm_wx_wxd_lscx_lscx", "TForm_wx_wxd_lscx_log"}) {
    // Worked out here and captured by value, because the registered function runs long after this
    // loop has ended.
    const bool log = QString(cls).endsWith("_log");
    RegisterForm(cls, [log](const OpenRequest& r) {
      TForm_wx_wxd_lscx f(r.owner);
      // The name has to be changed before FormShow, which uses it in the keys of the grid layouts.
      // This is what gives the two lists layouts of their own.
      f.setObjectName(log ? "Form_wx_wxd_lscx_log" : "Form_wx_wxd_lscx_lscx");
      f.Mode = HistoryModeFor(log ? "void_log" : "plate_history");
      if (!r.caption.isEmpty()) f.Mode.caption = r.caption;
      f.ListPrefix = r.billPrefix.isEmpty() ? kPrefixWX : r.billPrefix;
      f.cphm->setText(r.extra.value("cphm"));
      // The order's plate is set: its first edit only drops the opener's mark.
      if (!log) f.OpenerMark = "wxlscx";
      f.FormShow();
      if (!log) f.Btn_cxClick();  // the order's plate, listed at once
      if (g_dialogRunner) g_dialogRunner(f);
      else f.ShowModal();
    });
  }
  RegisterForm("TForm_wx_lscx_mx", [](const OpenRequest& r) {
    TForm_wx_lscx_mx f(r.owner);
    // The number may come as an extra value; if it does not, the request's bill number is used.
    f.OrderCode = r.extra.value("OrderCode", r.billCode);
    f.FormShow();
    if (g_dialogRunner) g_dialogRunner(f);
    else f.ShowModal();
  });
  RegisterForm("TForm_wx_tsgl", [](const OpenRequest& r) {
    TForm_wx_tsgl f(r.owner);
    f.L_car_code->setText(r.billCode);
    f.L_cphm->setText(r.extra.value("L_cphm"));
    f.OrderDate = r.extra.value("wgrq");
    // Only a history form as opener gets the refresh after saving; for any other owner the cast
    // gives null and no callback is set. The history owns the dialog, so the pointer is good as
    // long as the dialog runs.
    if (auto* history = qobject_cast<TForm_wx_wxd_lscx*>(r.owner)) f.AfterSave = [history] { history->wxts_fresh(); };
    f.FormShow();
    if (g_dialogRunner) g_dialogRunner(f);
    else f.ShowModal();
  });
  RegisterForm("TForm_wx_wxd_xgjd", [](const OpenRequest& r) {
    TForm_wx_wxd_xgjd f(r.owner);
    f.BillPrefix = r.billPrefix.isEmpty() ? kPrefixWX : r.billPrefix;
    f.FormShow();
    if (g_dialogRunner) g_dialogRunner(f);
    else f.ShowModal();
  });
}

}  // namespace dealer::repair
