// Sales rankings: their statements.
#include "dealer/tjbb/rankings.h"

#include <QRegularExpression>

#include "sums.h"
#include "vcl/dialect.h"

namespace dealer::tjbb {

namespace {
// Completed bills other than quotes, sales orders and urgent-part sales.
QStringList RankedBills(vcl::Params& p, const QString& alias, const BillPrefixes& x) {
  QStringList terms = {alias + "car_bs = '2'"};
  const QStringList left = {"BJ", "YS", x.xj};
  for (int i = 0; i < left.size(); ++i) {
    terms << alias + "car_code not like :x" + QString::number(i) + " escape '\\'";
    p.Set("x" + QString::number(i), "%" + LikeEscape(left[i]) + "%");
  }
  return terms;
}
}  // namespace

ListStatement PartsRankingSearch(const PartsRankingFilter& f, const BillPrefixes& x) {
  ListStatement out;
  vcl::Params& p = out.params;
  // Lines (archived ones too) under their bill's state and date.
  QStringList terms = RankedBills(p, "h.", x);
  repair::AddTextTerm(terms, p, false, f.pjbm, "pjbm", {"l.pjbm"});
  repair::AddTextTerm(terms, p, false, f.pjmc, "pjmc", {"l.pjmc", "l.pjmc_jm"});
  repair::AddTextTerm(terms, p, false, f.cx, "cx", {"l.cx"});
  repair::AddTextTerm(terms, p, false, f.cd, "cd", {"l.cd"});
  QStringList period;
  repair::AddDateRange(period, p, "xsrq", f.from, f.to);
  // The bill's date: the column, never the bound names (":xsrq_1"), takes the alias.
  for (const QString& t : period) terms << QString(t).replace(QRegularExpression("\\bxsrq (>=|<=|=) "), "h.xsrq \\1 ");
  // The averages divide by the summed quantity, which the having clause keeps off 0
  // (rounded: tenths that add up to nothing do not make a binary 0 on SQLite).
  out.sql = "select l.pjbm, l.pjmc, l.cx, l.cd, sum(l.xssl) as xssl, round(sum(l.xsje) / sum(l.xssl), 4) as xsdj, "
            "sum(l.xsje) as xsje, round(sum(l.jhje) / sum(l.xssl), 4) as jhdj, sum(l.jhje) as jhje, "
            "sum(l.xsje - l.jhje) as kddj from V_SalesList_union l join V_Sales_union_all h on h.car_code = l.car_code "
            "where " + terms.join(" and ") +
            " group by l.pjbm, l.pjmc, l.cx, l.cd having " + vcl::Dialect::RoundDecimal("sum(l.xssl)") + " <> 0";
  out.order = "order by xssl desc";
  out.period = repair::PeriodText(f.from, f.to);
  return out;
}

ListStatement CustomerRankingSearch(const QString& from, const QString& to, const BillPrefixes& x) {
  ListStatement out;
  QStringList terms = RankedBills(out.params, "", x);
  repair::AddDateRange(terms, out.params, "xsrq", from, to);
  out.sql = "select khmc, sum(C_xsje) as C_xsje, sum(C_jhje) as C_jhje from V_Sales_union_all where " +
            terms.join(" and ") + " group by khmc";
  out.order = "order by C_xsje desc";
  return out;
}

}  // namespace dealer::tjbb
