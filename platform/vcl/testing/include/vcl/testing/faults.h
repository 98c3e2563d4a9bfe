// Every statement of an operation failing in turn, for the all-or-nothing promises of the
// operations that run in one transaction:
//
//   const auto run = vcl::testing::FailEachStatement(conn, {"Sales", "SalesList", "Stock"},
//                                                    [&] { CompleteBill(conn, ...); });
//   EXPECT_TRUE(run.faults.empty()) << ...;   // nothing half-written, no fault swallowed
//   EXPECT_GT(run.statements, 3);             // and the run without a fault went through
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "vcl/data.h"

namespace vcl::testing {

// The rows of the named tables as text, each table's rows sorted, for comparing a
// database before and after.
QString TablesText(Connection& conn, const QStringList& tables);

struct FaultRun {
  int statements = 0;               // statements of the run that went through
  std::vector<std::string> faults;  // a line per failed statement that left a change or went unreported
};

// Runs `operation` with its 1st, 2nd, ... statement failing (Connection::FailStatement),
// until a run ends without reaching the armed statement; that last run is the operation
// done. After each failed run the tables must read as before, and the failure must have
// left the operation as a DbError. Stops after `limit` statements.
FaultRun FailEachStatement(Connection& conn, const QStringList& tables, const std::function<void()>& operation,
                           int limit = 400);

std::string Describe(const FaultRun& run);

}  // namespace vcl::testing
