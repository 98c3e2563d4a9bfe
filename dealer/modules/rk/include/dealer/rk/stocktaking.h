// Stocktaking: counted quantities are kept on the stock rows themselves (Stock.pdsl, with
// pd_bs '1' marking a row as counted, so that a count of 0 is a count) until the count is
// ended or cleared; they survive closing the window and are shared by every workstation.
//
// Ending a count copies every counted row into Stocktaking under the count's number with
// its book and counted quantity, sets the book quantity to the counted one and clears the
// marks, all in one transaction that first takes the stock table's write lock, so a sale
// or receipt of another workstation lands wholly before or wholly after it.
#pragma once
#include <QString>
#include <QVector>

#include "dealer/decimal.h"
#include "dealer/rk/receiving_history.h"
#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

// The count list's conditions. Texts as typed; sl1/sl2 are quantity bounds.
struct CountFilter {
  QString pjbm{}, pjmc{}, cx{}, ck{};
  QString isstop = "否";  // "", "是" or "否"
  QString sl1{}, sl2{};
  QuantityClass quantity = QuantityClass::All;
  bool countedOnly = false;  // "已输入实盘数"
};

// Stock rows for counting (pdsl shown as the empty text when not counted); add
// CountOrder(). Throws StockFilterError for a bound that is not a number.
BoundStatement BuildCountSearch(const CountFilter& f);
inline QString CountOrder() { return " order by pjmc asc"; }

// One counted quantity as typed into the list: empty clears the row's count. Throws
// StockFilterError ("实盘数必须是数字") for text that is no number, before anything is written.
struct CountEntry {
  qlonglong stockId = 0;
  QString typed;
};
// Writes the entries in one transaction. A stock row deleted (on another workstation) since
// its count was typed has nothing to keep the count: it is named in `gone`.
struct CountsSaved {
  int saved = 0;               // rows changed
  QVector<qlonglong> gone;     // stock ids of the entries no row took
};
CountsSaved SaveCounts(vcl::Connection& conn, const QVector<CountEntry>& entries);
// The window's words for counts that found no stock row; `parts` names them, one a line.
inline QString CountsNotSavedMessage(const QStringList& parts) {
  return QStringLiteral("以下配件已在其他工作站删除，所录入的实盘数未保存：\n") + parts.join('\n');
}

// The head of a count as the window holds it.
struct CountHead {
  QString car_code, pdrq, pdy, zg, zy;
};

// Ends the count (see above). Returns the lines written; 0 when nothing was counted, and
// then nothing changes.
int EndCount(vcl::Connection& conn, const CountHead& head, const QString& userName);

// Drops every counted quantity; returns the rows that had one.
int ClearCounts(vcl::Connection& conn);

// Drops the reservation row of a count number (the window closing).
void DropCountReservation(vcl::Connection& conn, const QString& code);

// The completed lines of a count, for its sheet.
BoundStatement CountLines(const QString& code);

// The stocktaking history: completed lines by number, counter, part and date. Texts are
// matched as typed patterns by the history's search rules, bound as values; see CountHistoryFilter.
struct CountHistoryFilter {
  QString car_code{}, pdy{}, pjmc{}, pjbm{};
  Period period{};
};
BoundStatement BuildCountHistorySearch(const CountHistoryFilter& f);  // add " order by car_code desc"
int DeleteCountLine(vcl::Connection& conn, qlonglong id);

}  // namespace dealer::rk
