/*
 * Collects what the program needs around its send passes: the autostart entry, the connection
 * settings, the path of the pending record, the gateway settings and the reminder lead time. Blank
 * or absent values fall back to defaults instead of stopping the start. The record path is derived
 * from the connection settings, so those must be read first.
 */
#include "smsgate/startup.h"

#include <QDir>

#include "dealer/session.h"
#include "smsgate/send_pass.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"

namespace dealer::smsgate {

// Writing under HKEY_LOCAL_MACHINE normally needs administrator rights; without them the open
// fails and the result is false.
bool RegisterAutoStart(const std::wstring& programPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_WRITE, &key) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the closing null: with a two-byte wchar_t, 10 characters
  // give 22.
  LSTATUS rc = RegSetValueExW(key, L"KorviSms", 0, REG_SZ, reinterpret_cast<const BYTE*>(programPath.c_str()),
                              static_cast<DWORD>((programPath.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

QString SettingsFile(const QString& programSettings, const QString& dataFolder) {
  const QString file = DealerDeskSettingsFile(programSettings, dataFolder);
  return file.isEmpty() ? programSettings : file;
}

dealer::ConnectionSettings ReadConnectionSettings(const QString& programSettings, const QString& dataFolder) {
  dealer::ConnectionSettings settings = DealerDeskSettings(programSettings, dataFolder);
  if (settings.DataBase.trimmed().isEmpty()) settings.DataBase = kDefaultDb;
  return settings;
}

// The identity is hashed into the file name, so changing how it is built would leave an existing
// record unfound.
QString RecordPathOf(const dealer::ConnectionSettings& settings, const QString& dataFolder) {
  QString identity =
      QString::number(static_cast<int>(settings.engine())) + "|" + settings.ServerName.trimmed() + "|" + settings.DataBase;
  // A SQLite database name can recur in another folder, so a differing folder joins the identity.
  if (settings.engine() == vcl::Engine::SQLite && QDir::cleanPath(settings.dataFolder) != QDir::cleanPath(dataFolder))
    identity += "|" + QDir::cleanPath(settings.dataFolder);
  return RecordPathFor(dataFolder, identity);
}

sms::GatewaySettings ReadGatewaySettings(const QString& iniPath) {
  sms::GatewaySettings settings;
  auto read = [&](const wchar_t* key) {
    wchar_t buf[1024] = {};
    const std::wstring file = iniPath.toStdWString();
    DWORD n = GetPrivateProfileStringW(L"SMSGATE", key, L"", buf, 1024, file.c_str());
    return QString::fromWCharArray(buf, static_cast<int>(n)).trimmed().toStdString();
  };
  // A blank value keeps the default already in the struct.
  if (std::string address = read(L"ServiceAddress"); !address.empty()) settings.serviceAddress = address;
  if (std::string ns = read(L"Namespace"); !ns.empty()) settings.ns = ns;
  return settings;
}

int ReadReminderLeadDays(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("SELECT mr_txts_dqby FROM RepairParameterPrint ORDER BY id DESC");
  q.Open();
  // Only the newest row counts; "2" gives 2, text that is no number gives 0.
  return q.IsEmpty() ? 0 : LeadDays(q.Fields(0).AsString());
}

}  // namespace dealer::smsgate
