// Selective sync's lists: excluding and including folders, the folder browser's states, the
// offline-delete protection of folders included again, and the files the lists live in.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "sync/tree/not_sync_dirs.h"
#include "sync/front/sync_api.h"
#include "sync_temp.h"
#include "win/text.h"

using namespace skysync;

namespace {

SelectSyncEntry Entry(const std::u16string& path, int32_t flag) {
  SelectSyncEntry e{};
  std::memcpy(e.path, path.data(), path.size() * sizeof(char16_t));
  e.flag = flag;
  return e;
}

TEST(NotSyncDirsTest, ExcludingAndIncludingKeepOnlyTheTopMostFolders) {
  NotSyncDirs dirs;
  dirs.AddNotSyncDir(L"\\A\\B");
  dirs.AddNotSyncDir(L"\\A");
  EXPECT_EQ(dirs.Dirs(), std::vector<std::wstring>{L"\\A"});
  dirs.AddNotSyncDir(L"\\a\\c");  // already covered
  EXPECT_EQ(dirs.Count(), 1u);
  EXPECT_TRUE(dirs.IsNotSyncPath(L"\\a\\b\\f.txt"));
  EXPECT_FALSE(dirs.IsNotSyncPath(L"\\AB"));
  EXPECT_FALSE(dirs.IsNotSyncPath(L""));
  EXPECT_TRUE(dirs.IsNotSyncDir(L"\\a"));
  EXPECT_TRUE(dirs.HasNotSyncBelow(L"\\"));
  dirs.RenameNotSyncDir(L"\\A", L"\\Z");
  EXPECT_TRUE(dirs.IsNotSyncPath(L"\\Z\\x"));
  EXPECT_TRUE(dirs.IsOfflineDeleteAllowed(L"\\Z\\x"));
  dirs.IncludeSyncDir(L"\\Z");
  EXPECT_TRUE(dirs.Empty());
  EXPECT_FALSE(dirs.IsOfflineDeleteAllowed(L"\\z\\x"));
  dirs.ClearNotOfflineDel();
  EXPECT_TRUE(dirs.IsOfflineDeleteAllowed(L"\\z\\x"));
}

TEST(NotSyncDirsTest, TheClientsChoicesAndTheBrowserStates) {
  enginetest::TempTree tree;
  NotSyncDirs dirs;
  dirs.SetFiles(tree.Path("notsyncdir.dat"), tree.Path("notofflinedel.dat"));
  const SelectSyncEntry entries[] = {Entry(u"\\Docs\\Old", 0), Entry(u"\\Gone", 0), Entry(u"\\Music", 2),
                                     Entry(u"\\Photos", -1), Entry(u"", 0)};
  dirs.Apply(entries, 5);
  EXPECT_EQ(dirs.Dirs(), (std::vector<std::wstring>{L"\\Docs\\Old", L"\\Gone"}));
  const auto states = dirs.ChildStates({L"\\Docs", L"\\Music", L"\\.Vexasyslib"}, L"\\");
  EXPECT_EQ(states, (std::map<std::wstring, int32_t>{{L"\\Docs", 2}, {L"\\Gone", 0}, {L"\\Music", 1}}));

  // Saved and read again; an include protects the folder from the offline delete.
  const SelectSyncEntry include[] = {Entry(u"\\Gone", 1)};
  dirs.Apply(include, 1);
  NotSyncDirs again;
  again.SetFiles(tree.Path("notsyncdir.dat"), tree.Path("notofflinedel.dat"));
  again.Load();
  EXPECT_EQ(again.Dirs(), std::vector<std::wstring>{L"\\Docs\\Old"});
  EXPECT_FALSE(again.IsOfflineDeleteAllowed(L"\\gone\\f.txt"));

  // A damaged file: what can be read is taken, but no line excludes the whole folder.
  std::ofstream(win::WideToUtf8(tree.Path("bad.dat")), std::ios::binary)
      << std::string("\xff\xfe\x5c\x00\r\x00\n\x00\x5c\x00\x41\x00\r\x00\n\x00\x20\x00\x00", 19);
  NotSyncDirs damaged;
  damaged.SetFiles(tree.Path("bad.dat"), tree.Path("none.dat"));
  damaged.Load();
  EXPECT_TRUE(damaged.IsNotSyncPath(L"\\A\\x"));
  EXPECT_FALSE(damaged.IsNotSyncPath(L"\\B"));
}

TEST(NotSyncDirsTest, AnIncludeListSyncsOnlyItsFoldersAndLeavesTheExcludedFoldersUnread) {
  enginetest::TempTree tree;
  NotSyncDirs dirs;
  dirs.SetFiles(tree.Path("notsyncdir.dat"), tree.Path("notofflinedel.dat"));
  dirs.AddNotSyncDir(L"\\Work\\Old");
  dirs.Save();
  dirs.SetIncludeList({L"Work", L"/Photos/2024/"});
  dirs.Load();  // nothing read while the include list holds
  EXPECT_TRUE(dirs.HasIncludeList());
  for (const auto& [path, excluded] : std::vector<std::pair<std::wstring, bool>>{{L"\\Work", false},
                                                                               {L"\\work\\Old\\a.txt", false},
                                                                               {L"\\Photos\\2024\\x.jpg", false},
                                                                               {L"\\Photos", true},
                                                                               {L"\\Photos\\2023", true},
                                                                               {L"\\Workshop", true},
                                                                               {L"", false}})
    EXPECT_EQ(dirs.IsNotSyncPath(path), excluded) << win::WideToUtf8(path);

  // Without it the file's folders count again.
  dirs.SetIncludeList({});
  dirs.Load();
  EXPECT_TRUE(dirs.IsNotSyncPath(L"\\Work\\Old\\a.txt"));
  EXPECT_FALSE(dirs.IsNotSyncPath(L"\\Photos"));
}

}  // namespace
