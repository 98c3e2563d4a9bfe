// The receiving histories: the searches over completed receiving bills (heads in Storage)
// and their lines (V_Storage), the delete of a listed bill, and the date and remark edit.
// The single-type history, the combined receipt history ("RKLS") and the combined query
// over receipts, returns and transfers in all build their statements here.
//
// Statements come back without their order clause (the list prints run them again) and
// with every typed text bound; "contains" escapes the LIKE wildcards of the typed text.
#pragma once
#include <QString>
#include <QStringList>

#include "dealer/rk/receiving.h"
#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

// Which bills a history lists: those whose number contains any of `prefixes`. An empty
// list lists nothing (the combined query with every type box unchecked).
struct HistoryKinds {
  QStringList prefixes;
  // The mode of a history opened for one prefix, or "RKLS" for receipts, returns and
  // urgent receipts together (with the prefixes of the loaded parameters).
  static HistoryKinds ForMode(const QString& mode);
};

enum class PaidState { All, Settled, Owing };

// The dates of a search, "yyyy-MM-dd" texts: both given, from..to inclusive; only `from`,
// that day; only `to`, up to and including it; neither, no date condition.
struct Period {
  QString from{}, to{};
  // "时间从:2026.01.01  至:2026.01.31", "时间:2026.01.05", "时间至:2026.01.31" or empty.
  QString Caption() const;
};

// The period's condition on a "yyyy-MM-dd" text column, appended to `where` with its
// values (":d1", ":d2") set in `params`.
void AppendPeriod(const Period& p, const QString& column, QStringList& where, vcl::Params& params);

struct BillFilter {
  HistoryKinds kinds{};
  QString gys{}, jsfs{}, fpzl{}, car_code{}, jjrk{};  // jjrk: "", "是" or "否"
  Period period{};
  PaidState paid = PaidState::All;
  bool exact = false;     // "精确"; otherwise "contains"
  bool withId = true;     // the combined query's bill list has no id column
};

struct LineFilter {
  HistoryKinds kinds{};
  QString pjbm{}, pjmc{}, cx{}, cd{}, gys{}, ywy{}, car_code{}, ck{};
  QString jjrk{}, isbmp{};  // "", "是" or "否"
  Period period{};
  bool exact = false;
};

// Completed bill heads of the kinds under the filter; add " order by id desc".
BoundStatement BuildBillSearch(const BillFilter& f);
// Completed bill lines (V_Storage, archives included) under the filter; add
// " order by rkrq desc".
BoundStatement BuildLineSearch(const LineFilter& f);
// The lines of one bill (StorageList) with their picture mark, by id.
BoundStatement BillLines(const QString& code);
// The lines of one bill from live and archived lines (V_StorageList_union), by id.
BoundStatement BillLinesWithArchive(const QString& code);

// Deletes the completed bill `code` (state '2') with its lines, in the live tables and in
// the archive, in one transaction. Stock, payables and the supplier file stay as they are.
// Returns the heads removed (0 when no completed bill has that number).
int DeleteCompletedBill(vcl::Connection& conn, const QString& code);

// Sets the date ("yyyy-MM-dd") and remark of the bill head `id`; the lines stay.
void EditBillDateAndRemark(vcl::Connection& conn, qlonglong id, const QString& rkrq, const QString& bz);

// The bill type whose document a history prints: the order, transfer and return
// histories their own, any other mode (also "RKLS" and the combined query) the receipt.
BillType HistoryBillType(const QString& mode);
// The bill-type name a history prints on a bill's document: "入库订货单", "入库调拨单",
// "入库退货单" for those modes, "入库单" for any other (also "RKLS" and the combined query).
QString HistoryCodeName(const QString& mode);

}  // namespace dealer::rk
