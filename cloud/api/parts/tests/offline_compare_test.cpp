// The offline compare over a real journal and sync folder.
#include "parts/offline_compare.h"

#include <gtest/gtest.h>

#include "../../engine/tests/test_support.h"
#include "compare_fake_host.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;

// Runs OfflineCompare over files and journal rows of chosen sizes and times, with a fake host that
// answers from plain fields and records what it is told. A test sets up the folder, the rows and
// the host's fields first, calls Run, then reads the queue, the states, the conflicts and the log.
// A queued entry stays in the host between runs, so a test that runs twice has to allow for what
// the first run left.
class FakeOfflineHost : public testing::FakeCompareHost<IOfflineCompareHost> {
 public:
  using FakeCompareHost::FakeCompareHost;
  uint64_t MaxFileSize() override { return maxFileSize; }
  void ReportTooBig(const std::wstring& local) override { tooBig.push_back(local); }
  // A path with no entry in states gives false and leaves state untouched, so a test lists just
  // the items that the cloud compare is meant to have seen.
  bool CacheState(const std::wstring& local, int& state) override {
    auto it = states.find(local);
    if (it == states.end()) return false;
    state = it->second;
    return true;
  }
  // The result is the queue length after the add, so the first event gets 1 and 0 is never
  // returned.
  uint32_t QueueModEvent(const std::wstring& local, const CloudNode& entry) override {
    queued.emplace_back(local, entry);
    return static_cast<uint32_t>(queued.size());
  }
  // The limit itself is already too big: huge.bin below has exactly 100 bytes and is reported, not
  // queued.
  uint64_t maxFileSize = 100;
  bool fat32 = false;
  bool IsFat32() override { return fat32; }
  std::vector<std::wstring> tooBig;
  std::vector<std::pair<std::wstring, CloudNode>> queued;
};

class OfflineCompareTest : public testing::SyncFolderTest<FakeOfflineHost> {
 protected:
  bool Queued(const std::string& relative) {
    for (const auto& q : host.queued)
      if (q.first == Local(relative)) return true;
    return false;
  }

};

// Nine entries, four queued: touched.txt by time, grown.txt by size, new.txt and newdir because
// the journal has no row for them. The total of 4 proves that the other five stayed out.
TEST_F(OfflineCompareTest, ChangesMadeWhileClosedAreQueuedAndTheRestMarked) {
  Write("same.txt", "abc", 100);
  Journal(L"\\same.txt", 3, 100);
  Write("touched.txt", "abc", 150);  // same size, newer time
  Journal(L"\\touched.txt", 3, 100);
  Write("grown.txt", "abcdef", 100);
  Journal(L"\\grown.txt", 3, 100);
  Write("new.txt", "n", 100);
  fs::create_directories(dir.Path("sync/newdir"));
  fs::create_directories(dir.Path("sync/known"));
  Journal(L"\\known", 0, 0, 1, 1);
  fs::create_directories(dir.Path("sync/cloudonly"));
  // Neither newdir nor cloudonly has a journal row; this state alone keeps cloudonly from being
  // queued as new.
  host.states[Local("cloudonly")] = kCompareNotDown;  // the cloud compare listed it
  Write("part.td", "t", 100);
  Write("huge.bin", std::string(100, 'h'), 100);
  ASSERT_TRUE(OfflineCompare(host).Run());

  EXPECT_TRUE(Queued("touched.txt"));
  EXPECT_TRUE(Queued("grown.txt"));
  EXPECT_TRUE(Queued("new.txt"));
  EXPECT_TRUE(Queued("newdir"));
  EXPECT_EQ(host.queued.size(), 4u);
  EXPECT_EQ(host.State("/touched.txt"), kOfflineWaitUp);
  EXPECT_EQ(host.State("/newdir"), kCompareChecking);
  EXPECT_EQ(host.State("/cloudonly"), kCompareSynced);
  EXPECT_EQ(host.State("/part.td"), kOfflineIgnore);
  EXPECT_EQ(host.State("/huge.bin"), kCompareError);
  EXPECT_EQ(host.tooBig, std::vector<std::wstring>{Local("huge.bin")});
  EXPECT_TRUE(log.Has(L"[time] \\touched.txt"));
  EXPECT_TRUE(log.Has(L"[size] \\grown.txt"));
  EXPECT_TRUE(log.Has(L"[new] \\new.txt"));
}

// The file says 101 and the journal 100 with equal sizes, so the second run, with the flag off,
// must see a change in the very same data.
TEST_F(OfflineCompareTest, AOneSecondShiftOnFat32IsNoChange) {
  Write("a.txt", "abc", 101);
  Journal(L"\\a.txt", 3, 100);
  host.fat32 = true;
  ASSERT_TRUE(OfflineCompare(host).Run());
  EXPECT_TRUE(host.queued.empty());
  host.fat32 = false;
  ASSERT_TRUE(OfflineCompare(host).Run());
  EXPECT_TRUE(Queued("a.txt"));
}

TEST_F(OfflineCompareTest, AFolderWhereTheJournalHadAFileIsMovedAsideAndQueuedAsNew) {
  fs::create_directories(dir.Path("sync/x"));
  Journal(L"\\x", 5, 100);
  ASSERT_TRUE(OfflineCompare(host).Run());
  EXPECT_EQ(host.conflicts, std::vector<std::wstring>{Local("x")});
  EXPECT_TRUE(fs::is_directory(dir.Path("sync/x.backup")));
  EXPECT_TRUE(log.Has(L"[new] \\x"));
  // A move that fails queues nothing.
  host.queued.clear();
  // With the folder still in the way under its own name, queuing it would set it against the
  // journal's file.
  host.failConflicts = true;
  fs::create_directories(dir.Path("sync/y"));
  Journal(L"\\y", 5, 100);
  ASSERT_TRUE(OfflineCompare(host).Run());
  EXPECT_FALSE(Queued("y"));
}

// new.txt would be queued by a full run, so the empty queue comes from the stop, which Run also
// tells by returning false.
TEST_F(OfflineCompareTest, AStopQueuesNothing) {
  Write("new.txt", "n", 100);
  host.stopAfter = 0;
  EXPECT_FALSE(OfflineCompare(host).Run());
  EXPECT_TRUE(host.queued.empty());
}

}  // namespace
}  // namespace skyapi
