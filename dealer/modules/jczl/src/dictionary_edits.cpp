#include "dealer/jczl/dictionary.h"

#include <QStringList>

namespace dealer::jczl {

void SaveDictionaryEdits(vcl::Connection& conn, const QVector<DictionaryEdit>& edits) {
  // The columns a grid page may write: those of its grid, never id.
  SaveRowEdits(conn, "DataDictionary", {"mc", "sl", "sl2", "bh", "mc2", "bz"}, edits);
}

}  // namespace dealer::jczl
