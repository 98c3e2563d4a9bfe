// Runs one statement in the engine's own shell (sqlite3 or psql) on the bench database,
// output thrown away: the yardstick the module's benchmarks measure their windows against.
#pragma once
#include <QProcess>
#include <QStringList>

#include "vcl/data.h"

namespace dealer::bench {

inline void RunInShell(vcl::Engine engine, const vcl::ConnectionParams& p, const QString& sql) {
  QProcess proc;
  proc.setStandardOutputFile(QProcess::nullDevice());
  if (engine == vcl::Engine::SQLite) {
    proc.start("sqlite3", {p.database, sql});
  } else {
    QStringList args{"-X", "-q", "-h", p.host, "-d", p.database, "-c", sql};
    if (p.port) args << "-p" << QString::number(p.port);
    if (!p.user.isEmpty()) args << "-U" << p.user;
    proc.start("psql", args);
  }
  proc.waitForFinished(-1);
}

}  // namespace dealer::bench
