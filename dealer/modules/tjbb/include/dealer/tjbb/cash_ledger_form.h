// TForm_tjbb_zjlsz "资金流水帐": the ledger's window, its presets and prints.
#pragma once
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/cash_ledger.h"
#include "dealer/tjbb/ledger_print.h"
#include "dealer/tjbb/print.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

class TForm_tjbb_zjlsz : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_tjbb_zjlsz(QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QToolButton* But_select;
  QPushButton *But_search, *But_print;
  QTextEdit* REdit;
  CashLedger Last;  // the last search (its totals and period serve the prints)
  QString PeriodText;

  void FormShow();
  void But_searchClick();
  // Presets: 0 today, 1 a month back to today, 2 a year back to today; each searches.
  void Preset(int which);
  void But_printClick();
  // The two prints of the last search: the totals only, and the ledger's lists with their
  // subtotals.
  TotalsPrint TotalsLayout() const;
  void FillDetailPrint(LedgerDetailPrint& p) const;

 private:
  bool searched_ = false;
};

void RegisterCashLedger();
void SetCashLedgerRunner(std::function<void(TForm_tjbb_zjlsz&)> runner);

}  // namespace dealer::tjbb
