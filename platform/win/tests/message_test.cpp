#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "win/detail/queue.h"
#include "win/error.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

template <class F>
HANDLE Start(F* fn, DWORD flags = 0, DWORD* id = nullptr) {
  return CreateThread(nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, fn, flags, id);
}

// Empties the calling thread's queue (the test thread's queue outlives each test).
void Drain() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

HWND FakeWindow(std::uintptr_t v) { return reinterpret_cast<HWND>(v); }

}  // namespace

TEST(Message, ThreadGetsAQueueOnFirstPeekAndLeavesGetMessageOnQuit) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<UINT> received;
  auto loop = [&]() -> DWORD {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // creates the queue
    SetEvent(ready);
    BOOL r;
    while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) received.push_back(m.message);
    return r == 0 && m.message == WM_QUIT ? static_cast<DWORD>(m.wParam) : 1000;
  };
  DWORD id = 0;
  HANDLE t = Start(&loop, CREATE_SUSPENDED, &id);
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));  // no queue yet
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  ResumeThread(t);
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 1, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(id, WM_APP, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 5, 0));
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1, WM_APP}));
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));  // the queue ended with its thread
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
  CloseHandle(t);
  CloseHandle(ready);
}

TEST(Message, FiltersAndQuitOrder) {
  MSG m;
  Drain();
  const DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 5, 50, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_APP, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 1, 10, 0));
  ASSERT_TRUE(win::detail::PostToThread(self, MSG{FakeWindow(0x40), WM_USER + 2, 0, 0, 0, {}}));
  PostQuitMessage(3);

  struct Case { HWND hwnd; UINT min, max; UINT remove; UINT expect; };
  const Case cases[] = {
      {nullptr, WM_USER, WM_USER + 3, PM_NOREMOVE, WM_USER + 1},  // first in range, not first posted
      {nullptr, WM_USER, WM_USER + 3, PM_REMOVE, WM_USER + 1},
      {nullptr, WM_USER, WM_USER + 3, PM_REMOVE, WM_USER + 2},    // window message, any window
      {FakeWindow(-1), 0, 0, PM_REMOVE, WM_USER + 5},             // thread messages only
      {FakeWindow(0x80), WM_APP, WM_APP, PM_NOREMOVE, WM_QUIT},   // no match: quit, whatever the filter
      {nullptr, 0, 0, PM_REMOVE, WM_APP},                         // posted messages come before quit
      {nullptr, 0, 0, PM_NOREMOVE, WM_QUIT},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(PeekMessageW(&m, c.hwnd, c.min, c.max, c.remove));
    EXPECT_EQ(m.message, c.expect);
  }
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);

  ASSERT_TRUE(win::detail::PostToThread(self, MSG{FakeWindow(0x40), WM_USER, 0, 0, 0, {}}));
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 0, 0));
  EXPECT_EQ(win::detail::RemovePostedMessages(self, FakeWindow(0x40)), 1u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  Drain();
}

TEST(Message, MsgWaitReportsNewInputAndObjects) {
  Drain();
  win::ManualClock clock(0);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  // The message was seen: it no longer ends a wait though it is still queued.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);

  // A time-out runs on the layer's clock: another thread moves it.
  std::atomic<bool> stop{false};
  auto mover = [&]() -> DWORD {
    while (!stop) clock.Advance(25);
    return 0;
  };
  HANDLE t = Start(&mover);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 100u);
  stop = true;
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  CloseHandle(event);
  Drain();
}

// The window layer's view: hooks that replace blocking, deliver sent messages and make
// messages on demand.
TEST(Message, QueueHooksWaitWakeAndSynthesize) {
  struct HookState {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    int waits = 0;
    std::atomic<int> delivered{0};
    std::atomic<bool> timerDue{false};
  } hs;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE gotTimer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto loop = [&]() -> DWORD {
    win::detail::QueueHooks hooks;
    hooks.deliverSent = [&] { ++hs.delivered; };
    hooks.nextSynthesized = [&]() -> DWORD { return hs.timerDue ? 0 : INFINITE; };
    hooks.synthesize = [&](MSG& msg, HWND, UINT min, UINT max, bool remove) {
      if (!hs.timerDue || !((min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max))) return false;
      if (remove) hs.timerDue = false;
      msg = MSG{nullptr, WM_TIMER, 1, 0, GetTickCount(), {}};
      return true;
    };
    hooks.wait = [&](DWORD) {
      std::unique_lock<std::mutex> lock(hs.m);
      ++hs.waits;
      hs.cv.wait(lock, [&] { return hs.woken; });
      hs.woken = false;
    };
    hooks.wake = [&] {
      std::lock_guard<std::mutex> lock(hs.m);
      hs.woken = true;
      hs.cv.notify_all();
    };
    win::detail::SetQueueHooks(hooks);
    SetEvent(ready);
    MSG msg;
    DWORD timers = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER) {
        ++timers;
        SetEvent(gotTimer);
      }
    }
    return timers;
  };
  DWORD id = 0;
  HANDLE t = Start(&loop, 0, &id);
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(win::detail::HasQueue(id));
  hs.timerDue = true;
  win::detail::WakeThread(id);
  ASSERT_EQ(WaitForSingleObject(gotTimer, 10000), WAIT_OBJECT_0);
  PostThreadMessageW(id, WM_QUIT, 0, 0);
  ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  DWORD timers = 0;
  GetExitCodeThread(t, &timers);
  EXPECT_EQ(timers, 1u);
  EXPECT_GE(hs.delivered.load(), 2);
  CloseHandle(t);
  CloseHandle(ready);
  CloseHandle(gotTimer);
}
