// Ledger summaries and the month-end carry-forward: for each partner of a ledger, what it
// owed at the start of a month (the previous month's carry-forward row), what the
// month's completed bills added, what the month's settlements took off, and the closing
// balance, which the carry-forward writes as the next month's opening.
//
// A carry-forward is one transaction under the write lock of the carry-forward table:
// two stations carrying the same month forward at once leave one row per partner and
// month. In Sale_M_History_Balance the beauty members' rows (updm_khid set) belong to the
// beauty credit and are neither read, replaced nor removed here.
#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include "dealer/cwgl/settlement.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::cwgl {

// "2011-01" -> "2010-12".
QString PreviousMonth(const QString& month);

struct SummaryFilter {
  QString month;          // "yyyy-MM"; empty: all time
  QString name;           // partner filter; empty: all
  bool exact = false;
  bool hideIdle = true;   // drop partners with nothing owed and nothing happening
};
struct SummarySql {
  QString sql;  // columns khmc, syjy, ysje, ssje, sqje; no order clause
  vcl::Params params;
};
SummarySql BuildSummaryQuery(Ledger ledger, const SummaryFilter& filter);

struct CarryForwardInput {
  QString month;      // M, "yyyy-MM"
  QString carryDate;  // jyrq, "yyyy-MM-dd"
  QString operNo, operName, operDept, operDate;
};
// Replaces the month's carry-forward rows by one row per partner of the source and marks
// the month's bills, settlements and details carried (sel_jy). Returns the rows written.
int CarryForward(vcl::Connection& conn, Ledger ledger, const CarryForwardInput& in);
// The condition on a ledger's carry-forward table that keeps its partners' rows (in
// Sale_M_History_Balance not the beauty members' ones).
QString OwnBalanceRows(Ledger ledger);
// The newest month with carry-forward rows; empty when none.
QString LastCarriedMonth(vcl::Connection& conn, Ledger ledger);
// Removes the carry-forward rows of `month`; returns the rows removed.
int UndoCarryForward(vcl::Connection& conn, Ledger ledger, const QString& month);
// Whether the month already has carry-forward rows.
bool MonthCarried(vcl::Connection& conn, Ledger ledger, const QString& month);

}  // namespace dealer::cwgl

// ---------------------------------------------------------------- the windows

namespace dealer::cwgl {

QString SummaryFormVariable(Ledger ledger);  // "Form_cwgl_ckysk_hz"

// TForm_cwgl_ckysk_hz, TForm_cwgl_rkyfk_hz, TForm_cwgl_wx_ysk_hz.
class SummaryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit SummaryForm(Ledger ledger, QWidget* parent = nullptr);
  QString CallerTag;  // "OK": query at once
  void Prepare();     // rights, dates, titles, last carried month; the query on "OK"

  void Query();          // F1
  void Clear();          // F4
  bool CarryForward();   // F5: true when written
  bool UndoCarryForward();
  void Bills();          // F6
  void Settlements();    // F7
  void Print();          // F9
  void Export();         // F10
  QString Month() const;  // "yyyy-MM" of rq

  forms::DatePick rq;
  QDateEdit* jyrq;
  QLineEdit* khmc;
  QPushButton* khmcButton;
  QRadioButton *R_jq, *R_mh;
  QCheckBox* C_show;
  QLabel* L_scjy;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_list;
  QPushButton *Btn_cx, *Btn_qk, *Btn_jy, *Btn_yfmx, *Btn_fkmx, *Btn_dy, *Btn_dc, *Btn_tj;
  QString ListFilterSql;
  vcl::Params ListParams;

 private:
  bool HasRows() const { return Query_list.Active() && !Query_list.IsEmpty(); }
  void BuildTitles();
  QString CurrentName();
  Ledger ledger_;
};

}  // namespace dealer::cwgl
