// Lock classes over the recursive critical section, and scoped guards for them.
#pragma once
#include "win/sync.h"

class CAutoLockBase {
 public:
  virtual ~CAutoLockBase() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// One critical section: recursive (the owning thread may lock it again), never times out.
class CAutoCriticalSection : public CAutoLockBase {
 public:
  CAutoCriticalSection() { InitializeCriticalSection(&m_section); }
  ~CAutoCriticalSection() override { DeleteCriticalSection(&m_section); }
  CAutoCriticalSection(const CAutoCriticalSection&) = delete;
  CAutoCriticalSection& operator=(const CAutoCriticalSection&) = delete;

  void Lock() override { EnterCriticalSection(&m_section); }
  void Unlock() override { LeaveCriticalSection(&m_section); }
  CRITICAL_SECTION* Section() { return &m_section; }

 private:
  CRITICAL_SECTION m_section;
};

// Holds any lock for the lifetime of the guard, through the lock's virtual operations.
class CAutoLockScope {
 public:
  explicit CAutoLockScope(CAutoLockBase* lock) : m_lock(lock) {
    if (m_lock) m_lock->Lock();
  }
  ~CAutoLockScope() {
    if (m_lock) m_lock->Unlock();
  }
  CAutoLockScope(const CAutoLockScope&) = delete;
  CAutoLockScope& operator=(const CAutoLockScope&) = delete;

 private:
  CAutoLockBase* m_lock;
};

// Holds a critical section for the lifetime of the guard, entering it directly.
class CAutoLock {
 public:
  explicit CAutoLock(CAutoCriticalSection* section) : m_section(section) {
    if (m_section) EnterCriticalSection(m_section->Section());
  }
  ~CAutoLock() {
    if (m_section) LeaveCriticalSection(m_section->Section());
  }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CAutoCriticalSection* m_section;
};
