#include "sync/request_compose.h"

#include <algorithm>
#include <cstring>

#include "engine/aes.h"
#include "engine/sync_log.h"
#include "request/api_url.h"
#include "sync/settings.h"
#include "sync/sign_params.h"
#include "sync/system.h"
#include "win/text.h"

namespace skysync {
namespace {

struct CommandEntry {
  int32_t id;
  const wchar_t* name;
};
constexpr CommandEntry kCommandNames[] = {
    {1, L"User.getConfigV4"}, {2, L"User.login"}, {3, L"User.logout"}, {4, L"User.getUserDetail"},
    {5, L"File.getVersion"}, {6, L"Webapi.active"}, {7, L"User.queryConfigV4"}, {8, L"User.getUserDetail"},
    {9, L"ClientPush/poll"}, {10, L"File.getAllNodesV2"}, {11, L"File.getNodeList"}, {13, L"File.getNodeList"},
    {14, L"Incr.getBgsp"}, {15, L"Incr.getGlobalNodes"}, {16, L"Incr.getIncrGlobal"}, {20, L"File.createDir"},
    {21, L"File.delete"}, {22, L"File.renameV2"}, {23, L"File.move"}, {30, L"Sync.getDownloadInfoV4"},
    {31, L"Download.getMetaInfo"}, {32, L"Download.downloadBlock"}, {40, L"Sync.getAddrV4"}, {41, L"Upload.request"},
    {42, L"Upload.block"}, {43, L"Upload.commit"}, {44, L"Sync.addFile"}, {45, L"Upload.uploadFile"},
    {50, L"File.setFavorite"}, {51, L"File.unsetFavorite"}, {60, L"User.getUserDevices"}, {61, L"Task.getInfo"},
    {62, L"Webapi.signin"}, {63, L"User.getUserLevelInfo"}, {64, L"User.login"},
    {71, L"Task.rewardLarkonPrivilege"}, {72, L"Sms.issue"}, {73, L"User.getConfigV4"}, {76, L"Task.clientTask"},
    {77, L"User.DirectTest"}, {78, L"User.ProxyTest"}, {79, L"Download.SpeedTest"}, {90, L"Link.createFile"},
    {91, L"Link.cancelShareLink"}, {92, L"Link.cancelShareNode"}, {93, L"Link.setShareLinkPwd"},
    {94, L"Link.sendSmsOremail"}, {95, L"Link.getShareNodeNamesByQid"}, {100, L"Safety.getMD5ByFhashs"},
};

std::string Narrow(const std::wstring& text) { return win::WideToUtf8(text); }

// The cookie text for the log: the values of "token", "q" and "t" masked.
std::string MaskedCookie(const engine::CSignRequest& params) {
  std::string text;
  for (const auto& e : params.Entries()) {
    if (!e.include) continue;
    const bool secret = e.name == L"token" || e.name == L"q" || e.name == L"t";
    text += Narrow(e.name) + "=" + (secret ? std::string("******") : engine::UrlEncodeKeepSlash(e.value)) + "; ";
  }
  return text;
}

}  // namespace

std::wstring CommandName(int32_t command) {
  for (const CommandEntry& e : kCommandNames)
    if (e.id == command) return e.name;
  return {};
}

int32_t RetryCount(int32_t command, int32_t hostClass) {
  int32_t retry = -1;
  for (int32_t none : {5, 13, 62, 71, 72, 73, 76, 90, 94})
    if (command == none) retry = 0;
  if (hostClass == kHostWapi) retry = 4;
  if (command == 7 || command == 60) retry = 2;
  return retry;
}

int32_t TimeoutSeconds(int32_t command) {
  for (int32_t quick : {1, 4, 7, 10, 30, 31, 32})
    if (command == quick) return 20;
  return 240;
}

std::string BuildApiUrl(const SenderSession& session, const std::wstring& host, const std::wstring& query, bool https,
                        int32_t command) {
  return cloudreq::BuildApiUrl(host, query, https, command, session.registry);
}

RequestPlan ComposeSend(SendRequest request, const SenderSession& session, uint32_t rtick) {
  CSyncSettings& settings = Settings();
  const ServiceDefaults& defaults = settings.Defaults();
  const SyncTuning& tuning = settings.Tuning();
  RequestPlan plan;
  plan.command = request.command;
  plan.hostClass = request.hostClass;
  plan.method = CommandName(request.command);
  // The https test asks for https without touching the shared flag.
  const bool https = session.useHttps || request.command == kCmdHttpsTest;

  if (tuning.transEncrypt && !request.body.empty() &&
      (request.command == kCmdUploadBlock || request.command == kCmdUploadFile)) {
    request.params.AddParam("encrypt", "2");
    unsigned char key[32] = {}, iv[16] = {};
    std::memcpy(key, session.key.data(), std::min<size_t>(session.key.size(), 32));
    std::memcpy(iv, session.iv.data(), std::min<size_t>(session.iv.size(), 16));
    engine::CAesCipher cipher;
    std::string sealed(request.body.size() + 64, '\0');
    cipher.Init(engine::CAesCipher::kCbc, engine::CAesCipher::kEncrypt, key, engine::CAesCipher::kKey256, iv);
    const int n = cipher.PadEncrypt(reinterpret_cast<const unsigned char*>(request.body.data()),
                                    static_cast<int>(request.body.size()), reinterpret_cast<unsigned char*>(sealed.data()));
    sealed.resize(n > 0 ? static_cast<size_t>(n) : 0);
    request.body = std::move(sealed);
  }

  plan.headers.emplace_back("User-Agent", settings.ModeAnsi() + "/" + settings.version);
  const int32_t retry = RetryCount(request.command, request.hostClass);
  if (request.command == kCmdDownloadInfo || request.command == kCmdUploadAddr)
    request.params.AddParamW(L"feedback", session.feedback.empty() ? std::wstring(L"default") : session.feedback);
  if (!tuning.httpKeepAlive) plan.headers.emplace_back("Connection", "close");
  if (!tuning.httpGzip) plan.options.emplace_back("ungzip", "0");
  plan.options.emplace_back("timeout", std::to_string(TimeoutSeconds(request.command)));
  plan.options.emplace_back("retry", std::to_string(retry));
  plan.options.emplace_back("retry_delay", "15000");
  plan.options.emplace_back("retry_delay_next", "20");
  plan.options.emplace_back("redirect_mode", "1");

  // Host and alternatives by class.
  std::wstring host;
  std::vector<std::wstring> alternatives;
  const HostGroup* group = nullptr;
  switch (request.hostClass) {
    case kHostGiven:
      host = request.host;
      SplitBySeparator(L",", request.alternatives, alternatives);
      break;
    case kHostLogin: {
      const std::wstring configured = https ? defaults.loginHttps : defaults.loginHttp;
      host = configured.empty() ? defaults.loginHost : configured;
      break;
    }
    case kHostQ: host = session.config.q.host.empty() ? defaults.apiHost : session.config.q.host; break;
    case kHostDns: host = defaults.dnsHost; break;
    case kHostWapi:
      host = session.config.wapi.host.empty() ? defaults.webHost : session.config.wapi.host;
      if (!session.config.wapi.host.empty()) group = &session.config.wapi;
      break;
    case kHostWeb: host = defaults.webHost; break;
    default:
      host = session.config.api.host.empty() ? defaults.apiHost : session.config.api.host;
      if (!session.config.api.host.empty()) group = &session.config.api;
      break;
  }
  if (group) {
    std::vector<std::wstring> backups;
    SplitBySeparator(L",", group->backup, backups);
    alternatives = cloudreq::GroupAlternatives(group->host, group->first.a, group->first.c, group->second.a, backups,
                                               session.directTest);
  }

  plan.query = NewSignRequest();
  AddCommonParams(plan.query, plan.method, rtick);
  plan.query.AddParamW(L"sign", SignWithSalt(plan.query));
  plan.query.AddParam("ofmt", "xml");
  plan.query.AddParamW(L"pid", settings.productId);
  if (!settings.clientIp.empty()) plan.query.AddParamW(L"client_ip", settings.clientIp);
  const std::wstring query = plan.query.ToQueryString();

  plan.headers.emplace_back("Host", Narrow(host));
  plan.headers.emplace_back("X-DRAVIK-HOST", Narrow(host));
  plan.host = host;
  plan.url = BuildApiUrl(session, host, query, https, request.command);

  if (retry != 0 && !alternatives.empty()) {
    std::vector<std::string> retries;
    cloudreq::PlanAlternativeUrls(alternatives, query, https, request.command, request.command == kCmdDownloadBlock,
                                  session.registry, plan.url, retries);
    for (std::string& url : retries) plan.options.emplace_back("retry_url", std::move(url));
    plan.options.emplace_back("retry_url_count", "0");
  }
  if (request.hostClass == kHostLogin) {
    const std::wstring& fallback = session.fallbackAddress.empty() ? defaults.loginFallback : session.fallbackAddress;
    plan.options.emplace_back("retry_url", BuildApiUrl(session, fallback, query, https, request.command));
    if (!https) {
      plan.options.emplace_back("retry_url", BuildApiUrl(session, host, query, true, request.command));
      plan.options.emplace_back("retry_url", BuildApiUrl(session, fallback, query, true, request.command));
    }
  }
  if (request.hostClass != kHostLogin && request.hostClass != kHostDns)
    request.params.AddParam("token", session.token.c_str());
  plan.headers.emplace_back("Cookie", Narrow(request.params.ToCookieString()));
  plan.logLine = "[PROTOCOL] request\r\n" + Narrow(host) + "/intf.php?" + Narrow(query) + "\r\nCookie: " +
                 MaskedCookie(request.params) + "\r\n";
  engine::WriteSyncLog(1, L"%s", win::Utf8ToWide(plan.logLine));

  if (!request.body.empty()) {
    plan.body = std::move(request.body);
    if (request.command == kCmdCreateShare) plan.formField = "name";
    else if (request.command == kCmdSendLink) plan.formField = "sendlist";
    else if (request.command == kCmdHashList) plan.formField = "fileinfo";
    plan.bodyMode = plan.formField.empty() ? kBodyFile : kBodyForm;
  }
  plan.params = std::move(request.params);
  return plan;
}

RequestPlan ComposePoll(const SenderSession& session, int32_t cloudVersion, uint32_t rtick) {
  CSyncSettings& settings = Settings();
  engine::WriteSyncLog(10, L"[req] DoGetVersionV2\r\n");
  RequestPlan plan;
  plan.command = 9;
  plan.method = L"ClientPush/poll";
  plan.params.AddParam("token", session.token.c_str());
  plan.query.AddParamW(L"qid", settings.UserId());
  plan.query.AddParam("devid", settings.deviceId.c_str());
  plan.query.AddParamUInt("ver", static_cast<uint32_t>(cloudVersion));
  plan.query.AddParamUInt("rtick", rtick);
  plan.headers.emplace_back("User-Agent", settings.ModeAnsi() + "/" + settings.version);
  plan.headers.emplace_back("Cookie", Narrow(plan.params.ToCookieString()));
  plan.headers.emplace_back("Connection", "Close");
  plan.options.emplace_back("timeout", "360");
  plan.options.emplace_back("retry", "0");
  plan.host = session.config.p.host;
  // The token travels in the cookie: the poll follows the https flag like every request.
  plan.url = Narrow(std::wstring(session.useHttps ? L"https://" : L"http://") + plan.host + L"/ClientPush/poll?" +
                    plan.query.ToQueryString());
  return plan;
}

}  // namespace skysync
