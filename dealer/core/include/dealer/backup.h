// Backup of the current account set's database to a file, used by the backup form and
// by the backup offered at exit: SQLite's online backup into a file, pg_dump's custom
// format for PostgreSQL. The file is written under a temporary name in the target folder
// and renamed at the end, so a failed backup leaves no file, and an existing file is
// never overwritten.
#pragma once
#include <QDateTime>
#include <QString>

#include "vcl/data.h"

struct sqlite3;

namespace dealer {

// The extension of a backup file, the kind of file the restore tool reads for the engine:
// ".db" (a SQLite database file) or ".dump" (pg_dump's custom archive).
QString BackupExtension(vcl::Engine engine);
// The name of a new backup in `folder`: "<database>_yyyy-MM-dd hh.mm.ss" and the extension;
// when a file of that name is there already, "_2", "_3", ... before the extension, the
// first that is free.
QString BackupFilePath(const QString& folder, const QString& database, const QDateTime& at, vcl::Engine engine);
// Backs `conn` up into `folder` under BackupFilePath, taking the next free name when a
// backup of the same name appears meanwhile (another workstation, the same second); the
// path written goes to `written`. False with the cause in `error` otherwise.
bool BackupDatabaseToFolder(vcl::Connection& conn, const QString& folder, const QString& database, const QDateTime& at,
                            QString* written, QString* error);

// The default backup folder: "BackUp" in the data folder (the program folder may be read-only
// or a build tree).
QString DefaultBackupFolder();
// The backup folder of the account set open on `conn`: the one its system parameters name
// (the newest row), else DefaultBackupFolder(); also for a set too old to have the setting.
QString BackupFolderOf(vcl::Connection& conn);

// Writes the backup; false with `error` set when the folder is missing or not writable,
// the file exists, or the engine fails.
bool BackupDatabaseTo(vcl::Connection& conn, const QString& file, QString* error);

// The two engine steps, shared with the restore tool.
// Copies every page of `source` into the database file `target` (made when missing) in one
// step, so the copy is one consistent state of the source; false with `error` set.
bool CopySqlitePages(sqlite3* source, const QString& target, QString* error);
// Runs a PostgreSQL client program (pg_dump, pg_restore) with `args` followed by the server,
// port and user of `p`; its password goes through the environment, never the command line.
// False with the program's error output in `error` when it fails or cannot be started.
bool RunPgClient(const QString& program, const vcl::ConnectionParams& p, QStringList args, QString* error);

}  // namespace dealer
