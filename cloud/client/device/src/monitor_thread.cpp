// CMonitorThread: one named worker with a manual-reset stop event (monitor_thread.h).
#include "device/monitor_thread.h"

#include "com/objbase.h"
#include "foundation/process_util.h"
#include "win/sync.h"

CMonitorThread::CMonitorThread(const char* name) : name_(name) {}

CMonitorThread::~CMonitorThread() = default;

bool CMonitorThread::Start() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (IsRunning()) return false;
  // A worker that ended after a stop was asked for without Stop (slot 2 called on its own)
  // left its handles; they go before new ones are made.
  if (!stopClaimed_) CloseHandlesLocked();
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvent_) return false;
  unsigned id = 0;
  thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CMonitorThread::ThreadProc, this, 0, &id));
  if (!thread_) {
    CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
    return false;
  }
  threadId_ = id;
  return true;
}

int CMonitorThread::Stop() {
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (stopClaimed_ || !IsRunning()) {
      if (!stopClaimed_) CloseHandlesLocked();  // the leftovers of a worker that has ended
      return -1;
    }
    stopClaimed_ = true;
    thread = thread_;
  }
  SetStopEvent();
  WaitForSingleObject(thread, INFINITE);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CloseHandlesLocked();
  stopClaimed_ = false;
  return 0;
}

bool CMonitorThread::IsRunning() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

bool CMonitorThread::IsStopRequested() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return stopEvent_ && WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0;
}

HANDLE CMonitorThread::StopEvent() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return stopEvent_;
}

DWORD CMonitorThread::ThreadId() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return threadId_;
}

void CMonitorThread::ResetStopEvent() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (stopEvent_ && !stopClaimed_) ResetEvent(stopEvent_);
}

void CMonitorThread::SetStopEvent() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (stopEvent_) SetEvent(stopEvent_);
}

void CMonitorThread::OnThreadEnd(bool stopRequested) {
  if (!stopRequested) CloseHandles();
}

void CMonitorThread::CloseHandles() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The worker gives way to a Stop that has claimed the handles: that Stop is about to set
  // the event and wait on the thread, and closes both itself.
  if (stopClaimed_ && GetCurrentThreadId() == threadId_) return;
  CloseHandlesLocked();
}

void CMonitorThread::CloseHandlesLocked() {
  threadId_ = 0;
  if (thread_) CloseHandle(thread_);
  if (stopEvent_) CloseHandle(stopEvent_);
  thread_ = nullptr;
  stopEvent_ = nullptr;
}

unsigned CMonitorThread::ThreadProc(void* object) {
  auto* self = static_cast<CMonitorThread*>(object);
  if (!self) return 0;
  if (self->name_) SetThreadName(self->name_);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  self->ResetStopEvent();
  self->Run();
  const bool stopRequested = self->IsStopRequested();
  self->OnThreadEnd(stopRequested);
  CoUninitialize();
  return 0;
}
