// The sales bill window on the laptop screens counters have: 1,280 by 800, where it must fit
// whole, and 1,024 by 768 or lower, where what does not fit must still be reached. This
// program's offscreen display has those screens side by side (screens.json), so it is a
// program of its own: the other sales tests keep the default screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "../xs_fixture.h"
#include "vcl/testing/click.h"

namespace {
// Before the test environment makes the application (it leaves a value set here alone).
const bool kLaptopScreens = [] {
  setenv("QT_QPA_PLATFORM",
         "offscreen:configfile=" SUITE_SOURCE_DIR_PATH "/dealer/modules/xs/tests/screen/screens.json", 1);
  return true;
}();
}  // namespace

namespace dealer::xs {
namespace {

class SmallScreenTest : public testing::SalesTest {
 protected:
  void TearDown() override {
    form_.reset();
    SalesTest::TearDown();
  }

  static QScreen* ScreenOf(int width, int height) {
    for (QScreen* s : QGuiApplication::screens())
      if (s->geometry().size() == QSize(width, height)) return s;
    ADD_FAILURE() << "no screen " << width << "x" << height;
    return QGuiApplication::primaryScreen();
  }

  // The bill of `type` opened on `screen`, as its opener shows it.
  TForm_xs_xsd& Open(BillType type, QScreen* screen) {
    form_ = std::make_unique<TForm_xs_xsd>();
    form_->setWindowTitle(FormCaption(type));
    form_->BillPrefix = PrefixOf(type);
    form_->car_code->setText(NewBill(type));
    form_->setScreen(screen);
    form_->move(screen->availableGeometry().topLeft() + QPoint(40, 30));
    form_->FormShow();
    form_->show();
    QApplication::processEvents();
    return *form_;
  }

  QScrollArea* Scroll() const { return form_->findChild<QScrollArea*>(); }

  // The controls a person works in the window: named, shown, enabled, taking the focus.
  QList<QWidget*> Controls() const {
    QList<QWidget*> controls;
    for (QWidget* w : form_->findChildren<QWidget*>()) {
      if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || w->isWindow()) continue;
      if (!w->isVisible() || !w->isEnabled()) continue;
      if (!(w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QRadioButton*>(w)) continue;
      if (qobject_cast<QScrollArea*>(w)) continue;
      controls << w;
    }
    return controls;
  }
  // Those whose right edge lies in the right third of the window.
  QList<QWidget*> RightSide() const {
    QList<QWidget*> right;
    for (QWidget* w : Controls())
      if (w->mapTo(form_.get(), QPoint(w->width(), 0)).x() > form_->width() * 2 / 3) right << w;
    return right;
  }

  // Why `w` cannot be seen whole where it stands; empty when it can: on its screen's work
  // area and in the part of the window the scroll area shows.
  std::string OutOfView(QWidget* w) const {
    const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!form_->screen()->availableGeometry().contains(global)) return "it lies off the screen";
    QWidget* viewport = Scroll() ? Scroll()->viewport() : form_.get();
    const QRect inView(w->mapTo(viewport, QPoint(0, 0)), w->size());
    if (!viewport->rect().contains(inView)) return "it lies outside the shown part of the window";
    return {};
  }

  // The control `focus` stands in (a date box for its inner line).
  static QWidget* ControlOf(QWidget* focus, const QList<QWidget*>& controls) {
    for (QWidget* w = focus; w; w = w->parentWidget())
      if (controls.contains(w)) return w;
    return nullptr;
  }

  // Tab pressed through the window from its first control round to it again, and on each
  // radio button that excludes others (the search kinds) the arrow keys once round its group,
  // whose one Tab stop it is: each control met is in view when it takes the focus. Returns
  // the controls met.
  QSet<QWidget*> TabThrough() {
    const QList<QWidget*> controls = Controls();
    QSet<QWidget*> met, groupsWalked;
    auto reached = [&](const char* by) {
      QWidget* control = ControlOf(QApplication::focusWidget(), controls);
      if (!control) return;
      EXPECT_EQ(OutOfView(control), "") << control->objectName().toStdString() << " after " << by;
      met << control;
    };
    controls.front()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3 * controls.size() && QApplication::focusWidget(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached("Tab");
      auto* radio = qobject_cast<QRadioButton*>(QApplication::focusWidget());
      if (!radio || !radio->autoExclusive() || groupsWalked.contains(radio->parentWidget())) continue;
      groupsWalked << radio->parentWidget();
      for (int step = 0; step < controls.size() && QApplication::focusWidget(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        reached("Right");
        if (QApplication::focusWidget() == radio || !qobject_cast<QRadioButton*>(QApplication::focusWidget())) break;
      }
      EXPECT_EQ(QApplication::focusWidget(), radio) << "the arrow keys go round the group";
    }
    return met;
  }

  std::unique_ptr<TForm_xs_xsd> form_;
};

// The window was 1,347 pixels wide: the right of its button row, the price levels and the
// amounts panel lay off a 1,280-pixel screen.
TEST_P(SmallScreenTest, FitsA1280ScreenWithEveryControlInViewForClicksAndTab) {
  for (BillType type : {BillType::Sale, BillType::Return, BillType::Move}) {
    SCOPED_TRACE(FormCaption(type).toStdString());
    QScreen* screen = ScreenOf(1280, 800);
    TForm_xs_xsd& f = Open(type, screen);
    EXPECT_TRUE(screen->availableGeometry().contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
        << f.frameGeometry().height();
    if (QScrollArea* scroll = Scroll()) {  // nothing to scroll to on this screen
      EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
      EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    }
    const QList<QWidget*> controls = Controls();
    ASSERT_GT(controls.size(), 20);
    for (QWidget* w : controls) EXPECT_EQ(OutOfView(w), "") << w->objectName().toStdString();

    const QList<QWidget*> right = RightSide();
    const QSet<QWidget*> met = TabThrough();
    for (QWidget* w : right)
      EXPECT_TRUE(met.contains(w)) << w->objectName().toStdString() << " not reached by Tab or the arrow keys";

    // Clicks on the right: the boxes take the focus, a price level is chosen, 退出暂存 closes.
    for (QWidget* w : right) {
      if (qobject_cast<QAbstractButton*>(w)) continue;
      ASSERT_TRUE(vcl::testing::Click(w)) << w->objectName().toStdString();
      EXPECT_EQ(ControlOf(QApplication::focusWidget(), controls), w) << w->objectName().toStdString();
    }
    if (type != BillType::Move) {  // a move has no price levels
      ASSERT_TRUE(right.contains(f.XSJ_D));
      vcl::testing::Click(f.XSJ_D);
      EXPECT_EQ(f.PriceLevel, "XSJ_D");
    }
    vcl::testing::Click(f.SB_zc);
    EXPECT_FALSE(f.isVisible()) << "退出暂存 did not close the window";
  }
}

// On 1,024 by 768 the window stays within the screen with its rows on more lines; on a
// screen lower still what does not fit scrolls, following the focus.
TEST_P(SmallScreenTest, OnA1024ScreenEveryControlIsReachedByTabAndScrolledIntoView) {
  for (const int height : {768, 600}) {
    SCOPED_TRACE(height);
    QScreen* screen = ScreenOf(1024, height);
    TForm_xs_xsd& f = Open(BillType::Sale, screen);
    EXPECT_TRUE(screen->availableGeometry().contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
        << f.frameGeometry().height();
    ASSERT_TRUE(Scroll());
    EXPECT_EQ(Scroll()->horizontalScrollBar()->maximum(), 0) << "the rows wrap rather than scroll sideways";
    EXPECT_EQ(Scroll()->verticalScrollBar()->maximum() > 0, height < 768);
    const QList<QWidget*> controls = Controls();
    const QSet<QWidget*> met = TabThrough();
    for (QWidget* w : controls)
      EXPECT_TRUE(met.contains(w)) << w->objectName().toStdString() << " not reached by Tab or the arrow keys";
    // The last box of the amounts and the last button, clicked once scrolled to.
    for (QWidget* w : {static_cast<QWidget*>(f.C_sfje), static_cast<QWidget*>(f.SB_zc)}) {
      Scroll()->ensureWidgetVisible(w);
      EXPECT_EQ(OutOfView(w), "") << w->objectName().toStdString();
    }
    Scroll()->ensureWidgetVisible(f.C_sfje);
    ASSERT_TRUE(vcl::testing::Click(f.C_sfje));
    EXPECT_EQ(QApplication::focusWidget(), f.C_sfje);
    Scroll()->ensureWidgetVisible(f.SB_zc);
    vcl::testing::Click(f.SB_zc);
    EXPECT_FALSE(f.isVisible());
  }
}

// The layout is the same on both engines; the window needs a set to open on.
INSTANTIATE_TEST_SUITE_P(Engines, SmallScreenTest, ::testing::Values(vcl::Engine::SQLite),
                         vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
