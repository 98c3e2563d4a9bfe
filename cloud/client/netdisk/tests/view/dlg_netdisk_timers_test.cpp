// The view's late timers on the test clock: the task alert while transfers run, the
// recommendation pane's place after a layout, the loading overlay that waits for a path the
// engine does not know yet, the rows in view asked again for their pictures; and the view's
// parent following WM_ENABLE.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "lists/list_messages.h"
#include "netdisk/file_operate_prompts.h"
#include "netdisk/reward_tasks.h"
#include "shell/file_info_manager.h"
#include "view_fixture.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"

namespace {

using desk::testing::Item;
using skyapi::FileItemRecord;
using dlgtest::PumpUntil;

class SilentChannel : public netdisk::IRewardTaskChannel {
 public:
  bool IsLoggedIn() const override { return true; }
  bool Send(const std::string&, const std::vector<std::pair<std::string, std::string>>&, HWND, UINT) override {
    return true;
  }
};

class TimerHost : public INetDiskViewHost {
 public:
  explicit TimerHost(netdisk::CRewardTaskMgr& tasks) : tasks_(tasks) {}
  netdisk::CRewardTaskMgr* SessionRewardTasks() override { return &tasks_; }
  HWND main = nullptr;
  HWND MainWindow(HWND) override { return main; }
  bool transfers = true, canAct = true, locked = false, fullScreen = false;
  bool HasTransferTasks(CDlgNetDisk&) override { return transfers; }
  bool CanAct() override { return canAct; }
  bool IsClientLocked() override { return locked; }
  bool IsForegroundFullScreen(HWND) override { return fullScreen; }

 private:
  netdisk::CRewardTaskMgr& tasks_;
};

// The main window's task alerts, counted as they are dispatched.
int g_alerts = 0;
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SHOW_TASK_ALERT && w == 1) ++g_alerts;
  return DefWindowProcW(h, m, w, l);
}

// A plain window of the test: a parent for the view, or a recommendation pane.
HWND PlainWindow(HWND parent, DWORD style, int width, int height) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"netdisk_timers_test_window";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"netdisk_timers_test_window", L"", style, 0, 0, width, height, parent, nullptr, nullptr,
                         nullptr);
}

class NetDiskTimersTest : public netdisk_view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    SetTaskState(0);
    mainWindow = PlainWindow(nullptr, WS_POPUP, 10, 10);
    host.main = mainWindow;
  }
  void TearDown() override {
    clock.reset();  // the binding's worker waits on the real clock again before it stops
    ViewFixture::TearDown();
    DestroyWindow(mainWindow);
  }
  void SetTaskState(int state) {
    ASSERT_TRUE(tasks.TakeTasksInfo("<response errno=\"0\"><task task_id=\"301\" state=\"" + std::to_string(state) +
                                    "\" reward_size=\"1\"/></response>"));
  }
  void Advance(ULONGLONG ms) {
    clock->Advance(ms);
    for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  }
  // The alerts that reached the main window since the last call.
  int Alerts() {
    for (int i = 0; i < 3; ++i) dlgtest::PumpOnce();
    const int n = g_alerts;
    g_alerts = 0;
    return n;
  }
  void Navigate(const std::wstring& path, LPARAM showItself) {
    SendMessageW(dlg->GetHWND(), WM_NAVIGATE_PATH, NetDiskPath<WM_NAVIGATE_PATH>::Hand(path), showItself);
  }

  SilentChannel channel;
  netdisk::CRewardTaskMgr tasks{channel};
  TimerHost host{tasks};
  std::unique_ptr<win::ManualClock> clock;
  HWND mainWindow = nullptr;
};

// The alert comes N to 2N minutes (N 30 without settings) after it was armed, to the main
// window, once; a failed condition waits a second more; a claimed task or ended transfers
// end it quietly.
TEST_F(NetDiskTimersTest, TheTaskAlertRemindsOnceWhileTransfersRunAndTheTaskIsOpen) {
  CreateView(host);
  clock = std::make_unique<win::ManualClock>(GetTickCount64());
  Alerts();
  const int minutes = dlg->ArmTaskAlert();
  ASSERT_GE(minutes, 30);
  ASSERT_LE(minutes, 60);
  EXPECT_EQ(dlg->ArmTaskAlert(), 0);  // armed already: the countdown is not moved
  // A mouse button held or the client locked when the time is up: a second more each.
  host.locked = true;
  Advance(static_cast<ULONGLONG>(minutes) * 60000 - 1);
  EXPECT_EQ(Alerts(), 0);
  Advance(1);
  EXPECT_EQ(Alerts(), 0);
  host.locked = false;
  host.fullScreen = true;
  Advance(1000);
  EXPECT_EQ(Alerts(), 0);
  host.fullScreen = false;
  host.canAct = false;
  Advance(1000);
  EXPECT_EQ(Alerts(), 0);
  host.canAct = true;
  Advance(1000);
  EXPECT_EQ(Alerts(), 1);
  EXPECT_FALSE(dlg->IsTaskAlertArmed());
  Advance(120 * 60000);
  EXPECT_EQ(Alerts(), 0);  // not restarted

  // The task claimed while waiting: no alert.
  ASSERT_GT(dlg->ArmTaskAlert(), 0);
  SetTaskState(2);
  Advance(60 * 60000);
  EXPECT_EQ(Alerts(), 0);
  EXPECT_FALSE(dlg->IsTaskAlertArmed());
  // Not armed for a task with a state, nor without transfers, nor for a task not listed.
  EXPECT_EQ(dlg->ArmTaskAlert(), 0);
  SetTaskState(0);
  host.transfers = false;
  EXPECT_EQ(dlg->ArmTaskAlert(), 0);
  host.transfers = true;
  // The transfers ended while waiting: no alert either.
  ASSERT_GT(dlg->ArmTaskAlert(), 0);
  host.transfers = false;
  Advance(60 * 60000);
  EXPECT_EQ(Alerts(), 0);
  // Four arms in the view's life, no more.
  host.transfers = true;
  ASSERT_GT(dlg->ArmTaskAlert(), 0);
  Advance(60 * 60000);
  EXPECT_EQ(Alerts(), 1);
  EXPECT_EQ(dlg->ArmTaskAlert(), 0);
}

// A finished copy-in into the view arms the alert (files go up while the task is open).
TEST_F(NetDiskTimersTest, AFinishedCopyInArmsTheTaskAlert) {
  CreateView(host);
  ASSERT_FALSE(dlg->IsTaskAlertArmed());
  host.transfers = false;
  SendMessageW(dlg->GetHWND(), WM_FILEOP_FINISHED, 0, 0);
  EXPECT_FALSE(dlg->IsTaskAlertArmed());
  host.transfers = true;
  SendMessageW(dlg->GetHWND(), WM_FILEOP_FINISHED, 0, 0);
  EXPECT_TRUE(dlg->IsTaskAlertArmed());
}

// A pane in the recommendation slot stands at the list's bottom left, 3 pixels left of it,
// after a layout and again 200 ms later; a pane that went frees the slot.
TEST_F(NetDiskTimersTest, ARecommendationPaneFollowsTheListAfterEachLayout) {
  CreateView(host);
  const HWND pane = PlainWindow(nullptr, WS_POPUP, 120, 40);
  ASSERT_NE(pane, nullptr);
  dlg->SetRecommendPane(pane);
  clock = std::make_unique<win::ManualClock>(GetTickCount64());
  SetWindowPos(dlg->GetHWND(), nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  auto expectAtList = [&] {
    RECT list{}, at{};
    GetWindowRect(dlg->List().GetSafeHwnd(), &list);
    GetWindowRect(pane, &at);
    EXPECT_EQ(at.left, list.left - 3);
    EXPECT_EQ(at.bottom, list.bottom);
    EXPECT_EQ(at.right - at.left, 120);  // its size stays
  };
  expectAtList();
  SetWindowPos(pane, nullptr, 500, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Advance(199);
  RECT moved{};
  GetWindowRect(pane, &moved);
  EXPECT_EQ(moved.left, 500);
  Advance(1);
  expectAtList();
  DestroyWindow(pane);
  dlg->PositionRecommendPane();  // the slot is freed, nothing is moved
  SetWindowPos(dlg->GetHWND(), nullptr, 0, 0, 880, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Advance(200);
}

// A path on the disk that the engine does not know yet: the overlay waits, every 300 ms, and
// the navigation runs once the engine knows it; a path it never learns closes the overlay
// after 101 ticks; a path on no disk and outside the disk root waits for nothing.
TEST_F(NetDiskTimersTest, TheLoadingOverlayWaitsForAPathTheEngineLearns) {
  CreateView(host);
  const std::wstring fresh = At(L"fresh");
  std::filesystem::create_directories(win::WideToUtf8(fresh));
  clock = std::make_unique<win::ManualClock>(GetTickCount64());
  const size_t listings = engine->Count("ViewDirectory");
  Navigate(fresh, 1);
  EXPECT_EQ(dlg->AwaitedPath(), fresh);
  ASSERT_NE(dlg->LoadingOverlay(), nullptr);
  Advance(300);
  Advance(300);
  EXPECT_NE(dlg->LoadingOverlay(), nullptr);
  FileItemRecord record = Item(fresh);
  record.isFolder = 1;
  engine->items[fresh] = record;
  Advance(300);
  EXPECT_EQ(dlg->LoadingOverlay(), nullptr);
  EXPECT_TRUE(dlg->AwaitedPath().empty());
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > listings && (dlg->PendingPath() == fresh || dlg->CurrentPath() == fresh); }));

  // Never known: open through tick 100, closed at 101, nothing shown.
  const std::wstring never = At(L"never");
  std::filesystem::create_directories(win::WideToUtf8(never));
  Navigate(never, 1);
  ASSERT_NE(dlg->LoadingOverlay(), nullptr);
  for (int i = 0; i < 100; ++i) Advance(300);
  EXPECT_NE(dlg->LoadingOverlay(), nullptr);
  Advance(300);
  EXPECT_EQ(dlg->LoadingOverlay(), nullptr);
  EXPECT_TRUE(dlg->AwaitedPath().empty());
  EXPECT_NE(dlg->PendingPath(), never);

  // Not on the disk, or outside the disk root: no overlay.
  Navigate(At(L"missing"), 1);
  Navigate(temp.Path("elsewhere"), 1);
  EXPECT_EQ(dlg->LoadingOverlay(), nullptr);
  EXPECT_TRUE(dlg->AwaitedPath().empty());
}

// Switching to an icon size asks the rows in view for their pictures of that size a second
// later (timer 2117).
TEST_F(NetDiskTimersTest, ANewIconSizeAsksTheRowsInViewForTheirPicturesASecondLater) {
  const std::string source = win::WideToUtf8(root) + ".picture.png";
  QImage picture(90, 70, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(source), "PNG"));
  FileInfoManager* icons = GetFileInfoManager();
  icons->SetThumbnailSource(At(L"pic.png"), win::Utf8ToWide(source));
  CreateView(host);
  ListRoot({Item(At(L"pic.png"))});
  clock = std::make_unique<win::ManualClock>(GetTickCount64());
  // The listing's own request of pictures (1 s after its end, which may reach the window
  // after the clock was put in) runs first and is worked off.
  ASSERT_TRUE(PumpUntil([&] {
    clock->Advance(100);
    while (icons->QueuedCount() > 0) icons->RunOneJob();
    return icons->FindCachedImage(At(L"pic.png"), 48) != nullptr;
  }));
  dlg->SetIconSizeAndLayout(96, 96, 1);
  // What the list asks for itself as its rows are placed again is worked off and forgotten,
  // just before the second is up: only the timer asks again.
  Advance(999);
  while (icons->QueuedCount() > 0) icons->RunOneJob();
  icons->RemoveImage(At(L"pic.png"));
  Advance(1);
  ASSERT_TRUE(PumpUntil([&] { return icons->QueuedCount() > 0; }));
  while (icons->QueuedCount() > 0) icons->RunOneJob();
  EXPECT_NE(icons->FindCachedImage(At(L"pic.png"), 96), nullptr);
}

// WM_ENABLE: the view's parent is enabled and disabled with it.
TEST_F(NetDiskTimersTest, TheParentFollowsTheViewsEnabledState) {
  const HWND parent = PlainWindow(nullptr, WS_POPUP, 900, 500);
  ASSERT_NE(parent, nullptr);
  dlg = std::make_unique<CDlgNetDisk>(*binding, &host, parent);
  ASSERT_NE(dlg->Create(parent, L"netdisk", WS_CHILD | WS_VISIBLE, 0, 0, 0, 896, 474), nullptr);
  EnableWindow(dlg->GetHWND(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(parent));
  EnableWindow(dlg->GetHWND(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(parent));
  DestroyWindow(dlg->GetHWND());
  dlg.reset();
  DestroyWindow(parent);
}

}  // namespace
