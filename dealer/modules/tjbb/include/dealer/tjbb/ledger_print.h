// TForm_tjbb_zjlsz_print: the cash-flow ledger's detail print, laid out in code. Seven
// lists in print order (sales and purchase payments, repair receipts, other income and
// expense, beauty and top-up receipts), each headed by the subtotal of the list above it,
// its heading and column titles, also when the list has no rows; each list numbers its
// rows from 1; the net result closes it between two rules.
#pragma once
#include <array>
#include <memory>

#include <QString>

#include "dealer/tjbb/cash_ledger.h"
#include "vcl/data.h"

class QWidget;
namespace report {
class Report;
}

namespace dealer::tjbb {

class LedgerDetailPrint {
 public:
  explicit LedgerDetailPrint(vcl::Connection& c);
  ~LedgerDetailPrint();

  QString gsmc;   // the company line
  QString sjc_z;  // the period line
  QString dyrq;   // "打印日期:" and the date
  std::array<QString, kSectionCount> subtotals;  // "小计:" texts by section
  QString net;    // "合计:" text
  int topMargin = 3, titleTop = 0, titleSize = 0;  // the print settings (0: as designed)

  // Runs the seven lists over the period (each time the report is prepared).
  void Open(const QString& from, const QString& to);
  // The report's layout.
  QByteArray Template() const;
  // Loads the layout and the lists into `rep`; false when the layout did not load.
  bool Load(report::Report& rep) const;
  // Previews it (or exports it to the print target's file for `name`).
  void Show(const QString& name, QWidget* parent);

 private:
  std::array<std::unique_ptr<vcl::Query>, kSectionCount> queries_;
};

// Fills a detail print from the ledger's last search.
void FillLedgerDetail(LedgerDetailPrint& p, const CashLedger& last, const QString& company, const QString& printDate);

}  // namespace dealer::tjbb
