#include "foundation/block_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "album_fake.h"
#include "foundation/log_writer.h"
#include "foundation/text_file.h"
#include "temp_folder.h"

using albumfake::FakeAlbumManager;
using albumfake::Noise;
using albumfake::Text;
using albumfake::Sha1;

namespace {

constexpr size_t kBlock = kSyncBlockSize;

class BlockUpload : public ::testing::Test {
 protected:
  CSyncUploadFile* NewTask(const std::string& name, const std::string& bytes, const wchar_t* album = L"") {
    TempFolder::WriteBytes(dir_.Path(name), bytes);
    CloudFileRecord record;
    EXPECT_TRUE(FillRecordFromLocalFile(CString(dir_.WidePath(name).c_str()), record));
    auto* task = new CSyncUploadFile(&manager_, record);
    task->SetOwner(1, album);
    task->SetTargetPath(CString(dir_.WidePath(name).c_str()));
    return task;
  }
  albumfake::Result Run(CSyncUploadFile* task) {
    task->DoSync();
    manager_.Pump(task);
    return manager_.results[task];
  }
  std::string Received() const {
    std::string all;
    for (const auto& [index, bytes] : manager_.received) all += bytes;
    return all;
  }

  TempFolder dir_;
  FakeAlbumManager manager_;
};

}  // namespace

TEST_F(BlockUpload, RecordAndFileHashOfTheLocalFile) {
  const std::string bytes = Noise(2 * kBlock + 77, 1);
  TempFolder::WriteBytes(dir_.Path("pic.png"), bytes);
  CloudFileRecord record;
  ASSERT_TRUE(FillRecordFromLocalFile(CString(dir_.WidePath("pic.png").c_str()), record));
  EXPECT_EQ(record.path, L"pic.png");
  EXPECT_EQ(record.size, static_cast<std::int64_t>(bytes.size()));
  EXPECT_GT(record.modifyTime, 0);
  EXPECT_FALSE(FillRecordFromLocalFile(CString(dir_.WidePath("none").c_str()), record));

  ASSERT_EQ(Run(NewTask("pic.png", bytes)).category, 0);
  const std::string hashes =
      Sha1(bytes.substr(0, kBlock)) + Sha1(bytes.substr(kBlock, kBlock)) + Sha1(bytes.substr(2 * kBlock));
  EXPECT_EQ(manager_.lastFileHash, Sha1(hashes));
  EXPECT_TRUE(Received() == bytes);

  ASSERT_EQ(Run(NewTask("empty.txt", "")).category, 0);
  EXPECT_EQ(manager_.lastFileHash, Sha1(""));
}

TEST_F(BlockUpload, UpToSixtyFourKiBInOneRequestAboveItInBlocks) {
  struct Case {
    size_t size;
    int single;
    int blocks;
  };
  for (const Case& c : {Case{65536, 1, 0}, Case{65537, 0, 1}}) {
    FakeAlbumManager manager;
    const std::string bytes = Text(c.size);
    TempFolder::WriteBytes(dir_.Path("doc.txt"), bytes);
    CloudFileRecord record;
    ASSERT_TRUE(FillRecordFromLocalFile(CString(dir_.WidePath("doc.txt").c_str()), record));
    auto* task = new CSyncUploadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath("doc.txt").c_str()));
    task->DoSync();
    manager.Pump(task);
    EXPECT_EQ(manager.results[task].category, 0) << c.size;
    EXPECT_EQ(manager.requestCounts[kCmdUploadSmallFile], c.single) << c.size;
    EXPECT_EQ(manager.requestCounts[kCmdBlockCompare], c.blocks) << c.size;
    EXPECT_EQ(manager.requestCounts[kCmdUploadBlock], c.blocks) << c.size;
    const std::string got = c.single ? manager.smallFile : manager.received[1];
    EXPECT_TRUE(got == bytes) << c.size;
    EXPECT_TRUE(c.single ? manager.smallCompressed : manager.compressedFlags.at(0)) << c.size;
  }
}

TEST_F(BlockUpload, ContentTheServiceHoldsSendsNoData) {
  const std::string bytes = Noise(kBlock + 10, 2);
  TempFolder::WriteBytes(dir_.Path("probe"), bytes);
  // The hash the task will compute, learned from a first run whose answers are discarded.
  manager_.failures[kCmdUploadAddressAll] = {kCategoryNetwork, 1};
  ASSERT_EQ(Run(NewTask("a.jpg", bytes)).category, kCategoryNetwork);
  manager_.failures.clear();
  const std::string hash = manager_.lastFileHash;

  manager_.committedHashes = {hash};
  albumfake::Result committed = Run(NewTask("a.jpg", bytes));
  EXPECT_EQ(committed.category, 0);
  EXPECT_EQ(committed.percent, 100);
  manager_.committedHashes.clear();
  manager_.presentHashes = {hash};
  albumfake::Result added = Run(NewTask("a.jpg", bytes, L"album-7"));
  EXPECT_EQ(added.category, 0);
  EXPECT_EQ(added.percent, 100);
  EXPECT_EQ(manager_.lastAddToken, L"tk-1");
  EXPECT_EQ(manager_.requestCounts[kCmdAddFile], 1);
  EXPECT_EQ(manager_.requestCounts[kCmdUploadBlock] + manager_.requestCounts[kCmdUploadSmallFile] +
                manager_.requestCounts[kCmdBlockCompare],
            0);
}

TEST_F(BlockUpload, WhenBlocksAreCompressed) {
  struct Case {
    const char* name;
    std::string bytes;
    int permission;
    std::vector<bool> flags;  // per block sent
  };
  const Case cases[] = {
      {"a.txt", Text(2 * kBlock + 5000), 1, {true, true, true}},
      {"b.txt", Noise(kBlock, 3) + Text(kBlock + 5000), 1, {false, false, false}},  // first failure switches off
      {"c.jpg", Text(kBlock + 5000), 1, {false, false}},
      {"d.txt", Text(kBlock + 5000), 0, {false, false}},  // the service does not allow it
      {"e.txt", Text(kBlock + 511), 1, {true, false}},    // a 511-byte block is never compressed
  };
  for (const Case& c : cases) {
    FakeAlbumManager manager;
    manager.compressPermission = c.permission;
    TempFolder::WriteBytes(dir_.Path(c.name), c.bytes);
    CloudFileRecord record;
    ASSERT_TRUE(FillRecordFromLocalFile(CString(dir_.WidePath(c.name).c_str()), record));
    auto* task = new CSyncUploadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath(c.name).c_str()));
    task->DoSync();
    manager.Pump(task);
    EXPECT_EQ(manager.results[task].category, 0) << c.name;
    EXPECT_EQ(manager.compressedFlags, c.flags) << c.name;
  }
}

TEST_F(BlockUpload, BlocksInFlightAreLimited) {
  const std::string bytes = Noise(12 * kBlock, 4);
  for (int speed : {0, 600}) {
    manager_.uploadSpeed = speed;
    manager_.maxQueued = 0;
    manager_.received.clear();
    manager_.storedBlocks.clear();  // the first run left its blocks on the service
    ASSERT_EQ(Run(NewTask("v.mp4", bytes)).category, 0);
    EXPECT_EQ(manager_.maxQueued, speed > 500 ? 10u : 5u);
    EXPECT_TRUE(Received() == bytes);
  }
}

TEST_F(BlockUpload, BlocksTheServiceHasAreNotSent) {
  const std::string bytes = Noise(3 * kBlock, 5);
  for (size_t i = 0; i < 3; ++i) manager_.storedBlocks.insert(Sha1(bytes.substr(i * kBlock, kBlock)));
  EXPECT_EQ(Run(NewTask("x.bin", bytes)).category, 0);
  EXPECT_EQ(manager_.requestCounts[kCmdUploadBlock], 0);
  EXPECT_EQ(manager_.requestCounts[kCmdCommit], 1);

  manager_.storedBlocks = {Sha1(bytes.substr(kBlock, kBlock))};
  EXPECT_EQ(Run(NewTask("y.bin", bytes)).category, 0);
  EXPECT_EQ(manager_.requestCounts[kCmdUploadBlock], 2);
}

TEST_F(BlockUpload, FileChangedAfterHashingStopsSending) {
  const std::string bytes = Noise(3 * kBlock, 6);
  CSyncUploadFile* task = NewTask("c.bin", bytes);
  task->DoSync();
  std::string changed = bytes;
  changed[kBlock + 1] ^= 1;
  TempFolder::WriteBytes(dir_.Path("c.bin"), changed);
  manager_.Pump(task);
  EXPECT_FALSE(manager_.results[task].done);
  EXPECT_EQ(manager_.received.size(), 1u);  // only block 1 went out
  EXPECT_EQ(manager_.requestCounts[kCmdCommit], 0);
  delete task;
}

TEST_F(BlockUpload, FailuresAndTheirCategories) {
  struct Case {
    int command, category, code;
    bool result;
    int reported;
  };
  const Case cases[] = {
      {kCmdUploadAddressAll, kCategoryNetwork, 7, true, kCategoryNetwork},
      {kCmdBlockCompare, kCategoryServer, 1, true, kCategoryServer},
      {kCmdUploadBlock, kCategoryServer, 2007, true, kCategoryCloudFull},
      {kCmdCommit, kCategoryLogic, 4021, false, 0},  // left without a result
  };
  for (const Case& c : cases) {
    FakeAlbumManager manager;
    manager.failures[c.command] = {c.category, c.code};
    TempFolder::WriteBytes(dir_.Path("f.bin"), Noise(kBlock + 100, 7));
    CloudFileRecord record;
    ASSERT_TRUE(FillRecordFromLocalFile(CString(dir_.WidePath("f.bin").c_str()), record));
    auto* task = new CSyncUploadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath("f.bin").c_str()));
    task->DoSync();
    manager.Pump(task);
    EXPECT_EQ(manager.results[task].done, c.result) << c.command;
    if (c.result)
      EXPECT_EQ(manager.results[task].category, c.reported) << c.command;
    else
      delete task;
  }
}

TEST_F(BlockUpload, MissingLocalFileLeavesTheTaskIdle) {
  CloudFileRecord record;
  record.path = L"gone.jpg";
  auto* task = new CSyncUploadFile(&manager_, record);
  task->SetTargetPath(CString(dir_.WidePath("gone.jpg").c_str()));
  task->DoSync();
  EXPECT_TRUE(task->IsIdle());
  EXPECT_TRUE(manager_.requestCounts.empty());
  delete task;
}

// Log lines take string objects as they are: the names reach the file as text.
TEST_F(BlockUpload, LogLinesCarryTheNames) {
  CLogWriter log;
  ASSERT_EQ(log.Open(dir_.WidePath("task.log").c_str(), 4 * 1024 * 1024, 1, 1, 1), 1);
  manager_.log = &log;
  ASSERT_EQ(Run(NewTask("report.pdf", Noise(kBlock + 5, 3))).category, 0);
  manager_.log = nullptr;
  CString text;
  ASSERT_TRUE(ReadTextFile(dir_.WidePath("task.log").c_str(), text));
  EXPECT_NE(text.Find(CString(dir_.WidePath("report.pdf").c_str())), -1) << text.GetString();
}
