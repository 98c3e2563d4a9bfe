#include "dealer/jczl/dictionary.h"

#include <QStringList>

namespace dealer::jczl {

namespace {

// The columns a grid page may write: those of its grid, never id.
bool Writable(const QString& field) {
  static const QStringList k = {"mc", "sl", "sl2", "bh", "mc2", "bz"};
  return k.contains(field);
}

}  // namespace

void SaveDictionaryEdits(vcl::Connection& conn, const QVector<DictionaryEdit>& edits) {
  vcl::Transaction tx(conn);
  for (const DictionaryEdit& edit : edits)
    for (const auto& [field, value] : edit.values) {
      if (!Writable(field)) continue;
      conn.Exec(QStringLiteral("update DataDictionary set %1 = :v where id = :id").arg(field),
                {{"v", value}, {"id", edit.id}});
    }
  tx.Commit();
}

}  // namespace dealer::jczl
