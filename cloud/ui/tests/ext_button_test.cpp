#include "ui/ext_button.h"

#include "extra_controls_host.h"
#include "win/time.h"

using namespace uitest;

namespace {

class ButtonExtTest : public ControlHost {
 protected:
  CUIButtonExt* Make(int id, RECT rc) {
    auto* b = Place(new CUIButtonExt(), rc);
    wchar_t name[16];
    swprintf(name, 16, L"%d", id);
    b->SetName(name);
    b->SetID(static_cast<UINT>(id));
    return b;
  }
  void Click(CUIButtonExt* b, int x, int y, int dx = 0) {
    Send(b, EventButtonDown, x, y);
    Send(b, EventButtonUp, x + dx, y);
  }
};

}  // namespace

TEST_F(ButtonExtTest, CheckingOneButtonOfAGroupUnchecksTheOthers) {
  std::vector<CUIButtonExt*> group;
  for (int i = 0; i < 5; ++i) {
    group.push_back(Make(1005 + i, RECT{i * 30, 0, i * 30 + 30, 20}));
    group.back()->SetGroupRange(1005, 1009);
    group.back()->SetButtonType(1);
    group.back()->SetChecked(true);
  }
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(group[static_cast<size_t>(i)]->IsChecked());
  EXPECT_TRUE(group[4]->IsChecked());
  Click(group[1], 45, 10);
  EXPECT_TRUE(group[1]->IsChecked());
  EXPECT_FALSE(group[4]->IsChecked());
  Click(group[1], 45, 10);  // a checked button of a group stays checked
  EXPECT_TRUE(group[1]->IsChecked());
  EXPECT_EQ(log.Count(NotifyClick), 2);
}

TEST_F(ButtonExtTest, DropPartNotifiesAndNeverTogglesAndAMovedReleaseDoesNotClick) {
  CUIButtonExt* b = Make(1, RECT{0, 0, 100, 30});
  b->SetButtonType(1);
  b->SetDropRect(80, 0, 100, 30);
  Click(b, 90, 10);
  EXPECT_EQ(log.Count(NotifyDropDown), 1);
  EXPECT_FALSE(b->IsChecked());
  EXPECT_EQ(log.Count(NotifyClick), 0);
  Click(b, 20, 10, 5);  // released five pixels away
  EXPECT_EQ(log.Count(NotifyClick), 0);
  Click(b, 20, 10, 4);
  EXPECT_EQ(log.Count(NotifyClick), 1);
  EXPECT_TRUE(b->IsChecked());
  // Type 4 toggles on the press.
  b->SetButtonType(4);
  Send(b, EventButtonDown, 20, 10);
  EXPECT_FALSE(b->IsChecked());
  Send(b, EventButtonUp, 20, 10);
}

TEST_F(ButtonExtTest, ShortStripsFallBackAndLabelsAreKeptById) {
  auto strip = SolidBitmap(20, 10);
  CUIButtonExt* b = Make(1, RECT{0, 0, 60, 20});
  TUIImageInfo two;
  two.pImage = strip.get();
  two.nFrameCount = 2;
  b->SetImage(two);
  b->SetEnabled(false);
  EXPECT_EQ(b->BackgroundFrame(b->PaintState()), 1);
  b->SetItemText(3, L"one");
  b->SetItemText(3, L"two");
  b->SetItemText(4, L"other");
  ASSERT_EQ(b->GetLabels().size(), 2u);
  EXPECT_EQ(b->GetLabels()[0].text, L"two");
  EXPECT_EQ(b->GetLabels()[0].styles[3].crText, RGB(128, 128, 128));
  EXPECT_EQ(b->GetLabels()[1].id, 4);
}

TEST_F(ButtonExtTest, BlinkingStopsByItselfAfterThirtySeconds) {
  win::ManualClock clock(5000);
  CUIButtonExt* b = Make(1, RECT{0, 0, 60, 20});
  auto strip = SolidBitmap(30, 10);
  TUIImageInfo anim;
  anim.pImage = strip.get();
  anim.nFrameCount = 3;
  b->SetAnimationImage(anim);
  b->StartAnimation();
  for (int i = 0; i < 4; ++i) Send(b, EventTimer, 0, 0, CUIButtonExt::kBlinkTimer);
  EXPECT_EQ(b->GetAnimationFrame(), 1);  // wraps at three frames
  clock.Advance(29000);
  Send(b, EventTimer, 0, 0, CUIButtonExt::kBlinkTimer);
  EXPECT_TRUE(b->IsAnimating());
  clock.Advance(1001);
  Send(b, EventTimer, 0, 0, CUIButtonExt::kBlinkTimer);
  EXPECT_FALSE(b->IsAnimating());
  b->StartAnimation();
  Send(b, EventDoubleClick, 10, 10);
  EXPECT_FALSE(b->IsAnimating());
  EXPECT_EQ(log.Count(NotifyDoubleClick), 1);
}
