// smsdesk's login, main window, users and phrases windows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/password_dialogs.h"
#include "dealer/session.h"
#include "forms_common.h"
#include "smsdesk/forms.h"
#include "vcl/menu_keys.h"

namespace smsdesk {

// ================================================================ shared helpers

void Info(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent);
}

QString DeletedElsewhereText(const QString& what) { return what + "已在其他工作站删除，本次修改未保存！"; }

bool Saved(QWidget* parent, const std::function<QString()>& write) {
  QString refusal;
  try {
    refusal = write();
  } catch (const vcl::DbError& e) {
    refusal = e.Message();
  }
  if (refusal.isEmpty()) return true;
  Info(parent, refusal);
  return false;
}

bool Ask(QWidget* parent, const QString& text, vcl::MsgIcon icon, const QString& caption) {
  return vcl::MsgBox(text, vcl::MsgButtons::YesNo, icon, parent, caption) == vcl::MsgResult::Yes;
}

QTableWidget* NewGrid(QWidget* parent, const QString& name, const QStringList& headers) {
  auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(headers);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows, int current) {
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
      grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
  if (!rows.empty()) grid->selectRow(std::clamp(current, 0, static_cast<int>(rows.size()) - 1));
}

QHBoxLayout* ToolBar(QBoxLayout* outer) {
  auto* bar = new QHBoxLayout;
  outer->addLayout(bar);
  return bar;
}

ListHead NewListHead(vcl::Form* form, QBoxLayout* outer, const std::vector<std::pair<QString, QString>>& buttons) {
  ListHead head;
  QHBoxLayout* bar = ToolBar(outer);
  for (const auto& [name, text] : buttons) head.buttons.push_back(form->AddBarButton(bar, name, text));
  auto* drop = new QToolButton(form);
  drop->setText("▼");
  drop->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(drop);
  head.exact = menu->addAction("1.精确查询");
  head.exact->setCheckable(true);
  QObject::connect(menu->addAction("2.关闭 (Esc)"), &QAction::triggered, form, &QDialog::reject);
  vcl::PickMenuEntriesByTypedCharacter(menu);
  drop->setMenu(menu);
  bar->addWidget(drop);
  bar->addStretch();
  head.filters = ToolBar(outer);
  return head;
}

// ================================================================ login

TForm_win_user::TForm_win_user(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_win_user");
  setWindowTitle("用户登录");
  auto* v = new QVBoxLayout(this);
  auto* banner = new QLabel(kMakerName + (Env().settings.makerWeb.isEmpty() ? QString() : "  " + Env().settings.makerWeb), this);
  banner->setStyleSheet("color: grey; font-size: 16px; padding: 12px");
  v->addWidget(banner);
  auto* f = new QFormLayout;
  soft_user = new QComboBox(this);
  soft_user->setObjectName("soft_user");
  soft_user->setEditable(true);
  soft_pwd = new vcl::PasswordEdit(this);
  soft_pwd->setObjectName("soft_pwd");
  f->addRow("用户[U]:", soft_user);
  f->addRow("密码[P]:", soft_pwd);
  v->addLayout(f);
  auto* bar = ToolBar(v);
  Btn_dl = AddBarButton(bar, "Btn_dl", "登录");
  Btn_qx = AddBarButton(bar, "Btn_qx", "取消");
  connect(Btn_dl, &QPushButton::clicked, this, [this] { Btn_dlClick(); });
  connect(Btn_qx, &QPushButton::clicked, this, &QDialog::reject);
  runMainWindow = [this](TForm_windows& w) {
    // Without a window manager a maximised window keeps its size: give it the screen.
    if (QScreen* screen = w.screen()) w.setGeometry(screen->availableGeometry());
    w.showMaximized();
    w.exec();
    reject();  // closing the main window ends the program
  };
}

void TForm_win_user::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  FormShow();
}

void TForm_win_user::FormShow() {
  soft_user->clear();
  soft_user->addItems(LoginUsers(conn_));
  soft_user->setEditText(QString());
  soft_user->setFocus();
}

bool TForm_win_user::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (receiver == soft_pwd && enter) {
    Btn_dlClick();
    return true;
  }
  if (receiver == soft_pwd && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Up)) {
    soft_user->setFocus();
    return true;
  }
  return false;
}

bool TForm_win_user::Btn_dlClick() {
  auto say = [this](const QString& text) {
    vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, kAppTitle);
  };
  const QString user = soft_user->currentText();
  if (user.isEmpty()) {
    say("【用户】不能为空！");
    soft_user->setFocus();
    return false;
  }
  if (soft_pwd->text().isEmpty()) {
    say("【密码】不能为空！");
    soft_pwd->setFocus();
    return false;
  }
  const auto row = LogIn(conn_, user, soft_pwd->text());
  if (!row) {
    say("您输入的用户或密码不正确？");
    soft_user->setFocus();
    soft_pwd->clear();
    return false;
  }
  hide();
  TForm_windows main(conn_);
  main.WriteStatus(row->MC, QDate::currentDate());
  main.handedNumbers = handedNumbers;
  runMainWindow(main);
  return true;
}

// ================================================================ main window

QString StatusDateText(const QDate& day) {
  return "[业务日期] " + day.toString("yyyy年MM月dd日") + "  " + dealer::WeekdayName(day.dayOfWeek());
}

TForm_windows::TForm_windows(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_windows");
  setWindowTitle(kAppTitle);
  setWindowFlags(Qt::Window);
  auto* v = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  v->setMenuBar(bar);
  QMenu* sys = bar->addMenu("系统维护[&X]");
  N_users = sys->addAction("1.系统用户");
  N_password = sys->addAction("2.修改密码");
  N_lock = sys->addAction("3.锁定系统");
  N_exit = sys->addAction("4.退出系统");
  QMenu* sms = bar->addMenu("短信管理[I]");
  N_settings = sms->addAction("1.短信设置");
  N_phrases = sms->addAction("2.常用短信用语");
  N_send = sms->addAction("3.发送短信");
  N_search = sms->addAction("4.已发短信查询");
  vcl::PickMenuEntriesByTypedCharacter(bar);

  auto* panel = new QWidget(this);
  panel->setStyleSheet("background: white");
  auto* pv = new QVBoxLayout(panel);
  auto* title = new QLabel("待办事宜", panel);
  title->setStyleSheet("font-size: 18px; font-weight: bold; color: #2050a0");
  pv->addWidget(title);
  auto* buttons = new QHBoxLayout;
  XS_2 = vcl::NewButton(panel, "XS_2", "短信设置", buttons);
  XS_4 = vcl::NewButton(panel, "XS_4", "常用短信用语", buttons);
  XS_1 = vcl::NewButton(panel, "XS_1", "发送短信", buttons);
  XS_5 = vcl::NewButton(panel, "XS_5", "已发短信查询", buttons);
  for (QPushButton* b : {XS_2, XS_4, XS_1, XS_5}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(140, 90);
  }
  buttons->addStretch();
  pv->addLayout(buttons);
  pv->addStretch();
  v->addWidget(panel, 1);

  auto* sb = new QStatusBar(this);
  const int widths[3] = {225, 620, 50};
  for (int i = 0; i < 3; ++i) {
    status[i] = new QLabel(sb);
    status[i]->setMinimumWidth(widths[i]);
    if (i == 2) {
      status[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      sb->addPermanentWidget(status[i], 1);
    } else {
      sb->addWidget(status[i]);
    }
  }
  v->addWidget(sb);

  connect(N_users, &QAction::triggered, this, [this] {
    TForm_sjwh_xtyh f(conn_, this);
    runForm(f);
  });
  connect(N_password, &QAction::triggered, this, [this] {
    dealer::TForm_sjwh_xgmm f(conn_, this);
    runForm(f);
  });
  connect(N_lock, &QAction::triggered, this, [this] {
    dealer::TForm_sjwh_lock f(conn_, this);
    f.L_lock->setText("** 系统处于锁定状态，只能由【" + dealer::Login().CurUserName + "】解锁 **");
    f.OnExit = [this] { N_exit->trigger(); };
    runForm(f);
  });
  connect(N_exit, &QAction::triggered, this, &QDialog::reject);
  connect(N_settings, &QAction::triggered, this, [this] {
    TForm_info_zc f(conn_, this);
    runForm(f);
  });
  connect(N_phrases, &QAction::triggered, this, [this] {
    TForm_info_commonly f(conn_, this);
    runForm(f);
  });
  connect(N_send, &QAction::triggered, this, [this] { OpenSend(); });
  connect(N_search, &QAction::triggered, this, [this] {
    TForm_info_search f(conn_, this);
    runForm(f);
  });
  connect(XS_2, &QPushButton::clicked, N_settings, &QAction::trigger);
  connect(XS_4, &QPushButton::clicked, N_phrases, &QAction::trigger);
  connect(XS_1, &QPushButton::clicked, N_send, &QAction::trigger);
  connect(XS_5, &QPushButton::clicked, N_search, &QAction::trigger);

  // Win+Delete ends the program once someone is logged in.
  auto* hot = new QShortcut(QKeySequence(Qt::META | Qt::Key_Delete), this);
  hot->setContext(Qt::ApplicationShortcut);
  connect(hot, &QShortcut::activated, this, [this] {
    if (!dealer::Login().CurUserName.isEmpty()) N_exit->trigger();
  });
}

void TForm_windows::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  car_cs_fresh();
  // After the window is up, from the event loop, as a menu click would.
  if (!handedNumbers.isEmpty())
    QTimer::singleShot(0, this, [this] {
      if (!handedNumbers.isEmpty()) OpenSend(std::exchange(handedNumbers, QString()));
    });
}

void TForm_windows::OpenSend(const QString& numbers) {
  TForm_info_send f(conn_, this);
  if (!numbers.isEmpty()) f.mob->setPlainText(numbers);
  runForm(f);
}

void TForm_windows::car_cs_fresh() { vcl::SetMsgTitle(kMakerName); }

void TForm_windows::WriteStatus(const QString& userName, const QDate& today) {
  status[0]->setText(StatusDateText(today));
  status[1]->setText("[当前用户:" + userName + "]");
  status[2]->setText(kMakerName + ": " + Env().settings.makerWeb);
}

// ================================================================ users

TForm_sjwh_xtyh::TForm_sjwh_xtyh(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_sjwh_xtyh");
  setWindowTitle("系统用户");
  resize(760, 480);
  auto* v = new QVBoxLayout(this);
  auto* page = new QLabel("新增用户", this);
  page->setStyleSheet("font-weight: bold");
  v->addWidget(page);
  auto* bar = ToolBar(v);
  Btn_add = AddBarButton(bar, "Btn_add", "新增[F1]", Qt::Key_F1);
  Btn_edit = AddBarButton(bar, "Btn_edit", "修改[F2]", Qt::Key_F2);
  Btn_del = AddBarButton(bar, "Btn_del", "删除[F3]", Qt::Key_F3);
  bar->addStretch();
  GridEh_user = NewGrid(this, "GridEh_user", {"代码", "姓名", "禁止使用", "是否管理员", "备注"});
  v->addWidget(GridEh_user);
  L_count = new QLabel(this);
  v->addWidget(L_count);
  Keys().AddGrid(GridEh_user);
  connect(Btn_add, &QPushButton::clicked, this, &TForm_sjwh_xtyh::Btn_addClick);
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_sjwh_xtyh::Btn_editClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_sjwh_xtyh::Btn_delClick);
  connect(GridEh_user, &QTableWidget::cellDoubleClicked, this, [this] { Btn_editClick(); });
  LoadList();
}

bool TForm_sjwh_xtyh::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  if (receiver == GridEh_user && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
    Btn_editClick();
    return true;
  }
  return false;
}

void TForm_sjwh_xtyh::Show(UserList which) {
  which_ = which;
  rows_ = ListUsers(conn_, which);
  std::vector<QStringList> cells;
  for (const dealer::UserRow& r : rows_) cells.push_back({r.DM, r.MC, r.SYXT_YESNO, r.GLY_YESNO, r.BZ});
  FillGrid(GridEh_user, cells, 0);
  L_count->setText(QString::number(rows_.size()));
}

void TForm_sjwh_xtyh::LoadList() { Show(dealer::Login().CurSuperFlag == "*Y*" ? UserList::All : UserList::Ordinary); }

int TForm_sjwh_xtyh::CurrentRow() const { return rows_.empty() ? -1 : GridEh_user->currentRow(); }
void TForm_sjwh_xtyh::SetCurrentRow(int row) { GridEh_user->selectRow(row); }

void TForm_sjwh_xtyh::Refresh() {
  if (rows_.empty()) {
    Show(UserList::EnabledOrdinary);
    return;
  }
  const int row = CurrentRow();
  Show(which_);
  if (!rows_.empty()) SetCurrentRow(std::min(std::max(row, 0), static_cast<int>(rows_.size()) - 1));
}

void TForm_sjwh_xtyh::Btn_addClick() {
  TForm_sjwh_xtyh_addedit f(conn_, this, 0);
  f.setWindowTitle("新增用户");
  runForm(f);
}

void TForm_sjwh_xtyh::Btn_editClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  TForm_sjwh_xtyh_addedit f(conn_, this, rows_[row].id);
  f.setWindowTitle("修改用户");
  runForm(f);
}

void TForm_sjwh_xtyh::Btn_delClick() {
  const int row = CurrentRow();
  if (row < 0 || rows_[row].CJGLY_BS == "*Y*") return;
  if (!Ask(this, "您确定要删除系统中的此用户吗？", vcl::MsgIcon::Warning, vcl::MsgTitle())) return;
  DeleteUser(conn_, rows_[row].id);
  Refresh();
}

TForm_sjwh_xtyh_addedit::TForm_sjwh_xtyh_addedit(vcl::Connection& conn, TForm_sjwh_xtyh* users, qlonglong editId)
    : vcl::Form(users), conn_(conn), users_(users), editId_(editId) {
  setObjectName("Form_sjwh_xtyh_addedit");
  auto* f = new QFormLayout(this);
  DM = new QLineEdit(this);
  MC = new QLineEdit(this);
  MM = new vcl::PasswordEdit(this);
  GLY_YESNO = new QComboBox(this);
  GLY_YESNO->addItems({"否", "是"});
  BZ = new QLineEdit(this);
  C_syxt = new QCheckBox("禁止使用", this);
  f->addRow("代    码:", DM);
  f->addRow("姓    名:", MC);
  f->addRow("密    码:", MM);
  f->addRow("管 理 员:", GLY_YESNO);
  f->addRow("备    注:", BZ);
  f->addRow(QString(), C_syxt);
  auto* bar = new QHBoxLayout;
  f->addRow(bar);
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]");
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  SetMainAction(Btn_save);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Btn_saveClick(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  if (editId_ != 0) {
    const dealer::UserRow& r = users_->Rows()[users_->CurrentRow()];
    DM->setText(r.DM);
    MC->setText(r.MC);
    BZ->setText(r.BZ);
    GLY_YESNO->setCurrentIndex(r.GLY_YESNO == "是" ? 1 : 0);
    C_syxt->setChecked(r.SYXT_YESNO == "NO");
  }
  DM->setFocus();
}

bool TForm_sjwh_xtyh_addedit::Btn_saveClick() {
  const bool adding = editId_ == 0;
  auto stop = [this](const QString& text, QWidget* focus) {
    Info(this, text);
    focus->setFocus();
    return false;
  };
  if (DM->text().isEmpty()) return stop("[代码]不能为空！", DM);
  if (MC->text().isEmpty()) return stop("[姓名]不能为空！", MC);
  if (adding && MM->text().isEmpty()) return stop("[密码]不能为空！", MM);
  UserFields u{DM->text(), MC->text(), MM->text(), C_syxt->isChecked() ? "NO" : "YES", GLY_YESNO->currentText(),
               BZ->text()};
  const auto taken = [&] { return dealer::EnabledUserNamed(conn_, u.MC, editId_); };
  if (taken()) return stop("此姓名的用户己存在，请重新输入！", MC);
  if (adding && DisabledOrdinaryNamed(conn_, u.MC)) {
    if (!Ask(this, "姓名[" + u.MC + "]以前被用过，是否重新启用此用户？", vcl::MsgIcon::Question, vcl::MsgTitle()))
      return stop("您没有启用此用户，请输入别的名称！", MC);
    if (!Saved(this, [&] { return ReenableUsersNamed(conn_, u.MC) ? QString() : DeletedElsewhereText("此用户"); })) {
      MC->setFocus();
      return false;
    }
    users_->Refresh();
    accept();
    return true;
  }
  const bool written = Saved(this, [&] {
    // Looked at again under the users table's lock: no other station takes the name between
    // the look and the write.
    vcl::Transaction tx(conn_);
    vcl::LockTableForWrite(conn_, "TableUsers");
    if (taken()) return QStringLiteral("此姓名的用户己存在，请重新输入！");
    if (adding) AddUser(conn_, u);
    else if (!UpdateUser(conn_, editId_, u)) return DeletedElsewhereText("此用户");
    tx.Commit();
    return QString();
  });
  if (!written) {
    MC->setFocus();
    return false;
  }
  if (!adding) Info(this, "用户修改成功");
  users_->Refresh();
  accept();
  return true;
}

// ================================================================ phrases

TForm_info_commonly::TForm_info_commonly(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_info_commonly");
  setWindowTitle("常用短信用语");
  resize(760, 480);
  auto* v = new QVBoxLayout(this);
  const ListHead head = NewListHead(this, v, {{"But_1", "新增"}, {"But_2", "修改"}, {"But_3", "删除"}, {"But_4", "退出"}});
  But_1 = head.buttons[0];
  But_2 = head.buttons[1];
  But_3 = head.buttons[2];
  But_4 = head.buttons[3];
  N_exact = head.exact;
  QHBoxLayout* filters = head.filters;
  bt = new QLineEdit(this);
  nr = new QLineEdit(this);
  filters->addWidget(new QLabel("标题/名称:", this));
  filters->addWidget(bt);
  filters->addWidget(new QLabel("预设短信内容:", this));
  filters->addWidget(nr);
  Btn_search = AddBarButton(filters, "Btn_search", "查询(F1)", Qt::Key_F1);
  grid = NewGrid(this, "grid", {"标题/名称", "预设短信内容"});
  v->addWidget(grid);
  Keys().AddGrid(grid);
  connect(But_1, &QPushButton::clicked, this, &TForm_info_commonly::But_1Click);
  connect(But_2, &QPushButton::clicked, this, &TForm_info_commonly::But_2Click);
  connect(But_3, &QPushButton::clicked, this, &TForm_info_commonly::But_3Click);
  connect(But_4, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_info_commonly::Btn_searchClick);
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { But_2Click(); });
}

bool TForm_info_commonly::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  if (receiver == grid && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
    But_2Click();
    return true;
  }
  return false;
}

void TForm_info_commonly::Btn_searchClick() {
  const int current = grid->currentRow();
  rows_ = QueryPhrases(conn_, bt->text(), nr->text(), N_exact->isChecked());
  queried_ = true;
  std::vector<QStringList> cells;
  for (const Phrase& p : rows_) cells.push_back({p.bt, p.nr});
  cells.push_back({"合计", QString::number(rows_.size())});  // the footer row
  FillGrid(grid, cells, current);
  if (!rows_.empty() && grid->currentRow() >= static_cast<int>(rows_.size()))
    grid->selectRow(static_cast<int>(rows_.size()) - 1);
}

void TForm_info_commonly::But_1Click() {
  TForm_info_commonly_ae f(conn_, this, 0);
  f.setWindowTitle("预设短信内容(新增)");
  runForm(f);
}

void TForm_info_commonly::But_2Click() {
  const int row = grid->currentRow();
  if (rows_.empty() || row < 0 || row >= static_cast<int>(rows_.size())) return;
  TForm_info_commonly_ae f(conn_, this, rows_[row].id);
  f.setWindowTitle("预设短信内容(修改)");
  f.bt->setText(rows_[row].bt);
  f.nr->setPlainText(rows_[row].nr);
  runForm(f);
}

void TForm_info_commonly::But_3Click() {
  const int row = grid->currentRow();
  if (rows_.empty() || row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (!Ask(this, "您确定要删除该记录吗？", vcl::MsgIcon::Question, vcl::MsgTitle())) return;
  DeletePhrase(conn_, rows_[row].id);
  Btn_searchClick();
}

TForm_info_commonly_ae::TForm_info_commonly_ae(vcl::Connection& conn, TForm_info_commonly* list, qlonglong editId)
    : vcl::Form(list), conn_(conn), list_(list), editId_(editId) {
  setObjectName("Form_info_commonly_ae");
  auto* f = new QFormLayout(this);
  bt = new QLineEdit(this);
  nr = new QPlainTextEdit(this);
  f->addRow("标题/名称:", bt);
  f->addRow("短信内容:", nr);
  auto* bar = new QHBoxLayout;
  f->addRow(bar);
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存(&S)");
  BitBtn2 = AddBarButton(bar, "BitBtn2", "取消(Esc)");
  connect(BitBtn1, &QPushButton::clicked, this, &TForm_info_commonly_ae::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_info_commonly_ae::BitBtn1Click() {
  if (bt->text().trimmed().isEmpty()) {
    Info(this, "【标题/名称】不能为空！");
    bt->setFocus();
    return;
  }
  if (nr->toPlainText().trimmed().isEmpty()) {
    Info(this, "【预设内容】不能为空！");
    nr->setFocus();
    return;
  }
  if (editId_ != 0) {
    if (!Saved(this, [this] {
          return UpdatePhrase(conn_, editId_, bt->text(), nr->toPlainText()) ? QString()
                                                                             : DeletedElsewhereText("此短信用语");
        }))
      return;
    list_->Btn_searchClick();
    accept();
    return;
  }
  if (!Saved(this, [this] {
        AddPhrase(conn_, bt->text(), nr->toPlainText());
        return QString();
      }))
    return;
  list_->Btn_searchClick();
  bt->clear();
  nr->clear();
  bt->setFocus();
}

}  // namespace smsdesk
