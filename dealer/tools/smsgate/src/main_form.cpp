/*
 * Runs the main window: the five-second timer and the send button both end in RunPass, which
 * reopens the database if needed and hands the four account boxes to SendPass. The login, log-off
 * and stock buttons call the gateway themselves and share LoginToken, which the send pass is not
 * given. The grids show queries owned by pages_, run again on a tab change, when the window is
 * shown and after a pass that took rows. A hidden native window receives the tray and instance
 * messages. Startup stores the paths Connect needs, so it has to run before the first tick.
 */
#include "smsgate/main_form.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cwchar>
#include <optional>

#include "dealer/settings.h"
#include "smsgate/gateway_params.h"
#include "smsgate/params_form.h"
#include "smsgate/startup.h"
#include "win/tray.h"

namespace dealer::smsgate {

namespace {

// Every code other than Sucess is shown as "Faild".
QString RetName(sms::RetType code) { return code == sms::RetType::Sucess ? "Sucess" : "Faild"; }
QString Text(const std::string& s) { return QString::fromStdString(s); }

vcl::GridColumn Col(const char* field, const char* title, int width = 80) { return vcl::GridColumn{field, title, width}; }

// One gateway call of a button on a fresh proxy: a call that fails is told in the
// application's error box and gives nothing.
template <class Call>
auto GatewayCall(QWidget* parent, Call call) -> std::optional<decltype(call(*sms::GetIServicesSoap(true)))> {
  // The proxy is made inside the try too, because reading the service description can already
  // fail. Only GatewayError becomes a box; any other exception leaves the function. Callers return
  // on an empty result, so a failed call changes neither the memo, the token nor the buttons.
  try {
    return call(*sms::GetIServicesSoap(true));
  } catch (const sms::GatewayError& e) {
    vcl::MsgBox(e.what(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, parent);
    return std::nullopt;
  }
}
// An amount: two decimals and its sum in the footer.
vcl::GridColumn Money(const char* field, const char* title) {
  vcl::GridColumn c = Col(field, title, 70);
  c.decimals = 2;
  c.footerKind = vcl::FooterKind::Sum;
  c.footerFormat = "0.00";
  return c;
}
// The first column of a page: its footer counts the rows.
vcl::GridColumn Counted(vcl::GridColumn c) {
  c.footerKind = vcl::FooterKind::Count;
  return c;
}

// The second page's columns from xsrq to C_jf, which the third page repeats.
QVector<vcl::GridColumn> BillColumns() {
  // xsrq has to stay first: the second page replaces column 0 with a version that counts the rows,
  // while the third page puts its own counted byrq in front of this list.
  return {Col("xsrq", "开单日期"),      Col("car_code", "单号", 110), Col("khmc", "车牌号码"), Col("kh", "会员卡号"),
          Col("lxdh", "联系电话", 100), Col("ydh", "原单号"),        Money("C_yfje", "应收金额"), Col("C_zl", "折率", 50),
          Money("C_zhje", "折后金额"),  Money("C_yh", "优惠"),        Money("C_jkje", "实收金额"), Money("B_rmb", "现金"),
          Money("B_xyk", "信用卡"),     Money("B_czjk", "充值卡"),    Money("B_yhj", "优惠券"),    Money("B_qdgz", "挂帐"),
          Money("B_syjf", "使用积分"),  Money("B_ywjd", "公司接待"),  vcl::Ticked(Col("sel_fp", "开票", 40)),
          Money("B_fpje", "发票金额"),  Col("C_jf", "积分", 50)};
}

}  // namespace

TForm_main::TForm_main(vcl::Connection& conn, QWidget* parent)
    : vcl::Form(parent), conn_(conn), pass_(conn, [this] { return Proxy(); }), quit_([] { QCoreApplication::quit(); }),
      now_([] { return QDateTime::currentDateTime(); }) {
  // The constructor runs no query itself. The page queries are created on conn_ here and get their
  // SQL in ShowPage, once a database is open.
  setObjectName("Form_main");
  setWindowTitle("Sorvane短信通V12.1");
  setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(this);

  auto* login = new QGroupBox("用户登录", this);
  outer->addWidget(login);
  auto* grid = new QGridLayout(login);
  vcl::LabelledGrid fields(grid, login, 2);
  // The hints show only while a box is empty: an empty box is empty, and stops the pass.
  auto box = [&](const char* name, const QString& label, QLineEdit* edit, const QString& hint) {
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    vcl::KeepRoomFor(edit, 16);
    fields.Add(label, edit);
    return edit;
  };
  EditUserID = box("EditUserID", "用户ID：", new QLineEdit(login), "输入ID");
  EditAccount = box("EditAccount", "账号名称：", new QLineEdit(login), "输入账号名称");
  EditPassword = box("EditPassword", "账号密码：", new vcl::PasswordEdit(login), "输入账号密码");
  EditCompany = box("EditCompany", "公司名称：", new QLineEdit(login), "输入公司名称");
  auto* buttons = new QHBoxLayout();
  grid->addLayout(buttons, fields.NextRow(), 0, 1, 4);
  BtnLogin = AddBarButton(buttons, "BtnLogin", "登录");
  BtnLoginOff = AddBarButton(buttons, "BtnLoginOff", "注销");
  BtnLocate = AddBarButton(buttons, "BtnLocate", "剩余查询");
  Btn_cssz = AddBarButton(buttons, "Btn_cssz", "参数设置");
  BtnDirectSend = AddBarButton(buttons, "BtnDirectSend", "发送短信");
  // Log-off and the stock query need a token, so both buttons stay disabled until a login
  // succeeds.
  BtnLoginOff->setEnabled(false);
  BtnLocate->setEnabled(false);
  connect(BtnLogin, &QPushButton::clicked, this, [this] { BtnLoginClick(); });
  connect(BtnLoginOff, &QPushButton::clicked, this, [this] { BtnLoginOffClick(); });
  connect(BtnLocate, &QPushButton::clicked, this, [this] { BtnLocateClick(); });
  connect(Btn_cssz, &QPushButton::clicked, this, [this] { Btn_csszClick(); });
  connect(BtnDirectSend, &QPushButton::clicked, this, [this] { BtnDirectSendClick(); });

  auto* result = new QGroupBox("返回结果", this);
  outer->addWidget(result);
  auto* resultLayout = new QVBoxLayout(result);
  MemoLoginReturn = new QPlainTextEdit(result);
  MemoLoginReturn->setObjectName("MemoLoginReturn");
  MemoLoginReturn->setReadOnly(true);
  MemoLoginReturn->setMaximumHeight(140);
  resultLayout->addWidget(MemoLoginReturn);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  outer->addWidget(PageControl, 1);
  QVector<vcl::GridColumn> columns[3];
  columns[0] = {Counted(Col("rq", "充值日期")), Col("car_code", "单号", 110), Col("khmc", "车牌号码"), Col("kh", "会员卡号"),
                Col("lxdh", "联系电话", 100),  Money("czcs", "充值金额"),    Money("zscs", "赠送金额"), Money("zcs", "总金额"),
                Col("gzr", "经手人"),          Money("B_rmb", "现金"),       Money("B_xyk", "信用卡"),  Money("B_qdgz", "挂帐"),
                Col("bz", "备注", 120),        Col("oper_name", "操作员"),  Col("oper_time", "操作时间", 140)};
  columns[1] = BillColumns();
  columns[1][0] = Counted(columns[1][0]);
  columns[1] << Col("bz", "备注", 120) << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140);
  columns[2] = {Counted(Col("byrq", "保养回访日期", 100)), Col("xslc", "行驶里程km"), Col("xcby", "下次保养km")};
  columns[2] << BillColumns() << Col("cy", "存油ml") << Col("bz", "备注", 120);
  vcl::GridColumn send = vcl::Ticked(Col("need_send", "发短信", 50));
  send.readOnly = true;
  columns[2] << send << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140);
  const char* titles[3] = {"充值记录", "消费记录", "美容保养回访"};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(page);
    // Only unsent rows are listed; the choice is fixed.
    auto* unsent = new QRadioButton("未发送", page);
    unsent->setChecked(true);
    unsent->setEnabled(false);
    layout->addWidget(unsent);
    // The form owns the query and the grid gets a plain pointer to it, which is why the destructor
    // detaches the grids.
    pages_[i] = std::make_unique<vcl::Query>(conn_);
    Grids[i] = vcl::NewDataGrid(this, QString("DBGridEh%1").arg(i + 1), pages_[i].get(), columns[i]);
    Grids[i]->setParent(page);
    Grids[i]->SetFooterVisible(true);
    layout->addWidget(Grids[i], 1);
    PageControl->addTab(page, titles[i]);
  }
  // Connected only after the tabs are added: the first addTab makes its page current and emits
  // currentChanged, which would run a page query before Startup has opened the database.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { RefreshPage(); });

  TrayMenu = new QMenu(this);
  NShowForm = TrayMenu->addAction("显示窗口");
  NClose = TrayMenu->addAction("退出");
  connect(NShowForm, &QAction::triggered, this, [this] { NShowFormClick(); });
  connect(NClose, &QAction::triggered, this, [this] { NCloseClick(); });

  // The hidden window of the window layer that owns the tray icon and takes message 5120.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &TForm_main::WindowProc;
  wc.lpszClassName = kWindowClass;
  // The result is not checked: if the class is already registered, this call fails and the
  // registered class is used. Should no window come out of it, hwnd_ is null and AddTrayIcon does
  // nothing.
  RegisterClassW(&wc);
  hwnd_ = CreateWindowExW(0, kWindowClass, kInstanceTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Links the native window to this form for the static WindowProc. Messages sent while
  // CreateWindowExW was still running found no form and took the default handling.
  if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Its messages are handled whenever Qt's loop wakes, in modal loops too (a box a pass
  // opened, the parameters form): a posted message wakes the loop, as on Windows.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [] {
      // Empties the thread's message queue at each wake. WM_QUIT is taken out and dropped, so it
      // does not end the program here; leaving goes through quit_.
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT) DispatchMessageW(&m);
    });

  Timer1 = new QTimer(this);
  // In milliseconds. The timer also ticks inside the nested event loops of message boxes and of
  // the parameters form, which is why RunPass guards itself with inPass_.
  Timer1->setInterval(5000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  resize(900, 560);
}

TForm_main::~TForm_main() {
  // The icon goes first because the shell identifies it by hwnd_, which must still exist.
  RemoveTrayIcon();
  if (hwnd_) {
    // DestroyWindow sends further messages to WindowProc. With the pointer cleared they get the
    // default handling and do not reach a half-destroyed form.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  // pages_ is destroyed right after this body, but the grids, as child widgets, only later in the
  // base class destructor. Detaching them keeps them from using a deleted query.
  for (auto* g : Grids) g->SetQuery(nullptr);
}

std::shared_ptr<sms::IServicesSoap> TForm_main::Proxy() const {
  // A fresh proxy for every call, reading the service description first, at the address of
  // the program's gateway settings.
  return sms::GetIServicesSoap(true);
}

// ---------------------------------------------------------------- start-up

void TForm_main::Startup(const QString& programSettings, const QString& dataFolder) {
  // Both paths are kept because RunPass calls Connect again whenever the connection is not open.
  programSettings_ = programSettings;
  dataFolder_ = dataFolder;
  QString why;
  if (!Connect(&why)) {
    // The passes try again (a tick may already have done so while the box was open).
    vcl::MsgBox("数据连接失败，请重新打开Sorvane短信通软件！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
    return;
  }
  // At the start the stored account replaces whatever the boxes hold.
  ReadStartupRows(false);
}

bool TForm_main::Connect(QString* why) {
  try {
    const ConnectionSettings settings = ReadConnectionSettings(programSettings_, dataFolder_);
    // Closed first because a reconnect may find the old connection half alive. The settings are
    // read again each time, so a corrected settings file is picked up without a restart.
    conn_.Close();
    OpenDatabase(conn_, settings, settings.DataBase);
    // The record of accepted rows not yet marked, beside the program's other data.
    QDir().mkpath(dataFolder_);
    // SetRecordPath makes the pass load its record again, so it is called only when the path
    // differs. A reconnect to the same database keeps what SendPass already holds in memory.
    if (const QString record = RecordPathOf(settings, dataFolder_); record != pass_.recordPath()) pass_.SetRecordPath(record);
    return true;
  } catch (const std::exception& e) {
    // An open that failed halfway must not leave Connected() true, or RunPass would skip the next
    // attempt.
    conn_.Close();
    *why = QString::fromUtf8(e.what()).simplified();
    // The reason has been reduced to one line because RunPass puts it inside a sentence in the
    // memo.
    return false;
  }
}

// The three reads are independent: each has its own try, so an unreadable table costs only its own
// part and the others still run. Errors are not shown here.
void TForm_main::ReadStartupRows(bool keepTyped) {
  try {
    const GatewayAccount typed = Account();
    // With keepTyped set, the stored account is loaded only when all four boxes are blank, spaces
    // counting as blank. If the user has typed just a company name, all four boxes stay as they
    // are.
    const bool empty = typed.userId.trimmed().isEmpty() && typed.account.trimmed().isEmpty() &&
                       typed.password.trimmed().isEmpty() && typed.company.trimmed().isEmpty();
    if (auto stored = ReadNewestAccount(conn_); stored && (!keepTyped || empty)) SetAccount(stored->account);
  } catch (const std::exception&) {
  }
  try {
    // If this read fails, leadDays_ keeps its earlier value.
    leadDays_ = ReadReminderLeadDays(conn_);
  } catch (const std::exception&) {
  }
  try {
    ShowPage(0);
  } catch (const std::exception&) {
  }
}

// Returns the texts exactly as typed, spaces included. BtnLoginClick trims its own copies; a send
// pass gets these.
GatewayAccount TForm_main::Account() const {
  return {EditUserID->text(), EditAccount->text(), EditPassword->text(), EditCompany->text()};
}

// Also called from the parameters form after a save. Since each pass reads the boxes, filling them
// is enough for the next pass to use the new account.
void TForm_main::SetAccount(const GatewayAccount& account) {
  EditUserID->setText(account.userId);
  EditAccount->setText(account.account);
  EditPassword->setText(account.password);
  EditCompany->setText(account.company);
}

// Throws when the query fails, so callers have to catch: RefreshPage goes through Guarded, and
// ReadStartupRows has its own try. A page outside 0 to 2, such as the -1 of a tab widget without a
// current tab, is ignored.
void TForm_main::ShowPage(int page) {
  if (page < 0 || page > 2) return;
  vcl::Query& q = *pages_[page];
  q.Close();
  if (page == 0) {
    q.SetSQL(DueRowsSql(DueStage::TopUp, "*"));
  } else if (page == 1) {
    // Car-beauty bills paid from the card and not yet messaged, deleted or opening rows too.
    q.SetSQL("SELECT * FROM V_Sales_Customer WHERE car_code LIKE '%LS%' AND sel_send = '0' AND need_send = '1' "
             "AND B_czjk <> 0 ORDER BY id");
  } else {
    q.SetSQL(DueRowsSql(DueStage::Reminder, "*"));
    // Worked out at every run because the limit moves with the date: on 30 May with 3 lead days,
    // reminders up to 2 June are listed.
    q.Bind("limit", ReminderLimit(now_().date(), leadDays_));
  }
  q.Open();
  // Attached after Open, so the grid is given a query that already has its result.
  Grids[page]->SetQuery(&q);
}

void TForm_main::RefreshPage() {
  vcl::Application::Guarded([this] {
    ShowPage(PageControl->currentIndex());
    return true;
  });
}

// ---------------------------------------------------------------- sending

void TForm_main::Timer1Timer() { RunPass(false); }

// The same pass as a tick. The flag matters only for the missing-account and missing-company
// boxes, which a click shows again even if they were shown before.
void TForm_main::BtnDirectSendClick() { RunPass(true); }

// The boxes opened below run their own event loop, in which Timer1 keeps ticking. Without inPass_
// every tick would start another pass on top of the waiting one. The Reset object clears the flag
// on each return and also when an exception leaves the method.
void TForm_main::RunPass(bool byUser) {
  if (inPass_) return;
  inPass_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inPass_};
  if (!conn_.Connected()) {
    // Not open (a failed start, or the server dropped it): tried again at every pass, told
    // in the window only.
    QString why;
    if (!Connect(&why)) {
      MemoLoginReturn->setPlainText("数据连接失败（" + why + "），下次再试");
      return;
    }
    MemoLoginReturn->setPlainText("数据连接成功");
    // The user may have typed an account while the database was away, so typed text is kept. The
    // pass then goes on in the same call.
    ReadStartupRows(true);
  }
  const GatewayAccount account = Account();
  // Read once, so that the date for the reminder limit and the time passed along with it agree
  // even when a pass starts around midnight.
  const QDateTime now = now_();
  PassEnd end = PassEnd::Done;
  try {
    end = pass_.Run(account, leadDays_, now.date(), now);
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.what(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  if (end == PassEnd::MissingAccount || end == PassEnd::MissingCompany) {
    // A tick in the tray would otherwise raise the same box every 5 seconds.
    if (missingShown_ && !byUser) return;
    missingShown_ = true;
    vcl::MsgBox(end == PassEnd::MissingAccount ? "请输入帐号和密码！" : "请输入公司名称！", vcl::MsgButtons::Ok,
                vcl::MsgIcon::Error, this, "错误");
    return;
  }
  missingShown_ = false;
  const PassStats& s = pass_.stats();
  // An idle pass leaves the memo alone, so a login reply stays readable between ticks. Rows taken
  // elsewhere do not count here but do refresh the page: with elsewhere = 2 and all else 0, the
  // memo stays and the grid is read again. Refused and failed rows do not refresh it, as they are
  // due again. A hidden window skips the refresh because showEvent makes up for it.
  if (s.sent + s.refused + s.failed + s.unanswered + s.unmarked + s.givenUp + s.interrupted > 0)
    MemoLoginReturn->setPlainText((pass_.memo() + pass_.notices()).join("\n"));
  // The page in view lists what is still due: the rows this pass (or another smsgate) took
  // leave it.
  if (isVisible() && s.sent + s.unanswered + s.givenUp + s.interrupted + s.elsewhere > 0) RefreshPage();
}

// ---------------------------------------------------------------- gateway account

void TForm_main::BtnLoginClick() {
  // A box holding only spaces counts as empty. The company name is not needed for a login.
  const QString id = EditUserID->text().trimmed(), acc = EditAccount->text().trimmed(), pw = EditPassword->text().trimmed();
  if (id.isEmpty() || acc.isEmpty() || pw.isEmpty()) {
    vcl::MsgBox("请输入完整的帐号和密码信息！", vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, "错误");
    return;
  }
  auto reply = GatewayCall(this, [&](sms::IServicesSoap& soap) {
    return soap.UserLogin(id.toStdString(), acc.toStdString(), pw.toStdString());
  });
  if (!reply) return;
  const sms::RetLoginInfo& r = *reply;
  // A refused login keeps the token and buttons as they were, so the user can correct the boxes
  // and try again. The reply is listed in either case.
  if (r.RetCode == sms::RetType::Sucess) {
    LoginToken = r.Token;
    BtnLogin->setEnabled(false);
    BtnLoginOff->setEnabled(true);
    BtnLocate->setEnabled(true);
  }
  // The token stays with the window; it is not shown.
  QStringList lines{"RetCode:" + RetName(r.RetCode),
                    "Message:" + Text(r.Msg),
                    "UserID:" + Text(r.UserID),
                    "Account:" + Text(r.Account),
                    "Alive:" + Text(r.Alive),
                    "Version:" + Text(r.Version),
                    "SmsServerAddress:" + Text(r.SmsServerAddress),
                    "UserType:" + QString::number(r.UserType),
                    "UserRight:" + QString::number(r.UserRight),
                    "AgentID:" + QString::number(r.AgentID),
                    "SegmentUpperLimit:" + QString::number(r.SegmentUpperLimit),
                    "LongSmsLen:" + QString::number(r.LongSmsLen),
                    "ShortSmsLen:" + QString::number(r.ShortSmsLen),
                    "FetchSendStat:" + QString::number(r.FetchSendStat),
                    "SmsStock:" + QString::number(r.SmsStock)};
  MemoLoginReturn->setPlainText(lines.join("\n"));
}

void TForm_main::BtnLoginOffClick() {
  if (LoginToken.empty()) return;
  auto reply = GatewayCall(this, [&](sms::IServicesSoap& soap) { return soap.UserLogOff(LoginToken); });
  if (!reply) return;
  const sms::CommonReturn& r = *reply;
  // The token is dropped only when the gateway accepts the log-off; after a refusal the session
  // stays usable and the button stays enabled.
  if (r.RetCode == sms::RetType::Sucess) {
    LoginToken.clear();
    BtnLogin->setEnabled(true);
    BtnLoginOff->setEnabled(false);
    BtnLocate->setEnabled(false);
  }
  MemoLoginReturn->setPlainText("RetCode:" + RetName(r.RetCode) + "\nMessage:" + Text(r.Msg));
}

void TForm_main::BtnLocateClick() {
  // The query needs the token of a login. It changes neither the token nor the buttons, and a
  // refused reply is shown with its code and message like an accepted one.
  if (LoginToken.empty()) return;
  auto reply = GatewayCall(this, [&](sms::IServicesSoap& soap) { return soap.GetStockDetails(LoginToken); });
  if (!reply) return;
  const sms::DetailsReturn& r = *reply;
  MemoLoginReturn->setPlainText(QStringList{"代码:" + RetName(r.RetCode), "信息:" + Text(r.Msg),
                                            "剩余:" + QString::number(r.StockRemain), "条数:" + QString::number(r.Points),
                                            "总共发送:" + QString::number(r.SendTotal),
                                            "当天发送:" + QString::number(r.CurDaySend)}
                                    .join("\n"));
}

void TForm_main::Btn_csszClick() {
  // The handler captures this, which is fine for a form that lives on the stack until ShowModal
  // returns. Timer passes go on meanwhile, so an account saved here is used from the next tick,
  // before the form is closed.
  TForm_sms_cssz form(conn_, [this](const GatewayAccount& account) { SetAccount(account); }, this);
  form.ShowModal();
}

// ---------------------------------------------------------------- tray and window

LRESULT TForm_main::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null during window creation and after the destructor has cleared it; both conditions below
  // test for that.
  auto* form = reinterpret_cast<TForm_main*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form != nullptr && msg == kTrayMessage) {
    // The layer reports a right click on the icon as its button-up alone.
    if (lParam == WM_RBUTTONDOWN || lParam == WM_RBUTTONUP) form->OpenTrayMenu();
    // Other mouse messages from the icon, a left click included, end here without effect.
    return 0;
  }
  if (form != nullptr && msg == kInstanceMessage) {
    form->ShowInstanceMessage();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TForm_main::AddTrayIcon() {
  // A second call while the icon is shown does nothing, so there is at most one icon.
  if (trayIcon_ || !hwnd_) return;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = hwnd_;
  nid.uID = kTrayIconId;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  // szTip holds 128 characters and nid starts zeroed, so copying at most 127 leaves the
  // terminating zero in place even for a longer title.
  std::wcsncpy(nid.szTip, kInstanceTitle, 127);
  // Set only when the shell took the icon; after a failure the next AppMinimize tries again.
  trayIcon_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void TForm_main::RemoveTrayIcon() {
  if (!trayIcon_) return;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = hwnd_;
  // The same window and id as in AddTrayIcon, the pair by which the shell finds the icon.
  nid.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &nid);
  trayIcon_ = false;
}

void TForm_main::AppMinimize() {
  AddTrayIcon();
  hide();
}

// The connection is checked because the window can be shown while the database is not open; the
// page is then left as it is.
void TForm_main::showEvent(QShowEvent* event) {
  vcl::Form::showEvent(event);
  // Coming back from the tray shows the current page again, so it runs its query again.
  if (conn_.Connected()) RefreshPage();
}

void TForm_main::changeEvent(QEvent* event) {
  vcl::Form::changeEvent(event);
  // Minimising hides the program in the tray (after the state change has been handled).
  if (event->type() == QEvent::WindowStateChange && isMinimized())
    QTimer::singleShot(0, this, [this] {
      // Checked again because the window may have been restored between the event and this queued
      // call.
      if (isMinimized()) AppMinimize();
    });
}

void TForm_main::OpenTrayMenu() {
  activateWindow();
  // popup returns at once, unlike exec, so WindowProc can finish without a nested event loop.
  TrayMenu->popup(QCursor::pos());
}

void TForm_main::NShowFormClick() {
  // The icon stands in for the window only while it is hidden. Showing the window then triggers
  // showEvent, which reads the current page again.
  RemoveTrayIcon();
  showNormal();
  raise();
  activateWindow();
  // A box a pass left open stays in front of the window it belongs to (raised once the
  // window is up, for a desktop without a window manager to keep it there).
  QTimer::singleShot(0, this, [this] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
      modal->raise();
      modal->activateWindow();
    }
  });
}

void TForm_main::ShowInstanceMessage() {
  // A hidden or minimised window needs the full way back, with the icon removed and an open box
  // raised. A visible one is only brought to the front, without a new query.
  if (isHidden() || isMinimized()) {
    NShowFormClick();
  } else {
    raise();
    activateWindow();
  }
}

// Any answer other than Yes keeps the program running.
bool TForm_main::AskQuit() {
  return vcl::MsgBox("退出后，短信功能将无法使用\n\n您确认要退出［Sorvane短信通］吗？", vcl::MsgButtons::YesNo,
                     vcl::MsgIcon::Question, this, "Sorvane软件") == vcl::MsgResult::Yes;
}

void TForm_main::NCloseClick() {
  if (!AskQuit()) return;
  // Stopped only after the user agreed, so passes continue while the question is open and no new
  // tick starts one during the exit. With an empty quit_ the window is just hidden.
  Timer1->stop();
  RemoveTrayIcon();
  hide();
  if (quit_) quit_();
}

void TForm_main::closeEvent(QCloseEvent* event) {
  // The event is refused so that Qt does not close the window by itself; whether the program ends
  // is decided in NCloseClick.
  event->ignore();
  NCloseClick();
}

// By default reject(), which Qt calls for Esc in a dialog, hides the dialog without asking. Here
// it leads to the same question as the close button.
void TForm_main::reject() { NCloseClick(); }

}  // namespace dealer::smsgate
