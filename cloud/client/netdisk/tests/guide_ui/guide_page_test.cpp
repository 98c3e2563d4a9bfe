// The guide page over a real list window: the cover picture, the page turn replacing the
// list, a second click while it turns, and the guide gone for good after skip or finish.
#include "netdisk/guide_page.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "extras/page_turn.h"
#include "ui_test_support.h"
#include "win/window.h"

namespace {

using namespace netdisk;

std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, Gdiplus::Color c) {
  auto b = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(b.get());
  g.Clear(c);
  return b;
}

struct Pictures {
  std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> byName;
  GuideImageLookup Lookup() {
    return [this](const wchar_t* name, TUIImageInfo& image) {
      auto it = byName.find(name);
      if (it == byName.end()) return false;
      image.pImage = it->second.get();
      return true;
    };
  }
};

Gdiplus::Color At(Gdiplus::Bitmap& b, int x, int y) {
  Gdiplus::Color c;
  b.GetPixel(x, y, &c);
  return c;
}

TEST(GuideCover, CentresTheCoverAndTheButtonsAndSkipsMissingPictures) {
  Pictures pictures;
  pictures.byName[L"user_guide.png"] = Solid(600, 320, Gdiplus::Color(255, 200, 0, 0));
  pictures.byName[L"btn_play_guide.png"] = Solid(184, 42, Gdiplus::Color(255, 0, 200, 0));
  auto cover = BuildGuideCoverImage(800, 500, pictures.Lookup());
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(At(*cover, 5, 5).GetValue(), Gdiplus::Color(255, 255, 255, 255).GetValue()) << "white outside";
  EXPECT_EQ(At(*cover, 100, 90).GetR(), 200) << "cover from (100, 90)";
  EXPECT_EQ(At(*cover, 99, 89).GetR(), 255);
  // Play button at x = (800 - 591) / 2 + 9 = 113, y = (500 - 291) / 2 + 192 = 296.
  EXPECT_EQ(At(*cover, 113, 296).GetG(), 200);
  EXPECT_EQ(At(*cover, 113, 296).GetR(), 0);
  // No "skip" picture in this skin: the cover shows through where it would be.
  EXPECT_EQ(At(*cover, 113 + 194 + 5, 296 + 22 + 5).GetR(), 200);

  auto bare = BuildGuideCoverImage(300, 200, [](const wchar_t*, TUIImageInfo&) { return false; });
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(At(*bare, 150, 100).GetValue(), Gdiplus::Color(255, 255, 255, 255).GetValue());
  EXPECT_EQ(BuildGuideCoverImage(0, 200, pictures.Lookup()), nullptr);
}

class GuidePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"GuidePageListTest";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    list = CreateWindowExW(0, L"GuidePageListTest", L"list", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    page.reset();
    if (list) DestroyWindow(list);
  }
  void Make() {
    page = std::make_unique<CGuidePage>(nullptr, nullptr, GuideSetting{[this] { return showGuide; },
                                                                       [this](int v) { showGuide = v; }},
                                        [](const wchar_t*, TUIImageInfo&) { return false; });
  }
  HWND list = nullptr;
  int showGuide = 1;
  std::unique_ptr<CGuidePage> page;
};

TEST_F(GuidePageTest, TheClickTurnsTheListOverOnceAndFinishingEndsTheGuideForGood) {
  Make();
  ASSERT_TRUE(page->OnShowGuidePage(list, Solid(400, 300, Gdiplus::Color(255, 10, 20, 30))));
  ASSERT_NE(page->PageTurn(), nullptr);
  EXPECT_TRUE(IsWindowVisible(page->PageTurn()->GetHWND()));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_TRUE(page->IsPageShown());
  EXPECT_FALSE(page->ShouldListRoot());
  // A second click while the page still turns does nothing.
  EXPECT_FALSE(page->OnShowGuidePage(list, Solid(400, 300, Gdiplus::Color(255, 10, 20, 30))));

  page->OnGuideEnded();
  EXPECT_EQ(showGuide, 0);
  EXPECT_TRUE(page->ShouldListRoot()) << "the root lists again once the guide is over";
  ShowWindow(page->PageTurn()->GetHWND(), SW_HIDE);
  page->OnPageClosed();
  ShowWindow(list, SW_SHOWNA);
  EXPECT_FALSE(page->OnShowGuidePage(list, Solid(400, 300, Gdiplus::Color(255, 10, 20, 30))))
      << "the guide never comes back after finish";
  EXPECT_TRUE(IsWindowVisible(list));
}

TEST_F(GuidePageTest, AMissingListWindowOpensNothing) {
  Make();
  EXPECT_FALSE(page->OnShowGuidePage(nullptr, nullptr));
  EXPECT_FALSE(page->IsPageShown());
}

}  // namespace
