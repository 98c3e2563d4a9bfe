// Rows that wrap to their screen and the scroll area that keeps a window's controls in reach.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "vcl/forms.h"
#include "vcl/small_screens.h"
#include "vcl/testing/app.h"

using namespace vcl;

namespace {

// Six buttons 100 pixels wide in four groups: {a b} {c} {d e} {f}.
struct Row {
  Form form;
  WrappingRow* row = new WrappingRow(true);
  QList<QPushButton*> buttons;
  Row() {
    auto* l = new QVBoxLayout(&form);
    l->addLayout(row);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
      auto* b = new QPushButton(QString::fromUtf8(name), &form);
      b->setObjectName(name);
      b->setFixedWidth(100);
      buttons << b;
    }
    row->AddGroup({buttons[0], buttons[1]});
    row->AddGroup({buttons[2]});
    row->AddGroup({buttons[3], buttons[4]});
    row->AddGroup({buttons[5]});
    form.show();
  }
  // The shown buttons as a person reads them: line by line, left to right.
  QString Reading() {
    form.layout()->activate();
    QList<QPushButton*> shown;
    for (QPushButton* b : buttons)
      if (b->isVisible()) shown << b;
    std::sort(shown.begin(), shown.end(), [](QPushButton* x, QPushButton* y) {
      return std::pair(x->y(), x->x()) < std::pair(y->y(), y->x());
    });
    QString s;
    for (QPushButton* b : shown) s += b->objectName();
    return s;
  }
  QString LineOf(QPushButton* b) const { return QString::number(b->y()); }
};

TEST(WrappingRowTest, TakesAsFewLinesAsFitKeepingGroupsWholeAndInOrder) {
  Row r;
  const int wide = r.row->WrapTo(QWIDGETSIZE_MAX);
  EXPECT_EQ(wide, 1);
  const int oneLine = r.row->itemAt(0)->layout()->minimumSize().width();
  EXPECT_GE(oneLine, 600);
  struct Case {
    int width;
    int lines;
  };
  // Room for all six, for all but the last, for three buttons, for one group of two, for
  // less than a group.
  for (const Case c : {Case{oneLine, 1}, Case{oneLine - 1, 2}, Case{330, 2}, Case{250, 4}, Case{50, 4}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(r.row->WrapTo(c.width), c.lines);
    EXPECT_EQ(r.row->count(), c.lines);
    EXPECT_EQ(r.Reading(), "abcdef");
    for (int i = 0; i < r.row->count(); ++i) {
      QLayout* line = r.row->itemAt(i)->layout();
      if (line->count() > 2) EXPECT_LE(line->minimumSize().width(), c.width) << "line " << i;  // a group and the stretch
    }
    EXPECT_EQ(r.LineOf(r.buttons[0]), r.LineOf(r.buttons[1]));
    EXPECT_EQ(r.LineOf(r.buttons[3]), r.LineOf(r.buttons[4]));
  }
  // A hidden group takes no room: {ab}{d e} fit where {ab}{c} did not.
  r.buttons[2]->hide();
  EXPECT_EQ(r.row->WrapTo(r.buttons[0]->width() * 4 + 3 * r.row->itemAt(0)->layout()->spacing()), 2);
  EXPECT_EQ(r.Reading(), "abdef");
  EXPECT_EQ(r.LineOf(r.buttons[0]), r.LineOf(r.buttons[3]));
  // A wide screen again: one line.
  r.buttons[2]->show();
  EXPECT_EQ(r.row->WrapTo(QWIDGETSIZE_MAX), 1);
  EXPECT_EQ(r.Reading(), "abcdef");
}

// A window taller than its screen scrolls; Tab keeps its order and brings the focus into view.
TEST(ScrollOnSmallScreensTest, KeepsTheTabOrderAndScrollsToTheFocus) {
  Form form;
  auto* l = new QVBoxLayout(&form);
  QLineEdit* top = new QLineEdit(&form);
  QLineEdit* bottom = new QLineEdit(&form);
  QLineEdit* early = new QLineEdit(&form);  // made last, laid out second
  auto* tall = new QWidget(&form);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  tall->setMinimumHeight(area.height() * 2);
  l->addWidget(top);
  l->addWidget(early);
  l->addWidget(tall);
  l->addWidget(bottom);
  QScrollArea* scroll = ScrollOnSmallScreens(&form);
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(form.frameGeometry()));
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  top->setFocus();
  QTest::keyClick(top, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bottom) << "the order of making, as before the scroll area";
  auto inView = [scroll](QWidget* w) {
    return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
  };
  EXPECT_TRUE(inView(bottom)) << "the whole box, not only its cursor";
  EXPECT_FALSE(inView(top));
  // From the last control round to the first: the scroll area is no stop between them.
  early->setFocus();
  QTest::keyClick(early, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), top);
  // Focus the program gives (Enter moving on) is followed too.
  top->setFocus();
  EXPECT_TRUE(inView(top));
}

}  // namespace
