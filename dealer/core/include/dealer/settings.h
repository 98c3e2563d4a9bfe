// Connection settings of dealerdesk: "KVZDBConnect.ini", section "WYDATA", beside the
// program. The key "Engine" names the database engine ("SQLite" when absent or empty,
// else "PostgreSQL"). With SQLite every account set is a file "<database>.db" in the
// program's data folder; with PostgreSQL every account set is a database on the server
// "ServerName" ("host", "host:port" or the folder of the server's Unix socket).
#pragma once
#include <QString>

#include "vcl/data.h"

namespace dealer {

inline const QString kSettingsFileName = QStringLiteral("KVZDBConnect.ini");
inline const QString kSettingsSection = QStringLiteral("WYDATA");

struct ConnectionSettings {
  QString ServerName, UserName, Password, LoginPass, Client, Engine;
  QString DataBase;  // the one database of a tool that works on a single account set (smsgate)
  QString dataFolder;  // folder of the SQLite database files

  vcl::Engine engine() const;
  // Reads the file; a missing file or key gives empty values. A "Password" stored
  // protected is unprotected; a clear one is taken as it stands.
  static ConnectionSettings Read(const QString& iniPath, const QString& dataFolder);
  // The same keys from another section of the file.
  static ConnectionSettings ReadSection(const QString& iniPath, const QString& dataFolder, const QString& section);

  // The connection string of the original program's provider, built from the values as
  // read (shown nowhere; kept for the record of what was configured).
  QString ConnectionString(const QString& database) const;
  // Connection parameters for one database. Throws vcl::DbError when the database name
  // is not a plain name (letters, digits, '_') or, with SQLite, its file does not exist
  // and `mustExist` is set.
  vcl::ConnectionParams Params(const QString& database, bool mustExist = true) const;
};

// Opens `database` with these settings. When the server refuses, the DbError thrown says
// in words what is wrong: the server does not answer, it has no such database (and how
// the first one is made), or it refused the user name or password; the driver's own text
// follows on a line of its own.
void OpenDatabase(vcl::Connection& conn, const ConnectionSettings& settings, const QString& database);
// Whether the account-set database exists (the file with SQLite, on the server with
// PostgreSQL; a server that cannot be reached throws as OpenDatabase does).
bool DatabaseExists(const ConnectionSettings& settings, const QString& database);
// The clients' sessions on the PostgreSQL database `database`, asked on `server` (its own
// session left out). The server's own workers (autovacuum) are not counted: they leave by
// themselves when the database is dropped or renamed.
int SessionsOn(vcl::Connection& server, const QString& database);

// Whether a database name may be used (letters, digits, '_' only; it becomes a file name).
bool IsPlainDatabaseName(const QString& name);

QString ProgramFolder();            // folder of the running program
QString DefaultSettingsPath();      // ProgramFolder()/KVZDBConnect.ini
QString DataFolder();               // the program's data folder (moves with SUITE_DATA_HOME)
QString DemoFolderIn(const QString& dataFolder);  // where the demo keeps its account sets: <data>/demo
// The account sets dealerdesk works with, for the programs beside it: those of the settings
// file `programSettings` (the program folder's KVZDBConnect.ini) where it exists, SQLite files
// in `dataFolder`; else the demo's (DemoFolderIn(dataFolder), with its own settings file)
// where the demo was made; else SQLite files in `dataFolder`.
ConnectionSettings DealerDeskSettings(const QString& programSettings, const QString& dataFolder);

// The text a protected password is stored as, and back. Unprotect of a text that is not
// protected returns it unchanged.
QString ProtectPassword(const QString& clear);
QString UnprotectPassword(const QString& stored);
// The same text form sealed at machine scope (CRYPTPROTECT_LOCAL_MACHINE): every user of
// the computer can open it. For passwords the SMS programs store in a database, which any
// user who runs them must be able to send on (the SMS gateway account's, the recipient
// database's). Unprotect gives a value that is no protected
// text, or cannot be opened, back unchanged (a password stored in the clear by older data)
// and tells through wasProtected which it was, so that the next save can protect it.
QString ProtectForMachine(const QString& clear);
QString UnprotectForMachine(const QString& stored, bool* wasProtected = nullptr);

}  // namespace dealer
