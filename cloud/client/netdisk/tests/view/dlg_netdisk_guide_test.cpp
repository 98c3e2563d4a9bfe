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
#include "win/testing/wait.h"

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

// The recycle bin's entry and the guide's finish button stand on plain plates of four
// states (normal, hot, pushed, disabled), the recycle bin's under a name that does not say
// so: each shows its normal plate alone with its caption in white on it.
class PlateHost : public GuideHost {
 public:
  PlateHost() {
    Gdiplus::Graphics g(&plate);
    for (int i = 0; i < 4; ++i) {
      Gdiplus::SolidBrush brush(kStates[i]);
      g.FillRectangle(&brush, i * 200, 0, 200, 44);
    }
  }
  bool HasWebLinks() override { return true; }
  void OpenWebLink(const std::wstring& key) override { opened.push_back(key); }
  netdisk::GuideImageLookup GuideImages() override {
    return [this](const wchar_t* name, TUIImageInfo& image) {
      const std::wstring n = name;
      if (n != L"enter_trash.png" && n != L"user_guide\\btn_finish_button.png") return false;
      image.pImage = &plate;
      image.nFrameCount = n == L"enter_trash.png" ? 1 : 4;  // what the skin guesses from the names
      return true;
    };
  }
  static inline const Gdiplus::Color kStates[4] = {Gdiplus::Color(255, 0, 0, 160), Gdiplus::Color(255, 160, 0, 0),
                                                    Gdiplus::Color(255, 0, 160, 0), Gdiplus::Color(255, 90, 90, 90)};
  Gdiplus::Bitmap plate{800, 44, Gdiplus::PixelFormat32bppARGB};
  std::vector<std::wstring> opened;
};

class NetDiskPlateTest : public netdisk_view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    CreateView(host);
  }
  // What the screen shows inside the button: pixels of its normal plate, of another
  // state's plate, and white ones (the caption).
  struct Look {
    int normal = 0, otherState = 0, white = 0;
  };
  Look LookOf(int id) {
    EXPECT_TRUE(dlgtest::PumpUntil([&] { return win::testing::Painted(dlg->GetHWND()); }));
    const QImage surface = win::SurfaceOf(dlg->GetHWND());
    const RECT r = dlgtest::PosOf(*dlg, id);
    Look look;
    const bool inside = r.left >= 0 && r.top >= 0 && r.right <= surface.width() && r.bottom <= surface.height();
    EXPECT_TRUE(inside) << "the button lies inside the view";
    if (!inside) return look;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) {
        const QRgb c = surface.pixel(x, y);
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        if (r > 200 && g > 200 && b > 200)
          ++look.white;
        else if (b > 120 && r < 40 && g < 40)
          ++look.normal;
        else if ((r > 120 && g < 40 && b < 40) || (g > 120 && r < 40 && b < 40) ||
                 (r > 60 && r < 120 && std::abs(r - g) < 10 && std::abs(r - b) < 10))
          ++look.otherState;
      }
    return look;
  }
  PlateHost host;
};

TEST_F(NetDiskPlateTest, TheRecycleEntryShowsItsCaptionOnItsNormalPlateAndOpensTheRecyclePage) {
  ListRoot({});
  dlg->ShowFolder(desk::kRecycleBinName);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return Visible(CDlgNetDisk::kRecycleEntry); }));
  EXPECT_EQ(std::wstring(dlg->GetControl(CDlgNetDisk::kRecycleEntry)->GetText()), L"进入回收站");
  const Look look = LookOf(CDlgNetDisk::kRecycleEntry);
  EXPECT_GT(look.normal, 150 * 42 / 2) << "the normal plate fills the button";
  EXPECT_EQ(look.otherState, 0) << "one state's plate, not the whole strip squeezed in";
  EXPECT_GT(look.white, 20) << "the caption is drawn";
  dlgtest::Click(*dlg, CDlgNetDisk::kRecycleEntry);
  EXPECT_EQ(host.opened, std::vector<std::wstring>{L"recycle"});
}

TEST_F(NetDiskPlateTest, TheGuidesFinishButtonShowsItsCaptionOnItsNormalPlate) {
  ListRoot({});
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->GuidePage()->IsPageShown(); }));
  dlgtest::Click(*dlg, CDlgNetDisk::kGuidePlay);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsGuideFinished() && Visible(CDlgNetDisk::kGuideFinish); },
                                 std::chrono::seconds(120)));
  const Look look = LookOf(CDlgNetDisk::kGuideFinish);
  EXPECT_GT(look.normal, 0);
  EXPECT_EQ(look.otherState, 0);
  EXPECT_GT(look.white, 10) << "the caption is drawn";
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
