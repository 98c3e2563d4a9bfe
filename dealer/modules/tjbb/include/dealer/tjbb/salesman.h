// "业务员业绩统计": per salesman of the dictionary (category 业务员, `sl` the commission in per
// cent), the completed bills' receivable in a period and the commission it earns, and the
// bills of one salesman.
#pragma once
#include <QList>
#include <QString>

#include "dealer/decimal.h"
#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"

namespace dealer::tjbb {

enum class SalesmanBills { Sales, Repair };  // sales and returns (C_jkje) / repair orders (W_yfje)

struct SalesmanRow {
  QString mc;
  Decimal sl, je, tcje;  // rate in per cent, amount, commission = amount × rate / 100
};
// One row per salesman in name order; amounts added as stored (returns with their sign); a
// rate that is no number counts as 0.
QList<SalesmanRow> SalesmanPerformance(vcl::Connection& c, SalesmanBills kind, const QString& from, const QString& to,
                                       const BillPrefixes& prefixes);
// The completed bills of salesman `mc` in the period, in id order.
ListStatement SalesmanBillList(SalesmanBills kind, const QString& mc, const QString& from, const QString& to,
                               const BillPrefixes& prefixes);

}  // namespace dealer::tjbb
