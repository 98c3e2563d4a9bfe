// skysync's engine thread signs in against the cloud service stand-in: a login request walks
// wait_login, logining and login_ok, opens the user's journal and tells the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud_server_fixture.h"
#include "engine/sync_log.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "../sync_temp.h"
#include "stand_in_account.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/text.h"
#include "win/time.h"
#include "sync/request/catalogue.h"
#include "win/testing/wait.h"

using namespace skysync;
namespace cs = cloudservice::testing;

namespace {

// The client's side of the callback: codes in order, and the public state of each status.
class ClientCallbacks {
 public:
  static int Receive(void* self, int32_t code, int32_t size, const void* data) {
    auto* me = static_cast<ClientCallbacks*>(self);
    std::lock_guard<std::mutex> hold(me->lock_);
    me->codes_.push_back(code);
    if (code == SYNCCB_STATUS && size == static_cast<int32_t>(sizeof(SyncStatusRecord)))
      me->states_.push_back(static_cast<const SyncStatusRecord*>(data)->publicState);
    me->changed_.notify_all();
    return 1;
  }
  bool WaitFor(int32_t code) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(60), [&] {
      return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
    });
  }
  std::vector<int32_t> States() {
    std::lock_guard<std::mutex> hold(lock_);
    return states_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int32_t> codes_, states_;
};

void PostToEngine(DWORD thread, UINT message, WPARAM wParam) {
  while (!PostThreadMessageW(thread, message, wParam, 0)) {
    ASSERT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class EngineLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10001");
    Settings().SetCallback(&ClientCallbacks::Receive, &client_);
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
    ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
    ASSERT_EQ(engine_.Start(), 1);
  }
  void TearDown() override {
    engine_.Stop();
    CommandManager().Unbind();
    Settings().SetCallback(nullptr, nullptr);
    engine::SyncLog().Close();
  }
  std::wstring Log() const { return win::Utf8ToWide(tree_.Read("sync.log")); }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  ClientCallbacks client_;
  CLocalStoreMgr engine_;
};

TEST_F(EngineLoginTest, ALoginRequestWalksToLoginOkAndOpensTheJournal) {
  PostToEngine(engine_.ThreadId(), SYNCMSG_USER_REQUEST, kRequestLogin);
  ASSERT_TRUE(client_.WaitFor(SYNCCB_USER_DETAIL_FAILED)) << win::WideToUtf8(Log());
  const std::wstring log = Log();
  const size_t logining = log.find(L"status 0(wait_login) -> 1(logining)");
  const size_t loginOk = log.find(L"status 1(logining) -> 2(login_ok)");
  ASSERT_NE(logining, std::wstring::npos) << win::WideToUtf8(log);
  ASSERT_NE(loginOk, std::wstring::npos) << win::WideToUtf8(log);
  EXPECT_LT(logining, loginOk);
  EXPECT_NE(log.find(L"token:******"), std::wstring::npos);
  const std::vector<int32_t> states = client_.States();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), 1);  // logged in
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(Settings().UserFolder(L"10001") + L"/filecache.db")));
}

}  // namespace

namespace {

// The engine driven on the test's thread: the test's queue is the engine thread's queue, and
// the test decides when timer steps run. Time of the engine runs on a test clock.
class EngineOnTestThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    // Listings of several pages.
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10002", "[sync]\ngetallnodes_page=2\n");
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    Engine().threadId = GetCurrentThreadId();
    ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
  }
  void TearDown() override {
    CommandManager().Unbind();
    Engine().threadId = 0;
    // Replies that arrived after the last pump are not handled, but their records are freed.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) CLocalStoreMgr::FreeRecord(msg);
    engine::SyncLog().Close();
  }
  std::wstring Log() const { return win::Utf8ToWide(tree_.Read("sync.log")); }
  // Handles this thread's messages, with a timer step every 100 ms of real time, until the
  // log holds the text (its n-th occurrence); false after a minute.
  bool PumpUntil(const std::wstring& text, size_t occurrence = 1) {
    auto nextStep = std::chrono::steady_clock::now();
    // Each round: the messages, the look at the log, then the timer step when it is due.
    return win::testing::PumpUntil(
        [&] {
          const std::wstring log = Log();
          size_t count = 0;
          for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++count;
          if (count >= occurrence) return true;
          if (std::chrono::steady_clock::now() >= nextStep) {
            engine_.OnTimerStep();
            nextStep += std::chrono::milliseconds(100);
          }
          return false;
        },
        std::chrono::seconds(60),
        [&] {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) engine_.HandleMessage(msg);
        });
  }
  void LogIn(size_t occurrence = 1) {
    engine_.ResetSession();
    engine_.ProcUserRequest(kRequestLogin);
    ASSERT_TRUE(PumpUntil(L"-> 2(login_ok)", occurrence)) << win::WideToUtf8(Log());
  }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  CLocalStoreMgr engine_;
};

TEST_F(EngineOnTestThread, AChangeOnTheServiceAnswersThePollAndTheEngineChecksTheCloud) {
  LogIn();
  win::ManualClock clock(10000000);
  engine_.SetEngineState(kStateOk);  // the polls fire at the next step
  ASSERT_TRUE(engine_.UsesPush());
  engine_.OnTimerStep();
  // Another client makes a folder.
  EventPaths folder;
  folder.path = L"\\made elsewhere";
  folder.folder = true;
  CommandManager().Send(catalogue::CreateDir(folder), GetCurrentThreadId(), RequestTick());
  ASSERT_TRUE(PumpUntil(L"[resp] getVersionV2.")) << win::WideToUtf8(Log());
  clock.Advance(5001);  // the version check follows the poll's news 5 s later
  ASSERT_TRUE(PumpUntil(L"-> 3(CheckCloud)")) << win::WideToUtf8(Log());
  EXPECT_GT(engine_.CloudVersion(), 0u);
}

TEST_F(EngineOnTestThread, AnExpiredTokenLeadsToANewSignIn) {
  LogIn();
  engine_.SetEngineState(kStateOk);
  cs::FaultSpec fault;
  fault.method = "File.getVersion";
  fault.errnoValue = 2006;
  ASSERT_TRUE(server_.SetFault(fault));
  CommandManager().Send(catalogue::GetVersion(), GetCurrentThreadId(), RequestTick());
  ASSERT_TRUE(PumpUntil(L"[resp] token expired... relogin")) << win::WideToUtf8(Log());
  // Signed in again: the journal is open already, so the user details start a cloud check.
  ASSERT_TRUE(PumpUntil(L"-> 1(logining)", 2)) << win::WideToUtf8(Log());
  ASSERT_TRUE(PumpUntil(L"1(logining) -> 3(CheckCloud)")) << win::WideToUtf8(Log());
}


size_t Count(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(EngineOnTestThread, StartingSyncListsTheTreeInFullOnceAndThenOnlyItsIncrements) {
  LogIn();
  for (const wchar_t* name : {L"\\one", L"\\two", L"\\three"}) {
    EventPaths folder;
    folder.path = name;
    folder.folder = true;
    CommandManager().Send(catalogue::CreateDir(folder), GetCurrentThreadId(), RequestTick());
  }
  ASSERT_TRUE(PumpUntil(L"[resp] unknown id", 3)) << win::WideToUtf8(Log());  // the three folders are made (no change event sent them)
  Settings().SetSyncPath(tree_.Path("box"));
  engine_.ProcUserRequest(kRequestStartSync);
  ASSERT_TRUE(PumpUntil(L"[NodeStorage] save gsp:")) << win::WideToUtf8(Log());
  EXPECT_EQ(Count(Log(), L"[req] GetBgsp"), 1u);
  EXPECT_GE(Count(Log(), L"[req] GetGlobalNodes"), 2u);  // pages of two nodes
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(Settings().UserFolder(L"10002") + L"/nodes_page.dat")));
  std::vector<std::wstring> paths;
  for (const SyncFileRecord& f : engine_.CloudList()) paths.push_back(f.serverPath);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\one", L"\\three", L"\\two"}));

  // Signed out and in again with no tree in memory, as after a restart: the stored tree is
  // read and only its increments are asked for.
  engine_.ProcUserRequest(kRequestLogout);
  engine_.Nodes() = NodeStorage{};
  LogIn(2);
  engine_.ProcUserRequest(kRequestStartSync);
  ASSERT_TRUE(PumpUntil(L"nodes tree", 2)) << win::WideToUtf8(Log());
  const std::wstring log = Log();
  EXPECT_EQ(Count(log, L"[req] GetBgsp"), 1u);
  EXPECT_EQ(Count(log, L"[NodeStorage] load gsp:"), 1u);
  EXPECT_EQ(engine_.CloudList().size(), 3u);
}


// The bytes of the last callback of each code.
class LastRecords {
 public:
  static int Receive(void* self, int32_t code, int32_t size, const void* data) {
    auto* me = static_cast<LastRecords*>(self);
    const auto* p = static_cast<const uint8_t*>(data);
    me->last[code] = p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
    ++me->count[code];
    return 1;
  }
  template <class Record>
  Record Get(int32_t code) const {
    Record record{};
    auto it = last.find(code);
    if (it != last.end()) std::memcpy(&record, it->second.data(), std::min(it->second.size(), sizeof record));
    return record;
  }
  std::map<int32_t, std::vector<uint8_t>> last;
  std::map<int32_t, int> count;
};

TEST_F(EngineOnTestThread, AccountAndShareRequestsAreAnsweredWithTheirCallbacks) {
  LogIn();
  LastRecords client;
  Settings().SetCallback(&LastRecords::Receive, &client);
  const DWORD me = GetCurrentThreadId();
  auto send = [&](SendRequest request) { return CommandManager().Send(std::move(request), me, RequestTick()); };
  auto waitFor = [&](int32_t code, int times) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MSG msg;
    while (client.count[code] < times && std::chrono::steady_clock::now() < until) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) engine_.HandleMessage(msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return client.count[code] >= times;
  };

  // A reward task adds its space once; the second claim is answered as done, without space.
  const int64_t total = engine_.TotalSpace();
  send(catalogue::TaskReward(L"t1", L"", StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_TASK_REWARD, 1)) << win::WideToUtf8(Log());
  auto reward = client.Get<TaskRewardReply>(SYNCCB_TASK_REWARD);
  EXPECT_EQ(reward.errorType, 0);
  EXPECT_EQ(TextOf(reward.taskId), L"t1");
  EXPECT_EQ(reward.reward, 1073741824);
  EXPECT_EQ(engine_.TotalSpace(), total + 1073741824);
  EXPECT_EQ(client.Get<SyncStatusRecord>(SYNCCB_STATUS).totalSize, total + 1073741824);
  send(catalogue::TaskReward(L"t1", L"", StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_TASK_REWARD, 2));
  reward = client.Get<TaskRewardReply>(SYNCCB_TASK_REWARD);
  EXPECT_EQ(reward.errorType, 0);
  EXPECT_EQ(reward.errorNo, 23005);
  EXPECT_EQ(reward.reward, 0);
  EXPECT_EQ(engine_.TotalSpace(), total + 1073741824);

  send(catalogue::SignIn());
  ASSERT_TRUE(waitFor(SYNCCB_SIGN_IN, 1));
  EXPECT_GT(int64_t{client.Get<SignInReply>(SYNCCB_SIGN_IN).award}, 0);  // a copy: the field is packed
  send(catalogue::SignIn());  // signed in today already: success without award
  ASSERT_TRUE(waitFor(SYNCCB_SIGN_IN, 2));
  EXPECT_EQ(client.Get<SignInReply>(SYNCCB_SIGN_IN).errorType, 0);
  EXPECT_EQ(int64_t{client.Get<SignInReply>(SYNCCB_SIGN_IN).award}, 0);

  send(catalogue::SendSms(L"", L"1"));  // no number: the service refuses
  ASSERT_TRUE(waitFor(SYNCCB_SMS, 1));
  EXPECT_NE(client.Get<SmsReply>(SYNCCB_SMS).errorType, 0);

  EventPaths folder;
  folder.path = L"\\shared";
  folder.folder = true;
  send(catalogue::CreateDir(folder));
  ASSERT_TRUE(PumpUntil(L"[resp] unknown id")) << win::WideToUtf8(Log());
  const uint32_t created = send(catalogue::CreateShare({L"\\shared"}, StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_SHARE_CREATED, 1));
  const auto share = client.Get<ShareCreateReply>(SYNCCB_SHARE_CREATED);
  EXPECT_EQ(share.tag, static_cast<int32_t>(created));
  ASSERT_EQ(share.errorType, 0) << win::WideToUtf8(Log());
  const std::wstring shortUrl = TextOf(share.shortUrl);
  ASSERT_FALSE(shortUrl.empty());
  EXPECT_TRUE(TextOf(share.password).empty());

  send(catalogue::SetSharePassword(shortUrl, true, StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_SHARE_PASSWORD, 1));
  EXPECT_EQ(client.Get<SharePasswordReply>(SYNCCB_SHARE_PASSWORD).errorType, 0);
  EXPECT_EQ(TextOf(client.Get<SharePasswordReply>(SYNCCB_SHARE_PASSWORD).shortUrl), shortUrl);

  ShareLinkRequest link;
  link.url = shortUrl;
  link.recipients = {L"someone@example.com"};
  send(catalogue::SendShareLink(link, StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_LINK_SENT, 1));
  EXPECT_EQ(client.Get<SendLinkReply>(SYNCCB_LINK_SENT).errorType, 0) << win::WideToUtf8(Log());

  send(catalogue::CancelShare(shortUrl, StoredLogin()));
  ASSERT_TRUE(waitFor(SYNCCB_SHARE_CANCELLED, 1));
  EXPECT_EQ(client.Get<ShareCancelReply>(SYNCCB_SHARE_CANCELLED).errorType, 0);
  EXPECT_EQ(TextOf(client.Get<ShareCancelReply>(SYNCCB_SHARE_CANCELLED).shortUrl), shortUrl);
  Settings().SetCallback(nullptr, nullptr);
}

TEST_F(EngineOnTestThread, AnUnknownStoredPositionForcesOneFullListing) {
  LogIn();
  EventPaths folder;
  folder.path = L"\\kept";
  folder.folder = true;
  CommandManager().Send(catalogue::CreateDir(folder), GetCurrentThreadId(), RequestTick());
  ASSERT_TRUE(PumpUntil(L"[resp] unknown id")) << win::WideToUtf8(Log());
  Settings().SetSyncPath(tree_.Path("box"));
  engine_.ProcUserRequest(kRequestStartSync);
  ASSERT_TRUE(PumpUntil(L"[NodeStorage] save gsp:")) << win::WideToUtf8(Log());

  cs::FaultSpec fault;
  fault.method = "Incr.getIncrGlobal";
  fault.errnoValue = 3203;
  fault.count = 2;
  ASSERT_TRUE(server_.SetFault(fault));
  engine_.ReqGetAllNodes();  // from the stored position, which the service no longer knows
  ASSERT_TRUE(PumpUntil(L"[req] GetBgsp", 2)) << win::WideToUtf8(Log());
  // The full listing's own incremental step meets the second fault: reported, not relisted.
  ASSERT_TRUE(PumpUntil(L"[req] GetIncrGlobal", 3)) << win::WideToUtf8(Log());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine_.CriticalError().type == 0 && std::chrono::steady_clock::now() < until) PumpUntil(L"", 1);
  EXPECT_EQ(engine_.CriticalError().type, kErrLoginRefused);
  EXPECT_EQ(engine_.CriticalError().code, 3203);
  EXPECT_EQ(Count(Log(), L"[req] GetBgsp"), 2u) << win::WideToUtf8(Log());
}

TEST_F(EngineOnTestThread, TheServicesFaultsBecomeTheUsersTextsAndTheFirstCriticalOnePopsUpOnce) {
  LogIn();
  LastRecords client;
  Settings().SetCallback(&LastRecords::Receive, &client);
  const DWORD me = GetCurrentThreadId();
  auto pumpWhile = [&](const std::function<bool()>& waiting) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MSG msg;
    while (waiting() && std::chrono::steady_clock::now() < until) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) engine_.HandleMessage(msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };

  // A server failure of a single request fills only the normal record.
  cs::FaultSpec busy;
  busy.method = "File.getVersion";
  busy.httpStatus = 502;
  busy.count = 10;  // the library tries again before it gives up
  ASSERT_TRUE(server_.SetFault(busy));
  CommandManager().Send(catalogue::GetVersion(), me, RequestTick());
  pumpWhile([&] { return engine_.NormalError().type == 0; });
  EXPECT_EQ(engine_.NormalError().text, L"服务不可用(502) 重试中");
  EXPECT_EQ(client.count[SYNCCB_NOTICE], 0);
  ASSERT_TRUE(server_.ClearFaults());

  // A message of the service is critical: the first pops up, the second only shows.
  cs::FaultSpec message;
  message.method = "User.getUserDetail";
  message.errnoValue = 9999;
  message.errmsg = "service in maintenance";
  message.count = 2;
  ASSERT_TRUE(server_.SetFault(message));
  CommandManager().Send(catalogue::GetUserDetail(false), me, RequestTick());
  pumpWhile([&] { return engine_.CriticalError().type == 0; });
  EXPECT_EQ(engine_.CriticalError().type, kErrServerMessage);
  EXPECT_EQ(engine_.CriticalError().text, L"service in maintenance");
  ASSERT_EQ(client.count[SYNCCB_NOTICE], 1);
  const std::vector<uint8_t>& bytes = client.last[SYNCCB_NOTICE];
  std::wstring notice;
  for (size_t i = 0; i + 1 < bytes.size() && (bytes[i] | bytes[i + 1]); i += 2)
    notice += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  EXPECT_EQ(notice, L"同步失败\r\nservice in maintenance");
  const int statuses = client.count[SYNCCB_STATUS];
  CommandManager().Send(catalogue::GetUserDetail(false), me, RequestTick());
  pumpWhile([&] { return client.count[SYNCCB_STATUS] == statuses; });
  EXPECT_EQ(client.count[SYNCCB_NOTICE], 1);
  EXPECT_EQ(client.Get<SyncStatusRecord>(SYNCCB_STATUS).publicState, 7);
  Settings().SetCallback(nullptr, nullptr);
}

}  // namespace
