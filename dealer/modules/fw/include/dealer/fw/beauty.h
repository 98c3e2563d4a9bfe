// Car beauty (wash and detailing): the road of one beauty bill, without widgets.
//
//   quick bill     CheckQuickBillMember / OpenBeautyBill: the "LS" number is reserved by
//                  inserting the head under the Sales lock, state '0' (held until checkout)
//   bill form      BillTotals over the lines; SaveHeldHead when the form closes
//   checkout       CheckCheckout (rate, balance, password), then Checkout: one transaction
//                  that books points, stock, counted cards sold and used, stored value, the
//                  payment row and the SMS marks, or refuses and writes nothing
//   quick deduct   QuickDeduct: a one-line bill and the deduction of one counted card, in
//                  one transaction
//   conversion     ConvertWalkIn: a walk-in bill becomes a member's
//
// Worked example (rate 0.9, rounding "2"): services 100.00 of which 20.00 excluded from the
// discount, products 50.00: gross 150.00, after discount 0.9 * 130 + 20 = 137.00; with a
// reduction of 7.00 the amount due is 130.00.
//
// Every write runs in one vcl::Transaction; a refusal or a database error leaves nothing
// written. Database errors throw vcl::DbError.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::fw {

// The customer code of walk-in bills ("散客"); its bills touch no member row.
inline const QString kWalkInCode = QStringLiteral("A0");

// A refusal: the message (shown as it stands), the control that gets the focus and, when
// not the usual MsgTitle, the caption (" " for the empty BlankTitle).
struct Refusal {
  QString message{};
  QString field{};
  QString caption{};
  explicit operator bool() const { return !message.isEmpty(); }
};

// ------------------------------------------------------------------ numbers and totals

// Rounding after the discount by the setting dz_sswr: "2" two decimals, "1" one decimal,
// anything else whole yuan; halves away from zero.
Decimal RoundAfterDiscount(Decimal v, const QString& dzSswr);

struct Totals {
  Decimal gross;       // 合计金额: every line's amount
  Decimal discounted;  // 折后金额: rate * discountable + excluded, rounded
  Decimal due;         // 应收金额: discounted - reduction
};
// discountable: dzje of services and products; excluded: their bdzje.
Totals ComputeTotals(Decimal discountable, Decimal excluded, Decimal rate, Decimal reduction, const QString& dzSswr);

// The line sums of a bill as the bill form's lists show them: services (car_bs '0') and
// products, split by their sel_bdz flag; the products' sales and cost sums.
struct BillSums {
  Decimal serviceDiscountable, serviceExcluded, productDiscountable, productExcluded;
  Decimal productSales, productCost;
  int uses = 0;  // pending counted-card uses (car_bs '0')
};
BillSums ReadBillSums(vcl::Connection& conn, const QString& billCode);

// Points for an amount due: the whole number of times jfJe fits, times jfJf; none when jfJe
// is 0 (or negative) or the amount is not positive.
Decimal PointsEarned(Decimal due, Decimal jfJe, Decimal jfJf);

// "LS" + hostId + "-" + period: the key every beauty bill number of the period contains.
QString BeautyBillKey(const QString& hostId, const QString& period);
// The next number after the highest existing one containing `key`, inside the caller's
// transaction and under its Sales lock. Serials past 9999 are compared as numbers (longest
// first), so 10000 follows 9999.
QString NextBeautyBillCode(vcl::Connection& conn, const QString& key);

// ------------------------------------------------------------------ members

struct Member {
  qlonglong guestId = 0;
  QString upDm, kh, khmc, khlb, priceLevel, lxdh;  // priceLevel: khlb_xs
  QString expiry;                                  // yxrq, empty when unlimited
  bool disabled = false;                           // sel_nouse '1'
  Decimal yck, kyjf;
};
// The newest member (highest GuestId) with this card number / this contactless serial.
std::optional<Member> MemberByCard(vcl::Connection& conn, const QString& kh);
std::optional<Member> MemberBySerial(vcl::Connection& conn, const QString& serial);
// The plates of a member's card: its own plate, then its further vehicles by plate.
QStringList MemberPlates(vcl::Connection& conn, qlonglong guestId, const QString& ownPlate);

// The card checks before a member's bill is opened: empty, unknown, disabled, expired before
// `today` (the expiry day itself is valid). *found gets the member when it passes.
Refusal CheckMemberCard(vcl::Connection& conn, const QString& kh, const QString& today, Member* found,
                        bool checkExpiry = true);

// ------------------------------------------------------------------ quick bill

struct NewBill {
  QString memberCode{};  // member up_dm, or kWalkInCode
  QString date{};        // xsrq "yyyy-MM-dd"
  QString refNo{}, remark{}, plate{};
};
// Reserves the next number and inserts the head (car_bs '0'), in one transaction under the
// Sales lock, so that two workstations never take the same number. Returns the bill number.
QString OpenBeautyBill(vcl::Connection& conn, const NewBill& b);
// Test hook: runs between reading the highest number and inserting the new head.
void SetBillNumberHook(std::function<void()> hook);

// What the bill form writes into its head when it closes (any way it closes).
struct HeldHead {
  Decimal gross, rate;
  QString plate, oil, mileage, nextService, followUp;  // followUp "yyyy-MM-dd" or empty
};
// Only while the bill is not checked out; false when it is (or is gone), and nothing changes.
bool SaveHeldHead(vcl::Connection& conn, const QString& billCode, const HeldHead& h);
// What the window says when it closes on a bill checked out or voided elsewhere meanwhile.
extern const QString kHeadNotHeldText;
// A bill not checked out that has no line of any kind (service, product, counted use) is
// removed rather than held; true when it was removed.
bool DropEmptyBill(vcl::Connection& conn, const QString& billCode);
// Deletes line `id` of `table` (SalesServiceItem, SalesServiceCustomer or SalesList) while its
// bill is not checked out, under the head's row lock that a checkout takes too. False when the
// line is gone or its bill checked out (on another workstation since the window loaded it).
bool DeleteOpenLine(vcl::Connection& conn, const QString& table, qlonglong id);
extern const QString kLineNotDeletedText;
// What the line edits say for such a line.
extern const QString kLineNotSavedText;
// What the product and use entries say when the bill is checked out (or gone) by the time a
// line is added: they add under the same lock.
extern const QString kLineNotAddedText;

// ------------------------------------------------------------------ checkout

// The seven payments in screen order: cash, bank card, on account, points, coupon, company
// hospitality, stored value (B_rmb, B_xyk, B_qdgz, B_syjf, B_yhj, B_ywjd, B_czjk).
enum Pay { kCash, kBankCard, kOnAccount, kPoints, kCoupon, kHospitality, kStoredValue, kPayCount };
const std::array<const char*, kPayCount>& PayColumns();

struct CheckoutInput {
  QString billCode, cardNo, memberCode, refNo, date, plate;
  QString rateText;       // 折率 as typed
  Decimal gross, discounted, reduction, due;
  std::array<Decimal, kPayCount> pay{};
  QString password;       // the member's payment password as typed
  bool invoice = false, earnPoints = true, smsConsumption = false, smsFollowUp = false;
  Decimal invoiceAmount, cashTendered, change;
  QString followUp;       // "yyyy-MM-dd" or empty
  QString oil, mileage, nextService;
  Decimal productSales, productCost;
  bool hasUses = false;   // the bill has pending counted-card uses
  Decimal jfJe, jfJf;     // points rule
};

Decimal StillToPay(const CheckoutInput& in);

// The checks before the confirmation, in order: rate empty, rate zero (or no number),
// payments not balanced, and (when stored value or counted cards are used) the member's
// password through the member-password check of a live card. Reads, never writes.
Refusal CheckCheckout(vcl::Connection& conn, const CheckoutInput& in);

// The counted cards the bill's pending uses draw on: a card that is gone, expired by the bill
// date or without enough uses left (pending uses of other open bills count) refuses, naming
// the line. Reads only; Checkout runs it again inside its transaction.
Refusal CheckCountedUses(vcl::Connection& conn, const QString& billCode, const QString& date);

struct CheckoutResult {
  Decimal points;                // C_jf
  Decimal balanceBefore, balanceAfter;
  int cardsFiled = 0, usesBooked = 0;
};
// The checkout in one transaction. Refused (nothing written) when the bill is not open, its
// lines no longer give the gross, discounted and due amounts of `in` (or no longer have, or
// now have, pending uses: lines changed on another workstation since the window showed them;
// the message names the new amount due), a counted card fails CheckCountedUses, or the stored
// value does not cover the amount at the moment of the checkout. `out` is filled when done.
Refusal Checkout(vcl::Connection& conn, const CheckoutInput& in, CheckoutResult* out = nullptr);

// The bill prints come with the bill history: the checkout asks its print question only
// while a printer is installed, and prints through it.
using BillPrinter = std::function<void(const QString& billCode)>;
void SetBillPrinter(BillPrinter printer);
const BillPrinter& InstalledBillPrinter();

// ------------------------------------------------------------------ quick counted-card checkout

struct CountedCard {
  qlonglong id = 0;
  QString upDm, itemCode, displayName, expiry;  // expiry only when sel_qx is set
  Decimal left;                                 // sycs
};
// The member's live counted cards of the item with uses left, newest first.
QList<CountedCard> CountedCardsOf(vcl::Connection& conn, const QString& kh, const QString& itemCode);
// The display name of a counted card in the lists (xmmcN), as a SQL expression over the
// columns xmmc, czcs and taocan_mc of `alias`: item "/" bought "次" and " (package)".
QString CardNameSql(vcl::Connection& conn, const QString& alias);
// One card by its row code (any state), or nothing.
std::optional<CountedCard> CountedCardByCode(vcl::Connection& conn, const QString& upDm);

struct QuickDeductInput {
  QString cardNo{}, itemCode{}, cardCode{};  // cardCode: the chosen card's up_dm (CountedRowCode)
  QString usesText{};                    // 消费次数 as typed
  QString date{}, refNo{}, remark{}, handler{};
};
struct QuickDeductResult {
  QString billCode;
  Decimal leftBefore, uses;
};
// Checks (card number, member, disabled, the chosen card: gone or another member's, none
// left, expired by the bill date, uses not a whole number of at least 1, more than are left
// with other open bills' pending uses counted) and, when they pass, writes the head, the line
// and the deduction in one transaction; the checks read the card under its lock.
Refusal QuickDeduct(vcl::Connection& conn, const QuickDeductInput& in, QuickDeductResult* out = nullptr);

// ------------------------------------------------------------------ walk-in conversion

// Turns the held walk-in bill into the member's: plate, initials and customer code of the
// head. Refused for an empty, unknown or disabled card or an empty plate, and for a bill
// checked out or gone by then (kWalkInNotConvertedText).
extern const QString kWalkInNotConvertedText;
Refusal ConvertWalkIn(vcl::Connection& conn, const QString& billCode, const QString& kh, const QString& plate,
                      Member* member = nullptr);

// ------------------------------------------------------------------ consumption entry

struct PendingUse {
  QString billCode{}, memberCode{}, itemCode{}, cardCode{};
  QString date{}, handler{}, remark{};
  QString usesText{};
  Decimal left;  // 剩余次数 shown
};
// Adds a pending use (car_bs '0'): refuses counts that are no whole number of at least 1,
// more than are left (as shown, and as the card stands under its lock less the uses open
// bills hold on it), an expired card, a second pending line of the same card on the bill, and
// a bill checked out or gone meanwhile (kLineNotAddedText).
Refusal AddPendingUse(vcl::Connection& conn, const PendingUse& u);

// ------------------------------------------------------------------ service line edit

struct ServiceLineEdit {
  qlonglong id = 0;
  QString itemName{};
  bool openCard = false, gift = false;
  QString quantityText{}, boughtText{}, bonusText{}, priceText{}, amountText{};
  QString expiry{};  // empty: no expiry
  QString handler{}, adviser{}, remark{};
};
Refusal SaveServiceLineEdit(vcl::Connection& conn, const ServiceLineEdit& e);

// ------------------------------------------------------------------ product lines

// The unit price of a stock row at a member's price level ("" lsdj, A-D lsdj1-4, any other
// level no price).
std::optional<Decimal> PriceAtLevel(vcl::Connection& conn, qlonglong stockId, const QString& level);

struct ProductLine {
  qlonglong stockId = 0;  // add
  qlonglong lineId = 0;   // edit
  QString billCode{}, code{}, name{}, model{}, origin{};
  QString quantityText{}, priceText{}, handler{};
  bool gift = false;
};
// Add: a quantity that is empty, zero or no number refuses ("数量不能为空！"), as do a price
// that is no number and a bill checked out or gone meanwhile (kLineNotAddedText). Edit writes
// the line's changeable columns while the bill is not checked out (kLineNotSavedText otherwise).
Refusal AddProductLine(vcl::Connection& conn, const ProductLine& l);
Refusal EditProductLine(vcl::Connection& conn, const ProductLine& l);

struct StockCriteria {
  QString code, name, model, origin, store;
  bool exact = false, inStockOnly = false;
};
QString StockSearchSql(const StockCriteria& c, vcl::Params* p);

// ------------------------------------------------------------------ service-item pickers

// Live items by name or initials and item number, by name; packages left out when asked.
QString ServiceItemSearchSql(const QString& name, const QString& number, bool exact, bool noPackages, vcl::Params* p);
// The default counted item of the quick checkout: (up_dm, xmmc) or nothing.
std::optional<std::pair<QString, QString>> DefaultCountedItem(vcl::Connection& conn);
// "选择重设": the rows with xh '1' get the item; an empty table gets one row. A table with rows
// but none with xh '1' changes nothing (false).
bool SetDefaultCountedItem(vcl::Connection& conn, const QString& itemCode);

}  // namespace dealer::fw
