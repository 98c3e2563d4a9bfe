#include "sync/engine/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync_temp.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

// Posts to the engine thread; until the thread has its queue posting fails with 1444 and is
// tried again, as the interface does.
void PostToEngine(DWORD thread, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  for (;;) {
    if (PostThreadMessageW(thread, message, wParam, lParam)) return;
    ASSERT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The engine log of one test, in the test's folder.
class LogFile {
 public:
  LogFile() {
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
  }
  ~LogFile() { engine::SyncLog().Close(); }
  std::wstring Text() const { return win::Utf8ToWide(tree_.Read("sync.log")); }
  size_t Count(const std::wstring& part) const {
    const std::wstring text = Text();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

 private:
  TempTree tree_;
};

// An engine thread on a test clock. Settle() returns once everything posted before it (and the
// timer message the loop posts on its way) has been handled: the select-sync message sets its
// done event in every case. The first round's message may be taken on a look at the clock from
// before the test moved it; the timer message that the loop then posts after handling it can
// come after the second round's message; the third round's message comes after that timer
// message.
class EngineThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine.Start(), 1); }
  void TearDown() override { engine.Stop(); }

  void Settle() {
    for (int round = 0; round < 3; ++round) {
      ResetEvent(Engine().selectDoneEvent);
      PostToEngine(engine.ThreadId(), SYNCMSG_SELECT_SYNC);
      ASSERT_EQ(WaitForSingleObject(Engine().selectDoneEvent, INFINITE), WAIT_OBJECT_0);
    }
  }

  LogFile log;
  win::ManualClock clock{1000};
  CLocalStoreMgr engine;
};

TEST(EngineThreadQueue, PostingFailsWith1444UntilTheEngineRunsAndStopsWhenItEnds) {
  CLocalStoreMgr engine;
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(Engine().threadId.load(), SYNCMSG_USER_REQUEST, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  ASSERT_EQ(engine.Start(), 1);
  EXPECT_EQ(Engine().threadId.load(), engine.ThreadId());
  EXPECT_EQ(Engine().stopEvent != nullptr, true);
  EXPECT_TRUE(engine.IsStopEvent());  // signalled until syncing starts
  PostToEngine(engine.ThreadId(), SYNCMSG_FAST_UPLOAD);
  engine.Stop();
  EXPECT_EQ(Engine().threadId.load(), 0u);
}

TEST_F(EngineThread, TheTimerStepsEveryHundredMillisecondsOfTheLayersClock) {
  Settle();
  EXPECT_EQ(engine.TimerSteps(), 0u);
  clock.Advance(99);
  Settle();
  EXPECT_EQ(engine.TimerSteps(), 0u);
  clock.Advance(1);
  Settle();
  EXPECT_EQ(engine.TimerSteps(), 1u);
  for (int i = 0; i < 5; ++i) {
    clock.Advance(100);
    Settle();
  }
  EXPECT_EQ(engine.TimerSteps(), 6u);
}

TEST_F(EngineThread, TimerMessagesCoalesceWhileAStepBlocksTheThread) {
  HANDLE inStep = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  engine.SetStepHook([&] {
    if (engine.TimerSteps() != 1) return;
    SetEvent(inStep);
    WaitForSingleObject(gate, INFINITE);
  });
  Settle();  // the loop runs and its timer is due at 1100
  clock.Advance(100);
  // The loop looks at its timer before every message it takes. Advancing the clock wakes a
  // loop that waits, but one that was still on its way into the wait would sleep on: a
  // message makes sure it looks.
  PostToEngine(engine.ThreadId(), WM_NULL);
  ASSERT_EQ(WaitForSingleObject(inStep, INFINITE), WAIT_OBJECT_0);
  clock.Advance(1000);  // ten intervals pass while the first step runs
  SetEvent(gate);
  Settle();
  EXPECT_EQ(engine.TimerSteps(), 2u);
  clock.Advance(100);
  Settle();
  EXPECT_EQ(engine.TimerSteps(), 3u);
  CloseHandle(inStep);
  CloseHandle(gate);
}

TEST_F(EngineThread, UnknownMessagesAreLoggedAndRecordsOfEveryKindAreTaken) {
  PostToEngine(engine.ThreadId(), 9250);
  auto* path = static_cast<wchar_t*>(std::calloc(8, sizeof(wchar_t)));
  ASSERT_TRUE(PostThreadMessageW(engine.ThreadId(), SYNCMSG_FAST_DOWN, reinterpret_cast<WPARAM>(path), 0));
  ASSERT_TRUE(PostThreadMessageW(engine.ThreadId(), SYNCMSG_NODE_LIST,
                                 reinterpret_cast<WPARAM>(new NodeListRequest{L"\\a", 1}), 0));
  ASSERT_TRUE(PostThreadMessageW(engine.ThreadId(), SYNCMSG_REPLY, 0, reinterpret_cast<LPARAM>(new ReplyNotice{})));
  auto* select = new SelectSyncRequest{static_cast<SelectSyncEntry*>(std::calloc(1, sizeof(SelectSyncEntry))), 1, 0};
  ResetEvent(Engine().selectDoneEvent);
  ASSERT_TRUE(PostThreadMessageW(engine.ThreadId(), SYNCMSG_SELECT_SYNC, reinterpret_cast<WPARAM>(select), 0));
  ASSERT_EQ(WaitForSingleObject(Engine().selectDoneEvent, INFINITE), WAIT_OBJECT_0);
  Settle();
  EXPECT_EQ(log.Count(L"CLocalStoreMgr : unknown msg:9250"), 1u);
  EXPECT_EQ(log.Count(L"unknown msg"), 1u);
}

TEST_F(EngineThread, RecordsPostedAfterTheLoopEndedAreFreedWithTheQueue) {
  // Under the address sanitizer a leak here fails the run.
  Settle();
  const DWORD thread = engine.ThreadId();
  engine.SetStepHook([] {});
  for (int i = 0; i < 3; ++i)
    PostThreadMessageW(thread, SYNCMSG_NODE_LIST, reinterpret_cast<WPARAM>(new NodeListRequest{L"\\late", 1}), 0);
  engine.Stop();
  EXPECT_FALSE(PostThreadMessageW(thread, SYNCMSG_FAST_UPLOAD, 0, 0));
}

TEST(EngineJournalCommit, IdleCommitsWithinFiveSecondsAndBusyCommitsAndBeginsEveryInterval) {
  TempTree tree;
  LogFile log;
  win::ManualClock clock(50000);
  CLocalStoreMgr engine;  // not started: the checks run on this thread
  ASSERT_EQ(engine.Journal().Open(tree.Path("u/filecache.db")), 1);

  engine.SetEngineState(kStateMonitor);
  EXPECT_TRUE(engine.Journal().InTransaction());
  engine.AutoCommitJournal();  // starts the busy clock
  clock.Advance(300000);
  engine.AutoCommitJournal();
  EXPECT_EQ(log.Count(L"Transaction Commit"), 0u);
  clock.Advance(1);
  engine.AutoCommitJournal();
  EXPECT_EQ(log.Count(L"Transaction Commit"), 1u);
  EXPECT_TRUE(engine.Journal().InTransaction());  // begun anew

  engine.SetEngineState(kStateOk);  // entering ok commits
  EXPECT_FALSE(engine.Journal().InTransaction());
  engine.Journal().BeginTransaction();
  engine.AutoCommitJournal();  // starts the idle clock
  clock.Advance(5000);
  engine.AutoCommitJournal();
  EXPECT_TRUE(engine.Journal().InTransaction());
  clock.Advance(1);
  engine.AutoCommitJournal();
  EXPECT_FALSE(engine.Journal().InTransaction());  // committed, none begun
  EXPECT_EQ(log.Count(L"Transaction Commit"), 3u);
}

}  // namespace
