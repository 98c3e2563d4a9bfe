// What the sales bill's side dialogs do to the database, without widgets: the list
// statements of the old-bill picker, the quote import and the void log; the manual line;
// urgent parts bought in for a sale or a repair order, their receipt into stock and their
// return.
//
// Every list statement binds what the user typed; "%" and "_" in a box match themselves.
// Every write that touches more than one row runs in one transaction: the urgent save
// (line, urgent record, supplier, stock), the receipt (receiving bill, payable, stock,
// sales line) and the log delete. Stock changes relative to the stored quantity inside
// the statement ("rksl = rksl + d"), so receipts and sales on other workstations add up;
// a stock row a receipt creates is found by its own insert, never by the highest id.
#pragma once
#include <QString>

#include "dealer/decimal.h"
#include "dealer/xs/sales.h"
#include "vcl/data.h"

namespace dealer::repair {
class IRepairOrder;
}

namespace dealer::xs {

// A statement with its bound values, as the list forms open it and the list prints run
// it again.
struct ListSql {
  QString sql;  // without its order clause
  vcl::Params params;
  QString order;
  QString Full() const { return order.isEmpty() ? sql : sql + " " + order; }
};

// The "模糊" (containing) or "精确" (equal) match of a filter panel.
enum class Match { Contains, Equal };

// Two date boxes: "yyyy-MM-dd" of each ticked box, empty when unticked. Both: the range;
// only `from`: that day; only `to`: up to it.
struct DateFilter {
  QString from, to;
  // "时间从:2011.01.01  至:2011.01.31", "时间:2011.01.01", "时间至:2011.01.31" or "".
  QString PeriodText() const;
};

// Adds the conditions of one filter panel to a statement under construction.
class Conditions {
 public:
  explicit Conditions(ListSql& out) : out_(out) {}
  // `text` against any of `columns`; nothing when `text` is empty.
  Conditions& Text(const QStringList& columns, const QString& text, Match m);
  Conditions& Dates(const QString& column, const DateFilter& d);
  Conditions& Raw(const QString& condition) {
    out_.sql += " and " + condition;
    return *this;
  }
  QString Bind(const QVariant& v);

 private:
  ListSql& out_;
  int n_ = 0;
};

// ---------------------------------------------------------------- old bills, import

struct BillFilter {
  QString code, customer;
  Match match = Match::Contains;
  DateFilter dates;
};

// The old-bill picker's list: bills of `prefix` in `state` ("1" held, "2" completed,
// "3" reopened; empty: no state may be listed, no rows), within the user's record filter,
// hidden bills only with `seeHidden`; newest first.
ListSql OldBillList(const QString& prefix, const QString& state, const BillFilter& f, bool seeHidden);
// The rights of the three state buttons for a bill type ("" where none is tested).
struct StateRights {
  QString held, completed, reopened;
};
StateRights OldBillStateRights(const QString& prefix);

// The import's list: every quote ("报价单") or sales order ("订货单") in any state.
ListSql ImportSourceList(const QString& sourceKind, const BillFilter& f);
// Lines of a bill as the pickers show them, live and archived.
ListSql BillLinesOf(const QString& code);
// Copies every line of `source` into `target` (state "0", the source's prices and
// warehouse); returns how many. The target is a new bill's: one completed or opened again
// as an old bill on another workstation since takes nothing (kBillLeftNewMode).
int ImportLines(vcl::Connection& conn, const QString& source, const QString& target, const Actor& actor);

// ---------------------------------------------------------------- manual line

struct ManualInput {
  QString pjbm, pjmc, cx, cd, dw, pjfl, ck;
  QString quantity, price;  // as typed; empty counts as 0
};
enum class ManualCheck {
  Ok,
  NoName,             // "【配件名称】不能为空！"
  QuantityNotNumber,  // "【数量】必须是数字！"
  PriceNotNumber,     // "【单价】必须是数字！"
};
QString ManualCheckMessage(ManualCheck c);
ManualCheck CheckManual(const ManualInput& in);
// Writes the line (state "0", car_sglr "√", sale price 0 except on quotes and orders) and
// the parts-master row of a part it does not know yet. Returns the line id; 0 when the
// input fails CheckManual (nothing written). A window with a new bill adds to it only as
// AddLine does: kBillLeftNewMode when it was completed or opened again elsewhere meanwhile.
qlonglong AddManualLine(vcl::Connection& conn, const QString& code, BillType type, const ManualInput& in,
                        Decimal taxRate, const Actor& actor, bool oldBillMode = false);

// ---------------------------------------------------------------- urgent parts

struct UrgentInput {
  QString pjbm{}, pjmc{}, cx{}, cd{}, dw{}, pjfl{}, tycx{}, ycbm{}, hhm{}, ck{};
  QString xssl{}, xsdj{}, nhsl{}, jhdj{};  // quantities and prices as typed
  QString ycdj{}, pfdj{}, dbdj{}, wbdj{}, lsdj1{}, lsdj2{}, lsdj3{}, lsdj4{};
  QString ghdw{}, lxdh{}, jsfs{}, fpzl{}, nhr{}, nhrq{};  // nhrq "yyyy-MM-dd"
  QString C_pjje{}, C_yh{}, C_yfje{}, C_sfje{};
};
enum class UrgentCheck {
  Ok,
  NoName,          // "【配件名称】不能为空！"
  NoWarehouse,     // "【仓库】不能为空！"
  NotNumber,       // "【数量】和【单价】必须是数字！"
};
QString UrgentCheckMessage(UrgentCheck c);
UrgentCheck CheckUrgent(const UrgentInput& in);

// The purchase amounts of the urgent and receipt forms.
struct PurchaseAmounts {
  Decimal C_pjje = 0, C_yh = 0, C_yfje = 0, C_sfje = 0;
  // Quantity or price fetched changed: amount, payable and paid now all become the
  // product (the receipt form keeps paid now and takes the discount off the payable).
  void FetchChanged(Decimal nhsl, Decimal jhdj, bool receipt);
  // Discount changed: payable and paid now become amount - discount.
  void DiscountChanged(Decimal yh);
  // Settlement changed: `onAccount` (the method's dictionary value "0") pays nothing now.
  void SettlementChanged(bool hasDiscount, bool onAccount);
};

// Sales side: the line ("*J*", state "1", no stock link yet), its urgent record and a
// new supplier, in one transaction. Returns the line id (0: check failed, nothing written).
// A window with a new bill adds to it only as AddLine does: nothing is written, and
// kBillLeftNewMode returned, when it was completed or opened again elsewhere meanwhile.
qlonglong SaveUrgentForSale(vcl::Connection& conn, const QString& code, Decimal taxRate, const UrgentInput& in,
                            const Actor& actor, bool oldBillMode = false);
// Repair side: the material line on the order's slip ("LL", "TL" for a negative
// quantity), its urgent record, a new supplier, and the stock it takes: from the matching
// stock row (`matchSetting` is rkppbz), or from a new row "JJ" at minus the quantity;
// one transaction. Then the order reads its material lines again. Returns the line id.
// Both repair-side saves write nothing and return kOrderClosedElsewhere for an order voided,
// or settled (unless the window has it open for change), on another workstation meanwhile.
qlonglong SaveUrgentForRepair(vcl::Connection& conn, repair::IRepairOrder& order, const UrgentInput& in,
                              const QString& matchSetting, const Actor& actor);
// The manual material line of a repair order (car_sglr "1", no stock), and the parts
// master row of a new part. `billingOnly` is wx_cwjs "0". Returns the line id.
inline constexpr qlonglong kOrderClosedElsewhere = -1;
qlonglong SaveManualMaterial(vcl::Connection& conn, repair::IRepairOrder& order, const ManualInput& in,
                             bool billingOnly, const Actor& actor);

// The urgent query's list.
struct UrgentFilter {
  QString supplier, code, pjbm, pjmc;
  Match match = Match::Contains;
  enum class State { Open, Received, All } state = State::Open;
};
ListSql UrgentList(const UrgentFilter& f);

struct ReceiptInput {
  QString ck{}, ghdw{}, lxdh{}, jsfs{}, fpzl{}, nhr{}, nhrq{}, bz{};
  QString nhsl{}, jhdj{}, xsdj{};
  QString C_pjje{}, C_yh{}, C_yfje{}, C_sfje{};
  QString kcsx{}, kcxx{};  // empty: 50 and 1
};
enum class ReceiptCheck {
  Ok,
  NoWarehouse,     // "【仓库】不能为空！"
  NoSupplier,      // "【供货单位】不能为空！"
  NoSettlement,    // "【结算方式】不能为空！"
  NoInvoiceKind,   // "【发票种类】不能为空！"
  NotNumber,       // "【拿货数量】和【拿货单价】必须是数字！"
  AlreadyReceived, // "此急件已入库！"
};
QString ReceiptCheckMessage(ReceiptCheck c);
// The focus of a failed check: "ck", "ghdw", "jsfs", "fpzl" or "nhsl".
QString ReceiptCheckFocus(ReceiptCheck c);
ReceiptCheck CheckReceipt(const ReceiptInput& in);

struct ReceiptResult {
  ReceiptCheck check = ReceiptCheck::Ok;
  QString storageCode;     // the completed receiving bill
  qlonglong stockId = 0;   // the stock row booked (0: none found nor made)
  bool stockMade = false;
  bool paymentWritten = false;
};
// Receives urgent record `urgentId`: a completed receiving bill (jjrk "1") with its line
// and, when something was paid, its payable payment; the fetched quantity into the
// matching stock row, or a new stock row at fetched - sold when the part was sold on a
// sales line and has none (the line then counts as having taken its quantity: sxsl =
// xssl); the sales line tied to that row and completed; the record received. One
// transaction; nothing written when a check fails.
ReceiptResult ReceiveUrgent(vcl::Connection& conn, qlonglong urgentId, const ReceiptInput& in,
                            const QString& matchSetting, const Actor& actor);
// The urgent return: the record goes, nothing else changes. False when it was received
// or is gone (on another station meanwhile): nothing is deleted, and the query window says
// kUrgentNotOpenMessage.
bool ReturnUrgent(vcl::Connection& conn, qlonglong urgentId);
inline const QString kUrgentNotOpenMessage = QStringLiteral("此急件已在其他工作站入库或退货！");

// ---------------------------------------------------------------- history

// The hidden-bill choice of a list. Without the right to see hidden bills (qx676) only
// shown bills are listed, whatever the choice.
enum class HiddenChoice { All, Shown, Hidden };
QString HiddenCondition(HiddenChoice c, bool seeHidden, const QString& column = QStringLiteral("Del"));

// The bill types a history lists: the prefix, or "CKLS" for sales and returns together.
QString PrefixCondition(Conditions& c, const QString& billPrefix, const QString& column = QStringLiteral("car_code"));

struct HistoryBillFilter {
  QString customer, jsfs, fpzl, code, oper, yyy, wl_code, wl_gsmc;
  Match match = Match::Contains;
  DateFilter dates;
  enum class Paid { All, Settled, Owing } paid = Paid::All;
  HiddenChoice hidden = HiddenChoice::All;
};
// Completed bills of the type, newest first.
ListSql HistoryBillList(const QString& billPrefix, const HistoryBillFilter& f, bool seeHidden);

struct HistoryLineFilter {
  QString pjmc, pjbm, cx, cd, customer, code, yyy, oper, ck, zdr;
  Match match = Match::Contains;
  DateFilter dates;
  bool urgentOnly = false;  // "急件": lines of urgent parts
  HiddenChoice hidden = HiddenChoice::All;
};
// Lines of completed bills of the type with their heads (V_Sales), newest first.
ListSql HistoryLineList(const QString& billPrefix, const HistoryLineFilter& f, bool seeHidden);

// The combined query across bill kinds ("销售", "退货", "调拨"; for lines also "维修" and
// "美容"): no kind chosen lists them all (bills: also repair orders' numbers). Hidden bills
// are listed only for a user who may see them.
ListSql CombinedBillList(const QStringList& kinds, const HistoryBillFilter& f, bool seeHidden);
// Lines of V_Sales_All: completed sales, returns, transfers and beauty bills, repair
// orders in any state.
ListSql CombinedLineList(const QStringList& kinds, const HistoryLineFilter& f, bool seeHidden);
// The lines of one bill with the picture mark, in their order.
ListSql BillLinesWithPictures(const QString& code);

// Deletes the records of a completed bill, live and archived; stock, payments and
// receivables stay as they are.
void DeleteCompletedBill(vcl::Connection& conn, const QString& code);
// Hides ("1") or shows ("0") a bill.
void SetBillHidden(vcl::Connection& conn, qlonglong id, bool hidden);

// The delivery and follow-up details the history's correction changes.
struct HeadEdit {
  QString xsrq, fhfs, dbfs, wl_gsmc, wl_code, yyy, bz, zkrq, hfrq;
  bool zkStop = false, hfStop = false;
};
void SaveHeadEdit(vcl::Connection& conn, qlonglong id, const HeadEdit& e);

// ---------------------------------------------------------------- void log

// The void log's filters are those of the history's bill page (without logistics and
// hidden bills, which the log does not keep).
using VoidLogFilter = HistoryBillFilter;
// Log entries of completed bills of `prefix`, newest first.
ListSql VoidLogList(const QString& prefix, const VoidLogFilter& f);
// The lines of one log entry.
ListSql VoidLogLines(qlonglong entryId, const QString& code);
// Deletes a log entry and its lines (the voided bill stays voided).
void DeleteVoidLogEntry(vcl::Connection& conn, qlonglong entryId);

}  // namespace dealer::xs
