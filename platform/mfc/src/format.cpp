#include "mfc/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "win/text.h"

namespace mfc {
namespace {

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff, Int32, Int64, Wide };

struct FormatDirective {
  std::string flags;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  Length length = Length::None;
  bool leftAlign = false;
};

// Narrow printf directive for a numeric conversion, built from the parsed fields.
std::string NumericSpec(const FormatDirective& directive, const char* lengthPrefix, char conversion) {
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
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), cspec.c_str(), value...);
  big.resize(static_cast<size_t>(n));
  return big;
}

template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, const std::string& text) {
  for (char c : text) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

// Text conversions between the two kinds of argument text and the output kind.
std::wstring ToOutput(std::wstring_view text, wchar_t) { return std::wstring(text); }
std::wstring ToOutput(std::string_view text, wchar_t) { return win::Utf8ToWide(text); }
std::string ToOutput(std::wstring_view text, char) { return win::WideToUtf8(text); }
std::string ToOutput(std::string_view text, char) { return std::string(text); }

template <typename CharT>
void AppendPadded(std::basic_string<CharT>& out, const std::basic_string<CharT>& text, const FormatDirective& directive) {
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
    view = std::basic_string_view<SrcChar>(text, n);
  } else {
    view = text;
  }
  AppendPadded(out, ToOutput(view, CharT()), directive);
}

template <typename CharT>
void AppendFormatT(std::basic_string<CharT>& out, const CharT* format, va_list args) {
  if (format == nullptr) return;
  va_list ap;
  va_copy(ap, args);
  constexpr bool kWideOutput = std::is_same_v<CharT, wchar_t>;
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
    FormatDirective directive;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '\'') {
      if (*p == '-') directive.leftAlign = true;
      directive.flags.push_back(static_cast<char>(*p++));
    }
    if (*p == '*') {
      int w = va_arg(ap, int);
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
      directive.precision = 0;
      if (*p == '*') {
        int prec = va_arg(ap, int);
        directive.precision = prec < 0 ? -1 : prec;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') directive.precision = directive.precision * 10 + (*p++ - '0');
      }
    }
    switch (*p) {
      case 'h':
        ++p;
        if (*p == 'h') {
          ++p;
          directive.length = Length::Char;
        } else {
          directive.length = Length::Short;
        }
        break;
      case 'l':
        ++p;
        if (*p == 'l') {
          ++p;
          directive.length = Length::LongLong;
        } else {
          directive.length = Length::Long;
        }
        break;
      case 'L':
      case 'q':
        ++p;
        directive.length = Length::LongDouble;
        break;
      case 'j':
        ++p;
        directive.length = Length::IntMax;
        break;
      case 'z':
        ++p;
        directive.length = Length::Size;
        break;
      case 't':
        ++p;
        directive.length = Length::PtrDiff;
        break;
      case 'w':
        ++p;
        directive.length = Length::Wide;
        break;
      case 'I':
        if (p[1] == '6' && p[2] == '4') {
          p += 3;
          directive.length = Length::Int64;
        } else if (p[1] == '3' && p[2] == '2') {
          p += 3;
          directive.length = Length::Int32;
        } else {
          ++p;
          directive.length = Length::Size;
        }
        break;
      default:
        break;
    }
    const CharT conv = *p;
    if (conv == 0) {
      // Incomplete directive at the end: copy it as it stands.
      out.append(start, p);
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i': {
        long long v;
        switch (directive.length) {
          case Length::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
          case Length::Short: v = static_cast<short>(va_arg(ap, int)); break;
          case Length::Long: v = va_arg(ap, long); break;
          case Length::LongLong:
          case Length::Int64:
          case Length::IntMax: v = va_arg(ap, long long); break;
          case Length::Size:
          case Length::PtrDiff: v = va_arg(ap, std::ptrdiff_t); break;
          default: v = va_arg(ap, int); break;
        }
        AppendAscii(out, FormatNumber(NumericSpec(directive, "ll", 'd'), v));
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        unsigned long long v;
        switch (directive.length) {
          case Length::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          case Length::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case Length::Long: v = va_arg(ap, unsigned long); break;
          case Length::LongLong:
          case Length::Int64:
          case Length::IntMax: v = va_arg(ap, unsigned long long); break;
          case Length::Size:
          case Length::PtrDiff: v = va_arg(ap, std::size_t); break;
          default: v = va_arg(ap, unsigned); break;
        }
        AppendAscii(out, FormatNumber(NumericSpec(directive, "ll", static_cast<char>(conv)), v));
        break;
      }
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
        break;
      case 'p': {
        // Windows writes a pointer as upper-case hexadecimal digits of the full pointer width.
        void* v = va_arg(ap, void*);
        std::string digits = FormatNumber(std::string("%0") + std::to_string(sizeof(void*) * 2) + "llX",
                                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
        std::basic_string<CharT> text;
        AppendAscii(text, digits);
        AppendPadded(out, text, directive);
        break;
      }
      case 'c':
      case 'C': {
        bool wide = directive.length == Length::Long || directive.length == Length::Wide ||
                    (directive.length != Length::Short && ((conv == 'c') == kWideOutput));
        if (wide) {
          wchar_t text[2] = {static_cast<wchar_t>(va_arg(ap, wint_t)), 0};
          FormatDirective one = directive;
          one.precision = -1;
          AppendString(out, text, one);
        } else {
          char text[2] = {static_cast<char>(va_arg(ap, int)), 0};
          FormatDirective one = directive;
          one.precision = -1;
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
        break;
      }
      case 's':
      case 'S':
      case 'Z': {
        bool wide = directive.length == Length::Long || directive.length == Length::Wide ||
                    (directive.length != Length::Short && ((conv == 's') == kWideOutput));
        if (wide) {
          AppendString(out, va_arg(ap, const wchar_t*), directive);
        } else {
          AppendString(out, va_arg(ap, const char*), directive);
        }
        break;
      }
      case 'n':
        (void)va_arg(ap, void*);
        break;
      default:
        // Unknown conversion: copy the directive unchanged.
        out.append(start, p);
        break;
    }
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
