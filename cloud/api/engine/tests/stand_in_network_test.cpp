// The engine's network tests against the cloud service stand-in, through the maker's HTTP
// library loaded as a signed module: the proxy/direct test behind a proxy that refuses
// everything, the API route test between two stand-in addresses of different speed, and
// the statistics beacons, which arrive only with the user's consent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "cloud_server_fixture.h"
#include "network_helpers.h"
#include "engine/local_store_mgr.h"
#include "request/reply_records.h"
#include "test_support.h"
#include "win/testing/net_interfaces.h"
#include "win/text.h"
#include "win/testing/wait.h"

using namespace skyapi;
using skyapi::testing::LogCapture;
using skyapi::testing::StopOnExit;
namespace cs = cloudservice::testing;
using cs::OneGet;
using cs::RefusingProxy;
using win::testing::WaitFor;

namespace {

size_t CountReports(cs::CloudServer& server, const std::string& part) {
  size_t n = 0;
  for (const std::string& r : server.StatReports()) n += r.find(part) != std::string::npos;
  return n;
}

// An engine against the stand-in behind a proxy that refuses everything, on a machine with
// the given network interfaces. The service is reached as 127.0.0.1 through the proxy; the
// beacons go to "localhost", which bypasses it.
class EngineBehindRefusingProxy {
 public:
  EngineBehindRefusingProxy(std::initializer_list<win::testing::FakeNetInterfaces::Device> interfaces,
                            bool consent)
      : interfaces_(interfaces) {
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    setenv("http_proxy", proxyUrl.c_str(), 1);
    setenv("no_proxy", "localhost", 1);
    env.devId = "dev-1";
    env.loginHost = win::Utf8ToWide(server.hostPort());
    env.statHost = L"localhost:" + std::to_wstring(server.port());
    env.statConsent = consent ? 1 : 0;
    env.dnsCross = 1;
    settings.dataRoot = dir_.Wide("data");
    engine = std::make_unique<CLocalStoreMgr>(env, settings);
    stop_ = std::make_unique<StopOnExit<CLocalStoreMgr>>(*engine);
  }
  ~EngineBehindRefusingProxy() {
    stop_.reset();
    engine.reset();
    unsetenv("http_proxy");
    unsetenv("no_proxy");
  }
  bool Ready() const { return server.running() && proxy.port() > 0; }

  cs::CloudServer server;
  RefusingProxy proxy;

 private:
  win::testing::FakeNetInterfaces interfaces_;
  TempDir dir_;

 public:
  LogCapture log;
  ApiEnvironment env;
  EngineSettings settings;
  std::unique_ptr<CLocalStoreMgr> engine;

 private:
  std::unique_ptr<StopOnExit<CLocalStoreMgr>> stop_;
};

struct ProxyRun {
  bool consent;
};

class BehindRefusingProxy : public ::testing::TestWithParam<ProxyRun> {};

TEST_P(BehindRefusingProxy, DirectTestPassesProxyTestFailsAndNewTasksGoDirect) {
  EngineBehindRefusingProxy run({win::testing::FakeNetInterfaces::kLoopback, win::testing::FakeNetInterfaces::kEthernet},
                                GetParam().consent);
  ASSERT_TRUE(run.Ready());
  LogCapture& log = run.log;
  cs::CloudServer& server = run.server;
  CLocalStoreMgr& engine = *run.engine;
  ASSERT_TRUE(engine.Commands().Init());
  engine.StartEngine();

  ASSERT_TRUE(WaitFor([&] { return log.Has(L"[resp] ProxyTest failed UseDirect. HttpCode=407"); }))
      << win::WideToUtf8(log.Text());
  EXPECT_TRUE(log.Has(L"[resp] DirectTest sucess.\r\n"));
  EXPECT_TRUE(log.Has(L"Dns Cross: 0\r\n"));
  EXPECT_EQ(run.env.dnsCross, 0);
  EXPECT_EQ(engine.ConnectivityTest().ProxyPresent(), 1);
  EXPECT_EQ(engine.ConnectivityTest().DirectPassed(), 1);
  EXPECT_EQ(engine.ConnectivityTest().ProxyPassed(), 0);
  EXPECT_GE(run.proxy.refused(), 1);

  // "direct_noproxy" ended 1: a new task of the second instance reaches the service past
  // the refusing proxy, while the first instance still goes through it.
  OneGet direct, proxied;
  EXPECT_EQ(direct.Run(engine.Commands().SecondLibrary(), server.baseUrl() + "/speedtest.css"), 200);
  EXPECT_EQ(proxied.Run(engine.Commands().FirstLibrary(), server.baseUrl() + "/speedtest.css"), 407);

  if (GetParam().consent) {
    ASSERT_TRUE(WaitFor([&] { return CountReports(server, "type=ieproxy") == 1; }));
    const std::vector<std::string> reports = server.StatReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("api=&bDirectOK=1&bProxyOK=0&bUseIEProxy=1&devid=dev-1&", 0), 0u) << reports[0];
  } else {
    // Refused at the sender: nothing was started, so nothing can arrive later.
    EXPECT_FALSE(log.Has(L"[stat] "));
    EXPECT_TRUE(server.StatReports().empty());
  }
  engine.Stop();
}

INSTANTIATE_TEST_SUITE_P(Consent, BehindRefusingProxy, ::testing::Values(ProxyRun{true}, ProxyRun{false}),
                         [](const auto& info) { return info.param.consent ? "Given" : "Refused"; });

// On a dial-up connection the desktop's proxy is not consulted: no test request is sent, the
// second instance goes direct from the start and no proxy report is made.
TEST(DialUpAgainstStandIn, UsesNoProxyAndSendsNoTestRequest) {
  EngineBehindRefusingProxy run({win::testing::FakeNetInterfaces::kLoopback, win::testing::FakeNetInterfaces::kPpp},
                                true);
  ASSERT_TRUE(run.Ready());
  LogCapture& log = run.log;
  CLocalStoreMgr& engine = *run.engine;
  ASSERT_TRUE(engine.Commands().Init());
  engine.StartEngine();

  ASSERT_TRUE(WaitFor([&] { return log.Has(L"Dns Cross: 1\r\n"); })) << win::WideToUtf8(log.Text());
  EXPECT_TRUE(log.Has(L"上网方式：拨号上网")) << win::WideToUtf8(log.Text());
  EXPECT_FALSE(log.Has(L"上网方式：局域网"));
  EXPECT_FALSE(log.Has(L"[req] DirectTest"));
  EXPECT_EQ(engine.ConnectivityTest().ProxyPresent(), 0);
  OneGet direct;
  EXPECT_EQ(direct.Run(engine.Commands().SecondLibrary(), run.server.baseUrl() + "/speedtest.css"), 200);
  EXPECT_EQ(run.proxy.refused(), 0);
  engine.Stop();
  EXPECT_EQ(CountReports(run.server, "type=ieproxy"), 0u);
}

TEST(RouteTestAgainstStandIn, PicksTheFasterOfTwoAddressesAndReportsIt) {
  cs::CloudServer slow, fast;
  ASSERT_TRUE(slow.running());
  ASSERT_TRUE(fast.running());
  // The direct route's test download is held back two seconds: 256 KiB in over 2 s is
  // below the 170 bytes/ms under which the proxy route is worth taking.
  ASSERT_TRUE(slow.SetFault({.method = "speedtest", .delayMs = 2000}));
  LogCapture log;

  ApiEnvironment env;
  env.statHost = win::Utf8ToWide(slow.hostPort());
  EngineSettings settings;
  CLocalStoreMgr engine(env, settings);
  ASSERT_TRUE(engine.Commands().Init());

  ConfigReply config;
  const std::wstring a = win::Utf8ToWide(slow.hostPort()), b = win::Utf8ToWide(fast.hostPort());
  config.api.http = a;
  config.api.addr1[0] = a;
  config.api.addr1[1] = L"dx";
  config.api.addr2[0] = b;
  config.api.addr2[1] = L"px";
  config.api.url1 = L"http://" + a + L"/speedtest.dat";
  config.api.url2 = L"HTTP://" + b + L"/SpeedTest.dat";
  config.cip = L"127.0.0.1";
  ASSERT_TRUE(engine.Commands().ChooseApiHost(config));
  engine.Commands().StartApiSpeedTest(config);
  ASSERT_TRUE(WaitFor([&] {
    engine.Commands().ApiSpeedTestStep();
    return engine.Commands().RouteSelector().Finished();
  }));
  EXPECT_EQ(env.ApiName(), L"px") << win::WideToUtf8(log.Text());
  EXPECT_EQ(env.apiIndex, 1);
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Finish: proxy[1] name[px]"));
  ASSERT_TRUE(WaitFor([&] { return CountReports(slow, "type=proxy") == 1; }));
  const std::string report = slow.StatReports().at(0);
  EXPECT_NE(report.find("&name=px&old=0&"), std::string::npos) << report;
  EXPECT_NE(report.find("&proxy=1&"), std::string::npos) << report;
  EXPECT_NE(report.find("dsize=262144&"), std::string::npos) << report;
  // One measurement per request engine: later configurations leave the choice alone.
  EXPECT_FALSE(engine.Commands().ChooseApiHost(config));
}

}  // namespace
