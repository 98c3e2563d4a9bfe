// skysync's request engine against the cloud service stand-in through the signed HTTP
// library module: configuration, login and user detail come back parsed, and faults of the
// service get their error types and codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "cloud_server_fixture.h"
#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "../sync_temp.h"
#include "stand_in_account.h"
#include "transfer_harness.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/text.h"

using namespace skysync;
namespace cs = cloudservice::testing;

namespace {

bool Pump(const std::function<bool(const MSG&)>& done) { return skysync::testing::PumpEngineQueue(done); }

bool WaitFor(UINT kind, uint32_t sequence) {
  return Pump([&](const MSG& m) { return m.message == kind && static_cast<uint32_t>(m.lParam) == sequence; });
}

class SyncServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10001");
    ASSERT_FALSE(account_.qid.empty());
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread stands in for the engine thread
    ASSERT_TRUE(manager_.Bind(win::ProgramDir() + L"/.."));
  }

  // Sends and waits on this thread's queue for the command, as the engine thread does.
  std::unique_ptr<SyncCommand> Run(SendRequest request) {
    const uint32_t sequence = manager_.Send(std::move(request), GetCurrentThreadId(), 7);
    EXPECT_NE(sequence, 0u);
    if (!WaitFor(SYNCMSG_COMMAND_DONE, sequence)) {
      ADD_FAILURE() << "no reply";
      return nullptr;
    }
    std::unique_ptr<SyncCommand> command = manager_.Take(sequence);
    if (command) manager_.HandleResult(*command);
    return command;
  }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  SyncCmdMgr manager_;
};

TEST_F(SyncServiceTest, ConfigurationLoginAndUserDetailComeBackParsed) {
  const std::string login = account_.LoginText();
  auto config = Run(catalogue::GetConfig(login));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->errorType, kErrOk) << win::WideToUtf8(FormatCommandError(*config)) << config->body();
  EXPECT_NE(dynamic_cast<ServiceConfigRecord*>(config->reply.get()), nullptr);

  auto signedIn = Run(catalogue::Login(login));
  ASSERT_NE(signedIn, nullptr);
  ASSERT_EQ(signedIn->errorType, kErrOk) << win::WideToUtf8(FormatCommandError(*signedIn)) << signedIn->body();
  auto* record = dynamic_cast<LoginRecord*>(signedIn->reply.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->qid, "10001");
  EXPECT_FALSE(record->token.empty());
  manager_.UpdateSession([&](SenderSession& s) { s.token = record->token; });

  auto detail = Run(catalogue::GetUserDetail(false));
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->errorType, kErrOk) << win::WideToUtf8(FormatCommandError(*detail)) << detail->body();
  auto* user = dynamic_cast<UserDetailRecord*>(detail->reply.get());
  ASSERT_NE(user, nullptr);
  EXPECT_GT(user->totalSize, 0);
}

TEST_F(SyncServiceTest, FaultsGetTheirTypesAndCodes) {
  const std::string login = account_.LoginText();
  auto signedIn = Run(catalogue::Login(login));
  ASSERT_NE(signedIn, nullptr);
  ASSERT_NE(dynamic_cast<LoginRecord*>(signedIn->reply.get()), nullptr);
  manager_.UpdateSession([&](SenderSession& s) { s.token = dynamic_cast<LoginRecord*>(signedIn->reply.get())->token; });

  const struct {
    cs::FaultSpec fault;
    int32_t type, code;
    std::wstring message;
  } cases[] = {
      {{.method = "User.getUserDetail", .errnoValue = 31001, .httpStatus = 514, .errmsg = "\xE5\xBF\x99"}, kErrLogic, 31001, L"忙"},
      {{.method = "User.getUserDetail", .errnoValue = 31002}, kErrLogic, 31002, L""},
      // A 514 whose message is no UTF-8 at all, and one without any errno header.
      {{.method = "User.getUserDetail", .errnoValue = 31003, .httpStatus = 514, .errmsg = "\xFF\xFE\x80\x01"}, kErrLogic, 31003, L""},
      {{.method = "User.getUserDetail", .httpStatus = 514}, kErrLogic, 514, L""},
      {{.method = "User.getUserDetail", .truncate = true}, kErrServerProtocol, -1, L""},
      // Enough failures to outlast the library's own retries: the task ends failed.
      {{.method = "User.getUserDetail", .count = 10, .httpStatus = 503}, kErrServerProtocol, 503, L""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(server_.SetFault(c.fault));
    auto detail = Run(catalogue::GetUserDetail(false));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->errorType, c.type) << win::WideToUtf8(FormatCommandError(*detail));
    if (c.code >= 0) {
      EXPECT_EQ(detail->errorCode, c.code);
    } else {
      EXPECT_TRUE(detail->errorCode == kReplyUnusable || detail->errorCode == kReplyCorrupt) << detail->errorCode;
    }
    if (!c.message.empty()) {
      EXPECT_EQ(detail->errorMessage, c.message);
    }
    EXPECT_EQ(detail->reply, nullptr);
    server_.ClearFaults();
  }
}

TEST_F(SyncServiceTest, PollHttpsTestAndResend) {
  auto signedIn = Run(catalogue::Login(account_.LoginText()));
  ASSERT_NE(signedIn, nullptr);
  ASSERT_NE(dynamic_cast<LoginRecord*>(signedIn->reply.get()), nullptr);
  manager_.UpdateSession([&](SenderSession& s) { s.token = dynamic_cast<LoginRecord*>(signedIn->reply.get())->token; });

  // The long poll stays with the manager and ends with a verdict (a version the account has
  // not reached is answered at once).
  manager_.UpdateSession([&](SenderSession& s) { s.config.p.host = win::Utf8ToWide(server_.hostPort()); });
  const uint32_t poll = manager_.PollVersion(1 << 30, GetCurrentThreadId(), 3);
  ASSERT_NE(poll, 0u);
  ASSERT_TRUE(WaitFor(SYNCMSG_VERSION_REPLY, poll));
  SyncCommand* pending = manager_.PendingPoll(poll);
  ASSERT_NE(pending, nullptr);
  PollInput in{pending->result().httpStatus, pending->result().state, pending->Header("Date")};
  int32_t serverTime = 0;
  const VersionVerdict verdict = ParseVersionReply(in, pending->body().data(), pending->body().size(), serverTime);
  EXPECT_TRUE(verdict == kPollChanged || verdict == kPollNothingNew) << verdict << " " << pending->body();
  manager_.DropPoll();
  EXPECT_EQ(manager_.PendingPoll(poll), nullptr);

  // The https test is sent once in the manager's life.
  EXPECT_NE(manager_.SendHttpsTest(account_.LoginText(), GetCurrentThreadId(), 4), 0u);
  EXPECT_EQ(manager_.SendHttpsTest(account_.LoginText(), GetCurrentThreadId(), 5), 0u);
  EXPECT_FALSE(manager_.Session().useHttps);

  // A resent command keeps its sequence number and comes back parsed.
  auto detail = Run(catalogue::GetUserDetail(false));
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(manager_.Resend(*detail, GetCurrentThreadId(), 6));
  ASSERT_TRUE(WaitFor(SYNCMSG_COMMAND_DONE, detail->sequence()));
  auto again = manager_.Take(detail->sequence());
  ASSERT_NE(again, nullptr);
  manager_.HandleResult(*again);
  EXPECT_EQ(again->errorType, kErrOk) << again->body();
  EXPECT_NE(dynamic_cast<UserDetailRecord*>(again->reply.get()), nullptr);
  EXPECT_EQ(again->plan().params.GetParam(L"token"), win::Utf8ToWide(manager_.Session().token));
}

TEST_F(SyncServiceTest, FullListingPagesComeBackParsedAndStalePagesAreDropped) {
  // The response log is on: the login reply's token, key and iv must not reach it.
  engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, true, false);
  engine::SyncLog().SetCategories({2, 12});
  auto signedIn = Run(catalogue::Login(account_.LoginText()));
  ASSERT_NE(signedIn, nullptr);
  auto* login = dynamic_cast<LoginRecord*>(signedIn->reply.get());
  ASSERT_NE(login, nullptr);
  manager_.UpdateSession([&](SenderSession& s) { s.token = login->token; });
  for (const wchar_t* folder : {L"\\top", L"\\top\\inner"}) {
    auto made = Run(catalogue::CreateDir(EventPaths{folder, L"", 100, 200, 16, true}));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->errorType, kErrOk) << made->body();
  }

  // Pages of two: the first ends with the position of the next.
  const auto listing = [&](const std::wstring& position, bool current) {
    SendRequest page;
    page.command = kCmdAllNodes;
    if (!position.empty()) page.params.AddParamW(L"position", position);
    page.params.AddParam("count", "2");
    const uint32_t sequence = manager_.Send(std::move(page), GetCurrentThreadId(), 9);
    manager_.allNodesSequence = current ? sequence : sequence + 1000;
    std::unique_ptr<SyncCommand> command;
    if (WaitFor(SYNCMSG_COMMAND_DONE, sequence)) command = manager_.Take(sequence);
    if (command) manager_.HandleResult(*command);
    return command;
  };
  auto first = listing(L"", true);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->errorType, kErrOk) << first->body();
  auto* page = dynamic_cast<AllNodesPageRecord*>(first->reply.get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->nodes.size(), 2u) << first->body();
  EXPECT_FALSE(page->position.empty());
  EXPECT_GT(page->ver, 0);
  const SyncFileRecord* top = nullptr;
  const SyncFileRecord* inner = nullptr;
  for (const auto& [id, node] : page->nodes) {
    EXPECT_EQ(id, node.nodeId);
    EXPECT_EQ(node.type, 1);
    (node.name == L"top" ? top : inner) = &node;
  }
  ASSERT_NE(top, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->name, L"inner");
  EXPECT_EQ(inner->parentNodeId, top->nodeId);
  EXPECT_EQ(inner->createTime, 100u);

  auto last = listing(page->position, true);
  ASSERT_NE(last, nullptr);
  auto* end = dynamic_cast<AllNodesPageRecord*>(last->reply.get());
  ASSERT_NE(end, nullptr) << last->body();
  EXPECT_TRUE(end->nodes.empty());
  EXPECT_TRUE(end->position.empty());

  // A page of a listing that a newer one replaced: no record, no error.
  auto stale = listing(L"", false);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(stale->errorType, kErrOk);
  EXPECT_EQ(stale->reply, nullptr);
  EXPECT_NE(stale->body().find("dir_info"), std::string::npos);

  engine::SyncLog().Close();
  const std::string log = win::WideToUtf8(win::Utf16LeToWide(tree_.Read("sync.log").substr(2)));
  EXPECT_NE(log.find("[PROTOCOL] response\r\n"), std::string::npos);
  EXPECT_NE(log.find("token=\"******\""), std::string::npos) << log;
  EXPECT_NE(log.find("[resp] GetAllNodes ret:2, dir:2, file:0"), std::string::npos) << log;
  for (const std::string& secret : {login->token, login->key, login->iv}) EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(SyncServiceTest, InterfaceRequestsNeedALoginAndReachTheEngineThread) {
  std::string ini = "[server]\nlogin=" + server_.hostPort() + "\napi=" + server_.hostPort() + "\nweb=" +
                    server_.hostPort() + "\n";
  if (!server_.signSecret().empty()) ini += "sign_salt=" + server_.signSecret() + "\n";
  CSync sync(L"2", {tree_.Write("prog/sync.ini", ini), tree_.Path("appdata"), win::ProgramDir() + L"/.."});
  sync.SetUser(L"10001", 0);
  sync.SetPwd(win::Utf8ToWide(account_.LoginText()).c_str());
  Settings().version = "1.0";
  EXPECT_EQ(sync.RequestUserTask(), 0);  // not logged in: nothing is sent
  auto signedIn = Run(catalogue::Login(account_.LoginText()));
  ASSERT_NE(signedIn, nullptr);
  ASSERT_NE(dynamic_cast<LoginRecord*>(signedIn->reply.get()), nullptr);
  Settings().SetToken(dynamic_cast<LoginRecord*>(signedIn->reply.get())->token);
  Engine().publicState = [] { return static_cast<int32_t>(kPublicLoggedIn); };
  Engine().threadId = GetCurrentThreadId();
  EXPECT_EQ(sync.RequestUserTask(), 1);
  EXPECT_EQ(sync.RequestUserTask(), 0);  // both throttled for 5 s

  std::vector<int32_t> done;
  Pump([&](const MSG& m) {
    if (m.message != SYNCMSG_COMMAND_DONE) return false;
    std::unique_ptr<SyncCommand> command = CommandManager().Take(static_cast<uint32_t>(m.lParam));
    EXPECT_NE(command, nullptr);
    if (!command) return true;
    CommandManager().HandleResult(*command);
    // Classified: the stand-in may not know every account method, but it answers each.
    EXPECT_TRUE(command->errorType == kErrOk || command->errorType == kErrLogic) << command->body();
    done.push_back(command->plan().command);
    return done.size() == 2;
  });
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<int32_t>{kCmdDevices, kCmdLevelInfo}));
  Engine().publicState = nullptr;
  Engine().threadId = 0;
  Settings().SetToken("");
}

}  // namespace
