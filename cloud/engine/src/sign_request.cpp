#include "engine/sign_request.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/hash.h"
#include "foundation/client_secrets.h"
#include "foundation/text_format.h"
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

std::string UrlEncode(const std::wstring& text) {
  const std::string bytes = win::WideToUtf8(text);
  size_t length = 0;
  const auto encoded =
      PercentEncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), length);
  return std::string(encoded.get(), length);
}

std::string UrlEncodeKeepSlash(const std::wstring& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : win::WideToUtf8(text)) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
        c == '/' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

void CSignRequest::AddParam(const char* name, const char* value, bool append, int32_t include) {
  AddParamW(win::AnsiToWide(name ? name : ""), win::AnsiToWide(value ? value : ""), append, include);
}

void CSignRequest::AddParamW(const wchar_t* name, const wchar_t* value, bool append, int32_t include) {
  Entry entry{name ? name : L"", value ? value : L"", include};
  if (append)
    entries_.push_back(std::move(entry));
  else
    entries_.insert(entries_.begin(), std::move(entry));
}

void CSignRequest::AddParamUInt(const char* name, uint32_t value, bool append, int32_t include) {
  AddParam(name, std::to_string(value).c_str(), append, include);
}

void CSignRequest::AddParamUInt64(const char* name, uint64_t value, bool append, int32_t include) {
  AddParam(name, std::to_string(value).c_str(), append, include);
}

std::wstring CSignRequest::GetParam(const std::wstring& name) const {
  for (const Entry& e : entries_)
    if (EqualAsciiNoCase(e.name, name)) return e.value;
  return std::wstring();
}

std::wstring CSignRequest::Render(const wchar_t* separator) const {
  std::string text;
  const std::string sep = win::WideToUtf8(separator);
  for (const Entry& e : entries_) {
    if (!e.include) continue;
    text += win::WideToAnsi(e.name);
    text += '=';
    text += encoding_ == ValueEncoding::kKeepSlash ? UrlEncodeKeepSlash(e.value) : UrlEncode(e.value);
    text += sep;
  }
  return win::AnsiToWide(text);
}

std::wstring CSignRequest::ToQueryString() const { return Render(L"&"); }

std::wstring CSignRequest::ToCookieString() const { return Render(L"; "); }

std::wstring CSignRequest::Sign(const std::wstring& secret) const {
  std::vector<const Entry*> sorted;
  for (const Entry& e : entries_)
    if (e.include) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
    return std::lexicographical_compare(a->name.begin(), a->name.end(), b->name.begin(), b->name.end(),
                                        [](wchar_t x, wchar_t y) { return FoldAscii(x) < FoldAscii(y); });
  });
  std::wstring text;
  for (const Entry* e : sorted) {
    text += e->name;
    text += L'=';
    text += e->value;
  }
  text += secret.empty() ? GetApiSignSecret() : secret;
  const std::string bytes = win::WideToUtf8(text);
  return HashBuffer(bytes.data(), bytes.size(), kHashMd5);
}

}  // namespace engine
