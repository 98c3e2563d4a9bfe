// Beauty member credit after the checkout: collecting a member's outstanding credit as one
// payment row, the payment history's list and taking a collection back, without widgets.
//
// A collection is one Sales_Bill_History row (sel_old '1', no bill number) whose B_hj, the
// eight split amounts with the discount, lowers the member's outstanding balance. It changes
// no member's points or stored value: points used as cash and stored value paid are recorded
// in its split only, and the card entered is not stored. Points used as cash are held to the
// usable cash of the card entered and to the owed total.
//
// Worked example: owed 150.00, cash 100.00 and discount 10.00: B_rmb 100, B_yh 10, B_hj 110;
// the remainder 40.00 stays owing.
//
// A collection takes at most what the member still owes when it is written: the owed total
// the window shows, less what was collected for the member (on any workstation) since that
// total was read. Two workstations collecting the same debt at once so never book it twice.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/fw/beauty.h"
#include "vcl/data.h"

namespace dealer::fw {

struct Collection {
  QString memberCode{};  // the debtor (CustomerMember.up_dm)
  QString plate{};
  QString date{};        // jkrq "yyyy-MM-dd"
  QString collector{};   // skr
  QString cardNo{};      // the card whose usable points bound the points used; may be empty
  // Amounts as typed, in the order of Pay (cash, bank card, on account, points, coupon,
  // hospitality, stored value), and the discount. Empty counts as 0.
  std::array<QString, kPayCount> payText{};
  QString discountText{};
  bool invoice = false;
  QString invoiceText{};
  QString remark{};
  Decimal owed;          // je
  // The member's collections to date (MemberCollected) when `owed` was read; what was
  // collected since comes off `owed`. Unset: `owed` counts as read at the moment of writing.
  std::optional<Decimal> collectedBefore{};
};

// The sum of every collection of the member (B_hj of its sel_old '1' rows, all months).
Decimal MemberCollected(vcl::Connection& conn, const QString& memberCode);

// The remainder still owed: owed - (the seven amounts + the discount); may be negative.
// Each amount counts to the fen (half away from zero), as CollectCredit books it. Amounts
// that are no number count as 0 here; CollectCredit refuses them.
Decimal CollectionRemainder(const Collection& c);

// Usable cash of a number of points at the core's conversion (one point, one unit of cash,
// to two decimals).
Decimal PointsAsCash(Decimal points);

// Checks and writes the collection in one transaction: collector chosen, amounts numbers,
// points as cash only with a card entered and on file and within its usable cash and the
// owed total, and (at the moment of writing, under the payment rows' lock) the total within
// what is still owed. A total above what is still owed because another workstation
// collected meanwhile is refused with the field "je": the window's owed total is stale.
// `historyId` gets the new row's id.
Refusal CollectCredit(vcl::Connection& conn, const Collection& c, qlonglong* historyId = nullptr);

// ------------------------------------------------------------------ payment history

// Which payment rows a list shows: every payment of beauty bills and every collection (the
// payment history), the rows that put an amount on account (the credit history), or the
// collections alone (the collection history).
enum class PaymentRows { All, Credit, Collections };

struct PaymentFilter {
  PaymentRows rows = PaymentRows::All;
  QString plate{}, cardNo{}, billCode{}, refNo{}, oper{}, remark{};
  bool exact = false;
  bool walkIn = false;  // the walk-in member: the card always matched exactly, empty too
  QString dateFrom{}, dateTo{};
};
QString PaymentHistorySql(const PaymentFilter& f, vcl::Params* p);

// "退收": deletes one collection row in one transaction; a collection of an earlier build
// that took points or stored value off a card (SalesCollectionCard) gives them back. A checkout's payment row is refused: it goes only with its bill's reopening.
Refusal TakeBackCollection(vcl::Connection& conn, qlonglong historyId);

}  // namespace dealer::fw
