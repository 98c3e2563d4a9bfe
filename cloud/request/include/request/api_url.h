// The address of an "intf.php" request as both engines build it.
#pragma once
#include <string>

#include "request/address_registry.h"

namespace cloudreq {

// "https://" or "http://", the host, "/intf.php?" and the query, in the ANSI code page,
// followed by the registry's address-type suffix of the host for the command's family
// ("&addrtype=p" or "&addrtype=b"; nothing without a registry).
std::string BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command,
                        AddressRegistry* registry);

// The value of "method=" in a request URL, up to the next "&"; empty when there is none.
std::string GetMethodFromUrl(const std::string& url);

}  // namespace cloudreq

// skyapi names these pieces as its own.
namespace skyapi {
using cloudreq::GetMethodFromUrl;
}  // namespace skyapi
