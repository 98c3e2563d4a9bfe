// "经理查询": the profit of a period from parts going out (sales and repair material),
// repair labour, parts coming in, other income and expense, and the stock value.
#pragma once
#include <QString>

#include "dealer/decimal.h"
#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"

namespace dealer::tjbb {

// Every figure at two decimals; the profits are made from the rounded figures, as the
// window adds what it shows.
struct ManagerFigures {
  Decimal ck_1, ck_2, ck_3, ck_4, ck_5, ck_lr;  // parts out: income, cost, discount, returns, return cost, profit
  Decimal gs_1, gs_2, gs_lr, gs_3;              // labour: standard amount, commission, profit; repair discount
  Decimal rk_1, rk_2, rk_3, rk_lr;              // parts in: spending, discount, returns, total cost
  Decimal zj_1, zj_2, zj_lr, zj_kc;             // other income, other expense, their profit; stock value
  Decimal zlr;                                  // operating profit
};

// Completed bills of the period `from`..`to` ("yyyy-MM-dd"; empty when unchecked). The
// stock value ignores the period. Returns carry their own sign and are added.
ManagerFigures ComputeManagerQuery(vcl::Connection& c, const QString& from, const QString& to,
                                   const BillPrefixes& prefixes);

}  // namespace dealer::tjbb
