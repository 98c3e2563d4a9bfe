// Hot keys and the held keyboard where there is no X display (offscreen): the hot key is the
// program's own key presses, typed into any of its windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vcl/hotkey.h"
#include "vcl/testing/app.h"

namespace {

// Counts the presses of Delete that reach a box.
class DeleteCounter : public QObject {
 public:
  explicit DeleteCounter(QWidget* box) { box->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) ++count;
    return false;
  }
  int count = 0;
};

TEST(GlobalHotKeyOffscreen, TheCombinationTypedInAnyWindowFiresOnceAndGoesNoFurther) {
  QDialog window;
  auto* box = new QLineEdit(&window);
  (new QVBoxLayout(&window))->addWidget(box);
  window.show();
  box->setFocus();
  DeleteCounter atBox(box);

  auto* key = new vcl::GlobalHotKey(QKeyCombination(Qt::MetaModifier, Qt::Key_Delete));
  ASSERT_TRUE(key->registered());
  EXPECT_FALSE(key->onDisplay());
  vcl::GlobalHotKey twice(QKeyCombination(Qt::MetaModifier, Qt::Key_Delete));
  EXPECT_FALSE(twice.registered());
  QSignalSpy fired(key, &vcl::GlobalHotKey::activated);
  QSignalSpy notFired(&twice, &vcl::GlobalHotKey::activated);

  // The hot key: taken before the box sees it, once per press, from the event loop.
  QTest::keyClick(box, Qt::Key_Delete, Qt::MetaModifier);
  EXPECT_EQ(fired.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(fired.count(), 1);
  EXPECT_EQ(atBox.count, 0);
  // A held key repeats its press: still once.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::MetaModifier, QString(), true);
  QApplication::sendEvent(box, &repeat);
  QCoreApplication::processEvents();
  EXPECT_EQ(fired.count(), 1);

  // Other combinations of the key (the keypad's flag does not count) are the box's own.
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::MetaModifier | Qt::ShiftModifier,
                                           Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    const int before = atBox.count;
    QTest::keyClick(box, Qt::Key_Delete, mods);
    QCoreApplication::processEvents();
    EXPECT_EQ(atBox.count, before + 1) << int(mods);
  }
  QTest::keyClick(box, Qt::Key_Delete, Qt::MetaModifier | Qt::KeypadModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(fired.count(), 2);
  EXPECT_EQ(notFired.count(), 0);

  // Gone: the box has the key again, and a new hot key may take the combination.
  delete key;
  const int before = atBox.count;
  QTest::keyClick(box, Qt::Key_Delete, Qt::MetaModifier);
  EXPECT_EQ(atBox.count, before + 1);
  vcl::GlobalHotKey again(QKeyCombination(Qt::MetaModifier, Qt::Key_Delete));
  EXPECT_TRUE(again.registered());
}

TEST(KeyboardHoldOffscreen, HoldsNothingWithoutADisplay) {
  QDialog window;
  vcl::KeyboardHold hold(&window);
  window.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(hold.held());
}

}  // namespace
