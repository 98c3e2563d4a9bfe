// The data dictionary (DataDictionary rows by category lb): the edits of its grid pages.
// No widget here; the dictionary form calls it.
#pragma once
#include <QString>
#include <QVector>
#include <utility>

#include "dealer/list_tools.h"
#include "vcl/data.h"

namespace dealer::jczl {

// One edited row of a grid page: its id with its changed columns and their texts.
using DictionaryEdit = dealer::RowEdit;
// Writes the edits in one transaction. Only the columns a grid page shows are written (mc,
// sl, sl2, bh, mc2, bz); any other, the id and the category among them, is passed over.
void SaveDictionaryEdits(vcl::Connection& conn, const QVector<DictionaryEdit>& edits);

}  // namespace dealer::jczl
