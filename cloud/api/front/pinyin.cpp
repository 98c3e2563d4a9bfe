/*
 * Decides whether a path belongs in a category or search view and records in the filter which
 * words matched. MatchViewFilter picks the route: an extension lookup for a category, or a keyword
 * search in which every typed word must be found. A word not found literally in a non-ASCII name
 * goes to PinyinMatch, which chooses a reading for each character, and PinyinMatchOnce turns the
 * name into syllables and initials for MatchSyllableList to search. When that fails, other
 * readings of a few characters are tried. The matched characters come back through a caller's
 * buffer, and an empty buffer means no match.
 */
#include "front/pinyin.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "front/time_util.h"
#include "front/util.h"

namespace skyapi {
namespace {

// An inclusive range of codes that share a syllable. The first level of GB2312 is ordered by
// pinyin, so short runs can describe it; the second level is not, and has one entry per code in
// kLevel2.
struct Gb2312Run {
  uint16_t first, last;
  const char* syllable;
};
// Maps a Unicode value to its row-cell code. The table must stay sorted by unicode, since
// Gb2312CodeOf searches it by halves.
struct Gb2312Code {
  uint16_t unicode, code;
};
#include "gb2312_syllables.inc"

// Unused slots are null and end the list; a full list of five ends by count instead.
struct SpecialEntry {
  wchar_t character;
  const wchar_t* readings[5];
};

// Readings looked up by the character before the GB2312 table: punctuation, full-width
// forms and the characters with several readings (each list in the order tried).
const SpecialEntry kSpecial[] = {
    {L'。', {L"."}}, {L'《', {L"<"}}, {L'》', {L">"}}, {L'『', {L"["}}, {L'』', {L"]"}}, {L'【', {L"["}},
    {L'】', {L"]"}}, {L'囧', {L"jiong"}},
    {L'哪', {L"na", L"nai", L"ne", L"nei"}}, {L'著', {L"zhao", L"zhe", L"zhu", L"zhuo"}},
    {L'么', {L"ma", L"me", L"yao"}}, {L'参', {L"can", L"cen", L"shen"}}, {L'呢', {L"na", L"ne", L"ni"}},
    {L'和', {L"he", L"hu", L"huo"}}, {L'差', {L"cha", L"chai", L"ci"}}, {L'朴', {L"piao", L"po", L"pu"}},
    {L'着', {L"zhao", L"zhe", L"zhuo"}}, {L'脚', {L"jia", L"jiao", L"jue"}}, {L'落', {L"la", L"lao", L"luo"}},
    {L'行', {L"hang", L"heng", L"xing"}}, {L'角', {L"jia", L"jiao", L"jue"}},
    {L'乐', {L"le", L"yue"}}, {L'乘', {L"cheng", L"sheng"}}, {L'乾', {L"gan", L"qian"}}, {L'了', {L"le", L"liao"}},
    {L'什', {L"shen", L"shi"}}, {L'仔', {L"zai", L"zi"}}, {L'会', {L"hui", L"kuai"}}, {L'传', {L"chuan", L"zhuan"}},
    {L'伯', {L"bai", L"bo"}}, {L'似', {L"shi", L"si"}}, {L'俊', {L"jun", L"zun"}}, {L'俩', {L"lia", L"liang"}},
    {L'倘', {L"chang", L"tang"}}, {L'儿', {L"er", L"r"}}, {L'凸', {L"gu", L"tu"}}, {L'凹', {L"ao", L"wa"}},
    {L'凿', {L"zao", L"zuo"}}, {L'刹', {L"cha", L"sha"}}, {L'削', {L"xiao", L"xue"}}, {L'剥', {L"bao", L"bo"}},
    {L'劲', {L"jin", L"jing"}}, {L'勒', {L"le", L"lei"}}, {L'匙', {L"chi", L"shi"}}, {L'区', {L"ou", L"qu"}},
    {L'单', {L"dan", L"shan"}}, {L'卜', {L"bo", L"bu"}}, {L'卡', {L"ka", L"qia"}}, {L'厦', {L"sha", L"xia"}},
    {L'吓', {L"he", L"xia"}}, {L'呐', {L"na", L"ne"}}, {L'咖', {L"ga", L"ka"}}, {L'咱', {L"za", L"zan"}},
    {L'嚼', {L"jiao", L"jue"}}, {L'圈', {L"juan", L"quan"}}, {L'地', {L"de", L"di"}}, {L'堕', {L"duo", L"zhui"}},
    {L'堡', {L"bao", L"pu"}}, {L'堤', {L"di", L"ti"}}, {L'塞', {L"sai", L"se"}}, {L'壳', {L"ke", L"qiao"}},
    {L'奇', {L"ji", L"qi"}}, {L'娜', {L"na", L"nuo"}}, {L'宛', {L"wan", L"yuan"}}, {L'宿', {L"su", L"xiu"}},
    {L'寻', {L"xin", L"xun"}}, {L'屏', {L"bing", L"ping"}}, {L'崖', {L"ai", L"ya"}}, {L'度', {L"du", L"duo"}},
    {L'弹', {L"dan", L"tan"}}, {L'强', {L"jiang", L"qiang"}}, {L'徊', {L"huai", L"hui"}}, {L'得', {L"de", L"dei"}},
    {L'恶', {L"e", L"wu"}}, {L'扒', {L"ba", L"pa"}}, {L'抹', {L"ma", L"mo"}}, {L'拓', {L"ta", L"tuo"}},
    {L'择', {L"ze", L"zhai"}}, {L'提', {L"di", L"ti"}}, {L'攒', {L"cuan", L"zan"}}, {L'暴', {L"bao", L"pu"}},
    {L'曝', {L"bao", L"pu"}}, {L'曾', {L"ceng", L"zeng"}}, {L'朝', {L"chao", L"zhao"}}, {L'柏', {L"bai", L"bo"}},
    {L'栖', {L"qi", L"xi"}}, {L'校', {L"jiao", L"xiao"}}, {L'核', {L"he", L"hu"}}, {L'棱', {L"leng", L"ling"}},
    {L'模', {L"mo", L"mu"}}, {L'没', {L"mei", L"mo"}}, {L'泊', {L"bo", L"po"}}, {L'泌', {L"bi", L"mi"}},
    {L'洗', {L"xi", L"xian"}}, {L'淆', {L"xiao", L"yao"}}, {L'漆', {L"qi", L"xi"}}, {L'澄', {L"cheng", L"deng"}},
    {L'瀑', {L"bao", L"pu"}}, {L'熟', {L"shou", L"shu"}}, {L'爪', {L"zhao", L"zhua"}}, {L'琶', {L"ba", L"pa"}},
    {L'畜', {L"chu", L"xu"}}, {L'番', {L"fan", L"pan"}}, {L'的', {L"de", L"di"}}, {L'盛', {L"cheng", L"sheng"}},
    {L'省', {L"sheng", L"xing"}}, {L'砌', {L"qi", L"qie"}}, {L'秘', {L"bi", L"mi"}}, {L'称', {L"chen", L"cheng"}},
    {L'粘', {L"nian", L"zhan"}}, {L'系', {L"ji", L"xi"}}, {L'纤', {L"qian", L"xian"}}, {L'约', {L"yao", L"yue"}},
    {L'纶', {L"guan", L"lun"}}, {L'给', {L"gei", L"ji"}}, {L'络', {L"lao", L"luo"}}, {L'绰', {L"chao", L"chuo"}},
    {L'脉', {L"mai", L"mo"}}, {L'臂', {L"bei", L"bi"}}, {L'臭', {L"chou", L"xiu"}}, {L'般', {L"ban", L"bo"}},
    {L'色', {L"se", L"shai"}}, {L'茄', {L"jia", L"qie"}}, {L'薄', {L"bao", L"bo"}}, {L'藏', {L"cang", L"zang"}},
    {L'血', {L"xie", L"xue"}}, {L'见', {L"jian", L"xian"}}, {L'觉', {L"jiao", L"jue"}}, {L'解', {L"jie", L"xie"}},
    {L'说', {L"shui", L"shuo"}}, {L'谁', {L"shei", L"shui"}}, {L'调', {L"diao", L"tiao"}}, {L'贾', {L"gu", L"jia"}},
    {L'趣', {L"cu", L"qu"}}, {L'蹊', {L"qi", L"xi"}}, {L'车', {L"che", L"ju"}}, {L'轧', {L"ya", L"zha"}},
    {L'转', {L"zhuai", L"zhuan"}}, {L'还', {L"hai", L"huan"}}, {L'这', {L"zhe", L"zhei"}}, {L'迫', {L"pai", L"po"}},
    {L'那', {L"na", L"nei"}}, {L'都', {L"dou", L"du"}}, {L'酵', {L"jiao", L"xiao"}}, {L'重', {L"chong", L"zhong"}},
    {L'长', {L"chang", L"zhang"}}, {L'阿', {L"a", L"e"}}, {L'陆', {L"liu", L"lu"}}, {L'降', {L"jiang", L"xiang"}},
    {L'露', {L"lou", L"lu"}}, {L'颈', {L"geng", L"jing"}}, {L'龟', {L"gui", L"qiu"}},
};

// The ASCII readings of the full-width forms that have one.
const wchar_t* FullWidthReading(wchar_t c) {
  static wchar_t table[0x5B][2];
  // The static initializer fills the table once, even when several threads arrive together. A row
  // holds one character and its terminator, so a row can be returned as a string, and a row left
  // at zero means no reading.
  static bool built = [] {
    for (int i = 0; i < 0x5B; ++i) table[i][0] = table[i][1] = 0;
    const wchar_t* kept = L"!#%&()+-0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const wchar_t* p = kept; *p; ++p) {
      wchar_t ascii = *p;
      table[ascii - 0x20][0] = (ascii >= L'A' && ascii <= L'Z') ? static_cast<wchar_t>(ascii + 32) : ascii;
    }
    return true;
  }();
  (void)built;
  if (c < 0xFF01 || c > 0xFF5A) return nullptr;
  // Full-width forms run parallel to ASCII: U+FF21 becomes 0x41, "A", whose row 0x21 holds "a".
  // U+FF5A reaches 0x5A, the last row.
  const wchar_t ascii = static_cast<wchar_t>(c - 0xFF01 + 0x21);
  if (ascii - 0x20 >= 0x5B) return nullptr;
  return table[ascii - 0x20][0] ? table[ascii - 0x20] : nullptr;
}

}  // namespace

// Fills the caller's array, which needs room for five pointers, and returns how many were set. The
// strings are static and must not be freed. The first reading is the one PinyinMatch tries first.
int GetSpecialReadings(wchar_t c, const wchar_t** readings) {
  if (const wchar_t* r = FullWidthReading(c)) {
    readings[0] = r;
    return 1;
  }
  for (const SpecialEntry& e : kSpecial) {
    if (e.character != c) continue;
    int n = 0;
    while (n < 5 && e.readings[n]) {
      readings[n] = e.readings[n];
      ++n;
    }
    return n;
  }
  return 0;
}

const char* GetGb2312Syllable(int code) {
  if (code >= 5601 && code <= 8794) {
    const char* s = kLevel2[code - 5601];
    return s ? s : "?";
  }
  for (const Gb2312Run& run : kLevel1Runs)
    if (code >= run.first && code <= run.last) return run.syllable;
  return "?";
}

int Gb2312CodeOf(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  if (u > 0xFFFF) return 0;
  auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), u,
                             [](const Gb2312Code& e, uint32_t v) { return e.unicode < v; });
  return (it != std::end(kCodes) && it->unicode == u) ? it->code : 0;
}

// Finds the keyword in the joined texts, but only where an element starts; it may end inside one.
// For 北京 the texts are "bei" and "jing", starting at 0 and 3. The keyword "beij" matches at 0, and
// since "bei" covers just 3 of its 4 letters, the second element is added and the result is 北京.
// The keyword "ing" starts inside a syllable and is not found.
bool MatchSyllableList(const std::vector<PinyinElement>& list, const std::wstring& keyword, wchar_t* buffer,
                       size_t length) {
  std::wstring joined;
  std::vector<size_t> starts;
  for (const PinyinElement& e : list) {
    starts.push_back(joined.size());
    joined += e.text;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::wstring piece = joined.substr(starts[i], keyword.size());
    if (piece.size() != keyword.size() || FindNoCase(piece.c_str(), keyword.c_str()) != 0) continue;
    std::wstring result;
    size_t covered = 0;
    for (size_t k = i; k < list.size() && (k == i || covered < keyword.size()); ++k) {
      result += list[k].source;
      covered += list[k].text.size();
    }
    const size_t n = std::min(result.size(), length);
    // Writes no terminator and cuts a result longer than length. The string ends properly because
    // PinyinMatchOnce has zeroed the buffer and MatchKeywords keeps one element beyond the length
    // it passes.
    std::memcpy(buffer, result.data(), n * sizeof(wchar_t));
    return true;
  }
  return false;
}

namespace {

bool PinyinMatchOnce(const std::map<wchar_t, const wchar_t*>& chosen, const std::wstring& name,
                     const std::wstring& keyword, wchar_t* buffer, size_t length) {
  std::fill(buffer, buffer + length, L'\0');
  std::vector<PinyinElement> full, initials;
  for (wchar_t c : name) {
    const std::wstring source(1, c);
    if (static_cast<uint32_t>(c) < 128) {
      full.push_back({source, source});
      initials.push_back({source, source});
      continue;
    }
    auto it = chosen.find(c);
    if (it != chosen.end()) {
      const std::wstring reading = it->second;
      full.push_back({reading, source});
      initials.push_back({reading.substr(0, 1), source});
      continue;
    }
    const int code = Gb2312CodeOf(c);
    // Skipping it in both lists makes its neighbours adjacent, so a keyword can match across the
    // gap and the matched text lacks this character.
    if (code == 0) continue;  // the code page lacks it
    const std::string syllable = GetGb2312Syllable(code);
    const std::wstring wide(syllable.begin(), syllable.end());
    full.push_back({wide, source});
    initials.push_back({wide.substr(0, 1), source});
  }
  // Syllables and initials are never mixed: for 北京 "beijing" and "bj" are found, "bjing" is not.
  return MatchSyllableList(full, keyword, buffer, length) || MatchSyllableList(initials, keyword, buffer, length);
}

}  // namespace

void PinyinMatch(const std::wstring& name, const std::wstring& keyword, wchar_t* buffer, size_t length) {
  std::map<wchar_t, const wchar_t*> chosen;
  std::map<wchar_t, PolyphoneEntry> polyphones;
  for (wchar_t c : name) {
    // A character that occurs twice is looked up once and has the same reading at all its places
    // in an attempt.
    if (static_cast<uint32_t>(c) < 128 || chosen.count(c)) continue;
    PolyphoneEntry entry;
    const wchar_t* readings[9] = {};
    const int n = GetSpecialReadings(c, readings);
    if (n == 0) continue;
    chosen[c] = readings[0];
    if (n >= 2) {
      entry.character = static_cast<uint32_t>(c);
      entry.count = static_cast<uint32_t>(n);
      std::copy(readings, readings + n, entry.readings);
      polyphones[c] = entry;
    }
  }
  if (PinyinMatchOnce(chosen, name, keyword, buffer, length)) return;
  std::vector<PolyphoneEntry> varied;
  for (const auto& [c, entry] : polyphones) {
    // Limits the number of attempts: three characters with 3, 2 and 2 readings make at most 12
    // rounds. The map is ordered by character code, so the lowest three vary and the others keep
    // their first reading.
    if (varied.size() == 3) break;
    varied.push_back(entry);
  }
  if (varied.empty()) return;
  // Nested loops over the readings of up to three characters, lowest code outermost.
  std::vector<uint32_t> index(varied.size(), 0);
  while (true) {
    for (size_t k = 0; k < varied.size(); ++k)
      chosen[static_cast<wchar_t>(varied[k].character)] = varied[k].readings[index[k]];
    if (PinyinMatchOnce(chosen, name, keyword, buffer, length)) return;
    // Counts like an odometer, with the last index moving fastest. For two characters with two
    // readings the rounds are 0,0 then 0,1 then 1,0 then 1,1; the next carry passes index 0, which
    // means that no combination matched.
    size_t k = varied.size();
    while (k > 0) {
      --k;
      if (++index[k] < varied[k].count) break;
      index[k] = 0;
      if (k == 0) {
        std::fill(buffer, buffer + length, L'\0');
        return;
      }
    }
  }
}

bool MatchExtension(const std::wstring& path, ViewFilter& filter) {
  std::wstring ext = util::GetExtensionLower(util::FileNameOfText(path), true).substr(0, 127);
  // This is an exact set lookup, so a category's keywords must be in lower case and in the form
  // GetExtensionLower returns.
  if (ext.empty() || !filter.keywords.count(ext)) return false;
  filter.matchedWords.insert(ext);
  return true;
}

bool MatchKeywords(const std::wstring& name, ViewFilter& filter) {
  bool ascii = true;
  const std::wstring component = name.substr(util::GetFileNamePart(name, &ascii));
  if (component.empty()) return false;
  for (const std::wstring& keyword : filter.keywords) {
    if (FindNoCase(component.c_str(), keyword.c_str()) >= 0) {
      filter.matchedWords.insert(keyword);
      continue;
    }
    // An ASCII name stands for itself in both pinyin lists, so the plain search above has already
    // settled it.
    if (ascii) return false;
    wchar_t buffer[1024] = {};
    PinyinMatch(component, keyword, buffer, 1023);
    if (!buffer[0]) return false;
    // Stores the characters found in the name, not the letters typed: "bj" adds 北京.
    filter.matchedWords.insert(buffer);
  }
  return true;
}

bool MatchKeywordsWithoutExtension(const std::wstring& path, ViewFilter& filter) {
  std::wstring component = path.substr(util::GetFileNamePart(path, nullptr));
  if (component.empty()) return false;
  component = component.substr(0, 1023);
  const size_t dot = component.rfind(L'.');
  // Cuts at the last dot, so "a.b.txt" is searched as "a.b" and a typed "t" is not met by the
  // extension alone. A name such as ".txt" becomes empty and does not match.
  if (dot != std::wstring::npos) component.resize(dot);
  return MatchKeywords(component, filter);
}

bool MatchViewFilter(const std::wstring& path, ViewFilter& filter) {
  if (filter.keywords.empty()) return false;
  if (!filter.isSearch) return MatchExtension(path, filter);
  return filter.singleChar ? MatchKeywordsWithoutExtension(path, filter) : MatchKeywords(path, filter);
}

}  // namespace skyapi
