// Settings of a signed-in user with fixed identity and service hosts, for the tests of the
// signed parameters and of the requests.
#pragma once
#include <gtest/gtest.h>

#include "sync/base/settings.h"
#include "sync_temp.h"

namespace skysync::testing {

class ServiceSettingsTest : public ::testing::Test {
 protected:
  static constexpr const char* kIni =
      "[server]\nsign_salt=0123456789abcdef0123456789abcdef\napi=api.test\ndns=dns.test\nservice=svc.test\n"
      "web=web.test\nlogin=login.test\nlogin_fallback=10.0.0.1\n";

  void SetUp() override {
    Settings().Init(L"2", {IniFile(), tree_.Path("appdata")});
    Settings().SetUser(L"u1", 0);
    Settings().version = "3.1";
    Settings().deviceId = "dev9";
    Settings().deviceName = L"pc 1";
    Settings().productId = L"p7";
    Settings().clientIp.clear();
    Settings().SetToken("tok");
  }
  void TearDown() override {
    Settings().SetToken("");
    Settings().SetServiceHost(L"api", L"");
    Settings().ssl = 0;
  }
  std::wstring IniFile() { return tree_.Write("prog/sync.ini", kIni + extraIni_); }

  TempTree tree_;
  std::string extraIni_;  // further sections of sync.ini; SetUp again to read them
};

}  // namespace skysync::testing
