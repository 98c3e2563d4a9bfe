// Opening entries of the three ledgers: debts from before the shop recorded bills, kept
// as completed bills of their own prefix (XJ000001, RJ000001, WJ000001) with the whole
// amount owed, listed and settled by the ledgers like any bill.
//
// Numbers are drawn and rows written under the write lock of the bill table, so two
// stations entering at once never draw the same number. Editing an entry keeps what was
// paid on it: still-owed becomes the new amount less the amount already paid.
#pragma once
#include <QString>

#include "dealer/cwgl/settlement.h"
#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::cwgl {

// The opening prefix of a ledger (Params' PrefixXJ / PrefixRJ / PrefixWJ, "XJ" when unset).
QString OpeningPrefix(Ledger ledger);
// The number after `highest` (empty: none): the prefix and its serial plus one, at least
// six digits.
QString NextOpeningCodeAfter(const QString& prefix, const QString& highest);

struct OpeningEntry {
  qlonglong id = 0;    // the row edited; 0: a new entry
  QString party;       // khmc / gys
  QString plate;       // repair
  Decimal amount;
  QString method, invoice, salesman, remark;
  QString date;        // yyyy-MM-dd
};
struct OpeningSaved {
  qlonglong id = 0;
  QString code;  // the new entry's number (empty when editing)
};

// What the entry window says when the entry it edits was deleted elsewhere meanwhile.
inline const QString kOpeningDeletedElsewhere = QStringLiteral("此期初记录已在其他工作站删除，本次修改未保存！");

// Thrown when another opening repair entry has the plate.
struct DuplicatePlate : vcl::DbError {
  using vcl::DbError::DbError;
};

// Writes a new entry or the edited one in one transaction under the bill table's lock.
// The id returned is the one this insert made; 0 when the edited entry is no longer there
// (deleted at another station): nothing is written.
OpeningSaved SaveOpeningEntry(vcl::Connection& conn, Ledger ledger, const OpeningEntry& entry);

}  // namespace dealer::cwgl
