// Barcode labels: the parts to label, listed from the stock or from receipt lines with a
// label count each, exported into the table TXM of the label database "TXM.mdb" (an
// SQLite file in the working folder) that an outside label program reads.
//
// The export replaces the rows of TXM in one transaction: a failure (a damaged or
// read-only file) leaves TXM as it was. The file and its table are made when missing.
#pragma once
#include <QString>
#include <QVector>

#include "dealer/rk/receiving_history.h"
#include "dealer/rk/stock_search.h"
#include "vcl/data.h"

namespace dealer::rk {

// The list's conditions as typed. Texts are patterns as typed (bound values); a part name
// also finds parts whose initials begin with it, a supplier those whose short code does.
struct LabelFilter {
  QString pjbm{}, pjmc{}, cx{}, cd{}, ck{}, hw{};
  QString sl1{}, sl2{};  // stock quantity bounds (stock list only)
  QString gys{};         // receipt list only
  Period period{};       // receipt date (receipt list only)
};

// Stock rows to label; add LabelOrder(). Throws StockFilterError for a bound that is no
// number.
BoundStatement BuildStockLabelSearch(const LabelFilter& f);
// Completed receipt lines to label (V_txm_access); add LabelOrder().
BoundStatement BuildReceiptLabelSearch(const LabelFilter& f);
inline QString LabelOrder() { return " order by pjmc asc"; }

enum class LabelSource { Stock, Receipts };

struct LabelCount {
  qlonglong id = 0;  // Stock.id or the receipt line's id
  QString typed;     // empty counts 0
};
// Writes typed label counts (Stock.rksl_tm, or the receipt line's) in one transaction.
// Throws StockFilterError ("条码数量必须是数字") before writing when one is no number.
int SaveLabelCounts(vcl::Connection& conn, LabelSource source, const QVector<LabelCount>& counts);

// Makes TXM in the label database when it is missing.
void EnsureLabelTable(vcl::Connection& txm);
// Replaces the rows of TXM by the rows of `list` (read by field name; the receipt list's
// also carry gys and gys_jm), every value as text. Throws vcl::DbError on failure, with
// TXM unchanged. Returns the rows written.
int ExportLabels(vcl::Connection& txm, const vcl::Query& list, LabelSource source);

}  // namespace dealer::rk
