// printf-style formatting of the windows' texts (wide, up to 2047 characters).
#pragma once
#include <cstdarg>
#include <cwchar>
#include <iterator>
#include <string>

namespace extras {

inline std::wstring FormatText(const wchar_t* pattern, ...) {
  wchar_t buffer[2048];
  va_list args;
  va_start(args, pattern);
  const int n = vswprintf(buffer, std::size(buffer), pattern, args);
  va_end(args);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace extras
