// The interface object's requests to the engine thread, taken here by a stand-in engine
// thread of the test, and the records of the callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sync_log.h"
#include "sync/front/sync_api.h"
#include "sync_temp.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/types.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

// A thread with a message queue that records what arrives and frees posted records the way
// the engine thread does.
class FakeEngine {
 public:
  struct Got {
    UINT message;
    WPARAM wParam;
    std::u16string firstPath;
    std::vector<SelectSyncEntry> entries;
    int32_t count = 0, extra = 0;
    std::wstring text;
  };
  // With startWhen the thread makes its queue only once that holds (checked every 5 ms,
  // for 10 s at the most): the engine is still starting until then.
  explicit FakeEngine(std::function<bool()> startWhen = {}) : startWhen_(std::move(startWhen)), late_(startWhen_ != nullptr) {}
  void Start() {
    thread_ = std::thread([this] {
      for (int i = 0; late_ && i < 2000 && !startWhen_(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
      Engine().threadId = threadId_ = GetCurrentThreadId();
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) Handle(msg);
    });
    if (!late_)
      while (!threadId_) std::this_thread::yield();
  }
  ~FakeEngine() {
    while (!threadId_) std::this_thread::yield();
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    Engine().threadId = 0;
  }
  std::vector<Got> WaitFor(size_t n) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::seconds(10), [&] { return got_.size() >= n; });
    return got_;
  }
  HANDLE selectDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);

 private:
  void Handle(const MSG& msg) {
    Got got{msg.message, msg.wParam, {}, {}, 0, 0, {}};
    if (msg.message == SYNCMSG_SELECT_SYNC && msg.wParam) {
      auto* request = reinterpret_cast<SelectSyncRequest*>(msg.wParam);
      got.count = request->count;
      got.extra = request->extra;
      got.entries.assign(request->entries, request->entries + request->count);
      std::free(request->entries);
      delete request;
      SetEvent(selectDone);
    } else if (msg.message == SYNCMSG_NODE_LIST && msg.wParam) {
      auto* request = reinterpret_cast<NodeListRequest*>(msg.wParam);
      got.text = request->path;
      delete request;
    } else if ((msg.message == SYNCMSG_FAST_UPLOAD || msg.message == SYNCMSG_FAST_DOWN) && msg.wParam) {
      got.text = reinterpret_cast<wchar_t*>(msg.wParam);
      std::free(reinterpret_cast<void*>(msg.wParam));
    }
    std::lock_guard<std::mutex> hold(lock_);
    got_.push_back(got);
    changed_.notify_all();
  }
  std::function<bool()> startWhen_;
  bool late_;
  std::atomic<DWORD> threadId_{0};
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Got> got_;
};

class InterfaceTest : public ::testing::Test {
 protected:
  TempTree tree_;
  CSync sync_{L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")}};
};

SelectSyncEntry Entry(const std::u16string& path, int32_t flag) {
  SelectSyncEntry e{};
  std::memcpy(e.path, path.data(), path.size() * 2);
  e.flag = flag;
  return e;
}

TEST_F(InterfaceTest, RequestsArePostedWithTheirRecords) {
  FakeEngine engine;
  engine.Start();
  EXPECT_NE(sync_.UserRequest(2), 0);
  EXPECT_EQ(sync_.FastUpload(L"/box/a.txt"), 1);
  EXPECT_NE(sync_.RequestNodeList(L"\\docs"), 0);
  EXPECT_NE(sync_.RefreshNodeList(), 0);
  EXPECT_NE(sync_.RequestTaskList(1), 0);
  const auto got = engine.WaitFor(5);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, SYNCMSG_USER_REQUEST);
  EXPECT_EQ(got[0].wParam, 2u);
  EXPECT_EQ(got[1].message, SYNCMSG_FAST_UPLOAD);
  EXPECT_EQ(got[1].text, L"/box/a.txt");
  EXPECT_EQ(got[2].text, L"\\docs");
  EXPECT_EQ(got[3].message, SYNCMSG_NODE_LIST);
  EXPECT_EQ(got[3].wParam, 0u);
  EXPECT_EQ(got[4].wParam, 1u);
}

TEST_F(InterfaceTest, SelectSyncSortsDropsRepeatsAndKeepsTheLaterFlag) {
  FakeEngine engine;
  Engine().selectDoneEvent = engine.selectDone;
  engine.Start();
  const SelectSyncEntry entries[] = {Entry(u"\\b", 1), Entry(u"\\a", 0), Entry(u"\\b", 7)};
  EXPECT_EQ(sync_.SetSelectSync(entries, 3, 42), 1);
  const auto got = engine.WaitFor(1);
  Engine().selectDoneEvent = nullptr;
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].count, 3);
  EXPECT_EQ(got[0].extra, 42);
  EXPECT_EQ(std::u16string(got[0].entries[0].path), u"\\a");
  EXPECT_EQ(std::u16string(got[0].entries[1].path), u"\\b");
  EXPECT_EQ(got[0].entries[1].flag, 7);
  const SelectSyncEntry zero{};
  EXPECT_EQ(std::memcmp(&got[0].entries[2], &zero, sizeof zero), 0);
}

// The request's tries are in the engine log: the engine starts only after one was refused
// and tried again.
TEST_F(InterfaceTest, UserRequestWaitsForAnEngineThatIsStillStarting) {
  Engine().retrySleepMs = 20;
  ASSERT_TRUE(engine::SyncLog().IsOpen());
  const std::filesystem::path log = engine::SyncLog().Path();
  const auto logged = [&](const std::u16string& text) {
    std::ifstream in(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2).find(text) !=
           std::u16string::npos;
  };
  FakeEngine engine([&] { return logged(u"Request again[1]"); });
  engine.Start();
  EXPECT_NE(sync_.UserRequest(0), 0);
  EXPECT_EQ(engine.WaitFor(1).size(), 1u);
  Engine().retrySleepMs = 100;
}

TEST_F(InterfaceTest, UserRequestWithoutAnyEngineGivesUpAfterFiftyTries) {
  Engine().retrySleepMs = 1;
  Engine().threadId = 0;
  EXPECT_EQ(sync_.UserRequest(0), 0);
  Engine().retrySleepMs = 100;
}

TEST_F(InterfaceTest, BufferCopiesStopShortAndSlotsNeedAUser) {
  wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(sync_.GetSyncPath(buffer, 0), 0);
  EXPECT_EQ(buffer[0], L'x');
  sync_.SetUser(L"u1", 0);
  sync_.SetSyncPath(L"/abcdef");
  EXPECT_EQ(sync_.GetSyncPath(buffer, 4), 1);
  EXPECT_EQ(std::wstring(buffer), L"/ab");
  int count = -1;
  EXPECT_EQ(sync_.GetSelectSyncCount(nullptr), 0);
  EXPECT_EQ(sync_.GetSelectSyncCount(&count), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(InterfaceTest, ClearUserDataWithoutFilesOnlyForgetsTheLastUser) {
  sync_.SetUser(L"u1", 0);
  sync_.SaveUserConfig(1, 1);
  EXPECT_EQ(sync_.ClearUserData(L"u1", 0, 0), 1);
  EXPECT_EQ(Settings().GetGlobalString(L"lastqid", L"-"), L"");
  EXPECT_TRUE(tree_.Exists("appdata/VexaCloudWin2/u1/config.ini"));
  Engine().retrySleepMs = 1;  // no engine takes the logout request
  EXPECT_EQ(sync_.ClearUserData(L"u1", 0, 1), 1);
  Engine().retrySleepMs = 100;
  EXPECT_FALSE(tree_.Exists("appdata/VexaCloudWin2/u1"));
}

TEST_F(InterfaceTest, StatusRecordIsZeroedAndNoticesCarryUtf16) {
  SyncStatusRecord record;
  std::memset(&record, 0x5A, sizeof record);
  sync_.GetSyncStatus(&record);
  EXPECT_EQ(record.publicState, kPublicWaitingForLogin);
  EXPECT_EQ(record.totalSize, 0);
  EXPECT_EQ(record.zero1112[211], 0);

  static std::vector<uint8_t> bytes;
  static int32_t size = 0;
  Settings().SetCallback(
      [](void*, int32_t, int32_t n, const void* data) -> int {
        size = n;
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
        return 1;
      },
      nullptr);
  NotifyClientText(SYNCCB_NOTICE, L"正在\U0001F600");
  Settings().SetCallback(nullptr, nullptr);
  ASSERT_EQ(size, 10);  // four UTF-16 units and the zero
  EXPECT_EQ(bytes[0], 0x63);
  EXPECT_EQ(bytes[1], 0x6B);
  EXPECT_EQ(bytes[4], 0x3D);
  EXPECT_EQ(bytes[5], 0xD8);
  EXPECT_EQ(bytes[8], 0);
}

TEST(CallbackRecords, TextFieldsHoldAtMostNMinusOneUnits) {
  TaskItemRecord item{};
  PutText(item.hash, std::wstring(60, L'a'));
  EXPECT_EQ(TextOf(item.hash).size(), 43u);
  EXPECT_EQ(item.hash[43], 0);
  PutText(item.name, L"x\U0001F600y");
  EXPECT_EQ(TextOf(item.name), L"x\U0001F600y");
  EXPECT_EQ(item.name[1], 0xD83D);
  // A pair that would not fit before the terminating zero is left out whole, and the rest
  // of the field is zeroed over what it held before.
  char16_t four[4];
  std::fill(std::begin(four), std::end(four), u'#');
  PutText(four, L"ab\U0001F600");
  EXPECT_EQ(TextOf(four), L"ab");
  EXPECT_EQ(four[2], 0);
  EXPECT_EQ(four[3], 0);
  // Bytes as a byte-offset record (skyapi's) reads them: one helper for both engines.
  unsigned char bytes[8];
  cloudreq::PutUtf16Field(bytes, 4, L"\U0001F600!");
  EXPECT_EQ(cloudreq::GetUtf16Field(bytes, 4), L"\U0001F600!");
  EXPECT_EQ(bytes[0], 0x3D);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(cloudreq::GetUtf16Field(bytes, 1), std::wstring(1, static_cast<wchar_t>(0xD83D)));  // a lone half stays
}

}  // namespace
