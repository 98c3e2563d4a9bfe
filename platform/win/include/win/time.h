// Tick counts, FILETIME and SYSTEMTIME conversions, and a clock tests can drive.
#pragma once
#include <functional>
#include "win/types.h"

// Milliseconds since an arbitrary start; wraps at 2^32 like Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq);

namespace win {
// 100-ns intervals since 1601-01-01 <-> Unix seconds / FILETIME.
ULONGLONG FileTimeToU64(const FILETIME& ft);
FILETIME U64ToFileTime(ULONGLONG v);
std::int64_t FileTimeToUnixSeconds(const FILETIME& ft);
FILETIME UnixSecondsToFileTime(std::int64_t seconds);

// Test clock: while installed, GetTickCount/GetTickCount64 return the manual value,
// and Sleep advances it instead of sleeping. Thread-safe.
class ManualClock {
 public:
  explicit ManualClock(ULONGLONG startTicks = 0);
  ~ManualClock();  // uninstalls
  void Advance(ULONGLONG ms);
  void Set(ULONGLONG ticks);
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
};
}  // namespace win
