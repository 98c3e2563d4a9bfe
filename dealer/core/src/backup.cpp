#include "dealer/backup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QUuid>

#include "dealer/settings.h"
#include "dealer/system_params.h"

namespace dealer {

QString BackupExtension(vcl::Engine engine) {
  return engine == vcl::Engine::SQLite ? QStringLiteral(".db") : QStringLiteral(".dump");
}

QString BackupFilePath(const QString& folder, const QString& database, const QDateTime& at, vcl::Engine engine) {
  const QString base = QDir(folder).filePath(database + "_" + at.toString("yyyy-MM-dd hh.mm.ss"));
  const QString ext = BackupExtension(engine);
  QString path = base + ext;
  for (int n = 2; QFileInfo::exists(path); ++n) path = base + "_" + QString::number(n) + ext;
  return path;
}

QString DefaultBackupFolder() { return QDir(DataFolder()).filePath("BackUp"); }

QString BackupFolderOf(vcl::Connection& conn) {
  QString folder;
  try {
    folder = sysparams::NewestRow(conn, sysparams::Table::ParameterPrice).values.value("bf_path").trimmed();
  } catch (const vcl::DbError&) {  // a set without the table
  }
  return folder.isEmpty() ? DefaultBackupFolder() : folder;
}

namespace {

bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

bool SqliteBackup(vcl::Connection& conn, const QString& target, QString* error) {
  const QVariant h = conn.Database().driver()->handle();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return Fail(error, "no SQLite handle");
  return CopySqlitePages(*static_cast<sqlite3* const*>(h.constData()), target, error);
}

bool PgDump(vcl::Connection& conn, const QString& target, QString* error) {
  const vcl::ConnectionParams& p = conn.Parameters();
  return RunPgClient("pg_dump", p, {"--format=custom", "--file", target, "--dbname", p.database}, error);
}

}  // namespace

bool CopySqlitePages(sqlite3* source, const QString& target, QString* error) {
  sqlite3* dest = nullptr;
  const QByteArray path = QFile::encodeName(target);
  int rc = sqlite3_open_v2(path.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b) {
      rc = sqlite3_errcode(dest);
    } else {
      // All pages in one step: the copy is one consistent state of the source.
      rc = sqlite3_backup_step(b, -1);
      const int end = sqlite3_backup_finish(b);
      if (rc == SQLITE_DONE) rc = end;
    }
  }
  const QString message = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QStringLiteral("cannot open");
  sqlite3_close(dest);
  if (rc != SQLITE_OK) return Fail(error, message);
  return true;
}

bool RunPgClient(const QString& program, const vcl::ConnectionParams& p, QStringList args, QString* error) {
  QProcess proc;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!p.password.isEmpty()) env.insert("PGPASSWORD", p.password);  // not on the command line
  proc.setProcessEnvironment(env);
  if (!p.host.isEmpty()) args << "--host" << p.host;
  if (p.port > 0) args << "--port" << QString::number(p.port);
  if (!p.user.isEmpty()) args << "--username" << p.user;
  args << "--no-password";
  proc.start(program, args);
  if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
    return Fail(error, proc.error() == QProcess::FailedToStart ? program + " 无法启动（没有安装 PostgreSQL 客户端？）"
                                                               : QString::fromLocal8Bit(proc.readAllStandardError()));
  return true;
}

bool BackupDatabaseTo(vcl::Connection& conn, const QString& file, QString* error) {
  const QFileInfo info(file);
  const QFileInfo folder(info.absolutePath());
  if (!folder.isDir()) return Fail(error, "备份文件夹不存在：" + QDir::toNativeSeparators(folder.filePath()));
  if (!folder.isWritable()) return Fail(error, "备份文件夹没有写入权限：" + QDir::toNativeSeparators(folder.filePath()));
  if (info.exists()) return Fail(error, "备份文件已存在：" + QDir::toNativeSeparators(file));
  const QString temp = QDir(folder.filePath()).filePath("." + info.fileName() + "." +
                                                         QUuid::createUuid().toString(QUuid::Id128) + ".part");
  const bool ok = conn.engine() == vcl::Engine::SQLite ? SqliteBackup(conn, temp, error) : PgDump(conn, temp, error);
  if (!ok) {
    QFile::remove(temp);
    return false;
  }
  // QFile::rename never replaces a file: a backup of the same name made meanwhile stays.
  if (!QFile::rename(temp, file)) {
    QFile::remove(temp);
    return Fail(error, "备份文件已存在：" + QDir::toNativeSeparators(file));
  }
  return true;
}

bool BackupDatabaseToFolder(vcl::Connection& conn, const QString& folder, const QString& database, const QDateTime& at,
                            QString* written, QString* error) {
  // A name taken between the choice and the final rename is simply passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString file = BackupFilePath(folder, database, at, conn.engine());
    QString why;
    if (BackupDatabaseTo(conn, file, &why)) {
      if (written) *written = file;
      return true;
    }
    if (!QFileInfo::exists(file)) return Fail(error, why);
  }
  return Fail(error, "备份文件名已用尽：" + QDir::toNativeSeparators(folder));
}

}  // namespace dealer
