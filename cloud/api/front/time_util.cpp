#include "front/time_util.h"

#include <cwctype>
#include <string_view>

#include "engine/file_system.h"
#include "request/api_env.h"
#include "win/file.h"

namespace skyapi {

uint64_t UnixToFileTime(int32_t seconds) {
  if (seconds == 0 || seconds == -1) return kFileTimeEpoch;
  return static_cast<uint64_t>((static_cast<int64_t>(seconds) + 11644473600ll) * 10000000ll);
}

uint32_t FileTimeToUnix(uint64_t ft) {
  if (ft == 0 || ft == ~0ull || ft <= kFileTimeEpoch) return 0;
  return static_cast<uint32_t>((ft - kFileTimeEpoch) / 10000000ull);
}

uint32_t FileTimeToUnix(const uint64_t* fileTime) { return fileTime ? FileTimeToUnix(*fileTime) : 0; }

uint32_t HttpDateToUnix(const char* text) {
  if (!text || std::string_view(text).size() < 8) return 0;
  // The request engine's parser takes the three forms an HTTP server may send.
  return HttpDateToUnixTime(text);
}

uint64_t MakeInt64(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

void SplitInt64(uint32_t low, uint32_t high, uint32_t* outLow, uint32_t* outHigh) {
  if (outLow) *outLow = low;
  if (outHigh) *outHigh = high;
}

int64_t Int64Diff(int64_t a, int64_t b) { return a - b; }

int64_t SafeToInt64(const wchar_t* text) {
  if (!text) return 0;
  while (*text == L' ' || (*text >= L'\t' && *text <= L'\r')) ++text;
  bool negative = false;
  if (*text == L'-' || *text == L'+') negative = *text++ == L'-';
  uint64_t value = 0;
  while (*text >= L'0' && *text <= L'9') value = value * 10 + static_cast<uint64_t>(*text++ - L'0');
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int32_t SafeToInt(const wchar_t* text) { return static_cast<int32_t>(SafeToInt64(text)); }

static wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

int FindNoCase(const wchar_t* text, const wchar_t* pattern) {
  if (!text || !pattern) return -1;
  if (!*pattern) return 0;
  if (!*text) return -1;
  const std::wstring_view t(text), p(pattern);
  if (p.size() > t.size()) return -1;
  for (size_t start = 0; start + p.size() <= t.size(); ++start) {
    size_t i = 0;
    while (i < p.size() && FoldAscii(t[start + i]) == FoldAscii(p[i])) ++i;
    if (i == p.size()) return static_cast<int>(start);
  }
  return -1;
}

HANDLE OpenForSequentialRead(const std::wstring& path) {
  return engine::CreateFileLongPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

}  // namespace skyapi
