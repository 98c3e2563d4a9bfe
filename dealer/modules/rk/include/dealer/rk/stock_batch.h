// Batch changes over the stock rows a stock list shows: the six prices set from ratios,
// or the warehouse changed. The rows are those of the list's statement (run again inside
// the change), and each run is one transaction of set-wise updates.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

// Ratios for jhdj, lsdj, ycdj, pfdj, dbdj, wbdj, in that order.
using PriceRatios = std::array<Decimal, 6>;

// Parses the six ratio texts in the order above. The first empty one gives
// "[进货单价倍率]不能为空！" (and so on for each price), the first that is not a number
// (e.g. "." or "-") "[进货单价倍率]必须是数字！", the first below zero
// "[进货单价倍率]不能小于0！"; `error` then holds that text.
std::optional<PriceRatios> ParseRatios(const QStringList& texts, QString* error);

// CostRatios: every price := the stored cost price × its ratio (all six from the cost as
// it was before the run). OwnRatios: every price := its own stored value × its ratio.
// Products are kept at the stored scale of four decimals. Returns the rows changed; a ratio
// below zero throws vcl::DbError and changes nothing.
enum class RatioBasis { CostRatios, OwnRatios };
int RepriceStock(vcl::Connection& conn, const BoundStatement& listed, RatioBasis basis, const PriceRatios& ratios);

// Moves the listed rows into warehouse `ck`. A row whose part (code, name, model, origin)
// already has a row there, or has another listed row moving there first, stays where it
// is and is named ("pjbm pjmc ck") in `kept`, so no warehouse ends up with two rows of one
// part.
struct WarehouseMoveResult {
  int moved = 0;
  QStringList kept;
};
WarehouseMoveResult MoveToWarehouse(vcl::Connection& conn, const BoundStatement& listed, const QString& ck);

}  // namespace dealer::rk
