// Progress lists and the local folder scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

#include "sync/tree/file_record.h"
#include "sync/transfer/progress.h"
#include "sync_temp.h"
#include "win/text.h"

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

TEST(FolderScan, ALinkBackUpTheTreeIsListedButNotWalked) {
  skysync::testing::TempTree tree;
  tree.Write("root/dir/file.txt", "hello");
  const std::wstring root = tree.Path("root");
  std::filesystem::create_directory_symlink("..", win::WideToUtf8(tree.Path("root/dir/up")));
  std::filesystem::create_directory_symlink(win::WideToUtf8(tree.Path("root/dir")),
                                            win::WideToUtf8(tree.Path("root/elsewhere")));
  std::list<SyncFileRecord> list;
  ScanLocalFolderToList(list, root, root);
  std::vector<std::wstring> paths;
  for (const SyncFileRecord& r : list) paths.push_back(r.serverPath);
  std::sort(paths.begin(), paths.end());
  // "up" leads back to the root and is not entered; "elsewhere" leads sideways and is.
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\dir", L"\\dir\\file.txt", L"\\dir\\up", L"\\elsewhere",
                                              L"\\elsewhere\\file.txt", L"\\elsewhere\\up"}));
  list.clear();
  ScanLocalFolderToList(list, L"", L"");  // no folder: nothing, not the file system's root
  EXPECT_TRUE(list.empty());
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

TEST(FolderScan, FoldersListedSideBySideComeInTheOrderOfOneThread) {
  skysync::testing::TempTree tree;
  // Folders and files mixed at the top, folders nested below; "A" and "a" give one key.
  for (const char* file : {"root/0.txt", "root/A/x", "root/B/b1/deep.txt", "root/B/b2.txt", "root/C/c.txt", "root/m.txt",
                           "root/a/x", "root/a/y/z.txt", "root/z.txt"})
    tree.Write(file, file);
  const std::wstring root = tree.Path("root");
  std::list<SyncFileRecord> list;
  ScanLocalFolderToList(list, root, root);
  std::vector<std::wstring> paths;
  for (const SyncFileRecord& r : list) paths.push_back(r.serverPath);
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"\\0.txt", L"\\A", L"\\A\\x", L"\\B", L"\\B\\b1", L"\\B\\b1\\deep.txt",
                                              L"\\B\\b2.txt", L"\\C", L"\\C\\c.txt", L"\\a", L"\\a\\x", L"\\a\\y",
                                              L"\\a\\y\\z.txt", L"\\m.txt", L"\\z.txt"}));
  std::map<std::wstring, SyncFileRecord> map;
  ScanLocalFolderToMap(map, root, root);
  EXPECT_EQ(map.size(), 13u);
  EXPECT_EQ(map.at(L"\\a\\x").serverPath, L"\\a\\x");  // the later of the two
}

}  // namespace
