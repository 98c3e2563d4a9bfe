#include "ui/animation.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

class AnimationTest : public ControlHost {
 protected:
  void Tick(CUIControl* c) { Send(c, EventTimer, 0, 0, CUIAnimation::kTimer); }
  TUIAnimationFrame Frame(int delay, bool keep = false, LPCWSTR key = L"") {
    TUIAnimationFrame f;
    f.nDelay = delay;
    f.bKeep = keep;
    f.sKey = key;
    return f;
  }
};

}  // namespace

TEST_F(AnimationTest, SingleRunEndsOnceAfterTheLastFrameWithEachFramesDelay) {
  auto* a = Place(new CUIAnimation(), RECT{0, 0, 50, 50});
  for (int d : {100, 200, 0}) a->AddFrame(Frame(d));
  a->Play(0);
  EXPECT_EQ(a->GetTimerPeriod(), 100);  // the "interval" default
  EXPECT_EQ(a->GetFrame(), -1);
  Tick(a);
  EXPECT_EQ(a->GetFrame(), 0);
  EXPECT_EQ(a->GetTimerPeriod(), 100);
  Tick(a);
  EXPECT_EQ(a->GetTimerPeriod(), 200);
  EXPECT_EQ(log.Count(NotifyAnimationEnd), 0);
  Tick(a);
  EXPECT_EQ(a->GetFrame(), 2);
  EXPECT_FALSE(a->IsPlaying());
  Tick(a);
  EXPECT_EQ(log.Count(NotifyAnimationEnd), 1);
  EXPECT_EQ(log.Last(NotifyAnimationEnd)->sender, a);
}

TEST_F(AnimationTest, LoopStartsOverWithTheIntervalAndAllKeyDropsKeptFrames) {
  auto* a = Place(new CUIAnimation(), RECT{0, 0, 50, 50});
  a->SetAttribute(L"loop", L"true");
  a->SetAttribute(L"interval", L"0");
  a->AddFrame(Frame(30, true, L"A"));
  a->AddFrame(Frame(30, true));
  a->AddFrame(Frame(30, false, L"ALL"));
  a->AddFrame(Frame(30));
  a->Play(0);
  EXPECT_EQ(a->GetTimerPeriod(), 40);
  EXPECT_EQ(a->GetFrame(), 0);  // a loop keeps its current frame
  Tick(a);
  EXPECT_TRUE(a->GetFrames()[0].bKeep);
  Tick(a);  // reaches the "ALL" frame
  EXPECT_FALSE(a->GetFrames()[0].bKeep);
  EXPECT_FALSE(a->GetFrames()[1].bKeep);
  Tick(a);  // the last frame: the loop starts over
  EXPECT_EQ(a->GetFrame(), -1);
  EXPECT_EQ(a->GetTimerPeriod(), 40);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_EQ(log.Count(NotifyAnimationEnd), 0);
  a->SetFrame(99);
  EXPECT_EQ(a->GetFrame(), 3);
  a->Stop();
  EXPECT_EQ(log.Count(NotifyAnimationEnd), 1);
}

// Layers: a named frame ends only the earlier kept frames of its own name, an unnamed frame
// after it ends none (the name does not carry over), and "All" in any case ends them all.
TEST_F(AnimationTest, OnlyANamedFrameEndsTheKeptFramesOfItsNameAndAllInAnyCaseEndsEvery) {
  auto* a = Place(new CUIAnimation(), RECT{0, 0, 50, 50});
  a->AddFrame(Frame(30, true, L"Mouse"));  // 0
  a->AddFrame(Frame(30, true, L"Panel"));  // 1
  a->AddFrame(Frame(30, true, L"Mouse"));  // 2: ends 0
  a->AddFrame(Frame(30, true));            // 3: unnamed, ends nothing
  a->AddFrame(Frame(30, false, L"All"));   // 4: ends 1, 2 and 3
  a->AddFrame(Frame(30));
  a->Play(0);
  auto kept = [&] {
    std::string k;
    for (const TUIAnimationFrame& f : a->GetFrames()) k += f.bKeep ? '1' : '0';
    return k;
  };
  const std::string steps[] = {"111100", "111100", "011100", "011100", "000000"};
  for (int frame = 0; frame <= 4; ++frame) {
    Tick(a);
    ASSERT_EQ(a->GetFrame(), frame);
    EXPECT_EQ(kept(), steps[frame]) << "at frame " << frame;
  }
}

TEST_F(AnimationTest, BarSegmentWrapsAroundTheEndOfTheTrack) {
  auto* bar = Place(new CUIAnimationBar(), RECT{0, 0, 200, 10});
  bar->SetAttribute(L"range", L"0,100");
  bar->SetAttribute(L"slider", L"15,0");
  struct Case {
    int pos;
    std::vector<std::pair<int, int>> segments;
  } cases[] = {
      {0, {{0, 30}}},
      {50, {{100, 130}}},
      {90, {{0, 10}, {180, 200}}},
  };
  for (const Case& c : cases) {
    bar->SetValue(c.pos);
    EXPECT_EQ(bar->SliderSegments(200), c.segments) << c.pos;
  }
  // Before the first tick of a single run the position is -1: nothing of positive width.
  bar->SetLoop(false);
  bar->Play(0);
  EXPECT_EQ(bar->GetValue(), -1);
  EXPECT_EQ(bar->GetInterval(), 40);
  for (const auto& seg : bar->SliderSegments(200)) EXPECT_LE(seg.second - seg.first, 0);
}

TEST_F(AnimationTest, BarTicksWrapWhenLoopingAndEndOtherwise) {
  auto* bar = Place(new CUIAnimationBar(), RECT{0, 0, 200, 10});
  bar->SetAttribute(L"range", L"0,3");
  bar->Play(10);
  bar->SetValue(2);
  Tick(bar);
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_TRUE(bar->IsPlaying());
  bar->SetLoop(false);
  bar->SetValue(2);
  Tick(bar);
  EXPECT_FALSE(bar->IsPlaying());
  EXPECT_EQ(log.Count(NotifyAnimationEnd), 1);
}
