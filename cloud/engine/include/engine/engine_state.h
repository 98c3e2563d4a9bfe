// What both sync engines share about their state machine: the states, their names as the log
// writes them, and the stop event that long work polls.
#pragma once
#include <cstdint>

#include "win/types.h"

namespace engine {

// The states of an engine's state machine, the same numbers in skyapi and skysync.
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

// "wait_login", "logining", "login_ok", "CheckCloud", "CheckOffline", "monitor", "ok",
// "stop" for 0 to 7; empty for any other value.
const wchar_t* EngineStateName(int64_t state);

// A manual-reset event that other threads set to end long engine work early (hashing,
// scans, waits) and that the engine resets when work may go on.
class StopEvent {
 public:
  explicit StopEvent(bool signalled);
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  // True when set; without an event ("IsStopEvent failed" in the log) also true.
  bool IsSet() const;
  void Set();
  void Reset();
  HANDLE Handle() const { return event_; }

 private:
  HANDLE event_ = nullptr;
};

}  // namespace engine
