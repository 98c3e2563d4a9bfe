// The login form: the first window of dealerdesk. Closing it ends the program.
#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "dealer/login.h"
#include "vcl/forms.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace dealer {

class TForm_windows;

class TForm_win_user : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_win_user(ConnectionSettings settings, QWidget* parent = nullptr);
  ~TForm_win_user() override;

  // Runs the working main window after a login; the default shows it modally. Tests
  // replace it to look at the window without a modal loop.
  std::function<void(TForm_windows&)> runMainWindow;

  LoginController& controller() { return controller_; }
  bool OpenStepFailed() const { return openFailed_; }
  bool LoggedIn() const { return loggedIn_; }

  QComboBox* soft_user;
  vcl::PasswordEdit* soft_pwd;
  QPushButton* Btn_dl;
  QPushButton* Btn_qx;
  QPushButton* Btn_zt;
  QLabel* L_ztmc;
  QLabel* LL_ztmc;
  QFrame* P_zt;
  QToolButton* SB_close;
  QTableWidget* GridEh_skjzt;

  void FormShow();      // the open step
  void Btn_dlClick();   // the login check
  void Btn_ztClick();   // the account-set panel
  void SwitchToRow(int row);
  void SB_closeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  bool KeyPreview(QWidget* receiver, QKeyEvent* k) override;

 private:
  void FillUsers();
  bool FillAccountSets();  // the panel's rows from the controller's list; false when it cannot be read
  LoginController controller_;
  bool shown_ = false, openFailed_ = false, loggedIn_ = false;
};

}  // namespace dealer
