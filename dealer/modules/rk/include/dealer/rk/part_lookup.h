// The part look-up that receiving's and sales' line entries share: the typed text split
// into a part term and a model term ("code,model"), and each term matched against its
// columns the way the look-up setting says.
#pragma once
#include <QString>
#include <QStringList>

#include "vcl/data.h"

namespace dealer::rk {

// The conditions of one statement for a database of `engine`, each value bound under a
// name of its own ("t0", "t1", ...) in the statement's parameters.
class PartTerms {
 public:
  PartTerms(vcl::Params* p, vcl::Engine engine) : p_(p), engine_(engine) {}
  // `text` matched against any of `columns`: `how` "1" begins (index ranges on the column,
  // for the text as typed, in upper and in lower case, compared by code point on either
  // engine and whatever the database's collation), "2" ends, "3" contains (both without
  // regard to case). An empty text matches anything.
  QString Match(const QStringList& columns, const QString& text, const QString& how);
  // `v` bound under the next name; gives the placeholder (":t0").
  QString Bind(const QVariant& v);

 private:
  vcl::Params* p_;
  vcl::Engine engine_;
  int n_ = 0;
};

// "code,model" (a trailing comma dropped): the part term and, when `allowModel` and the
// text has a comma, the model term; else the text whole.
QStringList SplitPartTerms(const QString& typed, bool allowModel);

// The least text greater than every text that begins with `prefix`, by code point: its last
// character's successor in place of it (a character without one is dropped and the one
// before it is raised). Empty when there is none (every character is the last code point).
QString PrefixUpperBound(const QString& prefix);

// The conditions of a typed part look-up: the first term on the code (`byCode`) or on the
// name and its initials, a second term on the model and its initials, each as `how` says
// ("1", "2" or "3"; any other setting filters nothing).
QStringList PartMatch(PartTerms& t, const QStringList& terms, bool byCode, const QString& how);

}  // namespace dealer::rk
