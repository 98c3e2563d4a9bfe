// The stock balance query: the month-end closing snapshots in Stock_bak, filtered like the
// stock lists and by closing date.
#pragma once
#include "dealer/rk/receiving_history.h"
#include "dealer/rk/stock_search.h"

namespace dealer::rk {

// Every snapshot column and the cost amount `jhje` under the panel's text filters and
// quantity range (its quantity class, stop and picture choices are not used) and the
// closing dates (`jcrq`, see Period). Without order: add SearchOrder(). Throws
// StockFilterError for a quantity bound that is not a number.
BoundStatement BuildClosingSearch(const StockFilter& f, const Period& closings);

}  // namespace dealer::rk
