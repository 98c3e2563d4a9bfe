// smsgate's one window, TForm_main (caption "Sorvane短信通V12.1"): the gateway account boxes
// with which every message goes out, the login, log-off, balance and parameters buttons,
// the memo of the last gateway reply and the three pages of due rows. Every 5 seconds, and
// on "发送短信", it runs one send pass (send_pass.h) over its one database connection.
//
// The program lives in the notification area: beside the form stands a hidden window of the
// window layer, class "SORVANESOFT_TELEPHONE" and title "Sorvane短信通", which owns the tray
// icon (id 100, callback WM_USER + 100) and takes message 5120 (WM_USER + 0x1000), the
// wake-up a second start of the program posts to the first. Minimising the form hides it
// in the tray; "显示窗口" in the tray's menu or message 5120 shows it again. The hidden
// window's messages are handled whenever Qt's event loop wakes, also inside modal boxes.
//
// Passes never nest: a tick that comes while a pass (or a box it opened) is still running
// does nothing. Empty account boxes stop the pass with a box that a tick shows only once
// until a pass runs again; the button "发送短信" always shows it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "smsgate/send_pass.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"
#include "win/user.h"

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace dealer::smsgate {

inline constexpr UINT kTrayMessage = WM_USER + 100;      // 1124, the tray icon's callback
inline constexpr UINT kInstanceMessage = WM_USER + 0x1000;  // 5120, "show yourself"
inline constexpr UINT kTrayIconId = 100;
inline const wchar_t* const kWindowClass = L"SORVANESOFT_TELEPHONE";
inline const wchar_t* const kInstanceTitle = L"Sorvane短信通";  // what a second start looks for

class TForm_main : public vcl::Form {
  Q_OBJECT
 public:
  // The connection is the data module's (opened by Startup).
  explicit TForm_main(vcl::Connection& conn, QWidget* parent = nullptr);
  ~TForm_main() override;

  // Start-up reading: the connection of the account set (ReadConnectionSettings: the
  // program's "KVZDBConnect.ini", else the demo's in `dataFolder`; a failure shows
  // "数据连接失败…" and start-up goes on), then, each failure silently dropped, the newest
  // gateway account, the reminder lead days and the first page of due rows. The record of
  // the calls is kept in `dataFolder`.
  // While the connection is not open (a failed start, or the server dropped it: the pass
  // that met that shows its error in a box), every pass (tick or button) opens the account
  // set again first; one that still cannot says so in the memo, not in a box. Once it opens, the rest of the
  // start-up reading is done (the saved account only into boxes still empty) and the pass
  // goes on.
  void Startup(const QString& programSettings, const QString& dataFolder);

  void BtnDirectSendClick();  // "发送短信"
  void Timer1Timer();         // every 5 seconds
  void BtnLoginClick();
  void BtnLoginOffClick();
  void BtnLocateClick();
  void Btn_csszClick();

  GatewayAccount Account() const;
  void SetAccount(const GatewayAccount& account);
  int reminderLeadDays() const { return leadDays_; }
  const PassStats& lastPass() const { return pass_.stats(); }

  // The tray: the form hides and the icon shows; "显示窗口" reverses it.
  void AppMinimize();
  void AddTrayIcon();
  void RemoveTrayIcon();
  void NShowFormClick();
  void NCloseClick();
  void ShowInstanceMessage();
  HWND MessageWindow() const { return hwnd_; }

  // Runs page n's query again (as when the page is shown).
  void ShowPage(int page);

  // Called when the user has confirmed the exit (the program's loop ends there).
  void SetQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
  // The clock of the pass (tests fix it).
  void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  QLineEdit* EditUserID;
  QLineEdit* EditAccount;
  QLineEdit* EditPassword;
  QLineEdit* EditCompany;
  QPushButton* BtnDirectSend;
  QPushButton* BtnLogin;
  QPushButton* BtnLoginOff;
  QPushButton* BtnLocate;
  QPushButton* Btn_cssz;
  QPlainTextEdit* MemoLoginReturn;
  QTabWidget* PageControl;
  vcl::DataGrid* Grids[3];
  QTimer* Timer1;
  QMenu* TrayMenu;
  QAction* NShowForm;
  QAction* NClose;
  std::string LoginToken;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc asks as closing does
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void RunPass(bool byUser);
  // Opens the account set of the settings file; false, with why, when it cannot.
  bool Connect(QString* why);
  // Start-up reading step 2 on an open connection; with `keepTyped` the saved account goes
  // only into boxes all still empty.
  void ReadStartupRows(bool keepTyped);
  // The page in view runs its query again; a failure is shown, not thrown.
  void RefreshPage();
  bool AskQuit();
  void OpenTrayMenu();
  std::shared_ptr<sms::IServicesSoap> Proxy() const;

  vcl::Connection& conn_;
  QString programSettings_, dataFolder_;
  SendPass pass_;
  int leadDays_ = 0;
  bool inPass_ = false;
  bool missingShown_ = false;
  bool trayIcon_ = false;
  HWND hwnd_ = nullptr;
  std::unique_ptr<vcl::Query> pages_[3];
  std::function<void()> quit_;
  std::function<QDateTime()> now_;
};

}  // namespace dealer::smsgate
