// Sales-side bills: the six bill types, the stock lookup, the prices proposed for a new
// line, line checks and writes, the amounts panel, holding, dropping, completion and void.
//
// Completion and void each run in one transaction. Stock quantities change relative to
// the stored value inside the statement itself ("rksl = rksl - d"), so sales of the same
// part on several workstations add up. A line records in sxsl how much it has already
// taken from stock: completing a completed bill again moves only the difference, and a
// void gives back exactly what was taken. On SQLite the transaction takes the write lock
// first, so that two completions run one after the other.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::xs {

enum class BillType { Sale, Quote, Order, Transfer, Return, Move };

// "XS", "BJ", "YS", "DB", "XT", "DC"; an unknown prefix is a sale.
BillType BillTypeOf(const QString& prefix);
QString PrefixOf(BillType type);
QString FormCaption(BillType type);        // "销售单", "报价单", ...
bool MovesStock(BillType type);            // sale, transfer, return, move
bool TakesPayment(BillType type);          // sale, transfer, return
bool SavesOnly(BillType type);             // quote, order, move: "保存" wording
QString CodeName(BillType type);           // template variable kvz_codename
QString PrintedName(BillType type);        // bill name on the fixed print forms
QString QuantityLabel(BillType type);      // "销售数量:" ...
QString PriceLabel(BillType type);         // "销售单价:" ...
Decimal ProposedQuantity(BillType type);    // 1, -1 on a return

// ---------------------------------------------------------------- stock lookup

struct LookupSettings {
  QString codeMatch = "3";   // qt_bmcx: "1" begins, "2" ends, "3" contains, else no filter
  QString nameMatch = "3";   // qt_mccx
  QString modelAfterComma = "0";  // xs_ckcx: not "0" lets "code,model" carry a model
  QString order;             // xs_ckpx
  static LookupSettings FromParams();
};

enum class SearchBy { Code, Name, Model, Universal, Warehouse };

// The statement of one search input on a database of `engine`; empty when the input is
// empty (no rows).
QString StockSearchSql(SearchBy by, const QString& text, const LookupSettings& s, vcl::Engine engine, vcl::Params* p);

struct CombinedSearch {
  QString code, name, model, universal, warehouse;
  int quantity = 0;  // 0 all, 1 > 0, 2 = 0, 3 < 0
};
QString CombinedSearchSql(const CombinedSearch& c, const LookupSettings& s, vcl::Engine engine, vcl::Params* p);

// The advanced part query: each non-empty input is one more condition (code, name or its
// initials, interchange and maker's codes contain the text as typed; model, origin and
// warehouse equal it); stopped parts included; by name.
struct AdvancedSearch {
  QString code, name, interchange, makerCode, model, origin, warehouse;
  int quantity = 0;  // 0 all, 1 > 0, 2 <= 0
};
QString AdvancedSearchSql(const AdvancedSearch& a, vcl::Params* p);
// Remembers a choice of the advanced query ("xs_gjcx1" .. "xs_gjcx3") in the newest
// parameter row, for every user of the account set.
void RememberAdvancedChoice(vcl::Connection& conn, const QString& column, const QString& value);

// ---------------------------------------------------------------- prices

struct StockPrices {
  Decimal lsdj = 0, lsdj1 = 0, lsdj2 = 0, lsdj3 = 0, lsdj4 = 0, pfdj = 0, dbdj = 0;
};
struct PriceSettings {
  QString rule;          // qt_xsjj
  QString byRatio;       // xsd_xsdj: "1" levels are lsdj times a ratio
  Decimal ratio[4] = {0, 0, 0, 0};  // xs_xsdja .. xs_xsdjd
  static PriceSettings FromParams();
};
struct Proposal {
  Decimal sale = 0, billed = 0;
};
// Prices of a new line at the level ("XSJ", "XSJ_A" .. "XSJ_D"); `lastSale` and
// `lastBilled` are the customer's last prices (empty when none). No value when no rule
// applies.
std::optional<Proposal> ProposePrices(BillType type, const QString& level, const StockPrices& stock,
                                      const QString& lastSale, const QString& lastBilled, const PriceSettings& s);

// ---------------------------------------------------------------- lines

// What the line dialogs hold when they save.
struct LineInput {
  QString quantity, salePrice, billedPrice;
  bool paperOnly = false;
  QString targetWarehouse;  // thck
  QString pjbm_dy, pjmc_dy, cx_dy, cd_dy, dw;
};

enum class LineCheck {
  Ok,
  NoQuantity,          // "数量不能为空或为零！" (add) / "数量不能为空！" (edit)
  ReturnNotNegative,   // "退货时数量请填写负数！"
  PriceNotNumber,      // "【单价】必须是数字！"
  BelowCostAsk,        // question "(销售价)低于(进货价)，是否继续开单？"
  BelowCostRefused,    // "(销售价)低于(进货价)，不能出库！"
  NoReturnWarehouse,   // "退货仓库不能为空！"
  NoMoveTarget,        // "调入仓库不能为空！"
  MoveTargetIsSource,  // "调入仓库不能与原仓库相同！"
};
QString LineCheckMessage(LineCheck c, bool editing);
// The field a failed check focuses: "xssl", "xsdj" or "thck".
QString LineCheckFocus(LineCheck c);
// Checks in the dialogs' order. `sourceWarehouse` is the stock row's warehouse (moves;
// the edit dialog makes no warehouse check of a move); `floorRule` is xs_cksj. A
// BelowCostAsk answered yes is passed again with `belowCostAccepted`.
LineCheck CheckLine(BillType type, const LineInput& in, Decimal costPrice, const QString& sourceWarehouse,
                    const QString& floorRule, bool editing, bool belowCostAccepted = false);

struct Actor {
  QString user;
  QString now;     // "yyyy-MM-dd hh:mm:ss"
  QString period;  // BillPeriod
  static Actor Current();
};

// Inside a transaction that writes lines of bill `code`: the row lock of its head, which a
// completion takes before it adds the lines up, so that a line written under it is either
// seen whole by the completion or comes after it.
void LockBillHead(vcl::Connection& conn, const QString& code);
// Under the head's lock: the bill was completed, or opened again as an old bill, on another
// workstation since a window took it as new; such a window adds no lines to it any more.
bool LeftNewBillMode(vcl::Connection& conn, const QString& code);

// Writes the line(s) for the stock row `stockId` (two on a move); returns the first id.
// The input must have passed CheckLine. A stock row deleted on another workstation since
// the window listed it writes nothing and returns 0 (kStockDeletedElsewhereMessage). A
// window with a new bill (not `oldBillMode`) adds only to a bill still reserved or held:
// one completed or opened again as an old bill on another workstation since writes nothing
// and returns kBillLeftNewMode (kAddRefusedElsewhereMessage).
qlonglong AddLine(vcl::Connection& conn, const QString& code, BillType type, qlonglong stockId, const LineInput& in,
                  Decimal taxRate, bool oldBillMode, const Actor& actor);
// Changes one line (the edit dialog's columns); on a move the other half of the pair gets
// the same quantity negated, in its own warehouse.
// A window with a new bill (not `oldBillMode`) changes and deletes only lines that are not
// completed, of a bill not completed or opened again elsewhere: a line completed on another
// workstation since the window showed it (a quote's or an order's stays in state "0") stays
// as it is (its stock and money are booked), and false is returned (kLineCompletedElsewhereMessage).
// A line deleted meanwhile (or its bill voided) is not there to change: false as well
// (kLineDeletedElsewhereMessage; LineExists tells the two apart).
bool EditLine(vcl::Connection& conn, qlonglong lineId, BillType type, const LineInput& in, bool oldBillMode,
              const Actor& actor);
// Deletes one line (on a move both halves of the pair), giving back first what it took from
// stock (not on quotes and orders). All or nothing.
bool DeleteLine(vcl::Connection& conn, qlonglong lineId, BillType type, bool oldBillMode);
// The other half of a move's line (0: none). The two rows of a move are written together
// under the bill head's lock, so they follow each other among the bill's lines, the one
// leaving first, alike but for the warehouse and the sign of the quantity; the bill's
// lines are paired in id order, so a part moved twice the same way pairs each leaving row
// with its own arriving one. Call it under the head's lock.
qlonglong MovePartner(vcl::Connection& conn, qlonglong lineId);
inline const QString kLineCompletedElsewhereMessage =
    QStringLiteral("该配件所在单据已在其他工作站结算，不能修改或删除，请重新打开该单据！");
inline const QString kLineDeletedElsewhereMessage =
    QStringLiteral("该配件已在其他工作站删除（或所在单据已作废），本次修改未保存！");
inline const QString kStockDeletedElsewhereMessage =
    QStringLiteral("该配件已在其他工作站从库存中删除，本次录入未保存！");
// What the adds of a window with a new bill return when the bill left it (nothing written),
// and the message the window shows then ("%1": the bill number).
inline constexpr qlonglong kBillLeftNewMode = -1;
inline const QString kAddRefusedElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算或重新打开，本次录入的配件未保存，请重新打开该单据！");
// What a window with a new bill says when it is left (closed, Ctrl+N, Ctrl+S, or for an old
// bill picked in the old-bill picker) after the bill was completed or opened again
// elsewhere: it asks nothing then, as there is nothing of it to hold or drop.
inline const QString kCloseLeftElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算或重新打开，本窗口不再暂存该单据，单据保持不变！");
bool LineExists(vcl::Connection& conn, qlonglong lineId);
// Marks the bill reopened ("3").
void MarkReopened(vcl::Connection& conn, const QString& code);

// ---------------------------------------------------------------- amounts

// The amounts panel. Every value is a number; an empty input counts as 0.
struct Amounts {
  Decimal C_xsje = 0, C_sl = 0, C_bhse = 0, C_ysf = 0, C_yfje = 0, C_yhl = 1, C_yh = 0, C_yh_kd = 0;
  Decimal C_sfje = 0, C_ysje = 0, C_sq = 0;
  Decimal CostTotal = 0, BilledTotal = 0, BilledTax = 0, BilledTaxSum = 0, BilledPayable = 0;
  bool hasDiscountRate = true;  // C_yhl not empty

  struct Sums {
    Decimal jhje = 0, xsje = 0, kdje = 0, C_se_kd = 0;
  };
  // car_fresh from the sums of the lines, then Recalculate.
  void Refresh(const Sums& s, bool oldBillMode, const QString& settleFlag, Decimal receivedBefore);
  // car_je_change.
  void Recalculate(bool oldBillMode, const QString& settleFlag, Decimal receivedBefore);
};
Amounts::Sums SumLines(vcl::Connection& conn, const QString& code);

// The bill's lines as a window read them, from a query over SalesList in id order with the
// columns id, xssl, ck, sfhsp, xsje and kdje: every line's quantity, warehouse, virtual mark
// and amounts. A completion compares it with the lines as they stand, so that a quantity
// changed elsewhere is seen on a bill without prices (a move) as well.
QString LinesKey(const vcl::Query& lines);
// The same, of the lines as they stand now.
QString ReadLinesKey(vcl::Connection& conn, const QString& code);

// ---------------------------------------------------------------- head, hold, complete

struct HeadInput {
  QString xsrq, khmc, lxdh, jsfs, settleFlag = "1", fpzl, zdr, yyy, wl_gsmc, wl_code, fhfs, dbfs, zkrq, hfrq, bz;
  Amounts amounts;
  QString linesRead;  // LinesKey of the lines the window shows
};

// Full hold: head state "1" with every input and amount; lines "1" with customer and date.
// A new bill is held only while it is still reserved or held: one completed, opened again
// as an old bill or voided on another workstation since the window loaded it stays as it
// is, the lines this window added and did not save are dropped, and false is returned
// (the window says kHoldRefusedMessage). In old-bill mode the bill is held as it stands,
// unless it was voided meanwhile: the lines the window added to it go, and false is returned.
bool HoldBill(vcl::Connection& conn, const QString& code, const HeadInput& head, const Actor& actor,
              bool oldBillMode = false);
// Short hold of a new bill before another is loaded: head "1" and the head texts, no
// amounts; refused like the full hold.
bool ShortHoldBill(vcl::Connection& conn, const QString& code, const HeadInput& head, const Actor& actor);
inline const QString kHoldRefusedMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算或作废，本次未暂存，本窗口新加的配件未保存！");
// car_code_del: the reservation and the lines still in state "0" with an id above
// `afterLine`. A stored bill opened as an old bill keeps lines in state "0" (those of a
// quote or order, paper-only lines): its window passes the highest line id it loaded, so
// that only the lines it added itself count as unsaved. A window with a new bill (not
// `oldBillMode`) drops lines only while the bill is still reserved or held: one completed or
// opened again as an old bill on another workstation keeps all its lines.
void DropUnsaved(vcl::Connection& conn, const QString& code, qlonglong afterLine = 0, bool oldBillMode = false);
// Lines of the bill in state "0" (id above `afterLine`) that the current user may see.
int UnsavedLineCount(vcl::Connection& conn, const QString& code, qlonglong afterLine = 0);
// The highest line id of the bill (0: none).
qlonglong LastLineId(vcl::Connection& conn, const QString& code);

struct CompletionResult {
  QString serial;          // car_code_lsh given now (empty in old-bill mode)
  QString settlementCode;  // empty when nothing was paid or the type takes no money
  bool customerAdded = false;
  int stockRowsMoved = 0, stockRowsMade = 0;
  // The buyer is not filed and the name cannot be turned into pinyin initials (it holds
  // characters outside GBK): completion stopped before writing anything.
  bool initialsFailed = false;
  // Not empty when the bill changed on another station since the window loaded it (voided,
  // completed, or paid again, or its lines are no longer the ones the window read):
  // nothing was written, and the text says so.
  QString refused;
  // The refusal is kLinesChangedElsewhereMessage (kMoveLinesChangedElsewhereMessage on a
  // move): the window reads the lines again.
  bool linesChanged = false;
};

// The refusals of a stale window ("%1": the bill number).
inline const QString kVoidedElsewhereMessage = QStringLiteral("单号：[%1]已在其他工作站作废，本次未记录任何款项！");
inline const QString kLinesChangedElsewhereMessage =
    QStringLiteral("单号：[%1]的配件已在其他工作站修改，本次未出库也未记录任何款项，请核对金额后重新结算！");
// A move has no amounts: its clerk checks the quantities and the warehouses.
inline const QString kMoveLinesChangedElsewhereMessage =
    QStringLiteral("单号：[%1]的配件已在其他工作站修改，本次未调仓，请核对调仓数量和仓库后重新结算！");
inline const QString kChangedElsewhereMessage =
    QStringLiteral("单号：[%1]已在其他工作站结算或修改，本次未记录任何款项，请重新打开该单据！");

// The message completion stops with when `initialsFailed`.
inline const QString kInitialsFailedMessage =
    QStringLiteral("【客户名称】转换拼音简码出错，请点[+F12]新增客户档案，新增时请手工修改拼音简码！");

// F1 on a bill that has no lines yet.
inline const QString kNoLinesMessage = QStringLiteral("本单还没有配件，请先录入要出库的配件！");
// A code, name or model typed in the bill that matches no part in stock.
inline QString NoStockMessage(const QString& what, const QString& text) {
  return QStringLiteral("库存中没有%1为【%2】的配件！").arg(what, text);
}

// Completes the bill (car_js_print). `matchSetting` is rkppbz (urgent-part lines). A bill
// the window loaded as new that is completed by now, one voided meanwhile, a completed
// bill opened again whose takings changed since (`head.amounts.C_ysje`), and a bill whose
// lines are not the ones the window read (`head.linesRead`: a line added, deleted, or its
// quantity, warehouse or amounts changed) or no longer add up to the window's goods and
// billed totals are refused. The cost total written is the lines' own.
CompletionResult CompleteBill(vcl::Connection& conn, const QString& code, BillType type, bool oldBillMode,
                              const HeadInput& head, const QString& matchSetting, const Actor& actor);

// Voids the bill: copies head and lines into the void log, gives back what its posted
// lines took from stock, deletes its settlement rows, its lines and its head, and takes
// the bill out of a settlement that also covered other bills. All or nothing. The
// settlements of the bill alone undo what they did to the customer's stored deposit
// (cwgl::UndoDepositChange); a kept surplus spent since refuses the void with
// vcl::DbError(cwgl::DepositSpentForVoidText), nothing changed. A settlement that covered
// other bills as well and took from the customer's deposit refuses the void with
// vcl::DbError(SharedDepositSettlementText(its number)), nothing changed: the bill's share
// of it cannot be told apart into deposit and money, and the settlement is to be cancelled
// first (its cancel gives the deposit back).
void VoidBill(vcl::Connection& conn, const QString& code, const Actor& actor);
QString SharedDepositSettlementText(const QString& settlement);

// The completion serial after `highest` (empty: none) for prefix and period, and the
// columns of the stock match of urgent-part lines named by the setting.
QString NextCompletionSerial(vcl::Connection& conn, const QString& prefix, const QString& period);
QStringList UrgentMatchColumns(const QString& setting);

}  // namespace dealer::xs
