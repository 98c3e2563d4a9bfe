/*
 * Maps state numbers to names and wraps a manual-reset event, which stays signalled for all its
 * waiters until Reset.
 */
#include "engine/engine_state.h"

#include "engine/sync_log.h"
#include "win/sync.h"

namespace engine {

const wchar_t* EngineStateName(int64_t state) {
  static const wchar_t* const kNames[] = {L"wait_login", L"logining", L"login_ok", L"CheckCloud",
                                          L"CheckOffline", L"monitor",  L"ok",       L"stop"};
  return state >= 0 && state < 8 ? kNames[state] : L"";
}

StopEvent::StopEvent(bool signalled) : event_(CreateEventW(nullptr, TRUE, signalled ? TRUE : FALSE, nullptr)) {}

StopEvent::~StopEvent() {
  if (event_) CloseHandle(event_);
}

bool StopEvent::IsSet() const {
  // Without a handle no stop could ever be signalled, so the event reads as set and loops that
  // poll it end.
  if (!event_) {
    WriteSyncLog(0, L"IsStopEvent failed");
    return true;
  }
  return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}

void StopEvent::Set() {
  if (event_) SetEvent(event_);
}

void StopEvent::Reset() {
  if (event_) ResetEvent(event_);
}

}  // namespace engine
