// Folder keys and the folder tree: chains, counts per category, the changed nodes a batch
// reports, removal and pruning.
#include "picbackup/folder_tree.h"

#include <gtest/gtest.h>

#include "picbackup/root_icons.h"
#include "picture_fixtures.h"
#include "temp_folder.h"

using namespace picbackup;
using picbackup_test::Wide;

namespace {

// Turns picture paths into folder keys and checks the tree that counts pictures under those keys.
// A picture made by Pic goes through Groups, which sorts it under its folder key, and the groups
// go into the tree or back out of it. Groups and trees share kKeys, so a key made while grouping
// names the same node in the tree. The volumes are nested, with "/" holding "/mnt/data" and that
// holding "/mnt/data/inner", so the deepest matching root has to win. The icon test builds its own
// keys over real folders, because there it matters whether a folder exists.
const FolderKeys kKeys(L"/home/u/Desktop", L"/home/u/Documents", {L"/", L"/mnt/data", L"/mnt/data/inner"});

// The record key is derived from the path, so tests can compare collected keys with it. A camera
// value of 1 ends up in cameraCount and 0 in otherCount.
PicPtr Pic(const std::wstring& path, int camera) {
  auto info = std::make_shared<PIC_INFO>();
  info->path = path;
  info->key = MakePictureKey(path);
  info->camera = camera;
  return info;
}

FolderGroups Groups(const PicList& pictures) {
  FolderGroups groups;
  GroupByFolder(kKeys, pictures, groups);
  return groups;
}

}  // namespace

TEST(FolderKeys, KeysChainsNamesAndRootTypes) {
  // A chain runs from the root down to the folder itself. Desktop2 shares its first letters with
  // the desktop path but is not inside it, so a root may only match at a path separator; that
  // picture falls back to the "/" volume.
  struct Case {
    std::wstring path, key;
    std::vector<std::wstring> chain;
  } cases[] = {
      {L"/home/u/Desktop/Trip/Day1/a.jpg", L"A0:/Trip/Day1", {L"A0:", L"A0:/Trip", L"A0:/Trip/Day1"}},
      {L"/home/u/Desktop/a.jpg", L"A0:", {L"A0:"}},
      {L"/home/u/Desktop2/a.jpg", L"/home/u/Desktop2", {L"/", L"/home", L"/home/u", L"/home/u/Desktop2"}},
      {L"/mnt/data/x/a.jpg", L"/mnt/data/x", {L"/mnt/data", L"/mnt/data/x"}},
      {L"/mnt/data/inner/y/a.jpg", L"/mnt/data/inner/y", {L"/mnt/data/inner", L"/mnt/data/inner/y"}},
      {L"/mnt/data/a.jpg", L"/mnt/data", {L"/mnt/data"}},
      {L"/a.jpg", L"/", {L"/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(kKeys.GetFolderKey(c.path), c.key);
    std::vector<std::wstring> chain;
    // The expected key is split here, not the one just computed, so a wrong GetFolderKey does not
    // also upset the chain check.
    EXPECT_TRUE(kKeys.SplitFolderKey(c.key, chain));
    EXPECT_EQ(chain, c.chain);
  }
  std::vector<std::wstring> chain;
  EXPECT_FALSE(kKeys.SplitFolderKey(L"", chain));
  // The reverse of keying: "A0:" is replaced by the desktop path, while a key that is already a
  // plain path comes back unchanged.
  EXPECT_EQ(kKeys.ResolveFolderKey(L"A0:/Trip"), L"/home/u/Desktop/Trip");
  EXPECT_EQ(kKeys.ResolveFolderKey(L"/mnt/data/x"), L"/mnt/data/x");
  EXPECT_EQ(kKeys.GetFolderDisplayName(L"A0:"), L"桌面");
  EXPECT_EQ(kKeys.GetFolderDisplayName(L"A1:"), L"我的文档");
  EXPECT_EQ(kKeys.GetFolderDisplayName(L"A0:/Trip/Day1"), L"Day1");
  EXPECT_EQ(kKeys.GetFolderDisplayName(L"/"), L"/");
  EXPECT_EQ(kKeys.GetRootType(L"A0:"), 2);
  EXPECT_EQ(kKeys.GetRootType(L"A1:"), 3);
  EXPECT_EQ(kKeys.GetRootType(L"/mnt/data"), 5);
  EXPECT_EQ(kKeys.GetRootType(L"/mnt/data/inner"), 6);
  // A path that is no root gives 0, even though it lies under the "/" volume.
  EXPECT_EQ(kKeys.GetRootType(L"/mnt/other"), 0);
}

TEST(FolderTree, BatchesBuildCountedNodesAndReportWhatChanged) {
  CPictureFolderTree tree(kKeys);
  const PicList first{Pic(L"/home/u/Desktop/Trip/Day1/a.jpg", 1), Pic(L"/home/u/Desktop/Trip/Day1/b.jpg", 0)};
  auto changed = tree.AddPictureGroups(Groups(first));
  // The whole branch is new, so the one node reported is the parent it hangs from, which is the
  // root.
  EXPECT_EQ(changed, std::set<PIC_DIR_INFO*>{tree.Root()});
  PIC_DIR_INFO* desktop = tree.FindFolderNode(L"A0:");
  PIC_DIR_INFO* day1 = tree.FindFolderNode(L"A0:/Trip/Day1");
  ASSERT_TRUE(desktop && day1);
  EXPECT_EQ(desktop->displayName, L"桌面");
  // Counts include everything below a node: both pictures lie in Day1, yet each ancestor also
  // shows 2, split into 1 camera and 1 other.
  for (PIC_DIR_INFO* node : {tree.Root(), desktop, tree.FindFolderNode(L"A0:/Trip"), day1}) {
    EXPECT_EQ(node->count, 2);
    EXPECT_EQ(node->cameraCount, 1);
    EXPECT_EQ(node->otherCount, 1);
  }
  EXPECT_EQ(day1->pictureKeys.size(), 2u);

  // More in an existing folder: counts only, that folder reported.
  changed = tree.AddPictureGroups(Groups({Pic(L"/home/u/Desktop/Trip/Day1/c.jpg", 0)}));
  EXPECT_EQ(changed, std::set<PIC_DIR_INFO*>{day1});
  // Only day1 was reported, but the ancestors' counts rise too: 2 + 1 = 3.
  EXPECT_EQ(tree.Root()->count, 3);
  // A new branch: the parent of the new subtree is reported.
  changed = tree.AddPictureGroups(Groups({Pic(L"/home/u/Desktop/Trip/Day2/d.jpg", 0)}));
  EXPECT_EQ(changed, std::set<PIC_DIR_INFO*>{tree.FindFolderNode(L"A0:/Trip")});
  // Folders whose names differ only in letter case are two nodes.
  tree.AddPictureGroups(Groups({Pic(L"/home/u/Desktop/trip/e.jpg", 0)}));
  EXPECT_EQ(tree.FindFolderNode(L"A0:/trip")->count, 1);
  // Day1 holds a, b and c and Day2 holds d, which makes 4; e counts only under the lower-case
  // folder, so the tree has 5 in all.
  EXPECT_EQ(tree.FindFolderNode(L"A0:/Trip")->count, 4);
  EXPECT_EQ(tree.TreePictures().size(), 5u);
}

TEST(FolderTree, RemovingAndPruningKeepTheCountsRight) {
  CPictureFolderTree tree(kKeys);
  const PicList pictures{Pic(L"/home/u/Desktop/Trip/Day1/a.jpg", 1), Pic(L"/home/u/Desktop/Trip/Day2/b.jpg", 0),
                         Pic(L"/mnt/data/c.jpg", 0)};
  tree.AddPictureGroups(Groups(pictures));
  tree.RemovePictureGroups(Groups({pictures[0]}));
  // Emptied folders are dropped in this separate step, after the counts have been lowered.
  tree.PruneEmptyFolders();
  EXPECT_EQ(tree.FindFolderNode(L"A0:/Trip/Day1"), nullptr);
  // The desktop loses a and keeps b. Since a was the one camera picture, the root's camera count
  // falls to 0, with b and c left.
  EXPECT_EQ(tree.FindFolderNode(L"A0:")->count, 1);
  EXPECT_EQ(tree.Root()->cameraCount, 0);
  EXPECT_EQ(tree.TreePictures().size(), 2u);

  std::vector<std::wstring> keys;
  // The keys come from the whole subtree: b lies two levels below the node passed in.
  CPictureFolderTree::CollectKeys(*tree.FindFolderNode(L"A0:"), keys);
  EXPECT_EQ(keys, std::vector<std::wstring>{pictures[1]->key});
  tree.RemoveNode(tree.FindFolderNode(L"A0:/Trip"));
  // The emptied desktop node stays in the tree until the next prune, so this lookup has to come
  // before it. Removing Trip took its one picture from each ancestor: 1 - 1 here and 2 - 1 at the
  // root.
  EXPECT_EQ(tree.FindFolderNode(L"A0:")->count, 0);
  EXPECT_EQ(tree.Root()->count, 1);
  tree.PruneEmptyFolders();
  EXPECT_EQ(tree.FindFolderNode(L"A0:"), nullptr);
  EXPECT_EQ(tree.FindFolderNode(L"/mnt/data")->count, 1);
}

TEST(RootIcons, RootsAndVolumesGetTheirFolderIconOnceOthersNone) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path("Desktop"));
  std::filesystem::create_directories(dir.Path("vol"));
  // The documents folder is deliberately never created, which is what makes type 3 come back
  // without an icon below.
  const FolderKeys keys(Wide(dir.Path("Desktop")), Wide(dir.Path("Documents-missing")), {Wide(dir.Path("vol"))});
  CPictureRootIcons icons(keys);
  const TUIImageInfo* desktop = icons.GetRootIcon(2);
  ASSERT_TRUE(desktop && desktop->pImage);
  EXPECT_GT(desktop->rcSource.right, 0);
  // The same pointer comes back on the second call, so the icon is loaded once and kept.
  EXPECT_EQ(icons.GetRootIcon(2), desktop);
  EXPECT_TRUE(icons.GetRootIcon(5));
  EXPECT_EQ(icons.GetRootIcon(3), nullptr);   // no such folder
  EXPECT_EQ(icons.GetRootIcon(6), nullptr);   // no such volume
  EXPECT_EQ(icons.GetRootIcon(38), nullptr);  // "d:" of a lower-case config line
  EXPECT_EQ(icons.GetRootIcon(0), nullptr);
}
