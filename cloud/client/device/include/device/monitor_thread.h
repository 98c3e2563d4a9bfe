// CMonitorThread: the small worker-thread base of the client. An object owns at most one
// worker thread, a manual-reset stop event and the thread's name; the derived class gives
// the body (Run) and may extend the start and stop hooks.
//
//   Idle (no thread, no event, id 0) --Start--> Running
//   Running --Stop: SetStopEvent, wait for the thread, CloseHandles--> Idle
//   Running --the body returns by itself: OnThreadEnd(false) closes on the worker--> Idle
//
// The worker runs: name the thread, COM (single-threaded apartment), ResetStopEvent, Run,
// OnThreadEnd(IsStopRequested()), COM released.
//
// Who closes the handles. Stop and the worker's own OnThreadEnd(false) may meet: the body
// returns by itself just as the owner calls Stop, and the worker's look at the stop event
// comes before Stop has set it. Stop therefore claims the handles under the lock before it
// touches them; a worker that finds them claimed leaves them to the Stop that waits, and a
// Stop that finds them already given up by the worker answers -1 as for an idle object. So
// the handles are closed exactly once and nobody waits on or sets a closed one.
//
// A stop asked for before the worker got to ResetStopEvent stays asked for: a Stop right
// after Start would otherwise be undone by the worker's reset and wait for ever.
#pragma once
#include <cstdint>
#include <mutex>

#include "win/types.h"

class CMonitorThread {
 public:
  explicit CMonitorThread(const char* name);
  // Neither stops the thread nor closes the handles: the owner calls Stop first.
  virtual ~CMonitorThread();
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // False when running (nothing changes); else a new stop event and worker. True when
  // the thread was started.
  bool Start();
  // -1 when not running; else sets the stop event, waits for the worker without a limit,
  // closes the handles and answers 0.
  int Stop();
  // A thread handle is held and the thread has not ended.
  bool IsRunning();
  // The stop event is held and set.
  bool IsStopRequested();
  // The stop event, for bodies that wait on it together with their own events; null when
  // idle. Valid for the worker until its body returns.
  HANDLE StopEvent();
  DWORD ThreadId();
  const char* Name() const { return name_; }

 protected:
  // Slot 1: the worker calls it before the body. Overrides call the base.
  virtual void ResetStopEvent();
  // Slot 2: Stop calls it before waiting. Overrides call the base, then wake their waits.
  virtual void SetStopEvent();
  // Slot 3: the body. Its result is not used.
  virtual int Run() = 0;
  // Slot 4, on the worker after the body: false (the body ended by itself) closes the
  // handles, true leaves them to the Stop that waits.
  virtual void OnThreadEnd(bool stopRequested);
  // Sets the id to 0, closes the thread handle and the stop event. On the worker, while a
  // Stop holds its claim, it leaves them to that Stop.
  void CloseHandles();

 private:
  static unsigned ThreadProc(void* object);
  void CloseHandlesLocked();

  const char* const name_;
  HANDLE thread_ = nullptr;     // null when there is no thread
  HANDLE stopEvent_ = nullptr;  // manual reset; null when there is no thread
  DWORD threadId_ = 0;
  std::recursive_mutex lock_;   // guards the three above and the claim
  bool stopClaimed_ = false;    // a Stop owns the handles until it has closed them
};
