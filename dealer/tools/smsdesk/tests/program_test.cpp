// The program itself, started as dealerdesk starts it: from some working folder, with its
// data folder under the test's folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "dealer/password.h"
#include "smsdesk/ops.h"
#include "vcl/data.h"

namespace {

class SmsdeskProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QCoreApplication::applicationDirPath() + "/../bin/smsdesk";
    ASSERT_TRUE(QFile::exists(program_)) << program_.toStdString();
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(Start());
  }
  QString Start() const { return dir_.filePath("start"); }
  QString Data() const { return dir_.filePath("data/dealerdesk"); }
  // Runs the program from the working folder until `done`, then ends it; false when `done`
  // never came while it ran.
  bool RunUntil(const std::function<bool()>& done) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"SUITE_DATA_HOME:data", "SUITE_CONFIG_HOME:config", "SUITE_RUNTIME_DIR:run",
                            "SUITE_MACHINE_CONFIG_DIR:machine"}) {
      const QStringList kv = QString(var).split(':');
      env.insert(kv[0], dir_.filePath(kv[1]));
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Start());
    p.start(program_, {});
    if (!p.waitForStarted(10000)) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < end) p.waitForFinished(50);
    const bool ok = done();
    p.kill();
    p.waitForFinished(5000);
    return ok;
  }
  // Users of the database file, by name; none while it has no tables yet.
  static QStringList Users(const QString& path) {
    if (!QFile::exists(path)) return {};
    vcl::Connection c;
    c.Open({.engine = vcl::Engine::SQLite, .database = path});
    QStringList names;
    try {
      for (const QStringList& row : c.TextRows("select MC from TableUsers order by ID")) names << row[0];
    } catch (const vcl::DbError&) {
      return {};  // still being made
    }
    return names;
  }

  QTemporaryDir dir_;
  QString program_;
};

// A new database is made in the data folder, never in the folder it was started from
// (where dealerdesk's own folder may hold anything, the program itself included).
TEST_F(SmsdeskProgram, ItsDatabaseIsMadeInTheDataFolderNotWhereItWasStarted) {
  QFile other(QDir(Start()).filePath("smsdesk"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("\x7f" "ELF not a database");
  other.close();
  const QString database = QDir(Data()).filePath("smsdesk");
  ASSERT_TRUE(RunUntil([&] { return Users(database) == QStringList({"admin"}); }));
  QFile left(other.fileName());
  ASSERT_TRUE(left.open(QIODevice::ReadOnly));
  EXPECT_EQ(left.readAll(), QByteArray("\x7f" "ELF not a database"));
  EXPECT_EQ(QDir(Start()).entryList(QDir::Files), QStringList({"smsdesk"}));
}

// A database and settings an older smsdesk left in the working folder move to the data
// folder with their users, and stay in use there.
TEST_F(SmsdeskProgram, ADatabaseLeftInTheWorkingFolderMovesToTheDataFolder) {
  {
    smsdesk::Settings s;
    vcl::Connection c;
    smsdesk::OpenLocalDatabase(c, QDir(Start()).filePath("smsdesk"), s);
    smsdesk::AddUser(c, {"07", "张三", "pw", "YES", "否", ""});
  }
  QFile ini(QDir(Start()).filePath("smsdesk.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Setup]\r\nFirstUser=other\r\n");
  ini.close();
  const QString database = QDir(Data()).filePath("smsdesk");
  ASSERT_TRUE(RunUntil([&] { return QFile::exists(database) && QFile::exists(QDir(Data()).filePath("smsdesk.ini")); }));
  EXPECT_EQ(Users(database), QStringList({"admin", "张三"}));
  EXPECT_TRUE(QDir(Start()).entryList(QDir::Files).isEmpty());
}

// An older smsdesk still running on the database in the working folder keeps it there: moved
// under it, that program would keep its journal beside the old name, where a crash leaves
// it for no one to roll back, and the moved file would be damaged.
TEST_F(SmsdeskProgram, ADatabaseAnOlderProgramHasOpenStaysWhereItIs) {
  const QString old = QDir(Start()).filePath("smsdesk");
  smsdesk::Settings s;
  vcl::Connection older;  // the older program, still running
  smsdesk::OpenLocalDatabase(older, old, s);
  smsdesk::AddUser(older, {"07", "张三", "pw", "YES", "否", ""});
  QFile ini(QDir(Start()).filePath("smsdesk.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Setup]\r\nFirstUser=other\r\n");
  ini.close();
  // The settings file moves in the same step in which the database is left or moved.
  ASSERT_TRUE(RunUntil([&] { return QFile::exists(QDir(Data()).filePath("smsdesk.ini")); }));
  EXPECT_FALSE(QFile::exists(QDir(Data()).filePath("smsdesk")));
  EXPECT_EQ(Users(old), QStringList({"admin", "张三"}));
  smsdesk::AddUser(older, {"08", "李四", "pw", "YES", "否", ""});
  older.Close();
  EXPECT_EQ(Users(old), QStringList({"admin", "张三", "李四"}));
}

}  // namespace
