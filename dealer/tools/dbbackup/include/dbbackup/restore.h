// Restore of a dealership database from a backup file that dealerdesk wrote
// (dealer/backup.h): an SQLite database file, or a pg_dump archive in the custom format.
//
// A restore runs in this order and stops at the first refusal, so that nothing changes
// before everything that can be checked has been:
//   1. the name is a plain account-set name (letters, digits, '_'): it becomes a file or
//      database name, so "/", ".." or quotes never reach a path or a statement;
//   2. the file is a backup of the configured engine and reads back whole (SQLite: the
//      header and an integrity check; PostgreSQL: the archive's mark and its table of
//      contents as pg_restore reads it);
//   3. the database is not in use (SQLite: no process has its file open; PostgreSQL: no
//      session on it);
//   4. the backup is restored beside the database (SQLite: into a temporary file in the
//      same folder; PostgreSQL: into a new database), and only then swapped in (SQLite: the
//      old file is moved aside, out of everyone's reach, found open by no process, and the
//      new one renamed into its place; PostgreSQL: a rename of the databases, which the
//      server refuses while a session is on one of them). A failure up to the swap removes what was made and leaves the
//      database as it was.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "dealer/settings.h"

namespace dbbackup {

// The tool's own settings: "dbbackup.ini" beside the program, section "MASTER", with the
// keys of "KVZDBConnect.ini" ("Engine", "ServerName", "UserName", "Password"). Nothing is
// built in: an empty server is the local default server, an empty password none.
inline const QString kSettingsFileName = QStringLiteral("dbbackup.ini");
inline const QString kSettingsSection = QStringLiteral("MASTER");
// Without its own file the tool works on the account sets dealerdesk uses (see
// dealer::DealerDeskSettings): those of dealerdesk's settings file `dealerSettings`, else the
// demo's in `dataFolder`, else the SQLite files of `dataFolder`.
QString DefaultSettingsPath();
dealer::ConnectionSettings ReadSettings(const QString& iniPath);
dealer::ConnectionSettings ReadSettings(const QString& iniPath, const QString& dealerSettings, const QString& dataFolder);

// Where a restore of `database` writes: the SQLite file, or the database on its server, in words.
QString RestoreTarget(const dealer::ConnectionSettings& settings, const QString& database);

// The folder dealerdesk writes the backups of `database` to: the backup folder its system
// parameters name, else "BackUp" in dealerdesk's data folder (also when the name is not plain,
// there is no such database yet or it cannot be opened).
QString BackupFolderFor(const dealer::ConnectionSettings& settings, const QString& database);

// The dealership databases: names containing "dezez4i", in ascending order (SQLite: the
// "*.db" files of the data folder). Throws vcl::DbError when the server cannot be reached.
QStringList ListDatabases(const dealer::ConnectionSettings& settings);

enum class RestoreError {
  None,
  BadName,  // not a plain account-set name
  BadFile,  // missing, unreadable, damaged or of the other engine
  InUse,    // the database is open elsewhere
  Failed,   // the engine failed; the database is as it was
};

struct RestoreResult {
  RestoreError error = RestoreError::None;
  QString detail;  // the reason in words, for the log and the tests
  bool ok() const { return error == RestoreError::None; }
};

// Checks a backup file for the engine without changing anything.
RestoreResult CheckBackupFile(vcl::Engine engine, const QString& file);

// Restores `database` from `file`, replacing the database of that name when there is one.
RestoreResult Restore(const dealer::ConnectionSettings& settings, const QString& database, const QString& file);

// For tests: called after the backup has been restored beside the database and before the
// swap (the temporary file's path or the new database's name is passed).
void SetBeforeSwapHook(std::function<void(const QString& staged)> hook);

}  // namespace dbbackup
