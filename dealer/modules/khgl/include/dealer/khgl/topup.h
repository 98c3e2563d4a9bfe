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
// "B_rmb"); an empty field when the top-up may be saved. The member file refuses a top-up
// without an amount; the counter accepts a bonus alone.
struct TopUpRefusal {
  QString message;
  QString field;
};
TopUpRefusal CheckTopUp(const TopUpInput& in, TopUpWindow window);

// The next top-up number of the period: "CZ-" + BillPeriod + a serial of at least four
// digits, one past the highest serial of the period compared as a number.
QString NextTopUpNumber(vcl::Connection& conn);

struct TopUpResult {
  QString number;  // car_code
  int codeId = 0;
  Decimal before, after;  // the member's stored value around the top-up
};

// Saves a checked top-up in one transaction: the CustomerMember_Money row, the
// Sales_Bill_History payment row and yck raised on every member row with the card number.
// Numbers are drawn under the tables' write locks, the balance is raised by a relative
// update. Throws vcl::DbError with everything rolled back.
TopUpResult SaveTopUp(vcl::Connection& conn, const TopUpInput& in);

// Cancels the top-up row `id` (退充) in one transaction: the member's stored value goes down by
// its total (top-up and bonus, and may go below zero), its payment rows and the row itself are
// deleted. False, with nothing changed, when the row no longer exists (cancelled meanwhile on
// another workstation). Throws vcl::DbError with everything rolled back.
bool CancelTopUp(vcl::Connection& conn, qlonglong id);

}  // namespace dealer::khgl
