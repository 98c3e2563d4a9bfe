// Text conversions between wide strings and the encodings that leave the process.
#pragma once
#include <string>
#include <string_view>
#include "win/types.h"

namespace win {
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);           // invalid bytes become U+FFFD
bool Utf8ToWideStrict(std::string_view text, std::wstring& out);  // false on invalid UTF-8
// UTF-16LE bytes (no BOM handling) <-> wide text; surrogate pairs are combined/split.
std::string WideToUtf16Le(std::wstring_view text);
std::wstring Utf16LeToWide(std::string_view bytes);
// "ANSI" code page of this platform is UTF-8.
inline std::string WideToAnsi(std::wstring_view t) { return WideToUtf8(t); }
inline std::wstring AnsiToWide(std::string_view t) { return Utf8ToWide(t); }
// Value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace win

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
// Windows conversion entry points; wide side is wchar_t (UTF-32 here), the other side
// UTF-8 for CP_UTF8, CP_ACP, CP_OEMCP and CP_THREAD_ACP (other code pages fail with
// ERROR_INVALID_PARAMETER). Length semantics follow Windows: a source length of -1 takes
// the text up to and including its null (which is then counted and written); a zero
// output size returns the size needed; a too-small output fails with
// ERROR_INSUFFICIENT_BUFFER. Invalid input becomes U+FFFD unless MB_ERR_INVALID_CHARS /
// WC_ERR_INVALID_CHARS asks for ERROR_NO_UNICODE_TRANSLATION. For CP_UTF8 a default
// character or usedDefault pointer is rejected as on Windows; for the ANSI pages
// *usedDefault tells whether anything was replaced.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault);
