// Settlement records of the three ledgers (sales receivables, purchase payables, repair
// receivables): the settlement number, the head and detail rows, the running amounts of
// the bills, the selection ticks of the ledger windows, and a whole settlement of
// selected bills written in one transaction.
//
// A settlement is numbered prefix-period-serial (XYS-20110105-001). Drawing the number,
// re-reading the bills and writing head, details, bill amounts, ticks and balances happen
// under a write lock of the ledger's head table in one transaction: two stations never
// draw the same number, and a failure leaves no partial settlement.
//
// Ticks (jk_yesno) carry the station that set them (jk_station): each station sees,
// hands over and clears only its own ticks, and cannot tick a bill another station holds.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::cwgl {

enum class Ledger { Sales, Payables, Repair };

struct LedgerInfo {
  Ledger ledger;
  QString caption;       // "销售应收款"
  QString billTable;     // Sales / Storage / Repair
  QString party;         // partner column: khmc / gys
  QString partnerFile;   // Customer / Supplier / RepairCustomer
  QString amountCol;     // C_xsje / C_pjje / W_yfje
  QString paidCol;       // C_ysje / C_ysje / W_sfje
  QString owedCol;       // C_sq / C_qk / W_sqje
  QString dateCol;       // xsrq / rkrq / wgrq
  QString headTable, detailTable, balanceTable;
  QString prefix;        // XYS / RYF / WYS
  QStringList billTypes; // prefixes of the bills the ledger lists
};
const LedgerInfo& Info(Ledger ledger);
// The condition of a bill a settlement still takes: completed (not reopened for editing)
// and still owing something. The ledger's selection summary and hand-over count by it.
QString OpenBillCondition(Ledger ledger);

// --- selection ticks

// The tag of this running program ("host:pid:random"), written with every tick.
QString StationTag();
void SetStationTag(const QString& tag);  // tests: stand in for another station

// Ticks or unticks a bill for this station. False when another station holds the bill.
bool SetTick(vcl::Connection& conn, Ledger ledger, qlonglong billId, bool ticked);
// Clears this station's ticks of the ledger's bill table; returns the rows cleared.
int ClearSettlementSelection(vcl::Connection& conn, Ledger ledger);

// --- numbers

// The number after `highest` (empty: none yet) for prefix P and period:
// P-period-serial, serial of at least three digits.
QString NextCodeAfter(const QString& prefix, const QString& period, const QString& highest);
// The next free settlement number of the ledger in the period. Call while holding the
// ledger lock (Settle does); the greatest serial is found numerically, so the number
// after serial 999 is 1000 and then 1001.
QString NextSettlementCode(vcl::Connection& conn, Ledger ledger, const QString& period);
// Takes the write lock of the ledger's head table until the transaction ends.
void LockLedger(vcl::Connection& conn, Ledger ledger);

// --- record operations

using HeadValues = QMap<QString, QVariant>;
qlonglong AddSettlementHead(vcl::Connection& conn, Ledger ledger, const HeadValues& values);
// Takes a voided bill out of the settlement head `headId` that also covered other bills,
// `je` being what the head applied to it, under the ledger's lock (LockLedger): the number
// is cut out of the head's comma list of bill numbers only where it stands as a whole item
// (a number that merely begins with it stays; the commas stay as they were). Without a
// discount `je` leaves the head's paid amount. With one the head was paid less than it
// applied: the paid amount goes down by the bill's part of it (its share of C_bcjk_hj by
// `je` against the other bills still in it, to the cent; the last bill takes the rest; never
// more than is still paid nor so little that the discount would cross zero) and the discount
// by the rest of `je`, so that neither goes below nothing and paid plus discount stays what
// the bills still in it lost. When the bills staying net to the other side (only returns left
// of a payment, or charges of a refund), all that is paid leaves and the discount holds what
// they still have applied. Returns the part that left the paid amount: for a settlement paid
// from a member card, what goes back to the card, never more than the card still has in it.
Decimal TakeBillOutOfSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId, const QString& code,
                                Decimal je);

struct Bill {
  qlonglong id = 0;
  QString carCode;
  Decimal owed;
  Decimal amount;  // bill amount column
  QString cphm, cphm_jm, bdh;
};
struct DetailContext {
  qlonglong headId = 0;
  QString date;  // yyyy-MM-dd
  QString method;
  QString partyName, partyInitials;
  QString maker;
  QString time;  // yyyy-MM-dd hh:mm:ss
};
// Takes `amount` off the bill's still-owed (exactly 0 when the whole is applied), adds it
// to paid-so-far and writes the detail row.
void ApplyToBill(vcl::Connection& conn, Ledger ledger, const DetailContext& ctx, const Bill& bill, Decimal amount);

// --- the payment walk

struct Applied {
  int index;      // bill position
  Decimal amount;  // applied to it
};
// Spreads T over the bills' still-owed amounts (in order), D being their total. A payment
// that covers the debt (or a refund that covers a negative debt) settles every bill; else
// bills are settled in order until the remainder runs out, the last one reached in part.
// Exact: a bill reached by a remainder equal to what it owes is settled whole.
std::vector<Applied> WalkPayment(const std::vector<Decimal>& owed, Decimal D, Decimal T);
// What the head records as paid: P, or A when the payment reaches beyond the debt.
Decimal RecordedPayment(Decimal P, Decimal A, Decimal D, Decimal T);

// --- a whole settlement

// The refusal of a negative payment against a positive debt (a refund is not a settlement).
QString NegativePaymentRefusal(Ledger ledger);

enum class Surplus { None, GiveChange, SaveAsDeposit };
// The refusal of a surplus kept as deposit for a customer who has no row in the customer file.
inline const QString kNoFileForDeposit =
    QStringLiteral("客户档案中没有此客户，余额不能保存为预存款，请选择找零！");

// Which bills a settlement walks and what it does with the ticks.
enum class SettleMode {
  Selected,    // the ticked bills, by record id; this station's ticks are cleared
  Allocation,  // every bill of the ledger's list, oldest bill date first (then record id);
               // the ticks stay as they are
};

// The settlement date `jkrq` of the three head tables is stored as "yyyy-MM-dd " (a blank
// after the day), so that the column itself compares after the day it names: a reader's
// period condition compares this expression, the first ten characters, with its dates.
inline constexpr char kSettlementDaySql[] = "substr(jkrq, 1, 10)";

// What a settlement head took off its partner's debt: the money recorded and the discount
// granted with it. Balances read their heads through this; lists of the money itself read
// `C_bcjk_hj` alone.
// A bill paid at its completion (a receiving bill, an urgent-part receipt) writes a head of
// its own that names the bill's discount too, while the bill's payable is already net of it:
// that discount took nothing off what the bill left owing, and only the money counts. Such a
// head names the bill's payable (`C_ysje_hj`) but neither a total due (`C_ysze_hj`) nor the
// debt it settled (`C_sqje_hj`); a settlement of the ledger windows records both (the total
// due is 0 only when the discount is the whole debt, which the debt settled then names).
// The discount a head granted as a settlement, then: 0 for a bill's own head.
inline constexpr char kSettlementDiscountSql[] =
    "case when C_ysje_hj <> 0 and C_ysze_hj = 0 and C_sqje_hj = 0 then 0 else C_yh_je end";
inline const QString kSettledDebtSql = QStringLiteral("C_bcjk_hj + ") + kSettlementDiscountSql;

// The money a sales settlement head took in. Its `C_bcjk_hj` counts the stored deposit used
// with the money (the deposit paid the debt as money does), and `yck_je` is what it put into
// the deposit less what it took from it: a deposit spent is no money coming in, a surplus kept
// as deposit is. The cash-flow lists read sales heads through this, rounded to the fen.
inline constexpr char kSalesSettledMoneySql[] = "C_bcjk_hj + yck_je";

// The money a repair settlement head took in. A head paid from a member's stored-value card
// (`card_kbh` names the card) took the whole of `C_bcjk_hj` off the card: that money came in
// when the card was topped up, and the top-ups are counted as such. The cash-flow lists read
// repair heads through this.
inline constexpr char kRepairSettledMoneySql[] = "case when card_kbh <> '' then 0 else C_bcjk_hj end";

// The money of the customer file's deposit top-ups (`Customer_Money`, negative: paid back)
// is sales money too: the cash-flow lists read its rows beside the sales heads, under this
// method, the day each was paid.
inline constexpr char kDepositTopUpMethod[] = "追加预存款";

struct SettleInput {
  Ledger ledger = Ledger::Sales;
  SettleMode mode = SettleMode::Selected;
  QString partyName, partyInitials;
  QStringList bills;     // bill numbers as handed over
  QString plateList;     // repair
  Decimal D, Y, P;
  Decimal depositUsed;  // S: the stored deposit used (sales)
  QString date, method, payee, remark;
  bool invoice = false;
  QString invoiceAmount;
  QString cardNo;        // repair: member card paid from
  Surplus surplus = Surplus::None;
  QString period;        // BillPeriod
  QString maker;         // CurMakerName
};
struct SettleResult {
  QString code;
  qlonglong headId = 0;  // 0 when none of the bills was found
  std::vector<std::pair<QString, Decimal>> applied;  // bill number, amount
  Decimal recorded;      // C_bcjk_hj
  // The bills still found owe another total than D (settled in part elsewhere since they
  // were listed) or belong to another partner than the one named (renamed since):
  // nothing was written (headId 0); list them again and settle afresh.
  bool changed = false;
};
// Settles in one transaction, under the ledger lock, from the bills as they stand then.
// What the head records is always what the walk applies plus the surplus the input names
// (change or deposit): a debt changed since the window listed it, or a bill whose partner
// is no longer the one named, is refused whole (changed). A sales head also records in
// yck_je what the settlement did to the customer's stored deposit (the surplus kept less
// the deposit used), which cancelling it undoes.
// A negative payment against a positive debt throws vcl::DbError(NegativePaymentRefusal); a
// surplus kept as deposit for a customer not in the customer file throws
// vcl::DbError(kNoFileForDeposit).
SettleResult Settle(vcl::Connection& conn, const SettleInput& in);

// --- cancelling a settlement

struct CancelResult {
  bool cancelled = false;  // false: the settlement was already gone (cancelled elsewhere)
  int details = 0;         // detail rows reversed
  Decimal refunded;        // given back to the member card (repair)
  QString cardGone;        // TryCancelSettlement: the card that could not take its money back
};
// Gives a settlement's money back to the bills it paid and removes it, in one transaction
// under the ledger lock: each bill's paid-so-far goes down and its still-owed up by its
// detail amount (relative updates, so other settlements of the bill stay counted); a
// repair settlement paid from a member card gives the card what it took (C_bcjk_hj), and
// one recorded by the repair order itself (sel_hs not set) also empties the order's card
// columns. A settlement already cancelled changes nothing, so two stations cancelling the
// same one at once reverse it once. A card that no member holds any more (replaced since)
// cannot take its money back: vcl::DbError(CardGoneForRefundText), nothing changed.
// A sales settlement's change of the customer's stored deposit (yck_je) is undone after the
// bills, as the settlement made it: a kept surplus the customer has spent since is refused
// with vcl::DbError(DepositSpentForCancelText), a customer no longer in the file with
// vcl::DbError(CustomerGoneForDepositText); nothing is changed then.
CancelResult CancelSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId);
QString CardGoneForRefundText(const QString& card);
QString DepositSpentForCancelText(Decimal kept, Decimal left);
QString CustomerGoneForDepositText(const QString& customer);
// CancelSettlement for a caller that has more to write in the same transaction and refuses
// rather than throws: when the card that paid is no member's any more, nothing is changed,
// `cancelled` stays false and `cardGone` names the card. Other failures throw vcl::DbError.
CancelResult TryCancelSettlement(vcl::Connection& conn, Ledger ledger, qlonglong headId);

// Who undoes a sales settlement's deposit change: cancelling the settlement, or voiding the
// one bill it settled (the refusal names what cannot be done).
enum class DepositUndo { Cancel, Void };
// Inside a transaction holding the sales ledger lock: undoes `change`, what a sales
// settlement did to the stored deposit of `customer` (its yck_je): a surplus it kept is taken
// off again, a deposit it used given back; 0 (heads written before the change was kept)
// changes nothing. A kept surplus the customer has spent since cannot come back:
// vcl::DbError(DepositSpentForCancelText / DepositSpentForVoidText) rather than a deposit
// below zero; a customer no longer in the file: vcl::DbError(CustomerGoneForDepositText /
// CustomerGoneForVoidText). The caller's transaction is then to be rolled back whole.
void UndoDepositChange(vcl::Connection& conn, const QString& customer, Decimal change, DepositUndo by);
QString DepositSpentForVoidText(Decimal kept, Decimal left);
QString CustomerGoneForVoidText(const QString& customer);

// Inside a transaction: `amount` goes back to member card `card`, a relative update of the
// stored value of every member row holding it (a settlement took it from all of them). False,
// with nothing changed, when no member holds the card any more (replaced since).
bool RefundToCard(vcl::Connection& conn, const QString& card, Decimal amount);

}  // namespace dealer::cwgl
