/*
 * Takes the program from its command line to its exit code. RunDealerDesk either protects the
 * password in the settings file and ends, or obtains the connection settings, runs the login
 * dialog on them and destroys the shared data afterwards. In demo mode the settings come from
 * PrepareDemo, which builds two account sets when the default database does not exist yet. Seeds
 * handed to AddDemoSeed must be registered before that moment, since they run once, at the end of
 * the building.
 */
#include "dealer/dealerdesk.h"

#include <cstdio>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <vector>

#include "dealer/data_module.h"
#include "dealer/login_form.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "vcl/dialect.h"
#include "win/profile.h"

namespace dealer {

// Starts at 1 because args[0] is the program itself. Unknown arguments are ignored, and so is a
// --settings that comes last with no path after it.
StartOptions ParseArguments(const QStringList& args) {
  StartOptions o;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--demo") o.demo = true;
    else if (args[i] == "--settings" && i + 1 < args.size()) o.settingsPath = args[++i];
    else if (args[i] == "--protect-password") o.protectPassword = true;
  }
  return o;
}

void CreateAccountSetDatabase(const ConnectionSettings& settings, const QString& database,
                              const schema::SeedOptions& options) {
  vcl::ConnectionParams p = settings.Params(database, false);
  if (p.engine == vcl::Engine::SQLite) {
    QDir().mkpath(QFileInfo(p.database).absolutePath());
  } else {
    // PostgreSQL cannot be asked to connect to a database that does not exist yet, so the create
    // statement is sent through the server's maintenance database. The name is quoted as an
    // identifier because a database name cannot be a bound parameter.
    vcl::ConnectionParams admin = p;
    admin.database = "postgres";
    vcl::Connection server;
    server.Open(admin);
    server.Exec("create database " + vcl::Dialect::QuoteIdent(database));
  }
  vcl::Connection conn;
  conn.Open(p);
  schema::CreateAccountSet(conn, options, AllRightsText());
}

QString DemoFolder() { return DemoFolderIn(DataFolder()); }

namespace {
// A function-local static exists from its first use, so a seed can be added even while other
// files' static objects are still being constructed.
std::vector<std::function<void(vcl::Connection&)>>& DemoSeeds() {
  static std::vector<std::function<void(vcl::Connection&)>> seeds;
  return seeds;
}
}  // namespace

void AddDemoSeed(std::function<void(vcl::Connection&)> seed) { DemoSeeds().push_back(std::move(seed)); }

ConnectionSettings PrepareDemo(const QString& programSettings) {
  const QString folder = DemoFolder();
  QDir().mkpath(folder);
  if (programSettings.isEmpty() || !QFile::exists(programSettings)) {
    const QString ini = QDir(folder).filePath(kSettingsFileName);
    // An ini already in the demo folder is kept, so changes made to it survive the next demo
    // start.
    if (!QFile::exists(ini)) {
      QFile f(ini);
      if (f.open(QIODevice::WriteOnly))
        f.write("[WYDATA]\r\nEngine=SQLite\r\nServerName=\r\nUserName=\r\nPassword=\r\nLoginPass=\r\nClient=\r\n");
    }
  }
  // The same rule the programs beside dealerdesk follow to find its account sets.
  const ConnectionSettings s = DealerDeskSettings(programSettings, DataFolder());
  // The presence of the default database alone decides whether the demo is built; later starts
  // reuse what is there, with the data entered meanwhile.
  if (!DatabaseExists(s, kDefaultDb)) CreateDemoAccountSets(s);
  return s;
}

// Both sets get the same administrator password and company name. A second set left by an
// interrupted run is kept, and only the default one is then created.
void CreateDemoAccountSets(const ConnectionSettings& s) {
  const QString password = qEnvironmentVariableIsSet("DEALERDESK_DEMO_PASSWORD")
                               ? qEnvironmentVariable("DEALERDESK_DEMO_PASSWORD")
                               : QStringLiteral("admin");
  schema::SeedOptions o;
  o.adminPasswordStored = HashPassword(password);
  o.companyName = "演示汽车服务有限公司";
  const QString second = kDefaultDb + "1";
  // The second set first: the default database, made last, is what marks the demo as made.
  if (!DatabaseExists(s, second)) CreateAccountSetDatabase(s, second, o);
  CreateAccountSetDatabase(s, kDefaultDb, o);
  vcl::Connection conn;
  conn.Open(s.Params(kDefaultDb));
  const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
  conn.Exec("insert into SystemAccountSet (ztbm, ztmc, cjsj, sjkmc, sjkbs) values "
            "('01', '本部', :t, :db0, 'YES'), ('02', '演示分店', :t, :db1, 'NO')",
            {{"t", now}, {"db0", kDefaultDb}, {"db1", second}});
  // A counter clerk with the sales rights only, to show menus by rights.
  conn.Exec("insert into TableUsers (DM, MC, MC_JM, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX, BZ) "
            "values ('2', '张三', 'ZS', :mm, 'YES', '否', '*N*', :qx, '前台')",
            {{"mm", HashPassword(password)}, {"qx", "*qx4004@,*qx103@,*qx115@,*qx24@,*qx271@"}});
  // The seeds run in the order they were added, on the default database only, after the account
  // set list and the clerk are in place.
  for (const auto& seed : DemoSeeds()) seed(conn);
}

// Returns false when there is nothing to do as well as when writing fails: an empty password, or
// one that UnprotectPassword changes and which therefore counts as protected already. A second run
// on the same file thus leaves it alone instead of protecting the password twice.
bool ProtectSettingsPassword(const QString& iniPath) {
  std::vector<wchar_t> buf(4096);
  const std::wstring file = iniPath.toStdWString(), section = kSettingsSection.toStdWString();
  DWORD n = GetPrivateProfileStringW(section.c_str(), L"Password", L"", buf.data(), static_cast<DWORD>(buf.size()),
                                     file.c_str());
  const QString value = QString::fromWCharArray(buf.data(), static_cast<int>(n));
  if (value.isEmpty() || UnprotectPassword(value) != value) return false;
  const std::wstring stored = ProtectPassword(value).toStdWString();
  return WritePrivateProfileStringW(section.c_str(), L"Password", stored.c_str(), file.c_str());
}

int RunDealerDesk(QApplication& app, const StartOptions& options) {
  app.setApplicationDisplayName(kAppTitle);
  // Handled before any settings are read or a database is opened; the process ends with 0 when the
  // password was rewritten and 1 otherwise.
  if (options.protectPassword) {
    const QString ini = options.settingsPath.isEmpty() ? DefaultSettingsPath() : options.settingsPath;
    return ProtectSettingsPassword(ini) ? 0 : 1;
  }
  ConnectionSettings settings;
  try {
    settings = options.demo ? PrepareDemo(options.settingsPath.isEmpty() ? DefaultSettingsPath() : options.settingsPath)
                            : ConnectionSettings::Read(
                                  options.settingsPath.isEmpty() ? DefaultSettingsPath() : options.settingsPath,
                                  DataFolder());
  } catch (const std::exception& e) {
    vcl::MsgBox(QString::fromLocal8Bit(e.what()), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, nullptr, kAppTitle);
    return 1;
  }
  if (options.demo) {
    // Said on the console once the demo account sets stand, before the login opens.
    std::fputs("dealerdesk: the demo account sets are ready\n", stdout);
    // Flushed at once, because stdout is buffered when it goes to a pipe and a waiting reader
    // would otherwise see the line only at exit.
    std::fflush(stdout);
  }
  int code = 0;
  {
    // The inner block destroys the login form before DestroyData runs, so the form never outlives
    // the shared data it may refer to.
    TForm_win_user login(settings);
    login.exec();
    code = login.OpenStepFailed() ? 1 : 0;
  }
  DestroyData();
  return code;
}

}  // namespace dealer
