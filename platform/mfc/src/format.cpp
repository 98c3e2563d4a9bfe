/*
 * Expands printf-style formats, with Windows' length and letter-case rules, into wide or narrow
 * strings from one template. AppendFormatT copies plain text and, for a directive, parses flags,
 * width and precision, then the length, and passes the conversion letter to AppendConversion.
 * Numbers go through a rebuilt narrow directive and snprintf, while text, characters and pointers
 * are padded here. The helpers that read arguments share one va_list by reference, so they must
 * consume it in the format's order: width, precision, value.
 */
#include "mfc/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "win/text.h"

namespace mfc {
namespace {

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff, Int32, Int64, Wide };

struct FormatDirective {
  std::string flags;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  Length length = Length::None;
  // Repeats the '-' of flags for text and pointers, whose padding is done by AppendPadded without
  // reading flags.
  bool leftAlign = false;
};

// Narrow printf directive for a numeric conversion, built from the parsed fields.
std::string NumericSpec(const FormatDirective& directive, const char* lengthPrefix, char conversion) {
  // For example "%-8.3I64d" has flags "-", width 8 and precision 3, and with the prefix "ll"
  // becomes "%-8.3lld".
  std::string out = "%" + directive.flags;
  if (directive.width >= 0) out += std::to_string(directive.width);
  if (directive.precision >= 0) out += "." + std::to_string(directive.precision);
  out += lengthPrefix;
  out += conversion;
  return out;
}

template <typename... V>
std::string FormatNumber(const std::string& cspec, V... value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, cspec.c_str(), value...);
  if (n < 0) return {};
  // snprintf's count leaves out the terminator: 127 characters still fit in small, while 128 were
  // cut short and are printed again into a string of 129.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), cspec.c_str(), value...);
  big.resize(static_cast<size_t>(n));
  return big;
}

template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, const std::string& text) {
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended when CharT
  // is wider.
  for (char c : text) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

// Text conversions between the two kinds of argument text and the output kind.
std::wstring ToOutput(std::wstring_view text, wchar_t) { return std::wstring(text); }
// The unnamed second parameter only selects the overload by output kind. Narrow text is read as
// UTF-8 for wide output, and wide text is written as UTF-8 for narrow output.
std::wstring ToOutput(std::string_view text, wchar_t) { return win::Utf8ToWide(text); }
std::string ToOutput(std::wstring_view text, char) { return win::WideToUtf8(text); }
std::string ToOutput(std::string_view text, char) { return std::string(text); }

template <typename CharT>
void AppendPadded(std::basic_string<CharT>& out, const std::basic_string<CharT>& text, const FormatDirective& directive) {
  // The width counts characters of the output, after conversion: width 6 with "abc" gives 3
  // spaces. A longer text is not cut. The '0' flag has no effect here, since the fill is a space.
  size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > text.size() ? directive.width - text.size() : 0;
  if (!directive.leftAlign) out.append(pad, static_cast<CharT>(' '));
  out += text;
  if (directive.leftAlign) out.append(pad, static_cast<CharT>(' '));
}

template <typename SrcChar, typename CharT>
void AppendString(std::basic_string<CharT>& out, const SrcChar* text, const FormatDirective& directive) {
  std::basic_string_view<SrcChar> view;
  if (text == nullptr) {
    static const SrcChar kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    view = kNull;
  } else if (directive.precision >= 0) {
    size_t n = 0;
    while (n < static_cast<size_t>(directive.precision) && text[n] != 0) ++n;
    // The precision counts source characters and is tested before text[n] is read, so a text with
    // at least that many characters needs no terminator.
    view = std::basic_string_view<SrcChar>(text, n);
  } else {
    view = text;
  }
  AppendPadded(out, ToOutput(view, CharT()), directive);
}

// The flags, the width and the precision of a directive ("*" takes them from the arguments).
template <typename CharT>
FormatDirective ParseDirective(const CharT*& p, va_list& ap) {
  FormatDirective directive;
  // A leading zero is taken here as a flag, so "%08d" gives flags "0" and width 8.
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '\'') {
    if (*p == '-') directive.leftAlign = true;
    directive.flags.push_back(static_cast<char>(*p++));
  }
  if (*p == '*') {
    int w = va_arg(ap, int);
    // A negative width argument means left alignment: -6 becomes the flag '-' and width 6. Both
    // leftAlign and flags are set, because text reads the one and NumericSpec the other.
    if (w < 0) {
      directive.leftAlign = true;
      directive.flags.push_back('-');
      w = -w;
    }
    directive.width = w;
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') directive.width = (directive.width < 0 ? 0 : directive.width * 10) + (*p++ - '0');
  }
  if (*p == '.') {
    ++p;
    // A dot without digits means precision 0, so "%.s" yields no text.
    directive.precision = 0;
    if (*p == '*') {
      int prec = va_arg(ap, int);
      // A negative precision argument counts as no precision at all.
      directive.precision = prec < 0 ? -1 : prec;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') directive.precision = directive.precision * 10 + (*p++ - '0');
    }
  }
  return directive;
}

// The length modifier, with Windows' "I", "I32", "I64" and "w".
template <typename CharT>
Length ParseLength(const CharT*& p) {
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') {
        ++p;
        return Length::Char;
      }
      return Length::Short;
    case 'l':
      ++p;
      if (*p == 'l') {
        ++p;
        return Length::LongLong;
      }
      return Length::Long;
    case 'L':
    case 'q': ++p; return Length::LongDouble;
    case 'j': ++p; return Length::IntMax;
    case 'z': ++p; return Length::Size;
    case 't': ++p; return Length::PtrDiff;
    case 'w': ++p; return Length::Wide;
    case 'I':
      // The tests stop at the first mismatch, so p[2] is not read when p[1] is the terminator.
      if (p[1] == '6' && p[2] == '4') {
        p += 3;
        return Length::Int64;
      }
      if (p[1] == '3' && p[2] == '2') {
        p += 3;
        return Length::Int32;
      }
      // A plain "I" stands for an integer of pointer size, read like "z".
      ++p;
      return Length::Size;
    default: return Length::None;
  }
}

long long SignedArgument(Length length, va_list& ap) {
  switch (length) {
    // Small integers arrive promoted to int and are cut back to their own size: "%hhd" with 300
    // gives 44.
    case Length::Char: return static_cast<signed char>(va_arg(ap, int));
    case Length::Short: return static_cast<short>(va_arg(ap, int));
    case Length::Long: return va_arg(ap, long);
    case Length::LongLong:
    case Length::Int64:
    case Length::IntMax: return va_arg(ap, long long);
    case Length::Size:
    case Length::PtrDiff: return va_arg(ap, std::ptrdiff_t);
    default: return va_arg(ap, int);
  }
}

unsigned long long UnsignedArgument(Length length, va_list& ap) {
  switch (length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(ap, unsigned));
    // Cutting to the unsigned type before widening keeps the high bits clear: "%hX" with -1 gives
    // FFFF.
    case Length::Short: return static_cast<unsigned short>(va_arg(ap, unsigned));
    case Length::Long: return va_arg(ap, unsigned long);
    case Length::LongLong:
    case Length::Int64:
    case Length::IntMax: return va_arg(ap, unsigned long long);
    case Length::Size:
    case Length::PtrDiff: return va_arg(ap, std::size_t);
    default: return va_arg(ap, unsigned);
  }
}

// "%c" and "%C": the argument is wide when the length says so, or when the conversion's
// case matches the output's kind.
template <typename CharT>
void AppendCharacter(std::basic_string<CharT>& out, CharT conv, const FormatDirective& directive, va_list& ap) {
  constexpr bool kWideOutput = std::is_same_v<CharT, wchar_t>;
  // In wide output "%c" takes a wide character and "%C" a narrow one; in narrow output it is the
  // other way round. "l" and "w" force wide, "h" forces narrow.
  bool wide = directive.length == Length::Long || directive.length == Length::Wide ||
              (directive.length != Length::Short && ((conv == 'c') == kWideOutput));
  FormatDirective one = directive;
  // Precision does not apply to a character; left in place, "%.0c" would lose it in AppendString.
  one.precision = -1;
  if (wide) {
    wchar_t text[2] = {static_cast<wchar_t>(va_arg(ap, wint_t)), 0};
    AppendString(out, text, one);
    return;
  }
  char text[2] = {static_cast<char>(va_arg(ap, int)), 0};
  // In wide output such a byte must skip the UTF-8 conversion, where it would not be a complete
  // character: 0xE9 becomes U+00E9. Narrow output keeps the byte as it is.
  if (static_cast<unsigned char>(text[0]) >= 0x80) {
    // A lone byte of the narrow code page is taken as the character of the same number.
    wchar_t w[2] = {static_cast<wchar_t>(static_cast<unsigned char>(text[0])), 0};
    if constexpr (kWideOutput) {
      AppendString(out, w, one);
    } else {
      AppendString(out, text, one);
    }
  } else {
    AppendString(out, text, one);
  }
}

// One conversion with its argument; false for a conversion it does not know.
template <typename CharT>
bool AppendConversion(std::basic_string<CharT>& out, CharT conv, const FormatDirective& directive, va_list& ap) {
  constexpr bool kWideOutput = std::is_same_v<CharT, wchar_t>;
  switch (conv) {
    case 'd':
    case 'i':
      // The argument is read at its own length and widened to long long, so the rebuilt directive
      // uses "ll" whatever length the format gave.
      AppendAscii(out, FormatNumber(NumericSpec(directive, "ll", 'd'), SignedArgument(directive.length, ap)));
      return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      AppendAscii(out, FormatNumber(NumericSpec(directive, "ll", static_cast<char>(conv)),
                                    UnsignedArgument(directive.length, ap)));
      return true;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (directive.length == Length::LongDouble) {
        long double v = va_arg(ap, long double);
        AppendAscii(out, FormatNumber(NumericSpec(directive, "L", static_cast<char>(conv)), v));
      } else {
        double v = va_arg(ap, double);
        AppendAscii(out, FormatNumber(NumericSpec(directive, "", static_cast<char>(conv)), v));
      }
      return true;
    case 'p': {
      // Windows writes a pointer as upper-case hexadecimal digits of the full pointer width.
      void* v = va_arg(ap, void*);
      // With 8-byte pointers the directive is "%016llX", so 0x1F gives 000000000000001F. Only the
      // width and the left alignment of the caller's directive apply, through AppendPadded.
      std::string digits = FormatNumber(std::string("%0") + std::to_string(sizeof(void*) * 2) + "llX",
                                        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
      std::basic_string<CharT> text;
      AppendAscii(text, digits);
      AppendPadded(out, text, directive);
      return true;
    }
    case 'c':
    case 'C': AppendCharacter(out, conv, directive, ap); return true;
    case 's':
    case 'S':
    case 'Z': {
      // The same choice as for characters: "%s" follows the output's kind, "%S" and "%Z" take the
      // opposite kind, and a length of "l", "w" or "h" overrides the letter.
      bool wide = directive.length == Length::Long || directive.length == Length::Wide ||
                  (directive.length != Length::Short && ((conv == 's') == kWideOutput));
      if (wide) {
        AppendString(out, va_arg(ap, const wchar_t*), directive);
      } else {
        AppendString(out, va_arg(ap, const char*), directive);
      }
      return true;
    }
    // The pointer is consumed to keep later arguments in step, but nothing is written through it.
    case 'n': (void)va_arg(ap, void*); return true;
    // No value is read for an unknown letter, so in "%y %d" the "%d" gets the first argument.
    default: return false;
  }
}

template <typename CharT>
void AppendFormatT(std::basic_string<CharT>& out, const CharT* format, va_list args) {
  if (format == nullptr) return;
  va_list ap;
  // Working on a copy leaves the caller's args where they were; the caller still has to end its
  // own list.
  va_copy(ap, args);
  const CharT* p = format;
  while (*p) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    const CharT* start = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    FormatDirective directive = ParseDirective(p, ap);
    directive.length = ParseLength(p);
    const CharT conv = *p;
    if (conv == 0) {
      // Incomplete directive at the end: copy it as it stands.
      out.append(start, p);
      break;
    }
    ++p;
    // Unknown conversion: copy the directive unchanged.
    if (!AppendConversion(out, conv, directive, ap)) out.append(start, p);
  }
  va_end(ap);
}

}  // namespace

void AppendFormatV(std::wstring& out, const wchar_t* format, va_list args) { AppendFormatT(out, format, args); }
void AppendFormatV(std::string& out, const char* format, va_list args) { AppendFormatT(out, format, args); }

std::wstring FormatV(const wchar_t* format, va_list args) {
  std::wstring out;
  AppendFormatT(out, format, args);
  return out;
}

std::string FormatV(const char* format, va_list args) {
  std::string out;
  AppendFormatT(out, format, args);
  return out;
}

}  // namespace mfc
