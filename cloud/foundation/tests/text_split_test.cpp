#include "foundation/text_split.h"

#include <gtest/gtest.h>

#include <string>

using Lines = std::vector<CString>;

TEST(TextSplit, SplitByStringDropsEmptyPiecesAndAppends) {
  struct Case {
    const wchar_t* sep;
    const wchar_t* text;
    Lines want;
  } cases[] = {
      {L",", L"a,,b,", {L"a", L"b"}},
      {L",", L"abc", {L"abc"}},
      {L",", L"", {}},
      {L"::", L"::x:::y::", {L"x", L":y"}},
      {L"", L"whole", {L"whole"}},
  };
  for (const auto& c : cases) {
    Lines list;
    EXPECT_EQ(SplitByString(c.sep, c.text, list), static_cast<int>(c.want.size())) << c.text;
    EXPECT_EQ(list, c.want) << c.text;
  }
  Lines list{L"kept"};
  EXPECT_EQ(SplitByString(L";", L"n", list), 2);  // answers the size of the whole list
}

TEST(TextSplit, JoinWithBar) {
  EXPECT_EQ(JoinWithBar({L"a", L"b"}), L"a|b");
  EXPECT_EQ(JoinWithBar({L"a", L""}), L"a");
  EXPECT_EQ(JoinWithBar({L"a", L"b||"}), L"a|b");
  EXPECT_EQ(JoinWithBar({L"", L"b"}), L"|b");
  EXPECT_EQ(JoinWithBar({}), L"");
}

TEST(TextSplit, SplitInPlace) {
  std::wstring text = L"x;y;z";
  wchar_t* fields[2];
  EXPECT_EQ(SplitInPlace(text.data(), L';', fields, 2, false), 2);
  EXPECT_STREQ(fields[0], L"x");
  EXPECT_STREQ(fields[1], L"y");

  std::wstring tail = L"a<b>;\"c&;";
  wchar_t* four[4];
  EXPECT_EQ(SplitInPlace(tail.data(), L';', four, 4, true), 3);
  EXPECT_STREQ(four[0], L"a_b_");
  EXPECT_STREQ(four[1], L"_c_");
  EXPECT_STREQ(four[2], L"");  // a separator at the end opens a last, empty field
  EXPECT_STREQ(four[3], L"");  // unused pointers hold an empty text

  std::wstring empty;
  EXPECT_EQ(SplitInPlace(empty.data(), L';', fields, 2, false), 1);
  EXPECT_EQ(SplitInPlace(nullptr, L';', fields, 2, false), 0);
  EXPECT_STREQ(fields[0], L"");
}
