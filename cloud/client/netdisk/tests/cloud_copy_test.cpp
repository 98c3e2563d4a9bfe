// The copy helper over the engine binding (bound to a scripted engine) and over a stand-in
// of the shared-group manager.
#include "netdisk/cloud_copy.h"

#include <gtest/gtest.h>

#include "binding_support.h"

namespace {

using desk::testing::BindingTest;

class CloudCopyTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    helper.SetBinding(binding.get());
  }
  FileCopyItem Item(const std::wstring& relative, bool folder = false) {
    FileCopyItem item;
    item.path = At(relative);
    item.isFolder = folder ? 1 : 0;
    item.state = 2;
    return item;
  }
  CloudCopyHelper helper;
};

TEST_F(CloudCopyTest, AFolderListsEveryEntryBelowItButIgnoredOnesAndIsRecounted) {
  engine->Know(At(L"dir"), skyapi::kItemSynced, true);
  engine->Know(At(L"dir/a.txt")).size = 3;
  engine->Know(At(L"dir/sub"), skyapi::kItemSynced, true);
  engine->Know(At(L"dir/sub/b.txt"), skyapi::kItemNotDown);
  engine->Know(At(L"dir/skip.tmp"), skyapi::kItemIgnore);
  engine->Know(At(L"other.txt"));
  FileCopyItem folder = Item(L"dir", true);
  folder.fileCount = 99;
  std::vector<FileCopyItem> out;
  ASSERT_EQ(helper.ListFolder(folder, out), 1);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(folder.fileCount, 2);
  EXPECT_EQ(folder.folderCount, 1);
  for (const FileCopyItem& entry : out) {
    EXPECT_EQ(entry.baseFolder, At(L"dir"));
    EXPECT_EQ(entry.topLevel, 0);
  }

  FileCopyItem file = Item(L"other.txt");
  std::vector<FileCopyItem> none;
  EXPECT_EQ(helper.ListFolder(file, none), 1);
  EXPECT_TRUE(none.empty());
}

TEST_F(CloudCopyTest, DownloadsStartOnlyWhenTheEngineKnowsEveryItem) {
  engine->Know(At(L"a.txt"));
  EXPECT_EQ(helper.StartDownloads({Item(L"a.txt"), Item(L"unknown.txt")}, L"/tmp/target"), 0);
  EXPECT_EQ(engine->Count("DownloadFile"), 0u);
  EXPECT_EQ(helper.StartDownloads({}, L"/tmp/target"), 0);

  EXPECT_NE(helper.StartDownloads({Item(L"a.txt")}, L"/tmp/target"), 0);
  int error = 0;
  EXPECT_EQ(helper.IsDownloading(Item(L"a.txt"), error), 1);
}

TEST_F(CloudCopyTest, RelativeNamesFollowTheKindOfTheBaseFolder) {
  FileCopyItem inside = Item(L"dir/sub/b.txt");
  EXPECT_EQ(helper.GetRelativeName(inside, At(L"dir")), L"sub/b.txt");
  EXPECT_EQ(helper.GetRelativeName(inside, At(L"dir/")), L"sub/b.txt");
  // A path outside the base gives its file name rather than a cut of another name.
  EXPECT_EQ(helper.GetRelativeName(inside, At(L"directory-longer-than-the-path/x/y/z/w")), L"b.txt");
  EXPECT_EQ(helper.GetRelativeName(inside, L"照片"), L"b.txt");
  const std::wstring search = L"\"b\"的搜索结果";
  ASSERT_TRUE(binding->IsSearchResultPath(search));
  EXPECT_EQ(helper.GetRelativeName(inside, search), L"b.txt");
  inside.baseFolder = At(L"dir/sub/");  // found inside a folder of the results
  EXPECT_EQ(helper.GetRelativeName(inside, search), L"sub/b.txt");
}

// The group manager as the helper sees it.
class GroupSpace : public ISharedSpaceDownloads {
 public:
  std::vector<FileCopyItem> below;
  std::vector<std::vector<FileCopyItem>> started;
  bool finished = false, error = false;
  bool ListBelow(const FileCopyItem&, std::vector<FileCopyItem>& out) override {
    out = below;
    return true;
  }
  int StartDownloads(const std::vector<FileCopyItem>& items, const std::wstring&) override {
    started.push_back(items);
    return 1;
  }
  void CancelDownloads(const std::vector<FileCopyItem>&, int) override {}
  bool GetDownloadProgress(int&, std::uint64_t&) override { return false; }
  bool GetTransferState(const FileCopyItem&, bool& f, bool& e) override {
    f = finished;
    e = error;
    return true;
  }
};

TEST_F(CloudCopyTest, GroupItemsGoToTheGroupManagerAndSafeBoxItemsWaitForTheirs) {
  GroupSpace groups;
  helper.SetGroupSpace(&groups);
  FileCopyItem groupFolder = Item(L"g/dir", true);
  groupFolder.inGroup = 1;
  FileCopyItem inside;
  inside.path = At(L"g/dir/x.txt");
  groups.below = {inside};
  std::vector<FileCopyItem> out;
  ASSERT_EQ(helper.ListFolder(groupFolder, out), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].inGroup, 1);
  EXPECT_EQ(groupFolder.fileCount, 1);
  EXPECT_EQ(helper.StartDownloads({groupFolder}, L"/tmp/t"), 1);
  EXPECT_EQ(groups.started.size(), 1u);
  int error = 0;
  groups.error = true;
  EXPECT_EQ(helper.IsDownloading(groupFolder, error), 0);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(engine->Count("DownloadFile"), 0u);

  FileCopyItem boxed = Item(L"box/a.txt");
  boxed.inSafeBox = 1;
  std::vector<FileCopyItem> nothing;
  FileCopyItem boxedFolder = boxed;
  boxedFolder.isFolder = 1;
  EXPECT_EQ(helper.ListFolder(boxedFolder, nothing), 0);
  EXPECT_EQ(helper.StartDownloads({boxed}, L"/tmp/t"), 0);
  EXPECT_EQ(helper.IsTransferFinished(boxed), 0);
}

}  // namespace
