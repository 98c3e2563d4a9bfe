// Backup of the current account set's database to a file, used by the backup form and
// by the backup offered at exit: SQLite's online backup into a file, pg_dump's custom
// format for PostgreSQL. The file is written under a temporary name in the target folder
// and renamed at the end, so a failed backup leaves no file, and an existing file is
// never overwritten.
#pragma once
#include <QDateTime>
#include <QString>

#include "vcl/data.h"

namespace dealer {

// "<database>_yyyy-MM-dd hh.mm.ss" in `folder` (no extension).
QString BackupFilePath(const QString& folder, const QString& database, const QDateTime& at);

// The default backup folder: "BackUp" beside the program.
QString DefaultBackupFolder();

// Writes the backup; false with `error` set when the folder is missing or not writable,
// the file exists, or the engine fails.
bool BackupDatabaseTo(vcl::Connection& conn, const QString& file, QString* error);

}  // namespace dealer
