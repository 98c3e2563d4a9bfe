// The group card and the join guide against the cloud service stand-in: the card's texts and
// space from the group record, its clicks and hover rule; the guide's groups, logos, buttons
// and join; bad input (long names with markup, a group the user left, missing logos).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "foundation/text_format.h"
#include "group_test_support.h"
#include "group_ui_test_support.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_card.h"
#include "groups_ui/group_guide.h"
#include "groups_ui/group_info_list.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "win/time.h"

namespace {

using groups_ui_test::Gone;
using groups_ui_test::PumpUntil;
using groups_ui_test::PumpOnce;
using groups_ui_test::TextOf;
using skydesk::CDlgGroupCard;
using skydesk::CDlgGroupGuide;

// The account these tests act as. The lambda given to SetAccountIdSource in SetUp returns the same
// id as a wide literal, so the two must change together: whether a group's creator equals this id
// decides between the disband and the quit cases.
constexpr const char* kMe = "20001";

// The engine as the guide sees it: the registered handler and the logo requests.
class RecordingGuideEngine : public skydesk::IGroupGuideEngine {
 public:
  void AddObserver(desk::NetDiskViewHandler* handler) override {
    std::lock_guard<std::mutex> hold(lock);
    observer = handler;
  }
  void RemoveObserver(desk::NetDiskViewHandler* handler) override {
    std::lock_guard<std::mutex> hold(lock);
    // Only the handler that is registered clears the pointer, so a null observer after a guide has
    // closed shows that the guide removed itself and not some other handler.
    if (observer == handler) observer = nullptr;
  }
  void SetThumbSize(const std::wstring& sizeText) override {
    std::lock_guard<std::mutex> hold(lock);
    thumbSize = sizeText;
  }
  void AddThumbItems(const std::vector<skyapi::ThumbRequestRecord>& added) override {
    std::lock_guard<std::mutex> hold(lock);
    records.insert(records.end(), added.begin(), added.end());
  }
  // Counts requested thumbnails, not calls: one AddThumbItems call with six records counts as 6.
  // Tests can therefore wait for a number of logos however the guide groups its requests.
  size_t Requests() {
    std::lock_guard<std::mutex> hold(lock);
    return records.size();
  }
  std::mutex lock;
  desk::NetDiskViewHandler* observer = nullptr;
  std::wstring thumbSize;
  std::vector<skyapi::ThumbRequestRecord> records;
};

class GroupWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.ready());
    dlgtest::UseDefaultSkin();
    // The owner window has to exist before SetOwner, which is given its handle.
    ASSERT_NE(owner.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    // Passes the number in a reply message's wParam back to the manager, which handles the reply
    // on the thread that pumps. A test that replaces this hook has to keep the forwarding.
    owner.hook = [this](UINT msg, WPARAM wParam, LPARAM) {
      if (msg == skydesk::WM_GROUP_COMMAND_REPLY) groups.OnCommandReply(static_cast<int>(wParam));
    };
    groups.SetOwner(owner.GetHWND(), &binding);
    groups.SetDefaultGroupHost(standIn.defaultHost);
    groups.SetAccountIdSource([] { return std::wstring(L"20001"); });
  }
  void TearDown() override {
    // Commands still on their way are waited for while the owner window can receive their replies.
    // Only then is the owner cleared and, last, the window destroyed, so the manager is not left
    // with the handle of a dead window.
    PumpUntil([this] { return groups.PendingCount() == 0; });
    groups.ClearOwner();
    // A leave message carries its group id as a text that the receiver has to take. Whatever a
    // test left is taken here; messages it has taken itself were set to 0 and are passed over.
    for (const auto& got : owner.got)
      if (got.message == skydesk::WM_GROUP_CARD_LEAVE) skydesk::GroupViewText<skydesk::WM_GROUP_CARD_LEAVE>::Take(got.lParam);
    DestroyWindow(owner.GetHWND());
  }
  cloudservice::testing::CloudServer& server() { return standIn.server(); }
  // Call it after the groups have been created at the server: the manager's list is the answer to
  // this request. Waiting for PendingCount to reach 0 as well as for HasGroups makes sure that no
  // list command is left running when the test goes on.
  void LoadGroups() {
    ASSERT_EQ(groups.RequestGroupList(true), 1);
    ASSERT_TRUE(PumpUntil([this] { return groups.PendingCount() == 0 && groups.HasGroups(); }));
  }
  // Returns a copy as the manager knows the group now; later replies do not change it, so call
  // again to see new values. A missing group is reported with EXPECT, because ASSERT cannot be
  // used in a function that returns a value.
  skydesk::CloudGroupInfo Group(const std::wstring& gid) {
    skydesk::CloudGroupInfo info;
    EXPECT_EQ(groups.GetGroupInfo(gid, info), 1) << win::WideToUtf8(gid);
    return info;
  }
  // A card under a details button at (600, 300) - (640, 320), the cursor resting on the button.
  std::unique_ptr<CDlgGroupCard> Card(const skydesk::CloudGroupInfo& group) {
    // The cursor is placed before the card exists, so its first look finds the button under it.
    // The first two numbers for SetGroup are the card's corner, 600 - 192 = 408 and 300 + 25 =
    // 325, which the tests use as literals; the next four are the button's edges.
    SetCursorPos(620, 310);
    auto card = std::make_unique<CDlgGroupCard>(nullptr, groups, host);
    card->SetGroup(600 - 192, 300 + 25, 600, 300, 640, 320, group, owner.GetHWND());
    return card;
  }
  // The file count stays empty until the space reply has been handled, so its first text is the
  // sign that the figures have come.
  bool FileCountShown(CDlgGroupCard& card) {
    return PumpUntil([&] { return !TextOf(card, CDlgGroupCard::kFileCount).empty(); });
  }

  groups_test::GroupStandIn standIn{kMe};
  groups_ui_test::Scratch mirror;
  groups_ui_test::GroupBinding binding{mirror.Root()};
  groups_ui_test::RecordingHost host;
  skydesk::CCloudCmdGroup groups;
  dlgtest::Recorder owner;
};

}  // namespace

TEST(GroupCardTexts, IntroductionSpaceAndSettingsLink) {
  EXPECT_EQ(CDlgGroupCard::IntroductionText(L""), L"群简介：无");
  // The limit is 30 characters without the prefix: 30 are shown whole, while 31 are cut to the
  // first 26 followed by three dots.
  EXPECT_EQ(CDlgGroupCard::IntroductionText(std::wstring(30, L'介')), L"群简介：" + std::wstring(30, L'介'));
  EXPECT_EQ(CDlgGroupCard::IntroductionText(std::wstring(31, L'介')), L"群简介：" + std::wstring(26, L'介') + L"...");
  // A total of 0 gives 0 percent instead of a division by zero, 1 of 3 gives 33, and 7 of 3 is
  // held at 100 so that an overfull group stays in the bar's range. One byte of 2^40 comes out as
  // 0.
  const struct {
    uint64_t used, total;
    int percent;
  } spaces[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {3, 3, 100}, {7, 3, 100}, {1, uint64_t(1) << 40, 0}};
  for (const auto& s : spaces) EXPECT_EQ(CDlgGroupCard::SpacePercent(s.used, s.total), s.percent) << s.used << "/" << s.total;
  EXPECT_EQ(CDlgGroupCard::SettingsLinkKey(L"g17"), L"quninfo&gid=g17&");
  // An id cannot add a pair to the key.
  const std::wstring forged = CDlgGroupCard::SettingsLinkKey(L"1&uid=2");
  // The second pair must not survive, but the key must still begin as a normal one; rfind with
  // position 0 is a test for the prefix. Both cutting the id and escaping it would pass.
  EXPECT_EQ(forged.find(L"&uid="), std::wstring::npos) << win::WideToUtf8(forged);
  EXPECT_EQ(forged.rfind(L"quninfo&gid=1", 0), 0u);

  std::vector<skydesk::CloudGroupInfo> list(3);
  list[0].name = L"x";
  skydesk::DestroyGroupInfoList(list);
  EXPECT_TRUE(list.empty());
  // clear() alone would empty the list but may keep its storage, so a capacity of 0 is what shows
  // that the memory was given back.
  EXPECT_EQ(list.capacity(), 0u);
  list.push_back({});  // the list itself stays usable
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(GroupWindowsTest, CardShowsTheGroupAtTheAnchorAndItsSpaceWhenTheReplyComes) {
  // The remark has 31 characters, one more than is shown whole, so the card has to cut it after
  // the 26th.
  ASSERT_TRUE(server().CreateGroup({.gid = "g1", .name = "设计组", .creator = kMe,
                                    .remark = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"}));
  ASSERT_TRUE(server().PutGroupFile("g1", "/a.txt", kMe, std::string(3000, 'x')));
  // A folder counts as an entry too: with the file above it makes the 2 in the card's count.
  ASSERT_TRUE(server().PutGroupFile("g1", "/docs/", kMe));
  LoadGroups();
  auto card = Card(Group(L"g1"));
  ASSERT_TRUE(card->Open());
  RECT window{};
  GetWindowRect(card->GetHWND(), &window);
  EXPECT_EQ(window.left, 408);
  EXPECT_EQ(window.top, 325);
  EXPECT_EQ(window.right - window.left, CDlgGroupCard::kWidth);
  EXPECT_EQ(window.bottom - window.top, CDlgGroupCard::kHeight);
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kName), L"设计组");
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kNumber), L"群号：g1");
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kLeave), L"解散群");
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kIntroduction), L"群简介：一二三四五六七八九十一二三四五六七八九十一二三四五六...");
  // Hidden even though this account created the group.
  EXPECT_FALSE(card->GetControl(CDlgGroupCard::kModify)->IsVisible());
  // The name is as wide as its text, the number right behind it.
  const RECT name = dlgtest::PosOf(*card, CDlgGroupCard::kName);
  EXPECT_GT(name.right - name.left, 5);
  EXPECT_LT(name.right - name.left, CDlgGroupCard::kNameMaxWidth);
  EXPECT_EQ(dlgtest::PosOf(*card, CDlgGroupCard::kNumber).left, name.right + 2);

  ASSERT_TRUE(FileCountShown(*card));
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kFileCount), L"群文件（夹）:2");
  // Read again because the copy given to the card dates from before the space reply. The check
  // that the total is above 0 keeps the comparison with the bar meaningful, as a total of 0 would
  // give 0 percent whatever is used.
  const skydesk::CloudGroupInfo spaced = Group(L"g1");
  ASSERT_GT(spaced.totalSize, 0u);
  EXPECT_GE(spaced.usedSize, 3000u);
  auto* bar = dynamic_cast<CUIProgressBar*>(card->GetControl(CDlgGroupCard::kSpaceBar));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetValue(), static_cast<UINT>(CDlgGroupCard::SpacePercent(spaced.usedSize, spaced.totalSize)));
  EXPECT_EQ(std::wstring(bar->GetText().GetData()),
            L"已用" + std::wstring(FormatFileSize(static_cast<int64_t>(spaced.usedSize)).GetString()) + L"/共" +
                std::wstring(FormatFileSize(static_cast<int64_t>(spaced.totalSize)).GetString()));
  groups_ui_test::Picture(card->GetHWND(), "group_card");
  DestroyWindow(card->GetHWND());
}

TEST_F(GroupWindowsTest, CardLeaveTellsTheOwnerToDisbandOrQuitAndSettingsOpenTheGroupsPage) {
  ASSERT_TRUE(server().CreateGroup({.gid = "mine", .name = "我的", .creator = kMe}));
  ASSERT_TRUE(server().CreateGroup({.gid = "theirs", .name = "别人的", .creator = "30003"}));
  ASSERT_TRUE(server().AddGroupMember("theirs", kMe, 5));
  LoadGroups();
  // The creator decides both the caption and the message: for its own group the account disbands
  // (wParam 1), for another's it quits (wParam 0).
  const struct {
    const wchar_t* gid;
    const wchar_t* caption;
    WPARAM disband;
  } cases[] = {{L"mine", L"解散群", 1}, {L"theirs", L"退出群", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.gid));
    auto card = Card(Group(c.gid));
    ASSERT_TRUE(card->Open());
    EXPECT_EQ(TextOf(*card, CDlgGroupCard::kLeave), c.caption);
    EXPECT_EQ(TextOf(*card, CDlgGroupCard::kIntroduction), L"群简介：无");
    const HWND hwnd = card->GetHWND();
    // Starts the record afresh, so the search below can only find a message from this round's
    // card.
    owner.got.clear();
    dlgtest::Click(*card, CDlgGroupCard::kLeave);
    ASSERT_TRUE(Gone(hwnd));
    // The card's window may be gone before its message has reached the owner, so pumping goes on
    // until the message is recorded.
    ASSERT_TRUE(PumpUntil([this] {
      for (const auto& got : owner.got)
        if (got.message == skydesk::WM_GROUP_CARD_LEAVE) return true;
      return false;
    }));
    for (auto& got : owner.got) {
      if (got.message != skydesk::WM_GROUP_CARD_LEAVE) continue;
      EXPECT_EQ(got.wParam, c.disband);
      // Take is called once per message, and the id is compared through the text it returns, as
      // lParam itself is not the text.
      const auto gid = skydesk::GroupViewText<skydesk::WM_GROUP_CARD_LEAVE>::Take(got.lParam);
      ASSERT_NE(gid, nullptr);
      EXPECT_EQ(gid->text, c.gid);
      got.message = 0;  // taken here
    }
  }

  auto card = Card(Group(L"theirs"));
  ASSERT_TRUE(card->Open());
  const HWND hwnd = card->GetHWND();
  dlgtest::Click(*card, CDlgGroupCard::kSettings);
  EXPECT_TRUE(Gone(hwnd));
  EXPECT_EQ(host.links, std::vector<std::wstring>{L"quninfo&gid=theirs&"});
  // The close button closes; the object makes a new window the next time.
  ASSERT_TRUE(card->Open());
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kName), L"别人的");
  const HWND again = card->GetHWND();
  dlgtest::Click(*card, CDlgGroupCard::kClose);
  EXPECT_TRUE(Gone(again));
}

TEST_F(GroupWindowsTest, CardClosesOnceTheCursorLeavesBothTheButtonAndTheCard) {
  ASSERT_TRUE(server().CreateGroup({.gid = "g1", .name = "组", .creator = kMe}));
  LoadGroups();
  // Set up before the card opens, and kept in place to the end of the test: time then passes only
  // through Advance, and a slow run cannot trigger a look at the cursor between two steps.
  win::ManualClock clock(GetTickCount64());  // the card looks at the cursor on its timer
  auto card = Card(Group(L"g1"));
  ASSERT_TRUE(card->Open());
  // CursorLeft judges the point it is given, so these four checks need neither the timer nor a
  // move of the real cursor.
  EXPECT_FALSE(card->CursorLeft(POINT{620, 310}));
  EXPECT_FALSE(card->CursorLeft(POINT{408 + 100, 325 + 100}));  // on the card
  EXPECT_TRUE(card->CursorLeft(POINT{100, 100}));
  // x = 408 + 314 + 1 = 723 is just past the card's right edge, while y = 335 is still within its
  // height: one coordinate outside is enough.
  EXPECT_TRUE(card->CursorLeft(POINT{408 + 314 + 1, 325 + 10}));
  const HWND hwnd = card->GetHWND();
  // Each step lets the card look once and handles what the look posted.
  auto look = [&] {
    clock.Advance(CDlgGroupCard::kHoverMs);
    PumpOnce();
  };
  look();
  EXPECT_TRUE(IsWindow(hwnd)) << "closed while the cursor rested on the button";
  // The cursor jumps straight from the button to the card. Between the button's lower edge at 320
  // and the card's top at 325 lies a strip that belongs to neither, and no look happens there.
  SetCursorPos(500, 400);  // moved down onto the card
  look();
  EXPECT_TRUE(IsWindow(hwnd)) << "closed while the cursor was on the card";
  SetCursorPos(50, 50);
  look();
  EXPECT_FALSE(IsWindow(hwnd)) << "still open with the cursor away from both";
}

TEST_F(GroupWindowsTest, CardOfALeftGroupIsNotShownAndALongMarkedUpNameStaysPlainAndCut) {
  ASSERT_TRUE(server().CreateGroup({.gid = "long", .name = "<b>" + std::string(300, 'W') + "</b>", .creator = "30003"}));
  ASSERT_TRUE(server().AddGroupMember("long", kMe, 5));
  LoadGroups();
  // A record made by hand with an id the manager does not have. Open has to ask the manager and
  // not rely on the record it was given.
  skydesk::CloudGroupInfo gone;
  gone.gid = L"left";
  gone.name = L"已退出";
  auto notShown = Card(gone);
  EXPECT_FALSE(notShown->Open());
  EXPECT_EQ(notShown->GetHWND(), nullptr);

  const skydesk::CloudGroupInfo info = Group(L"long");
  auto card = Card(info);
  ASSERT_TRUE(card->Open());
  // The parser's full-width forms, shown as the text they are, in at most 135 pixels.
  EXPECT_EQ(TextOf(*card, CDlgGroupCard::kName), info.name);
  EXPECT_EQ(info.name.find(L'<'), std::wstring::npos);
  const RECT name = dlgtest::PosOf(*card, CDlgGroupCard::kName);
  EXPECT_EQ(name.right - name.left, CDlgGroupCard::kNameMaxWidth);
  EXPECT_EQ(dlgtest::PosOf(*card, CDlgGroupCard::kNumber).left, name.right + 2);
  groups_ui_test::Picture(card->GetHWND(), "group_card_long_name");
  DestroyWindow(card->GetHWND());

  // The space reply arrives after the user has left the group: the card goes.
  auto late = Card(info);
  ASSERT_TRUE(late->Open());
  const HWND hwnd = late->GetHWND();
  // The manager forgets its groups before the test pumps again. Were messages pumped between Open
  // and Reset, the space reply could find the group still there and the card would rightly stay
  // open.
  groups.Reset();
  EXPECT_TRUE(Gone(hwnd));
  // With the window closed, TextOf finds no count to read and answers with this mark: the late
  // reply filled in nothing.
  EXPECT_EQ(TextOf(*late, CDlgGroupCard::kFileCount), L"<none>");
}

namespace {

// Adds the guide's engine and a folder for logo files to the group fixture. Logos arrive only when
// a test calls Deliver, so it decides which are in and in what order.
class GuideTest : public GroupWindowsTest {
 protected:
  std::unique_ptr<CDlgGroupGuide> Open() {
    auto guide = std::make_unique<CDlgGroupGuide>(nullptr, groups, engine);
    EXPECT_NE(guide->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(*guide);
    return guide;
  }
  // Stores a picture as the engine would and tells the guide, from another thread.
  void Deliver(CDlgGroupGuide& guide, const skyapi::ThumbRequestRecord& record, QRgb colour) {
    // The guide recognises a logo by the path it asked for, not by the file the picture was stored
    // in, so both paths are handed over. The serial number gives each stored file its own name.
    const std::wstring requested(record.localPath);
    const std::wstring stored = logos.File("logo_" + std::to_string(serial++) + ".png", 0);
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdWString(stored), "PNG"));
    // join() returns once the callback has, so the captured guide is still alive during the call.
    // What the callback posts to the guide's own thread still waits, and the caller has to pump
    // before it looks at the result.
    std::thread([&guide, requested, stored] { guide.OnThumbnailReady(requested, stored); }).join();
  }
  RecordingGuideEngine engine;
  groups_ui_test::Scratch logos;
  int serial = 0;
};

}  // namespace

TEST_F(GuideTest, FiveGroupsGetButtonsOnceEveryLogoIsInAndTheCheckedOnesAreJoined) {
  // Six groups for five buttons: the sixth shows that a group without a button still has its logo
  // requested and waited for.
  for (int i = 1; i <= 6; ++i) {
    const std::string gid = "h" + std::to_string(i);
    ASSERT_TRUE(server().CreateGroup({.gid = gid, .name = "热门" + std::to_string(i), .creator = "30003",
                                      .code = "c" + std::to_string(i), .hot = true,
                                      .logo = "http://logo.test/" + gid + ".png"}));
  }
  auto guide = Open();
  EXPECT_EQ(engine.observer, guide.get());
  EXPECT_EQ(TextOf(*guide, CComSkinDialog::kFrameTitle), L"加入共享群");
  ASSERT_TRUE(PumpUntil([this] { return engine.Requests() == 6; }));
  EXPECT_EQ(engine.thumbSize, L"256_256");
  EXPECT_TRUE(guide->WaitingForLogos());
  for (size_t i = 0; i < engine.records.size(); ++i) {
    const std::wstring gid = L"h" + std::to_wstring(i + 1);
    // Requests follow the order of the groups, so record i belongs to group h(i + 1). The local
    // name ends in .jpg although the source is a .png: it is made from the group id, not from the
    // address.
    EXPECT_EQ(std::wstring(engine.records[i].localPath), groups.GetLogoLocalPath(gid + L".jpg"));
    EXPECT_EQ(std::wstring(engine.records[i].source).find(L"h" + std::to_wstring(i + 1)) != std::wstring::npos, true);
  }
  // Every button starts checked, without a group or its mark.
  auto* first = dynamic_cast<CUIButton*>(guide->GetControl(CDlgGroupGuide::kFirstGroup));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsChecked());
  EXPECT_FALSE(first->IsShowOverlay());

  // A picture nobody asked for changes nothing; five of six logos fill no button.
  skyapi::ThumbRequestRecord stray{};
  wcscpy(stray.localPath, L"/elsewhere/x.jpg");
  Deliver(*guide, stray, 0xff000000);
  const QRgb colours[5] = {0xffe8a33d, 0xff5aa2e6, 0xff6fbf73, 0xffd9534f, 0xff8e6ad1};
  for (size_t i = 0; i < 5; ++i) Deliver(*guide, engine.records[i], colours[i]);
  PumpOnce();  // what the deliveries posted is handled
  EXPECT_EQ(guide->GroupOf(CDlgGroupGuide::kFirstGroup), nullptr);
  EXPECT_TRUE(guide->WaitingForLogos());
  // This logo belongs to the group that gets no button, yet it is the one that ends the waiting
  // and fills the five buttons together.
  Deliver(*guide, engine.records[5], 0xff2f80d1);
  ASSERT_TRUE(PumpUntil([&] { return guide->GroupOf(CDlgGroupGuide::kFirstGroup) != nullptr; }));
  EXPECT_FALSE(guide->WaitingForLogos());
  for (int id = CDlgGroupGuide::kFirstGroup; id <= CDlgGroupGuide::kLastGroup; ++id) {
    const std::wstring name = L"热门" + std::to_wstring(id - CDlgGroupGuide::kFirstGroup + 1);
    ASSERT_NE(guide->GroupOf(id), nullptr) << id;
    EXPECT_EQ(TextOf(*guide, id), name);
    auto* button = dynamic_cast<CUIButton*>(guide->GetControl(id));
    EXPECT_TRUE(button->IsShowOverlay());
    EXPECT_NE(button->GetIcon().pImage, nullptr);
  }
  // Takes h2 out of the join; the other four buttons keep the check they started with.
  guide->SetButtonChecked(CDlgGroupGuide::kFirstGroup + 1, false);
  groups_ui_test::Picture(guide->GetHWND(), "group_guide");
  const HWND hwnd = guide->GetHWND();
  dlgtest::Click(*guide, CDlgGroupGuide::kJoin);
  ASSERT_TRUE(Gone(hwnd));
  // The result is 1 here as well as when the guide closes for want of groups, so it does not tell
  // whether anything was joined.
  EXPECT_EQ(guide->GetResult(), 1);
  EXPECT_EQ(engine.observer, nullptr);
  std::map<std::wstring, int> joins;
  groups.GetJoinResults(joins);
  std::vector<std::wstring> joined;
  // A map is walked in key order, so the ids come out sorted and the list can be compared
  // directly. The results stored with them are not looked at.
  for (const auto& [gid, result] : joins) joined.push_back(gid);
  // The unchecked second and the sixth, which had no button, are not joined.
  EXPECT_EQ(joined, (std::vector<std::wstring>{L"h1", L"h3", L"h4", L"h5"}));
}

TEST_F(GuideTest, WithoutGroupsTheGuideClosesAndWithoutLogosItWaitsAndJoinsNothing) {
  {
    auto guide = Open();
    const HWND hwnd = guide->GetHWND();
    ASSERT_TRUE(Gone(hwnd));  // no hot groups: an empty recommendation
    EXPECT_EQ(guide->GetResult(), 1);
    EXPECT_EQ(guide->RecommendedCount(), 0u);
  }
  // Without a logo address the group is recommended but nothing is requested for it, so it never
  // reaches a button.
  ASSERT_TRUE(server().CreateGroup({.gid = "n1", .name = std::string(300, 'N'), .creator = "30003", .hot = true}));
  auto guide = Open();
  ASSERT_TRUE(PumpUntil([&] { return guide->RecommendedCount() == 1; }));
  // Numbers the manager did not hand out (made up, the address of a real list) add and close
  // nothing, as a failed answer neither.
  const std::vector<skydesk::CloudGroupInfo> real(2);
  // Two numbers, each sent as a failed and as a successful answer: four messages, none of which
  // may be followed as a pointer or change the count.
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    for (WPARAM success : {WPARAM{0}, WPARAM{1}})
      SendMessageW(guide->GetHWND(), skydesk::WM_GROUP_GUIDE_GROUPS, success, forged);
  PumpOnce();  // and whatever they posted
  ASSERT_TRUE(IsWindow(guide->GetHWND()));
  EXPECT_EQ(guide->RecommendedCount(), 1u);
  EXPECT_EQ(engine.Requests(), 0u);
  EXPECT_FALSE(guide->WaitingForLogos());
  EXPECT_EQ(guide->GroupOf(CDlgGroupGuide::kFirstGroup), nullptr);
  // The picture band drags the dialog; its buttons and what lies below it do not.
  RECT window{};
  GetWindowRect(guide->GetHWND(), &window);
  const RECT button = dlgtest::PosOf(*guide, CDlgGroupGuide::kFirstGroup);
  const struct {
    int x, y;
  } hits[] = {{100, 100}, {300, 50}, {(button.left + button.right) / 2, (button.top + button.bottom) / 2}, {300, 300}};
  const LRESULT expected[] = {HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT};
  for (size_t i = 0; i < std::size(hits); ++i) {
    // WM_NCHITTEST carries screen coordinates, so the points, which are relative to the dialog,
    // are moved by the window's corner.
    const LPARAM at = MAKELPARAM(window.left + hits[i].x, window.top + hits[i].y);
    EXPECT_EQ(SendMessageW(guide->GetHWND(), WM_NCHITTEST, 0, at), expected[i]) << i;
  }
  // A checked button without a group is never joined.
  const HWND hwnd = guide->GetHWND();
  // The buttons start checked, so a join that looked at the check marks alone would meet five
  // checked buttons without a group here.
  dlgtest::Click(*guide, CDlgGroupGuide::kJoin);
  ASSERT_TRUE(Gone(hwnd));
  std::map<std::wstring, int> joins;
  groups.GetJoinResults(joins);
  EXPECT_TRUE(joins.empty());
}

TEST_F(GuideTest, ALongMarkedUpNameIsTheButtonsTextAndTooltipAsItIs) {
  ASSERT_TRUE(server().CreateGroup({.gid = "l1", .name = "<i>" + std::string(300, 'N'), .creator = "30003",
                                    .hot = true, .logo = "http://logo.test/l1.png"}));
  auto guide = Open();
  ASSERT_TRUE(PumpUntil([this] { return engine.Requests() == 1; }));
  // The only logo of the only group: one delivery completes the set, so the guide does not need
  // five groups to fill its buttons.
  Deliver(*guide, engine.records[0], 0xff6fbf73);
  ASSERT_TRUE(PumpUntil([&] { return guide->GroupOf(CDlgGroupGuide::kFirstGroup) != nullptr; }));
  const std::wstring name = guide->GroupOf(CDlgGroupGuide::kFirstGroup)->name;
  // The parser turns the angle brackets into their full-width forms, so no markup is left to
  // interpret. The name keeps its full length of 303 characters, and both the button's text and
  // its tooltip must carry it uncut.
  EXPECT_EQ(name, L"\xFF1Ci\xFF1E" + std::wstring(300, L'N'));
  EXPECT_EQ(TextOf(*guide, CDlgGroupGuide::kFirstGroup), name);
  EXPECT_EQ(std::wstring(guide->GetControl(CDlgGroupGuide::kFirstGroup)->GetToolTip().GetData()), name);
  EXPECT_EQ(guide->GroupOf(CDlgGroupGuide::kFirstGroup + 1), nullptr);
  groups_ui_test::Picture(guide->GetHWND(), "group_guide_long_name");
  DestroyWindow(guide->GetHWND());
}
