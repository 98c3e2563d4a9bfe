// Waiting in the forms' tests: Qt's event loop runs until a condition holds (a deadline, not
// a pause: it returns at once when the condition is met).
#pragma once
#include <chrono>
#include <functional>

namespace vcl::testing {

// Runs the event loop (each round at most 20 ms) until `done` holds or `limit` has passed.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace vcl::testing
