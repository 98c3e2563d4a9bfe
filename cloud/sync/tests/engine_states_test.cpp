// The engine's states, user requests, error reports and the journal's self-repair, driven on
// the test's thread (the engine thread is not started).
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/sync_log.h"
#include "sync/engine/engine.h"
#include "sync/front/sync_api.h"
#include "sync_temp.h"
#include "transfer_fakes.h"
#include "win/text.h"
#include "win/time.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

struct Callback {
  int32_t code;
  std::vector<uint8_t> bytes;
  std::wstring Text() const {
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) break;
      text += c;
    }
    return text;
  }
  SyncStatusRecord Status() const {
    SyncStatusRecord record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
  }
};

class EngineStates : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SyncLog().Close();
    engine::SyncLog().Open(tree_.Path("sync.log"), 0, false, false, false);
    Settings().SetCallback(
        [](void* self, int32_t code, int32_t size, const void* data) -> int {
          auto* calls = static_cast<std::vector<Callback>*>(self);
          const auto* p = static_cast<const uint8_t*>(data);
          calls->push_back({code, p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{}});
          return 1;
        },
        &calls_);
  }
  void TearDown() override {
    Settings().SetCallback(nullptr, nullptr);
    engine::SyncLog().Close();
  }
  std::vector<Callback> Calls(int32_t code) const {
    std::vector<Callback> out;
    for (const Callback& c : calls_)
      if (c.code == code) out.push_back(c);
    return out;
  }
  bool Logged(const std::wstring& part) const {
    return win::Utf8ToWide(tree_.Read("sync.log")).find(part) != std::wstring::npos;
  }

  TempTree tree_;
  CSync sync_{L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")}};
  std::vector<Callback> calls_;
  CLocalStoreMgr engine_;
};

TEST(EngineErrorTexts, EachCategoryHasItsTextAndPopupRule) {
  struct Case {
    int32_t type, code;
    std::wstring text;
    bool popup, keepArgument;
  } cases[] = {
      {10, 3005, L"错误3005: 同名文件已存在", true, true},
      {10, 3109, L"文件个数超限，部分文件没有上传，请删除或压缩一些文件再试", true, false},
      {10, 77, L"错误77", true, true},
      {11, 0, L"您的云盘空间不足，无法上传", true, true},
      {14, 2027, L"登录失败(本IP注册用户超限)", false, true},
      {14, 5, L"登录失败(5)", false, true},
      {15, 0, L"the server says", true, false},
      {16, 0, L"密码错误", false, true},
      {33, 0, L"文件被占用中，无法更新", true, true},
      {34, 7, L"错误34(7)", true, true},
      {34, 0, L"错误34", true, true},
      {36, 0, L"无法读取数据库文件，建议您重新安装云盘", true, true},
  };
  for (const Case& c : cases) {
    const ErrorText got = CriticalErrorText(c.type, c.code, L"the server says", 0);
    EXPECT_EQ(got.text, c.text) << c.type << "/" << c.code;
    EXPECT_EQ(got.popup, c.popup) << c.type << "/" << c.code;
    EXPECT_EQ(got.keepArgument, c.keepArgument) << c.type << "/" << c.code;
  }
  EXPECT_EQ(EscapeAmpersands(L"a&&b&c&"), L"a&&b&&&c&&&");
}

TEST_F(EngineStates, OnlyTheFirstCriticalErrorPopsUpAndTheStatusShowsTheLatest) {
  engine_.ReportSyncError(10, 3005, L"/box/a.txt");
  ASSERT_EQ(Calls(SYNCCB_NOTICE).size(), 1u);
  EXPECT_EQ(Calls(SYNCCB_NOTICE)[0].Text(), L"同步失败\r\n错误3005: 同名文件已存在\r\n/box/a.txt");
  engine_.ReportSyncError(10, 3001, L"/box/b.txt");
  EXPECT_EQ(Calls(SYNCCB_NOTICE).size(), 1u);
  const SyncStatusRecord status = Calls(SYNCCB_STATUS).back().Status();
  EXPECT_EQ(status.publicState, 7);
  EXPECT_EQ(TextOf(status.errorText), L"错误3001: 文件不存在");
  EXPECT_EQ(TextOf(status.errorDetail), L"/box/b.txt");

  engine_.ClearTransferQueues();  // clears the records: the next one pops up again
  engine_.ReportSyncError(11, 0, L"");
  EXPECT_EQ(Calls(SYNCCB_CLOUD_FULL).size(), 1u);
  EXPECT_EQ(Calls(SYNCCB_NOTICE).size(), 1u);
}

TEST_F(EngineStates, LoginErrorsNeverPopUpAndNetworkErrorsOnlyFillTheNormalRecord) {
  engine_.ReportSyncError(14, 5, L"");
  EXPECT_TRUE(Calls(SYNCCB_NOTICE).empty());
  EXPECT_EQ(Calls(SYNCCB_STATUS).back().Status().publicState, 7);
  engine_.ClearTransferQueues();

  engine_.ReportSyncError(21, 502, L"");
  EXPECT_EQ(engine_.NormalError().text, L"服务不可用(502) 重试中");
  EXPECT_EQ(engine_.CriticalError().type, 0);
  EXPECT_EQ(TextOf(Calls(SYNCCB_STATUS).back().Status().errorText), L"服务不可用(502) 重试中");
  engine_.ReportSyncError(20, 12007, L"");
  EXPECT_EQ(engine_.NormalError().text, L"无法解析服务器域名 重试中");
  const size_t before = Calls(SYNCCB_STATUS).size();
  engine_.ReportSyncError(0, 0, L"");
  EXPECT_EQ(engine_.NormalError().type, 0);
  EXPECT_EQ(Calls(SYNCCB_STATUS).size(), before + 1);
  engine_.ReportSyncError(0, 0, L"");  // nothing changed: no record
  EXPECT_EQ(Calls(SYNCCB_STATUS).size(), before + 1);
  EXPECT_TRUE(Calls(SYNCCB_NOTICE).empty());
}

TEST_F(EngineStates, StateChangesLogAndNotifyOnceAndRequestsFollowTheirRules) {
  EXPECT_EQ(engine_.SetEngineState(kStateWaitLogin), 0);
  EXPECT_TRUE(Calls(SYNCCB_STATUS).empty());
  engine_.SetEngineState(kStateMonitor);
  EXPECT_TRUE(Logged(L"status 0(wait_login) -> 5(monitor)"));
  EXPECT_EQ(Calls(SYNCCB_STATUS).back().Status().publicState, 4);

  engine_.ProcUserRequest(kRequestHeart);
  EXPECT_TRUE(Logged(L"Requeset HEART, but not in LOCAL_STATUS_SYNC_IDLE state, drop it"));
  engine_.ProcUserRequest(7);
  EXPECT_TRUE(Logged(L"ProcUserRequest unkown type:7"));

  // A login without the Q and T values of the credential sends nothing and says so.
  engine_.ProcUserRequest(kRequestLogin);
  EXPECT_EQ(engine_.CriticalError().type, kErrPassword);
  EXPECT_EQ(engine_.CriticalError().text, L"密码错误");
  EXPECT_TRUE(Calls(SYNCCB_NOTICE).empty());

  engine_.ProcUserRequest(kRequestStopSync);
  EXPECT_EQ(engine_.State(), kStateStop);
  EXPECT_EQ(engine_.GetPublicEngineState(), 6);
  EXPECT_EQ(engine_.CriticalError().type, 0);  // the stop clears the records
  engine_.ProcUserRequest(kRequestLogout);
  EXPECT_EQ(engine_.State(), kStateWaitLogin);
  EXPECT_EQ(engine_.GetPublicEngineState(), 2);
}

// A journal that keeps breaking must not loop between rebuild and restart: within 12 hours of
// the last rebuild the user gets the journal error instead.
TEST_F(EngineStates, ACorruptJournalIsRebuiltOnceIn12Hours) {
  Settings().SetUser(L"u1", 0);
  const std::wstring path = tree_.Path("appdata/u1/filecache.db");
  ASSERT_EQ(engine_.Journal().Open(path), 1);
  SyncFileRecord record;
  record.serverPath = L"\\a.txt";
  record.name = L"a.txt";
  engine_.Journal().SaveEntry(record);
  const int now = static_cast<int>(std::time(nullptr));

  Settings().SetUserInt(L"DBCurrupt", now - 11 * 3600);
  engine_.RebuildCorruptJournal(0);
  SyncFileRecord read;
  EXPECT_TRUE(engine_.Journal().GetEntry(L"\\a.txt", read));  // not deleted
  EXPECT_EQ(engine_.CriticalError().text, L"无法读取数据库文件，建议您重新安装云盘");
  EXPECT_TRUE(Logged(L"[DB corrupt] ReBuild failed"));
  engine_.ClearTransferQueues();

  Settings().SetUserInt(L"DBCurrupt", now - 13 * 3600);
  engine_.RebuildCorruptJournal(0);
  EXPECT_FALSE(engine_.Journal().GetEntry(L"\\a.txt", read));  // a fresh journal
  EXPECT_TRUE(engine_.Journal().IsOpen());
  ASSERT_FALSE(Calls(SYNCCB_NOTICE).empty());
  EXPECT_EQ(Calls(SYNCCB_NOTICE).back().Text(), L"发现同步配置信息异常，正在帮您自动修复");
  EXPECT_GE(Settings().GetUserInt(L"DBCurrupt", 0), now);
  EXPECT_TRUE(Logged(L"RestartSync"));
  EXPECT_TRUE(Logged(L"[DB corrupt] ReBuild sucess"));

  // A journal that cannot be opened is never rebuilt.
  engine_.RebuildCorruptJournal(1);
  EXPECT_TRUE(Logged(L"[DB corrupt] open DB failed"));
  EXPECT_EQ(engine_.CriticalError().type, kErrJournal);
}

TEST_F(EngineStates, ASyncPassReportsItsStatusOnceASecond) {
  win::ManualClock clock(100000);
  engine_.ResetSession();
  engine_.SetEngineState(kStateCheckCloud);
  for (int i = 0; i < 30; ++i) {  // three seconds of timer steps
    clock.Advance(100);
    engine_.SendStatusTick();
  }
  EXPECT_EQ(Calls(SYNCCB_STATUS_TICK).size(), 2u);  // after more than 1000 ms, twice
  EXPECT_EQ(Calls(SYNCCB_STATUS_TICK).back().Status().publicState, 3);
  engine_.SetEngineState(kStateOk);
  clock.Advance(5000);
  engine_.SendStatusTick();
  EXPECT_EQ(Calls(SYNCCB_STATUS_TICK).size(), 2u);
}

// Changes the system lost (a watch read that brought no records) are never guessed from an
// old buffer: the engine compares the disk with the journal again and queues what it finds.
TEST_F(EngineStates, ChangesTheSystemLostAreFoundByComparingTheDiskAgain) {
  Settings().SetUser(L"u1", 0);
  ASSERT_EQ(engine_.Journal().Open(tree_.Path("appdata/u1/filecache.db")), 1);
  const std::wstring folder = tree_.Path("sync");
  tree_.Write("sync/made-unseen.txt", "abc");
  Settings().SetSyncPath(folder);
  engine_.Transfers().syncFolder = folder;
  engine_.ResetStopEvent();  // syncing runs
  engine_.SetEngineState(kStateMonitor);

  // Without a loss nothing is compared.
  engine_.ProcessQueue();
  EXPECT_FALSE(Logged(L"[CompareOffline]"));
  EXPECT_TRUE(engine_.Events().empty());

  engine_.FolderMonitor().OnChangesLost(0, CString(folder.c_str()));
  engine_.ProcessQueue();
  EXPECT_TRUE(Logged(L"[CompareOffline] local files 1"));
  ASSERT_EQ(engine_.Events().size(), 1u);
  EXPECT_EQ(engine_.Events().front().path, folder + L"/made-unseen.txt");
  EXPECT_EQ(engine_.State(), kStateMonitor);
  engine_.ClearTransferQueues();
}

// A used size below zero from the service is not believed: the journal's total stands in.
TEST_F(EngineStates, ANegativeUsedSizeTakesTheJournalsTotal) {
  Settings().SetUser(L"u1", 0);
  ASSERT_EQ(engine_.Journal().Open(tree_.Path("appdata/u1/filecache.db")), 1);
  for (const auto& [path, size] : {std::pair<const wchar_t*, int64_t>{L"\\a.bin", 1000}, {L"\\b.bin", 234}}) {
    SyncFileRecord record;
    record.serverPath = path;
    record.name = record.serverPath.substr(1);
    record.size = size;
    engine_.Journal().SaveEntry(record);
  }
  for (const auto& [reported, used] : {std::pair<int64_t, int64_t>{-1, 1234}, {77, 77}}) {
    UserDetailRecord detail;
    detail.totalSize = 5000;
    detail.usedSize = reported;
    engine_.ApplyUserSpace(detail);
    EXPECT_EQ(engine_.UsedSpace(), used) << reported;
    EXPECT_EQ(Settings().GetUserInt64(L"used_size"), used) << reported;
  }
  EXPECT_TRUE(Logged(L"server return bad value: used_size=-1"));
}

// The account's space is asked for again when a pass ends and, while a pass has work, every
// calc_space_interval; each time only when the cloud version moved since the last request.
TEST_F(EngineStates, TheSpaceIsAskedForAgainOnlyWhenTheCloudVersionMoved) {
  win::ManualClock clock(100000);
  Settings().SetUser(L"u1", 0);
  ASSERT_EQ(engine_.Journal().Open(tree_.Path("appdata/u1/filecache.db")), 1);
  engine_.ResetSession();
  engine_.ResetStopEvent();
  const auto asked = [&] {
    const std::wstring log = win::Utf8ToWide(tree_.Read("sync.log"));
    size_t n = 0;
    for (size_t at = log.find(L"[req] GetUserSpace"); at != std::wstring::npos; at = log.find(L"[req] GetUserSpace", at + 1)) ++n;
    return n;
  };
  const auto cloudChanged = [&] {  // a reply that moves the cloud version by one
    RequestPlan plan;
    plan.command = 50;
    auto reply = std::make_unique<SyncCommand>(CommandManager(), std::move(plan), 7, GetCurrentThreadId());
    skysync::testing::Deliver(*reply, "<?xml version=\"1.0\"?><response errno=\"0\"/>", "http://h.test/intf.php?method=x");
    engine_.DispatchCommandReply(std::move(reply));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) CLocalStoreMgr::FreeRecord(msg);
  };

  engine_.SetEngineState(kStateMonitor);
  cloudChanged();
  ASSERT_EQ(engine_.CloudVersion(), 1u);
  engine_.SetEngineState(kStateOk);
  EXPECT_EQ(asked(), 1u);
  engine_.SetEngineState(kStateMonitor);
  engine_.SetEngineState(kStateOk);  // the same version
  EXPECT_EQ(asked(), 1u);

  // A pass with work left (an event not due for an hour).
  SyncEvent waiting;
  waiting.path = tree_.Path("sync/w.txt");
  waiting.file.serverPath = L"\\w.txt";
  waiting.dueTick = GetTickCount() + 3600000;
  engine_.Events().push_back(waiting);
  engine_.SetEngineState(kStateMonitor);
  engine_.ProcessQueue();  // the interval's clock starts
  cloudChanged();
  clock.Advance(60000);
  engine_.ProcessQueue();
  EXPECT_EQ(asked(), 1u);  // not more than the interval yet
  clock.Advance(1000);
  engine_.ProcessQueue();
  EXPECT_EQ(asked(), 2u);
  clock.Advance(61000);
  engine_.ProcessQueue();
  EXPECT_EQ(asked(), 2u);  // the version did not move
  ASSERT_EQ(engine_.Events().size(), 1u);
  engine_.ClearTransferQueues();
}

}  // namespace
