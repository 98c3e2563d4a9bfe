// The account set of the fixtures as a database template (vcl/testing/pg_cluster.h): made
// once per test program and engine, and copied for every test.
#pragma once
#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "dealer/schema.h"
#include "dealer/schema_version.h"
#include "dealer/settings.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::testing {

// Every option shapes the set, so each is part of the key below; an option added to
// SeedOptions must be added there too.
static_assert(sizeof(schema::SeedOptions) == 4 * sizeof(QString) + alignof(QString),
              "SeedOptions changed: add the new option to AccountSetTemplate's key");

// The set schema::CreateAccountSet makes with these options and rights text. The key holds
// the engine's schema texts as loaded, the seed rows, the program's schema version, the
// options (with the date stamped when none is given) and the rights text. `fresh` makes
// the set for real in the test's own database: the tests of making a set use it.
inline vcl::testing::DatabaseTemplate AccountSetTemplate(vcl::Engine engine, const schema::SeedOptions& o,
                                                        const QString& allRights, bool fresh = false) {
  QByteArray key;
  auto add = [&key](const QString& part) {
    key += part.toUtf8();
    key += '\0';
  };
  for (const schema::Script& s : schema::Scripts(engine)) {
    add(s.name);
    add(s.sql);
  }
  for (const auto& [category, name] : schema::DictionarySeed()) {
    add(category);
    add(name);
  }
  add(QString::number(schema::ProgramSchemaVersion()));
  add(o.adminName);
  add(o.adminPasswordStored);
  add(o.companyName);
  add(o.today.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : o.today);
  add(o.wubi ? QStringLiteral("wubi") : QString());
  if (o.wubi)
    for (const auto& [character, code] : schema::WubiTable()) add(character + code);
  add(allRights);
  vcl::testing::DatabaseTemplate t;
  t.name = QStringLiteral("accountset");
  t.key = key;
  t.fill = [o, allRights](vcl::Connection& c) { schema::CreateAccountSet(c, o, allRights); };
  t.fresh = fresh;
  return t;
}

// Makes the database `database` of the settings' server (a file in their data folder on
// SQLite) holding the template's set, as CreateAccountSetDatabase makes one.
inline void CopyAccountSetDatabase(const ConnectionSettings& settings, const QString& database,
                                   const vcl::testing::DatabaseTemplate& t) {
  const vcl::ConnectionParams p = settings.Params(database, false);
  if (p.engine == vcl::Engine::SQLite) {
    QDir().mkpath(QFileInfo(p.database).absolutePath());
    vcl::testing::CopyTemplateFile(t, p.database);
  } else {
    vcl::testing::PgCluster::Shared(&t).CreateNamedDatabase(database, &t);
  }
}

}  // namespace dealer::testing
