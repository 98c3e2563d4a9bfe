// The engines' own shells, sqlite3 and psql, running statements on a database with their
// output thrown away: the yardstick the benchmarks measure the program against.
#pragma once
#include <QProcess>
#include <QStringList>

#include "vcl/data.h"

namespace vcl::testing {

// `script` goes to the shell as its command-line statement (several statements, or a dot
// command such as ".import", are allowed).
inline void RunSqliteShell(const QString& file, const QString& script) {
  QProcess proc;
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.start("sqlite3", {file, script});
  proc.waitForFinished(-1);
}

inline void RunPsql(const ConnectionParams& p, const QString& script) {
  QStringList args{"-X", "-q", "-h", p.host, "-d", p.database, "-c", script};
  if (p.port) args << "-p" << QString::number(p.port);
  if (!p.user.isEmpty()) args << "-U" << p.user;
  QProcess proc;
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.start("psql", args);
  proc.waitForFinished(-1);
}

// The shell of the database's engine.
inline void RunInShell(const ConnectionParams& p, const QString& script) {
  if (p.engine == Engine::SQLite)
    RunSqliteShell(p.database, script);
  else
    RunPsql(p, script);
}

}  // namespace vcl::testing
