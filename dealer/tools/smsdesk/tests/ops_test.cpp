#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dealer/password.h"
#include "dealer/session.h"
#include "dealer/settings.h"
#include "gateway_fixture.h"
#include "smsdesk/ops.h"
#include "vcl/testing/app.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/workbooks.h"

namespace {

using smsgateway::testing::GatewayServer;

// A fresh local database file in a temporary folder.
class SmsdeskLocalDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    smsdesk::OpenLocalDatabase(conn_, dir_.filePath("smsdesk"), settings_);
  }
  smsdesk::Settings settings_;
  QTemporaryDir dir_;
  vcl::Connection conn_;
};

TEST_F(SmsdeskLocalDb, ANewFileHasItsTablesAndASuperUserWhoLogsInByTypedName) {
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("smsdesk")));
  // The super user is not listed, but typing the name logs in.
  EXPECT_TRUE(smsdesk::LoginUsers(conn_).isEmpty());
  EXPECT_FALSE(smsdesk::LogIn(conn_, "admin", "wrong"));
  ASSERT_TRUE(smsdesk::LogIn(conn_, "admin", "admin"));
  EXPECT_EQ(dealer::Login().CurSuperFlag, "*Y*");
  EXPECT_EQ(dealer::Login().CurOperNo, "0001");

  // Reopening keeps the rows and adds no second super user.
  smsdesk::OpenLocalDatabase(conn_, dir_.filePath("smsdesk"), settings_);
  EXPECT_EQ(conn_.Scalar("select count(*) from TableUsers").toInt(), 1);
  for (const char* table : {"infoCommonly", "InfoConfig", "InformationNum", "Information"})
    EXPECT_EQ(conn_.Scalar(QString("select count(*) from ") + table).toInt(), 0) << table;
}

TEST_F(SmsdeskLocalDb, UsersAreListedEnabledAndReenabledByName) {
  smsdesk::AddUser(conn_, {"01", "张三", "pw", "YES", "否", ""});
  smsdesk::AddUser(conn_, {"02", "李四", "pw", "NO", "是", "old"});
  // Added users take the column default "*N*": listed at login when enabled.
  EXPECT_EQ(smsdesk::LoginUsers(conn_), QStringList({"张三"}));
  EXPECT_FALSE(smsdesk::LogIn(conn_, "李四", "pw"));
  ASSERT_TRUE(smsdesk::LogIn(conn_, "张三", "pw"));
  EXPECT_EQ(dealer::Login().CurOperName, "张三");
  EXPECT_EQ(dealer::Login().CurSuperFlag, "*N*");

  EXPECT_EQ(smsdesk::ListUsers(conn_, smsdesk::UserList::All).size(), 3u);
  EXPECT_EQ(smsdesk::ListUsers(conn_, smsdesk::UserList::Ordinary).size(), 2u);
  EXPECT_EQ(smsdesk::ListUsers(conn_, smsdesk::UserList::EnabledOrdinary).size(), 1u);

  // A disabled and an enabled user may share a name; two enabled ones may not.
  EXPECT_TRUE(dealer::EnabledUserNamed(conn_, "张三", 0));
  EXPECT_FALSE(dealer::EnabledUserNamed(conn_, "李四", 0));
  const qlonglong zhang = smsdesk::ListUsers(conn_, smsdesk::UserList::Ordinary)[0].id;
  EXPECT_FALSE(dealer::EnabledUserNamed(conn_, "张三", zhang));
  EXPECT_TRUE(smsdesk::DisabledOrdinaryNamed(conn_, "李四"));
  EXPECT_TRUE(smsdesk::ReenableUsersNamed(conn_, "李四"));
  EXPECT_TRUE(smsdesk::LogIn(conn_, "李四", "pw"));

  // An edit without a password keeps it; with one, replaces it. The code never changes.
  EXPECT_TRUE(smsdesk::UpdateUser(conn_, zhang, {"99", "张三丰", "", "YES", "是", "r"}));
  EXPECT_TRUE(smsdesk::LogIn(conn_, "张三丰", "pw"));
  EXPECT_EQ(dealer::Login().CurOperNo, "01");
  EXPECT_TRUE(smsdesk::UpdateUser(conn_, zhang, {"99", "张三丰", "new", "YES", "是", "r"}));
  EXPECT_FALSE(smsdesk::LogIn(conn_, "张三丰", "pw"));
  EXPECT_TRUE(smsdesk::LogIn(conn_, "张三丰", "new"));
  EXPECT_EQ(conn_.Scalar("select MC_JM from TableUsers where ID = :id", {{"id", zhang}}).toString(), "ZSF");
}

TEST_F(SmsdeskLocalDb, PhrasesAreFoundByTitleTextAndInitials) {
  smsdesk::AddPhrase(conn_, "节日问候", "新年快乐");
  smsdesk::AddPhrase(conn_, "保养提醒", "您的爱车该保养了");
  smsdesk::AddPhrase(conn_, "50%折扣", "本周五折");
  smsdesk::AddPhrase(conn_, "天气", "降温");
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "", "", false).size(), 4u);
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, " 保养 ", "", false).size(), 1u);
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "保养", "", true).size(), 0u);
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "保养提醒", "", true).size(), 1u);
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "", "爱车", false).size(), 1u);
  // '%' is a character, not a wildcard.
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "%", "", false).size(), 1u);

  // The picker finds a run of the title's pinyin initials and goes to the first row
  // whose initials begin with the text.
  auto rows = smsdesk::FindPhrases(conn_, "by");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].bt_jm, "BYTX");
  rows = smsdesk::FindPhrases(conn_, "T");  // BYTX and TQ
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(smsdesk::LocateByInitials(rows, "T"), 1);
  EXPECT_EQ(smsdesk::LocateByInitials(rows, "Z"), 0);
  EXPECT_EQ(smsdesk::FindPhrases(conn_, "").size(), 4u);

  EXPECT_TRUE(smsdesk::UpdatePhrase(conn_, rows[0].id, "保养到期", "x"));
  EXPECT_EQ(smsdesk::FindPhrases(conn_, "BYDQ").size(), 1u);
  smsdesk::DeletePhrase(conn_, rows[0].id);
  EXPECT_EQ(smsdesk::QueryPhrases(conn_, "", "", false).size(), 3u);
}

TEST_F(SmsdeskLocalDb, TheAccountPasswordIsStoredProtectedAndTheNewestRowIsUsed) {
  EXPECT_EQ(smsdesk::LoadAccount(conn_).id, 0);
  EXPECT_TRUE(smsdesk::SaveAccount(conn_, {0, "8001", "shop", "p@ss"}));
  EXPECT_TRUE(smsdesk::SaveAccount(conn_, {0, "8002", "shop2", "second"}));  // no id kept: a second row
  EXPECT_EQ(conn_.Scalar("select count(*) from InformationNum").toInt(), 2);
  const QString stored = conn_.Scalar("select zcmm from InformationNum order by id desc").toString();
  EXPECT_TRUE(stored.startsWith("DPAPI:"));
  EXPECT_FALSE(stored.contains("second"));
  smsdesk::GatewayAccount a = smsdesk::LoadAccount(conn_);
  EXPECT_EQ(a.userId, "8002");
  EXPECT_EQ(a.password, "second");

  // A clear value of older data is read as it stands and protected at the next save.
  conn_.Exec("update InformationNum set zcmm = 'clear' where id = :id", {{"id", a.id}});
  a = smsdesk::LoadAccount(conn_);
  EXPECT_EQ(a.password, "clear");
  EXPECT_TRUE(smsdesk::SaveAccount(conn_, a));
  EXPECT_EQ(conn_.Scalar("select count(*) from InformationNum").toInt(), 2);
  EXPECT_TRUE(conn_.Scalar("select zcmm from InformationNum where id = :id", {{"id", a.id}}).toString().startsWith("DPAPI:"));
  EXPECT_EQ(smsdesk::LoadAccount(conn_).password, "clear");
}

TEST_F(SmsdeskLocalDb, TheLogQueryTakesTextsAndTheTickedDays) {
  for (const char* day : {"2026-03-01", "2026-03-05", "2026-03-09"}) {
    smsdesk::LogRow r;
    r.mob = QString("1390000000%1").arg(QString(day).right(1));
    r.info = QString("text ") + day;
    r.oper_date = day;
    smsdesk::InsertLog(conn_, r);
  }
  const QDate d1(2026, 3, 1), d5(2026, 3, 5);
  struct Case {
    smsdesk::LogFilter filter;
    int rows;
  } cases[] = {
      {{}, 3},
      {{.from = d1, .to = d5}, 2},
      {{.from = d5}, 1},
      {{.to = d5}, 2},
      {{.mob = "0005"}, 1},
      {{.mob = "0005", .exact = true}, 0},
      {{.mob = "13900000005", .exact = true}, 1},
      {{.info = " 03-0 "}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(smsdesk::QueryLog(conn_, c.filter).size(), static_cast<size_t>(c.rows));
  // Newest first.
  EXPECT_EQ(smsdesk::QueryLog(conn_, {})[0].oper_date, "2026-03-09");
  smsdesk::DeleteLog(conn_, smsdesk::QueryLog(conn_, {})[0].id);
  EXPECT_EQ(smsdesk::QueryLog(conn_, {}).size(), 2u);
}

TEST(SmsdeskCount, RecipientsAreCutAtCommasSemicolonsAndBlanks) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {"13900000001", 1},
      {"13900000001;13900000002;13900000003", 3},
      {"13900000001,13900000002,13900000003", 3},
      {"13900000001\n13900000002\r\n13900000003", 3},
      {"13900000001,13900000002,", 3},  // a separator at the end adds an empty piece
      {"13900000001,,13900000002", 3},
      {"  13900000001 , 13900000002 ", 2},
      {"\"139 0001\",13900000002", 2},
      {"13900000001;", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(smsdesk::CountRecipients(QString::fromUtf8(c.text)), c.count) << c.text;
}

// dealerdesk's lists start smsdesk with "--mob" and the numbers after it.
TEST(SmsdeskHandOver, NumbersFollowTheOptionOnTheCommandLine) {
  EXPECT_EQ(smsdesk::HandedNumbers({"smsdesk", "--mob", "13800000001,13900000002"}), "13800000001,13900000002");
  EXPECT_EQ(smsdesk::HandedNumbers({"smsdesk", "-platform", "offscreen", "--mob", "13800000001"}), "13800000001");
  EXPECT_EQ(smsdesk::HandedNumbers({"smsdesk"}), "");
  EXPECT_EQ(smsdesk::HandedNumbers({"smsdesk", "--mob"}), "");  // nothing after it
  EXPECT_EQ(smsdesk::HandedNumbers({"--mob", "13800000001"}), "");  // the program's own name is no option
}

TEST(SmsdeskExcel, TheNumberColumnOfSheet1IsJoinedByCommas) {
  QTemporaryDir dir;
  const QString xlsx = dir.filePath("numbers.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(
      xlsx, {{"Other", {{"手机号码"}, {"19999999999"}}},
             {"Sheet1", {{"姓名", "手机号码"}, {"甲", "13900000001"}, {"乙", QVariant()}, {"丙", qlonglong(13900000002)}}}}));
  EXPECT_EQ(smsdesk::ImportExcelNumbers(" " + xlsx + " "), "13900000001,13900000002");
  const QString xls = dir.filePath("numbers.xls");
  ASSERT_TRUE(vcl::testing::WriteXls(xls, {{"Sheet1", {{"手机号码"}, {"13900000003"}}}}));
  EXPECT_EQ(smsdesk::ImportExcelNumbers(xls), "13900000003");

  // No number column: an empty result. No "Sheet1", a damaged or missing file: an error.
  const QString other = dir.filePath("other.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(other, {{"Sheet1", {{"电话"}, {"13900000004"}}}}));
  EXPECT_EQ(smsdesk::ImportExcelNumbers(other), "");
  const QString noSheet = dir.filePath("nosheet.xlsx");
  ASSERT_TRUE(vcl::testing::WriteXlsx(noSheet, {{"Numbers", {{"手机号码"}, {"13900000005"}}}}));
  EXPECT_THROW(smsdesk::ImportExcelNumbers(noSheet), std::runtime_error);
  QFile damaged(dir.filePath("damaged.xlsx"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  QFile good(xlsx);
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  damaged.write(good.read(400));  // a zip cut short
  damaged.close();
  EXPECT_THROW(smsdesk::ImportExcelNumbers(damaged.fileName()), std::runtime_error);
  EXPECT_THROW(smsdesk::ImportExcelNumbers(dir.filePath("missing.xlsx")), std::runtime_error);
  EXPECT_THROW(smsdesk::ImportExcelNumbers("  "), std::runtime_error);
}

// ---------------------------------------------------------------- recipient source

// A dealership account set with customers, on either engine, and the configuration that
// reaches it.
class SmsdeskRecipientSource : public vcl::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    conn_->Exec("create table \"Customer\" (khmc varchar(40), lxdh varchar(40))");
    const char* rows[][2] = {{"甲", "13900000001"}, {"乙", "15900000002"}, {"丙", "18900000003"},
                             {"丁", "1390000000"},  {"戊", "17900000005"}, {"己", "+8613900000"},
                             {"庚", ""},            {"辛", "13912345678"}};
    for (const auto& r : rows) conn_->Exec("insert into \"Customer\" values (:n, :p)", {{"n", r[0]}, {"p", r[1]}});
    conn_->Exec("insert into \"Customer\" (khmc) values ('no number')");
    const vcl::ConnectionParams& p = db_->Params();
    if (GetParam() == vcl::Engine::SQLite) {
      settings_.recipientEngine = "SQLite";
      settings_.recipientDataFolder = QFileInfo(p.database).path();
      config_.sjkmc = QFileInfo(p.database).completeBaseName();
      config_.fwqmc = "(local)";
    } else {
      settings_.recipientEngine = "PostgreSQL";
      config_.fwqmc = p.host + ":" + QString::number(p.port);
      config_.dlyhm = p.user;
      config_.dlmm = p.password;
      config_.sjkmc = p.database;
    }
    config_.bdmc = "Customer";
    config_.bdzd = "lxdh";
    config_.bdzd2 = "khmc";
  }
  QStringList Pick(const QString& filter = {}, bool exact = false) {
    vcl::Connection source;
    smsdesk::OpenRecipientSource(source, config_, settings_);
    QStringList entries = smsdesk::QueryRecipients(source, config_, filter, exact);
    entries.sort();
    return entries;
  }
  smsdesk::Settings settings_;
  smsdesk::RecipientConfig config_;
};

TEST_P(SmsdeskRecipientSource, OnlyElevenDigitNumbersBeginningWith13_15_18AreListed) {
  EXPECT_EQ(Pick(), QStringList({"13900000001|甲", "13912345678|辛", "15900000002|乙", "18900000003|丙"}));
  EXPECT_EQ(Pick("0000"), QStringList({"13900000001|甲", "15900000002|乙", "18900000003|丙"}));
  EXPECT_EQ(Pick("13900000001", true), QStringList({"13900000001|甲"}));
  EXPECT_EQ(Pick("1390000000", true), QStringList());
  EXPECT_EQ(Pick("%"), QStringList());  // a character to look for, not a wildcard
  config_.bdzd2.clear();
  EXPECT_EQ(Pick("345"), QStringList({"13912345678"}));
  EXPECT_EQ(smsdesk::JoinPicked({"13900000001|甲", "15900000002|乙"}, true), "13900000001;15900000002");
  EXPECT_EQ(smsdesk::JoinPicked({}, true), "");
}

TEST_P(SmsdeskRecipientSource, TableAndColumnSettingsAreIdentifiersNeverSql) {
  // A name holding a quote names a table; it cannot end the name and add SQL of its own.
  conn_->Exec("create table \"Cu\"\"st\" (\"lx\"\"dh\" varchar(40))");
  conn_->Exec("insert into \"Cu\"\"st\" values ('13800000009')");
  config_.bdmc = "Cu\"st";
  config_.bdzd = "lx\"dh";
  config_.bdzd2.clear();
  EXPECT_EQ(Pick(), QStringList({"13800000009"}));

  config_.bdmc = "Customer\" where 1 = 0 union select 'x', 'y' --";
  config_.bdzd = "lxdh";
  EXPECT_THROW(Pick(), vcl::DbError);
  config_.bdmc = "Customer";
  config_.bdzd = "lxdh\" is not null; drop table \"Customer\" --";
  EXPECT_THROW(Pick(), vcl::DbError);
  EXPECT_EQ(conn_->Scalar("select count(*) from \"Customer\"").toInt(), 9);
}

TEST_P(SmsdeskRecipientSource, AMissingDatabaseOrNameThatIsNotPlainIsRefused) {
  config_.sjkmc = "nosuchset";
  EXPECT_THROW(Pick(), vcl::DbError);
  config_.sjkmc = "../etc/passwd";
  EXPECT_THROW(Pick(), vcl::DbError);
}

INSTANTIATE_TEST_SUITE_P(Engines, SmsdeskRecipientSource, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

// Without recipient settings of its own the picker reads the account sets dealerdesk uses:
// the demo's, not a stale file of the same name left in the data folder.
TEST(SmsdeskRecipientDefault, TheDemosAccountSetsAreThoseOfDealerdesk) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct DataHome {  // the test's data folder, the old one back at the end
    QByteArray old = qgetenv("SUITE_DATA_HOME");
    explicit DataHome(const QString& path) { qputenv("SUITE_DATA_HOME", path.toLocal8Bit()); }
    ~DataHome() { old.isNull() ? (void)qunsetenv("SUITE_DATA_HOME") : (void)qputenv("SUITE_DATA_HOME", old); }
  } home(dir.path());
  const QString data = dealer::DataFolder(), demo = dealer::DemoFolderIn(data);
  ASSERT_TRUE(data.startsWith(dir.path()));
  QDir().mkpath(demo);
  QFile ini(QDir(demo).filePath(dealer::kSettingsFileName));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[WYDATA]\r\nEngine=SQLite\r\n");
  ini.close();
  for (const auto& [folder, number] : {std::pair{demo, "13900000001"}, std::pair{data, "13900000002"}}) {
    vcl::Connection set;
    set.Open({.engine = vcl::Engine::SQLite, .database = QDir(folder).filePath("dezez4i.db")});
    set.Exec("create table CustomerMember (khmc text, lxdh text)");
    set.Exec("insert into CustomerMember values ('张三', :n)", {{"n", QString(number)}});
  }
  smsdesk::RecipientConfig c;
  c.sjkmc = "dezez4i";
  c.bdmc = "CustomerMember";
  c.bdzd = "lxdh";
  vcl::Connection source;
  smsdesk::OpenRecipientSource(source, c, smsdesk::Settings{});
  EXPECT_EQ(smsdesk::QueryRecipients(source, c, {}, false), QStringList({"13900000001"}));
}

TEST_F(SmsdeskLocalDb, RecipientSettingsKeepTheNewestRowAndAProtectedPassword) {
  smsdesk::RecipientConfig c;
  c.fwqmc = "srv";
  c.dlyhm = "sa";
  c.dlmm = "pw";
  c.sjkmc = "dezez4i";
  EXPECT_TRUE(smsdesk::SaveRecipientConfig(conn_, c));
  c = smsdesk::LoadRecipientConfig(conn_);
  EXPECT_NE(c.id, 0);
  EXPECT_EQ(c.dlmm, "pw");
  EXPECT_EQ(c.rjfl, "1");
  EXPECT_TRUE(conn_.Scalar("select dlmm from InfoConfig").toString().startsWith("DPAPI:"));
  c.bdmc = "CustomerMember";
  EXPECT_TRUE(smsdesk::SaveRecipientConfig(conn_, c));
  EXPECT_EQ(conn_.Scalar("select count(*) from InfoConfig").toInt(), 1);
  EXPECT_EQ(smsdesk::LoadRecipientConfig(conn_).bdmc, "CustomerMember");

  const smsdesk::ProductPreset* p = smsdesk::FindPreset("Sorvane汽车4S软件V12");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->sjkmc + "," + p->bdmc + "," + p->bdzd + "," + p->bdzd2, "dezez4i,CustomerMember,lxdh,khmc");
  EXPECT_EQ(smsdesk::FindPreset("Sorvane汽车4S软件V13"), nullptr);
}

// ---------------------------------------------------------------- send

class SmsdeskSend : public SmsdeskLocalDb {
 protected:
  void SetUp() override {
    SmsdeskLocalDb::SetUp();
    ASSERT_TRUE(gateway_.running());
    gateway_.gateway().AddAccount({"8001", "shop", "pw", 100});
    settings_.gatewayAddress = QString::fromStdString(gateway_.serviceAddress());
    smsdesk::UseSettings(settings_);
    ASSERT_TRUE(smsdesk::LogIn(conn_, "admin", "admin"));
  }
  smsdesk::SendResult SendText(const QString& mob, const QString& info, const QString& password = "pw") {
    return smsdesk::SendAndLog(conn_, *smsdesk::Env().proxy(), {0, "8001", "shop", password}, mob, info,
                               QDateTime(QDate(2026, 3, 8), QTime(9, 5, 7)));
  }
  GatewayServer gateway_;
};

TEST_F(SmsdeskSend, AnAcceptedSendIsLoggedWithItsCountAndTheEncodedText) {
  auto r = SendText(" 13900000001;13900000002,13900000003 ", " abc 1 您 ");
  EXPECT_TRUE(r.accepted);
  auto sent = gateway_.gateway().Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].phones, "13900000001;13900000002,13900000003");
  EXPECT_EQ(sent[0].content, "abc+1+%e6%82%a8");
  auto log = smsdesk::QueryLog(conn_, {});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].mob, " 13900000001;13900000002,13900000003 ");
  EXPECT_EQ(log[0].info, " abc 1 您 ");
  EXPECT_EQ(log[0].num, 3);
  EXPECT_EQ(log[0].oper_name, "admin");
  EXPECT_EQ(log[0].oper_no, "0001");
  EXPECT_EQ(log[0].oper_date, "2026-03-08");
  EXPECT_EQ(log[0].oper_time, "2026-03-08 09:05:07");
}

TEST_F(SmsdeskSend, ARefusedSendLogsNothingAndBringsTheGatewaysMessage) {
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kFaild, .message = "余额不足"});
  auto r = SendText("13900000001", "hello");
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.message, "余额不足");
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
  // A wrong password is refused the same way.
  r = SendText("13900000001", "hello", "nope");
  EXPECT_FALSE(r.accepted);
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
}

TEST_F(SmsdeskSend, AFailedCallThrowsAndLogsNothing) {
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kFault, .message = "server broke"});
  EXPECT_THROW(SendText("13900000001", "hello"), dealer::sms::GatewayError);
  gateway_.gateway().SetFault({.mode = smsgateway::FaultMode::kGarbage});
  EXPECT_THROW(SendText("13900000001", "hello"), dealer::sms::GatewayError);
  EXPECT_TRUE(smsdesk::QueryLog(conn_, {}).empty());
}

}  // namespace
