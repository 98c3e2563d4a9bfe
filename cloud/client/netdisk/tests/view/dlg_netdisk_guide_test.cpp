// The view's new-user guide: the list's corner click turns the list over to the guide page,
// which holds back the root's listing, plays the script to its finish page and, once
// finished, gives the list back for good.
#include <cstdlib>
#include <map>
#include <string>

#include "extras/page_turn.h"
#include "lists/list_messages.h"
#include "ui/animation.h"
#include "ui/skin_manager.h"
#include "view_fixture.h"
#include "win/testing/pictures.h"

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

// Pictures of the guide with the default skin's pictures into SKYDESK_TEST_SHOTS: the cover,
// the high point of each of the three scenes (the long persistent frame that ends its step)
// and the finish page. It plays in real time (about forty seconds).
class NetDiskGuidePictures : public netdisk_view_test::ViewFixture {
 protected:
  INetDiskViewHost host;  // the skin's own pictures
};

PICTURE_F(NetDiskGuidePictures, PictureWhenAsked) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  // The guide takes its pictures from the application's skin manager.
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  CreateView(host);
  ListRoot({});
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->GuidePage()->IsPageShown(); }));
  dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(1500));  // the page turn
  netdisk_view_test::SavePicture(dlg->GetHWND(), folder, "guide_0_cover.png");
  dlgtest::Click(*dlg, CDlgNetDisk::kGuidePlay);
  CUIAnimation* animation = dlg->GuideAnimation();
  ASSERT_NE(animation, nullptr);
  std::vector<int> peaks;
  const auto& frames = animation->GetFrames();
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].bKeep && !frames[i].bContinue && frames[i].nDelay >= 2000) {
      if (!peaks.empty() && peaks.back() + 1 == static_cast<int>(i)) peaks.pop_back();  // one step's two
      peaks.push_back(static_cast<int>(i));
    }
  ASSERT_EQ(peaks.size(), 3u) << "one high point per scene";
  for (size_t scene = 0; scene < peaks.size(); ++scene) {
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return animation->GetFrame() >= peaks[scene]; }, std::chrono::seconds(60)));
    dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    const std::string name = "guide_" + std::to_string(scene + 1) + "_scene.png";
    netdisk_view_test::SavePicture(dlg->GetHWND(), folder, name.c_str());
  }
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsGuideFinished(); }, std::chrono::seconds(60)));
  dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  netdisk_view_test::SavePicture(dlg->GetHWND(), folder, "guide_4_finish.png");
}

}  // namespace
