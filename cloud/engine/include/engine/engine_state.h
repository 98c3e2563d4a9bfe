// What both sync engines share about their state machine: the names of the states as the log
// writes them, and the stop event that long work polls.
#pragma once
#include <cstdint>

#include "win/types.h"

namespace engine {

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
