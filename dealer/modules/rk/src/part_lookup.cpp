#include "dealer/rk/part_lookup.h"

#include <string>

#include "dealer/function_unit.h"

namespace dealer::rk {

QString PartTerms::Match(const QStringList& columns, const QString& text, const QString& how) {
  QStringList ors;
  if (text.isEmpty()) return "(1 = 1)";  // a lone "," leaves an empty term: it matches anything
  if (how == "1") {
    QStringList variants{text};
    if (!variants.contains(text.toUpper())) variants << text.toUpper();
    if (!variants.contains(text.toLower())) variants << text.toLower();
    // A range on the column's natural order would follow the database's collation, which
    // on PostgreSQL may sort case, accents, punctuation or Chinese by language rules and
    // so put texts that begin with the term outside it. UTF-8 compared byte by byte (C on
    // PostgreSQL, SQLite's own BINARY) is code point order; indexes of that order serve it.
    const bool pg = engine_ == vcl::Engine::PostgreSQL;
    for (const QString& v : variants) {
      const QString hi = PrefixUpperBound(v);
      const QString lo = Bind(v), up = hi.isEmpty() ? QString() : Bind(hi);
      for (const QString& c : columns) {
        const QString col = pg ? c + " collate \"C\"" : c;
        ors << "(" + col + " >= " + lo + (up.isEmpty() ? QString() : " and " + col + " < " + up) + ")";
      }
    }
  } else {
    // Without regard to case on both engines.
    const QString lowered = LikeEscape(text.toLower());
    const QString pat = Bind(how == "2" ? "%" + lowered : "%" + lowered + "%");
    for (const QString& c : columns) ors << "lower(" + c + ") like " + pat + " escape '\\'";
  }
  return "(" + ors.join(" or ") + ")";
}

QString PartTerms::Bind(const QVariant& v) {
  const QString name = "t" + QString::number(n_++);
  p_->Set(name, v);
  return ":" + name;
}

QString PrefixUpperBound(const QString& prefix) {
  std::u32string points = prefix.toStdU32String();
  while (!points.empty()) {
    char32_t last = points.back() + 1;
    points.pop_back();
    if (last == 0xD800) last = 0xE000;  // surrogates are no characters
    if (last <= 0x10FFFF) {
      points.push_back(last);
      return QString::fromStdU32String(points);
    }
  }
  return {};
}

QStringList SplitPartTerms(const QString& typed, bool allowModel) {
  if (!allowModel) return {typed};
  QString text = typed;
  if (text.endsWith(',')) text.chop(1);
  if (!text.contains(',')) return {text};
  return text.split(',', Qt::SkipEmptyParts);
}

QStringList PartMatch(PartTerms& t, const QStringList& terms, bool byCode, const QString& how) {
  const bool known = how == "1" || how == "2" || how == "3";
  if (!known || terms.isEmpty()) return {};
  QStringList where;
  where << t.Match(byCode ? QStringList{"pjbm"} : QStringList{"pjmc_jm", "pjmc"}, terms[0], how);
  if (terms.size() > 1) where << t.Match({"cx_jm", "cx"}, terms[1], how);
  return where;
}

}  // namespace dealer::rk
