// The groups view's actions and the file page's commands against the cloud service stand-in:
// the file buttons by page and selection, the add menu, open, delete, rename, member removal,
// download and upload, the sign-in, join and time-machine results.
#include <functional>

#include "dialogs/create_dir.h"
#include "lists/inplace_edit.h"
#include "groups/group_manager.h"
#include "groups_ui/group_upload_progress.h"
#include "win/folders.h"
#include "net_group_files_fixture.h"
#include "popup_menu_keys.h"
#include "ui/search_ctrl.h"

using namespace net_group_test;


TEST_F(NetGroupActionsTest, FileButtonsFollowThePageAndTheSelectionAndRunTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  using Buttons = std::vector<bool>;
  EXPECT_EQ(FileButtons(), (Buttons{false, false, false, false, false}));  // the home page
  EXPECT_FALSE(Enabled(CDlgNetGroup::kSignIn));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  // Add, download, collect, delete, open.
  EXPECT_EQ(FileButtons(), (Buttons{true, false, false, false, false}));
  EXPECT_TRUE(Enabled(CDlgNetGroup::kSignIn));
  Select({L"/a.txt"});
  EXPECT_EQ(FileButtons(), (Buttons{true, true, true, true, true}));
  EXPECT_EQ(view->GetRememberedSelection(), files->RowKey(L"/a.txt"));
  Select({L"/docs"});
  EXPECT_EQ(FileButtons(), (Buttons{true, true, true, true, true}));
  groups_ui_test::Picture(Hwnd(), "net_group_file_buttons");
  Select({L"/a.txt", L"/docs"});
  EXPECT_EQ(FileButtons(), (Buttons{true, true, true, true, false}));
  EXPECT_EQ(view->GetRememberedSelection(), L"");  // several rows: nothing remembered
  // A refresh that failed keeps the rows, hidden behind the failure page: no button acts on
  // them until the list shows them again.
  Select({L"/a.txt"});
  files->ShowListingFailed();
  ASSERT_TRUE(PumpUntil([&] { return !Enabled(CDlgNetGroup::kDelete); }));
  EXPECT_EQ(FileButtons(), (Buttons{true, false, false, false, false}));
  files->RunCommand(skydesk::GROUPCMD_DELETE);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt", L"/docs"});

  // The add menu: upload, the import from the user's space and a new folder.
  boxes.picks = {CDlgNetGroup::kMenuNewFolder};
  Click(CDlgNetGroup::kAdd);
  ASSERT_TRUE(PumpUntil([&] { return boxes.dialogs.size() == 1; }));
  ASSERT_EQ(boxes.menus.size(), 1u);
  ASSERT_NE(boxes.Item(CDlgNetGroup::kMenuUpload), nullptr);
  EXPECT_EQ(boxes.Item(CDlgNetGroup::kMenuUpload)->text, L"上传本地文件");
  EXPECT_FALSE(boxes.Item(CDlgNetGroup::kMenuUpload)->grayed);
  EXPECT_FALSE(boxes.Item(CDlgNetGroup::kMenuImport)->grayed);
  EXPECT_FALSE(boxes.Item(CDlgNetGroup::kMenuNewFolder)->grayed);
  EXPECT_TRUE(*boxes.dialogs[0] == typeid(CDlgCreateDir));

  // Upload: the chosen files into the folder shown.
  const std::wstring local = mirror.File("out/up.bin", 10);
  boxes.uploadFiles = {local};
  boxes.picks = {CDlgNetGroup::kMenuUpload};
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    auto* upload = dynamic_cast<skydesk::CDlgGroupUploadProgress*>(&dialog);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->TotalSize(), 10u);
  };
  Click(CDlgNetGroup::kAdd);
  ASSERT_TRUE(PumpUntil([&] { return boxes.dialogs.size() == 2; }));
  boxes.onDialog = nullptr;

  // Download: the chosen folder gets the file and, walked on the service, the folder's file.
  files->SetConfig(config.get());
  config->SetLastSelectFolder(L"");
  const std::wstring firstStart = config->GetLastSelectFolder().GetString();  // the default
  boxes.downloadFolder = mirror.Folder("down");
  Click(CDlgNetGroup::kDownload);
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> hold(binding.lock);
    return binding.downloads.size() == 2 && groups.PendingCount() == 0;
  }));
  EXPECT_EQ(boxes.folderTitles, (std::vector<std::wstring>{L"请选择目标文件夹:"}));
  std::vector<std::wstring> remotes;
  for (const auto& d : binding.downloads) {
    remotes.push_back(d.remote);
    EXPECT_EQ(d.gid, L"101");
    EXPECT_EQ(d.local.rfind(boxes.downloadFolder, 0), 0u) << win::WideToUtf8(d.local);
  }
  std::sort(remotes.begin(), remotes.end());
  EXPECT_EQ(remotes, (std::vector<std::wstring>{L"/a.txt", L"/docs/inner.txt"}));
  // The next pick starts at that folder; a cancelled pick downloads nothing and keeps it.
  boxes.downloadFolder.clear();
  Click(CDlgNetGroup::kDownload);
  ASSERT_TRUE(PumpUntil([&] { return boxes.folderStarts.size() == 2; }));
  EXPECT_EQ(boxes.folderStarts[0], firstStart);
  EXPECT_EQ(boxes.folderStarts[1], mirror.Folder("down"));
  EXPECT_EQ(std::wstring(config->GetLastSelectFolder().GetString()), mirror.Folder("down"));
  {
    std::lock_guard<std::mutex> hold(binding.lock);
    EXPECT_EQ(binding.downloads.size(), 2u);
  }

  // Onto the desktop, from the context menu.
  Select({L"/a.txt"});
  boxes.picks = {11003};
  SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> hold(binding.lock);
    return binding.downloads.size() == 3 && groups.PendingCount() == 0;
  }));
  EXPECT_EQ(binding.downloads.back().remote, L"/a.txt");
  EXPECT_EQ(binding.downloads.back().local, win::SpecialFolder(CSIDL_DESKTOPDIRECTORY));
  EXPECT_FALSE(binding.downloads.back().local.empty());

  // Open on a folder row: the view shows that folder.
  Select({L"/docs"});
  Click(CDlgNetGroup::kOpen);
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));
  EXPECT_EQ(Name(L"/docs/inner.txt"), L"inner.txt");
  // Back on the home page every file button is off, and a click does nothing.
  Type(L"我的共享群");
  ASSERT_TRUE(PumpUntil([&] { return view->CurrentPage() == ::kGroupPageList; }));
  EXPECT_EQ(FileButtons(), (Buttons{false, false, false, false, false}));
  const size_t menus = boxes.menus.size();
  dlgtest::ClickOutOfReach(*view, CDlgNetGroup::kAdd);
  EXPECT_EQ(boxes.menus.size(), menus);

  // Usage events: the upload chosen in the add menu and both clicks of the download button
  // counted (the cancelled pick too); on the home page a file button counts nothing, the
  // refresh button does.
  EXPECT_EQ(boxes.events, (std::vector<int>{237, 190, 190}));
  boxes.events.clear();
  dlgtest::ClickOutOfReach(*view, CDlgNetGroup::kDownload);
  Click(CDlgNetGroup::kRefresh);
  EXPECT_EQ(boxes.events, std::vector<int>{183});
  {
    std::lock_guard<std::mutex> hold(binding.lock);
    EXPECT_EQ(binding.downloads.size(), 3u);
  }
}

TEST_F(NetGroupActionsTest, DeleteAsksFirstRemovesTheRecycledRowsAndRefusesWithoutTheRight) {
  ASSERT_TRUE(server().CreateGroup({.gid = "104", .name = "旁听", .creator = kOther, .ctime = "2026-01-03 10:00:00"}));
  ASSERT_TRUE(server().AddGroupMember("104", kMe, 5));
  ASSERT_TRUE(server().PutGroupFile("104", "/theirs.txt", kOther, "abc"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles(3));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt"});
  boxes.answers = {IDNO};
  Click(CDlgNetGroup::kDelete);
  ASSERT_TRUE(BoxShown(L"确认要删除“a.txt”吗？"));
  EXPECT_EQ(boxes.boxes.back().caption, L"Vexa云盘");
  EXPECT_EQ(boxes.boxes.back().style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(groups.PendingCount(), 0u);
  EXPECT_GE(Row(L"/a.txt"), 0);

  boxes.answers = {IDYES};
  Click(CDlgNetGroup::kDelete);
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/a.txt") < 0 && groups.PendingCount() == 0; }));
  EXPECT_EQ(Name(L"/docs"), L"docs");
  EXPECT_EQ(files->Page(), CGroupFileListView::kPageList);
  // Listed again from the service, the file stays gone.
  PostMessageW(Hwnd(), skydesk::WM_GROUP_NAVIGATE, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  groups_ui_test::PumpOnce();
  EXPECT_EQ(files->List().GetItemCount(1), 1);
  EXPECT_LT(Row(L"/a.txt"), 0);

  // Another member's file in a group the user only belongs to: refused, nothing sent.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\旁听<g 104>", 1));
  Select({L"/theirs.txt"});
  boxes.answers = {IDYES};
  Click(CDlgNetGroup::kDelete);
  ASSERT_TRUE(BoxShown(L"您没有权限删除！"));
  EXPECT_EQ(groups.PendingCount(), 0u);
  EXPECT_GE(Row(L"/theirs.txt"), 0);
  // A recycle the service refused: its reason, and the rows stay.
  skydesk::GroupRecycleRequest failed;
  failed.gid = L"104";
  failed.sentPaths = {L"/theirs.txt"};
  failed.result = 10108;
  SendMessageW(Hwnd(), skydesk::WM_GROUP_RECYCLED, 0, Handed(failed));
  EXPECT_EQ(boxes.boxes.back().text, L"删除失败，原因：" + groups.GetErrorText(10108) + L"。");
  EXPECT_EQ(boxes.boxes.back().style, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_GE(Row(L"/theirs.txt"), 0);
}

// A delete answered after the user went on to another group still leaves the first group's
// folder cache: coming back there shows the file gone, not the cached row of it.
TEST_F(NetGroupActionsTest, ADeleteAnsweredWhileAnotherGroupShowsLeavesTheFirstGroupsCacheToo) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt"});
  ASSERT_TRUE(server().SetFault({.method = "GroupFile.recycle", .delayMs = 1000}));
  boxes.answers = {IDYES};
  Click(CDlgNetGroup::kDelete);
  ASSERT_TRUE(BoxShown(L"确认要删除“a.txt”吗？"));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\读书／会＜b＞<g 102>", 2));
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 1));
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"docs"});
}

// The rows the question named are the ones deleted, though a listing came while it stood and
// moved the rows: another member's new file took the place of the one confirmed.
TEST_F(NetGroupActionsTest, DeleteTakesTheRowsTheQuestionNamedThoughAListingMovedThemMeanwhile) {
  ASSERT_TRUE(server().PutGroupFile("101", "/c.txt", kMe, "abc"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 3));
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/c.txt") == 2; }));
  Select({L"/c.txt"});
  ArrivesWhileShown(L"确认要删除“c.txt”吗？", "/b.txt", [&] { return Row(L"/b.txt") == 2 && Row(L"/c.txt") == 3; });
  boxes.answers = {IDYES};
  Click(CDlgNetGroup::kDelete);
  ASSERT_TRUE(BoxShown(L"确认要删除“c.txt”吗？"));
  boxes.whileShown = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/c.txt") < 0 && groups.PendingCount() == 0; }));
  // Listed again from the service: c.txt is gone, the newcomer and the rest stay.
  PostMessageW(Hwnd(), skydesk::WM_GROUP_NAVIGATE, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && files->List().GetItemCount(1) == 3; }));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"docs"}));
}

TEST_F(NetGroupActionsTest, RenameRefusesBadNamesAndSendsCaseOnlyAndShortcutRenames) {
  ASSERT_TRUE(server().PutGroupFile("101", "/go.lnk", kMe, "abc"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 3));
  const struct {
    const wchar_t* typed;
    const wchar_t* box;  // "" for none
  } refused[] = {
      {L"  . . ", L""},                                  // spaces and dots: the old name stays
      {L"a.txt  ", L""},                                 // the same name once trimmed
      {L".txt", L"重命名失败，必须输入文件名。"},
      {L"docs", L"重命名失败，文件名已经存在。"},
      {L"x/y.txt", L"重命名失败，文件名不能包含下列字符：\\ / : * ? \" < > |"},
  };
  for (const auto& c : refused) {
    boxes.boxes.clear();
    EXPECT_EQ(AtRow(L"/a.txt", [&](int row) { return files->OnEndRename(row, c.typed); }), 1);
    if (*c.box == 0) EXPECT_TRUE(boxes.boxes.empty()) << win::WideToUtf8(c.typed);
    else EXPECT_TRUE(boxes.boxes.size() == 1 && boxes.boxes[0].text == c.box) << win::WideToUtf8(c.typed);
    EXPECT_EQ(groups.PendingCount(), 0u) << win::WideToUtf8(c.typed);
  }
  // Only the letter case changes: sent (the stand-in, like the service, takes it as a clash).
  EXPECT_EQ(AtRow(L"/a.txt",
                  [&](int row) {
                    const ItemRenameInfo edit{row, 0, CString(L" A.txt."), CString()};
                    return SendMessageW(Hwnd(), WM_LIST_RENAME_DONE, HandedListRename(edit).Number(), 0);
                  }),
            1);
  EXPECT_EQ(groups.PendingCount(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes.back().text.rfind(L"重命名失败，", 0), 0u);
  // Another name: the row takes the new name and key.
  boxes.boxes.clear();
  AtRow(L"/a.txt", [&](int row) { return files->OnEndRename(row, L"b.txt"); });
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && Row(L"/b.txt") >= 0; }));
  EXPECT_EQ(Name(L"/b.txt"), L"b.txt");
  EXPECT_LT(Row(L"/a.txt"), 0);
  // A shortcut keeps its hidden ending.
  EXPECT_EQ(Name(L"/go.lnk"), L"go");
  AtRow(L"/go.lnk", [&](int row) { return files->OnEndRename(row, L"went"); });
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && Row(L"/went.lnk") >= 0; }));
  EXPECT_EQ(Name(L"/went.lnk"), L"went");
  EXPECT_TRUE(boxes.boxes.empty());
  // A rename the service refused shows its reason.
  SendMessageW(Hwnd(), skydesk::WM_GROUP_RENAME_DONE, 0,
               Handed(skydesk::GroupRenameRequest{L"101", L"/went.lnk", L"/x.lnk", 10108}));
  EXPECT_EQ(boxes.boxes.back().text, L"重命名失败，" + groups.GetErrorText(10108) + L"。");
}

TEST_F(NetGroupActionsTest, AManagerRemovesAnotherMemberButNotThemself) {
  ASSERT_TRUE(server().CreateGroup({.gid = "106", .name = "管理", .creator = kOther, .ctime = "2026-01-06 10:00:00"}));
  ASSERT_TRUE(server().AddGroupMember("106", kMe, 10));
  ASSERT_TRUE(server().AddGroupMember("106", "20003", 5));
  ASSERT_TRUE(server().PutGroupFile("106", "/book.txt", "20003", "abc"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles(3));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\管理<g 106>", 1));
  Select({L"/book.txt"});
  skydesk::CloudFileInfo record;
  ASSERT_TRUE(groups.GetCacheFileInfoByLocalPath(files->RowKey(L"/book.txt"), record));
  ASSERT_FALSE(record.ownerName.empty());
  const std::wstring question = L"确认要删除成员 <c #F00000>" + record.ownerName +
                                L"</c> 吗？\n\n删除后，该成员在30天内将不可再加入此群";
  // From the context menu; cancelled first.
  boxes.picks = {11006};
  boxes.answers = {IDCANCEL};
  SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
  ASSERT_TRUE(BoxShown(question));
  EXPECT_FALSE(boxes.Item(11006)->grayed);
  EXPECT_FALSE(boxes.Item(11004)->grayed);  // the copy into the user's space
  EXPECT_EQ(groups.PendingCount(), 0u);
  boxes.picks = {11006};
  boxes.answers = {IDOK};
  SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
  ASSERT_TRUE(BoxShown(L"删除成员 <c #F00000>" + record.ownerName + L"</c> 成功。"));

  // The user's own file: never the user.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt"});
  PostMessageW(Hwnd(), skydesk::WM_VIEW_COMMAND, 11007, 0);
  ASSERT_TRUE(BoxShown(L"不能删除自己"));
  EXPECT_EQ(groups.PendingCount(), 0u);
  // A removal the service refused.
  SendMessageW(Hwnd(), skydesk::WM_GROUP_MEMBER_KICKED, 0, Handed(skydesk::GroupKickRequest{L"101", L"20002", L"x", 0, 10210}));
  EXPECT_EQ(boxes.boxes.back().text, L"删除成员失败，原因：" + groups.GetErrorText(10210) + L"。");
}

TEST_F(NetGroupActionsTest, SignInJoinAndTimeMachineResultsShowTheirTexts) {
  ASSERT_TRUE(server().CreateGroup({.gid = "105", .name = "热群", .creator = kOther, .code = "c105", .hot = true,
                                    .ctime = "2026-01-05 10:00:00"}));
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(L"我的共享群\\设计组<g 101>");
  NextListing(L"101");
  // The sign-in of the group shown, through the service.
  Click(CDlgNetGroup::kSignIn);
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty() && groups.PendingCount() == 0; }));
  EXPECT_EQ(notices.back().rfind(L"群空间扩容了 ", 0), 0u) << win::WideToUtf8(notices.back());
  EXPECT_NE(notices.back().find(L"\r\n记得明天再来哦！"), std::wstring::npos);

  const struct {
    int code;
    uint64_t size;
    int people;  // -1: no record
    const wchar_t* text;
  } replies[] = {
      {10139, 0, -1, L"您今天已经为群扩容了空间，记得明天再来哦！"},
      {7, 0, -1, L"群很给力，但暂时无法扩容(7)，请明天再试"},
      {0, 1024, 1, L"群空间扩容了 1 KB 。\r\n\r\n记得明天再来哦！"},
      {0, 1024, 2, L"群空间扩容了 1 KB 。\r\n今天有 2 个小伙伴们都觉得这群很给力。\r\n\r\n记得明天再来哦！"},
      {0, 1024, 50, L"群空间扩容了 1 KB 。\r\n今天有很多小伙伴们都觉得这群很给力。\r\n\r\n记得明天再来哦！"},
      {0, 0, -1, L""},
  };
  for (const auto& r : replies) {
    notices.clear();
    const LPARAM record = r.people >= 0 ? Handed(skydesk::GroupSignInResult{r.size, r.people}) : 0;
    SendMessageW(Hwnd(), skydesk::WM_GROUP_SIGNIN_RESULT, r.code, record);
    EXPECT_EQ(notices, *r.text ? std::vector<std::wstring>{r.text} : std::vector<std::wstring>{}) << r.code;
  }

  // The time machine: the history page of the node, or the failure.
  SendMessageW(Hwnd(), skydesk::WM_GROUP_NODE_FOUND, 0, ResultText<skydesk::WM_GROUP_NODE_FOUND>(L"77&x"));
  EXPECT_EQ(host.links.back(), L"fhistory&nid=77%26x&");
  notices.clear();
  SendMessageW(Hwnd(), skydesk::WM_GROUP_NODE_FOUND, skydesk::GROUP_ERR_NETWORK, 0);
  SendMessageW(Hwnd(), skydesk::WM_GROUP_NODE_FOUND, 12, 0);
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"查询时光机失败，请检查您的网络！", L"查询时光机失败，错误12"}));
  // The settings page from the current group's tree entry; another entry has no menu.
  TNotifyUI menu;
  menu.Type = NotifyItemMenu;
  menu.pSender = view->FindTreeEntry(view->FindItemByGroupId(L"102"));
  view->Notify(menu);
  EXPECT_TRUE(boxes.menus.empty());
  boxes.picks = {CDlgNetGroup::kMenuGroupSettings};
  menu.pSender = view->FindTreeEntry(view->FindItemByGroupId(L"101"));
  view->Notify(menu);
  ASSERT_EQ(boxes.menus.size(), 1u);
  EXPECT_EQ(boxes.menus[0][0].text, L"群设置");
  EXPECT_EQ(host.links.back(), L"quninfo&gid=101&");

  // A failed join shows the error text of its code.
  notices.clear();
  SendMessageW(Hwnd(), skydesk::WM_GROUP_JOIN_RESULT, 10224, ResultText<skydesk::WM_GROUP_JOIN_RESULT>(L"101"));
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"加入群失败，" + groups.GetErrorText(10224) + L"。"}));
  // A leave or disband the service refused: its text, nothing else.
  notices.clear();
  SendMessageW(Hwnd(), skydesk::WM_GROUP_LEFT, 10210, 0);
  EXPECT_EQ(notices, (std::vector<std::wstring>{groups.GetErrorText(10210)}));
  EXPECT_EQ(view->CurrentGroupId(), L"101");
  // A hot group joined: the fresh list holds it, its root opens and the join is announced.
  ASSERT_EQ(groups.ApplyJoin(L"105", L"c105", false), 1);
  ASSERT_TRUE(PumpUntil([&] {
    return GroupEntries().size() == 3 && view->CurrentGroupId() == L"105" && !notices.empty() &&
           notices.back() == L"您已经成功加入群 “热群”！";
  })) << GroupEntries().size() << " " << win::WideToUtf8(view->CurrentGroupId()) << " "
      << (notices.empty() ? "" : win::WideToUtf8(notices.back()));
  ASSERT_TRUE(PumpUntil([&] { return !pages.listings.empty() && pages.listings.back().gid == L"105"; }));
  EXPECT_TRUE(pages.listings.back().names.empty());
  EXPECT_EQ(Address(), L"我的共享群\\热群<g 105>");

  // No longer a member of the group shown: all my groups, the last group forgotten.
  notices.clear();
  SendMessageW(Hwnd(), skydesk::WM_GROUP_SIGNIN_RESULT, 10210, 0);
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"您已经不在该群中！"}));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群" && groups.PendingCount() == 0; }));
  EXPECT_EQ(std::wstring(config->GetString(L"LastSelectGroupID").GetString()), L"");
}

TEST_F(NetGroupActionsTest, BatchJoinsOpenTheOneGroupOrAllMyGroupsAndClearedCountsResetTheBadge) {
  ASSERT_TRUE(server().CreateGroup({.gid = "105", .name = "热群", .creator = kOther, .code = "c105", .hot = true,
                                    .ctime = "2026-01-05 10:00:00"}));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  // One group that answers "already a member": a success, opened without the joined message.
  ASSERT_EQ(groups.JoinGroups({{L"101", L""}}), 1);
  ASSERT_TRUE(PumpUntil([&] { return view->CurrentGroupId() == L"101" && groups.PendingCount() == 0; }));
  std::map<std::wstring, int> results;
  groups.GetJoinResults(results);
  EXPECT_EQ(results, (std::map<std::wstring, int>{{L"101", 10224}}));
  groups_ui_test::PumpOnce();
  EXPECT_TRUE(notices.empty());
  // Several groups: all my groups, the new one in the tree, the text of the one that failed.
  ASSERT_EQ(groups.JoinGroups({{L"105", L"c105"}, {L"101", L""}, {L"999", L"x"}}), 1);
  ASSERT_TRUE(PumpUntil([&] { return GroupEntries().size() == 3 && groups.PendingCount() == 0 && Address() == L"我的共享群"; }));
  EXPECT_EQ(view->CurrentGroupId(), L"");
  groups.GetJoinResults(results);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[L"105"], 0);
  ASSERT_NE(results[L"999"], 0);
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"加入群失败，" + groups.GetErrorText(results[L"999"]) + L"。"}));

  // The other member's files are new in 102; opening the group clears the count on the service
  // and the badge goes.
  const int n102 = view->FindItemByGroupId(L"102");
  ASSERT_TRUE(PumpUntil([&] { return view->FindTreeEntry(n102)->BadgeText() == L"2"; }));
  Type(L"我的共享群\\读书／会＜b＞<g 102>");
  ASSERT_TRUE(PumpUntil([&] { return view->FindTreeEntry(n102)->BadgeText() == L"" && groups.PendingCount() == 0; }))
      << win::WideToUtf8(view->FindTreeEntry(n102)->BadgeText());
  int count = 0;
  EXPECT_FALSE(groups.HasFileUpdateCount(L"102", &count) && count > 0);
  // A folder the service did not make: its reason, the list asked again.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  SendMessageW(Hwnd(), skydesk::WM_GROUP_DIR_CREATED, 0, Handed(skydesk::GroupRenameRequest{L"101", L"/新建文件夹", L"", 10108}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, L"创建文件夹失败，" + groups.GetErrorText(10108) + L"。");
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && files->List().GetItemCount(1) == 2; }));
}

// The rows' menus: "下载到" is greyed while transfers are paused, in the one-row and the
// several-row menus alike; the other items stay as they are.
TEST_F(NetGroupActionsTest, TheDownloadSubMenuIsGreyedWhileTransfersArePaused) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  auto downloadTo = [&]() -> const ScriptedViewHost::MenuItem* {
    for (const auto& item : boxes.menus.back())
      if (item.text == L"下载到(&W)") return &item;
    return nullptr;
  };
  const struct {
    std::vector<std::wstring> rows;
    bool running;
  } cases[] = {{{L"/a.txt"}, true}, {{L"/a.txt"}, false}, {{L"/a.txt", L"/docs"}, true}, {{L"/a.txt", L"/docs"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows.size()) + (c.running ? " running" : " paused"));
    host.syncRunning = c.running;
    Select(c.rows);
    SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
    ASSERT_FALSE(boxes.menus.empty());
    const auto* item = downloadTo();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->grayed, !c.running);
    ASSERT_NE(boxes.Item(skydesk::GROUPCMD_DELETE), nullptr);
    EXPECT_FALSE(boxes.Item(skydesk::GROUPCMD_DELETE)->grayed);
  }
}

// One pick from a row's right-click menu is one command to the service: the user right-clicks
// the row through the window and presses the entry's key in the menu on the screen. A second
// command would delete again.
TEST_F(NetGroupActionsTest, APickFromARowsMenuSendsOneCommandToTheService) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  boxes.realMenu = true;
  dlgtest::MenuKeyPresser user;  // each menu that opens gets "删除(&D)"'s key once
  user.Press(Qt::Key_D);
  // The service counts the deletes (each answered as usual, a little late).
  constexpr int kWatched = 50;
  const std::string method = "GroupFile.recycle";
  ASSERT_TRUE(server().SetFault({.method = method, .count = kWatched, .delayMs = 1}));
  boxes.answers = {IDYES, IDYES};
  Select({L"/a.txt"});
  RECT row{};
  ASSERT_TRUE(AtRow(L"/a.txt", [&](int at) { return files->List().GetItemRect(at, &row) != FALSE; }));
  MapWindowPoints(files->List().GetSafeHwnd(), Hwnd(), reinterpret_cast<POINT*>(&row), 2);
  dlgtest::ClickThroughLoop(Hwnd(), QPoint(row.left + 20, (row.top + row.bottom) / 2), Qt::RightButton,
                            [](MSG&) { return false; });
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/a.txt") < 0 && groups.PendingCount() == 0; }));
  // What the message queue still held has run.
  for (int i = 0; i < 20; ++i) dlgtest::PumpOnce();
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  int left = -1;
  for (const std::string& line : server().PendingFaults())
    if (line.rfind(method + " ", 0) == 0) left = std::stoi(line.substr(method.size() + 1));
  ASSERT_TRUE(server().ClearFaults());
  EXPECT_EQ(kWatched - left, 1) << "deletes sent";
  EXPECT_EQ(boxes.menus.size(), 1u);
  EXPECT_EQ(boxes.boxes.size(), 1u);  // one question
  boxes.realMenu = false;
}

// A folder made by the new-folder dialog: once the refreshed listing brings its row, the row
// opens for its name (the user manages the group, so may rename it).
TEST_F(NetGroupActionsTest, ANewFolderOpensForItsNameWhenItsRowArrives) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_EQ(GetInPlaceEdit()->GetSafeHwnd(), nullptr);
  ASSERT_TRUE(server().PutGroupFile("101", "/新建文件夹/", kMe));
  SendMessageW(Hwnd(), skydesk::WM_GROUP_DIR_CREATED, 1, Handed(skydesk::GroupRenameRequest{L"101", L"/新建文件夹", L"", 0}));
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/新建文件夹") >= 0 && GetInPlaceEdit()->GetSafeHwnd() != nullptr; }));
  EXPECT_TRUE(AtRow(L"/新建文件夹", [&](int row) { return row >= 0 && GetInPlaceEdit()->GetEditItem() == row; }));
  EXPECT_TRUE(boxes.boxes.empty());
  SendMessageW(GetInPlaceEdit()->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
}

namespace {
class OutsideWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"GroupTestOutsideWindow"; }
};
}  // namespace

// A listing shown hands the keys to the list when the focus is within the groups view (the
// loading page left it on the view), never when it is in another window.
TEST_F(NetGroupActionsTest, AListingShownTakesTheFocusOnlyFromWithinTheGroupsView) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  SetFocus(Hwnd());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == files->List().GetSafeHwnd(); }));

  OutsideWindow outside;
  ASSERT_NE(outside.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 20), nullptr);
  SetFocus(outside.GetHWND());
  ASSERT_EQ(GetFocus(), outside.GetHWND());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));
  EXPECT_EQ(GetFocus(), outside.GetHWND());
  DestroyWindow(outside.GetHWND());
}

TEST_F(NetGroupActionsTest, AFileOpensFromItsLocalCopyAfterTheOpenBoxHasFetchedIt) {
  ASSERT_TRUE(server().PutGroupFile("101", "/clip.mp4", kMe, "abcd"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 3));
  // A media file plays once it is whole on the disk; until then, and for two rows, it opens.
  auto openText = [&] { return groups_ui_test::TextOf(*view, CDlgNetGroup::kOpen); };
  Select({L"/clip.mp4"});
  EXPECT_EQ(openText(), L"打开");
  const std::wstring clip = files->RowKey(L"/clip.mp4");
  std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(clip)).parent_path());
  std::ofstream(std::filesystem::path(win::WideToUtf8(clip))) << "abcd";
  Select({L"/clip.mp4"});
  EXPECT_EQ(openText(), L"播放");
  Select({L"/clip.mp4", L"/a.txt"});
  EXPECT_EQ(openText(), L"打开");
  EXPECT_FALSE(Enabled(CDlgNetGroup::kOpen));

  const std::wstring key = files->RowKey(L"/a.txt");
  // While transfers are paused a file without its copy is not fetched: the user is told.
  host.syncRunning = false;
  Select({L"/a.txt"});
  Click(CDlgNetGroup::kOpen);
  ASSERT_TRUE(BoxShown(L"传输已暂停，不能打开文件，请恢复传输后重试。"));
  EXPECT_TRUE(boxes.dialogs.empty());
  host.syncRunning = true;
  boxes.boxes.clear();
  // The engine writes the file where it was asked to, and reports its end.
  binding.onDownload = [&](const groups_ui_test::GroupBinding::Upload& d) {
    std::ofstream(std::filesystem::path(win::WideToUtf8(d.local)) / "a.txt") << "abc";
    groups.OnGroupTransferEvent({.remotePath = d.remote, .gid = d.gid, .percent = 100, .done = 1});
  };
  int boxResult = 0;
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    ASSERT_NE(dynamic_cast<CDlgOpenFile*>(&dialog), nullptr);
    boxResult = dialog.DoModal(Hwnd());
  };
  Select({L"/a.txt"});
  Click(CDlgNetGroup::kOpen);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.openedFiles.empty(); }));
  EXPECT_EQ(boxResult, IDOK);
  EXPECT_EQ(boxes.openedFiles, (std::vector<std::wstring>{key}));
  ASSERT_EQ(binding.downloads.size(), 1u);
  EXPECT_EQ(binding.downloads[0].remote, L"/a.txt");
  EXPECT_EQ(binding.downloads[0].local + L"/a.txt", key);  // into the group's cache folder
  EXPECT_EQ(files->OpenFileWindow(), nullptr);

  // Now whole on the disk, the file opens from its copy at once (a double click here).
  boxes.onDialog = nullptr;
  const size_t dialogs = boxes.dialogs.size();
  AtRow(L"/a.txt", [&](int row) { return SendMessageW(Hwnd(), WM_LIST_ITEM_OPEN, 2, row); });
  ASSERT_TRUE(PumpUntil([&] { return boxes.openedFiles.size() == 2; }));
  EXPECT_EQ(boxes.openedFiles.back(), key);
  EXPECT_EQ(boxes.dialogs.size(), dialogs);
  EXPECT_EQ(binding.downloads.size(), 1u);

  // With a program: the chooser, or a number past the list's programs (the default action).
  Select({L"/a.txt"});
  ASSERT_TRUE(files->CanRunCommand(skydesk::GROUPCMD_OPEN_WITH_CHOOSER));
  files->RunCommand(skydesk::GROUPCMD_OPEN_WITH_CHOOSER);
  files->RunCommand(skydesk::GROUPCMD_OPEN_WITH_FIRST + 50);
  EXPECT_EQ(boxes.openedWith, (std::vector<std::wstring>{L"", L"", L"OpenAs_RunDLL", L""}));
  EXPECT_EQ(boxes.openedFiles.back(), key);
  Select({L"/docs"});
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_OPEN_WITH_CHOOSER));  // a folder has no program

  // A copy of another size (cut short, or an older version) is fetched again.
  std::ofstream(std::filesystem::path(win::WideToUtf8(key)), std::ios::trunc) << "ab";
  EXPECT_FALSE(files->HasLocalCopy(key));
  files->OpenItem(key);
  EXPECT_EQ(boxes.dialogs.size(), dialogs + 1);
}

// A double click opens the folder clicked even when the rows changed before the page took the
// list's message: a folder listed ahead of it, the order turned round, or the folder deleted
// (then nothing opens, not the row that took its place).
TEST_F(NetGroupActionsTest, ADoubleClickOpensTheFolderClickedThoughTheRowsChangedBeforeItsMessageCame) {
  ASSERT_TRUE(server().PutGroupFile("101", "/c/", kMe));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  const std::wstring root = L"我的共享群\\设计组<g 101>";
  ASSERT_NO_FATAL_FAILURE(Show(root, 3));  // c, docs, a.txt
  CFileListCtrlEx& list = files->List();
  // expected: the address shown then
  const dlgtest::ChangeCase<std::wstring> cases[] = {
      {"a folder listed ahead",
       [&] {
         ASSERT_TRUE(server().PutGroupFile("101", "/b/", kMe));
         PostMessageW(Hwnd(), skydesk::WM_GROUP_NAVIGATE, 0, 1);
         ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && Row(L"/b") >= 0; }));
       },
       root + L"\\c"},
      {"the order turned round",
       [&] {
         list.SetSortColumn(list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending() == 0, 0);
         ASSERT_TRUE(PumpUntil([&] { return Row(L"/a.txt") == 0; }));
       },
       root + L"\\c"},
      {"the folder deleted",
       [&] {
         Select({L"/c"});
         boxes.answers = {IDYES};
         Click(CDlgNetGroup::kDelete);
         ASSERT_TRUE(PumpUntil([&] { return Row(L"/c") < 0 && groups.PendingCount() == 0; }));
       },
       root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    if (Address() != root) ASSERT_NO_FATAL_FAILURE(Show(root, 4));
    RECT rect{};
    ASSERT_TRUE(PumpUntil([&] { return AtRow(L"/c", [&](int row) { return list.GetItemRect(row, &rect) && rect.bottom > rect.top; }); }));
    MSG open{};
    ASSERT_TRUE(dlgtest::DoubleClickAndTakePosted(list.GetSafeHwnd(), rect, WM_LIST_ITEM_OPEN, &open));
    ASSERT_NO_FATAL_FAILURE(c.apply());
    const size_t dialogs = boxes.dialogs.size();
    DispatchMessageW(&open);
    ASSERT_TRUE(PumpUntil([&] {
      return groups.PendingCount() == 0 && files->Page() != CGroupFileListView::kPageLoading && Address() == c.expected;
    })) << win::WideToUtf8(Address());
    groups_ui_test::PumpOnce();
    EXPECT_EQ(Address(), c.expected);
    EXPECT_EQ(boxes.dialogs.size(), dialogs) << "a file was opened";
  }
}

// The end of an upload batch lists the folder again a moment later, not at once: the rows the
// batch brought arrive with that listing.
TEST_F(NetGroupActionsTest, AnUploadBatchsEndListsTheFolderAgainAfterItsPause) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_TRUE(server().PutGroupFile("101", "/up.txt", kMe, "abc"));
  win::ManualClock clock(GetTickCount64());
  SendMessageW(Hwnd(), skydesk::WM_GROUP_BATCH_DONE, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  clock.Advance(CDlgNetGroup::kBatchRefreshMs - 1);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));  // a timer due by now has run, and its listing come
  EXPECT_EQ(groups.PendingCount(), 0u) << "listed before the pause ended";
  EXPECT_LT(Row(L"/up.txt"), 0);
  clock.Advance(1);
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/up.txt") >= 0; }));
  EXPECT_EQ(files->Page(), CGroupFileListView::kPageList);
}

// The one-row menu shows "打开" as its default item (what a double click does); no other item
// of it, and no item of the blank or the several-row menus, is a default.
TEST_F(NetGroupActionsTest, TheOneRowMenusDefaultItemIsOpen) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  const struct {
    std::vector<std::wstring> rows;
    std::vector<UINT> defaults;
  } cases[] = {{{L"/a.txt"}, {skydesk::GROUPCMD_OPEN_ROW}}, {{L"/docs"}, {skydesk::GROUPCMD_OPEN_ROW}},
               {{}, {}}, {{L"/a.txt", L"/docs"}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows.size()) + " rows");
    Select(c.rows);
    SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
    ASSERT_FALSE(boxes.menus.empty());
    std::vector<UINT> defaults;
    for (const auto& item : boxes.menus.back())
      if (item.isDefault) defaults.push_back(item.id);
    EXPECT_EQ(defaults, c.defaults);
    boxes.menus.clear();
  }
}

// Addresses typed by hand that name no folder of a group: letters, a group segment without
// "<", an unknown id. None leaves the file page's rows or its selection's status line behind.
TEST_F(NetGroupActionsTest, BadAddressesLeaveNoStaleRowsOrStatusLine) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  for (const std::wstring text : {L"abc", L"我的共享群\\设计组", L"我的共享群\\x<g 999>", L"我的共享群\\设计组<g 101x>\\nowhere"}) {
    SCOPED_TRACE(win::WideToUtf8(text));
    ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
    Select({L"/a.txt"});
    ASSERT_FALSE(statuses.empty());
    ASSERT_EQ(statuses.back().texts.front(), L"a.txt");
    Type(text);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_NE(Address(), text) << "the bar shows the place shown, not the text typed";
    if (view->CurrentPage() == ::kGroupPageFiles) {
      // Still (or again) a folder of group 101: its rows, nothing else. A row's name is its
      // cache path, under the group's own folder (the test's folder name may hold any digits).
      EXPECT_EQ(view->CurrentGroupId(), L"101");
      const std::wstring other = skydesk::CCloudCmdGroup::GroupCachePath(mirror.Root(), L"999", L"");
      CListItemsLock hold(files->List());
      for (int row = 0; row < files->List().GetItemCount(1); ++row)
        EXPECT_NE(std::wstring(files->List().GetItemName(row).GetString()).rfind(other, 0), 0u);
    } else {
      EXPECT_TRUE(statuses.back().texts.empty()) << "the file page's line stayed";
      EXPECT_EQ(statuses.back().icon, nullptr);
    }
  }
}

// A folder typed by hand that the group does not have: the service refuses its listing as a
// missing source, the view says so and opens the nearest folder above it that is there.
TEST_F(NetGroupActionsTest, ATypedFolderThatIsNotThereSaysSoAndOpensItsParent) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  notices.clear();
  Type(L"我的共享群\\设计组<g 101>\\nowhere");
  ASSERT_TRUE(PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.front(), L"当前文件夹不存在，为您跳到上一级！");
  ASSERT_TRUE(PumpUntil([&] {
    return groups.PendingCount() == 0 && !files->IsLoading() && Address() == L"我的共享群\\设计组<g 101>" &&
           files->List().GetItemCount(1) == 2;
  })) << win::WideToUtf8(Address());
  EXPECT_EQ(view->CurrentGroupId(), L"101");
}

// Opening another folder clears the rows at once: while it is not listed (here until the
// service's refusal is told) the file buttons are off and the status line no longer names the
// last folder's selection (the list, without the focus, tells no change of its own).
TEST_F(NetGroupActionsTest, WhileAnotherFolderLoadsTheButtonsAndStatusLineForgetTheLastSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt"});
  ASSERT_TRUE(view->GetControl(CDlgNetGroup::kDownload)->IsEnabled());
  ASSERT_EQ(statuses.back().texts.front(), L"a.txt");
  std::vector<int> enabled;
  std::vector<std::wstring> line{L"<not told>"};
  bool told = false;
  view->SetNoticeSink([&](const std::wstring&) {
    told = true;
    EXPECT_TRUE(files->IsLoading());
    for (int id : {CDlgNetGroup::kDownload, CDlgNetGroup::kCollect, CDlgNetGroup::kDelete, CDlgNetGroup::kOpen})
      if (view->GetControl(id)->IsEnabled()) enabled.push_back(id);
    line = statuses.back().texts;
  });
  SetFocus(Hwnd());  // as when the address was typed: the list does not hold the focus
  Type(L"我的共享群\\设计组<g 101>\\nowhere");
  ASSERT_TRUE(PumpUntil([&] { return told; }));
  EXPECT_EQ(enabled, std::vector<int>{});
  EXPECT_EQ(line, std::vector<std::wstring>{});
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && !files->IsLoading(); }));
}

// The file page's search box: what the user types there shows only the rows of the folder shown
// whose name holds it; another folder empties the box and shows every row; off the file page
// the box takes no text.
TEST_F(NetGroupActionsTest, TheSearchBoxFiltersTheRowsOfTheFolderShownByName) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  auto* box = dynamic_cast<CUISearchCtrl*>(view->GetControl(CDlgNetGroup::kSearch));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsEnabled());  // the home page
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_TRUE(box->IsEnabled());
  auto shown = [&] {
    std::vector<std::wstring> names;
    CListItemsLock hold(files->List());
    for (int row = 0; row < files->List().GetItemCount(1); ++row)
      if (files->List().IsItemEnabled(row)) names.push_back(files->List().GetCellText(row, 0).GetString());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(shown(), (std::vector<std::wstring>{L"a.txt", L"docs"}));
  // A click into the box, then the keys.
  const RECT r = box->GetPos();
  dlgtest::ClickThroughLoop(Hwnd(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                            [](MSG&) { return false; });
  ASSERT_TRUE(PumpUntil([&] { return box->GetEditWindow() != nullptr; }));
  dlgtest::TypeThroughLoop(Hwnd(), L"OC");
  ASSERT_TRUE(PumpUntil([&] { return shown() == std::vector<std::wstring>{L"docs"}; }));
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Backspace);
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Backspace);
  dlgtest::TypeThroughLoop(Hwnd(), L"zz");
  ASSERT_TRUE(PumpUntil([&] { return shown().empty(); }));
  EXPECT_EQ(files->List().GetItemCount(1), 2);  // hidden, not gone
  // Into the folder: the box is emptied, every row of it shows.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));
  EXPECT_TRUE(std::wstring(box->GetText().GetData()).empty());
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"inner.txt"});
}

// Space or Enter presses the view's button that Tab gave the focus, but only while the view's
// own window has the keys: once the user is in the file list, Enter is the list's, whatever
// button held the focus before.
TEST_F(NetGroupActionsTest, EnterInTheFileListDoesNotPressTheButtonTabReachedBefore) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_TRUE(TabTo(CDlgNetGroup::kSignIn));

  Select({L"/docs"});
  SetFocus(files->List().GetSafeHwnd());
  PressKey(Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_TRUE(boxes.events.empty()) << "the sign-in was pressed";
  EXPECT_TRUE(notices.empty());

  // Back on the view's window the same key presses it.
  SetFocus(Hwnd());
  PressKey(Qt::Key_Return);
  EXPECT_EQ(boxes.events, (std::vector<int>{194}));
}
