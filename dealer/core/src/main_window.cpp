/*
 * Runs the main window: a menu built from an included text, eight pages of buttons and hidden
 * short-cut keys, which lead to forms and programs. The constructor registers the forms and then
 * builds menu and pages; the first showing reads the parameters, then the user's rights, and
 * ApplyRights enables what both the registered forms and the rights allow. Menu actions end in
 * Execute; buttons and keys that stand for an entry trigger its action through RunEntry, so they
 * do nothing while the entry is grey. Leaving passes through reject(), which offers a backup,
 * except from the lock form.
 */
#include "dealer/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dealer/backup.h"
#include "dealer/backup_form.h"
#include "dealer/col_select.h"
#include "dealer/help_forms.h"
#include "dealer/stock_closing_form.h"
#include "dealer/cleanup_form.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/password_dialogs.h"
#include "dealer/params.h"
#include "dealer/programs.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "dealer/system_params_form.h"
#include "dealer/users_form.h"
#include "report/report.h"
#include "vcl/forms.h"
#include "vcl/hotkey.h"
#include "vcl/menu_keys.h"
#include "win/sync.h"

namespace dealer {

// Set by the login form while it runs the main window, and null before and after that.
TForm_windows* Form_windows = nullptr;

namespace {
// Takes the place of the password dialog when it is set; while it is empty, AskPassword opens
// InputQueryPwd over the active window.
PasswordPrompt g_prompt;
}
void SetPasswordPrompt(PasswordPrompt prompt) { g_prompt = std::move(prompt); }
// False means that the prompt was given up, and the callers then drop the whole action without
// looking at value.
bool AskPassword(const QString& caption, const QString& prompt, QString& value) {
  if (g_prompt) return g_prompt(caption, prompt, value);
  return InputQueryPwd(caption, prompt, value, QApplication::activeWindow());
}

void RegisterCoreForms() {
  // A form registered already (by a test, say) keeps its opener.
  const std::pair<const char*, void (*)()> own[] = {
      {"TForm_sjwh_xtcs", RegisterSystemParamsForm},     {"TForm_xtgl_backdata", RegisterBackupForm},
      {"TFrm_ColSelect", RegisterColSelect},             {"TForm_help_gywm", RegisterHelpForms},
      {"TForm_sjwh_kcymjc", RegisterStockClosingForm},   {"TForm_sjwh_sjzlcsh", RegisterCleanupForm},
  };
  // The class name in the table has to be the one its function registers; otherwise the test would
  // ask about one form and the call would register another.
  for (const auto& [formClass, registerForm] : own)
    if (!HasForm(formClass)) registerForm();
  if (!HasForm("TForm_sjwh_xgmm"))
    RegisterForm("TForm_sjwh_xgmm", [](const OpenRequest& r) {
      // The form is a local of the opener: it is built anew for each request and gone when exec()
      // returns.
      TForm_sjwh_xgmm form(r.owner);
      form.exec();
    });
}

namespace {

// The included text is the initialiser of this array, so it has to consist of string literals.
// ParseMenu takes one entry from each line and separates the fields at "|".
const char kMenuText[] =
#include "main_menu.inc"
    ;

// Buttons and link labels of the pages. action: "->ENTRY" forwards to a menu entry;
// "rt:N:KIND:ARG[:CALLER]" runs
// only with the right N; "wf:MODE" is a repair work-flow button enabled by its own right.
struct PageButtonDef {
  // Index of the page, 0 to 7, in kPages and in RzPageControl1.
  int page;
  // Serves as object name and as key in buttons_, so it must be unique across all the pages and
  // not just on its own.
  const char* name;
  const char* caption;
  const char* action;
  // Null when there is none. ApplyRights asks for it in addition to whatever the action itself
  // requires.
  const char* token;  // own right of a work-flow button
};
// The order within a page decides the place of each button, as BuildPages fills its grid four to a
// row. A "->" target has to be the name of an entry in the menu text; a button whose target is not
// found there stays disabled.
const PageButtonDef kPageButtons[] = {
    {0, "XS_1", "销售单", "->N3_1", nullptr}, {0, "XS_2", "报价单", "->N3_5", nullptr},
    {0, "XS_3", "销售调拨单", "->N3_7", nullptr}, {0, "XS_4", "销售订货单", "->N3_3", nullptr},
    {0, "XS_5", "销售应收款", "->N5_3", nullptr}, {0, "XS_6", "销售退货单", "->N3_9", nullptr},
    {0, "XSCX_1", "1.销售查询", "->N3_2", nullptr}, {0, "XSCX_2", "2.报价查询", "->N3_6", nullptr},
    {0, "XSCX_3", "3.订货查询", "->N3_4", nullptr}, {0, "XSCX_4", "4.调拨查询", "->N3_8", nullptr},
    {0, "XSCX_5", "5.销售退货查询", "->N3_10", nullptr}, {0, "XSCX_6", "6.销售急件查询", "->N3_11", nullptr},
    {0, "Label3", "销售追款", "->N1_3", nullptr}, {0, "Label10", "库存缺货", "->N1_3", nullptr},
    {0, "Label11", "库存积压", "->N1_3", nullptr}, {0, "Label15", "库存结存", "->N4_3", nullptr},
    {0, "Label4", "急件处理", "->N3_11", nullptr},
    {1, "RK_1", "入库单", "->N2_1", nullptr}, {1, "RK_2", "入库订货单", "->N2_3", nullptr},
    {1, "RK_3", "入库退货单", "->N2_7", nullptr}, {1, "RK_4", "进货应付款", "->N5_1", nullptr},
    {1, "RK_5", "入库调拨单", "->N2_5", nullptr}, {1, "RKCX_1", "1.入库查询", "->N2_2", nullptr},
    {1, "RKCX_2", "2.订货查询", "->N2_4", nullptr}, {1, "RKCX_3", "3.调拨查询", "->N2_6", nullptr},
    {1, "RKCX_4", "4.入库退货查询", "->N2_8", nullptr},
    {2, "KC_1", "库存查询", "->N4_1", nullptr}, {2, "KC_2", "库存修改", "->N4_2", nullptr},
    {2, "KC_4", "库存盘点", "->N4_6", nullptr}, {2, "KCCX_1", "1.库存结存查询", "->N4_4", nullptr},
    {2, "KCCX_2", "2.库存盘点查询", "->N4_7", nullptr},
    {3, "CW_1", "维修应收款", "->N5_9", nullptr}, {3, "CW_2", "销售应收款", "->N5_3", nullptr},
    {3, "CW_3", "进货应付款", "->N5_1", nullptr}, {3, "CW_4", "其他收入登记", "->N5_5", nullptr},
    {3, "CW_5", "其他支出登记", "->N5_6", nullptr}, {3, "CWCX_2", "1.销售应收款(收款)明细", "->N5_4", nullptr},
    {3, "CWCX_3", "2.进货应付款(付款)明细", "->N5_2", nullptr},
    {3, "CWCX_4", "3.维修应收款(收款)明细", "->N5_10", nullptr},
    {4, "ZL_1", "车辆档案", "->N7_8", nullptr}, {4, "ZL_2", "客户档案", "->N7_1", nullptr},
    {4, "ZL_3", "供应商档案", "->N7_2", nullptr}, {4, "ZL_4", "数据字典", "->N7_3", nullptr},
    {4, "ZL_5", "会员档案", "->N15_1", nullptr},
    {5, "TTJFX_1", "销售统计", "->N6_2", nullptr}, {5, "TTJFX_2", "进货统计", "->N6_1", nullptr},
    {5, "TTJFX_3", "经理查询", "->N6_3", nullptr}, {5, "TJCX_1", "1.资金流水帐", "->N6_4", nullptr},
    {5, "TJCX_2", "2.客户排行榜", "->N6_5", nullptr}, {5, "TJCX_3", "3.销售配件排行榜", "->N6_6", nullptr},
    {6, "wxd_qtjc", "前台接车", "->T14_1", "691"}, {6, "wxd_jcxg", "接车修改", "wf:open_repairs", "692"},
    {6, "wxd_wxxm", "维修项目", "wf:open_repairs", "693"}, {6, "wxd_ckll", "仓库领料", "wf:open_repairs", "694"},
    {6, "wxd_cwjs", "财务结算", "wf:open_repairs", "695"}, {6, "wxd_clda", "车辆档案", "->N7_8", "349"},
    {6, "wxd_wxxx", "维修信息", "->N7_9", "263"},
    {6, "WX_1", "维修单", "->T14_1", nullptr}, {6, "WX_2", "估价单", "->T14_3", nullptr},
    {6, "WX_3", "维修查询", "->T14_2_0", nullptr}, {6, "WX_4", "维修应收款", "->N5_9", nullptr},
    {6, "WXCX_1", "1.维修查询", "->T14_2_0", nullptr}, {6, "WXCX_2", "2.维修项目查询", "->T14_2_3", nullptr},
    {6, "WXCX_3", "3.维修领料查询", "->T14_2_4", nullptr}, {6, "WXCX_4", "4.估价查询", "->T14_4", nullptr},
    {6, "WXKD", "维修开单", "->T14_1", nullptr}, {6, "ASActiveButton1", "入库开单", "->N2_1", nullptr},
    {6, "CKKD", "出库开单", "->N3_1", nullptr}, {6, "ASActiveButton23", "美容开单", "->T14_7", nullptr},
    {6, "WXCX0", "未结算车辆查询", "rt:279:wxls:unsettled_vehicles", nullptr},
    {6, "WXCX1", "未完工车辆查询", "rt:282:wxls:not_finished", nullptr},
    {6, "WXCX2", "完工车辆查询", "rt:282:wxls:finished", nullptr},
    {6, "WXCX3", "出厂车辆(尚欠款)", "rt:282:wxls:left_owing", nullptr},
    {6, "WXCX4", "出厂车辆(付完款)", "rt:282:wxls:left_paid", nullptr},
    {6, "WXCX5", "出厂车辆(全部车)", "rt:282:wxls:left_all", nullptr},
    {7, "mr_1", "服务项目大类", "->N7_10_1", nullptr}, {7, "mr_2", "服务项目小类", "->N7_10_2", nullptr},
    {7, "mr_3", "服务项目档案", "->N7_10_3", nullptr}, {7, "mr_4", "会员类别", "->N7_10_4", nullptr},
    {7, "mr_5", "经手人", "->N7_10_5", nullptr}, {7, "mr_6", "会员档案", "->N15_1", nullptr},
    {7, "MR1", "新增会员", "rt:2502:open:TForm_hygl_khda_add:Form_windows", nullptr},
    {7, "MR2", "会员充值", "rt:2350:open:TForm_khgl_khda_cz_lr:Form_windows", nullptr},
    {7, "MR3", "会员开办项目", "->N15_2", nullptr}, {7, "MR4", "美容单", "->T14_7", nullptr},
    {7, "MR5", "预约管理", "->N15_6", nullptr}, {7, "MR7", "积分兑换", "->N15_9", nullptr},
    {7, "MR6", "美容收银", "rt:2302:open:TForm_xs_xsd_pos_kd_sk", nullptr},
    {7, "MRCX_1", "1.开办项目查询", "->N15_3", nullptr}, {7, "MRCX_2", "2.会员充值查询", "->N15_5", nullptr},
    {7, "MRCX_3", "3.会员消费查询", "rt:2300:mrls:美容单:WXD_LSCX", nullptr},
    {7, "MRCX_4", "4.会员消费明细查询", "->T14_8_3", nullptr}, {7, "MRCX_7", "5.积分兑换查询", "->N15_10", nullptr},
    {7, "MRCX_5", "6.生日提醒", "->N15_7", nullptr}, {7, "MRCX_6", "7.预约提醒", "->N15_8", nullptr},
};

struct PageDef {
  const char* button;
  const char* sheet;
  const char* caption;
};
// The position in this array is the page number used by kPageButtons and by showEvent, so rows
// cannot be moved on their own. The numbers in the button names follow another order: RzBmpButton6
// opens page 4 and RzBmpButton5 page 5.
const PageDef kPages[] = {
    {"RzBmpButton1", "TabSheet_xs", "销售管理"}, {"RzBmpButton2", "TabSheet_rk", "进货管理"},
    {"RzBmpButton3", "TabSheet_kc", "库存管理"}, {"RzBmpButton4", "TabSheet_cw", "财务管理"},
    {"RzBmpButton6", "TabSheet_zl", "基础资料"}, {"RzBmpButton5", "TabSheet_tj", "统计分析"},
    {"RzBmpButton7", "TabSheet_wx", "维修管理"}, {"RzBmpButton8", "TabSheet_mr", "汽车美容"},
};

// The fields of a line are kind, name, parent, caption and right, followed for entries other than
// "T" by the details of what to open. The order of the lines is kept, and both BuildMenu and
// ApplyRights depend on it.
std::vector<MenuEntry> ParseMenu() {
  std::vector<MenuEntry> out;
  for (const QString& line : QString::fromUtf8(kMenuText).split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split('|');
    // Shorter lines are dropped without a message; the test also covers the direct accesses f[0]
    // to f[4].
    if (f.size() < 5) continue;
    MenuEntry e;
    e.name = f[1];
    e.parent = f[2];
    e.caption = f[3];
    e.token = f[4];
    if (f[0] == "T") {
      e.kind = "top";
    } else {
      // value() gives an empty string past the end of the list, so a line may leave out its
      // trailing fields.
      e.kind = f.value(5);
      e.form = f.value(6);
      // -1 stands for "no page given" and keeps that apart from page 0, which toInt() would return
      // for an empty field.
      e.page = f.value(7).isEmpty() ? -1 : f.value(7).toInt();
      e.formCaption = f.value(8);
      e.table = f.value(9);
      e.prefix = f.value(10);
      e.tab1 = f.value(11);
      e.tab2 = f.value(12);
      e.extra = f.value(13);
    }
    // "-" in the text means that no right is needed; from here on an empty token says so.
    if (e.token == "-") e.token.clear();
    out.push_back(e);
  }
  return out;
}

// Turns the name of a prefix parameter, as the menu text gives it, into its present value. The map
// is built at each call, so changed parameters take effect at once; an unknown name gives an empty
// string.
QString PrefixValue(const QString& name) {
  const ParamValues& p = Params();
  const QMap<QString, QString> prefixes = {
      {"PrefixXS", p.PrefixXS}, {"PrefixBJ", p.PrefixBJ}, {"PrefixYS", p.PrefixYS}, {"PrefixDB", p.PrefixDB},
      {"PrefixXT", p.PrefixXT}, {"PrefixDC", p.PrefixDC}, {"PrefixRK", p.PrefixRK}, {"PrefixDH", p.PrefixDH},
      {"PrefixRD", p.PrefixRD}, {"PrefixRT", p.PrefixRT}, {"PrefixPD", p.PrefixPD}, {"PrefixWX", p.PrefixWX},
      {"PrefixWGJ", p.PrefixWGJ}, {"PrefixLS", p.PrefixLS}};
  return prefixes.value(name);
}

// "A=1;B=x=y" becomes A with "1" and B with "x=y", as the first "=" divides. Parts without "=" or
// with nothing before it are skipped, so a bare word such as "loginpwd" gives an empty map.
QMap<QString, QString> ParseExtra(const QString& extra) {
  QMap<QString, QString> out;
  for (const QString& kv : extra.split(';', Qt::SkipEmptyParts)) {
    int eq = kv.indexOf('=');
    if (eq > 0) out.insert(kv.left(eq), kv.mid(eq + 1));
  }
  return out;
}

const char* const kRepairHistory = "TForm_wx_wxd_lscx";
const char* const kBeautyHistory = "TForm_xs_xsd_pos_bill_lscx";

// The repair history form in one of its modes: the caption and bill type every mode sets;
// the form itself selects the radio buttons and disables what the mode names.
struct RepairMode {
  const char* mode;
  const char* caption;
  bool estimates;  // lists estimates (PrefixWGJ) instead of repair orders (PrefixWX)
};
// The mode names have to match the "wf:" and "wxls" arguments of the page buttons and the extra
// field of "wxls" menu entries. Several modes share a caption; the form tells them apart by the
// mode it is handed.
const RepairMode kRepairModes[] = {
    {"all", "维修查询", false},
    {"open_repairs", "维修查询", false},
    {"unsettled", "在厂未结算查询", false},
    {"unsettled_vehicles", "未结算车辆查询", false},
    {"settled", "已结算查询", false},
    {"left_owing", "已结算查询", false},
    {"left_paid", "已结算查询", false},
    {"left_all", "已结算查询", false},
    {"not_finished", "在厂车辆查询", false},
    {"finished", "完工车辆查询", false},
    {"estimates", "估价历史查询", true},
    {"complaint_entry", "投诉登记", false},
    {"complaint_query", "投诉查询", false},
};

}  // namespace

// Parsed at the first call and kept until the program ends, so references to the entries stay
// valid.
const std::vector<MenuEntry>& MainMenuEntries() {
  static const std::vector<MenuEntry> entries = ParseMenu();
  return entries;
}

// Looks the mode up in kRepairModes for its caption and bill type. A mode that is not in the table
// opens nothing and gives no message.
void TForm_windows::OpenRepairHistory(const QString& mode) {
  for (const RepairMode& m : kRepairModes) {
    if (mode != QLatin1String(m.mode)) continue;
    OpenForm({.formClass = kRepairHistory,
              .caption = QString::fromUtf8(m.caption),
              .billPrefix = m.estimates ? Params().PrefixWGJ : Params().PrefixWX,
              .mode = mode,
              .owner = this});
    return;
  }
}

// The bill prefix here is PrefixLS followed by HostId, unlike that of the repair history, which is
// the bare parameter.
void TForm_windows::OpenBeautyHistory(const QString& caption, const QString& callerTag) {
  OpenForm({.formClass = kBeautyHistory,
            .caption = caption,
            .billPrefix = Params().PrefixLS + Params().HostId,
            .tab1 = "单号",
            .tab2 = "明细",
            .callerTag = callerTag,
            .owner = this});
}

void TForm_windows::DesignTemplate(const QString& fileName) {
  // A missing template leaves the report empty; the editor then starts a new one and
  // saves it under this name.
  const QString path = QDir(programDir_).filePath("Print/" + fileName);
  FR_Print->LoadFromFile(path);
  FR_Print->DesignReport(this);
}

TForm_windows::TForm_windows(const QString& programDir, QWidget* parent)
    : QDialog(parent), programDir_(programDir) {
  setObjectName("Form_windows");
  // Has no parent to delete it; the destructor does so.
  FR_Print = new report::Report;
  setWindowTitle(QStringLiteral("Sorvane汽车4S管理系统V12"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  // The two launchers and two program paths that follow are members, so they can be replaced after
  // construction. Execute chooses between the launchers: startProgram for the setup program and
  // web addresses, runProgram for the SMS program.
  resize(1100, 720);
  // The shell's "open" with no parameters and no working folder; nothing waits for it and
  // a failure to start is not reported.
  startProgram = [](const QString& program) { OpenWithShell(program); };
  runProgram = [this](const QString& program) { RunSuiteProgram(program, {}, this); };
  smsProgram = QDir(ProgramFolder()).filePath("smsdesk");
  setupProgram = QDir(ProgramFolder()).filePath("Cloudbay/Install");  // built beside the program
  RegisterCoreForms();
  // Has to come before BuildPages, which puts the menu bar made here into the window's layout.
  BuildMenu();
  BuildPages();

  // Hidden entries that exist for their short-cut keys.
  AddHiddenKey(Qt::Key_Escape, [this] { reject(); });
  // The parameter is read at each key press, so a change works at once: "0" gives N3_3, any other
  // value N3_1.
  AddHiddenKey(Qt::Key_Space, [this] { RunEntry(Params().cs_qt_xskey == "0" ? "N3_3" : "N3_1"); });
  AddHiddenKey(Qt::Key_Return, [this] { RunEntry("N2_1"); });
  AddHiddenKey(Qt::Key_F3, [this] { RunEntry("T14_1"); });
  AddHiddenKey(Qt::Key_F1, [this] {
    // Opens a form directly and not through a menu entry, so no grey action stands in the way and
    // the right has to be tested here. The same holds for the Home key below.
    if (UserHolds("2302")) OpenPlain("TForm_xs_xsd_pos_kd", -1, {{"CallerTag", "Form_windows"}});
  });
  AddHiddenKey(Qt::Key_Home, [this] {
    if (UserHolds("2302")) OpenPlain("TForm_xs_xsd_pos_kd_sk");
  });
  // The hot key of the whole desktop: Win+Delete brings up the exit question once someone
  // is logged in, whatever program has the focus. Taken by another program: none.
  exitHotKey_ = new vcl::GlobalHotKey(QKeyCombination(Qt::MetaModifier, Qt::Key_Delete), this);
  if (!exitHotKey_->registered()) {
    // Deleted at once, so that a null exitHotKey_ means that the key is not held.
    delete exitHotKey_;
    exitHotKey_ = nullptr;
  } else {
    connect(exitHotKey_, &vcl::GlobalHotKey::activated, this, [this] {
      if (!Login().CurMakerName.isEmpty()) RunEntry("N1_8");
    });
  }
}

TForm_windows::~TForm_windows() {
  delete FR_Print;
  // The pointer is cleared only if it still means this window, so that another window's entry is
  // not lost.
  if (Form_windows == this) Form_windows = nullptr;
}

// The action appears in no menu; adding it to the window is what makes its key work. The context
// limits the key to times when this window is the active one, so dialogs opened over it keep their
// own use of Esc, Enter and Space.
QAction* TForm_windows::AddHiddenKey(const QKeySequence& key, std::function<void()> fn) {
  auto* a = new QAction(this);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  connect(a, &QAction::triggered, this, [fn] { fn(); });
  addAction(a);
  return a;
}

// Takes the entries in the order of the text. A parent has to stand before its children, because
// an entry whose parent is not known yet is left out.
void TForm_windows::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  for (const MenuEntry& e : MainMenuEntries()) {
    if (e.kind == "top") {
      QMenu* m = MainMenu1->addMenu(e.caption);
      m->setObjectName(e.name);
      tops_.insert(e.name, m);
      continue;
    }
    // A submenu of that name is preferred; the top menu is the fallback. value() gives null when
    // neither exists.
    QMenu* parent = subs_.value(e.parent, tops_.value(e.parent));
    if (!parent) continue;
    if (e.kind == "submenu") {
      QMenu* sub = parent->addMenu(e.caption);
      sub->setObjectName(e.name);
      subs_.insert(e.name, sub);
      // The action of a submenu is kept among the entries too, so ApplyRights can grey it like any
      // other entry.
      entries_.insert(e.name, sub->menuAction());
      continue;
    }
    QAction* a = parent->addAction(e.caption);
    a->setObjectName(e.name);
    entries_.insert(e.name, a);
    const MenuEntry entry = e;
    // Execute tests no rights of its own. It relies on a disabled action not sending triggered,
    // which is why ApplyRights has to run before the user can work.
    connect(a, &QAction::triggered, this, [this, entry] { Execute(entry); });
  }
  vcl::PickMenuEntriesByTypedCharacter(MainMenu1);
}

void TForm_windows::BuildPages() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setMenuBar(MainMenu1);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 4, 8, 4);
  auto* title = new QLabel(windowTitle(), this);
  QFont tf = title->font();
  tf.setPointSize(tf.pointSize() + 4);
  tf.setBold(true);
  title->setFont(tf);
  header->addWidget(title);
  header->addStretch();
  Btn_mrtx = new QPushButton("每日提醒", this);
  Btn_lock = new QPushButton("锁定系统", this);
  Btn_mrtx->setObjectName("Btn_mrtx");
  Btn_lock->setObjectName("Btn_lock");
  for (QPushButton* b : {Btn_mrtx, Btn_lock}) {
    b->setFlat(true);
    // Push buttons in a dialog are auto-default, and Enter would press one of them instead of
    // reaching the hidden Enter key of the window.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    header->addWidget(b);
  }
  // The reminders list the shop's debts and customers: only for a user with their right.
  connect(Btn_mrtx, &QPushButton::clicked, this, [this] { RunEntry("N1_3"); });
  connect(Btn_lock, &QPushButton::clicked, this, [this] { RunEntry("N1_7"); });
  outer->addLayout(header);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  RzPageControl1 = new QStackedWidget(this);
  RzPageControl1->setObjectName("RzPageControl1");
  std::vector<QGridLayout*> grids;
  // The index i means the same page in pageButtons_, grids, kPages and the stack; the button loop
  // further down and the page handler both depend on that.
  for (int i = 0; i < 8; ++i) {
    auto* pageButton = new QToolButton(this);
    pageButton->setObjectName(kPages[i].button);
    pageButton->setText(QString::fromUtf8(kPages[i].caption));
    pageButton->setMinimumSize(120, 44);
    pageButton->setFocusPolicy(Qt::NoFocus);
    pageButton->setCheckable(true);
    // Qt keeps one button checked among exclusive siblings, so checking a page button releases the
    // previous one.
    pageButton->setAutoExclusive(true);
    pageButtons_.push_back(pageButton);
    connect(pageButton, &QToolButton::clicked, this, [this, i] { RzPageControl1->setCurrentIndex(i); });
    left->addWidget(pageButton);
    auto* sheet = new QWidget(RzPageControl1);
    sheet->setObjectName(kPages[i].sheet);
    auto* v = new QVBoxLayout(sheet);
    auto* heading = new QLabel(QString::fromUtf8(kPages[i].caption), sheet);
    heading->setFont(tf);
    v->addWidget(heading);
    if (i == 6) v->addWidget(new QLabel("(分工式操作)", sheet));
    auto* g = new QGridLayout;
    v->addLayout(g);
    v->addStretch();
    grids.push_back(g);
    RzPageControl1->addWidget(sheet);
  }
  left->addStretch();
  // The page also changes without a click, as when showEvent picks the first one. The matching
  // button is then checked from here.
  connect(RzPageControl1, &QStackedWidget::currentChanged, this, [this](int i) {
    if (i >= 0 && i < static_cast<int>(pageButtons_.size())) pageButtons_[i]->setChecked(true);
  });
  body->addLayout(left);
  body->addWidget(RzPageControl1, 1);
  outer->addLayout(body, 1);

  std::vector<int> counts(8, 0);
  for (const PageButtonDef& pb : kPageButtons) {
    auto* b = new QToolButton(RzPageControl1->widget(pb.page));
    b->setObjectName(pb.name);
    b->setText(QString::fromUtf8(pb.caption));
    b->setMinimumSize(150, 40);
    // Without the focus a button cannot take Space or Enter, which belong to the window's hidden
    // keys.
    b->setFocusPolicy(Qt::NoFocus);
    if (QString(pb.name) == "XS_1") b->setToolTip("快捷键:Space");
    if (QString(pb.name) == "RK_1") b->setToolTip("快捷键:Enter");
    // n counts the buttons already on this page: the sixth has n = 5 and goes to row 5 / 4 = 1,
    // column 5 % 4 = 1.
    const int n = counts[pb.page]++;
    grids[pb.page]->addWidget(b, n / 4, n % 4);
    buttons_.insert(pb.name, b);
    const QString action = QString::fromUtf8(pb.action);
    connect(b, &QToolButton::clicked, this, [this, action] {
      if (action.startsWith("->")) {
        RunEntry(action.mid(2));
      } else if (action.startsWith("wf:")) {
        OpenRepairHistory(action.mid(3));
      } else if (action.startsWith("rt:")) {
        // "rt:2300:mrls:美容单:WXD_LSCX" gives the right 2300, the kind mrls, the caption and the
        // caller tag. The tag may be missing, so it is read with value(), which then gives an
        // empty string.
        const QStringList f = action.split(':');
        // These buttons have no menu entry behind them, so the right is asked for at the click as
        // well; ApplyRights greys the button by the same right.
        if (!UserHolds(f[1])) return;
        if (f[2] == "wxls") OpenRepairHistory(f[3]);
        else if (f[2] == "mrls") OpenBeautyHistory(f[3], f.value(4));
        else OpenForm({.formClass = f[3], .callerTag = f.value(4), .owner = this});
      }
    });
  }

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  const int widths[3] = {225, 620, 50};
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setObjectName(QString("StatusBar1_%1").arg(i));
    status_[i]->setFrameShape(QFrame::Panel);
    status_[i]->setFrameShadow(QFrame::Sunken);
    // The first two panels keep their widths, and the third takes the rest of the bar through its
    // stretch factor of 1.
    if (i < 2) status_[i]->setFixedWidth(widths[i]);
    bar->addWidget(status_[i], i == 2 ? 1 : 0);
  }
  status_[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  outer->addLayout(bar);
}

void TForm_windows::SetStatusTexts(const QString& p0, const QString& p1, const QString& p2) {
  status_[0]->setText(p0);
  status_[1]->setText(p1);
  status_[2]->setText(p2);
}

// Any panel number other than 0, 1 or 2 gives an empty string.
QString TForm_windows::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? status_[panel]->text() : QString();
}

// The title for message boxes is one of the parameters, so it is set after they have been read
// again.
void TForm_windows::car_cs_fresh() {
  RefreshParams(Data().Conn, {programDir_, {}});
  vcl::SetMsgTitle(Params().MsgTitle);
}

// Tells whether an entry has anything to open, apart from the user's rights. Kinds that lead to a
// form need it registered; the others, "design" among them, always count as available.
bool TForm_windows::Available(const MenuEntry& e) const {
  if (e.kind == "open" || e.kind == "bill" || e.kind == "query") return HasForm(e.form);
  if (e.kind == "wxls") return HasForm(kRepairHistory);
  if (e.kind == "mrls") return HasForm(kBeautyHistory);
  if (e.kind == "core") return true;
  return true;  // submenus
}

void TForm_windows::car_qx_fresh() {
  // The enabled user of that name, who logged in: a barred user may bear the same name
  // (an earlier clerk's row), and that row's rights are not this user's.
  const std::optional<UserRow> user = EnabledUser(Data().Conn, Login().CurUserName);
  if (!user) {
    // Later the menus keep what they showed; never read, they hold no right at all.
    if (!rightsApplied_) ApplyRights(QString());
    return;
  }
  ApplyRights(user->QX);
}

// Works in passes that build on each other: first each entry by its form and right, then the
// submenus by their children, then the buttons by the entries. Changing the order would let a
// later pass read states that are not settled yet.
void TForm_windows::ApplyRights(const QString& rights) {
  MutableLogin().CurUserRights = rights;
  // From now on car_qx_fresh keeps these rights when the user's row is not found, instead of
  // taking everything away.
  rightsApplied_ = true;

  for (const MenuEntry& e : MainMenuEntries()) {
    if (e.kind == "top") {
      // A top menu without its right disappears altogether, while entries below are merely greyed.
      if (QMenu* m = tops_.value(e.name)) m->menuAction()->setVisible(e.token.isEmpty() || HoldsRight(rights, e.token));
      continue;
    }
    QAction* a = entries_.value(e.name);
    if (!a) continue;
    a->setEnabled(Available(e) && (e.token.isEmpty() || HoldsRight(rights, e.token)));
  }
  // A submenu whose every entry is grey is grey itself; inner submenus are settled first.
  const std::vector<MenuEntry>& all = MainMenuEntries();
  // Going backwards settles inner submenus first, because children stand after their parent in the
  // text. An outer submenu with nothing but a grey inner one therefore turns grey too.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->kind != "submenu") continue;
    QAction* sub = entries_.value(it->name);
    // A submenu already grey for want of its own right stays so, whatever its children are.
    if (!sub || !sub->isEnabled()) continue;
    bool any = false;
    for (const MenuEntry& child : all)
      if (child.parent == it->name && entries_.value(child.name) && entries_.value(child.name)->isEnabled()) any = true;
    sub->setEnabled(any);
  }
  // Buttons: a forward shows its entry's state; the others need their form (and right).
  for (const PageButtonDef& pb : kPageButtons) {
    const QString action = QString::fromUtf8(pb.action);
    bool on = true;
    if (action.startsWith("->")) {
      // An unknown entry gives null here and so a disabled button.
      QAction* a = entries_.value(action.mid(2));
      on = a && a->isEnabled();
    } else if (action.startsWith("wf:")) {
      on = HasForm(kRepairHistory);
    } else if (action.startsWith("rt:")) {
      const QStringList f = action.split(':');
      const QString form = f[2] == "wxls" ? kRepairHistory : f[2] == "mrls" ? kBeautyHistory : f[3];
      on = HasForm(form) && HoldsRight(rights, f[1]);
    }
    // Both conditions count: wxd_qtjc needs the entry T14_1 enabled and the right 691 as well.
    if (pb.token) on = on && HoldsRight(rights, pb.token);
    buttons_.value(pb.name)->setEnabled(on);
  }
  // The two header buttons follow their entries. N1_3 and N1_7 have to exist in the menu text, as
  // their actions are used here directly.
  Btn_mrtx->setEnabled(entries_.value("N1_3")->isEnabled());
  Btn_lock->setEnabled(entries_.value("N1_7")->isEnabled());
}

// Does for keys and buttons what a click on the menu entry does. An unknown or grey entry is
// passed over without a message.
void TForm_windows::RunEntry(const QString& name) {
  QAction* a = entries_.value(name);
  if (!a || !a->isEnabled()) return;
  // A submenu's parent must be reachable too.
  for (const MenuEntry& e : MainMenuEntries())
    if (e.name == name && subs_.contains(e.parent) && !subs_.value(e.parent)->menuAction()->isEnabled()) return;
  // Goes through the action and not straight to Execute, so there is one way in for menu, keys and
  // buttons.
  a->trigger();
}

// The caller tag reaches the form twice, as a field of its own and inside extra. A missing one is
// an empty string.
void TForm_windows::OpenPlain(const QString& form, int page, const QMap<QString, QString>& extra) {
  OpenForm({.formClass = form, .page = page, .callerTag = extra.value("CallerTag"), .extra = extra, .owner = this});
}

void TForm_windows::Execute(const MenuEntry& e) {
  if (e.kind == "core") {
    if (e.form == "users") {
      TForm_sjwh_xtyh form(this);
      form.exec();
    } else if (e.form == "lock") {
      Lock();
    } else if (e.form == "exit") {
      // Calls this window's own reject(), so the exit entry asks about the backup like Esc does.
      reject();
    } else if (e.form == "setup") {
      if (ProgramInstalled("云端备份", setupProgram)) startProgram(setupProgram);
    } else if (e.form == "sms") {
      // The built-in SMS platform is our program beside this one; the other choice is
      // the web address of an outside platform, which the desktop opens.
      if (Params().cs_info_type == "0") {
        if (ProgramInstalled("短信平台", smsProgram)) runProgram(smsProgram);
      } else if (Params().cs_info_link.trimmed().isEmpty()) {
        vcl::MsgBox("没有设置短信平台的接入网址，请在系统参数的短信平台设置中填写！", vcl::MsgButtons::Ok,
                    vcl::MsgIcon::Information, this, Params().MsgTitle);
      } else {
        startProgram(Params().cs_info_link);
      }
    }
    return;
  }
  // The fields shared by all form kinds are filled first; the branches below add the bill prefix
  // and number where the kind calls for them.
  OpenRequest r;
  r.formClass = e.form;
  r.caption = e.formCaption;
  r.page = e.page;
  r.tab1 = e.tab1;
  r.tab2 = e.tab2;
  r.extra = ParseExtra(e.extra);
  r.owner = this;
  // The value in extra is the name of a prefix parameter, not the prefix itself. For "bill" and
  // "query" entries the prefix field of the entry replaces the result further down.
  if (r.extra.contains("BillPrefix")) r.billPrefix = PrefixValue(r.extra.value("BillPrefix"));
  // The whole extra field is compared, so an entry that asks for the login password cannot carry
  // other settings in it.
  if (e.extra == "loginpwd") {
    QString typed;
    if (!AskPassword("密码验证", "请输入登录密码：", typed)) return;
    // The logged-in user's own password, not that of a barred user of the same name.
    if (!CheckUserPassword(Data().Conn, Login().CurUserName, typed, true)) {
      vcl::MsgBox("密码不正确，请重新输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, Params().MsgTitle);
      return;
    }
  }
  if (e.kind == "bill") {
    // Asked for when the entry is marked "billpwd" and the parameter is "1" as well; otherwise the
    // bill opens straight away.
    if (e.extra == "billpwd" && Params().cs_xs_symm == "1") {
      QString typed;
      if (!AskPassword("密码验证", "请输入您的开单密码：", typed)) return;
      if (!VerifyPassword(Params().cs_xs_kdmm, typed)) {  // the setting may hold a hash
        vcl::MsgBox("开单密码不正确，请重新输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this,
                    Params().MsgTitle);
        return;
      }
    }
    r.billPrefix = PrefixValue(e.prefix);
    // Made after the password question, so a prompt that is given up asks for no number. The
    // prefix has to be set before, as the number is made with it.
    r.billCode = NewBillCode(e.table, r.billPrefix);
    if (e.form == "TForm_kc_kcpd") {  // the stocktaking form takes the number only
      r.caption.clear();
      // Cleared only now, since the number above still needed the prefix.
      r.billPrefix.clear();
    }
    OpenForm(r);
  } else if (e.kind == "query") {
    r.billPrefix = PrefixValue(e.prefix);
    OpenForm(r);
  } else if (e.kind == "open") {
    OpenForm(r);
  } else if (e.kind == "wxls") {
    // For this kind the extra field holds the mode, which has to be one of kRepairModes.
    OpenRepairHistory(e.extra);
  } else if (e.kind == "mrls") {
    OpenBeautyHistory(e.formCaption, {});
  } else if (e.kind == "design") {
    DesignTemplate(e.form);
  }
}

// Returns true when the program can be started; otherwise it has told the user which path was
// looked for, and the caller has nothing to add.
bool TForm_windows::ProgramInstalled(const QString& what, const QString& program) {
  const QFileInfo f(program);
  // isFile() is needed besides the other test, because a folder can be marked executable too.
  if (f.isFile() && f.isExecutable()) return true;
  vcl::MsgBox(QStringLiteral("%1程序没有安装（找不到 %2），无法启动！").arg(what, QDir::toNativeSeparators(program)),
              vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, Params().MsgTitle);
  return false;
}

void TForm_windows::Lock() {
  TForm_sjwh_lock lock(this);
  lock.L_lock->setText("** 系统处于锁定状态，只能由【" + Login().CurMakerName + "】解锁 **");
  // Names the base class on purpose: this window's reject() would put the backup question first.
  lock.OnExit = [this] { QDialog::reject(); };  // "·退出·" ends the program without asking
  lock.exec();
}

QString TForm_windows::BackupFileName(const QDateTime& now) const {
  return BackupFilePath(Params().cs_bf_path, Login().CurDbName, now, Data().Conn.engine());
}

bool TForm_windows::BackupDatabase(const QString& file, QString* error) {
  // The exit backup's folder is made on first use (a fresh installation has none); a
  // folder picked in the backup form must exist.
  const QString folder = QFileInfo(file).absolutePath();
  if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
  return BackupDatabaseTo(Data().Conn, file, error);
}

// Returns true when the program may end: after "No", or after "Yes" with a finished backup.
// "Cancel" and a failed backup both return false.
bool TForm_windows::AskExit() {
  // Enter stays: Esc opens this question, and Esc then Enter must not back up and quit.
  const vcl::MsgResult answer =
      vcl::MsgBoxDefault("退出系统之前您是否要备份数据库？\r\r\r是－备份退出  否－直接退出  取消－不退出",
                         vcl::MsgButtons::YesNoCancel, vcl::MsgIcon::Question, vcl::MsgResult::Cancel, this,
                         Params().MsgTitle);
  if (answer == vcl::MsgResult::Cancel) return false;
  if (answer == vcl::MsgResult::No) return true;
  QString error;
  if (!BackupDatabase(BackupFileName(QDateTime::currentDateTime()), &error)) {
    vcl::MsgBox("备份失败，请检查硬盘空间是否足够或BackUp文件夹是否存在？\r\r失败原因：" + error, vcl::MsgButtons::Ok,
                vcl::MsgIcon::Information, this, Params().MsgTitle);
    // The window stays open after a failed backup, so the user can mend the cause or leave with
    // "No" next time.
    return false;
  }
  QApplication::processEvents();
  return true;
}

// Reached from Esc, the exit entry and the desktop hot key, and from the window's close button,
// which QDialog turns into a call of reject().
void TForm_windows::reject() {
  // The question runs an event loop of its own, in which the hot key can fire again. The flag
  // makes that second call return instead of stacking another question.
  if (exiting_) return;
  exiting_ = true;
  const bool leave = AskExit();
  exiting_ = false;
  if (!leave) return;
  // Forms over this window (the hot key asks through them) end with it, topmost first.
  for (QWidget* top = QApplication::activeModalWidget(); top != nullptr && top != this;) {
    // done() ends the form without passing through its reject(), where a form may ask a question
    // of its own, as this window does.
    if (auto* form = qobject_cast<QDialog*>(top)) form->done(QDialog::Rejected);
    else top->hide();
    QWidget* next = QApplication::activeModalWidget();
    // A widget that is still the active modal one did not give way; without this test the loop
    // would never end.
    if (next == top) break;
    top = next;
  }
  QDialog::reject();
}

void TForm_windows::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The main window takes the keyboard from the login form that has just gone, also where
  // no window manager hands it over (menu keys such as Alt+S work at once).
  QTimer::singleShot(0, this, [this] { vcl::ReturnFocusTo(this); });
  // Only the focus call above is repeated at later showings; parameters, rights and the starting
  // page are handled once.
  if (opened_) return;
  opened_ = true;
  try {
    car_cs_fresh();
  } catch (const vcl::DbError& err) {
    vcl::MsgBox(err.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  }
  // The rights whatever became of the parameters: the menus start enabled, and a window
  // whose rights were never read would open every entry to anyone.
  try {
    car_qx_fresh();
  } catch (const vcl::DbError& err) {
    // Reached when the rights could not be read. The empty rights grey the entries that need one,
    // and those that need none stay open.
    if (!rightsApplied_) ApplyRights(QString());
    vcl::MsgBox(err.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  }
  // The numbers are positions in kPages: 7 is the beauty page, 6 the repair page.
  RzPageControl1->setCurrentIndex(Params().cs_qt_main == "1" ? 7 : 6);
  // Comes last, because RunEntry looks at the enabled state that the rights have just set; a user
  // without the right for the reminders sees none.
  if (Params().cs_mrtx_show == "1") RunEntry("N1_3");
}

}  // namespace dealer
