// The stock search panel's statement: one builder for the stock query, the stock edit and
// (as a variant over the change log) the stock change log, so the three lists filter alike.
//
// The statement comes back without its order clause (that is what the print settings run
// again at print time) and with every value bound: texts typed into the panel never become
// part of the SQL text. Contains-matching escapes the LIKE wildcards of the typed text and ignores case on both engines, so
// "50%" finds the text "50%" and not every name starting with "50".
#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "vcl/data.h"

namespace dealer::rk {

// A statement with its bound values, runnable again (e.g. by a print at print time).
struct BoundStatement {
  QString sql;
  vcl::Params params;
};

enum class QuantityClass { All, Positive, Zero, Negative };

// The panel as typed. A text filter applies when its text is not empty; a blank counts
// as a value (no trimming). `isstop` and `isbmp` take "", "是" or "否".
struct StockFilter {
  QString pjbm{}, pjmc{}, cx{}, cd{}, pjfl{}, ck{}, hw{};
  QString sl1{}, sl2{};  // quantity bounds as typed
  QString isstop{}, isbmp{};
  bool exact = false;  // "精确"; otherwise "模糊" (contains)
  QuantityClass quantity = QuantityClass::All;
};

// A quantity bound that is not a number. The list is left as it was.
class StockFilterError : public std::runtime_error {
 public:
  explicit StockFilterError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// Columns the stock lists read: every column of Stock but the picture itself (its blob
// stays in the database; `isbmp` tells whether there is one), plus the retail amount
// `lsje` and the picture mark `isbmpN` ("√" for a stored picture, "" otherwise).
QString StockListColumns();

// The search statement over Stock. Throws StockFilterError for a bound that is not a
// number ("库存数量必须是数字").
BoundStatement BuildStockSearch(const StockFilter& f);

// Conditions of the filter on one table's columns: appended to `where` with their
// values set in `params`. The change log reuses it with `withFlags` false (it has no
// quantity class, stop or picture filters).
void AppendStockConditions(const StockFilter& f, bool withFlags, QStringList& where, vcl::Params& params);

// Shortage (rksl below kcxx) and overstock (rksl above kcsx) lists: all rows, no filter.
BoundStatement ShortageStatement();
BoundStatement OverstockStatement();

// The orders the lists are shown in: the search by id descending, the two lists by name.
inline QString SearchOrder() { return " order by id desc"; }
inline QString NameOrder() { return " order by pjmc asc"; }

}  // namespace dealer::rk
