// A seeded account set in a database file that lives as long as the benchmark program,
// filled once by `fill` inside one transaction; and the sqlite3 shell timing the same
// statement beside it.
#pragma once
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <functional>

#include "dealer/schema.h"
#include "vcl/data.h"
#include "vcl/testing/shell.h"

namespace dealer::repair::bench {

inline QString SeededDatabase(const QString& name, const std::function<void(vcl::Connection&)>& fill) {
  static QTemporaryDir dir;
  const QString f = dir.filePath(name);
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, f});
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  dealer::schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction t(conn);
  fill(conn);
  t.Commit();
  return f;
}

// Inserts `count` rows of `table` 500 at a time; `row(i, params)` adds one row's values.
inline void InsertRows(vcl::Connection& conn, const QString& table, const QStringList& columns, int count,
                       const std::function<void(int, vcl::Params&)>& row) {
  const QString marks = "(" + QStringList(columns.size(), "?").join(", ") + ")";
  for (int start = 0; start < count; start += 500) {
    QStringList rows;
    vcl::Params p;
    for (int i = start; i < std::min(count, start + 500); ++i) {
      rows << marks;
      row(i, p);
    }
    conn.Exec("insert into " + table + " (" + columns.join(", ") + ") values " + rows.join(", "), p);
  }
}

// The sqlite3 shell running `sql` on `db`, once per iteration.
inline void RunSqliteShell(benchmark::State& state, const QString& db, const QString& sql) {
  for (auto _ : state) {
    vcl::testing::RunSqliteShell(db, sql);
  }
}

}  // namespace dealer::repair::bench
