// The view's reward tasks over the real channel against the cloud service stand-in: the
// view asks for the task list when it is set up, its button opens the pane beside the list,
// the tip shows in its three modes, and task 118 is claimed through the prize dialog, whose
// OK shows the service's reward in the pane.
#include <cstdlib>
#include <string>

#include "command_test_support.h"
#include "lists/list_messages.h"
#include "netdisk/file_operate_prompts.h"
#include "netdisk/reward_windows.h"
#include "own_data_object.h"
#include "suite_roots.h"
#include "view_fixture.h"
#include "win/testing/pictures.h"

namespace {

using namespace netdisk;

// The application's side: the prize dialog is written down and answered with OK.
class RewardHost : public INetDiskViewHost {
 public:
  struct Prize {
    std::wstring size, line1;
  };
  std::vector<Prize> prizes;
  int pictureBackupOpened = 0;
  bool CanOpenPictureBackup() override { return true; }
  void OpenPictureBackup() override { ++pictureBackupOpened; }
  int RunPrizeDialog(CDlgPrizeInfo& dialog, HWND owner) override {
    if (dialog.Create(owner, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 400, 300) == nullptr) return IDCANCEL;
    prizes.push_back({dialog.SizeText(), dialog.Line1()});
    DestroyWindow(dialog.GetHWND());
    return IDOK;
  }
};

class NetDiskRewardsTest : public netdisk_view_test::ViewFixture {
 protected:
  void TearDown() override {
    ViewFixture::TearDown();
    standIn.reset();
  }
  void SetUp() override {
    ViewFixture::SetUp();
    // Signed in after the binding, whose scripted engine would otherwise be the API's link.
    standIn = std::make_unique<commands_test::SignedInStandIn>("63201");
    ASSERT_TRUE(standIn->signedIn);
    CreateView(host);
    // The view asked for the list at set-up; the stand-in's new account has the five tasks.
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardTasks()->GetTaskList().size() == 5; },
                                   std::chrono::seconds(60)));
  }
  SuiteRoots roots;
  std::unique_ptr<commands_test::SignedInStandIn> standIn;
  RewardHost host;
};

TEST_F(NetDiskRewardsTest, ThePaneListsTheTasksAndTask118IsClaimedThroughThePrizeDialog) {
  ASSERT_TRUE(dlg->GetControl(CDlgNetDisk::kBtnTasks)->IsVisible()) << "open tasks: the button shows";
  RECT before{};
  GetWindowRect(dlg->List().GetSafeHwnd(), &before);

  // The button opens the pane at the right edge; the list gives it its width.
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnTasks);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsTaskListShown(); }));
  dlgtest::PumpOnce();
  EXPECT_TRUE(dlg->RewardPane()->TaskListWanted());
  CDlgTaskList* pane = dlg->RewardPane()->Pane();
  RECT paneRect{}, listRect{};
  GetWindowRect(pane->GetHWND(), &paneRect);
  GetWindowRect(dlg->List().GetSafeHwnd(), &listRect);
  EXPECT_EQ(paneRect.right - paneRect.left, kTaskPaneWidth);
  EXPECT_EQ(listRect.right - listRect.left, (before.right - before.left) - kTaskPaneWidth);
  for (int id : {kTaskFirstSignIn, kTaskDragUpload, kTaskShare, kTaskPhone, kTaskPhotoBackup})
    EXPECT_EQ(pane->GetTaskState(id), kTaskStateOpen) << id;

  // The pane's button of 118: the prize dialog offers the reward, its OK claims it, and the
  // service's reward shows beside the task.
  PostMessageW(dlg->GetHWND(), WM_TASK_BUTTON_CLICK, kTaskFirstSignIn, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return pane->GetTaskState(kTaskFirstSignIn) == kTaskStateClaimed; },
                                 std::chrono::seconds(60)));
  ASSERT_EQ(host.prizes.size(), 1u);
  EXPECT_FALSE(host.prizes[0].size.empty());
  int64_t reward = 0;
  for (const RewardTaskEntry& task : dlg->RewardTasks()->GetTaskList())
    if (task.taskId == kTaskFirstSignIn) reward = task.rewardSize;
  ASSERT_GT(reward, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !pane->GetRewardText(kTaskFirstSignIn).empty(); }));
  EXPECT_EQ(pane->GetRewardText(kTaskFirstSignIn), FormatRewardText(reward));
  EXPECT_EQ(dlg->RewardTasks()->GetTaskStatus(kTaskFirstSignIn), kTaskStateClaimed);

  // Nothing left to offer: the check runs again and shows no dialog.
  PostMessageW(dlg->GetHWND(), WM_START_PRIZE_TIMER, 1, 0);
  for (int i = 0; i < 30; ++i) dlgtest::PumpOnce();
  EXPECT_EQ(host.prizes.size(), 1u);
}

TEST_F(NetDiskRewardsTest, TheTipShowsInItsThreeModesAndNotOnADisabledView) {
  ListRoot({desk::testing::Item(At(L"a.txt"))});
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnTasks);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsTaskListShown(); }));
  CDlgTaskList* pane = dlg->RewardPane()->Pane();

  // Task 301: mode 1, the pane shows it claiming while the tip is up.
  dlg->ShowTaskTipFor(kTaskDragUpload);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(1); }));
  EXPECT_EQ(pane->GetTaskState(kTaskDragUpload), kTaskStateClaiming);

  // Task 305 with a row selected: mode 3 replaces it.
  dlg->List().SelectItemByKey(At(L"a.txt").c_str());
  ASSERT_FALSE(dlg->SelectedPaths().empty());
  dlg->ShowTaskTipFor(kTaskShare);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(3); }));
  EXPECT_EQ(pane->GetTaskState(kTaskDragUpload), kTaskStateOpen) << "the closed tip gives 301 its own state";
  EXPECT_EQ(pane->GetTaskState(kTaskShare), kTaskStateClaiming);

  // Task 305 with nothing selected: mode 2 over the list area, centred on it.
  SendMessageW(dlg->GetHWND(), WM_SHOW_TASK_TIP, 0, 0);
  dlg->List().SelectAllItems(false);
  dlg->ShowTaskTipFor(kTaskShare);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(2); }));
  RECT tip{}, area = dlg->GetListAreaRect();
  GetWindowRect(dlg->RewardPane()->Tip()->GetHWND(), &tip);
  MapWindowPoints(dlg->GetHWND(), nullptr, reinterpret_cast<POINT*>(&area), 2);
  EXPECT_EQ(tip.top, area.bottom - 70);
  EXPECT_EQ(tip.left, area.left + ((area.right - area.left) - (tip.right - tip.left)) / 2);

  // Hiding the view closes the tip; a disabled view shows none.
  ShowWindow(dlg->GetHWND(), SW_HIDE);
  EXPECT_FALSE(dlg->RewardPane()->IsTaskTipShown(2));
  ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
  EnableWindow(dlg->GetHWND(), FALSE);
  SendMessageW(dlg->GetHWND(), WM_SHOW_TASK_TIP, 1, 1);
  EXPECT_FALSE(dlg->RewardPane()->IsTaskTipShown(1));
  EnableWindow(dlg->GetHWND(), TRUE);
}

// Task 301 is claimed when all transfers end after files from outside went up from the view,
// and not at an end of transfers without such an upload (nor after a drop of the client's
// own items, a move inside the cloud); the photo backup task's button opens the host's
// picture backup.
TEST_F(NetDiskRewardsTest, AnUploadFromTheViewClaims301AtTheEndOfTransfers) {
  ListRoot({desk::testing::Item(At(L"sub"), skyapi::kItemSynced, true)});
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnTasks);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsTaskListShown(); }));
  CDlgTaskList* pane = dlg->RewardPane()->Pane();

  dlg->OnTransfersFinished();
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 0) << "no upload from the view, no claim";
  {
    COleDataObject own;
    own.Attach(shelltest::OwnItemsDataObject(At(L"sub") + L"/", {At(L"sub/b.txt")}), TRUE);
    RECT list{};
    GetClientRect(dlg->List().GetSafeHwnd(), &list);
    ASSERT_NE(dlg->ListDragDrop(), nullptr);
    dlg->ListDragDrop()->OnDropEx(&own, DROPEFFECT_MOVE, DROPEFFECT_MOVE, CPoint(20, list.bottom - 10));
  }
  dlg->OnTransfersFinished();
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 0) << "a move inside the cloud uploads nothing";
  SendMessageW(dlg->GetHWND(), WM_FILEOP_FINISHED, 0, 0);  // a copy-in into the cloud space ended
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 0) << "not before the transfers end";
  dlg->OnTransfersFinished();
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 1);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return pane->GetTaskState(kTaskDragUpload) == kTaskStateClaimed; },
                                 std::chrono::seconds(60)));
  EXPECT_FALSE(pane->GetRewardText(kTaskDragUpload).empty());
  dlg->OnTransfersFinished();
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 1) << "one upload, one claim";

  EXPECT_TRUE(pane->GetControl(1006)->IsEnabled());
  PostMessageW(dlg->GetHWND(), WM_TASK_BUTTON_CLICK, kTaskPhotoBackup, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return host.pictureBackupOpened == 1; }));
}

// The buttons of the open upload and share tasks show where their step is done instead of
// claiming: 301 the tip beside the upload button, 305 the tip over the empty list, which a
// selection then moves beside the share button.
TEST_F(NetDiskRewardsTest, TheOpenUploadAndShareTasksButtonsShowTheirSteps) {
  ListRoot({desk::testing::Item(At(L"a.txt"))});
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnTasks);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsTaskListShown(); }));

  PostMessageW(dlg->GetHWND(), WM_TASK_BUTTON_CLICK, kTaskDragUpload, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(1); }));
  PostMessageW(dlg->GetHWND(), WM_TASK_BUTTON_CLICK, kTaskShare, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(2); }));
  EXPECT_TRUE(dlg->SelectedPaths().empty());

  dlg->List().SelectItemByKey(At(L"a.txt").c_str());
  SendMessageW(dlg->GetHWND(), WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(dlg->List().GetSafeHwnd()), 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(3); }));
  EXPECT_EQ(dlg->RewardPane()->Rules().task301Claims(), 0);
  EXPECT_EQ(dlg->RewardPane()->Rules().task305Claims(), 0) << "nothing is claimed before the step is done";
}

// Pictures of the view with its pane and of the tip, on white, into SKYDESK_TEST_SHOTS.
PICTURE_F(NetDiskRewardsTest, PictureWhenAsked) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  ListRoot({desk::testing::Item(At(L"报告.docx"))});
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnTasks);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->IsTaskListShown(); }));
  dlg->ShowTaskTipFor(kTaskDragUpload);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->RewardPane()->IsTaskTipShown(1); }));
  dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  auto save = [&](HWND hwnd, const char* name) { netdisk_view_test::SavePicture(hwnd, folder, name); };
  save(dlg->GetHWND(), "netdisk_tasks.png");
  save(dlg->RewardPane()->Pane()->GetHWND(), "netdisk_task_pane.png");
  save(dlg->RewardPane()->Tip()->GetHWND(), "netdisk_task_tip.png");
}

}  // namespace

