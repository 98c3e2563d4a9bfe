// Conversions between the library's Unix seconds, the client's FILETIME values and HTTP
// dates; null-safe number parsing and a search that folds only A to Z.
#pragma once
#include <cstdint>
#include <string>

#include "win/types.h"

namespace skyapi {

constexpr uint64_t kFileTimeEpoch = 116444736000000000ull;  // 1970-01-01 as FILETIME

// 0 and -1 give the epoch; earlier times reach back to 1601.
uint64_t UnixToFileTime(int32_t seconds);
// 0 for a zero, all-ones or not-after-1970 value.
uint32_t FileTimeToUnix(const uint64_t* fileTime);
uint32_t FileTimeToUnix(uint64_t fileTime);
// RFC 1123, RFC 850 or asctime; 0 for shorter than 8 characters or unparsable text.
uint32_t HttpDateToUnix(const char* text);
uint64_t MakeInt64(uint32_t low, uint32_t high);
void SplitInt64(uint32_t low, uint32_t high, uint32_t* outLow, uint32_t* outHigh);
int64_t Int64Diff(int64_t a, int64_t b);
int32_t SafeToInt(const wchar_t* text);
int64_t SafeToInt64(const wchar_t* text);
// Index of the first match (characters), 0 for an empty pattern, -1 otherwise.
int FindNoCase(const wchar_t* text, const wchar_t* pattern);
HANDLE OpenForSequentialRead(const std::wstring& path);

}  // namespace skyapi
