// How skysync puts a command on the wire: its own hosts, common parameters, timeouts,
// retries and one login fallback, composed into the shared plan (request/request_plan.h).
// Values keep "/" and encode a blank as %20.
//
// Credentials never travel in clear once https works: with the https flag on, no retry URL
// falls back to plain http, and the version poll follows the flag too.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/sign_request.h"
#include "request/address_registry.h"
#include "request/request_plan.h"
#include "sync/request/reply_records.h"

namespace skysync {

// Host classes of the sender.
enum RequestHostClass : int32_t {
  kHostGiven = -1, kHostApi = 0, kHostLogin = 1, kHostQ = 2, kHostDns = 3, kHostWapi = 5, kHostWeb = 6,
};

// The plan of a request and its body modes are the shared ones.
using cloudreq::BodyMode;
using cloudreq::kBodyFile;
using cloudreq::kBodyForm;
using cloudreq::kBodyNone;
using cloudreq::NameValues;
using cloudreq::RequestPlan;

struct SendRequest {
  int32_t command = 0;
  int32_t hostClass = kHostApi;
  engine::CSignRequest params{engine::ValueEncoding::kKeepSlash};
  std::wstring host;          // host class -1
  std::string body;
  std::wstring alternatives;  // host class -1: further addresses, ","-separated
};

// What the sender reads of the session besides the settings.
struct SenderSession {
  bool useHttps = false;
  bool directTest = false;
  std::wstring feedback;         // last API speed test text
  std::string token, key, iv;    // login reply
  ServiceConfigRecord config;    // the configuration reply (hosts of groups)
  std::wstring fallbackAddress;  // login fallback address
  // Proxy and backup addresses and recent failures: URLs to them carry the address-type
  // suffix, and recently failed alternatives are tried last. None: no suffix, no reorder.
  cloudreq::AddressRegistry* registry = nullptr;
};

std::wstring CommandName(int32_t command);
int32_t RetryCount(int32_t command, int32_t hostClass);
int32_t TimeoutSeconds(int32_t command);

// "http(s)://<host>/intf.php?<query>" and the address-type suffix.
std::string BuildApiUrl(const SenderSession& session, const std::wstring& host, const std::wstring& query, bool https,
                        int32_t command);

RequestPlan ComposeSend(SendRequest request, const SenderSession& session, uint32_t rtick);
RequestPlan ComposePoll(const SenderSession& session, int32_t cloudVersion, uint32_t rtick);

}  // namespace skysync
