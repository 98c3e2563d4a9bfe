// The confirmation box, the toast and the two waiting boxes: layout, results, check
// state, slides and timers (on the layer's clock; timer messages are sent by hand).
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/dlg_com_tip.h"
#include "dialogs/dlg_com_waiting.h"
#include "dialogs/dlg_confirm.h"
#include "dialogs_test_support.h"
#include "win/time.h"

namespace {

using dlgtest::Click;
using dlgtest::PosOf;

// Drives the confirmation box, the tip and the two waiting boxes through real windows and checks
// where their controls sit, when they close and what result they leave. The helpers apply the
// setters before Create, so a test meets a finished window and then plays the user or the timer
// with messages. Tests that depend on elapsed time put a ManualClock in place before making the
// dialog, so its start time comes from that clock too. Advancing the clock and sending WM_TIMER
// are separate steps. Dialog objects outlive their windows, which is why results can be read after
// closing.
struct ConfirmSetup {
  const wchar_t* icon = L"update_sts_warning.png";
  const wchar_t* check = L"";
  int checked = 0;
  const wchar_t* cancel = L"取消";
};

// Create is given 10 by 10, but SetOptions decides the real size: the layout test finds the
// content reaching x = 344 in a box 350 wide. An empty icon, check or cancel text leaves that
// control out altogether. The caller owns the object and ends the window itself.
std::unique_ptr<CDlgConfirm> OpenConfirm(const ConfirmSetup& setup) {
  auto dlg = std::make_unique<CDlgConfirm>();
  dlg->SetTitle(L"Vexa云盘");
  dlg->SetMessage(L"文件还没下载完成，确定要取消吗？");
  dlg->SetExtraText(setup.icon);
  dlg->SetCaptionText(setup.check);
  dlg->SetChecked(setup.checked);
  dlg->SetCancelText(setup.cancel);
  dlg->SetOptions(350, 200);
  EXPECT_NE(dlg->Create(nullptr, L"confirm", WS_POPUP, 0, 100, 100, 10, 10), nullptr);
  dlgtest::Show(*dlg);
  return dlg;
}

// Sent straight to the window, so the key needs no keyboard focus and its handler has run when
// this returns.
void Key(CSkinDialog& dlg, WPARAM key) { SendMessageW(dlg.GetHWND(), WM_KEYDOWN, key, 0); }

}  // namespace

TEST(DlgConfirm, LayoutFollowsTheIconAndTheButtonCount) {
  dlgtest::UseDefaultSkin();
  auto two = OpenConfirm({.check = L"保留临时文件，方便下次续传。"});
  // Content 6..344 (width 338): the pair of 75 + 30 + 75 is centred.
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kOk).left, 6 + (338 - 180) / 2);
  // The content ends at y = 194 and the buttons start 38 above that, at 156.
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kOk).top, 194 - 38);
  // 105 is one button plus the gap (75 + 30). OK starts at 6 + 79 = 85, so Cancel starts at 190
  // and ends at 265, again 79 short of 344.
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kCancel).left, PosOf(*two, CDlgConfirm::kOk).left + 105);
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kMessage).left, 6 + 80);
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kCheck).left, 6 + 80);
  EXPECT_EQ(PosOf(*two, CDlgConfirm::kIcon).left, 26);
  EXPECT_EQ(two->GetControl(CComSkinDialog::kFrameTitle)->GetText(), L"Vexa云盘");
  EXPECT_EQ(two->GetControl(CDlgConfirm::kCancel)->GetText(), L"取消");
  auto* ok = dynamic_cast<CUIButton*>(two->GetControl(CDlgConfirm::kOk));
  ASSERT_NE(ok, nullptr);
  EXPECT_NE(ok->GetImage().pImage, nullptr);
  DestroyWindow(two->GetHWND());

  // Unused parts are not created, rather than hidden, so GetControl gives null for them. Code that
  // touches these controls has to allow for that.
  auto one = OpenConfirm({.icon = L"", .cancel = L""});
  EXPECT_EQ(one->GetControl(CDlgConfirm::kCancel), nullptr);
  EXPECT_EQ(one->GetControl(CDlgConfirm::kCheck), nullptr);
  EXPECT_EQ(one->GetControl(CDlgConfirm::kIcon), nullptr);
  // A single button is wider, 100 instead of 75, and is centred by itself: 6 + 119 = 125.
  const RECT lone = PosOf(*one, CDlgConfirm::kOk);
  EXPECT_EQ(lone.right - lone.left, 100);
  EXPECT_EQ(lone.left, 6 + (338 - 100) / 2);
  EXPECT_EQ(PosOf(*one, CDlgConfirm::kMessage).left, 6 + 50);  // 30 pixels further left without an icon
  DestroyWindow(one->GetHWND());
}

// Unticking changes the control, while GetCheck gives the dialog's stored state, so the rows that
// untick show which endings copy the control back. OK does, and so does Esc when there is a Cancel
// button (1 becomes 0). The frame's close button, and Esc without a Cancel button, keep the value
// given to SetChecked.
TEST(DlgConfirm, ResultsAndTheCheckStateByTheWayItEnds) {
  dlgtest::UseDefaultSkin();
  const wchar_t* keep = L"保留临时文件，方便下次续传。";
  const struct {
    const char* how;
    ConfirmSetup setup;
    bool untick;
    int result;
    int check;
  } cases[] = {
      {"ok after unticking", {.check = keep, .checked = 1}, true, IDOK, 0},
      {"ok ticked", {.check = keep, .checked = 1}, false, IDOK, 1},
      {"cancel button ticked", {.check = keep, .checked = 1}, false, IDCANCEL, 1},
      {"close button keeps the set state", {.check = keep, .checked = 1}, true, IDCANCEL, 1},
      {"esc with cancel reads the box", {.check = keep, .checked = 1}, true, IDCANCEL, 0},
      {"esc without cancel keeps the state", {.check = keep, .checked = 1, .cancel = L""}, true, IDCANCEL, 1},
      {"enter", {.check = keep, .checked = 0}, false, IDOK, 0},
      {"ok without a box", {}, false, IDOK, 0},
  };
  for (const auto& c : cases) {
    auto dlg = OpenConfirm(c.setup);
    if (c.untick) dlg->SetButtonChecked(CDlgConfirm::kCheck, false);
    const std::string how = c.how;
    // The first word of the row's name picks the input, so renaming a row can change what it
    // tests. A name that matches none of these prefixes falls through to Enter.
    if (how.rfind("ok", 0) == 0) Click(*dlg, CDlgConfirm::kOk);
    else if (how.rfind("cancel", 0) == 0) Click(*dlg, CDlgConfirm::kCancel);
    else if (how.rfind("close", 0) == 0) Click(*dlg, CComSkinDialog::kFrameClose);
    else if (how.rfind("esc", 0) == 0) Key(*dlg, VK_ESCAPE);
    else Key(*dlg, VK_RETURN);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND())) << c.how;
    EXPECT_EQ(dlg->GetResult(), c.result) << c.how;
    EXPECT_EQ(dlg->GetCheck(), c.check) << c.how;
  }
}

namespace {
// Presses Enter as soon as the modal loop runs.
class AutoConfirm : public CDlgConfirm {
 public:
  // The key is posted, not sent: a sent one would be handled here, while the dialog is still being
  // set up, but a posted one waits in the queue for the loop.
  BOOL OnInitDialog() override {
    CDlgConfirm::OnInitDialog();
    PostMessageW(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    return TRUE;
  }
};
}  // namespace

// DoModal holds the test's thread until the box ends, so the key has to come from inside the
// dialog. Without it the call would wait for a user.
TEST(DlgConfirm, DoModalAnswersTheButtonPressed) {
  dlgtest::UseDefaultSkin();
  AutoConfirm dlg;
  dlg.SetMessage(L"您的帐号还没有激活，请激活后登录");
  dlg.SetOkText(L"去邮箱激活");
  dlg.SetCancelText(L"");
  dlg.SetOptions(350, 180);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(IsWindow(dlg.GetHWND()));
}

namespace {

// The tip is created but not shown, so a test can still look at its initial state or change its
// settings before calling Show().
std::unique_ptr<CDlgComTip> OpenTip(int width, int height, int direction, HWND notify = nullptr) {
  auto tip = std::make_unique<CDlgComTip>();
  tip->SetSize(width, height);
  tip->SetPosition(500, 400);
  tip->SetMessage(L"文件已保存到云盘");
  tip->SetSlideDirection(direction);
  tip->SetNotifyWindow(notify);
  tip->SetClickValue(42);
  tip->SetTakeFocus(0);
  EXPECT_TRUE(tip->Create(nullptr));
  return tip;
}

// Handles one timer message before returning, which lets a test count slide steps exactly.
void Tick(CDlgComTip& tip, UINT_PTR id) { SendMessageW(tip.GetHWND(), WM_TIMER, id, 0); }

}  // namespace

TEST(DlgComTip, StartsDisabledAndOnePixelHighThenSlidesInAndOut) {
  dlgtest::UseDefaultSkin();
  win::ManualClock clock(1000);
  auto tip = OpenTip(300, 100, 1);
  RECT wr{0, 0, 0, 0};
  GetWindowRect(tip->GetHWND(), &wr);
  EXPECT_EQ(wr.bottom - wr.top, 1);
  EXPECT_NE(GetWindowLongPtrW(tip->GetHWND(), GWL_STYLE) & WS_DISABLED, 0);
  tip->Show();
  EXPECT_EQ(GetWindowLongPtrW(tip->GetHWND(), GWL_STYLE) & WS_DISABLED, 0);
  GetWindowRect(tip->GetHWND(), &wr);
  EXPECT_EQ(wr.left, 500);
  EXPECT_EQ(wr.bottom - wr.top, 100);
  // The size and style checks above hold with or without layered drawing; the offsets below exist
  // just for a tip that slides.
  if (!tip->IsLayeredTip()) GTEST_SKIP() << "no layered drawing: the tip does not slide";
  EXPECT_EQ(tip->GetOffset().x, 300);  // from the right
  EXPECT_EQ(tip->GetPhase(), 1);
  EXPECT_EQ(PosOf(*tip, CDlgComTip::kBackground).left, 300);
  int steps = 0;
  // The limit of 100 turns a tip that stops moving into a failed count instead of an endless loop.
  // Here a step is 300 / 20 = 15 pixels, so 300 pixels take 20 steps.
  while (tip->GetOffset().x != 0 && steps < 100) {
    Tick(*tip, CDlgComTip::kSlideTimer);
    ++steps;
  }
  EXPECT_EQ(steps, 20);  // width / 20 a step
  EXPECT_EQ(PosOf(*tip, CDlgComTip::kBackground).left, 0);
  EXPECT_EQ(PosOf(*tip, CDlgComTip::kClose).left, 280);
  Tick(*tip, CDlgComTip::kSlideTimer);  // at rest: nothing moves, the tip stays
  EXPECT_TRUE(IsWindow(tip->GetHWND()));
  // The auto-close time starts the slide-out toward the same side.
  Tick(*tip, CDlgComTip::kCloseTimer);
  // The phase is 1 from Show() on, also at rest, and becomes 0 once the tip is on its way out.
  EXPECT_EQ(tip->GetPhase(), 0);
  // Copied because the loop has to ask about this same window after it may have been destroyed.
  const HWND hwnd = tip->GetHWND();
  for (int i = 0; i < 25 && IsWindow(hwnd); ++i) Tick(*tip, CDlgComTip::kSlideTimer);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The vertical step is a fixed 2 pixels and does not depend on the size, unlike the horizontal
// one: 80 becomes 78, so this tip would need 40 steps.
TEST(DlgComTip, AVerticalSlideMovesTwoPixelsAStep) {
  dlgtest::UseDefaultSkin();
  auto tip = OpenTip(200, 80, 3);
  tip->Show();
  if (!tip->IsLayeredTip()) GTEST_SKIP() << "no layered drawing";
  EXPECT_EQ(tip->GetOffset().y, 80);
  Tick(*tip, CDlgComTip::kSlideTimer);
  EXPECT_EQ(tip->GetOffset().y, 78);
  EXPECT_EQ(tip->GetOffset().x, 0);
  DestroyWindow(tip->GetHWND());
}

TEST(DlgComTip, AThinTipShowsOnlyItsMessage) {
  dlgtest::UseDefaultSkin();
  auto tip = OpenTip(240, 30, 0);
  tip->Show();
  while (tip->IsLayeredTip() && tip->GetOffset().x != 0) Tick(*tip, CDlgComTip::kSlideTimer);
  // Control positions include the slide offset, so they are read after the slide has ended. The
  // message then fills the 240 by 30 tip except for a border of one pixel.
  const RECT message = PosOf(*tip, CDlgComTip::kMessage);
  EXPECT_EQ(message.left, 1);
  EXPECT_EQ(message.top, 1);
  EXPECT_EQ(message.right, 239);
  EXPECT_EQ(message.bottom, 29);
  // In a thin tip the close button and the icon still exist and are merely hidden, so GetControl
  // may be dereferenced here.
  EXPECT_FALSE(tip->GetControl(CDlgComTip::kClose)->IsVisible());
  EXPECT_FALSE(tip->GetControl(CDlgComTip::kIcon)->IsVisible());
  EXPECT_EQ(tip->GetControl(CDlgComTip::kMessage)->GetText(), L"文件已保存到云盘");
  DestroyWindow(tip->GetHWND());
}

TEST(DlgComTip, AClickPostsItsValueAndClosesTheTip) {
  dlgtest::UseDefaultSkin();
  dlgtest::Recorder owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  auto tip = OpenTip(300, 100, 1, owner.GetHWND());
  tip->Show();
  // The close button starts at x = 280 in a tip 300 wide, so 285 lies on it once the tip is at its
  // place.
  SendMessageW(tip->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(285, 12));  // on the close button
  Pump();
  ASSERT_FALSE(owner.got.empty());
  EXPECT_EQ(owner.got.front().message, 2103u);
  EXPECT_EQ(owner.got.front().wParam, 42u);
  EXPECT_EQ(owner.got.front().lParam, 0);
  // The close timer (1 ms) then ends it, sliding out when layered.
  const HWND hwnd = tip->GetHWND();
  Tick(*tip, CDlgComTip::kCloseTimer);
  for (int i = 0; i < 40 && IsWindow(hwnd); ++i) Tick(*tip, CDlgComTip::kSlideTimer);
  EXPECT_FALSE(IsWindow(hwnd));
  DestroyWindow(owner.GetHWND());
}

TEST(DlgComTip, NoAutoCloseWithZeroSecondsAndFocusLossClosesOnlyAfterASecond) {
  dlgtest::UseDefaultSkin();
  win::ManualClock clock(5000);
  auto tip = OpenTip(300, 100, 1);
  tip->SetAutoCloseSeconds(0);
  // Zero seconds is stored as -1, meaning no automatic close, and not as a delay of 0 ms.
  EXPECT_EQ(tip->GetAutoCloseMs(), -1);
  tip->SetAutoCloseSeconds(3);
  EXPECT_EQ(tip->GetAutoCloseMs(), 3000);
  tip->SetAutoCloseSeconds(0);
  tip->SetTakeFocus(1);
  bool destroyed = false;
  tip->SetDestroyHook([&](CDlgComTip*) { destroyed = true; });
  tip->Show();
  // The tip was shown at 5000, so this focus loss comes at 6000. Exactly 1000 ms still counts as
  // within the second; the next one, at 6001, does not.
  clock.Advance(1000);
  SendMessageW(tip->GetHWND(), WM_KILLFOCUS, 0, 0);  // within a second: it takes the focus back
  Pump();
  EXPECT_TRUE(IsWindow(tip->GetHWND()));
  // A phase of 1 shows that no slide-out has begun, which IsWindow alone could not tell.
  EXPECT_EQ(tip->GetPhase(), 1);
  clock.Advance(1);
  SendMessageW(tip->GetHWND(), WM_KILLFOCUS, 0, 0);  // later: it closes
  Tick(*tip, CDlgComTip::kCloseTimer);
  const HWND hwnd = tip->GetHWND();
  for (int i = 0; i < 40 && IsWindow(hwnd); ++i) Tick(*tip, CDlgComTip::kSlideTimer);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(destroyed);
}

namespace {

// Keeps the windows registered at the moment, so a test can see that a box signs in when created
// and signs out when it ends.
class Companion : public IPockleNotifier {
 public:
  void AddNotifyWindow(HWND w) override { windows.push_back(w); }
  void RemoveNotifyWindow(HWND w) override { std::erase(windows, w); }
  std::vector<HWND> windows;
};

}  // namespace

// The limit itself does not close the box: with a start at 10000 and 1000 ms allowed, a tick at
// 11000 leaves it open and one at 11001 ends it.
TEST(DlgComWaiting, ClosesAtTheFirstTickPastItsTimeOut) {
  dlgtest::UseDefaultSkin();
  win::ManualClock clock(10000);
  CDlgComWaiting dlg;
  dlg.SetWaitText(L"正在收藏到我的云盘...", 1000);
  dlg.SetSize(300, 110);
  dlg.SetAnimation(L"player\\loading.png", 12);
  ASSERT_NE(dlg.Create(nullptr, L"waiting", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(CDlgComWaiting::OpenWindow(), dlg.GetHWND());
  EXPECT_EQ(dlg.GetControl(CComSkinDialog::kFrameTitle), nullptr);  // frame style 3
  const RECT c = dlg.GetContentRect();
  EXPECT_EQ(PosOf(dlg, CDlgComWaiting::kAnimation).top, (c.bottom - c.top - 40) / 2 + c.top);
  EXPECT_EQ(PosOf(dlg, CDlgComWaiting::kText).left, c.left + 84);
  EXPECT_EQ(dlg.GetControl(CDlgComWaiting::kText)->GetText(), L"正在收藏到我的云盘...");
  auto* anim = dynamic_cast<CUILabel*>(dlg.GetControl(CDlgComWaiting::kAnimation));
  ASSERT_NE(anim, nullptr);
  EXPECT_NE(anim->GetImage(), nullptr);
  EXPECT_TRUE(anim->IsAnimating());
  clock.Advance(1000);
  SendMessageW(dlg.GetHWND(), WM_TIMER, CDlgComWaiting::kTickTimer, 0);
  Pump();
  EXPECT_TRUE(IsWindow(dlg.GetHWND()));  // exactly the time-out: not yet
  clock.Advance(1);
  SendMessageW(dlg.GetHWND(), WM_TIMER, CDlgComWaiting::kTickTimer, 0);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  EXPECT_EQ(CDlgComWaiting::OpenWindow(), nullptr);
}

TEST(DlgComWaiting, CloseOpenEndsTheOpenBoxAndOtherwiseDoesNothing) {
  dlgtest::UseDefaultSkin();
  CDlgComWaiting::CloseOpen();  // none open
  CDlgComWaiting dlg;
  dlg.SetWaitText(L"正在切换，请稍候...", 30000);
  ASSERT_NE(dlg.Create(nullptr, L"waiting", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  CDlgComWaiting::CloseOpen();
  // The open box is forgotten at once, before messages are pumped, so OpenWindow() does not hand
  // out a box that is already closing.
  EXPECT_EQ(CDlgComWaiting::OpenWindow(), nullptr);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
}

// Settings applied before the minimum time start a further full wait; applied at or after it, they
// close the box directly. The first box hears at 300 of 1000 ms and has to wait, the second at
// exactly 1000 and closes.
TEST(DlgComLoading, StaysForItsMinimumTimeAfterTheSettingsApply) {
  dlgtest::UseDefaultSkin();
  win::ManualClock clock(0);
  Companion companion;
  {
    CDlgComLoading dlg(nullptr, &companion);
    dlg.SetWaitText(L"正在生效，请稍候...", 1000);
    ASSERT_NE(dlg.Create(nullptr, L"loading", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ASSERT_EQ(companion.windows.size(), 1u);
    RECT wr{0, 0, 0, 0};
    GetWindowRect(dlg.GetHWND(), &wr);
    EXPECT_EQ(wr.right - wr.left, 350);
    clock.Advance(300);
    SendMessageW(dlg.GetHWND(), WM_POCKLE_SETTINGS_APPLIED, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindow(dlg.GetHWND()));  // another full second to go
    // The clock still stands at 300, so this timer message ends the box by itself, without another
    // look at the elapsed time.
    SendMessageW(dlg.GetHWND(), WM_TIMER, CDlgComLoading::kMinimumTimer, 0);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));
    EXPECT_TRUE(companion.windows.empty());
  }
  {
    CDlgComLoading dlg(nullptr, &companion);
    dlg.SetWaitText(L"正在生效，请稍候...", 1000);
    ASSERT_NE(dlg.Create(nullptr, L"loading", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    // This box was made with the clock at 300, so the message arrives at 1300, exactly its
    // minimum.
    clock.Advance(1000);
    SendMessageW(dlg.GetHWND(), WM_POCKLE_SETTINGS_APPLIED, 0, 0);
    EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));  // past the minimum: at once
    EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  }
}
