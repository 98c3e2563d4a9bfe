// The windows of the business detail lists: TForm_yybb_xjlsz "美容营业明细表",
// TForm_yybb_xjlsz_b1 "营业报表(按收支统计)", TForm_yybb_xjlsz_b2 "营业报表(按结算方式统计)"
// and TForm_yybb_xjlsz_zhbb "综合营业明细表" (a double-click on a repair order's row opens
// the order to view).
#pragma once
#include <functional>

#include <QPushButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/detail_lists.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::tjbb {

class DetailListForm : public vcl::Form {
  Q_OBJECT
 public:
  DetailListForm(DetailList which, QWidget* parent = nullptr);
  ~DetailListForm() override;

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QPushButton *Btn_search, *Btn_dy, *Btn_dc, *SpeedButton2, *LSBut_bb = nullptr;
  vcl::Query Query_zjlsz, Query_Print;
  vcl::DataGrid* GridEh_zjlsz;

  void FormShow();
  void Btn_searchClick();
  void Btn_dyClick();
  void Btn_dcClick();
  void LSBut_bbClick();
  // Combined list: a repair order's row opens the order to view; other rows nothing.
  void GridEh_zjlszDblClick();
  bool GetValue(const QString& name, QVariant& value) const;
  QString TemplateName() const;
  DetailList Which() const { return which_; }

 private:
  bool HasRows() const { return Query_zjlsz.Active() && !Query_zjlsz.IsEmpty(); }
  DetailList which_;
};

void RegisterDetailListForms();
void SetDetailListRunner(std::function<void(DetailListForm&)> runner);

}  // namespace dealer::tjbb
