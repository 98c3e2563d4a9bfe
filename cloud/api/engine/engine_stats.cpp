// The engine's side of the usage statistics and of the connectivity test: the pairs every
// report ends with, and what the connectivity test reaches of the request engine.
#include "engine/local_store_mgr.h"
#include "request/reply_records.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

void CLocalStoreMgr::AddCommonStatFields(engine::CSignRequest& report) {
  const std::shared_ptr<const ConfigReply> config = env_.HostConfig();
  std::wstring api = config ? config->api.http : std::wstring();
  // Keeps only the host's first label: "api3.example.net" becomes "api3". Without a dot, find
  // returns npos and the whole name stays; without a configuration the field is sent empty.
  api = api.substr(0, api.find(L'.'));
  // A result of 1 is reported as 1. Anything else is 2 once the test was sent and 0 before, so 2
  // does not tell a missing answer from a different one.
  const int sslTest = httpsTestResult_ == 1 ? 1 : (cmdMgr_.HttpsTestSent() ? 2 : 0);
  report.AddParam("pver", "3");
  report.AddParamUInt("run", (GetTickCount() - statCollector_.StartTick()) / 1000);
  report.AddParamW(L"fscache", settings_.rootFsName);
  report.AddParamUInt("ssl", env_.useHttps != 0 ? 1 : 0);
  report.AddParamUInt("sslt", static_cast<uint32_t>(sslTest));
  report.AddParamUInt("drift", static_cast<uint32_t>(statCollector_.RouteValue()));
  report.AddParam("devtype", env_.devType.c_str());
  report.AddParam("vos", SystemVersion().c_str());
  report.AddParam("v", env_.clientVersion.c_str());
  report.AddParamW(L"qid", win::Utf8ToWide(env_.Login().qid));
  report.AddParamW(L"api", api);
  report.AddParam("devid", env_.devId.c_str());
  report.AddParamW(L"devname", env_.devName);
  report.AddParamUInt("rtick", GetTickCount());
}

// The constructor calls this while it builds directTest_. The lambdas hold `this` and reach
// cmdMgr_ and statCollector_ only when they are called, so they must not be called after the
// engine is gone.
ConnectivityTestHost CLocalStoreMgr::MakeConnectivityHost() {
  ConnectivityTestHost host;
  host.hasProxy = [] { return cloudreq::LogProxySettings(); };
  host.setDirectNoProxy = [this](int value) { cmdMgr_.SetDirectNoProxy(value); };
  host.sendTest = [this](int command) { return cmdMgr_.SendTestCommand(command); };
  host.report = [this](int useProxy, int directOk, int proxyOk) {
    statCollector_.SendIeProxyTest(useProxy, directOk, proxyOk);
  };
  return host;
}

}  // namespace skyapi
