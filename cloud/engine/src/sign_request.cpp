#include "engine/sign_request.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/hash.h"
#include "foundation/client_secrets.h"
#include "win/text.h"

namespace engine {

namespace {

constexpr const wchar_t* kDefaultApiSecret = L"8d5f2c7ea1b94630f7c2e98b4d1a6e53";

std::mutex g_secretLock;
std::optional<std::wstring> g_secret;

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

bool EqualAsciiNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace

std::wstring GetApiSignSecret() {
  std::lock_guard<std::mutex> hold(g_secretLock);
  if (!g_secret) {
    const std::wstring stored = ReadClientSetting(L"ApiSignSecret");
    g_secret = IsSignSecretText(stored) ? stored : std::wstring(kDefaultApiSecret);
  }
  return *g_secret;
}

void SetApiSignSecret(const std::wstring& secret) {
  std::lock_guard<std::mutex> hold(g_secretLock);
  g_secret = secret;
}

namespace {

// How an ASCII byte goes into a value: kept, as "+" (the blank of the form encoding) or as %XX.
enum ByteRule : unsigned char { kEscape = 0, kKeep = 1, kPlus = 2 };

struct ByteRules {
  unsigned char form[128];
  unsigned char keepSlash[128];
  constexpr ByteRules() : form(), keepSlash() {
    for (int c = 0; c < 128; ++c) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      const bool mark = c == '-' || c == '.' || c == '_';
      form[c] = alnum || mark ? kKeep : c == ' ' ? kPlus : kEscape;
      keepSlash[c] = alnum || mark || c == '/' ? kKeep : kEscape;
    }
  }
};
constexpr ByteRules kRules;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends the UTF-8 bytes of `text` through a small buffer; `Escape` writes one byte of the
// text to `at`, returning the end. Characters UTF-8 cannot hold go as U+FFFD, as
// win::WideToUtf8 writes them.
template <typename Escape>
void AppendThroughBuffer(std::string& out, std::wstring_view text, Escape&& escape) {
  char buffer[512];
  char* at = buffer;
  char* const flushAt = buffer + sizeof buffer - 12;  // room for one character, escaped
  for (const wchar_t w : text) {
    if (w >= 0 && w < 0x80) {
      at = escape(at, static_cast<unsigned char>(w));
    } else {
      const std::string bytes = win::WideToUtf8(std::wstring_view(&w, 1));  // a few bytes: no allocation
      for (const char b : bytes) at = escape(at, static_cast<unsigned char>(b));
    }
    if (at >= flushAt) {
      out.append(buffer, static_cast<size_t>(at - buffer));
      at = buffer;
    }
  }
  out.append(buffer, static_cast<size_t>(at - buffer));
}

void AppendUtf8(std::string& out, std::wstring_view text) {
  AppendThroughBuffer(out, text, [](char* at, unsigned char c) {
    *at = static_cast<char>(c);
    return at + 1;
  });
}

}  // namespace

void AppendUrlEncoded(std::string& out, std::wstring_view text, ValueEncoding encoding) {
  const unsigned char* rules = encoding == ValueEncoding::kKeepSlash ? kRules.keepSlash : kRules.form;
  AppendThroughBuffer(out, text, [rules](char* at, unsigned char c) {
    const unsigned char rule = c < 0x80 ? rules[c] : kEscape;
    if (rule == kKeep) {
      *at = static_cast<char>(c);
      return at + 1;
    }
    if (rule == kPlus) {
      *at = '+';
      return at + 1;
    }
    at[0] = '%';
    at[1] = kHexDigits[c >> 4];
    at[2] = kHexDigits[c & 15];
    return at + 3;
  });
}

std::string UrlEncode(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  AppendUrlEncoded(out, text, ValueEncoding::kForm);
  return out;
}

std::string UrlEncodeKeepSlash(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  AppendUrlEncoded(out, text, ValueEncoding::kKeepSlash);
  return out;
}

void CSignRequest::AddParam(const char* name, const char* value, bool append, int32_t include) {
  Insert(win::AnsiToWide(name ? name : ""), win::AnsiToWide(value ? value : ""), append, include);
}

void CSignRequest::AddParamW(const wchar_t* name, const wchar_t* value, bool append, int32_t include) {
  Insert(name ? name : L"", value ? value : L"", append, include);
}

void CSignRequest::Insert(std::wstring name, std::wstring value, bool append, int32_t include) {
  // A request's lists hold some ten pairs: room for them at once instead of four growths.
  if (entries_.capacity() == 0) entries_.reserve(kTypicalEntries);
  Entry entry{std::move(name), std::move(value), include};
  if (append)
    entries_.push_back(std::move(entry));
  else
    entries_.insert(entries_.begin(), std::move(entry));
}

void CSignRequest::AddParamUInt(const char* name, uint32_t value, bool append, int32_t include) {
  Insert(win::AnsiToWide(name ? name : ""), std::to_wstring(value), append, include);
}

void CSignRequest::AddParamUInt64(const char* name, uint64_t value, bool append, int32_t include) {
  Insert(win::AnsiToWide(name ? name : ""), std::to_wstring(value), append, include);
}

std::wstring CSignRequest::GetParam(const std::wstring& name) const {
  for (const Entry& e : entries_)
    if (EqualAsciiNoCase(e.name, name)) return e.value;
  return std::wstring();
}

std::string CSignRequest::RenderUtf8(std::string_view separator) const {
  size_t estimate = 0;
  for (const Entry& e : entries_)
    if (e.include) estimate += e.name.size() + e.value.size() + e.value.size() / 2 + 1 + separator.size();
  std::string text;
  text.reserve(estimate);
  for (const Entry& e : entries_) {
    if (!e.include) continue;
    AppendUtf8(text, e.name);
    text += '=';
    AppendUrlEncoded(text, e.value, encoding_);
    text.append(separator);
  }
  return text;
}

std::string CSignRequest::ToQueryUtf8() const { return RenderUtf8("&"); }

std::string CSignRequest::ToCookieUtf8() const { return RenderUtf8("; "); }

std::wstring CSignRequest::ToQueryString() const { return win::Utf8ToWide(ToQueryUtf8()); }

std::wstring CSignRequest::ToCookieString() const { return win::Utf8ToWide(ToCookieUtf8()); }

std::wstring CSignRequest::Sign(const std::wstring& secret) const {
  std::vector<const Entry*> sorted;
  sorted.reserve(entries_.size());
  for (const Entry& e : entries_)
    if (e.include) sorted.push_back(&e);
  // A stable insertion sort: the lists are a handful of pairs, and it needs no buffer.
  auto before = [](const Entry* a, const Entry* b) {
    return std::lexicographical_compare(a->name.begin(), a->name.end(), b->name.begin(), b->name.end(),
                                        [](wchar_t x, wchar_t y) { return FoldAscii(x) < FoldAscii(y); });
  };
  for (size_t i = 1; i < sorted.size(); ++i) {
    const Entry* e = sorted[i];
    size_t j = i;
    for (; j > 0 && before(e, sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
    sorted[j] = e;
  }
  size_t length = 0;
  for (const Entry* e : sorted) length += e->name.size() + e->value.size() + 1;
  std::string text;
  text.reserve(length + 40);
  for (const Entry* e : sorted) {
    AppendUtf8(text, e->name);
    text += '=';
    AppendUtf8(text, e->value);
  }
  AppendUtf8(text, secret.empty() ? GetApiSignSecret() : secret);
  return HashBuffer(text.data(), text.size(), kHashMd5);
}

}  // namespace engine
