// The counted-card and stored-value summaries of the members.
#include "dealer/khgl/summaries.h"

#include "dealer/khgl/member_forms.h"
#include "dealer/forms/kit.h"

namespace dealer::khgl {

using namespace forms;

namespace {
// Turns the balance choice into a condition on the given column: Zero with "sycs" gives "sycs =
// 0". All falls out of the switch to an empty string, which both callers test for and leave out of
// their where list. The column name goes into the SQL as plain text, so pass a fixed name here and
// not typed input.
QString BalanceCondition(SummaryCriteria::Balance b, const QString& column) {
  switch (b) {
    case SummaryCriteria::Balance::Positive: return column + " > 0";
    case SummaryCriteria::Balance::Zero: return column + " = 0";
    case SummaryCriteria::Balance::All: break;
  }
  return {};
}
}  // namespace

QString CountedCardSummarySql(const SummaryCriteria& c, vcl::Params* params) {
  // Being there from the start, this condition keeps the joined where clause valid when no search
  // text is given and every balance is wanted.
  QStringList where{"Del = '0'"};
  AddMatch(where, *params, {"khmc"}, c.plate, c.exact, "khmc");
  AddMatch(where, *params, {"kh"}, c.cardNo, c.exact, "kh");
  AddMatch(where, *params, {"xmmc"}, c.item, c.exact, "xmmc");
  if (const QString b = BalanceCondition(c.balance, "sycs"); !b.isEmpty()) where << b;
  return "select id, khmc, kh, " + CardNameSql() +
         " as xmmcN, czcs, zscs, zcs, yycs, sycs from V_CustomerMember_ServiceList_ServiceItems where " +
         where.join(" and ") + " order by id desc";
}

// Computes the sums in an inner query x, because a where clause cannot name a computed column such
// as sycs at its own level. Opening 100, paid 200, bonus 50 and used 80 give zcs 350 and sycs 270.
// Each joined subquery is grouped by updm_khid, so it adds at most one row per member and the
// joins do not multiply amounts.
QString StoredValueSummarySql(const SummaryCriteria& c, vcl::Params* params) {
  // A neutral first condition; the Del test sits in the inner query, as x has no Del column.
  QStringList where{"1 = 1"};
  AddMatch(where, *params, {"khmc"}, c.plate, c.exact, "khmc");
  AddMatch(where, *params, {"kh"}, c.cardNo, c.exact, "kh");
  if (const QString b = BalanceCondition(c.balance, "sycs"); !b.isEmpty()) where << b;
  // Spending is summed from the bill heads themselves: the bill view joins members by
  // plate, and a plate two members share would count a bill twice.
  const QString sums =
      QString("select m.GuestId as id, m.up_dm, m.khmc, m.kh, m.khlb, coalesce(o.qccs, 0) as qccs, "
              "coalesce(t.czcs, 0) as czcs, coalesce(t.zscs, 0) as zscs, ") +
      vcl::Dialect::RoundDecimal("coalesce(o.qccs, 0) + coalesce(t.czcs, 0) + coalesce(t.zscs, 0)") +
      " as zcs, coalesce(s.yycs, 0) as yycs, " +
      // Rounded, so that the "= 0" and "> 0" filters see exact decimals on SQLite's REAL too.
      vcl::Dialect::RoundDecimal(
          "coalesce(o.qccs, 0) + coalesce(t.czcs, 0) + coalesce(t.zscs, 0) - coalesce(s.yycs, 0)") +
      " as sycs "
      "from CustomerMember m "
      "left join (select updm_khid, sum(sycs) as qccs from CustomerMember_Money where sel_old = '1' "
      "group by updm_khid) o on o.updm_khid = m.up_dm "
      "left join (select updm_khid, sum(czcs) as czcs, sum(zscs) as zscs from CustomerMember_Money "
      "where sel_old = '0' group by updm_khid) t on t.updm_khid = m.up_dm "
      "left join (select updm_khid, sum(B_czjk) as yycs from Sales where car_code like '%LS%' "
      "group by updm_khid) s on s.updm_khid = m.up_dm "
      "where m.Del = '0'";
  return "select * from (" + sums + ") x where " + where.join(" and ") + " order by kh";
}

}  // namespace dealer::khgl
