// The groups view against the cloud service stand-in: the tree of the groups the user manages
// and belongs to (badges, the count, numbers kept over a reload), address texts (built, read
// back, typed by hand), back and forward with the selection memory, replies that come after
// the user moved on, the relayed records and the card on the details button.
#include <QImage>

#include <algorithm>

#include "net_group_files_fixture.h"
#include "ui/window_wnd.h"

using namespace net_group_test;

TEST(NetGroupAddress, ReadsBackOnlyGroupAddresses) {
  const struct {
    const wchar_t* text;
    bool parses;
    const wchar_t* gid;
    const wchar_t* remote;
  } cases[] = {
      {L"我的共享群", true, L"", L"/"},
      {L"我的共享群\\", true, L"", L"/"},
      {L"我的共享群\\设计组<g 101>", true, L"101", L"/"},
      {L"我的共享群\\设计组<g 101>\\a\\b c\\", true, L"101", L"/a/b c"},
      {L"我的共享群\\101\\docs", true, L"101", L"/docs"},       // the id alone
      {L"我的共享群\\a<b<g 7>", true, L"7", L"/"},              // the last "<g " counts
      {L"我的共享群\\设计组", false, L"", L""},                 // no "<", no id
      {L"我的共享群\\x<g 1a2>", false, L"", L""},               // letters in the id
      {L"我的共享群\\x<g 12>tail", false, L"", L""},
      {L"我的共享群\\x<g >", false, L"", L""},
      {L"我的共享群\\x<g ../1>", false, L"", L""},
      {L"其他\\x<g 1>", false, L"", L""},
      {L"", false, L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring gid = L"?", remote = L"?";
    EXPECT_EQ(CDlgNetGroup::ParseAddress(c.text, gid, remote), c.parses) << win::WideToUtf8(c.text);
    if (c.parses) {
      EXPECT_EQ(gid, c.gid) << win::WideToUtf8(c.text);
      EXPECT_EQ(remote, c.remote) << win::WideToUtf8(c.text);
    }
  }
}


TEST_F(NetGroupViewTest, TreeHoldsTheGroupsTheUserManagesAndBelongsToAndKeepsTheirNumbers) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto entries = GroupEntries();
  // In the manager's order (oldest first); markup in a name is only text (full-width).
  std::vector<std::wstring> texts;
  for (auto* e : entries) texts.push_back(e->GetText().GetData());
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"设计组", L"读书／会＜b＞"}));
  EXPECT_EQ(std::wstring(view->FindTreeEntry(::kGroupNodeMyGroups)->GetText().GetData()),
            L"我的共享群  [2]");
  // The other member's two files are new to the user: the badge of that group only.
  ASSERT_TRUE(PumpUntil([&] { return GroupEntries().size() == 2 && GroupEntries()[1]->BadgeText() == L"2"; }));
  EXPECT_EQ(GroupEntries()[0]->BadgeText(), L"");
  // The hot groups entry is selected first, on the home page.
  EXPECT_EQ(view->CurrentItem(), ::kGroupNodeHotGroups);
  EXPECT_EQ(view->CurrentPage(), ::kGroupPageList);
  EXPECT_EQ(Address(), L"我的共享群");

  const int n101 = view->FindItemByGroupId(L"101"), n102 = view->FindItemByGroupId(L"102");
  EXPECT_GE(n101, ::kFirstGroupNodeId);
  EXPECT_NE(n101, n102);
  // A third group and a reload: the first two keep their numbers, the new one takes a new one.
  ASSERT_TRUE(server().CreateGroup({.gid = "103", .name = std::string(300, 'n'), .creator = kMe}));
  PostMessageW(Hwnd(), skydesk::WM_GROUP_VIEW_REFRESH, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return GroupEntries().size() == 3 && groups.PendingCount() == 0; }));
  EXPECT_EQ(view->FindItemByGroupId(L"101"), n101);
  EXPECT_EQ(view->FindItemByGroupId(L"102"), n102);
  EXPECT_GT(view->FindItemByGroupId(L"103"), std::max(n101, n102));
  EXPECT_EQ(std::wstring(GroupEntries()[2]->GetText().GetData()), std::wstring(300, L'n'));
  // The splitter dragged: the tree and the address bar follow, the width is stored.
  CUIControl* splitter = view->GetControl(CDlgNetGroup::kSplitter);
  splitter->SetPos(RECT{210, 0, 212, 460});
  TNotifyUI moved;
  moved.Type = NotifyExpand;
  moved.pSender = splitter;
  view->Notify(moved);
  EXPECT_EQ(config->GetInt(L"SharingLeftWidth"), 210);
  EXPECT_EQ(view->GetControl(CDlgNetGroup::kTree)->GetPos().right, 210);
  EXPECT_EQ(view->GetControl(CDlgNetGroup::kBack)->GetPos().left, 214);
  EXPECT_EQ(view->AddressText(L"103", L"/"), L"我的共享群\\" + std::wstring(300, L'n') + L"<g 103>");
}

TEST_F(NetGroupViewTest, AddressBackAndForwardRestoreTheSelectionGoingUpOrBackOnly) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // A click on the group's entry: its root.
  TNotifyUI click;
  click.Type = NotifyItemSelect;
  click.pSender = view->FindTreeEntry(view->FindItemByGroupId(L"101"));
  ASSERT_NE(click.pSender, nullptr);
  view->Notify(click);
  Listing root = NextListing(L"101");
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");
  EXPECT_EQ(root.names, (std::vector<std::wstring>{L"a.txt", L"docs"}));
  EXPECT_EQ(view->CurrentPage(), ::kGroupPageFiles);
  EXPECT_EQ(pages.opened.back(), L"101|20001|/");
  view->RememberSelection(L"docs");

  // Going down restores nothing.
  Type(L"我的共享群\\设计组<g 101>\\docs");
  Listing docs = NextListing(L"101");
  EXPECT_EQ(docs.names, (std::vector<std::wstring>{L"inner.txt"}));
  EXPECT_EQ(docs.reselect, L"");
  view->RememberSelection(L"inner.txt");
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kBack)->IsEnabled());
  EXPECT_FALSE(view->GetControl(CDlgNetGroup::kForward)->IsEnabled());

  EXPECT_EQ(ClickForListing(CDlgNetGroup::kBack, L"101").reselect, L"docs");
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kForward)->IsEnabled());
  EXPECT_EQ(ClickForListing(CDlgNetGroup::kForward, L"101").reselect, L"inner.txt");
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>\\docs");
  // Going up by hand, with the id alone: the remembered item again.
  Type(L"我的共享群\\101");
  EXPECT_EQ(NextListing(L"101").reselect, L"docs");
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");

  // Texts typed by hand that name no group the user has.
  const size_t listed = pages.listings.size();
  for (const wchar_t* typed : {L"我的共享群\\设计组", L"我的共享群\\x<g 1a>", L"别处\\a"}) {
    Type(typed);
    ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>"; })) << win::WideToUtf8(typed);
  }
  Type(L"我的共享群\\x<g 999>");
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群" && view->CurrentPage() == ::kGroupPageList; }));
  EXPECT_EQ(view->CurrentGroupId(), L"");
  EXPECT_EQ(view->CurrentItem(), ::kGroupNodeHotGroups);
  PumpUntil([this] { return groups.PendingCount() == 0; });
  EXPECT_EQ(pages.listings.size(), listed);
  EXPECT_TRUE(notices.empty());
}

TEST_F(NetGroupViewTest, RepliesForAGroupOrFolderTheUserLeftShowNoRows) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The user opens 101's folder and moves to 102 before the answer comes.
  Type(L"我的共享群\\设计组<g 101>\\docs");
  Type(L"我的共享群\\102");
  const Listing shown = NextListing(L"102");
  EXPECT_EQ(shown.names, (std::vector<std::wstring>{L"book.txt", L"notes.txt"}));
  for (const auto& l : pages.listings) EXPECT_EQ(l.gid, L"102") << "a row of the group left behind";
  EXPECT_EQ(Address(), L"我的共享群\\读书／会＜b＞<g 102>");

  // Late answers of another group or another folder of this group: dropped (and freed).
  const size_t before = pages.listings.size();
  for (const auto& [gid, path] : {std::pair{L"101", L"/docs"}, std::pair{L"102", L"/old"}}) {
    const skydesk::GroupFolderRequest request{.gid = gid, .path = path};
    EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUP_FOLDER_CACHED, 0, Handed(request)), -1);
    EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUP_FOLDER_FAILED, 10108, Handed(request)), -1);
  }
  EXPECT_EQ(pages.listings.size(), before);
  EXPECT_TRUE(notices.empty());

  // The user quits 102 from its card: the group goes from the tree, the view to my groups.
  PostMessageW(Hwnd(), skydesk::WM_GROUP_CARD_LEAVE, 0, ViewText<skydesk::WM_GROUP_CARD_LEAVE>(L"102"));
  ASSERT_TRUE(PumpUntil([&] { return GroupEntries().size() == 1 && groups.PendingCount() == 0; }));
  EXPECT_EQ(questions, (std::vector<std::wstring>{L"您确定退出群 读书／会＜b＞ 吗？"}));
  EXPECT_EQ(view->FindItemByGroupId(L"102"), -1);
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群"; }));
  EXPECT_EQ(view->CurrentPage(), ::kGroupPageList);
}

TEST_F(NetGroupViewTest, AMissingFolderOpensItsParentWithTheMessage) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(L"我的共享群\\设计组<g 101>\\docs");
  NextListing(L"101");
  EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUP_FOLDER_FAILED, 10108,
                        Handed(skydesk::GroupFolderRequest{.gid = L"101", .path = L"/docs"})),
            0);
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"当前文件夹不存在，为您跳到上一级！"}));
  EXPECT_EQ(NextListing(L"101").names, (std::vector<std::wstring>{L"a.txt", L"docs"}));
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");
  // Group information that cannot be had: all my groups, and the last group forgotten.
  EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUP_FOLDER_FAILED, 10210,
                        Handed(skydesk::GroupFolderRequest{.gid = L"101", .path = L"/"})),
            0);
  EXPECT_EQ(notices.back(), L"群信息获取失败，为您跳到群首页！");
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群"; }));
  EXPECT_EQ(std::wstring(config->GetString(L"LastSelectGroupID").GetString()), L"");
}

TEST_F(NetGroupViewTest, TheFirstListFetchesTheGroupsLogosAndTheTreeMadeAgainKeepsTheGroupShown) {
  ASSERT_TRUE(server().CreateGroup({.gid = "103", .name = "有标志", .creator = kMe, .ctime = "2026-01-03 10:00:00",
                                    .logo = "http://logo.test/103.png"}));
  config->SetString(L"LastSelectGroupID", L"102");
  ASSERT_NO_FATAL_FAILURE(Open(3));
  ASSERT_TRUE(PumpUntil([&] { return view->CurrentGroupId() == L"102" && !binding.thumbs.empty(); }));
  ASSERT_EQ(binding.thumbs.size(), 1u);
  EXPECT_EQ(binding.thumbs[0].source, L"http://logo.test/103.png");
  groups_ui_test::Scratch stored;
  const std::wstring file = stored.File("103.png", 0);
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(0xff4290e4);
  ASSERT_TRUE(picture.save(QString::fromStdWString(file), "PNG"));
  groups.OnThumbnailReady(binding.thumbs[0].target, file);
  auto logoOf = [&](const std::wstring& gid) {
    std::vector<skydesk::CloudGroupInfo> list;
    groups.GetGroupList(list);
    for (const auto& group : list)
      if (group.gid == gid) return group.logoFile;
    return std::wstring(L"<none>");
  };
  ASSERT_TRUE(PumpUntil([&] { return logoOf(L"103") == file && groups.PendingCount() == 0; }));
  groups_ui_test::PumpOnce();
  // The tree made again with the logo still marks the group shown.
  EXPECT_EQ(view->CurrentGroupId(), L"102");
  EXPECT_EQ(view->CurrentItem(), view->FindItemByGroupId(L"102"));
  EXPECT_EQ(Address(), L"我的共享群\\读书／会＜b＞<g 102>");
  EXPECT_EQ(binding.thumbs.size(), 1u);  // the list announced with its logos asks for none again
  // 102's new files (the other member's) were counted after it opened: seen, so cleared.
  int unseen = 0;
  EXPECT_TRUE(PumpUntil([&] {
    return !groups.HasFileUpdateCount(L"102", &unseen) && groups.PendingCount() == 0 &&
           view->FindTreeEntry(view->FindItemByGroupId(L"102"))->BadgeText() == L"";
  }));
}

TEST_F(NetGroupViewTest, TheLastGroupIsRestoredOnceAfterTheFirstList) {
  config->SetString(L"LastSelectGroupID", L"102");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpUntil([&] { return !pages.listings.empty() && pages.listings.back().gid == L"102"; }));
  EXPECT_EQ(pages.listings.back().names, (std::vector<std::wstring>{L"book.txt", L"notes.txt"}));
  EXPECT_EQ(view->CurrentGroupId(), L"102");
  EXPECT_EQ(Address(), L"我的共享群\\读书／会＜b＞<g 102>");
  EXPECT_EQ(view->CurrentItem(), view->FindItemByGroupId(L"102"));
  Type(L"我的共享群\\101");
  NextListing(L"101");
  EXPECT_EQ(std::wstring(config->GetString(L"LastSelectGroupID").GetString()), L"101");
  // A later list keeps the group shown.
  PostMessageW(Hwnd(), skydesk::WM_GROUP_VIEW_REFRESH, 0, 0);
  EXPECT_EQ(NextListing(L"101").names, (std::vector<std::wstring>{L"a.txt", L"docs"}));
  EXPECT_EQ(view->CurrentGroupId(), L"101");
}

TEST_F(NetGroupViewTest, RelayedRecordsAreSentThenFreedAndTheCardOpensOnTheDetailsButton) {
  ASSERT_NO_FATAL_FAILURE(Open());
  dlgtest::Recorder relay;
  ASSERT_NE(relay.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  std::vector<std::wstring> seen;
  relay.hook = [&](UINT msg, WPARAM, LPARAM lParam) {
    if (msg == skydesk::WM_GROUP_TRANSFER_UPDATE) {
      const auto item = skydesk::TakeGroupResult<skydesk::GroupTransferItem>(lParam);
      seen.push_back(item != nullptr ? item->gid : L"(nothing lent)");
    }
    if (msg == skydesk::WM_GROUP_DUMP_TO_PAN_DONE || msg == skydesk::WM_GROUP_DUMP_TO_GROUP_DONE) {
      const auto result = skydesk::TakeGroupDumpResult(lParam);
      seen.push_back(result != nullptr ? result->target : L"(nothing lent)");
    }
  };
  view->SetRelayWindow(relay.GetHWND());
  // The transfer and copy results come by number: made-up numbers and real addresses relay nothing.
  skydesk::GroupTransferItem item;
  item.gid = L"forged";
  const skydesk::GroupDumpResult real{.target = L"forged"};
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    PostMessageW(Hwnd(), skydesk::WM_GROUP_DUMP_TO_PAN_DONE, 0, forged);
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&item)})
    PostMessageW(Hwnd(), skydesk::WM_GROUP_TRANSFER_UPDATE, 0, forged);
  item.gid = L"101";
  PostMessageW(Hwnd(), skydesk::WM_GROUP_TRANSFER_UPDATE, 0, Handed(item));
  for (UINT msg : {skydesk::WM_GROUP_DUMP_TO_PAN_DONE, skydesk::WM_GROUP_DUMP_TO_GROUP_DONE}) {
    auto result = std::make_unique<skydesk::GroupDumpResult>();
    result->target = msg == skydesk::WM_GROUP_DUMP_TO_PAN_DONE ? L"pan" : L"group";
    PostMessageW(Hwnd(), msg, 0, static_cast<LPARAM>(PostedRecords<skydesk::GroupDumpResult>::Hand(std::move(result))));
  }
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"101", L"pan", L"group"}));
  // Without a receiver the record is still taken and freed.
  view->SetRelayWindow(nullptr);
  const LPARAM alone = Handed(skydesk::GroupTransferItem{});
  PostMessageW(Hwnd(), skydesk::WM_GROUP_TRANSFER_UPDATE, 0, alone);
  groups_ui_test::PumpOnce();
  EXPECT_EQ(skydesk::TakeGroupResult<skydesk::GroupTransferItem>(alone), nullptr);
  DestroyWindow(relay.GetHWND());

  // No group shown: no card.
  EXPECT_FALSE(view->ShowGroupCard());
  Type(L"我的共享群\\101");
  NextListing(L"101");
  TNotifyUI enter;
  enter.Type = NotifyMouseEnter;
  enter.pSender = view->GetControl(CDlgNetGroup::kDetails);
  RECT rc = enter.pSender->GetPos();
  POINT middle{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(Hwnd(), &middle);
  SetCursorPos(middle.x, middle.y);
  view->Notify(enter);
  ASSERT_TRUE(PumpUntil([&] { return view->Card() != nullptr && view->Card()->GetHWND() != nullptr && IsWindow(view->Card()->GetHWND()); }));
  EXPECT_EQ(view->Card()->Group().gid, L"101");
  groups_ui_test::Picture(Hwnd(), "net_group_view");
  // The mouse leaves both: the card closes.
  SetCursorPos(0, 0);
  TNotifyUI leave = enter;
  leave.Type = NotifyMouseLeave;
  view->Notify(leave);
  const HWND card = view->Card()->GetHWND();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(card); }));
}

namespace {

skydesk::CloudFileInfo Record(const std::wstring& path, const std::wstring& name, bool folder = false) {
  skydesk::CloudFileInfo info;
  info.path = path;
  info.name = name;
  info.folder = folder;
  info.size = 3;
  return info;
}

// The name cells of the rows shown, sorted (the list's own order follows its sort column).
std::vector<std::wstring> Rows(skydesk::CGroupFileListView& files) {
  std::vector<std::wstring> out;
  CFileListCtrlEx& list = files.List();
  CListItemsLock hold(list);
  for (int row = 0; row < list.GetItemCount(1); ++row) {
    if (list.IsItemEnabled(row)) out.push_back(list.GetCellText(row, 0).GetString());
  }
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A window that follows the manager and answers its deletes' results as the picture viewer
// does: nonzero for the deletes it sent (the ones of group "101" here).
class DeleteFollower : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"NetGroupDeleteFollower"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != skydesk::WM_GROUP_RECYCLED) return CWindowWnd::HandleMessage(msg, wParam, lParam);
    const auto recycled = skydesk::TakeGroupResult<skydesk::GroupRecycleRequest>(lParam);
    lent.push_back(recycled != nullptr ? recycled->result : -1);
    return recycled != nullptr && recycled->gid == L"101" ? 1 : 0;
  }
  std::vector<int> lent;  // the result of each answer lent, -1 for none
};

TEST_F(NetGroupViewTest, AnswersToDeletesAreLentToTheManagersWindowsAndAFailureTheyToldIsNotToldAgain) {
  ASSERT_NO_FATAL_FAILURE(Open());
  DeleteFollower follower;
  ASSERT_NE(follower.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  groups.AddNotifyWindow(follower.GetHWND());
  Type(L"我的共享群\\101");
  NextListing(L"101");
  const struct {
    std::wstring gid;
    WPARAM parsed;
    int result;
    bool toPage;  // the file page hears it (and tells the user of a failure)
  } cases[] = {
      {L"101", 0, 10122, false},  // the follower's failure: it told the user
      {L"101", 1, 0, true},       // the follower's success: the page removes the rows
      {L"102", 0, 10122, true},   // a delete the follower did not send
  };
  for (const auto& c : cases) {
    pages.fileResults.clear();
    follower.lent.clear();
    const skydesk::GroupRecycleRequest recycled{.gid = c.gid, .sentPaths = {L"/a.txt"}, .result = c.result};
    PostMessageW(Hwnd(), skydesk::WM_GROUP_RECYCLED, c.parsed, Handed(recycled));
    ASSERT_TRUE(PumpUntil([&] { return !follower.lent.empty(); })) << c.gid << c.result;
    groups_ui_test::PumpOnce();
    EXPECT_EQ(follower.lent, std::vector<int>{c.result});
    EXPECT_EQ(pages.fileResults, c.toPage ? std::vector<UINT>{skydesk::WM_GROUP_RECYCLED} : std::vector<UINT>{})
        << c.gid << " " << c.result;
  }
  groups.RemoveNotifyWindow(follower.GetHWND());
  DestroyWindow(follower.GetHWND());
}

TEST_F(NetGroupViewTest, FileListShowsTheFoldersRowsAndOnlyTheRowsOfTheLatestListing) {
  const std::wstring longName = std::wstring(296, L'长') + L".txt";
  ASSERT_NO_FATAL_FAILURE(Open());
  skydesk::CGroupFileListView files(mirror.Root());
  ASSERT_TRUE(files.Create(Hwnd(), RECT{240, 40, 896, 460}));
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageNone);
  TeePages tee(pages, files);
  view->SetPages(&tee);

  Type(L"我的共享群\\设计组<g 101>");
  NextListing(L"101");
  EXPECT_EQ(files.GetGroupId(), L"101");
  EXPECT_EQ(files.GetCreatorId(), L"20001");
  EXPECT_EQ(Rows(files), Sorted({L"a.txt", L"docs"}));
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageList);
  EXPECT_TRUE(IsWindowVisible(files.List().GetSafeHwnd()));
  // Rows are keyed by their cache path; the columns carry the record.
  {
    CListItemsLock hold(files.List());
    const int a = files.List().FindItem(files.RowKey(L"/a.txt").c_str());
    ASSERT_GE(a, 0);
    EXPECT_EQ(std::wstring(files.List().GetCellText(a, skydesk::CGroupFileListView::kSize).GetString()), L"1 KB");
    EXPECT_EQ(std::wstring(files.List().GetCellText(a, skydesk::CGroupFileListView::kHot).GetString()), L"0");
    const int docs = files.List().FindItem(files.RowKey(L"/docs").c_str());
    ASSERT_GE(docs, 0);
    EXPECT_EQ(std::wstring(files.List().GetCellText(docs, skydesk::CGroupFileListView::kSize).GetString()), L"");
  }

  // The next listing no longer names a.txt: its row goes, the other stays the same row.
  files.ShowListing(L"101", {Record(L"/", L"", true), Record(L"/docs", L"docs", true)}, L"");
  EXPECT_EQ(Rows(files), (std::vector<std::wstring>{L"docs"}));
  EXPECT_EQ(files.List().GetItemCount(1), 1);
  EXPECT_EQ(files.List().FindItem(files.RowKey(L"/a.txt").c_str()), -1);
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageList);
  // A folder that has become empty: no rows kept hidden, the empty guide.
  files.ShowListing(L"101", {Record(L"/", L"", true)}, L"");
  EXPECT_EQ(files.List().GetItemCount(1), 0);
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageEmpty);
  EXPECT_FALSE(IsWindowVisible(files.List().GetSafeHwnd()));

  // Another folder from the service.
  Type(L"我的共享群\\设计组<g 101>\\docs");
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && Rows(files).size() == 1; }));
  EXPECT_EQ(files.CurrentFolder(), L"/docs");
  EXPECT_EQ(Rows(files), (std::vector<std::wstring>{L"inner.txt"}));

  // Replies for a folder or group the user has left change nothing.
  const auto before = Rows(files);
  files.ShowListing(L"101", {Record(L"/", L"", true), Record(L"/a.txt", L"a.txt")}, L"");
  files.ShowListing(L"102", {Record(L"/docs", L"", true), Record(L"/docs/x.txt", L"x.txt")}, L"");
  files.ShowListing(L"101", {}, L"");
  EXPECT_EQ(Rows(files), before);
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageList);

  // Names holding '/' or '<' or of 300 characters are only text; a path that would leave the group's cache gets no row;
  // a shortcut's ending is not shown; the reselected row is the only one selected.
  files.ShowListing(L"101",
                    {Record(L"/docs", L"", true), Record(L"/docs/inner.txt", L"inner.txt"),
                     Record(L"/docs/ab.txt", L"a/b.txt"), Record(L"/docs/<b>.txt", L"<b>.txt"),
                     Record(L"/docs/" + longName, longName),
                     Record(L"/docs/../../x.txt", L"x.txt"),
                     Record(L"/docs/go.LNK", L"go.LNK")},
                    files.RowKey(L"/docs/ab.txt"));
  EXPECT_EQ(Rows(files), Sorted({L"inner.txt", L"a/b.txt", L"<b>.txt", longName, L"go"}));
  EXPECT_GE(files.List().FindItem(files.RowKey(L"/docs/go.LNK").c_str()), 0);
  {
    CListItemsLock hold(files.List());
    const auto selected = files.List().GetSelectedItems(true);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], files.List().FindItem(files.RowKey(L"/docs/ab.txt").c_str()));
  }

  // Another folder: the rows go at once and the loading page shows until its listing.
  files.OpenFolder(L"101", L"20001", L"/");
  EXPECT_EQ(files.List().GetItemCount(1), 0);
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageLoading);
  files.ShowListingFailed();
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageFailed);
  EXPECT_FALSE(IsWindowVisible(files.List().GetSafeHwnd()));
  // The home page's calls leave the file page hidden.
  files.ShowListing(L"101", {Record(L"/", L"", true), Record(L"/a.txt", L"a.txt")}, L"");
  EXPECT_TRUE(IsWindowVisible(files.List().GetSafeHwnd()));
  files.ShowPage(::kGroupPageList);
  EXPECT_FALSE(IsWindowVisible(files.List().GetSafeHwnd()));
  view->SetPages(&pages);
}

TEST_F(NetGroupViewTest, FileListNameFilterShowsMatchingRowsOverLaterListingsUntilAnotherFolder) {
  ASSERT_NO_FATAL_FAILURE(Open());
  skydesk::CGroupFileListView files(mirror.Root());
  ASSERT_TRUE(files.Create(Hwnd(), RECT{240, 40, 896, 460}));
  files.OpenFolder(L"101", L"20001", L"/");
  const std::vector<skydesk::CloudFileInfo> listing = {
      Record(L"/", L"", true),          Record(L"/Report.TXT", L"Report.TXT"), Record(L"/my report.doc", L"my report.doc"),
      Record(L"/re", L"re", true),      Record(L"/go.lnk", L"go.lnk"),         Record(L"/報告.txt", L"報告.txt")};
  files.ShowListing(L"101", listing, L"");
  const auto all = Rows(files);
  ASSERT_EQ(all.size(), 5u);

  const struct {
    const wchar_t* text;
    bool substring;
    std::vector<std::wstring> shown;
  } cases[] = {
      {L"re", false, {L"Report.TXT", L"re"}},                        // starts with, any case
      {L"RE", true, {L"Report.TXT", L"my report.doc", L"re"}},       // holds, any case
      {L"report.txt", false, {L"Report.TXT"}},                       // the whole name
      {L"report.txt ", false, {}},                                   // longer than every name it starts
      {L"go", false, {L"go"}},                                       // the name shown, not the key
      {L".lnk", true, {}},
      {L"報", false, {L"報告.txt"}},
      {L"zzz", true, {}},
      {L"", false, all},
  };
  for (const auto& c : cases) {
    files.FilterByName(c.text, c.substring);
    EXPECT_EQ(Rows(files), Sorted(c.shown)) << "filter \"" << c.text << "\" substring " << c.substring;
    EXPECT_EQ(files.List().GetItemCount(1), 5);
  }
  // A refresh under a filter matching nothing leaves the file list, not the empty folder's guide.
  files.FilterByName(L"zzz", true);
  files.ShowListing(L"101", listing, L"");
  EXPECT_EQ(Rows(files), std::vector<std::wstring>{});
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageList);

  // A quiet refresh of the folder keeps the filter over its rows, old and new.
  files.FilterByName(L"RE", false);
  auto refreshed = listing;
  refreshed.push_back(Record(L"/readme", L"readme"));
  files.ShowListing(L"101", refreshed, L"");
  EXPECT_EQ(Rows(files), Sorted({L"Report.TXT", L"re", L"readme"}));
  // The folder becoming empty still shows its guide.
  files.ShowListing(L"101", {Record(L"/", L"", true)}, L"");
  EXPECT_EQ(files.Page(), skydesk::CGroupFileListView::kPageEmpty);
  // Another folder starts without it.
  files.OpenFolder(L"101", L"20001", L"/re");
  files.ShowListing(L"101", {Record(L"/re", L"", true), Record(L"/re/x.txt", L"x.txt")}, L"");
  EXPECT_EQ(Rows(files), (std::vector<std::wstring>{L"x.txt"}));
}

TEST_F(NetGroupViewTest, FileListColumnWidthsComeBackClampedIntoTheirRanges) {
  ASSERT_NO_FATAL_FAILURE(Open());
  config->SetIntByName(L"GroupFileListNameWidth", 1000);
  config->SetIntByName(L"GroupFileLisTypeWidth", 150);
  config->SetIntByName(L"GroupFileListSizeWidth", 10);
  {
    skydesk::CGroupFileListView files(mirror.Root());
    files.SetConfig(config.get());
    ASSERT_TRUE(files.Create(Hwnd(), RECT{240, 40, 896, 460}));
    // Name, hot, size, time, sharer, type; a missing key reads 50, the range's minimum.
    std::vector<int> widths;
    for (int column = 0; column < 6; ++column) widths.push_back(files.List().GetColumnWidth(column));
    EXPECT_EQ(widths, (std::vector<int>{550, 60, 80, 80, 80, 150}));
    files.List().SetColumnWidth(skydesk::CGroupFileListView::kTime, 400);
  }
  EXPECT_EQ(config->GetColumnWidth(L"GroupFileListTimeWidth"), 270);
  EXPECT_EQ(config->GetColumnWidth(L"GroupFileListNameWidth"), 550);
  EXPECT_EQ(config->GetColumnWidth(L"GroupFileLisTypeWidth"), 150);
}

// The view closed (the main window going, an account switch) before it read what the manager
// and its own pages posted: every record is taken with it, and the manager's helper takes only
// the messages that carry one of its records.
TEST_F(NetGroupViewTest, RecordsStillQueuedWhenTheViewClosesAreFreedWithIt) {
  using namespace skydesk;
  ASSERT_NO_FATAL_FAILURE(Open());
  const HWND hwnd = Hwnd();
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<bool(LPARAM)> take;  // true when the record was still handed out
  };
  auto taken = [](auto take) { return [take](LPARAM n) { return take(n) != nullptr; }; };
  const GroupFolderRequest request{.gid = L"101", .path = L"/docs"};
  // The manager's records, then a count (no record) and the window's own posts.
  auto post = [&] {
    std::vector<Posted> posts = {
        {WM_GROUP_FOLDER_LISTED, 0, Handed(GroupFolderListing{request, std::vector<CloudFileInfo>(2)}),
         taken(TakeGroupResult<GroupFolderListing>)},
        {WM_GROUP_FOLDER_CACHED, 0, Handed(request), taken(TakeGroupResult<GroupFolderRequest>)},
        {WM_GROUP_SIGNIN_RESULT, 0, Handed(GroupSignInResult{}), taken(TakeGroupResult<GroupSignInResult>)},
        {WM_GROUP_TRANSFER_UPDATE, 0, Handed(GroupTransferItem{}), taken(TakeGroupResult<GroupTransferItem>)},
        {WM_GROUP_DUMP_TO_PAN_DONE, 0, Handed(GroupDumpResult{}), taken(TakeGroupDumpResult)},
        {WM_GROUP_JOIN_RESULT, 0, ResultText<WM_GROUP_JOIN_RESULT>(L"101"),
         taken(GroupResultText<WM_GROUP_JOIN_RESULT>::Take)},
        {WM_GROUP_UPDATE_COUNT, 3, 0, nullptr},
        {WM_GROUP_SHOW_PATH, static_cast<WPARAM>(ViewText<WM_GROUP_SHOW_PATH>(L"/a")), 0,  // its text in wParam
         taken(GroupViewText<WM_GROUP_SHOW_PATH>::Take)},
        {WM_GROUP_CARD_LEAVE, 1, ViewText<WM_GROUP_CARD_LEAVE>(L"101"), taken(GroupViewText<WM_GROUP_CARD_LEAVE>::Take)},
        {WM_GROUPLIST_IMPORT, 0, Handed(GroupImportPaths{{L"/mirror/x"}}), taken(PostedRecords<GroupImportPaths>::Take)},
    };
    for (const Posted& p : posts) EXPECT_TRUE(PostMessageW(hwnd, p.message, p.wParam, p.lParam)) << p.message;
    return posts;
  };
  const UINT mine[] = {WM_GROUP_SHOW_PATH, WM_GROUP_CARD_LEAVE, WM_GROUPLIST_IMPORT};
  const auto first = post();
  EXPECT_EQ(CCloudCmdGroup::ReleaseQueuedResults(hwnd), 6u);
  EXPECT_EQ(CCloudCmdGroup::ReleaseQueuedResults(nullptr), 0u);
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_GROUP_FOLDER_LISTED, WM_GROUP_FOLDER_CACHED, PM_NOREMOVE));
  for (UINT message : mine) EXPECT_TRUE(PeekMessageW(&m, hwnd, message, message, PM_NOREMOVE)) << message;
  for (const Posted& p : first)
    if (p.take && std::find(std::begin(mine), std::end(mine), p.message) == std::end(mine))
      EXPECT_FALSE(p.take(p.lParam)) << "taken by the helper: " << p.message;
  const auto second = post();  // a second set, for the window to take as it goes
  DestroyWindow(hwnd);
  EXPECT_FALSE(PeekMessageW(&m, hwnd, 0, 0, PM_NOREMOVE));
  for (const auto* set : {&first, &second})
    for (const Posted& p : *set)
      if (p.take) EXPECT_FALSE(p.take(p.message == WM_GROUP_SHOW_PATH ? p.wParam : p.lParam)) << p.message;
}

// Any process of the user can post the view's messages with numbers of its own. Made-up
// numbers, addresses of real records of this process and numbers handed out for another
// message show, change, ask for and free nothing; the real road goes on working after them.
TEST_F(NetGroupViewTest, NumbersTheViewWasNotHandedShowChangeAndFreeNothing) {
  using namespace skydesk;
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(L"我的共享群\\设计组<g 101>");
  NextListing(L"101");
  const GroupFolderRequest shown{.gid = L"101", .path = L"/"};
  const GroupFolderListing listing{shown, {}};
  const GroupRecycleRequest recycled{.gid = L"101", .sentPaths = {L"/a.txt"}};
  const GroupRenameRequest renamed{L"101", L"/a.txt", L"/b.txt", 10108};
  const GroupKickRequest kicked{L"101", L"20002", L"x", 0, 10210};
  const GroupSignInResult signedIn{1024, 2};
  GroupTransferItem item;
  item.gid = L"101";
  const GroupImportPaths imported{{L"/mirror/x"}};
  const GroupThumbNotice notice{L"/a.txt", L"/tmp/a.png"};
  const std::wstring text = L"101";
  auto at = [](const auto& record) { return reinterpret_cast<LPARAM>(&record); };
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM real;  // the address of a record of the message's kind
  } cases[] = {
      {WM_GROUP_FOLDER_LISTED, 0, at(listing)},    {WM_GROUP_FOLDER_CACHED, 0, at(shown)},
      {WM_GROUP_FOLDER_FAILED, 10108, at(shown)},  {WM_GROUP_RECYCLED, 1, at(recycled)},
      {WM_GROUP_RENAME_DONE, 1, at(renamed)},      {WM_GROUP_DIR_CREATED, 1, at(renamed)},
      {WM_GROUP_MEMBER_KICKED, 1, at(kicked)},     {WM_GROUP_SIGNIN_RESULT, 0, at(signedIn)},
      {WM_GROUP_NODE_FOUND, 0, at(text)},          {WM_GROUP_JOIN_RESULT, 0, at(text)},
      {WM_GROUP_COUNT_CLEARED, 0, at(text)},       {WM_GROUP_JOINED, 0, at(text)},
      {WM_GROUP_CARD_LEAVE, 1, at(text)},          {WM_GROUP_TRANSFER_UPDATE, 0, at(item)},
      {WM_GROUPLIST_COLLECT, 0, at(text)},         {WM_GROUPLIST_IMPORT, 0, at(imported)},
      {WM_GROUP_THUMB_NOTICE, 0, at(notice)},
  };
  auto state = [&] {
    return std::make_tuple(Address(), view->CurrentGroupId(), pages.listings.size(), pages.fileResults.size(),
                           notices.size(), questions.size(), host.links.size(), boxes.boxes.size(),
                           GroupEntries().size(), groups.PendingCount());
  };
  const auto before = state();
  for (const auto& c : cases)
    for (LPARAM forged : {LPARAM{0x5eed1234}, c.real}) PostMessageW(Hwnd(), c.message, c.wParam, forged);
  // The paths of the address bar come in wParam (0 for navigate is the refresh, not a forgery).
  const std::wstring path = view->LocalPathOf(L"102", L"/");
  for (UINT message : {UINT(WM_GROUP_SHOW_PATH), UINT(WM_GROUP_NAVIGATE)})
    for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(path.c_str())})
      PostMessageW(Hwnd(), message, forged, 1);
  // Numbers handed out for another message.
  const LPARAM showPath = ViewText<WM_GROUP_SHOW_PATH>(path);
  const LPARAM joined = ResultText<WM_GROUP_JOIN_RESULT>(L"101");
  const LPARAM cached = Handed(shown);
  PostMessageW(Hwnd(), WM_GROUP_NAVIGATE, static_cast<WPARAM>(showPath), 1);
  PostMessageW(Hwnd(), WM_GROUP_CARD_LEAVE, 0, showPath);
  PostMessageW(Hwnd(), WM_GROUP_COUNT_CLEARED, 0, joined);
  PostMessageW(Hwnd(), WM_GROUP_NODE_FOUND, 0, joined);
  PostMessageW(Hwnd(), WM_GROUP_RECYCLED, 1, cached);
  for (int i = 0; i < 5; ++i) groups_ui_test::PumpOnce();
  EXPECT_EQ(state(), before);
  EXPECT_NE(GroupViewText<WM_GROUP_SHOW_PATH>::Take(static_cast<WPARAM>(showPath)), nullptr) << "left handed out";
  EXPECT_NE(GroupResultText<WM_GROUP_JOIN_RESULT>::Take(joined), nullptr) << "left handed out";

  // The real road: the folder shown again from its handed-out record, another group's root
  // from the view's own text.
  PostMessageW(Hwnd(), WM_GROUP_FOLDER_CACHED, 0, cached);
  EXPECT_EQ(NextListing(L"101").names, (std::vector<std::wstring>{L"a.txt", L"docs"}));
  PostMessageW(Hwnd(), WM_GROUP_SHOW_PATH, static_cast<WPARAM>(ViewText<WM_GROUP_SHOW_PATH>(path)), 1);
  NextListing(L"102");
  EXPECT_EQ(Address(), L"我的共享群\\读书／会＜b＞<g 102>");
}

TEST_F(NetGroupViewTest, TheLeftPaneOpensForAUserWithGroupsAndFoldsWhenTheLastIsLeft) {
  config->SetInt(L"SharingLeftWidth", 220);
  config->SetInt(L"NetGroupLeftExpand", 0);  // folded the last time
  ASSERT_NO_FATAL_FAILURE(Open());
  CUIControl* splitter = view->GetControl(CDlgNetGroup::kSplitter);
  ASSERT_NE(splitter, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view->LeftWidth() == 220; }));
  EXPECT_TRUE(splitter->IsVisible());
  EXPECT_EQ(splitter->GetPos().left, 220);
  EXPECT_EQ(view->GetControl(CDlgNetGroup::kTree)->GetPos().right, 220);
  EXPECT_EQ(config->GetInt(L"NetGroupLeftExpand", -1), 1);

  // Without a group the tree has nothing to show: the pane folds.
  ASSERT_TRUE(groups.LeaveGroup(L"102", false));
  ASSERT_TRUE(groups.LeaveGroup(L"101", true));
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && GroupEntries().empty() && view->LeftWidth() == 0; }));
  EXPECT_FALSE(splitter->IsVisible());
  EXPECT_EQ(config->GetInt(L"NetGroupLeftExpand", -1), 0);
  // The address row from the left edge, after "创建群" and "查找群".
  EXPECT_EQ(view->GetControl(CDlgNetGroup::kCreate)->GetPos().left, 4);
  EXPECT_EQ(view->GetControl(CDlgNetGroup::kBack)->GetPos().left, CDlgNetGroup::kFoldedHeadWidth + 4);
}

// "创建群" and "查找群" head the left pane; folded, they move to the head of the address row
// rather than hang off the window's left edge over the back button (a user who left the last
// group still needs them), and the address row takes its clicks (the refresh fetches the
// group list again).
TEST_F(NetGroupViewTest, TheFoldedPaneLeavesItsButtonsAtTheHeadOfTheAddressRow) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpUntil([&] { return view->LeftWidth() != 0; }));
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kCreate)->IsVisible());
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kFind)->IsVisible());
  ASSERT_TRUE(groups.LeaveGroup(L"102", false));
  ASSERT_TRUE(groups.LeaveGroup(L"101", true));
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && GroupEntries().empty() && view->LeftWidth() == 0; }));
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kCreate)->IsVisible());
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kFind)->IsVisible());
  EXPECT_LE(view->GetControl(CDlgNetGroup::kFind)->GetPos().right, view->GetControl(CDlgNetGroup::kBack)->GetPos().left);
  const size_t lists = pages.myGroups.size();
  Click(CDlgNetGroup::kRefresh);  // first checks that every control shown takes the mouse
  ASSERT_TRUE(PumpUntil([&] { return pages.myGroups.size() > lists; }));
}

namespace {

// A window that takes the focus as an edit box does (no skinned dialog, no file list).
class TypingWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"GroupTestTypingWindow"; }
};

}  // namespace

TEST_F(NetGroupViewTest, KeysGoBackAndReloadOnlyWhileTheFocusIsNotInAnEditBox) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(L"我的共享群\\设计组<g 101>");
  NextListing(L"101");
  Type(L"我的共享群\\设计组<g 101>\\docs");
  NextListing(L"101");
  ASSERT_TRUE(view->GetControl(CDlgNetGroup::kBack)->IsEnabled());
  auto key = [&](HWND focus, UINT message, WPARAM code) {
    SetFocus(focus);
    const MSG msg{focus, message, code, 0, 0, {0, 0}};
    return view->PreTranslateMessage(&msg);
  };

  // Typing in an edit box: Backspace and F5 stay the box's.
  TypingWindow typing;
  ASSERT_NE(typing.Create(Hwnd(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 20), nullptr);
  const size_t reloads = pages.myGroups.size();
  EXPECT_FALSE(key(typing.GetHWND(), WM_KEYDOWN, VK_BACK));
  EXPECT_FALSE(key(typing.GetHWND(), WM_KEYDOWN, VK_F5));
  EXPECT_FALSE(key(typing.GetHWND(), WM_SYSKEYDOWN, VK_LEFT));
  EXPECT_EQ(pages.myGroups.size(), reloads);
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>\\docs");

  // On the view: Backspace goes back, F5 fetches the group list again.
  EXPECT_TRUE(key(Hwnd(), WM_KEYDOWN, VK_BACK));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>"; })) << win::WideToUtf8(Address());
  EXPECT_TRUE(key(Hwnd(), WM_SYSKEYDOWN, VK_RIGHT));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>\\docs"; })) << win::WideToUtf8(Address());
  EXPECT_TRUE(key(Hwnd(), WM_KEYDOWN, VK_F5));
  ASSERT_EQ(pages.myGroups.size(), reloads + 1);
  EXPECT_TRUE(pages.myGroups.back());
  DestroyWindow(typing.GetHWND());
}

// The mouse's back and forward buttons (X buttons 8 and 9), through the window layer and the
// view's routing: they step the address history while the focus is on the view, not while it
// is in an edit box, and are passed on when there is no step.
TEST_F(NetGroupViewTest, TheMousesBackAndForwardButtonsStepTheHistory) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(L"我的共享群\\设计组<g 101>");
  NextListing(L"101");
  Type(L"我的共享群\\设计组<g 101>\\docs");
  NextListing(L"101");
  auto click = [&](HWND focus, Qt::MouseButton button) {
    SetFocus(focus);
    MSG up{};
    const bool taken = dlgtest::ClickThroughLoop(
        Hwnd(), QPoint(600, 300), button, [&](MSG& m) { return view->PreTranslateMessage(&m); }, &up);
    EXPECT_EQ(up.message, WM_XBUTTONUP);
    return taken;
  };
  TypingWindow typing;
  ASSERT_NE(typing.Create(Hwnd(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 20), nullptr);
  EXPECT_FALSE(click(typing.GetHWND(), Qt::BackButton));
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>\\docs");

  EXPECT_FALSE(click(Hwnd(), Qt::ForwardButton));  // nothing ahead
  EXPECT_TRUE(click(Hwnd(), Qt::BackButton));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>"; })) << win::WideToUtf8(Address());
  EXPECT_TRUE(click(Hwnd(), Qt::ForwardButton));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>\\docs"; })) << win::WideToUtf8(Address());
  EXPECT_FALSE(view->GetControl(CDlgNetGroup::kForward)->IsEnabled());
  DestroyWindow(typing.GetHWND());
}

// The wheel over the tree scrolls the tree, 40 pixels a notch, wherever the keyboard focus is;
// elsewhere the view leaves it alone.
TEST_F(NetGroupViewTest, TheWheelOverTheTreeScrollsTheTreeWhereverTheFocusIs) {
  for (int i = 0; i < 14; ++i)
    ASSERT_TRUE(server().CreateGroup({.gid = std::to_string(200 + i), .name = "g" + std::to_string(i), .creator = kMe}));
  ASSERT_NO_FATAL_FAILURE(Open(16));
  auto* tree = dynamic_cast<CUITree*>(view->GetControl(CDlgNetGroup::kTree));
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    int low = 0, high = 0;
    tree->GetScrollRange(&low, &high);
    return high > 40;
  })) << "the groups fill more than the tree's height";
  RECT window{0, 0, 0, 0};
  GetWindowRect(Hwnd(), &window);
  const MSG wheel{nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0, 0, {0, 0}};
  SetFocus(nullptr);  // the focus on no window of the view
  SetCursorPos(window.left + 60, window.top + 200);
  const int before = tree->GetScrollPos();
  EXPECT_TRUE(view->PreTranslateMessage(&wheel));
  EXPECT_EQ(tree->GetScrollPos(), before + 40);
  // Over the right side the wheel goes on as it came.
  SetCursorPos(window.left + 600, window.top + 200);
  EXPECT_FALSE(view->PreTranslateMessage(&wheel));
  EXPECT_EQ(tree->GetScrollPos(), before + 40);
}
