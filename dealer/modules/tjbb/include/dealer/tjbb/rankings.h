// "销售配件排行榜" and "客户排行榜": parts by quantity sold and customers by sales amount
// over completed sales-side bills, quotes, sales orders and urgent-part sales left out.
#pragma once
#include <QString>

#include "dealer/tjbb/statistics.h"

namespace dealer::tjbb {

struct PartsRankingFilter {
  QString pjbm{}, pjmc{}, cx{}, cd{};  // contained; the name also by its initials
  QString from{}, to{};
};
// Per part (code, name, model, origin): quantity, average prices as sums over the
// quantity, amounts and the profit in `kddj`; parts whose quantity adds up to 0 left out;
// largest quantity first. `sql` ends with the group's HAVING clause.
ListStatement PartsRankingSearch(const PartsRankingFilter& f, const BillPrefixes& prefixes);
// Per customer name: summed sales amount and cost, largest amount first.
ListStatement CustomerRankingSearch(const QString& from, const QString& to, const BillPrefixes& prefixes);

}  // namespace dealer::tjbb
