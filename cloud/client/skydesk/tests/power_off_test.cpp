// The power-off count-down: its text, the minute on the layer's clock ending in the
// system's ordinary shut-down, shutting down at once, cancelling, the last ten seconds in
// front, and the application's flag around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "clickable_controls.h"
#include "binding_support.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "skydesk/app.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/power_off.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {
namespace {

// Records the shut-downs asked for; answers as told.
struct RecordingShutdown : ISystemShutdown {
  // Counts the request before answering, so a refused shut-down is counted as well.
  bool PowerOff() override {
    ++calls;
    return accept;
  }
  int calls = 0;
  bool accept = true;
};

TEST(PowerOffText, TheSecondsAreTwoDigitsInOrange) {
  struct Case {
    int seconds;
    const wchar_t* text;
  } cases[] = {{60, L"如不取消，电脑将在 <c #F69305>60 </c>秒后关闭"},
               {9, L"如不取消，电脑将在 <c #F69305>09 </c>秒后关闭"},
               {1, L"如不取消，电脑将在 <c #F69305>01 </c>秒后关闭"}};
  // The seconds streamed at the end name the failing row. One-digit values check the padding: 9
  // has to read 09, so the text keeps its width.
  for (const Case& c : cases) EXPECT_EQ(PowerOffCountText(c.seconds), c.text) << c.seconds;
}

class PowerOffTest : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::UseDefaultSkin(); }
  // Hands the dialog a click notification directly instead of sending mouse input. The clickable
  // check comes first, so a control that fails it gets no notification. The assertion leaves only
  // this helper, and the calling test goes on.
  void Click(CDlgPowerOff& dlg, int id) {
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = dlg.GetControl(id);
    ASSERT_NE(msg.pSender, nullptr) << id;
    if (!uitest::ExpectClickable(dlg.GetPaintManager(), msg.pSender, "power off window")) return;
    dlg.Notify(msg);
  }
  RecordingShutdown shutdown;
  int cancelled = 0;
};

TEST_F(PowerOffTest, AMinuteOnTheClockEndsInOneOrdinaryShutDown) {
  // The dialog is never handed this clock, so it has to be in place before the window is shown and
  // starts counting.
  win::ManualClock clock(1000);
  CDlgPowerOff dlg(shutdown, [&] { ++cancelled; });
  ASSERT_TRUE(dlg.Show());
  // Kept because the dialog object outlives its window, and the handle is needed later to wait for
  // the window's end.
  const HWND hwnd = dlg.GetHWND();
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 380);
  EXPECT_EQ(rc.bottom - rc.top, 181);
  EXPECT_EQ(dlg.SecondsLeft(), 60);
  EXPECT_EQ(dlg.GetControl(CDlgPowerOff::kCount)->GetText(), CStdString(PowerOffCountText(60).c_str()));
  // Whole seconds, pumped one at a time so that the window handles each step: 60 - 59 leaves 1,
  // with no shut-down asked for yet.
  for (int i = 0; i < 59; ++i) {
    clock.Advance(1000);
    Pump();
  }
  EXPECT_EQ(dlg.SecondsLeft(), 1);
  EXPECT_EQ(dlg.GetControl(CDlgPowerOff::kCount)->GetText(), CStdString(PowerOffCountText(1).c_str()));
  EXPECT_EQ(shutdown.calls, 0);
  clock.Advance(1000);
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  EXPECT_TRUE(dlg.ShutDownFlag());
  EXPECT_EQ(shutdown.calls, 1);
  // A count-down that runs out must not also report a cancel.
  EXPECT_EQ(cancelled, 0);
  // Shown again later, a new window counts from 60.
  ASSERT_TRUE(dlg.Show());
  EXPECT_EQ(dlg.SecondsLeft(), 60);
  EXPECT_FALSE(dlg.ShutDownFlag());
  // Destroying the window before the count ends counts as a cancel, which takes the counter from 0
  // to 1.
  DestroyWindow(dlg.GetHWND());
  EXPECT_EQ(cancelled, 1);
}

TEST_F(PowerOffTest, ShutDownNowCancelAndTheCloseButton) {
  struct Case {
    int button;
    int shutdowns, cancels;
  } cases[] = {{CDlgPowerOff::kShutDownNow, 1, 0},
               {CDlgPowerOff::kCancel, 0, 1},
               {CComSkinDialog::kFrameClose, 0, 1}};
  for (const Case& c : cases) {
    // The cases share the fixture's counters, so both start from zero for each button.
    shutdown.calls = 0;
    cancelled = 0;
    CDlgPowerOff dlg(shutdown, [&] { ++cancelled; });
    ASSERT_TRUE(dlg.Show());
    const HWND hwnd = dlg.GetHWND();
    Click(dlg, c.button);
    EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd)) << c.button;
    EXPECT_EQ(shutdown.calls, c.shutdowns) << c.button;
    EXPECT_EQ(cancelled, c.cancels) << c.button;
  }
}

TEST_F(PowerOffTest, InTheLastTenSecondsTheWindowComesBackToTheFront) {
  win::ManualClock clock(1000);
  CDlgPowerOff dlg(shutdown, [&] { ++cancelled; });
  ASSERT_TRUE(dlg.Show());
  dlgtest::Recorder other;
  ASSERT_NE(other.Create(nullptr, L"other", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100), nullptr);
  // 60 - 49 leaves 11, the last value at which the window must not come forward.
  for (int i = 0; i < 49; ++i) {
    clock.Advance(1000);
    Pump();
  }
  ASSERT_EQ(dlg.SecondsLeft(), 11);
  SetForegroundWindow(other.GetHWND());
  // A tenth of a second gives the window a chance to act without changing the count. The 900 ms
  // further down complete that second and bring it to 10.
  clock.Advance(100);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), other.GetHWND()) << "11 seconds left: the user may go elsewhere";
  clock.Advance(900);
  Pump();
  ASSERT_EQ(dlg.SecondsLeft(), 10);
  // The front is given away again, so the check below proves that the window takes it back within
  // 100 ms, with no new second needed.
  SetForegroundWindow(other.GetHWND());
  clock.Advance(100);
  Pump();
  EXPECT_EQ(GetForegroundWindow(), dlg.GetHWND());
  DestroyWindow(other.GetHWND());
  DestroyWindow(dlg.GetHWND());
}


TEST_F(PowerOffTest, TheApplicationsFlagAroundTheCountDown) {
  testing::TempFolder temp;
  // Set before the application object is built, so that whatever it reads from these variables
  // already points into the temporary folder.
  setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
  setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
  CTaveloApp app;
  // From here on the application's shut-down requests reach the recorder, so the later click only
  // raises a counter.
  app.SetSystemShutdown(&shutdown);

  app.SetPowerOffAfterTransfers(true);
  app.ShowPowerOffDialog();
  ASSERT_NE(app.PowerOffDialog(), nullptr);
  const HWND first = app.PowerOffDialog()->GetHWND();
  EXPECT_TRUE(IsWindowVisible(first));
  app.ShowPowerOffDialog();  // another all-finished state: the same window, not restarted
  EXPECT_EQ(app.PowerOffDialog()->GetHWND(), first);
  Click(*app.PowerOffDialog(), CDlgPowerOff::kCancel);
  EXPECT_TRUE(dlgtest::PumpUntilGone(first));
  EXPECT_FALSE(app.PowerOffAfterTransfers());

  // The system refuses: the computer stays on, the flag stays set, and the user is told.
  std::vector<std::wstring> told;
  // Answers at once and keeps the text, so no box waits for a person.
  app.SetQuestionBox([&](const std::wstring& text, const std::wstring&, UINT) {
    told.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(app.CreateSessionWindow());
  shutdown.accept = false;
  app.SetPowerOffAfterTransfers(true);
  app.ShowPowerOffDialog();
  const HWND second = app.PowerOffDialog()->GetHWND();
  Click(*app.PowerOffDialog(), CDlgPowerOff::kShutDownNow);
  EXPECT_TRUE(dlgtest::PumpUntilGone(second));
  // The count is never reset in this test. It is 1 because the cancelled count-down asked for
  // nothing and the refused one asked once.
  EXPECT_EQ(shutdown.calls, 1);
  EXPECT_TRUE(app.PowerOffAfterTransfers());
  EXPECT_TRUE(dlgtest::PumpUntil([&] { return !told.empty(); })) << "the refusal was not told";
  EXPECT_EQ(told, (std::vector<std::wstring>{L"传输已经完成，但系统没有允许关机，电脑没有关闭。"}));

  // The floating window's menu command 8 closes an open count-down and clears the flag.
  app.ShowPowerOffDialog();
  const HWND third = app.PowerOffDialog()->GetHWND();
  app.SetPowerOffAfterTransfers(false);
  app.ClosePowerOffDialog();
  // Checked without pumping: the window has to be gone when the close call returns.
  EXPECT_FALSE(IsWindow(third));
  EXPECT_EQ(app.PowerOffDialog(), nullptr);
  EXPECT_EQ(shutdown.calls, 1);
}

}  // namespace
}  // namespace desk
