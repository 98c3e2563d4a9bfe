// The group manager against the cloud service stand-in: the owner is a message-only window
// pumped the way the groups window pumps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "group_test_support.h"

using namespace skydesk;
using groups_test::GroupStandIn;
using groups_test::Owner;
using groups_test::Posted;
using groups_test::TakeHanded;

namespace {

// The same account as the wide text given to the account id source in SetUp; a difference would
// make the user's own files look like another member's.
constexpr const char* kMe = "20001";

// SetUp loads no group list, because several tests depend on what the manager does before it knows
// one. Tests that need it call LoadGroups themselves, after creating their groups.
class GroupManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.ready());
    manager.SetOwner(owner.hwnd(), &binding);
    // A host name with the port behind it, so that a cluster number can be put into its first
    // label.
    manager.SetDefaultGroupHost(standIn.defaultHost);
    manager.SetAccountIdSource([] { return std::wstring(L"20001"); });
  }
  void TearDown() override {
    // EXPECT rather than ASSERT, so that the owner is cleared even if draining fails.
    EXPECT_TRUE(owner.Drain());
    manager.ClearOwner();
  }
  cloudservice::testing::CloudServer& server() { return standIn.server(); }
  // Forced, because a plain request would be answered from memory once a list is loaded and would
  // miss groups created since.
  void LoadGroups() {
    ASSERT_EQ(manager.RequestGroupList(true), 1);
    ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));
  }
  // Lists a folder from the service and stores it in the cache as the groups window does.
  std::vector<CloudFileInfo> List(const std::wstring& gid, const std::wstring& path) {
    // The 9 means nothing to the manager: it is the caller's own value and must come back
    // unchanged with the answer, as checked below.
    GroupFolderRequest request{gid, path, 9, 0};
    EXPECT_EQ(manager.ListGroupFolder(request, true), 1);
    Posted listed;
    if (!owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed)) return {};
    // folder and items point into this record, so it has to stay alive until the listing is stored
    // and copied.
    auto folderListed = TakeHanded<GroupFolderListing>(listed.lParam);
    auto folder = folderListed ? &folderListed->request : nullptr;
    auto items = folderListed ? &folderListed->listing : nullptr;
    EXPECT_EQ(folder->callerValue, 9);
    manager.UpdateFolderCache(*folder, *items);
    return *items;
  }
  static std::vector<std::wstring> Names(const std::vector<CloudFileInfo>& items) {
    std::vector<std::wstring> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
  }

  GroupStandIn standIn{kMe};
  groups_test::FakeBinding binding;
  CCloudCmdGroup manager;
  // Takes the manager, so it must be declared after it and is destroyed before it.
  Owner owner{manager};
};

}  // namespace

TEST_F(GroupManagerTest, GroupListIsSortedByCreationWithSafeNamesRolesAndClusterHosts) {
  // Created first but with the later time, so the order in the list can come only from sorting.
  ASSERT_TRUE(server().CreateGroup({.gid = "g2", .name = "新/群<2>", .creator = kMe, .cid = 7,
                                    .ctime = "2024-05-01 10:00:00"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "g1", .name = "老群", .creator = "30003", .ctime = "2023-01-02 03:04:05"}));
  ASSERT_TRUE(server().AddGroupMember("g1", kMe, 10));
  ASSERT_TRUE(server().CreateGroup({.gid = "g3", .name = "别人的群", .creator = "30003", .hot = true}));

  // Not forced, but nothing is loaded yet, so the service is asked all the same.
  ASSERT_EQ(manager.RequestGroupList(false), 1);
  Posted loaded;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED, &loaded));
  EXPECT_EQ(loaded.wParam, 0u);  // the first load
  EXPECT_EQ(loaded.lParam, 2);
  std::vector<CloudGroupInfo> groups;
  manager.GetGroupList(groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].gid, L"g1");  // oldest first
  EXPECT_EQ(groups[0].role, kRoleManager);
  // The characters '/', '<' and '>' are replaced by their full-width forms, which file names may
  // hold. The literal is split after \xFF1C because the '2' would otherwise be read as one more
  // hex digit.
  EXPECT_EQ(groups[1].name, L"新\xFF0F群\xFF1C" L"2\xFF1E");
  EXPECT_EQ(groups[1].role, kRoleCreator);
  EXPECT_EQ(groups[1].userCount, 1);
  // The hot group is counted although only the user's own groups were asked for; its name and
  // cluster stay unknown.
  EXPECT_EQ(manager.HotGroupTotal(), 1);
  EXPECT_EQ(manager.GetGroupName(L"g3"), L"");  // not the user's
  // Keeps the ':' together with the port, so it can be put straight behind the expected host name.
  const std::wstring port = standIn.defaultHost.substr(standIn.defaultHost.find(L':'));
  EXPECT_EQ(manager.GetHostForGroup(L"g2"), L"grp7.test" + port);
  EXPECT_EQ(manager.GetHostForGroup(L"g1"), standIn.defaultHost);  // cid 0
  EXPECT_EQ(manager.GetHostForGroup(L"g3"), standIn.defaultHost);  // only a hot group

  // Loaded: a plain request answers from memory and sends nothing; force asks again.
  ASSERT_EQ(manager.RequestGroupList(false), 1);
  // Nothing was sent, yet the caller still gets a message, a different one from that of a fresh
  // load.
  EXPECT_EQ(manager.PendingCount(), 0u);
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_LIST_CURRENT));
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED, &loaded));
  // wParam is 0 on the first load and 1 on later ones. lParam was 2 then and is 0 now with the
  // same two groups, so it is not the length of the list.
  EXPECT_EQ(loaded.wParam, 1u);
  EXPECT_EQ(loaded.lParam, 0);

  // Without a live owner window the list and join commands refuse.
  manager.ClearOwner();
  // The result would have no window to go to, so the command is refused before anything is sent.
  EXPECT_EQ(manager.RequestGroupList(true), 0);
  EXPECT_EQ(manager.ApplyJoin(L"g3", L"", false), 0);
  manager.SetOwner(owner.hwnd(), &binding);
  // Forgets the loaded list without asking the service.
  manager.Reset();
  EXPECT_EQ(manager.HasGroups(), 0);
}

TEST_F(GroupManagerTest, ClusterGroupsAreReachedOnlyThroughTheirNumberedHost) {
  ASSERT_TRUE(server().CreateGroup({.gid = "c7", .name = "c", .creator = kMe, .cid = 7}));
  ASSERT_TRUE(server().PutGroupFile("c7", "/a.txt", kMe, "hello"));
  // Before the group list is known the group's host is the default one: refused there.
  GroupFolderRequest request{L"c7", L"/", 0, 0};
  // Not forced, but nothing is cached for the group, so the command is sent, and to the default
  // host, since the cluster is not known yet.
  ASSERT_EQ(manager.ListGroupFolder(request, false), 1);
  Posted failed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_FAILED, &failed));
  // Taken even though its content is not checked: the message hands the record over, and whoever
  // receives it must free it.
  TakeHanded<GroupFolderRequest>(failed.lParam);
  EXPECT_EQ(failed.wParam, 10210u);
  EXPECT_EQ(manager.GetErrorText(static_cast<int>(failed.wParam)), L"没有权限访问群");
  LoadGroups();
  // The same folder now answers, because the loaded list told the manager that the group is on
  // cluster 7.
  EXPECT_EQ(Names(List(L"c7", L"/")), std::vector<std::wstring>{L"a.txt"});
}

// Reached by its address (as the stand-in is in a local run), the service serves every
// cluster there: the cluster groups' commands go to that same address and are answered.
TEST_F(GroupManagerTest, AnAddressHostIsUsedAsItIsForEveryCluster) {
  ASSERT_TRUE(server().CreateGroup({.gid = "a7", .name = "a", .creator = kMe, .cid = 7}));
  ASSERT_TRUE(server().CreateGroup({.gid = "a13", .name = "b", .creator = kMe, .cid = 13}));
  ASSERT_TRUE(server().PutGroupFile("a7", "/seven.txt", kMe, "7"));
  ASSERT_TRUE(server().PutGroupFile("a13", "/thirteen.txt", kMe, "13"));
  const std::wstring address = win::Utf8ToWide(server().hostPort());  // "127.0.0.1:port"
  // Replaces the host name given in SetUp, and has to happen before the first command so that the
  // list itself is asked for at the address.
  manager.SetDefaultGroupHost(address);
  LoadGroups();
  EXPECT_EQ(manager.GetHostForGroup(L"a7"), address);
  EXPECT_EQ(manager.GetHostForGroup(L"a13"), address);
  EXPECT_EQ(Names(List(L"a7", L"/")), std::vector<std::wstring>{L"seven.txt"});
  EXPECT_EQ(Names(List(L"a13", L"/")), std::vector<std::wstring>{L"thirteen.txt"});
}

TEST_F(GroupManagerTest, FolderListingsAreCachedReplacedBelowAndServedAgain) {
  ASSERT_TRUE(server().CreateGroup({.gid = "f1", .name = "f", .creator = kMe}));
  // Each file holds its own path as content, so /top.txt has the 8 bytes checked below. The
  // folders A, A/b and Ab come into being with their files.
  for (const char* path : {"/A/b/c.txt", "/A/d.txt", "/Ab/e.txt", "/top.txt"})
    ASSERT_TRUE(server().PutGroupFile("f1", path, kMe, std::string(path)));
  LoadGroups();
  auto root = List(L"f1", L"/");
  EXPECT_EQ(Names(root), (std::vector<std::wstring>{L"top.txt", L"A", L"Ab"}));  // files, then folders
  const auto folder = std::find_if(root.begin(), root.end(), [](const auto& i) { return i.name == L"A"; });
  ASSERT_NE(folder, root.end());
  EXPECT_EQ(folder->path, L"/A");  // without the trailing '/'
  EXPECT_TRUE(folder->folder);
  EXPECT_EQ(root[0].ownerId, L"20001");
  EXPECT_EQ(root[0].size, 8);
  // Each level has to be listed on its own: a listing holds only the direct children.
  List(L"f1", L"/A");
  List(L"f1", L"/A/b");
  List(L"f1", L"/Ab");

  // The second visit comes from the cache, whatever the letter case.
  GroupFolderRequest again{L"f1", L"/a", 4, 0};
  ASSERT_EQ(manager.ListGroupFolder(again, false), 1);
  EXPECT_EQ(manager.PendingCount(), 0u);
  Posted cached;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_CACHED, &cached));
  auto cachedRequest = TakeHanded<GroupFolderRequest>(cached.lParam);
  std::vector<CloudFileInfo> listing;
  // The flag puts the folder's own entry in front of its children, so a caller that wants only the
  // children passes false.
  ASSERT_EQ(manager.GetCachedFolderListing(*cachedRequest, listing, true), 1);
  EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"", L"d.txt", L"b"}));
  CloudFileInfo info;
  // The group id and remote path are taken from the local cache path, and the lookup ignores case
  // here too: "/a/B/C.TXT" finds /A/b/c.txt.
  EXPECT_EQ(manager.GetCacheFileInfoByLocalPath(L"/x/.Vexacache/groups/f1/a/B/C.TXT", info), 1);

  // Refreshing /A drops /A/b and its children, and /Ab too (the prefix test is on characters).
  ASSERT_TRUE(server().PutGroupFile("f1", "/A/new.txt", kMe, "n"));
  List(L"f1", L"/A");
  // /A/b is still an entry of /A, but its own listing has gone, so its children are unknown until
  // it is listed again.
  EXPECT_EQ(manager.GetGroupCacheFileInfo(L"f1", L"/A/b/c.txt", info), 0);
  EXPECT_EQ(manager.GetGroupCacheFileInfo(L"f1", L"/Ab/e.txt", info), 0);
  listing.clear();
  // 0 tells a folder that is not cached from an empty one, so the caller knows to ask the service.
  // Being dropped too early costs /Ab only another request.
  EXPECT_EQ(manager.GetCachedFolderListing({L"f1", L"/Ab", 0, 0}, listing, false), 0);
  EXPECT_EQ(manager.GetCachedFolderListing({L"f1", L"/A", 0, 0}, listing, false), 1);
  EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"d.txt", L"new.txt", L"b"}));

  // Removed nodes leave the parent's list but are no longer returned.
  manager.RemoveFromGroupCache(L"f1", {L"/a/d.txt"});
  listing.clear();
  manager.GetCachedFolderListing({L"f1", L"/A", 0, 0}, listing, false);
  EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"new.txt", L"b"}));
}

TEST_F(GroupManagerTest, OnlyTheNewestPlainListingIsAnswered) {
  ASSERT_TRUE(server().CreateGroup({.gid = "n1", .name = "n", .creator = kMe}));
  ASSERT_TRUE(server().PutGroupFile("n1", "/one/x.txt", kMe, "x"));
  ASSERT_TRUE(server().PutGroupFile("n1", "/two/y.txt", kMe, "y"));
  LoadGroups();
  // Two listings are asked for without pumping in between, so both are under way at once. The
  // caller values 1 and 2 tell which of them is answered.
  ASSERT_EQ(manager.ListGroupFolder({L"n1", L"/one", 1, 0}, true), 1);
  ASSERT_EQ(manager.ListGroupFolder({L"n1", L"/two", 2, 0}, true), 1);
  ASSERT_TRUE(owner.Drain());
  Posted listed;
  // Drain has already brought in both replies, so a limit of 0 is enough, here and for the check
  // that no second listing follows.
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed, 0));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  EXPECT_EQ(request->callerValue, 2);
  EXPECT_EQ(Names(*items), std::vector<std::wstring>{L"y.txt"});
  EXPECT_FALSE(owner.Saw(WM_GROUP_FOLDER_LISTED));  // the first was dropped
}

// Two list replies handed over in the other order than asked (the first one slow): the list
// asked last is what stays, and each request still gets its answer.
TEST_F(GroupManagerTest, AListReplyOlderThanTheListReadLeavesTheNewerList) {
  ASSERT_TRUE(server().CreateGroup({.gid = "a1", .name = "甲", .creator = kMe, .ctime = "2020-01-01 00:00:00"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "b2", .name = "乙", .creator = "30003", .ctime = "2021-01-01 00:00:00"}));
  LoadGroups();
  // Takes the manager's next reply message off the owner's queue without handing it over.
  const auto nextReply = [&] {
    int task = -1;
    const bool got = win::testing::PumpUntil(
        [&] {
          MSG msg{};
          // Both ends of the filter are the reply message, so any other message stays in the queue
          // for the owner. wParam holds the id of the finished task.
          while (task < 0 && PeekMessageW(&msg, owner.hwnd(), WM_GROUP_COMMAND_REPLY, WM_GROUP_COMMAND_REPLY, PM_REMOVE))
            task = static_cast<int>(msg.wParam);
          return task >= 0;
        },
        {.limit = std::chrono::seconds(30), .step = std::chrono::milliseconds(5)}, [] {});
    // On a timeout the id stays -1, which the ASSERT_GE checks in the test then catch.
    EXPECT_TRUE(got);
    return task;
  };
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  // The reply is now complete and fixed: what is added to the service afterwards cannot be in it.
  const int older = nextReply();
  // Joined meanwhile: only the list asked after it holds the group.
  ASSERT_TRUE(server().AddGroupMember("b2", kMe, 5));
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  const int newer = nextReply();
  ASSERT_GE(older, 0);
  ASSERT_GE(newer, 0);
  // The newer reply, with a1 and b2, is handed over first; the older one knows only a1 and must
  // not take b2 away.
  manager.OnCommandReply(newer);
  manager.OnCommandReply(older);
  // The older command is still ended and its caller informed, although its content is not used.
  EXPECT_EQ(manager.PendingCount(), 0u);
  std::vector<CloudGroupInfo> groups;
  manager.GetGroupList(groups);
  std::vector<std::wstring> gids;
  for (const auto& g : groups) gids.push_back(g.gid);
  EXPECT_EQ(gids, (std::vector<std::wstring>{L"a1", L"b2"}));
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));
  // A list asked afterwards is read again as usual.
  ASSERT_TRUE(server().CreateGroup({.gid = "c3", .name = "丙", .creator = kMe, .ctime = "2022-01-01 00:00:00"}));
  // Having passed over an old reply must not keep the manager from taking in later ones.
  LoadGroups();
  manager.GetGroupList(groups);
  EXPECT_EQ(groups.size(), 3u);
}

TEST_F(GroupManagerTest, ThumbnailListingsAreFetchedOncePerSizeUntilTheFolderIsListedAgain) {
  ASSERT_TRUE(server().CreateGroup({.gid = "t1", .name = "t", .creator = kMe}));
  ASSERT_TRUE(server().PutGroupFile("t1", "/p/a.jpg", kMe, "jpeg"));
  LoadGroups();
  EXPECT_EQ(manager.RequestGroupThumbs(L"t1", L"/p", L"128_128"), 0);  // folder not cached yet
  // The root is listed before /p: listing it afterwards would drop /p from the cache again.
  List(L"t1", L"/");
  List(L"t1", L"/p");
  ASSERT_EQ(manager.RequestGroupThumbs(L"t1", L"/p", L"128_128"), 1);
  Posted ready;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_THUMBS_READY, &ready));
  // The caller gives the size as text, and the record brings it back as its code: "128_128" is 2.
  EXPECT_EQ(TakeHanded<GroupFolderRequest>(ready.lParam)->sizeCode, 2);
  ASSERT_EQ(manager.RequestGroupThumbs(L"t1", L"/p", L"128_128"), 1);
  // The answer still comes as a message, as it does after a fetch, so the caller needs only one
  // way to handle it.
  EXPECT_EQ(manager.PendingCount(), 0u);  // answered from the cache
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_THUMBS_READY, &ready));
  TakeHanded<GroupFolderRequest>(ready.lParam);
  // A new listing may hold other files, so the addresses fetched for the old one go with it.
  List(L"t1", L"/p");
  ASSERT_EQ(manager.RequestGroupThumbs(L"t1", L"/p", L"128_128"), 1);
  EXPECT_EQ(manager.PendingCount(), 1u);  // asked again after the refresh
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_THUMBS_READY, &ready));
  TakeHanded<GroupFolderRequest>(ready.lParam);
}

TEST_F(GroupManagerTest, HotGroupsAndJoinsSingleAndBatched) {
  ASSERT_TRUE(server().CreateGroup({.gid = "h1", .name = "热1", .creator = "30003", .code = "c1", .hot = true}));
  ASSERT_TRUE(server().CreateGroup({.gid = "h2", .name = "热2", .creator = "30003", .code = "c2", .hot = true,
                                    .categoryId = 4}));
  ASSERT_TRUE(server().CreateGroup({.gid = "h3", .name = "热3", .creator = "30003", .code = "c3", .hot = true}));
  // Only h2 is in category 4, so h1 and h3 must not appear in the list.
  ASSERT_EQ(manager.RequestHotGroups(4), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_HOT_LIST_CURRENT));  // no logos: announced at once
  // With no logo to fetch, the engine is not called at all.
  EXPECT_EQ(binding.batches, 0);
  std::vector<CloudGroupInfo> hot;
  manager.GetHotGroupList(hot);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].code, L"c2");
  EXPECT_EQ(hot[0].categoryId, 4);

  // One wrong code among three: the batch carries on and keeps a result for each group, so h2
  // fails with 10230 while the others join.
  ASSERT_EQ(manager.JoinGroups({{L"h1", L"c1"}, {L"h2", L"wrong"}, {L"h3", L"c3"}}), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_JOINS_DONE));
  EXPECT_EQ(manager.PendingCount(), 0u);  // only after the third reply
  std::map<std::wstring, int> results;
  manager.GetJoinResults(results);
  EXPECT_EQ(results, (std::map<std::wstring, int>{{L"h1", 0}, {L"h2", 10230}, {L"h3", 0}}));

  ASSERT_EQ(manager.ApplyJoin(L"h1", L"c1", false), 1);
  Posted joined;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_JOIN_RESULT, &joined));
  // The message carries the group id as an owned text. Take gives it back for the message type it
  // was posted with and frees it with the pointer.
  const auto gid = GroupResultText<WM_GROUP_JOIN_RESULT>::Take(joined.lParam);
  ASSERT_NE(gid, nullptr);
  EXPECT_EQ(gid->text, L"h1");
  EXPECT_EQ(joined.wParam, 10224u);  // already a member
  // An empty batch is refused with 0; no reply would ever come to end it.
  EXPECT_EQ(manager.JoinGroups({}), 0);

  // No hot group at all: the list failed.
  ASSERT_EQ(manager.RequestHotGroups(99), 1);
  // An empty hot list shares the failure message of the list commands, so a caller cannot tell it
  // from an error by the message alone.
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_LIST_FAILED));
}

TEST_F(GroupManagerTest, LeavingDisbandingAndRemovingAMemberWithTheirFiles) {
  ASSERT_TRUE(server().CreateGroup({.gid = "m1", .name = "m", .creator = "30003"}));
  // Role 10 makes the user a manager, who may remove the plain member 40004 but may not disband
  // the group.
  ASSERT_TRUE(server().AddGroupMember("m1", kMe, 10));
  ASSERT_TRUE(server().AddGroupMember("m1", "40004", 5));
  ASSERT_TRUE(server().PutGroupFile("m1", "/mine.txt", kMe, "1"));
  ASSERT_TRUE(server().PutGroupFile("m1", "/theirs.txt", "40004", "2"));
  ASSERT_TRUE(server().PutGroupFile("m1", "/theirs2.txt", "40004", "3"));
  LoadGroups();

  // The last argument asks for the member's files to go too, so theirs.txt and theirs2.txt
  // disappear with the member.
  ASSERT_EQ(manager.KickMember(L"m1", L"40004", L"四", true), 1);
  Posted kicked;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_MEMBER_KICKED, &kicked));
  auto record = TakeHanded<GroupKickRequest>(kicked.lParam);
  EXPECT_EQ(kicked.wParam, 1u);
  EXPECT_EQ(record->result, 0);
  EXPECT_EQ(record->clean, 1);
  EXPECT_EQ(Names(List(L"m1", L"/")), std::vector<std::wstring>{L"mine.txt"});  // "clean" took their files

  // The member is gone: removing again fails with the service's code; a manager cannot
  // remove the creator; a plain kick keeps files.
  ASSERT_EQ(manager.KickMember(L"m1", L"40004", L"四", false), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_MEMBER_KICKED, &kicked));
  // The service's refusal arrives in the record of the same message that reports success, so the
  // receiver has to read result.
  EXPECT_EQ(TakeHanded<GroupKickRequest>(kicked.lParam)->result, 10228);

  Posted left;
  // true asks to disband the group and false only to leave it. The refusal with 10232 changes
  // nothing, so the user is still a member and can leave afterwards.
  ASSERT_EQ(manager.LeaveGroup(L"m1", true), 1);  // not the creator
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LEFT, &left));
  EXPECT_EQ(left.wParam, 10232u);
  ASSERT_EQ(manager.LeaveGroup(L"m1", false), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LEFT, &left));
  EXPECT_EQ(left.wParam, 0u);
  // The list is read from the service again to see that the membership has really ended there.
  LoadGroups();
  EXPECT_EQ(manager.HasGroups(), 0);
}

TEST_F(GroupManagerTest, APlainMemberRecyclesAndRenamesOnlyOwnFiles) {
  ASSERT_TRUE(server().CreateGroup({.gid = "r1", .name = "r", .creator = "30003"}));
  ASSERT_TRUE(server().AddGroupMember("r1", kMe, 5));
  ASSERT_TRUE(server().PutGroupFile("r1", "/mine.txt", kMe, "1"));
  // A path that ends in '/' and has no content creates a folder.
  ASSERT_TRUE(server().PutGroupFile("r1", "/my dir/", kMe));
  ASSERT_TRUE(server().PutGroupFile("r1", "/other.txt", "30003", "2"));
  // The blank, '&', '%' and the Chinese characters would break an unencoded request, so this file
  // shows that encoding and decoding fit together.
  ASSERT_TRUE(server().PutGroupFile("r1", "/名字 & 100%.txt", kMe, "3"));
  LoadGroups();
  List(L"r1", L"/");
  EXPECT_EQ(manager.CanModifyFile(L"r1", L"/other.txt"), 0);
  // With no path left after the check of the rights, the call returns 0 and sends nothing.
  EXPECT_EQ(manager.RecycleFiles(L"r1", {L"/other.txt"}), 0);  // nothing the user may delete
  EXPECT_EQ(manager.PendingCount(), 0u);

  ASSERT_EQ(manager.RecycleFiles(L"r1", {L"/other.txt", L"/mine.txt", L"/名字 & 100%.txt"}), 1);
  Posted recycled;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_RECYCLED, &recycled));
  auto request = TakeHanded<GroupRecycleRequest>(recycled.lParam);
  EXPECT_EQ(recycled.wParam, 1u);
  EXPECT_EQ(request->result, 0);
  // The record keeps both lists: 3 paths asked for and the 2 sent. The result speaks only for the
  // sent ones, so a receiver that updates its view must use sentPaths.
  EXPECT_EQ(request->allPaths.size(), 3u);
  EXPECT_EQ(request->sentPaths, (std::vector<std::wstring>{L"/mine.txt", L"/名字 & 100%.txt"}));

  ASSERT_EQ(manager.RenameFile(L"r1", L"/my dir", L"/our dir"), 1);
  Posted renamed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_RENAME_DONE, &renamed));
  EXPECT_EQ(TakeHanded<GroupRenameRequest>(renamed.lParam)->result, 0);
  // The two recycled files are gone and the renamed folder has its new name; the refused other.txt
  // is still there.
  EXPECT_EQ(Names(List(L"r1", L"/")), (std::vector<std::wstring>{L"other.txt", L"our dir"}));
  // The cache is what tells the manager who owns a path, so one that was never listed is refused
  // without asking the service.
  EXPECT_EQ(manager.RenameFile(L"r1", L"/not cached", L"/x"), 0);
}

TEST_F(GroupManagerTest, FailuresOfTheServiceReachTheCallerAsCodes) {
  ASSERT_TRUE(server().CreateGroup({.gid = "e1", .name = "e", .creator = kMe}));
  // Nothing answers for cluster 13, so this group fails at the connection and needs no fault set.
  ASSERT_TRUE(server().CreateGroup({.gid = "down", .name = "d", .creator = kMe, .cid = 13}));
  ASSERT_TRUE(server().PutGroupFile("e1", "/a.txt", kMe, "1"));
  LoadGroups();
  List(L"e1", L"/");
  struct Case {
    const wchar_t* gid;
    cloudservice::testing::FaultSpec fault;
    int code;
  } cases[] = {
      {L"down", {}, GROUP_ERR_NETWORK},  // no connection
      {L"e1", {.method = "GroupFile.getNodeList", .httpStatus = 503}, GROUP_ERR_NETWORK},
      {L"e1", {.method = "GroupFile.getNodeList", .truncate = true}, 60001},
      {L"e1", {.method = "GroupFile.getNodeList", .errnoValue = 10122}, 10122},
  };
  for (const Case& c : cases) {
    // The first row has an empty fault, which must not be set, as it would name no method.
    if (!c.fault.method.empty()) {
      ASSERT_TRUE(server().SetFault(c.fault));
    }
    ASSERT_EQ(manager.ListGroupFolder({c.gid, L"/", 0, 0}, true), 1);
    Posted failed;
    ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_FAILED, &failed)) << c.code;
    // Each round takes its record, which hands over ownership even when only the code matters.
    TakeHanded<GroupFolderRequest>(failed.lParam);
    EXPECT_EQ(static_cast<int>(failed.wParam), c.code);
  }
  ASSERT_TRUE(server().SetFault({.method = "GroupFile.recycle", .httpStatus = 502}));
  ASSERT_EQ(manager.RecycleFiles(L"e1", {L"/a.txt"}), 1);
  Posted recycled;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_RECYCLED, &recycled));
  // A failed recycle uses the message of a successful one, with wParam 0 and the cause in the
  // record, whereas a failed listing has a message of its own.
  EXPECT_EQ(recycled.wParam, 0u);
  EXPECT_EQ(TakeHanded<GroupRecycleRequest>(recycled.lParam)->result, GROUP_ERR_NETWORK);
  ASSERT_TRUE(server().SetFault({.method = "GroupInfo.getUserGroupList", .truncate = true}));
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_FAILED));
  EXPECT_EQ(manager.HasGroups(), 1);  // the list stays as it was
}

TEST_F(GroupManagerTest, FoldersSpaceSignInConfigurationNodeLookupAndGuide) {
  ASSERT_TRUE(server().CreateGroup({.gid = "s1", .name = "s", .creator = kMe, .cid = 12}));
  ASSERT_TRUE(server().CreateGroup({.gid = "hot", .name = "热/门", .creator = "30003", .code = "k", .hot = true}));
  ASSERT_TRUE(server().PutGroupFile("s1", "/base/", kMe));
  LoadGroups();

  // The joined path has exactly one '/' between folder and name, whether or not the folder already
  // ends in one.
  EXPECT_EQ(CCloudCmdGroup::JoinRemotePath(L"/", L"n"), L"/n");
  EXPECT_EQ(CCloudCmdGroup::JoinRemotePath(L"/a/", L"n"), L"/a/n");
  // A local cache path gives its remote part; the caller's group id is the one sent.
  ASSERT_EQ(manager.CreateDir(L"s1", L"/mirror/.Vexacache/groups/other/base/new"), 1);
  Posted created;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_DIR_CREATED, &created));
  // Creating a folder reports through the record type used for renaming; the new folder's path is
  // in oldPath.
  auto dir = TakeHanded<GroupRenameRequest>(created.lParam);
  EXPECT_EQ(created.wParam, 1u);
  EXPECT_EQ(dir->result, 0);
  EXPECT_EQ(dir->oldPath, L"/base/new");
  ASSERT_EQ(manager.CreateDir(L"s1", L"/base/new"), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_DIR_CREATED, &created));
  EXPECT_EQ(TakeHanded<GroupRenameRequest>(created.lParam)->result, 10109);  // exists

  // The user is not a member of this group, so the manager has no entry to put the answer in and
  // refuses.
  EXPECT_EQ(manager.QueryGroupSpace(L"hot", owner.hwnd()), 0);  // only a hot group
  ASSERT_EQ(manager.QueryGroupSpace(L"s1", owner.hwnd()), 1);
  Posted space;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_GROUPS_RESULT, &space));
  // The count takes in folders as well as files: /base and /base/new make 2 although the group
  // holds no file.
  EXPECT_EQ(space.wParam, 2u);  // two folders
  CloudGroupInfo info;
  ASSERT_EQ(manager.GetGroupInfo(L"s1", info), 1);
  EXPECT_GT(info.totalSize, 0u);

  ASSERT_EQ(manager.SignIn(L"s1"), 1);
  Posted signedIn;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_SIGNIN_RESULT, &signedIn));
  EXPECT_EQ(signedIn.wParam, 0u);
  auto result = TakeHanded<GroupSignInResult>(signedIn.lParam);
  // The space gained comes in bytes: 100 * 1024 * 1024 is 104857600, or 100 MB.
  EXPECT_EQ(result->size, 100u * 1024 * 1024);
  EXPECT_EQ(result->people, 1);
  ASSERT_EQ(manager.SignIn(L"s1"), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_SIGNIN_RESULT, &signedIn));
  EXPECT_EQ(signedIn.wParam, 27002u);
  // A second sign-in carries a code and no record, so lParam has to be checked before it is taken.
  EXPECT_EQ(signedIn.lParam, 0);

  std::wstring adUrl, adDesc, uiVersion;
  // The sink writes to local variables by reference, so the reply must be handled before they go
  // out of scope; the Drain below sees to that.
  manager.SetAdvertSink([&](const std::wstring& url, const std::wstring& description, const std::wstring& version) {
    adUrl = url;
    adDesc = description;
    uiVersion = version;
  });
  ASSERT_TRUE(server().SetClientConfig("http://ad.example/x", "1T 空间", "9.1.0.2"));
  ASSERT_EQ(manager.RequestConfig(), 1);
  ASSERT_TRUE(owner.Drain());
  EXPECT_EQ(adUrl, L"http://ad.example/x");
  EXPECT_EQ(adDesc, L"1T 空间");
  EXPECT_EQ(uiVersion, L"9.1.0.2");

  ASSERT_EQ(standIn.standIn.client->Call("File.createDir", {{"fname", "/mine/"}}).Errno(), "0");
  // The local path is turned into the personal one: "/mirror/mine" is looked up as "/mine", the
  // folder created just above.
  ASSERT_EQ(manager.FindNodeByName(L"/mirror/mine"), 1);
  Posted found;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_NODE_FOUND, &found));
  ASSERT_NE(found.lParam, 0);
  const auto nid = GroupResultText<WM_GROUP_NODE_FOUND>::Take(found.lParam);
  ASSERT_NE(nid, nullptr);
  // The node id travels as text and is a positive number. A node that is not found gives code 3001
  // and no text at all.
  EXPECT_GT(std::stoll(nid->text), 0);
  ASSERT_EQ(manager.FindNodeByName(L"/mirror/missing"), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_NODE_FOUND, &found));
  EXPECT_EQ(found.wParam, 3001u);
  EXPECT_EQ(found.lParam, 0);

  ASSERT_EQ(manager.RequestGuideGroups(owner.hwnd()), 1);
  Posted guide;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_GUIDE_GROUPS, &guide));
  auto offered = TakeHanded<std::vector<CloudGroupInfo>>(guide.lParam);
  // wParam is 0 for the error or count? no
  EXPECT_EQ(guide.wParam, 1u);
  ASSERT_EQ(offered->size(), 1u);
  // Names offered here go through the same replacement of '/' as those in the group list.
  EXPECT_EQ((*offered)[0].name, L"热\xFF0F门");
  EXPECT_EQ((*offered)[0].code, L"k");
}

TEST_F(GroupManagerTest, UpdateCountsComeOncePerRoundEvenWhenAHostFails) {
  ASSERT_TRUE(server().CreateGroup({.gid = "u1", .name = "a", .creator = "30003"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "u2", .name = "b", .creator = "30003", .cid = 7}));
  ASSERT_TRUE(server().CreateGroup({.gid = "u3", .name = "c", .creator = "30003", .cid = 7}));
  for (const char* gid : {"u1", "u2", "u3"}) ASSERT_TRUE(server().AddGroupMember(gid, kMe, 5));
  ASSERT_TRUE(server().PutGroupFile("u1", "/a", "30003", "a"));
  ASSERT_TRUE(server().PutGroupFile("u2", "/b", "30003", "b"));
  ASSERT_TRUE(server().PutGroupFile("u3", "/c", "30003", "c"));
  ASSERT_TRUE(server().PutGroupFile("u3", "/d", kMe, "d"));  // one's own files are no news
  LoadGroups();
  ASSERT_EQ(manager.RequestUpdateCounts(false), 1);
  // One command goes to each host, not to each group: u1 is on the default host, and u2 and u3
  // share that of cluster 7.
  EXPECT_EQ(manager.PendingCount(), 2u);  // two hosts
  Posted total;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_UPDATE_COUNT, &total));
  ASSERT_TRUE(owner.Drain());
  // One new file in each of u1, u2 and u3 gives 3. Without leaving out the user's own /d it would
  // be 4.
  EXPECT_EQ(total.wParam, 3u);
  EXPECT_FALSE(owner.Saw(WM_GROUP_UPDATE_COUNT));  // once, after both replies
  int count = 0;
  EXPECT_EQ(manager.HasFileUpdateCount(L"u3", &count), 1);
  EXPECT_EQ(count, 1);

  ASSERT_EQ(manager.ClearUpdateCount(L"u3"), 1);
  Posted cleared;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_COUNT_CLEARED, &cleared));
  const auto gid = GroupResultText<WM_GROUP_COUNT_CLEARED>::Take(cleared.lParam);
  ASSERT_NE(gid, nullptr);
  EXPECT_EQ(gid->text, L"u3");
  // The reply alone does not change the manager's counts; the owner passes the group id back, and
  // only then is the new total sent: 3 - 1 = 2.
  manager.OnCountCleared(L"u3");
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_UPDATE_COUNT, &total));
  EXPECT_EQ(total.wParam, 2u);
  // The count pointer may be null when only the yes or no matters.
  EXPECT_EQ(manager.HasFileUpdateCount(L"u3", nullptr), 0);

  // One host failing (cluster 13 cannot be reached): the round still ends, once, with what
  // the other hosts gave.
  ASSERT_TRUE(server().CreateGroup({.gid = "u4", .name = "d", .creator = kMe, .cid = 13}));
  // Forgets the counts of the last round, so that the total below can come only from the new
  // replies.
  manager.Reset();
  LoadGroups();
  ASSERT_EQ(manager.RequestUpdateCounts(false), 1);
  // The default host, cluster 7 and cluster 13 make three commands, the last of which has nobody
  // to answer it.
  EXPECT_EQ(manager.PendingCount(), 3u);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_UPDATE_COUNT, &total));
  ASSERT_TRUE(owner.Drain());
  EXPECT_EQ(total.wParam, 2u);  // u1 and u2; u3 was cleared
  EXPECT_FALSE(owner.Saw(WM_GROUP_UPDATE_COUNT));

  // Without groups the first request after a reset reports 0, later ones nothing.
  manager.Reset();
  // Both calls return 0, as there is nobody to ask. The first still sends a total of 0, so a
  // display left from before the reset can be cleared.
  EXPECT_EQ(manager.RequestUpdateCounts(false), 0);
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_UPDATE_COUNT, &total, 0));
  EXPECT_EQ(total.wParam, 0u);
  EXPECT_EQ(manager.RequestUpdateCounts(false), 0);
  EXPECT_FALSE(owner.Saw(WM_GROUP_UPDATE_COUNT));
}

TEST_F(GroupManagerTest, HotGroupsGetTheirFileCountsPerClusterAndThenTheirLogos) {
  // p0 is on the default host and the other two are on cluster 7, so two count commands follow the
  // hot list.
  ASSERT_TRUE(server().CreateGroup({.gid = "p0", .name = "p0", .creator = "30003", .hot = true, .logo = "http://l/0"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "p7a", .name = "a", .creator = "30003", .cid = 7, .hot = true,
                                    .logo = "http://l/a"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "p7b", .name = "b", .creator = "30003", .cid = 7, .hot = true}));
  ASSERT_TRUE(server().PutGroupFile("p7a", "/x/y.txt", "30003", "y"));
  ASSERT_EQ(manager.RequestHotGroups(0), 1);
  // No logo is asked for until the counts are in, so the queue has to be emptied before the
  // engine's batch is looked at.
  ASSERT_TRUE(owner.Drain());  // the list, then one count command per cluster
  ASSERT_EQ(binding.batches, 1);
  EXPECT_EQ(binding.thumbSize, L"256_256");
  ASSERT_EQ(binding.items.size(), 2u);  // p7b has no logo
  // The stored name is made from the group id, not from the logo's address, whose last part is "0"
  // here.
  EXPECT_EQ(binding.items[0].target, L"/mirror/.Vexacache/logos/p0.jpg");
  EXPECT_EQ(binding.items[0].source, L"http://l/0");
  EXPECT_FALSE(owner.Saw(WM_GROUP_HOT_LIST_CURRENT));  // waiting for the pictures

  manager.OnThumbnailReady(L"/elsewhere/p0.jpg", L"/tmp/x.jpg");  // not asked for: nothing
  // The target is compared without regard to letter case, so this counts as p0's picture. p7a's is
  // still missing, so nothing is announced yet.
  manager.OnThumbnailReady(L"/MIRROR/.Vexacache/logos/P0.jpg", L"/stored/p0.jpg");
  EXPECT_FALSE(owner.Saw(WM_GROUP_HOT_LIST_CURRENT));
  manager.OnThumbnailReady(L"/mirror/.Vexacache/logos/p7a.jpg", L"/stored/p7a.jpg");
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_HOT_LIST_CURRENT));
  std::vector<CloudGroupInfo> hot;
  manager.GetHotGroupList(hot);
  ASSERT_EQ(hot.size(), 3u);
  for (const auto& group : hot) {
    if (group.gid == L"p7a") {
      // The single file /x/y.txt brings its folder /x with it, and both are counted.
      EXPECT_EQ(group.fileCount, 2);  // a folder and a file
      EXPECT_EQ(group.logoFile, L"/stored/p7a.jpg");
    }
    if (group.gid == L"p7b") {
      EXPECT_EQ(group.logoFile, L"");
    }
  }
  manager.OnThumbnailReady(L"/mirror/.Vexacache/logos/p7a.jpg", L"/late.jpg");  // fetch over: ignored
  EXPECT_FALSE(owner.Saw(WM_GROUP_HOT_LIST_CURRENT));
}

TEST_F(GroupManagerTest, LogosThatNeverArriveStillEndTheFetch) {
  ASSERT_TRUE(server().CreateGroup({.gid = "l1", .name = "l", .creator = kMe, .logo = "http://l/1"}));
  LoadGroups();
  // Has to come before LoadLogos, which starts the wait. The short limit lets the test see it run
  // out.
  manager.SetLogoWaitMs(50);
  manager.LoadLogos(0);
  ASSERT_EQ(binding.items.size(), 1u);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_CURRENT));  // the engine never stored it
  // The fetch has ended, so a picture that comes now neither sends a second message nor changes
  // the group's logo.
  manager.OnThumbnailReady(binding.items[0].target, L"/late.jpg");
  EXPECT_FALSE(owner.Saw(WM_GROUP_LIST_CURRENT));
  std::vector<CloudGroupInfo> groups;
  manager.GetGroupList(groups);
  EXPECT_EQ(groups[0].logoFile, L"");
}

TEST_F(GroupManagerTest, TheUsersAndTheHotGroupsLogosAreFetchedSideBySide) {
  // "m1" is the user's and hot; "m2" only the user's; "h1" only hot; "h2" is hot with m2's logo.
  ASSERT_TRUE(server().CreateGroup({.gid = "m1", .name = "m1", .creator = kMe, .hot = true, .logo = "http://l/m1"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "m2", .name = "m2", .creator = kMe, .logo = "http://l/m2"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "h1", .name = "h1", .creator = "30003", .hot = true, .logo = "http://l/h1"}));
  ASSERT_TRUE(server().CreateGroup({.gid = "h2", .name = "h2", .creator = "30003", .hot = true, .logo = "http://l/m2"}));
  LoadGroups();
  // The engine fetches what its last request names: each request names every picture still
  // awaited, the other list's and a folder's included.
  auto lastTargets = [&] {
    std::set<std::wstring> out;
    for (const auto& item : binding.lastBatch) out.insert(item.target);
    return out;
  };
  const std::wstring logos = L"/mirror/.Vexacache/logos/";
  skydesk::CloudFileInfo picture;
  picture.path = L"/p.jpg";
  // The address is stored under the size text it belongs to; a picture without one for the
  // requested size would not be queued.
  picture.texts[L"256_256"] = L"http://t/p";
  manager.QueueThumbItems(L"m1", {picture}, L"256_256");  // a folder's thumbnail on its way
  const std::wstring folderThumb = binding.lastBatch.at(0).target;
  // 0 stands for the user's own groups.
  manager.LoadLogos(0);  // the user's groups' pictures asked for...
  EXPECT_EQ(lastTargets(), (std::set<std::wstring>{folderThumb, logos + L"m1.jpg", logos + L"m2.jpg"}));
  ASSERT_EQ(manager.RequestHotGroups(0), 1);
  ASSERT_TRUE(owner.Drain());  // ...and the hot groups' while they are still on their way
  // m1 is in both lists but is asked for once, as its target is the same. h2 has a target of its
  // own although its address is m2's.
  EXPECT_EQ(lastTargets(), (std::set<std::wstring>{folderThumb, logos + L"m1.jpg", logos + L"m2.jpg",
                                                   logos + L"h1.jpg", logos + L"h2.jpg"}));
  // The engine reports only m2's target, so the manager has to settle h2 by the address they
  // share, or the hot list would wait for it in vain.
  manager.OnThumbnailReady(logos + L"m2.jpg", L"/stored/m2.jpg");  // h2's too: the engine stores an address once
  manager.OnThumbnailReady(logos + L"h1.jpg", L"/stored/h1.jpg");
  // Both lists still wait for m1, so neither may be announced yet.
  EXPECT_FALSE(owner.Saw(WM_GROUP_LIST_CURRENT));
  EXPECT_FALSE(owner.Saw(WM_GROUP_HOT_LIST_CURRENT));
  // Another folder's thumbnails keep the logo still awaited; at another size they go alone.
  manager.QueueThumbItems(L"m1", {picture}, L"256_256");
  // m2 and h1 have arrived and h2 was settled with m2, so m1 is the only logo named again.
  EXPECT_EQ(lastTargets(), (std::set<std::wstring>{folderThumb, logos + L"m1.jpg"}));
  picture.texts[L"128_128"] = L"http://t/p128";
  manager.QueueThumbItems(L"m1", {picture}, L"128_128");
  // Logos are fetched at 256_256 and a batch has one size, so m1 is not named here, yet it is
  // still awaited.
  EXPECT_EQ(lastTargets(), (std::set<std::wstring>{folderThumb}));
  manager.OnThumbnailReady(logos + L"m1.jpg", L"/stored/m1.jpg");  // ends both
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_CURRENT));
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_HOT_LIST_CURRENT));
  std::map<std::wstring, std::wstring> mine, hot;
  std::vector<CloudGroupInfo> list;
  manager.GetGroupList(list);
  for (const auto& group : list) mine[group.gid] = group.logoFile;
  // The list is replaced and not added to; otherwise m2 would turn up among the hot groups below.
  manager.GetHotGroupList(list);
  for (const auto& group : list) hot[group.gid] = group.logoFile;
  EXPECT_EQ(mine, (std::map<std::wstring, std::wstring>{{L"m1", L"/stored/m1.jpg"}, {L"m2", L"/stored/m2.jpg"}}));
  EXPECT_EQ(hot, (std::map<std::wstring, std::wstring>{
                     {L"m1", L"/stored/m1.jpg"}, {L"h1", L"/stored/h1.jpg"}, {L"h2", L"/stored/m2.jpg"}}));
}

TEST_F(GroupManagerTest, AFailedPublicCountEndsTheHotListAsFailed) {
  ASSERT_TRUE(server().CreateGroup({.gid = "f0", .name = "f", .creator = "30003", .hot = true}));
  // The hot list itself succeeds; the fault hits the command for the file counts that comes after
  // it. The list is then reported as failed, and never as current.
  ASSERT_TRUE(server().SetFault({.method = "PublicGroup.getGroups", .httpStatus = 500}));
  ASSERT_EQ(manager.RequestHotGroups(0), 1);
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_LIST_FAILED));
  EXPECT_FALSE(owner.Saw(WM_GROUP_HOT_LIST_CURRENT));
}
