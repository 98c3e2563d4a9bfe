#include "dealer/password_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/password.h"
#include "dealer/session.h"
#include "vcl/hotkey.h"

namespace dealer {

namespace {

int MulDiv(int a, int b, int c) { return c ? int((qint64(a) * b + c / 2) / c) : -1; }

void Say(const QString& text, QWidget* parent) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent);
}

}  // namespace

QSize GetAveCharSize(const QFontMetrics& fm) {
  QString letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += QLatin1Char(c);
  for (char c = 'a'; c <= 'z'; ++c) letters += QLatin1Char(c);
  return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

// ---------------------------------------------------------------- password input box

PasswordQueryDialog::PasswordQueryDialog(const QString& caption, const QString& prompt, const QString& value,
                                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  QFont f(QStringLiteral("宋体"), 9);
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
  setFont(f);
  const QSize units = GetAveCharSize(QFontMetrics(font()));
  auto X = [&](int v) { return MulDiv(v, units.width(), 4); };
  auto Y = [&](int v) { return MulDiv(v, units.height(), 8); };
  setFixedSize(X(180), Y(63));

  Prompt = new QLabel(prompt, this);
  Prompt->move(X(8), Y(8));
  Prompt->adjustSize();

  Edit = new vcl::PasswordEdit(this);
  Edit->setGeometry(Prompt->x(), Y(19), X(164), Edit->sizeHint().height());
  Edit->setText(value);
  Edit->selectAll();

  const int bw = X(50), bh = Y(14), top = Y(41);
  CancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
  CancelButton->setGeometry(Edit->geometry().right() + 1 - bw, top, bw, bh);
  OkButton = new QPushButton(QStringLiteral("确定(&O)"), this);
  OkButton->setGeometry(CancelButton->x() - 5 - bw, top, bw, bh);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  Edit->setFocus();
}

bool InputQueryPwd(const QString& caption, const QString& prompt, QString& value, QWidget* parent) {
  PasswordQueryDialog d(caption, prompt, value, parent);
  if (d.exec() != QDialog::Accepted) return false;
  value = d.Edit->text();
  return true;
}

// ---------------------------------------------------------------- change password

TForm_sjwh_xgmm::TForm_sjwh_xgmm(QWidget* parent) : TForm_sjwh_xgmm(Data().Conn, parent) {}

TForm_sjwh_xgmm::TForm_sjwh_xgmm(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) { Build(); }

void TForm_sjwh_xgmm::Build() {
  setWindowTitle(QStringLiteral("修改密码"));
  auto* grid = new QGridLayout;
  Edit_name = new QLineEdit(this);
  Edit_name->setReadOnly(true);
  Edit_old = new vcl::PasswordEdit(this);
  Edit_new = new vcl::PasswordEdit(this);
  Edit_confirm = new vcl::PasswordEdit(this);
  const QString labels[] = {QStringLiteral("姓    名:"), QStringLiteral("原 密 码:"), QStringLiteral("新 密 码:"),
                            QStringLiteral("确认密码:")};
  QWidget* edits[] = {Edit_name, Edit_old, Edit_new, Edit_confirm};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(labels[i], this), i, 0);
    grid->addWidget(edits[i], i, 1);
  }
  Btn_modify = new QPushButton(QStringLiteral("修改"), this);
  Btn_modify->setToolTip(QStringLiteral("快捷键:F1"));
  Btn_close = new QPushButton(QStringLiteral("关闭"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_modify);
  buttons->addWidget(Btn_close);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  connect(Btn_modify, &QPushButton::clicked, this, &TForm_sjwh_xgmm::Modify);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_modify);
}

void TForm_sjwh_xgmm::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  Edit_name->setText(Login().CurMakerName);
  Edit_old->setFocus();
}

void TForm_sjwh_xgmm::Modify() {
  if (!vcl::CheckRequired({{Edit_old, QStringLiteral("原密码不能为空！")},
                           {Edit_new, QStringLiteral("新密码不能为空！")},
                           {Edit_confirm, QStringLiteral("确认密码不能为空！")}},
                          this))
    return;
  if (Edit_new->text() != Edit_confirm->text()) {
    Say(QStringLiteral("您两次输入的密码不一致，请重新输入！"), this);
    Edit_new->clear();
    Edit_confirm->clear();
    Edit_new->setFocus();
    return;
  }
  const QString name = Edit_name->text();
  // The logged-in user's own row: a barred user of the same name neither vouches with its
  // old password nor gets the new one.
  const std::optional<UserRow> user = CheckUserPassword(conn_, name, Edit_old->text(), true);
  if (!user) {
    Say(QStringLiteral("您输入的原密码不正确，请重新输入！"), this);
    Edit_old->clear();
    Edit_old->setFocus();
    return;
  }
  SetUserPassword(conn_, user->id, Edit_new->text());
  Say(QStringLiteral("密码修改成功，请您记住您的新密码！"), this);
  accept();
}

// ---------------------------------------------------------------- lock screen

TForm_sjwh_lock::TForm_sjwh_lock(QWidget* parent) : TForm_sjwh_lock(Data().Conn, parent) {}

TForm_sjwh_lock::TForm_sjwh_lock(vcl::Connection& conn, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), conn_(conn) {
  Build();
}

void TForm_sjwh_lock::Build() {
  setWindowTitle(QStringLiteral("锁定系统"));
  L_lock = new QLabel(this);
  Edit_pwd = new vcl::PasswordEdit(this);
  Btn_unlock = new QPushButton(QStringLiteral("·解锁·"), this);
  Btn_exit = new QPushButton(QStringLiteral("·退出·"), this);
  Btn_unlock->setAutoDefault(false);
  Btn_exit->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("密码:"), this));
  row->addWidget(Edit_pwd);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_unlock);
  buttons->addWidget(Btn_exit);
  auto* top = new QVBoxLayout(this);
  top->addWidget(L_lock);
  top->addLayout(row);
  top->addLayout(buttons);
  connect(Btn_unlock, &QPushButton::clicked, this, &TForm_sjwh_lock::Unlock);
  connect(Edit_pwd, &QLineEdit::returnPressed, this, &TForm_sjwh_lock::Unlock);
  connect(Btn_exit, &QPushButton::clicked, this, &TForm_sjwh_lock::Exit);
  OnExit = [] { QCoreApplication::quit(); };
  // While it is up the keyboard is the program's: the desktop's shortcuts (Alt+F4 of the
  // window manager, switching programs) do not fire. Given back when it closes.
  Hold = new vcl::KeyboardHold(this);
  // A menu of the box would take the keyboard and give it back to the desktop on closing.
  Edit_pwd->setContextMenuPolicy(Qt::NoContextMenu);
}

void TForm_sjwh_lock::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  Edit_pwd->setFocus();
}

void TForm_sjwh_lock::Unlock() {
  if (Edit_pwd->text().isEmpty()) {
    Say(QStringLiteral("请输入您的解锁【密码】！"), this);
    Edit_pwd->setFocus();
    return;
  }
  if (!CheckUserPassword(conn_, Login().CurMakerName, Edit_pwd->text(), true)) {
    Say(QStringLiteral("您输入的解锁【密码】不正确！"), this);
    Edit_pwd->clear();
    Edit_pwd->setFocus();
    return;
  }
  mayClose_ = true;
  accept();
}

void TForm_sjwh_lock::Exit() {
  mayClose_ = true;
  done(ExitResult);
  if (OnExit) OnExit();
}

void TForm_sjwh_lock::reject() {}

void TForm_sjwh_lock::closeEvent(QCloseEvent* e) {
  // Alt+F4 and the window manager's close do not end the lock.
  if (mayClose_) QDialog::closeEvent(e);
  else e->ignore();
}

}  // namespace dealer
