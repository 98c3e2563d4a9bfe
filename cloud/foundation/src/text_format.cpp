#include "foundation/text_format.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <regex>
#include <vector>

#include "win/text.h"

namespace {

constexpr std::uint64_t kKB = 1024ull;
constexpr std::uint64_t kMB = kKB * 1024;
constexpr std::uint64_t kGB = kMB * 1024;
constexpr std::uint64_t kTB = kGB * 1024;

struct SizeUnit {
  std::uint64_t divisor;
  const wchar_t* name;
};

// Unit of a size of at least 1024 bytes.
SizeUnit UnitOf(std::uint64_t bytes) {
  if (bytes < kMB) return {kKB, L"KB"};
  if (bytes < kGB) return {kMB, L"MB"};
  if (bytes < kTB) return {kGB, L"GB"};
  return {kTB, L"TB"};
}

bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiAlnum(int c) { return IsAsciiDigit(c) || IsAsciiAlpha(c); }
bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int HexValue(char c) { return IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// A byte of a narrow text as the comparison weighs it: signed, widened to 16 bits unsigned.
int Weight(char c) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))); }

// Compares two runs of decimal digits by value, whatever their length.
int CompareDigitRuns(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view v) {
    size_t n = 0;
    while (n + 1 < v.size() && v[n] == '0') ++n;
    return v.substr(n);
  };
  a = strip(a);
  b = strip(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

const char kHexUpper[] = "0123456789ABCDEF";

void AppendPercent(std::string& out, unsigned char byte) {
  out += '%';
  out += kHexUpper[byte >> 4];
  out += kHexUpper[byte & 0xF];
}

std::string FormEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.')
      out += ch;
    else if (c == ' ')
      out += '+';
    else
      AppendPercent(out, c);
  }
  return out;
}

std::string WideToCodePage(UINT codePage, const wchar_t* text) {
  if (text == nullptr) return {};
  int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  size = WideCharToMultiByte(codePage, 0, text, length, out.data(), size, nullptr, nullptr);
  out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return out;
}

template <typename T, typename CharT>
T ParseDecimal(const CharT* text, T lo, T hi) {
  if (text == nullptr) return 0;
  long long v;
  if constexpr (std::is_same_v<CharT, char>)
    v = std::strtoll(text, nullptr, 10);
  else
    v = std::wcstoll(text, nullptr, 10);
  return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

const ErrorTextEntry kNicknameErrors[] = {
    {5020, L"昵称过短"},
    {5021, L"昵称过长"},
    {5022, L"您的昵称含有敏感词，请到论坛反馈"},
};

unsigned char RotateLeft(unsigned char b, unsigned shift) {
  shift &= 7;
  return static_cast<unsigned char>(((b << shift) & 0xFF) | (b >> ((8 - shift) & 7)));
}

void XorWithKey(unsigned char* buffer, size_t length, const char* key) {
  size_t k = key ? std::strlen(key) : 0;
  if (k == 0) return;  // no key, nothing to mix in
  // Counters in place of a division per byte: record files of the all-photo time line run
  // to tens of megabytes.
  for (size_t i = 0, j = 0; i < length; ++i) {
    buffer[i] ^= static_cast<unsigned char>(key[j]);
    if (++j == k) j = 0;
  }
}

}  // namespace

// ---- sizes and times ----

std::wstring FormatSizeText(std::uint64_t bytes) {
  if (bytes == 0) return L"0 KB";
  if (bytes < kKB) return L"1 KB";
  SizeUnit unit = UnitOf(bytes);
  // The divisors are powers of two, so below 2^53 bytes the quotient is exact as a double
  // and "%0.1f" rounds it half to even: the same in whole tenths, without the formatter
  // (the file lists give every row a size text).
  if (bytes < (std::uint64_t{1} << 53)) {
    const std::uint64_t rest = bytes % unit.divisor * 10;
    std::uint64_t tenths = bytes / unit.divisor * 10 + rest / unit.divisor;
    const std::uint64_t twiceFraction = rest % unit.divisor * 2;
    if (twiceFraction > unit.divisor || (twiceFraction == unit.divisor && (tenths & 1) != 0)) ++tenths;
    // Written backwards into a buffer, unit first: one string made at the end.
    wchar_t buffer[32];
    wchar_t* p = std::end(buffer);
    for (const wchar_t* n = unit.name + std::wcslen(unit.name); n != unit.name;) *--p = *--n;
    *--p = L' ';
    *--p = static_cast<wchar_t>(L'0' + tenths % 10);
    *--p = L'.';
    std::uint64_t whole = tenths / 10;
    do {
      *--p = static_cast<wchar_t>(L'0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    return std::wstring(p, std::end(buffer));
  }
  CString text;
  text.Format(L"%0.1f %s", static_cast<double>(bytes) / static_cast<double>(unit.divisor), unit.name);
  return text.str();
}

CString FormatSizeTextEx(std::int64_t bytes) {
  return CString(FormatSizeText(bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes)));
}

CString FormatFileSize(std::int64_t bytes) {
  if (bytes <= 0) return L"0 KB";
  if (bytes < static_cast<std::int64_t>(kKB)) return L"1 KB";
  auto size = static_cast<std::uint64_t>(bytes);
  SizeUnit unit = UnitOf(size);
  CString text;
  if (size % unit.divisor == 0) {
    text.Format(L"%llu %s", static_cast<unsigned long long>(size / unit.divisor), unit.name);
    return text;
  }
  float quotient = static_cast<float>(static_cast<double>(size) / static_cast<double>(unit.divisor));
  text.Format(L"%.1f", static_cast<double>(quotient));
  if (text.Find(L'.') >= 0) {
    text.TrimRight(L'0');
    text.TrimRight(L'.');
  }
  return text + L" " + unit.name;
}

CString FormatRemainingTime(unsigned int seconds) {
  CString text;
  if (seconds == 0) return text;
  if (seconds <= 80) return L"少于1分钟";
  if (seconds <= 4000)
    text.Format(L"%d分钟", seconds / 60);
  else
    text.Format(L"%d小时", seconds / 3600);
  return text;
}

std::string FormatWithThousands(std::uint64_t value) {
  std::vector<unsigned> groups;
  do {
    groups.push_back(static_cast<unsigned>(value % 1000));
    value /= 1000;
  } while (value > 0);
  CStringA text;
  text.Format("%d", groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) text.AppendFormat(",%03d", groups[i]);
  return text.str();
}

std::string FormatCountWithUnit(std::uint64_t value, std::uint64_t divisor, const char* unit) {
  bool hasUnit = unit != nullptr && *unit != 0;
  if (value == 0) return hasUnit ? std::string("0 ") + unit : std::string("0");
  std::uint64_t quotient = divisor == 0 ? value : value / divisor;
  std::string text = FormatWithThousands(quotient == 0 ? 1 : quotient);
  if (hasUnit) text += std::string(" ") + unit;
  return text;
}

CString EllipsizeText(const CString& text, int limit) {
  if (text.GetLength() <= limit) return text;
  return text.Left(limit - 4) + L"...";
}

// ---- comparison ----

int CompareNaturalA(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  // Equal leading bytes weigh alike: start where they end, or at the start of the digit
  // run they end in (runs compare by value). Sorting many names with a shared stem spent
  // most of its time walking the stems byte by byte.
  size_t common = 0;
  while (a[common] != 0 && a[common] == b[common]) ++common;
  while (common > 0 && IsAsciiDigit(a[common - 1])) --common;
  a += common;
  b += common;
  size_t i = 0, j = 0;
  for (;;) {
    if (a[i] == 0 || b[j] == 0) return Weight(a[i]) - Weight(b[j]);
    if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
      size_t si = i, sj = j;
      while (IsAsciiDigit(a[i]) && i - si < 63) ++i;
      while (IsAsciiDigit(b[j]) && j - sj < 63) ++j;
      int r = CompareDigitRuns(std::string_view(a + si, i - si), std::string_view(b + sj, j - sj));
      if (r != 0) return r;
      continue;
    }
    bool alnumA = IsAsciiAlnum(static_cast<unsigned char>(a[i]));
    bool alnumB = IsAsciiAlnum(static_cast<unsigned char>(b[j]));
    bool asciiA = static_cast<unsigned char>(a[i]) < 0x80;
    bool asciiB = static_cast<unsigned char>(b[j]) < 0x80;
    if (alnumA && !alnumB && asciiB) return 1;
    if (!alnumA && asciiA && alnumB) return -1;
    int d = Weight(a[i]) - Weight(b[j]);
    if (d != 0) return d;
    ++i;
    ++j;
  }
}

namespace {

// One byte per non-digit byte, in CompareNaturalA's classes: the end of a text (0) before
// ASCII punctuation (in byte order), then a digit run (its marker), letters, and bytes
// from 0x80 (by byte).
struct NaturalRanks {
  unsigned char rank[256]{};
  unsigned char digitRun = 0;
};

const NaturalRanks& Ranks() {
  static const NaturalRanks ranks = [] {
    NaturalRanks r;
    int next = 1;
    for (int c = 1; c < 128; ++c)
      if (!IsAsciiAlnum(c)) r.rank[c] = static_cast<unsigned char>(next++);
    r.digitRun = static_cast<unsigned char>(next++);
    for (int c = 1; c < 128; ++c)
      if (IsAsciiAlpha(c)) r.rank[c] = static_cast<unsigned char>(next++);
    for (int c = 128; c < 256; ++c) r.rank[c] = static_cast<unsigned char>(next++);
    return r;
  }();
  return ranks;
}

}  // namespace

std::string NaturalOrderBytes(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  const NaturalRanks& r = Ranks();
  size_t i = 0;
  while (text[i] != 0) {
    if (IsAsciiDigit(text[i])) {
      // A run compares by value, 63 digits at a time as CompareNaturalA reads it: the
      // marker, the count of digits after leading zeros, those digits.
      const size_t start = i;
      while (IsAsciiDigit(text[i]) && i - start < 63) ++i;
      size_t first = start;
      while (first + 1 < i && text[first] == '0') ++first;
      out.push_back(static_cast<char>(r.digitRun));
      out.push_back(static_cast<char>(i - first));
      out.append(text + first, i - first);
      continue;
    }
    out.push_back(static_cast<char>(r.rank[static_cast<unsigned char>(text[i])]));
    ++i;
  }
  return out;
}

void NaturalSortKey(const wchar_t* text, int length, wchar_t* out) {
  if (out == nullptr) return;
  if (text == nullptr || length <= 0) {
    out[0] = 0;
    return;
  }
  static const wchar_t kNumerals[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
  bool hasDigit = false;
  for (int i = 0; i < length && !hasDigit; ++i) hasDigit = IsAsciiDigit(text[i]);
  for (int i = 0; i < length; ++i) {
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    } else if (!hasDigit) {
      for (int n = 0; n < 9; ++n) {
        if (c == kNumerals[n]) {
          c = static_cast<wchar_t>(L'1' + n);
          break;
        }
      }
    }
    out[i] = c;
  }
  out[length] = 0;
}

std::string NaturalNameKey(const CString& name) {
  std::wstring key(static_cast<size_t>(name.GetLength()) + 1, L'\0');
  NaturalSortKey(name.GetString(), name.GetLength(), key.data());
  return WideToOemString(key.c_str());
}

int CompareNaturalNames(const CString& a, const CString& b) {
  return CompareNaturalA(NaturalNameKey(a).c_str(), NaturalNameKey(b).c_str());
}

bool ParseVersionText(const wchar_t* text, DWORD& high, DWORD& low) {
  high = low = 0;
  if (text == nullptr) return false;
  WORD parts[4] = {0, 0, 0, 0};
  const wchar_t* p = text;
  for (int n = 0; n < 4; ++n) {
    parts[n] = static_cast<WORD>(ParseDecimal<int>(p, INT_MIN, INT_MAX));
    p = std::wcschr(p, L'.');
    if (p == nullptr) break;
    ++p;
  }
  high = MAKELONG(parts[1], parts[0]);
  low = MAKELONG(parts[3], parts[2]);
  return true;
}

int CompareVersionText(const wchar_t* a, const wchar_t* b) {
  DWORD highA, lowA, highB, lowB;
  ParseVersionText(a, highA, lowA);
  ParseVersionText(b, highB, lowB);
  // The difference of the first words that differ, kept within int with its sign.
  auto diff = [](DWORD x, DWORD y) {
    long long d = static_cast<long long>(x) - static_cast<long long>(y);
    return static_cast<int>(d > INT_MAX ? INT_MAX : (d < INT_MIN ? INT_MIN : d));
  };
  if (highA != highB) return diff(highA, highB);
  return diff(lowA, lowB);
}

bool IsValidEmail(const wchar_t* text) {
  if (text == nullptr) return false;
  static const std::wregex kPattern(L"^\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*$",
                                    std::regex_constants::ECMAScript);
  return std::regex_match(text, kPattern);
}

// ---- URL encoding ----

CString UrlEncodeUtf8(const CString& text) {
  if (text.IsEmpty()) return CString();
  return CString(FormEncode(win::WideToUtf8(text.view())).c_str());
}

std::unique_ptr<char[]> PercentEncodeBytes(const unsigned char* bytes, size_t length, size_t& outLength) {
  std::string encoded =
      bytes ? FormEncode(std::string_view(reinterpret_cast<const char*>(bytes), length)) : std::string();
  auto out = std::make_unique<char[]>(3 * length + 1);
  std::memcpy(out.get(), encoded.data(), encoded.size());
  out[encoded.size()] = 0;
  outLength = encoded.size();
  return out;
}

std::string UrlEscapeText(std::string_view text, bool escapeReserved) {
  static const std::string_view kUnreserved = "-_.!~*'()";
  static const std::string_view kReserved = "$&+,/:;=?@";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || kUnreserved.find(ch) != std::string_view::npos)
      out += ch;
    else if (c == ' ')
      out += "%20";
    else if (!escapeReserved && kReserved.find(ch) != std::string_view::npos)
      out += ch;
    else
      AppendPercent(out, c);
  }
  return out;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone "%" at the end is dropped
    char h1 = text[i + 1];
    if (!IsHexDigit(h1)) {
      out += '%';
      out += h1;
      i += 2;
      continue;
    }
    if (i + 2 >= text.size()) break;  // "%X" at the end is dropped
    char h2 = text[i + 2];
    if (IsHexDigit(h2)) {
      out += static_cast<char>(HexValue(h1) * 16 + HexValue(h2));
      i += 3;
    } else {
      // "%X" followed by a non-hex character: kept as it stands; the character after it
      // is read again, so it may start the next sequence.
      out += '%';
      out += h1;
      i += 2;
    }
  }
  return out;
}

// ---- conversions ----

CStringA WideToUtf8A(const wchar_t* text) { return CStringA(WideToUtf8String(text)); }

std::string WideToUtf8String(const wchar_t* text) { return WideToCodePage(CP_UTF8, text); }

std::string WideToOemString(const wchar_t* text) { return WideToCodePage(CP_OEMCP, text); }

CString Utf8ToWide(const CStringA& text) { return CString(win::Utf8ToWide(text.view())); }

std::wstring Utf8ToWideString(std::string_view bytes) {
  std::wstring out;
  if (!win::Utf8ToWideStrict(bytes, out)) out.clear();
  return out;
}

std::wstring Utf8StdToWide(const char* text) { return text ? Utf8ToWideString(text) : std::wstring(); }

CStringA WideToAnsiThreadLocale(const wchar_t* text) {
  if (text == nullptr || *text == 0) return CStringA();
  std::string utf8 = win::WideToUtf8(text);
  // One converter per thread, reset before each text: opening one per call made the
  // lists' sort keys (one per row) several times slower to build. It is closed when its
  // thread ends (threads such as the engine binding's worker come and go).
  struct Converter {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ~Converter() {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Converter converter;
  iconv_t cd = converter.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) return CStringA();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buffer[256];
  char* in = utf8.data();
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the code page lacks becomes "?", as the system conversion writes it.
      out += '?';
      size_t skip = 1;
      while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
      in += skip;
      inLeft -= skip;
    }
  }
  return CStringA(out);
}

void ToLowerText(CString& text) { text.MakeLower(); }

void ToLowerStdString(std::string& text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

void ToLowerWString(std::wstring& text) {
  for (auto& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
}

std::string ToLowerAsciiCopy(std::string_view text) {
  std::string copy(text);
  ToLowerStdString(copy);
  return copy;
}

LONG atolSafe(const char* text) { return ParseDecimal<LONG>(text, INT32_MIN, INT32_MAX); }
LONGLONG atoi64Safe(const char* text) { return ParseDecimal<LONGLONG>(text, LLONG_MIN, LLONG_MAX); }
LONG wtolSafe(const wchar_t* text) { return ParseDecimal<LONG>(text, INT32_MIN, INT32_MAX); }
LONGLONG wtoi64Safe(const wchar_t* text) { return ParseDecimal<LONGLONG>(text, LLONG_MIN, LLONG_MAX); }

// ---- fixed error texts ----

CString LookupErrorText(int code, const wchar_t* defaultText, const ErrorTextEntry* table, int rows) {
  for (int i = 0; table != nullptr && i < rows; ++i)
    if (table[i].code == code) return table[i].text;
  return defaultText ? defaultText : L"未知错误";
}

CString LookupNicknameErrorText(int code, const wchar_t* defaultText) {
  return LookupErrorText(code, defaultText, kNicknameErrors, static_cast<int>(std::size(kNicknameErrors)));
}

// ---- scrambling ----

namespace {

// Record files run to tens of megabytes, so the scrambling works on 64-bit words where it
// can. Each byte is rotated by an amount that repeats every 7 bytes and mixed with a key that
// repeats every `k` bytes; when `k` divides 56 both repeat every 56 bytes, 7 words.
constexpr size_t kScrambleBlock = 56;

struct WordScrambler {
  uint64_t rotate[7][3];  // per word: the lanes whose amount has bit 1, 2 or 4 set
  uint64_t key[7];
};

constexpr uint64_t kLanes = 0x0101010101010101ULL;

// Rotates each byte of `w` left by its own amount, as the masks give it.
inline uint64_t RotateLanes(uint64_t w, const uint64_t (&masks)[3]) {
  const uint64_t by1 = ((w << 1) & (kLanes * 0xFE)) | ((w >> 7) & kLanes);
  w = (w & ~masks[0]) | (by1 & masks[0]);
  const uint64_t by2 = ((w << 2) & (kLanes * 0xFC)) | ((w >> 6) & (kLanes * 0x03));
  w = (w & ~masks[1]) | (by2 & masks[1]);
  const uint64_t by4 = ((w << 4) & (kLanes * 0xF0)) | ((w >> 4) & (kLanes * 0x0F));
  return (w & ~masks[2]) | (by4 & masks[2]);
}

// `amount(p)` is the rotation of the byte at position p (mod 7) of the buffer.
template <class Amount>
WordScrambler MakeWordScrambler(const char* key, size_t k, Amount amount) {
  WordScrambler s{};
  for (size_t q = 0; q < 7; ++q) {
    unsigned char bits[3][8] = {}, keyBytes[8];
    for (size_t t = 0; t < 8; ++t) {
      const size_t p = 8 * q + t;
      const unsigned shift = amount(p % 7) & 7;
      for (int b = 0; b < 3; ++b) bits[b][t] = (shift >> b) & 1 ? 0xFF : 0x00;
      keyBytes[t] = static_cast<unsigned char>(key[p % k]);
    }
    for (int b = 0; b < 3; ++b) std::memcpy(&s.rotate[q][b], bits[b], 8);
    std::memcpy(&s.key[q], keyBytes, 8);
  }
  return s;
}

// The whole 56-byte blocks at the front of the buffer; returns how many bytes they cover.
template <bool kXorFirst>
size_t ScrambleWords(unsigned char* buffer, size_t length, const WordScrambler& s) {
  const size_t whole = length - length % kScrambleBlock;
  for (size_t at = 0; at < whole; at += kScrambleBlock) {
    for (size_t q = 0; q < 7; ++q) {
      uint64_t w;
      std::memcpy(&w, buffer + at + 8 * q, 8);
      w = kXorFirst ? RotateLanes(w ^ s.key[q], s.rotate[q]) : RotateLanes(w, s.rotate[q]) ^ s.key[q];
      std::memcpy(buffer + at + 8 * q, &w, 8);
    }
  }
  return whole;
}

}  // namespace

void ScrambleBytes(unsigned char* buffer, size_t length, const char* key) {
  if (buffer == nullptr) return;
  const size_t k = key ? std::strlen(key) : 0;
  size_t done = 0;
  if (k != 0 && kScrambleBlock % k == 0)
    done = ScrambleWords<true>(buffer, length, MakeWordScrambler(key, k, [](size_t r) { return r + 1; }));
  // The rest byte by byte; `done` is a whole number of periods of the rotation and the key.
  XorWithKey(buffer + done, length - done, key);
  for (size_t i = done, r = 0; i < length; ++i) {
    buffer[i] = RotateLeft(buffer[i], static_cast<unsigned>(r) + 1);
    if (++r == 7) r = 0;
  }
}

void UnscrambleBytes(unsigned char* buffer, size_t length, const char* key) {
  if (buffer == nullptr) return;
  const size_t k = key ? std::strlen(key) : 0;
  size_t done = 0;
  if (k != 0 && kScrambleBlock % k == 0)
    done = ScrambleWords<false>(buffer, length, MakeWordScrambler(key, k, [](size_t r) { return 7 - r; }));
  for (size_t i = done, r = 0; i < length; ++i) {
    buffer[i] = RotateLeft(buffer[i], 7 - static_cast<unsigned>(r));
    if (++r == 7) r = 0;
  }
  XorWithKey(buffer + done, length - done, key);
}
