// The stock change log Stock_log: copies of stock rows taken when a row is deleted
// ("删除") or changed ("修改": one copy before the change, marked cz_yjl "√", and one
// after), and the searches and deletions of its viewer.
//
// A copy is taken from the Stock row by id in the caller's transaction, so a deletion and
// its log entry are written together or not at all.
#pragma once
#include <QString>

#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

enum class LogEntry { Deleted, BeforeChange, AfterChange };

// Appends the copy of Stock row `stockId` for `entry`, by `operName` (CurOperName) at `now`
// ("yyyy-MM-dd hh:mm:ss"; its date part is cz_date). Returns the rows appended (0 when no
// such stock row).
int LogStockRow(vcl::Connection& conn, qlonglong stockId, LogEntry entry, const QString& operName,
                const QString& now);

// The viewer's search: the stock panel's text filters and quantity range (its quantity
// class, stop and picture choices are not used), the operator (equal or contained, as the
// panel's exact/fuzzy choice) and the dates: both given, from..to inclusive; only `from`,
// that day; only `to`, up to it. Dates are "yyyy-MM-dd" texts.
struct LogFilter {
  QString kind{};  // "删除" or "修改"
  StockFilter panel{};
  QString operatorName{};
  QString from{}, to{};
};

// Every column of Stock_log under the filter (without order: add SearchOrder()). Throws
// StockFilterError for a quantity bound that is not a number.
BoundStatement BuildLogSearch(const LogFilter& f);

// Deletes one log entry; deletes every entry the filter lists. Both return the rows gone.
int DeleteLogEntry(vcl::Connection& conn, qlonglong logId);
int DeleteLogSearch(vcl::Connection& conn, const LogFilter& f);

}  // namespace dealer::rk
