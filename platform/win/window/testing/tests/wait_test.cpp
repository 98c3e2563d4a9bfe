#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>

#include "win/testing/recording.h"
#include "win/testing/wait.h"
#include "win/time.h"

namespace {

using namespace std::chrono_literals;
using win::testing::Pace;
using win::testing::Posted;
using win::testing::RecordingWindow;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "win_window_testing_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

constexpr UINT kPing = WM_USER + 7;

// A message another thread posts ends the wait as it comes: the window has it, and a condition
// that never holds ends at the bound with false.
TEST(WinTestingWait, PumpUntilEndsOnThePostedMessageAndFailsAtTheBound) {
  EnsureApp();
  RecordingWindow window;
  ASSERT_NE(window.hwnd, nullptr);
  std::thread poster([hwnd = window.hwnd] { PostMessageW(hwnd, kPing, 3, 4); });
  EXPECT_TRUE(win::testing::PumpUntil([&] { return window.Saw(kPing); }, {.limit = 30s}));
  poster.join();
  ASSERT_NE(window.Last(kPing), nullptr);
  EXPECT_EQ(*window.Last(kPing), (Posted{kPing, 3, 4}));

  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(win::testing::PumpUntil([] { return false; }, {.limit = 50ms, .step = 5ms}));
  EXPECT_GE(std::chrono::steady_clock::now() - began, 50ms);
}

// The test's own pump runs in place of the queue's, once per look.
TEST(WinTestingWait, PumpUntilRunsTheGivenPump) {
  int pumped = 0;
  EXPECT_TRUE(win::testing::PumpUntil([&] { return pumped == 3; }, {.step = 1ms}, [&] { ++pumped; }));
  EXPECT_EQ(pumped, 3);
}

// TakeQueued hands back the wanted message unhandled and handles the others on the way (or
// gives them to the test's own handler); with nothing wanted queued it ends at the bound.
TEST(WinTestingWait, TakeQueuedTakesTheWantedMessageAndHandlesTheOthers) {
  EnsureApp();
  RecordingWindow window({.style = WS_POPUP});  // hidden: no paint to take
  constexpr UINT kOther = WM_USER + 9;
  std::thread poster([hwnd = window.hwnd] {
    PostMessageW(hwnd, kOther, 1, 0);
    PostMessageW(hwnd, kPing, 5, 6);
    PostMessageW(hwnd, kOther, 2, 0);
  });
  poster.join();
  MSG got{};
  ASSERT_TRUE(win::testing::TakeQueued([&](const MSG& m) { return m.hwnd == window.hwnd && m.message == kPing; }, &got,
                                       {.limit = 30s}));
  EXPECT_EQ(got.wParam, 5u);
  EXPECT_EQ(got.lParam, 6);
  EXPECT_FALSE(window.Saw(kPing));  // taken, not handled
  EXPECT_EQ(window.Count(kOther), 1);  // the one before it was handled, the one after is still queued
  std::vector<WPARAM> others;
  EXPECT_FALSE(win::testing::TakeQueued([](const MSG&) { return false; }, nullptr, {.limit = 20ms, .step = 5ms},
                                        [&](const MSG& m) { others.push_back(m.wParam); }));
  EXPECT_EQ(others, std::vector<WPARAM>{2});
  EXPECT_EQ(window.Count(kOther), 1);
  // A shown window's paint comes again each time it is taken unhandled: the bound still ends it.
  RecordingWindow shown;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(win::testing::TakeQueued([](const MSG&) { return false; }, nullptr, {.limit = 50ms, .step = 5ms},
                                        [](const MSG&) {}));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 20s);
}

// WaitFor sees what another thread sets; it does not take this thread's messages.
TEST(WinTestingWait, WaitForSeesAnotherThreadAndLeavesTheQueue) {
  EnsureApp();
  RecordingWindow window;
  PostMessageW(window.hwnd, kPing, 0, 0);
  std::atomic<bool> set{false};
  std::thread setter([&] { set = true; });
  EXPECT_TRUE(win::testing::WaitFor([&] { return set.load(); }, {.step = 1ms}));
  setter.join();
  EXPECT_FALSE(window.Saw(kPing));
  EXPECT_FALSE(win::testing::WaitFor([] { return false; }, {.limit = 20ms, .step = 5ms}));
}

// Drive moves the manual clock in its step only, and a queue rest under the manual clock does
// not wait for the clock to move.
TEST(WinTestingWait, DriveMovesTheManualClockUntilTheConditionHolds) {
  EnsureApp();
  win::ManualClock clock(1000);
  EXPECT_TRUE(win::testing::Drive([] { return GetTickCount64() >= 5000; }, [&] { clock.Advance(1000); },
                                  {.step = 1ms}));
  EXPECT_EQ(GetTickCount64(), 5000u);
  EXPECT_FALSE(win::testing::PumpUntil([] { return false; }, {.limit = 30ms, .step = 10ms}));
  EXPECT_EQ(GetTickCount64(), 5000u);
}

// WaitFor on the window takes the first message of its kind and leaves the others; messages it
// does not keep go to DefWindowProcW, and `answer` is what a sender gets back.
TEST(WinTestingRecordingWindow, KeepsWhatItIsMeantToAndTakesInOrder) {
  EnsureApp();
  RecordingWindow window({.keeps = [](UINT m) { return m == kPing || m == WM_SYSCOMMAND; }});
  window.answer = [](const Posted& p) { return static_cast<LRESULT>(p.wParam * 2); };
  std::vector<Posted> seen;
  window.onMessage = [&](const Posted& p) { seen.push_back(p); };
  PostMessageW(window.hwnd, kPing, 1, 0);
  PostMessageW(window.hwnd, WM_USER + 8, 0, 0);
  PostMessageW(window.hwnd, kPing, 2, 0);
  EXPECT_EQ(SendMessageW(window.hwnd, kPing, 21, 0), 42);
  Posted got;
  ASSERT_TRUE(window.WaitFor(kPing, &got));
  EXPECT_EQ(got.wParam, 21u);  // the sent one came first: it does not queue
  ASSERT_TRUE(window.WaitFor(kPing, &got));
  EXPECT_EQ(got.wParam, 1u);
  ASSERT_TRUE(window.WaitFor(kPing, &got));
  EXPECT_EQ(got.wParam, 2u);
  EXPECT_FALSE(window.WaitFor(kPing, &got, {.limit = 20ms, .step = 5ms}));
  EXPECT_FALSE(window.Saw(WM_USER + 8));
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace

// A window is painted once neither it nor a shown child is left to paint and nothing waits in
// the queue; a hidden child's paint does not count.
TEST(WinTestingWait, PaintedWaitsForTheTreesPaintsAndTheQueue) {
  EnsureApp();
  RecordingWindow window;
  RecordingWindow child({.style = WS_CHILD | WS_VISIBLE, .width = 100, .height = 100, .parent = window.hwnd});
  RecordingWindow hidden({.style = WS_CHILD, .width = 100, .height = 100, .parent = window.hwnd});
  ASSERT_TRUE(win::testing::PumpUntil([&] { return win::testing::Painted(window.hwnd); }, {.limit = 30s}));

  InvalidateRect(child.hwnd, nullptr, FALSE);
  EXPECT_FALSE(win::testing::Painted(window.hwnd)) << "the child is left to paint";
  ASSERT_TRUE(win::testing::PumpUntil([&] { return win::testing::Painted(window.hwnd); }, {.limit = 30s}));

  InvalidateRect(hidden.hwnd, nullptr, FALSE);
  EXPECT_TRUE(win::testing::Painted(window.hwnd)) << "a hidden window shows nothing";

  PostMessageW(window.hwnd, kPing, 0, 0);
  EXPECT_FALSE(win::testing::Painted(window.hwnd)) << "a posted message may ask for more";
  ASSERT_TRUE(win::testing::PumpUntil([&] { return win::testing::Painted(window.hwnd); }, {.limit = 30s}));
  EXPECT_TRUE(window.Saw(kPing));
}
