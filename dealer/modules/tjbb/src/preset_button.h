// What the owner's period windows share: the head with the two ticked dates and the button
// bar, the start-day setting, and the date-preset drop-down (a tool button whose menu items
// N11, N21 and N31 pick today, a month and a year).
#pragma once
#include <array>
#include <functional>

#include <QBoxLayout>
#include <QGridLayout>
#include <QMenu>
#include <QToolButton>

#include "dealer/repair/forms.h"

namespace dealer::tjbb {

using TickDate = repair::TForm_wx_clda_add::TickDate;

// Lays the dates "rq1" and "rq2" with their labels on a grid of three pairs a row under
// `root`, then what `extra` adds to that grid, and returns the button bar under them.
inline QHBoxLayout* AddPeriodHead(QWidget* owner, QVBoxLayout* root, TickDate& rq1, TickDate& rq2,
                                  const QString& fromLabel, const QString& toLabel,
                                  const std::function<void(vcl::LabelledGrid&)>& extra = {}) {
  auto* top = new QGridLayout;
  root->addLayout(top);
  vcl::LabelledGrid g(top, owner, 3);
  rq1 = repair::AddTickDate(owner, g, "rq1", fromLabel);
  rq2 = repair::AddTickDate(owner, g, "rq2", toLabel);
  if (extra) extra(g);
  auto* bar = new QHBoxLayout;
  root->addLayout(bar);
  return bar;
}

// Both pickers on `day`; the start ticked, the end not.
inline void SetStartDay(TickDate& rq1, TickDate& rq2, const QDate& day) {
  for (TickDate* d : {&rq1, &rq2}) d->date->setDate(day);
  rq1.tick->setChecked(true);
  rq2.tick->setChecked(false);
}

// Adds the button named `name` with `text` to `bar`; `captions` are the three items' texts;
// picking item i calls `pick(i)`.
inline QToolButton* AddPresetButton(QWidget* owner, QBoxLayout* bar, const char* name, const QString& text,
                                    const std::array<const char*, 3>& captions, std::function<void(int)> pick) {
  auto* b = new QToolButton(owner);
  b->setObjectName(name);
  b->setText(text);
  b->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(b);
  menu->setObjectName("PopupMenu1");
  const char* const names[3] = {"N11", "N21", "N31"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = menu->addAction(captions[i]);
    a->setObjectName(names[i]);
    QObject::connect(a, &QAction::triggered, owner, [pick, i] { pick(i); });
  }
  b->setMenu(menu);
  bar->addWidget(b);
  return b;
}

// Sets both pickers of a period window and ticks them: which 0 today to today, 1 a month
// back to today, 2 a year back to today (the month's or February's last day where the day
// is missing).
inline void SetBackwardPreset(repair::TForm_wx_clda_add::TickDate& from, repair::TForm_wx_clda_add::TickDate& to,
                              int which) {
  const QDate today = QDate::currentDate();
  from.date->setDate(which == 0 ? today : which == 1 ? today.addMonths(-1) : today.addYears(-1));
  to.date->setDate(today);
  from.tick->setChecked(true), to.tick->setChecked(true);
}

}  // namespace dealer::tjbb
