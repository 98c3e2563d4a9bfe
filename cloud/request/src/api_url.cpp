#include "request/api_url.h"

#include "win/text.h"

namespace cloudreq {

std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command,
                        AddressRegistry* registry) {
  std::string url = win::WideToAnsi((https ? L"https://" : L"http://") + host + L"/intf.php?" + query);
  if (registry) url += registry->GetAddrTypeSuffix(host, command);
  return url;
}

std::string GetMethodFromUrl(const std::string& url) {
  const size_t at = url.find("method=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + 7;
  const size_t end = url.find('&', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace cloudreq
