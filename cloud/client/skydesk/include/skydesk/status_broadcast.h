// The application's task-status broadcast: every window that registers receives each
// status as WM_TASK_STATUS (wParam the type, lParam a CTaskStatusInfo record or null, one
// reference per window), and the last status at once when it registers.
//
// Types: 0 progress, 2 transfers finished, 3 paused or idle, 6 error, 7 running.
// A status of the same type as the last one within 100 ms is dropped (progress repeats
// itself many times a second); progress while sync is paused is told as "paused".
// Any thread may call; the broadcaster only posts.
#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "dialogs/task_status.h"
#include "win/user.h"

namespace desk {

enum TaskStatusType : int {
  kTaskStatusProgress = 0,
  kTaskStatusFinished = 2,
  kTaskStatusPaused = 3,
  kTaskStatusError = 6,
  kTaskStatusRunning = 7,
};

class CStatusBroadcaster {
 public:
  // The tray balloon for a status (text); installed by the application when it has a tray.
  // failure: the text tells a failure (else that the transfers finished).
  using BalloonSink = std::function<void(const std::wstring& text, bool failure)>;

  CStatusBroadcaster() = default;
  ~CStatusBroadcaster();
  CStatusBroadcaster(const CStatusBroadcaster&) = delete;
  CStatusBroadcaster& operator=(const CStatusBroadcaster&) = delete;

  void RegisterStatusWindow(HWND window);
  void UnregisterStatusWindow(HWND window);
  // Posts a message without record to every registered window (the user-info broadcast).
  void PostToAll(UINT message, WPARAM wParam, LPARAM lParam);
  // Broadcasts; the caller keeps its own reference to record. False when dropped.
  bool SetTaskStatus(int type, CTaskStatusInfo* record, bool notify);

  void SetSyncRunning(bool running);
  bool IsSyncRunning();
  // Balloons for "finished" (when transfers took place) and errors, with notify set.
  void SetBalloonSink(BalloonSink sink, std::function<bool()> transfersTookPlace);
  int LastType();
  size_t WindowCount();

 private:
  std::mutex lock_;
  std::set<HWND> windows_;
  int lastType_ = -1;
  CTaskStatusInfo* lastRecord_ = nullptr;
  unsigned long long lastTick_ = 0;
  std::wstring lastBalloon_;
  bool syncRunning_ = true;
  BalloonSink balloon_;
  std::function<bool()> transfersTookPlace_;
};

}  // namespace desk
