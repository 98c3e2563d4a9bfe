#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dealer/testing/app_fixture.h"
#include "dealer/account_sets.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "report/preview.h"
#include "dealer/password.h"
#include "dealer/password_dialogs.h"
#include "dealer/rights.h"
#include "dealer/settings.h"
#include "dealer/help_forms.h"
#include "dealer/data_module.h"
#include "dealer/system_params_form.h"
#include "dealer/users_form.h"
#include "vcl/testing/click.h"
#include "vcl/testing/wait.h"

namespace {

using dealer::TForm_win_user;
using dealer::TForm_windows;
using dealer::TForm_sjwh_xtcs;
using vcl::MsgResult;

// Saves a picture of a window when DEALERDESK_SCREENSHOTS names a folder.
void Snapshot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!dir.isEmpty()) w.grab().save(dir + "/" + name + ".png");
}

class DeskTest : public dealer::testing::DeskTest {
 protected:
  // Logs in and gives two parameter forms, the second on a connection of its own to the list
  // of account sets, as two workstations have.
  void WithTwoStations(const std::function<void(TForm_sjwh_xtcs& here, TForm_sjwh_xtcs& there)>& body) {
    TForm_win_user login(settings_);
    EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
      vcl::Connection otherZt;
      otherZt.Open(settings_.Params(Db0()));
      TForm_sjwh_xtcs here(dealer::Data().Conn), there(dealer::Data().Conn);
      here.Conn_zt = &dealer::Data().Conn_zt;
      there.Conn_zt = &otherZt;
      body(here, there);
    }));
  }
  // bob's row becomes an earlier, barred user with every right and the password "old"; a new
  // enabled bob with `rights` and the password "pw1" joins.
  void BarBobAndAddAnotherBob(const QString& rights) {
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    c.Exec("update TableUsers set SYXT_YESNO = 'NO', MM = :mm, QX = :qx where MC = 'bob'",
           {{"mm", dealer::HashPassword("old")}, {"qx", dealer::AllRightsText()}});
    c.Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values ('9', 'bob', :mm, 'YES', '*N*', :qx)",
           {{"mm", dealer::HashPassword("pw1")}, {"qx", rights}});
  }
  // The password prompt answers with the texts of `typed` in turn, and is cancelled when
  // none is left.
  static void AnswerPasswords(QStringList& typed) {
    dealer::SetPasswordPrompt([&typed](const QString&, const QString&, QString& value) {
      if (typed.isEmpty()) return false;
      value = typed.takeFirst();
      return true;
    });
  }
  // On the users form's rights page, types `name` into its user box (whose rights the boxes
  // then show).
  static void TypeRightsUser(dealer::TForm_sjwh_xtyh& users, const QString& name) {
    QTabBar* tabs = users.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QLineEdit* box = users.xm->lineEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, name);
  }
  // Shows the users form and clicks the row of `name` in its list; the row (-1: not listed).
  static int ShowAndClickUser(dealer::TForm_sjwh_xtyh& users, const QString& name) {
    users.show();
    if (!QTest::qWaitForWindowExposed(&users)) return -1;
    for (int i = 0; i < static_cast<int>(users.Rows().size()); ++i) {
      if (users.Rows()[i].MC != name) continue;
      QTableWidget* grid = users.GridEh_user;
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(i, 1)).center());
      return users.CurrentRow() == i ? i : -1;
    }
    return -1;
  }
  // Shows the login form (its open step runs) and logs in; `inspect` sees the main window.
  bool LogIn(TForm_win_user& login, const QString& user, const QString& pwd,
             std::function<void(TForm_windows&)> inspect = {}) {
    login.runMainWindow = [&](TForm_windows& w) {
      w.show();  // the open step: parameters and rights
      if (inspect) inspect(w);
      w.hide();
    };
    if (!login.isVisible()) login.show();
    login.soft_user->setEditText(user);
    login.soft_pwd->setText(pwd);
    login.Btn_dlClick();
    return login.LoggedIn();
  }
};

TEST_P(DeskTest, LogsInAsTheSeededAdministratorWithEveryMenu) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  login.show();
  ASSERT_FALSE(login.OpenStepFailed());
  EXPECT_EQ(dealer::Login().CurDbName, "dezez4i");
  // Listed: enabled ordinary users in id order; the super user and barred users are not.
  QStringList listed;
  for (int i = 0; i < login.soft_user->count(); ++i) listed << login.soft_user->itemText(i);
  EXPECT_EQ(listed, QStringList({"张三", "bob"}));
  Snapshot(login, "login");

  bool inspected = false;
  const QDate loginDay = QDate::currentDate();
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    inspected = true;
    const auto& l = dealer::Login();
    EXPECT_EQ(l.CurUserName, "admin");
    EXPECT_EQ(l.CurMakerName, "admin");
    EXPECT_EQ(l.CurOperNo, "1");
    EXPECT_EQ(l.CurAccountSet, "本部");
    EXPECT_EQ(l.CurSuperFlag, "*Y*");
    EXPECT_EQ(l.CurRecordFilter, " 1=1");
    EXPECT_EQ(dealer::Params().MsgTitle, "Sorvane软件");
    // The window shows the day of the login, read before the test got here.
    const QString shown = w.StatusText(0);
    EXPECT_TRUE(shown.startsWith("[业务日期] " + loginDay.toString("yyyy年MM月dd日")) ||
                shown.startsWith("[业务日期] " + QDate::currentDate().toString("yyyy年MM月dd日")))
        << shown.toStdString();
    EXPECT_EQ(w.StatusText(1), "[当前用户:admin]  [当前帐套:本部]");
    for (const char* top : {"T1", "T2", "T3", "T4", "T5", "T14", "T15", "T9", "T10", "T13", "T16", "T11", "T12", "H1"})
      EXPECT_TRUE(w.TopMenu(top)->menuAction()->isVisible()) << top;
    // Entries of this subsystem work; those whose module is not built yet stay disabled.
    for (const char* on : {"N1_1", "N1_2", "N1_4", "N1_5", "N1_7", "N1_8", "N1_9", "N11_1", "N12_1", "N12_2_5", "N8_1"})
      EXPECT_TRUE(w.Entry(on)->isEnabled()) << on;
    for (const char* off : {"N3_1", "N2_2", "T14_2_0"}) EXPECT_FALSE(w.Entry(off)->isEnabled()) << off;
    // A submenu whose entries are all grey is grey too; one with an entry that works is not.
    for (const char* off : {"T14_2", "T14_8", "N6_7", "N6_12", "N6_18"})
      EXPECT_FALSE(w.Entry(off)->isEnabled()) << off;
    EXPECT_TRUE(w.Entry("N12_2")->isEnabled());
    EXPECT_EQ(w.RzPageControl1->currentIndex(), 6);  // repair page unless car beauty comes first
    Snapshot(w, "main_window");
  }));
  EXPECT_TRUE(inspected);
  EXPECT_TRUE(dealer::IsPasswordHash(
      dealer::Data().Conn.Scalar("select MM from TableUsers where MC = 'admin'").toString()));
}

TEST_P(DeskTest, MenusFollowTheUsersRights) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool inspected = false;
  // A form registered by a module becomes reachable, still only with its right.
  dealer::RegisterForm("TForm_xs_xsd_lscx", [](const dealer::OpenRequest&) {});
  dealer::RegisterForm("TForm_xs_xsd", [](const dealer::OpenRequest&) {});
  const QDate loginDay = QDate::currentDate();
  EXPECT_TRUE(LogIn(login, "张三", "pw1", [&](TForm_windows& w) {
    inspected = true;
    EXPECT_EQ(dealer::Login().CurRecordFilter, " (car_name = :cur_record_user or oper_name = :cur_record_user)");
    EXPECT_EQ(dealer::Login().RecordFilterUser, "张三");
    EXPECT_FALSE(w.TopMenu("T1")->menuAction()->isVisible());
    EXPECT_TRUE(w.TopMenu("T4")->menuAction()->isVisible());
    EXPECT_TRUE(w.TopMenu("H1")->menuAction()->isVisible());
    EXPECT_TRUE(w.Entry("N3_2")->isEnabled());   // qx115, written in capitals
    EXPECT_FALSE(w.Entry("N3_4")->isEnabled());  // no qx420
    EXPECT_FALSE(w.Entry("N1_2")->isEnabled());  // no qx19
    EXPECT_TRUE(w.Entry("N1_7")->isEnabled());   // the lock, although its top menu is hidden
    EXPECT_TRUE(w.Btn_lock->isEnabled());
    EXPECT_TRUE(w.PageButton("XSCX_1")->isEnabled());
    EXPECT_FALSE(w.PageButton("XSCX_3")->isEnabled());
    EXPECT_FALSE(w.PageButton("wxd_qtjc")->isEnabled());
    Snapshot(w, "main_window_clerk");

    // The bill command numbers and reserves the bill before the form opens.
    QString code;
    dealer::RegisterForm("TForm_xs_xsd", [&](const dealer::OpenRequest& r) { code = r.billCode; });
    w.Entry("N3_1")->trigger();
    EXPECT_TRUE(code.startsWith("XS-" + loginDay.toString("yyyyMMdd") + "-") ||
                code.startsWith("XS-" + QDate::currentDate().toString("yyyyMMdd") + "-"))
        << code.toStdString();
    code.clear();
    vcl::testing::Click(w.PageButton("CKKD"));  // the repair page's sales button forwards to the same entry
    EXPECT_FALSE(code.isEmpty());
  }));
  dealer::UnregisterForm("TForm_xs_xsd_lscx");
  dealer::UnregisterForm("TForm_xs_xsd");
  EXPECT_TRUE(inspected);
}

// The daily reminders list the shop's debts and customers: the header button and the sales
// page's links to them take the right of the menu entry, whose top menu may be hidden.
TEST_P(DeskTest, TheRemindersButtonsNeedTheRemindersRight) {
  QStringList opened;
  dealer::RegisterForm("TForm_sjwh_mrtx", [&opened](const dealer::OpenRequest& r) {
    opened << r.formClass + ":" + QString::number(r.page);
  });
  const QStringList links = {"Label3", "Label10", "Label11"};
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "张三", "pw1", [&](TForm_windows& w) {  // no qx18
    EXPECT_FALSE(w.Entry("N1_3")->isEnabled());
    EXPECT_FALSE(w.Btn_mrtx->isEnabled());
    for (const QString& link : links) EXPECT_FALSE(w.PageButton(link)->isEnabled()) << link.toStdString();
  }));
  EXPECT_TRUE(opened.isEmpty());

  TForm_win_user admin(settings_);
  EXPECT_TRUE(LogIn(admin, "admin", "secret", [&](TForm_windows& w) {
    w.RzPageControl1->setCurrentIndex(0);  // the sales page with the links
    EXPECT_TRUE(vcl::testing::Click(w.Btn_mrtx));
    for (const QString& link : links) EXPECT_TRUE(vcl::testing::Click(w.PageButton(link)));
  }));
  EXPECT_EQ(opened, QStringList(4, "TForm_sjwh_mrtx:0"));
  dealer::UnregisterForm("TForm_sjwh_mrtx");
}

// The main window's menus start enabled; when the parameters cannot be read, or the user's
// row is gone by the time the window opens, they still follow the user's rights (none at all
// when they could not be read), never every entry for anyone.
TEST_P(DeskTest, MenusStayClosedWhenTheOpenStepCannotReadWhatItNeeds) {
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {{"a setting that is no number", "update ParameterPrice set print_top = 'abc'"},
               {"the user's row deleted meanwhile", "delete from TableUsers where MC = 'bob'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::ScopedMessageAnswers answers;
    Reset();
    TForm_win_user login(settings_);
    login.runMainWindow = [&](TForm_windows& w) {
      vcl::Connection other;
      other.Open(settings_.Params(Db0()));
      other.Exec(c.sql);
      w.show();
      for (const char* off : {"N1_1", "N1_5", "N1_6", "N1_7", "N1_9"})
        EXPECT_FALSE(w.Entry(off)->isEnabled()) << off;
      EXPECT_FALSE(w.Btn_lock->isEnabled());
      // A click on the lock button does nothing either.
      bool locked = false;
      QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          locked = true;
          d->done(QDialog::Accepted);
        }
      });
      QTest::mouseClick(w.Btn_lock, Qt::LeftButton);
      QApplication::processEvents();
      EXPECT_FALSE(locked);
      w.hide();
    };
    login.show();
    QApplication::setActiveWindow(&login);
    login.soft_user->setEditText("bob");
    QTest::keyClick(login.soft_user, Qt::Key_Return);
    QTest::keyClicks(login.soft_pwd, "pw1");
    QTest::keyClick(login.soft_pwd, Qt::Key_Return);
    EXPECT_TRUE(login.LoggedIn()) << answers.Texts().join("|").toStdString();
    dealer::DestroyData();
    vcl::Connection restore;
    restore.Open(settings_.Params(Db0()));
    restore.Exec("update ParameterPrice set print_top = '0'");
  }
}

// A barred earlier user of the same name keeps everything of its own: the clerk logged in
// gets neither its rights nor passes the login-password guard with its password.
TEST_P(DeskTest, ABarredUserOfTheSameNameLendsNeitherRightsNorPassword) {
  vcl::ScopedMessageAnswers answers;
  BarBobAndAddAnotherBob("*qx4001@,*qx28@");
  QStringList opened;
  dealer::RegisterForm("TForm_sjwh_sjzlcsh", [&](const dealer::OpenRequest& r) { opened << r.formClass; });
  QStringList typed;
  AnswerPasswords(typed);
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "bob", "pw1", [&](TForm_windows& w) {
    EXPECT_EQ(dealer::Login().CurUserRights, "*qx4001@,*qx28@");
    for (const char* off : {"N1_1", "N1_2", "N1_5", "N1_7"}) EXPECT_FALSE(w.Entry(off)->isEnabled()) << off;
    ASSERT_TRUE(w.Entry("N1_6")->isEnabled());
    typed = {"old"};
    w.RunEntry("N1_6");
    EXPECT_EQ(answers.Texts().last(), "密码不正确，请重新输入！");
    EXPECT_TRUE(opened.isEmpty());
    typed = {"pw1"};
    w.RunEntry("N1_6");
    EXPECT_EQ(opened, QStringList{"TForm_sjwh_sjzlcsh"});
  }));
  dealer::SetPasswordPrompt({});
  dealer::UnregisterForm("TForm_sjwh_sjzlcsh");
  dealer::RegisterCoreForms();
}

TEST_P(DeskTest, WrongInputGetsItsMessageAndNothingElse) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  login.show();
  struct Case {
    const char* user;
    const char* pwd;
    const char* message;
  };
  const Case cases[] = {
      {"", "x", "【用户】不能为空！"},
      {"admin", "", "【密码】不能为空！"},
      {"admin", "wrong", "您输入的用户或密码不正确？"},
      {"停用", "pw1", "您输入的用户或密码不正确？"},  // barred user, right password
      {"admin' --", "' or '1'='1", "您输入的用户或密码不正确？"},
      {"admin", "secret ", "您输入的用户或密码不正确？"},  // no trimming
  };
  for (const Case& c : cases) {
    answers.Clear();
    EXPECT_FALSE(LogIn(login, c.user, c.pwd)) << c.user;
    ASSERT_EQ(answers.Texts().size(), 1) << c.user;
    EXPECT_EQ(answers.Texts()[0], QString::fromUtf8(c.message));
    EXPECT_EQ(answers.Shown()[0].caption, dealer::kAppTitle);
    EXPECT_TRUE(dealer::Login().CurUserName.isEmpty());
  }
  EXPECT_EQ(login.soft_user->currentText(), "admin");  // the user box keeps its text
  EXPECT_TRUE(login.soft_pwd->text().isEmpty());       // the password box is emptied
  EXPECT_EQ(dealer::Data().Conn.Scalar("select count(*) from TableUsers").toInt(), 4);
}

TEST_P(DeskTest, SwitchingTheAccountSet) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  login.show();
  login.Btn_ztClick();
  EXPECT_TRUE(login.P_zt->isVisible());
  ASSERT_EQ(login.GridEh_skjzt->rowCount(), 2);
  EXPECT_EQ(login.GridEh_skjzt->item(0, 1)->text(), "本部");  // ordered by code
  // The panel shows the code and the whole name column, and several rows.
  QApplication::processEvents();
  QTableWidget* grid = login.GridEh_skjzt;
  EXPECT_GE(grid->columnWidth(1), 312);
  EXPECT_LE(grid->columnViewportPosition(1) + grid->columnWidth(1), grid->viewport()->width());
  EXPECT_GE(grid->viewport()->height(), 5 * grid->rowHeight(0));
  EXPECT_TRUE(login.rect().contains(grid->mapTo(&login, grid->rect().bottomRight()))) << "the form holds the panel";
  Snapshot(login, "login_account_sets");
  login.SwitchToRow(1);
  EXPECT_FALSE(login.P_zt->isVisible());
  EXPECT_TRUE(login.LL_ztmc->isVisible());
  EXPECT_EQ(login.LL_ztmc->text(), "[分店]");
  EXPECT_EQ(dealer::Login().CurDbName, "dezez4i1");
  EXPECT_EQ(login.soft_user->count(), 0);  // the second set has only its administrator
  // Users of the default database are unknown there.
  EXPECT_FALSE(LogIn(login, "张三", "pw1"));
  bool inspected = false;
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    inspected = true;
    EXPECT_EQ(dealer::Login().CurAccountSet, "分店");
    EXPECT_EQ(w.StatusText(1), "[当前用户:admin]  [当前帐套:分店]");
  }));
  EXPECT_TRUE(inspected);
}

// A set picked with the mouse in the open panel, without Enter or a double click, is the set
// the login goes to.
TEST_P(DeskTest, TheAccountSetClickedIsTheSetLoggedInto) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  QString loggedInto;
  login.runMainWindow = [&](TForm_windows&) { loggedInto = dealer::Login().CurAccountSet; };
  login.show();
  QTest::mouseClick(login.Btn_zt, Qt::LeftButton);
  ASSERT_TRUE(login.P_zt->isVisible());
  QTableWidget* grid = login.GridEh_skjzt;
  const QRect cell = grid->visualRect(grid->model()->index(1, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(grid->currentRow(), 1);
  login.soft_user->setEditText("admin");
  login.soft_pwd->setFocus();
  QTest::keyClicks(login.soft_pwd, "secret");
  QTest::mouseClick(login.Btn_dl, Qt::LeftButton);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(loggedInto, "分店");
  EXPECT_EQ(dealer::Login().CurDbName, "dezez4i1");
  EXPECT_FALSE(login.P_zt->isVisible());
}

// The login's list of sets was read when the panel opened. Another station then deleted the
// newest set and made a new one, which took the deleted set's database name: the row picked
// from the old list does not log into the new set under the old name, where the clerk would
// work in the wrong books; the panel says so and shows the list as it now stands.
TEST_P(DeskTest, ASetPickedFromAListReadBeforeItWasDeletedIsNotOpened) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool loggedIn = false;
  login.runMainWindow = [&](TForm_windows&) { loggedIn = true; };
  login.show();
  QTest::mouseClick(login.Btn_zt, Qt::LeftButton);
  QTableWidget* grid = login.GridEh_skjzt;
  ASSERT_EQ(grid->rowCount(), 2);
  ASSERT_EQ(grid->item(1, 1)->text(), "分店");
  {
    vcl::Connection there;
    there.Open(settings_.Params(Db0()));
    const QString id = there.Scalar("select id from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString();
    ASSERT_EQ(dealer::accountsets::DeleteSet(there, id, Db0()), dealer::accountsets::DeleteResult::Deleted);
    dealer::schema::SeedOptions o;
    o.wubi = false;
    const dealer::accountsets::CreateResult made = dealer::accountsets::CreateSet(there, "03", "新店", o);
    ASSERT_FALSE(made.clash);
    ASSERT_EQ(made.set.sjkmc, Db1());
  }
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 1)).center());
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(answers.Texts(), QStringList{"帐套[分店]已不存在，请重新选择帐套！"});
  EXPECT_EQ(dealer::Login().CurDbName, Db0());
  EXPECT_TRUE(login.P_zt->isVisible());
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(1, 1)->text(), "新店");
  // The set as it now is opens under its own name.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 1)).center());
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(dealer::Login().CurDbName, Db1());
  EXPECT_EQ(login.LL_ztmc->text(), "[新店]");
  EXPECT_FALSE(loggedIn);
}

TEST_P(DeskTest, EnterInThePasswordBoxLogsInAndEnterInTheAccountSetGridPicks) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool loggedIn = false;
  login.runMainWindow = [&](TForm_windows&) { loggedIn = true; };
  login.show();
  QApplication::setActiveWindow(&login);
  // The form's own Enter wins over the general rule that Enter moves to the next control.
  login.Btn_ztClick();
  ASSERT_TRUE(login.GridEh_skjzt->hasFocus());
  QTest::keyClick(login.GridEh_skjzt, Qt::Key_Down);
  QTest::keyClick(login.GridEh_skjzt, Qt::Key_Return);
  EXPECT_FALSE(login.P_zt->isVisible());
  EXPECT_EQ(dealer::Login().CurDbName, "dezez4i1");
  ASSERT_TRUE(login.soft_user->hasFocus());
  login.soft_user->setEditText("admin");
  QTest::keyClick(login.soft_user, Qt::Key_Return);
  ASSERT_TRUE(login.soft_pwd->hasFocus());
  QTest::keyClicks(login.soft_pwd, "secret");
  QTest::keyClick(login.soft_pwd, Qt::Key_Return);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_TRUE(loggedIn);
  EXPECT_EQ(dealer::Login().CurAccountSet, "分店");
}

TEST_P(DeskTest, MakesLogsIntoAndDeletesAnAccountSet) {
  vcl::ScopedMessageAnswers answers;
  auto openPage = [](TForm_sjwh_xtcs& f) {
    f.Conn_zt = &dealer::Data().Conn_zt;
    f.seedWubi = false;
    f.ShowPage(TForm_sjwh_xtcs::AccountSets);
  };
  auto rowOf = [](TForm_sjwh_xtcs& f, const QString& db) {
    for (int r = 0; r < f.GridEh_xtzt->rowCount(); ++r)
      if (f.GridEh_xtzt->item(r, 3)->text() == db) return r;
    return -1;
  };
  auto exists = [&](const QString& db) {
    if (GetParam() == vcl::Engine::SQLite) return QFile::exists(dir_.filePath(db + ".db"));
    vcl::Connection c;
    c.Open(settings_.Params("postgres", false));
    return c.Scalar("select count(*) from pg_database where datname = :d", {{"d", db}}).toInt() == 1;
  };
  {
    TForm_win_user login(settings_);
    EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
      TForm_sjwh_xtcs f(dealer::Data().Conn);
      openPage(f);
      ASSERT_EQ(f.GridEh_xtzt->rowCount(), 2);
      f.Btn_zt_addClick();
      EXPECT_EQ(f.NewSetNo, 2);  // one more than the newest set made here, dezez4i1
      EXPECT_FALSE(f.Btn_zt_add->isEnabled());
      // A set without its code or name is refused: no row, no database.
      for (const auto& [code, name, message] :
           {std::tuple{"", "新店", "【帐套编号】不能为空！"}, std::tuple{"03", "  ", "【帐套名称】不能为空！"}}) {
        f.GridEh_xtzt->item(2, 0)->setText(code);
        f.GridEh_xtzt->item(2, 1)->setText(name);
        answers.Clear();
        EXPECT_FALSE(f.Btn_zt_saveClick());
        EXPECT_EQ(answers.Texts(), QStringList{message});
        EXPECT_EQ(f.GridEh_xtzt->currentRow(), 2);
        EXPECT_EQ(dealer::Data().Conn_zt.Scalar("select count(*) from SystemAccountSet").toInt(), 2);
        EXPECT_FALSE(exists("dezez4i2"));
      }
      // Renaming a listed set to nothing is refused the same way.
      f.GridEh_xtzt->item(2, 0)->setText("03");
      f.GridEh_xtzt->item(2, 1)->setText("新店");
      f.GridEh_xtzt->item(1, 1)->setText("");
      answers.Clear();
      EXPECT_FALSE(f.Btn_zt_saveClick());
      EXPECT_EQ(answers.Texts(), QStringList{"【帐套名称】不能为空！"});
      EXPECT_EQ(dealer::Data().Conn_zt.Scalar("select count(*) from SystemAccountSet where ztmc = ''").toInt(), 0);
      f.GridEh_xtzt->item(1, 1)->setText(f.GridEh_xtzt->item(1, 3)->text() == "dezez4i" ? "本部" : "分店");
      f.GridEh_xtzt->item(2, 0)->setText("03");
      f.GridEh_xtzt->item(2, 1)->setText("新店 'x\"");
      answers.Clear();
      ASSERT_TRUE(f.Btn_zt_saveClick());
      EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
      EXPECT_TRUE(f.Btn_zt_add->isEnabled());
      EXPECT_GE(rowOf(f, "dezez4i2"), 0);
      EXPECT_TRUE(exists("dezez4i2"));

      // The base set stays.
      f.GridEh_xtzt->setCurrentCell(rowOf(f, "dezez4i"), 0);
      f.Btn_zt_delClick();
      EXPECT_EQ(answers.Texts().last(), "当前帐套[本部]不能删除帐套！");

      // A database of the next name already there: the save ends, no row, nothing dropped.
      dealer::schema::SeedOptions o;
      o.wubi = false;
      dealer::CreateAccountSetDatabase(settings_, "dezez4i3", o);
      f.Btn_zt_addClick();
      f.GridEh_xtzt->item(3, 0)->setText("04");
      f.GridEh_xtzt->item(3, 1)->setText("四店");
      EXPECT_FALSE(f.Btn_zt_saveClick());
      EXPECT_EQ(answers.Shown().back().icon, vcl::MsgIcon::Error);
      EXPECT_EQ(dealer::Data().Conn_zt.Scalar("select count(*) from SystemAccountSet").toInt(), 3);
      EXPECT_TRUE(exists("dezez4i3"));
      EXPECT_FALSE(f.Btn_zt_add->isEnabled());
      f.GridEh_xtzt->setCurrentCell(3, 0);
      f.Btn_zt_delClick();  // the pending row only
      EXPECT_TRUE(f.Btn_zt_add->isEnabled());
    }));
  }
  {
    TForm_win_user login(settings_);
    login.show();
    login.Btn_ztClick();
    ASSERT_EQ(login.GridEh_skjzt->rowCount(), 3);
    login.SwitchToRow(2);  // ordered by code: 01, 02, 03
    EXPECT_EQ(dealer::Login().CurDbName, "dezez4i2");
    bool inspected = false;
    EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
      inspected = true;
      TForm_sjwh_xtcs f(dealer::Data().Conn);
      openPage(f);
      answers.Clear();
      f.Btn_zt_addClick();
      EXPECT_EQ(answers.Texts(), QStringList{"当前帐套[新店 'x\"]不能新增帐套！"});
      EXPECT_FALSE(f.Btn_zt_saveClick());
      // The set in use is never dropped.
      f.GridEh_xtzt->setCurrentCell(rowOf(f, "dezez4i2"), 0);
      f.Btn_zt_delClick();
      EXPECT_EQ(answers.Texts().last(), "帐套[新店 'x\"]正在使用中，不能删除！请登录其他帐套后再删除。");
      EXPECT_TRUE(exists("dezez4i2"));
    }));
    EXPECT_TRUE(inspected);
  }
  dealer::DestroyData();
  {
    TForm_win_user login(settings_);
    EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
      TForm_sjwh_xtcs f(dealer::Data().Conn);
      openPage(f);
      f.GridEh_xtzt->setCurrentCell(rowOf(f, "dezez4i2"), 0);
      answers.Push(MsgResult::No);
      f.Btn_zt_delClick();
      EXPECT_TRUE(exists("dezez4i2"));
      answers.Push(MsgResult::Yes);
      f.Btn_zt_delClick();
      EXPECT_FALSE(exists("dezez4i2"));
      EXPECT_EQ(rowOf(f, "dezez4i2"), -1);
      // Deleting the newest set gives its number to the next one.
      f.Btn_zt_addClick();
      EXPECT_EQ(f.NewSetNo, 2);
    }));
  }
  if (GetParam() == vcl::Engine::PostgreSQL) {
    vcl::testing::PgCluster::Shared().DropDatabase("dezez4i2");
    vcl::testing::PgCluster::Shared().DropDatabase("dezez4i3");
  }
}

// A set that another workstation works in is not deleted under it: that station would go on
// writing into a database that is gone (with SQLite into a file no one can open again), and
// its work would be lost without a word.
TEST_P(DeskTest, ASetInUseAtAnotherStationIsNotDeleted) {
  const bool sqlite = GetParam() == vcl::Engine::SQLite;
  // The other station: a program of its own on the set's file (SQLite), a session of its own
  // on the server (PostgreSQL).
  QProcess station;
  vcl::Connection session;
  if (sqlite) {
    station.start("sqlite3", {dir_.filePath(Db1() + ".db")});
    ASSERT_TRUE(station.waitForStarted(10000)) << "sqlite3 is not installed";
    station.write("select count(*) from TableUsers;\n");
    QByteArray said;
    while (!said.contains('\n') && station.waitForReadyRead(30000)) said += station.readAllStandardOutput();
    ASSERT_FALSE(said.trimmed().isEmpty()) << station.readAllStandardError().toStdString();
  } else {
    session.Open(settings_.Params(Db1()));
  }
  auto stationWritesAndLeaves = [&] {
    if (sqlite) {
      station.write("insert into CompanyInfo (gsmc) values ('二号站');\n");
      station.closeWriteChannel();
      ASSERT_TRUE(station.waitForFinished(30000));
      ASSERT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    } else {
      session.Exec("insert into CompanyInfo (gsmc) values ('二号站')");
      session.Close();
    }
  };
  auto exists = [&](const QString& db) {
    if (sqlite) return QFile::exists(dir_.filePath(db + ".db"));
    vcl::Connection c;
    c.Open(settings_.Params("postgres", false));
    return c.Scalar("select count(*) from pg_database where datname = :d", {{"d", db}}).toInt() == 1;
  };

  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
    TForm_sjwh_xtcs f(dealer::Data().Conn);
    f.Conn_zt = &dealer::Data().Conn_zt;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTabBar* tabs = f.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TForm_sjwh_xtcs::AccountSets).center());
    auto clickDelete = [&] {
      QTableWidget* g = f.GridEh_xtzt;
      for (int r = 0; r < g->rowCount(); ++r) {
        if (g->item(r, 3)->text() != Db1()) continue;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(r, 0)).center());
        ASSERT_EQ(g->currentRow(), r);
        answers.Push(MsgResult::Yes);
        QTest::mouseClick(f.Btn_zt_del, Qt::LeftButton);
        return;
      }
      FAIL() << "the set is not listed";
    };
    auto listed = [&] {
      for (int r = 0; r < f.GridEh_xtzt->rowCount(); ++r)
        if (f.GridEh_xtzt->item(r, 3)->text() == Db1()) return true;
      return false;
    };

    clickDelete();
    EXPECT_EQ(answers.Texts().last(), "帐套[分店]正在其他工作站或程序中使用，不能删除！请先退出使用该帐套的程序后再删除。");
    EXPECT_TRUE(exists(Db1()));
    EXPECT_TRUE(listed());
    EXPECT_EQ(dealer::Data().Conn_zt.Scalar("select count(*) from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toInt(), 1);
    // What the station saves meanwhile is in the set's database for everyone to see.
    stationWritesAndLeaves();
    {
      vcl::Connection c;
      c.Open(settings_.Params(Db1()));
      EXPECT_EQ(c.Scalar("select count(*) from CompanyInfo where gsmc = '二号站'").toInt(), 1);
    }
    if (!sqlite) {
      // A session's server process ends a moment after its client closed it.
      vcl::Connection server;
      server.Open(settings_.Params("postgres", false));
      ASSERT_TRUE(vcl::testing::Eventually([&] { return dealer::SessionsOn(server, Db1()) == 0; }));
    }
    // Once nobody works in it, the set goes, database and row.
    answers.Clear();
    clickDelete();
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要删除此帐套吗？"});
    EXPECT_FALSE(exists(Db1()));
    EXPECT_FALSE(listed());
    if (sqlite) {
      EXPECT_EQ(QDir(dir_.path()).entryList({"*" + Db1() + "*"}, QDir::Files | QDir::Hidden), QStringList{});
    }
  }));
  if (station.state() != QProcess::NotRunning) {
    station.kill();
    station.waitForFinished(5000);
  }
}

// Shows the parameter form and clicks its account-set tab (the page reads the list again
// when another tab was shown in between: one is clicked first when the page is already up).
void OpenAccountSetPage(TForm_sjwh_xtcs& f) {
  f.show();
  QTabBar* tabs = f.PageControl1->tabBar();
  if (f.PageControl1->currentIndex() == TForm_sjwh_xtcs::AccountSets)
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TForm_sjwh_xtcs::AccountSets).center());
  ASSERT_EQ(f.PageControl1->currentIndex(), TForm_sjwh_xtcs::AccountSets);
}

// The page's row of the set of database `db`; -1 when it is not listed.
int SetRow(const TForm_sjwh_xtcs& f, const QString& db) {
  for (int r = 0; r < f.GridEh_xtzt->rowCount(); ++r)
    if (f.GridEh_xtzt->item(r, 3)->text() == db) return r;
  return -1;
}

// Clicks the cell of the set of database `db` in `column` and types `text` (Latin letters)
// over it, as a person does.
void RetypeSetCell(TForm_sjwh_xtcs& f, const QString& db, int column, const QString& text) {
  QTableWidget* g = f.GridEh_xtzt;
  const int row = SetRow(f, db);
  ASSERT_GE(row, 0);
  QApplication::setActiveWindow(&f);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, column)).center());
  // Typing over the cell opens its editor with the first key.
  QTest::keyClick(g, text[0].toLatin1());
  QLineEdit* editor = nullptr;  // the open one: a closed cell's editor is deleted later
  for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_TRUE(editor);
  QTest::keyClicks(editor, text.mid(1));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor's text reaches the cell queued
  ASSERT_EQ(g->item(row, column)->text(), text);
}

// Two workstations on the account-set page: a save renames only the sets renamed in its
// own window, never back what the other renamed meanwhile.
TEST_P(DeskTest, AnAccountSetPageReadEarlierKeepsARenameMadeElsewhere) {
  vcl::ScopedMessageAnswers answers;
  WithTwoStations([&](TForm_sjwh_xtcs& here, TForm_sjwh_xtcs& there) {
    OpenAccountSetPage(here);
    OpenAccountSetPage(there);
    RetypeSetCell(there, Db1(), 1, "Branch A");
    QTest::mouseClick(there.Btn_zt_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts().last(), "系统帐套设置成功！");
    RetypeSetCell(here, Db0(), 0, "09");
    QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts().last(), "系统帐套设置成功！");
    vcl::Connection& zt = dealer::Data().Conn_zt;
    EXPECT_EQ(zt.Scalar("select ztmc from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString(), "Branch A");
    EXPECT_EQ(zt.Scalar("select ztbm from SystemAccountSet where sjkmc = :d", {{"d", Db0()}}).toString(), "09");
    // The page shows the list as it now stands.
    bool shown = false;
    for (int r = 0; r < here.GridEh_xtzt->rowCount(); ++r)
      shown = shown || here.GridEh_xtzt->item(r, 1)->text() == "Branch A";
    EXPECT_TRUE(shown);
  });
}

// A set of a code or a name another set has cannot be told apart at login: the page refuses
// it, naming the field, and so does a window read before another workstation added that set.
TEST_P(DeskTest, AnAccountSetOfACodeOrNameInUseIsRefused) {
  vcl::ScopedMessageAnswers answers;
  WithTwoStations([&](TForm_sjwh_xtcs& here, TForm_sjwh_xtcs& there) {
    vcl::Connection& zt = dealer::Data().Conn_zt;
    // Names typed from the keyboard.
    zt.Exec("update SystemAccountSet set ztmc = 'Head' where sjkmc = :d", {{"d", Db0()}});
    zt.Exec("update SystemAccountSet set ztmc = 'Branch' where sjkmc = :d", {{"d", Db1()}});
    const QString code0 = zt.Scalar("select ztbm from SystemAccountSet where sjkmc = :d", {{"d", Db0()}}).toString();
    const QString name0 = zt.Scalar("select ztmc from SystemAccountSet where sjkmc = :d", {{"d", Db0()}}).toString();
    const QString name1 = zt.Scalar("select ztmc from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString();
    for (TForm_sjwh_xtcs* f : {&here, &there}) {
      f->seedWubi = false;
      OpenAccountSetPage(*f);
      QTest::mouseClick(f->Btn_zt_add, Qt::LeftButton);
    }
    const QString newDb = here.GridEh_xtzt->item(2, 3)->text();
    struct Case {
      QString code, name, message;
      int column;
    } cases[] = {
        {code0, "Shop3", "【帐套编号】[" + code0 + "]已被帐套[" + name0 + "]使用，请重新输入！", 0},
        {"03", name1 + " ", "【帐套名称】[" + name1 + "]已被编号为[" +
                                zt.Scalar("select ztbm from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString() +
                                "]的帐套使用，请重新输入！", 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message.toStdString());
      RetypeSetCell(here, newDb, 0, c.code);
      RetypeSetCell(here, newDb, 1, c.name);
      answers.Clear();
      QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{c.message});
      EXPECT_EQ(here.GridEh_xtzt->currentRow(), 2);
      EXPECT_EQ(here.GridEh_xtzt->currentColumn(), c.column);
      EXPECT_EQ(zt.Scalar("select count(*) from SystemAccountSet").toInt(), 2);
    }
    // Renaming a listed set to the name of another is refused the same way.
    RetypeSetCell(here, newDb, 1, "Shop3");
    RetypeSetCell(here, Db1(), 1, name0);
    answers.Clear();
    QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("【帐套名称】[" + name0 + "]")) << answers.Texts()[0].toStdString();
    EXPECT_EQ(zt.Scalar("select count(*) from SystemAccountSet where ztmc = :n", {{"n", name0}}).toInt(), 1);
    RetypeSetCell(here, Db1(), 1, name1 + "2");
    answers.Clear();
    QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
    // The other window, read before that set was made, adds one of the same code or name:
    // refused when it saves, nothing is made, and the cell that clashes is selected for the
    // user to change, as for a clash the page sees itself.
    const QString thereDb = there.GridEh_xtzt->item(2, 3)->text();
    const Case stale[] = {
        {"03", "Shop4", "【帐套编号】[03]已被帐套[Shop3]使用，请重新输入！", 0},
        {"04", "Shop3", "【帐套名称】[Shop3]已被编号为[03]的帐套使用，请重新输入！", 1},
    };
    for (const Case& c : stale) {
      SCOPED_TRACE(c.message.toStdString());
      RetypeSetCell(there, thereDb, 0, c.code);
      RetypeSetCell(there, thereDb, 1, c.name);
      QTest::mouseClick(there.GridEh_xtzt->viewport(), Qt::LeftButton, {},
                        there.GridEh_xtzt->visualItemRect(there.GridEh_xtzt->item(0, 1)).center());
      answers.Clear();
      QTest::mouseClick(there.Btn_zt_save, Qt::LeftButton);
      ASSERT_EQ(answers.Shown().size(), 1u);
      EXPECT_EQ(answers.Texts()[0], c.message);
      EXPECT_EQ(answers.Shown()[0].icon, vcl::MsgIcon::Information);
      EXPECT_EQ(there.GridEh_xtzt->currentRow(), 2);
      EXPECT_EQ(there.GridEh_xtzt->currentColumn(), c.column);
      EXPECT_EQ(there.focusWidget(), there.GridEh_xtzt);
      EXPECT_EQ(there.GridEh_xtzt->item(2, c.column)->text(), c.column == 0 ? c.code : c.name) << "what was typed stays";
      EXPECT_EQ(zt.Scalar("select count(*) from SystemAccountSet where ztbm = '03'").toInt(), 1);
      EXPECT_EQ(zt.Scalar("select count(*) from SystemAccountSet").toInt(), 3);
    }
  });
  dealer::DestroyData();
  if (GetParam() == vcl::Engine::PostgreSQL) vcl::testing::PgCluster::Shared().DropDatabase("dezez4i2");
}

// Two windows read at once rename two sets onto one code or one name: the second save is
// refused under the list's lock, naming the field, though its own page shows no clash; what
// it typed stays for the user to change. Two sets may still swap their names.
TEST_P(DeskTest, TwoStationsCannotRenameTwoSetsOntoOneCodeOrName) {
  vcl::ScopedMessageAnswers answers;
  WithTwoStations([&](TForm_sjwh_xtcs& here, TForm_sjwh_xtcs& there) {
    vcl::Connection& zt = dealer::Data().Conn_zt;
    auto stored = [&](const QString& db, int column) {
      return zt.Scalar(QString("select %1 from SystemAccountSet where sjkmc = :d").arg(column == 0 ? "ztbm" : "ztmc"),
                       {{"d", db}}).toString();
    };
    const struct {
      int column;
      QString text, message;
    } cases[] = {
        {0, "07", "【帐套编号】[07]已被帐套[本部]使用，请重新输入！"},
        {1, "Shop", "【帐套名称】[Shop]已被编号为[07]的帐套使用，请重新输入！"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message.toStdString());
      OpenAccountSetPage(here);
      OpenAccountSetPage(there);
      const QString before = stored(Db1(), c.column);
      RetypeSetCell(here, Db0(), c.column, c.text);
      answers.Clear();
      QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
      RetypeSetCell(there, Db1(), c.column, c.text);
      answers.Clear();
      QTest::mouseClick(there.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{c.message});
      EXPECT_EQ(stored(Db1(), c.column), before);
      const int row = SetRow(there, Db1());
      EXPECT_EQ(there.GridEh_xtzt->currentRow(), row);
      EXPECT_EQ(there.GridEh_xtzt->currentColumn(), c.column);
      EXPECT_EQ(there.focusWidget(), there.GridEh_xtzt);
      ASSERT_GE(row, 0);
      EXPECT_EQ(there.GridEh_xtzt->item(row, c.column)->text(), c.text);
      // Typed again, the rename is stored.
      RetypeSetCell(there, Db1(), c.column, c.text + "2");
      answers.Clear();
      QTest::mouseClick(there.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
      EXPECT_EQ(stored(Db1(), c.column), c.text + "2");
    }
    OpenAccountSetPage(here);
    RetypeSetCell(here, Db0(), 1, "Shop2");
    RetypeSetCell(here, Db1(), 1, "Shop");
    answers.Clear();
    QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
    EXPECT_EQ(stored(Db0(), 1), "Shop2");
    EXPECT_EQ(stored(Db1(), 1), "Shop");
  });
}

// A window read before another workstation renamed or deleted a set neither undoes that
// rename nor writes the deleted set back: its save is refused and the page shows the list
// as it now stands, from which the set can be renamed again.
TEST_P(DeskTest, AStalePageDoesNotSaveOverASetRenamedOrDeletedElsewhere) {
  vcl::ScopedMessageAnswers answers;
  WithTwoStations([&](TForm_sjwh_xtcs& here, TForm_sjwh_xtcs& there) {
    vcl::Connection& zt = dealer::Data().Conn_zt;
    const struct {
      bool deleted;
      QString code, message;
    } cases[] = {
        {false, "07", "帐套[分店]已被其他工作站修改，本次修改未保存！请在重新读取的列表中修改。"},
        {true, "08", "帐套[Branch A]已被其他工作站删除，本次修改未保存！请在重新读取的列表中修改。"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message.toStdString());
      OpenAccountSetPage(here);
      OpenAccountSetPage(there);
      if (c.deleted) {
        const int row = SetRow(there, Db1());
        ASSERT_GE(row, 0);
        QTableWidget* g = there.GridEh_xtzt;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 0)).center());
        answers.Push(MsgResult::Yes);
        QTest::mouseClick(there.Btn_zt_del, Qt::LeftButton);
        ASSERT_EQ(SetRow(there, Db1()), -1);
      } else {
        RetypeSetCell(there, Db1(), 1, "Branch A");
        QTest::mouseClick(there.Btn_zt_save, Qt::LeftButton);
      }
      const QString code = zt.Scalar("select ztbm from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString();
      RetypeSetCell(here, Db1(), 0, c.code);
      answers.Clear();
      QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{c.message});
      vcl::Query q(zt);
      q.SetSQL("select ztbm, ztmc from SystemAccountSet where sjkmc = :d");
      q.Bind("d", Db1());
      q.Open();
      const int row = SetRow(here, Db1());
      if (c.deleted) {
        EXPECT_TRUE(q.IsEmpty());
        EXPECT_EQ(row, -1);
        EXPECT_EQ(here.GridEh_xtzt->rowCount(), 1);
        continue;
      }
      ASSERT_FALSE(q.IsEmpty());
      EXPECT_EQ(q.FieldByName("ztbm").AsString(), code);
      EXPECT_EQ(q.FieldByName("ztmc").AsString(), "Branch A");
      q.Close();
      ASSERT_GE(row, 0);
      EXPECT_EQ(here.GridEh_xtzt->item(row, 0)->text(), code);
      EXPECT_EQ(here.GridEh_xtzt->item(row, 1)->text(), "Branch A");
      RetypeSetCell(here, Db1(), 0, c.code);
      answers.Clear();
      QTest::mouseClick(here.Btn_zt_save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{"系统帐套设置成功！"});
      EXPECT_EQ(zt.Scalar("select ztbm from SystemAccountSet where sjkmc = :d", {{"d", Db1()}}).toString(), c.code);
    }
  });
}

// A new set's administrator gets the password of the user who made it, not that of a barred
// earlier user of the same name.
TEST_P(DeskTest, ANewSetsAdministratorHasTheMakersOwnPassword) {
  vcl::ScopedMessageAnswers answers;
  {
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    c.Exec("update TableUsers set ID = 1000 where MC = 'admin'");  // the barred row comes first
    c.Exec("insert into TableUsers (ID, DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values (500, '500', 'admin', :mm, "
           "'NO', '*N*', '')",
           {{"mm", dealer::HashPassword("old")}});
  }
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows&) {
    TForm_sjwh_xtcs f(dealer::Data().Conn);
    f.Conn_zt = &dealer::Data().Conn_zt;
    f.seedWubi = false;
    f.show();
    QTabBar* tabs = f.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TForm_sjwh_xtcs::AccountSets).center());
    QTest::mouseClick(f.Btn_zt_add, Qt::LeftButton);
    ASSERT_EQ(f.GridEh_xtzt->rowCount(), 3);
    f.GridEh_xtzt->item(2, 0)->setText("03");
    f.GridEh_xtzt->item(2, 1)->setText("new");
    QTest::mouseClick(f.Btn_zt_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts().last(), "系统帐套设置成功！");
  }));
  dealer::DestroyData();
  vcl::Connection made;
  made.Open(settings_.Params("dezez4i2"));
  EXPECT_TRUE(dealer::CheckUserPassword(made, "admin", "secret", true).has_value());
  EXPECT_FALSE(dealer::CheckUserPassword(made, "admin", "old", true).has_value());
  made.Close();
  if (GetParam() == vcl::Engine::PostgreSQL) vcl::testing::PgCluster::Shared().DropDatabase("dezez4i2");
}

TEST_P(DeskTest, TheAdministrationEntriesOpenTheirForms) {
  vcl::ScopedMessageAnswers answers;
  dealer::SetPasswordPrompt([](const QString&, const QString&, QString& value) {
    value = "secret";
    return true;
  });
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    QStringList opened;
    report::ScopedDialogHook hook([&](QDialog& d) {
      opened << d.objectName();
      if (auto* f = dynamic_cast<TForm_sjwh_xtcs*>(&d)) {
        EXPECT_EQ(f->PageControl1->currentIndex(), 0);
        EXPECT_NE(f->CompanyRowId, "0");  // the company page was shown
        EXPECT_EQ(f->Conn_zt, &dealer::Data().Conn_zt);
      }
      d.reject();
    });
    for (const char* entry : {"N1_1", "N1_5", "N1_6", "N4_3", "N8_1"}) w.RunEntry(entry);
    EXPECT_EQ(opened, QStringList({"Form_sjwh_xtcs", "Form_xtgl_backdata", "Form_sjwh_sjzlcsh", "Form_sjwh_kcymjc",
                                   "Form_help_gywm"}));
  }));
  dealer::SetPasswordPrompt({});
}

TEST_P(DeskTest, UnreachableOrMissingDatabaseEndsAtTheOpenStep) {
  vcl::ScopedMessageAnswers answers;
  dealer::ConnectionSettings bad = settings_;
  if (GetParam() == vcl::Engine::PostgreSQL) bad.ServerName = "127.0.0.1:1";
  else bad.dataFolder = dir_.filePath("nowhere");
  TForm_win_user login(bad);
  login.show();
  EXPECT_TRUE(login.OpenStepFailed());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_FALSE(answers.Texts()[0].isEmpty());
  QApplication::processEvents();
  EXPECT_FALSE(login.isVisible());
}

TEST_P(DeskTest, LocksUnlocksAndExits) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool inspected = false;
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    inspected = true;
    // The lock screen names the user; a wrong password keeps it, the right one ends it.
    QStringList labels;
    QTimer::singleShot(0, [&] {
      auto* lock = qobject_cast<dealer::TForm_sjwh_lock*>(QApplication::activeModalWidget());
      ASSERT_NE(lock, nullptr);
      labels << lock->L_lock->text();
      Snapshot(*lock, "lock");
      lock->Edit_pwd->setText("wrong");
      lock->Unlock();
      labels << QString::number(lock->isVisible());
      lock->Edit_pwd->setText("secret");
      lock->Unlock();
    });
    vcl::testing::Click(w.Btn_lock);
    EXPECT_EQ(labels, QStringList({"** 系统处于锁定状态，只能由【admin】解锁 **", "1"}));
    EXPECT_TRUE(w.isVisible());

    // Exit: Cancel keeps the window, No leaves.
    answers.Clear();
    answers.Push(MsgResult::Cancel);
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(answers.Texts().value(0).startsWith("退出系统之前您是否要备份数据库？"));
    EXPECT_EQ(answers.Shown().at(0).defaultAnswer, MsgResult::Cancel);  // Esc then Enter stays
    // Yes where the backup folder cannot be made: the message, and the window stays.
    QFile blocker(dir_.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dealer::MutableParams().cs_bf_path = dir_.filePath("blocker/BackUp");
    answers.Clear();
    answers.Push(MsgResult::Yes);
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(answers.Texts().value(1), "备份失败，请检查硬盘空间是否足够或BackUp文件夹是否存在？\r\r失败原因：备份文件夹不存在：" +
                                            dir_.filePath("blocker/BackUp"));
    // Yes on a fresh installation: the missing folder is made, the backup written, and the
    // program leaves.
    dealer::MutableParams().cs_bf_path = dir_.filePath("BackUp");
    answers.Clear();
    answers.Push(MsgResult::Yes);
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(answers.Texts().size(), 1);
    EXPECT_EQ(QDir(dir_.filePath("BackUp")).entryList(QDir::Files).size(), 1);
  }));
  EXPECT_TRUE(inspected);
}

TEST_P(DeskTest, BacksTheDatabaseUpToATimeNamedFile) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    dealer::MutableParams().cs_bf_path = dir_.filePath("BackUp");
    const QString ext = GetParam() == vcl::Engine::SQLite ? ".db" : ".dump";
    EXPECT_EQ(w.BackupFileName(QDateTime(QDate(2015, 11, 1), QTime(14, 5, 9))),
              dir_.filePath("BackUp/dezez4i_2015-11-01 14.05.09" + ext));
    const QString file = w.BackupFileName(QDateTime::currentDateTime());
    QString error;
    EXPECT_TRUE(w.BackupDatabase(file, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
  }));
}

TEST_P(DeskTest, UsersFormKeepsUsersAndRights) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "bob", "pw1", [&](TForm_windows& w) {
    dealer::TForm_sjwh_xtyh users(&w);
    // Not the super user: the list leaves the super user out.
    for (const auto& r : users.Rows()) EXPECT_NE(r.CJGLY_BS, "*Y*");
    EXPECT_TRUE(users.Btn_add->isEnabled());   // qx20
    EXPECT_FALSE(users.Btn_edit->isEnabled()); // no qx21
    EXPECT_FALSE(users.Btn_save->isEnabled()); // no qx23

    // Add a user whose name holds a quote; a name of an enabled user is refused.
    {
      dealer::TForm_sjwh_xtyh_addedit add(&users, QString());
      EXPECT_EQ(add.dm->text(), "5");
      add.mc->setText("bob");
      add.mm->setText("pw");
      EXPECT_FALSE(add.Save());
      EXPECT_EQ(answers.Texts().last(), "此姓名的用户己存在，请重新输入！");
      add.mc->setText("O'Neil 王");
      answers.Push(MsgResult::No);
      EXPECT_TRUE(add.Save());
    }
    vcl::Connection& c = dealer::Data().Conn;
    EXPECT_EQ(c.Scalar("select MC_JM from TableUsers where DM = '5'").toString(), "O'Neil W");
    EXPECT_TRUE(dealer::CheckUserPassword(c, "O'Neil 王", "pw", true).has_value());
    EXPECT_EQ(users.Rows().back().MC, "O'Neil 王");
    // Editing a user whose password is still stored in clear, leaving it as it is, stores
    // it hashed; an unchanged hash stays as it was.
    c.Exec("update TableUsers set MM = 'plain' where DM = '5'");
    for (int pass = 0; pass < 2; ++pass) {
      users.car_fresh();
      users.SetCurrentRow(static_cast<int>(users.Rows().size()) - 1);
      const QString before = c.Scalar("select MM from TableUsers where DM = '5'").toString();
      dealer::TForm_sjwh_xtyh_addedit edit(&users, QString::number(users.Rows().back().id));
      EXPECT_TRUE(edit.Save());
      const QString after = c.Scalar("select MM from TableUsers where DM = '5'").toString();
      EXPECT_TRUE(dealer::IsPasswordHash(after));
      if (pass == 1) { EXPECT_EQ(after, before); }
      EXPECT_TRUE(dealer::CheckUserPassword(c, "O'Neil 王", "plain", true).has_value());
    }
    c.Exec("update TableUsers set MM = :mm where DM = '5'", {{"mm", dealer::HashPassword("pw")}});

    // Rights: load, tick all (hidden boxes too), save; the main window re-reads its own.
    users.ShowRightsPage();
    users.xm->setEditText("O'Neil 王");
    users.ToggleAll();
    EXPECT_EQ(users.Btn_all->text(), "全清");
    users.resize(1000, 640);
    Snapshot(users, "users_rights");
    users.SaveRights();
    EXPECT_EQ(answers.Texts().last(), "用户名[O'Neil 王]权限设定成功！");
    const QString saved = c.Scalar("select QX from TableUsers where DM = '5'").toString();
    EXPECT_EQ(saved, dealer::AllRightsText());
    users.ToggleAll();
    users.SaveRights();
    EXPECT_EQ(c.Scalar("select QX from TableUsers where DM = '5'").toString(), "");

    // Copy rights from 张三 onto the new user.
    users.SetCurrentRow(static_cast<int>(users.Rows().size()) - 1);
    {
      dealer::TForm_sjwh_xtyh_fzqx copy(&users, QString::number(users.Rows().back().id));
      copy.oper_name->setEditText("张三");
      EXPECT_TRUE(copy.Save());
      EXPECT_EQ(answers.Shown().back().caption, "提示");
    }
    EXPECT_EQ(c.Scalar("select QX from TableUsers where DM = '5'").toString(), "*qx4004@,*qx103@,*QX115@,*qx271@");

    // Deleting asks first.
    answers.Push(MsgResult::Yes);
    users.DeleteUser();
    EXPECT_EQ(c.Scalar("select count(*) from TableUsers where DM = '5'").toInt(), 0);
  }));
}

// Runs `act` on the next modal window of type F once it is up and closes it when `act` left
// it open; the flag tells whether it ran.
template <class F>
std::shared_ptr<bool> OnNextModal(std::function<void(F&)> act) {
  auto ran = std::make_shared<bool>(false);
  QTimer::singleShot(0, [act, ran] {
    auto* f = qobject_cast<F*>(QApplication::activeModalWidget());
    if (!f) return;
    *ran = true;
    act(*f);
    if (f->isVisible()) f->reject();
  });
  return ran;
}

// The windows a key press or a click opened modally over the users form, each closed at once.
QStringList ModalsOpenedBy(const std::function<void()>& press) {
  auto opened = std::make_shared<QStringList>();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [opened] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      *opened << d->metaObject()->className();
      d->reject();
    }
  });
  timer.start(0);
  press();
  QApplication::processEvents();
  timer.stop();
  return *opened;
}

// bob may open the users form and add users (qx19, qx20), not edit them (qx21) nor set
// rights (qx23): neither the grid's double click nor 复制权限 reaches those.
TEST_P(DeskTest, UsersFormActionsNeedTheirRightsByEveryWay) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "bob", "pw1", [&](TForm_windows& w) {
    dealer::TForm_sjwh_xtyh users(&w);
    ASSERT_GE(users.Rows().size(), 2u);
    ASSERT_EQ(ShowAndClickUser(users, users.Rows()[1].MC), 1);
    QTableWidget* grid = users.GridEh_user;
    const QRect cell = grid->visualItemRect(grid->item(1, 1));
    EXPECT_EQ(ModalsOpenedBy([&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center()); }),
              QStringList());
    EXPECT_EQ(ModalsOpenedBy([&] {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::keyClick(grid, Qt::Key_F2);
    }), QStringList());
    EXPECT_FALSE(users.Btn_copy->isEnabled());
    EXPECT_EQ(ModalsOpenedBy([&] {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::keyClick(grid, Qt::Key_F8);
    }), QStringList());
    EXPECT_EQ(ModalsOpenedBy([&] { QTest::mouseClick(users.Btn_copy, Qt::LeftButton); }), QStringList());
    // The right that is held works by the key.
    EXPECT_EQ(ModalsOpenedBy([&] {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::keyClick(grid, Qt::Key_F1);
    }),
              QStringList{"dealer::TForm_sjwh_xtyh_addedit"});
  }));
}

// An edit from a users list read before another workstation barred the user and set a new
// password writes only what was changed in the dialog: the user stays barred and keeps
// the new password.
TEST_P(DeskTest, EditingFromAStaleUsersListKeepsWhatAnotherStationChanged) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    dealer::TForm_sjwh_xtyh users(&w);
    const int row = ShowAndClickUser(users, "张三");
    ASSERT_GE(row, 0);

    vcl::Connection other;
    other.Open(settings_.Params(Db0()));
    other.Exec("update TableUsers set SYXT_YESNO = 'NO', MM = :mm where MC = '张三'",
               {{"mm", dealer::HashPassword("new")}});

    QTableWidget* grid = users.GridEh_user;
    auto edited = OnNextModal<dealer::TForm_sjwh_xtyh_addedit>([](dealer::TForm_sjwh_xtyh_addedit& dlg) {
      QTest::mouseClick(dlg.bz, Qt::LeftButton);
      QTest::keyClicks(dlg.bz, "front");
      QTest::keyClick(dlg.bz, Qt::Key_F1);
    });
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 1)).center());
    ASSERT_TRUE(*edited);
    EXPECT_EQ(answers.Texts().last(), "用户修改成功，请记住新的密码！");
    vcl::Connection& c = dealer::Data().Conn;
    EXPECT_EQ(c.Scalar("select BZ from TableUsers where MC = '张三'").toString(), "front");
    EXPECT_EQ(c.Scalar("select SYXT_YESNO from TableUsers where MC = '张三'").toString(), "NO");
    EXPECT_FALSE(dealer::CheckUserPassword(c, "张三", "pw1", false).has_value());
    EXPECT_TRUE(dealer::CheckUserPassword(c, "张三", "new", false).has_value());

    // A user deleted meanwhile is not reported as saved.
    other.Exec("delete from TableUsers where MC = '张三'");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 1)).center());
    edited = OnNextModal<dealer::TForm_sjwh_xtyh_addedit>([](dealer::TForm_sjwh_xtyh_addedit& dlg) {
      QTest::mouseClick(dlg.bz, Qt::LeftButton);
      QTest::keyClick(dlg.bz, Qt::Key_F1);
    });
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(*edited);
    EXPECT_EQ(answers.Texts().last(), "此用户已被删除，不能修改！");
    EXPECT_EQ(c.Scalar("select count(*) from TableUsers where MC = '张三'").toInt(), 0);
  }));
}

// Rights set from a page loaded before another workstation changed the same user's rights:
// the boxes changed here are written, the right granted there stays.
TEST_P(DeskTest, RightsSavedFromAPageLoadedEarlierKeepWhatAnotherStationGranted) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    dealer::TForm_sjwh_xtyh users(&w);
    users.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&users));
    TypeRightsUser(users, "bob");
    ASSERT_TRUE(users.boxes.at(20)->isChecked());
    ASSERT_FALSE(users.boxes.at(21)->isChecked());

    vcl::Connection other;
    other.Open(settings_.Params(Db0()));
    other.Exec("update TableUsers set QX = '*qx4001@,*qx19@,*qx20@,*qx21@' where MC = 'bob'");

    for (int right : {22, 20}) {  // on the box's square
      QCheckBox* box = users.boxes.at(right);
      vcl::testing::Click(box);
    }
    ASSERT_TRUE(users.boxes.at(22)->isChecked());
    QTest::keyClick(users.focusWidget(), Qt::Key_F6);
    ASSERT_FALSE(answers.Texts().isEmpty());
    EXPECT_EQ(answers.Texts().last(), "用户名[bob]权限设定成功！");
    EXPECT_EQ(dealer::Data().Conn.Scalar("select QX from TableUsers where MC = 'bob'").toString(),
              "*qx4001@,*qx19@,*qx21@,*qx22@");
    EXPECT_TRUE(users.boxes.at(21)->isChecked());  // the page shows what is stored now
  }));
}

// The rights page and the copy dialog take the rights of the enabled user of a name, not
// those of a barred user bearing it too.
TEST_P(DeskTest, RightsOfANameAreTheEnabledUsers) {
  vcl::ScopedMessageAnswers answers;
  BarBobAndAddAnotherBob("*qx4001@,*qx19@,*qx20@");
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    dealer::TForm_sjwh_xtyh users(&w);
    ASSERT_GE(ShowAndClickUser(users, "张三"), 0);
    QTableWidget* grid = users.GridEh_user;
    auto copied = OnNextModal<dealer::TForm_sjwh_xtyh_fzqx>([](dealer::TForm_sjwh_xtyh_fzqx& dlg) {
      QLineEdit* name = dlg.oper_name->lineEdit();
      QTest::mouseClick(name, Qt::LeftButton);
      QTest::keyClicks(name, "bob");
      QTest::keyClick(name, Qt::Key_F1);
    });
    QTest::keyClick(grid, Qt::Key_F8);
    ASSERT_TRUE(*copied);
    EXPECT_EQ(dealer::Data().Conn.Scalar("select QX from TableUsers where MC = '张三'").toString(),
              "*qx4001@,*qx19@,*qx20@");

    TypeRightsUser(users, "bob");
    EXPECT_TRUE(users.boxes.at(20)->isChecked());
    EXPECT_FALSE(users.boxes.at(1)->isChecked());

    // A save writes the enabled user's row; the barred one keeps what it had.
    QCheckBox* box = users.boxes.at(21);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QTest::keyClick(users.focusWidget(), Qt::Key_F6);
    EXPECT_EQ(answers.Texts().last(), "用户名[bob]权限设定成功！");
    EXPECT_EQ(dealer::Data().Conn.Scalar("select QX from TableUsers where MC = 'bob' and SYXT_YESNO = 'YES'").toString(),
              "*qx4001@,*qx19@,*qx20@,*qx21@");
    EXPECT_EQ(dealer::Data().Conn.Scalar("select QX from TableUsers where MC = 'bob' and SYXT_YESNO = 'NO'").toString(),
              dealer::AllRightsText());
  }));
}

// A name in the rights page's box or the copy dialog that is no user (or is the super user,
// for an ordinary user allowed to set rights) is refused, not reported as set or copied.
TEST_P(DeskTest, RightsAreNeitherSetNorCopiedForANameOutOfReach) {
  vcl::ScopedMessageAnswers answers;
  {
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    c.Exec("update TableUsers set QX = '*qx4001@,*qx19@,*qx23@' where MC = 'bob'");
  }
  const QString adminRights = [&] {
    vcl::Connection c;
    c.Open(settings_.Params(Db0()));
    return c.Scalar("select QX from TableUsers where MC = 'admin'").toString();
  }();
  struct Case {
    QString user, pwd, typed;
  };
  for (const Case& k : {Case{"admin", "secret", "nobody"}, Case{"bob", "pw1", "admin"}}) {
    SCOPED_TRACE((k.user + " types " + k.typed).toStdString());
    answers.Clear();
    TForm_win_user login(settings_);
    EXPECT_TRUE(LogIn(login, k.user, k.pwd, [&](TForm_windows& w) {
      dealer::TForm_sjwh_xtyh users(&w);
      ASSERT_GE(ShowAndClickUser(users, "张三"), 0);
      QTableWidget* grid = users.GridEh_user;
      vcl::Connection& c = dealer::Data().Conn;
      const QString zhangRights = c.Scalar("select QX from TableUsers where MC = '张三'").toString();

      auto copied = OnNextModal<dealer::TForm_sjwh_xtyh_fzqx>([&](dealer::TForm_sjwh_xtyh_fzqx& dlg) {
        QLineEdit* name = dlg.oper_name->lineEdit();
        vcl::testing::Click(name);
        QTest::keyClicks(name, k.typed);
        QTest::keyClick(name, Qt::Key_F1);
        EXPECT_EQ(answers.Texts().last(), "用户名[" + k.typed + "]不存在，权限未复制！");
        EXPECT_TRUE(dlg.isVisible());  // the name can be put right
      });
      QTest::keyClick(grid, Qt::Key_F8);
      ASSERT_TRUE(*copied);
      EXPECT_EQ(c.Scalar("select QX from TableUsers where MC = '张三'").toString(), zhangRights);

      TypeRightsUser(users, k.typed);
      QCheckBox* box = users.boxes.at(21);
      vcl::testing::Click(box);
      QTest::keyClick(users.focusWidget(), Qt::Key_F6);
      ASSERT_FALSE(answers.Texts().isEmpty());
      EXPECT_EQ(answers.Texts().last(), "用户名[" + k.typed + "]不存在，权限未保存！");
      EXPECT_EQ(c.Scalar("select QX from TableUsers where MC = 'admin'").toString(), adminRights);
      EXPECT_EQ(c.Scalar("select count(*) from TableUsers where MC = 'nobody'").toInt(), 0);
    }));
  }
}

TEST_P(DeskTest, WinDeleteAsksTheExitQuestionOverAnyFormOnceLoggedIn) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  login.show();
  QTest::keyClick(&login, Qt::Key_Delete, Qt::MetaModifier);  // nobody logged in: nothing
  QCoreApplication::processEvents();
  EXPECT_TRUE(answers.Texts().isEmpty());

  bool inspected = false;
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    inspected = true;
    ASSERT_NE(w.ExitHotKey(), nullptr);
    // In the main window: the exit question; Cancel keeps it.
    answers.Clear();
    answers.Push(MsgResult::Cancel);
    QTest::keyClick(&w, Qt::Key_Delete, Qt::MetaModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("退出系统之前您是否要备份数据库？"));
    EXPECT_TRUE(w.isVisible());

    // In a form over it: No ends the form and the main window with it.
    answers.Clear();
    answers.Push(MsgResult::No);
    QString over;
    QTimer::singleShot(0, [&] {
      QWidget* form = QApplication::activeModalWidget();
      ASSERT_TRUE(form != nullptr && form != &w);
      over = form->metaObject()->className();
      QTest::keyClick(form, Qt::Key_Delete, Qt::MetaModifier);
    });
    w.RunEntry("N8_1");  // the about box, shown modally: returns once it ended
    EXPECT_EQ(over, "dealer::TForm_help_gywm");
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("退出系统之前您是否要备份数据库？"));
    EXPECT_FALSE(w.isVisible());
  }));
  EXPECT_TRUE(inspected);
}

INSTANTIATE_TEST_SUITE_P(Engines, DeskTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST(Settings, ReadsTheConnectionFile) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("KVZDBConnect.ini");
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[WYDATA]\r\nServerName=db.example:6543\r\nUserName=sa\r\nPassword=\r\nEngine=PostgreSQL\r\nDataBase=x\r\n");
  }
  auto s = dealer::ConnectionSettings::Read(ini, dir.path());
  EXPECT_EQ(s.engine(), vcl::Engine::PostgreSQL);
  EXPECT_EQ(s.ConnectionString("dezez4i"),
            "Provider=SQLOLEDB.1;Password=;Persist Security Info=False;User ID=sa;Initial Catalog=dezez4i;Data "
            "Source=db.example:6543");
  auto p = s.Params("dezez4i");
  EXPECT_EQ(p.host, "db.example");
  EXPECT_EQ(p.port, 6543);
  EXPECT_EQ(p.database, "dezez4i");
  for (const char* bad : {"../etc/passwd", "a b", "x;drop", ""}) EXPECT_THROW(s.Params(bad), vcl::DbError) << bad;

  // A missing file gives empty values and the embedded engine.
  auto none = dealer::ConnectionSettings::Read(dir.filePath("missing.ini"), dir.path());
  EXPECT_EQ(none.engine(), vcl::Engine::SQLite);
  EXPECT_TRUE(none.ServerName.isEmpty());
  EXPECT_THROW(none.Params("dezez4i"), vcl::DbError);  // no database file yet
  EXPECT_EQ(none.Params("dezez4i", false).database, dir.filePath("dezez4i.db"));
}

TEST(Demo, PreparedOnceInTheDataFolder) {
  QTemporaryDir home;
  qputenv("SUITE_DATA_HOME", home.path().toUtf8());
  const auto s = dealer::PrepareDemo();
  EXPECT_TRUE(QFile::exists(dealer::DemoFolder() + "/dezez4i.db"));
  EXPECT_TRUE(QFile::exists(dealer::DemoFolder() + "/dezez4i1.db"));
  EXPECT_TRUE(dealer::DemoFolder().startsWith(home.path()));
  vcl::Connection c;
  c.Open(s.Params("dezez4i"));
  EXPECT_EQ(c.Scalar("select count(*) from SystemAccountSet").toInt(), 2);
  EXPECT_TRUE(dealer::CheckUserPassword(c, "admin", "admin", true).has_value());
  c.Exec("insert into DataDictionary (lb, mc) values ('x', 'kept')");
  dealer::PrepareDemo();  // a second start keeps the data
  EXPECT_EQ(c.Scalar("select count(*) from DataDictionary where mc = 'kept'").toInt(), 1);
  qunsetenv("SUITE_DATA_HOME");
}

// A first start with "KVZDBConnect.ini" naming an empty PostgreSQL server makes the demo
// account sets there; the messages of a server that cannot be used say why in words.
TEST(Demo, FirstStartOnAnEmptyServerMakesItsDatabasesAndExplainsRefusals) {
  QTemporaryDir home;
  qputenv("SUITE_DATA_HOME", home.path().toUtf8());
  auto& cluster = vcl::testing::PgCluster::Shared();
  const vcl::ConnectionParams pg = cluster.Params("postgres");
  const QString ini = home.filePath("KVZDBConnect.ini");
  auto writeIni = [&](const QString& server, const QString& user) {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[WYDATA]\r\nEngine=PostgreSQL\r\nServerName=" + server + "\r\nUserName=" + user +
             "\r\nPassword=\r\n").toUtf8());
  };
  const QString server = pg.host + ":" + QString::number(pg.port);
  writeIni(server, pg.user);
  const dealer::ConnectionSettings s = dealer::ConnectionSettings::Read(ini, home.path());

  // Before the first start the login form names the missing database and the way to make it.
  {
    vcl::ScopedMessageAnswers answers;
    TForm_win_user login(s);
    login.show();
    EXPECT_TRUE(login.OpenStepFailed());
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].startsWith("数据库服务器【" + server + "】上没有数据库【dezez4i】"))
        << answers.Texts()[0].toStdString();
    EXPECT_TRUE(answers.Texts()[0].contains("dealerdesk --demo"));
  }
  dealer::DestroyData();

  const dealer::ConnectionSettings made = dealer::PrepareDemo(ini);
  EXPECT_EQ(made.engine(), vcl::Engine::PostgreSQL);
  EXPECT_FALSE(QFile::exists(dealer::DemoFolder() + "/dezez4i.db"));  // nothing local
  {
    vcl::Connection c;
    dealer::OpenDatabase(c, made, "dezez4i");
    EXPECT_EQ(c.Scalar("select count(*) from SystemAccountSet").toInt(), 2);
    EXPECT_TRUE(dealer::CheckUserPassword(c, "admin", "admin", true).has_value());
    c.Exec("insert into DataDictionary (lb, mc) values ('x', 'kept')");
    dealer::PrepareDemo(ini);  // a second start keeps the data
    EXPECT_EQ(c.Scalar("select count(*) from DataDictionary where mc = 'kept'").toInt(), 1);
  }
  EXPECT_TRUE(dealer::DatabaseExists(made, "dezez4i1"));

  struct Case {
    QString server, user;
    const char* start;
  };
  const Case refused[] = {
      {"127.0.0.1:1", pg.user, "无法连接数据库服务器【127.0.0.1:1】"},
      {server, "nobody_here", "数据库服务器【" },
  };
  for (const Case& c : refused) {
    writeIni(c.server, c.user);
    try {
      dealer::PrepareDemo(ini);
      ADD_FAILURE() << c.start;
    } catch (const vcl::DbError& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.start))) << e.Message().toStdString();
      if (c.user == "nobody_here") {
        EXPECT_TRUE(e.Message().contains("拒绝了用户【nobody_here】")) << e.Message().toStdString();
      }
    }
  }
  cluster.DropDatabase("dezez4i");
  cluster.DropDatabase("dezez4i1");
  qunsetenv("SUITE_DATA_HOME");
}

// The data module's connection ends with the application, also on a way out that never
// calls DestroyData(): nothing of it is left to close once the application is gone.
TEST(DataModule, EndsWithTheApplicationOnEveryWayOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir dir;
  EXPECT_EXIT(
      {
        vcl::ConnectionParams p;
        p.engine = vcl::Engine::SQLite;
        p.database = dir.filePath("set.db");
        dealer::Data().Conn.Open(p);
        dealer::Data().Conn.Exec("create table t (id integer)");
        delete qApp;  // as main() ends, early or not
        std::exit(dealer::DataExists() ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // A way out with the application still standing (std::exit from a handler): the
  // connections are left to the system, as QtSql may be gone before the data module. The
  // child runs the test again from its start: it finds the parent's folder in the
  // environment.
  if (!qEnvironmentVariableIsSet("DEALER_EXIT_TEST_DB")) qputenv("DEALER_EXIT_TEST_DB", dir.filePath("open.db").toUtf8());
  const QString openDb = qEnvironmentVariable("DEALER_EXIT_TEST_DB");
  EXPECT_EXIT(
      {
        vcl::ConnectionParams p;
        p.engine = vcl::Engine::SQLite;
        p.database = openDb;
        dealer::Data().Conn.Open(p);
        dealer::Data().Conn.Exec("create table t (id integer)");
        dealer::Data().Conn.BeginTrans();
        dealer::Data().Conn.Exec("insert into t values (1)");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // What the way out left open was rolled back, and the database opens as it was.
  vcl::Connection again;
  again.Open({vcl::Engine::SQLite, openDb});
  EXPECT_EQ(again.Scalar("select count(*) from t").toInt(), 0);
  again.Close();
  qunsetenv("DEALER_EXIT_TEST_DB");
}

// The program itself starts headless on its demo and keeps running at the login form.
TEST(Program, StartsHeadlessOnTheDemo) {
  QTemporaryDir home;
  // Test programs live in <build>/tests, programs in <build>/bin.
  const QString program = QCoreApplication::applicationDirPath() + "/../bin/dealerdesk";
  if (!QFile::exists(program)) GTEST_SKIP() << "dealerdesk is not built";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SUITE_DATA_HOME", home.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(program, {"--demo"});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString db = home.path() + "/dealerdesk/demo/dezez4i.db";
  // The program says when the demo stands; a loaded machine may take long to get there.
  QByteArray said;
  while (!said.contains("demo account sets are ready") && p.state() == QProcess::Running && p.waitForReadyRead(300000))
    said += p.readAllStandardOutput();
  EXPECT_TRUE(said.contains("demo account sets are ready")) << said.toStdString();
  EXPECT_TRUE(QFile::exists(db));
  EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace

namespace {

// A password the SMS programs store at machine scope opens for another user of the machine;
// a clear one from older data comes back as it stands, and says so.
TEST(Settings, MachineProtectedPasswordOpensForAnotherUser) {
  QTemporaryDir dir;
  qputenv("SUITE_CONFIG_HOME", dir.filePath("user1").toUtf8());
  qputenv("SUITE_MACHINE_CONFIG_DIR", dir.filePath("machine").toUtf8());
  const QString stored = dealer::ProtectForMachine("gw pass");
  EXPECT_TRUE(stored.startsWith("DPAPI:"));
  EXPECT_FALSE(stored.contains("gw pass"));
  qputenv("SUITE_CONFIG_HOME", dir.filePath("user2").toUtf8());
  bool wasProtected = false;
  EXPECT_EQ(dealer::UnprotectForMachine(stored, &wasProtected), "gw pass");
  EXPECT_TRUE(wasProtected);
  for (const QString& clear : {QString("old clear"), QString("DPAPI:AAAA"), QString()}) {
    EXPECT_EQ(dealer::UnprotectForMachine(clear, &wasProtected), clear);
    EXPECT_FALSE(wasProtected);
  }
  qunsetenv("SUITE_MACHINE_CONFIG_DIR");
}

TEST(Settings, ProtectedPasswordIsReadAndAClearOneStill) {
  QTemporaryDir dir;
  qputenv("SUITE_CONFIG_HOME", dir.filePath("config").toUtf8());
  const QString stored = dealer::ProtectPassword("pg p@ss;word");
  EXPECT_TRUE(stored.startsWith("DPAPI:"));
  EXPECT_FALSE(stored.contains("p@ss"));
  for (const auto& [value, want] : {std::pair<QString, QString>{stored, "pg p@ss;word"}, {"clear", "clear"}}) {
    const QString ini = dir.filePath("KVZDBConnect.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[WYDATA]\r\nPassword=" + value + "\r\n").toUtf8());
    f.close();
    EXPECT_EQ(dealer::ConnectionSettings::Read(ini, dir.path()).Password, want);
  }
  EXPECT_EQ(dealer::UnprotectPassword("DPAPI:AAAA"), "");  // damaged: no password

  // The program rewrites a clear password protected, once.
  const QString ini = dir.filePath("KVZDBConnect.ini");
  EXPECT_TRUE(dealer::ProtectSettingsPassword(ini));
  EXPECT_FALSE(dealer::ProtectSettingsPassword(ini));
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains("clear"));
  EXPECT_TRUE(text.contains("DPAPI:"));
  EXPECT_EQ(dealer::ConnectionSettings::Read(ini, dir.path()).Password, "clear");
  qunsetenv("SUITE_CONFIG_HOME");
}

}  // namespace

namespace {

class CommandsTest : public DeskTest {};

TEST_P(CommandsTest, KeysAndGuardsOfTheMenuCommands) {
  vcl::ScopedMessageAnswers answers;
  QStringList opened;
  for (const char* form : {"TForm_xs_xsd", "TForm_rk_rkd", "TForm_sjwh_sjzlcsh", "TForm_xs_xsd_pos_kd_sk"})
    dealer::RegisterForm(form, [&opened](const dealer::OpenRequest& r) {
      opened << r.formClass + ":" + r.caption + ":" + r.billPrefix + ":" + r.billCode.left(3);
    });
  QStringList typedAnswers;  // what the password prompt answers, in turn
  AnswerPasswords(typedAnswers);
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    auto key = [&](int k) {
      for (QAction* a : w.actions())
        if (a->shortcut() == QKeySequence(k)) a->trigger();
    };
    dealer::MutableParams().cs_qt_xskey = "0";
    key(Qt::Key_Space);  // a sales order, whose form is the sales bill
    key(Qt::Key_Return);
    key(Qt::Key_Home);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], "TForm_xs_xsd:销售订货单:YS:YS-");
    EXPECT_EQ(opened[1], "TForm_rk_rkd:入库单:RK:RK-");
    EXPECT_EQ(opened[2], "TForm_xs_xsd_pos_kd_sk:::");
    opened.clear();

    // The bill password: cancel, a wrong one, the right one.
    dealer::MutableParams().cs_xs_symm = "1";
    dealer::MutableParams().cs_xs_kdmm = "k1";
    w.RunEntry("N3_1");
    typedAnswers = {"k2"};
    w.RunEntry("N3_1");
    EXPECT_EQ(answers.Texts().last(), "开单密码不正确，请重新输入！");
    typedAnswers = {"k1"};
    w.RunEntry("N3_1");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith("TForm_xs_xsd:销售单:XS:XS-"));
    opened.clear();
    dealer::MutableParams().cs_xs_kdmm = dealer::HashPassword("k3");  // kept hashed
    typedAnswers = {dealer::MutableParams().cs_xs_kdmm};
    w.RunEntry("N3_1");
    EXPECT_EQ(answers.Texts().last(), "开单密码不正确，请重新输入！");
    typedAnswers = {"k3"};
    w.RunEntry("N3_1");
    ASSERT_EQ(opened.size(), 1);
    opened.clear();

    // The login-password guard takes only the logged-in user's password.
    typedAnswers = {"pw1"};  // bob's and 张三's password
    w.RunEntry("N1_6");
    EXPECT_EQ(answers.Texts().last(), "密码不正确，请重新输入！");
    typedAnswers = {"secret"};
    w.RunEntry("N1_6");
    EXPECT_EQ(opened, QStringList({"TForm_sjwh_sjzlcsh:::"}));

    // Other programs: the SMS program or the link set for it, and the cloud setup.
    // Our own programs start directly; one that is not there is reported.
    w.runProgram(QDir::current().filePath("no-such-program"));
    EXPECT_EQ(answers.Texts().last(), "无法启动程序：" + QDir::current().filePath("no-such-program"));
    EXPECT_EQ(w.smsProgram, QDir(dealer::ProgramFolder()).filePath("smsdesk"));
    EXPECT_EQ(w.setupProgram, QDir(dealer::ProgramFolder()).filePath("Cloudbay/Install"));
    QStringList started, run;
    w.startProgram = [&](const QString& p) { started << p; };
    w.runProgram = [&](const QString& p) { run << p; };
    // A program that is not installed is named, and nothing starts.
    const QDir programs(dir_.path());
    w.smsProgram = programs.filePath("smsdesk");
    w.setupProgram = programs.filePath("Cloudbay/Install");
    dealer::MutableParams().cs_info_type = "0";
    w.RunEntry("N11_1");
    EXPECT_EQ(answers.Texts().last(), "短信平台程序没有安装（找不到 " + w.smsProgram + "），无法启动！");
    w.RunEntry("N1_9");
    EXPECT_EQ(answers.Texts().last(), "云端备份程序没有安装（找不到 " + w.setupProgram + "），无法启动！");
    dealer::MutableParams().cs_info_type = "1";
    dealer::MutableParams().cs_info_link = "  ";
    w.RunEntry("N11_1");
    EXPECT_EQ(answers.Texts().last(), "没有设置短信平台的接入网址，请在系统参数的短信平台设置中填写！");
    EXPECT_TRUE(run.isEmpty());
    EXPECT_TRUE(started.isEmpty());
    // Installed (a plain file that cannot be run does not count).
    for (const QString& path : {w.smsProgram, w.setupProgram}) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
      f.close();
    }
    const int shown = answers.Texts().size();
    dealer::MutableParams().cs_info_type = "0";
    w.RunEntry("N11_1");
    EXPECT_EQ(answers.Texts().size(), shown + 1) << "not executable yet";
    for (const QString& path : {w.smsProgram, w.setupProgram})
      QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    w.RunEntry("N11_1");
    EXPECT_EQ(run, QStringList({w.smsProgram}));
    dealer::MutableParams().cs_info_type = "1";
    dealer::MutableParams().cs_info_link = "https://sms.example/";
    w.RunEntry("N11_1");
    w.RunEntry("N1_9");
    EXPECT_EQ(started, QStringList({"https://sms.example/", w.setupProgram}));
    EXPECT_EQ(answers.Texts().size(), shown + 1);
  }));
  dealer::SetPasswordPrompt({});
  for (const char* form : {"TForm_xs_xsd", "TForm_rk_rkd", "TForm_sjwh_sjzlcsh", "TForm_xs_xsd_pos_kd_sk"})
    dealer::UnregisterForm(form);
}

// In an open menu the number an entry's caption begins with opens that entry.
TEST_P(CommandsTest, TheNumberTypedInAnOpenMenuRunsTheEntryOfThatNumber) {
  const QStringList forms = {"TForm_khgl_khda", "TForm_sjwh_pjmc", "TForm_wx_clda", "TForm_ca_jbxx_SalesMan",
                             "TForm_yfk_old", "TForm_ysk_old"};
  QStringList opened;
  for (const QString& form : forms)
    dealer::RegisterForm(form, [&opened](const dealer::OpenRequest& r) { opened << r.formClass; });
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Alt+U opens 基础资料; then the keys typed into the menu that popped up.
    auto type = [&](const QList<Qt::Key>& keys) {
      QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
      for (Qt::Key k : keys) {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "no menu open for key " << k;
        QTest::keyClick(menu, k);
      }
      while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    };
    const struct {
      QList<Qt::Key> keys;
      QStringList want;
    } cases[] = {
        {{Qt::Key_5}, {"TForm_sjwh_pjmc"}},            // 5.配件名称, not the highlighted first entry
        {{Qt::Key_6}, {"TForm_wx_clda"}},              // 6.车辆档案
        {{Qt::Key_8, Qt::Key_5}, {"TForm_ca_jbxx_SalesMan"}},  // 8.美容信息 › 5.经手人
        // 1 begins 1., 10., 11. and 12.: from the first entry, highlighted when the menu
        // opens, each press moves on to the next of them; Enter runs the one reached.
        {{Qt::Key_1, Qt::Key_1, Qt::Key_Return}, {"TForm_ysk_old"}},
        // 12.期初维修应收款 has no form here and is grey: the highlight passes it by and
        // comes round to the first.
        {{Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_Return}, {"TForm_khgl_khda"}},
    };
    for (const auto& c : cases) {
      opened.clear();
      type(c.keys);
      EXPECT_EQ(opened.join(','), c.want.join(',')) << c.keys.size() << " keys, first " << c.keys.first();
    }
  }));
  for (const QString& form : forms) dealer::UnregisterForm(form);
}

TEST_P(CommandsTest, EachKindOfCommandHandsTheFormWhatItsRowSays) {
  vcl::ScopedMessageAnswers answers;
  QList<dealer::OpenRequest> opened;
  const QStringList forms = {"TForm_wx_wxd_lscx", "TForm_xs_xsd_pos_bill_lscx", "TForm_kc_kcpd", "TForm_rk_rkd_lscx",
                             "TForm_xs_xsd_lscx_log"};
  TForm_win_user login(settings_);
  EXPECT_TRUE(LogIn(login, "admin", "secret", [&](TForm_windows& w) {
    // Registered after the window opened: the next rights refresh enables the entries.
    EXPECT_FALSE(w.Entry("T14_4")->isEnabled());
    for (const QString& f : forms)
      dealer::RegisterForm(f, [&opened](const dealer::OpenRequest& r) { opened << r; });
    w.car_qx_fresh();
    dealer::MutableParams().HostId = "07";

    struct Case {
      const char* entry;
      const char* form;
      const char* caption;
      const char* prefix;  // BillPrefix as the form gets it
      const char* mode;
    };
    const Case cases[] = {
        {"T14_2_0", "TForm_wx_wxd_lscx", "维修查询", "WX", "all"},
        {"T14_2_1", "TForm_wx_wxd_lscx", "在厂未结算查询", "WX", "unsettled"},
        {"T14_4", "TForm_wx_wxd_lscx", "估价历史查询", "WGJ", "estimates"},
        {"T14_6", "TForm_wx_wxd_lscx", "投诉查询", "WX", "complaint_query"},
        {"T14_7", "TForm_xs_xsd_pos_bill_lscx", "美容单", "LS07", ""},
        {"N15_2", "TForm_xs_xsd_pos_bill_lscx", "会员开办项目", "LS07", ""},
        {"N4_6", "TForm_kc_kcpd", "", "", ""},  // number only: no caption, no bill type
        {"N2_4", "TForm_rk_rkd_lscx", "入库订货查询", "DH", ""},
        {"H2_3", "TForm_xs_xsd_lscx_log", "销售单据作废日志", "XS", ""},
    };
    for (const Case& c : cases) {
      opened.clear();
      w.RunEntry(c.entry);
      ASSERT_EQ(opened.size(), 1) << c.entry;
      const dealer::OpenRequest& r = opened[0];
      EXPECT_EQ(r.formClass, c.form) << c.entry;
      EXPECT_EQ(r.caption, QString::fromUtf8(c.caption)) << c.entry;
      EXPECT_EQ(r.billPrefix, c.prefix) << c.entry;
      EXPECT_EQ(r.mode, c.mode) << c.entry;
    }
    EXPECT_EQ(opened[0].extra.value("TabSheet1"), "单号");  // the last case
    opened.clear();
    w.RunEntry("N4_6");
    EXPECT_TRUE(opened.value(0).billCode.startsWith("PD-")) << opened.value(0).billCode.toStdString();

    // Page buttons with their own right test: the member consumption query, on the car beauty
    // page, then the repair page's query.
    opened.clear();
    vcl::testing::Click(w.findChild<QToolButton*>("RzBmpButton8"));  // 汽车美容
    vcl::testing::Click(w.PageButton("MRCX_3"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].callerTag, "WXD_LSCX");
    EXPECT_EQ(opened[0].tab1, "单号");
    EXPECT_EQ(opened[0].tab2, "明细");
    vcl::testing::Click(w.findChild<QToolButton*>("RzBmpButton7"));  // 维修管理
    vcl::testing::Click(w.PageButton("WXCX3"));
    EXPECT_EQ(opened.value(1).caption, "已结算查询");
    EXPECT_EQ(opened.value(1).mode, "left_owing");

    // "设计": the template editor on the file in "Print"; a missing one starts empty.
    QStringList edited;
    {
      report::ScopedDialogHook hook([&](QDialog& d) {
        auto* des = dynamic_cast<report::DesignerDialog*>(&d);
        ASSERT_NE(des, nullptr);
        edited << d.windowTitle();
        EXPECT_EQ(des->Text(), report::DesignerDialog::EmptyTemplate());
        d.show();
        Snapshot(d, "template_editor");
      });
      w.RunEntry("N12_2_3");
      EXPECT_EQ(hook.Count(), 1);
    }
    ASSERT_EQ(edited.size(), 1);
    EXPECT_TRUE(edited[0].endsWith("/Print/xsd_gd1.fr3")) << edited[0].toStdString();
    // The about box; Esc closes it.
    {
      report::ScopedDialogHook about([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "关于系统");
        EXPECT_NE(d.findChild<QPushButton*>("Btn_ok"), nullptr);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
      });
      w.RunEntry("N8_1");
      EXPECT_EQ(about.Count(), 1);
    }
    // The pick window: hidden, Esc and closing hide it without freeing it.
    {
      dealer::TForm_infomation pick(dealer::Data().Conn, &w);
      EXPECT_FALSE(pick.isVisible());
      pick.show();
      QTest::keyClick(&pick, Qt::Key_Escape);
      EXPECT_FALSE(pick.isVisible());
      pick.show();
      pick.close();
      EXPECT_FALSE(pick.isVisible());
      EXPECT_EQ(pick.GridEh_info->Column(0).title, "客户名称");
    }
    // The SMS entry appears once, under its own menu.
    EXPECT_EQ(w.Entry("N11_1")->parent(), w.TopMenu("T11"));
  }));
  for (const QString& f : forms) dealer::UnregisterForm(f);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandsTest, ::testing::Values(vcl::Engine::SQLite), vcl::testing::EngineParamName);

}  // namespace
