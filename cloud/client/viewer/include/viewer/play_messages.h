// The player window's private messages and the listener that turns the player's events
// into them: the events come on the pipe server's thread, the window handles them on its
// own thread.
#pragma once
#include <string>

#include "foundation/posted_records.h"
#include "viewer/ff_player.h"
#include "win/message.h"

constexpr UINT WM_PLAYER_PAUSED = WM_USER + 3000;
constexpr UINT WM_PLAYER_POSITION = WM_USER + 3001;
constexpr UINT WM_PLAYER_VOLUME = WM_USER + 3002;
constexpr UINT WM_PLAYER_FULLSCREEN = WM_USER + 3003;
constexpr UINT WM_PLAYER_WAITING = WM_USER + 3004;
constexpr UINT WM_PLAYER_END = WM_USER + 3005;
constexpr UINT WM_PLAYER_MENU_COMMAND = WM_USER + 3006;
constexpr UINT WM_PLAYER_CONTEXT_MENU = WM_USER + 3007;
constexpr UINT WM_PLAYER_FORWARD = WM_USER + 3008;
constexpr UINT WM_PLAYER_CONNECTED = WM_USER + 3009;
constexpr UINT WM_PLAYER_CRASH = WM_USER + 3010;
constexpr UINT WM_PLAYER_SUBTITLE_ERROR = WM_USER + 3011;  // wParam the number of a SubtitleErrorText

// The text of a subtitle failure, handed to PostedRecords and taken back by the player window.
struct SubtitleErrorText {
  std::wstring text;
};

// Posts every event to the window (the player window's listener sub-object). With
// allEvents false only position, volume and pause are posted (the toolbar's listener).
class CPlayEventPoster : public IPlayCallback {
 public:
  explicit CPlayEventPoster(HWND window = nullptr, bool allEvents = true) : m_window(window), m_all(allEvents) {}
  void SetWindow(HWND window) { m_window = window; }
  HWND Window() const { return m_window; }

  void OnPlayPosition(int position, int length) override;
  void OnPlayVolume(int volume) override;
  void OnPlayPause(bool paused) override;
  void OnPlayWaiting(int longWait) override;
  void OnPlayerConnected() override;
  void OnPlayEnd() override;
  void OnPlayerCrash() override;
  void OnSubtitleError() override;

 private:
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, bool always = false);
  HWND m_window;
  bool m_all;
};
