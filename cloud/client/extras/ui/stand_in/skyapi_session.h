// The stand-in tests' session: a folder of its own for the data and configuration homes, the
// cloud service stand-in, one account, the engine binding over skyapi.so signed in as it, and
// the main window the binding posts to.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "duplicate_fakes.h"
#include "temp_tree.h"

namespace extras::testing {

class SkyapiSessionTest : public ::testing::Test {
 protected:
  static constexpr std::chrono::seconds kLimit{90};

  explicit SkyapiSessionTest(std::string accountId) : accountId_(std::move(accountId)) {}
  void SetUp() override {
    duptest::UseDefaultSkin();
    ASSERT_TRUE(server.running());
    account = server.CreateAccount(accountId_, "pw");
    binding = std::make_unique<desk::ZErozeimpl>(&bindingHost);
    ASSERT_TRUE(desk::testing::SignInOverSkyapi(*binding, view, main.hwnd, win::Utf8ToWide(accountId_),
                                                account.LoginText(), server.hostPort(), kLimit, ini));
  }
  void TearDown() override {
    if (binding) {
      EXPECT_EQ(binding->Stop(), 1);
    }
    binding.reset();
    Pump();
    std::remove(ini.c_str());
  }

  enginetest::TempTree tree;  // first: everything after it keeps its files there
  cloudservice::testing::CloudServer server;
  cloudservice::testing::AccountCookies account;
  std::string ini;
  desk::testing::TestHost bindingHost;
  desk::testing::ViewRecorder view;
  desk::testing::MessageWindow main;
  std::unique_ptr<desk::ZErozeimpl> binding;

 private:
  std::string accountId_;
};

}  // namespace extras::testing
