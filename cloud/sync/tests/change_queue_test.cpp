// The change-event queue on a temporary sync folder with a fake sender: the merges at
// intake, the filters, the order of execution and the replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "engine/disk_perf.h"
#include "sync/changes/change_queue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync_temp.h"
#include "engine/hash.h"
#include "win/fs_path.h"
#include "win/message.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"

using namespace skysync;
namespace fs = std::filesystem;

namespace {

struct Sent {
  int32_t command;
  std::wstring first, second;
  uint32_t id;
};

class ChangeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", "[sync]\ntrans_encrypt=0\n"), tree_.Path("appdata")});
    folder_ = tree_.Path("Sync");
    fs::create_directories(folder_);
    ASSERT_EQ(journal_.Open(tree_.Path("filecache.db")), 1);
    TransferEnvironment tenv;
    tenv.journal = &journal_;
    tenv.status = &status_;
    tenv.events = &events_;
    tenv.stop = [] { return true; };  // queued downloads stay queued
    transfers_ = std::make_unique<TransferQueues>(std::move(tenv));
    transfers_->syncFolder = folder_;
    status_.SetRoot(folder_);
    ChangeEnvironment env;
    env.send = [this](SendRequest r) {
      std::wstring first = r.params.GetParam(L"fname"), second = r.params.GetParam(L"new_name");
      if (first.empty()) first = r.params.GetParam(L"src_name");
      sent_.push_back({r.command, first, second, ++nextId_});
      return nextId_;
    };
    env.state = [this] { return state_; };
    env.nextSequence = [this] { return ++nextId_; };
    env.reportError = [this](int32_t type, int32_t code, const std::wstring& path, const std::wstring&) {
      errors_.push_back({type, path, L"", static_cast<uint32_t>(code)});
    };
    env.userIgnoredExtension = [](const std::wstring& p) { return CLocalStoreMgr::IsUserIgnoredExtension(p); };
    env.maxFileSize = [this] { return maxFileSize_; };
    env.firstDeleteTip = [this](const std::wstring& name) { firstDeleteTips_.push_back(name); };
    env.oversize = [this](const std::wstring& path, int64_t size) { oversized_.emplace_back(path, size); };
    env.diskBytesPerSecond = [this] { return diskBytesPerSecond_; };
    env.uploadSpeedLimitKb = [this] { return uploadLimitKb_; };
    env.testMode = [this] { return testMode_; };
    env.testTreeChanged = [this] { ++treeChanges_; };
    env.journal = &journal_;
    env.status = &status_;
    env.transfers = transfers_.get();
    env.events = &events_;
    env.monitor = &monitor_;
    env.notSync = &notSync_;
    env.offlineDeleteAllowed = [this] { return offlineAllowed_; };
    env.stopWatching = [this] { ++watchStops_; };
    ChangeTuning tuning;
    tuning.executeDelay = tuning.executeDelayMin = 0;
    changes_ = std::make_unique<ChangeQueue>(std::move(env), tuning);
    changes_->firstDeleteTipShown = true;
  }

  std::wstring Local(const std::string& rel) { return folder_ + L"/" + win::Utf8ToWide(rel); }
  void WriteFile(const std::string& rel, const std::string& bytes) { tree_.Write("Sync/" + rel, bytes); }
  // A journal row for a local item as it is now.
  void Known(const std::string& rel) {
    SyncFileRecord r;
    r.serverPath = changes_->ServerPathOf(Local(rel));
    r.name = r.serverPath.substr(r.serverPath.rfind(L'\\') + 1);
    FillItemFromFile(Local(rel), r);
    r.version = 1;
    journal_.SaveEntry(r);
  }
  void Change(int32_t type, const std::string& rel, const std::string& old = "") {
    changes_->AddEvent(MonitorEvent{Local(rel), old.empty() ? L"" : Local(old), type});
  }
  std::unique_ptr<SyncCommand> Reply(const Sent& s, int32_t errorType = 0, int32_t code = 0) {
    RequestPlan plan;
    plan.command = s.command;
    auto reply = std::make_unique<SyncCommand>(manager_, std::move(plan), s.id, GetCurrentThreadId());
    reply->errorType = errorType;
    reply->errorCode = code;
    return reply;
  }
  void Answer(const Sent& s, int32_t errorType = 0, int32_t code = 0) {
    auto reply = Reply(s, errorType, code);
    EXPECT_TRUE(changes_->OnEventReply(*reply));
  }

  enginetest::TempTree tree_;
  std::wstring folder_;
  SyncJournal journal_;
  CFileStatusCache status_;
  SyncEventQueue events_;
  MonitorBuffer monitor_;
  NotSyncDirs notSync_;
  std::unique_ptr<TransferQueues> transfers_;
  std::unique_ptr<ChangeQueue> changes_;
  SyncCmdMgr manager_;
  std::vector<Sent> sent_;
  std::vector<Sent> errors_;
  uint32_t nextId_ = 100;
  int32_t state_ = 5;
  bool offlineAllowed_ = true;
  int watchStops_ = 0;
  int64_t maxFileSize_ = int64_t{1} << 40;
  std::vector<std::wstring> firstDeleteTips_;
  std::vector<std::pair<std::wstring, int64_t>> oversized_;
  uint32_t diskBytesPerSecond_ = 0;
  int uploadLimitKb_ = 0;
  bool testMode_ = false;
  int treeChanges_ = 0;

  // A cloud record of a local item as it is now.
  SyncFileRecord Cloud(const std::string& rel, uint32_t version = 1) {
    SyncFileRecord r;
    r.serverPath = changes_->ServerPathOf(Local(rel));
    r.name = r.serverPath.substr(r.serverPath.rfind(L'\\') + 1);
    FillItemFromFile(Local(rel), r);
    r.version = version;
    return r;
  }
  // A 2 MiB file while the disk moves 20 MiB a second: files over 1 MiB wait while it moves
  // more than 15.
  void LargeFileOnABusyDisk(const std::string& rel) {
    ChangeTuning tuning;
    tuning.executeDelay = tuning.executeDelayMin = 0;
    tuning.maxUploadIoMb = 1;
    tuning.diskBusySpeedMb = 15;
    changes_->SetTuning(tuning);
    diskBytesPerSecond_ = 20u << 20;
    WriteFile(rel, "");
    fs::resize_file(fs::path(Local(rel)), 2 << 20);
  }
  std::vector<std::wstring> Downloads() {
    std::vector<std::wstring> paths = transfers_->DownloadPaths();
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(ChangeQueueTest, RepeatedSavesRenameChainsAndRingsMergeAtIntake) {
  WriteFile("a.txt", "1");
  Change(kEventAdd, "a.txt");
  Change(kEventModify, "a.txt");
  Change(kEventModify, "a.txt");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().type, kEventModify);

  // a->b->c with no journal row for b leaves one rename a->c; c->a closes the ring.
  events_.clear();
  WriteFile("r.txt", "x");
  Known("r.txt");
  fs::rename(fs::path(Local("r.txt")), fs::path(Local("s.txt")));
  Change(kEventRename, "s.txt", "r.txt");
  fs::rename(fs::path(Local("s.txt")), fs::path(Local("t.txt")));
  Change(kEventRename, "t.txt", "s.txt");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().secondServerPath, L"\\r.txt");
  EXPECT_EQ(events_.front().file.serverPath, L"\\t.txt");
  fs::rename(fs::path(Local("t.txt")), fs::path(Local("r.txt")));
  Change(kEventRename, "r.txt", "t.txt");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(status_.GetFileStatus(Local("r.txt")), kItemSynced);
}

TEST_F(ChangeQueueTest, AFolderDeleteCoversTheQueuedDeletesInsideIt) {
  fs::create_directories(fs::path(Local("d")));
  WriteFile("d/x.txt", "x");
  WriteFile("d/y.txt", "y");
  Known("d");
  Known("d/x.txt");
  Known("d/y.txt");
  fs::remove_all(fs::path(Local("d")));
  Change(kEventDelete, "d/x.txt");
  Change(kEventDelete, "d/y.txt");
  Change(kEventDelete, "d");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().file.serverPath, L"\\d");
}

TEST_F(ChangeQueueTest, DroppedChanges) {
  fs::create_directories(fs::path(Local(".Vexacache")));
  WriteFile(".Vexacache/blk", "b");
  Change(kEventAdd, ".Vexacache/blk");
  changes_->AddEvent(MonitorEvent{tree_.Write("elsewhere.txt", "e"), L"", kEventAdd});
  // An office program's save: the delete of the document followed by its ~RF temporary file.
  WriteFile("Book.xlsx", "b");
  Known("Book.xlsx");
  monitor_.Push(MonitorEvent{Local("Book.xlsx~RF12.TMP"), L"", kEventModify});
  Change(kEventDelete, "Book.xlsx");
  MonitorEvent rest;
  monitor_.Pop(rest);
  // A folder whose contents changed, a filtered extension, a temporary file.
  fs::create_directories(fs::path(Local("f")));
  Change(kEventModify, "f");
  WriteFile("a.---", "x");
  Change(kEventAdd, "a.---");
  WriteFile("~$doc.docx", "x");
  Change(kEventAdd, "~$doc.docx");
  EXPECT_TRUE(events_.empty());
}

TEST_F(ChangeQueueTest, WhileComparingOnlyDeletesAreQueued) {
  state_ = 3;
  WriteFile("n.txt", "n");
  Change(kEventAdd, "n.txt");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(status_.GetFileStatus(Local("n.txt")), kItemUp);
  WriteFile("o.txt", "o");
  Known("o.txt");
  fs::remove(fs::path(Local("o.txt")));
  Change(kEventDelete, "o.txt");
  ASSERT_EQ(events_.size(), 1u);
  state_ = 0;
  Change(kEventDelete, "n.txt");
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(ChangeQueueTest, RenamesIntoAndOutOfAFilteredExtension) {
  WriteFile("a.docx", "x");
  Known("a.docx");
  fs::rename(fs::path(Local("a.docx")), fs::path(Local("a.---")));
  Change(kEventRename, "a.---", "a.docx");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().type, kEventDelete);
  EXPECT_EQ(events_.front().file.serverPath, L"\\a.docx");
  events_.clear();
  WriteFile("b.---", "x");
  fs::rename(fs::path(Local("b.---")), fs::path(Local("b.docx")));
  Change(kEventRename, "b.docx", "b.---");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().type, kEventRename);
  // Executed, the rename whose old name the journal lacks becomes an upload of the new name.
  changes_->RunEvents();
  EXPECT_TRUE(sent_.empty());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().execType, kExecUpload);
  EXPECT_TRUE(events_.front().IsRunning());
}

TEST_F(ChangeQueueTest, DeletesAtTheHeadRunTogetherAndWhatFollowsWaitsForTheirAnswers) {
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    WriteFile(name, "x");
    Known(name);
  }
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    fs::remove(fs::path(Local(name)));
    Change(kEventDelete, name);
  }
  WriteFile("r.txt", "r");
  Known("r.txt");
  fs::rename(fs::path(Local("r.txt")), fs::path(Local("q.txt")));
  Change(kEventRename, "q.txt", "r.txt");
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 3u);
  for (const Sent& s : sent_) EXPECT_EQ(s.command, kCmdDelete);
  Answer(sent_[0]);
  Answer(sent_[1]);
  changes_->RunEvents();
  EXPECT_EQ(sent_.size(), 3u);
  Answer(sent_[2]);
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 4u);
  EXPECT_EQ(sent_[3].command, kCmdRename);
  EXPECT_EQ(sent_[3].first, L"/r.txt");
  EXPECT_EQ(sent_[3].second, L"/q.txt");
  SyncFileRecord row;
  EXPECT_FALSE(journal_.GetEntry(L"\\2.txt", row));
  Answer(sent_[3]);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(journal_.GetEntry(L"\\r.txt", row));
  ASSERT_TRUE(journal_.GetEntry(L"\\q.txt", row));
  EXPECT_EQ(row.version, 2u);
}

TEST_F(ChangeQueueTest, AFailedRequestEndsItsEventAndTheQueueGoesOn) {
  for (const char* name : {"x.txt", "y.txt"}) {
    WriteFile(name, "x");
    Known(name);
  }
  fs::rename(fs::path(Local("x.txt")), fs::path(Local("x2.txt")));
  Change(kEventRename, "x2.txt", "x.txt");
  fs::rename(fs::path(Local("y.txt")), fs::path(Local("y2.txt")));
  Change(kEventRename, "y2.txt", "y.txt");
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 1u);
  Answer(sent_[0], kErrLogic, 3002);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].first, Local("x2.txt"));
  EXPECT_EQ(status_.GetFileStatus(Local("x2.txt")), kItemErr);
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].first, L"/y.txt");
}

TEST_F(ChangeQueueTest, AcceptedErrorsCompleteLikeSuccess) {
  fs::create_directories(fs::path(Local("gone")));
  Known("gone");
  fs::remove_all(fs::path(Local("gone")));
  Change(kEventDelete, "gone");
  fs::create_directories(fs::path(Local("made")));
  WriteFile("made/inside.txt", "i");
  Change(kEventAdd, "made");
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 1u);
  Answer(sent_[0], kErrLogic, 3007);
  EXPECT_TRUE(errors_.empty());
  SyncFileRecord row;
  EXPECT_FALSE(journal_.GetEntry(L"\\gone", row));
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].command, kCmdCreateDir);
  const uint32_t version = changes_->cloudVersion;
  Answer(sent_[1], kErrLogic, 3005);
  ASSERT_TRUE(journal_.GetEntry(L"\\made", row));
  EXPECT_EQ(row.version, 1u);
  EXPECT_EQ(changes_->cloudVersion, version);
  // The file copied in before the folder existed in the cloud is picked up.
  EXPECT_EQ(monitor_.Count(), 1u);
}

TEST_F(ChangeQueueTest, AFileInAFolderTheCloudLacksGetsTheFolderCreatedFirst) {
  fs::create_directories(fs::path(Local("new/sub")));
  WriteFile("new/sub/f.txt", "f");
  Change(kEventAdd, "new/sub/f.txt");
  // Each step puts the next missing folder in front.
  for (int step = 0; step < 3; ++step) changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, kCmdCreateDir);
  EXPECT_EQ(sent_[0].first, L"/new/");
  Answer(sent_[0]);
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].first, L"/new/sub/");
  Answer(sent_[1]);
  changes_->RunEvents();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().execType, kExecUpload);
  EXPECT_TRUE(events_.front().IsRunning());
}

TEST_F(ChangeQueueTest, ADeleteAndAnAddOfTheSameFileSoonAfterAreOneMove) {
  fs::create_directories(fs::path(Local("a")));
  fs::create_directories(fs::path(Local("b")));
  WriteFile("a/m.txt", "move me");
  Known("a");
  Known("b");
  Known("a/m.txt");
  fs::rename(fs::path(Local("a/m.txt")), fs::path(Local("b/m.txt")));
  Change(kEventDelete, "a/m.txt");
  Change(kEventAdd, "b/m.txt");
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, kCmdMove);
  EXPECT_EQ(sent_[0].first, L"/a/m.txt");
  EXPECT_EQ(sent_[0].second, L"/b/m.txt");
  Answer(sent_[0]);
  SyncFileRecord row;
  EXPECT_TRUE(journal_.GetEntry(L"\\b\\m.txt", row));
  EXPECT_FALSE(journal_.GetEntry(L"\\a\\m.txt", row));
  EXPECT_TRUE(events_.empty());
}

TEST_F(ChangeQueueTest, ARenamedFolderCarriesItsJournalRowsAlong) {
  fs::create_directories(fs::path(Local("old")));
  Known("old");
  for (int i = 0; i < 100; ++i) {
    const std::string name = "old/f" + std::to_string(i);
    WriteFile(name, "x");
    Known(name);
  }
  fs::rename(fs::path(Local("old")), fs::path(Local("new")));
  Change(kEventRename, "new", "old");
  changes_->RunEvents();
  ASSERT_EQ(sent_.size(), 1u);
  Answer(sent_[0]);
  std::vector<std::wstring> below;
  journal_.ListPaths(below, L"\\new");
  EXPECT_EQ(below.size(), 100u);
  below.clear();
  journal_.ListPaths(below, L"\\old");
  EXPECT_TRUE(below.empty());
  EXPECT_EQ(monitor_.Count(), 0u);
}

TEST_F(ChangeQueueTest, TheDiskComparisonQueuesWhatTheJournalDoesNotKnow) {
  WriteFile("same.txt", "s");
  Known("same.txt");
  WriteFile("grown.txt", "g");
  Known("grown.txt");
  WriteFile("grown.txt", "grown");
  WriteFile("new.txt", "n");
  fs::create_directories(fs::path(Local("dir")));
  WriteFile("~$lock.docx", "t");
  WriteFile("x.---", "t");
  notSync_.AddNotSyncDir(L"\\out");
  fs::create_directories(fs::path(Local("out")));
  WriteFile("out/skip.txt", "s");
  changes_->CompareOffline();
  std::vector<std::wstring> queued;
  for (const SyncEvent& e : events_) queued.push_back(e.file.serverPath);
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, (std::vector<std::wstring>{L"\\dir", L"\\grown.txt", L"\\new.txt"}));
  EXPECT_EQ(status_.GetFileStatus(Local("out/skip.txt")), kItemIgnore);
}

TEST_F(ChangeQueueTest, TheCloudComparisonDecidesPerFile) {
  // In step; changed in the cloud only; changed locally only; changed on both sides.
  for (const char* name : {"same.txt", "cloud.txt", "local.txt", "both.txt"}) {
    WriteFile(name, "old");
    Known(name);
  }
  std::vector<SyncFileRecord> listing = {Cloud("same.txt"), Cloud("cloud.txt", 2), Cloud("local.txt"), Cloud("both.txt", 2)};
  listing[1].size = 9;
  listing[1].modifyTime += 100;
  listing[3].size = 11;
  listing[3].modifyTime += 100;
  WriteFile("local.txt", "changed");
  WriteFile("both.txt", "mine too");
  // A cloud folder missing locally that the journal does not know is created.
  SyncFileRecord folder;
  folder.serverPath = L"\\made";
  folder.name = L"made";
  folder.type = 1;
  listing.push_back(folder);
  changes_->CompareCloud(listing);
  EXPECT_EQ(Downloads(), (std::vector<std::wstring>{Local("both.txt"), Local("cloud.txt")}));
  EXPECT_EQ(status_.GetFileStatus(Local("same.txt")), kItemSynced);
  EXPECT_TRUE(fs::is_directory(fs::path(Local("made"))));
  EXPECT_FALSE(fs::exists(fs::path(Local("both.txt"))));  // moved to its conflict backup name
  EXPECT_EQ(tree_.Read("Sync/local.txt"), "changed");
  EXPECT_TRUE(changes_->diskChanged);
}

// Changed on both sides to the same size and time: equal bytes are in step, other bytes (a
// character changed on each side within one second) are a conflict.
TEST_F(ChangeQueueTest, BothSidesChangedToOneSizeAndTimeAreToldApartByTheirBytes) {
  for (const char* name : {"twin.txt", "differ.txt"}) {
    WriteFile(name, "old");
    Known(name);
  }
  WriteFile("twin.txt", "version a");
  WriteFile("differ.txt", "version b");
  fs::last_write_time(fs::path(Local("differ.txt")), fs::last_write_time(fs::path(Local("twin.txt"))));
  std::vector<SyncFileRecord> listing = {Cloud("twin.txt", 2), Cloud("differ.txt", 2)};
  // The cloud holds "version a" under both names.
  for (SyncFileRecord& c : listing) c.contentHash = engine::HashFileBlocks(Local("twin.txt"));
  changes_->CompareCloud(listing);
  EXPECT_EQ(Downloads(), std::vector<std::wstring>{Local("differ.txt")});
  EXPECT_EQ(status_.GetFileStatus(Local("twin.txt")), kItemSynced);
  SyncFileRecord row;
  ASSERT_TRUE(journal_.GetEntry(L"\\twin.txt", row));
  EXPECT_EQ(row.version, 2u);
  // The local "version b" is kept beside the name the download takes.
  EXPECT_FALSE(fs::exists(fs::path(Local("differ.txt"))));
  int backups = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(Local(""))))
    if (entry.path().filename().string().starts_with("differ(") && tree_.Read("Sync/" + entry.path().filename().string()) == "version b")
      ++backups;
  EXPECT_EQ(backups, 1);
}

TEST_F(ChangeQueueTest, ItemsDeletedWhileClosedAreDeletedInTheCloudOnlyAfterACompletedPass) {
  fs::create_directories(fs::path(Local("A/B")));
  WriteFile("A/B/f.txt", "f");
  WriteFile("g.txt", "g");
  for (const char* name : {"A", "A/B", "A/B/f.txt", "g.txt"}) Known(name);
  std::vector<SyncFileRecord> listing = {Cloud("A"), Cloud("A/B"), Cloud("A/B/f.txt"), Cloud("g.txt")};
  fs::remove_all(fs::path(Local("A")));
  fs::remove(fs::path(Local("g.txt")));
  offlineAllowed_ = false;
  changes_->CompareCloud(listing);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(Downloads(), (std::vector<std::wstring>{Local("A/B/f.txt"), Local("g.txt")}));
  EXPECT_TRUE(fs::is_directory(fs::path(Local("A/B"))));

  transfers_->Clear();
  fs::remove_all(fs::path(Local("A")));
  offlineAllowed_ = true;
  changes_->CompareCloud(listing);
  EXPECT_TRUE(Downloads().empty());
  std::vector<std::wstring> deleted;
  for (const SyncEvent& e : events_) {
    EXPECT_EQ(e.type, kEventDelete);
    deleted.push_back(e.file.serverPath);
  }
  EXPECT_EQ(deleted, (std::vector<std::wstring>{L"\\A", L"\\g.txt"}));
}

TEST_F(ChangeQueueTest, OrphansAreDeletedLocallyOnlyWhenUntouchedAndTheListingWasComplete) {
  for (const char* name : {"kept.txt", "untouched.txt", "edited.txt"}) {
    WriteFile(name, "x");
    Known(name);
  }
  WriteFile("edited.txt", "edited");
  const std::vector<SyncFileRecord> listing = {Cloud("kept.txt")};
  // A listing with nodes that did not reach the root: nothing goes, the rows stay.
  changes_->CompareCloud(listing, true);
  changes_->ProcessJournalOrphans();
  SyncFileRecord row;
  EXPECT_TRUE(fs::exists(fs::path(Local("untouched.txt"))));
  EXPECT_TRUE(journal_.GetEntry(L"\\untouched.txt", row));
  EXPECT_EQ(watchStops_, 0);

  changes_->CompareCloud(listing);
  changes_->ProcessJournalOrphans();
  EXPECT_FALSE(fs::exists(fs::path(Local("untouched.txt"))));
  // In the recycle bin: another client that deleted the file may not have had this version.
  EXPECT_TRUE(fs::exists(fs::path(win::WideToUtf8(win::TrashDir())) / "files" / "untouched.txt"));
  EXPECT_EQ(tree_.Read("Sync/edited.txt"), "edited");
  EXPECT_FALSE(journal_.GetEntry(L"\\untouched.txt", row));
  EXPECT_FALSE(journal_.GetEntry(L"\\edited.txt", row));
  EXPECT_TRUE(journal_.GetEntry(L"\\kept.txt", row));
  EXPECT_EQ(transfers_->tipsDeleted, 1);
  EXPECT_EQ(watchStops_, 1);
}

TEST_F(ChangeQueueTest, TheFirstDeleteTipGoesOutOnceAndFilesOverTheLimitAreNeverQueued) {
  for (const char* name : {"a.txt", "b.txt"}) {
    WriteFile(name, "x");
    Known(name);
    fs::remove(fs::path(Local(name)));
  }
  changes_->firstDeleteTipShown = false;
  Change(kEventDelete, "a.txt");
  Change(kEventDelete, "b.txt");
  changes_->RunEvents();
  EXPECT_EQ(sent_.size(), 2u);
  EXPECT_EQ(firstDeleteTips_, std::vector<std::wstring>{L"a.txt"});

  // Over the account's limit: found by the disk comparison, or grown after it was queued.
  sent_.clear();
  events_.clear();
  maxFileSize_ = 8;
  WriteFile("big.bin", "0123456789");
  WriteFile("small.txt", "1234");
  changes_->CompareOffline();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().file.serverPath, L"\\small.txt");
  EXPECT_EQ(oversized_, (std::vector<std::pair<std::wstring, int64_t>>{{Local("big.bin"), 10}}));
  EXPECT_EQ(status_.GetFileStatus(Local("big.bin")), kItemIgnore);
  WriteFile("small.txt", "now too long");
  changes_->RunEvents();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(transfers_->UploadCount(), 0);
  ASSERT_EQ(oversized_.size(), 2u);
  EXPECT_EQ(oversized_.back(), std::make_pair(Local("small.txt"), int64_t{12}));
  EXPECT_EQ(status_.GetFileStatus(Local("small.txt")), kItemIgnore);
}

TEST_F(ChangeQueueTest, ALargeUploadWaitsWhileTheDiskIsBusy) {
  ChangeTuning tuning;
  tuning.executeDelay = tuning.executeDelayMin = 0;
  tuning.maxUploadIoMb = 1;
  tuning.diskBusySpeedMb = 15;
  changes_->SetTuning(tuning);
  WriteFile("large.bin", "");
  fs::resize_file(fs::path(Local("large.bin")), 2 << 20);
  WriteFile("small.txt", "s");
  Change(kEventAdd, "large.bin");
  Change(kEventAdd, "small.txt");
  diskBytesPerSecond_ = 20u << 20;
  changes_->RunEvents();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_FALSE(events_.front().IsRunning());
  EXPECT_TRUE(static_cast<int32_t>(events_.front().dueTick - GetTickCount()) > 0);  // tried again later
  EXPECT_TRUE(events_.back().IsRunning());  // a small file goes all the same
  EXPECT_EQ(transfers_->UploadCount(), 1);

  // The disk calmed down by the next try.
  diskBytesPerSecond_ = 1u << 20;
  events_.front().dueTick = GetTickCount() - 1;
  changes_->RunEvents();
  EXPECT_TRUE(events_.front().IsRunning());
  EXPECT_EQ(transfers_->UploadCount(), 2);
}

// A large upload the busy disk holds at the head of the queue: a folder made, a rename and a
// delete behind it go on while it waits, and it goes at once when it is put first.
TEST_F(ChangeQueueTest, ALargeUploadTheBusyDiskHoldsStepsAsideAndGoesWhenPutFirst) {
  win::ManualClock clock(1000000);
  LargeFileOnABusyDisk("D/large.bin");
  Known("D");  // the folder is in the cloud already
  for (const char* name : {"old.txt", "gone.txt"}) {
    WriteFile(name, "x");
    Known(name);
  }
  Change(kEventAdd, "D/large.bin");
  changes_->RunEvents();
  ASSERT_EQ(transfers_->UploadCount(), 0) << "the busy disk did not hold the large file";
  fs::create_directories(fs::path(Local("New")));
  Change(kEventAdd, "New");
  fs::rename(fs::path(Local("old.txt")), fs::path(Local("new.txt")));
  Change(kEventRename, "new.txt", "old.txt");
  fs::remove(fs::path(Local("gone.txt")));
  Change(kEventDelete, "gone.txt");
  std::vector<int32_t> commands;
  for (int step = 0; step < 4; ++step) {
    clock.Advance(100);
    changes_->RunEvents();
    while (commands.size() < sent_.size()) {
      const Sent s = sent_[commands.size()];
      commands.push_back(s.command);
      Answer(s);
    }
  }
  EXPECT_EQ(commands, (std::vector<int32_t>{kCmdCreateDir, kCmdRename, kCmdDelete}))
      << "the folder work behind the waiting file did not go";
  EXPECT_EQ(transfers_->UploadCount(), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().file.serverPath, L"\\D\\large.bin");

  // Retried every 15 s and held each time, until it is put first.
  const uint32_t since = events_.front().diskWaitSince;
  ASSERT_NE(since, 0u);
  for (int tries = 0; tries < 4; ++tries) {
    clock.Advance(15000);
    changes_->RunEvents();
    ASSERT_EQ(transfers_->UploadCount(), 0) << (GetTickCount() - since) / 1000 << " s";
  }
  // Put first in the middle of a rest: it goes at once.
  clock.Advance(5000);
  EXPECT_TRUE(transfers_->FastUpload(Local("D/large.bin")));
  clock.Advance(100);
  changes_->RunEvents();
  EXPECT_EQ(transfers_->UploadCount(), 1) << "the file put first still waited for the disk";
}

TEST_F(ChangeQueueTest, ALargeUploadTheBusyDiskHoldsGoesAfterTheLongestWait) {
  win::ManualClock clock(1000000);
  LargeFileOnABusyDisk("large.bin");
  Change(kEventAdd, "large.bin");
  const uint32_t start = GetTickCount();
  changes_->RunEvents();
  while (transfers_->UploadCount() == 0 && GetTickCount() - start < 2 * engine::kDiskBusyMaxWaitMs) {
    clock.Advance(15000);
    changes_->RunEvents();
  }
  ASSERT_EQ(transfers_->UploadCount(), 1) << "still held after " << (GetTickCount() - start) / 1000 << " s";
  EXPECT_GE(GetTickCount() - start, engine::kDiskBusyMaxWaitMs);
  EXPECT_LE(GetTickCount() - start, engine::kDiskBusyMaxWaitMs + 15000);
}

TEST_F(ChangeQueueTest, AFolderDeletedWhileComparingCancelsTheDownloadsBelowIt) {
  fs::create_directories(fs::path(Local("d")));
  Known("d");
  for (const wchar_t* path : {L"\\d\\x.txt", L"\\d\\sub\\y.txt", L"\\dx.txt"}) {
    SyncFileRecord r;
    r.serverPath = path;
    r.name = r.serverPath.substr(r.serverPath.rfind(L'\\') + 1);
    r.size = 3;
    transfers_->AddDownload(r);
  }
  fs::remove_all(fs::path(Local("d")));
  state_ = 3;
  Change(kEventDelete, "d");
  EXPECT_EQ(Downloads(), std::vector<std::wstring>{Local("dx.txt")});
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_.front().type, kEventDelete);
}

TEST_F(ChangeQueueTest, ABurstOfTenThousandChangesMergesToOneEventPerPath) {
  constexpr int kFiles = 3000, kOld = 1000;
  fs::create_directories(fs::path(Local("old")));
  journal_.BeginTransaction();
  Known("old");
  for (int i = 0; i < kOld; ++i) {
    WriteFile("old/o" + std::to_string(i), "o");
    Known("old/o" + std::to_string(i));
  }
  journal_.CommitTransaction();
  for (int i = 0; i < kFiles; ++i) WriteFile("n" + std::to_string(i) + ".txt", "n");
  // Each new file is added and saved twice more, in three sweeps; then the old folder's
  // files go one by one and the folder last.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kFiles; ++i) Change(round == 0 ? kEventAdd : kEventModify, "n" + std::to_string(i) + ".txt");
  fs::remove_all(fs::path(Local("old")));
  for (int i = 0; i < kOld; ++i) Change(kEventDelete, "old/o" + std::to_string(i));
  Change(kEventDelete, "old");

  ASSERT_EQ(events_.size(), static_cast<size_t>(kFiles + 1));
  int i = 0;
  for (const SyncEvent& e : events_) {
    if (i < kFiles) {
      EXPECT_EQ(e.type, kEventModify);
      EXPECT_EQ(e.file.serverPath, L"\\n" + std::to_wstring(i) + L".txt");
    } else {
      EXPECT_EQ(e.type, kEventDelete);
      EXPECT_EQ(e.file.serverPath, L"\\old");
    }
    ++i;
  }
}

TEST_F(ChangeQueueTest, TestModeMarksASyncFolderThatDiffersFromTheListing) {
  WriteFile("a.txt", "a");
  fs::create_directories(fs::path(Local("d")));
  WriteFile("d/b.txt", "bb");
  WriteFile("~$temp.docx", "ignored");
  const std::vector<SyncFileRecord> same = {Cloud("d/b.txt"), Cloud("a.txt"), Cloud("d")};
  EXPECT_FALSE(changes_->IsLocalTreeDifferent(same));
  std::vector<SyncFileRecord> other = same;
  other[0].serverPath = L"\\D\\B.TXT";  // case does not count
  changes_->CompareCloud(other);
  EXPECT_EQ(treeChanges_, 0);  // test mode is off

  testMode_ = true;
  EXPECT_FALSE(changes_->IsLocalTreeDifferent(same));
  EXPECT_FALSE(changes_->IsLocalTreeDifferent(other));
  const auto differs = [&](const std::function<void(std::vector<SyncFileRecord>&)>& change) {
    std::vector<SyncFileRecord> listing = same;
    change(listing);
    return changes_->IsLocalTreeDifferent(listing);
  };
  EXPECT_TRUE(differs([](auto& l) { l.pop_back(); }));
  EXPECT_TRUE(differs([](auto& l) { l[1].modifyTime += 1; }));
  EXPECT_TRUE(differs([](auto& l) { l[1].size = 7; }));
  EXPECT_TRUE(differs([](auto& l) { l[2].type = 0; }));
  EXPECT_TRUE(differs([](auto& l) { l[0].serverPath = L"\\d\\c.txt"; }));
  std::vector<SyncFileRecord> changed = same;
  changed[1].modifyTime += 1;
  changes_->CompareCloud(changed);
  EXPECT_EQ(treeChanges_, 1);
}

TEST_F(ChangeQueueTest, WithoutASyncFolderNothingIsComparedOrTouched) {
  // Signed in again before a sync folder was set: the comparisons once listed the file
  // system's root (and followed its links round for ever) and would have made folders there.
  // A folder that is gone is no folder either: its files are not all deleted.
  const std::wstring name = L"skysync-no-folder-" + std::to_wstring(getpid());
  ASSERT_TRUE(Settings().SyncFolder().empty());
  SyncFileRecord folder;
  folder.serverPath = L"\\" + name;
  folder.name = name;
  folder.type = 1;
  SyncFileRecord file;
  file.serverPath = folder.serverPath + L"\\f.txt";
  file.name = L"f.txt";
  file.size = 3;
  journal_.SaveEntry(file);  // would be an orphan
  for (const std::wstring& root : {std::wstring(), tree_.Path("gone")}) {
    SCOPED_TRACE(win::WideToUtf8(root));
    transfers_->syncFolder = root;
    changes_->CompareCloud({folder, file});
    changes_->ProcessJournalOrphans();
    changes_->CompareOffline();
    EXPECT_FALSE(fs::exists(fs::path("/" + win::WideToUtf8(name))));
    EXPECT_FALSE(fs::exists(fs::path(win::WideToUtf8(tree_.Path("gone")))));
    EXPECT_TRUE(Downloads().empty());
    EXPECT_TRUE(events_.empty());  // no deletes of what the journal knows
    EXPECT_TRUE(changes_->orphans.empty());
    SyncFileRecord row;
    EXPECT_TRUE(journal_.GetEntry(file.serverPath, row));
  }
}

// A low upload speed limit lets at most three events run at once; without one, or above
// 100 KB/s, max_upload_req does.
TEST_F(ChangeQueueTest, ALowUploadSpeedLimitRunsAtMostThreeEvents) {
  for (const auto& [limitKb, running] : {std::pair<int, int>{50, 3}, {100, 3}, {101, 5}, {0, 5}}) {
    events_.clear();
    transfers_->Clear();
    for (int i = 0; i < 5; ++i) {
      const std::string name = "u" + std::to_string(i) + ".txt";
      WriteFile(name, "data");
      Change(kEventAdd, name);
    }
    uploadLimitKb_ = limitKb;
    changes_->RunEvents();
    const auto count = std::count_if(events_.begin(), events_.end(), [](const SyncEvent& e) { return e.IsRunning(); });
    EXPECT_EQ(count, running) << limitKb;
  }
}

// What vanished between its change and its turn is skipped: nothing is sent, the event and
// the path's state go.
TEST_F(ChangeQueueTest, AFileOrFolderGoneBeforeItsTurnIsSkipped) {
  WriteFile("gone.txt", "x");
  fs::create_directories(fs::path(Local("gone-dir")));
  Change(kEventAdd, "gone.txt");
  Change(kEventAdd, "gone-dir");
  fs::remove(fs::path(Local("gone.txt")));
  fs::remove(fs::path(Local("gone-dir")));
  changes_->RunEvents();
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(transfers_->UploadCount(), 0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(status_.Size(), 0u);
}

// Saving a file again while its upload runs cancels that upload; the new change runs 2.5 s
// after its own settle delay.
TEST_F(ChangeQueueTest, ASaveDuringItsUploadCancelsTheUploadAndRunsLater) {
  WriteFile("doc.txt", "first");
  Change(kEventAdd, "doc.txt");
  changes_->RunEvents();
  ASSERT_EQ(events_.size(), 1u);
  ASSERT_TRUE(events_.front().IsRunning());
  ASSERT_EQ(transfers_->UploadCount(), 1);

  WriteFile("doc.txt", "second");
  Change(kEventModify, "doc.txt");
  ASSERT_EQ(events_.size(), 2u);
  const uint32_t before = GetTickCount();
  changes_->RunEvents();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_FALSE(events_.front().IsRunning());
  EXPECT_EQ(transfers_->UploadCount(), 0);
  EXPECT_GE(static_cast<int32_t>(events_.front().dueTick - before), 2000);
}

// The disk comparison finds a folder where the journal knows a file (or a file where it knows
// a folder) and moves it aside under a conflict name. The monitor then reports that move as a
// rename from the journal's path; the cloud's item at that path is not renamed or deleted by
// it, the item aside is uploaded under its new name with what it holds, and the journal
// forgets the path, so that the next cloud comparison brings the cloud's item back (rather
// than taking it for deleted here).
TEST_F(ChangeQueueTest, AnItemOfTheOtherKindMovedAsideIsUploadedUnderItsNewName) {
  for (const bool folderMadeHere : {true, false}) {
    SCOPED_TRACE(folderMadeHere ? "a folder in place of a file" : "a file in place of a folder");
    fs::remove_all(fs::path(folder_));
    fs::create_directories(fs::path(folder_));
    for (const std::wstring& path : {L"\\x", L"\\x\\in.txt"}) journal_.DeleteEntry(path);
    events_.clear();
    sent_.clear();
    if (folderMadeHere) {
      WriteFile("x", "the cloud's file");
      Known("x");
      fs::remove(fs::path(Local("x")));
      WriteFile("x/one.txt", "one");
    } else {
      WriteFile("x/in.txt", "in");
      Known("x");
      Known("x/in.txt");
      fs::remove_all(fs::path(Local("x")));
      WriteFile("x", "made here");
    }
    state_ = 4;
    changes_->CompareOffline();
    std::string aside;
    for (const auto& entry : fs::directory_iterator(win::FsPath(folder_))) aside = entry.path().filename().native();
    ASSERT_TRUE(aside.starts_with("x(")) << aside;
    ASSERT_EQ(fs::is_directory(win::FsPath(Local(aside))), folderMadeHere);
    // The move's echo from the monitor, once the engine watches again.
    state_ = 5;
    Change(kEventRename, aside, "x");
    std::vector<int32_t> commands;
    for (int round = 0; round < 5 && !events_.empty(); ++round) {
      const size_t before = sent_.size();
      changes_->RunEvents();
      for (size_t i = before; i < sent_.size(); ++i) {
        // The cloud's item is neither renamed nor deleted (folders are sent with a slash).
        EXPECT_TRUE(sent_[i].first != L"/x" && sent_[i].first != L"/x/") << sent_[i].command;
        commands.push_back(sent_[i].command);
        Answer(sent_[i]);
      }
      while (monitor_.Count() > 0) changes_->PumpMonitorEvents();
    }
    const std::wstring asideServer = L"\\" + win::Utf8ToWide(aside);
    if (folderMadeHere) {
      EXPECT_EQ(commands, std::vector<int32_t>{kCmdCreateDir});
      ASSERT_EQ(sent_.size(), 1u);
      EXPECT_EQ(sent_[0].first, L"/" + win::Utf8ToWide(aside) + L"/");
      // The folder's file goes up under the folder's new name.
      ASSERT_EQ(transfers_->UploadCount(), 1);
      ASSERT_EQ(events_.size(), 1u);
      EXPECT_EQ(events_.front().file.serverPath, asideServer + L"\\one.txt");
    } else {
      EXPECT_TRUE(commands.empty());
      ASSERT_EQ(events_.size(), 1u);
      EXPECT_EQ(events_.front().file.serverPath, asideServer);
      EXPECT_TRUE(events_.front().IsRunning());
    }
    SyncFileRecord row;
    for (const std::wstring& path : {L"\\x", L"\\x\\in.txt"}) EXPECT_FALSE(journal_.GetEntry(path, row)) << win::WideToUtf8(path);
    transfers_->Clear();
  }
}

}  // namespace
