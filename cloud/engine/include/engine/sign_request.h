// Request parameters of the cloud service's HTTP API: an ordered list of name/value pairs
// rendered as a query string or a Cookie header value and signed with MD5 over the pairs
// sorted by name (ASCII letters folded) and the application secret. Pairs added with
// include = 0 are only stored for look-up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The application secret shared with the service: 32 lower-case hexadecimal characters,
// read once from the user's registry value "Software\VexaCloudUI\Settings\ApiSignSecret"
// and otherwise the built-in default.
std::wstring GetApiSignSecret();
void SetApiSignSecret(const std::wstring& secret);

// UTF-8 form encoding: letters, digits, "-", "." and "_" kept, blank as "+", other bytes %XX.
std::string UrlEncode(const std::wstring& text);
// UTF-8 percent-encoding of RFC 3986 as skysync's service expects it: letters, digits, "-",
// ".", "/" and "_" kept, every other byte (a blank too) as %XX in upper-case hex.
std::string UrlEncodeKeepSlash(const std::wstring& text);

// How a list encodes its values in the query and cookie texts.
enum class ValueEncoding { kForm, kKeepSlash };

// `text` URL-encoded as UrlEncode (kForm) or UrlEncodeKeepSlash (kKeepSlash) does, appended
// to `out`.
void AppendUrlEncoded(std::string& out, std::wstring_view text, ValueEncoding encoding);

class CSignRequest {
 public:
  struct Entry {
    std::wstring name;
    std::wstring value;
    int32_t include = 1;
  };

  CSignRequest() = default;
  explicit CSignRequest(ValueEncoding encoding) : encoding_(encoding) {}
  virtual ~CSignRequest() = default;
  CSignRequest(const CSignRequest&) = default;
  CSignRequest& operator=(const CSignRequest&) = default;
  CSignRequest(CSignRequest&&) noexcept = default;
  CSignRequest& operator=(CSignRequest&&) noexcept = default;

  // Narrow texts are in the ANSI code page (UTF-8 here). append: at the end, else in front.
  void AddParam(const char* name, const char* value, bool append = true, int32_t include = 1);
  void AddParamW(const wchar_t* name, const wchar_t* value, bool append = true, int32_t include = 1);
  void AddParamW(const std::wstring& name, const std::wstring& value, bool append = true, int32_t include = 1) {
    AddParamW(name.c_str(), value.c_str(), append, include);
  }
  void AddParamUInt(const char* name, uint32_t value, bool append = true, int32_t include = 1);
  void AddParamUInt64(const char* name, uint64_t value, bool append = true, int32_t include = 1);

  // The value of the first pair whose name matches (ASCII letters without regard to case).
  std::wstring GetParam(const std::wstring& name) const;
  // "name=value&" per included pair, values URL-encoded; "" for none.
  std::wstring ToQueryString() const;
  // "name=value; " per included pair, values URL-encoded.
  std::wstring ToCookieString() const;
  // The same two texts as UTF-8, as they go on the wire.
  std::string ToQueryUtf8() const;
  std::string ToCookieUtf8() const;
  // 32 lower-case hexadecimal digits; the application secret when secret is empty.
  std::wstring Sign(const std::wstring& secret = std::wstring()) const;

  const std::vector<Entry>& Entries() const { return entries_; }
  ValueEncoding Encoding() const { return encoding_; }
  bool Empty() const { return entries_.empty(); }

 private:
  // Under 1 KiB of entries, so that the first insert stays a small allocation.
  static constexpr size_t kTypicalEntries = 12;
  void Insert(std::wstring name, std::wstring value, bool append, int32_t include);
  std::string RenderUtf8(std::string_view separator) const;
  std::vector<Entry> entries_;
  ValueEncoding encoding_ = ValueEncoding::kForm;
};

}  // namespace engine
