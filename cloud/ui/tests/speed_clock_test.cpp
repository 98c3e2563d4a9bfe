#include "ui/speed_clock.h"

#include "extra_controls_host.h"
#include "win/message.h"
#include "win/time.h"

#include <thread>

using namespace uitest;

namespace {

class SpeedClockTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    clock = Place(new CUISpeedClock(), RECT{0, 0, 200, 200});
    clock->SetAttribute(L"radius", L"90");
    clock->SetAttribute(L"gaps", L"10,10,10,10");
  }
  CUISpeedClock* clock = nullptr;
};

}  // namespace

TEST_F(SpeedClockTest, SpeedMovesInStepsAtAnIntervalThatFitsTheDistance) {
  clock->SetSpeed(120, false);
  EXPECT_TRUE(clock->IsSpeedAnimating());
  EXPECT_EQ(clock->GetSpeedInterval(), 18);  // 5 x 450 / 120
  int steps = 0;
  while (clock->StepSpeed()) ++steps;
  EXPECT_EQ(steps, 24);
  EXPECT_EQ(clock->GetSpeed(), 120);
  EXPECT_FALSE(clock->IsSpeedAnimating());  // the step that found the target ended it
  EXPECT_DOUBLE_EQ(clock->GetNeedleAngle(), 270.0);  // straight up
}

TEST_F(SpeedClockTest, TargetsAreLimitedAndAnUnchangedValueStartsNothing) {
  clock->SetProgress(0, false);
  EXPECT_FALSE(clock->IsProgressAnimating());
  struct Case {
    int value;
    int speed;
  } speeds[] = {{300, 240}, {-1, 240}, {60, 60}};
  for (const Case& c : speeds) {
    clock->SetSpeed(c.value, false);
    EXPECT_EQ(clock->GetSpeedTarget(), c.speed) << c.value;
  }
  clock->SetProgress(150, false);
  EXPECT_EQ(clock->GetProgressTarget(), 100);
  EXPECT_EQ(clock->GetProgressInterval(), 22);  // 5 x 450 / 100
  // A step of zero still reaches the target.
  clock->SetAttribute(L"stepvalue", L"0");
  clock->SetSpeed(3, false);
  int steps = 0;
  while (clock->StepSpeed() && steps < 1000) ++steps;
  EXPECT_EQ(clock->GetSpeed(), 3);
  clock->Reset();
  EXPECT_EQ(clock->GetSpeedText(), L"0KB/秒");
}

TEST_F(SpeedClockTest, SpeedTextSplitsIntoARoundedNumberAndTheUnit) {
  struct Case {
    const wchar_t* text;
    const wchar_t* number;
    const wchar_t* unit;
  } cases[] = {{L"12.6KB/秒", L"13", L"KB/秒"}, {L"0KB/秒", L"0", L"KB/秒"}, {L"3.2", L"3", L""}};
  for (const Case& c : cases) {
    const auto parts = CUISpeedClock::SplitSpeedText(c.text);
    EXPECT_EQ(parts.first, c.number);
    EXPECT_EQ(parts.second, c.unit);
  }
}

TEST_F(SpeedClockTest, WorkerAsksTheWindowForEachStepByName) {
  win::ManualClock time(1000);
  host->hook = [this](UINT msg, WPARAM w, LPARAM) { return CUISpeedClock::HandleStepMessage({clock}, msg, w); };
  clock->SetName(L"gauge");
  clock->SetAttribute(L"stepvalue", L"40");
  clock->SetSpeed(240, false);  // 40 x 450 / 240 = 75 ms a step, six steps
  // Each move of the clock lets the worker's wait run out once; its message steps the gauge.
  for (int i = 0; i < 100000 && clock->IsSpeedAnimating(); ++i) {
    time.Advance(75);
    Pump();
    std::this_thread::yield();
  }
  EXPECT_EQ(clock->GetSpeed(), 240);
  EXPECT_FALSE(clock->IsSpeedAnimating());  // the step that found the target ended it
}

TEST_F(SpeedClockTest, PaintsTheDialNeedleAndTexts) {
  auto dial = SolidBitmap(180, 180, 30, 30, 30);
  TUIImageInfo bg;
  bg.pImage = dial.get();
  clock->SetImageAttribute(L"bg", bg);
  tagTUIColorInfo red;
  red.crColor = RGB(255, 0, 0);
  red.nAlpha = 255;
  clock->SetColorAttribute(L"pointer", red);
  Canvas canvas(200, 200);
  clock->DoPaint(canvas.dc, RECT{0, 0, 200, 200});
  EXPECT_EQ(canvas.At(100, 50), RGB(30, 30, 30));   // dial
  EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));   // outside the dial
  // Speed 0 points along 150 degrees: down and to the left of the centre.
  const double t = 150 * 3.14159265358979 / 180;
  const int x = static_cast<int>(100 + 40 * std::cos(t)), y = static_cast<int>(99 + 40 * std::sin(t));
  EXPECT_EQ(canvas.At(x, y), RGB(255, 0, 0));
}

TEST_F(SpeedClockTest, WithoutANameTheWorkerEndsAtOnceAndALaterTargetStartsAnother) {
  win::ManualClock time(1000);
  clock->SetSpeed(240, false);
  for (int i = 0; i < 100000 && clock->IsSpeedAnimating(); ++i) {
    time.Advance(10);
    std::this_thread::yield();
  }
  EXPECT_FALSE(clock->IsSpeedAnimating());
  Pump();
  EXPECT_EQ(clock->GetSpeed(), 0);  // nobody stepped it
  clock->SetName(L"gauge");
  clock->SetSpeed(120, false);
  EXPECT_TRUE(clock->IsSpeedAnimating());
}

// The number ended where an estimate of the unit's width (one font size per character,
// less one pixel each) put it, on top of the unit's first letter. Drawn in two
// colours, the number's ink must end before the unit's begins.
TEST_F(SpeedClockTest, TheSpeedNumberEndsBeforeItsUnit) {
  clock->SetAttribute(L"rectspeed", L"40,120,140,150");
  TUIFontInfo number, unit;
  number.crText = RGB(255, 0, 0);
  number.nSize = 18;
  unit.crText = RGB(0, 0, 255);
  unit.nSize = 12;
  clock->SetFontAttribute(L"number", number);
  clock->SetFontAttribute(L"unit", unit);
  tagTUIColorInfo grey;  // the needle in neither text colour
  grey.crColor = RGB(128, 128, 128);
  grey.nAlpha = 255;
  for (LPCWSTR part : {L"pointer", L"gradient1", L"gradient2"}) clock->SetColorAttribute(part, grey);
  for (LPCWSTR text : {L"96.4KB/秒", L"1023MB/s", L"7B/s"}) {
    clock->SetSpeedText(text, false);
    Canvas canvas(200, 200);
    clock->DoPaint(canvas.dc, RECT{0, 0, 200, 200});
    int numberEnd = -1, unitStart = 200;
    for (int y = 110; y < 160; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF c = canvas.At(x, y);
        if (GetRValue(c) > 180 && GetGValue(c) < 140 && GetBValue(c) < 140) numberEnd = std::max(numberEnd, x);
        if (GetBValue(c) > 180 && GetRValue(c) < 140 && GetGValue(c) < 140) unitStart = std::min(unitStart, x);
      }
    ASSERT_GE(numberEnd, 0) << text;
    ASSERT_LT(unitStart, 200) << text;
    EXPECT_LT(numberEnd, unitStart) << text;
  }
}
