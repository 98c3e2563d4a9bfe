// TForm_yybb_xjlsz_mx "美容项目营业汇总表": the service-item summary's window.
#pragma once
#include <functional>

#include <QPushButton>
#include <QTableWidget>

#include "dealer/controls.h"
#include "dealer/repair/forms.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

class TForm_yybb_xjlsz_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_yybb_xjlsz_mx(QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};  // rq2 hidden, never ticked
  TXSpaceMutiSelectComboBox* branch;
  QPushButton *Btn_search, *Btn_dc, *Btn_tc;
  QTableWidget* Grid_xs_tj;

  void FormShow();
  void Btn_searchClick();
  void Btn_dcClick();
  // The items checked in `branch` (none: every item).
  QStringList CheckedItems() const;
};

void RegisterItemSummary();
void SetItemSummaryRunner(std::function<void(TForm_yybb_xjlsz_mx&)> runner);

}  // namespace dealer::tjbb
