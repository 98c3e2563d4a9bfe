#include <gtest/gtest.h>

#include "fake_http.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "win/message.h"
#include "win/time.h"

using namespace skyapi;
using namespace skyapi::testing;

namespace {

class Events : public ::testing::Test {
 protected:
  Events() : clock(10000000) { mgr.AttachLibraries(&first, &second); }

  // A context as the command manager makes and holds it, with its fake task.
  CmdContext* Make(int command, int kind = kHostApi, uint32_t owner = 4242) {
    engine::CSignRequest params;
    mgr.StartCommand(command, kind, params, L"", 0, nullptr, owner, nullptr, L"", 0);
    FakeLibrary& library = (kind == kHostWapi || kind == kHostW) ? second : first;
    return static_cast<CmdContext*>(library.Last()->callback);
  }
  static FakeTask* TaskOf(CmdContext* context) { return static_cast<FakeTask*>(context->task); }

  HttpTaskResult Result(int state, int status, int error, const char* url = "http://srv.host:81/intf.php?method=M&x=1") {
    return TaskEvent(state, status, error, url);
  }

  std::vector<uint32_t> MessageIds() {
    std::vector<uint32_t> ids;
    for (auto& m : sink.messages) ids.push_back(m.first);
    return ids;
  }

  win::ManualClock clock;
  FakeLibrary first, second;
  RecordingSink sink;
  ApiEnvironment env;
  CmdMgr mgr{env, sink};
};

TEST_F(Events, FinishedReplyIsReportedOkAndDelivered) {
  CmdContext* context = Make(kCmdDelete);
  HttpTaskResult r = Result(2, 200, 0);
  context->OnHttpTaskEvent(context->task, &r);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, kErrOk);
  ASSERT_EQ(sink.finished.size(), 1u);
  EXPECT_EQ(sink.finished[0], context->sequence);
  EXPECT_EQ(MessageIds(), (std::vector<uint32_t>{SYNCMSG_COMMAND_DONE}));
  // The engine takes it from the manager, once.
  const auto sequence = context->sequence;
  EXPECT_EQ(sink.TakeFinished(mgr).get(), context);
  EXPECT_EQ(mgr.HeldCommands(), 0u);
  EXPECT_EQ(mgr.TakeCommand(sequence), nullptr);
}

TEST_F(Events, RedirectsCountAsSuccessAndPollGoesToVersionReply) {
  CmdContext* moved = Make(kCmdDelete);
  HttpTaskResult r = Result(2, 302, 0);
  moved->OnHttpTaskEvent(moved->task, &r);
  EXPECT_EQ(sink.finished.size(), 1u);

  CmdContext* poll = Make(kCmdPoll);
  r = Result(2, 200, 0);
  poll->OnHttpTaskEvent(poll->task, &r);
  EXPECT_EQ(sink.finished.size(), 1u);
  ASSERT_EQ(sink.messages.back().first, SYNCMSG_VERSION_REPLY);
  EXPECT_EQ(sink.messages.back().second, static_cast<intptr_t>(poll->sequence));
}

TEST_F(Events, CancelledContextDestroysItself) {
  CmdContext* context = Make(kCmdDelete);
  FakeTask* task = TaskOf(context);
  HttpTaskResult r = Result(3, 0, 50001);
  context->OnHttpTaskEvent(task, &r);
  EXPECT_TRUE(task->released);
  EXPECT_EQ(mgr.HeldCommands(), 0u);
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_TRUE(sink.messages.empty());
  // A context the manager does not hold (the change poll) belongs to its holder.
  FakeTask own(1);  // outlives the context, whose end releases it
  CmdContext poll(&mgr);
  poll.task = &own;
  poll.OnHttpTaskEvent(&own, &r);
  EXPECT_FALSE(own.released);
}

TEST_F(Events, YoungTransportErrorWhileNetworkIsUpIsIgnoredButNoted) {
  TempLogFile log;
  CmdContext* context = Make(kCmdDelete);
  HttpTaskResult r = Result(2, 200, 10007);
  context->OnHttpTaskEvent(context->task, &r);
  EXPECT_EQ(sink.reports.size(), 1u);  // the OK report only
  EXPECT_EQ(sink.reports[0].kind, kErrOk);
  EXPECT_EQ(sink.finished.size(), 1u);
  EXPECT_NE(log.Text().find("[Network] slow or error(0 s). retry(1), NetErr(0), HttpCode(200)"), std::string::npos)
      << log.Text();
  std::vector<std::wstring> list{L"srv.host:81", L"other"};
  mgr.Registry().MoveRecentFailuresLast(list);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"other", L"srv.host:81"}));
}

TEST_F(Events, LoggedHeadersLeaveOutCookieValues) {
  TempLogFile log;
  CmdContext* context = Make(kCmdDelete);
  HttpTaskResult r = Result(2, 200, 10007);
  r.headerText = "HTTP/1.1 200 OK\r\nSet-Cookie: T=SECRETT; HttpOnly\r\nset-cookie: Q=SECRETQ\r\nServer: s\r\n";
  context->OnHttpTaskEvent(context->task, &r);
  const std::string text = log.Text();
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  EXPECT_NE(text.find("Set-Cookie: (hidden)\r\nSet-Cookie: (hidden)\r\nServer: s"), std::string::npos) << text;
}

TEST_F(Events, OldOrOfflineTransportErrorIsANetworkReport) {
  for (int variant = 0; variant < 2; ++variant) {
    sink.reports.clear();
    CmdContext* context = Make(kCmdDelete);
    if (variant == 0) clock.Advance(1800000);
    first.networkConnect = variant == 0 ? 1 : 0;
    HttpTaskResult r = Result(2, 200, 997);
    context->OnHttpTaskEvent(context->task, &r);
    ASSERT_EQ(sink.reports.size(), 2u) << variant;
    EXPECT_EQ(sink.reports[0].kind, kErrNetwork);
    EXPECT_EQ(sink.reports[0].code, 12030);
    EXPECT_EQ(sink.reports[0].method, "M");
    EXPECT_EQ(sink.reports[1].kind, kErrOk);
  }
}

TEST_F(Events, ServerErrorsAreReportedOnceFailedOrRetriedTwice) {
  struct Case {
    int command, kind, state, status, attempts;
    int reports;  // error reports (not counting the OK report)
    bool delivered;
  } cases[] = {
      {kCmdDelete, kHostApi, 3, 500, 1, 1, true},
      {kCmdDelete, kHostApi, 1, 500, 1, 0, false},  // still running, first attempts
      {kCmdDelete, kHostApi, 1, 500, 3, 1, false},  // still running, third attempt
      {kCmdDelete, kHostApi, 2, 514, 1, 1, true},   // 514 counts as failed
      {kCmdGetVersion, kHostVersion, 3, 500, 1, 0, true},
      {kCmdSignIn, kHostWapi, 3, 500, 1, 0, true},
  };
  for (const Case& c : cases) {
    sink.reports.clear();
    sink.finished.clear();
    mgr.DropCommands();
    CmdContext* context = Make(c.command, c.kind);
    HttpTaskResult r = Result(c.state, c.status, 0);
    r.attempts = c.attempts;
    context->OnHttpTaskEvent(context->task, &r);
    int errors = 0;
    for (auto& rep : sink.reports)
      if (rep.kind == kErrServer) ++errors;
    EXPECT_EQ(errors, c.reports) << c.command << " " << c.status << " " << c.state;
    EXPECT_EQ(sink.finished.size(), c.delivered ? 1u : 0u) << c.command << " " << c.status;
  }
}

TEST_F(Events, HttpsTestTriggerAndQuietConfigFailureOverHttps) {
  CmdContext* addr = Make(kCmdUploadAddr);
  HttpTaskResult r = Result(3, 503, 0);
  addr->OnHttpTaskEvent(addr->task, &r);
  EXPECT_TRUE(sink.finished.empty());
  EXPECT_EQ(MessageIds(), (std::vector<uint32_t>{SYNCMSG_HTTPS_TEST}));
  EXPECT_EQ(mgr.HeldCommands(), 0u);  // ended and never delivered: freed

  env.useHttps = 1;
  sink.messages.clear();
  sink.reports.clear();
  CmdContext* again = Make(kCmdUploadAddr);
  again->OnHttpTaskEvent(again->task, &r);
  EXPECT_EQ(sink.finished.size(), 1u);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, kErrServer);
  EXPECT_EQ(sink.reports[0].code, 503);

  sink.reports.clear();
  TempLogFile log;
  CmdContext* config = Make(kCmdGetConfigV4, kHostLogin);
  HttpTaskResult https = Result(3, 500, 0, "https://login/intf.php?method=User.getConfigV4");
  config->OnHttpTaskEvent(config->task, &https);
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_NE(log.Text().find("[HttpsTest] no need notify UI for http error of User.getConfigV4"), std::string::npos);
}

TEST_F(Events, BlockProgressAndOtherOwners) {
  CmdContext* block = Make(kCmdUploadBlock, kHostGiven);
  HttpTaskResult r = Result(1, 0, 0);
  r.sentBytes = 4096;
  block->OnHttpTaskEvent(block->task, &r);
  ASSERT_EQ(sink.progress.size(), 1u);
  EXPECT_EQ(sink.progress[0], std::make_pair(uint64_t{4096}, int{kCmdUploadBlock}));
  EXPECT_TRUE(sink.finished.empty());

  // A finished command of another thread goes to that thread as message 9235.
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  CmdContext* mine = Make(kCmdShareList, kHostWapi, GetCurrentThreadId());
  r = Result(2, 200, 0);
  mine->OnHttpTaskEvent(mine->task, &r);
  EXPECT_TRUE(sink.finished.empty());
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, SYNCMSG_COMMAND_DONE);
  EXPECT_EQ(mgr.TakeCommand(static_cast<uint32_t>(msg.lParam)).get(), mine);
}

TEST_F(Events, CheckReplySortsUnparsedOutcomes) {
  struct Case {
    int state, status, error;
    int type, code;
  } cases[] = {{3, 404, 0, kErrServerProtocol, 404}, {2, 404, 0, kErrServer, 404}, {3, 0, 10007, kErrNetwork, 10007}};
  for (const Case& c : cases) {
    std::unique_ptr<CmdContext> context = mgr.TakeCommand(Make(kCmdDelete)->sequence);
    context->result = Result(c.state, c.status, c.error);
    mgr.CheckReply(context.get());
    EXPECT_EQ(context->errorType, c.type);
    EXPECT_EQ(context->errorCode, c.code);
  }
  std::unique_ptr<CmdContext> logic = mgr.TakeCommand(Make(kCmdUploadBlock)->sequence);
  TaskOf(logic.get())->replyHeaders = {{"errno", "3001"}, {"errmsg", "\xE6\x96\x87"}, {"Content-Type", "text/xml; charset=UTF-8"}};
  logic->result = Result(3, 514, 0);
  mgr.CheckReply(logic.get());
  EXPECT_EQ(logic->errorType, kErrLogic);
  EXPECT_EQ(logic->errorCode, 3001);
  EXPECT_EQ(logic->errorMessage, L"文");
  EXPECT_EQ(logic->GetResultText(), L"err_type(10:Logic) err_code(3001:文)");
  // An errno header beyond 32 bits is no error number: the status stays the code.
  std::unique_ptr<CmdContext> garbled = mgr.TakeCommand(Make(kCmdUploadBlock)->sequence);
  TaskOf(garbled.get())->replyHeaders = {{"errno", "99999999999999999999"}};
  garbled->result = Result(3, 514, 0);
  mgr.CheckReply(garbled.get());
  EXPECT_EQ(garbled->errorCode, 514);
}

TEST_F(Events, ResendStartsAgainFromTheSavedParameters) {
  engine::CSignRequest params;
  params.AddParam("path", "/x");
  const uint32_t seq = mgr.StartCommand(kCmdDelete, kHostApi, params, L"", 0, nullptr, 4242, nullptr, L"", 0);
  std::unique_ptr<CmdContext> original = mgr.TakeCommand(seq);
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(first.tasks.size(), 1u);
  EXPECT_TRUE(mgr.ResendCommand(original.get()));
  ASSERT_EQ(first.tasks.size(), 2u);
  EXPECT_EQ(first.tasks[1]->Header("Cookie"), "path=%2Fx; token=; ");
  EXPECT_EQ(static_cast<CmdContext*>(first.tasks[1]->callback)->sequence, seq);
  original->result.noResend = 1;
  EXPECT_FALSE(mgr.ResendCommand(original.get()));
  EXPECT_EQ(first.tasks.size(), 2u);
}

TEST(HttpErrorText, ServerHeaderAndBodyWithoutMarkup) {
  FakeTask task(1);
  task.replyHeaders["Server"] = "nginx";
  std::string body = "<html><body><h1>502 Bad, Gateway</h1>" + std::string(5000, 'x') + "</body></html>";
  HttpTaskResult r{};
  r.httpStatus = 502;
  r.body = body.c_str();
  r.bodyLength = static_cast<uint32_t>(body.size());
  r.headerText = "HTTP/1.1 502 Bad Gateway\r\nServer: nginx\r\n";
  const std::wstring text = BuildHttpErrorText(&task, r);
  ASSERT_EQ(text.rfind(L"nginx||HTTP/1.1 502 Bad Gateway  Server: nginx||502 Bad  Gateway ", 0), 0u)
      << win::WideToUtf8(text);
  EXPECT_LE(text.size(), 5u + 2 + 400 + 2 + 300);
  EXPECT_EQ(GetMethodFromUrl("http://h/intf.php?method=File.delete&qid=1"), "File.delete");
  EXPECT_EQ(GetMethodFromUrl("http://h/intf.php?qid=1&method=ClientPush/poll"), "ClientPush/poll");
  EXPECT_EQ(GetMethodFromUrl("http://h/"), "");
}

}  // namespace
