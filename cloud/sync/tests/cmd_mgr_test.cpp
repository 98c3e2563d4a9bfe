// The request engine between the end of a transfer and the reply handlers: what the HTTP
// library's thread posts (reply notices, the https test, the command itself) and how the
// engine thread classifies the result. Results are made up here as the library would
// report them; time runs on the layer's manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sync/request/cmd_mgr.h"
#include "sync/front/sync_api.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/time.h"

using namespace skysync;

namespace {

struct Posted {
  UINT message;
  LPARAM value;
  ReplyNotice notice;  // SYNCMSG_REPLY
};

// Everything posted to this thread so far; reply notices are freed here.
std::vector<Posted> Drain() {
  std::vector<Posted> posted;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    Posted p{msg.message, msg.lParam, {}};
    if (msg.message == SYNCMSG_REPLY) {
      auto* notice = reinterpret_cast<ReplyNotice*>(msg.lParam);
      p.notice = *notice;
      delete notice;
    }
    posted.push_back(p);
  }
  return posted;
}

class CmdMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread stands in for the engine thread
    Drain();
  }

  std::unique_ptr<SyncCommand> Command(int32_t command) {
    RequestPlan plan;
    plan.command = command;
    plan.method = CommandName(command);
    return std::make_unique<SyncCommand>(manager_, std::move(plan), 41, GetCurrentThreadId());
  }

  // The library reports the result with this header block and body.
  void Report(SyncCommand& command, int32_t state, int32_t status, int32_t transport, const std::string& headers = "",
              const std::string& body = "") {
    HttpTaskResult r{};
    r.state = state;
    r.httpStatus = status;
    r.transportError = transport;
    r.body = body.c_str();
    r.bodyLength = static_cast<uint32_t>(body.size());
    r.headerText = headers.c_str();
    r.diagnostic = "";
    r.url = "http://h.test/intf.php?method=Sync.getAddrV4&qid=1";
    command.OnHttpTaskEvent(nullptr, &r);
  }

  win::ManualClock clock_{1000};
  SyncCmdMgr manager_;
};

TEST_F(CmdMgrTest, FinishedAndFailedResultsAreClassified) {
  const struct {
    int32_t state, status, transport;
    std::string headers, body;
    int32_t type, code;
    std::wstring message;
  } cases[] = {
      {2, 200, 0, "", "", kErrServerProtocol, 0, L""},  // no body is no reply
      {2, 200, 0, "", "<response errno=\"0\" ver=\"7\"/>", kErrOk, 0, L""},
      {2, 200, 0, "", "<?xml version=\"1.0\"?><resp", kErrServerProtocol, kReplyCorrupt, L""},
      {2, 404, 0, "", "", kErrServer, 404, L""},
      {3, 503, 0, "", "", kErrServerProtocol, 503, L""},
      {3, 0, 12029 + 200000, "", "", kErrNetwork, 212029, L""},
      {2, 514, 0, "errno: 31001\r\nContent-Type: text/xml; charset=UTF-8\r\nerrmsg: \xE5\xBF\x99\r\n", "", kErrLogic,
       31001, L"忙"},
      // Garbled headers: the status stays the code, and the message is read without harm.
      {2, 514, 0, "errno: abc\r\nerrmsg: \xFF\xFE\x80\r\n", "", kErrLogic, 514, L""},
      {2, 514, 0, "errno: 99999999999999999999\r\n", "", kErrLogic, 514, L""},
      {2, 514, 0, "errno: -7 \r\n", "", kErrLogic, -7, L""},
      {2, 514, 0, "errno\r\n: 5\r\nerrmsg", "", kErrLogic, 514, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers + c.body + " " + std::to_string(c.status));
    auto command = Command(kCmdAddFile);
    Report(*command, c.state, c.status, c.transport, c.headers, c.body);
    Drain();
    manager_.HandleResult(*command);
    EXPECT_EQ(command->errorType, c.type);
    EXPECT_EQ(command->errorCode, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(command->errorMessage, c.message);
    }
  }
}

TEST_F(CmdMgrTest, YoungConnectionLossOnAWorkingNetworkIsNotReported) {
  auto young = Command(kCmdAddFile);
  clock_.Advance(20000);
  Report(*young, 3, 0, 12029);
  std::vector<Posted> posted = Drain();
  ASSERT_EQ(posted.size(), 1u);  // no network notice, but the command is delivered
  EXPECT_EQ(posted[0].message, static_cast<UINT>(SYNCMSG_COMMAND_DONE));
  EXPECT_EQ(posted[0].value, 41);

  auto old = Command(kCmdAddFile);
  clock_.Advance(SyncCmdMgr::kYoungErrorMs);
  Report(*old, 3, 0, 997);  // reported as 12030
  posted = Drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(SYNCMSG_REPLY));
  EXPECT_EQ(posted[0].notice.kind, 20);
  EXPECT_EQ(posted[0].notice.value, 12030);
  EXPECT_EQ(posted[0].notice.method, L"Sync.getAddrV4");
  EXPECT_EQ(posted[1].message, static_cast<UINT>(SYNCMSG_COMMAND_DONE));
}

TEST_F(CmdMgrTest, HttpErrorsOfAddressCommandsAskForTheHttpsTestAndStillDeliver) {
  for (int32_t command : {kCmdUploadAddr, kCmdAddFile}) {
    auto c = Command(command);
    Report(*c, 3, 503, 0, "errno: 9\r\n");
    const std::vector<Posted> posted = Drain();
    std::vector<UINT> messages;
    for (const Posted& p : posted) messages.push_back(p.message);
    std::vector<UINT> expected = {SYNCMSG_REPLY, SYNCMSG_COMMAND_DONE};
    if (command == kCmdUploadAddr) expected.insert(expected.begin() + 1, SYNCMSG_HTTPS_TEST);
    EXPECT_EQ(messages, expected) << command;
    EXPECT_EQ(posted[0].notice.kind, 21);
    EXPECT_EQ(posted[0].notice.value, 503);
    EXPECT_EQ(posted[0].notice.errnoText, L"err_9");
  }
  // Once https is in use an http error asks for nothing more.
  manager_.UpdateSession([](SenderSession& s) { s.useHttps = true; });
  auto c = Command(kCmdUploadAddr);
  Report(*c, 3, 503, 0);
  for (const Posted& p : Drain()) EXPECT_NE(p.message, static_cast<UINT>(SYNCMSG_HTTPS_TEST));
}

TEST_F(CmdMgrTest, CancelledAndUnfinishedTasksPostNothing) {
  auto c = Command(kCmdAddFile);
  Report(*c, 1, 0, 0);  // progress
  Report(*c, 3, 0, kHttpErrorCancelled);
  EXPECT_TRUE(Drain().empty());
  auto done = Command(kCmdAddFile);
  Report(*done, 2, 200, 0, "", "<response errno=\"0\"/>");
  const std::vector<Posted> posted = Drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].notice.kind, 0);  // success notice, then the command
  EXPECT_EQ(posted[1].message, static_cast<UINT>(SYNCMSG_COMMAND_DONE));
}

TEST_F(CmdMgrTest, TheSessionIsUpdatedAndReadUnderItsLock) {
  // The client's thread refreshes token and https flag for an interface request while the
  // engine thread composes its own requests from the same session.
  std::atomic<bool> stop{false};
  std::thread client([&] {
    for (int i = 0; !stop; ++i)
      manager_.UpdateSession([&](SenderSession& s) {
        s.token = i % 2 ? "first-token-of-some-length" : "second";
        s.useHttps = i % 3 == 0;
      });
  });
  for (int i = 0; i < 2000; ++i) {
    const RequestPlan plan = ComposeSend(SendRequest{}, manager_.Session(), 1);
    const std::wstring token = plan.params.GetParam(L"token");
    EXPECT_TRUE(token == L"first-token-of-some-length" || token == L"second" || token.empty());
    EXPECT_EQ(manager_.Send(SendRequest{}, GetCurrentThreadId(), 1), 0u);  // no library: nothing sent
  }
  stop = true;
  client.join();
}

}  // namespace
