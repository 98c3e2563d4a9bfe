#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/schema.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "smsgate/send_pass.h"
#include "smsgate/startup.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(SmsGateStartup, AutoStartWritesOnlyIntoAnExistingRunKey) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const char* old = getenv("SUITE_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("SUITE_CONFIG_HOME", config.path().toUtf8().constData(), 1);

  EXPECT_FALSE(dealer::smsgate::RegisterAutoStart(L"/opt/dealer/smsgate"));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, KEY_READ, &key), ERROR_SUCCESS);

  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(dealer::smsgate::RegisterAutoStart(L"/opt/dealer/smsgate"));
  wchar_t value[260] = {};
  DWORD size = sizeof(value);
  ASSERT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, kRun, L"KorviSms", nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), L"/opt/dealer/smsgate");

  if (old) setenv("SUITE_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("SUITE_CONFIG_HOME");
}

void WriteFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

// Which settings file smsgate reads and which account set it opens: the one beside the
// program wherever it exists (a real installation, its DataBase as written), else the
// demo's that dealerdesk --demo left in the data folder; without a DataBase key, the base
// account set, the one the demo makes.
TEST(SmsGateStartup, TheSettingsBesideTheProgramElseTheDemosAndTheBaseSetByDefault) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString program = dir.filePath("bin/KVZDBConnect.ini"), data = dir.filePath("data");
  const QString demo = dealer::DemoFolderIn(data), demoIni = QDir(demo).filePath("KVZDBConnect.ini");
  using dealer::smsgate::ReadConnectionSettings;
  using dealer::smsgate::SettingsFile;

  // Neither file: SQLite files in the data folder, the base set.
  EXPECT_EQ(SettingsFile(program, data), program);
  EXPECT_EQ(ReadConnectionSettings(program, data).dataFolder, data);
  EXPECT_EQ(ReadConnectionSettings(program, data).DataBase, dealer::kDefaultDb);

  // The demo made: its file and its folder.
  WriteFile(demoIni, "[WYDATA]\r\nEngine=SQLite\r\nServerName=\r\n[SMSGATE]\r\nServiceAddress=http://127.0.0.1:9/GateWay/Services.asmx\r\n");
  EXPECT_EQ(SettingsFile(program, data), demoIni);
  dealer::ConnectionSettings s = ReadConnectionSettings(program, data);
  EXPECT_EQ(s.engine(), vcl::Engine::SQLite);
  EXPECT_EQ(s.dataFolder, demo);
  EXPECT_EQ(s.DataBase, dealer::kDefaultDb);
  EXPECT_EQ(s.Params(s.DataBase, false).database, QDir(demo).filePath("dezez4i.db"));
  EXPECT_EQ(dealer::smsgate::ReadGatewaySettings(SettingsFile(program, data)).serviceAddress,
            "http://127.0.0.1:9/GateWay/Services.asmx");

  // A file beside the program wins over the demo, with its own DataBase; a PostgreSQL file
  // without one (as written for dealerdesk's demo on a server) takes the base set there.
  WriteFile(program, "[WYDATA]\r\nEngine=SQLite\r\nDataBase=shop\r\n");
  EXPECT_EQ(SettingsFile(program, data), program);
  s = ReadConnectionSettings(program, data);
  EXPECT_EQ(s.dataFolder, data);
  EXPECT_EQ(s.DataBase, "shop");
  EXPECT_EQ(dealer::smsgate::ReadGatewaySettings(SettingsFile(program, data)).serviceAddress,
            dealer::sms::GatewaySettings{}.serviceAddress);
  WriteFile(program, "[WYDATA]\r\nEngine=PostgreSQL\r\nServerName=localhost:5432\r\nDataBase= \r\n");
  s = ReadConnectionSettings(program, data);
  EXPECT_EQ(s.engine(), vcl::Engine::PostgreSQL);
  EXPECT_EQ(s.DataBase, dealer::kDefaultDb);
}

// The record of the calls belongs to one database: the demo's base set and a base set of
// the same name among the data folder's files have records of their own, while the record
// of an account set named beside the program keeps its name from earlier releases.
TEST(SmsGateStartup, TheDemosRecordIsNotThatOfAFileOfTheSameName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString data = dir.filePath("data");
  dealer::ConnectionSettings files;
  files.dataFolder = data;
  files.DataBase = dealer::kDefaultDb;
  dealer::ConnectionSettings demo = files;
  demo.dataFolder = dealer::DemoFolderIn(data);
  using dealer::smsgate::RecordPathOf;
  EXPECT_NE(RecordPathOf(demo, data), RecordPathOf(files, data));
  EXPECT_EQ(RecordPathOf(files, data), dealer::smsgate::RecordPathFor(data, "0||dezez4i"));
  EXPECT_EQ(RecordPathOf(demo, data), RecordPathOf(demo, data + "/"));
  EXPECT_EQ(QFileInfo(RecordPathOf(demo, data)).absolutePath(), data);
}

TEST(SmsGateStartup, LeadDaysComeFromTheNewestParameterRow) {
  QTemporaryDir dir;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, dir.filePath("dealer.db")});
  dealer::schema::ApplySchema(conn);
  conn.Exec("DELETE FROM RepairParameterPrint");
  EXPECT_EQ(dealer::smsgate::ReadReminderLeadDays(conn), 0);
  conn.Exec("INSERT INTO RepairParameterPrint (mr_txts_dqby) VALUES ('5')");
  conn.Exec("INSERT INTO RepairParameterPrint (mr_txts_dqby) VALUES ('3')");
  EXPECT_EQ(dealer::smsgate::ReadReminderLeadDays(conn), 3);
  conn.Exec("INSERT INTO RepairParameterPrint (mr_txts_dqby) VALUES ('三天')");
  EXPECT_EQ(dealer::smsgate::ReadReminderLeadDays(conn), 0);
}

}  // namespace
