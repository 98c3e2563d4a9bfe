// TForm_yybb_wxsrcb_mxb "维修收入成本明细表" and TForm_yybb_wxsrcb_hzb "维修收入成本汇总表":
// the windows of the repair income and cost reports, their print and export.
#pragma once
#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/repair_income.h"
#include "vcl/data.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

class RepairIncomeForm : public vcl::Form {
  Q_OBJECT
 public:
  RepairIncomeForm(RepairIncomeReport report, QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QLineEdit* khmc;
  QPushButton *Btn_khmc, *Btn_search, *Btn_dc, *Btn_dy, *Btn_tc;
  QTableWidget* Grid_xs_tj;
  vcl::Query Query_dh;  // the print rows

  void FormShow();
  void Btn_searchClick();
  void Btn_dcClick();
  void Btn_dyClick();
  // "..." and Down in the customer box: the customer picker, answering into `khmc`.
  void khmcButtonClick();
  // The tag the customer picker knows this window by.
  QString PickerTag() const;
  // The template's variables; the period is the last search's, whose lines the print
  // rows hold (before any search, the pickers').
  bool GetValue(const QString& name, QVariant& value) const;
  RepairIncomeReport Report() const { return report_; }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  RepairIncomeReport report_;
  bool searched_ = false;
  QString searchedFrom_, searchedTo_;
};

class TForm_yybb_wxsrcb_mxb : public RepairIncomeForm {
  Q_OBJECT
 public:
  explicit TForm_yybb_wxsrcb_mxb(QWidget* parent = nullptr) : RepairIncomeForm(RepairIncomeReport::Detail, parent) {}
};
class TForm_yybb_wxsrcb_hzb : public RepairIncomeForm {
  Q_OBJECT
 public:
  explicit TForm_yybb_wxsrcb_hzb(QWidget* parent = nullptr) : RepairIncomeForm(RepairIncomeReport::Summary, parent) {}
};

void RegisterRepairIncomeForms();
// Tests show the forms through this instead of a modal loop.
void SetRepairIncomeRunner(std::function<void(RepairIncomeForm&)> runner);

}  // namespace dealer::tjbb
