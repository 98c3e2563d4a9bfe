// Small text helpers shared by skyintro's readers.
#include "intro/text.h"

#include <algorithm>
#include <cwctype>

namespace intro {

std::wstring TrimText(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(static_cast<wint_t>(text[b]))) ++b;
  while (e > b && std::iswspace(static_cast<wint_t>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  // Lengths are compared first, since std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
  // The search goes on behind the inserted text, or replacing & by &amp; would never end. The text
  // in from must not be empty: it would match again and again without end.
  for (size_t at = 0; (at = text.find(from, at)) != std::wstring::npos; at += to.size())
    text.replace(at, from.size(), to);
}

}  // namespace intro
