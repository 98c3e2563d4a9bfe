// The repair order and estimate as a document: its totals, and the steps that write it
// (hold, settle, void, the change mark of a settled order, line deletes and edits, the
// approval of material issues). No widget here: the repair order form gathers what the
// user typed and calls these; each step that writes runs in one transaction.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/repair/order_lines.h"
#include "vcl/data.h"

namespace dealer::repair {

inline const QString kPrefixWX = QStringLiteral("WX");

// ---------------------------------------------------------------- totals

// What the lines of one order add up to. A counted line is neither virtual nor free; a
// billed line is not free (virtual lines are billed but not counted); a free line is.
struct LineSums {
  Decimal labour;          // W_gsf: bzgs_zje of counted labour lines
  Decimal commission;      // nbgs_tc of counted labour lines
  Decimal labourBilled;    // bzgs_kddj_zje of billed labour lines
  Decimal material;        // W_clf: xsje of counted material lines
  Decimal materialCost;    // jhje of counted material lines
  Decimal materialBilled;  // kdje of billed material lines
  Decimal free;            // bzgs_zje and xsje of free lines
  Decimal company, maker;  // the company's and the maker's shares of counted lines
  Decimal companyBilled, makerBilled;  // the same at billing prices, of billed lines
  int labourLines = 0, materialLines = 0;
};
LineSums ReadLineSums(vcl::Connection& conn, const QString& code);

// The money panel as typed. Discounts in tenths (8 = 80 %), zero for none; percents.
struct MoneyInputs {
  Decimal labourDiscount, materialDiscount, feePercent, taxPercent;
  Decimal extra, other, discountAmount;  // W_wjfy, W_qtfy, W_yhje
  Decimal collectedBefore;               // W_ysje
  bool feeOnMaterialsOnly = false;       // cs_wx_glfbl_dy not "0"
  QString settleFlag = QStringLiteral("1");  // SettleModeFlag: "0" on account
};

struct Totals {
  Decimal W_gsf, W_gsyh, W_clf, W_clyh, W_glf, W_sj, W_yfje, W_sfje, W_sqje;
  Decimal labourBillingNet, materialBillingNet, feeBilling, taxBilling, billingTotal;
  Decimal customerPart;  // 客户结算: W_yfje less the company's and the maker's shares
};
// The whole totals routine: both halves, fee, tax, receivable and the paid-now step
// (paid in full now, or nothing now on account).
Totals ComputeTotals(const LineSums& sums, const MoneyInputs& in);
// The amount still owed when the user types what is collected now.
inline Decimal OwedAfter(const Totals& t, Decimal collectedBefore, Decimal collectedNow) {
  return t.W_yfje - collectedBefore - collectedNow;
}

// A money box's text as an amount: empty and a lone "-" count 0; anything else that is not
// a number is refused.
std::optional<Decimal> ParseAmount(const QString& text);

// ---------------------------------------------------------------- the head

// The head fields the form writes by hold and settlement.
struct OrderHead {
  QString cphm, cx, csys, cxfl, fdjh, vinh, dph, syxz, bdh, khmc, khdm, dz, lxdh, lxr, yb;
  QString sxr, sxr_lxdh, xslc, xcby, cy, gzzy, bz;
  QString jcrq, ywgrq, wcrq, wgrq, zkrq, hfrq;  // "yyyy-MM-dd", empty when unticked
  QString jcr, ywy, yyy, wg_jyr, wxfl, ywlx, jsfs, fpzl, fph;
  QString settleFlag = QStringLiteral("1");  // jsfs_bs
  bool invoice = false, claim = false;
  Decimal fpje, bxpfje;
  QString discountCard;  // card_dzkh
};

// Why a step was refused, with the field the form focuses.
struct Refusal {
  QString message;
  QString focus;  // control name
  bool clearDiscounts = false;  // a bad discount card also zeroes both discounts
  bool clearPassword = false;
};

// The plate checks and the discount card check that hold and settlement share.
std::optional<Refusal> CheckPlate(vcl::Connection& conn, const QString& plate);
std::optional<Refusal> CheckDiscountCard(vcl::Connection& conn, const QString& card);
// The member card of the plate: a member whose name is the plate.
QString PlateMemberCard(vcl::Connection& conn, const QString& plate);

struct Actor {
  QString user, maker, oper;  // CurUserName, CurMakerName, CurOperName
  QString now;                // "yyyy-MM-dd hh:mm:ss"
  QString period;             // BillPeriod
};

// Writes the head and moves the lines and the accessory row to the held state: "3" for an
// order that was settled before (loadedState "2" or "3"), else "1". Under the head's row
// lock: an order voided meanwhile, or settled since a window that loaded it unsettled, is
// refused with nothing written (a stale window's hold never undoes a settlement).
struct HoldResult {
  QString state;  // the state written; empty when refused
  std::optional<Refusal> refused;
};
HoldResult HoldOrder(vcl::Connection& conn, const QString& code, const OrderHead& head, const LineSums& sums,
                     const MoneyInputs& in, const QString& loadedState, const Actor& actor);

// ---------------------------------------------------------------- settlement

struct SettleRequest {
  QString code, prefix;  // the order number and BillPrefix
  OrderHead head;
  MoneyInputs money;
  Decimal collectedNow;     // W_sfje as typed
  Decimal priorClaim;       // PriorClaimAmount
  QString cardNo, password; // stored-value card, when the method is "充值卡"
  QString loadedState = QStringLiteral("0");  // LoadedBillState: car_bs as the window loaded it
};
// The checks before the prompt, in the order the form makes them; none when it may settle.
std::optional<Refusal> CheckSettlement(vcl::Connection& conn, const SettleRequest& r, bool completionTicked,
                                       bool settleDateTicked);

struct SettleResult {
  // Nothing written: the card no longer covers the payment, or the order was voided,
  // settled or paid elsewhere since the window loaded it (state and collected-before).
  std::optional<Refusal> refused;
  QString settlementCode;          // the WYS number, empty when no money was taken
  Decimal cardBefore, cardAfter;
};
// Settles in one transaction, under the repair ledger's lock and the head's row lock: an
// order gone, settled since a window that loaded it unsettled, or whose W_sfje is no longer
// the request's collectedBefore is refused. Then the head and every line and the accessory row to "2",
// sxsl, the card payment (one relative update of the card row whose balance was read,
// only while that balance covers it) and, when money is taken, the settlement row with
// its detail under finance's numbering. Estimates take no money and move nothing.
SettleResult SettleOrder(vcl::Connection& conn, const SettleRequest& r, const Actor& actor);

// ---------------------------------------------------------------- void and the rest

// Deletes the order in one transaction, under the same locks as the settlement (so a
// settlement running meanwhile ends first, or finds the order gone and writes nothing).
// A repair order whose head left state "0" is first
// copied into the void log; its material lines give back to stock what they took (with
// approval, the approved lines only); its settlements are cancelled as finance cancels
// them, a settlement shared with other orders keeping them less this one. What a member
// card paid for the order, fully or in part, goes back to the card with them: the whole
// of a settlement of this order alone, this order's share of a shared one. Estimates are
// deleted without log or stock.
// With the state the window loaded the order in: a repair order settled since a window that
// loaded it unsettled is refused, with nothing written (that window's user never saw the
// money it would take out). A card that paid and that no member holds any more (replaced
// since) refuses the void too (VoidCardGoneText), with nothing written.
std::optional<Refusal> VoidOrder(vcl::Connection& conn, const QString& code, const QString& prefix, bool approveLater,
               const Actor& actor, const std::optional<QString>& loadedState = std::nullopt);
QString VoidCardGoneText(const QString& code, const QString& card);

// car_code_del_yesno: deletes the rows of `code` still in state "0".
void DeleteUntouched(vcl::Connection& conn, const QString& code);

// The change mark of a settled order open for change: with a line, "！" on it; the head
// goes to "3". The form decides whether a settled order is open for change.
void MarkChanged(vcl::Connection& conn, const QString& code, const QString& table, std::optional<qlonglong> lineId);

// The line changes below take the head of the line's order under its row lock first (as
// the settlement and the void take it, before the lines) and write nothing when the order
// no longer takes changes (OrderTakesLines): settled on another workstation while this
// window does not have it open for change (`openForChange`), or voided.
inline const QString kOrderClosedForChange =
    QStringLiteral("该单据已在其他工作站结算或作废，本次未作任何修改，请重新打开该单据！");

// False when the order no longer takes changes.
bool DeleteLabourLine(vcl::Connection& conn, qlonglong lineId, bool openForChange = true);
enum class MaterialChange { Done, Approved /* "该配件已审核出库不能删除，请退审后再删除" */, OrderClosed };
MaterialChange DeleteMaterialLine(vcl::Connection& conn, qlonglong lineId, const QString& prefix, bool approveLater,
                                  bool openForChange = true);
// 审核 (approve) or 退审 (withdraw) a material line's issue; false when the order no longer
// takes changes.
bool SetIssueApproved(vcl::Connection& conn, qlonglong lineId, const QString& prefix, bool approved,
                      bool openForChange = true);

enum class LineEditSave { Saved, Gone, OrderClosed, Approved /* its issue approved meanwhile */ };

// The labour line editor's save.
struct LabourEdit {
  qlonglong lineId = 0;
  Decimal bzgs, bzgs_dj, bzgs_kddj, nbgs, nbgs_dj;
  QString splb;
  bool kdd = false, zs = false;
  bool openForChange = true;
};
// Gone when the line is gone (deleted, or its order voided, on another workstation).
LineEditSave SaveLabourEdit(vcl::Connection& conn, const LabourEdit& e);

// The material line editor's save.
struct MaterialEdit {
  qlonglong lineId = 0, stockId = 0;
  QString slipCode, prefix;
  Decimal oldQty;  // as the window loaded it; the save moves stock by the quantity stored
  bool oldVirtual = false;
  QString pjbm_dy, pjmc_dy, cx_dy, cd_dy;
  Decimal xssl, xsdj, kddj;
  QString splb, lly, llrq;
  bool kdd = false, zs = false, bdy = false;
  bool openForChange = true;
};
// The editor's checks: the part name, 不打印 only at billing price 0, the sign of the
// quantity for the slip kind. Empty when it may save.
std::optional<Refusal> CheckMaterialEdit(const MaterialEdit& e);
// Gone when the line is gone (deleted, or its order voided, on another workstation since
// the editor loaded it); then, as for OrderClosed, nothing is written and no stock moves.
LineEditSave SaveMaterialEdit(vcl::Connection& conn, const MaterialEdit& e, bool approveLater);

// The accessory marks: "√", "×", "○" or "".
QStringList ReadAccessoryMarks(vcl::Connection& conn, const QString& code);
// 随车附件's save of the 34 marks, in one transaction that takes the order's head under its
// row lock first, as the line changes do: the order's check-list row (the first, as the
// check-list reads it) takes them, or, when the order has none, a row is added in state
// "0" with the edit mark `editMark`. False, with nothing written, when the order no longer
// takes changes (OrderTakesLines).
bool SaveAccessoryMarks(vcl::Connection& conn, const QString& code, const QStringList& marks,
                        const QString& editMark, const QString& user, bool openForChange);
const QStringList& AccessoryLabels();  // 大灯 … 右后商标, E_1 to E_34

}  // namespace dealer::repair
