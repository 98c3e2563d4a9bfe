// Base of the client's long-lived worker threads.
#pragma once
#include <atomic>

#include "win/sync.h"

// Start creates the thread, which gets a message queue before Run is called; Run loops while
// IsRunning() and returns once Stop has cleared the flag (or on the derived class's own wake-up
// signal). Stop waits for the thread without a time limit and never terminates it by force.
// A derived class that keeps its own stop signal overrides Stop (signal first, then the base
// Stop) and stops the thread in its own destructor.
class CMyThread {
 public:
  CMyThread() = default;
  virtual ~CMyThread();
  CMyThread(const CMyThread&) = delete;
  CMyThread& operator=(const CMyThread&) = delete;

  virtual int Start();
  virtual int Stop();
  virtual int Suspend();
  virtual int Resume();
  virtual int Run() = 0;

  void SetPriority(int priority);
  bool IsRunning() const { return m_running.load() == 1; }
  unsigned ThreadId() const { return m_threadId.load(); }
  HANDLE ThreadHandle() const { return m_thread; }

 protected:
  std::atomic<int> m_running{0};  // 1 between Start and Stop
  // Set by Start and by the thread itself before Run, so Run may read it at once.
  std::atomic<unsigned> m_threadId{0};
  HANDLE m_thread = nullptr;

 private:
  int StopThread();
  static unsigned ThreadEntry(void* self);
};
