// The view's new-user guide: the list's corner click turns the list over to the guide page,
// which holds back the root's listing, plays the script to its finish page and, once
// finished, gives the list back for good.
#include <map>
#include <string>

#include "extras/page_turn.h"
#include "lists/list_messages.h"
#include "ui/animation.h"
#include "view_fixture.h"

namespace {

class GuideHost : public INetDiskViewHost {
 public:
  int showGuide = 1;
  netdisk::GuideSetting ShowGuideSetting() override {
    return netdisk::GuideSetting{[this] { return showGuide; }, [this](int v) { showGuide = v; }};
  }
  // One picture of the script: the third scene's title.
  netdisk::GuideImageLookup GuideImages() override {
    return [this](const wchar_t* name, TUIImageInfo& image) {
      if (std::wstring(name) != L"user_guide\\using_title.png") return false;
      image.pImage = &title;
      return true;
    };
  }
  Gdiplus::Bitmap title{100, 20, Gdiplus::PixelFormat32bppARGB};
};

class NetDiskGuideTest : public netdisk_view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    CreateView(host);
  }
  GuideHost host;
};

TEST_F(NetDiskGuideTest, TheCornerOpensTheGuideWhichPlaysToItsFinishAndNeverComesBack) {
  ListRoot({});
  const HWND list = dlg->List().GetSafeHwnd();
  ASSERT_TRUE(IsWindowVisible(list));
  EXPECT_FALSE(Visible(CDlgNetDisk::kGuidePlay));

  // The list posts its corner click; the page turns over to the guide's cover.
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->GuidePage()->IsPageShown(); }));
  dlgtest::PumpOnce();
  EXPECT_FALSE(IsWindowVisible(list));
  ASSERT_NE(dlg->GuidePage()->PageTurn(), nullptr);
  EXPECT_TRUE(Visible(CDlgNetDisk::kGuidePlay));
  EXPECT_TRUE(Visible(CDlgNetDisk::kGuideSkip));
  EXPECT_FALSE(Visible(CDlgNetDisk::kGuideAnimation));
  CUIControl* upload = dlg->GetControl(CDlgNetDisk::kBtnUpload);
  ASSERT_NE(upload, nullptr);
  EXPECT_FALSE(upload->IsEnabled()) << "nothing that needs the list while the guide page stands in";
  // The skip link stands beside the play button.
  const RECT play = dlgtest::PosOf(*dlg, CDlgNetDisk::kGuidePlay);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgNetDisk::kGuideSkip).left, play.right + 10);

  // The root is not listed while the page stands in for it.
  const size_t listings = engine->Count("ViewDirectory");
  dlg->ShowFolder(root);
  for (int i = 0; i < 20; ++i) dlgtest::PumpOnce();
  EXPECT_EQ(engine->Count("ViewDirectory"), listings);

  // Play: the script's frames, the skip button at the bottom-right corner.
  dlgtest::Click(*dlg, CDlgNetDisk::kGuidePlay);
  CUIAnimation* animation = dlg->GuideAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_TRUE(animation->IsVisible());
  EXPECT_TRUE(animation->IsPlaying());
  EXPECT_FALSE(animation->GetFrames().empty());
  EXPECT_FALSE(Visible(CDlgNetDisk::kGuidePlay));
  RECT client{};
  GetClientRect(dlg->GetHWND(), &client);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CDlgNetDisk::kGuideSkip).left, client.right - 76);
  // A layout while it plays leaves it playing.
  SendMessageW(dlg->GetHWND(), netdisk::WM_NETDISK_RELAYOUT, 0, 0);
  EXPECT_TRUE(animation->IsPlaying());

  // It plays to its end: the finish page's buttons.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsGuideFinished(); }, std::chrono::seconds(30)));
  dlgtest::PumpOnce();
  EXPECT_FALSE(animation->IsVisible());
  EXPECT_TRUE(Visible(CDlgNetDisk::kGuideFinish));
  EXPECT_TRUE(Visible(CDlgNetDisk::kGuideReplay));
  EXPECT_FALSE(Visible(CDlgNetDisk::kGuidePlay));

  // Finish: the setting ends the guide, the list comes back and lists the root.
  dlgtest::Click(*dlg, CDlgNetDisk::kGuideFinish);
  EXPECT_EQ(host.showGuide, 0);
  EXPECT_FALSE(dlg->GuidePage()->IsPageShown());
  EXPECT_TRUE(IsWindowVisible(list));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return engine->Count("ViewDirectory") > listings; }));
  for (int id : {CDlgNetDisk::kGuideFinish, CDlgNetDisk::kGuideReplay, CDlgNetDisk::kGuideSkip})
    EXPECT_FALSE(Visible(id)) << id;

  // Another corner click: the guide never comes back.
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  for (int i = 0; i < 10; ++i) dlgtest::PumpOnce();
  EXPECT_FALSE(dlg->GuidePage()->IsPageShown());
  EXPECT_TRUE(IsWindowVisible(list));
}

TEST_F(NetDiskGuideTest, SkipEndsTheGuideFromTheCover) {
  ListRoot({});
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->GuidePage()->IsPageShown(); }));
  dlgtest::Click(*dlg, CDlgNetDisk::kGuideSkip);
  EXPECT_EQ(host.showGuide, 0);
  EXPECT_TRUE(IsWindowVisible(dlg->List().GetSafeHwnd()));
  EXPECT_FALSE(Visible(CDlgNetDisk::kGuidePlay));
}

}  // namespace
