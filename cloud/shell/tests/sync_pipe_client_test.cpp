// The file-status pipe client against skysync's own pipe server and against a scripted one.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "config_fixture.h"
#include "scripted_pipe.h"
#include "shell/sync_pipe_client.h"
#include "sync/front/pipe_server.h"
#include "win/text.h"
#include "win/time.h"

namespace {

using shell::CSyncPipeClient;

std::string Reply(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

class PipeClient : public ConfigTree {
 protected:
  void SetUp() override {
    ConfigTree::SetUp();
    shell::PipeQuiet().busy = 0;
    shell::PipeQuiet().refusalTime = 0;
  }
  // Starts a query on a thread of its own and returns once the pipe holds its request.
  std::future<int> AskedAndHeld(CSyncPipeClient& client, ScriptedPipe& pipe, const std::wstring& path) {
    const size_t before = pipe.Requests().size();
    auto answer = std::async(std::launch::async, [this, &client, path] { return Ask(client, path); });
    EXPECT_TRUE(pipe.WaitForMoreThan(before)) << "the query reached the pipe";
    return answer;
  }
  // Asks for a path; the answer, or -100 for a refused query.
  int Ask(CSyncPipeClient& client, const std::wstring& path) {
    int32_t state = -100;
    if (!client.GetStatusFromRemoteCache(path, &state)) return -100;
    return state;
  }
};

TEST_F(PipeClient, SkysyncsServerAnswersTheStatesAndDownAsUp) {
  skysync::FileStatusSource source;
  source.root = [] { return std::wstring(L"/sync"); };
  source.state = [](const std::wstring& path) { return path == L"/sync/a 文件" ? 2 : path == L"/sync/down" ? 5 : 4; };
  skysync::sync_stat_objects_manager server(source, shell::kSyncPipeName, 2000);
  ASSERT_TRUE(server.Start());
  // The server's threads make their instances after Start returns, and each makes its next
  // one after a question in its own time; the client waits only 30 ms for one, and a name
  // with no instance at all is not waited for. So each question waits until one listens.
  CSyncPipeClient client;
  auto askWhenListening = [&](const std::wstring& path) {
    EXPECT_TRUE(WaitUntilListening(shell::kSyncPipeName));
    return Ask(client, path);
  };
  EXPECT_EQ(askWhenListening(L"/sync/a 文件"), 2);
  EXPECT_EQ(askWhenListening(L"/sync/down"), 3);
  EXPECT_EQ(askWhenListening(L"/sync/b"), 4);
  EXPECT_FALSE(client.IsConnected()) << "one connection per question";
  server.Stop();
}

TEST_F(PipeClient, TheRequestIsAFullMessageOfCommandLengthAndUtf16Path) {
  ScriptedPipe pipe(shell::kSyncPipeName, {Reply({0, 2, 0, 0, 0})});
  ASSERT_TRUE(pipe.Listening());
  CSyncPipeClient client;
  EXPECT_EQ(Ask(client, L"/s/é"), 2);
  ASSERT_EQ(pipe.Requests().size(), 1u);
  const std::string request = pipe.Requests()[0];
  ASSERT_EQ(request.size(), 4096u);
  EXPECT_EQ(request.substr(0, 5), Reply({0, 8, 0, 0, 0}));
  EXPECT_EQ(request.substr(5, 8), win::WideToUtf16Le(L"/s/é"));
  EXPECT_EQ(request.find_first_not_of('\0', 13), std::string::npos) << "the rest is zero";
}

TEST_F(PipeClient, ErrorShortAndForeignRepliesAreRefusalsOrZeroFilled) {
  struct Case {
    std::string reply;
    int expected;
  } cases[] = {
      {Reply({2}), -100},                 // FSCOMMOND_ERROR
      {Reply({3, 2, 0, 0, 0}), -100},     // an echo of another command
      {Reply({0, 4}), 4},                 // short: the missing state bytes read as zero
      {Reply({0}), 0},
      {Reply({0, 0xFF, 0xFF, 0xFF, 0xFF}), -1},
  };
  for (const Case& c : cases) {
    ScriptedPipe pipe(shell::kSyncPipeName, {c.reply});
    CSyncPipeClient client;
    EXPECT_EQ(Ask(client, L"/s/a"), c.expected) << "reply of " << c.reply.size() << " bytes";
    EXPECT_EQ(shell::PipeQuiet().busy.load(), 0) << "a reply that came does not start the quiet period";
  }
}

TEST_F(PipeClient, WithNoEngineQueriesAreRefusedForAQuietPeriodThenTriedAgain) {
  win::ManualClock clock(5000);
  CSyncPipeClient client;
  EXPECT_EQ(Ask(client, L"/s/a"), -100);
  EXPECT_EQ(shell::PipeQuiet().busy.load(), 1);
  ScriptedPipe pipe(shell::kSyncPipeName, {Reply({0, 2, 0, 0, 0})});
  clock.Advance(60);
  EXPECT_EQ(Ask(client, L"/s/a"), -100) << "within 100 ms of the failure";
  clock.Advance(60);
  EXPECT_EQ(Ask(client, L"/s/a"), -100) << "each refusal restarts the 100 ms";
  EXPECT_TRUE(pipe.Requests().empty()) << "refused queries do not touch the pipe";
  clock.Advance(100);
  EXPECT_EQ(Ask(client, L"/s/a"), 2);
  EXPECT_EQ(shell::PipeQuiet().busy.load(), 0);
}

TEST_F(PipeClient, AnEngineThatDoesNotAnswerCostsOneSecondOfTheLayersClock) {
  win::ManualClock clock(1000);
  ScriptedPipe pipe(shell::kSyncPipeName, {ScriptedPipe::kHold, Reply({0, 4, 0, 0, 0})});
  CSyncPipeClient client;
  auto answer = std::async(std::launch::async, [&] { return Ask(client, L"/s/hung"); });
  ULONGLONG advanced = 0;
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    clock.Advance(50);
    advanced += 50;
    ASSERT_LT(advanced, 100000u) << "the query must end";
  }
  EXPECT_EQ(answer.get(), -100);
  EXPECT_GE(advanced, shell::kPipeReplyWaitMs);
  EXPECT_EQ(shell::PipeQuiet().busy.load(), 1);
  EXPECT_FALSE(client.IsConnected());
  pipe.Release();
  // The abandoned transaction is over: the client's next query (after the quiet period)
  // works on its reused buffers.
  clock.Advance(200);
  EXPECT_EQ(Ask(client, L"/s/b"), 4);
}

TEST_F(PipeClient, ABusyPipeIsWaitedForOnlyThirtyMillisecondsOfTheLayersClock) {
  win::ManualClock clock(1000);
  // The engine's one instance is held by another client that it does not answer.
  ScriptedPipe pipe(shell::kSyncPipeName, {ScriptedPipe::kHold, Reply({0, 2, 0, 0, 0})});
  CSyncPipeClient other;
  auto held = AskedAndHeld(other, pipe, L"/s/held");
  CSyncPipeClient client;
  const DWORD start = GetTickCount();
  auto answer = std::async(std::launch::async, [&] { return Ask(client, L"/s/a"); });
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    clock.Advance(5);
    ASSERT_LT(GetTickCount() - start, 100000u) << "the query must end";
  }
  EXPECT_EQ(answer.get(), -100);
  // The client's own short sleeps move the manual clock too: the layer's time is what counts.
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 30u);
  EXPECT_LT(waited, shell::kPipeReplyWaitMs) << "refused at the busy limit, not the reply's";
  EXPECT_EQ(shell::PipeQuiet().busy.load(), 1);
  EXPECT_EQ(pipe.Requests().size(), 1u) << "nothing was sent";
  pipe.Release();
  while (held.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) clock.Advance(50);
}

TEST_F(PipeClient, TwoQueriesOnOneClientTakeTurns) {
  win::ManualClock clock(1000);
  ScriptedPipe pipe(shell::kSyncPipeName, {ScriptedPipe::kHold, Reply({0, 2, 0, 0, 0})});
  CSyncPipeClient client;
  auto first = AskedAndHeld(client, pipe, L"/s/first");
  // Sharing the first one's connection or racing it to the pipe would end the second query
  // on its own (busy, refused); it waits for its turn instead.
  auto second = std::async(std::launch::async, [&] { return Ask(client, L"/s/second"); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  pipe.Release();  // the first query's connection is dropped without an answer
  EXPECT_EQ(first.get(), -100);
  EXPECT_EQ(second.get(), 2);
  const std::vector<std::string> requests = pipe.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].substr(5, 18), win::WideToUtf16Le(L"/s/second"));
}

TEST_F(PipeClient, PathsTooLongForOneMessageAreNotSent) {
  ScriptedPipe pipe(shell::kSyncPipeName, {Reply({0, 2, 0, 0, 0})});
  CSyncPipeClient client;
  int32_t state = 7;
  EXPECT_FALSE(client.GetStatusFromRemoteCache(std::wstring(2046, L'a'), &state));
  EXPECT_FALSE(client.GetStatusFromRemoteCache(L"", &state));
  EXPECT_EQ(state, 7);
  EXPECT_TRUE(pipe.Requests().empty());
  EXPECT_TRUE(client.GetStatusFromRemoteCache(std::wstring(2045, L'a'), &state));
  EXPECT_EQ(state, 2);
}

}  // namespace
