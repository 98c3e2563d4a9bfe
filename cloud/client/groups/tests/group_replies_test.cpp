// Replies the service should never send, answered through a task that only records: the
// manager must end each command with its failure result, keep its lists, free every record
// and never dispatch one reply twice.
#include <gtest/gtest.h>

#include "group_test_support.h"

using namespace skydesk;
using commands_test::RecordingTask;
using commands_test::TaskLink;
using groups_test::Owner;
using groups_test::Posted;
using groups_test::TakeHanded;

namespace {

// Commands go to one recording task instead of a service, and the test writes each reply itself.
// As there is only that one task, each command has to be answered before the next is sent.
class GroupRepliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkCloudApi(std::make_unique<TaskLink>(&task));
    // No binding by default; the thumbnail test, which needs one, sets the owner a second time.
    manager.SetOwner(owner.hwnd(), nullptr);
  }
  // The link points at the member task, so it is taken down here, before the members are
  // destroyed.
  void TearDown() override {
    manager.ClearOwner();
    UnlinkCloudApi();
  }
  // Ends the one task in flight with a 200 reply of that body and hands it to the manager.
  void Answer(const std::string& body) {
    task.Finish(2, 200, body);
    // An ASSERT in a helper ends only the helper; the test goes on and fails at its next wait.
    ASSERT_TRUE(owner.Drain(5));
  }
  void LoadGroups(const std::string& body) {
    // Forced, since a plain request after the first load would be answered from memory and leave
    // no task to finish.
    ASSERT_EQ(manager.RequestGroupList(true), 1);
    Answer(body);
  }

  RecordingTask task;
  groups_test::FakeBinding binding;
  CCloudCmdGroup manager;
  Owner owner{manager};
};

}  // namespace

TEST_F(GroupRepliesTest, AGroupListWithoutItsRootFailsAndKeepsTheList) {
  LoadGroups(R"(<response errno="0"><grouplist gid="g1" name="a" user_role="1"/></response>)");
  // The wait limit is 0 because Answer has already pumped the queue: the message is there now or
  // will not come.
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED, nullptr, 0));
  // In turn: another root element, an empty body, XML that breaks off, a body that is not XML, and
  // a proper root with an error code. All of them end as one failure message.
  for (const char* body : {"<reply/>", "", "<response errno=\"0\"><grouplist", "{\"errno\":0}",
                           "<response errno=\"2006\" errmsg=\"x\"/>"}) {
    LoadGroups(body);
    EXPECT_TRUE(owner.WaitFor(WM_GROUP_LIST_FAILED, nullptr, 0)) << body;
    // The role comes from the list loaded at the start, which shows that a failed reply does not
    // empty it.
    EXPECT_EQ(manager.GetUserRole(L"g1"), kRoleCreator) << body;
  }
}

TEST_F(GroupRepliesTest, MissingAndHugeAttributesReadAsEmptyOrClippedValues) {
  const std::string huge(200000, 'x');
  // The first group has no attributes at all. The second has a negative cluster, a count that is
  // no number, a time that cannot be read, a 200000-character name and digits too long for an
  // integer. Both groups must still be listed.
  LoadGroups("<response hot_group_num=\"99999999999999999999\"><grouplist/>"
             "<grouplist gid=\"g2\" cid=\"-7\" user_count=\"abc\" ctime=\"not a time\" name=\"" + huge +
             "\" add_group_time=\"123456789012345678901234\"/></response>");
  Posted loaded;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED, &loaded, 0));
  EXPECT_EQ(loaded.lParam, 2);
  std::vector<CloudGroupInfo> groups;
  manager.GetGroupList(groups);
  ASSERT_EQ(groups.size(), 2u);
  // The lengths are added up because the order of two groups without a creation time is not what
  // is tested: 0 + 2 gives 2 either way.
  EXPECT_EQ(groups[0].gid.size() + groups[1].gid.size(), 2u);  // one empty, one "g2"
  for (const auto& g : groups) {
    EXPECT_EQ(g.ctime.dwLowDateTime | g.ctime.dwHighDateTime, 0u);  // no time: zero
    EXPECT_EQ(g.role, kRoleNone);
  }
  // A group id the service should never give gets no cache folder.
  EXPECT_EQ(manager.GetGroupLocalPath(L"", L"/a"), L"");
}

TEST_F(GroupRepliesTest, ListedNamesThatCouldLeaveTheFolderAreLeftOut) {
  ASSERT_EQ(manager.ListGroupFolder({L"g1", L"/d", 0, 0}, true), 1);
  // Entities are decoded before the names are checked, so "a&lt;b&gt;.txt" stays in as "a<b>.txt".
  // An entry is left out when its path is empty, relative, holds a backslash, or has a component
  // that is empty, "." or "..".
  Answer(R"(<response>
      <file_info fname="/d/ok.txt" fsize="5" qid="1"/>
      <file_info fname="/d/a&lt;b&gt;.txt"/>
      <file_info fname="/d/../../etc/passwd"/>
      <file_info fname="/d/./x"/>
      <file_info fname="/d//x"/>
      <file_info fname="relative.txt"/>
      <file_info fname=""/>
      <file_info/>
      <file_info fname="/d/back\slash"/>
      <dir_info fname="/d/sub/"/>
      <dir_info fname="/d/../"/>
    </response>)");
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed, 0));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  std::vector<std::wstring> paths;
  for (const auto& item : *items) paths.push_back(item.path);
  // The folder's closing '/' is dropped, so "/d/sub/" is listed as "/d/sub", the same form as a
  // file's path.
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/d/ok.txt", L"/d/a<b>.txt", L"/d/sub"}));
}

TEST_F(GroupRepliesTest, UnknownAndRepeatedTaskIdsAreIgnored) {
  manager.OnCommandReply(12345);  // nothing pending at all
  ASSERT_EQ(manager.LeaveGroup(L"g1", false), 1);
  // An id that matches no pending command leaves the real one waiting, so the count stays at 1.
  manager.OnCommandReply(task.id + 1);
  EXPECT_EQ(manager.PendingCount(), 1u);
  Answer("<response errno=\"0\"/>");
  Posted left;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LEFT, &left, 0));
  EXPECT_EQ(left.wParam, 0u);
  manager.OnCommandReply(task.id);  // the same reply again: already consumed
  EXPECT_FALSE(owner.WaitFor(WM_GROUP_LEFT, nullptr, 0));
}

TEST_F(GroupRepliesTest, RecordsOfResultsThatCannotBePostedAreFreed) {
  // The records would leak under the address sanitizer if the manager dropped them.
  LoadGroups(R"(<response><grouplist gid="g1" user_role="10"/></response>)");
  ASSERT_EQ(manager.ListGroupFolder({L"g1", L"/", 0, 0}, true), 1);
  Answer(R"(<response><file_info fname="/a.txt" qid="9"/></response>)");
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed, 0));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  // Recycling looks the file up in the cache, so the listing has to be stored first.
  manager.UpdateFolderCache(*request, *items);

  ASSERT_EQ(manager.RecycleFiles(L"g1", {L"/a.txt"}), 1);
  EXPECT_EQ(task.startMode, 1);  // the list travels in the body
  ASSERT_EQ(task.form.size(), 1u);
  // The path is percent-encoded before it goes into the form: "/a.txt" becomes "%2Fa.txt".
  EXPECT_EQ(task.form[0], (std::pair<std::string, std::string>{"fpaths", "%2Fa.txt"}));
  DestroyWindow(owner.window.hwnd);  // the owner goes while the command is in flight
  task.Finish(2, 200, "<response/>");
  // With the window gone no message can bring the reply, so it is handed over by hand. The manager
  // must still finish the command and drop it from its pending ones.
  manager.OnCommandReply(task.id);
  EXPECT_EQ(manager.PendingCount(), 0u);
  // Cached folder answers and kicks are freed the same way.
  EXPECT_EQ(manager.ListGroupFolder({L"g1", L"/", 0, 0}, false), 1);
  ASSERT_EQ(manager.KickMember(L"g1", L"9", L"n", false), 1);
  task.Finish(2, 200, "<response/>");
  manager.OnCommandReply(task.id);
  EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(GroupRepliesTest, KickSendsItsOptionAndRenameMarksFolders) {
  LoadGroups(R"(<response><grouplist gid="g1" user_role="1"/></response>)");
  Posted kicked;
  ASSERT_EQ(manager.KickMember(L"g1", L"9", L"n", true), 1);
  // The flag turns into a cookie value: true gives "option=clean", false keeps the key with an
  // empty value. The later check includes the "; " on both sides so that it matches the whole
  // pair.
  EXPECT_NE(task.headers["Cookie"].find("option=clean; "), std::string::npos);
  Answer("<response/>");
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_MEMBER_KICKED, &kicked, 0));
  EXPECT_EQ(TakeHanded<GroupKickRequest>(kicked.lParam)->clean, 1);
  ASSERT_EQ(manager.KickMember(L"g1", L"9", L"n", false), 1);
  EXPECT_NE(task.headers["Cookie"].find("; option=; "), std::string::npos);
  Answer("<response/>");
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_MEMBER_KICKED, &kicked, 0));
  EXPECT_EQ(TakeHanded<GroupKickRequest>(kicked.lParam)->clean, 0);
  owner.seen.clear();  // the group list's messages carry no record

  ASSERT_EQ(manager.ListGroupFolder({L"g1", L"/", 0, 0}, true), 1);
  Answer(R"(<response><dir_info fname="/a/b/"/></response>)");
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed, 0));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  manager.UpdateFolderCache(*request, *items);
  ASSERT_EQ(manager.RenameFile(L"g1", L"/a/b", L"/a/c"), 1);
  const std::string& cookie = task.headers["Cookie"];
  // The call names both paths without a closing '/'. The cache knows /a/b as a folder, so the
  // manager adds one to the old and the new name before encoding them.
  EXPECT_NE(cookie.find("src_name=%2Fa%2Fb%2F; new_name=%2Fa%2Fc%2F; "), std::string::npos) << cookie;
  Answer("<response/>");
  Posted renamed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_RENAME_DONE, &renamed, 0));
  TakeHanded<GroupRenameRequest>(renamed.lParam);
}

TEST_F(GroupRepliesTest, ThumbnailAddressesGoToTheEngineForCachedFilesWithSafePaths) {
  manager.SetOwner(owner.hwnd(), &binding);
  ASSERT_EQ(manager.ListGroupFolder({L"g1", L"/p", 0, 0}, true), 1);
  // The hash is 44 characters long and only its first 40 reach the engine, as checked below.
  Answer(R"(<response>
      <file_info fname="/p/a.jpg" fsize="7" fhash="0123456789012345678901234567890123456789ffff" mtime="2024-01-02 03:04:05"/>
      <file_info fname="/p/b.jpg"/>
      <dir_info fname="/p/d/"/>
    </response>)");
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed, 0));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  CloudFileInfo folder;
  folder.path = L"/p";
  folder.name = L"p";
  folder.folder = true;
  // The root goes in first: storing a folder's listing drops the cached listings below it, so the
  // other order would lose /p again.
  manager.UpdateFolderCache({L"g1", L"/", 0, 0}, {folder});
  manager.UpdateFolderCache(*request, *items);

  ASSERT_EQ(manager.RequestGroupThumbs(L"g1", L"/p", L"128_128"), 1);
  // zz.jpg is not in the cached folder, so its address has no entry to go to; b.jpg gets no
  // address at all.
  Answer(R"(<response><file_info fname="/p/a.jpg" thumb="http://t/a"/><file_info fname="/p/zz.jpg" thumb="http://t/z"/></response>)");
  Posted ready;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_THUMBS_READY, &ready, 0));
  TakeHanded<GroupFolderRequest>(ready.lParam);
  // Size code 2 is "128_128", the size the addresses were just fetched for. The last path was
  // never listed and is passed over like the folder.
  manager.QueueGroupThumbDownloads(L"g1", 2, {L"/p/a.jpg", L"/p/b.jpg", L"/p/d", L"/p/unknown"});
  EXPECT_EQ(binding.thumbSize, L"128_128");
  ASSERT_EQ(binding.items.size(), 1u);  // b.jpg has no address, d is a folder
  EXPECT_EQ(binding.items[0].target, L"/mirror/.Vexacache/groups/g1/p/a.jpg");
  EXPECT_EQ(binding.items[0].source, L"http://t/a");
  EXPECT_EQ(binding.items[0].hash.size(), 40u);
  EXPECT_EQ(binding.items[0].size, 7);
  // An empty set is still handed over (the engine then has nothing to fetch).
  manager.QueueGroupThumbDownloads(L"g1", 2, {});
  EXPECT_EQ(binding.batches, 2);
}
