/*
 * Drives the bookkeeping of a sync task without any transfer: blocks are put in by hand, marked
 * done and requested, and progress is read back. Blocks are found by content hash, so two blocks
 * with equal contents share a hash and are completed one after the other. Requests are also kept
 * by hash, and a block with a request is not offered again. The last test covers the text made
 * from a command's reply.
 */
#include "foundation/sync_file.h"

#include <gtest/gtest.h>

#include "album_fake.h"

namespace {

// Exposes the block list of the base for the bookkeeping checks.
struct Probe : CSyncFile {
  Probe(IAlbumTransferApi* manager, const CloudFileRecord& record) : CSyncFile(manager, record, kDownload) {}
  void AddBlock(const wchar_t* hash, std::uint32_t size) {
    BlockInfo block;
    block.index = static_cast<std::uint32_t>(m_blocks.size() + 1);
    block.hash = hash;
    block.size = size;
    // The index counts from 1 and the offset from 0 in full block steps, whatever size is passed:
    // the third block gets index 3 and offset 2 * kSyncBlockSize. Both depend on the count before
    // the push.
    block.offset = static_cast<std::int64_t>(m_blocks.size()) * kSyncBlockSize;
    m_blocks.push_back(block);
  }
};

}  // namespace

TEST(SyncFile, ProgressBlocksAndRequests) {
  albumfake::FakeAlbumManager manager;
  CloudFileRecord record;
  record.size = 3 * 100;
  Probe task(&manager, record);
  task.AddBlock(L"aa", 100);
  task.AddBlock(L"bb", 100);
  task.AddBlock(L"aa", 100);  // same contents as block 1
  task.UpdateSpeed();
  EXPECT_EQ(task.GetFileRecord().percent, 1);  // a started task never shows 0

  // Marks the first block with this hash that is not done yet, so the two "aa" blocks need two
  // calls and a third finds nothing.
  EXPECT_TRUE(task.MarkBlockDone(L"aa", true));
  EXPECT_TRUE(task.Blocks()[0].done);
  EXPECT_FALSE(task.Blocks()[2].done);
  task.UpdateSpeed();
  // 100 of 300 bytes is 33.3 percent, cut to 33.
  EXPECT_EQ(task.GetFileRecord().percent, 33);
  EXPECT_EQ(task.GetFileRecord().doneBytes, 100);
  EXPECT_TRUE(task.MarkBlockDone(L"aa", true));
  EXPECT_TRUE(task.Blocks()[2].done);
  EXPECT_FALSE(task.MarkBlockDone(L"aa", true));
  EXPECT_FALSE(task.AllBlocksDone());

  ASSERT_NE(task.NextBlock(), nullptr);
  EXPECT_EQ(task.NextBlock()->hash, L"bb");
  task.AddRequest(L"bb", 2, 41, 0);
  EXPECT_EQ(task.NextBlock(), nullptr);  // requested blocks are not offered again
  EXPECT_EQ(task.CountPendingRequests(), 1);
  task.AddRequest(L"bb", 2, 42, 1);  // same hash: only the flag changes
  EXPECT_EQ(task.CountPendingRequests(), 0);
  CString hash;
  EXPECT_TRUE(task.GetRequestHash(41, hash));
  EXPECT_EQ(hash, L"bb");
  // The second call for "bb" did not replace the number 41, so 42 is unknown.
  EXPECT_FALSE(task.GetRequestHash(42, hash));
  task.RemoveRequest(L"bb");
  EXPECT_FALSE(task.GetRequestHash(41, hash));
  BlockInfo block;
  EXPECT_TRUE(task.GetBlockByHash(L"bb", block));
  EXPECT_EQ(block.index, 2u);
  EXPECT_FALSE(task.GetBlockByHash(L"cc", block));
}

TEST(SyncFile, DescribeReply) {
  CCloudCmdJson command;
  // A command that has just been built, with no error set, counts as a success.
  EXPECT_EQ(DescribeReply(command), L"success");
  command.errorCategory = 21;
  command.errorCode = 3001;
  command.errorText = L"不存在";
  EXPECT_EQ(DescribeReply(command), L"category 21 err_code(3001:不存在)");
}
