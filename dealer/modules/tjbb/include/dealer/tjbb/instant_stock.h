// "即时库存": the stock totalled per stock item over all warehouses, and one item's
// quantity per warehouse. A stock item is told by the matching rule's columns (code, name,
// model, origin as the rule names them), read out of the rule and never pasted as SQL.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

#include "dealer/tjbb/statistics.h"

namespace dealer::tjbb {

// The item columns of a matching rule ("a.pjbm=b.pjbm and …"), in the order pjbm, pjmc,
// cx, cd; the warehouse is never one of them.
QStringList StockItemColumns(const QString& rule);

struct InstantStockFilter {
  QString pjbm, pjmc, cx, cd;  // the name also by its initials, the model by its initials
  bool exact = false;
};
// One row per item: its columns, a unit, the summed quantity and value over every
// warehouse. An item is listed when any of its rows matches the filters.
ListStatement InstantStockSearch(const InstantStockFilter& f, const QStringList& itemColumns);
// The warehouses of one item (`item`: its values by column) with their quantities.
ListStatement StockBreakdown(const QMap<QString, QString>& item, const QStringList& itemColumns);

}  // namespace dealer::tjbb
