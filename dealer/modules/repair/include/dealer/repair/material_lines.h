// Material lines that the material picker adds to the open repair order
// (RepairSalesList), with the stock they take. No widget here.
//
// A line and its stock movement are written in one transaction, the stock quantity by a
// relative update, so that two stations issuing the same part at once both count.
#pragma once
#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/repair/order_lines.h"
#include "vcl/data.h"

namespace dealer::repair {

// What the stock list of the material picker is searched by.
enum class StockBox { Code, Name, Model, Warehouse, Barcode, All };
struct StockPickFilter {
  QString code, name, model, warehouse, barcode;
  bool inStockOnly = false;  // "库存大于0"
  QString nameMatch = QStringLiteral("3");  // qt_mccx for "name,model": 1 starts, 2 ends, 3 contains
};
struct StockPickSql {
  QString sql;
  vcl::Params params;
};
// The statement of one search (the texts as typed; the warehouse compared whole). A name
// holding a comma (not only at its end) is a name piece and a model piece, matched by
// nameMatch, with no other condition; a single piece matches the name alone.
StockPickSql StockPickSearch(StockBox box, const StockPickFilter& f);

struct MaterialLine {
  qlonglong stockId = 0;                 // the stock row picked
  QString pjbm_dy, pjmc_dy, cx_dy, cd_dy;  // the texts printed on the order
  Decimal xssl = 0, xsdj = 0, kddj = 0;  // a negative quantity returns material
  QString splb = QStringLiteral("客户结算");
  QString lly, llrq;  // who takes it, and the day ("yyyy-MM-dd")
  bool kdd = false, zs = false, bdy = false;  // 是否虚开, 是否赠送, 不打印
};

enum class MaterialSave {
  Saved,
  NoPart,         // "【配件名称】不能为空，请查询库存进行领料！"
  PrintNeedsZero, // "只有开单单价为0，才能设置不打印！"
  OrderClosed,    // the order was voided, or settled, on another workstation meanwhile
};
QString MaterialSaveMessage(MaterialSave outcome);

// Writes the line with the picked stock row's own columns. The order gets a material
// slip number ("LL", or "TL" for returned material) when its box holds none of that
// kind, drawn in the line's transaction: a save that writes no line takes no number. Unless issues are approved later (`approveLater`, wxd_shck "1"), the stock row
// goes down by the quantity (up for a return) when it keeps its quantity (sel_kc not ticked),
// except for a virtual line or an estimate. One transaction; `now` "yyyy-MM-dd hh:mm:ss".
// Nothing is written (OrderClosed) for an order that is gone, or settled while the window
// does not have it open for change (the edit mark of car_edit_fresh is empty): under the
// head's row lock, which its settlement and void take too.
MaterialSave SaveMaterialLine(vcl::Connection& conn, IRepairOrder& order, const MaterialLine& line,
                              bool approveLater, const QString& user, const QString& now);

// The last sales price this plate paid for the stock row, if any.
std::optional<Decimal> LastMaterialPrice(vcl::Connection& conn, qlonglong stockId, const QString& plate);

}  // namespace dealer::repair
