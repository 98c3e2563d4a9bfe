// Waiting in tests: until a condition holds, never for a set time. Each wait is bounded (a
// guard against a hang, wide for a loaded machine) and answers whether the condition held.
//
//   PumpUntil  handles this thread's messages between looks, and sleeps until the next
//              message arrives (at most `step`);
//   WaitFor    only looks again every `step`, for what another thread makes true;
//   Drive      runs a step of the test's own (moving the manual clock, pumping) between looks;
//   Painted    tells a window drawn, for a picture of it or a look at what it shows;
//   TakeQueued takes this thread's messages off the queue until the one it waits for comes,
//              which it hands back unhandled.
//
// The bound is wall time (steady_clock), so a test's win::ManualClock does not move it; with
// a manual clock installed the rest between looks is wall time too (a queue wait would only
// end when the clock is moved).
#pragma once
#include <chrono>
#include <functional>

#include "win/window.h"

namespace win::testing {

struct Pace {
  std::chrono::milliseconds limit = std::chrono::seconds(60);  // gives up after this
  std::chrono::microseconds step = std::chrono::milliseconds(5);  // the longest rest between looks
  // PumpUntil: the rest ends on this thread's next message. False: a plain pause, for a pump
  // that must be the only one to look at the queue (a program's own loop, one message a round).
  bool restOnQueue = true;
};

// Handles every message now queued for this thread, and what handling them queues.
void PumpQueued();

// Runs `pump` (PumpQueued when empty) and looks at `done` until it holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, const Pace& pace = {}, const std::function<void()>& pump = {});
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      const std::function<void()>& pump = {}) {
  return PumpUntil(done, Pace{.limit = limit}, pump);
}

// Whether a picture of `window` taken now shows all that was asked of it: no shown window of
// its tree is left to paint, and no message that may ask for more waits in this thread's
// queue. Windows that draw on threads of their own need their own look as well.
bool Painted(HWND window);

// Looks at `done` every `pace.step` until it holds or the time is up; handles no messages.
bool WaitFor(const std::function<bool()>& done, const Pace& pace = {});
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return WaitFor(done, Pace{.limit = limit});
}

// Looks at `done`, runs `step` and rests `pace.step` of wall time, until `done` holds or the
// time is up (a test's manual clock moves only in `step`).
bool Drive(const std::function<bool()>& done, const std::function<void()>& step, const Pace& pace = {});

// Takes this thread's queued messages until one is `wanted`: that one goes into `out` (when
// given) and is not handled; each other one goes to `other`, or to DispatchMessageW when
// `other` is empty. Rests on the queue between looks, as PumpUntil.
bool TakeQueued(const std::function<bool(const MSG&)>& wanted, MSG* out = nullptr, const Pace& pace = {},
                const std::function<void(const MSG&)>& other = {});

}  // namespace win::testing
