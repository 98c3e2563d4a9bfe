// Internet options from the desktop's proxy environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "win/inet.h"
#include "win/testing/net_interfaces.h"

namespace {

using win::testing::FakeNetInterfaces;

class ProxyEnv {
 public:
  ProxyEnv() {
    for (const char* name : kNames) unsetenv(name);
  }
  ~ProxyEnv() {
    for (const char* name : kNames) unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "no_proxy",   "NO_PROXY",   "auto_proxy",  "AUTO_PROXY"};
};

TEST(Inet, NoProxyEnvironmentMeansDirect) {
  ProxyEnv env;
  win::InternetProxyOptions options;
  ASSERT_TRUE(win::QueryInternetProxyOptions(options));
  EXPECT_EQ(options.flags, PROXY_TYPE_DIRECT);
  EXPECT_TRUE(options.server.empty());
}

TEST(Inet, ProxyVariablesBecomeWinInetServerText) {
  ProxyEnv env;
  setenv("HTTP_PROXY", "http://me:pw@proxy:8080/", 1);
  setenv("https_proxy", "other:81", 1);
  setenv("no_proxy", "localhost,.lan", 1);
  setenv("auto_proxy", "http://wpad/proxy.pac", 1);
  win::InternetProxyOptions options;
  ASSERT_TRUE(win::QueryInternetProxyOptions(options));
  EXPECT_EQ(options.flags, PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL);
  EXPECT_EQ(options.server, L"http=proxy:8080;https=other:81");
  EXPECT_EQ(options.bypass, L"localhost;.lan");
  EXPECT_EQ(options.autoConfigUrl, L"http://wpad/proxy.pac");
}

TEST(Inet, ConnectedStateFollowsTheInterfacesThatAreUp) {
  using D = FakeNetInterfaces::Device;
  const D lo = FakeNetInterfaces::kLoopback;
  const D eth = FakeNetInterfaces::kEthernet;
  const D ethDown{"eth1", "1", "0x1002", "down"};
  const D ethNoCarrier{"eth2", "1", "0x1003", "down"};
  const D ppp = FakeNetInterfaces::kPpp;
  const D pppDown{"ppp1", "512", "0x10d0", "unknown"};
  const D tun{"tun0", "65534", "0x1091", nullptr};
  const D wlan{"wlan0", "1", "0x1003", nullptr};
  struct Case {
    const char* machine;
    std::initializer_list<D> devices;
    BOOL connected;
    DWORD state;
  };
  const Case cases[] = {
      {"loopback only", {lo}, FALSE, 0},
      {"nothing at all", {}, FALSE, 0},
      {"a wired LAN", {lo, eth}, TRUE, INTERNET_CONNECTION_LAN},
      {"interfaces down or without carrier", {lo, ethDown, ethNoCarrier, pppDown}, FALSE, 0},
      {"dial-up only", {lo, ppp, ethDown}, TRUE, INTERNET_CONNECTION_MODEM},
      {"a point-to-point tunnel", {tun}, TRUE, INTERNET_CONNECTION_MODEM},
      {"a LAN and a dial-up link", {eth, ppp}, TRUE, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_MODEM},
      {"an interface without an operstate file", {wlan}, TRUE, INTERNET_CONNECTION_LAN},
  };
  for (const Case& c : cases) {
    FakeNetInterfaces machine(c.devices);
    DWORD state = 0xFF;
    EXPECT_EQ(InternetGetConnectedState(&state, 0), c.connected) << c.machine;
    EXPECT_EQ(state, c.state) << c.machine;
  }
}

TEST(Inet, AMissingInterfaceFolderIsOffline) {
  setenv("SUITE_SYS_CLASS_NET", "/nonexistent/class/net", 1);
  DWORD state = 0xFF;
  EXPECT_FALSE(InternetGetConnectedState(&state, 0));
  EXPECT_EQ(state, 0u);
  unsetenv("SUITE_SYS_CLASS_NET");
}

}  // namespace
