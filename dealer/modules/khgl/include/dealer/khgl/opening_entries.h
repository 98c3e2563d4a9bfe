// A member's opening records, taken over from before the system was used: counted cards
// with the uses already made, stored value with what is left, and debts. Each save and
// each delete is one transaction; numbers are drawn under the tables' write locks.
//
//   OpeningCard c;                      // 10 washes bought, 2 given, 5 left
//   c.memberCode = "Z7"; c.itemCode = "Z3"; c.date = "2011-01-05";
//   c.bought = 10; c.bonus = 2; c.left = 5;
//   SaveOpeningCard(conn, c);            // card FW1: zcs 12, yycs 7, sycs 5,
//                                        // and the use line "期初消费" of 7
#pragma once

#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/khgl/members.h"
#include "dealer/khgl/topup.h"
#include "vcl/data.h"

namespace dealer::khgl {

// A whole, non-negative count or amount typed into a box ("" counts as 0); nothing for
// anything else. Refusals (EntryRefusal) name the box that gets the focus, empty when the
// entry may be saved.
std::optional<Decimal> ParseWholeNumber(const QString& text);

// ---------------------------------------------------------------- counted cards

struct OpeningCard {
  QString memberCode, itemCode;  // updm_khid, updm_xmid
  QString date;                  // rq
  Decimal bought, bonus, left;   // czcs, zscs, sycs
  QString expiry;                // yxrq; empty: the card does not expire
  QString handler, remark;
};

// The refusals of the "次数卡" page over the texts of its boxes: no item, counts that are no
// whole numbers, or more uses left than the card holds.
EntryRefusal CheckOpeningCard(const QString& itemName, const QString& bought, const QString& bonus,
                              const QString& left);

struct OpeningCardResult {
  QString number;     // car_code, "FW" + serial
  QString cardCode;   // the card's up_dm
  QString lineCode;   // up_dm of its "期初消费" use line
};
// Writes the card (sel_old "1") and the use line of the uses already made (car_bs "2",
// updm_stockid = the card), together. Throws vcl::DbError with nothing written.
OpeningCardResult SaveOpeningCard(vcl::Connection& conn, const OpeningCard& c);

// Deletes opening card `id`; its use line stays, as the record of the uses made. False
// when no opening card has that id.
bool DeleteOpeningCard(vcl::Connection& conn, qlonglong id);

// ---------------------------------------------------------------- stored value

struct OpeningStoredValue {
  QString memberCode, cardNo, date;
  Decimal paid, bonus, left;  // czcs, zscs, sycs
  QString handler, remark;
};
EntryRefusal CheckOpeningStoredValue(const QString& paid, const QString& bonus, const QString& left);
// Writes the CustomerMember_Money row (sel_old "1", a top-up number) and raises yck of
// the member's row with the card number by what is left, together. Returns the number.
// Throws MemberMoneyRefused (CardGoneText), nothing written, when the member no longer
// holds the card.
QString SaveOpeningStoredValue(vcl::Connection& conn, const OpeningStoredValue& v);
// Deletes opening stored-value row `id` and lowers the member's yck by its sycs, together.
// False when no opening row has that id.
bool DeleteOpeningStoredValue(vcl::Connection& conn, qlonglong id);

// ---------------------------------------------------------------- debts

struct OpeningDebt {
  QString memberCode, date;
  Decimal amount;  // B_qdgz
  QString remark;
};
EntryRefusal CheckOpeningDebt(const QString& amount);
// Writes the Sales row of the debt ("XJD" + HostId + "-" + BillPeriod + serial, sel_old and
// sel_jk "1"). Returns the number.
QString SaveOpeningDebt(vcl::Connection& conn, const OpeningDebt& d);
// Deletes opening debt `id`; false when no opening debt has that id.
bool DeleteOpeningDebt(vcl::Connection& conn, qlonglong id);

}  // namespace dealer::khgl
