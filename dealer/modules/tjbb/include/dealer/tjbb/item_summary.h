// "美容项目营业汇总表": per beauty service item, how it sold in a day (or in all time):
// counted cards opened for it, visits paid without a card, visits deducted from cards,
// each with its figure and the bill lines behind it, then the totals of the three kinds.
#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include "vcl/data.h"

namespace dealer::tjbb {

// The grid of the summary (row 0 the titles, ten columns) for the items `items` (exactly
// those names; none: every item) over the bill date `from`..`to` ("yyyy-MM-dd", empty when
// that picker is unchecked).
QVector<QStringList> BuildItemSummary(vcl::Connection& c, const QStringList& items, const QString& from,
                                      const QString& to);
// The column widths of the summary's grid, in pixels.
QVector<int> ItemSummaryWidths();

}  // namespace dealer::tjbb
