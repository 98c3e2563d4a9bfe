// skysync's engine object: one worker thread, the engine thread, that owns the journal, the
// change-event queue and every engine decision. Other threads reach it only by posting thread
// messages (platform/win's per-thread queues) or by setting its stop event.
//
// The loop, on the layer's clock (a ManualClock in tests):
//   1. take every waiting message off the queue and handle each to its end; before each one,
//      when the 100 ms timer is due and no timer message waits, post one 275 to itself (so a
//      long handler gets one step after it, not a burst: the steps coalesce);
//   2. wait up to 10 ms for the next message (or the clock to pass the wait).
// Every heap record posted with a message is freed by its handler, also when the handler does
// nothing with it, and by the exit sequence for messages still queued when the loop ends.
//
// Posting fails with 1444 (ERROR_INVALID_THREAD_ID) until the thread has its queue; the
// interface retries then (CSync::UserRequest).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/thread.h"
#include "sync/journal.h"
#include "sync/sync_api.h"
#include "sync/sync_event.h"
#include "win/message.h"

namespace skysync {

constexpr UINT kEngineTimerMessage = 275;  // the system's timer message (WM_TIMER)
constexpr UINT_PTR kEngineTimerId = 1;
constexpr uint32_t kEngineTimerMs = 100;
// How long an idle loop waits for a message before it looks at its timer again.
constexpr DWORD kEngineIdleWaitMs = 10;

enum SyncEngineState : int32_t {
  kStateWaitLogin = 0,
  kStateLogining = 1,
  kStateLoginOk = 2,
  kStateCheckCloud = 3,
  kStateCheckOffline = 4,
  kStateMonitor = 5,
  kStateOk = 6,
  kStateStop = 7,
};

class CLocalStoreMgr : public CMyThread {
 public:
  // In the ok state the journal's write transaction is committed at least this often, so that
  // an idle engine keeps no uncommitted rows for long.
  static constexpr uint32_t kIdleCommitMs = 5000;

  CLocalStoreMgr();
  ~CLocalStoreMgr() override;

  // Starts the thread once and publishes its id and events on the interface's EngineLink.
  int Start() override;
  int Stop() override;
  int Run() override;

  // Handles one message as the loop does (the engine thread only).
  void HandleMessage(const MSG& message);
  // One timer step (message 275).
  void OnTimerStep();
  // The journal's periodic commit, on every timer step.
  void AutoCommitJournal();

  bool IsStopEvent() const;
  void SetStopEvent();
  void ResetStopEvent();

  SyncJournal& Journal() { return journal_; }
  SyncEventQueue& Events() { return events_; }
  MonitorBuffer& Monitor() { return monitor_; }
  int32_t State() const { return state_.load(); }
  // Sets the state as the engine's state machine does; the journal's commit points of the
  // monitor, ok and stop states are kept here.
  void SetEngineState(int32_t state);

  // For tests: called at the start of every timer step (on the engine thread).
  void SetStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }
  uint32_t TimerSteps() const { return timerSteps_.load(); }

 private:
  void PostTimerIfDue();
  // Frees the heap record of a message that is not handled.
  static void FreeRecord(const MSG& message);

  std::atomic<int32_t> state_{kStateWaitLogin};
  std::atomic<int32_t> previousState_{kStateWaitLogin};
  SyncJournal journal_;
  SyncEventQueue events_;
  MonitorBuffer monitor_;
  HANDLE stopEvent_ = nullptr;        // manual reset; signalled until syncing starts
  HANDLE selectDoneEvent_ = nullptr;  // manual reset; set after every select-sync message
  uint64_t timerDue_ = 0;             // tick of the next timer message; 0 before the loop
  bool timerRunning_ = false;
  // AutoCommitJournal's two clocks, started at the first check in each kind of state.
  uint32_t idleCommitTick_ = 0, busyCommitTick_ = 0;
  bool idleCommitStarted_ = false, busyCommitStarted_ = false;
  std::function<void()> stepHook_;
  std::atomic<uint32_t> timerSteps_{0};
};

}  // namespace skysync
