// The stock dynamic table: per stock row, a month's opening quantity and amount (the
// previous month's carry-forward in Stock_End), its receipts, transfers in and out, sales
// and stocktaking differences, and the resulting quantity and amounts; and the
// carry-forward that stores a month's figures for the next month to open with.
//
// Every figure comes from one statement with correlated sums per stock row. The sums of a
// row are restricted to the bill lines whose part columns equal the row's, for those of
// pjbm, pjmc, cx and cd that the receiving match rule names (the warehouse is not used, so
// a part's figures cover all its warehouses). Only completed bills count, on the
// receiving side as on the sales side; transfers out are the sales transfers.
#pragma once
#include <QString>

#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

struct DynamicFilter {
  QString month{};  // "yyyy-MM"; empty: every date and every carried month
  QString pjbm{}, pjmc{}, cx{}, cd{};
  QString isstop = "否";  // "", "是" or "否"
  bool exact = false;
  QString matchRule{};  // cs_rkppbz
};

// The month before "yyyy-MM" (January gives December of the year before).
QString PreviousMonth(const QString& month);

// The figures (pjmc, pjbm, cx, cd, bbkc, jh, fddr, fddc, dch, py, hj, hjje_sy, hjje_by,
// hjje) of the listed stock rows; add " order by pjmc asc".
BoundStatement BuildDynamicTable(const DynamicFilter& f);

struct CarryActor {
  QString jyrq, dept, operNo, operName, date, now;
};
// Whether `month` has been carried forward.
bool MonthCarried(vcl::Connection& conn, const QString& month);
// Replaces the rows of `month` in Stock_End by the figures of every stock row (no panel
// filter, no stop filter), in one transaction. Returns the rows stored.
int CarryForward(vcl::Connection& conn, const QString& month, const QString& matchRule, const CarryActor& actor);

}  // namespace dealer::rk
