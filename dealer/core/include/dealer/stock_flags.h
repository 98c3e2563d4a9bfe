// The stock row's "不计库存" flag (sel_kc), as every module that moves stock reads it.
#pragma once

#include <QString>

namespace dealer {

// A SQL condition true for the stock rows whose quantity is kept, i.e. whose "不计库存" flag
// is not ticked. The parts edit form writes "True" or "False", older rows hold "1" or "0" and
// new rows leave it empty: only "", "0" and "False" count as not ticked.
inline QString KeptStockSql(const QString& column = QStringLiteral("sel_kc")) {
  return column + QStringLiteral(" in ('', '0', 'False')");
}

}  // namespace dealer
