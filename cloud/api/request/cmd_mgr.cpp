#include "request/cmd_mgr.h"

#include <cstdlib>
#include <memory>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "foundation/path_util.h"
#include "request/api_url.h"
#include "request/command_table.h"
#include "request/request_plan.h"
#include "request/reply_log.h"
#include "request/reply_records.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

constexpr const wchar_t* kLibraryName = L"VexaNetUL.so";

bool OnSecondBinding(int command, int hostKind) {
  return hostKind == kHostWapi || hostKind == kHostW || command == kCmdCopyFile || command == kCmdHttpsTest;
}

int RetryValueFor(int command, int hostKind) {
  int retry = -1;
  if (command == kCmdGetVersion || command == kCmdGetNodeListPaged || command == kCmdHttpsTest || hostKind == kHostW)
    retry = 0;
  if (hostKind == kHostWapi) retry = 4;
  if (command == kCmdQueryConfigV4) retry = 2;
  return retry;
}

// The [user] values of the environment; without them (tests, no user yet) a map in memory.
class EnvUserValues : public cloudreq::IUserValues {
 public:
  explicit EnvUserValues(ApiEnvironment& env) : env_(env) {}
  int GetInt(const std::wstring& k, int def) override {
    if (env_.userValues) return env_.userValues->GetInt(k, def);
    auto it = ints_.find(k);
    return it == ints_.end() ? def : static_cast<int>(it->second);
  }
  int64_t GetInt64(const std::wstring& k) override {
    if (env_.userValues) return env_.userValues->GetInt64(k);
    auto it = ints_.find(k);
    return it == ints_.end() ? 0 : it->second;
  }
  std::wstring GetText(const std::wstring& k) override {
    if (env_.userValues) return env_.userValues->GetText(k);
    auto it = texts_.find(k);
    return it == texts_.end() ? std::wstring() : it->second;
  }
  void SetInt(const std::wstring& k, int v) override {
    if (env_.userValues) env_.userValues->SetInt(k, v);
    else ints_[k] = v;
  }
  void SetInt64(const std::wstring& k, int64_t v) override {
    if (env_.userValues) env_.userValues->SetInt64(k, v);
    else ints_[k] = v;
  }
  void SetText(const std::wstring& k, const std::wstring& v) override {
    if (env_.userValues) env_.userValues->SetText(k, v);
    else texts_[k] = v;
  }

 private:
  ApiEnvironment& env_;
  std::map<std::wstring, int64_t> ints_;
  std::map<std::wstring, std::wstring> texts_;
};

cloudreq::ApiRoutes RoutesOf(const ConfigReply& c) {
  cloudreq::ApiRoutes r;
  r.apiHost = c.api.http;
  r.directAddr = c.api.addr1[0];
  r.directName = c.api.addr1[1];
  r.proxyAddr = c.api.addr2[0];
  r.proxyName = c.api.addr2[1];
  r.directUrl = c.api.url1;
  r.proxyUrl = c.api.url2;
  r.cip = c.cip;
  if (c.limit > 0) r.limit = c.limit;
  if (c.diff > 0) r.diff = c.diff;
  if (c.exptime > 0) r.exptime = c.exptime;
  return r;
}

}  // namespace

CmdMgr::CmdMgr(ApiEnvironment& env, IEngineSink& sink)
    : env_(env),
      sink_(sink),
      userValues_(std::make_unique<EnvUserValues>(env)),
      routeSelector_(*userValues_, RouteHooks()) {
  stat_.SetGate([this] { return env_.statSwitch != 0 && env_.statConsent != 0; });
}

cloudreq::ApiHostSelectorHooks CmdMgr::RouteHooks() {
  cloudreq::ApiHostSelectorHooks hooks;
  hooks.apply = [this](const cloudreq::ApiChoice& choice, bool indexToo) {
    if (indexToo) env_.apiIndex = choice.index;
    env_.SetApiName(choice.name);
  };
  hooks.report = [this](const cloudreq::ProxyTestStat& stat) {
    if (routeReport_) routeReport_(stat);
  };
  return hooks;
}

CmdMgr::~CmdMgr() {
  ReleasePollCmd();
  DropCommands();
  second_.Unload();
  first_.Unload();
}

bool CmdMgr::Init() {
  if (bound_) return true;
  const std::wstring dir = GetExeDir().GetString();
  std::wstring path = dir + L"/" + kLibraryName;
  if (!engine::PathExists(path)) path = dir + L"/../" + kLibraryName;
  return InitFrom(path);
}

bool CmdMgr::InitFrom(const std::wstring& libraryPath) {
  if (bound_) return true;
  libraryPath_ = libraryPath;
  first_.Load(libraryPath_);
  bound_ = second_.Load(libraryPath_);
  stat_.Load(libraryPath_);
  stat_.SetHost(env_.statHost);
  protocolDump_ = !env_.protocolFolder.empty() && engine::IsDirectory(env_.protocolFolder);
  engine::WriteSyncLog(0, L"init VexaNetUL.dll ok:%d\r\n", bound_ ? 1 : 0);
  return bound_;
}

void CmdMgr::AttachLibraries(IHttpLibrary* first, IHttpLibrary* second) {
  // The commands held have their tasks in the libraries being replaced: freed while those
  // are still there, as at Uninit.
  DropCommands();
  first_.Attach(first);
  second_.Attach(second);
  bound_ = first != nullptr && second != nullptr;
  stat_.SetHost(env_.statHost);
  protocolDump_ = !env_.protocolFolder.empty() && engine::IsDirectory(env_.protocolFolder);
}

void CmdMgr::Uninit() {
  engine::WriteSyncLog(0, L"uniniting VexaNetUL.dll\r\n");
  ReleasePollCmd();
  // A command still in flight would never hear from the library again: its context and task
  // are freed while the library is still there to release the task.
  DropCommands();
  first_.Unload();
  second_.Unload();
  routeSelector_.Probes().Unload();
  stat_.Unload();
  bound_ = false;
}

void CmdMgr::ReleasePollCmd() {
  delete pollCmd_;
  pollCmd_ = nullptr;
}

void CmdMgr::SetPollCmd(CmdContext* context) {
  if (pollCmd_ != context) ReleasePollCmd();
  pollCmd_ = context;
}

bool CmdMgr::SendTestCommand(int command) {
  auto context = std::make_unique<CmdContext>(this);
  context->name = GetCommandMethod(command);
  context->command = command;
  context->hostKind = kHostLogin;
  context->sequence = NextSeq();
  context->ownerThread = sink_.EngineThreadId();
  context->retryLimit = 0;
  IHttpLibrary* library = second_.Library();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return false;
  task->SetCallback(context.get());
  context->task = task;
  context->taskId = static_cast<uint32_t>(task->GetTaskId());
  CmdContext* started = context.get();
  held_.Hold(started->sequence, context);
  cloudreq::TestRequest request;
  request.method = started->name;
  request.host = env_.loginHost;
  request.rtick = GetTickCount() + static_cast<uint32_t>(std::rand());
  request.buildUrl = [this](const std::wstring& host, const std::wstring& query) {
    return BuildApiUrl(host, query, false, 0);
  };
  if (cloudreq::StartTestRequest(task, {env_.devType, env_.clientVersion, env_.devId, env_.productId}, request))
    return true;
  DropCommand(started);  // never started: no reply will come for it
  return false;
}

void CmdMgr::SetDirectNoProxy(int value) {
  if (IHttpLibrary* library = second_.Library()) library->SetIntOption("direct_noproxy", value);
}

bool CmdMgr::ChooseApiHost(const ConfigReply& config) { return routeSelector_.ChooseApiHost(RoutesOf(config)); }

void CmdMgr::StartApiSpeedTest(const ConfigReply& config) {
  routeSelector_.SetUserAgent(env_.devType + "/" + env_.clientVersion);
  routeSelector_.StartApiSpeedTest(RoutesOf(config), libraryPath_);
}

void CmdMgr::ApiSpeedTestStep() { routeSelector_.Step(); }

std::string CmdMgr::BuildApiUrl(const std::wstring& host, const std::wstring& query, bool https, int command) {
  return cloudreq::BuildApiUrl(host, query, https, command, &registry_);
}

std::wstring CmdMgr::ToServerPath(const std::wstring& path, bool isFolder) {
  std::wstring text = path;
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  std::wstring out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'/' && i + 1 < text.size() && text[i + 1] == L'/') {
      out += L'/';
      ++i;  // one pass: "//" becomes "/"
      continue;
    }
    out += text[i];
  }
  if (isFolder && (out.empty() || out.back() != L'/')) out += L'/';
  return out;
}

uint32_t CmdMgr::SendCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                             uint32_t bodyLength, const unsigned char* body, const std::wstring& alternates,
                             uint32_t* taskId) {
  return StartCommand(command, hostKind, params, address, bodyLength, body, sink_.EngineThreadId(), nullptr,
                      alternates, 0, taskId);
}

uint32_t CmdMgr::SendCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                             std::string&& body, const std::wstring& alternates, uint32_t* taskId) {
  std::string owned = std::move(body);
  return StartCommand(command, hostKind, params, address, static_cast<uint32_t>(owned.size()),
                      reinterpret_cast<const unsigned char*>(owned.data()), sink_.EngineThreadId(), nullptr, alternates,
                      0, taskId, owned.empty() ? nullptr : &owned);
}

uint32_t CmdMgr::StartCommand(int command, int hostKind, engine::CSignRequest& params, const std::wstring& address,
                              uint32_t bodyLength, const unsigned char* body, uint32_t ownerThread,
                              const engine::CSignRequest* secondList, const std::wstring& alternates,
                              uint32_t sequence, uint32_t* taskId, std::string* ownedBody) {
  if (taskId) *taskId = 0;
  auto context = std::make_unique<CmdContext>(this);
  // Without the transfer key a block would leave in the clear: it is not sent.
  bool cannotEncrypt = false;
  if (BodySealed(command, bodyLength, body)) {
    const LoginValues login = env_.Login();
    cannotEncrypt = login.transKey.size() < 32 || login.transIv.size() < 16;
  }
  if (secondList) context->secondList = *secondList;
  context->commandParams = params;
  context->name = GetCommandMethod(command);
  context->command = command;
  context->hostKind = hostKind;
  context->sequence = sequence != 0 ? sequence : NextSeq();
  context->payloadSize = BodySealed(command, bodyLength, body) ? cloudreq::SealedSize(bodyLength) : bodyLength;
  context->ownerThread = ownerThread;
  if (hostKind != kHostGiven && body && bodyLength != 0)
    context->savedBody.assign(reinterpret_cast<const char*>(body), bodyLength);
  const uint32_t seq = context->sequence;
  if (cannotEncrypt) {
    engine::WriteSyncLog(0, L"[req] %s not sent: no transfer key\r\n", context->name);
    return seq;
  }

  IHttpLibrary* library = OnSecondBinding(command, hostKind) ? second_.Library() : first_.Library();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return seq;
  task->SetCallback(context.get());
  context->task = task;
  context->taskId = static_cast<uint32_t>(task->GetTaskId());
  context->retryLimit = RetryValueFor(command, hostKind);
  if (command == kCmdHttpsTest) httpsTestSent_ = true;
  if (taskId) *taskId = context->taskId;
  CmdContext* composed = context.get();
  // Held before the start, so that whatever the library's thread does with it from the
  // start on finds it here.
  if (!held_.Hold(seq, context)) {
    // A number still held cannot be given twice; only a resend reuses one, and the owner
    // has taken the earlier context by then.
    engine::WriteSyncLog(0, L"[req] %s not sent: sequence %u in use\r\n", GetCommandMethod(command), seq);
    if (taskId) *taskId = 0;
    return seq;  // still owned here: freed with its task
  }
  if (!ComposeRequest(task, true, composed->retryLimit, command, hostKind, params, composed->requestList, address,
                      bodyLength, body, alternates, ownedBody)) {
    if (taskId) *taskId = 0;
    DropCommand(composed);  // never started: no reply will come for it
  }
  return seq;
}

bool CmdMgr::BodySealed(int command, uint32_t bodyLength, const unsigned char* body) const {
  return env_.transEncrypt != 0 && bodyLength != 0 && body && (command == kCmdUploadBlock || command == kCmdUploadFile);
}

bool CmdMgr::ComposeRequest(IHttpTask* task, bool hostHeaders, int retry, int command, int hostKind,
                            engine::CSignRequest& params, engine::CSignRequest& request,
                            const std::wstring& address, uint32_t bodyLength, const unsigned char* body,
                            const std::wstring& alternates, std::string* ownedBody) {
  // The transfer key is copied only for a body that is sealed with it.
  const bool sealed = BodySealed(command, bodyLength, body);
  LoginValues login = sealed ? env_.Login() : env_.LoginIdentity();
  const std::shared_ptr<const ConfigReply> config = env_.HostConfig();
  cloudreq::ComposeInput in;
  in.command = command;
  in.hostClass = hostKind;
  in.method = GetCommandMethod(command);
  in.https = env_.useHttps != 0 || command == kCmdHttpsTest;

  if (IsTransferAddressCommand(command)) {
    const std::wstring apiName = env_.ApiName();
    params.AddParamW(L"feedback", apiName.empty() ? L"default" : apiName.c_str());
  }
  in.userAgent = env_.devType + "/" + env_.clientVersion;
  in.keepAlive = env_.httpKeepAlive != 0;
  in.gzip = env_.httpGzip != 0;
  in.timeoutSeconds = 20;
  in.retry = retry;

  std::vector<std::wstring> alts;
  auto fromGroup = [&](const HostGroup* group) {
    if (!group || group->http.empty()) return;
    in.host = group->http;
    alts = GroupAlternatives(group->http, group->addr1[0], group->addr1[2], group->addr2[0],
                             SplitAddressList(group->backup), env_.dnsCross != 0);
  };
  switch (hostKind) {
    case kHostGiven:
      in.host = address;
      alts = SplitAddressList(alternates);
      break;
    case kHostLogin: in.host = env_.loginHost; break;
    case kHostVersion: in.host = config ? config->q.http : std::wstring(); break;
    case kHostQdns: in.host = env_.qdnsHost; break;
    case kHostWapi: fromGroup(config ? &config->wapi : nullptr); break;
    case kHostW: in.host = env_.wHost; break;
    default: fromGroup(config ? &config->api : nullptr); break;
  }

  request.AddParamW(L"method", in.method);
  request.AddParam("qid", login.qid.c_str());
  request.AddParam("devtype", env_.devType.c_str());
  request.AddParam("v", env_.clientVersion.c_str());
  request.AddParam("devid", env_.devId.c_str());
  request.AddParamW(L"devname", env_.devName.c_str());
  request.AddParamW(L"rtick", MakeRequestTick(usage_).c_str());
  const std::wstring sign = request.Sign();
  request.AddParamW(L"sign", sign.c_str());
  request.AddParam("ofmt", "xml");
  request.AddParamW(L"pid", env_.productId.c_str());
  if (command == kCmdSafeBoxVideoUrl) request.AddParamUInt("safebox", 1);
  const std::wstring openAppId = params.GetParam(L"open_app_id");
  if (!openAppId.empty()) request.AddParamW(L"open_app_id", openAppId.c_str());
  if (!env_.clientIp.empty()) request.AddParamW(L"client_ip", env_.clientIp.c_str());
  // The lists travel through the plan by move and come back with it.
  in.query = std::move(request);

  if (hostHeaders) {
    in.alternatives = std::move(alts);
    in.firstAlternativeOnly = command == kCmdDownloadBlock;
    if (hostKind == kHostLogin) {
      auto fallback = [&](size_t i) { return i < env_.loginFallback.size() ? env_.loginFallback[i] : std::wstring(); };
      in.fallbacks = {{fallback(0), in.https}, {in.host, !in.https},  {fallback(0), !in.https}, {fallback(1), in.https},
                      {fallback(1), !in.https}, {fallback(2), in.https}, {fallback(2), !in.https}};
    }
  }
  in.sendToken = hostKind != kHostLogin && hostKind != kHostQdns;
  in.token = std::move(login.token);
  in.params = std::move(params);
  in.registry = &registry_;
  in.logCategory = engine::kLogRequest;
  in.secretMask.clear();
  if (body && bodyLength != 0) {
    // A body handed over goes on to the library, which takes it over or copies it once;
    // another is not copied before the library's copy.
    if (ownedBody) in.ownedBody = std::move(*ownedBody);
    else in.body = std::string_view(reinterpret_cast<const char*>(body), bodyLength);
    in.keepBodyCopy = false;
    in.encryptBody = sealed;
    in.key = std::move(login.transKey);
    in.iv = std::move(login.transIv);
    // Three commands send their body as a form field (text up to its first zero); the
    // others, blocks among them, as a file part.
    in.formField = command == kCmdShareCreate           ? "name"
                   : command == kCmdShareSendLink       ? "sendlist"
                   : command == kCmdSafeBoxDownloadInfo ? "nids"
                                                        : "";
  }
  cloudreq::RequestPlan plan = cloudreq::ComposePlan(std::move(in));
  params = std::move(plan.params);
  request = std::move(plan.query);
  if (plan.refused) {
    engine::WriteSyncLog(0, L"[req] %s not sent: no transfer key\r\n", plan.method);
    return false;
  }
  cloudreq::StartPlanHandingOverBody(task, plan, cloudreq::OptionStyle::kNumbers);
  return true;
}

bool CmdMgr::ResendCommand(CmdContext* context) {
  if (!context || context->result.noResend != 0) return false;
  engine::CSignRequest params = context->commandParams;
  const std::string& body = context->savedBody;
  StartCommand(context->command, context->hostKind, params, std::wstring(), static_cast<uint32_t>(body.size()),
               body.empty() ? nullptr : reinterpret_cast<const unsigned char*>(body.data()), context->ownerThread,
               context->secondList.Empty() ? nullptr : &context->secondList, std::wstring(), context->sequence);
  return true;
}

std::unique_ptr<CmdContext> CmdMgr::TakeCommand(uint32_t sequence) { return held_.Take(sequence); }

void CmdMgr::DropCommand(CmdContext* context) {
  if (context) held_.Drop(context->sequence, context);
}

void CmdMgr::DropCommands() { held_.DropAll(); }

size_t CmdMgr::HeldCommands() const { return held_.Size(); }

void CmdMgr::CheckReply(CmdContext* context) {
  const HttpTaskResult& r = context->result;
  if (r.state == 2 && r.bodyLength != 0) {
    if (context->command == kCmdPoll || context->command == kCmdDownloadBlock) {
      context->errorType = kErrOk;
      return;
    }
    if (engine::IsLogCategoryOn(engine::kLogResponse) && context->command != kCmdLogin &&
        context->command != kCmdLevelLogin && r.body) {
      const std::wstring spread = cloudreq::BreakBetweenTags(win::Utf8ToWide(std::string_view(r.body, r.bodyLength)));
      engine::WriteSyncLog(engine::kLogResponse, L"[PROTOCOL] response\r\n%s\r\n", spread);
    }
    ParseReply(context);
    return;
  }
  if (r.state == 2 && r.httpStatus <= 302 && r.transportError == 0 && context->command != kCmdPoll) {
    // The exchange worked but the service sent no body: that is no valid reply, not a
    // network failure.
    ParseReply(context);
    return;
  }
  IHttpTask* task = context->task;
  const cloudreq::CommandError error = cloudreq::ExchangeError(
      r,
      [task](const char* name) {
        char buffer[1024] = {};
        int length = 1023;
        if (!task || !task->GetHeaderA(name, buffer, &length)) return std::string();
        return std::string(buffer, static_cast<size_t>(std::clamp(length, 0, 1023)));
      },
      context->Describe());
  context->errorType = error.type;
  context->errorCode = error.code;
  context->errorMessage = error.message;
}

}  // namespace skyapi
