// Windows that keep the messages they get, for tests of code that posts or sends to a
// parent, a host or a notify window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win/testing/wait.h"
#include "win/window.h"

namespace win::testing {

// One message as a window got it.
struct Posted {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool operator==(const Posted&) const = default;
};

// Takes (removes) the first record of `message` from `records` (a vector or deque of Posted)
// into `out`; false when there is none.
template <class Records>
bool TakeFirst(Records& records, UINT message, Posted* out = nullptr) {
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->message != message) continue;
    if (out) *out = *it;
    records.erase(it);
    return true;
  }
  return false;
}

// A window whose procedure records the messages it is meant to see (by default the private
// ones, WM_USER and above), answers them with `answer` (0 when empty) and leaves every other
// message to DefWindowProcW. Lives on the thread that makes it.
class RecordingWindow {
 public:
  struct Options {
    std::wstring className = L"WinTestingRecordingWindow";  // registered on first use
    std::wstring title{};
    DWORD style = WS_POPUP | WS_VISIBLE;
    int x = 0, y = 0;
    int width = 800, height = 600;
    HWND parent = nullptr;
    std::function<bool(UINT)> keeps{};  // which messages it records (empty: WM_USER and above)
  };
  RecordingWindow();
  explicit RecordingWindow(Options options);
  ~RecordingWindow();
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  int Count(UINT message) const;
  bool Saw(UINT message) const { return Count(message) > 0; }
  // The last recorded `message`; nullptr when none came.
  const Posted* Last(UINT message) const;
  // Takes (removes) the first recorded `message`, pumping this thread's queue until one comes.
  bool WaitFor(UINT message, Posted* out = nullptr, const Pace& pace = {});

  HWND hwnd = nullptr;
  std::vector<Posted> posted;
  // Called for each recorded message as it arrives (after it is recorded).
  std::function<void(const Posted&)> onMessage;
  // What the window answers a recorded message; 0 when empty.
  std::function<LRESULT(const Posted&)> answer;

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  std::function<bool(UINT)> keeps_;
};

}  // namespace win::testing
