// The address of an "intf.php" request as both engines build it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "request/address_registry.h"

namespace cloudreq {

// "https://" or "http://", the host, "/intf.php?" and the query, in the ANSI code page,
// followed by the registry's address-type suffix of the host for the command's family
// ("&addrtype=p" or "&addrtype=b"; nothing without a registry).
std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command,
                        AddressRegistry* registry);
// The same with the query already in UTF-8 (as CSignRequest::ToQueryUtf8 gives it).
std::string BuildApiUrl(const std::wstring& host, std::string_view query, bool https, int command,
                        AddressRegistry* registry);

// The alternative addresses of a host group, in order: with `preferAddresses` (the direct
// test chose the addresses) the first and the second address; else, when the first address
// is marked "d" (it is the group host itself), the host and the second address; else the
// first address and the host. The backup addresses follow. Empty entries are kept.
std::vector<std::wstring> GroupAlternatives(const std::wstring& host, const std::wstring& first,
                                            const std::wstring& firstMark, const std::wstring& second,
                                            const std::vector<std::wstring>& backups, bool preferAddresses);

// Where a request with alternative addresses goes. The alternatives are ordered with the
// recently failed ones last (with a registry); the request goes to the first when it is not
// empty (`url` is left alone otherwise). Retry URLs: each further alternative up to the
// first empty one, with the request's scheme and then, while https is off, with the other;
// then the first alternative with the other scheme, while https is off. A request never
// falls back from https to plain http, where its token would travel in clear.
// `firstOnly` leaves out the further alternatives (block downloads).
void PlanAlternativeUrls(std::vector<std::wstring> alternatives, const std::wstring& query, bool https, int command,
                         bool firstOnly, AddressRegistry* registry, std::string& url,
                         std::vector<std::string>& retryUrls);
void PlanAlternativeUrls(std::vector<std::wstring> alternatives, std::string_view query, bool https, int command,
                         bool firstOnly, AddressRegistry* registry, std::string& url,
                         std::vector<std::string>& retryUrls);

// The value of "method=" in a request URL, up to the next "&"; empty when there is none.
std::string GetMethodFromUrl(const std::string& url);

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::GetMethodFromUrl;
using cloudreq::GroupAlternatives;
using cloudreq::PlanAlternativeUrls;
}  // namespace skyapi
