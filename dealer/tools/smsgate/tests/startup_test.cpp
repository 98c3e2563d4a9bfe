#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>

#include "dealer/schema.h"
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
