// The groups view's home page against the cloud service stand-in: waiting until the group list
// is in, one tile per hot group and the forum's tile, tile clicks (open, join, forum), the
// failure page and its retry, the create and find pages with the refresh offer.
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <functional>

#include "groups_ui/group_list_view.h"
#include "ui/skin_manager.h"
#include "ui/button.h"
#include "ui/paint_manager.h"
#include "win/window.h"
#include "groups_ui/join_group_finish.h"
#include "net_group_fixture.h"

using namespace net_group_test;
using skydesk::CGroupListView;
using skydesk::CHotGroupContain;

namespace {

class GroupHomePageTest : public NetGroupViewTest {
 protected:
  void Seed() override {
    NetGroupViewTest::Seed();
    // A hot group the user belongs to (with a logo), one they do not (no remark), and the
    // user's own group 101 is not hot.
    ASSERT_TRUE(server().CreateGroup({.gid = "201", .name = "热群甲", .creator = kOther, .code = "c201", .hot = true,
                                      .remark = "读书", .logo = "http://logo.test/201.png"}));
    ASSERT_TRUE(server().AddGroupMember("201", kMe, 5));
    ASSERT_TRUE(server().CreateGroup({.gid = "202", .name = "热群乙", .creator = kOther, .code = "c202", .hot = true}));
    ASSERT_TRUE(server().PutGroupFile("202", "/x.txt", kOther, "abc"));
  }
  void TearDown() override {
    if (view) view->SetPages(&pages);
    home.reset();
    NetGroupViewTest::TearDown();
  }
  void BeforeActivation() override {
    home = std::make_unique<CGroupListView>(Hwnd(), groups, host, &boxes);
    ASSERT_TRUE(home->Create(Hwnd(), RECT{240, 69, 896, 460}));
    view->SetPages(home.get());
  }
  // The logo the manager asked the engine for, stored and announced.
  void DeliverLogo() {
    ASSERT_TRUE(PumpUntil([&] { return !binding.thumbs.empty(); }));
    const std::wstring stored = logos.File("201.png", 0);
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(0xff4290e4);
    ASSERT_TRUE(picture.save(QString::fromStdWString(stored), "PNG"));
    groups.OnThumbnailReady(binding.thumbs.front().target, stored);
  }
  bool TilesIn(size_t count) {
    return PumpUntil([&] { return home->Page() == CGroupListView::kPageHot && home->Tiles().size() == count; });
  }
  // A click on a tile's first button, as the page's paint manager reports it.
  void ClickTile(CHotGroupContain& tile) {
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = tile.GetItemAt(0);
    home->Notify(msg);
  }

  groups_ui_test::Scratch logos;
  std::unique_ptr<CGroupListView> home;
};

}  // namespace

TEST_F(GroupHomePageTest, TilesFollowTheHotGroupsAndTheirClicksOpenJoinOrGoToTheForum) {
  ASSERT_NO_FATAL_FAILURE(Open(3));
  EXPECT_TRUE(IsWindowVisible(home->GetHWND()));
  ASSERT_NO_FATAL_FAILURE(DeliverLogo());
  ASSERT_TRUE(TilesIn(3));
  const std::vector<CHotGroupContain*> tiles = home->Tiles();
  std::map<std::wstring, CHotGroupContain*> byId;
  for (auto* tile : tiles) byId[tile->Group().gid] = tile;
  ASSERT_EQ(byId.size(), 3u);
  EXPECT_TRUE(tiles.back()->IsMoreTile());
  CHotGroupContain& mine = *byId[L"201"];
  CHotGroupContain& other = *byId[L"202"];
  EXPECT_TRUE(mine.IsMember());
  EXPECT_TRUE(mine.HasLogo());
  EXPECT_FALSE(other.IsMember());
  EXPECT_FALSE(other.HasLogo());  // none to fetch: the tile stays without a picture
  EXPECT_EQ(std::wstring(other.GetItemAt(0)->GetToolTip().GetData()), CHotGroupContain::LogoTip(other.Group()));
  EXPECT_NE(std::wstring(other.GetItemAt(0)->GetToolTip().GetData()).find(L"群介绍：暂无"), std::wstring::npos);
  EXPECT_EQ(std::wstring(other.GetItemAt(2)->GetText().GetData()), L"1个文件");
  EXPECT_EQ(std::wstring(mine.GetItemAt(1)->GetText().GetData()), L"热群甲");
  // Tiles keep their size in a grid of the page's width.
  const RECT at = mine.GetPos();
  EXPECT_EQ(at.right - at.left, CHotGroupContain::kWidth);
  EXPECT_EQ(at.bottom - at.top, CHotGroupContain::kHeight);
  groups_ui_test::Picture(Hwnd(), "group_home_tiles");
  // The 64-pixel logo fills the tile's 158-pixel square, its far corner included.
  {
    RECT square = mine.GetItemAt(0)->GetPos();
    ASSERT_EQ(square.right - square.left, 158);
    // The page's surface is its top-level window's.
    const HWND top = GetAncestor(home->GetHWND(), GA_ROOT);
    MapWindowPoints(home->GetHWND(), top, reinterpret_cast<POINT*>(&square), 2);
    InvalidateRect(home->GetHWND(), nullptr, FALSE);
    QImage surface;
    const QColor logo(0x42, 0x90, 0xe4);
    auto near = [&](QColor c) { return std::abs(c.red() - logo.red()) + std::abs(c.green() - logo.green()) + std::abs(c.blue() - logo.blue()) < 24; };
    ASSERT_TRUE(PumpUntil([&] {
      surface = win::SurfaceOf(top);
      return !surface.isNull() && near(surface.pixelColor(square.left + 10, square.top + 10));
    }));
    EXPECT_TRUE(near(surface.pixelColor(square.right - 6, square.bottom - 6)));

  }

  // The forum's tile reads in the skin's own style, in every state.
  TUIFontInfo search;
  ASSERT_TRUE(CComSkinDialog::Skin() != nullptr && CComSkinDialog::Skin()->GetFont(L"group_search", search));
  auto* more = dynamic_cast<CUIButton*>(tiles.back()->GetItemAt(0));
  ASSERT_NE(more, nullptr);
  for (int state = 0; state < 4; ++state) EXPECT_EQ(more->GetTextStyleOf(state).crText, search.crText) << state;

  // The forum's tile and link open the forum page.
  ClickTile(*tiles.back());
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"qunbbs"}));

  // A group of the user's opens at its root folder.
  ClickTile(mine);
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\热群甲<g 201>"; })) << win::WideToUtf8(Address());

  // Any other is joined; the fresh list then holds it.
  ClickTile(other);
  ASSERT_TRUE(PumpUntil([&] { return !groups.GetGroupName(L"202").empty() && groups.PendingCount() == 0; }));
}

TEST_F(GroupHomePageTest, AFailedHotGroupListShowsTheFailurePageAndItsRetryFetchesAgain) {
  ASSERT_TRUE(server().SetFault({.method = "GroupInfo.getHotGroupsList", .httpStatus = 503}));
  ASSERT_NO_FATAL_FAILURE(Open(3));
  ASSERT_TRUE(PumpUntil([&] { return home->Page() == CGroupListView::kPageFailed && groups.PendingCount() == 0; }));
  EXPECT_TRUE(home->GetControl(CGroupListView::kRetry)->IsVisible());
  EXPECT_FALSE(home->GetControl(CGroupListView::kTiles)->IsVisible());
  groups_ui_test::Picture(home->GetHWND(), "group_home_failed");

  ASSERT_TRUE(server().ClearFaults());
  dlgtest::Click(*home, CGroupListView::kRetry);
  EXPECT_EQ(home->Page(), CGroupListView::kPageWaiting);
  EXPECT_TRUE(home->GetControl(CGroupListView::kWaitText)->IsVisible());
  groups.SetLogoWaitMs(50);  // the logo nobody stores
  ASSERT_TRUE(TilesIn(3));
  EXPECT_TRUE(home->GetControl(CGroupListView::kTiles)->IsVisible());
  EXPECT_FALSE(home->GetControl(CGroupListView::kRetry)->IsVisible());

  // The view's "刷新" on all my groups fetches the list again (failing now: the failure page).
  ASSERT_TRUE(server().SetFault({.method = "GroupInfo.getUserGroupList", .httpStatus = 503}));
  Click(CDlgNetGroup::kRefresh);
  ASSERT_TRUE(PumpUntil([&] { return home->Page() == CGroupListView::kPageFailed && groups.PendingCount() == 0; }));
}

TEST_F(GroupHomePageTest, CreateAndFindOpenTheServicePagesThenOfferARefresh) {
  groups.SetLogoWaitMs(50);
  ASSERT_NO_FATAL_FAILURE(Open(3));
  ASSERT_TRUE(TilesIn(3));
  ASSERT_TRUE(view->GetControl(CDlgNetGroup::kCreate)->IsEnabled());
  std::vector<std::wstring> prompts;
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    ASSERT_NE(dynamic_cast<skydesk::CDlgJoinGroupFinish*>(&dialog), nullptr);
    prompts.push_back(L"shown");
  };
  Click(CDlgNetGroup::kCreate);
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"quncreate"}));
  ASSERT_TRUE(PumpUntil([&] { return prompts.size() == 1; }));  // a second later
  // Cancelled: nothing more. Confirmed: the list is fetched again (and this time fails, which
  // the page shows).
  boxes.dialogResult = IDOK;
  ASSERT_TRUE(server().SetFault({.method = "GroupInfo.getUserGroupList", .httpStatus = 503}));
  Click(CDlgNetGroup::kFind);
  EXPECT_EQ(host.links.back(), L"qunfind");
  ASSERT_TRUE(PumpUntil([&] { return home->Page() == CGroupListView::kPageFailed && groups.PendingCount() == 0; }));
  EXPECT_EQ(prompts.size(), 2u);
  ASSERT_TRUE(server().ClearFaults());

  // In a group folder the buttons rest.
  Type(L"我的共享群\\设计组<g 101>");
  ASSERT_TRUE(PumpUntil([&] { return !view->GetControl(CDlgNetGroup::kCreate)->IsEnabled(); }));
  EXPECT_FALSE(IsWindowVisible(home->GetHWND()));
}

namespace {

// A user in no group yet: another account's hot group is all the service holds.
class NewcomerTest : public GroupHomePageTest {
 protected:
  void Seed() override {
    ASSERT_TRUE(server().CreateGroup({.gid = "301", .name = "摄影社", .creator = kOther, .code = "c301", .hot = true}));
    ASSERT_TRUE(server().PutGroupFile("301", "/p.txt", kOther, "abc"));
  }
  // The view opened on the home page with its tiles; the pane folded for a user without a group.
  void OpenWithoutGroups() {
    groups.SetLogoWaitMs(50);
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ASSERT_TRUE(TilesIn(2));
    ASSERT_TRUE(PumpUntil([&] { return view->LeftWidth() == 0 && groups.PendingCount() == 0; }));
    ASSERT_FALSE(view->GetControl(CDlgNetGroup::kTree)->IsVisible());
  }
  // The refresh offer runs on the screen: while it stands the user acts on the service's page
  // (`inBrowser`), then presses "刷新".
  void AnswerTheOfferAfter(std::function<void()> inBrowser) {
    boxes.realDialogs = true;
    boxes.onDialog = [this, inBrowser](CComSkinDialog& dialog) {
      auto* offer = dynamic_cast<skydesk::CDlgJoinGroupFinish*>(&dialog);
      ASSERT_NE(offer, nullptr);
      ASSERT_NE(offer->Create(Hwnd(), L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 350, 180), nullptr);
      dlgtest::Show(*offer);
      EXPECT_EQ(groups_ui_test::TextOf(*offer, skydesk::CDlgJoinGroupFinish::kMessage),
                L"请在弹出网页中操作，操作完后点击刷新。");
      inBrowser();
      dlgtest::ClickForTheModalRun(*offer, skydesk::CDlgJoinGroupFinish::kFirst);
    };
  }
  bool TreeHoldsOnly(const std::wstring& name) {
    return PumpUntil([&] {
      const auto entries = GroupEntries();
      return groups.PendingCount() == 0 && entries.size() == 1 && entries[0]->GetText().GetData() == name;
    });
  }
  RECT Place(int id) { return dlgtest::PosOf(*view, id); }
};

}  // namespace

// With the pane folded, "创建群" and "查找群" lead the address row (before back and forward),
// where a click reaches them; the group made on the service's page shows after "刷新", and
// with it the pane opens with both buttons on it again.
TEST_F(NewcomerTest, CreateIsClickedWithoutAGroupAndTheNewGroupShowsAfterTheRefresh) {
  ASSERT_NO_FATAL_FAILURE(OpenWithoutGroups());
  for (int id : {CDlgNetGroup::kCreate, CDlgNetGroup::kFind}) {
    EXPECT_TRUE(view->GetControl(id)->IsVisible()) << id;
    EXPECT_TRUE(view->GetControl(id)->IsEnabled()) << id;
  }
  EXPECT_GE(Place(CDlgNetGroup::kCreate).left, 0);
  EXPECT_LE(Place(CDlgNetGroup::kCreate).right, Place(CDlgNetGroup::kFind).left);
  EXPECT_LE(Place(CDlgNetGroup::kFind).right, Place(CDlgNetGroup::kBack).left);
  EXPECT_LE(Place(CDlgNetGroup::kForward).right, Place(CDlgNetGroup::kPath).left);

  AnswerTheOfferAfter([&] { ASSERT_TRUE(server().CreateGroup({.gid = "401", .name = "新手群", .creator = kMe})); });
  Click(CDlgNetGroup::kCreate);  // fails unless the button is shown, enabled and uncovered
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"quncreate"}));
  EXPECT_EQ(boxes.events, (std::vector<int>{178}));
  ASSERT_TRUE(TreeHoldsOnly(L"新手群"));
  EXPECT_EQ(boxes.dialogs.size(), 1u);

  ASSERT_TRUE(PumpUntil([&] { return view->LeftWidth() != 0; }));
  EXPECT_TRUE(view->GetControl(CDlgNetGroup::kTree)->IsVisible());
  EXPECT_LE(Place(CDlgNetGroup::kFind).right, view->LeftWidth());
  EXPECT_EQ(Place(CDlgNetGroup::kBack).left, view->LeftWidth() + 4);
}

// The keyboard: Tab reaches "创建群" and "查找群" among the view's controls, Space presses one; the
// group another account made, joined on the service's page, shows after "刷新".
TEST_F(NewcomerTest, FindIsReachedWithTabAndPressedWithSpaceAndTheJoinedGroupShows) {
  ASSERT_NO_FATAL_FAILURE(OpenWithoutGroups());
  AnswerTheOfferAfter([&] { ASSERT_TRUE(server().AddGroupMember("301", kMe, 3)); });
  ASSERT_TRUE(TabTo(CDlgNetGroup::kCreate));
  ASSERT_TRUE(TabTo(CDlgNetGroup::kFind));
  PressKey(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"qunfind"}));
  ASSERT_TRUE(TreeHoldsOnly(L"摄影社"));
  EXPECT_EQ(boxes.dialogs.size(), 1u);
}

// Space or Enter (with the text the keyboard gives them) on a button reached with Tab presses
// it once, whether the view's own key step alone comes before the window or the program's loop
// step follows it.
TEST_F(NewcomerTest, SpaceOrEnterOnAButtonReachedWithTabPressesItOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenWithoutGroups());
  const std::function<bool(MSG&)> viewOnly = [&](MSG& m) { return view->PreTranslateMessage(&m); };
  const std::function<bool(MSG&)> programLoop = [&](MSG& m) {
    return view->PreTranslateMessage(&m) || TranslateLoopMessage(&m);
  };
  const struct {
    Qt::Key key;
    QString text;
  } keys[] = {{Qt::Key_Space, QStringLiteral(" ")}, {Qt::Key_Return, QStringLiteral("\r")}};
  for (const auto* loop : {&viewOnly, &programLoop}) {
    for (const auto& k : keys) {
      SCOPED_TRACE(testing::Message() << (loop == &viewOnly ? "view only, key " : "program loop, key ") << k.key);
      host.links.clear();
      ASSERT_TRUE(TabTo(CDlgNetGroup::kFind));
      dlgtest::PressKeyThroughLoop(Hwnd(), k.key, k.text, *loop);
      EXPECT_EQ(host.links, (std::vector<std::wstring>{L"qunfind"}));
    }
  }
}

TEST(GroupHomePageText, CountsColumnsAndIntroductionsAsTheTilesShowThem) {
  const struct {
    int count;
    const wchar_t* text;
  } counts[] = {{0, L"0个文件"}, {99999, L"99999个文件"}, {100000, L"99999+个文件"}, {123456, L"99999+个文件"}};
  for (const auto& c : counts) EXPECT_EQ(CHotGroupContain::CountText(c.count), c.text) << c.count;
  const struct {
    int width, columns;
  } widths[] = {{1000, 6}, {640, 4}, {641, 4}, {600, 4}, {300, 4}, {3, 1}, {0, 1}};
  for (const auto& w : widths) EXPECT_EQ(CGroupListView::ColumnsFor(w.width), w.columns) << w.width;
  skydesk::CloudGroupInfo group;
  group.uname = L"老王";
  EXPECT_EQ(CHotGroupContain::LogoTip(group), L"群介绍：暂无\r\n创建者：老王");
  group.remark = L"读书";
  EXPECT_EQ(CHotGroupContain::LogoTip(group), L"群介绍：读书\r\n创建者：老王");
}
