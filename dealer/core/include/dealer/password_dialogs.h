// The password dialogs of dealerdesk: the masked input box the modules ask passwords
// with, the change-password form and the lock screen. Passwords are checked and stored
// through the users' password functions (salted hashes).
#pragma once
#include <QDialog>
#include <QFontMetrics>
#include <QSize>
#include <functional>

#include "vcl/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vcl {
class Connection;
class KeyboardHold;
}

namespace dealer {

// Average character size of a font: the width of "A".."Z""a".."z" divided by 52, and the
// height of that text.
QSize GetAveCharSize(const QFontMetrics& fm);

// The masked input box; exposed so that callers and tests can reach its parts.
class PasswordQueryDialog : public QDialog {
  Q_OBJECT
 public:
  PasswordQueryDialog(const QString& caption, const QString& prompt, const QString& value,
                      QWidget* parent = nullptr);
  QLabel* Prompt;
  vcl::PasswordEdit* Edit;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

// True when the user pressed OK; value then holds the typed text. Otherwise false and
// value unchanged.
bool InputQueryPwd(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);

// "修改密码": the logged-in user changes the own password.
class TForm_sjwh_xgmm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_xgmm(QWidget* parent = nullptr);                         // on Data().Conn
  explicit TForm_sjwh_xgmm(vcl::Connection& conn, QWidget* parent = nullptr);

  QLineEdit* Edit_name;
  vcl::PasswordEdit* Edit_old;
  vcl::PasswordEdit* Edit_new;
  vcl::PasswordEdit* Edit_confirm;
  QPushButton* Btn_modify;
  QPushButton* Btn_close;

  void Modify();  // the "修改" button

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Build();
  vcl::Connection& conn_;
};

// "锁定系统": covers the program until the logged-in user types the own password.
class TForm_sjwh_lock : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_sjwh_lock(QWidget* parent = nullptr);  // on Data().Conn
  explicit TForm_sjwh_lock(vcl::Connection& conn, QWidget* parent = nullptr);

  QLabel* L_lock;
  vcl::PasswordEdit* Edit_pwd;
  QPushButton* Btn_unlock;
  QPushButton* Btn_exit;
  // What "·退出·" does after closing the lock screen (default: quit the application).
  std::function<void()> OnExit;
  // The keyboard, held while the lock screen is shown.
  vcl::KeyboardHold* Hold;
  static constexpr int ExitResult = 2;

  void Unlock();
  void Exit();
  void reject() override;  // Esc does not close the lock screen

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Build();
  vcl::Connection& conn_;
  bool mayClose_ = false;
};

}  // namespace dealer
