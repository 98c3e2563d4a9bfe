// Texts the user sees (sizes, remaining times, grouped numbers), the natural order of names,
// version texts, e-mail check, conversions between wide text and its byte forms, URL
// encoding, safe number parsing, fixed error texts and the byte scrambling of record files.
// Narrow texts hold bytes; the OEM and ANSI code pages of this platform are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mfc/cstring.h"
#include "win/types.h"

// ---- sizes and times (1 KB = 1024 bytes) ----
std::wstring FormatSizeText(std::uint64_t bytes);   // "0 KB", "1 KB", "1.5 KB", "1024.0 KB", "1.0 GB"
CString FormatSizeTextEx(std::int64_t bytes);       // same; negative sizes give "0 KB"
CString FormatFileSize(std::int64_t bytes);         // "5 MB", "1.5 MB", "1 KB"
CString FormatRemainingTime(unsigned int seconds);  // "", "少于1分钟", "N分钟", "N小时"
std::string FormatWithThousands(std::uint64_t value);  // "1,234,567"
// value / divisor grouped, then " " + unit; "0 " + unit for a value of 0.
std::string FormatCountWithUnit(std::uint64_t value, std::uint64_t divisor, const char* unit);
// A text longer than `limit` becomes its first limit - 4 characters and "...".
CString EllipsizeText(const CString& text, int limit);

// ---- comparison ----
// Natural order of narrow texts: digit runs compare by value, punctuation before letters
// and digits, bytes from 0x80 after all ASCII. Null texts compare equal.
int CompareNaturalA(const char* a, const char* b);
// Bytes whose plain byte order (unsigned, shorter first on a shared start) is the order
// CompareNaturalA gives, equal where it finds the texts equal: for sorting many texts by
// comparing each pair with memcmp. Empty for a null text.
std::string NaturalOrderBytes(const char* text);
// Sort key of the first `length` characters: ASCII letters lowered and, when the text holds
// no ASCII digit, the Chinese numerals one to nine turned into "1" to "9". `out` has room
// for length + 1 characters.
void NaturalSortKey(const wchar_t* text, int length, wchar_t* out);
// The key the lists compare names by: CompareNaturalA of two keys orders the names.
std::string NaturalNameKey(const CString& name);
int CompareNaturalNames(const CString& a, const CString& b);

// "a.b.c.d" -> high = a << 16 | b, low = c << 16 | d (missing parts 0, a fifth ignored).
bool ParseVersionText(const wchar_t* text, DWORD& high, DWORD& low);
int CompareVersionText(const wchar_t* a, const wchar_t* b);

bool IsValidEmail(const wchar_t* text);

// ---- URL encoding ----
// Form encoding of the UTF-8 bytes: A-Z a-z 0-9 - _ . kept, space as "+", others %XX.
CString UrlEncodeUtf8(const CString& text);
std::unique_ptr<char[]> PercentEncodeBytes(const unsigned char* bytes, size_t length, size_t& outLength);
// Unreserved characters kept, space as "%20", the reserved set kept unless escapeReserved.
std::string UrlEscapeText(std::string_view text, bool escapeReserved);
// "%XX" decoded; "+" stays; an incomplete sequence at the end is dropped.
std::string UrlDecode(std::string_view text);

// ---- conversions ----
CStringA WideToUtf8A(const wchar_t* text);
std::string WideToUtf8String(const wchar_t* text);
std::string WideToOemString(const wchar_t* text);
CString Utf8ToWide(const CStringA& text);               // invalid bytes replaced
std::wstring Utf8ToWideString(std::string_view bytes);  // invalid UTF-8 gives ""
std::wstring Utf8StdToWide(const char* text);           // invalid UTF-8 or null gives ""
// The text in code page 936 (GBK) whatever the locale of the process.
CStringA WideToAnsiThreadLocale(const wchar_t* text);

void ToLowerText(CString& text);          // every character, Unicode rules
void ToLowerStdString(std::string& text);  // A-Z only
void ToLowerWString(std::wstring& text);   // A-Z only
std::string ToLowerAsciiCopy(std::string_view text);

// Decimal prefix of the text like atol/_atoi64/_wtol/_wtoi64 (32-bit results clamp to
// their range); 0 for a null pointer.
LONG atolSafe(const char* text);
LONGLONG atoi64Safe(const char* text);
LONG wtolSafe(const wchar_t* text);
LONGLONG wtoi64Safe(const wchar_t* text);

// ---- fixed error texts ----
struct ErrorTextEntry {
  int code;
  const wchar_t* text;
};
// The text of the first row with `code`; else `defaultText`, or "未知错误" when that is null.
CString LookupErrorText(int code, const wchar_t* defaultText, const ErrorTextEntry* table, int rows);
CString LookupNicknameErrorText(int code, const wchar_t* defaultText);

struct TextIntPair {
  int first = 0;
  int second = 0;
  CString text;
};

// ---- scrambling of record-file bytes with a NUL-terminated key ----
void ScrambleBytes(unsigned char* buffer, size_t length, const char* key);
void UnscrambleBytes(unsigned char* buffer, size_t length, const char* key);
