// Progress bars: the value kept within the range, the filled length and its minimum,
// text over icon, the icon fade run by the timer, and the extended bar's placement.
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "ui/progress_bar.h"
#include "ui/render.h"

using namespace listtest;

TEST(ProgressBar, ValueStaysInTheRange) {
  CUIProgressBar bar;
  bar.SetAttribute(L"range", L"10,50");
  // The last input is -1 cast to UINT, which is 4294967295, so it counts as above the range and is
  // stored as 50, not as the minimum.
  struct {
    UINT in, stored;
  } cases[] = {{5, 10}, {80, 50}, {30, 30}, {static_cast<UINT>(-1), 50}};
  for (const auto& c : cases) {
    bar.SetValue(c.in);
    EXPECT_EQ(bar.GetValue(), c.stored) << c.in;
  }
  bar.SetAttribute(L"progresspos", L"20");
  EXPECT_EQ(bar.GetValue(), 20u);
}

// The expected lengths fit width * value / (maximum - minimum) in whole pixels, held to the width:
// 200 * 1 / 1000 gives 0, 200 * 10 / 40 gives 50, and 200 * 50 / 40 = 250 is cut to 200. The range
// 5..5 has no span to divide by and gives 0.
TEST(ProgressBar, LengthOfTheFill) {
  struct Case {
    UINT minimum, maximum, value;
    int width, length;
  } cases[] = {
      {0, 100, 50, 200, 100}, {0, 1000, 1, 200, 0},  {10, 50, 10, 200, 50},
      {10, 50, 50, 200, 200}, {0, 100, 0, 200, 0},   {5, 5, 5, 200, 0},
  };
  for (const Case& c : cases) {
    CUIProgressBar bar;
    bar.SetRange(c.minimum, c.maximum, false);
    bar.SetValue(c.value);
    bar.SetPos(RECT{0, 0, c.width, 10});
    EXPECT_EQ(bar.GetProgressLength(), c.length) << c.value << " of " << c.minimum << ".." << c.maximum;
  }
}

TEST(ProgressBar, MinimumFillCoversTheStripEnds) {
  EnsureUiTestApp();
  auto strip = MakeStrip(2, 20, 10);
  TUIImageInfo info = StripInfo(strip.get(), 2);
  info.rcStyleBox = RECT{6, 0, 6, 0};
  CUIProgressBar bar;
  bar.SetPos(RECT{0, 0, 200, 10});
  bar.SetForeImage(info);
  bar.SetRange(0, 200, false);
  // 3 of 200 over 200 pixels is a fill of 3, narrower than the style box's ends of 6 + 6, so the
  // length is raised to 12.
  bar.SetValue(3);
  EXPECT_EQ(bar.GetProgressLength(), 12);
  bar.SetMinimumFill(false);
  EXPECT_EQ(bar.GetProgressLength(), 3);
  // Zero is checked with the minimum fill switched on again: the raise to 12 must not make an
  // empty bar look started.
  bar.SetValue(0);
  bar.SetMinimumFill(true);
  EXPECT_EQ(bar.GetProgressLength(), 0);
  // The strip is pre-stretched to the bar: two bar-sized frames side by side.
  ASSERT_NE(bar.GetForeCache().pImage, nullptr);
  EXPECT_EQ(bar.GetForeCache().pImage->GetWidth(), 400u);
}

TEST(ProgressBar, TextRectangleIsRelativeToTheBar) {
  CUIProgressBar bar;
  bar.SetPos(RECT{100, 40, 300, 60});
  EXPECT_EQ(bar.GetTextArea().left, 100);
  // The offsets are added to the bar's top left corner: 100 + 10 = 110 and 40 + 2 = 42, and
  // likewise 190 and 58 for the far edges.
  bar.SetAttribute(L"recttext", L"10,2,90,18");
  const RECT r = bar.GetTextArea();
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 42);
  EXPECT_EQ(r.right, 190);
  EXPECT_EQ(r.bottom, 58);
  bar.SetText(L"&Pause");
  EXPECT_EQ(bar.GetShortcut(), L'P');
}

TEST(ProgressBar, TextHidesTheIcon) {
  EnsureUiTestApp();
  auto icon = MakeStrip(1, 16, 16);  // frame 0 is grey 40
  CUIProgressBar bar;
  bar.SetPos(RECT{0, 0, 100, 20});
  bar.SetIconImage(StripInfo(icon.get(), 1));
  Surface surface(100, 20);
  auto centre = [&] {
    // Each reading starts from white, so the grey left by the first paint cannot pass for an icon
    // in the second.
    CUIRender::DrawColor(surface.dc, nullptr, RECT{0, 0, 100, 20}, RGB(255, 255, 255));
    bar.DoPaint(surface.dc, RECT{0, 0, 100, 20});
    return GetRValue(GetPixel(surface.dc, 50, 10));
  };
  EXPECT_EQ(centre(), 40);
  bar.SetText(L"50%");
  bar.SetTextStyle(TUIFontInfo{});
  EXPECT_NE(centre(), 40);
}

class ProgressFadeTest : public WindowFixture {};

TEST_F(ProgressFadeTest, IconFadesInBySteps) {
  auto* bar = new CUIProgressBar();
  root->Add(bar);
  bar->SetPos(RECT{0, 0, 100, 20});
  bar->SetShowIconHot(true, true, true);
  EXPECT_EQ(bar->GetIconAlpha(), 0);
  std::vector<int> seen;
  // The ticks are sent by hand, so the test does not wait for a real timer. Each adds 50; the
  // sixth would reach 300 and stops at 255, and the seventh shows that it stays there.
  for (int i = 0; i < 7; ++i) {
    TEventUI tick;
    tick.Type = EventTimer;
    tick.wParam = CUIProgressBar::kFadeTimer;
    bar->DoEvent(tick);
    seen.push_back(bar->GetIconAlpha());
  }
  EXPECT_EQ(seen, (std::vector<int>{50, 100, 150, 200, 250, 255, 255}));
  bar->SetShowIconHot(false, false, false);
  EXPECT_EQ(bar->GetIconAlpha(), 0);
  // Here the mouse entering takes the alpha from 0 to 255 in a single event, with no ticks.
  TEventUI enter;
  enter.Type = EventMouseEnter;
  bar->DoEvent(enter);
  EXPECT_TRUE(bar->IsHotState());
  EXPECT_EQ(bar->GetIconAlpha(), 255);
  rec.seen.clear();
  TEventUI dbl;
  dbl.Type = EventDoubleClick;
  bar->DoEvent(dbl);
  EXPECT_EQ(rec.Count(NotifyDoubleClick), 1);
}

TEST(ProgressBarEx, BarSitsBelowTheTexts) {
  CUIProgressBarEx bar;
  bar.SetPos(RECT{0, 100, 300, 160});
  bar.SetAttribute(L"progressheight", L"8");
  bar.SetAttribute(L"height", L"60");
  // The two texts stand side by side, 20 and 24 high, so the bar has to clear the taller one, not
  // their sum.
  bar.SetAttribute(L"recttext", L"0,0,200,20");
  bar.SetAttribute(L"recttextex", L"200,0,300,24");
  bar.SetText(L"file.txt");
  bar.SetAttribute(L"textex", L"3 MB/s");
  EXPECT_EQ(bar.EstimateSize(SIZE{0, 0}).cy, 60);
  // Below the taller text (24): (160 - 8 - 124) / 2 = 14 further down.
  const RECT r = bar.GetBarRect();
  EXPECT_EQ(r.top, 138);
  EXPECT_EQ(r.bottom, 146);
  EXPECT_EQ(bar.GetExtraText(), L"3 MB/s");
}
