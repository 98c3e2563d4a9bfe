// The lists' shared drawing-thread loop: a request made before the thread starts is kept,
// requests made during a pass cost one more pass, and stopping ends the period's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "lists/draw_loop.h"
#include "win/message.h"
#include "win/time.h"
#include "win/window.h"
#include "win/testing/wait.h"

namespace {

// A hang guard: ten seconds, looked at every 10 ms.
constexpr win::testing::Pace kPace{.limit = std::chrono::seconds(10), .step = std::chrono::milliseconds(10)};

using namespace std::chrono_literals;

TEST(ListDrawLoopTest, RequestsDuringAPassCostOneMorePassAndStoppingEndsTheWait) {
  CListDrawLoop loop;
  std::atomic<int> passes{0};
  std::atomic<int> ended{0};
  std::atomic<bool> requestLeftOver{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  loop.Wake();  // before the thread runs: kept
  loop.Start("ListDrawLoopTest", 0, [&] {
    const int pass = passes.fetch_add(1);
    if (pass == 0) released.wait();
    // The pass the burst costs has taken every request of it: none is waiting any more.
    if (pass == 1) requestLeftOver = WaitForSingleObject(loop.WakeEvent(), 0) == WAIT_OBJECT_0;
    ++ended;
  });
  ASSERT_TRUE(win::testing::WaitFor([&] { return passes.load() >= 1; }, kPace));
  for (int i = 0; i < 5; ++i) loop.Wake();  // while the first pass runs
  release.set_value();
  ASSERT_TRUE(win::testing::WaitFor([&] { return ended.load() >= 2; }, kPace));
  EXPECT_FALSE(requestLeftOver.load()) << "the five requests were more than one pass";
  // A request after the burst's pass is served by the very next pass.
  loop.Wake();
  ASSERT_TRUE(win::testing::WaitFor([&] { return ended.load() >= 3; }, kPace));
  EXPECT_EQ(passes.load(), 3);
  EXPECT_FALSE(loop.Stopping());
  loop.Stop();
  EXPECT_TRUE(loop.Stopping());

  // A long period: the pass is followed by a wait that Stop cuts short.
  std::atomic<int> more{0};
  loop.Start("ListDrawLoopTest", 600000, [&] { ++more; });
  EXPECT_FALSE(loop.Stopping());
  loop.Wake();
  ASSERT_TRUE(win::testing::WaitFor([&] { return more.load() >= 1; }, kPace));
  loop.Wake();  // taken only after the period: never, since the loop stops first
  const auto start = std::chrono::steady_clock::now();
  loop.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(more.load(), 1);
}

// Idle means every request has had its pass: a request waiting out the period, or one made
// while a pass runs, keeps the loop busy after that pass has ended.
TEST(ListDrawLoopTest, IdleOnlyOnceNoRequestWaitsAndNoPassRuns) {
  CListDrawLoop loop;
  EXPECT_TRUE(loop.Idle());
  loop.Wake();  // before the thread runs: it waits
  EXPECT_FALSE(loop.Idle());
  loop.Cancel();
  EXPECT_TRUE(loop.Idle());

  std::atomic<int> passes{0}, ended{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  loop.Start("ListDrawLoopTest", 600000, [&] {
    if (passes.fetch_add(1) == 0) released.wait();
    ++ended;
  });
  EXPECT_TRUE(loop.Idle());
  loop.Wake();
  ASSERT_TRUE(win::testing::WaitFor([&] { return passes.load() >= 1; }, kPace));
  EXPECT_FALSE(loop.Idle()) << "a pass runs";
  loop.Wake();  // while it runs: served only after the long period
  release.set_value();
  ASSERT_TRUE(win::testing::WaitFor([&] { return ended.load() >= 1; }, kPace));
  EXPECT_FALSE(loop.Idle()) << "the request made during the pass is still to be drawn";
  loop.Stop();
  EXPECT_EQ(passes.load(), 1);
  EXPECT_FALSE(loop.Idle()) << "the request is kept for the next start";

  // The kept request served, nothing asked since: idle after its one pass.
  loop.Start("ListDrawLoopTest", 0, [&] { ++passes; });
  ASSERT_TRUE(win::testing::WaitFor([&] { return loop.Idle(); }, kPace));
  EXPECT_EQ(passes.load(), 2);
  loop.Stop();
}

// With no period to wait out, the thread meets a request and the stop in one wait: the
// request is kept, and the next start draws it.
TEST(ListDrawLoopTest, ARequestTheStopMeetsIsDrawnAfterTheNextStart) {
  CListDrawLoop loop;
  std::atomic<int> passes{0};
  loop.Start("ListDrawLoopTest", 0, [&] {
    // The first pass lasts until the stop is asked: the request made meanwhile waits with it.
    if (passes.fetch_add(1) == 0) win::testing::WaitFor([&] { return loop.Stopping(); }, kPace);
  });
  loop.Wake();
  ASSERT_TRUE(win::testing::WaitFor([&] { return passes.load() >= 1; }, kPace));
  loop.Wake();
  loop.Stop();
  EXPECT_EQ(passes.load(), 1);
  EXPECT_FALSE(loop.Idle());

  loop.Start("ListDrawLoopTest", 0, [&] { ++passes; });
  EXPECT_TRUE(win::testing::WaitFor([&] { return loop.Idle(); }, kPace)) << "the kept request was never drawn";
  EXPECT_EQ(passes.load(), 2);
  loop.Stop();
}

// A message answered while Stop waits may stop the same loop again (a window destroyed from
// within the wait): the inner Stop ends the thread and the outer one returns without joining
// it a second time.
struct Reentry {
  CListDrawLoop* loop = nullptr;
  std::promise<void> release;
  int stops = 0;
};
Reentry* g_reentry = nullptr;
constexpr UINT kStopAgain = WM_USER + 7;

LRESULT ReentryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kStopAgain && g_reentry != nullptr) {
    g_reentry->release.set_value();
    g_reentry->loop->Stop();
    ++g_reentry->stops;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(ListDrawLoopTest, AStopFromAMessageAnsweredDuringStopEndsTheThreadOnce) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ReentryProc;
  wc.lpszClassName = L"ListDrawLoopReentry";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"ListDrawLoopReentry", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CListDrawLoop loop;
  Reentry reentry;
  reentry.loop = &loop;
  g_reentry = &reentry;
  std::shared_future<void> released = reentry.release.get_future().share();
  std::atomic<int> passes{0};
  loop.Start("ListDrawLoopTest", 0, [&] {
    ++passes;
    released.wait();  // held until the message is answered inside Stop's wait
  });
  loop.Wake();
  ASSERT_TRUE(win::testing::WaitFor([&] { return passes.load() >= 1; }, kPace));
  PostMessageW(window, kStopAgain, 0, 0);
  loop.Stop();
  EXPECT_EQ(reentry.stops, 1);
  EXPECT_TRUE(loop.Stopping());
  g_reentry = nullptr;
  DestroyWindow(window);
}

// Under the manual clock no wait times out: a pass that sends a message to the window's
// thread while that thread stops the loop (a list destroyed as its drawing thread asks it
// to draw) has its message answered within Stop's wait, and both ends go on.
std::atomic<int> g_drawsAnswered{0};
constexpr UINT kDrawNow = WM_USER + 8;

LRESULT DrawProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kDrawNow) {
    ++g_drawsAnswered;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(ListDrawLoopTest, AMessageTheDrawingThreadSendsDuringStopIsAnsweredUnderTheManualClock) {
  g_drawsAnswered = 0;  // counts this run's answers only (the case may run again in one process)
  win::ManualClock clock;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DrawProc;
  wc.lpszClassName = L"ListDrawLoopSend";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"ListDrawLoopSend", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CListDrawLoop loop;
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  LRESULT answer = 0;
  loop.Start("ListDrawLoopTest", 0, [&] {
    entered.set_value();
    released.wait();  // the window thread is inside Stop before the message goes
    answer = SendMessageW(window, kDrawNow, 0, 0);
  });
  loop.Wake();
  entered.get_future().wait();
  std::thread releaser([&] {
    // Stop has begun once the loop is told to quit.
    while (!loop.Stopping()) std::this_thread::yield();
    release.set_value();
  });
  loop.Stop();
  releaser.join();
  EXPECT_EQ(g_drawsAnswered.load(), 1);
  EXPECT_EQ(answer, 1);
  DestroyWindow(window);
}

}  // namespace
