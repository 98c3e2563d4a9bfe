// TForm_boss_jybb "经营报告": the business report's window. Each caption opens the form
// holding the detail behind its figure, already queried for the report's period.
#pragma once
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QToolButton>

#include "dealer/repair/forms.h"
#include "dealer/tjbb/business_report.h"
#include "vcl/forms.h"

namespace dealer::tjbb {

// A caption that opens something when clicked (underlined).
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, QWidget* parent);
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TForm_boss_jybb : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_boss_jybb(QWidget* parent = nullptr);

  repair::TForm_wx_clda_add::TickDate rq1{}, rq2{};
  QToolButton* But_xz;
  QPushButton *But_cx, *But_dy;
  QLabel *L_kcsl, *L_kcze, *L_qmys, *L_qmyf, *L_qmwxys, *L_xssr, *L_jhzc, *L_xsml, *L_wxsr, *L_wxml, *L_mrsr;
  // The captions by their labels' names (Label3 "库存数量:" …).
  QMap<QString, LinkLabel*> captions;

  void FormShow();
  void But_cxClick();
  // Presets: 0 today, 1 this month, 2 this year; each runs the query.
  void Preset(int which);
  void But_dyClick();
  // The drill-down behind a caption label (Label3, Label36, Label4 …).
  void Drill(const QString& label);
  // The template's variables: the figures shown and the period they were queried over
  // (before any query, the pickers' period).
  bool GetValue(const QString& name, QVariant& value) const;

 private:
  bool queried_ = false;
  QString queriedFrom_, queriedTo_;
};

void RegisterBusinessReport();
// Tests show the report through this instead of a modal loop.
void SetBusinessReportRunner(std::function<void(TForm_boss_jybb&)> runner);

}  // namespace dealer::tjbb
