// skysync's settings for a new account on the cloud service stand-in: "sync.ini" naming the
// stand-in as login and API host (with its signing salt), the user and its login text.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "cloud_server_fixture.h"
#include "sync/base/settings.h"
#include "../sync_temp.h"
#include "win/text.h"

namespace skysync::testing {

// "sync.ini" naming the stand-in as login and API host, with its signing salt.
inline std::string StandInIni(cloudservice::testing::CloudServer& server) {
  std::string ini = "[server]\nlogin=" + server.hostPort() + "\napi=" + server.hostPort() + "\n";
  if (!server.signSecret().empty()) ini += "sign_salt=" + server.signSecret() + "\n";
  return ini;
}

inline cloudservice::testing::AccountCookies UseStandInAccount(cloudservice::testing::CloudServer& server,
                                                               const TempTree& tree, const std::string& qid,
                                                               const std::string& extraIni = "") {
  cloudservice::testing::AccountCookies account = server.CreateAccount(qid, "pw");
  EXPECT_FALSE(account.qid.empty());
  const std::string ini = StandInIni(server) + extraIni;
  Settings().Init(L"2", {tree.Write("prog/sync.ini", ini), tree.Path("appdata")});
  Settings().SetUser(win::Utf8ToWide(qid), 0);
  Settings().SetLoginText(win::Utf8ToWide(account.LoginText()));
  Settings().version = "1.0";
  Settings().deviceId = "dev1";
  Settings().deviceName = L"pc";
  return account;
}

}  // namespace skysync::testing
