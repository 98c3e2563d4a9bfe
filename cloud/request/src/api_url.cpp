#include "request/api_url.h"

#include "win/text.h"

namespace cloudreq {

std::string BuildApiUrl(const std::wstring& host, std::string_view query, bool https, int command,
                        AddressRegistry* registry) {
  const std::string_view scheme = https ? "https://" : "http://";
  constexpr std::string_view kPath = "/intf.php?";
  std::string url;
  url.reserve(scheme.size() + host.size() + kPath.size() + query.size() + 16);
  url.append(scheme);
  url += win::WideToAnsi(host);
  url.append(kPath);
  url.append(query);
  if (registry) url += registry->GetAddrTypeSuffix(host, command);
  return url;
}

std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command,
                        AddressRegistry* registry) {
  return BuildApiUrl(host, std::string_view(win::WideToAnsi(query)), https, command, registry);
}

std::vector<std::wstring> GroupAlternatives(const std::wstring& host, const std::wstring& first,
                                            const std::wstring& firstMark, const std::wstring& second,
                                            const std::vector<std::wstring>& backups, bool preferAddresses) {
  std::vector<std::wstring> alternatives;
  if (preferAddresses) alternatives = {first, second};
  else if (firstMark == L"d") alternatives = {host, second};
  else alternatives = {first, host};
  alternatives.insert(alternatives.end(), backups.begin(), backups.end());
  return alternatives;
}

void PlanAlternativeUrls(std::vector<std::wstring> alternatives, std::string_view query, bool https, int command,
                         bool firstOnly, AddressRegistry* registry, std::string& url,
                         std::vector<std::string>& retryUrls) {
  if (alternatives.empty()) return;
  if (registry) registry->MoveRecentFailuresLast(alternatives);
  const std::wstring& first = alternatives.front();
  if (!first.empty()) url = BuildApiUrl(first, query, https, command, registry);
  if (!firstOnly) {
    size_t further = 1;
    while (further < alternatives.size() && !alternatives[further].empty()) ++further;
    for (size_t i = 1; i < further; ++i) retryUrls.push_back(BuildApiUrl(alternatives[i], query, https, command, registry));
    if (!https)
      for (size_t i = 1; i < further; ++i) retryUrls.push_back(BuildApiUrl(alternatives[i], query, true, command, registry));
  }
  if (!https && !first.empty()) retryUrls.push_back(BuildApiUrl(first, query, true, command, registry));
}

void PlanAlternativeUrls(std::vector<std::wstring> alternatives, const std::wstring& query, bool https, int command,
                         bool firstOnly, AddressRegistry* registry, std::string& url,
                         std::vector<std::string>& retryUrls) {
  PlanAlternativeUrls(std::move(alternatives), std::string_view(win::WideToAnsi(query)), https, command, firstOnly,
                      registry, url, retryUrls);
}

std::string GetMethodFromUrl(const std::string& url) {
  const size_t at = url.find("method=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + 7;
  const size_t end = url.find('&', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace cloudreq
