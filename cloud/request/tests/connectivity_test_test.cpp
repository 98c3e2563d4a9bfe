#include "request/connectivity_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "fake_library.h"
#include "win/testing/net_interfaces.h"

using namespace cloudreq;
using cloudreq::testing::FakeLibrary;
using cloudreq::testing::LogCapture;

namespace {

// The engine around the test: records the switch, the requests and the reports.
struct Engine {
  CDirectTest Make(bool proxy, int useDns = 3, bool canSend = true,
                   const wchar_t* proxyFailedLine = ConnectivityTestOptions{}.proxyFailedLine) {
    ConnectivityTestHost host;
    host.hasProxy = [proxy] { return proxy; };
    host.setDirectNoProxy = [this](int v) { switches.push_back(v); };
    host.sendTest = [this, canSend](int command) {
      sent.push_back({command, switches.empty() ? -1 : switches.back()});
      return canSend;
    };
    host.report = [this](int a, int b, int c) { reports.emplace_back(a, b, c); };
    ConnectivityTestOptions options;
    options.useDns = useDns;
    options.proxyFailedLine = proxyFailedLine;
    return CDirectTest(host, options);
  }
  int Switch() const { return switches.empty() ? -1 : switches.back(); }
  std::vector<int> switches;
  std::vector<std::pair<int, int>> sent;  // command, switch while it was sent
  std::vector<std::tuple<int, int, int>> reports;
};

TEST(ConnectivityTest, WithoutProxyNothingIsSentAndTheSwitchIsOn) {
  LogCapture log;
  Engine e;
  CDirectTest test = e.Make(false);
  std::atomic<int> dnsCross{1};
  test.Run(dnsCross);
  EXPECT_EQ(e.Switch(), 1);
  EXPECT_TRUE(e.sent.empty());
  EXPECT_TRUE(e.reports.empty());
  EXPECT_EQ(dnsCross, 1);
  EXPECT_TRUE(log.Has(L"Dns Cross: 1\r\n"));
}

TEST(ConnectivityTest, BehindProxyDnsCrossIsOffUnlessUseDnsSaysOtherwise) {
  for (int useDns : {3, 1, 0}) {
    Engine e;
    CDirectTest test = e.Make(true, useDns);
    std::atomic<int> dnsCross{1};
    test.Run(dnsCross);
    EXPECT_EQ(dnsCross, useDns == 3 ? 0 : useDns) << useDns;
  }
}

struct Outcome {
  int directStatus, directType;
  int proxyStatus, proxyType;  // -1: the proxy test is not sent
  int switchAfter;
  std::tuple<int, int, int> report;
};

class ConnectivityOutcomes : public ::testing::TestWithParam<Outcome> {};

TEST_P(ConnectivityOutcomes, RepliesSetTheSwitchAndReportOnceAtTheEnd) {
  const Outcome& o = GetParam();
  Engine e;
  CDirectTest test = e.Make(true);
  std::atomic<int> dnsCross{1};
  test.Run(dnsCross);
  ASSERT_EQ(e.sent.size(), 1u);
  EXPECT_EQ(e.sent[0], std::make_pair(kCmdDirectTest, 1));  // sent with the proxy bypassed
  EXPECT_EQ(e.Switch(), 0);
  test.OnDirectTestReply(o.directStatus, o.directType);
  if (o.proxyStatus >= 0) {
    ASSERT_EQ(e.sent.size(), 2u);
    EXPECT_EQ(e.sent[1], std::make_pair(kCmdProxyTest, 0));  // sent through the proxy
    EXPECT_TRUE(e.reports.empty());
    test.OnProxyTestReply(o.proxyStatus, o.proxyType);
  } else {
    EXPECT_EQ(e.sent.size(), 1u);
  }
  EXPECT_EQ(e.Switch(), o.switchAfter);
  ASSERT_EQ(e.reports.size(), 1u);
  EXPECT_EQ(e.reports[0], o.report);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectivityOutcomes,
                         ::testing::Values(Outcome{407, 21, -1, -1, 0, {1, 0, 0}},
                                           Outcome{200, 22, -1, -1, 0, {1, 0, 0}},
                                           Outcome{200, 0, 200, 0, 0, {1, 1, 1}},
                                           Outcome{200, 0, 0, 20, 1, {1, 1, 0}}));

TEST(ConnectivityTest, EachEngineWordsTheFailedProxyTestItsOwnWay) {
  LogCapture log;
  Engine e;
  CDirectTest skysync = e.Make(true, 3, true, L"[resp] ProxyTest failed Use Direct. HttpCode=%d, err_type=%d\r\n");
  std::atomic<int> dnsCross{0};
  skysync.Run(dnsCross);
  skysync.OnDirectTestReply(200, 0);
  skysync.OnProxyTestReply(502, 21);
  EXPECT_TRUE(log.Has(L"[resp] ProxyTest failed Use Direct. HttpCode=502, err_type=21\r\n"));
  EXPECT_EQ(e.Switch(), 1);
}

TEST(ConnectivityTest, DirectTestStartsOnceAndAnUnsentRequestReportsNothing) {
  Engine e;
  CDirectTest test = e.Make(true, 3, false);
  std::atomic<int> dnsCross{1};
  test.Run(dnsCross);
  test.StartDirectTest();
  EXPECT_EQ(e.sent.size(), 1u);
  EXPECT_TRUE(e.reports.empty());
}

TEST(ConnectivityTest, ProxyEnvironmentIsAManualProxyAndNoProxyVariablesAreNone) {
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "auto_proxy", "AUTO_PROXY"})
    unsetenv(v);
  EXPECT_FALSE(LogProxySettings());
  setenv("http_proxy", "http://127.0.0.1:9", 1);
  EXPECT_TRUE(LogProxySettings());
  unsetenv("http_proxy");
  setenv("auto_proxy", "http://127.0.0.1:9/proxy.pac", 1);
  EXPECT_TRUE(LogProxySettings());
  unsetenv("auto_proxy");
}

TEST(ConnectivityTest, ADialUpConnectionUsesNoProxyAndTheLogNamesTheWayToTheNet) {
  using win::testing::FakeNetInterfaces;
  setenv("http_proxy", "http://proxy.lan:3128/", 1);
  struct Case {
    const char* machine;
    std::initializer_list<FakeNetInterfaces::Device> devices;
    bool proxy;
    const wchar_t* way;
  };
  const Case cases[] = {
      {"dial-up only", {FakeNetInterfaces::kLoopback, FakeNetInterfaces::kPpp}, false, L"上网方式：拨号上网"},
      {"a LAN", {FakeNetInterfaces::kLoopback, FakeNetInterfaces::kEthernet}, true, L"上网方式：局域网"},
      // Offline is not dial-up: the proxy settings are read all the same.
      {"offline", {FakeNetInterfaces::kLoopback}, true, L"上网方式：局域网"},
  };
  for (const Case& c : cases) {
    FakeNetInterfaces machine(c.devices);
    LogCapture log;
    EXPECT_EQ(LogProxySettings(), c.proxy) << c.machine;
    EXPECT_TRUE(log.Has(c.way)) << c.machine << ": " << win::WideToUtf8(log.Text());
    EXPECT_EQ(log.Has(L"代理服务器: proxy.lan:3128"), c.proxy) << c.machine;
    EXPECT_EQ(log.Has(L"代理服务器"), c.proxy) << c.machine;
  }
  unsetenv("http_proxy");
}

TEST(ConnectivityTest, TestRequestCarriesItsOptionsHeadersAndSignedQueryWithoutLoginValues) {
  LogCapture log;
  FakeLibrary library;
  IHttpTask* task = library.CreateTask();
  TestRequestIdentity id{"pc", "1.2", "dev1", L"pid9"};
  TestRequest r;
  r.method = L"User.DirectTest";
  r.host = L"login.example";
  r.rtick = 77;
  r.sign = [](const engine::CSignRequest& q) { return L"S" + std::to_wstring(q.Entries().size()); };
  r.buildUrl = [](const std::wstring& host, const std::wstring& query) {
    return "http://" + win::WideToUtf8(host) + "/intf.php?" + win::WideToUtf8(query);
  };
  ASSERT_TRUE(StartTestRequest(task, id, r));
  auto& t = library.Task(0);
  EXPECT_EQ(t.url,
            "http://login.example/intf.php?method=User.DirectTest&devtype=pc&v=1.2&devid=dev1&rtick=77&sign=S5&"
            "ofmt=xml&pid=pid9&");
  EXPECT_EQ(t.mode, 0);
  EXPECT_EQ(t.options["timeout"], "30");
  EXPECT_EQ(t.options["retry"], "0");
  EXPECT_EQ(t.options["redirect_mode"], "1");
  EXPECT_EQ(t.headers["Connection"], "close");
  EXPECT_EQ(t.headers["User-Agent"], "pc/1.2");
  EXPECT_EQ(t.headers["Host"], "login.example");
  EXPECT_EQ(t.headers["X-DRAVIK-HOST"], "login.example");
  EXPECT_EQ(t.headers.count("Cookie"), 0u);
  EXPECT_TRUE(log.Has(L"[PROTOCOL] request\r\nlogin.example/intf.php?method=User.DirectTest&"));
  EXPECT_FALSE(StartTestRequest(nullptr, id, r));
}

}  // namespace
