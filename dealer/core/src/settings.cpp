/*
 * Turns the settings file into connection parameters for either engine and opens databases with
 * them. DealerDeskSettings picks the file and its data folder, Read fills a ConnectionSettings,
 * and Params turns that into what OpenDatabase hands to the connection. SQLite databases are files
 * in the data folder, while PostgreSQL ones are names on a server. Failures surface as
 * vcl::DbError, and for PostgreSQL a second connection to the server's own database decides which
 * explanation the user gets.
 */
#include "dealer/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

#include "win/folders.h"
#include "win/profile.h"
#include "win/text.h"

namespace dealer {

namespace {
QString ReadKey(const QString& file, const QString& key, const QString& section = kSettingsSection) {
  std::vector<wchar_t> buf(4096);
  const std::wstring f = file.toStdWString(), s = section.toStdWString(), k = key.toStdWString();
  // The count returned leaves out the terminating null, so it serves as the string length; a value
  // over 4095 characters is cut to fit the buffer.
  DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), L"", buf.data(), static_cast<DWORD>(buf.size()), f.c_str());
  return QString::fromWCharArray(buf.data(), static_cast<int>(n));
}
}  // namespace

vcl::Engine ConnectionSettings::engine() const {
  // Spaces around the name and its case do not matter: " PGSQL " selects PostgreSQL.
  const QString e = Engine.trimmed();
  if (e.compare("PostgreSQL", Qt::CaseInsensitive) == 0 || e.compare("postgres", Qt::CaseInsensitive) == 0 ||
      e.compare("pgsql", Qt::CaseInsensitive) == 0)
    return vcl::Engine::PostgreSQL;
  // Any other text, a misspelt engine name included, selects SQLite without an error.
  return vcl::Engine::SQLite;
}

ConnectionSettings ConnectionSettings::Read(const QString& iniPath, const QString& dataFolder) {
  return ReadSection(iniPath, dataFolder, kSettingsSection);
}

ConnectionSettings ConnectionSettings::ReadSection(const QString& iniPath, const QString& dataFolder,
                                                   const QString& section) {
  ConnectionSettings s;
  s.ServerName = ReadKey(iniPath, "ServerName", section);
  s.UserName = ReadKey(iniPath, "UserName", section);
  // Password alone goes through UnprotectPassword; LoginPass and the other keys are kept as read.
  s.Password = UnprotectPassword(ReadKey(iniPath, "Password", section));
  s.LoginPass = ReadKey(iniPath, "LoginPass", section);
  s.Client = ReadKey(iniPath, "Client", section);
  s.Engine = ReadKey(iniPath, "Engine", section);
  s.DataBase = ReadKey(iniPath, "DataBase", section);
  // The folder comes from the caller, not from the file, and Params needs it to place SQLite
  // files.
  s.dataFolder = dataFolder;
  return s;
}

// The result is in SQL Server's OLE DB form whatever engine() says; OpenDatabase goes through
// Params instead.
QString ConnectionSettings::ConnectionString(const QString& database) const {
  return "Provider=SQLOLEDB.1;Password=" + Password + ";Persist Security Info=False;User ID=" + UserName +
         ";Initial Catalog=" + database + ";Data Source=" + ServerName;
}

bool IsPlainDatabaseName(const QString& name) {
  // For SQLite the name becomes part of a file path, so dots and separators are not admitted; 63
  // is also PostgreSQL's limit for an identifier.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
  return plain.match(name).hasMatch();
}

vcl::ConnectionParams ConnectionSettings::Params(const QString& database, bool mustExist) const {
  if (!IsPlainDatabaseName(database))
    throw vcl::DbError(QStringLiteral("数据库名称[%1]无效").arg(database));
  vcl::ConnectionParams p;
  p.engine = engine();
  if (p.engine == vcl::Engine::SQLite) {
    p.database = QDir(dataFolder).filePath(database + ".db");
    // With mustExist false the path is returned even when no file is there, which lets
    // DatabaseExists do its own test.
    if (mustExist && !QFileInfo::exists(p.database))
      throw vcl::DbError(QStringLiteral("无法打开数据库[%1]：文件%2不存在").arg(database, p.database));
    // User, password, host and port stay at their defaults for SQLite.
    return p;
  }
  p.database = database;
  p.user = UserName;
  p.password = Password;
  QString server = ServerName.trimmed();
  // A port may follow a colon or a comma: "db1:5433" gives host "db1" and port 5433, while plain
  // "db1" does not match and leaves p.port untouched.
  static const QRegularExpression withPort(QStringLiteral("^(.*)[:,](\\d+)$"));
  auto m = withPort.match(server);
  if (m.hasMatch()) {
    server = m.captured(1);
    p.port = m.captured(2).toInt();
  }
  p.host = server;
  return p;
}

namespace {
// libpq's words for a refused login, in English and in the Chinese of its translations.
bool IsLoginRefused(const QString& text) {
  // The words below are in lower case, so the message must be too.
  const QString t = text.toLower();
  for (const char* w : {"password", "authentication", "role", "认证", "口令", "密码", "角色"})
    if (t.contains(QString::fromUtf8(w))) return true;
  return false;
}
}  // namespace

void OpenDatabase(vcl::Connection& conn, const ConnectionSettings& settings, const QString& database) {
  // Outside the try, so an invalid name is reported as Params words it, without a probe.
  const vcl::ConnectionParams p = settings.Params(database);
  try {
    conn.Open(p);
    return;
  } catch (const vcl::DbError& e) {
    // SQLite has no server to probe; its error goes on unchanged.
    if (p.engine != vcl::Engine::PostgreSQL) throw;
    const QString detail = QStringLiteral("\n\n(") + e.Message().trimmed() + ")";
    // Used in the messages only; Params still passes an empty host on.
    const QString server = settings.ServerName.trimmed().isEmpty() ? QStringLiteral("localhost") : settings.ServerName;
    // The server's own database tells a missing database from a refused login or a
    // server that does not answer, whatever language the driver speaks.
    vcl::Connection probe;
    try {
      // The failed database was already the one to probe, so the first error is thrown into the
      // handler below instead of connecting again.
      if (database == QLatin1String("postgres")) throw e;
      probe.Open(settings.Params(QStringLiteral("postgres")));
    } catch (const vcl::DbError& again) {
      // The probe's error chooses the explanation, but the text and native code passed on are
      // those of the first failure.
      if (IsLoginRefused(again.Message()))
        throw vcl::DbError(QStringLiteral("数据库服务器【%1】拒绝了用户【%2】：用户名或密码不正确，"
                                          "请检查KVZDBConnect.ini中的UserName和Password。")
                                   .arg(server, settings.UserName) +
                               detail,
                           {}, e.NativeCode());
      throw vcl::DbError(QStringLiteral("无法连接数据库服务器【%1】：请确认服务器已启动，"
                                        "并检查KVZDBConnect.ini中的ServerName（主机、主机:端口或套接字文件夹）。")
                                 .arg(server) +
                             detail,
                         {}, e.NativeCode());
    }
    // The probe got in, so server and login work and the database itself is reported as missing.
    throw vcl::DbError(QStringLiteral("数据库服务器【%1】上没有数据库【%2】。首次使用请运行 dealerdesk --demo "
                                      "建立默认数据库和演示帐套，或由管理员恢复该数据库。")
                               .arg(server, database) +
                           detail,
                       {}, e.NativeCode());
  }
}

// Answers false only for a missing database: an invalid name or an unreachable server throws.
bool DatabaseExists(const ConnectionSettings& settings, const QString& database) {
  const vcl::ConnectionParams p = settings.Params(database, false);
  if (p.engine == vcl::Engine::SQLite) return QFileInfo::exists(p.database);
  vcl::Connection server;
  // pg_database lists the databases of the whole server, so it can be read without connecting to
  // the one in question.
  OpenDatabase(server, settings, QStringLiteral("postgres"));
  return server.Scalar("select count(*) from pg_database where datname = :n", {{"n", database}}).toInt() > 0;
}

// PostgreSQL only. Background workers and the asking connection itself are left out, so 0 means
// that no other client is connected to the database.
int SessionsOn(vcl::Connection& server, const QString& database) {
  return server
      .Scalar("select count(*) from pg_stat_activity where datname = :n and backend_type = 'client backend' "
              "and pid <> pg_backend_pid()",
              {{"n", database}})
      .toInt();
}

QString ProgramFolder() { return QString::fromStdWString(win::ProgramDir()); }
QString DefaultSettingsPath() { return QDir(ProgramFolder()).filePath(kSettingsFileName); }
QString DataFolder() {
  return QDir(QString::fromStdWString(win::SpecialFolder(CSIDL_APPDATA))).filePath("dealerdesk");
}

QString DemoFolderIn(const QString& dataFolder) { return QDir(dataFolder).filePath("demo"); }

QString DealerDeskSettingsFile(const QString& programSettings, const QString& dataFolder) {
  // The program's own settings win over the demo's; an empty result means that neither file
  // exists.
  if (!programSettings.isEmpty() && QFileInfo::exists(programSettings)) return programSettings;
  const QString demoSettings = QDir(DemoFolderIn(dataFolder)).filePath(kSettingsFileName);
  if (QFileInfo::exists(demoSettings)) return demoSettings;
  return {};
}

// The file chosen also decides the data folder, so a database "abc" under the demo's SQLite
// settings is demo/abc.db inside dataFolder.
ConnectionSettings DealerDeskSettings(const QString& programSettings, const QString& dataFolder) {
  const QString file = DealerDeskSettingsFile(programSettings, dataFolder);
  if (file.isEmpty()) {  // no settings: the SQLite engine
    ConnectionSettings files;
    files.dataFolder = dataFolder;
    return files;
  }
  // The demo's settings name the account sets in the demo's own folder.
  return ConnectionSettings::Read(file, file == programSettings ? dataFolder : DemoFolderIn(dataFolder));
}

}  // namespace dealer
