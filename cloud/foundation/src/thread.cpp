#include "foundation/thread.h"

#include <cstdlib>

#include "win/message.h"
#include "win/time.h"

CMyThread::~CMyThread() { StopThread(); }

unsigned CMyThread::ThreadEntry(void* self) {
  // Own a message queue before anybody posts to this thread.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  std::srand(GetTickCount() + GetCurrentThreadId());
  static_cast<CMyThread*>(self)->m_threadId = GetCurrentThreadId();
  static_cast<CMyThread*>(self)->Run();
  return 0;
}

int CMyThread::Start() {
  if (m_running.load() == 1) return 1;
  m_running = 1;
  unsigned id = 0;
  std::uintptr_t handle = _beginthreadex(nullptr, 0, &CMyThread::ThreadEntry, this, 0, &id);
  if (handle != 0) m_threadId = id;
  m_thread = reinterpret_cast<HANDLE>(handle);
  if (handle == 0) m_running = 0;  // no thread: a later Start must try again, not report it running
  return handle != 0 ? 1 : 0;
}

int CMyThread::Stop() { return StopThread(); }

int CMyThread::StopThread() {
  if (m_running.load() == 0) return 1;
  m_running = 0;
  if (m_thread != nullptr) {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
  }
  return 1;
}

int CMyThread::Suspend() {
  if (m_running.load() == 1 && m_thread != nullptr) SuspendThread(m_thread);
  return 1;
}

int CMyThread::Resume() {
  if (m_running.load() == 1 && m_thread != nullptr) ResumeThread(m_thread);
  return 1;
}

void CMyThread::SetPriority(int priority) {
  if (m_thread != nullptr) SetThreadPriority(m_thread, priority);
}
