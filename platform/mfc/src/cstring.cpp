#include "mfc/cstring.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace mfc {
namespace {
// Case mapping follows Unicode whatever locale the process runs in: the wide classes use
// the built-in C.UTF-8 locale when the C library has it.
// A module that links this library has a copy of its own and may be unloaded: the locale
// is freed with it (a call made after that, during exit, uses the static "C" locale).
struct UnicodeLocaleHolder {
  locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  ~UnicodeLocaleHolder() {
    locale_t l = loc;
    loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    if (l) freelocale(l);
  }
};
locale_t UnicodeLocale() {
  static UnicodeLocaleHolder holder;
  return holder.loc;
}
}  // namespace

wchar_t ToLowerChar(wchar_t c) {
  // ASCII without the locale (keys of long listings are lowered character by character).
  if (c >= 0 && c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), UnicodeLocale()));
}
wchar_t ToUpperChar(wchar_t c) { return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale())); }
char ToLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSpaceChar(wchar_t c) { return iswspace_l(static_cast<wint_t>(c), UnicodeLocale()) != 0; }
bool IsSpaceChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace mfc

template class CStringT<wchar_t>;
template class CStringT<char>;
