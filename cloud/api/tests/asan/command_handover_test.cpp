// Who frees a command. A command may end on the library's thread before the call that sent
// it has returned: cancelled by a cancel-all that came just before, or finished and freed
// by a fast engine thread. The sender used to read the context after starting its task
// (sequence number, task id, task) and read freed memory then; a command still in flight
// when the library was unbound was never freed. Built with AddressSanitizer, so a read of
// a freed context or a context left behind fails the run.
#include <gtest/gtest.h>

#include <map>

#include "../fake_http.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/tree_requests.h"

using namespace skyapi;
using namespace skyapi::testing;

namespace {

// An engine that takes every finished command the moment it is handed over and frees it.
class EagerEngine : public IEngineSink {
 public:
  uint32_t EngineThreadId() override { return 4242; }
  void PostEngineMessage(uint32_t, uintptr_t, intptr_t) override {}
  void PostSyncError(int, int, const std::wstring&, const NetErrorInfo*) override {}
  void AddFinishedCommand(uint32_t sequence) override {
    std::unique_ptr<CmdContext> context = mgr->TakeCommand(sequence);
    if (context) ++taken[sequence];
  }
  void AddProgressSample(uint64_t, uint32_t, int, int) override {}
  CmdMgr* mgr = nullptr;
  std::map<uint32_t, int> taken;
};

enum class Outcome { kCancelled, kFinished };

class CommandHandover : public ::testing::Test {
 protected:
  CommandHandover() {
    engine.mgr = &mgr;
    env.SetLogin({"10001", "TOKEN", std::string(32, 'k'), std::string(16, 'i')});
    auto config = std::make_shared<ConfigReply>();
    config->api.http = L"api.host";
    env.SetHostConfig(config);
    mgr.AttachLibraries(&first, &second);
  }

  // Every task ends inside its own start, on the sending thread.
  void EndAtStart(Outcome outcome) {
    for (FakeLibrary* library : {&first, &second}) {
      library->onStart = [outcome, this](FakeTask* task) {
        seen.push_back(static_cast<CmdContext*>(task->callback)->sequence);
        const HttpTaskResult r = outcome == Outcome::kCancelled ? TaskEvent(3, 0, kHttpErrorCancelled)
                                                                : TaskEvent(2, 200, 0);
        task->callback->OnHttpTaskEvent(task, &r);
      };
    }
  }

  FakeLibrary first, second;
  EagerEngine engine;
  ApiEnvironment env;
  CmdMgr mgr{env, engine};
  std::vector<uint32_t> seen;  // sequence numbers as the library saw them
};

TEST_F(CommandHandover, ASenderNeverReadsACommandThatEndedDuringItsStart) {
  struct Case {
    const char* name;
    int command;
    std::function<uint32_t(CmdMgr&)> send;
  } sends[] = {
      {"send", kCmdDelete, [](CmdMgr& m) {
         engine::CSignRequest p;
         return m.SendCommand(kCmdDelete, kHostApi, p, L"", 0, nullptr, L"");
       }},
      {"resend", kCmdDelete, [](CmdMgr& m) {
         CmdContext earlier(&m);
         earlier.command = kCmdDelete;
         earlier.hostKind = kHostApi;
         earlier.ownerThread = 4242;
         earlier.sequence = m.NextSeq();
         return m.ResendCommand(&earlier) ? earlier.sequence : 0;
       }},
      {"video address", kCmdVideoPlayUrl, [](CmdMgr& m) {
         VideoRequest r;
         r.first = L"/movie.mp4";
         return ReqVideoPlayUrl(m, r);
       }},
      {"block with task id", kCmdUploadBlock, [](CmdMgr& m) {
         engine::CSignRequest p;
         uint32_t taskId = 0;
         const uint32_t seq = m.SendCommand(kCmdUploadBlock, kHostGiven, p, L"A", 3,
                                            reinterpret_cast<const unsigned char*>("abc"), L"", &taskId);
         return taskId != 0 ? seq : 0;
       }},
  };
  for (Outcome outcome : {Outcome::kCancelled, Outcome::kFinished}) {
    EndAtStart(outcome);
    for (const Case& c : sends) {
      seen.clear();
      engine.taken.clear();
      const uint32_t seq = c.send(mgr);
      ASSERT_EQ(seen.size(), 1u) << c.name;
      EXPECT_EQ(seq, seen[0]) << c.name;
      EXPECT_EQ(mgr.HeldCommands(), 0u) << c.name;
      // A cancelled command is freed where it ends, unless a window waits for it: the engine
      // takes that one too (and sends it again).
      const bool toEngine = outcome == Outcome::kFinished || AWindowWaitsFor(c.command);
      EXPECT_EQ(engine.taken[seq], toEngine ? 1 : 0) << c.name;
    }
  }
  for (FakeLibrary* library : {&first, &second})
    for (auto& task : library->tasks) EXPECT_TRUE(task->released);
}

TEST_F(CommandHandover, UnbindingFreesTheCommandsInFlightAndTheirTasks) {
  engine::CSignRequest p;
  const uint32_t running = mgr.SendCommand(kCmdDelete, kHostApi, p, L"", 0, nullptr, L"");
  const uint32_t other = mgr.SendCommand(kCmdShareList, kHostWapi, p, L"", 0, nullptr, L"");
  ASSERT_NE(running, other);
  EXPECT_EQ(mgr.HeldCommands(), 2u);
  mgr.Uninit();
  EXPECT_EQ(mgr.HeldCommands(), 0u);
  ASSERT_EQ(first.tasks.size(), 1u);
  ASSERT_EQ(second.tasks.size(), 1u);
  EXPECT_TRUE(first.tasks[0]->released);
  EXPECT_TRUE(second.tasks[0]->released);
}

}  // namespace
