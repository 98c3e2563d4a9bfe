// skysync's engine runs the connectivity test against the cloud service stand-in when its
// thread starts: behind a proxy that refuses everything the direct test passes and the proxy
// test fails, so the second library instance ends up bypassing the proxy, and the outcome goes
// out as a statistics report only while the user takes part in the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <cstdlib>

#include "cloud_server_fixture.h"
#include "network_helpers.h"
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "../sync_temp.h"
#include "stand_in_account.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/testing/wait.h"

using namespace skysync;
namespace cs = cloudservice::testing;
using cs::OneGet;
using cs::RefusingProxy;
using win::testing::WaitFor;

namespace {

struct ProxyRun {
  bool joinPlan;
};

class SyncBehindRefusingProxy : public ::testing::TestWithParam<ProxyRun> {
 protected:
  void TearDown() override {
    unsetenv("http_proxy");
    unsetenv("no_proxy");
  }
};

TEST_P(SyncBehindRefusingProxy, DirectTestPassesProxyTestFailsAndTheSecondInstanceGoesDirect) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  RefusingProxy proxy;
  ASSERT_GT(proxy.port(), 0);
  // The service is reached as 127.0.0.1 through the proxy; the beacons go to "localhost",
  // which bypasses it.
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  setenv("http_proxy", proxyUrl.c_str(), 1);
  setenv("no_proxy", "localhost", 1);
  skysync::testing::TempTree tree;
  skysync::testing::UseStandInAccount(server, tree, "10005",
                                      "stat=localhost:" + std::to_string(server.port()) + "\n[sync]\nuse_dns=3\n");
  Settings().joinPlan = GetParam().joinPlan ? 1 : 0;
  engine::SyncLog().Close();
  engine::SyncLog().Open(tree.Path("sync.log"), 0, false, false, false);
  auto log = [&] { return win::Utf8ToWide(tree.Read("sync.log")); };
  ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
  {
    CLocalStoreMgr engine;
    ASSERT_EQ(engine.Start(), 1);
    ASSERT_TRUE(WaitFor([&] {
      return log().find(L"[resp] ProxyTest failed Use Direct. HttpCode=407") != std::wstring::npos;
    })) << win::WideToUtf8(log());
    const std::wstring text = log();
    EXPECT_NE(text.find(L"[resp] DirectTest sucess.\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Dns Cross: 0\r\n"), std::wstring::npos);
    EXPECT_EQ(engine.DnsCross(), 0);
    EXPECT_FALSE(CommandManager().Session().directTest);
    ASSERT_NE(engine.ConnectivityTest(), nullptr);
    EXPECT_EQ(engine.ConnectivityTest()->ProxyPresent(), 1);
    EXPECT_EQ(engine.ConnectivityTest()->DirectPassed(), 1);
    EXPECT_EQ(engine.ConnectivityTest()->ProxyPassed(), 0);
    EXPECT_GE(proxy.refused(), 1);
    // The proxy refused: the second instance bypasses it from now on, the first does not.
    OneGet direct, proxied;
    EXPECT_EQ(direct.Run(CommandManager().LibraryB(), server.baseUrl() + "/speedtest.css"), 200);
    EXPECT_EQ(proxied.Run(CommandManager().LibraryA(), server.baseUrl() + "/speedtest.css"), 407);

    if (GetParam().joinPlan) {
      // The connectivity test's report, and the refused proxy test counted as a server error.
      ASSERT_TRUE(WaitFor([&] { return server.StatReports().size() >= 2; }));
      std::vector<std::string> reports = server.StatReports();
      ASSERT_EQ(reports.size(), 2u);
      std::sort(reports.begin(), reports.end(), [](const std::string& a, const std::string& b) {
        return a.find("type=ieproxy") != std::string::npos && b.find("type=ieproxy") == std::string::npos;
      });
      // Pairs in the order they were added, each followed by "&".
      EXPECT_EQ(reports[0].rfind("type=ieproxy&bUseIEProxy=1&bDirectOK=1&bProxyOK=0&pver=3&devtype=", 0), 0u)
          << reports[0];
      EXPECT_NE(reports[0].find("&qid=10005&"), std::string::npos) << reports[0];
      EXPECT_NE(reports[0].find("&devid=dev1&rtick="), std::string::npos) << reports[0];
      EXPECT_EQ(reports[0].back(), '&') << reports[0];
      EXPECT_EQ(reports[1].rfind("type=error&errtype=21&errcode=407&errcounts=1&st=0&cmd=User.ProxyTest&ext=&pver=3&", 0),
                0u)
          << reports[1];
    } else {
      // Refused at the sender: nothing was started, so nothing can arrive later.
      EXPECT_EQ(log().find(L"[stat] "), std::wstring::npos);
      EXPECT_TRUE(server.StatReports().empty());
    }
    engine.Stop();
  }
  CommandManager().Unbind();
  Settings().joinPlan = 1;
  engine::SyncLog().Close();
}

INSTANTIATE_TEST_SUITE_P(JoinPlan, SyncBehindRefusingProxy, ::testing::Values(ProxyRun{true}, ProxyRun{false}),
                         [](const auto& info) { return info.param.joinPlan ? "On" : "Off"; });

TEST(SyncWithoutProxy, NoTestIsSentAndAConfiguredResolverChoiceWins) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  skysync::testing::TempTree tree;
  // A configured resolver choice wins over the automatic one.
  skysync::testing::UseStandInAccount(server, tree, "10006",
                                      "stat=localhost:" + std::to_string(server.port()) + "\n[sync]\nuse_dns=1\n");
  engine::SyncLog().Close();
  engine::SyncLog().Open(tree.Path("sync.log"), 0, false, false, false);
  ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
  {
    CLocalStoreMgr engine;
    ASSERT_EQ(engine.Start(), 1);
    ASSERT_NE(engine.ConnectivityTest(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return tree.Read("sync.log").find("Dns Cross: 1\r\n") != std::string::npos; }))
        << tree.Read("sync.log");
    EXPECT_EQ(engine.ConnectivityTest()->ProxyPresent(), 0);
    EXPECT_EQ(engine.ConnectivityTest()->DirectStarted(), 0);
    EXPECT_EQ(engine.DnsCross(), 1);
    EXPECT_TRUE(CommandManager().Session().directTest);
    EXPECT_EQ(tree.Read("sync.log").find("[req] DirectTest"), std::string::npos);
    engine.Stop();
  }
  EXPECT_TRUE(server.StatReports().empty());
  CommandManager().Unbind();
  engine::SyncLog().Close();
}

// A download of a large file offers its two addresses to the download speed test: each gets
// one "speedtest.css" request, both speeds go out as one report, and the time is kept so the
// next run within ten days skips the test.
TEST(SyncDownloadSpeedTest, BothAddressesAreTimedReportedAndTheTimeKept) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  skysync::testing::TempTree tree;
  const std::string port = std::to_string(server.port());
  skysync::testing::UseStandInAccount(server, tree, "10007", "stat=localhost:" + port + "\n[sync]\nuse_dns=3\n");
  Settings().joinPlan = 1;
  engine::SyncLog().Close();
  engine::SyncLog().Open(tree.Path("sync.log"), 0, false, false, false);
  engine::SyncLog().SetCategories({1});  // the protocol lines
  ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
  const std::wstring hostA = L"127.0.0.1:" + win::Utf8ToWide(port), hostB = L"localhost:" + win::Utf8ToWide(port);
  {
    CLocalStoreMgr engine;
    bool offered = false;
    engine.SetStepHook([&] {
      if (offered || !engine.DownSpeedTest()) return;
      offered = true;
      engine.DownSpeedTest()->MaybeStart(1 << 20, hostA, L" " + hostA + L"," + hostB);
    });
    ASSERT_EQ(engine.Start(), 1);
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& r : server.StatReports())
        if (r.find("type=tsspeed&") == 0) return true;
      return false;
    })) << tree.Read("sync.log");
    std::string report;
    for (const std::string& r : server.StatReports())
      if (r.find("type=tsspeed&") == 0) report = r;
    EXPECT_EQ(report.rfind("type=tsspeed&host1=127.0.0.1%3A" + port + "&speed1=", 0), 0u) << report;
    EXPECT_NE(report.find("&host2=localhost%3A" + port + "&speed2="), std::string::npos) << report;
    ASSERT_TRUE(WaitFor([&] { return tree.Read("sync.log").find("[DownSpeedTest] End") != std::string::npos; }))
        << tree.Read("sync.log");
    const std::string log = tree.Read("sync.log");
    EXPECT_NE(log.find("[req] SpeedTest.css @ 127.0.0.1:" + port), std::string::npos) << log;
    EXPECT_NE(log.find("/speedtest.css?method=Download.SpeedTest&devtype="), std::string::npos) << log;
    EXPECT_TRUE(engine.DownSpeedTest()->Closed());
    engine.Stop();
  }
  const int64_t kept = Settings().GetUserInt64(L"DownSpeedTestTime");
  EXPECT_GT(kept, 0);
  // Within ten days the next engine skips the test.
  {
    CLocalStoreMgr engine;
    std::atomic<int> state{0};  // 1 offered and closed without sending, 2 started
    engine.SetStepHook([&] {
      if (state.load() != 0 || !engine.DownSpeedTest()) return;
      engine.DownSpeedTest()->MaybeStart(1 << 20, hostA, hostB);
      state = engine.DownSpeedTest()->Started() ? 2 : engine.DownSpeedTest()->Closed() ? 1 : 3;
    });
    ASSERT_EQ(engine.Start(), 1);
    ASSERT_TRUE(WaitFor([&] { return state.load() != 0; }));
    EXPECT_EQ(state.load(), 1);
    engine.Stop();
  }
  engine::SyncLog().SetCategories({});
  CommandManager().Unbind();
  engine::SyncLog().Close();
}

}  // namespace

namespace {

TEST(SyncRouteTest, PicksTheFasterOfTwoAddressesReportsItAndReusesTheStoredChoice) {
  cs::CloudServer slow, fast;
  ASSERT_TRUE(slow.running());
  ASSERT_TRUE(fast.running());
  // The direct route's test download is held back two seconds: 256 KiB in over 2 s is below
  // the 170 bytes/ms under which the proxy route is worth taking.
  ASSERT_TRUE(slow.SetFault({.method = "speedtest", .delayMs = 2000}));
  skysync::testing::TempTree tree;
  skysync::testing::UseStandInAccount(slow, tree, "10007", "stat=" + slow.hostPort() + "\n");
  engine::SyncLog().Close();
  engine::SyncLog().Open(tree.Path("sync.log"), 0, false, false, false);
  ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));

  ServiceConfigRecord config;
  const std::wstring a = win::Utf8ToWide(slow.hostPort()), b = win::Utf8ToWide(fast.hostPort());
  config.api.host = a;
  config.api.first = {a, L"dx", L"d"};
  config.api.second = {b, L"px", L"p"};
  config.api.testUrl1 = L"http://" + a + L"/speedtest.dat";
  config.api.testUrl2 = L"HTTP://" + b + L"/SpeedTest.dat";
  config.cip = L"127.0.0.1";
  {
    CLocalStoreMgr engine;
    engine.ChooseApiRoute(config);
    ASSERT_TRUE(engine.RouteSelector().Started());
    ASSERT_TRUE(WaitFor([&] {
      engine.RouteSelector().Step();
      return engine.RouteSelector().Finished();
    }));
    EXPECT_EQ(engine.ApiIndex(), 1);
    EXPECT_EQ(CommandManager().Session().feedback, L"px");
    EXPECT_NE(tree.Read("sync.log").find("[ApiSpeedTest] Finish: proxy[1] name[px]"), std::string::npos)
        << tree.Read("sync.log");
    EXPECT_EQ(Settings().GetUserString(L"apiname", L""), L"px");
    ASSERT_TRUE(WaitFor([&] { return !slow.StatReports().empty(); }));
    const std::string report = slow.StatReports().at(0);
    EXPECT_EQ(report.rfind("type=proxy&name=px&proxy=1&time=", 0), 0u) << report;
    EXPECT_NE(report.find("&dsize=262144&psize=262144&"), std::string::npos) << report;
    EXPECT_NE(report.find("&old=0&pver=3&"), std::string::npos) << report;
    // One measurement per engine: a later configuration leaves the choice alone.
    engine.ChooseApiRoute(config);
    EXPECT_EQ(slow.StatReports().size(), 1u);
  }
  // The next engine finds the stored choice for the same client address and measures nothing.
  CommandManager().UpdateSession([](SenderSession& session) { session.feedback.clear(); });
  {
    CLocalStoreMgr engine;
    engine.ChooseApiRoute(config);
    EXPECT_FALSE(engine.RouteSelector().Started());
    EXPECT_EQ(CommandManager().Session().feedback, L"px");
    ASSERT_TRUE(WaitFor([&] { return slow.StatReports().size() == 2; }));
    EXPECT_NE(slow.StatReports().at(1).find("&name=px&proxy=1&time=0&"), std::string::npos) << slow.StatReports().at(1);
    EXPECT_NE(slow.StatReports().at(1).find("&old=1&"), std::string::npos) << slow.StatReports().at(1);
  }
  CommandManager().Unbind();
  engine::SyncLog().Close();
}

}  // namespace
