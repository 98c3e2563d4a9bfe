// Lines that the pickers add to the open repair order or estimate: labour lines
// (RepairItemList) from the item catalogue or typed by hand. No widget here.
//
// The pickers reach the order through IRepairOrder, which the repair order form
// implements; tests hand in a stand-in.
#pragma once
#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::repair {

// The open repair order as the pickers see it.
class IRepairOrder {
 public:
  virtual ~IRepairOrder() = default;
  virtual QString BillCode() const = 0;     // the order number (car_code)
  virtual QString OrderPrefix() const = 0;  // "WX" repair order, "WGJ" estimate
  virtual QString Plate() const = 0;        // the order's plate number (cphm)
  // The edit mark of a new line: "！" while a completed order is being corrected (which
  // also marks the order reopened), else "".
  virtual QString car_edit_fresh() = 0;
  // A completed order is being corrected in the window (what car_edit_fresh marks), asked
  // without marking anything.
  virtual bool OpenForChange() const = 0;
  virtual void wxxm_fresh() = 0;  // shows the item page and reads its lines again
  virtual void wxll_fresh() = 0;  // reads the material lines again
  virtual QString ll_code() const = 0;  // the order's material slip number box
  virtual void SetLlCode(const QString& code) = 0;
  // A line was added: "旧单" (SB_2), "估价转入" (SB_gjzr) and "新建" (SB_sj) go off.
  virtual void DisableStartButtons() = 0;
};

inline const QString kPrefixWGJ = QStringLiteral("WGJ");

// Who settles a line, and the mark the lists show for it.
enum class Settlement { Customer, Company, Maker, Halves };
Settlement SettlementOf(const QString& splb);  // unknown texts settle with the customer
QString SettlementMark(Settlement s);          // ●, ◆, ■, ▲
const QStringList& SettlementKinds();          // 客户结算 first (the default)
// The amounts a kind fills: khjs (customer), gsjs (company), cjjs (maker), each of
// `amount`; a half each to customer and company for Halves; zero where it fills none.
struct SettlementSplit {
  Decimal khjs = 0, gsjs = 0, cjjs = 0;
};
SettlementSplit SplitBySettlement(Settlement s, Decimal amount);

// Inside the caller's transaction, under the order head's row lock (which its settlement and
// void take too): whether lines may be added to the order now. False when the order is gone
// (voided), or settled while the window does not have it open for change.
bool OrderTakesLines(vcl::Connection& conn, const QString& billCode, bool openForChange);

// One labour line as the item picker saves it.
struct LabourLine {
  std::optional<qlonglong> itemId;  // the catalogue row picked; none when typed by hand
  QString wxxmbm, wxxmmc;
  Decimal bzgs = 0, bzgs_dj = 0, bzgs_kddj = 0, nbgs = 0, nbgs_dj = 0;
  QString splb = QStringLiteral("客户结算");
  bool kdd = false, zs = false;  // 是否虚开, 是否赠送
};
// Writes the line to the order in one transaction and, when the catalogue has no item
// of that name, the catalogue row (without a model). `now` is "yyyy-MM-dd hh:mm:ss".
// Asks the order for the line's edit mark first. False, with nothing written, when the
// order no longer takes lines (voided, or settled, on another workstation: OrderTakesLines).
bool SaveLabourLine(vcl::Connection& conn, IRepairOrder& order, const LabourLine& line, const QString& user,
                    const QString& now);

// The newest `price` of the order lines `lines` that came from `sourceId` on orders of
// `plate`; none without a plate or such a line.
std::optional<Decimal> LastLinePrice(vcl::Connection& conn, const QString& lines, const QString& price,
                                     qlonglong sourceId, const QString& plate);
// The last standard hourly price this plate paid for the catalogue item, if any.
std::optional<Decimal> LastLabourPrice(vcl::Connection& conn, qlonglong itemId, const QString& plate);

// The item picker's list: the box's text found in code, name (or its initials) or model
// (or its initials), as typed; all items for an empty text; by name.
enum class ItemBox { Code, Name, Model };
struct ItemPickSql {
  QString sql;
  vcl::Params params;
};
ItemPickSql ItemPickSearch(ItemBox box, const QString& text);

// The start box of a picker ("wxxm_jd" or "wxll_jd" of RepairParameterPrint): written to
// the newest parameter row, which is the one the program reads.
void SetStartBox(vcl::Connection& conn, const QString& column, const QString& value);

}  // namespace dealer::repair
