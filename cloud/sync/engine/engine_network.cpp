// The engine's network tests and usage statistics: the connectivity test that runs once when
// the engine thread starts, the routing of its replies, and the common fields every
// statistics report ends with.
#include <ctime>

#include "engine/sync_log.h"
#include "engine/system_version.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

namespace {

// The route test remembers its choice in the current user's [user] values.
class SyncUserValues final : public cloudreq::IUserValues {
 public:
  int GetInt(const std::wstring& key, int def) override { return Settings().GetUserInt(key, def); }
  int64_t GetInt64(const std::wstring& key) override { return Settings().GetUserInt64(key); }
  std::wstring GetText(const std::wstring& key) override { return Settings().GetUserString(key, L""); }
  void SetInt(const std::wstring& key, int value) override { Settings().SetUserInt(key, value); }
  void SetInt64(const std::wstring& key, int64_t value) override { Settings().SetUserInt64(key, value); }
  void SetText(const std::wstring& key, const std::wstring& value) override { Settings().SetUserString(key, value); }
};

cloudreq::ApiRoutes RoutesOf(const ServiceConfigRecord& config) {
  cloudreq::ApiRoutes routes;
  routes.apiHost = config.api.host;
  routes.directAddr = config.api.first.a;
  routes.directName = config.api.first.b;
  routes.proxyAddr = config.api.second.a;
  routes.proxyName = config.api.second.b;
  routes.directUrl = config.api.testUrl1;
  routes.proxyUrl = config.api.testUrl2;
  routes.cip = config.cip;
  routes.limit = config.limit;
  routes.diff = config.diff;
  routes.exptime = config.exptime;
  return routes;
}

}  // namespace

void CLocalStoreMgr::InitStatistics() {
  statCollector_.SetEncoding(engine::ValueEncoding::kKeepSlash);
  statCollector_.SetCommonFields([](engine::CSignRequest& report) { AddCommonStatFields(report); });
  statCollector_.SetUploadSpeedSink([](uint32_t kbPerSecond) {
    Settings().finishTaskLastUspeed.store(static_cast<int>(kbPerSecond));
  });
  userValues_ = std::make_unique<SyncUserValues>();
  cloudreq::ApiHostSelectorHooks hooks;
  hooks.apply = [this](const cloudreq::ApiChoice& choice, bool indexToo) {
    if (indexToo) apiIndex_.store(choice.index);
    // The chosen route's name travels as "feedback" with the transfer-address commands.
    CommandManager().UpdateSession([&choice](SenderSession& session) { session.feedback = choice.name; });
  };
  hooks.report = [this](const cloudreq::ProxyTestStat& stat) { statCollector_.SendProxyTest(stat); };
  // A forced route sets only the name here.
  routeSelector_ = std::make_unique<cloudreq::ApiHostSelector>(*userValues_, std::move(hooks),
                                                               cloudreq::ApiHostSelectorOptions{.forcedSetsIndex = false});
}

void CLocalStoreMgr::ChooseApiRoute(const ServiceConfigRecord& config) {
  const cloudreq::ApiRoutes routes = RoutesOf(config);
  const CSyncSettings& settings = Settings();
  routeSelector_->SetUserAgent(settings.ModeAnsi() + "/" + settings.version);
  if (routeSelector_->ChooseApiHost(routes)) routeSelector_->StartApiSpeedTest(routes, CommandManager().LibraryPath());
}

void CLocalStoreMgr::AddCommonStatFields(engine::CSignRequest& report) {
  const CSyncSettings& settings = Settings();
  report.AddParam("pver", "3");
  report.AddParam("devtype", settings.ModeAnsi().c_str());
  report.AddParam("vos", engine::SystemVersionText().c_str());
  report.AddParam("v", settings.version.c_str());
  report.AddParamW(L"qid", settings.UserId());
  report.AddParamW(L"api", TextBeforeFirstDot(settings.Defaults().apiHost));
  report.AddParam("devid", settings.deviceId.c_str());
  report.AddParamUInt("rtick", GetTickCount());
}

void CLocalStoreMgr::MakeConnectivityTest() {
  if (directTest_) return;
  cloudreq::ConnectivityTestHost host;
  host.hasProxy = [] { return DetectProxy(); };
  host.setDirectNoProxy = [](int value) { CommandManager().SetDirectNoProxy(value); };
  host.sendTest = [this](int command) { return CommandManager().SendTest(command, ThreadId(), RequestTick()) != 0; };
  host.report = [this](int useProxy, int directOk, int proxyOk) {
    statCollector_.SendIeProxyTest(useProxy, directOk, proxyOk);
  };
  cloudreq::ConnectivityTestOptions options;
  options.useDns = Settings().Tuning().useDns;
  options.proxyFailedLine = L"[resp] ProxyTest failed Use Direct. HttpCode=%d, err_type=%d\r\n";
  directTest_ = std::make_unique<cloudreq::CDirectTest>(std::move(host), options);

  DownSpeedTestHooks speed;
  speed.readLastTime = [] { return Settings().GetUserInt64(L"DownSpeedTestTime"); };
  speed.storeLastTime = [](int64_t when) { Settings().SetUserInt64(L"DownSpeedTestTime", when); };
  speed.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  speed.send = [this](const std::wstring& to) {
    return CommandManager().SendSpeedTest(to, ThreadId(), RequestTick()) != 0;
  };
  speed.report = [this](const std::wstring& host1, int32_t speed1, const std::wstring& host2, int32_t speed2) {
    statCollector_.SendHostSpeedTest(host1, speed1, host2, speed2);
  };
  downSpeedTest_ = std::make_unique<CDownSpeedTest>(std::move(speed));
}

void CLocalStoreMgr::RunConnectivityTest() {
  MakeConnectivityTest();
  directTest_->Run(dnsCross_);
  // The sender orders a group's addresses by it.
  const bool cross = dnsCross_.load() != 0;
  CommandManager().UpdateSession([cross](SenderSession& session) { session.directTest = cross; });
}

bool CLocalStoreMgr::OnNetworkTestReply(const SyncCommand& command) {
  const int32_t type = command.plan().command;
  if (type == kCmdDownSpeedTest) {
    if (downSpeedTest_)
      downSpeedTest_->OnReply(GetUrlHost(win::Utf8ToWide(command.url())), command.result().speed);
    return true;
  }
  if (type != cloudreq::kCmdDirectTest && type != cloudreq::kCmdProxyTest) return false;
  if (!directTest_) return true;
  if (type == cloudreq::kCmdDirectTest) directTest_->OnDirectTestReply(command.result().httpStatus, command.errorType);
  else directTest_->OnProxyTestReply(command.result().httpStatus, command.errorType);
  return true;
}

}  // namespace skysync
