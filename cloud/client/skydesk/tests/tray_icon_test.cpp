// The tray icon's states: the order they were added in, what selecting one changes, and
// the animation that steps through the animated ones only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "netdisk/list_records.h"
#include "skydesk/tray_icon.h"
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

  // Each tick selects the next animated state; the idle and the empty states are skipped.
  tray.StartAnimation(5);
  std::vector<int> seen;
  std::vector<std::wstring> tips;
  for (int round = 0; round < 4000 && seen.size() < 5; ++round) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    DispatchMessageW(&msg);
    if (seen.empty() ? tray.State() != 0 : tray.State() != seen.back()) {
      seen.push_back(tray.State());
      tips.push_back(win::TrayIconTip(window, kTrayIconStateId));
    }
  }
  tray.StopAnimation();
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

}  // namespace
}  // namespace desk
