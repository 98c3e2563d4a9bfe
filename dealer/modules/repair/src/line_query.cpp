// The repair line query and the parts ranking as statements.
#include "dealer/repair/line_query.h"

#include "query_terms.h"
#include "vcl/dialect.h"

namespace dealer::repair {

// Words the period for display with dots in place of dashes: "2024-01-05" and "2024-01-31" give
// "时间从:2024.01.05  至:2024.01.31". One end alone has its own wording, and without either the text
// is empty.
QString PeriodText(const QString& from, const QString& to) {
  auto dotted = [](const QString& d) { return QString(d).replace('-', '.'); };
  if (!from.isEmpty() && !to.isEmpty()) return "时间从:" + dotted(from) + "  至:" + dotted(to);
  if (!from.isEmpty()) return "时间:" + dotted(from);
  if (!to.isEmpty()) return "时间至:" + dotted(to);
  return {};
}

// Puts the statement together without running it; the values go into out.params and not into the
// text. The order clause is kept apart from sql, so the caller has to join the two. The prefix
// term is always there, so "where" is never left without a condition.
ListStatement LineSearch(const LineFilter& f) {
  ListStatement out;
  QStringList terms;
  vcl::Params& p = out.params;
  terms << "car_code like :pfx escape '\\'";
  // The prefix may stand anywhere in car_code, as there is a % on both sides. The escape character
  // named in the term has to be the one LikeEscape puts in.
  p.Set("pfx", "%" + LikeEscape(f.prefix) + "%");
  // StateChoice::All adds no term, so a row with a car_bs outside 0 to 3 is found by that choice
  // alone.
  if (f.state == StateChoice::Unsettled) terms << "car_bs in ('0', '1', '3')";
  else if (f.state == StateChoice::Settled) terms << "car_bs = '2'";
  auto text = [&](const QString& value, const QString& name, const QStringList& columns) {
    AddTextTerm(terms, p, f.exact, value, name, columns);
  };
  text(f.cphm, "cphm", {"cphm", "cphm_jm"});
  text(f.car_code, "car_code", {"car_code"});
  text(f.splb, "splb", {"splb"});
  // Just the inputs of the chosen kind are used: a pjbm filled in while materials is false has no
  // effect, because that search reads the other view.
  if (f.materials) {
    text(f.pjbm, "pjbm", {"pjbm"});
    text(f.pjmc, "pjmc", {"pjmc", "pjmc_jm"});
    text(f.cx, "cx", {"cx"});
    text(f.cd, "cd", {"cd"});
    text(f.lly, "lly", {"lly"});
  } else {
    text(f.wxxmbm, "wxxmbm", {"wxxmbm"});
    text(f.wxxmmc, "wxxmmc", {"wxxmmc", "wxxmmc_jm"});
    text(f.zxr, "zxr", {"zxr"});
    text(f.wxbz, "wxbz", {"wxbz"});
  }
  AddDateRange(terms, p, "wgrq", f.from, f.to);
  // Without the permission the rows are limited to those with Del '0'; with it, Del is not looked
  // at.
  if (!f.mayShowHidden) terms << "Del = '0'";
  out.sql = QString("select * from %1 where ").arg(f.materials ? "V_Repair_RepairSalesList" : "V_Repair_RepairItemList") +
            terms.join(" and ");
  out.order = "order by wgrq desc, id desc";
  out.period = PeriodText(f.from, f.to);
  return out;
}

// Totals settled lines per part, model and origin. The averages are weighted by quantity: 2 pieces
// bought for 100 and 3 for 160 give 260 / 5 = 52, not the mean of the two unit prices. If they
// sold for 400, kddj is 400 - 260 = 140, so here that column holds the profit.
ListStatement RankingSearch(const RankingFilter& f) {
  ListStatement out;
  QStringList terms = {"car_bs = '2'", "car_code not like '%WGJ%'"};
  vcl::Params& p = out.params;
  // The text inputs are passed with exact as false, as RankingFilter is not asked for a match mode
  // here.
  AddTextTerm(terms, p, false, f.pjbm, "pjbm", {"pjbm"});
  AddTextTerm(terms, p, false, f.pjmc, "pjmc", {"pjmc", "pjmc_jm"});
  AddTextTerm(terms, p, false, f.cx, "cx", {"cx"});
  AddTextTerm(terms, p, false, f.cd, "cd", {"cd"});
  AddDateRange(terms, p, "wgrq", f.from, f.to);
  // The averages divide sums by the summed quantity, which the having clause keeps off 0
  // (rounded: tenths that add up to nothing do not make a binary 0 on SQLite).
  out.sql = "select pjbm, pjmc, cx, cd, sum(xssl) as xssl, round(sum(jhje) / sum(xssl), 4) as jhdj, "
            "sum(jhje) as jhje, round(sum(xsje) / sum(xssl), 4) as xsdj, sum(xsje) as xsje, "
            "sum(xsje - jhje) as kddj from V_Repair_RepairSalesList_union where " +
            terms.join(" and ") + " group by pjbm, pjmc, cx, cd having " + vcl::Dialect::RoundDecimal("sum(xssl)") + " <> 0";
  // Sorts by the alias, that is by the summed quantity of the group.
  out.order = "order by xssl desc";
  out.period = PeriodText(f.from, f.to);
  return out;
}

}  // namespace dealer::repair

namespace dealer::repair {

// Maps each input of a page to the columns it searches. The key finds the text in
// StatsFilter::texts and also names the term, and it may differ from the column: "zxr" on the last
// page searches tc_zxr. The outer order must follow the numeric values of StatsPage. The list is
// static, so the returned reference stays valid.
const QList<std::pair<QString, QStringList>>& StatsInputs(StatsPage page) {
  static const QList<std::pair<QString, QStringList>> inputs[4] = {
      {{"cphm3", {"cphm", "cphm_jm"}},
       {"khmc3", {"khmc", "khmc_jm"}},
       {"jsfs3", {"jsfs"}},
       {"fpzl3", {"fpzl"}},
       {"car_code3", {"car_code"}},
       {"bdh3", {"bdh"}},
       {"yyy", {"yyy"}}},
      {{"cphm1", {"cphm", "cphm_jm"}},
       {"xmmc1", {"wxxmmc", "wxxmmc_jm"}},
       {"car_code1", {"car_code"}},
       {"xmbm1", {"wxxmbm"}},
       {"splb1", {"splb"}},
       {"wxbz1", {"wxbz"}}},
      {{"cphm2", {"cphm", "cphm_jm"}},
       {"car_code2", {"car_code"}},
       {"pjbm", {"pjbm"}},
       {"pjmc", {"pjmc", "pjmc_jm"}},
       {"splb2", {"splb"}},
       {"lly", {"lly"}}},
      {{"car_code", {"car_code"}},
       {"xmbm", {"wxxmbm"}},
       {"xmmc", {"wxxmmc", "wxxmmc_jm"}},
       {"splb", {"splb"}},
       {"zxr", {"tc_zxr"}},
       {"wxbz", {"wxbz"}}}};
  return inputs[static_cast<int>(page)];
}

// Indexed by the same page values as StatsInputs; a further page needs an entry in both arrays, or
// the index runs past the end.
QString StatsView(StatsPage page) {
  static const char* const views[4] = {"V_Repair", "V_Repair_RepairItemList", "V_Repair_RepairSalesList",
                                       "V_Repair_RepairItemList_Tc"};
  return views[static_cast<int>(page)];
}

ListStatement StatsSearch(const StatsFilter& f) {
  ListStatement out;
  QStringList terms;
  vcl::Params& p = out.params;
  terms << "car_code like :pfx escape '\\'";
  p.Set("pfx", "%" + LikeEscape(f.prefix) + "%");
  const bool settlement = f.page == StatsPage::Settlement;
  // The paid and claim choices count on the settlement page alone. A negative W_sqje matches
  // neither Paid nor Owing and shows up just when no such choice is made.
  if (settlement && f.paid == PaidChoice::Paid) terms << "W_sqje = 0";
  else if (settlement && f.paid == PaidChoice::Owing) terms << "W_sqje > 0";
  if (f.state == StateChoice::Unsettled) terms << "car_bs in ('0', '1', '3')";
  else if (f.state == StateChoice::Settled) terms << "car_bs = '2'";
  for (const auto& [key, columns] : StatsInputs(f.page)) AddTextTerm(terms, p, f.exact, f.texts.value(key), key, columns);
  if (settlement && f.claim == TriChoice::Yes) terms << "car_sp <> '0'";
  else if (settlement && f.claim == TriChoice::No) terms << "car_sp = '0'";
  AddDateRange(terms, p, "wgrq", f.from, f.to);
  if (!f.mayShowHidden) terms << "Del = '0'";
  // These two pages get an extra column, car_kddN, with a tick where car_kdd is '1' and an empty
  // text otherwise, null included.
  const QString marks = f.page == StatsPage::Items || f.page == StatsPage::Materials
                            ? QStringLiteral(", case when car_kdd = '1' then '√' else '' end as car_kddN")
                            : QString();
  out.sql = "select *" + marks + " from " + StatsView(f.page) + " where " + terms.join(" and ");
  out.order = "order by wgrq desc, id desc";
  out.period = PeriodText(f.from, f.to);
  return out;
}

// Unlike PeriodText it keeps the dashes and has a word for no limits at all, "全部". An end date
// alone gives " 至 2024-01-31止".
QString TemplatePeriod(const QString& from, const QString& to) {
  if (!from.isEmpty() && !to.isEmpty()) return from + " 至 " + to;
  if (!from.isEmpty()) return from;
  if (!to.isEmpty()) return " 至 " + to + "止";
  return QStringLiteral("全部");
}

}  // namespace dealer::repair
