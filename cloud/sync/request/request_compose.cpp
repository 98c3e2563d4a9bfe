#include "sync/request/request_compose.h"

#include <algorithm>
#include <cstring>

#include "engine/sync_log.h"
#include "request/api_url.h"
#include "sync/base/settings.h"
#include "sync/request/sign_params.h"
#include "sync/base/system.h"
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
  cloudreq::ComposeInput in;
  in.command = request.command;
  in.hostClass = request.hostClass;
  in.method = CommandName(request.command);
  // The https test asks for https without touching the shared flag.
  in.https = session.useHttps || request.command == kCmdHttpsTest;
  in.encryptBody = tuning.transEncrypt && (request.command == kCmdUploadBlock || request.command == kCmdUploadFile);
  in.key = session.key;
  in.iv = session.iv;
  in.userAgent = settings.ModeAnsi() + "/" + settings.version;
  in.retry = RetryCount(request.command, request.hostClass);
  in.timeoutSeconds = TimeoutSeconds(request.command);
  in.keepAlive = tuning.httpKeepAlive;
  in.gzip = tuning.httpGzip;
  if (request.command == kCmdDownloadInfo || request.command == kCmdUploadAddr)
    request.params.AddParamW(L"feedback", session.feedback.empty() ? std::wstring(L"default") : session.feedback);

  // Host and alternatives by class.
  const HostGroup* group = nullptr;
  switch (request.hostClass) {
    case kHostGiven:
      in.host = request.host;
      SplitBySeparator(L",", request.alternatives, in.alternatives);
      break;
    case kHostLogin: {
      const std::wstring configured = in.https ? defaults.loginHttps : defaults.loginHttp;
      in.host = configured.empty() ? defaults.loginHost : configured;
      // One fallback address; while https is off, the host and the fallback over https too.
      const std::wstring& fallback = session.fallbackAddress.empty() ? defaults.loginFallback : session.fallbackAddress;
      in.fallbacks.emplace_back(fallback, in.https);
      if (!in.https) {
        in.fallbacks.emplace_back(in.host, true);
        in.fallbacks.emplace_back(fallback, true);
      }
      break;
    }
    case kHostQ: in.host = session.config.q.host.empty() ? defaults.apiHost : session.config.q.host; break;
    case kHostDns: in.host = defaults.dnsHost; break;
    case kHostWapi:
      in.host = session.config.wapi.host.empty() ? defaults.webHost : session.config.wapi.host;
      if (!session.config.wapi.host.empty()) group = &session.config.wapi;
      break;
    case kHostWeb: in.host = defaults.webHost; break;
    default:
      in.host = session.config.api.host.empty() ? defaults.apiHost : session.config.api.host;
      if (!session.config.api.host.empty()) group = &session.config.api;
      break;
  }
  if (group) {
    std::vector<std::wstring> backups;
    SplitBySeparator(L",", group->backup, backups);
    in.alternatives = cloudreq::GroupAlternatives(group->host, group->first.a, group->first.c, group->second.a, backups,
                                                  session.directTest);
  }
  in.firstAlternativeOnly = request.command == kCmdDownloadBlock;

  in.query = NewSignRequest();
  AddCommonParams(in.query, in.method, rtick);
  in.query.AddParamW(L"sign", SignWithSalt(in.query));
  in.query.AddParam("ofmt", "xml");
  in.query.AddParamW(L"pid", settings.productId);
  if (!settings.clientIp.empty()) in.query.AddParamW(L"client_ip", settings.clientIp);

  in.sendToken = request.hostClass != kHostLogin && request.hostClass != kHostDns;
  in.token = session.token;
  in.params = std::move(request.params);
  in.registry = session.registry;
  in.body = request.body;
  if (request.command == kCmdCreateShare) in.formField = "name";
  else if (request.command == kCmdSendLink) in.formField = "sendlist";
  else if (request.command == kCmdHashList) in.formField = "fileinfo";
  return cloudreq::ComposePlan(std::move(in));
}

RequestPlan ComposePoll(const SenderSession& session, int32_t cloudVersion, uint32_t rtick) {
  CSyncSettings& settings = Settings();
  engine::WriteSyncLog(10, L"[req] DoGetVersionV2\r\n");
  RequestPlan plan;
  plan.command = 9;
  plan.method = L"ClientPush/poll";
  plan.query = engine::CSignRequest(engine::ValueEncoding::kKeepSlash);
  plan.params = engine::CSignRequest(engine::ValueEncoding::kKeepSlash);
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
