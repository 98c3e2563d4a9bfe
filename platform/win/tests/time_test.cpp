/*
 * Checks tick counts under a manual clock, conversions between calendar time, FILETIME and Unix
 * seconds, and local time under a fixed zone rule. While a ManualClock is in scope, time moves
 * only when the test moves it, so exact values can be expected.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "win/error.h"
#include "win/time.h"

TEST(Time, ManualClockDrivesTicksAndWrapsAt32Bits) {
  win::ManualClock clock(0xFFFFFFFFull - 5);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu - 5);
  const DWORD start = GetTickCount();
  Sleep(10);  // advances instead of sleeping
  // 0xFFFFFFFA plus 10 is 0x100000004; the 32-bit count keeps only the 4.
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  EXPECT_EQ(GetTickCount(), 4u);
  EXPECT_EQ(GetTickCount() - start, 10u);  // unsigned difference survives the wrap
  LARGE_INTEGER qpc, freq;
  ASSERT_TRUE(QueryPerformanceCounter(&qpc));
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  // Dividing the frequency by 1000 gives counter units per millisecond, so both clocks must agree.
  EXPECT_EQ(qpc.QuadPart / (freq.QuadPart / 1000), static_cast<LONGLONG>(GetTickCount64()));
  {
    // The inner clock takes over at 7, and the outer one's time returns when the scope ends.
    win::ManualClock inner(7);
    inner.Advance(3);
    EXPECT_EQ(GetTickCount64(), 10u);
  }
  EXPECT_EQ(GetTickCount64(), 0x100000004ull);
  clock.Set(42);
  EXPECT_EQ(GetTickCount(), 42u);
}

TEST(Time, FileTimeAgainstKnownValues) {
  struct Case { SYSTEMTIME st; ULONGLONG ft; std::int64_t unix; };
  // FILETIME counts 100 ns units from 1601. For the 2000 row, 951827696 + 11644473600 =
  // 12596301296 seconds; times 10000000, plus 7890000 for the 789 ms, gives the listed value.
  const Case cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull, -11644473600ll},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull, 0},  // Thursday
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull, 951827696},
      {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ull, 2147483648ll},
  };
  for (const auto& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(win::FileTimeToU64(ft), c.ft) << c.st.wYear;
    EXPECT_EQ(win::FileTimeToUnixSeconds(ft), c.unix);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
  EXPECT_EQ(win::FileTimeToU64(win::UnixSecondsToFileTime(951827696)), 125963012960000000ull);

  SYSTEMTIME bad = {2001, 2, 0, 29, 0, 0, 0, 0};  // no 29 February in 2001
  FILETIME ft;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The top bit is set, so the value exceeds the signed 64-bit range.
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  FILETIME a = win::U64ToFileTime(5), b = win::U64ToFileTime(6);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(Time, LocalFileTimeUsesTheZoneOfThatInstant) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // no zone database needed
  tzset();
  struct Case { SYSTEMTIME utc; WORD localHour; };
  // Noon UTC is 13:00 in winter and 14:00 in summer, whatever the season when the test runs. The
  // weekday 0 is wrong for both dates and must be ignored.
  for (const auto& c : {Case{{2024, 1, 0, 15, 12, 0, 0, 0}, 13}, Case{{2024, 7, 0, 15, 12, 0, 0, 0}, 14}}) {
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME st;
    FileTimeToSystemTime(&local, &st);
    EXPECT_EQ(st.wHour, c.localHour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(win::FileTimeToU64(back), win::FileTimeToU64(utc));
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}
