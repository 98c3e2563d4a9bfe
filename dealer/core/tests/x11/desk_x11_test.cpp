// dealerdesk's keys on a real X display: Win+Delete is the desktop's hot key of the main
// window and asks the exit question once someone is logged in, and the lock screen holds
// the keyboard, so that the desktop's shortcuts do not fire until it is unlocked. The
// program starts a private Xvfb (the cases skip when there is none) and runs Qt on it only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "dealer/main_window.h"
#include "dealer/password_dialogs.h"
#include "dealer/session.h"
#include "dealer/testing/core_fixture.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/hotkey.h"
#include "xkeys/testing/display.h"

namespace {

using xkeys::testing::KeyPressCounter;
using xkeys::testing::OtherClient;
using xkeys::testing::PressKeys;

constexpr int kWaitMs = 30000;
constexpr uint32_t kDelete = 0xFFFF, kF4 = 0xFFC1;

class DeskOnX11 : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    std::string why;
    display_ = xkeys::testing::XApplicationWithKeyboard(&why);
    if (display_.empty()) GTEST_SKIP() << why;
    AccountSetTest::SetUp();
  }
  std::string display_;
};

TEST_P(DeskOnX11, WinDeleteFromTheDisplayAsksTheExitQuestionOnceSomeoneIsLoggedIn) {
  vcl::ScopedMessageAnswers answers;
  OtherClient other(display_);
  ASSERT_TRUE(other.Connected());
  auto* main = new dealer::TForm_windows(QCoreApplication::applicationDirPath());
  ASSERT_NE(main->ExitHotKey(), nullptr);
  EXPECT_TRUE(main->ExitHotKey()->onDisplay());
  // The main window holds the combination on the display: no other program may have it.
  EXPECT_FALSE(other.Grab(kDelete, XCB_MOD_MASK_4));

  // Nobody logged in: the press arrives and does nothing. No window of ours is shown.
  QSignalSpy pressed(main->ExitHotKey(), &vcl::GlobalHotKey::activated);
  ASSERT_EQ(PressKeys(display_, "super+Delete"), 0);
  ASSERT_TRUE(pressed.wait(kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_TRUE(answers.Texts().isEmpty());

  // Logged in: the exit question; Cancel keeps the program.
  dealer::MutableLogin().CurMakerName = "admin";
  answers.Push(vcl::MsgResult::Cancel);
  ASSERT_EQ(PressKeys(display_, "super+Delete"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.Texts().isEmpty(); }, kWaitMs));
  EXPECT_TRUE(answers.Texts().first().startsWith("退出系统之前您是否要备份数据库？"));

  // The window gone, the combination is free for others.
  delete main;
  EXPECT_TRUE(other.Grab(kDelete, XCB_MOD_MASK_4));
}

TEST_P(DeskOnX11, TheLockScreenKeepsTheDesktopsShortcutsOutUntilUnlocked) {
  vcl::ScopedMessageAnswers answers;
  OtherClient desktop(display_);
  ASSERT_TRUE(desktop.Connected());
  ASSERT_TRUE(desktop.Grab(kF4, XCB_MOD_MASK_1));  // Alt+F4 of a window manager
  dealer::MutableLogin().CurMakerName = "admin";

  dealer::TForm_sjwh_lock lock(*conn_);
  QSignalSpy held(lock.Hold, &vcl::KeyboardHold::heldChanged);
  lock.show();
  ASSERT_TRUE(lock.Hold->held() || held.wait(kWaitMs));

  // Alt+F4 comes to the lock screen, not to the desktop, and the lock stays.
  KeyPressCounter f4(Qt::Key_F4);
  ASSERT_EQ(PressKeys(display_, "alt+F4"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f4.count == 1; }, kWaitMs));
  EXPECT_FALSE(desktop.HadPress());
  EXPECT_TRUE(lock.isVisible());

  // The password typed on the display's keyboard unlocks; the keyboard is given back.
  for (const char* key : {"s", "e", "c", "r", "e", "t", "Return"}) ASSERT_EQ(PressKeys(display_, key), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lock.isVisible(); }, kWaitMs)) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(lock.result(), QDialog::Accepted);
  EXPECT_FALSE(lock.Hold->held());
  ASSERT_EQ(PressKeys(display_, "alt+F4"), 0);
  EXPECT_TRUE(desktop.WaitForPress(kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(SQLite, DeskOnX11, ::testing::Values(vcl::Engine::SQLite), vcl::testing::EngineParamName);

}  // namespace
