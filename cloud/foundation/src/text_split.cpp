#include "foundation/text_split.h"

int SplitByString(const CString& separator, const CString& text, std::vector<CString>& list) {
  const std::wstring& s = text.str();
  const std::wstring& sep = separator.str();
  if (sep.empty()) {
    if (!s.empty()) list.push_back(text);
    return static_cast<int>(list.size());
  }
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(sep, pos);
    size_t end = hit == std::wstring::npos ? s.size() : hit;
    if (end > pos) list.emplace_back(s.substr(pos, end - pos));
    if (hit == std::wstring::npos) break;
    pos = hit + sep.size();
  }
  return static_cast<int>(list.size());
}

CString JoinWithBar(const std::vector<CString>& list) {
  CString joined;
  for (const auto& item : list) {
    joined += item;
    joined += L'|';
  }
  joined.TrimRight(L'|');
  return joined;
}

int SplitInPlace(wchar_t* text, wchar_t separator, wchar_t** fields, int count, bool sanitise) {
  static wchar_t empty[1] = {0};
  for (int i = 0; fields != nullptr && i < count; ++i) fields[i] = empty;
  if (text == nullptr || fields == nullptr || count <= 0) return 0;
  int found = 1;
  fields[0] = text;
  for (wchar_t* p = text; *p != 0; ++p) {
    if (sanitise && (*p == L'&' || *p == L'<' || *p == L'>' || *p == L'"')) *p = L'_';
    if (*p != separator) continue;
    *p = 0;
    if (found >= count) break;  // no room for another field: the rest is dropped
    fields[found++] = p + 1;
  }
  return found;
}
