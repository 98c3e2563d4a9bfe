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

namespace {

bool KeptWithSlash(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
         c == '/' || c == '_';
}

void AppendKeepSlashBytes(std::string& out, std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptWithSlash(c)) {
      out += ch;
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
}

// Calls `emit` with the UTF-8 bytes of `text`, a run of ASCII at a time and one character
// otherwise, without building the whole converted text.
template <typename Emit>
void ForUtf8Pieces(std::wstring_view text, Emit&& emit) {
  char ascii[64];
  size_t held = 0;
  for (wchar_t w : text) {
    if (w >= 0 && w < 0x80) {
      ascii[held++] = static_cast<char>(w);
      if (held == sizeof ascii) {
        emit(std::string_view(ascii, held));
        held = 0;
      }
      continue;
    }
    if (held) emit(std::string_view(ascii, held));
    held = 0;
    const std::string bytes = win::WideToUtf8(std::wstring_view(&w, 1));  // a few bytes: no allocation
    emit(std::string_view(bytes));
  }
  if (held) emit(std::string_view(ascii, held));
}

void AppendUtf8(std::string& out, std::wstring_view text) {
  ForUtf8Pieces(text, [&out](std::string_view piece) { out.append(piece); });
}

}  // namespace

void AppendUrlEncoded(std::string& out, std::wstring_view text, ValueEncoding encoding) {
  if (encoding == ValueEncoding::kKeepSlash)
    ForUtf8Pieces(text, [&out](std::string_view piece) { AppendKeepSlashBytes(out, piece); });
  else
    ForUtf8Pieces(text, [&out](std::string_view piece) { AppendFormEncoded(out, piece); });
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
  Entry entry{std::move(name), std::move(value), include};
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
  for (const Entry& e : entries_)
    if (e.include) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
    return std::lexicographical_compare(a->name.begin(), a->name.end(), b->name.begin(), b->name.end(),
                                        [](wchar_t x, wchar_t y) { return FoldAscii(x) < FoldAscii(y); });
  });
  std::string text;
  for (const Entry* e : sorted) {
    AppendUtf8(text, e->name);
    text += '=';
    AppendUtf8(text, e->value);
  }
  AppendUtf8(text, secret.empty() ? GetApiSignSecret() : secret);
  return HashBuffer(text.data(), text.size(), kHashMd5);
}

}  // namespace engine
