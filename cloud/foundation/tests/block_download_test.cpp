/*
 * Runs download tasks against the in-memory album manager and a temporary folder, then checks the
 * bytes on disk, the result category and the blocks requested. Start either finishes the work at
 * once or queues the first request; Pump then delivers answers until the task reports, and the
 * manager deletes it. Data is collected in a .pellortmp file beside the target, or in the cache
 * folder for a target there, and moved into place once complete. Block indexes count from 1 on the
 * kSyncBlockSize grid, so an index absent from requestedIndexes was taken from disk.
 */
#include "foundation/block_download.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "album_fake.h"
#include "temp_folder.h"
#include "win/file.h"
#include "win/time.h"

using albumfake::CloudFile;
using albumfake::FakeAlbumManager;
using albumfake::Noise;
using albumfake::Text;

namespace {

constexpr size_t kBlock = kSyncBlockSize;

class BlockDownload : public ::testing::Test {
 protected:
  // A task for the cloud file of the node, with the target in the test folder.
  CSyncDownloadFile* NewTask(const wchar_t* node, const std::string& target, std::int64_t size = 1) {
    // The default size 1 need not match the file, whose size comes with the download information;
    // it only has to differ from 0, which would make Start create an empty file and ask for
    // nothing.
    CloudFileRecord record;
    record.nodeId = node;
    record.size = size;
    auto* task = new CSyncDownloadFile(&manager_, record);
    task->SetTargetPath(CString(dir_.WidePath(target).c_str()));
    return task;
  }
  // Starts the task and answers everything; the task is gone afterwards.
  albumfake::Result Run(CSyncDownloadFile* task) {
    // 0 means that a request is queued and the manager will delete the task after its result; 1
    // means that the work is already done. For 1 and other values no result follows, so the task
    // is deleted here; -2 marks a return that is neither.
    int started = task->Start();
    if (started != 0) {
      albumfake::Result r;
      r.done = true;
      r.category = started == 1 ? 0 : -2;
      delete task;
      return r;
    }
    manager_.Pump(task);
    return manager_.results[task];
  }
  std::string Read(const std::string& name) { return TempFolder::ReadBytes(dir_.Path(name)); }

  TempFolder dir_;
  FakeAlbumManager manager_;
};

}  // namespace

TEST_F(BlockDownload, FetchesDecryptsInflatesChecksAndMovesIntoPlace) {
  CloudFile file;
  // One block that hardly packs, one that packs well, and 700 bytes, which are below the manager's
  // 1024-byte limit and arrive unpacked.
  file.bytes = Noise(kBlock, 1) + Text(kBlock) + Noise(700, 2);
  file.attributes = FILE_ATTRIBUTE_READONLY;
  manager_.files[L"n1"] = file;
  albumfake::Result result = Run(NewTask(L"n1", "out/photo.jpg"));
  EXPECT_EQ(result.category, 0);
  EXPECT_EQ(result.percent, 100);
  EXPECT_TRUE(Read("out/photo.jpg") == file.bytes) << "out/photo.jpg";
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("out/photo.jpg.pellortmp")));
  EXPECT_EQ(manager_.requestCounts[kCmdDownloadBlock], 3);
  EXPECT_LE(manager_.maxQueued, 3u);
  // Hosts of the two addresses, then the backup, each followed by a comma.
  EXPECT_EQ(manager_.lastHosts, L"a1.example,a2.example,backup.example,");
  struct stat st {};
  ASSERT_EQ(stat(dir_.Path("out/photo.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, file.modifyTime);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // the record's read-only attribute applied
  EXPECT_EQ(manager_.totals, 1);
  EXPECT_EQ(manager_.finished, 1);
}

TEST_F(BlockDownload, BadBlockIsNeverMovedIntoPlaceAndTheRestartFetchesOnlyTheRest) {
  CloudFile file;
  file.bytes = Noise(3 * kBlock + 10, 3);
  manager_.files[L"n"] = file;
  manager_.corruptIndexes = {3};
  albumfake::Result first = Run(NewTask(L"n", "p.jpg"));
  EXPECT_EQ(first.category, kCategoryServerData);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("p.jpg")));
  ASSERT_TRUE(std::filesystem::exists(dir_.Path("p.jpg.pellortmp")));  // kept for a resume

  // Blocks 1 and 2 were written before block 3 failed; the restart takes them from disk.
  manager_.corruptIndexes.clear();
  manager_.requestedIndexes.clear();
  albumfake::Result second = Run(NewTask(L"n", "p.jpg"));
  EXPECT_EQ(second.category, 0);
  EXPECT_TRUE(Read("p.jpg") == file.bytes) << "p.jpg";
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(BlockDownload, ResumeIgnoresATornBlockInTheTemporaryFile) {
  CloudFile file;
  file.bytes = Noise(2 * kBlock + 5, 4);
  manager_.files[L"n"] = file;
  // Block 1 is whole, block 2 gets one changed byte and block 3 is absent. The file is long enough
  // for two blocks, so length alone would accept the bad one; only its hash tells.
  std::string partial = file.bytes.substr(0, 2 * kBlock);
  partial[kBlock + 100] ^= 1;  // block 2 half-written
  TempFolder::WriteBytes(dir_.Path("t.jpg.pellortmp"), partial);
  EXPECT_EQ(Run(NewTask(L"n", "t.jpg")).category, 0);
  EXPECT_TRUE(Read("t.jpg") == file.bytes) << "t.jpg";
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{2, 3}));
}

TEST_F(BlockDownload, SharedFullBlockComesFromTheBlockCacheButAShortOneNever) {
  const std::string shared = Noise(kBlock, 5);
  const std::string tail = Noise(300, 6);
  CloudFile a;
  a.bytes = shared + tail;
  CloudFile b;
  // The shared block is block 1 of a but block 2 of b, so the match has to be by hash, not by
  // position.
  b.bytes = Noise(kBlock, 7) + shared + tail;
  manager_.files[L"a"] = a;
  manager_.files[L"b"] = b;
  ASSERT_EQ(Run(NewTask(L"a", "a.jpg")).category, 0);
  manager_.requestedIndexes.clear();
  ASSERT_EQ(Run(NewTask(L"b", "b.jpg")).category, 0);
  EXPECT_TRUE(Read("b.jpg") == b.bytes) << "b.jpg";
  // block 2 of b is copied from a.jpg; the equal 300-byte tail is still fetched
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{1, 3}));

  BlockCache cache;
  cache.Add(L"h", 1, 0, L"/x", L"/y");
  EXPECT_EQ(cache.Count(), 0u);
  // This file has a single byte, yet Find returns it for offset 5: it looks for a file that
  // exists, and checking the content is left to the caller.
  TempFolder::WriteBytes(dir_.Path("second"), "x");
  cache.Add(L"h", kSyncBlockSize, 5, dir_.WidePath("gone").c_str(), dir_.WidePath("second").c_str());
  cache.Add(L"h", kSyncBlockSize, 9, dir_.WidePath("second").c_str(), L"");
  CString path;
  std::int64_t offset = 0;
  ASSERT_TRUE(cache.Find(L"h", path, offset));  // first location kept; its first file is gone
  EXPECT_EQ(path, CString(dir_.WidePath("second").c_str()));
  EXPECT_EQ(offset, 5);
  std::filesystem::remove(dir_.Path("second"));
  EXPECT_FALSE(cache.Find(L"h", path, offset));
  EXPECT_EQ(cache.Count(), 1u);
}

TEST_F(BlockDownload, CachedBlockThatNoLongerMatchesIsFetchedInstead) {
  const std::string shared = Noise(kBlock, 15);
  CloudFile a;
  a.bytes = shared + Noise(10, 16);
  CloudFile b;
  // Block 2 of b has the hash remembered for a.jpg. If the copy were not hashed again, the edited
  // byte would end up in b.jpg.
  b.bytes = Noise(kBlock, 18) + shared;
  manager_.files[L"a"] = a;
  manager_.files[L"b"] = b;
  ASSERT_EQ(Run(NewTask(L"a", "a.jpg")).category, 0);
  std::string changed = a.bytes;
  changed[100] ^= 1;  // a.jpg was edited after its download
  TempFolder::WriteBytes(dir_.Path("a.jpg"), changed);
  manager_.requestedIndexes.clear();
  ASSERT_EQ(Run(NewTask(L"b", "b.jpg")).category, 0);
  EXPECT_TRUE(Read("b.jpg") == b.bytes);
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(BlockDownload, FileOfTheWrongSizeIsDiscarded) {
  CloudFile file;
  file.bytes = Noise(3000, 19);
  file.size = 5000;  // the service announces more than its blocks cover
  manager_.files[L"n"] = file;
  EXPECT_EQ(Run(NewTask(L"n", "short.jpg", 5000)).category, kCategoryServerData);
  // Each block is correct, so the refusal has to come from the size of the whole file. The
  // temporary file goes too, unlike after a bad block: with all its blocks valid, a resume would
  // reach the same wrong size.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("short.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("short.jpg.pellortmp")));
}

TEST_F(BlockDownload, TargetInCacheFolderReusesTheOlderCopy) {
  manager_.cacheFolder = CString(dir_.WidePath("cache").c_str());
  CloudFile file;
  file.bytes = Noise(2 * kBlock + 9, 8);
  manager_.files[L"n"] = file;
  std::string older = file.bytes;
  older[2 * kBlock + 3] ^= 1;  // only the last block changed
  std::filesystem::create_directories(dir_.Path("cache/thumbs"));
  TempFolder::WriteBytes(dir_.Path("cache/thumbs/c.jpg"), older);
  CSyncDownloadFile* task = NewTask(L"n", "cache/thumbs/c.jpg");
  EXPECT_EQ(Run(task).category, 0);
  EXPECT_TRUE(Read("cache/thumbs/c.jpg") == file.bytes) << "cache/thumbs/c.jpg";
  // Blocks 1 and 2 match the older copy by hash and are taken from it; block 3 holds the changed
  // byte.
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{3}));
  // the temporary file lived in the cache folder and is gone
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path("cache")), {}), 1);
}

TEST_F(BlockDownload, EmptyFileIsCreatedWithoutARequest) {
  CloudFileRecord record;
  record.size = 0;
  // No information request is made, so the time has to come from the record itself.
  record.modifyTime = 1500000000;
  auto* task = new CSyncDownloadFile(&manager_, record);
  task->SetTargetPath(CString(dir_.WidePath("sub/empty.txt").c_str()));
  EXPECT_EQ(task->Start(), 1);
  // Start returned 1, so no result follows and the manager will not delete the task.
  delete task;
  EXPECT_TRUE(manager_.requestCounts.empty());
  struct stat st {};
  ASSERT_EQ(stat(dir_.Path("sub/empty.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mtime, 1500000000);
}

TEST_F(BlockDownload, FailuresAndTheirCategories) {
  struct Case {
    const char* name;
    std::map<int, std::pair<int, int>> failures;
    bool known;
    int category;
    int code;
  };
  // The tasks name no album, so the information failure is keyed by kCmdDownloadInfoAll. In the
  // first case the node is unknown and the task itself reports 3001. In the last, server code 2007
  // keeps its number but changes category to kCategoryCloudFull.
  const Case cases[] = {
      {"file missing in the cloud", {}, false, kCategoryLogic, 3001},
      {"information request failed", {{kCmdDownloadInfoAll, {kCategoryNetwork, 5}}}, true, kCategoryNetwork, 5},
      {"block list failed", {{kCmdBlockList, {kCategoryServer, 9}}}, true, kCategoryServer, 9},
      {"cloud full code", {{kCmdDownloadBlock, {kCategoryServer, 2007}}}, true, kCategoryCloudFull, 2007},
  };
  for (const Case& c : cases) {
    FakeAlbumManager manager;
    if (c.known) manager.files[L"n"].bytes = Noise(1000, 9);
    manager.failures = c.failures;
    CloudFileRecord record;
    record.nodeId = L"n";
    record.size = 1000;
    auto* task = new CSyncDownloadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath("f.jpg").c_str()));
    ASSERT_EQ(task->Start(), 0) << c.name;
    manager.Pump(task);
    EXPECT_EQ(manager.results[task].category, c.category) << c.name;
    EXPECT_EQ(manager.results[task].code, c.code) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("f.jpg"))) << c.name;
  }
}

TEST_F(BlockDownload, BlockListOutsideTheFileIsRefused) {
  CloudFile file;
  file.bytes = Noise(1000, 10);
  // The hash is right, so the refusal rests on the place alone: offset 5000 lies past the 1000
  // bytes of the file.
  file.blocks = {BlockListEntry{1000, 5000, CString(win::Utf8ToWide(albumfake::Sha1(file.bytes)).c_str()), L"t"}};
  manager_.files[L"n"] = file;
  EXPECT_EQ(Run(NewTask(L"n", "x.jpg")).category, kCategoryServerData);
  EXPECT_EQ(manager_.requestCounts[kCmdDownloadBlock], 0);
}

// Blocks are told apart by their place on the block grid: a block off the grid or a second
// one at the same place could never be marked done, so such a list is refused up front.
TEST_F(BlockDownload, BlockListOffTheGridOrTwiceAtOnePlaceIsRefused) {
  const std::string bytes = Noise(2 * kBlock, 14);
  // Hashes the real bytes of each range, so the entries are wrong only in where they lie.
  auto entry = [&](std::int64_t offset, size_t size) {
    return BlockListEntry{static_cast<std::uint32_t>(size), offset,
                          CString(win::Utf8ToWide(albumfake::Sha1(bytes.substr(static_cast<size_t>(offset), size))).c_str()),
                          L"t"};
  };
  // The second list covers the file without gap or overlap, so adding up sizes would not catch it:
  // offsets 0 and 1000 both divide to index 1.
  const std::vector<std::vector<BlockListEntry>> lists = {
      {entry(0, kBlock), entry(0, kBlock), entry(kBlock, kBlock)},  // the first block twice
      {entry(0, 1000), entry(1000, kBlock - 1000), entry(kBlock, kBlock)},  // two blocks in the first place
  };
  for (const auto& blocks : lists) {
    albumfake::FakeAlbumManager manager;
    CloudFile file;
    file.bytes = bytes;
    file.blocks = blocks;
    manager.files[L"n"] = file;
    CloudFileRecord record;
    record.nodeId = L"n";
    record.size = static_cast<std::int64_t>(bytes.size());
    auto* task = new CSyncDownloadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath("grid.bin").c_str()));
    ASSERT_EQ(task->Start(), 0);
    manager.Pump(task);
    EXPECT_EQ(manager.results[task].category, kCategoryServerData);
    EXPECT_EQ(manager.requestCounts[kCmdDownloadBlock], 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("grid.bin")));
  }
}

TEST_F(BlockDownload, LockedTargetIsTriedTenTimesAboutTenSeconds) {
  // Waiting moves this clock instead of taking real time, so the ticks below give the number of
  // waits: ten tries have nine pauses of 1000 ms, from 1000 to 10000.
  win::ManualClock clock(1000);
  CloudFile file;
  file.bytes = Noise(2000, 11);
  manager_.files[L"n"] = file;
  std::filesystem::create_directories(dir_.Path("busy.jpg/inside"));  // a folder stands on the target
  EXPECT_EQ(Run(NewTask(L"n", "busy.jpg")).category, kCategoryFileUsing);
  EXPECT_EQ(GetTickCount64(), 1000u + 9 * 1000u);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("busy.jpg.pellortmp")));
}

// Sizes and offsets are 64-bit: the last two blocks of a file past 4 GiB land where they
// belong and the file gets its full size (the rest stays a hole of the sparse file).
TEST_F(BlockDownload, FileOfMoreThanFourGiB) {
  const std::int64_t fourGiB = 4294967296LL;
  const std::int64_t size = fourGiB + kBlock + 1000;
  CloudFile file;
  file.size = size;
  file.sparse[fourGiB] = Noise(kBlock, 12);
  file.sparse[fourGiB + kBlock] = Noise(1000, 13);
  for (const auto& [offset, bytes] : file.sparse)
    file.blocks.push_back(BlockListEntry{static_cast<std::uint32_t>(bytes.size()), offset,
                                         CString(win::Utf8ToWide(albumfake::Sha1(bytes)).c_str()), L"t"});
  manager_.files[L"n"] = file;
  albumfake::Result result = Run(NewTask(L"n", "big.bin", size));
  ASSERT_EQ(result.category, 0);
  // 4294967296 / 524288 is 8192, and indexes count from 1. Offsets cut to 32 bits would give 1 and
  // 2.
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{8193, 8194}));
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(dir_.Path("big.bin"))), size);
  std::ifstream in(dir_.Path("big.bin"), std::ios::binary);
  in.seekg(fourGiB + kBlock);
  std::string tail(1000, '\0');
  in.read(tail.data(), 1000);
  EXPECT_TRUE(tail == file.sparse[fourGiB + kBlock]);
}

// The process running a download is killed (SIGKILL) after three blocks have been written;
// a new task in this process finds them in the temporary file, fetches only the rest and
// produces the identical file.
TEST_F(BlockDownload, ResumesAfterTheProcessWasKilledMidTransfer) {
  CloudFile file;
  file.bytes = Noise(6 * kBlock + 4321, 14);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    FakeAlbumManager manager;
    manager.files[L"n"] = file;
    int delivered = 0;
    manager.beforeDelivery = [&](const CCloudCmdJson& command) {
      // delivered rises for block commands only, thanks to the order of the conditions. Three
      // blocks go through; the fourth is held back before delivery, so three are on disk when the
      // byte is sent.
      if (command.commandId != kCmdDownloadBlock || ++delivered <= 3) return;
      char byte = 'k';
      (void)!write(ready[1], &byte, 1);
      for (;;) pause();  // wait here, in the middle of the transfer, for the kill
    };
    CloudFileRecord record;
    record.nodeId = L"n";
    record.size = 1;
    auto* task = new CSyncDownloadFile(&manager, record);
    task->SetTargetPath(CString(dir_.WidePath("k.jpg").c_str()));
    if (task->Start() == 0) manager.Pump(task);
    // _exit skips the child's copy of the test framework and its cleanup; a normal exit makes the
    // WIFSIGNALED check in the parent fail.
    _exit(3);  // the transfer ended without being killed
  }
  // With the parent's write end closed, read returns 0 if the child ends early instead of blocking
  // for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  // SIGKILL cannot be caught, so no cleanup or flushing by the child's code can run.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_FALSE(std::filesystem::exists(dir_.Path("k.jpg")));
  ASSERT_EQ(std::filesystem::file_size(dir_.Path("k.jpg.pellortmp")), 3 * kBlock);

  // This manager has served no download yet, so its block cache is empty and blocks 1 to 3 can
  // come only from the temporary file.
  manager_.files[L"n"] = file;
  EXPECT_EQ(Run(NewTask(L"n", "k.jpg")).category, 0);
  EXPECT_EQ(manager_.requestedIndexes, (std::vector<std::uint32_t>{4, 5, 6, 7}));
  EXPECT_TRUE(Read("k.jpg") == file.bytes);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("k.jpg.pellortmp")));
}
