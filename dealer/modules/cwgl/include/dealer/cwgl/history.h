// The settlement histories of the three ledgers (TForm_cwgl_yskls, TForm_cwgl_yfkls,
// TForm_cwgl_wx_ysk_ls): the settlements of a ledger by partner, bill, settlement number
// and date, with cancelling a settlement (CancelSettlement), reprinting its receipt,
// printing the list through the print-layout window and exporting it.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/cwgl/settlement.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::cwgl {

QString HistoryFormVariable(Ledger ledger);  // "Form_cwgl_yskls"

class HistoryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit HistoryForm(Ledger ledger, QWidget* parent = nullptr);
  Ledger ledger() const { return ledger_; }

  // Set by the opener before Prepare().
  QString CallerTag;
  QString FilterBillCode;   // repair: settlements whose bill list contains this number
  QString SummaryMonth;     // the summary's month (yyyy-MM-dd of any day) when opened from it
  // repair: "sklscx" when the repair order opened the window with its plate; the next edit
  // of the plate then only clears it instead of opening the plate list.
  QString SkipPlateLookup;
  // Rights, layout, dates by CallerTag, then the first search.
  void Prepare();

  void Search();   // F1
  bool Cancel();   // F2: true when the current settlement was cancelled
  void Reprint();  // F8
  void Print();    // F9
  void Export();   // F10
  void Clear();    // F4

  QString ListFilterSql, ListPeriodText;
  vcl::Params ListParams;

  QLineEdit *party, *cphm = nullptr, *car_code, *billcode;
  QPushButton* partyButton;
  forms::DatePick rq1, rq2;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_ls;
  vcl::DataGrid* Grid;  // GridEh_rkjkls / GridEh_jkls
  QPushButton *Btn_search, *Btn_del, *Btn_qk, *Btn_cdy, *Btn_dy, *Btn_dc, *Btn_xssz = nullptr;
  // repair: the plates of the vehicle files floating under the plate edit as it is typed.
  LookupList* GridEh_info = nullptr;

 protected:
  // repair: the plate list's keys first; PgUp to the plate edit, PgDn to the list.
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  bool HasRows() const { return Query_ls.Active() && !Query_ls.IsEmpty(); }
  void MoveToCurrent();
  Ledger ledger_;
};

// The receipt values of a settlement head row (the reprint of the histories).
QMap<QString, QString> HistoryReceiptVariables(Ledger ledger, const vcl::Query& row);

#define DEALER_CWGL_HISTORY(Name, L)                                       \
  class Name : public HistoryForm {                                        \
   public:                                                                 \
    explicit Name(QWidget* parent = nullptr) : HistoryForm(L, parent) {}   \
  };
DEALER_CWGL_HISTORY(TForm_cwgl_yskls, Ledger::Sales)
DEALER_CWGL_HISTORY(TForm_cwgl_yfkls, Ledger::Payables)
DEALER_CWGL_HISTORY(TForm_cwgl_wx_ysk_ls, Ledger::Repair)
#undef DEALER_CWGL_HISTORY

}  // namespace dealer::cwgl
