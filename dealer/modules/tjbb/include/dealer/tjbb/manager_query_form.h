// TForm_tjbb_jlcx "经理查询": the manager query's window and its totals print.
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/manager_query.h"
#include "dealer/tjbb/print.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

class TForm_tjbb_jlcx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_tjbb_jlcx(QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QToolButton* But_xz;
  QPushButton *But_cx, *But_dy;
  QLabel* L_gsmc;
  QString PeriodText;  // the period line of the print, from the last query

  void FormShow();
  void But_cxClick();
  // Presets: 0 today, 1 the month up to today, 2 the year up to today; each runs the query.
  void Preset(int which);
  void But_dyClick();
  // The figure label named `name` ("L_ck_1" …).
  QLabel* Figure(const QString& name) const;
  // The print as the window last showed it (nothing before a query).
  TotalsPrint PrintLayout() const;

 private:
  bool queried_ = false;
};

void RegisterManagerQuery();
void SetManagerQueryRunner(std::function<void(TForm_tjbb_jlcx&)> runner);

}  // namespace dealer::tjbb
