// Name matching of category and search views: extensions for a category, typed words for
// a search, where a Chinese name may also be found by its pinyin syllables or initials.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace skyapi {

// The view thread's keyword filter.
struct ViewFilter {
  std::set<std::wstring> keywords;
  std::set<std::wstring> matchedWords;
  uint32_t isSearch = 0;
  std::wstring scopeFolder;
  wchar_t singleChar = 0;

  void SetText(const std::wstring& text);
  void SetScope(const std::wstring& folder) { scopeFolder = folder; }
  bool IsInsideScope(const std::wstring& path) const;
  std::wstring GetMatchedWords() const;
};

struct PinyinElement {
  std::wstring text;
  std::wstring source;
};

struct PolyphoneEntry {
  uint32_t character = 0;
  uint32_t count = 0;
  const wchar_t* readings[9] = {};
};

bool MatchViewFilter(const std::wstring& path, ViewFilter& filter);
bool MatchExtension(const std::wstring& path, ViewFilter& filter);
bool MatchKeywords(const std::wstring& name, ViewFilter& filter);
bool MatchKeywordsWithoutExtension(const std::wstring& path, ViewFilter& filter);
void PinyinMatch(const std::wstring& name, const std::wstring& keyword, wchar_t* buffer, size_t length);
bool MatchSyllableList(const std::vector<PinyinElement>& list, const std::wstring& keyword, wchar_t* buffer,
                       size_t length);
int GetSpecialReadings(wchar_t character, const wchar_t** readings);
const char* GetGb2312Syllable(int code);
// The GB2312 row-cell code of a character (row x 100 + cell), 0 when it has none.
int Gb2312CodeOf(wchar_t character);

}  // namespace skyapi
