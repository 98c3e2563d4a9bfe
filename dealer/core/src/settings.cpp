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
  DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), L"", buf.data(), static_cast<DWORD>(buf.size()), f.c_str());
  return QString::fromWCharArray(buf.data(), static_cast<int>(n));
}
}  // namespace

vcl::Engine ConnectionSettings::engine() const {
  const QString e = Engine.trimmed();
  if (e.compare("PostgreSQL", Qt::CaseInsensitive) == 0 || e.compare("postgres", Qt::CaseInsensitive) == 0 ||
      e.compare("pgsql", Qt::CaseInsensitive) == 0)
    return vcl::Engine::PostgreSQL;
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
  s.Password = UnprotectPassword(ReadKey(iniPath, "Password", section));
  s.LoginPass = ReadKey(iniPath, "LoginPass", section);
  s.Client = ReadKey(iniPath, "Client", section);
  s.Engine = ReadKey(iniPath, "Engine", section);
  s.dataFolder = dataFolder;
  return s;
}

QString ConnectionSettings::ConnectionString(const QString& database) const {
  return "Provider=SQLOLEDB.1;Password=" + Password + ";Persist Security Info=False;User ID=" + UserName +
         ";Initial Catalog=" + database + ";Data Source=" + ServerName;
}

bool IsPlainDatabaseName(const QString& name) {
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
    if (mustExist && !QFileInfo::exists(p.database))
      throw vcl::DbError(QStringLiteral("无法打开数据库[%1]：文件%2不存在").arg(database, p.database));
    return p;
  }
  p.database = database;
  p.user = UserName;
  p.password = Password;
  QString server = ServerName.trimmed();
  static const QRegularExpression withPort(QStringLiteral("^(.*)[:,](\\d+)$"));
  auto m = withPort.match(server);
  if (m.hasMatch()) {
    server = m.captured(1);
    p.port = m.captured(2).toInt();
  }
  p.host = server;
  return p;
}

QString ProgramFolder() { return QString::fromStdWString(win::ProgramDir()); }
QString DefaultSettingsPath() { return QDir(ProgramFolder()).filePath(kSettingsFileName); }
QString DataFolder() {
  return QDir(QString::fromStdWString(win::SpecialFolder(CSIDL_APPDATA))).filePath("dealerdesk");
}

}  // namespace dealer
