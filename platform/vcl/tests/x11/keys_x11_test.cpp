// The form layer's keys on a real X display: a hot key is a root grab that reaches us from
// the display's keyboard with no window of ours focused, and a held keyboard keeps another
// client's shortcut from firing until the window hides. The program starts a private Xvfb
// (the cases skip when there is none); it runs Qt on that display only, so it has no
// offscreen application of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "vcl/hotkey.h"
#include "display_test.h"
#include "xkeys/testing/display.h"

namespace {

using xkeys::testing::KeyPressCounter;
using xkeys::testing::OtherClient;
using xkeys::testing::PressKeys;

constexpr int kWaitMs = 30000;
constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class KeysOnX11 : public vcl::x11test::DisplayTest {};

TEST_F(KeysOnX11, AHotKeyIsTheDisplaysOwnAndFiresFromItsKeyboard) {
  OtherClient other(display_);
  ASSERT_TRUE(other.Connected());
  // The other program holds Ctrl+Alt+L: ours is refused, and so is a second one of ours.
  ASSERT_TRUE(other.Grab('l', kCtrlAlt));
  vcl::GlobalHotKey taken(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L));
  EXPECT_FALSE(taken.registered());

  auto* key = new vcl::GlobalHotKey(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Backslash));
  ASSERT_TRUE(key->registered());
  EXPECT_TRUE(key->onDisplay());
  vcl::GlobalHotKey twice(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Backslash));
  EXPECT_FALSE(twice.registered());
  // Held on the display: the other program cannot have it, Caps Lock or not.
  const xcb_keycode_t backslash = other.Keycode('\\');
  EXPECT_FALSE(xkeys::testing::GrabOnRoot(other.Connection(), backslash, kCtrlAlt));
  EXPECT_FALSE(xkeys::testing::GrabOnRoot(other.Connection(), backslash, kCtrlAlt | XCB_MOD_MASK_LOCK));

  // Pressed on the display's keyboard with no window of ours shown: once per press.
  QSignalSpy fired(key, &vcl::GlobalHotKey::activated);
  ASSERT_EQ(PressKeys(display_, "ctrl+alt+backslash"), 0);
  ASSERT_TRUE(fired.wait(kWaitMs));
  ASSERT_EQ(PressKeys(display_, "ctrl+alt+backslash"), 0);
  ASSERT_TRUE(fired.wait(kWaitMs));
  EXPECT_EQ(fired.count(), 2);

  // Given back when it goes.
  delete key;
  EXPECT_TRUE(other.Grab('\\', kCtrlAlt));
}

TEST_F(KeysOnX11, AHeldKeyboardKeepsOtherClientsShortcutsOutUntilTheWindowHides) {
  OtherClient desktop(display_);
  ASSERT_TRUE(desktop.Connected());
  ASSERT_TRUE(desktop.Grab(0xFFC1, XCB_MOD_MASK_1));  // Alt+F4, as a window manager has it

  // Not held yet: the desktop's shortcut fires.
  ASSERT_EQ(PressKeys(display_, "alt+F4"), 0);
  EXPECT_TRUE(desktop.WaitForPress(kWaitMs));

  QDialog window;
  auto* box = new QLineEdit(&window);
  (new QVBoxLayout(&window))->addWidget(box);
  vcl::KeyboardHold hold(&window);
  QSignalSpy held(&hold, &vcl::KeyboardHold::heldChanged);
  window.show();
  ASSERT_TRUE(hold.held() || held.wait(kWaitMs));
  ASSERT_TRUE(hold.held());

  // Held: the keys come to us, the desktop's shortcut does not fire.
  KeyPressCounter f4(Qt::Key_F4);
  ASSERT_EQ(PressKeys(display_, "alt+F4"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f4.count == 1; }, kWaitMs));
  EXPECT_FALSE(desktop.HadPress());
  EXPECT_TRUE(window.isVisible());

  // Hidden: given back at once.
  window.hide();
  EXPECT_FALSE(hold.held());
  ASSERT_EQ(PressKeys(display_, "alt+F4"), 0);
  EXPECT_TRUE(desktop.WaitForPress(kWaitMs));
}

}  // namespace
