#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "dbbackup/restore.h"
#include "dbbackup/restore_form.h"
#include "dealer/backup.h"
#include "dealer/schema.h"
#include "dealer/system_params.h"
#include "vcl/dialect.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/wait.h"

namespace {

using dbbackup::RestoreError;

// A dealerdesk account set with a row of its own, backed up by dealerdesk's backup code,
// and the settings of the tool pointing at a data folder (SQLite) or the test cluster.
class RestoreTest : public vcl::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dealer::schema::CreateAccountSet(*conn_, {}, "*qx1@");
    conn_->Exec("insert into CompanyInfo (gsmc) values ('备份行')");
    backup_ = dir_.filePath("dezez4i_2026-03-01 09.08.07");
    QString error;
    ASSERT_TRUE(dealer::BackupDatabaseTo(*conn_, backup_, &error)) << error.toStdString();
    static std::atomic<int> serial{0};
    target_ = QStringLiteral("dezez4i_t%1_%2").arg(getpid()).arg(serial++);
    QDir().mkpath(dir_.filePath("data"));
    settings_.dataFolder = dir_.filePath("data");
    if (GetParam() == vcl::Engine::PostgreSQL) {
      auto& cluster = vcl::testing::PgCluster::Shared();
      settings_.Engine = "PostgreSQL";
      settings_.ServerName = cluster.Folder() + ":" + QString::number(cluster.Port());
      settings_.UserName = cluster.Params("postgres").user;
    }
  }
  void TearDown() override {
    target_conn_.reset();
    if (GetParam() == vcl::Engine::PostgreSQL) {
      vcl::Connection server;
      server.Open(settings_.Params("postgres"));
      server.Exec("drop database if exists " + vcl::Dialect::QuoteIdent(target_) + " with (force)");
    }
    EngineTest::TearDown();
  }
  // Makes the target database with one table the backup does not have.
  void MakeOldTarget() {
    if (GetParam() == vcl::Engine::PostgreSQL) {
      vcl::Connection server;
      server.Open(settings_.Params("postgres"));
      server.Exec("create database " + vcl::Dialect::QuoteIdent(target_));
    }
    vcl::Connection old;
    old.Open(settings_.Params(target_, false));
    old.ExecScript("create table old_marker (x integer); insert into old_marker values (7);");
  }
  vcl::Connection& Target() {
    target_conn_ = std::make_unique<vcl::Connection>();
    target_conn_->Open(settings_.Params(target_));
    return *target_conn_;
  }
  void CloseTarget() { target_conn_.reset(); }
  // What the target holds: "old" for the old table, the backup's row, or "missing".
  QString TargetState() {
    const QVariant hasOld = Target().Scalar(
        GetParam() == vcl::Engine::SQLite ? "select count(*) from sqlite_master where name = 'old_marker'"
                                          : "select count(*) from information_schema.tables where table_name = 'old_marker'");
    const QString state = hasOld.toInt() > 0 ? QStringLiteral("old")
                                              : Target().Scalar("select gsmc from CompanyInfo order by id desc limit 1").toString();
    CloseTarget();
    return state;
  }
  // Leftovers of a restore: temporary files in the data folder, staged databases.
  QStringList Leftovers() {
    if (GetParam() == vcl::Engine::SQLite) {
      QStringList files = QDir(settings_.dataFolder).entryList(QDir::Files | QDir::Hidden);
      files.removeAll(target_ + ".db");
      return files;
    }
    vcl::Connection server;
    server.Open(settings_.Params("postgres"));
    vcl::Query q(server);
    q.SetSQL("select datname from pg_database where datname like 'dbrestore%'");
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) names << q.FieldByName("datname").AsString();
    return names;
  }
  // Shows the window and, as a person does, picks the backup with the file button and types
  // the target's name over the proposed one; gives the name box, where F1 is then pressed.
  QLineEdit* ChooseBackupAndTarget(dbbackup::TForm_backup& f) {
    f.show();
    f.pickFile = [this] { return backup_; };
    QTest::mouseClick(f.But_res_open, Qt::LeftButton);
    EXPECT_EQ(f.restore_path->text(), backup_);
    QLineEdit* name = f.restore_data->lineEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, target_);
    return name;
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  QTemporaryDir dir_;
  QString backup_, target_;
  dealer::ConnectionSettings settings_;
  std::unique_ptr<vcl::Connection> target_conn_;
};

TEST_P(RestoreTest, ADealerdeskBackupReplacesTheDatabaseAndLeavesNothingBehind) {
  MakeOldTarget();
  ASSERT_EQ(TargetState(), "old");
  const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, backup_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(TargetState(), "备份行");
  EXPECT_TRUE(Target().Scalar("select count(*) from TableUsers").toInt() > 0);  // the whole set came back
  CloseTarget();
  EXPECT_EQ(Leftovers(), QStringList{});
  EXPECT_TRUE(dbbackup::ListDatabases(settings_).contains(target_));
}

// A restore that was killed leaves its staging file or staged database; the next restore
// clears it away. A staged database of a restore that may still run (made within the hour)
// is left alone.
TEST_P(RestoreTest, TheNextRestoreClearsWhatAKilledOneLeftBehind) {
  MakeOldTarget();
  QStringList recent;
  if (GetParam() == vcl::Engine::SQLite) {
    for (const char* suffix : {".part", ".part-journal"}) {
      QFile f(QDir(settings_.dataFolder).filePath("." + target_ + ".db.0123456789abcdef" + suffix));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("half a database");
    }
  } else {
    vcl::Connection server;
    server.Open(settings_.Params("postgres"));
    const QString killed = QStringLiteral("dbrestore_new_1000000000_%1").arg(getpid());
    recent << QStringLiteral("dbrestore_new_%1_%2").arg(QDateTime::currentSecsSinceEpoch()).arg(getpid());
    for (const QString& name : {killed, recent[0]}) server.Exec("create database " + vcl::Dialect::QuoteIdent(name));
  }
  ASSERT_NE(Leftovers(), QStringList{});
  const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, backup_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(TargetState(), "备份行");
  const QStringList left = Leftovers();
  if (GetParam() == vcl::Engine::PostgreSQL) {
    EXPECT_EQ(left, recent);
    vcl::Connection server;
    server.Open(settings_.Params("postgres"));
    server.Exec("drop database if exists " + vcl::Dialect::QuoteIdent(recent[0]));
  } else {
    EXPECT_EQ(left, QStringList{});
  }
}

TEST_P(RestoreTest, ANewNameIsRestoredAsANewDatabase) {
  const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, backup_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(TargetState(), "备份行");
  EXPECT_EQ(Leftovers(), QStringList{});
}

TEST_P(RestoreTest, NamesThatAreNotPlainAreRefused) {
  for (const QString name : {"", "../dezez4i", "a/b", "/tmp/x", "..", "x'y", "x\"y", "dezez4i; drop", "dezez4i.db"}) {
    const dbbackup::RestoreResult r = dbbackup::Restore(settings_, name, backup_);
    EXPECT_EQ(r.error, RestoreError::BadName) << name.toStdString();
  }
  EXPECT_EQ(QDir(settings_.dataFolder).entryList(QDir::Files | QDir::Hidden), QStringList{});
  EXPECT_EQ(QDir(dir_.path()).entryList({"*.db"}, QDir::Files | QDir::Hidden), QStringList{});
}

TEST_P(RestoreTest, ABadFileIsRefusedBeforeTheDatabaseIsTouched) {
  MakeOldTarget();
  QFile whole(backup_);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  struct Case {
    const char* what;
    QString file;
  };
  std::vector<Case> cases = {
      {"missing", dir_.filePath("nothing here")},
      {"garbage", WriteFile("garbage", QByteArray(8192, 'x'))},
      {"empty", WriteFile("empty", {})},
      {"a folder", dir_.path()},
  };
  if (GetParam() == vcl::Engine::SQLite) {
    cases.push_back({"other engine", WriteFile("pg", "PGDMP" + QByteArray(4096, '\1'))});
    cases.push_back({"truncated", WriteFile("cut", bytes.left(bytes.size() / 2))});
    QByteArray damaged = bytes;  // a page of the table b-trees overwritten
    for (int i = 8192; i < 16384 && i < damaged.size(); ++i) damaged[i] = '\xff';
    cases.push_back({"damaged", WriteFile("damaged", damaged)});
  } else {
    cases.push_back({"other engine", WriteFile("lite", QByteArray("SQLite format 3\0", 16) + QByteArray(4096, 0))});
    cases.push_back({"header only", WriteFile("cut", bytes.left(64))});
  }
  for (const Case& c : cases) {
    const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, c.file);
    EXPECT_EQ(r.error, RestoreError::BadFile) << c.what << ": " << r.detail.toStdString();
    EXPECT_EQ(TargetState(), "old") << c.what;
  }
  EXPECT_EQ(Leftovers(), QStringList{});
}

TEST_P(RestoreTest, ADatabaseInUseIsRefusedAndKept) {
  MakeOldTarget();
  Target();  // held open, as a dealerdesk on it would
  EXPECT_EQ(dbbackup::Restore(settings_, target_, backup_).error, RestoreError::InUse);
  CloseTarget();
  EXPECT_EQ(TargetState(), "old");
  EXPECT_EQ(Leftovers(), QStringList{});
}

// A station that reached the database under another name of the same file (a second link,
// the folder mounted twice) works in it all the same: the file is not replaced under it.
class SqliteRestoreTest : public RestoreTest {};

TEST_P(SqliteRestoreTest, AStationOnAnotherNameOfTheFileKeepsTheOldDatabase) {
  MakeOldTarget();
  const QString alias = dir_.filePath("alias.db");
  ASSERT_EQ(::link(QFile::encodeName(settings_.Params(target_).database).constData(), QFile::encodeName(alias).constData()), 0);
  vcl::Connection station;
  station.Open({vcl::Engine::SQLite, alias});
  ASSERT_EQ(station.Scalar("select x from old_marker").toInt(), 7);
  const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, backup_);
  EXPECT_EQ(r.error, RestoreError::InUse) << r.detail.toStdString();
  station.Exec("insert into old_marker values (8)");
  station.Close();
  EXPECT_EQ(Target().Scalar("select count(*) from old_marker where x = 8").toInt(), 1);
  CloseTarget();
  EXPECT_EQ(Leftovers(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteRestoreTest, ::testing::Values(vcl::Engine::SQLite), vcl::testing::EngineParamName);

TEST_P(RestoreTest, AUserWhoConnectsDuringTheRestoreKeepsTheOldDatabase) {
  MakeOldTarget();
  QString staged;
  dbbackup::SetBeforeSwapHook([&](const QString& s) {
    staged = s;
    Target();
  });
  const dbbackup::RestoreResult r = dbbackup::Restore(settings_, target_, backup_);
  dbbackup::SetBeforeSwapHook({});
  EXPECT_EQ(r.error, RestoreError::InUse) << r.detail.toStdString();
  EXPECT_FALSE(staged.isEmpty());
  CloseTarget();
  EXPECT_EQ(TargetState(), "old");
  EXPECT_EQ(Leftovers(), QStringList{});
  // Once the user has gone the same restore goes through.
  EXPECT_TRUE(dbbackup::Restore(settings_, target_, backup_).ok());
  EXPECT_EQ(TargetState(), "备份行");
}

// ---------------------------------------------------------------- the window

TEST_P(RestoreTest, TheWindowChecksItsFieldsInOrderAndReportsTheOutcome) {
  MakeOldTarget();
  vcl::ScopedMessageAnswers answers;
  dbbackup::TForm_backup f(settings_);
  EXPECT_EQ(f.restore_data->currentText(), "dezez4i");
  f.FormShow();
  EXPECT_TRUE(f.restore_data->findText(target_) >= 0);
  EXPECT_EQ(f.restore_data->currentText(), "dezez4i");

  f.restore_data->setEditText("");
  EXPECT_FALSE(f.Btn_restoreClick());
  f.restore_data->setEditText(target_);
  EXPECT_FALSE(f.Btn_restoreClick());
  f.pickFile = [] { return QString(); };  // cancelled: nothing changes
  f.But_res_openClick();
  EXPECT_EQ(f.restore_path->text(), "");
  f.restore_path->setText(backup_);
  EXPECT_FALSE(f.Btn_restoreClick());
  EXPECT_EQ(answers.Texts(), (QStringList{"请选择您要还原的数据库名！", "请选择您要还原的数据库文件名！",
                                          "请选择您要还原的文件名！"}));
  EXPECT_EQ(answers.Shown().front().caption, "Sorvane软件");
  EXPECT_EQ(TargetState(), "old");

  answers.Clear();
  const QString garbage = WriteFile("garbage", "not a backup");
  f.pickFile = [&] { return garbage; };
  f.But_res_openClick();
  EXPECT_EQ(f.restore_name->text(), "garbage");
  EXPECT_FALSE(f.Btn_restoreClick());
  f.restore_data->setEditText("../" + target_);
  f.pickFile = [&] { return backup_; };
  f.But_res_openClick();
  EXPECT_EQ(f.restore_path->text(), backup_);
  EXPECT_EQ(f.restore_name->text(), "dezez4i_2026-03-01 09.08.07");
  EXPECT_FALSE(f.Btn_restoreClick());
  EXPECT_EQ(TargetState(), "old");
  f.restore_data->setEditText(target_);
  EXPECT_TRUE(f.Btn_restoreClick());
  EXPECT_EQ(answers.Texts(), (QStringList{"数据库还原失败，请检查您选择的文件是否正确？",
                                          "数据库还原失败，请检查您选择的文件是否正确？",
                                          "还原将用备份文件替换数据库【" + target_ + "】，其中现有的数据将全部丢失：\n" +
                                              dbbackup::RestoreTarget(settings_, target_) + "\n\n确定要替换该数据库吗？",
                                          "恭喜您，数据库还原成功！\n\n已还原的数据库【" + target_ + "】：\n" +
                                              dbbackup::RestoreTarget(settings_, target_)}));
  EXPECT_EQ(TargetState(), "备份行");
  if (GetParam() == vcl::Engine::SQLite) {
    EXPECT_EQ(dbbackup::RestoreTarget(settings_, target_),
              QDir::toNativeSeparators(QDir(settings_.dataFolder).filePath(target_ + ".db")));
  }

  // A name that is no account set asks first; 否 writes nothing.
  const QString other = target_ + "x";
  answers.Clear();
  answers.Push(vcl::MsgResult::No);
  f.restore_data->setEditText(other);
  EXPECT_FALSE(f.Btn_restoreClick());
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("数据库【" + other + "】不是已有的帐套数据库")) << answers.Texts().first().toStdString();
  EXPECT_FALSE(dealer::DatabaseExists(settings_, other));
}

// Replacing a database that is there is asked first, naming it; 否 leaves it whole. Typed
// and pressed as a person does: the file button, the name, F1.
TEST_P(RestoreTest, ReplacingADatabaseThatIsThereIsAskedFirst) {
  MakeOldTarget();
  vcl::ScopedMessageAnswers answers;
  dbbackup::TForm_backup f(settings_);
  QLineEdit* name = ChooseBackupAndTarget(f);
  answers.Clear();
  answers.Push(vcl::MsgResult::No);
  QTest::keyClick(name, Qt::Key_F1);
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("还原将用备份文件替换数据库【" + target_ + "】")) << answers.Texts().first().toStdString();
  EXPECT_TRUE(answers.Texts().first().contains(dbbackup::RestoreTarget(settings_, target_)));
  EXPECT_EQ(answers.Shown().front().buttons, vcl::MsgButtons::YesNo);
  EXPECT_EQ(TargetState(), "old");

  answers.Clear();
  answers.Push(vcl::MsgResult::Yes);
  QTest::keyClick(name, Qt::Key_F1);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_TRUE(answers.Texts().last().startsWith("恭喜您，数据库还原成功！"));
  EXPECT_EQ(TargetState(), "备份行");
}

// A restore refused because dealerdesk still has the database open says so: the user is told
// to close it, not to doubt a backup that is sound. Once it is closed, the same F1 restores.
TEST_P(RestoreTest, ADatabaseInUseIsToldAsSuch) {
  MakeOldTarget();
  vcl::ScopedMessageAnswers answers;
  dbbackup::TForm_backup f(settings_);
  QLineEdit* name = ChooseBackupAndTarget(f);
  Target();  // held open, as a dealerdesk on it would
  answers.Push(vcl::MsgResult::Yes);
  QTest::keyClick(name, Qt::Key_F1);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_EQ(answers.Texts().last(), "数据库还原失败，请检查您选择的文件是否正确？\r\r失败原因：数据库【" + target_ +
                                        "】正在使用中，请先退出使用它的程序（dealerdesk、smsgate 等）再还原。");
  CloseTarget();
  EXPECT_EQ(TargetState(), "old");

  answers.Clear();
  answers.Push(vcl::MsgResult::Yes);
  QTest::keyClick(name, Qt::Key_F1);
  ASSERT_EQ(answers.Texts().size(), 2);
  EXPECT_TRUE(answers.Texts().last().startsWith("恭喜您，数据库还原成功！")) << answers.Texts().last().toStdString();
  EXPECT_EQ(TargetState(), "备份行");
}

// Types `database` over the proposed name and clicks the file button; in the open-file dialog
// the user types `file` (a bare name, found only in the folder the dialog opened in) and
// presses Enter, or cancels when `file` is empty or not there. Gives the folder the dialog opened in.
QString PickThroughTheDialog(dbbackup::TForm_backup& f, const QString& database, const QString& file) {
  QLineEdit* db = f.restore_data->lineEdit();
  QTest::mouseClick(db, Qt::LeftButton);
  QTest::keyClick(db, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(db, database);
  QString opened;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answer.stop();
    opened = dialog->directory().absolutePath();
    // A name that is not in the folder would only bring the dialog's own complaint up.
    auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (typed && !file.isEmpty() && QFileInfo::exists(dialog->directory().filePath(file))) {
      QTest::keyClicks(typed, file);
      QTest::keyClick(typed, Qt::Key_Return);
    }
    if (dialog->isVisible()) dialog->reject();  // cancelled, or the name is not in that folder
  });
  answer.start(10);
  QTest::mouseClick(f.But_res_open, Qt::LeftButton);
  return opened;
}

// The file button opens the open-file dialog where dealerdesk writes the named database's
// backups: "BackUp" in the data folder, or the folder its system parameters name.
TEST_P(RestoreTest, TheFileButtonOpensWhereTheBackupsOfTheDatabaseAre) {
  QTemporaryDir home;
  // dealerdesk's data folder in this case's own folder, put back however the case ends.
  struct DataHome {
    const bool had = qEnvironmentVariableIsSet("SUITE_DATA_HOME");
    const QByteArray before = qgetenv("SUITE_DATA_HOME");
    explicit DataHome(const QString& path) { qputenv("SUITE_DATA_HOME", path.toUtf8()); }
    ~DataHome() { had ? void(qputenv("SUITE_DATA_HOME", before)) : void(qunsetenv("SUITE_DATA_HOME")); }
  } dataHome(home.path());
  MakeOldTarget();
  dealer::schema::CreateAccountSet(Target(), {}, "*qx1@");
  CloseTarget();
  const QString own = dir_.filePath("own backups");
  struct Case {
    QString setting, folder;  // the set's backup folder parameter, where its backups go
  } cases[] = {{"", dealer::DefaultBackupFolder()}, {own, own}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    dealer::sysparams::SaveNewestRow(Target(), dealer::sysparams::Table::ParameterPrice, {{"bf_path", c.setting}});
    CloseTarget();
    ASSERT_TRUE(QDir().mkpath(c.folder));
    const QString name = "dezez4i_2026-03-02 10.00.0" + QString::number(&c - cases);
    ASSERT_TRUE(QFile::copy(backup_, QDir(c.folder).filePath(name)));
    dbbackup::TForm_backup f(settings_);
    f.show();
    EXPECT_EQ(PickThroughTheDialog(f, target_, name), QDir(c.folder).absolutePath());
    EXPECT_EQ(f.restore_path->text(), QDir(c.folder).absoluteFilePath(name));
    EXPECT_EQ(f.restore_name->text(), name);
  }
  // A name that is no database yet, and no backup made: the data folder, above the BackUp
  // folder still to be made.
  QDir(dealer::DefaultBackupFolder()).removeRecursively();
  dbbackup::TForm_backup f(settings_);
  f.show();
  EXPECT_EQ(PickThroughTheDialog(f, target_ + "x", ""), QFileInfo(dealer::DefaultBackupFolder()).absolutePath());
  EXPECT_EQ(f.restore_path->text(), "");
}

// Without a settings file of its own the tool restores into the account sets dealerdesk uses:
// the demo's when the demo was made, dealerdesk's settings file where there is one.
TEST(RestoreWindow, WithoutItsOwnSettingsTheToolFindsDealerdesksAccountSets) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  const QString none = dir.filePath("bin/dbbackup.ini"), dealerIni = dir.filePath("bin/KVZDBConnect.ini");
  EXPECT_EQ(dbbackup::ReadSettings(none, dealerIni, data).dataFolder, data);  // nothing made yet
  QDir().mkpath(data + "/demo");
  {
    QFile ini(data + "/demo/KVZDBConnect.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[WYDATA]\r\nEngine=SQLite\r\n");
  }
  vcl::Connection demo;
  demo.Open(dealer::DealerDeskSettings(dealerIni, data).Params("dezez4i", false));
  dealer::schema::CreateAccountSet(demo, {}, "*qx1@");
  demo.Close();
  const dealer::ConnectionSettings s = dbbackup::ReadSettings(none, dealerIni, data);
  EXPECT_EQ(s.dataFolder, data + "/demo");
  EXPECT_EQ(dbbackup::ListDatabases(s), QStringList{"dezez4i"});
  EXPECT_EQ(dbbackup::RestoreTarget(s, "dezez4i"), QDir::toNativeSeparators(data + "/demo/dezez4i.db"));
  // dealerdesk's own settings file wins, and the tool's own over both.
  QDir().mkpath(dir.filePath("bin"));
  {
    QFile ini(dealerIni);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[WYDATA]\r\nEngine=PostgreSQL\r\nServerName=db.example:5433\r\n");
  }
  EXPECT_EQ(dbbackup::ReadSettings(none, dealerIni, data).ServerName, "db.example:5433");
  {
    QFile ini(none);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MASTER]\r\nEngine=SQLite\r\n");
  }
  EXPECT_EQ(dbbackup::ReadSettings(none, dealerIni, data).engine(), vcl::Engine::SQLite);
  EXPECT_EQ(dbbackup::ReadSettings(none, dealerIni, data).dataFolder, data);
}

TEST(RestoreWindow, AServerThatDoesNotAnswerIsReportedAndTheWindowStillProposesTheDefault) {
  QTemporaryDir dir;
  dealer::ConnectionSettings s;
  s.Engine = "PostgreSQL";
  s.ServerName = dir.filePath("no-server") + ":5432";  // a socket folder with no server
  s.UserName = "nobody";
  vcl::ScopedMessageAnswers answers;
  dbbackup::TForm_backup f(s);
  f.FormShow();
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].icon, vcl::MsgIcon::Error);
  EXPECT_EQ(f.restore_data->count(), 0);
  EXPECT_EQ(f.restore_data->currentText(), "dezez4i");
}

TEST(RestoreWindow, EscClosesTheWindow) {
  dealer::ConnectionSettings s;
  QTemporaryDir dir;
  s.dataFolder = dir.path();
  dbbackup::TForm_backup f(s);
  f.show();
  bool finished = false;
  QObject::connect(&f, &QDialog::finished, [&] { finished = true; });
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f.restore_name, &esc);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(f.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, RestoreTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
