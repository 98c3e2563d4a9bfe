// skysync's signed request parameters: the engine's parameter list and signature with the
// value encoding skysync's service expects ("/" kept, a blank as %20), signed with the salt
// of the settings, and the signed URLs the interface hands out.
#pragma once
#include <string>

#include "engine/sign_request.h"

namespace skysync {

// An empty list with skysync's value encoding.
engine::CSignRequest NewSignRequest();
// MD5 over the pairs sorted by name and the salt of the settings.
std::wstring SignWithSalt(const engine::CSignRequest& list);

// The seven common parameters the signature covers: method, qid, devtype, v, devid,
// devname, rtick.
void AddCommonParams(engine::CSignRequest& list, const std::wstring& method, uint32_t rtick);

// "http(s)://<host>/intf.php?" and the query: the scheme follows the ssl setting.
std::wstring ServiceUrl(const std::wstring& host, const engine::CSignRequest& list);

// Host of a kind of GetSignedApiUrl: 0 api group (else default API host), 3 DNS-resolver
// host, 4 further service host, 5 "wapi" group (else default API host), 6 web host; empty
// for any other kind.
std::wstring HostOfKind(int kind);

// The signed web-login jump URL and a signed API URL (empty for an unknown host kind).
std::wstring LoginJumpUrl(const std::wstring& destination, uint32_t rtick);
std::wstring SignedApiUrl(int hostKind, const std::wstring& method, uint32_t rtick);

}  // namespace skysync
