#include "viewer/play_messages.h"

#include "win/user.h"

void CPlayEventPoster::Post(UINT message, WPARAM wParam, LPARAM lParam, bool always) {
  if (m_window && (always || m_all)) PostMessageW(m_window, message, wParam, lParam);
}

void CPlayEventPoster::OnPlayPosition(int position, int length) {
  Post(WM_PLAYER_POSITION, static_cast<WPARAM>(position), static_cast<LPARAM>(length), true);
}
void CPlayEventPoster::OnPlayVolume(int volume) { Post(WM_PLAYER_VOLUME, static_cast<WPARAM>(volume), 0, true); }
void CPlayEventPoster::OnPlayPause(bool paused) { Post(WM_PLAYER_PAUSED, paused ? 1 : 0, 0, true); }
void CPlayEventPoster::OnPlayWaiting(int longWait) { Post(WM_PLAYER_WAITING, static_cast<WPARAM>(longWait)); }
void CPlayEventPoster::OnPlayerConnected() { Post(WM_PLAYER_CONNECTED); }
void CPlayEventPoster::OnPlayEnd() { Post(WM_PLAYER_END); }
void CPlayEventPoster::OnPlayerCrash() { Post(WM_PLAYER_CRASH); }
void CPlayEventPoster::OnSubtitleError() { Post(WM_PLAYER_SUBTITLE_ERROR); }
