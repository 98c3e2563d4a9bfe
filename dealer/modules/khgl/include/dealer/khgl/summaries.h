// What members still hold: their counted cards with the uses made and left, and their stored
// value (opening balance, top-ups, bonus, spent on beauty bills, left).
#pragma once

#include <QString>

#include "vcl/data.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

struct SummaryCriteria {
  QString plate, cardNo, item;  // khmc, kh, xmmc (counted cards only)
  bool exact = false;
  enum class Balance { Positive, Zero, All } balance = Balance::Positive;  // on what is left
};

// Counted cards of live members, newest first, with xmmcN = item "/" count "次" and the
// package in brackets.
QString CountedCardSummarySql(const SummaryCriteria& c, vcl::Params* params);

// One row per live member, by card number: qccs (opening stored value left), czcs and zscs
// (top-ups and their bonus), zcs, yycs (stored value spent on beauty bills, whose numbers
// contain "LS") and sycs = zcs - yycs. Each sum is 0 when the member has no such rows.
QString StoredValueSummarySql(const SummaryCriteria& c, vcl::Params* params);

}  // namespace dealer::khgl
