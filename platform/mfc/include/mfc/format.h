// printf-style formatting with the Windows reading of the conversions.
//
// In a wide format %s and %c take wide text and %S and %C narrow text; in a narrow format it
// is the other way round. %hs/%hc are always narrow, %ls/%lc/%ws/%wc always wide. Narrow text
// is taken as the ANSI code page of this platform (UTF-8). The Windows length prefixes
// I64, I32 and I are understood; %n is refused (it writes nothing and consumes its pointer).
// Numbers are formatted by the C library, strings by this code, so the result does not
// depend on the process locale.
#pragma once
#include <cstdarg>
#include <string>
#include <type_traits>

namespace mfc {

void AppendFormatV(std::wstring& out, const wchar_t* format, va_list args);
void AppendFormatV(std::string& out, const char* format, va_list args);
std::wstring FormatV(const wchar_t* format, va_list args);
std::string FormatV(const char* format, va_list args);

// Turns string objects into the pointers a C variadic formatter expects; anything else is
// passed through unchanged. Used by the variadic templates of CString and the log writers.
template <typename T>
decltype(auto) FormatArg(const T& value) {
  if constexpr (requires { value.GetString(); }) {
    return value.GetString();
  } else if constexpr (requires { value.c_str(); }) {
    return value.c_str();
  } else {
    return value;
  }
}

}  // namespace mfc
