// The database of a dealership account set: tables, indexes and seed rows for SQLite
// and PostgreSQL. Creating an account set applies the schema and seeds it; applying
// the schema again to an existing database adds what is missing and changes nothing
// else.
#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>
#include "vcl/data.h"

namespace dealer::schema {

// The scripts in the order they run, with their engine markers already replaced.
struct Script {
  QString name;
  QString sql;
};
std::vector<Script> Scripts(vcl::Engine engine);
// A script text with the engine markers ({{identity NAME}}, {{blob}}, {{decimal}},
// {{create view}}) replaced, as Scripts() does.
QString ExpandMarkers(const QString& sql, vcl::Engine engine);

// Creates every table, view and index that is missing. Idempotent.
void ApplySchema(vcl::Connection& conn);

struct SeedOptions {
  QString adminName = QStringLiteral("admin");
  // Stored as given in TableUsers.MM: callers pass the salted hash of the password.
  QString adminPasswordStored;
  QString companyName;  // CompanyInfo.gsmc
  QString today;        // "yyyy-MM-dd" for the closing dates; empty = today
  bool wubi = true;     // fill ChinaWbM
};

// Fills an empty account set: parameter rows with their defaults, dictionaries, the
// first administrator (built-in super user holding every right in `allRights`) and the
// wubi table. Does nothing to a database whose TableUsers already has rows.
void Seed(vcl::Connection& conn, const SeedOptions& options, const QString& allRights);

// ApplySchema and Seed in one transaction; a new set is stamped with the program's schema
// version (dealer/schema_version.h).
void CreateAccountSet(vcl::Connection& conn, const SeedOptions& options, const QString& allRights);

// The wubi table bundled with the program: (character, code) pairs.
std::vector<std::pair<QString, QString>> WubiTable();

// Seed rows of the pick lists: (category, name) in the order they are inserted.
std::vector<std::pair<QString, QString>> DictionarySeed();

}  // namespace dealer::schema
