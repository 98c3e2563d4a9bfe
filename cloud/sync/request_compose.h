// How skysync puts a command on the wire, as a plan: the URL with the signed common
// parameters, the headers (the method's own parameters travel in "Cookie"), the HTTP
// library's options with the retry URLs, and the body. The request engine hands the plan to
// the HTTP library; composing it apart keeps every request checkable byte for byte.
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
#include "sync/reply_records.h"

namespace skysync {

// Host classes of the sender.
enum RequestHostClass : int32_t {
  kHostGiven = -1, kHostApi = 0, kHostLogin = 1, kHostQ = 2, kHostDns = 3, kHostWapi = 5, kHostWeb = 6,
};

// Body modes of the HTTP library: none, a form field, a multipart file part.
enum BodyMode : int32_t { kBodyNone = 0, kBodyForm = 1, kBodyFile = 2 };

using NameValues = std::vector<std::pair<std::string, std::string>>;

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

struct RequestPlan {
  int32_t command = 0;
  int32_t hostClass = kHostApi;
  std::wstring method;
  std::string url;
  NameValues headers;  // in order
  NameValues options;  // in order; "retry_url" may repeat
  int32_t bodyMode = kBodyNone;
  std::string formField;  // kBodyForm: the field name
  std::string body;
  engine::CSignRequest query{engine::ValueEncoding::kKeepSlash};
  engine::CSignRequest params{engine::ValueEncoding::kKeepSlash};  // with "encrypt", "feedback", "token"
  std::wstring host;
  std::string logLine;  // the request line for the log, credentials masked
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
