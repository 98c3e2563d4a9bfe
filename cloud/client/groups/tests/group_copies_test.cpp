// Copies between a group and the personal space, made by the stand-in: both directions,
// clashes answered by the caller, per-file failures, and copies that end early.
#include <gtest/gtest.h>

#include "group_test_support.h"

using namespace skydesk;
using groups_test::GroupStandIn;
using groups_test::Owner;
using groups_test::Posted;
using groups_test::TakeHanded;

namespace {

// SetUp's account id source returns the same digits as wide text, so the two must change together.
// Files stored under any other id count as another member's.
constexpr const char* kMe = "20001";

// Answers clash questions from a prepared table and records each question. The tests use answer 1
// to skip the item, 2 to replace, 3 to copy under a new name and 4 to stop.
class Decide : public IPreImportCallback {
 public:
  explicit Decide(std::map<std::wstring, int> decisions) : decisions_(std::move(decisions)) {}
  // The key is the item's personal path, not its local one, and a folder's path ends in '/':
  // "/save/d1/" matches, "/save/d1" would not. A path without an entry falls back to 1, so a
  // mistyped key silently becomes a skip.
  int OnNameClash(int reason, const GroupDumpItem& item, const std::wstring&, int) override {
    asked.emplace_back(item.path, reason);
    auto it = decisions_.find(item.path);
    return it == decisions_.end() ? 1 : it->second;
  }
  // Kept in the order the questions came, since the tests pick entries by position.
  std::vector<std::pair<std::wstring, int>> asked;

 private:
  std::map<std::wstring, int> decisions_;
};

// The user is a plain member (role 5) of group c1, which belongs to 30003 and sits on cluster 7.
// /g holds the sources for copies out of the group, /in is the target for copies into it, and
// /save is the personal folder used on both sides.
class GroupCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.ready());
    manager.SetOwner(owner.hwnd(), &binding);
    manager.SetDefaultGroupHost(standIn.defaultHost);
    manager.SetAccountIdSource([] { return std::wstring(L"20001"); });
    ASSERT_TRUE(server().CreateGroup({.gid = "c1", .name = "c", .creator = "30003", .cid = 7}));
    ASSERT_TRUE(server().AddGroupMember("c1", kMe, 5));
    // Each file's content is its own path, which gives it a known size: "/g/a.txt" is 8 bytes.
    for (const char* path : {"/g/a.txt", "/g/b.txt", "/g/d1/x.txt", "/g/d2/y.txt"})
      ASSERT_TRUE(server().PutGroupFile("c1", path, "30003", path));
    ASSERT_TRUE(server().PutGroupFile("c1", "/in/dir/", "30003"));
    // The content "theirs" is 6 bytes, so a replacement by the 8-byte /g/a.txt shows in the listed
    // size. The owner 30003 is what makes the clash one with another member's file.
    ASSERT_TRUE(server().PutGroupFile("c1", "/in/a.txt", "30003", "theirs"));
    ASSERT_EQ(Personal("File.createDir", "/save/"), "0");
    // The group list has to be loaded before any group command: it tells the manager the group's
    // cluster, and so the host to ask.
    ASSERT_EQ(manager.RequestGroupList(true), 1);
    ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));
    // DumpToPan finds its sources in what was already listed, so /g must be in the manager's cache
    // before a test copies from it.
    List(L"/g");
  }
  void TearDown() override {
    // EXPECT rather than ASSERT, so that ClearOwner still runs when draining fails.
    EXPECT_TRUE(owner.Drain());
    manager.ClearOwner();
  }
  cloudservice::testing::CloudServer& server() { return standIn.server(); }
  // Asks the service directly, past the manager, and returns the errno text, "0" for success. The
  // path goes out under both parameter names so that one helper serves File.createDir and
  // File.getNodeByName.
  std::string Personal(const std::string& method, const std::string& path) {
    return standIn.standIn.client->Call(method, {{"fname", path}, {"name", path}}).Errno();
  }
  // Forces a listing from the service and stores it in the cache, which the manager does not do by
  // itself when the listing arrives. Returns an empty list when no listing message comes.
  std::vector<CloudFileInfo> List(const std::wstring& path) {
    EXPECT_EQ(manager.ListGroupFolder({L"c1", path, 0, 0}, true), 1);
    Posted listed;
    if (!owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed)) return {};
    // request and items point into this record, so it has to live until the listing has been
    // stored and copied out.
    auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
    auto request = requestListed ? &requestListed->request : nullptr;
    auto items = requestListed ? &requestListed->listing : nullptr;
    manager.UpdateFolderCache(*request, *items);
    return *items;
  }
  // Waits for one result message and takes over the record it carries. Null means that the message
  // never came, hence the ASSERT on the result before each use.
  std::unique_ptr<GroupDumpResult> Done(UINT message) {
    Posted done;
    if (!owner.WaitFor(message, &done)) return nullptr;
    return TakeHanded<GroupDumpResult>(done.lParam);
  }

  GroupStandIn standIn{kMe};
  groups_test::FakeBinding binding;
  CCloudCmdGroup manager;
  // Built from the manager, so it must be declared after it; destruction then runs the other way
  // round and ends the owner first.
  Owner owner{manager};
};

}  // namespace

TEST_F(GroupCopiesTest, GroupToPanSendsFilesTogetherAndFoldersOneAfterAnother) {
  ASSERT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/a.txt", L"/g/d1", L"/g/b.txt", L"/g/d2", L"/g/missing"}), 1);
  EXPECT_EQ(manager.PendingCount(), 2u);  // the files and the first folder
  auto result = Done(WM_GROUP_DUMP_TO_PAN_DONE);
  ASSERT_TRUE(result);
  // Counts requested items, not files moved: a.txt, b.txt, d1 and d2 make 4. The unknown
  // /g/missing is neither copied nor failed.
  EXPECT_EQ(result->copied, 4);
  EXPECT_EQ(result->failed, 0);
  EXPECT_EQ(result->target, L"/save");
  for (const char* path : {"/save/a.txt", "/save/b.txt", "/save/d1/x.txt", "/save/d2/y.txt"})
    EXPECT_EQ(Personal("File.getNodeByName", path), "0") << path;
  EXPECT_FALSE(owner.Saw(WM_GROUP_DUMP_TO_PAN_DONE));  // once

  // A file gone from the group since it was listed fails alone; a missing target folder
  // fails the folder.
  ASSERT_TRUE(server().SetFault({.method = "GroupFile.dumpDirFromGroupToPan", .errnoValue = 3009}));
  // The fault names only the folder method, so a.txt still goes through (copied 1) while d1 fails
  // with 3009.
  ASSERT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/a.txt", L"/g/d1"}), 1);
  result = Done(WM_GROUP_DUMP_TO_PAN_DONE);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->copied, 1);
  EXPECT_EQ(result->failed, 1);
  EXPECT_EQ(result->lastError, 3009);
  EXPECT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/missing"}), 1);  // nothing found, nothing sent
  EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(GroupCopiesTest, ACopyOvertakenByANewOneStillEnds) {
  ASSERT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/a.txt"}), 1);
  // No message is pumped between the two calls, so the first copy is still waiting when the second
  // takes its place.
  ASSERT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/b.txt"}), 1);
  auto first = Done(WM_GROUP_DUMP_TO_PAN_DONE);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->failed, 1);
  // The overtaken copy is reported as failed with the general code -1, ahead of the second copy's
  // result.
  EXPECT_EQ(first->lastError, -1);
  auto second = Done(WM_GROUP_DUMP_TO_PAN_DONE);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->copied, 1);
  ASSERT_TRUE(owner.Drain());
  EXPECT_FALSE(owner.Saw(WM_GROUP_DUMP_TO_PAN_DONE));  // the first copy's reply changes nothing
}

// Three imports run against the same /in folder, and each relies on what the one before left
// there, so their order matters.
TEST_F(GroupCopiesTest, PanToGroupAsksAboutClashesThenReplacesMergesOrRenames) {
  ASSERT_EQ(manager.DumpToPan(L"c1", L"/save", {L"/g/a.txt", L"/g/b.txt", L"/g/d1"}), 1);
  ASSERT_TRUE(Done(WM_GROUP_DUMP_TO_PAN_DONE));

  // Tells the manager which of the local paths is a folder; a.txt and b.txt are left out and go as
  // files.
  binding.folders = {L"/mirror/save/d1"};
  // a.txt clashes with another member's file (reason 1): replaced. b.txt is new. The folder
  // d1 clashes with nothing; "dir" does not exist in the personal space.
  Decide decide({{L"/save/a.txt", 2}});
  ASSERT_EQ(manager.DumpFromPan(L"c1", L"/in", {L"/mirror/save/a.txt", L"/mirror/save/b.txt", L"/mirror/save/d1"},
                                &decide),
            1);
  auto result = Done(WM_GROUP_DUMP_TO_GROUP_DONE);
  ASSERT_TRUE(result);
  EXPECT_EQ(decide.asked, (std::vector<std::pair<std::wstring, int>>{{L"/save/a.txt", 1}}));
  EXPECT_EQ(result->copied, 3);
  EXPECT_EQ(result->failed, 0);
  std::map<std::wstring, int64_t> sizes;
  for (const auto& item : List(L"/in")) sizes[item.name] = item.size;
  EXPECT_EQ(sizes.size(), 4u);          // a.txt, b.txt, dir, d1
  EXPECT_EQ(sizes[L"a.txt"], 8);        // "/g/a.txt" replaced "theirs"
  EXPECT_EQ(List(L"/in/d1").size(), 1u);

  // Again: now every item clashes. Folders ask with reason 0; copying under a new name keeps
  // both; skipping every clash copies nothing and ends at once.
  Decide rename({{L"/save/a.txt", 3}, {L"/save/d1/", 3}, {L"/save/b.txt", 1}});
  // Answers 3, 1 and 3 copy a.txt and d1 under new names and leave b.txt alone, so 2 are copied.
  // The questions follow the order of the paths passed here.
  ASSERT_EQ(manager.DumpFromPan(L"c1", L"/in", {L"/mirror/save/a.txt", L"/mirror/save/b.txt", L"/mirror/save/d1"},
                                &rename),
            1);
  result = Done(WM_GROUP_DUMP_TO_GROUP_DONE);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->copied, 2);
  EXPECT_EQ(rename.asked.size(), 3u);
  EXPECT_EQ(rename.asked[0].second, 0);  // one's own file now
  EXPECT_EQ(rename.asked[2].second, 0);  // a folder
  sizes.clear();
  for (const auto& item : List(L"/in")) sizes[item.name] = item.size;
  EXPECT_TRUE(sizes.count(L"a (1).txt"));
  EXPECT_TRUE(sizes.count(L"d1 (1)"));

  Decide cancel({{L"/save/a.txt", 4}});
  // b.txt has no entry and gets the default 1, then a.txt gets 4. Neither is copied and neither
  // counts as failed, but the result message is still posted.
  ASSERT_EQ(manager.DumpFromPan(L"c1", L"/in", {L"/mirror/save/b.txt", L"/mirror/save/a.txt"}, &cancel), 1);
  result = Done(WM_GROUP_DUMP_TO_GROUP_DONE);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->copied + result->failed, 0);
}

TEST_F(GroupCopiesTest, AFailedNodeLookupEndsTheImportWithItsItemsFailed) {
  ASSERT_TRUE(server().SetFault({.method = "File.getNodeByNames", .httpStatus = 503}));
  // The lookup of the personal nodes fails as a whole, so both items are counted as failed without
  // either being copied.
  ASSERT_EQ(manager.DumpFromPan(L"c1", L"/in", {L"/mirror/save/a.txt", L"/mirror/save/b.txt"}, nullptr), 1);
  auto result = Done(WM_GROUP_DUMP_TO_GROUP_DONE);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failed, 2);
  EXPECT_EQ(result->lastError, GROUP_ERR_NETWORK);
  // An empty group id is refused at the call itself with 0.
  EXPECT_EQ(manager.DumpFromPan(L"", L"/in", {L"/mirror/x"}, nullptr), 0);
}
