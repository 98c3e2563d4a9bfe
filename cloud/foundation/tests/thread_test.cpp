#include <gtest/gtest.h>

#include <atomic>

#include "foundation/thread.h"
#include "win/message.h"

namespace {
// Waits for a thread message, reports it and ends when asked to stop.
class EchoThread : public CMyThread {
 public:
  std::atomic<int> runs{0};
  std::atomic<UINT> received{0};
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stopSignal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~EchoThread() override {
    Stop();
    CloseHandle(started);
    CloseHandle(stopSignal);
  }
  int Stop() override {
    SetEvent(stopSignal);
    return CMyThread::Stop();
  }
  int Run() override {
    ++runs;
    SetEvent(started);
    // Drains the queue after every wake-up, so a message posted before Stop is always seen.
    for (;;) {
      DWORD r = MsgWaitForMultipleObjects(1, &stopSignal, FALSE, INFINITE, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) received = msg.message;
      if (r == WAIT_OBJECT_0 || !IsRunning()) break;
    }
    return 0;
  }
};

class OneShotThread : public CMyThread {
 public:
  std::atomic<int> runs{0};
  int Run() override {
    ++runs;
    return 7;
  }
};
}  // namespace

TEST(Thread, StartRunsOnceAndTheQueueExistsBeforeRun) {
  EchoThread worker;
  EXPECT_EQ(worker.Start(), 1);
  EXPECT_EQ(worker.Start(), 1);  // already running: no second thread
  ASSERT_EQ(WaitForSingleObject(worker.started, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_NE(worker.ThreadId(), 0u);
  EXPECT_TRUE(PostThreadMessageW(worker.ThreadId(), WM_USER + 5, 0, 0));
  EXPECT_EQ(worker.Stop(), 1);
  EXPECT_EQ(worker.runs.load(), 1);
  EXPECT_EQ(worker.received.load(), WM_USER + 5);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.ThreadHandle(), nullptr);
}

TEST(Thread, IdleOperationsDoNothingAndARestartWorks) {
  OneShotThread worker;
  EXPECT_EQ(worker.Stop(), 1);
  EXPECT_EQ(worker.Suspend(), 1);
  EXPECT_EQ(worker.Resume(), 1);
  worker.SetPriority(THREAD_PRIORITY_NORMAL);
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(worker.Start(), 1);
    // Run returns by itself; the object stays "running" until Stop, which then returns at once.
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.Stop(), 1);
    EXPECT_EQ(worker.runs.load(), round);
  }
}
