/*
 * Builds the parameterised query over Stock_bak, joining the stock filter's conditions and the
 * period on jcrq into one optional where clause.
 */
#include "dealer/rk/stock_balance.h"

namespace dealer::rk {

BoundStatement BuildClosingSearch(const StockFilter& f, const Period& closings) {
  QStringList where;
  BoundStatement s;
  AppendStockConditions(f, false, where, s.params);
  AppendPeriod(closings, "jcrq", where, s.params);
  s.sql = "select Stock_bak.*, round(rksl * jhdj, 4) as jhje from Stock_bak" +
          (where.isEmpty() ? QString() : " where " + where.join(" and "));
  return s;
}

}  // namespace dealer::rk
