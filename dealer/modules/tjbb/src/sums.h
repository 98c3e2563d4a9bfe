// The one-row sums the owner's reports are made of: bill types told by the prefixes their
// numbers contain, a period on a date column, every value bound.
#pragma once
#include <QList>
#include <QStringList>

#include "../../repair/src/query_terms.h"
#include "dealer/decimal.h"
#include "dealer/function_unit.h"
#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"

namespace dealer::tjbb {

// "(car_code like :<name>0 ... or ...)" over `prefixes`, each bound as a containment.
inline QString AnyPrefix(vcl::Params& p, const QString& name, const QStringList& prefixes) {
  QStringList any;
  for (int i = 0; i < prefixes.size(); ++i) {
    const QString n = name + QString::number(i);
    any << "car_code like :" + n + " escape '\\'";
    p.Set(n, "%" + LikeEscape(prefixes[i]) + "%");
  }
  return "(" + any.join(" or ") + ")";
}

// A period condition on `column` ("1=1" when neither end is set: only `from` is that day,
// only `to` everything up to it), its values bound under names made from `tag`.
inline QString PeriodTerm(vcl::Params& p, const QString& tag, const QString& column, const QString& from,
                          const QString& to) {
  QStringList terms;
  if (!from.isEmpty()) {
    terms << column + (to.isEmpty() ? " = :" : " >= :") + tag + "_1";
    p.Set(tag + "_1", from);
  }
  if (!to.isEmpty()) {
    terms << column + " <= :" + tag + "_2";
    p.Set(tag + "_2", to);
  }
  return terms.isEmpty() ? "1=1" : terms.join(" and ");
}

// One row of sums of `exprs` from `from` where `where` and the period on `dateCol`.
inline QList<Decimal> Sums(vcl::Connection& c, const QStringList& exprs, const QString& source, QStringList where,
                    vcl::Params p, const QString& dateCol, const QString& from, const QString& to) {
  if (!dateCol.isEmpty()) repair::AddDateRange(where, p, dateCol, from, to);
  QStringList cols;
  for (const QString& e : exprs) cols << "coalesce(sum(" + e + "), 0)";
  const QString sql =
      "select " + cols.join(", ") + " from " + source + (where.isEmpty() ? "" : " where " + where.join(" and "));
  RecordStatement(sql, p);
  vcl::Query q(c);
  q.SetSQL(sql).Bind(p).Open();
  QList<Decimal> out;
  for (int i = 0; i < exprs.size(); ++i) out << Decimal::FromVariant(q.Value(0, i));
  return out;
}

}  // namespace dealer::tjbb
