#include "request/api_url.h"

#include "win/text.h"

namespace cloudreq {

std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command,
                        AddressRegistry* registry) {
  std::string url = win::WideToAnsi((https ? L"https://" : L"http://") + host + L"/intf.php?" + query);
  if (registry) url += registry->GetAddrTypeSuffix(host, command);
  return url;
}

}  // namespace cloudreq
