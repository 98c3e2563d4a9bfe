// The slide pager: eased paging, tabs, keys' commands, drags, the close button and the
// slide buttons, driven by its window messages and its timer ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "intro/slide_view.h"
#include "intro_fixture.h"
#include "win/time.h"
#include "win/window.h"

namespace intro {
namespace {

// The tour window's part: records what the pager asks of it.
class FakeOwner : public CWindowBase, public ISlideViewOwner {
 public:
  CMyBitmap* OwnerBackground() override { return &background; }
  HWND OwnerWindow() override { return hwnd_; }
  void RunEntryAction(int slide) override { actions.push_back(slide); }
  void ReassertTopmost() override { ++topmost; }
  std::vector<int> actions;
  std::vector<UINT> messages;
  int topmost = 0;
  CMyBitmap background;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CLOSE || msg == WM_NCLBUTTONDOWN) {
      messages.push_back(msg);
      return 0;
    }
    return CWindowBase::WindowProc(msg, w, l);
  }
};

class SlidePager : public test::IntroFolder {
 protected:
  void SetUp() override {
    IntroFolder::SetUp();
    win::EnsureGui();
    owner_.CreateWin(L"IntroTestOwner", 0, nullptr, RECT{0, 0, 680, 372}, L"", WS_POPUP, 0);
    view_.SetOwner(&owner_);
    ASSERT_NE(view_.Create(owner_.hwnd(), RECT{0, 0, 680, 372}), nullptr);
  }
  void TearDown() override {
    view_.DestroyWin();
    owner_.DestroyWin();
    IntroFolder::TearDown();
  }
  void AddPages(int n) {
    for (int i = 0; i < n; ++i) {
      auto page = std::make_unique<CSlidePage>(L"tab", L"", L"", L"");
      page->AddButton(L"", 3, RECT{500, 262, 640, 302});
      view_.AddPage(std::move(page));
    }
  }
  // Runs the animation to its end; the number of ticks it took.
  int Settle(int limit = 1000) {
    int ticks = 0;
    while (view_.Offset() != view_.TargetOffset() || view_.Direction() != 0) {
      const int before = view_.Offset();
      view_.Tick(view_.TargetOffset() < before ? CSlideView::kBackwardTimer : CSlideView::kForwardTimer);
      if (view_.Offset() == before && view_.Direction() != 0) ADD_FAILURE() << "a tick did not move";
      if (++ticks > limit) break;
    }
    return ticks;
  }
  void Send(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageW(view_.hwnd(), msg, keys, MAKELPARAM(x, y)); }
  void Click(int x, int y) {
    Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Send(WM_LBUTTONUP, x, y);
  }

  FakeOwner owner_;
  CSlideView view_;
};

TEST_F(SlidePager, PagingEasesToTheSlideAndDoesNotWrap) {
  AddPages(4);
  EXPECT_EQ(view_.PreviousPage(), 0);
  EXPECT_EQ(view_.CurrentPage(), 0);
  EXPECT_EQ(view_.NextPage(), 0);
  EXPECT_EQ(view_.TargetOffset(), 680);
  const int ticks = Settle();
  EXPECT_EQ(view_.Offset(), 680);
  EXPECT_GT(ticks, 10);  // a tenth of the rest per tick
  EXPECT_LT(ticks, 100);
  view_.SelectPage(3);
  Settle();
  EXPECT_EQ(view_.Offset(), 3 * 680);
  // On the last slide: the target is the offset, and one tick ends the animation.
  EXPECT_EQ(view_.NextPage(), 0);
  EXPECT_EQ(view_.CurrentPage(), 3);
  view_.Tick(CSlideView::kForwardTimer);
  EXPECT_EQ(view_.Offset(), 3 * 680);
  view_.SelectPage(-5);
  EXPECT_EQ(view_.CurrentPage(), 0);
  Settle();
  EXPECT_EQ(view_.Offset(), 0);
}

TEST_F(SlidePager, WithoutPagesNavigationAnswersMinusOne) {
  EXPECT_EQ(view_.NextPage(), -1);
  EXPECT_EQ(view_.PreviousPage(), -1);
  EXPECT_EQ(view_.SelectPage(0), -1);
  Click(300, 200);
  EXPECT_EQ(view_.CurrentPage(), 0);
}

TEST_F(SlidePager, HitCodesOfTabsButtonsAndTheCloseButton) {
  AddPages(4);
  EXPECT_EQ(view_.HitTest(POINT{660, 10}), -2);
  EXPECT_EQ(view_.HitTest(POINT{1, 313}), 0);
  EXPECT_EQ(view_.HitTest(POINT{171, 313}), 1);
  EXPECT_EQ(view_.HitTest(POINT{680, 370}), 3);  // the fourth tab ends one pixel past the edge
  EXPECT_EQ(view_.HitTest(POINT{510, 270}), 8000);
  EXPECT_EQ(view_.HitTest(POINT{300, 100}), -1);
  view_.SelectPage(1);
  Settle();
  EXPECT_EQ(view_.HitTest(POINT{510, 270}), 9000);
}

TEST_F(SlidePager, TabsSelectOnPressAndButtonsRunTheirSlidesAction) {
  AddPages(4);
  Send(WM_LBUTTONDOWN, 200, 330, MK_LBUTTON);
  EXPECT_EQ(view_.CurrentPage(), 1);  // at once, on the press
  Send(WM_LBUTTONUP, 300, 100);
  Settle();
  Click(510, 270);  // slide 1's button
  ASSERT_EQ(owner_.actions.size(), 1u);
  EXPECT_EQ(owner_.actions[0], 1);
  // Pressed on the button, released on a tab: nothing.
  Send(WM_LBUTTONDOWN, 510, 270, MK_LBUTTON);
  Send(WM_LBUTTONUP, 20, 330);
  EXPECT_EQ(owner_.actions.size(), 1u);
  EXPECT_EQ(owner_.topmost, 3);
}

TEST_F(SlidePager, DragsMoveByOneSlideOrSnapBack) {
  AddPages(4);
  struct Case {
    int dx;
    int page;
  } cases[] = {{-130, 0}, {-140, 1}, {-600, 2}, {130, 2}, {300, 1}};
  for (const auto& c : cases) {
    Send(WM_LBUTTONDOWN, 340, 150, MK_LBUTTON);
    EXPECT_TRUE(view_.Dragging());
    Send(WM_MOUSEMOVE, 340 + c.dx / 2, 150, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 340 + c.dx, 150, MK_LBUTTON);
    Send(WM_LBUTTONUP, 340 + c.dx, 150);
    EXPECT_FALSE(view_.Dragging());
    Settle();
    EXPECT_EQ(view_.CurrentPage(), c.page) << c.dx;
    EXPECT_EQ(view_.Offset(), c.page * 680) << c.dx;
  }
  // The right button goes back one slide.
  Send(WM_RBUTTONDOWN, 300, 150);
  EXPECT_EQ(view_.CurrentPage(), 0);
}

TEST_F(SlidePager, CloseButtonClosesOnlyWhenReleasedOnItAndTheTopBandMovesTheWindow) {
  AddPages(1);
  Send(WM_LBUTTONDOWN, 660, 10, MK_LBUTTON);
  Send(WM_LBUTTONUP, 300, 200);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, owner_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  Click(660, 10);
  EXPECT_TRUE(PeekMessageW(&m, owner_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_TRUE(PeekMessageW(&m, view_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  Send(WM_LBUTTONDOWN, 300, 30, MK_LBUTTON);
  ASSERT_EQ(owner_.messages.size(), 1u);
  EXPECT_EQ(owner_.messages[0], WM_NCLBUTTONDOWN);
  EXPECT_FALSE(view_.Dragging());
}

TEST_F(SlidePager, TheTimerEasesTheStripOnTheLayersClock) {
  win::ManualClock clock(1000);
  AddPages(2);
  view_.NextPage();
  auto pump = [] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  pump();
  EXPECT_EQ(view_.Offset(), 0);  // no time has passed
  int steps = 0;
  while (view_.Offset() != 680 && steps < 500) {
    const int before = view_.Offset();
    // The 5 ms period is raised to the timers' minimum, as on Windows.
    clock.Advance(std::max<UINT>(CSlideView::kTickMs, USER_TIMER_MINIMUM));
    pump();
    if (view_.Offset() != 680) EXPECT_GT(view_.Offset(), before) << "step " << steps;
    ++steps;
  }
  EXPECT_EQ(view_.Offset(), 680);
  EXPECT_EQ(view_.Direction(), 0);
  clock.Advance(100);
  pump();
  EXPECT_EQ(view_.Offset(), 680);  // the timer was stopped at the target
}

}  // namespace
}  // namespace intro
