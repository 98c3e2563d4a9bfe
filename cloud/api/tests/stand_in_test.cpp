// Requests composed by the engine against the cloud service stand-in, through the maker's
// HTTP library loaded as a signed module.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cloud_server_fixture.h"
#include "fake_http.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "win/text.h"

using namespace skyapi;
using namespace skyapi::testing;
namespace cs = cloudservice::testing;

namespace {

class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("10001", "pw");
    ASSERT_FALSE(account.qid.empty());
    env.devId = "dev-1";
    env.devName = L"test box";
    env.productId = L"P1";
    env.userName = L"10001";
    env.loginHost = win::Utf8ToWide(server.hostPort());
    env.dnsCross = 0;
    ASSERT_TRUE(mgr.Init());
    EXPECT_EQ(mgr.LibraryPath().rfind(L"/VexaNetUL.so"), mgr.LibraryPath().size() - 13);
  }

  // Sends one command and waits for it to come back checked and parsed.
  std::unique_ptr<CmdContext> Run(int command, int kind, engine::CSignRequest params = {},
                                  const std::wstring& address = L"") {
    const uint32_t seq = mgr.SendCommand(command, kind, params, address, 0, nullptr, L"");
    EXPECT_NE(seq, 0u);
    if (!sink.WaitFinished(1)) return nullptr;
    auto context = sink.TakeFinished(mgr);
    if (!context) return nullptr;
    EXPECT_EQ(context->sequence, seq);
    mgr.CheckReply(context.get());
    return context;
  }

  engine::CSignRequest Cookies() const {
    engine::CSignRequest params;
    params.AddParam("q", account.q.c_str());
    params.AddParam("t", account.t.c_str());
    return params;
  }

  // Configuration and login, as the engine does them first.
  void SignIn() {
    auto config = Run(kCmdGetConfigV4, kHostLogin, Cookies());
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->errorType, kErrOk) << win::WideToUtf8(config->GetResultText());
    auto* reply = config->Reply<ConfigReply>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->api.http, win::Utf8ToWide(server.hostPort()));
    env.SetHostConfig(std::shared_ptr<const ConfigReply>(static_cast<ConfigReply*>(config->reply.release())));

    auto login = Run(kCmdLogin, kHostLogin, Cookies());
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->errorType, kErrOk) << win::WideToUtf8(login->GetResultText());
    ASSERT_EQ(env.Login().qid, "10001");
    ASSERT_EQ(env.Login().transKey.size(), 32u);
  }

  void UseApiHosts(const std::wstring& http, const std::wstring& firstAlternate) {
    auto config = std::make_shared<ConfigReply>(*env.HostConfig());
    config->api.http = http;
    config->api.addr1[0] = firstAlternate;
    config->api.addr1[2] = L"n";
    config->api.addr2[0] = L"";
    config->api.backup = L"";
    env.SetHostConfig(config);
  }

  cs::CloudServer server;
  cs::AccountCookies account;
  RecordingSink sink;
  ApiEnvironment env;
  CmdMgr mgr{env, sink};
};

TEST_F(StandIn, SignedRequestsReachTheServiceAndRepliesComeBackParsed) {
  SignIn();
  auto detail = Run(kCmdUserDetail, kHostApi);
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->errorType, kErrOk) << win::WideToUtf8(detail->GetResultText());
  auto* d = detail->Reply<UserDetailReply>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->is_certified_user, 1);
  EXPECT_GE(d->login_count, 1);
  EXPECT_EQ(d->total_size, int64_t(10) << 30);
  EXPECT_EQ(detail->result.attempts, 1);

  // A request the service does not accept: the signature of another secret.
  const std::wstring secret = engine::GetApiSignSecret();
  engine::SetApiSignSecret(L"00000000000000000000000000000000");
  auto refused = Run(kCmdUserDetail, kHostApi);
  engine::SetApiSignSecret(secret);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->errorType, kErrLogic);
  EXPECT_NE(refused->errorCode, 0);
}

TEST_F(StandIn, CommandsSentFromSeveralThreadsComeBackOnceEachWhileOthersAreCancelled) {
  // Client threads send while the engine cancels and takes finished commands: every
  // command ends either taken once by its owner or dropped by its cancel, and none is read
  // after it ended (the sanitizer builds see that).
  SignIn();
  constexpr int kPerThread = 30;
  std::mutex sentLock;
  std::set<uint32_t> sent;
  std::atomic<int> sendersDone{0};
  auto sender = [&](int id) {
    for (int n = 0; n < kPerThread; ++n) {
      engine::CSignRequest params;
      const uint32_t seq = mgr.SendCommand(kCmdUserDetail, kHostApi, params, L"", 0, nullptr, L"");
      {
        std::lock_guard<std::mutex> hold(sentLock);
        EXPECT_TRUE(sent.insert(seq).second) << seq;
      }
      if (n % 10 == 5 + id) mgr.FirstLibrary()->SetIntOption("cancel_all_task", 1);
    }
    ++sendersDone;
  };
  std::thread a(sender, 0), b(sender, 1);
  std::map<uint32_t, int> taken;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit && !(sendersDone.load() == 2 && mgr.HeldCommands() == 0)) {
    sink.WaitFinished(1, std::chrono::seconds(1));
    while (auto context = sink.TakeFinished(mgr)) {
      ++taken[context->sequence];
      mgr.CheckReply(context.get());
      EXPECT_EQ(context->errorType, kErrOk) << win::WideToUtf8(context->GetResultText());
    }
  }
  a.join();
  b.join();
  EXPECT_EQ(mgr.HeldCommands(), 0u);
  EXPECT_EQ(sent.size(), 2u * kPerThread);
  EXPECT_FALSE(taken.empty());
  for (const auto& [seq, times] : taken) {
    EXPECT_EQ(times, 1) << seq;
    EXPECT_EQ(sent.count(seq), 1u) << seq;
  }
}

TEST_F(StandIn, FaultSwitchGivesEachErrorCategory) {
  SignIn();
  struct Case {
    const char* name;
    cs::FaultSpec fault;
    int type;
    int code;  // -1: any non-zero
    int serverReports;
    int networkReports;
  } cases[] = {
      {"service errno", {.method = "User.getUserDetail", .errnoValue = 1005, .errmsg = "busy"}, kErrLogic, 1005, 0, 0},
      {"truncated XML", {.method = "User.getUserDetail", .truncate = true}, kErrServerProtocol, 60001, 0, 0},
      {"bare 503", {.method = "User.getUserDetail", .count = 3, .httpStatus = 503}, kErrServerProtocol, 503, 1, 0},
      {"dropped connection", {.method = "User.getUserDetail", .count = 10, .drop = true}, kErrNetwork, -1, 0, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(server.SetFault(c.fault)) << c.name;
    sink.reports.clear();
    // One address and no alternates: every attempt meets the fault.
    auto context = Run(kCmdUserDetail, kHostGiven, {}, win::Utf8ToWide(server.hostPort()));
    ASSERT_NE(context, nullptr) << c.name;
    EXPECT_EQ(context->errorType, c.type) << c.name << " " << win::WideToUtf8(context->GetResultText());
    if (c.code >= 0)
      EXPECT_EQ(context->errorCode, c.code) << c.name;
    else
      EXPECT_NE(context->errorCode, 0) << c.name;
    EXPECT_EQ(context->reply, nullptr) << c.name;
    int serverReports = 0, networkReports = 0;
    for (const auto& r : sink.reports) {
      serverReports += r.kind == kErrServer;
      networkReports += r.kind == kErrNetwork;
    }
    EXPECT_EQ(serverReports, c.serverReports) << c.name;
    EXPECT_EQ(networkReports, c.networkReports) << c.name;
    server.ClearFaults();
  }
  auto healthy = Run(kCmdUserDetail, kHostApi);
  EXPECT_EQ(healthy->errorType, kErrOk);
}

TEST_F(StandIn, RetryUrlsReachTheAlternateAndFailedHostsGoLast) {
  SignIn();
  const std::wstring live = win::Utf8ToWide(server.hostPort());
  const std::wstring dead = L"127.0.0.1:1";  // nothing listens on port 1

  // The first address is dead: the retry URL to the live address answers.
  UseApiHosts(live, dead);
  auto viaRetry = Run(kCmdUserDetail, kHostApi);
  ASSERT_NE(viaRetry, nullptr);
  EXPECT_EQ(viaRetry->errorType, kErrOk) << win::WideToUtf8(viaRetry->GetResultText());
  EXPECT_EQ(viaRetry->result.attempts, 2);
  EXPECT_EQ(std::string(viaRetry->result.url).rfind("http://" + server.hostPort() + "/intf.php?", 0), 0u);

  // A command that fails on the dead address records it as failed ...
  sink.reports.clear();
  auto failed = Run(kCmdUserDetail, kHostGiven, {}, dead);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->errorType, kErrNetwork);
  ASSERT_FALSE(sink.reports.empty());
  EXPECT_EQ(sink.reports[0].kind, kErrNetwork);
  EXPECT_EQ(sink.reports[0].method, "User.getUserDetail");

  // ... so the next request tries the live address first.
  auto reordered = Run(kCmdUserDetail, kHostApi);
  ASSERT_NE(reordered, nullptr);
  EXPECT_EQ(reordered->errorType, kErrOk);
  EXPECT_EQ(reordered->result.attempts, 1);
}

}  // namespace

namespace {

TEST(StandInTls, RequestsGoOverHttpsOnceItIsOn) {
  cs::CloudServer server(cs::ServerOptions{.tls = true});
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("10002", "pw");
  RecordingSink sink;
  ApiEnvironment env;
  env.userName = L"10002";
  env.loginHost = win::Utf8ToWide(server.hostPort());
  env.useHttps = 1;
  CmdMgr mgr(env, sink);
  ASSERT_TRUE(mgr.Init());
  for (IHttpLibrary* library : {mgr.FirstLibrary(), mgr.SecondLibrary()})
    library->SetStringOption("ca_file", server.certificatePath().c_str());

  engine::CSignRequest params;
  params.AddParam("q", account.q.c_str());
  params.AddParam("t", account.t.c_str());
  mgr.SendCommand(kCmdLogin, kHostLogin, params, L"", 0, nullptr, L"");
  ASSERT_TRUE(sink.WaitFinished(1));
  auto login = sink.TakeFinished(mgr);
  mgr.CheckReply(login.get());
  EXPECT_EQ(login->errorType, kErrOk) << win::WideToUtf8(login->GetResultText());
  EXPECT_EQ(std::string(login->result.url).rfind("https://" + server.hostPort() + "/intf.php?", 0), 0u);
  EXPECT_EQ(env.Login().qid, "10002");
}

}  // namespace
