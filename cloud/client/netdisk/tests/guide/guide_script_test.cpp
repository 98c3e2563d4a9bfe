// The guide's frame builders over a fake skin: where the slide-in stops, the fade's alphas,
// the mouse path's arc, a skin without the guide's pictures, and the finish page's positions.
#include "netdisk/guide_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using netdisk::GuideImageLookup;

// Pictures of given sizes (width is the whole strip: cells × cell width).
class FakeSkin {
 public:
  void Add(const std::wstring& name, int width, int height, int cells = 1) {
    auto& e = entries_[name];
    e.bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
    e.cells = cells;
  }
  GuideImageLookup Lookup() {
    return [this](const wchar_t* name, TUIImageInfo& image) {
      auto it = entries_.find(name);
      if (it == entries_.end()) return false;
      image.pImage = it->second.bitmap.get();
      image.nFrameCount = it->second.cells;
      return true;
    };
  }

 private:
  struct Entry {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    int cells = 1;
  };
  std::map<std::wstring, Entry> entries_;
};

std::vector<int> Lefts(const CUIAnimation& a) {
  std::vector<int> xs;
  for (const TUIAnimationFrame& f : a.GetFrames()) xs.push_back(f.rcPos.left);
  return xs;
}

struct SlideCase {
  int stageRight, titleWidth;
  std::vector<int> lefts;
};

TEST(GuideSlideIn, StopsAtTheCentreWithOnePersistentNamedFrame) {
  // 600 - 200 = 400 to go: a multiple of 50, so the last step lands on the target exactly;
  // 450 - 175 = 275 to go: the step that passes it is put back on it; 100 - 40: the
  // second frame already passes.
  const SlideCase cases[] = {
      {600, 200, {550, 500, 450, 400, 350, 300, 250, 200}},
      {450, 100, {400, 350, 300, 250, 200, 175}},
      {100, 20, {50, 40}},
  };
  for (const SlideCase& c : cases) {
    FakeSkin skin;
    skin.Add(L"title", c.titleWidth * 2, 30, 2);  // two cells: the cell width counts
    CUIAnimation anim;
    netdisk::AddGuideSlideIn(skin.Lookup(), &anim, L"title", 10, RECT{0, 0, c.stageRight, 400}, 20, 1000, L"T");
    EXPECT_EQ(Lefts(anim), c.lefts) << c.stageRight << " " << c.titleWidth;
    const auto& frames = anim.GetFrames();
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      EXPECT_FALSE(frames[i].bKeep);
      EXPECT_EQ(frames[i].nDelay, 20);
      EXPECT_TRUE(frames[i].sKey.IsEmpty());
    }
    EXPECT_TRUE(frames.back().bKeep);
    EXPECT_EQ(frames.back().nDelay, 1000);
    EXPECT_EQ(std::wstring(frames.back().sKey.GetData()), L"T");
    EXPECT_EQ(frames.back().rcPos.top, 10);
    EXPECT_EQ(frames.back().rcPos.right - frames.back().rcPos.left, c.titleWidth);
    EXPECT_EQ(frames.back().rcPos.bottom, 40);
  }
}

TEST(GuideSlideIn, AddsNothingWhenTheRightEdgeIsNotPastTheTarget) {
  FakeSkin skin;
  skin.Add(L"title", 50, 30);
  CUIAnimation anim;
  // A control not laid out yet: target (-100 - 50) / 2 = -75, right edge -100.
  netdisk::AddGuideSlideIn(skin.Lookup(), &anim, L"title", 10, RECT{0, 0, -100, 400}, 20, 1000, L"");
  EXPECT_TRUE(anim.GetFrames().empty());
}

TEST(GuideFadeIn, RisesInStepsOfFiveThenHoldsNamedAndPersistent) {
  FakeSkin skin;
  skin.Add(L"pic", 40, 20);
  CUIAnimation anim;
  netdisk::AddGuideFadeIn(skin.Lookup(), &anim, L"pic", 7, 9, 20, 40, L"Explorer", true);
  const auto& frames = anim.GetFrames();
  ASSERT_EQ(frames.size(), 52u);
  for (int i = 0; i < 51; ++i) {
    EXPECT_EQ(frames[i].image.nAlpha, 5 * (i + 1));
    EXPECT_EQ(frames[i].nDelay, 20);
    EXPECT_FALSE(frames[i].bKeep);
    EXPECT_TRUE(frames[i].sKey.IsEmpty());
  }
  EXPECT_EQ(frames[51].image.nAlpha, 255);
  EXPECT_EQ(frames[51].nDelay, 40);
  EXPECT_TRUE(frames[51].bKeep);
  EXPECT_EQ(std::wstring(frames[51].sKey.GetData()), L"Explorer");
  EXPECT_EQ(frames[51].rcPos.left, 7);
  EXPECT_EQ(frames[51].rcPos.right, 47);
  EXPECT_EQ(frames[51].rcPos.bottom, 29);
}

TEST(GuideMousePath, FollowsTheArcAboveTheChordAndEndsOnTheTarget) {
  const RECT stage{0, 0, 600, 400};
  const POINT from{50, 300}, to{140, 160};
  const std::vector<POINT> path = netdisk::BuildGuideArcPath(from, to, stage);
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.back().x, to.x);
  EXPECT_EQ(path.back().y, to.y);
  // Every point lies on the circle around the centre whose radius is the chord's length,
  // and the points move away from the start horizontally.
  const double r = std::hypot(to.x - from.x, to.y - from.y);
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    EXPECT_LE(std::labs(path[i].x - from.x), std::labs(path[i + 1].x - from.x));
    const POINT p = path[i];
    // The arc bulges away from the chord on the upper side (smaller screen y).
    const double cross = (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
    EXPECT_LE(cross, 1.0) << p.x << "," << p.y;
    EXPECT_LE(std::hypot(p.x - from.x, p.y - from.y), r + 1.5);
  }
  // Every tenth arc point is kept: about a tenth of the arc's length in pixels.
  const double arcLength = r * M_PI / 3;
  EXPECT_NEAR(static_cast<double>(path.size()), arcLength / 10 + 1, 2.0);

  FakeSkin skin;
  skin.Add(L"user_guide\\mouse.png", 16, 16);
  CUIAnimation anim;
  netdisk::AddGuideMousePath(skin.Lookup(), &anim, path, 40, 500, L"Mouse");
  const auto& frames = anim.GetFrames();
  ASSERT_EQ(frames.size(), path.size());
  EXPECT_EQ(frames.back().nDelay, 500);
  EXPECT_EQ(std::wstring(frames.back().sKey.GetData()), L"Mouse");
  EXPECT_EQ(frames.front().nDelay, 40);
  EXPECT_TRUE(frames.front().sKey.IsEmpty());
  for (const auto& f : frames) EXPECT_FALSE(f.bKeep || f.bContinue);
}

TEST(GuideMousePath, EqualPointsGiveOnlyTheEndPoint) {
  const std::vector<POINT> path = netdisk::BuildGuideArcPath({10, 10}, {10, 10}, RECT{0, 0, 100, 100});
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].x, 10);
  EXPECT_TRUE(netdisk::ComputeArcPoints({3, 3}, {3, 3}).empty());
}

TEST(GuideScript, ASkinWithoutTheGuidePicturesBuildsOnlyMarkers) {
  CUIAnimation anim;
  anim.SetPos(RECT{0, 0, 600, 400});
  netdisk::BuildGuideAnimation([](const wchar_t*, TUIImageInfo&) { return false; }, &anim);
  ASSERT_FALSE(anim.GetFrames().empty());
  for (const TUIAnimationFrame& f : anim.GetFrames()) EXPECT_EQ(f.image.pImage, nullptr);
  // No control or no lookup: nothing happens at all.
  netdisk::BuildGuideAnimation(netdisk::GuideImageLookup{}, &anim);
  netdisk::BuildGuideAnimation([](const wchar_t*, TUIImageInfo&) { return false; }, nullptr);
  netdisk::AddGuideMarker(nullptr, L"All", 5, true);
}

TEST(GuideScript, FinishPageStopsAtTheLastPositionNotLeftOfZero) {
  FakeSkin skin;
  skin.Add(L"user_guide\\btn_finish_button.png", 50, 20);
  CUIAnimation anim;
  anim.SetPos(RECT{0, 0, 600, 400});
  netdisk::BuildGuideAnimation(skin.Lookup(), &anim);
  std::vector<int> lefts;
  for (const TUIAnimationFrame& f : anim.GetFrames())
    if (f.image.pImage) lefts.push_back(f.rcPos.left - 215);
  const std::vector<int> expected{600, 540, 480, 420, 360, 300, 240, 180, 120, 60, 0};
  EXPECT_EQ(lefts, expected);
  for (const TUIAnimationFrame& f : anim.GetFrames()) {
    if (f.image.pImage) {
      EXPECT_EQ(f.rcPos.top, 400 - 78);
    }
  }
}

TEST(GuideScript, WithoutTheMousePictureTheRestStillPlays) {
  FakeSkin full, noMouse;
  const wchar_t* const names[] = {L"user_guide\\drag_drop_title.png", L"user_guide\\explorer.png",
                                  L"user_guide\\netdisk_file.png", L"user_guide\\file_icon.png"};
  for (FakeSkin* s : {&full, &noMouse})
    for (const wchar_t* n : names) s->Add(n, 100, 50);
  full.Add(L"user_guide\\mouse.png", 16, 16);
  CUIAnimation withMouse, without;
  withMouse.SetPos(RECT{0, 0, 600, 400});
  without.SetPos(RECT{0, 0, 600, 400});
  netdisk::BuildGuideAnimation(full.Lookup(), &withMouse);
  netdisk::BuildGuideAnimation(noMouse.Lookup(), &without);
  size_t mice = 0;
  for (const TUIAnimationFrame& f : withMouse.GetFrames()) mice += f.rcPos.right - f.rcPos.left == 16 ? 1 : 0;
  EXPECT_GT(mice, 0u);
  EXPECT_EQ(withMouse.GetFrames().size(), without.GetFrames().size() + mice);
  for (const TUIAnimationFrame& f : without.GetFrames()) {
    if (f.image.pImage) {
      EXPECT_NE(f.rcPos.right - f.rcPos.left, 16);
    }
  }
}

TEST(GuideScript, SlideOutKeepsTheFileIconUntilTheNextScene) {
  FakeSkin skin;
  skin.Add(L"user_guide\\file_icon.png", 30, 30);
  CUIAnimation anim;
  anim.SetPos(RECT{0, 0, 600, 400});
  netdisk::BuildGuideAnimation(skin.Lookup(), &anim);
  // Scene 1: one at the upload, then one per 30-pixel step while the right edge is above 0.
  std::vector<int> lefts;
  for (const TUIAnimationFrame& f : anim.GetFrames())
    if (f.image.pImage) {
      EXPECT_TRUE(f.bKeep);
      EXPECT_EQ(std::wstring(f.sKey.GetData()), L"FileIcon");
      lefts.push_back(f.rcPos.left);
    }
  ASSERT_EQ(lefts.size(), 2u * (1 + 20));
  EXPECT_EQ(lefts[0], 600 - 252);
  EXPECT_EQ(lefts[1], 600 - 252);
  EXPECT_EQ(lefts[20], 30 - 252);
}

TEST(GuideSkipButton, SitsInTheCornerWhilePlayingElseBesideThePlayButton) {
  const RECT client{0, 0, 800, 500}, play{100, 200, 284, 242};
  const RECT playing = netdisk::GuideSkipButtonRect(true, client, play);
  EXPECT_EQ(playing.left, 724);
  EXPECT_EQ(playing.top, 465);
  EXPECT_EQ(playing.right, 780);
  EXPECT_EQ(playing.bottom, 480);
  const RECT idle = netdisk::GuideSkipButtonRect(false, client, play);
  EXPECT_EQ(idle.left, 294);
  EXPECT_EQ(idle.top, 222);
  EXPECT_EQ(idle.right, 350);
  EXPECT_EQ(idle.bottom, 237);
}

}  // namespace
