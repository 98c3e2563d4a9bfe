// Progress lists and the local folder scans.
#include <gtest/gtest.h>

#include <vector>

#include "sync/file_record.h"
#include "sync/progress.h"
#include "sync_temp.h"

using namespace skysync;

namespace {

ProgressItem Item(const std::wstring& path, int64_t size, int32_t percent = 0) {
  ProgressItem item;
  item.file.serverPath = path;
  item.file.name = path.substr(path.find_last_of(L'\\') + 1);
  item.file.size = size;
  item.percent = percent;
  return item;
}

TEST(ProgressList, TotalsAndPercentFollowAddsUpdatesAndRemoves) {
  TransferProgressList list;
  list.Add(Item(L"\\empty", 0));
  list.Add(Item(L"\\b", 100));
  EXPECT_EQ(list.TotalBytes(), 101u);
  EXPECT_EQ(list.Percent(), 0);
  list.Remove(Item(L"\\empty", 0));
  EXPECT_EQ(list.FinishedBytes(), 1u);
  EXPECT_EQ(list.Percent(), 0);
  list.Update(Item(L"\\b", 100, 0));  // a 0 % update leaves the percent
  EXPECT_EQ(list.Percent(), 0);
  list.Update(Item(L"\\b", 100, 50));
  EXPECT_EQ(list.Percent(), 50);  // (1 + 50) / 101
  EXPECT_EQ(list.RemainingBytes(), 50u);
  EXPECT_EQ(list.Count(), 1u);
  list.Remove(Item(L"\\b", 100));
  EXPECT_EQ(list.Percent(), 100);
  list.Remove(Item(L"\\never", 7));  // still counted as finished
  EXPECT_EQ(list.FinishedBytes(), 108u);
  list.Reset();
  EXPECT_EQ(list.TotalBytes(), 0u);
  EXPECT_EQ(list.Percent(), 0);
}

TEST(ProgressList, UpdatesClearTheErrorFlagAndKeepTheTimeAdded) {
  TransferProgressList list;
  ProgressItem error = Item(L"\\e", 10);
  error.extra = 1;
  error.added = 1234;
  list.Update(error);
  error.extra = 1;
  error.added = 99;
  list.Update(error);
  TaskItemRecord out[2] = {};
  ASSERT_EQ(list.CopyOut(out, kTaskError, 2), 1u);
  EXPECT_EQ(out[0].extra, 0);
  EXPECT_EQ(out[0].added, 1234);
  EXPECT_EQ(out[0].kind, kTaskError);
  EXPECT_EQ(TextOf(out[0].path), L"\\e");
  EXPECT_EQ(TextOf(out[0].name), L"e");
}

TEST(ProgressList, FinishedListKeepsTheNewestAndDropsRepeats) {
  TransferProgressList finished;
  for (int i = 0; i < 361; ++i) finished.AddFinished(Item(L"\\f" + std::to_wstring(i), 1));
  EXPECT_EQ(finished.Count(), 361u);
  finished.AddFinished(Item(L"\\new", 1));
  EXPECT_EQ(finished.Count(), 361u);
  finished.AddFinished(Item(L"\\f5", 1));  // moves to the end
  std::vector<TaskItemRecord> out(361);
  ASSERT_EQ(finished.CopyOutNewestFirst(out.data(), kTaskFinished, 3), 3u);
  EXPECT_EQ(TextOf(out[0].path), L"\\f5");
  EXPECT_EQ(TextOf(out[1].path), L"\\new");
  EXPECT_EQ(TextOf(out[2].path), L"\\f360");
  ASSERT_EQ(finished.CopyOut(out.data(), kTaskFinished, 1), 1u);
  EXPECT_EQ(TextOf(out[0].path), L"\\f2");  // f0 and f1 were dropped as the oldest
}

TEST(FolderScan, FolderBeforeItsContentsAndCachesSkipped) {
  skysync::testing::TempTree tree;
  tree.Write("root/dir/file.txt", "hello");
  tree.Write("root/.dropbox.cache/x", "1");
  tree.Write("root/.VEXACACHE/y", "1");
  std::list<SyncFileRecord> list;
  const std::wstring root = tree.Path("root");
  ScanLocalFolderToList(list, root, root);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front().serverPath, L"\\dir");
  EXPECT_EQ(list.front().type, 1);
  EXPECT_EQ(list.front().size, 0);
  EXPECT_EQ(list.back().serverPath, L"\\dir\\file.txt");
  EXPECT_EQ(list.back().name, L"file.txt");
  EXPECT_EQ(list.back().size, 5);
  EXPECT_GT(list.back().modifyTime, 0u);
}

TEST(FolderScan, MapKeysIgnoreLetterCase) {
  skysync::testing::TempTree tree;
  tree.Write("root/A.txt", "1");
  tree.Write("root/a.txt", "22");
  std::map<std::wstring, SyncFileRecord> map;
  const std::wstring root = tree.Path("root");
  ScanLocalFolderToMap(map, root, root);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, L"\\a.txt");
  SyncFileRecord single;
  EXPECT_TRUE(FillItemFromFile(tree.Path("root/a.txt"), single));
  EXPECT_EQ(single.size, 2);
  EXPECT_FALSE(FillItemFromFile(tree.Path("root/none"), single));
}

}  // namespace
