// Sales and purchase statistics: the statements of their summary and detail pages, built
// from a filter with every value bound, and the purchase-price correction of a sold line.
#pragma once
#include <functional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "dealer/decimal.h"
#include "dealer/repair/line_query.h"
#include "vcl/data.h"

namespace dealer::tjbb {

using repair::ListStatement;

// The bill-number prefixes the statements tell bill types by (the parameters' Prefix*
// values, with the shipped defaults where a parameter is empty).
struct BillPrefixes {
  QString xs = "XS", xt = "XT", db = "DB", xj = "XJ", wx = "WX", wj = "WJ", ls = "LS";  // sales side
  QString rk = "RK", rt = "RT", rd = "RD", rj = "RJ";                                    // receiving side
  static BillPrefixes FromParams();
};

// Every statement the owner's figures send (business report, manager query, cash-flow
// ledger) goes to this recorder first when one is set: benchmarks run the same statements
// in the engines' own shells.
using StatementRecorder = std::function<void(const QString& sql, const vcl::Params& params)>;
void SetStatementRecorder(StatementRecorder recorder);
void RecordStatement(const QString& sql, const vcl::Params& params);

// The four pages: sales summary (table Sales), sales detail (view V_Sales_All), purchase
// summary (table Storage), purchase detail (view V_Storage).
enum class StatsKind { SalesSummary, SalesDetail, PurchaseSummary, PurchaseDetail };

// Sales bill types of the multi-select lists, by their captions.
inline const QStringList kSalesSummaryTypes = {"销售", "退货", "调拨"};
inline const QStringList kSalesDetailTypes = {"销售", "退货", "调拨", "维修", "美容"};

struct StatsFilter {
  StatsKind kind = StatsKind::SalesSummary;
  BillPrefixes prefixes;
  bool exact = false;  // "精确": equality; else containment ("%" and "_" match themselves)
  // Text inputs by control name: khmc, jsfs, fpzl, car_code, zdr (sales summary); pjmc,
  // pjbm, cx, cd, ck, khmc_mx, car_code2, zdr2, oper_name2 (sales detail); gys, jsfs, fpzl,
  // car_code (purchase summary); pjmc, pjbm, cx, cd, gys_mx, ywy, car_code2 (purchase
  // detail). Keys a page does not know are ignored.
  QMap<QString, QString> texts;
  // Sales: the chosen type captions (none chosen: the default set of the page).
  QStringList salesTypes;
  // Purchase: the receiving, return and transfer boxes; none checked gives no rows.
  bool receipts = true, returns = true, transfers = true;
  // Sales detail: "不显示虚开" and "进货价为0".
  bool hideDummy = true, zeroCostOnly = false;
  QString from, to;  // "yyyy-MM-dd", empty when the picker is unchecked
};

// The page's statement without its order clause (`order` holds it), its bound values and
// the period text of the prints.
ListStatement StatsSearch(const StatsFilter& f);
// The table or view a page reads (the title-click sort names it).
QString StatsSource(StatsKind kind);

// Sets the unit purchase price of a sold line (`lineId` of V_Sales_All) and the bill's
// cost to the sum of its lines' purchase amounts: a repair order's material line
// (`billCode` holding the repair prefix) updates RepairSalesList and Repair.W_clcb, any
// other line SalesList and Sales.C_jhje. Both writes are one transaction. False when the
// line is not on that bill (nothing written).
bool AdjustPurchasePrice(vcl::Connection& c, qlonglong lineId, const QString& billCode, Decimal price,
                         const BillPrefixes& prefixes);

}  // namespace dealer::tjbb
