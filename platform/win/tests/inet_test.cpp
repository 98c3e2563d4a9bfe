// Internet options from the desktop's proxy environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "win/inet.h"

namespace {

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
  DWORD state = 0;
  EXPECT_TRUE(InternetGetConnectedState(&state, 0));
  EXPECT_EQ(state, INTERNET_CONNECTION_LAN);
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

}  // namespace
