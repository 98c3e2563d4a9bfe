// The account set of a build before schema versions (fixtures/account_set_before_versions.sql),
// for the upgrade tests of every layer that opens account sets (link dealer_schema_fixtures).
#pragma once
#include <QFile>
#include <stdexcept>

#include "dealer/schema.h"
#include "vcl/data.h"

namespace dealer::schema::testing {

// Fills the empty database of `conn` with the earlier set and its rows.
inline void LoadSetBeforeVersions(vcl::Connection& conn) {
  QFile f(QStringLiteral(DEALER_SCHEMA_FIXTURES "/account_set_before_versions.sql"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + f.fileName().toStdString());
  conn.ExecScript(ExpandMarkers(QString::fromUtf8(f.readAll()), conn.engine()));
}

}  // namespace dealer::schema::testing
