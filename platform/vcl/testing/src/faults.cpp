/*
 * Reruns an operation against the same connection, arming a fault one statement later each time,
 * and collects every broken promise as text instead of stopping at the first. One snapshot of the
 * tables, taken before the first run, is the yardstick for all failed runs. The run that outlasts
 * its armed fault ends the loop, and its changes stay in the database.
 */
#include "vcl/testing/faults.h"

#include <algorithm>

namespace vcl::testing {

QString TablesText(Connection& conn, const QStringList& tables) {
  QString out;
  for (const QString& table : tables) {
    QVector<QStringList> rows = conn.TextRows("select * from " + table);
    // A select without "order by" promises no row order, so unsorted rows could differ between
    // equal tables.
    std::sort(rows.begin(), rows.end());
    out += "[" + table + "]\n";
    // The separator keeps the rows ("a", "bc") and ("ab", "c") apart.
    for (const QStringList& row : rows) out += row.join(QChar(0x1f)) + "\n";
  }
  return out;
}

FaultRun FailEachStatement(Connection& conn, const QStringList& tables, const std::function<void()>& operation,
                           int limit) {
  FaultRun run;
  const QString before = TablesText(conn, tables);
  for (int n = 1; n <= limit; ++n) {
    conn.FailStatement(n);
    bool thrown = false;
    std::string other;
    try {
      operation();
    } catch (const DbError& e) {
      thrown = e.Message() == Connection::kInjectedFaultText;
      if (!thrown) other = e.Message().toStdString();
    } catch (const std::exception& e) {
      other = e.what();
    }
    const bool fired = conn.InjectedFaultFired();
    conn.FailStatement(0);
    if (!fired) {
      if (!other.empty()) run.faults.push_back("without a fault the operation failed: " + other);
      // With three statements, n = 4 is the first fault not reached, which gives 3.
      run.statements = n - 1;
      return run;
    }
    if (!thrown)
      run.faults.push_back("statement " + std::to_string(n) + ": the failure " +
                           (other.empty() ? std::string("was swallowed") : "came out as " + other));
    if (conn.InTransaction())
      run.faults.push_back("statement " + std::to_string(n) + ": a transaction was left open");
    if (TablesText(conn, tables) != before)
      run.faults.push_back("statement " + std::to_string(n) + ": the failure left changes behind");
  }
  // Reached only when the fault fired in every run; `statements` then stays 0.
  run.faults.push_back("more than " + std::to_string(limit) + " statements");
  return run;
}

std::string Describe(const FaultRun& run) {
  std::string out = std::to_string(run.statements) + " statements";
  for (const std::string& f : run.faults) out += "\n  " + f;
  return out;
}

}  // namespace vcl::testing
