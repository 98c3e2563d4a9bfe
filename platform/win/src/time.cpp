// Tick counts, FILETIME / SYSTEMTIME conversions and the driveable test clock.
#include "win/time.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base_kernel.h"
#include "win/error.h"

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
// One day is 864,000,000,000 ticks, the divisor that splits a FILETIME into whole days and time of
// day.
constexpr ULONGLONG kTicksPerDay = 86400ull * kTicksPerSecond;
// The largest value that stays non-negative as a signed 64-bit number. Conversions mask or check
// against it before casting to std::int64_t.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// The installed manual clock: a stack of one level per ManualClock alive (innermost wins).
std::mutex g_clockMutex;
// Read without g_clockMutex by the tick functions, hence atomic. The mutex only serialises
// installing and removing a clock.
std::atomic<bool> g_manual{false};
std::atomic<ULONGLONG> g_manualTicks{0};

// Uses the monotonic clock, so setting the wall clock does not make ticks jump. Parts of a
// millisecond are dropped.
ULONGLONG RealTicks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000ull + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000ull;
}

// Days since 1970-01-01 for a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // C++ division truncates towards zero, so negative years are moved down by 399 first to get
  // floor division and keep yoe within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far within the 400-year era, so that dividing by 365 gives
  // the year of the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next civil year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The 1601 epoch in days relative to 1970.
const std::int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

// Offset of local time from UTC (seconds) at the given UTC instant.
long LocalOffsetAt(std::int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  // A time the C library cannot convert is treated as UTC.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

void FillSystemTime(ULONGLONG ft, SYSTEMTIME& st) {
  const auto days = static_cast<std::int64_t>(ft / kTicksPerDay);
  ULONGLONG rest = ft % kTicksPerDay;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days + kDays1601, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Day 0 gives 1, which is Monday when Sunday is 0.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  // There are 10,000 ticks in a millisecond. Any smaller remainder is lost, so a FILETIME need not
  // survive a round trip through SYSTEMTIME.
  st.wMilliseconds = static_cast<WORD>(rest / 10000);
}

// Reads the wall clock, which a ManualClock does not drive: under one, tick counts are simulated
// while dates stay real.
ULONGLONG NowAsFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochAsFileTime + static_cast<ULONGLONG>(ts.tv_sec) * kTicksPerSecond +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

}  // namespace

namespace win {

ULONGLONG FileTimeToU64(const FILETIME& ft) {
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME U64ToFileTime(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

std::int64_t FileTimeToUnixSeconds(const FILETIME& ft) {
  // Masking off the top bit keeps the signed value non-negative.
  auto v = static_cast<std::int64_t>(FileTimeToU64(ft) & kMaxFileTime);
  // Floor division so that times before 1970 round towards the past.
  std::int64_t rel = v - static_cast<std::int64_t>(kUnixEpochAsFileTime);
  std::int64_t secs = rel / static_cast<std::int64_t>(kTicksPerSecond);
  // Division truncates towards zero, so a negative remainder needs one more step down: rel =
  // -15,000,000 gives -1 with remainder -5,000,000, and the result is -2.
  if (rel % static_cast<std::int64_t>(kTicksPerSecond) < 0) --secs;
  return secs;
}

FILETIME UnixSecondsToFileTime(std::int64_t seconds) {
  const auto minSecs = -static_cast<std::int64_t>(kUnixEpochAsFileTime / kTicksPerSecond);
  // Clamping comes before the multiplication so that the product cannot overflow. Anything earlier
  // than 1601 becomes FILETIME 0.
  if (seconds < minSecs) seconds = minSecs;
  const auto maxSecs = static_cast<std::int64_t>((kMaxFileTime - kUnixEpochAsFileTime) / kTicksPerSecond);
  if (seconds > maxSecs) seconds = maxSecs;
  return U64ToFileTime(static_cast<ULONGLONG>(static_cast<std::int64_t>(kUnixEpochAsFileTime) +
                                              seconds * static_cast<std::int64_t>(kTicksPerSecond)));
}

ManualClock::ManualClock(ULONGLONG startTicks) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  // Saves the state of the enclosing level, so clocks can nest. They must be destroyed in reverse
  // order of creation, because the destructor puts back exactly what was saved here.
  saved_ = g_manual.load() ? 1 : 0;
  savedTicks_ = g_manualTicks.load();
  // The ticks are stored before the flag, so a lock-free reader that sees the flag turn on finds
  // the start value already there.
  g_manualTicks.store(startTicks);
  g_manual.store(true);
}

ManualClock::~ManualClock() {
  {
    // The inner scope releases the mutex before the waiters are woken.
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_manualTicks.store(savedTicks_);
    g_manual.store(saved_ != 0);
  }
  detail::WakeAllWaiters();
}

void ManualClock::Advance(ULONGLONG ms) {
  // An atomic add, so simultaneous Advance and Sleep calls all count. The clock moves before the
  // wake-up, so that woken threads can see the new time.
  g_manualTicks.fetch_add(ms);
  detail::WakeAllWaiters();
}

void ManualClock::Set(ULONGLONG ticks) {
  g_manualTicks.store(ticks);
  detail::WakeAllWaiters();
}

bool ManualClock::Installed() { return g_manual.load(); }

}  // namespace win

// Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still gives the
// right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() { return g_manual.load() ? g_manualTicks.load() : RealTicks(); }

void Sleep(DWORD milliseconds) {
  win::detail::SuspendCheckpoint();
  // Under a manual clock a finite sleep does not block but moves the clock itself: at tick 1000,
  // Sleep(250) leaves it at 1250. INFINITE is excluded because it is a marker, not a duration to
  // add.
  if (g_manual.load() && milliseconds != INFINITE) {
    g_manualTicks.fetch_add(milliseconds);
    win::detail::WakeAllWaiters();
    std::this_thread::yield();
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (milliseconds == INFINITE) {
    // An infinite sleep never returns, hence the endless loop.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft != nullptr) *ft = win::U64ToFileTime(NowAsFileTime());
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (st != nullptr) FillSystemTime(NowAsFileTime(), *st);
}

void GetLocalTime(LPSYSTEMTIME st) {
  if (st == nullptr) return;
  FILETIME utc = win::U64ToFileTime(NowAsFileTime());
  FILETIME local;
  // The result can be ignored, as the call fails only on null pointers.
  FileTimeToLocalFileTime(&utc, &local);
  FillSystemTime(win::FileTimeToU64(local), *st);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  // The order of the tests matters: pointers are checked before they are read, and the month
  // before DaysInMonth uses it as an index. wDayOfWeek is not looked at. February 29 passes for
  // 2000 but not for 1900.
  if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
      st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto days = static_cast<ULONGLONG>(DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kDays1601);
  ULONGLONG v = days * kTicksPerDay + (st->wHour * 3600ull + st->wMinute * 60ull + st->wSecond) * kTicksPerSecond +
                st->wMilliseconds * 10000ull;
  *ft = win::U64ToFileTime(v);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // Values with the top bit set are refused here, whereas the local time conversions mask that bit
  // off.
  if (ft == nullptr || st == nullptr || win::FileTimeToU64(*ft) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FillSystemTime(win::FileTimeToU64(*ft), *st);
  return TRUE;
}

// The offset used is the one in force at that instant (daylight saving included), so a
// file's local time reads the same whatever the season it is read in.
BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (ft == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto v = static_cast<std::int64_t>(win::FileTimeToU64(*ft) & kMaxFileTime);
  std::int64_t shifted = v + static_cast<std::int64_t>(LocalOffsetAt(win::FileTimeToUnixSeconds(*ft))) *
                                 static_cast<std::int64_t>(kTicksPerSecond);
  // Near 1601 a zone west of UTC would push the value below zero, so it stops at 0.
  if (shifted < 0) shifted = 0;
  *local = win::U64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (ft == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto v = static_cast<std::int64_t>(win::FileTimeToU64(*local) & kMaxFileTime);
  const std::int64_t secs = win::FileTimeToUnixSeconds(*local);
  // The offset at the UTC instant, found in two steps across a possible zone change.
  long offset = LocalOffsetAt(secs);
  // The first lookup treats local time as if it were UTC and can land on the wrong side of a
  // change. If a zone goes from +1 h to +2 h at 01:00 UTC, local 01:30 first yields +2 h; looking
  // again at 23:30 UTC yields +1 h, and the result is 00:30 UTC.
  offset = LocalOffsetAt(secs - offset);
  std::int64_t shifted = v - static_cast<std::int64_t>(offset) * static_cast<std::int64_t>(kTicksPerSecond);
  if (shifted < 0) shifted = 0;
  *ft = win::U64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  // A null argument compares as equal, without setting an error.
  if (a == nullptr || b == nullptr) return 0;
  const ULONGLONG x = win::FileTimeToU64(*a);
  const ULONGLONG y = win::FileTimeToU64(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq) {
  if (freq == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Fixed at 10 MHz. QueryPerformanceCounter must count in the same 100-ns units on both of its
  // paths.
  freq->QuadPart = static_cast<LONGLONG>(kTicksPerSecond);
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (counter == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (g_manual.load()) {
    // Manual ticks are milliseconds, so Sleep(5) under a manual clock moves the counter by 50,000.
    counter->QuadPart = static_cast<LONGLONG>(g_manualTicks.load() * 10000ull);
    return TRUE;
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  counter->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * static_cast<LONGLONG>(kTicksPerSecond) + ts.tv_nsec / 100;
  return TRUE;
}
