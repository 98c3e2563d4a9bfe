// The owner window of a manager in tests: a message-only window on the test's thread whose
// queue is pumped the way the manager's window pumps it (every command reply handed to the
// manager, every other result kept in `seen`; messages of other windows dispatched).
#pragma once
#include <chrono>
#include <deque>
#include <functional>

#include "command_test_support.h"
#include "foundation/posted_records.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

namespace manager_test {

using win::testing::Posted;

class ReplyPump {
 public:
  // `reply`: the manager's reply message, handed to `onReply` with its task id; `pending`: how
  // many commands the manager still waits for.
  ReplyPump(UINT reply, std::function<void(int)> onReply, std::function<size_t()> pending)
      : reply_(reply), onReply_(std::move(onReply)), pending_(std::move(pending)) {}
  // Pumps until `message` is posted; false when the time is up.
  bool WaitFor(UINT message, Posted* out = nullptr, int seconds = 30) {
    return win::testing::PumpUntil([&] { return win::testing::TakeFirst(seen, message, out); }, Pace(seconds),
                                   [this] { Pump(); });
  }
  // Hands replies to the manager until no command is pending.
  bool Drain(int seconds = 30) {
    return win::testing::PumpUntil([this] { return pending_() == 0; }, Pace(seconds), [this] { Pump(); });
  }
  // True when a result with that message was kept (and takes it).
  bool Saw(UINT message) { return WaitFor(message, nullptr, 0); }
  HWND hwnd() const { return window.hwnd; }

  commands_test::MessageWindow window;
  std::deque<Posted> seen;

 private:
  static win::testing::Pace Pace(int seconds) {
    return {.limit = std::chrono::seconds(seconds), .step = std::chrono::milliseconds(50)};
  }
  void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd != window.hwnd) {
        DispatchMessageW(&msg);  // the manager's own timer window among them
        continue;
      }
      if (msg.message == reply_) {
        onReply_(static_cast<int>(msg.wParam));
        continue;
      }
      seen.push_back({msg.message, msg.wParam, msg.lParam});
    }
  }
  UINT reply_;
  std::function<void(int)> onReply_;
  std::function<size_t()> pending_;
};

// Takes the record handed to PostedRecords under a posted number (null for any other number).
template <class T>
std::unique_ptr<T> TakeHanded(LPARAM value) {
  return PostedRecords<T>::Take(static_cast<std::uintptr_t>(value));
}

}  // namespace manager_test
