/*
 * Checks the conversions between UTF-8, UTF-16LE and wide strings, first through the win helpers
 * and then through the Win32 calls built on buffers and lengths. Lenient conversions replace
 * malformed input with U+FFFD, while strict ones fail.
 */
#include <gtest/gtest.h>

#include "win/error.h"
#include "win/text.h"

TEST(Text, Utf8AndUtf16LeRoundTripIncludingAstralPlane) {
  const std::wstring text = L"Auto \u00c4\u00df \u20ac \U0001F697";
  const std::string utf8 = win::WideToUtf8(text);
  EXPECT_EQ(utf8, "Auto \xC3\x84\xC3\x9F \xE2\x82\xAC \xF0\x9F\x9A\x97");
  EXPECT_EQ(win::Utf8ToWide(utf8), text);

  const std::string le = win::WideToUtf16Le(L"A\U0001F697");
  // U+1F697 less 0x10000 is 0xF697: the upper bits 0x3D give D83D and the lower ten bits 0x297
  // give DE97, low byte first. The length 6 is needed because of the embedded null.
  EXPECT_EQ(le, std::string("A\0\x3D\xD8\x97\xDE", 6));  // surrogate pair D83D DE97
  EXPECT_EQ(win::Utf16LeToWide(le), L"A\U0001F697");
}

TEST(Text, InvalidInputBecomesReplacementOrFailsStrictly) {
  struct Case { std::string in; std::wstring out; };
  for (const auto& c : {Case{"a\xFF" "b", L"a\uFFFDb"},
                        Case{"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong '/'
                        Case{"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
                        Case{"x\xE2\x82", L"x\uFFFD\uFFFD"}}) {        // truncated
    EXPECT_EQ(win::Utf8ToWide(c.in), c.out);
    // The preset text shows that a failed strict conversion leaves its output untouched.
    std::wstring strict = L"unchanged";
    EXPECT_FALSE(win::Utf8ToWideStrict(c.in, strict));
    EXPECT_EQ(strict, L"unchanged");
  }
  // Lone surrogates and odd byte counts in UTF-16LE.
  EXPECT_EQ(win::Utf16LeToWide(std::string("\x00\xD8" "A\0" "B", 5)), L"\uFFFDA\uFFFD");
}

TEST(Text, MultiByteToWideCharLengthSemantics) {
  wchar_t buf[16];
  // -1 counts and writes the terminating null; an explicit length does not.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4x", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4x", -1, buf, 16), 3);
  EXPECT_EQ(std::wstring(buf), L"\u00e4x");
  // Three bytes become two characters, as the first two bytes form one.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4x", 3, buf, 16), 2);

  SetLastError(0);
  // Six characters and the null need 7 places, and only 3 are given.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, buf, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buf, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, buf, 16), 2);
  for (int bad : {0, -2}) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", bad, buf, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, buf, 16), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 5), 0);
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "a", 1, buf, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Text, WideCharToMultiByteLengthSemantics) {
  char buf[16];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, buf, 16, nullptr, nullptr), 4);
  EXPECT_STREQ(buf, "\xE2\x82\xAC");
  // Three bytes would hold the euro sign but not its terminating null.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, buf, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // The cast is needed because a universal character name cannot denote a surrogate.
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buf, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  BOOL usedDefault = FALSE;
  // One byte for the letter and three for the U+FFFD that replaces the surrogate.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, 2, buf, 16, nullptr, &usedDefault), 4);
  EXPECT_TRUE(usedDefault);
  // UTF-8 takes no default character.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, buf, 16, nullptr, &usedDefault), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
