// The drawing thread of the owner-drawn lists. A redraw request wakes it (an auto-reset
// event); it runs one pass of its list (sort, lay out and repaint through the window
// thread, then whatever the list does after a frame) and waits out the rest of its
// period before it looks at the next request, so a burst of requests costs one pass per
// period. It ends when stopped, also in the middle of that wait.
#pragma once
#include <functional>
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
  void Wake() { SetEvent(m_wake); }
  void Cancel() { ResetEvent(m_wake); }  // drops a request not yet taken
  bool Stopping() const { return m_quit != nullptr && WaitForSingleObject(m_quit, 0) == WAIT_OBJECT_0; }
  HANDLE WakeEvent() const { return m_wake; }

 private:
  void Run(DWORD periodMs, const std::function<void()>& pass);
  void CloseRunHandles();

  HANDLE m_wake = nullptr;  // auto-reset
  HANDLE m_quit = nullptr;  // manual-reset: ends the thread
  HANDLE m_done = nullptr;  // manual-reset: set by the thread as it ends
  std::thread m_thread;
};
