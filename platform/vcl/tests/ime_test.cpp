// The input method a box asks for, on Fcitx 5: a stand-in framework in a process of its own
// on a private D-Bus bus is listed, switched to while a named box has the focus and switched
// back to the user's own when the focus leaves; gone from the bus, nothing is switched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "vcl/ime.h"
#include "vcl/testing/app.h"
#include "vcl/testing/ime.h"

namespace {

// Three boxes in a row: two that ask for `name`, then one that asks for none.
struct BoxRow {
  explicit BoxRow(const QString& name) {
    auto* layout = new QVBoxLayout(&window);
    for (QLineEdit** box : {&first, &second, &plain}) layout->addWidget(*box = new QLineEdit(&window));
    vcl::SetImeName(first, name);
    vcl::SetImeName(second, name);
    window.show();
    window.activateWindow();
    plain->setFocus();
  }
  // Tab to the next box, as the user moves on; what the focus left runs after.
  void Next() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
  }
  QDialog window;
  QLineEdit *first, *second, *plain;
};

TEST(InputMethodOnFcitx, ANamedBoxSwitchesToItsInputMethodAndTheUsersOwnComesBack) {
  vcl::testing::FcitxStandIn fcitx;
  if (!fcitx.Started()) GTEST_SKIP() << fcitx.Why().toStdString();
  EXPECT_EQ(vcl::InstalledInputMethods(), (QStringList{"keyboard-us", "pinyin", "wbx"}));

  BoxRow row("wbx");
  ASSERT_TRUE(QTest::qWaitForWindowActive(&row.window));
  fcitx.ClearCalls();
  row.Next();  // the plain box wraps round to the first named one
  ASSERT_EQ(QApplication::focusWidget(), row.first);
  EXPECT_EQ(fcitx.Calls(), (QStringList{"CurrentInputMethod", "SetCurrentIM wbx"}));
  row.Next();  // from one named box to the next: nothing to switch
  EXPECT_EQ(fcitx.Calls().size(), 2);
  row.Next();  // out to the plain box: the user's own again
  ASSERT_EQ(QApplication::focusWidget(), row.plain);
  EXPECT_EQ(fcitx.Calls(), (QStringList{"CurrentInputMethod", "SetCurrentIM wbx", "SetCurrentIM keyboard-us"}));
}

TEST(InputMethodOnFcitx, WithTheFrameworkGoneTheNameIsKeptAndNothingIsSwitched) {
  vcl::testing::FcitxStandIn fcitx;
  if (!fcitx.Started()) GTEST_SKIP() << fcitx.Why().toStdString();
  BoxRow row("pinyin");
  ASSERT_TRUE(QTest::qWaitForWindowActive(&row.window));
  row.Next();
  ASSERT_EQ(fcitx.Calls().size(), 2);

  // Gone while a named box has the focus: leaving it and coming back go on as usual.
  fcitx.Kill();
  row.Next();
  row.Next();
  row.Next();
  ASSERT_EQ(QApplication::focusWidget(), row.first);
  EXPECT_EQ(vcl::ImeName(row.first), "pinyin");
  EXPECT_TRUE(vcl::InstalledInputMethods().isEmpty());
}

}  // namespace
