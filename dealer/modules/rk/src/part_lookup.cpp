#include "dealer/rk/part_lookup.h"

#include "dealer/function_unit.h"

namespace dealer::rk {

QString PartTerms::Match(const QStringList& columns, const QString& text, const QString& how) {
  QStringList ors;
  if (text.isEmpty()) return "(1 = 1)";  // a lone "," leaves an empty term: it matches anything
  if (how == "1") {
    QStringList variants{text};
    if (!variants.contains(text.toUpper())) variants << text.toUpper();
    if (!variants.contains(text.toLower())) variants << text.toLower();
    for (const QString& v : variants) {
      QString hi = v;
      hi[hi.size() - 1] = QChar(hi.at(hi.size() - 1).unicode() + 1);
      const QString lo = Bind(v), up = Bind(hi);
      for (const QString& c : columns) ors << "(" + c + " >= " + lo + " and " + c + " < " + up + ")";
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
