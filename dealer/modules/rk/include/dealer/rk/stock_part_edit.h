// Saving the parts master edit of one Stock row, by edit mode. A save that changes (or,
// in modes "all", "cx" and "cd", carries) the part identity renames the part everywhere
// through dealer::RenamePart: the part's rows in other warehouses, the parts master and
// the receiving, sales and repair material lines. The copy of the row before the change
// and the copy after it are logged in Stock_log; everything is one transaction, so a
// refused or failed save writes nothing, log rows included.
#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "dealer/decimal.h"
#include "dealer/part_files.h"
#include "dealer/rk/stock_edit.h"
#include "vcl/data.h"

namespace dealer::rk {

enum class EditMode { All, Quantity, Prices, Model, Origin, Bin };
// "all", "sl", "jg", "cx", "cd", "hw"; anything else is All.
EditMode EditModeOf(const QString& text);

// The boxes of the form. `part` carries identity, description, prices, limits and bz;
// cx_jm and tycx_jm are always the pinyin initials of cx and tycx.
struct StockEditValues {
  PartRecord part{};
  Decimal rksl = 0;
  // The quantity the form showed when it opened. Set, a save moves the stored quantity by
  // what was typed over it, so that stock taken or received meanwhile on another
  // workstation stays counted; unset, the typed quantity is stored as it is.
  std::optional<Decimal> rkslShown{};
  QString ck{}, hw{};
  QString sel_kc{}, sel_bdz{}, sel_zdzl{}, zdzl{};
};

// The row as the form shows it on opening (`rkslShown` is its quantity).
StockEditValues LoadStockEditValues(vcl::Connection& conn, qlonglong stockId);

enum class EditOutcome {
  Saved,
  NotFound,
  SameInWarehouse,     // "本配件在本仓库已存在，不能修改！"
  OldPartInWarehouse,  // "本配件在本仓库已存在，不能修改，若需要调仓请开内部调仓单！"
  KeyTaken,            // the new identity belongs to another part: "本配件已存在，不能修改！"
};
QString EditOutcomeMessage(EditOutcome outcome);  // "" for Saved

// Saves the fields of `mode` from `v` into Stock row `stockId` (other fields of `v` are
// read only by the rename set of modes "cx" and "cd", which take them from the row).
EditOutcome SaveStockEdit(vcl::Connection& conn, qlonglong stockId, EditMode mode, const StockEditValues& v,
                          const LogStamp& stamp);

}  // namespace dealer::rk

#include "dealer/rk/receiving.h"

namespace dealer::rk {

// Tax figures of a receiving line from cost p, quantity q and rate r percent, each at two
// decimals: with a VAT invoice (`fpzl` contains "增值税发票") the cost includes the tax,
// otherwise the tax is added on top of the amount without it.
struct LineTax {
  Decimal C_bhsj_jh = 0, C_bhse_jh = 0, C_se_jh = 0;
};
LineTax LineTaxOf(Decimal p, Decimal q, Decimal r, const QString& fpzl);

// The receiving line editor's save of line `lineId` from `v`, in one transaction. The tax
// figures use the line's own rate C_sl and the bill's invoice kind `fpzl`. On a completed
// line of a bill that moves stock the matching stock row is corrected by the difference to
// what the line had applied (ChangeAppliedLine) and the head is rewritten from `headAfter`,
// keeping the payments recorded since: C_ysje stays and C_qk := C_yfje - C_ysje.
// `headAfter` answers with the head as the window shows it after reading the bill's lines
// again on `conn`; it is asked once the line is written, inside the transaction, so that
// the totals written include the change. False when there is no such line.
bool SaveReceivingLine(vcl::Connection& conn, qlonglong lineId, const StockEditValues& v, BillType type,
                       const StockRules& rules, const QString& fpzl, const std::function<HeadValues()>& headAfter,
                       const Actor& actor);

}  // namespace dealer::rk
