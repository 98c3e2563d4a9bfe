// The manager's path helpers, roles and error texts: no service involved.
#include <gtest/gtest.h>

#include "group_internal.h"
#include "group_test_support.h"

using namespace skydesk;

namespace {

// Fixes the disk root so that the expected cache paths can be written out in full.
class RootBinding : public groups_test::FakeBinding {
 public:
  std::wstring GetDiskRoot() override { return L"/home/u/cloud"; }
};

}  // namespace

// These helpers work on text alone. The split returns 1 for a path in the cache's groups folder
// and 0 for others, and a group's own folder has the remote path "/".
TEST(GroupPaths, SplitNormaliseParentAndPrefixFollowTheirTextRules) {
  std::wstring gid, remote;
  EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(L"/r/.Vexacache/groups/123", gid, remote), 1);
  EXPECT_EQ(gid, L"123");
  EXPECT_EQ(remote, L"/");
  EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(L"/r/.Vexacache/groups/123/a/b.txt", gid, remote), 1);
  EXPECT_EQ(gid, L"123");
  EXPECT_EQ(remote, L"/a/b.txt");
  // The groups folder itself still splits with 1 but gives an empty group id, so a caller that
  // needs a group has to look at gid as well as at the result.
  EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(L"/r/.Vexacache/groups/", gid, remote), 1);
  EXPECT_EQ(gid, L"");
  EXPECT_EQ(remote, L"/");
  EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(L"/r/.Vexacache/logos/x.png", gid, remote), 0);
  EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(L"", gid, remote), 0);
  // Only the cache's groups folder counts: the word elsewhere in the path is no group.
  const struct {
    const wchar_t* path;
    int split;
    // Compared only for rows whose split is 1; the rows expecting 0 leave them empty.
    const wchar_t *gid, *remote;
  } cases[] = {
      {L"/home/groupsadmin/cloud/.Vexacache/groups/123/a.txt", 1, L"123", L"/a.txt"},
      {L"/srv/groups/cloud/.Vexacache/groups/7", 1, L"7", L"/"},
      {L"/srv/groups/7/a.txt", 0, L"", L""},
      {L"/r/.Vexacache/groupsX/1/a.txt", 0, L"", L""},
      {L"/r/.Vexacache/groups_old/1/a.txt", 0, L"", L""},
      {L"/r/.Vexacache/groups_old/2/.Vexacache/groups/9/b", 1, L"9", L"/b"},
      {L"C:\\u\\.Vexacache\\groups\\5\\d\\e.txt", 1, L"5", L"/d/e.txt"},
      // A list's row key, lower-cased: the remote part keeps what it is given.
      {L"/r/.vexacache/groups/102/book.txt", 1, L"102", L"/book.txt"},
  };
  for (const auto& c : cases) {
    // A value that no row expects, so an output left untouched by a successful split is noticed
    // instead of passing with the last row's text.
    gid = remote = L"-";
    // The search does not stop at the first .Vexacache: in
    // "/r/.Vexacache/groups_old/2/.Vexacache/groups/9/b" the first is followed by another folder
    // name, and the second gives group 9 and "/b".
    EXPECT_EQ(CCloudCmdGroup::SplitGroupLocalPath(c.path, gid, remote), c.split) << win::WideToUtf8(c.path);
    if (c.split == 1) {
      EXPECT_EQ(gid, c.gid) << win::WideToUtf8(c.path);
      EXPECT_EQ(remote, c.remote) << win::WideToUtf8(c.path);
    }
  }

  // The text is cut at the last '/'. The cut for "/a" would leave nothing, so the root "/" is
  // given; a name with no '/' has no parent and gives empty text.
  EXPECT_EQ(GetRemoteParentPath(L"/a"), L"/");
  EXPECT_EQ(GetRemoteParentPath(L"/a/b"), L"/a");
  EXPECT_EQ(GetRemoteParentPath(L"name"), L"");
  // Backslashes become '/', a run of separators becomes one, and the flag asks for a closing '/',
  // which is not doubled when already present.
  EXPECT_EQ(CCloudCmdGroup::NormalizeRemotePath(L"\\a\\\\b", true), L"/a/b/");
  EXPECT_EQ(CCloudCmdGroup::NormalizeRemotePath(L"/a/b/", true), L"/a/b/");
  // The first argument is the prefix. The test is case-sensitive, and a prefix longer than the
  // path never matches.
  EXPECT_EQ(CCloudCmdGroup::IsPathPrefix(L"/a", L"/ab"), 1);  // characters, not components
  EXPECT_EQ(CCloudCmdGroup::IsPathPrefix(L"/A", L"/ab"), 0);
  EXPECT_EQ(CCloudCmdGroup::IsPathPrefix(L"/abc", L"/ab"), 0);
  // A closing '/' is passed over, so a folder path gives the folder's name and not empty text.
  EXPECT_EQ(CCloudCmdGroup::GetFileNameFromPath(L"/a/b/"), L"b");
  EXPECT_EQ(CCloudCmdGroup::GetFileNameFromPath(L"plain"), L"plain");
  // Takes the last name of the local path and puts it under the remote folder; a closing '/' on
  // either side is absorbed.
  EXPECT_EQ(CCloudCmdGroup::MakeRemoteChildPath(L"/home/u/x.txt", L"/"), L"/x.txt");
  EXPECT_EQ(CCloudCmdGroup::MakeRemoteChildPath(L"/home/u/dir/", L"/a/"), L"/a/dir");
}

TEST(GroupPaths, LocalCachePathsStayInsideTheGroupsCacheFolder) {
  CCloudCmdGroup manager;
  RootBinding binding;
  // Only the binding is needed to build paths, so no window is given. SetOwner registers the
  // manager as one observer and ClearOwner takes it away again, as the last line checks.
  manager.SetOwner(nullptr, &binding);
  EXPECT_EQ(binding.observers, 1);
  EXPECT_EQ(manager.GetGroupLocalPath(L"123", L"/a/b.txt/"), L"/home/u/cloud/.Vexacache/groups/123/a/b.txt");
  // Takes no argument: it names the folder of the group GetGroupLocalPath was just asked about, so
  // it has to follow that call.
  EXPECT_EQ(manager.CacheFolderText(), L"/home/u/cloud/.Vexacache/groups/123");
  EXPECT_EQ(manager.GetGroupLocalPath(L"123", L"/"), L"/home/u/cloud/.Vexacache/groups/123");
  // Group ids and remote paths come from the service: none may climb out of the cache or
  // name another group's folder.
  struct Case {
    const wchar_t* gid;
    const wchar_t* path;
  } refused[] = {
      {L"", L"/a"},         {L".", L"/a"},          {L"..", L"/a"},         {L"12/../34", L"/a"},
      {L"12\\34", L"/a"},   {L"123", L"/../x"},     {L"123", L"/a/../../x"}, {L"123", L"/a/./b"},
      {L"123", L"/a//b"},   {L"123", L"/a\\..\\b"},
  };
  // Refusal is empty text, not an error code, so callers must test for it. Joined as it stands,
  // the id "12/../34" would lead to group 34's folder; backslashes are refused because they
  // separate folders on Windows.
  for (const Case& c : refused)
    EXPECT_EQ(manager.GetGroupLocalPath(c.gid, c.path), L"") << c.gid << L" " << c.path;
  EXPECT_EQ(manager.GetLogoLocalPath(L"g1.png"), L"/home/u/cloud/.Vexacache/logos/g1.png");
  // A logo name must be a single file name, so separators of both kinds, the dot names and empty
  // text are refused.
  for (const wchar_t* name : {L"", L".", L"..", L"../x.png", L"a/b.png", L"a\\b.png"})
    EXPECT_EQ(manager.GetLogoLocalPath(name), L"") << name;
  manager.ClearOwner();
  EXPECT_EQ(binding.observers, 0);
}

TEST(GroupPaths, DisplayPathsAndRoles) {
  CCloudCmdGroup manager;
  // Without a group id the path is ignored and only the top label is shown.
  EXPECT_EQ(manager.GetGroupDisplayPath(L"", L"/a/b", false), L"我的共享群");
  EXPECT_EQ(manager.GetGroupDisplayPath(L"55", L"/a/b/", false), L"我的共享群\\55\\a\\b");
  EXPECT_EQ(manager.GetGroupDisplayPath(L"55", L"/", true), L"我的共享群\\55");  // no name known: the id
  // The local path is split first, so its display text matches that of the group and remote path;
  // a path outside the groups cache gives empty text.
  EXPECT_EQ(manager.GetDisplayPathFromLocalPath(L"/r/.Vexacache/groups/55/x", false), L"我的共享群\\55\\x");
  EXPECT_EQ(manager.GetDisplayPathFromLocalPath(L"/r/other", false), L"");
  EXPECT_EQ(CCloudCmdGroup::MapUserRole(1), kRoleCreator);
  EXPECT_EQ(CCloudCmdGroup::MapUserRole(5), kRoleMember);
  EXPECT_EQ(CCloudCmdGroup::MapUserRole(10), kRoleManager);
  // Only 1, 5 and 10 stand for roles; any other number from the service gives no role and so no
  // rights.
  EXPECT_EQ(CCloudCmdGroup::MapUserRole(7), kRoleNone);
  EXPECT_EQ(manager.CanModifyFile(L"55", L"/x"), 0);  // not a member, nothing cached
  EXPECT_EQ(ThumbSizeCode(L"128_128"), 2);
  // An unknown size text gives code 0, and code 0 gives empty text back, so 0 serves as "no size"
  // in both directions.
  EXPECT_EQ(ThumbSizeCode(L"100_100"), 0);
  EXPECT_EQ(ThumbSizeText(0), L"");
  EXPECT_EQ(ThumbSizeText(5), L"1280_1280");
}

// A code with a text of its own shows that text; the rest show a general one with the number in
// it, so an unlisted code can still be reported. -1 has its own text while -5 falls back and keeps
// its sign.
TEST(GroupErrorTexts, KnownCodesTheirTextsOthersAndEmptyEntriesTheFallback) {
  CCloudCmdGroup manager;
  struct Case {
    int code;
    const wchar_t* text;
  } cases[] = {
      {0, L"成功"},
      {-1, L"未知错误"},
      {50000001, L"网络错误，请检查您的网络"},
      {10000, L"云盘错误（10000）"},
      {10103, L"云盘错误（10103）"},
      {10128, L"云盘错误（10128）"},
      {60000, L"云盘错误（60000）"},
      {10219, L"云盘错误（10219）"},
      {-5, L"云盘错误（-5）"},
      {3005, L"相同的文件已经存在了"},
      {3006, L"相同的文件已经存在了"},
      {1013, L"文件名无效"},
      {3023, L"文件名无效"},
      {10104, L"文件名无效"},
      {10108, L"源文件不存在"},
      {10225, L"添加群失败"},
      {2021, L"用户qid无效（非数字)"},
      {10146, L"不允许此名称(10146)"},
      {10109, L"同名文件(夹)已经存在"},
      {9999, L"服务端不可用,请稍后重试"},
      {10258, L"您被列入黑名单"},
  };
  for (const Case& c : cases) EXPECT_EQ(manager.GetErrorText(c.code), c.text) << c.code;
}

TEST(GroupFolderCache, TheCachedTreeWalksEveryCachedListingBelowTheFolderAndCountsIt) {
  CCloudCmdGroup manager;
  // Fills in only the fields the tree walk needs; the name is taken from the path.
  auto entry = [](const std::wstring& path, bool folder) {
    CloudFileInfo info;
    info.path = path;
    info.name = CCloudCmdGroup::GetFileNameFromPath(path);
    info.folder = folder;
    return info;
  };
  manager.UpdateFolderCache({L"g1", L"/", 0, 0}, {entry(L"/top.txt", false), entry(L"/A", true), entry(L"/z", true)});
  // Cache keys ignore letter case: the listing stored for "/a" belongs to the entry "/A", and the
  // one for "/A/B" to the entry "/A/b". The entries keep the spelling they were given.
  manager.UpdateFolderCache({L"g1", L"/a", 0, 0}, {entry(L"/A/1.txt", false), entry(L"/A/b", true)});
  manager.UpdateFolderCache({L"g1", L"/A/B", 0, 0}, {entry(L"/A/B/2.txt", false)});

  std::vector<CloudFileInfo> tree;
  // The last argument asks for the folder itself as well, which is why "/" leads the result.
  ASSERT_EQ(manager.GetCachedFolderTree({L"g1", L"/", 0, 0}, tree, true), 1);
  std::vector<std::wstring> paths;
  for (const auto& f : tree) paths.push_back(f.path);
  // Depth first in listing order; "/z" was never listed, so it adds itself only.
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/", L"/top.txt", L"/A", L"/A/1.txt", L"/A/b", L"/A/B/2.txt", L"/z"}));

  // Starting at -1 shows that both counts are really written, even when they come out as 0.
  int folders = -1, files = -1;
  EXPECT_EQ(manager.CountCachedFolderTree(L"g1", L"/a", &folders, &files), 1);
  // Below /a lie the folder /A/b and the files 1.txt and 2.txt; /A itself is not counted.
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 2);
  // For a folder never listed, the count succeeds with two zeros, so a zero does not prove the
  // folder empty. A walk in an unknown group returns 0 instead.
  EXPECT_EQ(manager.CountCachedFolderTree(L"g1", L"/never", &folders, &files), 1);
  EXPECT_EQ(folders + files, 0);
  tree.clear();
  EXPECT_EQ(manager.GetCachedFolderTree({L"other", L"/", 0, 0}, tree, true), 0);
  EXPECT_TRUE(tree.empty());
}

// The cluster number goes to the end of the first label, before the first '.' or ':':
// "grp.example:8080" with 3 gives "grp3.example:8080". Number 0 changes nothing, and neither IPv4
// nor IPv6 addresses are touched, with or without a port.
TEST(GroupPaths, ClusterHostsNumberTheFirstLabelOfANameAndLeaveAddressesAlone) {
  struct Case {
    const wchar_t* host;
    int cid;
    const wchar_t* expected;
  } cases[] = {
      {L"grp.example:8080", 3, L"grp3.example:8080"},
      {L"grp.example", 12, L"grp12.example"},
      {L"grp", 7, L"grp7"},
      {L"grp:81", 7, L"grp7:81"},
      {L"grp.example", 0, L"grp.example"},
      {L"127.0.0.1", 7, L"127.0.0.1"},
      {L"127.0.0.1:5000", 7, L"127.0.0.1:5000"},
      {L"[::1]:5000", 7, L"[::1]:5000"},
      {L"[fe80::1]", 7, L"[fe80::1]"},
      {L"::1", 7, L"::1"},
      // Only look like addresses: names, numbered as names are.
      {L"127.0.0.300", 7, L"1277.0.0.300"},
      {L"10.example", 4, L"104.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClusterHost(c.host, c.cid), c.expected) << c.host << " " << c.cid;
}
