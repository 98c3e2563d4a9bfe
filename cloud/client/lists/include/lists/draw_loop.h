// The drawing thread of the owner-drawn lists. A redraw request wakes it (an auto-reset
// event); it runs one pass of its list (sort, lay out and repaint through the window
// thread, then whatever the list does after a frame) and waits out the rest of its
// period before it looks at the next request, so a burst of requests costs one pass per
// period. It ends when stopped, also in the middle of that wait.
//
// Idle() answers whether a request waits or a pass runs, for whoever must know that all
// that was asked has been drawn (a test taking a picture of the window).
#pragma once
#include <functional>
#include <mutex>
#include <thread>

#include "win/sync.h"

class CListDrawLoop {
 public:
  // The wake event exists from the start, so requests made before Start are kept.
  CListDrawLoop();
  ~CListDrawLoop();
  CListDrawLoop(const CListDrawLoop&) = delete;
  CListDrawLoop& operator=(const CListDrawLoop&) = delete;

  // Runs pass on a thread of that name, at most once per periodMs.
  void Start(const char* threadName, DWORD periodMs, std::function<void()> pass);
  // Ends the thread and waits for it, answering the calling thread's messages meanwhile
  // (a pass may be waiting in a message it sent to the window). Stopping() stays true
  // until the next Start.
  void Stop();
  void Wake();
  void Cancel();  // drops a request not yet taken
  // No request waits and no pass runs (a pass's own request for the next one counts).
  bool Idle() const;
  bool Stopping() const { return m_quit != nullptr && WaitForSingleObject(m_quit, 0) == WAIT_OBJECT_0; }
  HANDLE WakeEvent() const { return m_wake; }

 private:
  void Run(DWORD periodMs, const std::function<void()>& pass);
  void CloseRunHandles();

  HANDLE m_wake = nullptr;  // auto-reset
  HANDLE m_quit = nullptr;  // manual-reset: ends the thread
  HANDLE m_done = nullptr;  // manual-reset: set by the thread as it ends
  // Guards the two flags below, and the wake event's setting and taking with them, so that
  // "asked" is set exactly while the event is or a taken request has not started its pass.
  mutable std::mutex m_stateLock;
  bool m_asked = false;    // a request not yet taken by a pass (under m_stateLock)
  bool m_running = false;  // a pass runs (under m_stateLock)
  std::thread m_thread;
};
