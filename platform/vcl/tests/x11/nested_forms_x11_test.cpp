// Forms on a real X display: a form opened from the main window, and a form opened from
// inside that form's modal loop (a bill's line dialog), show on the display what they drew.
// The display's contents are read back from the X server (a GetImage of the root window), not
// from our own backing store. The program starts a private Xvfb (the case skips when there is
// none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "vcl/forms.h"
#include "display_test.h"
#include "xkeys/testing/display.h"

namespace {

using xkeys::testing::PressKeys;

constexpr int kWaitMs = 30000;

class FormsOnX11 : public vcl::x11test::DisplayTest {};

// The share of a window's pixels that the X server shows as the window drew them.
double ShownAsDrawn(QWidget* window) {
  const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint at = window->mapToGlobal(QPoint(0, 0));
  const QImage shown = window->screen()
                           ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (drawn.isNull() || shown.size() != drawn.size()) return 0;
  qint64 same = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < drawn.width(); ++x) same += a[x] == b[x];
  }
  return double(same) / (double(drawn.width()) * drawn.height());
}

// Waits until the display shows (nearly) all of the window as drawn (a text cursor may blink
// meanwhile); answers the share reached.
double WaitUntilShown(QWidget* window) {
  double share = 0;
  // On a time-out the share tells how far the display got.
  static_cast<void>(QTest::qWaitFor([&] { return (share = ShownAsDrawn(window)) > 0.98; }, kWaitMs));
  return share;
}

// A form with a coloured panel (so that a black window cannot pass for it) and a text box.
void FillForm(vcl::Form* form, const QString& title, QColor colour, QBoxLayout** bar) {
  form->setWindowTitle(title);
  auto* lay = new QVBoxLayout(form);
  auto* panel = new QFrame(form);
  panel->setAutoFillBackground(true);
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, colour);
  panel->setPalette(p);
  panel->setMinimumHeight(80);
  (new QVBoxLayout(panel))->addWidget(new QLabel(title, panel));
  lay->addWidget(panel);
  lay->addWidget(new QLineEdit(form));
  *bar = new QHBoxLayout;
  lay->addLayout(*bar);
}

TEST_F(FormsOnX11, AFormOpenedInsideAnotherFormsModalLoopShowsWhatItDrew) {
  QWidget main;
  main.setWindowTitle("main");
  main.resize(600, 440);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, kWaitMs));

  vcl::Form bill(&main);
  QBoxLayout* billBar = nullptr;
  FillForm(&bill, "bill", QColor(40, 120, 200), &billBar);
  QPushButton* detail = bill.AddBarButton(billBar, "Btn_detail", "明细[F2]", QKeySequence(Qt::Key_F2));
  bill.resize(480, 360);

  double billShown = 0, lineShown = 0;
  bool lineOpened = false, lineInsideBill = false;
  QObject::connect(detail, &QPushButton::clicked, &bill, [&] {
    vcl::Form line(&bill);
    QBoxLayout* lineBar = nullptr;
    FillForm(&line, "line", QColor(220, 160, 30), &lineBar);
    line.AddBarButton(lineBar, "Btn_close", "关闭[Esc]");
    lineOpened = true;
    // Inside the line form's own modal loop, itself inside the bill's.
    QTimer::singleShot(0, &line, [&] {
      lineShown = WaitUntilShown(&line);
      lineInsideBill = bill.frameGeometry().contains(line.frameGeometry());
      if (!QTest::qWaitForWindowActive(&line, kWaitMs) || PressKeys(display_, "Escape") != 0) line.reject();
    });
    line.exec();
    QTimer::singleShot(0, &bill, [&] {
      if (!QTest::qWaitForWindowActive(&bill, kWaitMs) || PressKeys(display_, "Escape") != 0) bill.reject();
    });
  });
  QTimer::singleShot(0, &bill, [&] {
    billShown = WaitUntilShown(&bill);
    if (!QTest::qWaitForWindowActive(&bill, kWaitMs) || PressKeys(display_, "F2") != 0) bill.reject();
  });
  // However the display misbehaves, the modal loops end.
  bool stuck = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &bill, [&stuck] {
    stuck = true;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<QDialog*>(w); f && f->isVisible()) f->reject();
  });
  guard.start(kWaitMs * 4);
  bill.exec();

  EXPECT_FALSE(stuck) << "a modal loop did not end";
  EXPECT_GT(billShown, 0.98);
  ASSERT_TRUE(lineOpened) << "F2 did not open the line form";
  // Wholly inside the bill, as a dialog centred over its owner is.
  EXPECT_TRUE(lineInsideBill);
  EXPECT_GT(lineShown, 0.98);
}

}  // namespace
