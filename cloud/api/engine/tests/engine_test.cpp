// The engine driven on the test thread: requests go to a recording HTTP library, replies
// are fed back through the command contexts, and the clock is the manual one.
#include "engine/local_store_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "../../tests/fake_http.h"
#include "request/command_table.h"
#include "request/service_records.h"
#include "test_support.h"
#include "transfer/transfer_task.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::FakeLibrary;
using skyapi::testing::FakeTask;
using skyapi::testing::LogCapture;

namespace {

struct Callback {
  uint32_t code;
  std::vector<unsigned char> data;
};

void Record(void* context, uint32_t code, uint32_t size, const void* data) {
  auto* calls = static_cast<std::vector<Callback>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  calls->push_back({code, std::vector<unsigned char>(bytes, bytes + size)});
}

// Download tasks of the CheckCloud step.
struct FakeDownload : IDownloadTask {
  FakeDownload(bool paused, bool priority, StartResult result, int* starts)
      : paused(paused), priority(priority), result(result), starts(starts) {}
  bool Paused() const override { return paused; }
  bool Priority() const override { return priority; }
  bool Started() const override { return started; }
  StartResult Start() override {
    started = true;
    ++*starts;
    return result;
  }
  const CloudNode& Node() const override { return node; }
  std::wstring LocalPath() const override { return local; }
  bool paused, priority;
  StartResult result;
  int* starts;
  bool started = false;
  CloudNode node;
  std::wstring local;
};

class Engine : public ::testing::Test {
 protected:
  Engine() : clock(100000) {}
  void SetUp() override {
    env.userName = L"10001";
    env.devId = "dev";
    env.loginHost = L"login.host";
    settings.loginText = "Q=q1;T=t1;";
    settings.user.SetUserPresent(true);
    engine.Commands().AttachLibraries(&first, &second);
    engine.SetCallback(&Record, &calls);
  }

  // Feeds a finished exchange to the task's command and handles what it posted.
  void Answer(FakeTask* task, int status, const std::string& body, int state = 2) {
    Feed(task, body, status, state);
    PumpQueue();
  }
  // Only hands the finished exchange to the task's command.
  void Feed(FakeTask* task, const std::string& body, int status = 200, int state = 2) {
    ASSERT_NE(task, nullptr);
    bodies.push_back(body);
    HttpTaskResult r{};
    r.version = 1;
    r.state = state;
    r.httpStatus = status;
    r.body = bodies.back().c_str();
    r.bodyLength = static_cast<uint32_t>(bodies.back().size());
    r.url = task->url.c_str();
    r.attempts = 1;
    task->callback->OnHttpTaskEvent(task, &r);
  }
  // Handles what the contexts posted, as the worker would.
  void PumpQueue() {
    EngineMessage m;
    while (engine.PopEngineMessage(m)) engine.Dispatch(m);
  }
  FakeTask* LastTask(FakeLibrary& lib, const std::string& method) {
    for (auto it = lib.tasks.rbegin(); it != lib.tasks.rend(); ++it)
      if ((*it)->url.find("method=" + method) != std::string::npos) return it->get();
    return nullptr;
  }
  size_t Sent(const std::string& method) {
    size_t n = 0;
    for (FakeLibrary* lib : {&first, &second})
      for (auto& t : lib->tasks) n += t->url.find("method=" + method) != std::string::npos;
    return n;
  }
  FakeTask* LastPoll() {
    for (auto it = second.tasks.rbegin(); it != second.tasks.rend(); ++it)
      if ((*it)->url.find("/ClientPush/poll?") != std::string::npos) return it->get();
    return nullptr;
  }
  size_t Polls() {
    size_t n = 0;
    for (auto& t : second.tasks) n += t->url.find("/ClientPush/poll?") != std::string::npos;
    return n;
  }
  size_t CallbacksOf(uint32_t code) {
    size_t n = 0;
    for (auto& c : calls) n += c.code == code;
    return n;
  }
  SyncStatusRecord LastStatus() {
    SyncStatusRecord r;
    for (auto& c : calls)
      if (c.code == CLOUDMSG_STATUS) std::copy(c.data.begin(), c.data.end(), r.bytes);
    return r;
  }

  // Configuration and login answered well: the engine is in login_ok.
  void SignIn() {
    engine.UserRequest(kRequestLogin);
    PumpQueue();
    Answer(LastTask(first, "User.getConfigV4"), 200,
           "<response errno=\"0\"><api http=\"api.host\"/><q http=\"q.host\"/><p http=\"p.host\"/></response>");
    ASSERT_EQ(engine.State(), kStateLogining);
    Answer(LastTask(first, "User.login"), 200,
           "<response errno=\"0\" qid=\"10001\" token=\"tk\" key=\"0123456789abcdef0123456789abcdef\" "
           "iv=\"0123456789abcdef\"/>");
    ASSERT_EQ(engine.State(), kStateLoginOk);
  }

  // Signed in with its data and sync folders in `dir` (the sync folder "disk/Cache/u1"); the
  // step that follows starts the user data.
  void SignInWithFolders(const TempDir& dir) {
    settings.dataRoot = dir.Wide("data");
    SignIn();
    settings.syncRoot = dir.Wide("disk/Cache/u1");
    std::filesystem::create_directories(dir.Path("disk/Cache/u1"));
  }

  win::ManualClock clock;
  LogCapture log;
  ApiEnvironment env;
  EngineSettings settings;
  FakeLibrary first, second;
  std::vector<Callback> calls;
  std::vector<std::string> bodies{};
  CLocalStoreMgr engine{env, settings};
};

TEST_F(Engine, StateChangesNotifyOnceAndOnlyWhenTheStateMoves) {
  engine.ChangeState(kStateWaitLogin);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_STATUS), 0u);
  EXPECT_FALSE(log.Has(L"status "));
  engine.ChangeState(kStateCheckCloud);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_STATUS), 1u);
  EXPECT_TRUE(log.Has(L"status 0(wait_login) -> 3(CheckCloud)\r\n"));
  EXPECT_EQ(LastStatus().U32(SyncStatusRecord::kDisplayStatus), 3u);
  EXPECT_EQ(engine.Stats().Transitions().size(), 1u);
}

TEST_F(Engine, LoginSequenceAndTheQueryConfigFallback) {
  engine.UserRequest(kRequestLogin);
  PumpQueue();
  FakeTask* config = LastTask(first, "User.getConfigV4");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->Header("Cookie"), "q=q1; t=t1; ");
  // The configuration fails: the login failure is shown, and 5 s later the query goes out.
  Answer(config, 200, "<response errno=\"1000\" errmsg=\"bad\"/>");
  EXPECT_EQ(engine.CriticalErr().kind, kErrLoginRefused);
  EXPECT_EQ(engine.CriticalErr().text, L"登录失败(1000)");
  engine.Step();
  EXPECT_EQ(Sent("User.queryConfigV4"), 0u);
  clock.Advance(5001);
  engine.Step();
  ASSERT_EQ(Sent("User.queryConfigV4"), 1u);
  clock.Advance(6000);
  engine.Step();
  EXPECT_EQ(Sent("User.queryConfigV4"), 1u);
  Answer(LastTask(first, "User.queryConfigV4"), 200,
         "<response errno=\"0\"><api http=\"api.host\"/><q http=\"q.host\"/></response>");
  EXPECT_EQ(engine.State(), kStateLogining);
  EXPECT_EQ(engine.CometMode(), 0);  // no push host
  FakeTask* login = LastTask(first, "User.login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->Header("Cookie").rfind("q=q1; t=t1; sv=1; token=", 0), 0u);
  Answer(login, 200, "<response errno=\"0\" qid=\"10001\" token=\"tk\" key=\"k\" iv=\"v\"/>");
  EXPECT_EQ(engine.State(), kStateLoginOk);
  EXPECT_TRUE(log.Has(L"[resp] login ok. qid:10001\r\n"));
  EXPECT_FALSE(log.Has(L"=tk"));
}

TEST_F(Engine, LoginTextWithoutTValueFailsWithoutShowingIt) {
  settings.loginText = "Q=secretq;T=;";
  engine.ProcUserRequest(kRequestLogin);
  EXPECT_EQ(engine.CriticalErr().kind, kErrPassword);
  EXPECT_EQ(engine.State(), kStateWaitLogin);
  EXPECT_EQ(Sent("User.getConfigV4"), 0u);
  EXPECT_TRUE(log.Has(L"ProcUserRequest LOGIN, pwd invalid"));
  EXPECT_FALSE(log.Has(L"secretq"));
  EXPECT_EQ(CallbacksOf(CLOUDMSG_ERROR_TEXT), 0u);
  // A missing user name is the login failure with code 0.
  settings.loginText = "Q=a;T=b;";
  env.userName.clear();
  engine.ProcUserRequest(kRequestLogin);
  EXPECT_EQ(engine.CriticalErr().text, L"登录失败(0)");
}

TEST_F(Engine, ErrorsFillTheSlotsAndOnlyTheFirstCriticalOnePopsUp) {
  engine.HandleSyncError(kErrNetwork, 12007, L"", nullptr);
  SyncStatusRecord r = LastStatus();
  EXPECT_EQ(r.U32(SyncStatusRecord::kDisplayStatus), 7u);
  EXPECT_EQ(r.Text(SyncStatusRecord::kErrorText, 200), L"无法解析服务器域名");
  EXPECT_EQ(CallbacksOf(CLOUDMSG_ERROR_TEXT), 0u);

  // A good reply clears it once.
  const size_t before = CallbacksOf(CLOUDMSG_STATUS);
  engine.HandleSyncError(0, 0, L"", nullptr);
  engine.HandleSyncError(0, 0, L"", nullptr);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_STATUS), before + 1);
  EXPECT_EQ(LastStatus().U32(SyncStatusRecord::kDisplayStatus), 2u);

  const std::wstring outside = L"/elsewhere/" + std::wstring(109, L'a');
  engine.HandleSyncError(kErrDiskWrite, 0, outside, nullptr);
  engine.HandleSyncError(kErrServerData, 0, L"/x", nullptr);
  ASSERT_EQ(CallbacksOf(CLOUDMSG_ERROR_TEXT), 1u);
  for (auto& c : calls)
    if (c.code == CLOUDMSG_ERROR_TEXT) {
      EXPECT_EQ(c.data.size() % 2, 0u);
      std::wstring text = win::Utf16LeToWide(std::string(c.data.begin(), c.data.end() - 2));
      EXPECT_EQ(text, L"同步失败\r\n磁盘写入失败\r\n\r\n" + outside.substr(0, 40) + L"..." +
                          outside.substr(outside.size() - 40));
    }
  r = LastStatus();
  EXPECT_EQ(r.U32(SyncStatusRecord::kErrorKind), kErrServerData);
  // Critical wins over normal.
  engine.HandleSyncError(kErrServer, 503, L"", nullptr);
  EXPECT_EQ(LastStatus().U32(SyncStatusRecord::kErrorKind), kErrServerData);
}

TEST_F(Engine, StopStartLogoutAndRefresh) {
  SignIn();
  engine.ProcUserRequest(kRequestStopSync);
  EXPECT_EQ(engine.State(), kStateStop);
  EXPECT_EQ(engine.PrevState(), kStateLoginOk);
  engine.ProcUserRequest(kRequestStartSync);
  EXPECT_EQ(engine.State(), kStateLoginOk);
  EXPECT_EQ(Sent("User.getUserDetail"), 1u);

  // Refresh only in ok, at most every 2000 ms.
  engine.ProcUserRequest(kRequestRefresh);
  EXPECT_EQ(Sent("File.getVersion"), 0u);
  engine.ChangeState(kStateOk);
  clock.Advance(10000);
  engine.ProcUserRequest(kRequestRefresh);
  EXPECT_EQ(Sent("File.getVersion"), 1u);
  clock.Advance(1500);
  engine.ProcUserRequest(kRequestRefresh);
  EXPECT_EQ(Sent("File.getVersion"), 1u);
  clock.Advance(1000);
  engine.ProcUserRequest(kRequestRefresh);
  EXPECT_EQ(Sent("File.getVersion"), 2u);

  engine.HandleSyncError(kErrNetwork, 7, L"", nullptr);
  engine.ProcUserRequest(kRequestLogout);
  EXPECT_EQ(engine.State(), kStateWaitLogin);
  EXPECT_EQ(engine.NormalErr().kind, 0u);
  EXPECT_EQ(engine.CometMode(), 1);

  // Stop while logging in: start begins a new login.
  engine.ProcUserRequest(kRequestLogin);
  const size_t configs = Sent("User.getConfigV4");
  engine.ChangeState(kStateLogining);
  engine.ProcUserRequest(kRequestStopSync);
  engine.ProcUserRequest(kRequestLogin);  // from stop this is START SYNC
  EXPECT_TRUE(log.Has(L"Not Login,last status=1"));
  EXPECT_EQ(Sent("User.getConfigV4"), configs + 1);
}

// The client logs out and unloads the library at once: the worker may end before it took
// the requests. They end the run they were asked in; the next session (the library loaded
// again in the same process) starts with an empty queue, so its own sync folder and login
// stand.
TEST_F(Engine, AStopEndsTheRequestsQueuedForItsRunAndTheNextRunStartsWithoutThem) {
  SignIn();
  engine.UserRequest(kRequestStopSync);
  engine.UserRequest(kRequestLogout);
  engine.PostSyncError(kErrNetwork, 7, L"", nullptr);
  engine.PostMessage(SYNCMSG_PAUSE_TASK, 0, reinterpret_cast<uintptr_t>(new std::wstring(L"/a.txt")));
  engine.Stop();
  EXPECT_EQ(engine.QueueLength(), 0u);
  EXPECT_TRUE(log.Has(L"STOP SYNC,current stat=2(login_ok)"));
  EXPECT_TRUE(log.Has(L"ProcUserRequest LOGOUT"));
  EXPECT_EQ(engine.State(), kStateWaitLogin) << "the logout was carried out";
  EXPECT_EQ(engine.NormalErr().kind, 0u) << "the old run's error report was dropped";

  // The next session sets its folder and signs in; what its worker takes is its own.
  settings.syncRoot = L"/next/Cache/10001";
  SignIn();
  PumpQueue();
  EXPECT_EQ(settings.syncRoot, L"/next/Cache/10001");
  EXPECT_EQ(engine.State(), kStateLoginOk);
  EXPECT_EQ(engine.NormalErr().kind, 0u);
}

TEST_F(Engine, ActivateOnlyWhenActivationIsNeeded) {
  engine.ProcUserRequest(kRequestActivate);
  EXPECT_TRUE(log.Has(L"skip active.  not in status NeedActive \r\n"));
  engine.HandleSyncError(kErrNeedActivation, 0, L"", nullptr);
  engine.ProcUserRequest(kRequestActivate);
  EXPECT_EQ(engine.CriticalErr().kind, 0u);
  EXPECT_EQ(Sent("Webapi.active"), 1u);
}

TEST_F(Engine, ChangePollFailuresFallBackToPlainVersionPolling) {
  SignIn();
  engine.ChangeState(kStateOk);
  engine.Step();
  ASSERT_EQ(Polls(), 1u);
  FakeTask* poll = LastPoll();
  EXPECT_NE(poll->url.find("http://p.host/ClientPush/poll?qid=10001&devid=dev&ver=0&rtick="), std::string::npos);
  EXPECT_EQ(poll->Header("Connection"), "Close");

  // A time-out: the poll goes again at the next check.
  Answer(poll, 200, "<response type=\"timeout\"/>");
  engine.Step();
  ASSERT_EQ(Polls(), 2u);
  // A connection that fails at once is a failed poll, not a time-out.
  Answer(LastPoll(), 0, "", 3);
  engine.Step();
  EXPECT_EQ(Polls(), 2u);
  EXPECT_EQ(engine.PollFailures(), 1u);
  clock.Advance(61000);
  engine.Step();
  ASSERT_EQ(Polls(), 3u);
  // Two failures re-arm the poll within a second; the third switches to plain mode.
  for (int i = 0; i < 2; ++i) {
    Answer(LastPoll(), 500, "");
    clock.Advance(60000 + 1000);
    engine.Step();
  }
  EXPECT_TRUE(log.Has(L"Retry 0 after 59s"));
  EXPECT_TRUE(log.Has(L"Retry 2 after 59s"));
  EXPECT_EQ(engine.CometMode(), 0);
  EXPECT_EQ(Polls(), 4u);
  EXPECT_EQ(engine.Stats().CountOf(37), 1u);
  clock.Advance(66000);
  engine.Step();
  EXPECT_EQ(Sent("File.getVersion"), 1u);
  EXPECT_EQ(Polls(), 4u);
}

TEST_F(Engine, RefusedPollSwitchesAtOnceAndAVersionArmsTheFollowUp) {
  SignIn();
  engine.ChangeState(kStateOk);
  engine.Step();
  FakeTask* poll = LastPoll();
  poll->replyHeaders["Date"] = "Sun, 06 Nov 1994 08:49:37 GMT";
  Answer(poll, 200, "<response type=\"version\"/>");
  EXPECT_EQ(engine.PollFailures(), 0u);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_USER_TASK), 1u);  // first server time of the day
  EXPECT_EQ(engine.LevelLoginTimer().delay, 5000u);  // 16:49 in GMT+8
  clock.Advance(5001);
  engine.Step();
  EXPECT_EQ(Sent("File.getVersion"), 1u);
  EXPECT_EQ(Sent("User.login"), 2u);  // the level login
  EXPECT_EQ(engine.LevelLoginTimer().delay, 0u);

  engine.PollTimer().tick = 1;
  engine.Step();
  Answer(LastPoll(), 200, "<response type=\"refuse\"/>");
  EXPECT_EQ(engine.CometMode(), 0);
  // Outside ok nothing is polled.
  engine.ChangeState(kStateMonitor);
  clock.Advance(200000);
  const size_t versions = Sent("File.getVersion");
  engine.Step();
  EXPECT_EQ(Sent("File.getVersion"), versions);
}

TEST_F(Engine, ExpiredSessionLogsInAgain) {
  SignIn();
  engine.ChangeState(kStateOk);
  clock.Advance(3000);
  engine.ProcUserRequest(kRequestRefresh);
  const size_t configs = Sent("User.getConfigV4");
  Answer(LastTask(first, "File.getVersion"), 200, "<response errno=\"2006\" errmsg=\"expired\"/>");
  EXPECT_TRUE(log.Has(L"[resp] token expired... relogin"));
  EXPECT_TRUE(log.Has(L"RestartSync"));
  EXPECT_EQ(Sent("User.getConfigV4"), configs + 1);
  // A login reply with 2006 is a login failure instead.
  Answer(LastTask(first, "User.getConfigV4"), 200,
         "<response errno=\"0\"><api http=\"api.host\"/><q http=\"q.host\"/><p http=\"p.host\"/></response>");
  Answer(LastTask(first, "User.login"), 200, "<response errno=\"2006\"/>");
  EXPECT_EQ(engine.CriticalErr().kind, kErrLoginRefused);
  EXPECT_EQ(engine.CriticalErr().code, 2006u);
}

TEST_F(Engine, ServerProtectionResendsAndWaitsAfterTheSixthSignal) {
  SignIn();
  engine.RequestUserInfo(0);
  const size_t details = Sent("User.getUserDetail");
  Answer(LastTask(first, "User.getUserDetail"), 200, "<?xml version=\"1.0\"?><response errno=\"0\" lev");
  EXPECT_EQ(Sent("User.getUserDetail"), details + 1);
  EXPECT_EQ(engine.Stats().CountOf(42), 1u);
  EXPECT_EQ(engine.ProtectWaitCount(), 1u);
  for (int i = 0; i < 4; ++i)
    Answer(LastTask(first, "User.getUserDetail"), 200, "<?xml version=\"1.0\"?><response errno=\"0\" lev");
  EXPECT_EQ(engine.ProtectWaitCount(), 5u);
  engine.SetStopEvent();  // the wait ends at once when a stop is requested
  Answer(LastTask(first, "User.getUserDetail"), 200, "<?xml version=\"1.0\"?><response errno=\"0\" lev");
  EXPECT_TRUE(log.Has(L"[resp] ProtectServer wait 60 s"));
  EXPECT_EQ(engine.ProtectWaitCount(), 0u);
}

TEST_F(Engine, StoppedEngineDropsRepliesExceptTheListedOnes) {
  SignIn();
  engine.RequestUserInfo(0);
  engine.ProcUserRequest(kRequestStopSync);
  Answer(LastTask(first, "User.getUserDetail"), 200,
         "<response errno=\"0\" total_size=\"1000\" used_size=\"10\" ver=\"4\"/>");
  EXPECT_EQ(engine.UserDetail().ver, 0);
}

TEST_F(Engine, UserDetailAndSpaceFigures) {
  SignIn();
  settings.maxFileMb = 0;
  engine.RequestUserInfo(0);
  Answer(LastTask(first, "User.getUserDetail"), 200,
         "<response errno=\"0\" total_size=\"1000\" used_size=\"1500\" ver=\"4\" count_node=\"12\" "
         "is_certified_user=\"1\"/>");
  SyncStatusRecord r = LastStatus();
  EXPECT_EQ(r.U64(SyncStatusRecord::kTotalSpace), 1000u);
  EXPECT_EQ(r.U64(SyncStatusRecord::kFreeSpace), 0u);
  EXPECT_FLOAT_EQ(r.F32(SyncStatusRecord::kUsedPercent), 150.0f);
  EXPECT_EQ(r.U64(SyncStatusRecord::kLargestFile), uint64_t(1024) << 32);
  EXPECT_EQ(r.U32(SyncStatusRecord::kNodeCountAtStart), 12u);
  EXPECT_EQ(r.U32(SyncStatusRecord::kCertified), 1u);
  EXPECT_TRUE(log.Has(L"max_single_file 4194304MB"));
  EXPECT_EQ(settings.user.Get(L"total_size"), 1000);
}

TEST_F(Engine, TimeLeftWhileUploading) {
  struct Case {
    uint64_t done;
    uint32_t avg;       // sample in the upload window; 0 = none
    uint32_t elapsedS;  // seconds since the tracker started
    uint32_t expected;
  } cases[] = {
      {50, 0, 40, 40},  // 50%: trunc(100/50 - 1) x 40
      {50, 0, 0, 0},
      {99, 0, 40, 1},      // product 0 raised to 1
      {50, 10, 40, 1},     // 50 bytes left / 10240 is 0, raised to 1
  };
  engine.ChangeState(kStateMonitor);
  for (const Case& c : cases) {
    engine.UploadTracker().Reset();
    engine.UploadWindow().Clear();
    engine.UploadTracker().Set(L"a", 100, c.done, 3);
    clock.Advance(c.elapsedS * 1000);
    if (c.avg) engine.UploadWindow().Add(c.avg);
    SyncStatusRecord r;
    engine.FillStatusRecord(r);
    EXPECT_EQ(r.U32(SyncStatusRecord::kTimeLeft), c.expected) << c.done;
    EXPECT_EQ(r.U32(SyncStatusRecord::kDownloadSpeed), 0u);
  }
  // 1%: (bytes left / 1000) / speed + items, but only above 5 KB/s (here the rate meter's).
  engine.UploadTracker().Reset();
  engine.UploadTracker().Set(L"big", 10000000, 100000, 3);
  SyncStatusRecord slow;
  engine.FillStatusRecord(slow);
  EXPECT_EQ(slow.U32(SyncStatusRecord::kPercent), 1u);
  EXPECT_EQ(slow.U32(SyncStatusRecord::kTimeLeft), 0u);
  engine.UploadRate().AddBytes(64 * 1024);
  clock.Advance(200);
  SyncStatusRecord r;
  engine.FillStatusRecord(r);
  const uint32_t speed = r.U32(SyncStatusRecord::kUploadSpeed);
  ASSERT_GT(speed, 5u);
  EXPECT_EQ(r.U32(SyncStatusRecord::kTimeLeft), (9900000u / 1000) / speed + 1);
}

TEST_F(Engine, CheckCloudStartsWithinTheLimitAndLeavesWhenDone) {
  engine.ChangeState(kStateCheckCloud);
  int starts = 0;
  engine.AddPausedTask(1);
  engine.AddDownloadTask(std::make_unique<FakeDownload>(true, false, IDownloadTask::kRunning, &starts));
  for (int i = 0; i < 8; ++i)
    engine.AddDownloadTask(std::make_unique<FakeDownload>(false, false, IDownloadTask::kRunning, &starts));
  engine.StepCheckCloud();
  EXPECT_EQ(starts, 6);
  EXPECT_EQ(engine.RunningDownloads(), 6u);
  EXPECT_EQ(engine.State(), kStateCheckCloud);

  // Finished and failed tasks leave the queue; a shown critical error keeps the state.
  engine.CancelAllTasks();
  engine.AddDownloadTask(std::make_unique<FakeDownload>(false, false, IDownloadTask::kFinished, &starts));
  engine.AddDownloadTask(std::make_unique<FakeDownload>(false, false, IDownloadTask::kFailed, &starts));
  engine.HandleSyncError(kErrDiskWrite, 0, L"", nullptr);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.DownloadQueueSize(), 0u);
  EXPECT_EQ(engine.State(), kStateCheckCloud);
  engine.CancelAllTasks();
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckOffline);
  EXPECT_TRUE(log.Has(L"[CompareCloud] finish."));
}

// One bad reply or failed transfer must not stop the sync for good: the error stays shown,
// the pass goes on after a back-off that doubles while such errors keep coming, and a run
// that reaches "ok" clears it. Errors that need the user keep the pass where it is.
TEST_F(Engine, ACriticalErrorThatPassesByItselfHoldsThePassOnlyForItsBackOff) {
  const uint32_t first = CLocalStoreMgr::TransientRetryDelay(0);
  EXPECT_EQ(CLocalStoreMgr::TransientRetryDelay(1), 2 * first);
  EXPECT_EQ(CLocalStoreMgr::TransientRetryDelay(40), CLocalStoreMgr::TransientRetryDelay(5));
  SignIn();
  engine.ChangeState(kStateCheckCloud);
  engine.HandleSyncError(kErrServerData, 0, L"", nullptr);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckCloud);
  clock.Advance(first - 10);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckCloud);
  clock.Advance(20);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckOffline);
  EXPECT_TRUE(log.Has(L"[CompareCloud] go on after error 23(0), retry 1"));
  EXPECT_EQ(LastStatus().U32(SyncStatusRecord::kErrorKind), uint32_t(kErrServerData)) << "the error stays shown";
  engine.ChangeState(kStateMonitor);
  engine.ChangeState(kStateOk);
  EXPECT_EQ(engine.CriticalErr().kind, 0u);
  EXPECT_EQ(LastStatus().U32(SyncStatusRecord::kErrorKind), 0u);

  // The same again at once: now the pass waits twice as long.
  engine.ChangeState(kStateCheckCloud);
  engine.HandleSyncError(kErrServerProtocol, 60000, L"", nullptr);  // a reply that could not be read
  clock.Advance(first + 10);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckCloud);
  clock.Advance(first);
  engine.StepCheckCloud();
  EXPECT_EQ(engine.State(), kStateCheckOffline);
  engine.ChangeState(kStateOk);
  // A clean run starts the back-off over.
  engine.ChangeState(kStateMonitor);
  engine.ChangeState(kStateOk);
  EXPECT_EQ(engine.TransientRetries(), 0u);

  // Errors that need the user hold the pass however long it waits.
  const struct {
    uint32_t kind, code;
  } needUser[] = {{kErrCloudFull, 0}, {kErrDiskFull, 0}, {kErrLogic, 3109}, {kErrClientTooOld, 0}};
  for (const auto& e : needUser) {
    engine.CancelAllTasks();
    engine.ChangeState(kStateCheckCloud);
    engine.HandleSyncError(e.kind, e.code, L"", nullptr);
    clock.Advance(3600 * 1000);
    engine.StepCheckCloud();
    EXPECT_EQ(engine.State(), kStateCheckCloud) << e.kind;
    EXPECT_EQ(engine.CriticalErr().kind, e.kind);
  }
  // A listing that failed after the sign-in (reported with the login kind) leaves the engine
  // in login_ok: after the back-off the user detail, which lists the tree again, is asked
  // for once more.
  engine.CancelAllTasks();
  engine.ChangeState(kStateLoginOk);
  const size_t details = Sent("User.getUserDetail");
  engine.HandleSyncError(kErrLoginRefused, 60000, L"", nullptr);
  engine.Step();
  EXPECT_EQ(Sent("User.getUserDetail"), details);
  clock.Advance(first + 10);
  engine.Step();
  EXPECT_EQ(Sent("User.getUserDetail"), details + 1);
  engine.Step();
  EXPECT_EQ(Sent("User.getUserDetail"), details + 1) << "once per back-off";

  // So does a refused sign-in, but the login kind reported by a listing after the sign-in
  // passes by itself.
  EXPECT_TRUE(ErrorNeedsUser(kErrLoginRefused, 1000, true));
  EXPECT_FALSE(ErrorNeedsUser(kErrLoginRefused, 60000, false));
  EXPECT_FALSE(ErrorNeedsUser(kErrFileUsing, 0, false));
}

TEST_F(Engine, UserDataStartsOnceWithItsFolders) {
  TempDir dir;
  SignInWithFolders(dir);
  std::filesystem::create_directories(dir.Path("data/10001/thumbs"));
  engine.Step();
  EXPECT_EQ(engine.GetSyncRoot(), settings.syncRoot);
  EXPECT_TRUE(engine.Journal().IsOpen());
  EXPECT_TRUE(std::filesystem::exists(dir.Path("data/10001/filecache.db")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("disk/Cache/u1/.Vexacache")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("disk/thumbs2/10001")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("data/10001/thumbs")));
  EXPECT_EQ(Sent("User.getUserDetail"), 1u);
  engine.Step();
  EXPECT_EQ(Sent("User.getUserDetail"), 1u);

  EXPECT_TRUE(engine.IsSyncPath(dir.Wide("disk/Cache/u1/a.txt")));
  EXPECT_FALSE(engine.IsSyncPath(dir.Wide("disk/Cache/u1/.Vexacache/files/x")));
  EXPECT_FALSE(engine.IsSyncPath(dir.Wide("disk/Cache/u10/a.txt")));
  EXPECT_EQ(engine.GetRelativePath(dir.Wide("disk/Cache/u1/d/a.txt")), L"/d/a.txt");
  EXPECT_EQ(engine.GetRelativePath(dir.Wide("elsewhere/a.txt")), L"");
}

// The end of a pass empties the cache folder's scratch folders, but the part file of a download
// that ended before its file was whole (the client killed in the middle) stays for the next
// download of that content to go on from; one untouched for a week goes too.
TEST_F(Engine, APassEndKeepsThePartFilesOfUnfinishedDownloads) {
  TempDir dir;
  SignInWithFolders(dir);
  engine.Step();
  ASSERT_EQ(engine.GetSyncRoot(), settings.syncRoot);
  const std::string hash(40, 'a');
  const std::string cache = "disk/Cache/u1/.Vexacache/";
  // The part files named as the download names them.
  const auto part = [&](const wchar_t* serverPath) {
    return win::WideToUtf8(DownloadPartFile(L"files", serverPath, win::Utf8ToWide(hash)));
  };
  const struct {
    std::string file;
    bool old;
    bool kept;
  } cases[] = {
      {part(L"\\down.bin"), false, true},                   // a download's part file
      {part(L"\\docs\\a.txt"), false, true},                // one in a folder
      {"files/_gone.bin_" + hash + ".tmp", true, false},    // untouched for a week
      {"files/17_" + hash + ".tmp", false, false},          // a long path's: its name is not made again
      {"files/" + hash + ".tmp", false, false},             // a local copy's
      {"files/9_" + hash + ".pellorcopy", false, false},    // a local copy's
      {"groups/_down.bin_" + hash + ".tmp", false, false},  // not a download's folder
      {"blocks/_down.bin_" + hash + ".tmp", false, false},
  };
  for (const auto& c : cases) {
    const auto path = std::filesystem::path(dir.Path(cache + c.file));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "block";
    if (c.old) std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(8 * 24));
  }
  engine.ChangeState(kStateOk);
  for (const auto& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir.Path(cache + c.file)), c.kept) << c.file;
}

TEST_F(Engine, DailyServiceRepliesReachTheClient) {
  auto reply = [&](int command, int type, int code, ReplyRecord* record) {
    CmdContext context(&engine.Commands());
    context.command = command;
    context.errorType = type;
    context.errorCode = code;
    context.reply.reset(record);
    engine.HandleReply(&context);
  };
  auto last = [&](uint32_t code) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->code == code) return it->data;
    return std::vector<unsigned char>();
  };
  auto u32 = [](const std::vector<unsigned char>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
  };

  // Signed in already today: no error and no award.
  reply(kCmdSignIn, kErrLogic, 27002, nullptr);
  std::vector<unsigned char> sign = last(CLOUDMSG_SIGN_RESULT);
  ASSERT_EQ(sign.size(), 4108u);
  EXPECT_EQ(u32(sign, 0), 0u);
  EXPECT_EQ(u32(sign, 4), 0u);
  auto* award = new SignAwardReply;
  award->award_size = (int64_t(1) << 32) + 5;
  reply(kCmdSignIn, kErrOk, 0, award);
  sign = last(CLOUDMSG_SIGN_RESULT);
  EXPECT_EQ(u32(sign, 4), 5u);
  EXPECT_EQ(u32(sign, 8), 1u);
  reply(kCmdSignIn, kErrNetwork, 7, nullptr);
  EXPECT_EQ(u32(last(CLOUDMSG_SIGN_RESULT), 0), uint32_t(kErrNetwork));

  auto* level = new LevelReply;
  level->level = 3;
  level->exp = 50;
  level->nextexp = 100;
  reply(kCmdLevelInfo, kErrOk, 0, level);
  SyncStatusRecord status = LastStatus();
  EXPECT_EQ(status.U32(SyncStatusRecord::kLevel), 3u);
  EXPECT_EQ(status.U32(SyncStatusRecord::kNextExperience), 100u);

  auto* state = new SignStateReply;
  state->current_time = 1700000000;
  state->is_allow = 1;
  reply(kCmdTaskInfo, kErrOk, 0, state);
  EXPECT_EQ(u32(last(CLOUDMSG_USER_TASK), 4), 1u);
  EXPECT_TRUE(log.Has(L"server_time(GMT+8):2023-11-15 06:13:20"));

  auto* devices = new DeviceListReply;
  devices->bytes[4] = 2;
  devices->bytes[8] = 'd';
  reply(kCmdUserDevices, kErrOk, 0, devices);
  const std::vector<unsigned char> list = last(CLOUDMSG_DEVICES);
  ASSERT_EQ(list.size(), 133652u);
  EXPECT_EQ(u32(list, 0), 0u);
  EXPECT_EQ(u32(list, 4), 2u);
  EXPECT_EQ(list[8], 'd');
  EXPECT_EQ(u32(list, 133136), 30u);
}

// Parts that record what reaches them; routing a service reply takes 30 ms of the clock.
struct RecordingParts : NoEngineParts {
  explicit RecordingParts(win::ManualClock& clock) : clock(clock) {}
  void OnServiceReply(CmdContext* c) override {
    services.push_back(c->command);
    clock.Advance(30);
  }
  void OnBlockProgress(uint32_t command, uint32_t, uint32_t bytes) override { progress.emplace_back(command, bytes); }
  win::ManualClock& clock;
  std::vector<int> services;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
};

TEST_F(Engine, RoutingOrphansStopRuleAndTheDrainBudget) {
  RecordingParts parts(clock);
  engine.SetParts(&parts);
  SignIn();
  // An upload reply nobody owns is logged and wakes the step; a download orphan does not.
  engine::CSignRequest none;
  engine.Commands().SendCommand(kCmdUploadCommit, kHostApi, none, L"", 0, nullptr, L"");
  Feed(first.Last(), "<response errno=\"0\"/>");
  size_t queued = engine.QueueLength();
  engine.DrainCommandEvents(false);
  EXPECT_EQ(log.Count(L"[orphan] cmd(Upload.commit)"), 1u);
  EXPECT_EQ(engine.QueueLength(), queued + 1);
  PumpQueue();
  engine.Commands().SendCommand(kCmdDownloadInfo, kHostApi, none, L"", 0, nullptr, L"");
  Feed(first.Last(), "<response errno=\"0\"/>");
  queued = engine.QueueLength();
  engine.DrainCommandEvents(false);
  EXPECT_EQ(log.Count(L"[orphan] cmd(Sync.getDownloadInfoV4)"), 1u);
  EXPECT_EQ(engine.QueueLength(), queued);
  PumpQueue();

  // Stopped: the devices reply still reaches its handler.
  engine.ProcUserRequest(kRequestStopSync);
  engine.Commands().SendCommand(kCmdUserDevices, kHostApi, none, L"", 0, nullptr, L"");
  Answer(first.Last(), 200, "<response errno=\"0\"/>");
  EXPECT_EQ(CallbacksOf(CLOUDMSG_DEVICES), 1u);

  // 50 replies of 30 ms each: about 34 fit into one step's second.
  parts.services.clear();
  engine.ProcUserRequest(kRequestStartSync);
  for (int i = 0; i < 50; ++i) engine.Commands().SendCommand(kCmdShareList, kHostWapi, none, L"", 0, nullptr, L"");
  for (size_t i = second.tasks.size() - 50; i < second.tasks.size(); ++i)
    Feed(second.tasks[i].get(), "<response errno=\"0\"/>");
  engine.DrainCommandEvents(false);
  EXPECT_EQ(parts.services.size(), 34u);
  engine.DrainCommandEvents(false);
  EXPECT_EQ(parts.services.size(), 50u);
}

TEST_F(Engine, ProgressRecordsAndTheDiscardingDrain) {
  RecordingParts parts(clock);
  engine.SetParts(&parts);
  engine.AddProgressSample(4096, 7, kCmdDownloadBlock, 300);
  engine.AddProgressSample(4096, 8, kCmdUploadRequest, 50);
  engine.DrainCommandEvents(false);
  EXPECT_EQ(parts.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{kCmdDownloadBlock, 4096}}));
  EXPECT_EQ(engine.DownloadWindow().Average(), 300u);

  engine.SetStopEvent();
  engine.AddProgressSample(1, 9, kCmdUploadBlock, 1);
  engine.DrainCommandEvents(false);
  EXPECT_EQ(parts.progress.size(), 1u);
  engine.ResetStopEvent();

  engine::CSignRequest none;
  engine.Commands().SendCommand(kCmdUserDevices, kHostApi, none, L"", 0, nullptr, L"");
  engine.AddProgressSample(1, 9, kCmdUploadBlock, 1);
  Feed(first.Last(), "<response errno=\"0\"/>");
  engine.DrainCommandEvents(true);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_DEVICES), 0u);
  EXPECT_EQ(parts.progress.size(), 1u);
  EXPECT_TRUE(first.Last()->released);  // the discarded context is freed once
}

// Parts that count the finish-statistics calls.
struct FinishParts : NoEngineParts {
  void LoadFinishStats() override { ++loads; }
  void SaveFinishStats() override { ++saves; }
  void ResetFinishStats() override { ++resets; }
  std::atomic<int> loads{0}, saves{0}, resets{0};
};

TEST_F(Engine, ClearingTheFinishCountResetsThroughThePartsAndTells402) {
  FinishParts parts;
  engine.SetParts(&parts);
  engine.PostMessage(SYNCMSG_FINISH_COUNT);
  PumpQueue();
  EXPECT_EQ(parts.resets, 1);
  EXPECT_EQ(CallbacksOf(CLOUDMSG_FINISH_COUNT), 1u);
  EXPECT_FALSE(log.Has(L"unknown msg:9254"));
}

TEST_F(Engine, GroupEventsCarryPercentBeforeTheFinishedFlag) {
  engine.NotifyGroupEvent(L"\\g\\a.txt", L"grp-1", 1, 100, 0, 0);
  engine.NotifySafeBoxEvent(L"\\s\\b.txt", L"77", 1, 40, 0, 0);
  ASSERT_EQ(calls.size(), 2u);
  auto u32 = [](const std::vector<unsigned char>& d, size_t at) {
    return static_cast<uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24);
  };
  EXPECT_EQ(calls[0].code, CLOUDMSG_GROUP_EVENT);
  ASSERT_EQ(calls[0].data.size(), 2960u);
  EXPECT_EQ(calls[0].data[2560], 'g');
  EXPECT_EQ(u32(calls[0].data, 2688), 100u);
  EXPECT_EQ(u32(calls[0].data, 2692), 1u);
  EXPECT_EQ(calls[1].code, CLOUDMSG_SAFEBOX_EVENT);
  EXPECT_EQ(u32(calls[1].data, 2688), 1u);
  EXPECT_EQ(u32(calls[1].data, 2692), 40u);
}

TEST_F(Engine, QueueEntriesWithoutAHandler) {
  engine.PostMessage(9999);
  engine.PostMessage(SYNCMSG_REPLY, 0, 0);
  PumpQueue();
  EXPECT_TRUE(log.Has(L"CLocalStoreMgr : unknown msg:9999"));
  EXPECT_EQ(engine.State(), kStateWaitLogin);
  engine.PostSyncError(kErrServer, 502, L"", nullptr);
  PumpQueue();
  EXPECT_EQ(engine.NormalErr().text, L"网络异常(502)，请检查网络");
}

TEST_F(Engine, CancelAllClearsErrorsAndTransfersAndTaskInfoFollowsTheSecond) {
  engine.ChangeState(kStateMonitor);
  engine.HandleSyncError(kErrDiskDir, 0, L"", nullptr);
  engine.HandleSyncError(kErrNetwork, 1, L"", nullptr);
  int starts = 0;
  engine.AddDownloadTask(std::make_unique<FakeDownload>(false, false, IDownloadTask::kRunning, &starts));
  engine.DownloadTracker().Set(L"x", 10, 1, 5);
  engine.CancelAllTasks();
  EXPECT_TRUE(log.Has(L"clear all http task"));
  EXPECT_EQ(engine.DownloadQueueSize(), 0u);
  SyncStatusRecord r;
  engine.FillStatusRecord(r);
  EXPECT_EQ(r.U32(SyncStatusRecord::kErrorKind), 0u);
  EXPECT_EQ(r.U32(SyncStatusRecord::kDownloadItems), 0u);
  EXPECT_EQ(r.U32(SyncStatusRecord::kDisplayStatus), 4u);

  engine.Step();
  clock.Advance(1001);
  engine.Step();
  engine.Step();
  EXPECT_EQ(CallbacksOf(CLOUDMSG_TASK_INFO), 1u);
  clock.Advance(1001);
  engine.Step();
  EXPECT_EQ(CallbacksOf(CLOUDMSG_TASK_INFO), 2u);
  engine.NotifyClientText(CLOUDMSG_ERROR_TEXT, L"abc");
  EXPECT_EQ(calls.back().data.size(), 8u);
}

TEST_F(Engine, PendingPathsAndFilesReadyForUpload) {
  for (const wchar_t* p : {L"/s/a", L"/s/A/b", L"/s/a/b/c", L"/s/ab"}) engine.AddPendingPath(p);
  EXPECT_TRUE(engine.RemovePendingPath(L"/s/a", true));
  EXPECT_EQ(engine.PendingPathCount(), 1u);
  EXPECT_FALSE(engine.RemovePendingPath(L"/s/AB", false));
  EXPECT_TRUE(engine.RemovePendingPath(L"/s/ab", false));

  TempDir dir;
  TempDir::Write(dir.Path("done.crdownload"), "x");
  EXPECT_TRUE(engine.IsFileReady(dir.Wide("done.crdownload")));
  EXPECT_FALSE(engine.IsFileReady(dir.Wide("missing.txt")));
  settings.syncRoot = dir.Wide();
  TempDir::Write(dir.Path("f.txt"), "12345");
  const CloudNode node = engine.MakeLocalNode(dir.Wide("f.txt"));
  EXPECT_EQ(node.serverPath, L"/f.txt");
  EXPECT_EQ(node.name, L"f.txt");
  EXPECT_EQ(node.size, 5u);
  EXPECT_EQ(node.isFolder, 0);
}

// A library whose task starts the test can wait for, under the lock its tasks write with.
class WatchedLibrary : public FakeLibrary {
 public:
  // The URL of task n once it was started (bounded wait).
  std::string WaitUrl(size_t n, win::ManualClock* clock) {
    for (int round = 0; round < 200; ++round) {
      std::unique_lock<std::mutex> hold(lock);
      if (changed.wait_for(hold, std::chrono::milliseconds(50), [&] { return tasks.size() > n && tasks[n]->started; }))
        return tasks[n]->url;
      hold.unlock();
      if (clock) clock->Advance(500);
    }
    return "";
  }
};

TEST(EngineWorker, HandlesPostedRequestsAndRunsItsStepOnTheClock) {
  win::ManualClock clock(50000);
  ApiEnvironment env;
  EngineSettings settings;
  settings.loginText = "Q=a;T=b;";
  env.userName = L"u";
  WatchedLibrary first, second;
  CLocalStoreMgr engine(env, settings);
  engine.Commands().AttachLibraries(&first, &second);
  engine.StartEngine();
  engine.UserRequest(kRequestLogin);
  // Handled on the worker at once, without the clock moving.
  EXPECT_NE(first.WaitUrl(0, nullptr).find("method=User.getConfigV4"), std::string::npos);
  // Unanswered, the worker's own step retries with queryConfigV4 once 5 s have passed.
  EXPECT_NE(first.WaitUrl(1, &clock).find("method=User.queryConfigV4"), std::string::npos);
  engine.Stop();
  EXPECT_FALSE(engine.IsRunning());
}

TEST(EngineWorker, SavesTheFinishStatisticsWhenItEnds) {
  ApiEnvironment env;
  EngineSettings settings;
  FinishParts parts;
  CLocalStoreMgr engine(env, settings);
  engine.SetParts(&parts);
  engine.StartEngine();
  engine.Stop();
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_EQ(parts.saves, 1);
}

}  // namespace

namespace {

TEST_F(Engine, ConfigurationWithTwoRoutesStartsTheRouteTestAndTheStepEndsIt) {
  engine.UserRequest(kRequestLogin);
  PumpQueue();
  Answer(LastTask(first, "User.getConfigV4"), 200,
         "<response errno=\"0\" test_addr=\"/speedtest.dat\" cip=\"10.0.0.9\"><api http=\"api.host\" "
         "addr_1=\"d.host,dx,n\" addr_2=\"p.host,px,p\"/><q http=\"q.host\"/><p http=\"p.host\"/></response>");
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Start \r\n"));
  // The probes' own library is not there in this test: the test runs out at its maximum.
  clock.Advance(10001);
  engine.Step();
  EXPECT_TRUE(log.Has(L"[ApiSpeedTest] Finish: proxy[0] name[dx] http[d.host]")) << win::WideToUtf8(log.Text());
  EXPECT_EQ(env.ApiName(), L"dx");
}

TEST_F(Engine, MeasuredUploadSpeedPricesTheSparedTime) {
  engine.StatCollector().OnCommand({42, 5, 0, 300, L""}, L"Upload.block");
  EXPECT_EQ(engine.FinishStats().lastUploadSpeed, 300u);
  engine.StatCollector().OnCommand({42, 5, 0, 2000, L""}, L"Upload.block");  // a burst, not the line
  EXPECT_EQ(engine.FinishStats().lastUploadSpeed, 300u);
}

}  // namespace
