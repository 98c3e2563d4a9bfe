// TForm_tjbb_xsytj "业务员业绩统计(销售)" and TForm_tjbb_xsy_wxtj "业务员业绩统计(维修)": the
// salesmen with their amounts and commissions, and the bills of the current salesman.
#pragma once
#include <QLabel>
#include <QPushButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/salesman.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::tjbb {

class SalesmanForm : public vcl::Form {
  Q_OBJECT
 public:
  SalesmanForm(SalesmanBills kind, QWidget* parent = nullptr);
  ~SalesmanForm() override;

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QPushButton *Btn_ckdh, *Btn_dy, *Btn_dc, *Btn_dy2, *Btn_dc2, *Btn_xssz;
  QLabel* L_info;
  vcl::Query Query_pjflmc, Query_pjflmc2;
  vcl::DataGrid *GridEh_pjflmc, *GridEh_pjflmc2;

  void FormShow();
  void Btn_ckdhClick();
  void ShowBills();  // the current salesman's bills under the last search's period
  // The print title of the salesmen (or the bills): the last search's two dates, ticked or
  // not, and the form's title word.
  QString PrintTitle(bool bills) const;

 private:
  SalesmanBills kind_;
  QString from_, to_;  // the period of the last search
  QDate fromDay_, toDay_;  // its pickers' dates
  int observer_ = -1;
};

void RegisterSalesmanForms();

}  // namespace dealer::tjbb
