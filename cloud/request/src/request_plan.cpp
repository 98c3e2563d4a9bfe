#include "request/request_plan.h"

#include "engine/aes.h"
#include "engine/sync_log.h"
#include "request/api_url.h"
#include "win/text.h"

namespace cloudreq {
namespace {

std::string Narrow(const std::wstring& text) { return win::WideToUtf8(text); }

bool IsNumericOption(const std::string& name) {
  for (const char* n : {"timeout", "retry", "retry_delay", "retry_delay_next", "redirect_mode", "retry_url_count"})
    if (name == n) return true;
  return false;
}

}  // namespace

namespace {

// The cookie text and its form for the log, each value encoded once for both.
void CookieTexts(const engine::CSignRequest& params, const std::string& mask, std::string* cookie,
                 std::string& masked) {
  for (const auto& e : params.Entries()) {
    if (!e.include) continue;
    const bool secret = e.name == L"token" || e.name == L"q" || e.name == L"t" || e.name == L"safe_key";
    const size_t nameAt = masked.size();
    masked += Narrow(e.name);
    masked += '=';
    const size_t valueAt = masked.size();
    engine::AppendUrlEncoded(masked, e.value, params.Encoding());
    if (cookie) {
      cookie->append(masked, nameAt, std::string::npos);
      *cookie += "; ";
    }
    if (secret) masked.replace(valueAt, std::string::npos, mask);
    masked += "; ";
  }
}

}  // namespace

std::string MaskedCookie(const engine::CSignRequest& params, const std::string& mask) {
  std::string text;
  CookieTexts(params, mask, nullptr, text);
  return text;
}

bool SealBody(std::string_view body, const std::string& key, const std::string& iv, std::string& out) {
  if (key.size() < 32 || iv.size() < 16) return false;
  engine::CAesCipher cipher;
  std::string sealed(body.size() + 64, '\0');
  int length = cipher.Init(engine::CAesCipher::kCbc, engine::CAesCipher::kEncrypt,
                           reinterpret_cast<const unsigned char*>(key.data()), engine::CAesCipher::kKey256,
                           reinterpret_cast<const unsigned char*>(iv.data()));
  if (length == 0)
    length = cipher.PadEncrypt(reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()),
                               reinterpret_cast<unsigned char*>(sealed.data()));
  if (length <= 0) return false;
  sealed.resize(static_cast<size_t>(length));
  out = std::move(sealed);
  return true;
}

RequestPlan ComposePlan(ComposeInput in) {
  RequestPlan plan;
  plan.command = in.command;
  plan.hostClass = in.hostClass;
  plan.method = std::move(in.method);

  if (!in.ownedBody.empty()) {
    plan.body = std::move(in.ownedBody);
    in.body = std::string_view();
  }
  if (in.encryptBody && !(in.body.empty() && plan.body.empty())) {
    in.params.AddParam("encrypt", "2");
    std::string sealed;
    if (SealBody(in.body.empty() ? std::string_view(plan.body) : in.body, in.key, in.iv, sealed)) {
      plan.body = std::move(sealed);
    } else {
      plan.refused = true;
      plan.body.clear();
    }
    in.body = std::string_view();
  }

  // Every request has these five headers and about as many options: made room for once.
  plan.headers.reserve(5);
  plan.options.reserve(8 + in.alternatives.size() + in.fallbacks.size());
  plan.headers.emplace_back("User-Agent", in.userAgent);
  if (!in.keepAlive) plan.headers.emplace_back("Connection", "close");
  if (!in.gzip) plan.options.emplace_back("ungzip", "0");
  plan.options.emplace_back("timeout", std::to_string(in.timeoutSeconds));
  plan.options.emplace_back("retry", std::to_string(in.retry));
  plan.options.emplace_back("retry_delay", "15000");
  plan.options.emplace_back("retry_delay_next", "20");
  plan.options.emplace_back("redirect_mode", "1");

  const std::string query = in.query.ToQueryUtf8();
  const std::string host = Narrow(in.host);
  plan.url = BuildApiUrl(in.host, std::string_view(query), in.https, in.command, in.registry);
  plan.host = std::move(in.host);
  plan.headers.emplace_back("Host", host);
  plan.headers.emplace_back("X-DRAVIK-HOST", host);

  if (in.retry != 0 && !in.alternatives.empty()) {
    std::vector<std::string> retries;
    PlanAlternativeUrls(std::move(in.alternatives), std::string_view(query), in.https, in.command,
                        in.firstAlternativeOnly, in.registry, plan.url, retries);
    for (std::string& url : retries) plan.options.emplace_back("retry_url", std::move(url));
    plan.options.emplace_back("retry_url_count", "0");
  }
  for (const auto& [address, https] : in.fallbacks) {
    if (address.empty()) continue;
    // Falling back from https to plain http would carry the credentials in the clear.
    if (in.https && !https) continue;
    plan.options.emplace_back("retry_url", BuildApiUrl(address, std::string_view(query), https, in.command, in.registry));
  }

  if (in.sendToken) in.params.AddParam("token", in.token.c_str());
  std::string cookie;
  size_t cookieSize = 0;
  for (const auto& e : in.params.Entries()) cookieSize += e.name.size() + e.value.size() + 4;
  cookie.reserve(cookieSize + cookieSize / 2);
  static constexpr std::string_view kLogHead = "[PROTOCOL] request\r\n", kLogPath = "/intf.php?", kLogCookie = "\r\nCookie: ";
  plan.logLine.reserve(kLogHead.size() + host.size() + kLogPath.size() + query.size() + kLogCookie.size() +
                       cookie.capacity() + 2);
  plan.logLine += kLogHead;
  plan.logLine += host;
  plan.logLine += kLogPath;
  plan.logLine += query;
  plan.logLine += kLogCookie;
  CookieTexts(in.params, in.secretMask, &cookie, plan.logLine);
  plan.logLine += "\r\n";
  plan.headers.emplace_back("Cookie", std::move(cookie));
  // Widened for the log only when its category is on.
  if (engine::IsLogCategoryOn(in.logCategory)) engine::WriteSyncLog(in.logCategory, L"%s", win::Utf8ToWide(plan.logLine));

  if (!in.body.empty()) {
    if (in.keepBodyCopy) plan.body.assign(in.body);
    else plan.bodyRef = in.body;
  }
  if (!plan.Body().empty()) {
    plan.formField = in.formField;
    plan.bodyMode = plan.formField.empty() ? kBodyFile : kBodyForm;
  }
  plan.query = std::move(in.query);
  plan.params = std::move(in.params);
  return plan;
}

namespace {

void SetUp(IHttpTask* task, const RequestPlan& plan, OptionStyle style, bool bodyGiven) {
  for (const auto& [name, value] : plan.headers) task->SetHeaderA(name.c_str(), value.c_str());
  for (const auto& [name, value] : plan.options) {
    if (style == OptionStyle::kNumbers && IsNumericOption(name)) task->SetOptionInt(name.c_str(), std::stoi(value));
    else task->SetOption(name.c_str(), value.c_str());
  }
  const std::string_view body = plan.Body();
  if (plan.bodyMode == kBodyForm) {
    // A form field is text up to its first zero.
    const std::string field(body);
    task->AddFormFieldA(plan.formField.c_str(), field.c_str());
  } else if (plan.bodyMode == kBodyFile && !bodyGiven) {
    task->AddFileData("file", body.data(), body.size(), "file.dat", "");
  }
}

}  // namespace

void StartPlan(IHttpTask* task, const RequestPlan& plan, OptionStyle style) {
  SetUp(task, plan, style, false);
  task->StartA(plan.bodyMode, plan.url.c_str());
}

void StartPlanHandingOverBody(IHttpTask* task, RequestPlan& plan, OptionStyle style) {
  // The file part goes first, as a task that cannot take it over gets it in SetUp.
  const bool given = plan.bodyMode == kBodyFile && !plan.bodyRef.data() &&
                     task->TakeFileData("file", &plan.body, "file.dat", "");
  SetUp(task, plan, style, given);
  task->StartA(plan.bodyMode, plan.url.c_str());
}

}  // namespace cloudreq
