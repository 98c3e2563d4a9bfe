// Transfer lists and their figures, the task-list snapshot, local folder scans and the
// local copy of identical content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "front/folder_scan.h"
#include "front/local_copy.h"
#include "front/task_list.h"
#include "front_support.h"
#include "win/file.h"

using namespace skyapi;
using skyapi::testing::TempTree;

namespace {

CloudNode Item(const std::wstring& path, uint64_t size, uint64_t done = 0, int percent = 0) {
  CloudNode n;
  n.serverPath = path;
  n.size = size;
  n.transferred = done;
  n.percent = percent;
  return n;
}

}  // namespace

TEST(TransferTracker, PercentTotalsAndFinishedBytes) {
  TransferTracker t;
  t.Add(Item(L"/z", 0));
  EXPECT_EQ(t.GetTotal(), 1u);
  EXPECT_EQ(t.GetPercent(), 0u);

  TransferTracker half;
  half.Add(Item(L"/a", 1000, 500));
  half.Recompute();
  EXPECT_EQ(half.GetPercent(), 50u);
  half.Add(Item(L"/b", 1000));
  EXPECT_EQ(half.GetTotal(), 2000u);
  EXPECT_EQ(half.GetPercent(), 25u);

  TransferTracker f;
  f.Add(Item(L"/done", 200));
  f.Remove(Item(L"/done", 200, 200, 100));
  f.Add(Item(L"/x", 100, 50));
  f.Add(Item(L"/y", 200));
  f.Recompute();
  EXPECT_EQ(f.GetPercent(), 50u);
  f.Update(Item(L"/y", 300, 0));
  f.Update(Item(L"/x", 100, 50));
  EXPECT_EQ(f.GetPercent(), 41u);
  f.Remove(Item(L"/x", 100, 99, 99));
  EXPECT_EQ(f.GetRemainingBytes(), (200u + 300u) * (100 - f.GetPercent()) / 100);

  TransferTracker one;
  one.Add(Item(L"/big", 1000000, 1));
  one.Recompute();
  EXPECT_EQ(one.GetPercent(), 1u);
  TransferTracker empty;
  empty.Recompute();
  EXPECT_EQ(empty.GetPercent(), 100u);
}

TEST(TransferTracker, FinishedListKeepsTheLatest361) {
  TransferTracker t;
  for (int i = 0; i < 362; ++i) t.AddOrMoveToEnd(Item(L"/f" + std::to_wstring(i), 1));
  EXPECT_EQ(t.GetCount(), 361u);
  // Moving a listed path drops the oldest first (the list is full), then the path itself.
  t.AddOrMoveToEnd(Item(L"/f5", 1));
  EXPECT_EQ(t.GetCount(), 360u);
  std::vector<FileItemRecord> out(361);
  ASSERT_EQ(t.SnapshotInOrder(out.data(), kItemSynced, 361), 360u);
  EXPECT_EQ(std::wstring(out[359].localPath), L"/f5");
  EXPECT_EQ(std::wstring(out.front().localPath), L"/f2");
}

TEST(TransferTracker, TaskListKeepsPausedStateAndCapsEachList) {
  TransferLists lists;
  FinishCounters counters;
  for (int i = 0; i < 500; ++i) lists.failed.Update(Item(L"/e" + std::to_wstring(i), 1));
  CloudNode paused = Item(L"/p", 10);
  paused.status = kItemPaused;
  lists.download.Update(paused);
  lists.upload.Update(Item(L"/u", 10));
  TaskListRecord record{};
  SnapshotTaskList(lists, counters, 0, record);
  ASSERT_EQ(record.count, 362);
  EXPECT_EQ(record.listed, 502);
  EXPECT_EQ(record.items[0].state, static_cast<uint32_t>(kItemError));
  EXPECT_EQ(record.items[360].state, static_cast<uint32_t>(kItemPaused));
  EXPECT_EQ(record.items[361].state, static_cast<uint32_t>(kItemUploading));
  std::free(record.items);
  counters.unsavedBytes = 1000;
  counters.unsavedCount = 3;
  counters.savedSeconds = 5;
  TaskListRecord finished{};
  SnapshotTaskList(lists, counters, 1, finished);
  EXPECT_EQ(finished.kind, 1);
  EXPECT_EQ(finished.savedSeconds, 8);  // 1000 / 200001 is 0, so the file count stands in
  std::free(finished.items);
  TaskListRecord untouched{};
  untouched.count = 42;
  SnapshotTaskList(lists, counters, 7, untouched);
  EXPECT_EQ(untouched.count, 42);
}

TEST(TransferTracker, TaskRecordsTellWaitingCheckingAndStartedUploadsAndWhenTheyFinished) {
  TransferLists lists;
  FinishCounters counters;
  CloudNode waiting = Item(L"\\wait.txt", 10);
  CloudNode checking = Item(L"\\big.iso", 40u << 20);
  checking.started = 1;
  checking.hashing = 1;
  CloudNode running = Item(L"\\run.txt", 100, 50, 50);
  running.started = 1;
  running.startTick = 987654321;  // a tick count, as the block tasks set it
  for (const CloudNode* n : {&waiting, &checking, &running}) RouteTaskRecord(lists, counters, false, *n, 3);
  TaskListRecord record{};
  SnapshotTaskList(lists, counters, 0, record);
  ASSERT_EQ(record.count, 3);
  std::map<std::wstring, std::pair<uint32_t, uint32_t>> flags;  // path -> started, instant check
  for (int i = 0; i < record.count; ++i) flags[record.items[i].localPath] = {record.items[i].started, record.items[i].instantCheck};
  std::free(record.items);
  EXPECT_EQ(flags[L"\\wait.txt"], std::make_pair(0u, 0u));
  EXPECT_EQ(flags[L"\\big.iso"], std::make_pair(1u, 1u));
  EXPECT_EQ(flags[L"\\run.txt"], std::make_pair(1u, 0u));

  // Its end: the finished record holds the time of the finish, not the start tick.
  running.percent = 100;
  running.transferred = 100;
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  RouteTaskRecord(lists, counters, false, running, 4);
  TaskListRecord finished{};
  SnapshotTaskList(lists, counters, 1, finished);
  ASSERT_EQ(finished.count, 1);
  EXPECT_GE(static_cast<int64_t>(finished.items[0].engineA), before);
  EXPECT_LE(static_cast<int64_t>(finished.items[0].engineA), static_cast<int64_t>(std::time(nullptr)));
  std::free(finished.items);
}

// A failed transfer's row stays while it waits; it gives way to the running row once the
// transfer goes again, and leaves once it finishes. An end short of the whole keeps it.
TEST(TransferTracker, AFailedTransferLeavesTheFailedListWhenItGoesAgainOrFinishes) {
  struct Case {
    const char* what;
    int operation;
    uint32_t percent;
    bool failedRowStays;
  };
  const Case cases[] = {
      {"download update", 0, 10, false}, {"download progress", 2, 10, false}, {"download end, whole", 1, 100, false},
      {"download end, short", 1, 40, true}, {"upload update", 3, 10, false}, {"upload progress", 5, 10, false},
      {"upload end, whole", 4, 100, false}, {"upload end, short", 4, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferLists lists;
    FinishCounters counters;
    lists.failed.Update(Item(L"\\other.bin", 10));
    CloudNode item = Item(L"\\docs\\a.bin", 100, c.percent, c.percent);
    lists.failed.Update(item);
    RouteTaskRecord(lists, counters, false, item, c.operation);
    EXPECT_EQ(lists.failed.HasInState(L"\\docs\\a.bin", item.status), c.failedRowStays);
    EXPECT_EQ(lists.failed.GetCount(), c.failedRowStays ? 2u : 1u) << "another file's failure went with it";
  }
}

TEST(FolderScan, ListsDepthFirstWithRelativePathsAndSkipsCacheFolders) {
  TempTree tree;
  tree.Write("root/a.txt", "12345");
  std::filesystem::create_directories(win::WideToUtf8(tree.Path("root/empty")));
  tree.Write("root/.Vexacache/files/x", "1");
  std::vector<CloudNode> items;
  ScanFolderToList(items, tree.Path("root"), tree.Path("root"));
  ASSERT_EQ(items.size(), 2u);
  std::map<std::wstring, CloudNode> byPath;
  ScanFolderToMap(byPath, tree.Path("root"), tree.Path("root"));
  ASSERT_TRUE(byPath.count(L"/a.txt"));
  EXPECT_EQ(byPath[L"/a.txt"].size, 5u);
  EXPECT_GT(byPath[L"/a.txt"].mtime, 0u);
  ASSERT_TRUE(byPath.count(L"/empty"));
  EXPECT_EQ(byPath[L"/empty"].isFolder, 1);
  items.clear();
  ScanFolderToList(items, L"", tree.Path("root"));
  EXPECT_TRUE(items.empty());
}

// A scan by map walks the subfolders side by side: it must find what the depth-first list
// finds, cache folders left out at any depth.
TEST(FolderScan, TheMapHoldsWhatTheListHoldsAcrossManySubfolders) {
  TempTree tree;
  for (int f = 0; f < 9; ++f)
    for (int i = 0; i < 5; ++i)
      tree.Write("root/d" + std::to_string(f) + "/e" + std::to_string(f % 3) + "/f" + std::to_string(i), std::string(i, 'x'));
  tree.Write("root/top.txt", "1");
  tree.Write("root/d4/.klive/skip", "1");
  tree.Write("root/.baohe.cache/skip", "1");
  std::vector<CloudNode> items;
  ScanFolderToList(items, tree.Path("root"), tree.Path("root"));
  std::map<std::wstring, CloudNode> byPath;
  ScanFolderToMap(byPath, tree.Path("root"), tree.Path("root"));
  ASSERT_EQ(items.size(), 1u + 9 * (1 + 1 + 5));
  ASSERT_EQ(byPath.size(), items.size());
  for (const CloudNode& item : items) {
    SCOPED_TRACE(win::WideToUtf8(item.serverPath));
    const auto found = byPath.find(item.serverPath);
    ASSERT_NE(found, byPath.end());
    EXPECT_EQ(found->second.name, item.name);
    EXPECT_EQ(found->second.size, item.size);
    EXPECT_EQ(found->second.isFolder, item.isFolder);
    EXPECT_EQ(found->second.attr, item.attr);
  }
  EXPECT_EQ(byPath.count(L"/d4/.klive"), 0u);
}

// A scan with the memo of the attribute records finds what the plain scan finds, on its
// threads too, and the scan after it (nothing changed, by the memo's clock long ago) reads
// no record again; so does the unordered scan.
TEST(FolderScan, AScanWithTheRecordMemoFindsWhatThePlainScanFinds) {
  TempTree tree;
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 4; ++i) tree.Write("root/d" + std::to_string(f) + "/f" + std::to_string(i), "x");
  tree.Write("root/top.txt", "1");
  ASSERT_TRUE(engine::SetPathAttributes(tree.Path("root/d2/f1"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(engine::SetPathAttributes(tree.Path("root/d4"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
  std::map<std::wstring, CloudNode> plain;
  ScanFolderToMap(plain, tree.Path("root"), tree.Path("root"));
  ASSERT_EQ(plain.size(), 1u + 6 * (1 + 4));
  win::FindRecordMemo memo([] { return static_cast<int64_t>(std::time(nullptr)) + 60; });
  const auto expectLikePlain = [&](const std::map<std::wstring, CloudNode>& scanned) {
    ASSERT_EQ(scanned.size(), plain.size());
    for (const auto& [path, item] : plain) {
      SCOPED_TRACE(win::WideToUtf8(path));
      const auto found = scanned.find(path);
      ASSERT_NE(found, scanned.end());
      EXPECT_EQ(found->second.attr, item.attr);
      EXPECT_EQ(found->second.size, item.size);
      EXPECT_EQ(found->second.mtime, item.mtime);
      EXPECT_EQ(found->second.ctime, item.ctime);
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    std::map<std::wstring, CloudNode> scanned;
    ScanFolderToMap(scanned, tree.Path("root"), tree.Path("root"), &memo);
    expectLikePlain(scanned);
  }
  EXPECT_EQ(memo.Reads(), plain.size());
  EXPECT_EQ(memo.Reuses(), plain.size());

  // The unordered scan the cloud compare takes holds the same entries, each once.
  std::vector<CloudNode> entries;
  ScanFolderToEntries(entries, tree.Path("root"), tree.Path("root"), &memo);
  std::map<std::wstring, CloudNode> byPath;
  for (CloudNode& entry : entries) byPath.emplace(entry.serverPath, std::move(entry));
  EXPECT_EQ(byPath.size(), entries.size());
  expectLikePlain(byPath);
}

namespace {

struct CopyHost : ILocalCopyHost {
  std::wstring root;
  bool stopping = false, cancel = false;
  int progress = 0, waits = 0;
  bool IsStopping() override { return stopping; }
  bool IsCancelPending(const std::wstring&) override { return cancel; }
  std::wstring LocalPath(const std::wstring& relative) override { return root + relative; }
  bool IsSyncedPath(const std::wstring& path) override { return path.compare(0, root.size(), root) == 0; }
  std::wstring FilesDir() override { return root + L"/.Vexacache/files"; }
  void ReportProgress(const CloudNode&) override { ++progress; }
  bool WaitRetry(uint32_t) override { return ++waits < 100; }
};

std::wstring ContentHash(const std::string& bytes) {
  std::string digests;
  for (size_t at = 0; at < bytes.size(); at += LocalCopyJob::kBlock) {
    const std::string block = bytes.substr(at, LocalCopyJob::kBlock);
    digests += win::WideToUtf8(engine::HashBuffer(block.data(), block.size(), engine::kHashSha1));
  }
  return engine::HashBuffer(digests.data(), digests.size(), engine::kHashSha1);
}

}  // namespace

TEST(LocalCopy, CopiesVerifiedContentIntoPlace) {
  TempTree tree;
  CopyHost host;
  host.root = tree.Path("sync");
  const std::string bytes(LocalCopyJob::kBlock, 'x');
  const std::wstring source = tree.Write("elsewhere/src.bin", bytes);
  CloudNode item = Item(L"/dst.bin", bytes.size());
  item.hash = ContentHash(bytes);
  for (wchar_t& c : item.hash) c = static_cast<wchar_t>(std::towupper(c));  // the case does not matter
  item.mtime = 1600000000;
  LocalCopyJob job(host, source, host.root + L"/dst.bin", item);
  ASSERT_EQ(job.Run(), LocalCopyJob::kDone);
  EXPECT_EQ(tree.Read("sync/dst.bin"), bytes);
  EXPECT_EQ(job.TempPath(), host.root + L"/.Vexacache/files/" + item.hash + L".tmp");
  EXPECT_GE(host.progress, 1);
  FileInfo info{};
  ASSERT_TRUE(engine::GetFileInfo(host.root + L"/dst.bin", info));
  EXPECT_EQ(info.lastWriteTime, 1600000000);

  CloudNode empty = Item(L"/empty", 0);
  empty.hash = engine::HashBuffer("", 0, engine::kHashSha1);  // no blocks: the digest of no bytes
  empty.mtime = 1600000000;
  LocalCopyJob none(host, tree.Write("elsewhere/empty", ""), host.root + L"/empty", empty);
  EXPECT_EQ(none.Run(), LocalCopyJob::kDone);
}

TEST(LocalCopy, FailuresLeaveTheDestinationAlone) {
  TempTree tree;
  CopyHost host;
  host.root = tree.Path("sync");
  const std::wstring source = tree.Write("elsewhere/src.bin", "grown content");
  CloudNode item = Item(L"/dst.bin", 5);
  item.hash = ContentHash("grown");
  LocalCopyJob grown(host, source, host.root + L"/dst.bin", item);
  EXPECT_EQ(grown.Run(), LocalCopyJob::kSourceFailed);

  item.size = 13;
  item.hash = ContentHash("something else");
  LocalCopyJob wrongHash(host, source, host.root + L"/dst.bin", item);
  EXPECT_EQ(wrongHash.Run(), LocalCopyJob::kSourceFailed);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(host.root + L"/dst.bin")));

  item.hash = ContentHash("grown content");
  host.cancel = true;
  LocalCopyJob cancelled(host, source, host.root + L"/dst.bin", item);
  EXPECT_EQ(cancelled.Run(), LocalCopyJob::kStopped);
  host.cancel = false;

  LocalCopyJob missing(host, tree.Path("elsewhere/none"), host.root + L"/dst.bin", item);
  EXPECT_EQ(missing.Run(), LocalCopyJob::kSourceFailed);

  std::filesystem::create_directories(win::WideToUtf8(host.root + L"/dst.bin/inside"));
  LocalCopyJob blocked(host, source, host.root + L"/dst.bin", item);
  EXPECT_EQ(blocked.Run(), LocalCopyJob::kDestinationFailed);
  EXPECT_EQ(host.waits, 9);
}
