// Logging in to an account set of an earlier build upgrades it in place, after a backup;
// a set of a newer program is refused with its reason and the login stays where it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dealer/testing/app_fixture.h"
#include "before_versions.h"
#include "dealer/function_unit.h"
#include "dealer/login_form.h"
#include "dealer/main_window.h"
#include "dealer/reminders.h"
#include "dealer/schema_version.h"
#include "vcl/dialect.h"

namespace {

using dealer::TForm_win_user;
using dealer::TForm_windows;

class UpgradeLoginTest : public dealer::testing::DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    // The branch's set is one an earlier build made, with its rows.
    const vcl::ConnectionParams p = settings_.Params(Db1());
    if (GetParam() == vcl::Engine::SQLite) {
      ASSERT_TRUE(QFile::remove(p.database));
    } else {
      vcl::testing::PgCluster::Shared().DropDatabase(Db1());
      vcl::Connection server;
      server.Open(settings_.Params("postgres", false));
      server.Exec("create database " + vcl::Dialect::QuoteIdent(Db1()));
    }
    vcl::Connection c;
    c.Open(p);
    dealer::schema::testing::LoadSetBeforeVersions(c);
    c.Exec("update ParameterPrice set bf_path = :f", {{"f", dir_.filePath("BackUp")}});
  }
  int Version() {
    vcl::Connection c;
    c.Open(settings_.Params(Db1()));
    return dealer::schema::StoredSchemaVersion(c);
  }
  // Picks the branch's set with the mouse, types the administrator's login and clicks 登录.
  void LogInToTheBranch(TForm_win_user& login) {
    login.show();
    QTest::mouseClick(login.Btn_zt, Qt::LeftButton);
    ASSERT_TRUE(login.P_zt->isVisible());
    QTableWidget* grid = login.GridEh_skjzt;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    login.soft_user->setEditText("admin");
    login.soft_pwd->setFocus();
    QTest::keyClicks(login.soft_pwd, "secret");
    QTest::mouseClick(login.Btn_dl, Qt::LeftButton);
  }
};

TEST_P(UpgradeLoginTest, TheSetOfAnEarlierBuildIsBackedUpUpgradedAndWorkedOn) {
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool worked = false;
  login.runMainWindow = [&](TForm_windows& w) {
    w.show();  // the open step reads the parameters and rights of the upgraded set
    worked = true;
    EXPECT_EQ(dealer::Login().CurAccountSet, "分店");
    vcl::Connection& conn = dealer::Data().Conn;
    // The earlier build's unpaid order is reminded of; the stopped one is not.
    dealer::ParamValues p;
    p.PrefixWX = "WX";
    EXPECT_EQ(dealer::CountReminders(conn, dealer::ReminderPage::RepairDebt, QDate(2024, 3, 15), p), 1);
    EXPECT_EQ(dealer::CountReminders(conn, dealer::ReminderPage::RepairFollowUp, QDate(2024, 3, 15), p), 1);
    // A new repair order is numbered after the old ones and reminded like them.
    const QString code = dealer::NewBillCode(conn, "Repair", "WX");
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(conn.Scalar("select sfyy || hfyy from Repair where car_code = :c", {{"c", code}}).toString(), "00");
    EXPECT_EQ(conn.Scalar("select count(*) from Repair").toInt(), 4);
    w.hide();
  };
  LogInToTheBranch(login);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_TRUE(worked);
  EXPECT_EQ(Version(), dealer::schema::ProgramSchemaVersion());
  const QStringList backups = QDir(dir_.filePath("BackUp")).entryList(QDir::Files);
  ASSERT_EQ(backups.size(), 1);
  EXPECT_TRUE(backups[0].startsWith(Db1() + "_")) << backups[0].toStdString();
}

// Of two parameter rows the newest names the backup folder, as it does for every setting.
TEST_P(UpgradeLoginTest, TheBackupBeforeTheUpgradeGoesToTheFolderOfTheNewestParameters) {
  vcl::ScopedMessageAnswers answers;
  {
    vcl::Connection c;
    c.Open(settings_.Params(Db1()));
    c.Exec("insert into ParameterPrice (bf_path) values (:f)", {{"f", dir_.filePath("Newest")}});
  }
  TForm_win_user login(settings_);
  bool worked = false;
  login.runMainWindow = [&](TForm_windows&) { worked = true; };
  LogInToTheBranch(login);
  EXPECT_TRUE(worked) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(QDir(dir_.filePath("Newest")).entryList(QDir::Files).size(), 1);
  EXPECT_FALSE(QDir(dir_.filePath("BackUp")).exists());
}

TEST_P(UpgradeLoginTest, ASetOfANewerProgramIsRefusedAndTheLoginStaysWhereItWas) {
  {
    vcl::Connection c;
    c.Open(settings_.Params(Db1()));
    dealer::schema::WriteSchemaVersion(c, dealer::schema::ProgramSchemaVersion() + 1);
  }
  vcl::ScopedMessageAnswers answers;
  TForm_win_user login(settings_);
  bool opened = false;
  login.runMainWindow = [&](TForm_windows&) { opened = true; };
  LogInToTheBranch(login);
  EXPECT_FALSE(opened);
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts()[0].contains("新版程序")) << answers.Texts()[0].toStdString();
  EXPECT_EQ(dealer::Login().CurDbName, Db0());
  EXPECT_TRUE(login.P_zt->isVisible());
  EXPECT_EQ(Version(), dealer::schema::ProgramSchemaVersion() + 1);
  EXPECT_FALSE(QDir(dir_.filePath("BackUp")).exists());
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeLoginTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
