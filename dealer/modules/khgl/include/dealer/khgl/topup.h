// Members' top-ups: the checks of the two top-up windows and the save, which writes the
// stored-value row, the payment row and the new balance together or not at all.
//
//   TopUpInput in;                 // member Z7 (card 8001) pays 100, gets 20 on top, in cash
//   in.memberCode = "Z7"; in.cardNo = "8001"; in.date = "2011-01-05";
//   in.paid = 100; in.bonus = 20; in.cash = 100;
//   if (TopUpRefusal r = CheckTopUp(in, TopUpWindow::Counter); r.field.isEmpty())
//     SaveTopUp(conn, in);         // yck 200 -> 320, number CZ-201101050001
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::khgl {

struct TopUpInput {
  QString memberCode;  // CustomerMember.up_dm
  QString cardNo;      // CustomerMember.kh
  QString date;        // "yyyy-MM-dd"
  Decimal paid;        // czcs
  Decimal bonus;       // zscs
  Decimal cash, bankCard, onAccount;  // how `paid` was paid
  QString handler, remark;
  bool sendSms = false;
};

enum class TopUpWindow { MemberFile, Counter };

// What the payment panel's "目前还需支付" shows: paid less the three payments.
Decimal StillToPay(const TopUpInput& in);

// The first refusal of the amounts: its message and the field that gets the focus ("czcs2",
// "zscs2", "B_rmb", "B_xyk", "B_qdgz"); an empty field when the top-up may be saved. No
// amount may be below zero. The member file refuses a top-up without an amount; the
// counter accepts a bonus alone.
struct TopUpRefusal {
  QString message;
  QString field;
};
TopUpRefusal CheckTopUp(const TopUpInput& in, TopUpWindow window);

// A save or cancellation refused inside its transaction, with nothing written: the card no
// longer names the member (replaced on another workstation), or the stored value or points
// would end below zero. Message() is the text for the clerk.
class MemberMoneyRefused : public std::runtime_error {
 public:
  explicit MemberMoneyRefused(const QString& message);
  const QString& Message() const { return message_; }

 private:
  QString message_;
};
// The refusal of a card number that the member no longer holds.
QString CardGoneText(const QString& cardNo);

// The next number of the period in `table`'s car_code: prefix + "-" + BillPeriod + a serial of
// at least four digits, one past the highest serial of the period compared as a number.
QString NextPeriodNumber(vcl::Connection& conn, const QString& table, const QString& prefix);
// Top-ups: "CZ-..." in CustomerMember_Money.
QString NextTopUpNumber(vcl::Connection& conn);

struct TopUpResult {
  QString number;  // car_code
  int codeId = 0;
  Decimal before, after;  // the member's stored value around the top-up
};

// Inside a transaction: locks the member rows of card `cardNo` while member `memberCode`
// still holds it; false when the card was replaced since (its number perhaps given to
// another member), so that nothing is booked to one member and credited to another.
bool LockMembersCard(vcl::Connection& conn, const QString& cardNo, const QString& memberCode);

// Inside a transaction: locks every member row of card `cardNo`; false when it has none.
bool LockCard(vcl::Connection& conn, const QString& cardNo);
// The stored value of card `cardNo`: its newest member row's balance (0 without a row).
Decimal CardBalance(vcl::Connection& conn, const QString& cardNo);

// Inside a transaction: pays `amount` from the stored value of card `cardNo`, as a top-up
// credits it. Every member row of the card is locked, the balance is the newest row's, and
// every row of the card gets the one balance left (a card number on two rows is charged
// once and its rows keep one balance). The balance left, or nullopt with nothing changed
// when the card has no row or its balance does not cover the amount.
std::optional<Decimal> PayFromCard(vcl::Connection& conn, const QString& cardNo, Decimal amount);

// Saves a checked top-up in one transaction: the CustomerMember_Money row, the
// Sales_Bill_History payment row and yck raised on every member row with the card number.
// Numbers are drawn under the tables' write locks, the balance is raised by a relative
// update. Throws MemberMoneyRefused when the member (memberCode) no longer holds the card,
// vcl::DbError on a database failure; either way everything is rolled back.
TopUpResult SaveTopUp(vcl::Connection& conn, const TopUpInput& in);

// Cancels the top-up row `id` (退充) in one transaction: the member's stored value goes down by
// its total (top-up and bonus), its payment rows and the row itself are deleted. False, with
// nothing changed, when the row no longer exists (cancelled meanwhile on another
// workstation). Throws MemberMoneyRefused when the stored value would end below zero (spent
// since) or the member is gone, vcl::DbError on a failure; everything rolled back.
bool CancelTopUp(vcl::Connection& conn, qlonglong id);

// ---------------------------------------------------------------- histories

// The criteria of the top-up and points-exchange histories: plate and card number matched
// exactly or as contained, and a date range whose ends apply when ticked (empty = unticked).
struct MoneyHistoryCriteria {
  QString plate, cardNo;
  bool exact = false;
  QString from, to;  // "yyyy-MM-dd"
};
// The history's statement over `view` (V_CustomerMember_Money_ServiceItems or
// V_CustomerMember_Credit): live top-ups or exchanges (Del and sel_old "0") narrowed by the
// criteria, newest first; the criteria go into *params.
QString MoneyHistorySql(const QString& view, const MoneyHistoryCriteria& c, vcl::Params* params);

// ---------------------------------------------------------------- points exchanges

struct PointsExchangeInput {
  QString memberCode, cardNo, date;  // as for a top-up
  Decimal points;
  QString handler, remark;
};

// The exchange's refusal before it is asked for: no points, fewer than none, or more than
// `available`.
TopUpRefusal CheckPointsExchange(Decimal points, Decimal available);

// Saves an exchange in one transaction: the CustomerMember_Credit row ("JF-" number), syjf up
// and kyjf recomputed on every member row with the card number. When the member has fewer
// available points by then (another workstation spent them), nothing is written and the
// refusal of CheckPointsExchange is returned in *refusal; likewise CardGoneText when the
// member (memberCode) no longer holds the card number. Throws vcl::DbError, rolled back.
QString SavePointsExchange(vcl::Connection& conn, const PointsExchangeInput& in, QString* refusal);

// Cancels exchange `id` (退兑): the points go back and the row is deleted, together. False
// when the row no longer exists; MemberMoneyRefused when the member is gone or the points
// would end below zero.
bool CancelPointsExchange(vcl::Connection& conn, qlonglong id);

}  // namespace dealer::khgl
