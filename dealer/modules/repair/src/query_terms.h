// The conditions the workshop's search forms share: a text input over one or more columns,
// and a date pair. Values are bound under the given names, never spliced into the text.
#pragma once
#include <QStringList>

#include "dealer/function_unit.h"
#include "vcl/data.h"

namespace dealer::repair {

// A search input's condition: any of `columns` equal to the text (exact) or holding it
// as typed ("%" and "_" match themselves); nothing for an empty text.
inline void AddTextTerm(QStringList& terms, vcl::Params& params, bool exact, const QString& text, const QString& name,
                        const QStringList& columns) {
  if (text.isEmpty()) return;
  QStringList any;
  for (const QString& c : columns) any << (exact ? c + " = :" + name : c + " like :" + name + " escape '\\'");
  terms << (any.size() > 1 ? "(" + any.join(" or ") + ")" : any.first());
  params.Set(name, exact ? text : "%" + LikeEscape(text) + "%");
}

// A date pair on `column` ("yyyy-MM-dd" texts): both set, between them inclusive; only the
// first, that day; only the second, on or before it.
inline void AddDateRange(QStringList& terms, vcl::Params& params, const QString& column, const QString& from,
                         const QString& to) {
  if (!from.isEmpty() && !to.isEmpty()) {
    terms << column + " >= :" + column + "_1 and " + column + " <= :" + column + "_2";
    params.Set(column + "_1", from).Set(column + "_2", to);
  } else if (!from.isEmpty()) {
    terms << column + " = :" + column + "_1";
    params.Set(column + "_1", from);
  } else if (!to.isEmpty()) {
    terms << column + " <= :" + column + "_2";
    params.Set(column + "_2", to);
  }
}

}  // namespace dealer::repair
