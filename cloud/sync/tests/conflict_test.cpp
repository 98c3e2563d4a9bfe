// Conflict rules: a local item the engine does not know is kept under a backup name, earlier
// backups of the same file go to the trash, and the journal's own version is replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/hash.h"
#include "sync/base/settings.h"
#include "sync/transfer/transfer_queue.h"
#include "sync_temp.h"
#include "win/text.h"

using namespace skysync;
namespace fs = std::filesystem;

namespace {

class ConflictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SUITE_DATA_HOME", win::WideToUtf8(tree_.Path("data")).c_str(), 1);
    Settings().Init(L"2", {tree_.Write("prog/sync.ini", ""), tree_.Path("appdata")});
    ASSERT_EQ(journal_.Open(tree_.Path("filecache.db")), 1);
    TransferEnvironment env;
    env.journal = &journal_;
    env.conflict = [this](const std::wstring& ext, const std::string& reason) { reasons_.push_back(reason + ":" + win::WideToUtf8(ext)); };
    queues_ = std::make_unique<TransferQueues>(std::move(env));
    sync_ = fs::path(tree_.Path("Sync"));
    fs::create_directories(sync_);
    queues_->syncFolder = sync_.wstring();
  }
  void TearDown() override { unsetenv("SUITE_DATA_HOME"); }
  void Write(const std::string& name, const std::string& bytes) { std::ofstream(sync_ / name, std::ios::binary) << bytes; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sync_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  skysync::testing::TempTree tree_;
  SyncJournal journal_;
  std::unique_ptr<TransferQueues> queues_;
  fs::path sync_;
  std::vector<std::string> reasons_;
};

TEST_F(ConflictTest, OnlyEarlierBackupsOfTheSameFileGoToTheTrash) {
  Write("a.txt", "mine");
  Write("a(冲突时的文件备份2020-01-02 03-04-05).txt", "old");   // an earlier backup
  Write("a(冲突时的文件备份2020-01-02 03-04-0x).txt", "odd");   // a letter in the stamp
  Write("a(冲突时的文件备份2020-01-02 03-04-05).doc", "other"); // another extension
  Write("b(冲突时的文件备份2020-01-02 03-04-05)", "plain");     // no extension: base is the name
  Write("b", "b");
  EXPECT_EQ(queues_->ConflictRename(queues_->LocalPathOf(L"\\a.txt"), "after_down"), 1);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "a(冲突时的文件备份2020-01-02 03-04-05).txt"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "a(冲突时的文件备份2020-01-02 03-04-0x).txt"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "a(冲突时的文件备份2020-01-02 03-04-05).doc"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "a.txt"), 0);
  EXPECT_EQ(queues_->ConflictRename(queues_->LocalPathOf(L"\\b"), "after_down"), 1);
  const std::vector<std::string> after = Names();
  EXPECT_EQ(std::count(after.begin(), after.end(), "b(冲突时的文件备份2020-01-02 03-04-05)"), 0);
  EXPECT_EQ(reasons_, (std::vector<std::string>{"after_down:txt", "after_down:"}));
  // Nothing there: nothing to keep.
  EXPECT_EQ(queues_->ConflictRename(queues_->LocalPathOf(L"\\gone.txt"), "after_down"), 1);
}

TEST_F(ConflictTest, TheJournalsVersionIsReplacedAndAFolderInTheWayIsKept) {
  Write("j.txt", "journal");
  SyncFileRecord local;
  local.serverPath = L"\\j.txt";
  ASSERT_TRUE(FillItemFromFile(queues_->LocalPathOf(L"\\j.txt"), local));
  journal_.SaveEntry(local);
  SyncFileRecord cloud = local;
  cloud.size = 99;
  EXPECT_TRUE(queues_->ResolveDownloadConflict(queues_->LocalPathOf(L"\\j.txt"), cloud));
  EXPECT_TRUE(fs::exists(sync_ / "j.txt"));  // replaced by the download, no backup
  EXPECT_TRUE(reasons_.empty());

  // Same content as the cloud file: no backup either.
  Write("same.txt", "same");
  SyncFileRecord same;
  same.serverPath = L"\\same.txt";
  same.size = 4;
  same.contentHash = engine::HashFileBlocks((sync_ / "same.txt").wstring());
  EXPECT_TRUE(queues_->ResolveDownloadConflict(queues_->LocalPathOf(L"\\same.txt"), same));
  EXPECT_TRUE(reasons_.empty());

  fs::create_directories(sync_ / "dir.txt");
  SyncFileRecord file;
  file.serverPath = L"\\dir.txt";
  EXPECT_TRUE(queues_->ResolveDownloadConflict(queues_->LocalPathOf(L"\\dir.txt"), file));
  EXPECT_FALSE(fs::exists(sync_ / "dir.txt"));
  EXPECT_EQ(reasons_, (std::vector<std::string>{"dir_vs_file:txt"}));
}

}  // namespace
