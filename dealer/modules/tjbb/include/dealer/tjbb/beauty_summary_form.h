// TForm_bb_yybb "美容营业汇总表": the beauty takings of a period as a fixed table of
// figures, and its print form.
#pragma once
#include <functional>

#include <QLabel>
#include <QMap>
#include <QPushButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/beauty_summary.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

class TForm_bb_yybb : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_bb_yybb(QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QPushButton *Btn_search, *Btn_dy;
  // The figure labels by name ("xj_1" … "hj_hj").
  QMap<QString, QLabel*> figures;
  BeautySummary Store;  // what the last search found; the print reads it

  void FormShow();  // today, and the search
  void Btn_searchClick();
  void Btn_dyClick();
  // The print of the last search: its figures under its period.
  QByteArray PrintTemplate(const QString& printTime) const;

 private:
  QString searchedFrom_, searchedTo_;
};

void RegisterBeautySummary();
void SetBeautySummaryRunner(std::function<void(TForm_bb_yybb&)> runner);

}  // namespace dealer::tjbb
