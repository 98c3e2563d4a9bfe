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
}  // namespace win

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
// Windows conversion entry points; wide side is wchar_t (UTF-32 here), the other side
// UTF-8 for CP_UTF8 and CP_ACP. Semantics of the length arguments and of a zero output
// size (returns the size needed) follow Windows.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault);
