// Car beauty after the checkout: the bill history's list statement, voiding a held bill,
// reopening a settled one (退结) on a second user's approval, the head corrections, and the
// two bill prints (wide form and 58 mm receipt), without widgets.
//
//   void       VoidHeldBill: every row of a held bill and its head, in one transaction
//   approval   ApproveReopening: an enabled user with the right "*qx2309@" and his password
//   reopening  ReopenBill: undoes the checkout in one transaction: stock, counted-card uses,
//              cards sold on the bill, points and stored value back, payment rows gone, the
//              bill held again with its whole amount outstanding
//   prints     LayoutBillPayments / BillPageLengthMm (the arithmetic), BuildBillPrint (the
//              layout), PrintBeautyBill (without preview); InstallBillPrinter hands the print
//              to the checkout's print question
//
// Worked example of the reopening: a bill of 130.00 paid 100.00 in cash and 30.00 from the
// stored value, earning 13 points, with one wax taken from stock and one use of a counted
// card: afterwards the stock row has the wax back, the card its use, the member 13 points
// less and 30.00 more stored value, the bill no payment row, B_sq 130.00 and car_bs '1'.
#pragma once

#include <QList>
#include <QString>
#include <array>

#include "dealer/decimal.h"
#include "dealer/fw/beauty.h"
#include "vcl/data.h"

namespace report {
class Report;
struct PrintOptions;
}  // namespace report

namespace dealer::fw {

// ------------------------------------------------------------------ the history list

// Bills dated after this day are listed (the history, the queries and the payment lists).
inline const QString kListFloorDate = QStringLiteral("2000-01-01");

struct HistoryFilter {
  enum class State { Open, Settled, All };
  State state = State::Open;
  bool reducedOnly = false;  // "优惠": C_yh not 0
  QString plate{}, cardNo{}, billCode{}, refNo{}, oper{};
  bool exact = false;         // "精"
  QString dateFrom{}, dateTo{};  // "yyyy-MM-dd", empty when unticked
};
// The list statement over V_Sales_Customer with the filter's values bound into `p`,
// ordered by id descending.
QString HistorySql(const HistoryFilter& f, vcl::Params* p);

// ------------------------------------------------------------------ void and head edit

// Deletes a held bill (sel_jk '0') with its lines, pending uses, payment and money rows, in
// one transaction. Refused for a missing or settled bill.
Refusal VoidHeldBill(vcl::Connection& conn, const QString& billCode);

struct HeadEdit {
  qlonglong billId = 0;
  QString date{};                      // xsrq "yyyy-MM-dd"
  QString oil{}, mileage{}, nextService{}, remark{};
  QString followUp{};                  // byrq, empty when unticked
  bool stopReminder = false;           // sfyy '1'
};
void SaveHeadEdit(vcl::Connection& conn, const HeadEdit& e);

// ------------------------------------------------------------------ approval and reopening

// The right that approves a reopening, and the message every failed approval gives.
inline const QString kReopenRight = QStringLiteral("*qx2309@");
// Empty name or password, or no enabled user of that name and password (holding the right,
// when asked). Reads only (an old clear-text password is stored hashed on the way, as at
// login).
Refusal ApproveReopening(vcl::Connection& conn, const QString& user, const QString& password, bool requireRight = true);

struct ReopenResult {
  int stockRows = 0, usesBack = 0, cardsRemoved = 0;
  Decimal pointsBack, storedValueBack;
};
// Puts a settled bill back to held in one transaction. Refused, writing nothing, when the
// bill is missing or not settled, or when a counted card sold on it has been used since
// (deleting the card would orphan its uses).
Refusal ReopenBill(vcl::Connection& conn, const QString& billCode, ReopenResult* out = nullptr);

// ------------------------------------------------------------------ bill prints

// The payment lines of the print in their order (cash, bank card, stored value, on account,
// company hospitality, coupon), only those not 0, and where they and the labels under them
// stand, in layout units below the top of "结帐方式: ".
struct BillPaymentLine {
  QString text;    // "[现金] 100.00"
  int offset = 0;  // 20 * k
};
struct BillPrintLayout {
  QList<BillPaymentLine> lines;
  int printTimeOffset = 0;  // 20 * (n + 1)
  int footerOffset = 0;     // 20 * (n + 2)
  bool storedValue = false;  // the card number and the balances print
  std::array<int, 3> balanceOffsets{};  // 22 * (n + 1) + 44, + 66, + 88
  int extraLength = 0;      // mm: 4 * (n + 1)
};
// pays in the order B_rmb, B_xyk, B_czjk, B_qdgz, B_ywjd, B_yhj.
BillPrintLayout LayoutBillPayments(const std::array<Decimal, 6>& pays);
// 190 + extra + h * lines + cs_print_cz, h 5.3 on the wide form and 10.6 on the receipt.
Decimal BillPageLengthMm(bool receipt, int lines, int extraLength, int printCz);

// One settled bill as its print shows it (read from V_Sales_Customer on a reprint).
struct BillPrintData {
  QString billCode, date, cashier, cardNo, plate;
  Decimal gross, discounted, reduction, paid;  // C_yfje, C_zhje, C_yh, C_jkje
  std::array<Decimal, 6> pays{};               // the order of LayoutBillPayments
  Decimal balanceBefore, balanceAfter;         // C_scye, C_bcye
};
// False when there is no such bill.
bool ReadBillPrint(vcl::Connection& conn, const QString& billCode, BillPrintData* d);

// Lays the bill out in `rep`: the 58 mm receipt when cs_mr_dyys is "pos58小票打印", else the
// wide form; lines numbered on through services, products and counted-card uses.
void BuildBillPrint(vcl::Connection& conn, const BillPrintData& d, report::Report* rep);
// Prints without a preview where SetBillPrintOptions says (default: the default printer);
// false, having said so, when no printer takes it or the bill is gone.
bool PrintBeautyBill(vcl::Connection& conn, const QString& billCode, QWidget* parent = nullptr);
// Test hook: an output PDF file instead of the printer; empty options: the printer.
void SetBillPrintOptions(const report::PrintOptions& options);
// Installs PrintBeautyBill as the checkout's bill printer (done when the forms register).
void InstallBillPrinter();

}  // namespace dealer::fw
