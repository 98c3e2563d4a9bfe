// The worker-thread base: start and stop, a body that ends by itself, and the meeting of
// Stop with the worker's own closing, driven to the exact point by hooks in the slots.
#include "device/monitor_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "win/sync.h"
#include "win/time.h"

namespace {

// A one-shot signal with a bounded wait, so a broken interleaving fails instead of hanging.
class Signal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> hold(m_);
    up_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> hold(m_);
    return cv_.wait_for(hold, std::chrono::seconds(10), [&] { return up_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool up_ = false;
};

class Worker : public CMonitorThread {
 public:
  explicit Worker(const char* name = "TestWorker") : CMonitorThread(name) {}
  using CMonitorThread::CloseHandles;
  void AskStop() { CMonitorThread::SetStopEvent(); }  // slot 2 without Stop, as a body may

  std::function<void(Worker&)> body;            // default: wait (bounded) for the stop event
  std::atomic<bool> stopMissed{false};          // the default body waited in vain
  std::function<void(bool)> beforeThreadEnd;    // on the worker, before the base slot 4
  std::function<void()> beforeSetStop;          // in Stop, before the base slot 2
  std::atomic<int> runs{0};
  std::atomic<int> endCalls{0};
  std::atomic<bool> lastEndArgument{false};
  std::atomic<bool> eventHeldAfterEnd{false};

 protected:
  int Run() override {
    ++runs;
    if (body) body(*this);
    else if (WaitForSingleObject(StopEvent(), 10000) == WAIT_TIMEOUT) stopMissed = true;
    return 0;
  }
  void SetStopEvent() override {
    if (beforeSetStop) beforeSetStop();
    CMonitorThread::SetStopEvent();
  }
  void OnThreadEnd(bool stopRequested) override {
    lastEndArgument = stopRequested;
    if (beforeThreadEnd) beforeThreadEnd(stopRequested);
    CMonitorThread::OnThreadEnd(stopRequested);
    eventHeldAfterEnd = StopEvent() != nullptr;
    ++endCalls;
  }
};

// Waits (bounded) until the object reports idle.
bool BecomesIdle(Worker& w) {
  for (int i = 0; i < 2000; ++i) {
    if (!w.IsRunning() && w.StopEvent() == nullptr && w.ThreadId() == 0) return true;
    Sleep(5);
  }
  return false;
}

TEST(MonitorThread, StartWhileRunningChangesNothingAndASecondStopAnswersMinusOne) {
  Worker w;
  ASSERT_TRUE(w.Start());
  const HANDLE event = w.StopEvent();
  const DWORD id = w.ThreadId();
  ASSERT_NE(event, nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(w.IsRunning());
  EXPECT_FALSE(w.Start());
  EXPECT_EQ(w.StopEvent(), event);
  EXPECT_EQ(w.ThreadId(), id);
  EXPECT_FALSE(w.IsStopRequested());

  EXPECT_EQ(w.Stop(), 0);
  EXPECT_FALSE(w.IsRunning());
  EXPECT_EQ(w.StopEvent(), nullptr);
  EXPECT_EQ(w.ThreadId(), 0u);
  EXPECT_EQ(w.Stop(), -1);
  // The body saw the stop: slot 4 got true and left the handles to Stop.
  EXPECT_EQ(w.endCalls.load(), 1);
  EXPECT_TRUE(w.lastEndArgument.load());
  EXPECT_TRUE(w.eventHeldAfterEnd.load());
}

TEST(MonitorThread, ABodyThatEndsByItselfLeavesTheObjectIdleAndItStartsAgainWithANewEvent) {
  for (const char* name : {"Ends.Alone", static_cast<const char*>(nullptr)}) {
    Worker w(name);
    w.body = [](Worker&) {};
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(BecomesIdle(w)) << (name ? name : "(no name)");
    EXPECT_FALSE(w.lastEndArgument.load());
    EXPECT_FALSE(w.eventHeldAfterEnd.load());
    EXPECT_EQ(w.Stop(), -1);

    w.body = nullptr;  // waits for the stop event this time
    ASSERT_TRUE(w.Start());
    EXPECT_NE(w.StopEvent(), nullptr);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_EQ(w.runs.load(), 2);
  }
}

TEST(MonitorThread, HandlesLeftByABodyThatAskedForItsOwnStopAreClosedByTheNextStopOrStart) {
  for (bool restart : {false, true}) {
    Worker w;
    w.body = [](Worker& self) { self.AskStop(); };
    ASSERT_TRUE(w.Start());
    for (int i = 0; i < 2000 && w.endCalls.load() == 0; ++i) Sleep(5);
    for (int i = 0; i < 2000 && w.IsRunning(); ++i) Sleep(5);
    ASSERT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.lastEndArgument.load());
    EXPECT_NE(w.StopEvent(), nullptr) << "slot 4 saw a stop request and left the handles";
    if (restart) {
      w.body = nullptr;
      ASSERT_TRUE(w.Start());
      EXPECT_FALSE(w.IsStopRequested()) << "a new event, not the old set one";
      EXPECT_EQ(w.Stop(), 0);
    } else {
      EXPECT_EQ(w.Stop(), -1);
      EXPECT_EQ(w.StopEvent(), nullptr);
    }
  }
}

TEST(MonitorThread, AStopRightAfterStartIsNotUndoneByTheWorkersReset) {
  // The worker resets the stop event before its body; a Stop that came first must still
  // reach a body that waits for it.
  for (int round = 0; round < 50; ++round) {
    Worker w;
    ASSERT_TRUE(w.Start());
    ASSERT_EQ(w.Stop(), 0) << round;
    ASSERT_FALSE(w.stopMissed.load()) << round;
    EXPECT_TRUE(w.lastEndArgument.load());
  }
}

TEST(MonitorThread, AStopMeetingTheWorkersOwnEndLeavesTheClosingToStop) {
  // The body ends by itself and the worker has found no stop request; before its slot 4
  // closes anything, Stop claims the handles (the hook in slot 2 lets the worker go on).
  Worker w;
  Signal atEnd, stopClaimed;
  w.body = [](Worker&) {};
  w.beforeThreadEnd = [&](bool requested) {
    if (requested) return;
    atEnd.Raise();
    ASSERT_TRUE(stopClaimed.Wait());
  };
  w.beforeSetStop = [&] { stopClaimed.Raise(); };
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(atEnd.Wait());
  const HANDLE event = w.StopEvent();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(w.Stop(), 0);
  EXPECT_EQ(w.endCalls.load(), 1);
  EXPECT_FALSE(w.lastEndArgument.load());
  // The worker gave the handles to the Stop that held them: still open after its slot 4.
  EXPECT_TRUE(w.eventHeldAfterEnd.load());
  EXPECT_EQ(w.StopEvent(), nullptr);
  EXPECT_EQ(w.ThreadId(), 0u);
}

TEST(MonitorThread, StopsRacingBodiesThatEndAtOnceAlwaysLeaveAnIdleObject) {
  // No hook: whichever side comes first, every round ends idle and can start again.
  Worker w;
  w.body = [](Worker&) {};
  for (int round = 0; round < 300; ++round) {
    ASSERT_TRUE(w.Start()) << round;
    const int r = w.Stop();
    EXPECT_TRUE(r == 0 || r == -1) << round;
    ASSERT_TRUE(BecomesIdle(w)) << round;
  }
  EXPECT_EQ(w.runs.load(), 300);
}

}  // namespace
