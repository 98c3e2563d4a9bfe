// The engine's network tests and usage statistics: the connectivity test that runs once when
// the engine thread starts, the routing of its replies, and the common fields every
// statistics report ends with.
#include <sys/utsname.h>

#include <cstdio>

#include "engine/sync_log.h"
#include "sync/engine.h"
#include "sync/settings.h"
#include "sync/system.h"
#include "win/text.h"
#include "win/time.h"

namespace skysync {

std::string SystemVersionText() {
  struct utsname name {};
  if (uname(&name) != 0) return std::string();
  int major = 0, minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return std::string();
  return std::to_string(major) + "." + std::to_string(minor);
}

void CLocalStoreMgr::InitStatistics() {
  statCollector_.SetEncoding(engine::ValueEncoding::kKeepSlash);
  statCollector_.SetCommonFields([](engine::CSignRequest& report) { AddCommonStatFields(report); });
}

void CLocalStoreMgr::AddCommonStatFields(engine::CSignRequest& report) {
  const CSyncSettings& settings = Settings();
  report.AddParam("pver", "3");
  report.AddParam("devtype", settings.ModeAnsi().c_str());
  report.AddParam("vos", SystemVersionText().c_str());
  report.AddParam("v", settings.version.c_str());
  report.AddParamW(L"qid", settings.UserId());
  report.AddParamW(L"api", TextBeforeFirstDot(settings.Defaults().apiHost));
  report.AddParam("devid", settings.deviceId.c_str());
  report.AddParamUInt("rtick", GetTickCount());
}

void CLocalStoreMgr::RunConnectivityTest() {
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
  directTest_->Run(dnsCross_);
  // The sender orders a group's addresses by it.
  const bool cross = dnsCross_.load() != 0;
  CommandManager().UpdateSession([cross](SenderSession& session) { session.directTest = cross; });
}

bool CLocalStoreMgr::OnNetworkTestReply(const SyncCommand& command) {
  const int32_t type = command.plan().command;
  if (type != cloudreq::kCmdDirectTest && type != cloudreq::kCmdProxyTest) return false;
  if (!directTest_) return true;
  if (type == cloudreq::kCmdDirectTest) directTest_->OnDirectTestReply(command.result().httpStatus, command.errorType);
  else directTest_->OnProxyTestReply(command.result().httpStatus, command.errorType);
  return true;
}

}  // namespace skysync
