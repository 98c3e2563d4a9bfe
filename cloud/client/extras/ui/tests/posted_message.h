// Waits for a message posted to a test's message window, taken from that window's own queue
// only: a general pump would hand it to the window's default handling first.
#pragma once
#include <chrono>
#include <thread>

#include "binding_support.h"

namespace extras::testing {

inline bool TakePosted(desk::testing::MessageWindow& window, UINT message, MSG* got,
                       std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (const MSG& m : window.Take())
      if (m.message == message) {
        *got = m;
        return true;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace extras::testing
