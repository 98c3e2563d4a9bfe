// The schema version of an account set and its upgrade in place.
//
// Each account set keeps its version in the one-row table SchemaVersion. A set made by
// CreateAccountSet carries the program's version; a set made before versions were kept
// has no such table and counts as version 0. Opening a set runs the upgrade steps from
// its version to the program's, in order, each in one transaction that also writes the
// new version, so a failing step leaves the set at the version before it. A backup is
// taken before the first step. A set whose version is newer than the program's is
// refused: an older program must not write into tables it does not know.
//
// Version 1 is the schema as it stood when versions came in. Its step brings a set of
// any earlier build up to the scripts: missing tables, columns, indexes and views are
// added, the views made anew. Later steps are written for their change alone.
#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "vcl/data.h"

namespace dealer::schema {

// The version this program makes and works on.
int ProgramSchemaVersion();

// The set's version: 0 for an account set made before versions were kept, -1 for a
// database that holds no account set (no TableUsers).
int StoredSchemaVersion(vcl::Connection& conn);

struct UpgradeStep {
  int version;       // the version the step leads to
  const char* what;  // what it changes, for the log and the tests
  std::function<void(vcl::Connection&)> run;
};
// The steps in the order they run.
const std::vector<UpgradeStep>& UpgradeSteps();

// Writes `version` as the set's version (the table is made when missing).
void WriteSchemaVersion(vcl::Connection& conn, int version);

// Brings the set to ProgramSchemaVersion(). Returns the version found. `backup` runs once
// before the first step and throws to stop the upgrade before anything changed. Throws
// vcl::DbError for a set newer than the program, a database that holds no account set
// and a failing step (the set then stays at the last version reached). Two stations
// opening one set at once upgrade it once: each step takes the set's write lock and
// reads the version again under it.
int UpgradeAccountSet(vcl::Connection& conn, const std::function<void()>& backup);

// The steps' building blocks, for steps to come.
// Adds to each existing table of the scripts the columns it lacks, as the scripts define
// them (a computed column comes as a virtual one on SQLite, which adds no stored ones).
void AddMissingColumns(vcl::Connection& conn);
// Makes the scripts' plain (not unique) indexes that the set lacks.
void AddMissingIndexes(vcl::Connection& conn);
// Drops every view of the scripts and makes them again from the scripts.
void RemakeViews(vcl::Connection& conn);
// Gives `column` of `table` the text default `value` (SQLite keeps defaults in the table's
// definition, which is edited in place the way SQLite describes for defaults).
void SetColumnDefault(vcl::Connection& conn, const QString& table, const QString& column, const QString& value);

}  // namespace dealer::schema
