#include "lists/draw_loop.h"

#include <string>

#include "foundation/process_util.h"
#include "lists/scroll_wnd.h"
#include "win/time.h"

CListDrawLoop::CListDrawLoop() { m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

CListDrawLoop::~CListDrawLoop() {
  Stop();
  CloseRunHandles();
  if (m_wake) CloseHandle(m_wake);
}

void CListDrawLoop::CloseRunHandles() {
  if (m_quit) CloseHandle(m_quit);
  if (m_done) CloseHandle(m_done);
  m_quit = m_done = nullptr;
}

void CListDrawLoop::Wake() {
  std::lock_guard<std::mutex> hold(m_stateLock);
  m_asked = true;
  SetEvent(m_wake);
}

void CListDrawLoop::Cancel() {
  std::lock_guard<std::mutex> hold(m_stateLock);
  m_asked = false;
  ResetEvent(m_wake);
}

bool CListDrawLoop::Idle() const {
  std::lock_guard<std::mutex> hold(m_stateLock);
  return !m_asked && !m_running;
}

void CListDrawLoop::Start(const char* threadName, DWORD periodMs, std::function<void()> pass) {
  Stop();
  CloseRunHandles();
  m_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread([this, name = std::string(threadName), periodMs, pass = std::move(pass)] {
    SetThreadName(name.c_str());
    Run(periodMs, pass);
    SetEvent(m_done);
  });
}

void CListDrawLoop::Run(DWORD periodMs, const std::function<void()>& pass) {
  const HANDLE waits[2] = {m_wake, m_quit};
  for (;;) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    if (WaitForSingleObject(m_quit, 0) == WAIT_OBJECT_0) {
      // The wait took a request along with the stop: it is kept for the next start.
      std::lock_guard<std::mutex> hold(m_stateLock);
      if (m_asked) SetEvent(m_wake);
      return;
    }
    {
      // The pass serves every request made so far, also one made since the wait ended.
      std::lock_guard<std::mutex> hold(m_stateLock);
      ResetEvent(m_wake);
      m_asked = false;
      m_running = true;
    }
    const DWORD start = GetTickCount();
    pass();
    {
      std::lock_guard<std::mutex> hold(m_stateLock);
      m_running = false;
    }
    const DWORD spent = GetTickCount() - start;
    if (spent < periodMs && WaitForSingleObject(m_quit, periodMs - spent) == WAIT_OBJECT_0) return;
  }
}

void CListDrawLoop::Stop() {
  if (m_quit) SetEvent(m_quit);
  if (!m_thread.joinable()) return;
  CScrollWndCtrl::WaitPumpingMessages(m_done);
  // A message answered during the wait may have stopped this loop already (and joined it).
  if (m_thread.joinable()) m_thread.join();
}
