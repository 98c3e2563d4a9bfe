// Receiving bills and stock: the four bill types, the stock match key, the cost rules,
// the operations that move stock and payables (completion, void, line delete, a changed
// line) and those of the bill's entry (a new line, a hold, dropping an unsaved bill).
//
// Each operation runs in one transaction. Stock quantities are changed relative to the
// stored value inside the statement itself ("rksl = rksl + d") and the averaged cost is
// computed from the stored row in the same statement, so receipts of the same part made
// on several workstations add up. On SQLite the transaction takes the write lock first,
// so that two completions run one after the other instead of failing half-way.
//
// A line records in rksl_old how much of it is already in stock: completing a completed
// bill again moves only the differences, and a void or line delete takes back exactly
// what was applied.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::rk {

enum class BillType { Receipt, Order, TransferIn, Return };
// By bill prefix: "DH" order, "RD" transfer in, "RT" return, anything else a receipt.
BillType BillTypeOf(const QString& prefix);
bool MovesStock(BillType type);  // every type but the purchase order
// The bill's name as printed: "入库单", "入库订货单", "入库调拨单", "入库退货单".
QString BillTypeName(BillType type);

enum class CostRule {
  Average,     // "JJRK" weighted average
  FirstCost,   // "GBJJ" the first cost stays
  LatestCost,  // "HRWZ" the latest receipt's cost wins
  PerCost,     // "FJJRK" (and anything else) one stock row per cost
};
CostRule CostRuleOf(const QString& setting);

// The key columns named in the stored match condition ("a.pjbm=b.pjbm and ... 1=1"),
// in the order pjbm, pjmc, cx, cd, ck. An empty setting names all five.
QStringList MatchKeyColumns(const QString& setting);

struct StockRules {
  QStringList key = {"pjbm", "pjmc", "cx", "cd", "ck"};
  CostRule cost = CostRule::PerCost;
  // From the loaded parameters (cs_rkppbz, cs_rkbz).
  static StockRules FromParams();
};

// Who does it and when: user name, "yyyy-MM-dd hh:mm:ss", and the period of numbers.
struct Actor {
  QString user;
  QString now;
  QString period;
  static Actor Current();  // CurUserName, now, BillPeriod
};

// The head values the form holds when the bill is completed.
struct HeadValues {
  QString rkrq, gys, lxdh, jsfs, fpzl, ywy, fhfs, dbfs, bz;
  Decimal C_pjje = 0, C_sl = 0, C_bhse = 0, C_ysf = 0, C_yfje = 0, C_yh = 0, C_sfje = 0;
};

// The head columns every save of the bill writes (date, supplier with its short codes,
// settlement, invoice, people, remark and amounts up to the discount), bound by name.
vcl::Params HeadParams(const HeadValues& h, const QString& gysWbjm);

struct CompletionResult {
  int stockRowsRaised = 0;  // matched stock rows updated
  int stockRowsMade = 0;    // new stock rows
  QString settlementCode;   // payable settlement number, empty when nothing was paid
  bool supplierAdded = false;
};

// Completes the bill `code`: applies it to Stock (not on an order), writes the head
// (state "2", amounts, owed = payable - paid) and lines (state "2", rksl_old := rksl),
// the payable rows when something is paid now (not on an order), and adds the supplier
// to the supplier file when it is not there. All or nothing.
// A payment on a bill that is completed already (on another station, under a window that
// loaded it before) is refused with vcl::DbError(kCompletedElsewhereMessage), nothing written.
// Completing such a bill again without a payment keeps what it has been paid (C_ysje, and
// the paid-now figure of its first completion): it owes its new payable less that.
inline const QString kCompletedElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算或修改，本次未记录任何款项，请重新打开该单据！");
// The lines of the bill no longer add up to the parts amount `head.C_pjje` the window
// showed (changed on another station since): nothing written, LinesChangedElsewhere.
inline const QString kLinesChangedElsewhereMessage =
    QStringLiteral("单号：[%1]的配件已在其他工作站修改，本次未入库也未记录任何款项，请核对金额后重新结算！");
struct LinesChangedElsewhere : vcl::DbError {
  using vcl::DbError::DbError;
};
// Inside a transaction that writes lines of bill `code`: the row lock of its head, which a
// completion takes before it adds the lines up. The head's state (car_bs; empty when
// there is no head).
QString LockBillHead(vcl::Connection& conn, const QString& code);
// The same for the bill of line `lineId`.
QString LockBillHeadOfLine(vcl::Connection& conn, qlonglong lineId);
CompletionResult CompleteBill(vcl::Connection& conn, const QString& code, BillType type, const StockRules& rules,
                              const HeadValues& head, const Actor& actor);

// Voids the bill: takes back the applied quantities (not on an order), deletes head,
// lines, the bill's own settlement rows and detail rows, and takes the bill out of a
// settlement that also covered other bills. All or nothing.
void VoidBill(vcl::Connection& conn, const QString& code, BillType type, const StockRules& rules);

// Deletes one line, taking back what it had applied to stock first. All or nothing.
// A window that shows the bill new or held (not `completedShown`) deletes nothing from a
// bill completed by now on another station: its stock and payable are booked, and a line
// taken out of them under the window would leave the bill charging for goods no longer
// received. False then (kDeleteCompletedElsewhereMessage).
bool DeleteLine(vcl::Connection& conn, qlonglong lineId, BillType type, const StockRules& rules,
                bool completedShown = true);
inline const QString kDeleteCompletedElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算，本次删除未执行，已重新读取该单据！");

// Gives a line a new quantity and cost. On a completed line of a bill that moves stock
// the stock row follows: by the difference to what the line had applied, the cost by the
// rule (the averaged cost from the stored row; the latest cost from the newest line of the
// part, this one included); under the per-cost rule a new cost moves the line's quantity
// to the row of that cost (made when there is none). All or nothing.
void ChangeAppliedLine(vcl::Connection& conn, qlonglong lineId, BillType type, const StockRules& rules, Decimal rksl,
                       Decimal jhdj);

// A new line of an unsaved bill as the line entry gives it: StorageList's columns by name
// (car_code, the part's key pjbm, pjmc, cx, cd, ck, its texts, quantity and prices, the
// stock limits and who entered it), the part's picture with its file extension (".JPG",
// ".BMP", ...) and the remark the parts master keeps for a part it learns.
struct NewLine {
  vcl::Params columns;
  QByteArray photo;
  QString photoExt;
  QString masterRemark;
};

enum class AddLineResult { Added, AlreadyOnBill };

// Adds the line in state "0", unless the bill has a line of the same part in the same
// warehouse already (then nothing is written). The parts master learns a part it does not
// know, and the dictionary the category, model, origin, universal model, unit and bin
// names it lacks. All or nothing, except that a picture that cannot be stored leaves the
// line without one.
AddLineResult AddBillLine(vcl::Connection& conn, const NewLine& line);

// Deletes the bill's head and lines while the bill is unsaved (state "0").
void DropUnsavedBill(vcl::Connection& conn, const QString& code);

enum class HoldKind {
  Plain,    // Ctrl+S: also records the rate, the paid-now amount and who held it
  Leaving,  // leaving the window: also records the payable as owed and the bill date on the lines
};
// Holds the bill: saves the head and puts the bill and its lines in state "1" without
// moving stock. `rate` counts for the plain hold only. All or nothing.
// A bill that is completed by now (on another station, under a window that loaded it
// before) is not held: false, nothing written. Held again, it could be completed, and its
// payment recorded, a second time.
inline const QString kHoldCompletedElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算，本次暂存未保存，已重新读取该单据！");
inline const QString kHoldCompletedMessage = QStringLiteral("单号：[%1]已结算，不能再暂存！");
bool HoldBill(vcl::Connection& conn, const QString& code, HoldKind kind, const HeadValues& head, Decimal rate,
              const Actor& actor);

// Test hook: runs after a completion has looked up its stock rows and before it writes
// them.
void SetApplyHook(std::function<void()> hook);

}  // namespace dealer::rk
