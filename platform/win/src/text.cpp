// UTF-8 / UTF-16LE <-> wide (UTF-32) conversions and the Windows conversion entry points.
#include "win/text.h"

#include "win/error.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Decodes one code point at s[i]; advances i. Returns false for an invalid sequence
// (then i has moved past the offending byte only, so every bad byte yields one U+FFFD).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& out) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  }
  int len;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + len > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || !IsScalar(cp)) {
    ++i;
    return false;
  }
  out = cp;
  i += len;
  return true;
}

void EncodeUtf8(char32_t c, std::string& out) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Converts and reports whether any invalid input was replaced.
std::wstring Utf8ToWideImpl(std::string_view text, bool& invalid) {
  std::wstring out;
  out.reserve(text.size());
  invalid = false;
  size_t i = 0;
  while (i < text.size()) {
    // Plain ASCII needs no decoding: most paths and hashes are.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += static_cast<wchar_t>(byte);
      ++i;
      continue;
    }
    char32_t c;
    if (!DecodeUtf8(text, i, c)) {
      invalid = true;
      c = kReplacement;
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

std::string WideToUtf8Impl(std::wstring_view text, bool& invalid) {
  std::string out;
  out.reserve(text.size());
  invalid = false;
  for (wchar_t w : text) {
    auto c = static_cast<char32_t>(w);
    if (!IsScalar(c)) invalid = true;
    EncodeUtf8(c, out);
  }
  return out;
}

bool IsUtf8CodePage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_UTF8 || cp == CP_THREAD_ACP; }

}  // namespace

namespace win {

std::string WideToUtf8(std::wstring_view text) {
  bool invalid;
  return WideToUtf8Impl(text, invalid);
}

std::wstring Utf8ToWide(std::string_view text) {
  bool invalid;
  return Utf8ToWideImpl(text, invalid);
}

bool Utf8ToWideStrict(std::string_view text, std::wstring& out) {
  bool invalid;
  std::wstring result = Utf8ToWideImpl(text, invalid);
  if (invalid) return false;
  out = std::move(result);
  return true;
}

std::string WideToUtf16Le(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&out](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (wchar_t w : text) {
    auto c = static_cast<char32_t>(w);
    if (!IsScalar(c)) c = kReplacement;
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  auto unit = [&bytes](size_t k) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                 (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  };
  const size_t n = bytes.size() / 2;
  for (size_t k = 0; k < n; ++k) {
    char16_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
      char16_t lo = unit(k + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++k;
        continue;
      }
    }
    out += static_cast<wchar_t>(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (bytes.size() % 2) out += static_cast<wchar_t>(kReplacement);  // a dangling half unit
  return out;
}

}  // namespace win

namespace {

// Argument checks shared by both directions, as Windows makes them.
template <class Src, class Dst>
bool ValidConversionArgs(UINT codePage, const Src* src, int srcLen, const Dst* dst, int dstLen) {
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dst == nullptr && dstLen != 0) ||
      (dst != nullptr && static_cast<const void*>(dst) == static_cast<const void*>(src)) || !IsUtf8CodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// The input as a view; with -1 the terminating null is part of it (and so of the output).
template <class Char>
std::basic_string_view<Char> SourceView(const Char* src, int srcLen) {
  return srcLen == -1 ? std::basic_string_view<Char>(src, std::char_traits<Char>::length(src) + 1)
                      : std::basic_string_view<Char>(src, static_cast<size_t>(srcLen));
}

// Writes the result: a zero size asks for the size needed; a too-small buffer is
// filled as far as it goes and the call fails (callers must not use the contents).
template <class Text, class Dst>
int CopyConverted(const Text& out, Dst* dst, int dstLen) {
  if (dstLen == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dstLen)) {
    out.copy(dst, static_cast<size_t>(dstLen));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(dst, out.size());
  return static_cast<int>(out.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  if (!ValidConversionArgs(codePage, src, srcLen, dst, dstLen)) return 0;
  bool invalid;
  std::wstring out = Utf8ToWideImpl(SourceView(src, srcLen), invalid);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return CopyConverted(out, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault) {
  if (!ValidConversionArgs(codePage, src, srcLen, dst, dstLen)) return 0;
  // As on Windows, UTF-8 takes no default character.
  if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool invalid;
  std::string out = WideToUtf8Impl(SourceView(src, srcLen), invalid);
  if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (usedDefault != nullptr) *usedDefault = invalid ? TRUE : FALSE;
  return CopyConverted(out, dst, dstLen);
}
