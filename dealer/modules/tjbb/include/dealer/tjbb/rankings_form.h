// TForm_tjbb_ckpjphb "销售配件排行榜" and TForm_tjbb_khphb "客户排行榜".
#pragma once
#include <QLineEdit>
#include <QPushButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/rankings.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::tjbb {

// Both ranking windows share this one class; the constructor's flag tells them apart, and the two
// subclasses below add no state or behaviour of their own.
class RankingForm : public vcl::Form {
  Q_OBJECT
 public:
  // `parts`: the parts ranking, else the customer ranking.
  explicit RankingForm(bool parts, QWidget* parent = nullptr);
  ~RankingForm() override;

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  // These four start null, as do Btn_dy and Btn_xssz, so code shared by both rankings must check
  // them before use; Btn_tj, Btn_dc and grid have no default and hold garbage until assigned.
  QLineEdit *pjbm = nullptr, *pjmc = nullptr, *cx = nullptr, *cd = nullptr;
  QPushButton *Btn_tj, *Btn_dy = nullptr, *Btn_dc, *Btn_xssz = nullptr;
  vcl::Query Query_ph;
  vcl::DataGrid* grid;
  ListStatement Last;  // RankingSql (with its group clause) and RankingPeriodText

  void FormShow();
  void Btn_tjClick();
  void Btn_dyClick();

 private:
  bool parts_;
};

// Its own Q_OBJECT gives the window a distinct meta-object class name.
class TForm_tjbb_ckpjphb : public RankingForm {
  Q_OBJECT
 public:
  explicit TForm_tjbb_ckpjphb(QWidget* parent = nullptr) : RankingForm(true, parent) {}
};
class TForm_tjbb_khphb : public RankingForm {
  Q_OBJECT
 public:
  explicit TForm_tjbb_khphb(QWidget* parent = nullptr) : RankingForm(false, parent) {}
};

void RegisterRankings();
// Takes the base type, so one runner receives either ranking.
void SetRankingRunner(std::function<void(RankingForm&)> runner);

}  // namespace dealer::tjbb
