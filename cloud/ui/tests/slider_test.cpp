#include "ui/slider.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

class SliderTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    thumbBmp = SolidBitmap(40, 10);  // four 10-pixel state frames
    slider = Place(new CUISliderctrl(), RECT{0, 0, 210, 20});
    TUIImageInfo thumb;
    thumb.pImage = thumbBmp.get();
    slider->SetThumbImage(thumb);
  }
  std::unique_ptr<Gdiplus::Bitmap> thumbBmp;
  CUISliderctrl* slider = nullptr;
};

}  // namespace

TEST_F(SliderTest, JumpModeTakesThePressedPointRoundedToTheStepAndNotifiesOnce) {
  slider->SetRange(0, 9990, false);
  slider->SetPageSize(1);
  slider->SetJumpMode(true);
  Send(slider, EventButtonDown, 100, 10);  // half of the 200-pixel travel
  EXPECT_EQ(slider->GetSliderPos(), 4995);
  EXPECT_EQ(log.Count(NotifySliderChange), 1);
  // The stored value is a multiple of the stored step.
  EXPECT_EQ(slider->GetRawPos() % 10, 0);
}

TEST_F(SliderTest, PagingClicksMoveOneStepAndStopAtTheEnds) {
  slider->SetRange(0, 100, false);
  slider->SetPageSize(30);
  slider->SetPos(20, false);
  const RECT thumb = slider->GetThumbRect();
  Send(slider, EventButtonDown, thumb.left - 3, 10);
  EXPECT_EQ(slider->GetSliderPos(), 0);  // 20 - 30, clamped
  Send(slider, EventButtonDown, 8, 10);
  EXPECT_EQ(slider->GetSliderPos(), 0);
  EXPECT_EQ(log.Count(NotifySliderChange), 1);  // the second press changed nothing
  Send(slider, EventButtonDown, 200, 10);
  EXPECT_EQ(slider->GetSliderPos(), 30);
}

TEST_F(SliderTest, PositionBeyondTheMaximumIsKeptUntilTheNextStepClampsIt) {
  slider->SetRange(0, 100, false);
  slider->SetPageSize(10);
  slider->SetPos(250, false);
  EXPECT_EQ(slider->GetSliderPos(), 250);
  EXPECT_EQ(slider->GetThumbRect().right, 210);  // drawn at the right end
  Send(slider, EventScrollWheel, 50, 10, 0);
  EXPECT_EQ(slider->GetSliderPos(), 100);
}

TEST_F(SliderTest, DraggingRoundsTowardTheDirectionOfMovement) {
  slider->SetRange(0, 200, false);  // one pixel of travel is one unit
  slider->SetPageSize(10);
  slider->SetPos(0, false);
  Send(slider, EventButtonDown, 5, 10);  // grab the thumb at its middle
  ASSERT_NE(slider->GetState() & UISTATE_CAPTURED, 0u);
  Send(slider, EventMouseMove, 5 + 56, 10);
  EXPECT_EQ(slider->GetSliderPos(), 60);  // right, remainder 6 > 5
  Send(slider, EventMouseMove, 5 + 54, 10);
  EXPECT_EQ(slider->GetSliderPos(), 50);  // left, remainder 4 < 5
  Send(slider, EventMouseMove, 5 + 65, 10);
  EXPECT_EQ(slider->GetSliderPos(), 60);  // right, remainder exactly half stays down
  Send(slider, EventMouseMove, 5 + 45, 10);
  EXPECT_EQ(slider->GetSliderPos(), 50);  // left, remainder exactly half goes up
  log.Clear();
  const RECT thumb = slider->GetThumbRect();
  Send(slider, EventButtonUp, thumb.left + 2, 10);
  EXPECT_EQ(log.Count(NotifyClick), 1);  // released over the thumb
  EXPECT_EQ(slider->GetState() & (UISTATE_PUSHED | UISTATE_CAPTURED), 0u);
}

TEST_F(SliderTest, DisabledSliderIgnoresPressesAndWheel) {
  slider->SetEnabled(false);
  Send(slider, EventButtonDown, 200, 10);
  Send(slider, EventScrollWheel, 50, 10, 0);
  EXPECT_EQ(slider->GetSliderPos(), 0);
  EXPECT_EQ(log.Count(NotifySliderChange), 0);
}
