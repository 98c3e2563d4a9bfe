// The view's side of the reward tasks: the rectangles and tip positions, the pane shown on
// request, a claim's result reaching the pane as its reward text, and the tip per task.
#include "netdisk/reward_pane.h"

#include <gtest/gtest.h>

#include <functional>

#include "dialogs_test_support.h"
#include "netdisk/reward_windows.h"

namespace {

using namespace netdisk;

class NoChannel : public IRewardTaskChannel {
 public:
  bool IsLoggedIn() const override { return true; }
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>&, HWND,
            UINT) override {
    sent.push_back(method);
    return true;
  }
  std::vector<std::string> sent;
};

TEST(RewardPaneGeometry, RectanglesAndTipPositions) {
  const RECT client{0, 0, 1000, 600};
  const RECT pane = TaskListRect(client);
  EXPECT_EQ(pane.left, 796);
  EXPECT_EQ(pane.top, 69);
  EXPECT_EQ(pane.bottom, 600);
  const RECT list = ListAreaRect(client, 180, true);
  EXPECT_EQ(list.left, 180);
  EXPECT_EQ(list.right, 796);
  EXPECT_EQ(ListAreaRect(client, -1, false).left, 0);
  EXPECT_EQ(ListAreaRect(client, -1, false).right, 1000);

  const RECT view{100, 50, 1100, 650}, area{280, 119, 896, 650};
  const SIZE tip{240, 90};
  const POINT centred = TaskTipPosition(0, view, tip, area);
  EXPECT_EQ(centred.x, 100 + (1000 - 240) / 2);
  EXPECT_EQ(centred.y, 88);
  EXPECT_EQ(TaskTipPosition(1, view, tip, area).x, 81);
  EXPECT_EQ(TaskTipPosition(1, view, tip, area).y, 88);
  EXPECT_EQ(TaskTipPosition(3, view, tip, area).x, 350);
  EXPECT_EQ(TaskTipPosition(3, view, tip, area).y, 50 - 90 + 68);
  EXPECT_EQ(TaskTipPosition(2, view, tip, area).x, 280 + (616 - 240) / 2);
  EXPECT_EQ(TaskTipPosition(2, view, tip, area).y, 580);
  EXPECT_EQ(CRewardPane::WantedTipMode(305, false), 2);
  EXPECT_EQ(CRewardPane::WantedTipMode(305, true), 3);
  EXPECT_EQ(CRewardPane::WantedTipMode(301, true), 1);
  EXPECT_EQ(CRewardPane::WantedTipMode(118, true), 0);
}

class RewardPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"RewardPaneViewTest";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    view = CreateWindowExW(0, L"RewardPaneViewTest", L"view", WS_POPUP | WS_VISIBLE, 0, 0, 900, 500, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    pane.reset();
    DestroyWindow(view);
  }
  HWND view = nullptr;
  NoChannel channel;
  CRewardTaskMgr mgr{channel};
  std::unique_ptr<CRewardPane> pane;
};

TEST_F(RewardPaneTest, AClaimedTaskShowsItsRewardTextInThePane) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"118\" state=\"0\" reward_size=\"1\"/>"
                                "<task task_id=\"301\" state=\"0\"/></response>"));
  pane->OnShowTaskList(true, false);
  EXPECT_FALSE(pane->TaskListWanted()) << "lParam 1: shown, not remembered";
  ASSERT_TRUE(pane->IsTaskListShown());
  RECT rc{};
  GetWindowRect(pane->Pane()->GetHWND(), &rc);
  EXPECT_EQ(rc.right - rc.left, kTaskPaneWidth);
  EXPECT_TRUE(pane->TaskButtonShown());

  // The pane's button of 118 asks for the prize dialog at once; its OK claims the task.
  pane->OnTaskButton(kTaskFirstSignIn);
  EXPECT_TRUE(channel.sent.empty());
  MSG timer{};
  ASSERT_TRUE(PeekMessageW(&timer, view, WM_START_PRIZE_TIMER, WM_START_PRIZE_TIMER, PM_REMOVE));
  EXPECT_EQ(timer.wParam, 1u);
  int offered = 0;
  pane->SetPrizeRunner([&](CDlgPrizeInfo&, HWND) {
    offered = pane->Pane()->GetTaskState(kTaskFirstSignIn);
    return IDOK;
  });
  EXPECT_EQ(pane->ShowPrizeDialog(), IDOK);
  EXPECT_EQ(offered, kTaskStateClaiming) << "the pane shows 118 claiming while the dialog is up";
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent.back(), "Task.reward");
  EXPECT_EQ(pane->Pane()->GetTaskState(kTaskFirstSignIn), kTaskStateClaiming);
  EXPECT_TRUE(pane->OnTaskResult(kTaskFirstSignIn, "<response errno=\"0\" reward_size=\"2147483648\"/>"));
  dlgtest::PumpOnce();
  EXPECT_EQ(pane->Pane()->GetRewardText(kTaskFirstSignIn), L"奖励：+2G");
  EXPECT_EQ(pane->Pane()->GetTaskState(kTaskFirstSignIn), kTaskStateClaimed);
  EXPECT_FALSE(pane->OnTaskResult(kTaskDragUpload, "<response errno=\"2006\"/>"));
  EXPECT_EQ(pane->Pane()->GetTaskState(kTaskDragUpload), kTaskStateFailed);

  pane->OnShowTaskList(true, true);
  EXPECT_TRUE(pane->TaskListWanted());
  pane->OnShowTaskList(false, true);
  EXPECT_FALSE(pane->IsTaskListShown());
  EXPECT_FALSE(pane->TaskListWanted());
}

// Each prize check offers the open 118 reward until it is taken, closed or not; a prize
// granted to the account is told of once, however the dialog was closed. The person closes
// each dialog with its close button.
TEST_F(RewardPaneTest, TheOpen118RewardComesUntilTakenAndAGrantedPrizeOnce) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"118\" state=\"0\" reward_size=\"2147483648\"/>"
                                "</response>"));
  mgr.SetPendingPrize(1LL << 30);
  std::vector<std::pair<std::wstring, bool>> shown;  // the size and whether it tells of a second prize
  int press = CDlgPrizeInfo::kClose;
  pane->SetPrizeRunner([&](CDlgPrizeInfo& dlg, HWND) {
    // Created as DoModal creates it; the click through the window ends the run.
    if (dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr) return 0;
    const HWND created = dlg.GetHWND();
    dlgtest::Show(dlg);
    shown.emplace_back(dlg.SizeText(), !dlg.Line2().empty());
    dlgtest::Click(dlg, press);
    EXPECT_TRUE(dlgtest::PumpUntilGone(created));
    return dlg.GetResult();
  });
  using Shown = std::vector<std::pair<std::wstring, bool>>;

  EXPECT_EQ(pane->ShowPrizeDialog(), IDCANCEL);
  EXPECT_EQ(shown, (Shown{{L"2G", true}})) << "the 118 reward with the granted prize";
  EXPECT_EQ(pane->ShowPrizeDialog(), IDCANCEL);
  EXPECT_EQ(shown, (Shown{{L"2G", true}, {L"2G", false}})) << "closed: 118 again, the granted prize no more";
  EXPECT_TRUE(channel.sent.empty()) << "closing takes nothing";

  mgr.SetPendingPrize(3LL << 30);
  press = CDlgPrizeInfo::kOk;
  EXPECT_EQ(pane->ShowPrizeDialog(), IDOK);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown.back().second) << "a new grant is told of";
  EXPECT_EQ(channel.sent, std::vector<std::string>{"Task.reward"});
  ASSERT_TRUE(pane->OnTaskResult(kTaskFirstSignIn, "<response errno=\"0\" reward_size=\"2147483648\"/>"));
  EXPECT_EQ(pane->ShowPrizeDialog(), 0);
  EXPECT_EQ(shown.size(), 3u) << "taken, and nothing granted since: no dialog";
  EXPECT_EQ(pane->PrizeChecksEnded(), 4);
}

TEST_F(RewardPaneTest, TheTipShowsInItsModeAndADisabledViewShowsNone) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"305\" state=\"0\"/></response>"));
  pane->OnShowTaskTip(true, 2, RECT{0, 69, 700, 500}, false);
  EXPECT_FALSE(pane->IsTaskTipShown(2));
  pane->OnShowTaskTip(true, 2, RECT{0, 69, 700, 500}, true);
  EXPECT_TRUE(pane->IsTaskTipShown(2));
  // Asking for 305 with a row selected replaces mode 2 by mode 3 through two posted steps.
  pane->ShowTaskTipFor(kTaskShare, true);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, view, WM_SHOW_TASK_TIP, WM_SHOW_TASK_TIP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
  ASSERT_TRUE(PeekMessageW(&m, view, WM_SHOW_TASK_TIP, WM_SHOW_TASK_TIP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 3);
  pane->CloseTaskTip();
  EXPECT_FALSE(pane->IsTaskTipShown(2));
  pane->OnShowTaskTip(true, 3, RECT{}, true);
  EXPECT_TRUE(pane->IsTaskTipShown(3));
}

// The phone task's button opens the phone app installer and claims nothing itself; once
// the installer is closed the list is asked again, and the service's "claimed" then brings
// the phone reward's text (once). The photo backup task's button opens the picture backup and
// the list is asked again when the view is shown next. The other tasks' buttons open neither.
TEST_F(RewardPaneTest, TheOpenersOfThePhoneAndPhotoBackupTasks) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  int phone = 0, photos = 0;
  pane->SetPhoneAppOpener([&] { ++phone; });
  pane->SetPhotoBackupOpener([&] { ++photos; });
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"105\" state=\"0\" reward_size=\"1\"/>"
                                "<task task_id=\"613\" state=\"0\"/><task task_id=\"301\" state=\"0\"/>"
                                "</response>"));
  pane->OnShowTaskList(true, false);
  ASSERT_TRUE(pane->IsTaskListShown());
  EXPECT_TRUE(pane->Pane()->GetControl(1005)->IsEnabled());
  EXPECT_TRUE(pane->Pane()->GetControl(1006)->IsEnabled());
  auto askedAgain = [&] {
    MSG m{};
    return PeekMessageW(&m, view, WM_REQUEST_REWARD_TASKS, WM_REQUEST_REWARD_TASKS, PM_REMOVE) != FALSE;
  };

  pane->OnTaskButton(kTaskPhone);
  EXPECT_EQ(phone, 1);
  EXPECT_EQ(photos, 0);
  EXPECT_TRUE(channel.sent.empty()) << "nothing is claimed by the button";
  EXPECT_TRUE(askedAgain()) << "the list is asked again once the installer is closed";
  pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"105\" state=\"2\"/></response>");
  dlgtest::PumpOnce();
  EXPECT_EQ(pane->Pane()->GetRewardText(kTaskPhone), L"奖励：+2T");
  pane->Pane()->SetControlText(1105, L"");
  pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"105\" state=\"2\"/></response>");
  dlgtest::PumpOnce();
  EXPECT_EQ(pane->Pane()->GetRewardText(kTaskPhone), L"") << "announced once";
  EXPECT_FALSE(pane->Pane()->GetControl(1005)->IsEnabled()) << "a claimed task's button has nothing to do";

  pane->OnTaskButton(kTaskPhotoBackup);
  EXPECT_EQ(photos, 1);
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_FALSE(askedAgain()) << "not while the picture backup is in front";
  pane->OnViewShown();
  EXPECT_TRUE(askedAgain());
  pane->OnViewShown();
  EXPECT_FALSE(askedAgain()) << "only the first return to the view asks";

  pane->OnTaskButton(kTaskDragUpload);
  EXPECT_EQ(phone, 1);
  EXPECT_EQ(photos, 1);
}

// With the view's tip requester, an open 301 or 305 asks for its tip and claims nothing; a
// failed one is claimed again.
TEST_F(RewardPaneTest, OpenStepTasksAskForTheirTipAndFailedOnesClaimAgain) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  std::vector<int> tips;
  pane->SetTipRequester([&](int task) { tips.push_back(task); });
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"301\" state=\"0\"/>"
                                "<task task_id=\"305\" state=\"3\"/></response>"));
  pane->OnTaskButton(kTaskDragUpload);
  EXPECT_EQ(tips, std::vector<int>{kTaskDragUpload});
  EXPECT_TRUE(channel.sent.empty());
  pane->OnTaskButton(kTaskShare);
  EXPECT_EQ(tips, std::vector<int>{kTaskDragUpload}) << "a failed task is not shown its step again";
  ASSERT_EQ(channel.sent, std::vector<std::string>{"Task.reward"});
  EXPECT_EQ(mgr.GetTaskStatus(kTaskShare), kTaskStateClaiming);
}

// Each reward is space, so the account's space is asked for again when the service gave one:
// after a claim it counted as done (23025 too: given before), and when the task list shows a
// task claimed that was open before (the service marked it itself, as for the phone task).
// A failed claim, a list that repeats what was known, and the session's first list ask
// nothing.
TEST_F(RewardPaneTest, TheSpaceIsAskedForAgainWhenTheServiceGaveAReward) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  int asked = 0;
  pane->SetSpaceRefresher([&] { ++asked; });
  pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"118\" state=\"0\"/><task task_id=\"301\" state=\"2\"/>"
                          "<task task_id=\"305\" state=\"0\"/><task task_id=\"105\" state=\"0\"/>"
                          "<task task_id=\"613\" state=\"0\"/></response>");
  EXPECT_EQ(asked, 0) << "the first list: the sign-in read the space";
  const struct {
    const char* what;
    std::function<void()> reply;
    int asks;
  } cases[] = {
      {"118 claimed", [&] { pane->OnTaskResult(kTaskFirstSignIn, "<response errno=\"0\" reward_size=\"2147483648\"/>"); }, 1},
      {"305 failed", [&] { pane->OnTaskResult(kTaskShare, "<response errno=\"2006\"/>"); }, 0},
      {"305 given before", [&] { pane->OnTaskResult(kTaskShare, "<response errno=\"23025\" reward_size=\"1\"/>"); }, 1},
      {"the list as known",
       [&] { pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"301\" state=\"2\"/></response>"); }, 0},
      {"the phone task claimed by the service",
       [&] { pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"105\" state=\"2\"/></response>"); }, 1},
      {"the photo backup task still open",
       [&] { pane->OnRewardTasksInfo("<response errno=\"0\"><task task_id=\"613\" state=\"0\"/></response>"); }, 0},
  };
  for (const auto& c : cases) {
    const int before = asked;
    c.reply();
    EXPECT_EQ(asked - before, c.asks) << c.what;
  }
}

// A host that cannot open the installer or the picture backup leaves those buttons disabled
// while the other tasks' buttons follow their states.
TEST_F(RewardPaneTest, ButtonsWithoutAnOpenerStayDisabled) {
  pane = std::make_unique<CRewardPane>(view, nullptr, mgr);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"105\" state=\"0\"/>"
                                "<task task_id=\"613\" state=\"3\"/><task task_id=\"301\" state=\"0\"/>"
                                "</response>"));
  pane->OnShowTaskList(true, false);
  ASSERT_TRUE(pane->IsTaskListShown());
  EXPECT_FALSE(pane->Pane()->GetControl(1005)->IsEnabled());
  EXPECT_FALSE(pane->Pane()->GetControl(1006)->IsEnabled());
  EXPECT_TRUE(pane->Pane()->GetControl(1002)->IsEnabled());
  // An opener given later enables its button.
  pane->SetPhotoBackupOpener([] {});
  EXPECT_TRUE(pane->Pane()->GetControl(1006)->IsEnabled());
  EXPECT_FALSE(pane->Pane()->GetControl(1005)->IsEnabled());
}

}  // namespace
