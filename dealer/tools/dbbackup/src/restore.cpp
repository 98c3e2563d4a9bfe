#include "dbbackup/restore.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

#include "dealer/backup.h"
#include "dealer/database_files.h"
#include "vcl/dialect.h"

namespace dbbackup {

namespace {

std::function<void(const QString&)>& BeforeSwapHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

RestoreResult Refuse(RestoreError error, const QString& detail) { return {error, detail}; }

// ---------------------------------------------------------------- SQLite

// The first 16 bytes of every SQLite database file.
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
// The first 5 bytes of a pg_dump archive in the custom format.
constexpr char kPgDumpMagic[] = "PGDMP";

QByteArray Head(const QString& file, int n) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(n);
}

// An SQLite connection closed when it goes out of scope.
struct SqliteHandle {
  sqlite3* db = nullptr;
  ~SqliteHandle() { sqlite3_close(db); }
  QString Error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open"); }
};

bool OpenSqlite(SqliteHandle& h, const QString& file, int flags) {
  return sqlite3_open_v2(QFile::encodeName(file).constData(), &h.db, flags, nullptr) == SQLITE_OK;
}

RestoreResult CheckSqliteFile(const QString& file) {
  if (Head(file, 16) != QByteArray(kSqliteMagic, 16))
    return Refuse(RestoreError::BadFile, "not an SQLite database file: " + file);
  SqliteHandle h;
  if (!OpenSqlite(h, file, SQLITE_OPEN_READONLY)) return Refuse(RestoreError::BadFile, h.Error());
  sqlite3_stmt* st = nullptr;
  QString verdict;
  if (sqlite3_prepare_v2(h.db, "pragma integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  else
    verdict = h.Error();
  sqlite3_finalize(st);
  if (verdict != QLatin1String("ok")) return Refuse(RestoreError::BadFile, "damaged SQLite file: " + verdict);
  return {};
}

// Copies the backup into `temp` page by page, the way the shell's ".restore" does.
RestoreResult CopySqlite(const QString& backup, const QString& temp) {
  SqliteHandle source;
  if (!OpenSqlite(source, backup, SQLITE_OPEN_READONLY)) return Refuse(RestoreError::BadFile, source.Error());
  QString error;
  if (!dealer::CopySqlitePages(source.db, temp, &error)) return Refuse(RestoreError::Failed, error);
  return {};
}

// Brings the old database file to a state that belongs to it alone: opening it rolls back
// a journal left by a crash and the last close folds a write-ahead log into the file, so no
// side file is left that SQLite would later apply to the restored database.
void SettleOldDatabase(const QString& file) {
  if (!QFileInfo::exists(file)) return;
  SqliteHandle h;
  if (OpenSqlite(h, file, SQLITE_OPEN_READWRITE))
    sqlite3_exec(h.db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
}

RestoreResult RestoreSqlite(const dealer::ConnectionSettings& settings, const QString& database,
                            const QString& backup) {
  using dealer::DatabaseFileAside;
  using dealer::FileOpenByAnyProcess;
  const QString target = settings.Params(database, false).database;
  const QFileInfo info(target);
  if (!QFileInfo(info.absolutePath()).isDir()) return Refuse(RestoreError::Failed, "no data folder: " + info.absolutePath());
  // Idle SQLite connections hold no lock, so a lock test would miss a dealerdesk that sits on
  // the login window: what counts is whether a process has the file open.
  if (FileOpenByAnyProcess(target)) return Refuse(RestoreError::InUse, "database in use: " + target);
  // What a restore of this database that was killed left behind, and no process holds.
  for (const QFileInfo& left :
       QDir(info.absolutePath()).entryInfoList({"." + info.fileName() + ".*.part", "." + info.fileName() + ".*.part-journal"},
                                               QDir::Files | QDir::Hidden))
    if (!FileOpenByAnyProcess(left.absoluteFilePath())) QFile::remove(left.absoluteFilePath());
  const QString temp =
      QDir(info.absolutePath()).filePath("." + info.fileName() + "." + QUuid::createUuid().toString(QUuid::Id128) + ".part");
  auto cleanUp = [&temp] {
    for (const char* suffix : {"", "-journal"}) QFile::remove(temp + suffix);
  };
  RestoreResult r = CopySqlite(backup, temp);
  if (!r.ok()) {
    cleanUp();
    return r;
  }
  if (BeforeSwapHook()) BeforeSwapHook()(temp);
  SettleOldDatabase(target);
  // The old file out of everyone's reach before the look for users, so that nobody can open
  // it between that look and the swap (and then write into a file that is gone).
  DatabaseFileAside old(target);
  if (old.state() == DatabaseFileAside::State::InUse || old.state() == DatabaseFileAside::State::Failed) {
    cleanUp();
    return old.state() == DatabaseFileAside::State::InUse ? Refuse(RestoreError::InUse, "database in use: " + target)
                                                          : Refuse(RestoreError::Failed, "cannot move " + target);
  }
  // Side files of the old database (only a damaged one that would not open leaves any).
  for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(target + suffix);
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    cleanUp();
    return Refuse(RestoreError::Failed, "cannot replace " + target);  // the old file goes back
  }
  old.Remove();
  return {};
}

// ---------------------------------------------------------------- PostgreSQL

RestoreResult CheckPgArchive(const QString& file) {
  if (Head(file, 5) != QByteArray(kPgDumpMagic)) return Refuse(RestoreError::BadFile, "not a pg_dump archive: " + file);
  QString error;
  if (!dealer::RunPgClient("pg_restore", {}, {"--list", "--file", "/dev/null", file}, &error))
    return Refuse(RestoreError::BadFile, error);
  return {};
}

bool DatabaseOnServer(vcl::Connection& server, const QString& database) {
  return server.Scalar("select count(*) from pg_database where datname = :n", {{"n", database}}).toInt() > 0;
}

void DropQuietly(vcl::Connection& server, const QString& database) {
  try {
    server.Exec("drop database if exists " + vcl::Dialect::QuoteIdent(database));
  } catch (const vcl::DbError&) {
  }
}

// Staged databases of restores that were killed: made over an hour ago and with no session
// (a restore under way holds one while it loads). A retired old database is never dropped
// here: after a kill between the two renames it holds the only copy of the old data.
void DropKilledRestores(vcl::Connection& server, qint64 now) {
  vcl::Query q(server);
  q.SetSQL("select datname from pg_database where datname like 'dbrestore_new_%'");
  q.Open();
  QStringList names;
  for (; !q.Eof(); q.Next()) names << q.FieldByName("datname").AsString();
  for (const QString& name : names) {
    bool ok = false;
    const qint64 made = name.section('_', 2, 2).toLongLong(&ok);
    if (ok && now - made > 3600 && dealer::SessionsOn(server, name) == 0) DropQuietly(server, name);
  }
}

RestoreResult RestorePostgres(const dealer::ConnectionSettings& settings, const QString& database,
                              const QString& backup) {
  vcl::Connection server;
  try {
    dealer::OpenDatabase(server, settings, QStringLiteral("postgres"));
  } catch (const vcl::DbError& e) {
    return Refuse(RestoreError::Failed, e.Message());
  }
  // Names of our own making, never longer than the server keeps (63 bytes); the staged one
  // carries the time it was made, so that a later restore knows a killed one's leftover.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QString id = QUuid::createUuid().toString(QUuid::Id128).left(20);
  const QString staged = "dbrestore_new_" + QString::number(now) + "_" + id, retired = "dbrestore_old_" + id;
  try {
    if (dealer::SessionsOn(server, database) > 0) return Refuse(RestoreError::InUse, "database in use: " + database);
    DropKilledRestores(server, now);
    server.Exec("create database " + vcl::Dialect::QuoteIdent(staged));
  } catch (const vcl::DbError& e) {
    return Refuse(RestoreError::Failed, e.Message());
  }
  QString error;
  vcl::ConnectionParams p = settings.Params(QStringLiteral("postgres"));
  const QStringList args{"--dbname", staged, "--no-owner", "--exit-on-error", "--single-transaction", backup};
  if (!dealer::RunPgClient("pg_restore", p, args, &error)) {
    DropQuietly(server, staged);
    return Refuse(RestoreError::Failed, error);
  }
  if (BeforeSwapHook()) BeforeSwapHook()(staged);
  // The server refuses to rename a database that has a session, so the swap cannot pull the
  // old database from under a user who connected meanwhile.
  bool oldMoved = false;
  try {
    if (DatabaseOnServer(server, database)) {
      server.Exec("alter database " + vcl::Dialect::QuoteIdent(database) + " rename to " +
                  vcl::Dialect::QuoteIdent(retired));
      oldMoved = true;
    }
    server.Exec("alter database " + vcl::Dialect::QuoteIdent(staged) + " rename to " +
                vcl::Dialect::QuoteIdent(database));
  } catch (const vcl::DbError& e) {
    if (oldMoved) {
      try {
        server.Exec("alter database " + vcl::Dialect::QuoteIdent(retired) + " rename to " +
                    vcl::Dialect::QuoteIdent(database));
      } catch (const vcl::DbError&) {
        // The old data stays whole under its temporary name; say where.
        DropQuietly(server, staged);
        return Refuse(RestoreError::Failed, e.Message() + "\nold database kept as " + retired);
      }
    }
    DropQuietly(server, staged);
    const bool busy = dealer::SessionsOn(server, database) > 0;
    return Refuse(busy ? RestoreError::InUse : RestoreError::Failed, e.Message());
  }
  if (oldMoved) DropQuietly(server, retired);
  return {};
}

}  // namespace

QString DefaultSettingsPath() { return QDir(dealer::ProgramFolder()).filePath(kSettingsFileName); }

dealer::ConnectionSettings ReadSettings(const QString& iniPath) {
  return ReadSettings(iniPath, dealer::DefaultSettingsPath(), dealer::DataFolder());
}

dealer::ConnectionSettings ReadSettings(const QString& iniPath, const QString& dealerSettings, const QString& dataFolder) {
  if (QFileInfo::exists(iniPath)) return dealer::ConnectionSettings::ReadSection(iniPath, dataFolder, kSettingsSection);
  return dealer::DealerDeskSettings(dealerSettings, dataFolder);
}

QString RestoreTarget(const dealer::ConnectionSettings& settings, const QString& database) {
  const vcl::ConnectionParams p = settings.Params(database, false);
  if (p.engine == vcl::Engine::SQLite) return QDir::toNativeSeparators(p.database);
  const QString server = settings.ServerName.trimmed().isEmpty() ? QStringLiteral("localhost") : settings.ServerName;
  return QStringLiteral("%1 @ %2").arg(database, server);
}

QString BackupFolderFor(const dealer::ConnectionSettings& settings, const QString& database) {
  if (dealer::IsPlainDatabaseName(database)) {
    try {
      if (dealer::DatabaseExists(settings, database)) {
        vcl::Connection conn;
        dealer::OpenDatabase(conn, settings, database);
        return dealer::BackupFolderOf(conn);
      }
    } catch (const vcl::DbError&) {  // the default folder, where dealerdesk writes without settings
    }
  }
  return dealer::DefaultBackupFolder();
}

QStringList ListDatabases(const dealer::ConnectionSettings& settings) {
  QStringList names;
  if (settings.engine() == vcl::Engine::SQLite) {
    for (const QFileInfo& f : QDir(settings.dataFolder).entryInfoList({"*.db"}, QDir::Files, QDir::Name))
      if (f.completeBaseName().contains("dezez4i") && dealer::IsPlainDatabaseName(f.completeBaseName()))
        names << f.completeBaseName();
    return names;
  }
  vcl::Connection server;
  dealer::OpenDatabase(server, settings, QStringLiteral("postgres"));
  vcl::Query q(server);
  q.SetSQL("select datname from pg_database where datname like :p order by datname");
  q.Bind({{"p", "%dezez4i%"}});
  q.Open();
  for (; !q.Eof(); q.Next()) names << q.FieldByName("datname").AsString();
  return names;
}

RestoreResult CheckBackupFile(vcl::Engine engine, const QString& file) {
  if (!QFileInfo(file).isFile()) return Refuse(RestoreError::BadFile, "no such file: " + file);
  return engine == vcl::Engine::SQLite ? CheckSqliteFile(file) : CheckPgArchive(file);
}

RestoreResult Restore(const dealer::ConnectionSettings& settings, const QString& database, const QString& file) {
  if (!dealer::IsPlainDatabaseName(database)) return Refuse(RestoreError::BadName, "not a plain name: " + database);
  RestoreResult checked = CheckBackupFile(settings.engine(), file);
  if (!checked.ok()) return checked;
  return settings.engine() == vcl::Engine::SQLite ? RestoreSqlite(settings, database, file)
                                                  : RestorePostgres(settings, database, file);
}

void SetBeforeSwapHook(std::function<void(const QString& staged)> hook) { BeforeSwapHook() = std::move(hook); }

}  // namespace dbbackup
