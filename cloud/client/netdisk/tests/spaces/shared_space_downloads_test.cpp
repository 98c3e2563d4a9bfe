// The copy helper's group and safe-box downloads over the real managers, their caches filled
// as a listing fills them and their engine calls recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "groups/group_manager.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/shared_space_downloads.h"
#include "recording_safebox_engine.h"
#include "safebox/safebox_manager.h"

namespace {

using skydesk::CloudFileInfo;

CloudFileInfo Entry(const std::wstring& path, bool folder, std::int64_t mtime = 0) {
  CloudFileInfo info;
  info.path = path;
  info.name = path.substr(path.rfind(L'/') + 1);
  info.folder = folder;
  info.mtime = mtime;
  info.size = folder ? 0 : 7;
  info.nid = static_cast<std::int64_t>(path.size());
  return info;
}

class GroupEngine : public skydesk::IGroupEngineBinding {
 public:
  std::wstring GetDiskRoot() override { return L"/mirror"; }
  void AddObserver(void*) override {}
  void RemoveObserver(void*) override {}
  std::wstring ToCloudPath(const std::wstring& localPath) override { return localPath; }
  void SetThumbSize(const std::wstring&) override {}
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>&) override {}
  void GroupAddDownload(const std::wstring& remotePath, const std::wstring& gid, const std::wstring&,
                        const std::wstring&) override {
    downloads.push_back(gid + L":" + remotePath);
  }
  void GroupQueueUpload(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void GroupCancelUpload(const std::wstring&, const std::wstring&) override {}
  void GroupCancelDownload(const std::wstring& remotePath, const std::wstring& gid, int) override {
    cancels.push_back(gid + L":" + remotePath);
  }
  int GetFolderFlag(const std::wstring&) override { return -1; }
  std::vector<std::wstring> downloads, cancels;
};

using SafeBoxEngine = safebox_test::RecordingSafeBoxEngine;

std::vector<std::wstring> PathsOf(const std::vector<FileCopyItem>& items) {
  std::vector<std::wstring> out;
  for (const FileCopyItem& item : items) out.push_back(item.path);
  std::sort(out.begin(), out.end());
  return out;
}

class GroupDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    groups.SetOwner(nullptr, &engine);
    groups.UpdateFolderCache({L"g1", L"/", 0, 0}, {Entry(L"/A", true), Entry(L"/top.txt", false)});
    groups.UpdateFolderCache({L"g1", L"/A", 0, 0}, {Entry(L"/A/1.txt", false, 1700000000), Entry(L"/A/b", true)});
    groups.UpdateFolderCache({L"g1", L"/A/b", 0, 0}, {Entry(L"/A/b/deep.txt", false)});
    groups.UpdateFolderCache({L"g2", L"/", 0, 0}, {Entry(L"/other.txt", false)});
  }
  void TearDown() override { groups.ClearOwner(); }
  FileCopyItem Item(const std::wstring& gid, const std::wstring& remote, bool folder) {
    FileCopyItem item;
    item.path = groups.GetGroupLocalPath(gid, remote);
    item.isFolder = folder ? 1 : 0;
    item.inGroup = 1;
    return item;
  }

  GroupEngine engine;
  skydesk::CCloudCmdGroup groups;
  int waits = 0;
  int waitAnswer = 1;
  // The waiting box: the walk of these files ends at once and the batch starts.
  GroupSpaceDownloads downloads{groups, [this] {
                                  ++waits;
                                  if (waitAnswer == 1) groups.StartGroupDownloads();
                                  return waitAnswer;
                                }};
};

// Every entry below the folder at any depth, never the folder itself, as the group's local
// cache paths with their times; through the copy helper the entries count and point back.
TEST_F(GroupDownloadsTest, AFolderListsEveryCachedEntryBelowIt) {
  std::vector<FileCopyItem> found;
  ASSERT_TRUE(downloads.ListBelow(Item(L"g1", L"/A", true), found));
  EXPECT_EQ(PathsOf(found), (std::vector<std::wstring>{L"/mirror/.Vexacache/groups/g1/A/1.txt",
                                                       L"/mirror/.Vexacache/groups/g1/A/b",
                                                       L"/mirror/.Vexacache/groups/g1/A/b/deep.txt"}));
  for (const FileCopyItem& item : found) {
    EXPECT_EQ(item.inGroup, 1);
    EXPECT_EQ(item.topLevel, 0);
  }
  const auto one = std::find_if(found.begin(), found.end(), [](const FileCopyItem& i) { return i.path.ends_with(L"1.txt"); });
  EXPECT_EQ(one->size, 7u);
  EXPECT_EQ(one->mtime, (1700000000LL + 11644473600LL) * 10000000LL);  // FILETIME
  // A path of no group is not the manager's.
  FileCopyItem stranger;
  stranger.path = L"/mirror/docs";
  stranger.isFolder = 1;
  EXPECT_FALSE(downloads.ListBelow(stranger, found));

  CloudCopyHelper helper;
  helper.SetGroupSpace(&downloads);
  FileCopyItem folder = Item(L"g1", L"/A", true);
  std::vector<FileCopyItem> listed;
  ASSERT_EQ(helper.ListFolder(folder, listed), 1);
  EXPECT_EQ(folder.fileCount, 2);
  EXPECT_EQ(folder.folderCount, 1);
  for (const FileCopyItem& item : listed) EXPECT_EQ(item.baseFolder, folder.path);
}

// Items of two groups download each under its own group id, each waited for; an item
// without a cached record or a wait that ends otherwise starts nothing more.
TEST_F(GroupDownloadsTest, EachGroupsItemsDownloadUnderTheirOwnId) {
  ASSERT_NE(downloads.StartDownloads({Item(L"g1", L"/top.txt", false), Item(L"g2", L"/other.txt", false)}, L"/tmp/x"),
            0);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(engine.downloads, (std::vector<std::wstring>{L"g1:/top.txt", L"g2:/other.txt"}));
  // The batch of the last group runs: its file is not finished, a file of no batch is.
  bool finished = true, error = true;
  ASSERT_TRUE(downloads.GetTransferState(Item(L"g2", L"/other.txt", false), finished, error));
  EXPECT_FALSE(finished);
  EXPECT_FALSE(error);
  ASSERT_TRUE(downloads.GetTransferState(Item(L"g1", L"/A/1.txt", false), finished, error));
  EXPECT_TRUE(finished);

  engine.downloads.clear();
  waits = 0;
  EXPECT_EQ(downloads.StartDownloads({Item(L"g1", L"/top.txt", false), Item(L"g1", L"/never.txt", false)}, L"/tmp/x"), 0);
  EXPECT_EQ(waits, 0);
  waitAnswer = 0;  // the waiting box was cancelled
  EXPECT_EQ(downloads.StartDownloads({Item(L"g1", L"/top.txt", false)}, L"/tmp/x"), 0);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(engine.downloads.empty());
  EXPECT_EQ(downloads.StartDownloads({}, L"/tmp/x"), 0);
}

// A record whose name could leave the chosen folder, handed to the manager directly: the
// download window hears it failed, and why.
TEST_F(GroupDownloadsTest, ANameTheManagerRefusedFailsWithItsReason) {
  ASSERT_EQ(groups.DownloadFiles(L"g1", {Entry(L"/A/..", false), Entry(L"/top.txt", false)}, L"/tmp/x"), 1);
  groups.StartGroupDownloads();
  EXPECT_EQ(engine.downloads, std::vector<std::wstring>{L"g1:/top.txt"});
  CloudCopyHelper helper;
  helper.SetGroupSpace(&downloads);
  FileCopyItem refused = Item(L"g1", L"/A", false);
  refused.path += L"/..";
  std::wstring reason;
  EXPECT_TRUE(helper.TransferFailed(refused, reason));
  EXPECT_EQ(reason, L"文件名不安全，文件没有下载。");
  EXPECT_EQ(helper.IsTransferFinished(refused), 0);
  EXPECT_FALSE(helper.TransferFailed(Item(L"g1", L"/top.txt", false), reason));
}

class SafeBoxDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.SetBinding(&engine);
    box.SetKeyForTests(L"key");  // an open box: a locked one hands the engine nothing
    box.UpdateListingCache(L"/", {Entry(L"/A", true), Entry(L"/x.txt", false)});
    box.UpdateListingCache(L"/A", {Entry(L"/A/f.txt", false), Entry(L"/A/b", true)});
    box.UpdateListingCache(L"/A/b", {Entry(L"/A/b/g.txt", false)});
  }
  FileCopyItem Item(const std::wstring& remote, bool folder) {
    FileCopyItem item;
    item.path = box.RemoteToLocalPath(remote);
    item.isFolder = folder ? 1 : 0;
    item.inSafeBox = 1;
    return item;
  }

  SafeBoxEngine engine;
  skydesk::CCloudSafeBoxMgr box;
  int waits = 0;
  SafeBoxSpaceDownloads downloads{box, [this] {
                                    ++waits;
                                    return 1;
                                  }};
};

TEST_F(SafeBoxDownloadsTest, AFolderListsEveryDepthAndOnlyAFolderWaits) {
  std::vector<FileCopyItem> found;
  ASSERT_TRUE(downloads.ListBelow(Item(L"/A", true), found));
  EXPECT_EQ(PathsOf(found), (std::vector<std::wstring>{box.RemoteToLocalPath(L"/A/b"), box.RemoteToLocalPath(L"/A/b/g.txt"),
                                                       box.RemoteToLocalPath(L"/A/f.txt")}));
  for (const FileCopyItem& item : found) EXPECT_EQ(item.inSafeBox, 1);
  FileCopyItem stranger;
  stranger.path = L"/elsewhere/a";
  EXPECT_FALSE(downloads.ListBelow(stranger, found));

  // Files alone start without the box; a folder among them waits for its walk.
  ASSERT_EQ(downloads.StartDownloads({Item(L"/x.txt", false)}, L"/tmp/y"), 1);
  EXPECT_EQ(waits, 0);
  ASSERT_EQ(downloads.StartDownloads({Item(L"/A", true), Item(L"/x.txt", false)}, L"/tmp/y"), 1);
  EXPECT_EQ(waits, 1);
  // An item the cache does not hold starts nothing.
  EXPECT_EQ(downloads.StartDownloads({Item(L"/x.txt", false), Item(L"/gone.txt", false)}, L"/tmp/y"), 0);
  EXPECT_EQ(waits, 1);
}

// A lock between the start and the manager's hand-out (the walk's end goes to the page as a
// message) drops the download: its items have failed, with the lock as the reason, where the
// manager would count a path of no batch as done. A lock after the hand-out leaves the files
// in the engine running.
TEST_F(SafeBoxDownloadsTest, ALockBeforeTheHandOutFailsTheItemsAndOneAfterItLeavesTheEngineItsFiles) {
  const FileCopyItem file = Item(L"/x.txt", false);
  bool finished = false, error = false;
  ASSERT_EQ(downloads.StartDownloads({file}, L"/tmp/y"), 1);
  box.Lock();
  EXPECT_FALSE(box.StartDownloads()) << "the walk of the locked box went out";
  ASSERT_TRUE(downloads.GetTransferState(file, finished, error));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(error);
  EXPECT_EQ(downloads.FailureText(file), L"文件保险箱已锁定，文件没有下载。");
  EXPECT_TRUE(engine.downloads.empty());

  box.SetKeyForTests(L"key");  // opened again, downloaded again, locked once handed out
  ASSERT_EQ(downloads.StartDownloads({file}, L"/tmp/y"), 1);
  ASSERT_TRUE(box.StartDownloads());
  box.Lock();
  ASSERT_TRUE(downloads.GetTransferState(file, finished, error));
  EXPECT_FALSE(finished);
  EXPECT_FALSE(error);
  EXPECT_EQ(downloads.FailureText(file), L"");
  EXPECT_EQ(engine.downloads, std::vector<std::wstring>{L"/x.txt"});
}


// Files alone start with no wait: until the page hands the batch to the engine (on the walk's
// end, a message), the window's checks must not read the files done.
TEST_F(SafeBoxDownloadsTest, FilesNotHandedOutYetRunAndANameTheManagerRefusedFailsWithItsReason) {
  const FileCopyItem file = Item(L"/x.txt", false);
  bool finished = true, error = true;
  ASSERT_EQ(downloads.StartDownloads({file}, L"/tmp/y"), 1);
  EXPECT_EQ(waits, 0);
  ASSERT_TRUE(downloads.GetTransferState(file, finished, error));
  EXPECT_FALSE(finished) << "a file not handed out reads as downloaded";
  EXPECT_FALSE(error);
  ASSERT_TRUE(box.StartDownloads());
  ASSERT_EQ(engine.downloads, std::vector<std::wstring>{L"/x.txt"});
  ASSERT_TRUE(downloads.GetTransferState(file, finished, error));
  EXPECT_FALSE(finished);
  skydesk::SafeBoxTransferEvent end;
  end.remotePath = L"/x.txt";
  end.done = 1;
  end.percent = 100;
  box.OnTransferEvent(end);
  ASSERT_TRUE(downloads.GetTransferState(file, finished, error));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(error);
  EXPECT_EQ(downloads.FailureText(file), L"");

  // A record whose name could leave the chosen folder, handed to the manager directly.
  skydesk::CloudFileInfo dots = Entry(L"/A/..", false);
  FileCopyItem refused = Item(L"/A", false);
  refused.path += L"/..";
  ASSERT_TRUE(box.DownloadFiles({dots}, L"/tmp/y"));
  ASSERT_TRUE(box.StartDownloads());
  CloudCopyHelper helper;
  helper.SetSafeBoxSpace(&downloads);
  std::wstring reason;
  EXPECT_TRUE(helper.TransferFailed(refused, reason));
  EXPECT_EQ(reason, L"文件名不安全，文件没有下载。");
  EXPECT_EQ(helper.IsTransferFinished(refused), 0);
  EXPECT_EQ(engine.downloads.size(), 1u) << "the refused name went to the engine";
}

}  // namespace

namespace {

// The process-wide helper reaches the process-wide managers once installed.
TEST(SharedSpaceInstall, TheHelperGetsDownloadsOverBothManagers) {
  CloudCopyHelper& helper = CloudCopyHelper::Instance();
  helper.SetGroupSpace(nullptr);
  helper.SetSafeBoxSpace(nullptr);
  InstallSharedSpaceDownloads({}, {});
  ASSERT_NE(helper.GroupSpace(), nullptr);
  ASSERT_NE(helper.SafeBoxSpace(), nullptr);
  FileCopyItem item;
  item.inGroup = 1;
  item.isFolder = 1;
  item.path = L"/mirror/.Vexacache/groups/g9/none";
  std::vector<FileCopyItem> out;
  EXPECT_EQ(helper.ListFolder(item, out), 1);  // the group's folder, nothing cached
  EXPECT_TRUE(out.empty());
}

}  // namespace
