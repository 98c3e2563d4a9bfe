// The staging rows of a sheet import, read for the target columns the user mapped.
#pragma once
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>

#include "dealer/sheet_import.h"
#include "vcl/data.h"

namespace dealer::repair {

struct MappedStaging {
  QStringList columns;          // every target column, in the choosers' order
  QVector<int> from;            // per target column: its place in a staging row, -1 unmapped
  QVector<QStringList> rows;    // the staging rows, mapped columns only
  // The value of target column `c` in row `i` as the import takes it; `unmapped` when
  // the column has no staging column.
  QString Value(int i, int c, const QString& unmapped = {}) const {
    return from[c] >= 0 ? ImportValue(rows[i][from[c]]) : unmapped;
  }
};

// `all` lists (label, target column) with the required column first; throws
// SheetImportError (`required` says which) when it is unmapped or a mapped staging
// column is missing.
inline MappedStaging ReadMappedStaging(vcl::Connection& conn, const QString& target,
                                       const QVector<std::pair<QString, QString>>& all,
                                       const QMap<QString, QString>& mapping, const char* required) {
  MappedStaging m;
  QStringList staging;
  m.from.fill(-1, all.size());
  for (int c = 0; c < all.size(); ++c) {
    m.columns << all[c].second;
    const QString source = mapping.value(all[c].second).trimmed();
    if (source.isEmpty()) continue;
    m.from[c] = staging.size();
    staging << source;
  }
  if (m.from[0] < 0) throw SheetImportError(required);
  m.rows = StagingRows(conn, target, staging);
  return m;
}

// The rows a select lists, each as its values joined by QChar(0) (a character no cell
// keeps): the plates on file, say, for skipping rows already there.
inline QString RowKey(const QStringList& values) { return values.join(QChar(0)); }
inline QSet<QString> ColumnValues(vcl::Connection& conn, const QString& sql) {
  QSet<QString> out;
  vcl::Query q(conn);
  q.SetSQL(sql).Open();
  for (q.First(); !q.Eof(); q.Next()) {
    QStringList values;
    for (int c = 0; c < q.FieldCount(); ++c) values << q.Fields(c).AsString();
    out.insert(RowKey(values));
  }
  return out;
}

}  // namespace dealer::repair
