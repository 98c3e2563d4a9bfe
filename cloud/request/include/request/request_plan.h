// How an API command goes on the wire, for both engines: composed first as a plan (the URL
// with the signed common parameters, the headers in order, the HTTP library's options with
// the retry URLs, the cookie with the command's own parameters, the body), then handed to
// a task of the HTTP library. Composing apart keeps every request checkable byte for byte.
//
// What the engines choose themselves comes in as values: the host and its alternatives, the
// login fallbacks, the common parameters (already signed), timeout and retry count, the
// value encoding (the parameter lists carry it) and which body goes as a form field.
//
// Credentials never travel in clear once https works: with https on, no retry URL and no
// login fallback falls back to plain http.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/sign_request.h"
#include "netul/netul.h"
#include "request/address_registry.h"

namespace cloudreq {

using NameValues = std::vector<std::pair<std::string, std::string>>;

// Body modes of the HTTP library: none, a form field, a multipart file part.
enum BodyMode : int32_t { kBodyNone = 0, kBodyForm = 1, kBodyFile = 2 };

struct RequestPlan {
  int32_t command = 0;
  int32_t hostClass = 0;
  std::wstring method;
  std::string url;
  NameValues headers;  // in order
  NameValues options;  // in order; "retry_url" may repeat
  int32_t bodyMode = kBodyNone;
  std::string formField;  // kBodyForm: the field name
  std::string body;       // the body, when the plan keeps its own copy
  // The body when it lives with the caller (a block being sent): the caller keeps it until
  // the plan is started. Empty: `body` is the body.
  std::string_view bodyRef;
  engine::CSignRequest query;   // the common parameters of the URL, signed
  engine::CSignRequest params;  // the command's parameters, as the cookie carries them
  std::wstring host;
  std::string logLine;  // the request for the log, credentials masked
  // Not to be sent: its block was to be encrypted and the login gave no transfer key.
  bool refused = false;

  std::string_view Body() const { return bodyRef.data() ? bodyRef : std::string_view(body); }
};

struct ComposeInput {
  int32_t command = 0;
  int32_t hostClass = 0;
  std::wstring method;
  bool https = false;
  std::string userAgent;
  bool keepAlive = true;  // false: "Connection: close"
  bool gzip = true;       // false: the library does not ask for gzip ("ungzip" 0)
  int32_t timeoutSeconds = 20;
  int32_t retry = -1;  // the library's retry count (-1 its own default, 0 none)
  std::wstring host;
  // Alternative addresses of the host (see PlanAlternativeUrls); retry URLs are made of them
  // only while `retry` is not 0. `firstAlternativeOnly`: block downloads.
  std::vector<std::wstring> alternatives;
  bool firstAlternativeOnly = false;
  // Login fallbacks in order, each with its scheme (true: https). Empty addresses and, while
  // https is on, plain-http entries are left out.
  std::vector<std::pair<std::wstring, bool>> fallbacks;
  engine::CSignRequest query;   // the common parameters, signed, in URL order
  engine::CSignRequest params;  // the command's own parameters
  // The token goes into the cookie (not to the login and DNS hosts).
  bool sendToken = true;
  std::string token;
  std::string_view body;
  // Blocks travel encrypted with the login's transfer key ("encrypt" 2 in the cookie);
  // without a key of 32 and an iv of 16 bytes the plan is refused.
  bool encryptBody = false;
  std::string key, iv;
  bool keepBodyCopy = true;  // false: the plan refers to `body`, which the caller keeps
  // A body handed over in place of `body`: the plan takes it without a copy.
  std::string ownedBody;
  std::string formField;     // non-empty: the body goes as this form field, else as a file part
  AddressRegistry* registry = nullptr;
  int logCategory = 1;
  // What the log shows for a credential's value in the cookie.
  std::string secretMask = "******";
};

RequestPlan ComposePlan(ComposeInput input);

// The cookie text for the log: the values of "token", "q", "t" and "safe_key" shown as `mask`.
std::string MaskedCookie(const engine::CSignRequest& params, const std::string& mask);

// How the options reach the task: skysync hands every option as text; skyapi hands the
// numeric ones ("timeout", "retry", "retry_delay", "retry_delay_next", "redirect_mode",
// "retry_url_count") as numbers.
enum class OptionStyle { kText, kNumbers };

// Sets the plan's headers, options, cookie and body on the task and starts it.
void StartPlan(IHttpTask* task, const RequestPlan& plan, OptionStyle style);
// The same for a plan that is not started again: a file part the plan holds itself goes to
// the task without a copy where the task can take it over (the plan's body is left empty).
void StartPlanHandingOverBody(IHttpTask* task, RequestPlan& plan, OptionStyle style);

// Seals a block with the login's transfer key (AES-256-CBC with padding) into `out`; false,
// and nothing written, without a key of 32 and an iv of 16 bytes: a block is never sent in
// the clear when encryption is asked for.
bool SealBody(std::string_view body, const std::string& key, const std::string& iv, std::string& out);
// The size of a sealed body of `size` bytes (padded to the next whole block).
inline uint32_t SealedSize(uint32_t size) { return (size / 16 + 1) * 16; }

}  // namespace cloudreq
