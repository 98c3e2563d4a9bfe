/*
 * Checks that Format and AppendFormat follow the Windows printf rules, whatever the host's C
 * library does. Two helpers format into a fresh string and return it, so most checks compare a
 * single result.
 */
#include <gtest/gtest.h>

#include <string>

#include "mfc/cstring.h"

namespace {
// The arguments keep their own types on the way to Format, so string objects can stand for %s
// without a cast.
template <typename... A>
CString Fmt(const wchar_t* f, const A&... a) {
  CString s;
  s.Format(f, a...);
  return s;
}
template <typename... A>
CStringA FmtA(const char* f, const A&... a) {
  CStringA s;
  s.Format(f, a...);
  return s;
}
}  // namespace

TEST(Format, WideConversionsFollowWindows) {
  const char* narrow = "n\xC3\xA4";
  // In a wide format %s takes wide text and %S narrow text; in a narrow format it is the other way
  // round.
  EXPECT_EQ(Fmt(L"%s|%S|%ls|%hs|%ws", L"wide", narrow, L"l", "h", L"w"), L"wide|nä|l|h|w");
  EXPECT_EQ(Fmt(L"%c%C%lc%hc", L'ω', 'a', L'b', 'c'), L"ωabc");
  EXPECT_EQ(Fmt(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]");
  EXPECT_EQ(Fmt(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  EXPECT_EQ(Fmt(L"%s and %s", CString(L"obj"), std::wstring(L"std")), L"obj and std");
  EXPECT_EQ(Fmt(L"100%%"), L"100%");
}

TEST(Format, NumbersAndWindowsLengthPrefixes) {
  EXPECT_EQ(Fmt(L"%04d-%02d-%02d %02d:%02d:%02d.%03d", 2026, 1, 2, 3, 4, 5, 6), L"2026-01-02 03:04:05.006");
  EXPECT_EQ(Fmt(L"%I64d %I64u %lld %I32d", -5000000000LL, 18000000000000000000ULL, 7LL, -1),
            L"-5000000000 18000000000000000000 7 -1");
  EXPECT_EQ(Fmt(L"%x %X %08X %o", 255u, 255u, 0xABCu, 8u), L"ff FF 00000ABC 10");
  EXPECT_EQ(Fmt(L"%0.1f KB|%.2f|%e|%g", 1.5, 2.0 / 3, 1e10, 0.5), L"1.5 KB|0.67|1.000000e+10|0.5");
  // A star takes its number from the arguments: width 4 for the 7, left-aligned width 3 for the 1,
  // precision 1 for 2.25, a tie that rounds to the even digit.
  EXPECT_EQ(Fmt(L"%*d|%-*d|%.*f", 4, 7, 3, 1, 1, 2.25), L"   7|1  |2.2");
  // The prefixes cut the value to 16 and 8 bits: 70000 - 65536 = 4464 and 300 - 256 = 44.
  EXPECT_EQ(Fmt(L"%hd %hhu %zu", 70000, 300, static_cast<size_t>(9)), L"4464 44 9");
  EXPECT_EQ(Fmt(L"%p", reinterpret_cast<void*>(0xAB)), L"00000000000000AB");
}

TEST(Format, NarrowFormatTakesNarrowS) {
  EXPECT_EQ(FmtA("%s/%S/%d", "a", L"ü", 3).str(), "a/\xC3\xBC/3");
  EXPECT_EQ(FmtA("%S", CString(L"wide object")).str(), "wide object");
}

TEST(Format, AppendFormatAndBadSpecsNeverCrash) {
  CString s = L"x=";
  s.AppendFormat(L"%d", 1);
  s.AppendFormat(L";y=%d", 2);
  EXPECT_EQ(s, L"x=1;y=2");
  int count = 0;
  EXPECT_EQ(Fmt(L"a%nb", &count), L"ab");  // %n writes nothing
  EXPECT_EQ(count, 0);
  // An unknown conversion and a lone percent sign at the end are copied out as they stand.
  EXPECT_EQ(Fmt(L"%y|%"), L"%y|%");
  std::wstring longText(5000, L'z');
  EXPECT_EQ(Fmt(L"%s%d", longText.c_str(), 1).GetLength(), 5001);
}
