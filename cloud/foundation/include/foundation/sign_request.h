// Request parameters of the cloud web API: an ordered list of name/value pairs rendered as a
// query string, a cookie text or form fields, and signed with MD5 over its sorted pairs and
// a secret.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "mfc/cstring.h"

class CSignRequest {
 public:
  CSignRequest() = default;
  virtual ~CSignRequest() = default;
  CSignRequest(const CSignRequest&) = default;
  CSignRequest& operator=(const CSignRequest&) = default;

  // Narrow texts are in the ANSI code page. append: to the end, else to the front.
  void AddParam(const char* name, const char* value, bool append = true);
  void AddParamW(const wchar_t* name, const wchar_t* value, bool append = true);
  void AddParamUInt(const wchar_t* name, std::uint32_t value, bool append = true);
  void AddParamUInt64(const wchar_t* name, std::uint64_t value, bool append = true);

  // The value of the first pair with this name (ordinal comparison), or "".
  CString GetParam(const wchar_t* name) const;
  int GetCount() const { return static_cast<int>(pairs_.size()); }
  // False when index is out of range. With encode the value is percent-encoded UTF-8.
  bool GetParamAt(int index, CString& name, CString& value, bool encode) const;

  // "name=value&" per pair (values percent-encoded), trailing "&" kept; "" for no pairs.
  CString ToQueryString() const;
  // "name=value; " per pair, trailing "; " kept; values encoded only with the flag.
  CString ToCookieString(bool encode) const;
  // MD5 (32 lower-case hex digits) of the pairs sorted by name, each "name=value" with
  // nothing between, followed by the secret, or the built-in application secret when the
  // secret is empty. The list itself is not changed.
  CString Sign(const wchar_t* secret) const;

 private:
  void Add(CString name, CString value, bool append);
  std::vector<std::pair<CString, CString>> pairs_;
};
