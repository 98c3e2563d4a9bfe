#include "win/testing/wait.h"

#include <thread>
#include <vector>

#include "win/time.h"
#include "win/window.h"

namespace win::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Rests until this thread's next message, at most `step`. A rest under a millisecond, or under
// a manual clock (whose time-outs end only when the clock moves), is a plain pause.
void RestForQueue(std::chrono::microseconds step) {
  if (step < std::chrono::milliseconds(1) || ManualClock::Installed()) {
    std::this_thread::sleep_for(step);
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(step);
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms.count()), QS_ALLINPUT);
}

}  // namespace

void PumpQueued() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool PumpUntil(const std::function<bool()>& done, const Pace& pace, const std::function<void()>& pump) {
  const auto end = Clock::now() + pace.limit;
  for (;;) {
    if (pump) {
      pump();
    } else {
      PumpQueued();
    }
    if (done()) return true;
    if (Clock::now() >= end) return false;
    if (pace.restOnQueue) {
      RestForQueue(pace.step);
    } else {
      std::this_thread::sleep_for(pace.step);
    }
  }
}

bool Painted(HWND window) {
  std::vector<HWND> tree{window};
  auto collect = [](HWND child, LPARAM out) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
    return TRUE;
  };
  EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&tree));
  for (HWND h : tree)
    if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) return false;
  MSG msg{};
  return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

bool TakeQueued(const std::function<bool(const MSG&)>& wanted, MSG* out, const Pace& pace,
                const std::function<void(const MSG&)>& other) {
  bool taken = false;
  PumpUntil([&] { return taken; }, pace, [&] {
    // A round takes a bounded number: a message made again as it is taken (the paint of a
    // shown window that `other` does not handle) must not keep the bound from being looked at.
    MSG msg{};
    for (int round = 0; round < 1000 && !taken && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++round) {
      if (wanted(msg)) {
        taken = true;
        if (out) *out = msg;
      } else if (other) {
        other(msg);
      } else {
        DispatchMessageW(&msg);
      }
    }
  });
  return taken;
}

bool WaitFor(const std::function<bool()>& done, const Pace& pace) {
  const auto end = Clock::now() + pace.limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(pace.step);
  }
}

bool Drive(const std::function<bool()>& done, const std::function<void()>& step, const Pace& pace) {
  const auto end = Clock::now() + pace.limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    step();
    std::this_thread::sleep_for(pace.step);
  }
}

}  // namespace win::testing
