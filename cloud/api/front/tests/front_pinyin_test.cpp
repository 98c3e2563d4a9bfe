// Name matching of category and search views, with pinyin syllables and initials.
#include <gtest/gtest.h>

#include "front/pinyin.h"

using namespace skyapi;

namespace {

ViewFilter Search(const std::wstring& text) {
  ViewFilter f;
  f.SetText(text);
  return f;
}

}  // namespace

TEST(Pinyin, TablesGiveSyllablesByGb2312Code) {
  EXPECT_STREQ(GetGb2312Syllable(1601), "a");
  EXPECT_STREQ(GetGb2312Syllable(5589), "zuo");
  EXPECT_STREQ(GetGb2312Syllable(Gb2312CodeOf(L'中')), "zhong");
  EXPECT_STREQ(GetGb2312Syllable(Gb2312CodeOf(L'绿')), "lv");
  EXPECT_STREQ(GetGb2312Syllable(Gb2312CodeOf(L'略')), "lue");
  EXPECT_STREQ(GetGb2312Syllable(101), "?");  // a punctuation cell
  EXPECT_EQ(Gb2312CodeOf(L'中'), 5448);
  EXPECT_EQ(Gb2312CodeOf(L'a'), 0);
  const wchar_t* readings[9] = {};
  ASSERT_EQ(GetSpecialReadings(L'哪', readings), 4);
  EXPECT_STREQ(readings[3], L"nei");
  ASSERT_EQ(GetSpecialReadings(L'Ａ', readings), 1);
  EXPECT_STREQ(readings[0], L"a");
  EXPECT_EQ(GetSpecialReadings(L'＄', readings), 0);
}

TEST(Pinyin, FilterTextMakesKeywordsOrExtensions) {
  ViewFilter category = Search(L"*.doc; *.DOCX;*.ogg ");
  EXPECT_FALSE(category.isSearch);
  EXPECT_EQ(category.keywords, (std::set<std::wstring>{L".doc", L".docx", L".ogg"}));
  ViewFilter six = Search(L"a b,c；d？e f");
  EXPECT_TRUE(six.isSearch);
  EXPECT_EQ(six.keywords, (std::set<std::wstring>{L"a", L"b", L"c", L"d", L"e"}));
  ViewFilter wide = Search(L"Ａ");
  EXPECT_EQ(wide.keywords, (std::set<std::wstring>{L"a"}));
  EXPECT_EQ(wide.singleChar, L'a');
  ViewFilter punct = Search(L"【报告】１２");
  EXPECT_EQ(punct.keywords, (std::set<std::wstring>{L"[报告]12"}));
}

TEST(Pinyin, CategoriesMatchLowerCasedExtensions) {
  ViewFilter f = Search(L"*.jpg;*.png");
  EXPECT_TRUE(MatchViewFilter(L"/s/IMG.JPG", f));
  EXPECT_EQ(f.matchedWords, (std::set<std::wstring>{L".jpg"}));
  EXPECT_FALSE(MatchViewFilter(L"/s/README", f));
  EXPECT_FALSE(MatchViewFilter(L"/s.jpg/README", f));
}

TEST(Pinyin, SearchesByCharactersSyllablesAndInitials) {
  struct Case {
    const wchar_t* name;
    const wchar_t* search;
    bool match;
    const wchar_t* hit;
  } cases[] = {
      {L"测试报告.doc", L"ceshi", true, L"测试"},
      {L"测试报告.doc", L"csbg", true, L"测试报告"},
      {L"测试报告.doc", L"ceshiba", true, L"测试报"},
      {L"测试报告.doc", L"shibg", false, nullptr},
      {L"中国.txt", L"hongguo", false, nullptr},
      {L"中国.txt", L"zhongg", true, L"中国"},
      {L"中国.txt", L"zg", true, L"中国"},
      {L"中国.txt", L"zhg", false, nullptr},
      {L"ABC.txt", L"bc", true, L"bc"},
      {L"report.doc", L"rpt", false, nullptr},
      {L"说明书.pdf", L"shuomingshu", true, L"说明书"},
      {L"ＡＢＣ", L"abc", true, L"ＡＢＣ"},
      {L"test.doc", L"t", true, L"t"},
      {L"readme.txt", L"t", false, nullptr},
      {L"ÉCOLE.txt", L"école", false, nullptr},
  };
  for (const Case& c : cases) {
    ViewFilter f = Search(c.search);
    EXPECT_EQ(MatchViewFilter(std::wstring(L"/sync/") + c.name, f), c.match) << c.search;
    if (c.hit) { EXPECT_TRUE(f.matchedWords.count(c.hit)) << c.search; }
  }
}

TEST(Pinyin, EveryKeywordMustMatchAndPolyphonesAreLimitedToThree) {
  ViewFilter f = Search(L"ce baogao xyz");
  EXPECT_FALSE(MatchViewFilter(L"测试报告", f));
  EXPECT_TRUE(f.matchedWords.count(L"报告"));  // "baogao" matched before "xyz" failed
  // 的(de/di) 还(hai/huan) 重(chong/zhong) 长(chang/zhang): 长 has the highest code and keeps
  // its first reading; the other three are tried in every combination.
  ViewFilter varied = Search(L"dihuanzhongchang");
  EXPECT_TRUE(MatchViewFilter(L"的还重长", varied));
  ViewFilter fourth = Search(L"dihuanzhongzhang");
  EXPECT_FALSE(MatchViewFilter(L"的还重长", fourth));
}
