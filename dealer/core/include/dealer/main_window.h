// The main window of dealerdesk: menus and page buttons enabled by the user's rights,
// status bar, lock, exit with the database backup, and the program-wide hot key.
#pragma once
#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
namespace vcl {
class GlobalHotKey;
}
namespace report {
class Report;
}

namespace dealer {

struct MenuEntry {
  QString name, parent, caption, token, kind, form;
  int page = -1;
  QString formCaption, table, prefix, tab1, tab2, extra;
};
// The menu of the main window in menu order (top menus have kind "top").
const std::vector<MenuEntry>& MainMenuEntries();

class TForm_windows : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_windows(const QString& programDir, QWidget* parent = nullptr);
  ~TForm_windows() override;

  void car_cs_fresh();  // loads the parameter values
  void car_qx_fresh();  // re-reads the user's rights and applies them

  void SetStatusTexts(const QString& p0, const QString& p1, const QString& p2);
  QString StatusText(int panel) const;

  QMenu* TopMenu(const QString& name) const { return tops_.value(name); }
  QAction* Entry(const QString& name) const { return entries_.value(name); }
  QAbstractButton* PageButton(const QString& name) const { return buttons_.value(name); }
  QStackedWidget* RzPageControl1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QPushButton* Btn_mrtx = nullptr;
  QPushButton* Btn_lock = nullptr;
  // The report object the "设计" entries load their templates into.
  report::Report* FR_Print = nullptr;

  // Runs a menu entry's click: nothing when the entry is disabled.
  void RunEntry(const QString& name);
  // Whether the entry's command can run in this build (its form is there).
  bool Available(const MenuEntry& e) const;

  // The lock command, the exit question (true: the program may end) and the backup.
  void Lock();
  bool AskExit();
  bool BackupDatabase(const QString& file, QString* error);
  QString BackupFileName(const QDateTime& now) const;

  // Starts another program the way the shell's "open" would; tests replace it.
  std::function<void(const QString&)> startProgram;
  // Starts one of the suite's programs directly, without a shell, in the current folder;
  // a program that cannot be started is reported. Tests replace it.
  std::function<void(const QString&)> runProgram;
  // The programs "1.Sorvane短信平台" and "7.云端备份" start. One that is not installed is
  // reported as such and nothing is started; tests point them elsewhere.
  QString smsProgram;
  QString setupProgram;

  // Esc, the close box, "9.退出系统" and the hot key: the exit question first. Leaving ends
  // the forms still open over this window too (the hot key reaches it through them).
  void reject() override;

  // Win+Delete of the whole desktop, taken when this window is made (null: another program
  // holds it); once someone is logged in it runs "9.退出系统".
  vcl::GlobalHotKey* ExitHotKey() const { return exitHotKey_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildMenu();
  void BuildPages();
  void Execute(const MenuEntry& e);
  bool ProgramInstalled(const QString& what, const QString& program);
  void OpenRepairHistory(const QString& mode);
  void OpenBeautyHistory(const QString& caption, const QString& callerTag);
  void DesignTemplate(const QString& fileName);
  void OpenPlain(const QString& form, int page = -1, const QMap<QString, QString>& extra = {});
  QAction* AddHiddenKey(const QKeySequence& key, std::function<void()> fn);
  // Sets CurUserRights and enables the menus and buttons by them.
  void ApplyRights(const QString& rights);

  QString programDir_;
  QMap<QString, QMenu*> tops_;
  QMap<QString, QMenu*> subs_;
  QMap<QString, QAction*> entries_;
  QMap<QString, QAbstractButton*> buttons_;
  std::vector<QToolButton*> pageButtons_;
  QLabel* status_[3] = {};
  bool opened_ = false;
  bool exiting_ = false;
  bool rightsApplied_ = false;  // the menus show the user's rights (at first all are on)
  vcl::GlobalHotKey* exitHotKey_ = nullptr;
};

// The masked password prompt of the menu guards (caption, prompt, value in and out);
// true on OK. The password dialogs install theirs; tests install an answering one.
using PasswordPrompt = std::function<bool(const QString&, const QString&, QString&)>;
void SetPasswordPrompt(PasswordPrompt prompt);
bool AskPassword(const QString& caption, const QString& prompt, QString& value);
// Registers the core's own forms that the menu opens by name (idempotent).
void RegisterCoreForms();

// The working main window while a user is logged in (else nullptr).
extern TForm_windows* Form_windows;

}  // namespace dealer
