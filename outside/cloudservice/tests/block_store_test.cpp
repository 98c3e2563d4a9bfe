// The block packs: blocks kept once, found again after a start, a broken end cut off.
#include "block_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "wire.h"

namespace cloudservice {
namespace {

namespace fs = std::filesystem;

class BlockStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "block-store-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  static std::string Block(int n, size_t size = 3000) {
    std::string out(size, '\0');
    uint32_t x = static_cast<uint32_t>(n) * 2654435761u + 7;
    for (auto& c : out) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    return out;
  }
  std::string folder_;
};

TEST_F(BlockStoreTest, BlocksAreKeptOnceAndFoundAgainAfterAStart) {
  const std::string a = Block(1), b = Block(2, 0), c = Block(3, 524288);
  {
    BlockStore store(folder_);
    EXPECT_FALSE(store.Has(Sha1Hex(a)));
    for (const std::string* block : {&a, &b, &c, &a}) EXPECT_TRUE(store.Put(Sha1Hex(*block), *block));
    EXPECT_FALSE(store.Put(Sha1Hex(a), b)) << "bytes that do not hash to the name";
    EXPECT_FALSE(store.Put("../../etc/passwd", a));
    EXPECT_FALSE(store.Has(Sha1Hex(a).substr(0, 39)));
    EXPECT_EQ(store.Records(), 3u);
    std::string got;
    EXPECT_FALSE(store.Get(Sha1Hex(Block(4)), &got));
  }
  BlockStore again(folder_);
  EXPECT_EQ(again.Records(), 3u);
  EXPECT_EQ(again.Bytes(), a.size() + b.size() + c.size());
  for (const std::string* block : {&a, &b, &c}) {
    std::string got = "left over";
    EXPECT_TRUE(again.Has(Sha1Hex(*block)));
    ASSERT_TRUE(again.Get(Sha1Hex(*block), &got));
    EXPECT_EQ(got, *block);
  }
}

// A record the program was killed in the middle of is the last of its pack: it is cut off at
// the next start, and the blocks before it and those written after it stay.
TEST_F(BlockStoreTest, ARecordCutShortIsDroppedAndWritingGoesOn) {
  const std::string kept = Block(10), cut = Block(11, 20000), after = Block(12);
  {
    BlockStore store(folder_);
    ASSERT_TRUE(store.Put(Sha1Hex(kept), kept));
    ASSERT_TRUE(store.Put(Sha1Hex(cut), cut));
  }
  // Every pack loses the end of its last record (a pack without records gets a torn head).
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const auto size = fs::file_size(entry.path());
    if (size > 0 && size < 10000) continue;  // the pack of `kept` alone, if apart
    if (size == 0) {
      std::ofstream(entry.path(), std::ios::binary) << "CSBLOCK1";
    } else {
      fs::resize_file(entry.path(), size - 5000);
    }
  }
  {
    BlockStore store(folder_);
    std::string got;
    EXPECT_TRUE(store.Get(Sha1Hex(kept), &got) && got == kept);
    EXPECT_FALSE(store.Has(Sha1Hex(cut)));
    EXPECT_EQ(store.Records(), 1u);
    ASSERT_TRUE(store.Put(Sha1Hex(cut), cut));
    ASSERT_TRUE(store.Put(Sha1Hex(after), after));
  }
  BlockStore last(folder_);
  EXPECT_EQ(last.Records(), 3u);
  for (const std::string* block : {&kept, &cut, &after}) {
    std::string got;
    ASSERT_TRUE(last.Get(Sha1Hex(*block), &got));
    EXPECT_EQ(got, *block);
  }
}

// Many writers at once, each block offered by several of them: every block stored once.
TEST_F(BlockStoreTest, ConcurrentWritersStoreEachBlockOnce) {
  constexpr int kThreads = 12, kBlocks = 60;
  {
    BlockStore store(folder_);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kBlocks; ++i) {
          const int n = (i + t * 7) % kBlocks;
          const std::string block = Block(n, 1000 + static_cast<size_t>(n));
          EXPECT_TRUE(store.Put(Sha1Hex(block), block));
          std::string got;
          EXPECT_TRUE(store.Get(Sha1Hex(block), &got) && got == block);
        }
      });
    for (auto& thread : threads) thread.join();
  }
  BlockStore again(folder_);
  EXPECT_EQ(again.Records(), static_cast<uint64_t>(kBlocks));
}

// Blocks kept a file each by earlier versions are still read.
TEST_F(BlockStoreTest, BlocksOfTheEarlierLayoutAreRead) {
  const std::string old = Block(20);
  const std::string hash = Sha1Hex(old);
  fs::create_directories(folder_ + "/" + hash.substr(0, 2));
  std::ofstream(folder_ + "/" + hash.substr(0, 2) + "/" + hash, std::ios::binary) << old;
  BlockStore store(folder_);
  std::string got;
  EXPECT_TRUE(store.Has(hash));
  ASSERT_TRUE(store.Get(hash, &got));
  EXPECT_EQ(got, old);
  EXPECT_FALSE(store.Has(Sha1Hex(Block(21))));
}

}  // namespace
}  // namespace cloudservice
