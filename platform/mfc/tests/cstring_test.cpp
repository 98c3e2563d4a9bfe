/*
 * Pins down how CString and CStringA behave through their results: text, lengths, positions and
 * returned counts. Many checks build a temporary, call one method and compare. Where a test keeps
 * editing one string, an expectation rests on the edits above it, so those lines cannot be
 * reordered or dropped singly.
 */
#include "mfc/cstring.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

TEST(CString, ConstructsFromWideNarrowAndNull) {
  EXPECT_EQ(CString(static_cast<const wchar_t*>(nullptr)).GetLength(), 0);
  EXPECT_EQ(CString(L"abc", 2), L"ab");
  // A negative length gives empty text; it does not mean "up to the terminator".
  EXPECT_EQ(CString(L"abc", -1), L"");
  EXPECT_EQ(CString("Gr\xC3\xBC\xC3\x9F"), L"Grüß");  // narrow text is UTF-8 here
  EXPECT_EQ(CString(L'x', 3), L"xxx");
  CStringA narrow(CString(L"昵称"));
  // Two characters become six bytes, three for each in UTF-8.
  EXPECT_EQ(narrow.str(), "\xE6\x98\xB5\xE7\xA7\xB0");
  EXPECT_EQ(CString(narrow), L"昵称");
  const wchar_t* p = CString(L"held");  // implicit LPCWSTR; valid until the end of the full expression
  (void)p;
  CString s = L"q";
  EXPECT_EQ(wcscmp(static_cast<LPCWSTR>(s), L"q"), 0);
}

TEST(CString, AccessAndEditing) {
  CString s = L"hello";
  EXPECT_EQ(s.GetAt(1), L'e');
  EXPECT_EQ(s[4u], L'o');
  s.SetAt(0, L'j');
  EXPECT_EQ(s, L"jello");
  EXPECT_THROW(s.GetAt(5), std::out_of_range);
  EXPECT_EQ(s.Insert(0, L"<"), 6);
  EXPECT_EQ(s.Insert(100, L'>'), 7);  // past the end appends
  EXPECT_EQ(s, L"<jello>");
  // Insert and Delete return the new length: taking two characters from the seven of "<jello>"
  // leaves five.
  EXPECT_EQ(s.Delete(1, 2), 5);
  EXPECT_EQ(s, L"<llo>");
  EXPECT_EQ(s.Delete(3, 100), 3);
  EXPECT_EQ(s, L"<ll");
  // A start past the end removes nothing and returns the unchanged length 3, while Remove below
  // returns how many characters it took out.
  EXPECT_EQ(s.Delete(10), 3);
  EXPECT_EQ(s.Remove(L'l'), 2);
  EXPECT_EQ(s, L"<");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, ExtractionClampsLikeMfc) {
  const CString s = L"abcdef";
  // A negative count gives empty text, a negative start counts as 0, and a count past the end
  // stops there: Mid(-1, 2) is "ab", Mid(5, 9) is "f".
  struct Case {
    CString got;
    const wchar_t* want;
  } cases[] = {
      {s.Left(2), L"ab"},     {s.Left(-1), L""},        {s.Left(99), L"abcdef"}, {s.Right(2), L"ef"},
      {s.Right(99), L"abcdef"}, {s.Right(-3), L""},     {s.Mid(2), L"cdef"},     {s.Mid(2, 2), L"cd"},
      {s.Mid(-1, 2), L"ab"},  {s.Mid(5, 9), L"f"},      {s.Mid(9), L""},         {s.Mid(1, -1), L""},
      {s.SpanIncluding(L"cba"), L"abc"}, {s.SpanIncluding(L"x"), L""}, {s.SpanExcluding(L"dx"), L"abc"},
      {s.SpanExcluding(L"xyz"), L"abcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, Searching) {
  const CString s = L"a.b.c";
  EXPECT_EQ(s.Find(L'.'), 1);
  EXPECT_EQ(s.Find(L'.', 2), 3);
  EXPECT_EQ(s.Find(L"b.c"), 2);
  EXPECT_EQ(s.Find(L"b", 3), -1);
  // The start 9 lies beyond the length 5, so even the empty text is not found.
  EXPECT_EQ(s.Find(L"", 9), -1);
  EXPECT_EQ(s.ReverseFind(L'.'), 3);
  EXPECT_EQ(s.ReverseFind(L'x'), -1);
  // The order within the set does not matter: b at 2 comes before c at 4.
  EXPECT_EQ(s.FindOneOf(L"cb"), 2);
  EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
}

TEST(CString, ReplaceCountsNonOverlappingHits) {
  CString s = L"aaa-aa";
  // The scan goes on behind a hit: "aa" at 0, then a single a and the dash, then "aa" at 4, which
  // gives 2.
  EXPECT_EQ(s.Replace(L"aa", L"b"), 2);
  EXPECT_EQ(s, L"ba-b");
  EXPECT_EQ(s.Replace(L"", L"x"), 0);
  // A null replacement deletes the hits, whereas an empty search text, as above, changes nothing.
  EXPECT_EQ(s.Replace(L"-", nullptr), 1);
  EXPECT_EQ(s, L"bab");
  EXPECT_EQ(s.Replace(L'b', L'c'), 2);
  EXPECT_EQ(s, L"cac");
}

TEST(CString, CaseAndTrim) {
  CString s = L"ÄbC Ω";
  s.MakeLower();
  EXPECT_EQ(s, L"äbc ω");
  s.MakeUpper();
  EXPECT_EQ(s, L"ÄBC Ω");
  EXPECT_EQ(CString(L" \t x y \r\n").Trim(), L"x y");
  EXPECT_EQ(CString(L"  x ").TrimLeft(), L"x ");
  EXPECT_EQ(CString(L"  x ").TrimRight(), L"  x");
  // With the escapes resolved the text is two backslashes, a, two backslashes; just the trailing
  // pair goes.
  EXPECT_EQ(CString(L"\\\\a\\\\").TrimRight(L'\\'), L"\\\\a");
  EXPECT_EQ(CString(L"-+a+-").Trim(L"+-"), L"a");
  EXPECT_EQ(CString(L"xxx").Trim(L'x'), L"");
  EXPECT_EQ(CStringA(" ab ").Trim(), "ab");
}

TEST(CString, CompareAndOrder) {
  EXPECT_LT(CString(L"abc").Compare(L"abd"), 0);
  EXPECT_EQ(CString(L"abc").Compare(L"abc"), 0);
  EXPECT_GT(CString(L"abc").Compare(L"ab"), 0);
  // Case folding must cover letters outside ASCII too, here Ä and ä.
  EXPECT_EQ(CString(L"ÄbC").CompareNoCase(L"äBc"), 0);
  EXPECT_LT(CString(L"a").CompareNoCase(L"B"), 0);
  EXPECT_GT(CString(L"ab").CompareNoCase(L"A"), 0);
  EXPECT_TRUE(CString(L"a") < CString(L"b"));
  EXPECT_TRUE(L"a" < CString(L"b"));
  EXPECT_TRUE(CString(L"x") == L"x");
  EXPECT_TRUE(L"x" == CString(L"x"));
  EXPECT_TRUE(CString(L"x") != L"y");
  std::map<CString, int> m{{L"b", 2}, {L"a", 1}};
  EXPECT_EQ(m.begin()->first, L"a");
  // The default hasher is used, so this compiles only with a std::hash for CString.
  std::unordered_set<CString> set{CString(L"k")};
  EXPECT_EQ(set.count(CString(L"k")), 1u);
}

TEST(CString, Concatenation) {
  CString s = L"a";
  s += L"b";
  s += L'c';
  s += CString(L"d");
  s += "e";
  EXPECT_EQ(s, L"abcde");
  EXPECT_EQ(L"<" + s + L'>', L"<abcde>");
  EXPECT_EQ(s + CString(L"!"), L"abcde!");
  EXPECT_EQ(L'(' + CString(L")"), L"()");
}

TEST(CString, TokenizeSkipsEmptyTokensAndEndsWithMinusOne) {
  const CString s = L",,a,b;;c,";
  std::vector<CString> tokens;
  int pos = 0;
  // The end is told by pos becoming -1, not by an empty token, so pos is tested before the token
  // is stored.
  for (CString t = s.Tokenize(L",;", pos); pos != -1; t = s.Tokenize(L",;", pos)) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<CString>{L"a", L"b", L"c"}));
  pos = 0;
  EXPECT_EQ(CString(L",,,").Tokenize(L",", pos), L"");
  EXPECT_EQ(pos, -1);
}

TEST(CString, BufferRoundTrip) {
  CString s;
  wchar_t* buf = s.GetBuffer(10);
  wcscpy(buf, L"hi");
  // Without a length, the text ends at the terminator that wcscpy wrote.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"hi");
  EXPECT_EQ(s.GetLength(), 2);
  buf = s.GetBufferSetLength(4);
  buf[2] = L'!';
  buf[3] = L'?';
  // The explicit length 3 keeps "hi!" and drops the question mark; no terminator had to be
  // written.
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, L"hi!");
  s.Truncate(1);
  EXPECT_EQ(s, L"h");
}
