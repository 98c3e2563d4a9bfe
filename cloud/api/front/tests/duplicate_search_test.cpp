// The duplicate search: files of the searched folders grouped by size and hash, groups of
// two or more in one block, a stop ends it without a result.
#include "front/duplicate_search.h"

#include <gtest/gtest.h>

#include "front/status_cache.h"

namespace skyapi {
namespace {

// Owns copies of what a result carried, since the callback frees the block before the test looks.
struct Result {
  std::vector<std::wstring> paths;
  std::vector<std::wstring> hashes;
  uint32_t count = 0, duplicates = 0;
  std::wstring error;
};

class Duplicates : public ::testing::Test {
 protected:
  Duplicates()
      : search([this](uint32_t code, uint32_t size, const void* data) {
          if (code == CLOUDMSG_DUP_PROGRESS) {
            ++progress;
            return;
          }
          ASSERT_EQ(code, static_cast<uint32_t>(CLOUDMSG_DUP_RESULT));
          ASSERT_EQ(size, sizeof(DuplicateResultRecord));
          const auto* record = static_cast<const DuplicateResultRecord*>(data);
          Result r;
          r.count = record->count;
          r.duplicates = record->duplicates;
          r.error = record->error;
          for (uint32_t i = 0; i < record->count; ++i) {
            r.paths.push_back(record->block[i].path);
            FileItemRecord head{};
            // An entry carries just the leading bytes of a FileItemRecord; the rest of this copy
            // stays zero, so only fields inside the head, such as the hash, can be read back.
            std::memcpy(&head, record->block[i].head, sizeof record->block[i].head);
            r.hashes.push_back(head.hash);
          }
          // The receiver has to free the block, and only after the paths and hashes are copied.
          FreeCacheBuffer(record->block);
          results.push_back(r);
        }) {}

  void File(const std::wstring& path, uint64_t size, const std::wstring& hash) {
    CloudNode n;
    n.serverPath = path;
    n.size = size;
    n.hash = hash;
    nodes[path] = n;
  }
  void Folder(const std::wstring& path) {
    CloudNode n;
    n.serverPath = path;
    n.isFolder = 1;
    nodes[path] = n;
  }
  // Marks the request before every search, as the first test checks that the mark is gone
  // afterwards. The tests read the results as soon as this returns, so they count on Filter
  // reporting before it ends.
  void Run(const std::function<bool()>& stopped = {}, const std::function<bool(const std::wstring&)>& skip = {}) {
    search.MarkRequested();
    search.Filter(nodes, stopped, skip);
  }

  NodeMap nodes;
  int progress = 0;
  std::vector<Result> results;
  // Declared last: its callback uses progress and results, which therefore exist before the search
  // and outlive it.
  DuplicateSearch search;
};

TEST(DuplicateKey, NineHexDigitsOfTheLowSizeThenTheHash) {
  EXPECT_EQ(DuplicateSearch::GroupKey(0x1000, L"ab"), L"000001000ab");
  // Only the low 32 bits of the size count, padded to nine digits: 0x100000001 gives the same
  // digits as size 1.
  EXPECT_EQ(DuplicateSearch::GroupKey(0x100000001ull, L"h"), L"000000001h");
}

TEST_F(Duplicates, GroupsOfTheSearchedFoldersBySizeAndHash) {
  File(L"\\a\\one.bin", 0x1000, L"h1");
  File(L"\\b\\two.bin", 0x1000, L"h1");
  File(L"\\a\\other.bin", 0x1000, L"h2");   // same size, other hash: alone
  File(L"\\c\\three.bin", 0x1000, L"h1");   // not searched
  File(L"\\a\\empty1", 0, L"e");            // empty files never count
  File(L"\\a\\empty2", 0, L"e");
  File(L"\\ab\\near.bin", 0x1000, L"h1");   // "\ab" is not under "\a"
  Folder(L"\\a");
  nodes[L"lost"] = CloudNode{};  // no path: dropped from the list
  search.SetScope(L"\\a|\\b");
  Run();
  EXPECT_FALSE(search.Requested());
  EXPECT_EQ(nodes.count(L"lost"), 0u);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error, L"");
  // Within the two folders only one.bin and two.bin share both size 0x1000 and hash h1.
  EXPECT_EQ(results[0].count, 2u);
  EXPECT_EQ(results[0].duplicates, 2u);
  EXPECT_EQ(results[0].paths, (std::vector<std::wstring>{L"\\a\\one.bin", L"\\b\\two.bin"}));
  EXPECT_EQ(results[0].hashes, (std::vector<std::wstring>{L"h1", L"h1"}));

  // "\" searches everything: now four files share size and hash.
  search.SetScope(L"\\");
  Run();
  ASSERT_EQ(results.size(), 2u);
  // These are one.bin, two.bin, three.bin and near.bin; the empty files stay out even when
  // everything is searched.
  EXPECT_EQ(results[1].count, 4u);
}

TEST_F(Duplicates, ALimitedResultStillCountsEveryDuplicate) {
  for (int i = 0; i < 5; ++i) File(L"\\d\\" + std::to_wstring(i), 7, L"same");
  File(L"\\d\\x1", 8, L"other");
  File(L"\\d\\x2", 8, L"other");
  search.SetScope(L"\\");
  search.SetEntryLimit(3);
  Run();
  ASSERT_EQ(results.size(), 1u);
  // The limit of 3 cuts the block, while the duplicates figure still covers both groups: 5 + 2 =
  // 7.
  EXPECT_EQ(results[0].count, 3u);
  EXPECT_EQ(results[0].duplicates, 7u);
}

TEST_F(Duplicates, AStopDuringTheGroupingSendsNoResult) {
  File(L"\\a\\1", 5, L"h");
  File(L"\\a\\2", 5, L"h");
  search.SetScope(L"\\");
  Run([] { return true; });  // the engine stops
  EXPECT_TRUE(results.empty());
  // The client stops while files are looked at.
  Run({}, [this](const std::wstring&) {
    // Returning false keeps the file in the search, so the missing result is due to the stop and
    // not to skipped files.
    search.Stop();
    return false;
  });
  EXPECT_TRUE(results.empty());
  // A later search runs again.
  Run();
  // Results pile up over all runs, so a size of 1 also shows that neither stopped run delivered
  // anything.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].count, 2u);
}

TEST_F(Duplicates, AnErrorIsAResultWithoutBlock) {
  search.ReportError();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error, L"error");
  // A zero count keeps the callback's loop from reading any entry.
  EXPECT_EQ(results[0].count, 0u);
}

}  // namespace
}  // namespace skyapi
