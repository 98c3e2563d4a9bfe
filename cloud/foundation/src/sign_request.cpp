#include "foundation/sign_request.h"

#include <algorithm>
#include <string>

#include "foundation/client_secrets.h"
#include "foundation/hash.h"
#include "foundation/text_format.h"
#include "win/text.h"

void CSignRequest::Add(CString name, CString value, bool append) {
  if (append)
    pairs_.emplace_back(std::move(name), std::move(value));
  else
    pairs_.emplace(pairs_.begin(), std::move(name), std::move(value));
}

void CSignRequest::AddParam(const char* name, const char* value, bool append) {
  Add(CString(win::AnsiToWide(name ? name : "").c_str()), CString(win::AnsiToWide(value ? value : "").c_str()),
      append);
}

void CSignRequest::AddParamW(const wchar_t* name, const wchar_t* value, bool append) {
  Add(CString(name ? name : L""), CString(value ? value : L""), append);
}

void CSignRequest::AddParamUInt(const wchar_t* name, std::uint32_t value, bool append) {
  CString text;
  text.Format(L"%u", value);
  AddParamW(name, text, append);
}

void CSignRequest::AddParamUInt64(const wchar_t* name, std::uint64_t value, bool append) {
  CString text;
  text.Format(L"%I64u", value);
  AddParamW(name, text, append);
}

CString CSignRequest::GetParam(const wchar_t* name) const {
  const CString wanted(name ? name : L"");
  for (const auto& pair : pairs_)
    if (pair.first == wanted) return pair.second;
  return CString();
}

bool CSignRequest::GetParamAt(int index, CString& name, CString& value, bool encode) const {
  if (index < 0 || index >= GetCount()) return false;
  name = pairs_[static_cast<size_t>(index)].first;
  const CString& raw = pairs_[static_cast<size_t>(index)].second;
  value = encode ? UrlEncodeUtf8(raw) : raw;
  return true;
}

CString CSignRequest::ToQueryString() const {
  CString out;
  for (const auto& [name, value] : pairs_) {
    out += name;
    out += L"=";
    out += UrlEncodeUtf8(value);
    out += L"&";
  }
  return out;
}

CString CSignRequest::ToCookieString(bool encode) const {
  CString out;
  for (const auto& [name, value] : pairs_) {
    out += name;
    out += L"=";
    out += encode ? UrlEncodeUtf8(value) : value;
    out += L"; ";
  }
  return out;
}

CString CSignRequest::Sign(const wchar_t* secret) const {
  std::vector<std::pair<CString, CString>> sorted = pairs_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first.view() < b.first.view(); });
  std::wstring text;
  for (const auto& [name, value] : sorted) {
    text += name.GetString();
    text += L'=';
    text += value.GetString();
  }
  if (secret != nullptr && *secret != 0)
    text += secret;
  else
    text += GetAppSignSecret();
  std::string bytes = win::WideToUtf8(text);
  return Md5Text(bytes.data(), bytes.size(), 0);
}
