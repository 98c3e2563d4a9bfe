// smsdesk's windows: login and main window, users and phrases, the gateway account panel
// with the settings window, the sent-log query and its detail, the recipient picker, the
// Excel import, the phrase picker, the progress window and the send form. Each works on
// the local database connection it is given and on Env() (ops.h); the pickers write their
// result into the send form's boxes.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QString>
#include <functional>
#include <vector>

#include "smsdesk/ops.h"
#include "vcl/forms.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class QToolButton;
class QAction;

namespace smsdesk {

class TForm_windows;

// "用户登录": the first window; closing it ends the program.
class TForm_win_user : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_win_user(vcl::Connection& conn, QWidget* parent = nullptr);
  // Runs the main window after a login; the default shows it modally and then closes the
  // login window. Tests replace it.
  std::function<void(TForm_windows&)> runMainWindow;
  // Numbers handed over on the command line, passed on to the main window.
  QString handedNumbers;

  QComboBox* soft_user;
  vcl::PasswordEdit* soft_pwd;
  QPushButton* Btn_dl;
  QPushButton* Btn_qx;

  void FormShow();
  bool Btn_dlClick();  // true when someone logged in

 protected:
  void showEvent(QShowEvent* e) override;
  bool KeyPreview(QWidget* receiver, QKeyEvent* k) override;

 private:
  vcl::Connection& conn_;
};

// The main window: menus, picture buttons, status bar.
class TForm_windows : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_windows(vcl::Connection& conn, QWidget* parent = nullptr);
  // How a menu opens a form; tests replace it to look at the form without a modal loop.
  std::function<void(QDialog&)> runForm = [](QDialog& d) { d.exec(); };

  QAction *N_users, *N_password, *N_lock, *N_exit, *N_settings, *N_phrases, *N_send, *N_search;
  QPushButton *XS_1, *XS_2, *XS_4, *XS_5;
  QLabel* status[3];

  void WriteStatus(const QString& userName, const QDate& today);
  void car_cs_fresh();
  // Opens the send form, its numbers box holding `numbers`.
  void OpenSend(const QString& numbers = {});
  // Numbers handed over by the program that started smsdesk: once the window is shown,
  // the send form opens with them (once).
  QString handedNumbers;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  vcl::Connection& conn_;
};

// Status-bar date text: "[业务日期] 2026年03月04日  星期三".
QString StatusDateText(const QDate& day);

// ---------------------------------------------------------------- users

class TForm_sjwh_xtyh : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_xtyh(vcl::Connection& conn, QWidget* parent = nullptr);
  std::function<void(QDialog&)> runForm = [](QDialog& d) { d.exec(); };
  QPushButton *Btn_add, *Btn_edit, *Btn_del;
  QTableWidget* GridEh_user;
  QLabel* L_count;
  const std::vector<dealer::UserRow>& Rows() const { return rows_; }
  int CurrentRow() const;
  void SetCurrentRow(int row);
  void LoadList();
  void Refresh();
  void Btn_addClick();
  void Btn_editClick();
  void Btn_delClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* k) override;

 private:
  void Show(UserList which);
  vcl::Connection& conn_;
  std::vector<dealer::UserRow> rows_;
  UserList which_ = UserList::All;
};

class TForm_sjwh_xtyh_addedit : public vcl::Form {
  Q_OBJECT
 public:
  TForm_sjwh_xtyh_addedit(vcl::Connection& conn, TForm_sjwh_xtyh* users, qlonglong editId);
  QLineEdit *DM, *MC, *BZ;
  vcl::PasswordEdit* MM;
  QComboBox* GLY_YESNO;
  QCheckBox* C_syxt;
  QPushButton *Btn_save, *Btn_close;
  bool Btn_saveClick();

 private:
  vcl::Connection& conn_;
  TForm_sjwh_xtyh* users_;
  qlonglong editId_;
};

// ---------------------------------------------------------------- phrases

class TForm_info_commonly : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_info_commonly(vcl::Connection& conn, QWidget* parent = nullptr);
  std::function<void(QDialog&)> runForm = [](QDialog& d) { d.exec(); };
  QLineEdit *bt, *nr;
  QAction* N_exact;
  QPushButton *But_1, *But_2, *But_3, *But_4, *Btn_search;
  QTableWidget* grid;
  const std::vector<Phrase>& Rows() const { return rows_; }
  void Btn_searchClick();
  void But_1Click();
  void But_2Click();
  void But_3Click();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* k) override;

 private:
  vcl::Connection& conn_;
  std::vector<Phrase> rows_;
  bool queried_ = false;
};

class TForm_info_commonly_ae : public vcl::Form {
  Q_OBJECT
 public:
  TForm_info_commonly_ae(vcl::Connection& conn, TForm_info_commonly* list, qlonglong editId);
  QLineEdit* bt;
  QPlainTextEdit* nr;
  QPushButton *BitBtn1, *BitBtn2;
  void BitBtn1Click();

 private:
  vcl::Connection& conn_;
  TForm_info_commonly* list_;
  qlonglong editId_;
};

// ---------------------------------------------------------------- gateway account

// The account panel of the settings window and the send form: fields, test login,
// log-off, save and balance, with the reply lines under "提示信息".
class AccountPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AccountPanel(vcl::Connection& conn, QWidget* parent = nullptr);
  QLineEdit *EditUserID, *EditAccount;
  vcl::PasswordEdit* EditPassword;
  QPushButton *BtnLogin, *BtnLoginOff, *BtnSave, *BtnLocate;
  QPlainTextEdit* MemoLoginReturn;
  QGroupBox *G_login, *G_manage, *G_reply;
  const std::string& Token() const { return token_; }
  void Load();
  void BtnLoginClick();
  void BtnLoginOffClick();
  void BtnSaveClick();
  void BtnLocateClick();
  GatewayAccount Trimmed() const;

 private:
  vcl::Connection& conn_;
  qlonglong id_ = 0;
  std::string token_;
};

class TForm_info_zc : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_info_zc(vcl::Connection& conn, QWidget* parent = nullptr);
  AccountPanel* panel;
};

// ---------------------------------------------------------------- sent log

class TForm_info_search : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_info_search(vcl::Connection& conn, QWidget* parent = nullptr);
  std::function<void(QDialog&)> runForm = [](QDialog& d) { d.exec(); };
  QDateEdit *rq1, *rq2;
  QCheckBox *rq1_on, *rq2_on;
  QLineEdit *mob, *info;
  QAction* N_exact;
  QPushButton *But_1, *But_2, *But_3, *Btn_search;
  QTableWidget* grid;
  const std::vector<LogRow>& Rows() const { return rows_; }
  void Btn_searchClick();
  void But_1Click();
  void But_3Click();

 private:
  void Fill();
  vcl::Connection& conn_;
  std::vector<LogRow> rows_;
};

class TForm_info_showinfo : public vcl::Form {
  Q_OBJECT
 public:
  TForm_info_showinfo(const LogRow& row, QWidget* parent = nullptr);
  QPlainTextEdit *mob, *info;
  QLineEdit *xm, *dw, *oper_name, *oper_time;
};

// ---------------------------------------------------------------- pickers

class TForm_info_send;

class TForm_info_select_mob : public vcl::Form {
  Q_OBJECT
 public:
  TForm_info_select_mob(vcl::Connection& conn, TForm_info_send* send);
  QLineEdit *fwqmc, *dlyhm, *sjkmc, *bdmc, *bdzd, *bdzd2, *lxdh;
  vcl::PasswordEdit* dlmm;
  QComboBox* rjbb;
  QRadioButton *rjfl_1, *rjfl_0, *R_exact, *R_like;
  QPushButton *Btn_sz, *Btn_lj, *Btn_search, *Btn_qk, *Btn_all, *Btn_select;
  QLabel* L_num;
  QListWidget* mobname;
  bool Connected() const { return connected_; }
  void Btn_szClick();
  void Btn_ljClick();
  void Btn_searchClick();
  void Btn_allClick();
  void Btn_selectClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  RecipientConfig Fields() const;
  // Says what is still to be chosen before numbers can be listed, and focuses it.
  bool ChoiceComplete();
  vcl::Connection& conn_;
  TForm_info_send* send_;
  vcl::Connection Conn_tel;
  RecipientConfig shown_;
  bool connected_ = false;
};

class TForm_sjwh_info_excel : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_info_excel(TForm_info_send* send);
  QLineEdit* excel_name;
  QPushButton *Btn_choose, *BitBtn3;
  // Picks the workbook; tests replace it.
  std::function<QString()> chooseFile;
  void Btn_chooseClick();
  void BitBtn3Click();

 private:
  TForm_info_send* send_;
};

class TForm_info_select_commonly : public vcl::Form {
  Q_OBJECT
 public:
  TForm_info_select_commonly(vcl::Connection& conn, TForm_info_send* send);
  QLineEdit* bt;
  QTableWidget* grid;
  QPushButton *Btn_select, *Btn_search;
  const std::vector<Phrase>& Rows() const { return rows_; }
  void Typed(const QString& text);
  void Btn_searchClick();
  void Btn_selectClick();

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* k) override;

 private:
  void Fill(int current);
  vcl::Connection& conn_;
  TForm_info_send* send_;
  std::vector<Phrase> rows_;
};

class TForm_process : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_process(QWidget* parent = nullptr);
};

// ---------------------------------------------------------------- send

class TForm_info_send : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_info_send(vcl::Connection& conn, QWidget* parent = nullptr);
  std::function<void(QDialog&)> runForm = [](QDialog& d) { d.exec(); };
  AccountPanel* panel;
  QPlainTextEdit *mob, *info;
  QLabel* L_num;
  QPushButton *Btn_getmob, *Btn_excel, *Btn_phrase, *Btn_send, *Btn_resetsend, *Btn_cancel;
  // Whether the progress window is up (for tests).
  bool ProgressShown() const { return progress_ != nullptr; }
  // Called while the progress window is up, just before the gateway call (for tests).
  std::function<void()> beforeCall;
  void Btn_sendClick();
  void Btn_resetsendClick();
  void Btn_getmobClick();
  void Btn_excelClick();
  void Btn_phraseClick();

 private:
  void EndProgress();
  vcl::Connection& conn_;
  TForm_process* progress_ = nullptr;
};

}  // namespace smsdesk
