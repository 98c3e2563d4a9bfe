// Tick counts, FILETIME and SYSTEMTIME conversions, and a clock tests can drive.
#pragma once
#include <functional>
#include "win/types.h"

// Milliseconds since boot (CLOCK_MONOTONIC); GetTickCount wraps at 2^32 like Windows.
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

// Test clock: while installed, GetTickCount/GetTickCount64 return the manual value
// (QueryPerformanceCounter follows it too), Sleep advances it instead of sleeping, and
// wait time-outs (WaitForSingleObject, MsgWaitForMultipleObjects, ...) expire when the
// clock is moved past them. Wall-clock functions (GetSystemTime, GetLocalTime) are not
// affected. Thread-safe; a clock created while another is installed shadows it until
// destroyed.
class ManualClock {
 public:
  explicit ManualClock(ULONGLONG startTicks = 0);
  ~ManualClock();  // uninstalls (restores the clock that was installed before)
  void Advance(ULONGLONG ms);
  void Set(ULONGLONG ticks);
  static bool Installed();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

 private:
  int saved_ = 0;
  ULONGLONG savedTicks_ = 0;
};
}  // namespace win
