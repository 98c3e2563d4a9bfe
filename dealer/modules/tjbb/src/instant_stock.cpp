// "即时库存": its statements.
#include "dealer/tjbb/instant_stock.h"

#include "dealer/rk/receiving.h"
#include "sums.h"

namespace dealer::tjbb {

QStringList StockItemColumns(const QString& rule) {
  QStringList out;
  const QStringList named = rk::MatchKeyColumns(rule);
  for (const char* c : {"pjbm", "pjmc", "cx", "cd"})
    if (named.contains(c)) out << c;
  // A rule naming only the warehouse would make all stock one item: take the code then.
  return out.isEmpty() ? QStringList{"pjbm"} : out;
}

ListStatement InstantStockSearch(const InstantStockFilter& f, const QStringList& cols) {
  ListStatement out;
  QStringList match;
  vcl::Params& p = out.params;
  repair::AddTextTerm(match, p, f.exact, f.pjbm, "pjbm", {"pjbm"});
  repair::AddTextTerm(match, p, f.exact, f.pjmc, "pjmc", {"pjmc", "pjmc_jm"});
  repair::AddTextTerm(match, p, f.exact, f.cx, "cx", {"cx", "cx_jm"});
  repair::AddTextTerm(match, p, f.exact, f.cd, "cd", {"cd"});
  const QString key = cols.join(", ");
  // The filters pick items by any of their rows; the sums still cover every warehouse.
  out.sql = "select " + key + ", min(dw) as dw, sum(rksl) as rksl, sum(jhje) as jhje from Stock group by " + key;
  if (!match.isEmpty()) out.sql += " having sum(case when " + match.join(" and ") + " then 1 else 0 end) > 0";
  out.order = cols.contains("pjmc") ? "order by pjmc asc" : "order by " + cols.first() + " asc";
  return out;
}

ListStatement StockBreakdown(const QMap<QString, QString>& item, const QStringList& cols) {
  ListStatement out;
  QStringList terms;
  for (const QString& c : cols) {
    terms << c + " = :k_" + c;
    out.params.Set("k_" + c, item.value(c));
  }
  out.sql = "select ck, sum(rksl) as sl from Stock where " + terms.join(" and ") + " group by ck";
  out.order = "order by ck asc";
  return out;
}

}  // namespace dealer::tjbb
