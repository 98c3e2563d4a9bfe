// A whole engine on its worker thread against the cloud service stand-in, through the
// maker's HTTP library loaded as a signed module: sign-in, configuration, change polling,
// status records through the client callback, and recovery from the service's faults.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "cloud_server_fixture.h"
#include "engine/local_store_mgr.h"
#include "request/command_table.h"
#include "test_support.h"
#include "win/text.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::LogCapture;
using skyapi::testing::StopOnExit;
namespace cs = cloudservice::testing;

namespace {

// What the client hears: every status record's display status, in order, and what a thread
// of the client that asks for the status at that moment reads (as the binding's worker asks).
class ClientSide {
 public:
  static void Callback(void* context, uint32_t code, uint32_t size, const void* data) {
    auto* self = static_cast<ClientSide*>(context);
    uint32_t asked = 0;
    if (code == CLOUDMSG_STATUS && self->engine != nullptr)
      asked = std::async(std::launch::async, [self] {
                SyncStatusRecord r;
                r.Zero();
                self->engine->ReadStatusRecord(r);
                return r.U32(SyncStatusRecord::kDisplayStatus);
              }).get();
    std::lock_guard<std::mutex> hold(self->lock_);
    if (code == CLOUDMSG_STATUS && size == SyncStatusRecord::kSize) {
      SyncStatusRecord r;
      std::memcpy(r.bytes, data, size);
      self->displays_.push_back(r.U32(SyncStatusRecord::kDisplayStatus));
      self->asked_.push_back(asked);
      self->last_ = r;
    }
    self->changed_.notify_all();
  }
  std::vector<uint32_t> Told() {
    std::lock_guard<std::mutex> hold(lock_);
    return displays_;
  }
  // Set before the callback is: the engine the client's thread asks.
  CLocalStoreMgr* engine = nullptr;
  std::vector<uint32_t> AskedMeanwhile() {
    std::lock_guard<std::mutex> hold(lock_);
    return asked_;
  }
  // Waits until the n-th time the display status reads `display` (bounded).
  bool WaitDisplay(uint32_t display, size_t n = 1, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] {
      size_t seen = 0;
      for (size_t i = 0; i < displays_.size(); ++i)
        if (displays_[i] == display && (i == 0 || displays_[i - 1] != display)) ++seen;
      return seen >= n;
    });
  }
  std::vector<uint32_t> Distinct() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint32_t> out;
    for (uint32_t d : displays_)
      if (out.empty() || out.back() != d) out.push_back(d);
    return out;
  }
  SyncStatusRecord Last() {
    std::lock_guard<std::mutex> hold(lock_);
    return last_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<uint32_t> displays_;
  std::vector<uint32_t> asked_;
  SyncStatusRecord last_;
};

// The cloud tree, the compare passes and the change queue reduced to moving the engine
// through its states, and the version replies re-arming the poll timers.
class WalkingParts : public NoEngineParts {
 public:
  explicit WalkingParts(CLocalStoreMgr& engine) : engine_(engine) {}
  void RequestCloudTree() override { treeAsked_ = true; }
  void DownloadAndCompareStep() override {
    if (treeAsked_ && engine_.State() == kStateLoginOk) {
      treeAsked_ = false;
      engine_.ChangeState(kStateCheckCloud);
    }
  }
  void CompareAndChangeStep() override {
    if (engine_.State() == kStateCheckOffline) engine_.ChangeState(kStateMonitor);
    else if (engine_.State() == kStateMonitor) engine_.ChangeState(kStateOk);
  }
  void OnTreeReply(CmdContext* context) override {
    if (context->command != kCmdGetVersion) return;
    ++(context->errorType == kErrOk ? versionReplies : failedVersionReplies);
    engine_.VersionTimer().tick = GetTickCount();
    engine_.PollTimer().tick = GetTickCount();
  }
  std::atomic<int> versionReplies{0};
  std::atomic<int> failedVersionReplies{0};

 private:
  CLocalStoreMgr& engine_;
  bool treeAsked_ = false;
};

// Waits (bounded) for a text in the engine log.
bool WaitLog(const LogCapture& log, const std::wstring& text, size_t count = 1, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (log.Count(text) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(EngineAgainstStandIn, SignsInPollsAndRecoversFromFaults) {
  cs::CloudServer server(cs::ServerOptions{.pollTimeoutSeconds = 1});
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.qid.empty());
  TempDir dir;
  LogCapture log;
  engine::SyncLog().SetCategories({engine::kLogCheckVer});

  ApiEnvironment env;
  env.devId = "dev-1";
  env.devName = L"test box";
  env.userName = L"10001";
  env.loginHost = win::Utf8ToWide(server.hostPort());
  env.dnsCross = 0;
  EngineSettings settings;
  settings.checkVerInterval = 1;
  settings.loginText = account.LoginText();
  settings.dataRoot = dir.Wide("data");
  settings.user.SetUserPresent(true);
  ClientSide client;
  CLocalStoreMgr engine(env, settings);
  client.engine = &engine;
  WalkingParts parts(engine);
  // Declared after everything the worker's handlers use: a failed ASSERT that leaves early
  // stops the worker before those go.
  StopOnExit stopFirst(engine);
  engine.SetParts(&parts);
  engine.SetCallback(&ClientSide::Callback, &client);
  ASSERT_TRUE(engine.Commands().Init());
  engine.StartEngine();
  std::filesystem::create_directories(dir.Path("sync"));
  settings.syncRoot = dir.Wide("sync");

  // Sign-in, configuration, user data and the passes up to "in sync".
  engine.UserRequest(kRequestLogin);
  ASSERT_TRUE(client.WaitDisplay(5)) << win::WideToUtf8(log.Text());
  EXPECT_EQ(client.Distinct(), (std::vector<uint32_t>{0, 1, 3, 4, 5}));
  ASSERT_TRUE(env.HostConfig());
  EXPECT_EQ(env.HostConfig()->api.http, win::Utf8ToWide(server.hostPort()));
  EXPECT_EQ(client.Last().U64(SyncStatusRecord::kTotalSpace), uint64_t(10) << 30);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("data/10001/filecache.db")));

  // The change poll is held at the push server and comes back with a time-out.
  ASSERT_TRUE(WaitLog(log, L"[resp] getVersionV2 timeout."));
  EXPECT_TRUE(log.Has(L"[req] DoGetVersionV2,ver:"));

  // The push route goes down (connections dropped): after three failed polls the engine asks
  // for the version instead.
  server.SetFault({.method = "ClientPush/poll", .count = 100, .drop = true});
  ASSERT_TRUE(WaitLog(log, L"GetVersionV2 failed,Change To GetVersion")) << win::WideToUtf8(log.Text());
  EXPECT_EQ(log.Count(L"[resp] getVersionV2 Failed: Retry"), 3u);
  EXPECT_EQ(engine.Stats().CountOf(37), 1u);
  server.ClearFaults();

  // The network drops the next two version requests; the one after them gets through.
  server.SetFault({.method = "File.getVersion", .count = 2, .drop = true});
  for (int i = 0; i < 600 && parts.versionReplies.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(parts.versionReplies.load(), 1);
  EXPECT_GE(parts.failedVersionReplies.load(), 1);
  server.ClearFaults();

  // The session expires, and the service protects itself once on the way back in.
  server.SetFault({.method = "File.getVersion", .errnoValue = 2006, .errmsg = "token expired"});
  server.SetFault({.method = "User.getUserDetail", .truncate = true});
  ASSERT_TRUE(WaitLog(log, L"[resp] token expired... relogin"));
  ASSERT_TRUE(client.WaitDisplay(5, 2)) << win::WideToUtf8(log.Text());
  EXPECT_TRUE(log.Has(L"[Restart Sync]"));
  EXPECT_GE(engine.Stats().CountOf(42), 1u);
  EXPECT_EQ(client.Last().U32(SyncStatusRecord::kErrorKind), 0u);
  // Every status the client was told of, was what another
  // thread of it read at that moment, not the status before it.
  EXPECT_EQ(client.AskedMeanwhile(), client.Told());
  // Both sign-ins cancel everything and ask for the configuration at once; the cancel never
  // catches that request, so the fallback request 5 s later is never needed.
  EXPECT_EQ(log.Count(L"[req] queryConfigV4"), 0u) << win::WideToUtf8(log.Text());

  engine.Stop();
}

}  // namespace
