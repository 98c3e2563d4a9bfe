// The todo driver over a queue of events: which request each event becomes, and what the
// driver does with the event afterwards. Files, the status cache and the journal are maps;
// time is the manual clock.
#include "parts/todo_driver.h"

#include <gtest/gtest.h>

#include "change_fake_host.h"
#include "engine/local_store_mgr.h"
#include "win/time.h"

namespace skyapi {
namespace {

using FakeHost = testing::FakeChangeHost;
using Sent = testing::SentRequest;

constexpr uint64_t kMiB = 1048576;

class TodoDriverTest : public ::testing::Test {
 protected:
  win::ManualClock clock{100000};
  FakeHost host;
  EventQueue queue{host};
  TodoDriver driver{queue, host};
  EventQueueSettings queueSettings;
  TodoSettings settings;

  SyncEvent& Add(uint32_t kind, const std::wstring& serverPath, bool folder = false) {
    SyncEvent e;
    e.kind = kind;
    e.item.serverPath = serverPath;
    e.item.name = serverPath.substr(serverPath.find_last_of(L'\\') + 1);
    e.item.isFolder = folder ? 1 : 0;
    e.localPath = queue.LocalPathOf(serverPath);
    e.tick = GetTickCount();
    queue.Events().push_back(e);
    return queue.Events().back();
  }
  void AddFile(const std::wstring& serverPath, uint64_t size, bool folder = false) {
    host.files[queue.LocalPathOf(serverPath)] = {size, 1000, 2000, 0x20, folder};
  }
  void Run() {
    clock.Advance(3000);
    driver.RunEvents(queueSettings, settings);
  }
};

TEST_F(TodoDriverTest, SavedFileStartsAnUploadAndStaysQueuedAsRunning) {
  AddFile(L"\\A\\x.txt", 1234);
  Add(kChangeMod, L"\\A\\x.txt");
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], (Sent{L"upload", L"\\A\\x.txt", queue.LocalPathOf(L"\\A\\x.txt")}));
  ASSERT_EQ(queue.Events().size(), 1u);
  const SyncEvent& e = queue.Events().front();
  EXPECT_TRUE(e.Running());
  EXPECT_EQ(e.item.size, 1234u);
  EXPECT_EQ(e.item.mtime, 2000u);
  // Running events are not sent again.
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, UploadsThatCannotGoNowWaitAndThoseWithNothingToSendLeave) {
  struct Case {
    const wchar_t* name;
    uint64_t size;
    bool onDisk;
    uint32_t diskBusy;
    RequestResult expected;
    bool tooBig;
  };
  const uint64_t max = 100 * kMiB;
  const Case cases[] = {
      {L"\\a.txt", 10, true, 0, kReqSent, false},
      {L"\\gone.txt", 10, false, 0, kReqDropped, false},
      {L"\\x.tmp", 10, true, 0, kReqDropped, false},
      {L"\\dl.crdownload", 10, true, 0, kReqRetry, false},
      {L"\\max.bin", max, true, 0, kReqRetry, true},
      {L"\\under.bin", max - 1, true, 0, kReqSent, false},
      {L"\\big.bin", 70 * kMiB, true, 20 * kMiB, kReqRetry, false},
      {L"\\small.bin", 10 * kMiB, true, 20 * kMiB, kReqSent, false},
  };
  host.maxFileSize = max;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    host.errors.clear();
    host.diskBusy = c.diskBusy;
    if (c.onDisk) AddFile(c.name, c.size);
    SyncEvent& e = Add(kChangeMod, c.name);
    e.execType = kExecUpload;
    EXPECT_EQ(driver.BuildRequest(e, settings), c.expected);
    EXPECT_EQ(e.Running(), c.expected == kReqSent);
    EXPECT_EQ(host.errors == std::vector<int>{TodoDriver::kErrorFileTooBig}, c.tooBig);
  }
  EXPECT_EQ(host.cache[queue.LocalPathOf(L"\\x.tmp")].second, kTodoIgnore);
}

TEST_F(TodoDriverTest, RetriedEventRestsFifteenSecondsThenGoes) {
  AddFile(L"\\busy.bin", 70 * kMiB);
  host.diskBusy = 20 * kMiB;
  Add(kChangeMod, L"\\busy.bin");
  Run();
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(queue.Events().size(), 1u);
  host.diskBusy = 0;
  Run();  // still resting
  EXPECT_TRUE(host.sent.empty());
  clock.Advance(TodoDriver::kRetryMs);
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, RequestWithoutTaskIdIsRetriedNotSentAgainInTheSamePass) {
  host.nextTask = 0;
  AddFile(L"\\A", 0, true);
  Add(kChangeMod, L"\\A", true);
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
  ASSERT_EQ(queue.Events().size(), 1u);
  EXPECT_FALSE(queue.Events().front().Running());
  EXPECT_GT(queue.Events().front().tick, GetTickCount());
}

TEST_F(TodoDriverTest, NewFolderSendsItsModificationTimeAsFctimeAndItsCreationTimeAsFmtime) {
  AddFile(L"\\A", 0, true);  // created at 1000, modified at 2000
  Add(kChangeMod, L"\\A", true);
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], (Sent{L"mkdir", L"\\A", L"", true, 2000, 1000}));
}

TEST_F(TodoDriverTest, FolderGoneBeforeItsRequestLeavesTheCacheOrShowsNotDown) {
  const std::wstring known = queue.LocalPathOf(L"\\Known"), fresh = queue.LocalPathOf(L"\\Fresh");
  host.journal[L"\\Known"].isFolder = 1;
  host.cache[known] = {CloudNode{}, 8};
  host.cache[fresh] = {CloudNode{}, 8};
  Add(kChangeMod, L"\\Known", true);
  Add(kChangeMod, L"\\Fresh", true);
  Run();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(queue.Events().empty());
  EXPECT_EQ(host.cache[known].second, kTodoNotDown);
  EXPECT_EQ(host.cache.count(fresh), 0u);
}

TEST_F(TodoDriverTest, DeletesOfTheRootOrOfWhatNeverReachedTheServiceSendNothing) {
  host.journal[L"\\Up"].isFolder = 1;
  for (const wchar_t* path : {L"\\", L"", L"\\never.txt", L"\\Up"}) Add(kChangeDelete, path);
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], (Sent{L"delete", L"\\Up", L"", true}));
  EXPECT_EQ(queue.Events().size(), 1u);
}

TEST_F(TodoDriverTest, RenameInPlaceOrMoveByParentFolder) {
  struct Case {
    const wchar_t* to;
    Sent expected;
  };
  const Case cases[] = {
      {L"\\A\\y.txt", {L"rename", L"\\A\\x.txt", L"\\A\\y.txt"}},
      {L"\\a\\y.txt", {L"rename", L"\\A\\x.txt", L"\\A\\y.txt"}},
      {L"\\B\\x.txt", {L"move", L"\\A\\x.txt", L"\\B\\x.txt"}},
      {L"\\x.txt", {L"move", L"\\A\\x.txt", L"\\x.txt"}},
  };
  for (const Case& c : cases) {
    host.sent.clear();
    SyncEvent& e = Add(kChangeRename, c.to);
    e.oldServerPath = L"\\A\\x.txt";
    e.execType = kExecRename;
    EXPECT_EQ(driver.BuildRequest(e, settings), kReqSent);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0], c.expected);
  }
}

TEST_F(TodoDriverTest, NothingStartsWhileRawChangesWait) {
  AddFile(L"\\a.txt", 1);
  Add(kChangeMod, L"\\a.txt");
  host.monitorData = true;
  Run();
  EXPECT_TRUE(host.sent.empty());
  host.monitorData = false;
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, UnknownExecTypeFails) {
  SyncEvent& e = Add(kChangeMod, L"\\a.txt");
  e.execType = 9;
  EXPECT_EQ(driver.BuildRequest(e, settings), kReqFailed);
}

}  // namespace
}  // namespace skyapi
