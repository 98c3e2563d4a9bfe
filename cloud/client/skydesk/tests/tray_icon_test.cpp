// The tray icon's states: the order they were added in, what selecting one changes, and
// the animation that steps through the animated ones only.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/posted_records.h"
#include "netdisk/list_records.h"
#include "skydesk/tray_icon.h"
#include "win/time.h"
#include "win/tray.h"

namespace desk {
namespace {

TEST(TrayIcon, TheAnimationStepsThroughTheAnimatedStatesAndAnEmptyStateChangesNothing) {
  CTrayIcon tray;
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  EXPECT_EQ(tray.AddState(icon, L"idle", false), 0);
  for (int frame = 1; frame <= 3; ++frame) tray.AddState(icon, L"frame " + std::to_wstring(frame), true);
  const int empty = tray.AddState(nullptr, L"", false);
  ASSERT_TRUE(tray.Create(L"Vexa云盘"));
  for (const TrayIconState& state : tray.States()) EXPECT_EQ(state.nID, kTrayIconStateId);
  HWND window = tray.Window();
  EXPECT_EQ(win::TrayIconTip(window, kTrayIconStateId), L"idle");

  // Each tick of the layer's clock selects the next animated state; the idle and the empty
  // states are skipped.
  win::ManualClock clock(1000);
  tray.StartAnimation(20);
  std::vector<int> seen;
  std::vector<std::wstring> tips;
  for (int tick = 0; tick < 5; ++tick) {
    clock.Advance(20);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    seen.push_back(tray.State());
    tips.push_back(win::TrayIconTip(window, kTrayIconStateId));
  }
  tray.StopAnimation();
  clock.Advance(50);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(tray.State(), 2) << "stopped";
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(tips, (std::vector<std::wstring>{L"frame 1", L"frame 2", L"frame 3", L"frame 1", L"frame 2"}));

  // A state without icon and tip is selected but leaves the icon as it was.
  EXPECT_TRUE(tray.SetState(empty));
  EXPECT_EQ(tray.State(), empty);
  EXPECT_EQ(win::TrayIconTip(window, kTrayIconStateId), L"frame 2");
  EXPECT_FALSE(tray.SetState(empty + 1));
  EXPECT_EQ(tray.State(), empty);
  tray.Destroy();
  EXPECT_FALSE(win::TrayIconExists(window, kTrayIconStateId));
}

// A tip posted and not yet shown when the tray goes (the program ending) is freed with it: the
// sanitizer's leak check is the assertion.
TEST(TrayIcon, ATipStillQueuedWhenTheTrayGoesIsFreedWithIt) {
  CTrayIcon tray;
  tray.AddState(LoadIconW(nullptr, IDI_APPLICATION), L"idle", false);
  ASSERT_TRUE(tray.Create(L"Vexa云盘"));
  const HWND window = tray.Window();
  const WPARAM text = HandTrayTip("已上传");
  ASSERT_TRUE(PostMessageW(window, WM_TRAY_TIP, text, 1));
  tray.Destroy();
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, window, WM_TRAY_TIP, WM_TRAY_TIP, PM_NOREMOVE));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(PostedRecords<TrayTipText>::Take(text), nullptr) << "dropped with the window";
}

// Other processes find the tray window by its class: a tip whose number this process did not
// hand out (an address here, say) shows nothing; a handed one shows.
TEST(TrayIcon, OnlyATipHandedOverByThisProcessIsShown) {
  CTrayIcon tray;
  tray.AddState(LoadIconW(nullptr, IDI_APPLICATION), L"idle", false);
  ASSERT_TRUE(tray.Create(L"Vexa云盘"));
  const HWND window = tray.Window();
  std::string forged = "伪造";
  SendMessageW(window, WM_TRAY_TIP, reinterpret_cast<WPARAM>(forged.data()), 1);
  SendMessageW(window, WM_TRAY_TIP, 0x7fff0000, 1);
  EXPECT_TRUE(tray.Balloons().empty());
  SendMessageW(window, WM_TRAY_TIP, HandTrayTip("已上传"), 1);
  EXPECT_EQ(tray.Balloons(), std::vector<std::wstring>{L"已上传"});
  tray.Destroy();
}

}  // namespace
}  // namespace desk
