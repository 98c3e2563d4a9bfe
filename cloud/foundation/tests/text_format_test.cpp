/*
 * Checks the text helpers mostly through tables of inputs and expected results: sizes, times and
 * counts, natural ordering, versions, URL coding, character conversion, number parsing and byte
 * scrambling. Where a faster or indirect form exists, it is compared with a plain rule over many
 * inputs: size texts against swprintf, order bytes against the direct comparison, and scrambling
 * against a byte loop. The random inputs start from fixed seeds, so a failure can be repeated.
 */
#include "foundation/text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <numeric>
#include <vector>

TEST(TextFormat, SizeTexts) {
  // Sizes from 1 to 1023 show as a bare "1 KB", and the decimal starts at 1024. The unit is chosen
  // before rounding, so 1048575 gives "1024.0 KB" and not "1.0 MB".
  const std::pair<std::uint64_t, const wchar_t*> sizeText[] = {
      {0, L"0 KB"},          {1, L"1 KB"},           {1023, L"1 KB"},        {1024, L"1.0 KB"},
      {1536, L"1.5 KB"},     {1048575, L"1024.0 KB"}, {1048576, L"1.0 MB"},  {1073741824, L"1.0 GB"},
      {1099511627776ull * 3 / 2, L"1.5 TB"},
  };
  for (auto [bytes, want] : sizeText) EXPECT_EQ(FormatSizeText(bytes), want) << bytes;
  EXPECT_EQ(FormatSizeTextEx(-5), L"0 KB");
  EXPECT_EQ(FormatSizeTextEx(1536), L"1.5 KB");

  // This form drops a zero decimal: 1090519 bytes are 1.04 MB, which rounds to 1.0 and shows as "1
  // MB".
  const std::pair<std::int64_t, const wchar_t*> fileSize[] = {
      {-1, L"0 KB"},      {0, L"0 KB"},      {1, L"1 KB"},          {1024, L"1 KB"},
      {1536, L"1.5 KB"},  {5 << 20, L"5 MB"}, {1090519, L"1 MB"},   {1572864, L"1.5 MB"},
      {10 * 1024 + 1, L"10 KB"}, {2199023255552ll, L"2 TB"},
  };
  for (auto [bytes, want] : fileSize) EXPECT_EQ(FormatFileSize(bytes), want) << bytes;
}

// The size text is the quotient printed with one decimal: ties (odd multiples of 1/20 of a
// unit) go to the even tenth, the largest sizes keep the formatter's own rounding.
TEST(TextFormat, SizeTextsRoundAsTheFormatterDoes) {
  // Plain reference: the largest unit that fits, printed with one decimal. It has no special case
  // below 1024, so the sizes fed to it start there.
  auto formatted = [](std::uint64_t bytes) {
    const std::uint64_t units[] = {1ull << 40, 1ull << 30, 1ull << 20, 1ull << 10};
    const wchar_t* names[] = {L"TB", L"GB", L"MB", L"KB"};
    int u = 0;
    while (u < 3 && bytes < units[u]) ++u;
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%0.1f %ls", static_cast<double>(bytes) / static_cast<double>(units[u]), names[u]);
    return std::wstring(buffer);
  };
  std::vector<std::uint64_t> sizes;
  // Steps of a quarter KB from 1024 up. The quotients ending in .25 and .75 are exact in binary,
  // so the formatter meets true ties.
  for (std::uint64_t k = 4; k < 20000; ++k) sizes.push_back(k * 256);  // KB ties among them
  for (std::uint64_t unit : {1ull << 10, 1ull << 20, 1ull << 30, 1ull << 40})
    for (std::uint64_t odd = 1; odd < 400; odd += 2) {
      // Half-tenth positions of the unit, tried with the byte on either side, since rounding
      // changes direction there.
      const std::uint64_t tie = odd * unit / 20;  // exact for MB and above
      for (std::uint64_t near : {tie - 1, tie, tie + 1}) sizes.push_back(std::max<std::uint64_t>(near, 1024));
      sizes.push_back(unit * 1024 - odd);  // just below the next unit
    }
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    // A xorshift generator; its state must not start at zero, or it would stay there.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Above 2^53 a double no longer holds every integer, so the conversion itself rounds before
    // the division does.
    sizes.push_back(1024 + x % ((1ull << 53) + 4096));  // a few above 2^53 as well
  }
  for (std::uint64_t bytes : {(1ull << 53) - 1, 1ull << 53, (1ull << 53) + 1, ~0ull}) sizes.push_back(bytes);
  for (std::uint64_t bytes : sizes) ASSERT_EQ(FormatSizeText(bytes), formatted(bytes)) << bytes;
  EXPECT_EQ(FormatSizeText(1280), L"1.2 KB");  // 1.25: half to even
  EXPECT_EQ(FormatSizeText(1792), L"1.8 KB");  // 1.75
}

TEST(TextFormat, RemainingTime) {
  // The steps sit at 80 and 4000 seconds, not at full minutes or hours. Past them the value is cut
  // down: 4000 / 60 gives 66 and 4001 / 3600 gives 1.
  const std::pair<unsigned, const wchar_t*> cases[] = {
      {0, L""}, {1, L"少于1分钟"}, {80, L"少于1分钟"}, {81, L"1分钟"}, {4000, L"66分钟"}, {4001, L"1小时"}, {7200, L"2小时"},
  };
  for (auto [s, want] : cases) EXPECT_EQ(FormatRemainingTime(s), want) << s;
}

TEST(TextFormat, GroupedNumbersAndCounts) {
  EXPECT_EQ(FormatWithThousands(0), "0");
  EXPECT_EQ(FormatWithThousands(999), "999");
  EXPECT_EQ(FormatWithThousands(1000), "1,000");
  EXPECT_EQ(FormatWithThousands(1234567), "1,234,567");
  EXPECT_EQ(FormatWithThousands(18446744073709551615ull), "18,446,744,073,709,551,615");
  EXPECT_EQ(FormatCountWithUnit(0, 1024, "KB"), "0 KB");
  EXPECT_EQ(FormatCountWithUnit(10, 1024, "KB"), "1 KB");  // never below 1
  EXPECT_EQ(FormatCountWithUnit(5000000, 1000, "items"), "5,000 items");
  // Without a unit the space before it is left out too.
  EXPECT_EQ(FormatCountWithUnit(7, 1, nullptr), "7");
  EXPECT_EQ(FormatCountWithUnit(7, 0, "x"), "7 x");  // a zero divisor does not divide
}

TEST(TextFormat, Ellipsize) {
  // At a limit of 8, four characters and three dots remain. With a limit of 2 the dots alone are
  // returned, so the result can be longer than the limit.
  EXPECT_EQ(EllipsizeText(L"abcdefghij", 8), L"abcd...");
  EXPECT_EQ(EllipsizeText(L"abcdefgh", 8), L"abcdefgh");
  EXPECT_EQ(EllipsizeText(L"abcdef", 2), L"...");
}

// Digit runs compare by value, so 007 equals 7 and the letters after them decide. They may be
// longer than a 64-bit number holds. Other characters compare with their case, "B" before "a", and
// bytes above 0x7F come after the letters.
TEST(TextFormat, NaturalCompare) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"file2", "file10", -1},   {"file 2", "file2", -1}, {"a", "ab", -1},     {"same", "same", 0},
      {"a007b", "a7c", -1},      {"a_", "ab", -1},        {"B", "a", -1},      {"z", "\xE4\xB8\xAD", -1},
      {"x99999999999999999999999", "x100000000000000000000000", -1},
      // A shared stem that ends inside a digit run: the runs still compare whole.
      {"img129", "img1230", -1}, {"img12a", "img123", -1},  {"ab01", "ab1x", -1}, {"ab10c", "ab10d", -1},
      {nullptr, "a", 0},
  };
  for (const auto& c : cases) {
    int r = CompareNaturalA(c.a, c.b);
    // Callers may rely on the sign alone, so the result is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " vs " << c.b;
    // A null text compares as equal to anything tried here, so the swapped call is left to real
    // texts.
    if (c.a) {
      int back = CompareNaturalA(c.b, c.a);
      EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
  }
}

// The byte form orders every pair as the comparison does, over random texts of the
// characters where the rules meet: punctuation, digits (leading zeros, long runs),
// letters of both cases and GBK bytes.
TEST(TextFormat, NaturalOrderBytesOrderAsTheComparison) {
  // Zero is listed twice to make leading zeros more frequent.
  const char alphabet[] = {'a', 'B', 'z', '_', '~', '.', ' ', '0', '0', '1', '9', '\xB0', '\xA1', '\x81', 'Z', '['};
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes 15 bits from the upper half of the state, as the low bits of such a generator repeat
    // after short cycles.
    return (seed >> 16) & 0x7FFF;
  };
  auto random = [&] {
    std::string s;
    const unsigned n = next() % 12;
    for (unsigned i = 0; i < n; ++i) s.push_back(alphabet[next() % sizeof alphabet]);
    // About one text in twenty ends in a run of 70 to 79 equal digits, far beyond what an integer
    // type could hold.
    if (next() % 20 == 0) s += std::string(70 + next() % 10, static_cast<char>('0' + next() % 10));
    return s;
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int k = 0; k < 40000; ++k) {
    const std::string a = random(), b = random();
    const std::string ka = NaturalOrderBytes(a.c_str()), kb = NaturalOrderBytes(b.c_str());
    // std::string compares its bytes as unsigned, so the keys can be sorted with plain comparisons
    // and no knowledge of the rules.
    ASSERT_EQ(sign(ka.compare(kb)), sign(CompareNaturalA(a.c_str(), b.c_str()))) << "'" << a << "' vs '" << b << "'";
  }
  EXPECT_EQ(NaturalOrderBytes(nullptr), "");
}

TEST(TextFormat, NaturalSortKeyAndNameOrder) {
  auto key = [](const wchar_t* text) {
    // The buffer has one place more than the text. Finding the terminator in that last place shows
    // that the key is written up to the full length of the text.
    std::wstring out(std::wcslen(text) + 1, L'#');
    NaturalSortKey(text, static_cast<int>(std::wcslen(text)), out.data());
    EXPECT_EQ(out.back(), L'\0');
    out.pop_back();
    return out;
  };
  EXPECT_EQ(key(L"第三章"), L"第3章");
  // With an ordinary digit in the text, the Chinese numeral stays as it is.
  EXPECT_EQ(key(L"第三章2"), L"第三章2");
  EXPECT_EQ(key(L"ABC九"), L"abc9");
  // The length limits what is read, and the output needs one more place for the terminator.
  wchar_t prefix[3];
  NaturalSortKey(L"ABCD", 2, prefix);
  EXPECT_EQ(std::wstring(prefix), L"ab");

  std::vector<CString> names = {L"Photo10.jpg", L"photo2.jpg", L"第二章", L"第十章", L"第一章", L"_x", L"photo1.jpg"};
  // Unlike CompareNaturalA, this order ignores case: "Photo10.jpg" sorts after "photo2.jpg".
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return CompareNaturalNames(a, b) < 0; });
  EXPECT_EQ(names, (std::vector<CString>{L"_x", L"photo1.jpg", L"photo2.jpg", L"Photo10.jpg", L"第一章", L"第二章", L"第十章"}));
}

TEST(TextFormat, Versions) {
  DWORD high = 1, low = 1;
  EXPECT_FALSE(ParseVersionText(nullptr, high, low));
  // The outputs are set to zero even when parsing fails, so the initial ones do not survive.
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(low, 0u);
  EXPECT_TRUE(ParseVersionText(L"3.2.1.70000.9", high, low));
  // Two 16-bit parts are packed into each value, the earlier part on top. 70000 does not fit and
  // keeps its low 16 bits, 4464; the fifth part is ignored.
  EXPECT_EQ(high, 0x00030002u);
  EXPECT_EQ(low, (1u << 16) | static_cast<WORD>(70000));
  EXPECT_EQ(CompareVersionText(L"1.2", L"1.2.0.0"), 0);
  EXPECT_GT(CompareVersionText(L"1.10", L"1.9"), 0);
  EXPECT_LT(CompareVersionText(L"1.2.3", L"1.2.4"), 0);
  // The upper values are 0xFFFF0000 and 0x00000001; their difference taken as a signed 32-bit
  // number would be negative.
  EXPECT_GT(CompareVersionText(L"65535.0", L"0.1"), 0);  // the sign survives large differences
}

TEST(TextFormat, Email) {
  for (const wchar_t* ok : {L"a.b-c@mail-host.example.com", L"x_y+z@d.cn", L"1@2.3"})
    EXPECT_TRUE(IsValidEmail(ok)) << ok;
  // The domain needs a dot with text on both sides, the part before the @ must not be empty, and
  // neither spaces nor double dots are accepted.
  for (const wchar_t* bad : {L"user@localhost", L"@example.com", L"a b@example.com", L"", L"a@b.", L"a..b@c.d"})
    EXPECT_FALSE(IsValidEmail(bad)) << bad;
  EXPECT_FALSE(IsValidEmail(nullptr));
}

TEST(TextFormat, UrlEncoding) {
  EXPECT_EQ(UrlEncodeUtf8(L"a b~中-_.*"), L"a+b%7E%E4%B8%AD-_.%2A");
  EXPECT_EQ(UrlEncodeUtf8(L""), L"");
  // The zero byte is data here, so the length is passed in. The returned count, 8, leaves out the
  // terminator.
  const unsigned char raw[] = {'A', ' ', 0x00, 0xFF};
  size_t n = 0;
  auto encoded = PercentEncodeBytes(raw, sizeof raw, n);
  EXPECT_EQ(std::string(encoded.get()), "A+%00%FF");
  EXPECT_EQ(n, 8u);

  // This form writes a space as %20 and keeps ~ and parentheses. The flag decides whether
  // separators such as =, &, / and ? are escaped as well.
  EXPECT_EQ(UrlEscapeText("a b\n~(x)", false), "a%20b%0A~(x)");
  EXPECT_EQ(UrlEscapeText("k=v&w/x?", false), "k=v&w/x?");
  EXPECT_EQ(UrlEscapeText("k=v&w/x?", true), "k%3Dv%26w%2Fx%3F");
  EXPECT_EQ(UrlEscapeText("\xE4#", true), "%E4%23");

  // A plus sign stays a plus, so this does not undo the spaces of UrlEncodeUtf8. An escape cut off
  // by the end is dropped, while one with bad digits is kept: in "%4%41" the first percent sign
  // stays and %41 becomes "A".
  const std::pair<const char*, const char*> decode[] = {
      {"a%20b+c", "a b+c"}, {"%e4%B8%ad", "\xE4\xB8\xAD"}, {"100%", "100"}, {"x%4", "x"},
      {"%zz", "%zz"},       {"%4%41", "%4A"},            {"%", ""},      {"", ""},
  };
  for (auto [in, want] : decode) EXPECT_EQ(UrlDecode(in), want) << in;
}

TEST(TextFormat, Conversions) {
  EXPECT_EQ(WideToUtf8String(L"ä中"), "\xC3\xA4\xE4\xB8\xAD");
  EXPECT_EQ(WideToUtf8String(nullptr), "");
  EXPECT_EQ(WideToUtf8A(L"ä").str(), "\xC3\xA4");
  EXPECT_EQ(Utf8ToWide(CStringA("\xC3\xA4\xFF")), L"ä\xFFFD");
  EXPECT_EQ(Utf8ToWideString("\xC3\xA4"), L"ä");
  // One bad byte empties the whole result here, whereas Utf8ToWide above puts U+FFFD in its place
  // and keeps the rest.
  EXPECT_EQ(Utf8ToWideString("ok\xFF"), L"");
  EXPECT_EQ(Utf8StdToWide(nullptr), L"");
  EXPECT_EQ(WideToAnsiThreadLocale(L"中a").str(), "\xD6\xD0" "a");  // code page 936
  // The surrogate pair becomes a single question mark, not one for each unit.
  EXPECT_EQ(WideToAnsiThreadLocale(L"x\U0001F600y").str(), "x?y");
  EXPECT_EQ(WideToAnsiThreadLocale(nullptr).str(), "");

  CString mixed = L"ÄB";
  ToLowerText(mixed);
  EXPECT_EQ(mixed, L"äb");
  std::wstring w = L"ÄB";
  ToLowerWString(w);
  // The wide and narrow string forms lower only ASCII letters, unlike the CString form above.
  EXPECT_EQ(w, L"Äb");
  std::string s = "AB\xC3\x84";
  ToLowerStdString(s);
  EXPECT_EQ(s, "ab\xC3\x84");
  EXPECT_EQ(ToLowerAsciiCopy("XyZ"), "xyz");
}

TEST(TextFormat, SafeNumberParsing) {
  EXPECT_EQ(atolSafe(nullptr), 0);
  EXPECT_EQ(atolSafe(" -42abc"), -42);
  // Out-of-range text stops at the 32-bit maximum instead of wrapping.
  EXPECT_EQ(atolSafe("99999999999"), INT32_MAX);
  EXPECT_EQ(atoi64Safe("9000000000"), 9000000000LL);
  EXPECT_EQ(wtolSafe(L"+17"), 17);
  EXPECT_EQ(wtoi64Safe(nullptr), 0);
  EXPECT_EQ(wtoi64Safe(L"-9000000000x"), -9000000000LL);
}

TEST(TextFormat, ErrorTexts) {
  EXPECT_EQ(LookupNicknameErrorText(5021, nullptr), L"昵称过长");
  EXPECT_EQ(LookupNicknameErrorText(1, L"fallback"), L"fallback");
  EXPECT_EQ(LookupNicknameErrorText(1, nullptr), L"未知错误");
  const ErrorTextEntry table[] = {{7, L"first"}, {7, L"second"}};
  // With duplicate codes the first entry wins. A null table is not read even though the count says
  // 2.
  EXPECT_EQ(LookupErrorText(7, nullptr, table, 2), L"first");
  EXPECT_EQ(LookupErrorText(7, nullptr, nullptr, 2), L"未知错误");
  TextIntPair pair;
  EXPECT_EQ(pair.first, 0);
  EXPECT_EQ(pair.second, 0);
  EXPECT_TRUE(pair.text.IsEmpty());
}

TEST(TextFormat, ScrambleRoundTripAndKnownBytes) {
  std::vector<unsigned char> data(300);
  // The values run from 0 to 255 and start again at 0 for the last 44 bytes.
  std::iota(data.begin(), data.end(), 0);
  const auto original = data;
  ScrambleBytes(data.data(), data.size(), "key");
  EXPECT_NE(data, original);
  UnscrambleBytes(data.data(), data.size(), "key");
  EXPECT_EQ(data, original);

  // byte 0: 0x00 ^ 'k' (0x6B) rotated left by 1 = 0xD6; byte 1: 0x01 ^ 'e' (0x65) = 0x64 rotated by 2 = 0x91
  unsigned char two[] = {0x00, 0x01};
  ScrambleBytes(two, 2, "ke");
  EXPECT_EQ(two[0], 0xD6);
  EXPECT_EQ(two[1], 0x91);

  unsigned char untouched[] = {0x5A};
  ScrambleBytes(untouched, 0, "k");
  EXPECT_EQ(untouched[0], 0x5A);
}

// The word-at-a-time path against the byte rule: byte i is XORed with key[i % k] and rotated
// left by i % 7 + 1. Lengths around the 56-byte block and keys that do and do not divide it.
TEST(TextFormat, ScrambleMatchesTheByteRuleAtEveryLengthAndKey) {
  // The shift is always 1 to 7 here, so 8 - s stays in range, and the cast drops the bits pushed
  // above the byte.
  const auto rotl = [](unsigned char b, unsigned s) { return static_cast<unsigned char>((b << s) | (b >> (8 - s))); };
  // The key lengths are 1, 2, 4, 7, 8, 5 and 28; of these, 5 alone does not divide 56.
  for (const char* key : {"k", "ke", "abcd", "4kR9#qz", "eightkey", "fivek", "a-key-of-28-characters-long!"}) {
    const size_t k = std::strlen(key);
    // 1000 and 4099 leave 48 and 11 bytes after their full 56-byte blocks, so the remainder must
    // carry on with the right key and shift positions.
    for (size_t length : {size_t{1}, size_t{7}, size_t{55}, size_t{56}, size_t{57}, size_t{112}, size_t{1000}, size_t{4099}}) {
      std::vector<unsigned char> data(length);
      for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
      std::vector<unsigned char> expected(length);
      for (size_t i = 0; i < length; ++i)
        expected[i] = rotl(static_cast<unsigned char>(data[i] ^ key[i % k]), static_cast<unsigned>(i % 7) + 1);
      auto scrambled = data;
      ScrambleBytes(scrambled.data(), length, key);
      EXPECT_EQ(scrambled, expected) << "key " << key << " length " << length;
      UnscrambleBytes(scrambled.data(), length, key);
      EXPECT_EQ(scrambled, data) << "key " << key << " length " << length;
    }
  }
}
