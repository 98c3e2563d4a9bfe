// The client's "this file first": a queued change moves to the front, or right behind the
// last rename or delete before it; a prioritised download goes first and the others start
// again behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sync/base/settings.h"
#include "sync/tree/sync_event.h"
#include "sync/transfer/transfer_queue.h"
#include "sync_temp.h"

using namespace skysync;

namespace {

class PriorityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", "[sync]\nmax_download_req=1\n"), tree_.Path("appdata")});
    TransferEnvironment env;
    env.events = &events_;
    env.send = [this](SendRequest request) {
      sentPaths_.push_back(request.params.GetParam(L"fpaths"));
      return ++sequence_;
    };
    queues_ = std::make_unique<TransferQueues>(std::move(env));
    queues_->syncFolder = tree_.Path("Sync");
  }
  void Queue(const std::wstring& serverPath, int32_t type) {
    SyncEvent event;
    event.type = type;
    event.file.serverPath = serverPath;
    events_.push_back(event);
  }
  std::vector<std::wstring> Order() const {
    std::vector<std::wstring> order;
    for (const SyncEvent& e : events_) order.push_back(e.file.serverPath);
    return order;
  }
  static SyncFileRecord File(const std::wstring& serverPath) {
    SyncFileRecord record;
    record.serverPath = serverPath;
    record.size = 10;
    record.contentHash = L"ab";
    return record;
  }

  skysync::testing::TempTree tree_;
  SyncEventQueue events_;
  std::unique_ptr<TransferQueues> queues_;
  uint32_t sequence_ = 0;
  std::vector<std::wstring> sentPaths_;
};

TEST_F(PriorityTest, APriorityUploadGoesRightBehindTheLastRenameBeforeIt) {
  Queue(L"\\a", kEventModify);
  Queue(L"\\b", kEventRename);
  Queue(L"\\c", kEventModify);
  Queue(L"\\d", kEventModify);
  bool behind = false;
  EXPECT_TRUE(queues_->FastUpload(queues_->LocalPathOf(L"\\D"), &behind));
  EXPECT_TRUE(behind);
  EXPECT_EQ(Order(), (std::vector<std::wstring>{L"\\a", L"\\b", L"\\d", L"\\c"}));
  EXPECT_EQ(std::next(events_.begin(), 2)->priority, 1);
  // Without a rename or delete ahead it goes to the front.
  EXPECT_TRUE(queues_->FastUpload(queues_->LocalPathOf(L"\\a"), &behind));
  EXPECT_FALSE(behind);
  EXPECT_EQ(events_.front().file.serverPath, L"\\a");
  // A path that is not queued is only logged.
  EXPECT_FALSE(queues_->FastUpload(queues_->LocalPathOf(L"\\zz")));
}

TEST_F(PriorityTest, APriorityDownloadStartsFirstAndTheOthersStartAgainBehindIt) {
  queues_->AddDownload(File(L"\\one"));
  queues_->AddDownload(File(L"\\two"));
  queues_->AddDownload(File(L"\\three"));
  queues_->FastDown(queues_->LocalPathOf(L"\\three"));
  // One download at a time: the prioritised one was started first.
  ASSERT_EQ(sentPaths_.size(), 1u);
  EXPECT_EQ(sentPaths_[0], L"/three");
  EXPECT_EQ(queues_->DownloadCount(), 3u);
  EXPECT_EQ(queues_->RunningDownloadCount(), 1);
}

}  // namespace

namespace {

TEST_F(PriorityTest, QueueLookupsFindIdleModifiesRenamesAndQuickRenamesOfGoneFiles) {
  Queue(L"\\x", kEventModify);
  events_.back().requestId = 5;  // running: not a candidate
  Queue(L"\\X", kEventModify);
  Queue(L"\\new", kEventRename);
  events_.back().secondServerPath = L"\\old";
  auto found = queues_->FindModifyEvent(L"\\x");
  ASSERT_NE(found, events_.end());
  EXPECT_EQ(found->file.serverPath, L"\\X");
  EXPECT_TRUE(queues_->HasRenameEventFor(L"\\OLD"));
  EXPECT_TRUE(queues_->HasRenameEventFor(L"\\new"));
  EXPECT_FALSE(queues_->HasRenameEventFor(L"\\x"));

  // A file changed and then renamed away within two seconds.
  std::filesystem::create_directories(std::filesystem::path(tree_.Path("Sync")));
  std::ofstream(std::filesystem::path(tree_.Path("Sync")) / "b.txt") << "b";
  SyncEvent first;
  first.path = queues_->LocalPathOf(L"\\a.txt");
  first.secondServerPath = L"\\b.txt";
  first.dueTick = 1000;
  SyncEvent second;
  second.type = kEventRename;
  second.file.serverPath = L"\\B.TXT";
  second.secondServerPath = L"\\c.txt";
  second.dueTick = 2999;
  EXPECT_TRUE(queues_->IsQuickRenameOfGone(first, second));
  second.dueTick = 3000;
  EXPECT_FALSE(queues_->IsQuickRenameOfGone(first, second));
  second.dueTick = 2999;
  second.type = kEventModify;
  EXPECT_FALSE(queues_->IsQuickRenameOfGone(first, second));
}

}  // namespace

namespace {

TEST_F(PriorityTest, APriorityUploadStopsTheOtherUploadsUnlessARenameIsAhead) {
  queues_->AddUpload(File(L"\\u1"));
  queues_->AddUpload(File(L"\\u2"));
  Queue(L"\\u1", kEventModify);
  events_.back().execType = 4;
  events_.back().requestId = 9;
  Queue(L"\\u2", kEventModify);
  EXPECT_TRUE(queues_->FastUpload(queues_->LocalPathOf(L"\\u2")));
  EXPECT_EQ(queues_->UploadCount(), 1u);  // u1 stopped
  EXPECT_EQ(events_.back().requestId, 0u);  // its event runs it again later
  EXPECT_EQ(events_.front().file.serverPath, L"\\u2");

  queues_->AddUpload(File(L"\\u3"));
  Queue(L"\\r", kEventRename);
  Queue(L"\\u4", kEventModify);
  EXPECT_TRUE(queues_->FastUpload(queues_->LocalPathOf(L"\\u4")));
  EXPECT_EQ(queues_->UploadCount(), 2u);  // a rename ahead: nothing is stopped
}

}  // namespace

namespace {

TEST_F(PriorityTest, ANewUploadShowsUpAndARenameTakesTheOldStateAlongUnlessItWasSynced) {
  CFileStatusCache status;
  status.SetRoot(tree_.Path("Sync"));
  TransferEnvironment env;
  env.status = &status;
  TransferQueues queues(std::move(env));
  queues.syncFolder = tree_.Path("Sync");
  SyncFileRecord file = File(L"\\n.txt");
  SyncEvent event;
  event.path = queues.LocalPathOf(L"\\n.txt");
  queues.MarkNewUpload(file, event);
  EXPECT_EQ(status.GetFileStatus(event.path), kItemUp);
  status.SetFileStatus(event.path, kItemErr, 0);
  queues.MarkNewUpload(file, event);  // already has a state: left alone
  EXPECT_EQ(status.GetFileStatus(event.path), kItemErr);

  status.SetFileStatus(queues.LocalPathOf(L"\\old.txt"), kItemErr, 0);
  SyncEvent rename;
  rename.type = kEventRename;
  rename.path = queues.LocalPathOf(L"\\new.txt");
  rename.secondServerPath = L"\\old.txt";
  queues.MarkNewUpload(File(L"\\new.txt"), rename);
  EXPECT_EQ(status.GetFileStatus(queues.LocalPathOf(L"\\old.txt")), kItemUnknow);
  EXPECT_EQ(status.GetFileStatus(rename.path), kItemUp);
  // Files the engine never syncs get no state.
  SyncEvent office;
  office.path = queues.LocalPathOf(L"\\~$doc.docx");
  queues.MarkNewUpload(File(L"\\~$doc.docx"), office);
  EXPECT_FALSE(status.HasEntry(office.path));
}

}  // namespace

namespace {

// A download that ends "paused at the end" (35) is only counted in the statistics; any other
// failure marks the file failed and is reported to the client.
TEST_F(PriorityTest, APausedDownloadIsOnlyCountedOtherFailuresAreReported) {
  CFileStatusCache status;
  status.SetRoot(tree_.Path("Sync"));
  std::vector<std::pair<int32_t, int32_t>> events, errors;
  TransferEnvironment env;
  env.status = &status;
  env.statEvent = [&](int32_t event, int32_t code) { events.emplace_back(event, code); };
  env.reportError = [&](int32_t type, int32_t code, const std::wstring&) { errors.emplace_back(type, code); };
  TransferQueues queues(std::move(env));
  queues.syncFolder = tree_.Path("Sync");
  CSyncDownloadFile* paused = queues.AddDownload(File(L"\\p.txt"));
  paused->SetLocalPath(queues.LocalPathOf(L"\\p.txt"));
  queues.OnTransferDone(paused, 35, 7, L"");
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{35, 7}}));
  EXPECT_TRUE(errors.empty());
  EXPECT_NE(status.GetFileStatus(queues.LocalPathOf(L"\\p.txt")), kItemErr);

  CSyncDownloadFile* failed = queues.AddDownload(File(L"\\f.txt"));
  failed->SetLocalPath(queues.LocalPathOf(L"\\f.txt"));
  queues.OnTransferDone(failed, 20, 5, L"");
  EXPECT_EQ(errors, (std::vector<std::pair<int32_t, int32_t>>{{20, 5}}));
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(status.GetFileStatus(queues.LocalPathOf(L"\\f.txt")), kItemErr);
}

}  // namespace
