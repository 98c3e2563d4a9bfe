#include "viewer/play_messages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "win/user.h"
#include "win/testing/recording.h"

namespace {

using win::testing::Posted;

std::vector<Posted> Drain(HWND window) {
  std::vector<Posted> out;
  MSG msg{};
  while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) out.push_back({msg.message, msg.wParam, msg.lParam});
  return out;
}

HWND MakeWindow() {
  static const bool registered = [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &DefWindowProcW;
    cls.lpszClassName = L"PlayEventTarget";
    return RegisterClassW(&cls) != 0;
  }();
  return registered ? CreateWindowExW(0, L"PlayEventTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr)
                    : nullptr;
}

// The events the player fans out reach the window as its messages, in order; the
// toolbar's poster passes on only position, volume and pause.
TEST(PlayEventPosterTest, EventsBecomeTheWindowsMessages) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  CFFPlayer player;
  CPlayEventPoster all(window), toolbar(window, false);
  player.AddListener(&all);
  player.ParseReply("*****,-cur_pos:10,-all_size:100,-volume:64,-paused:1,-frame_count:0,-subtitle_error:1");
  player.ParseReply("player_crash");
  player.OnPlayerConnected();
  player.RemoveListener(&all);
  player.AddListener(&toolbar);
  player.ParseReply("*****,-cur_pos:11,-frame_count:0");
  player.OnPlayEnd();
  const std::vector<Posted> expected = {
      {WM_PLAYER_SUBTITLE_ERROR, 0, 0}, {WM_PLAYER_POSITION, 10, 100}, {WM_PLAYER_VOLUME, 64, 0},
      {WM_PLAYER_PAUSED, 1, 0},         {WM_PLAYER_WAITING, 0, 0},     {WM_PLAYER_CRASH, 0, 0},
      {WM_PLAYER_CONNECTED, 0, 0},      {WM_PLAYER_POSITION, 11, 100},
  };
  EXPECT_EQ(Drain(window), expected);
  EXPECT_EQ(WM_PLAYER_POSITION, 4025u);
  EXPECT_EQ(WM_PLAYER_SUBTITLE_ERROR, 4035u);
  DestroyWindow(window);
}

}  // namespace
