// What the context-menu tests need of the sync client's side: the answers of skysync's
// status pipe and the message centre's window, whose presence lets the menu in.
#pragma once
#include <cstdint>
#include <string>

#include "bar/context_menu.h"
#include "win/text.h"
#include "win/user.h"

namespace bar {

// The sync root's answer (command 1).
inline std::string RootReply(const std::wstring& root) {
  const std::string text = win::WideToUtf16Le(root);
  std::string reply(5, '\0');
  reply[0] = 1;
  const auto n = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) reply[1 + i] = static_cast<char>(n >> (8 * i));
  return reply + text;
}
// A path's state (command 3): 2 synced, 3 waiting to upload.
inline std::string StateReply(int state) { return std::string{'\x03', static_cast<char>(state), 0, 0, 0}; }

inline HWND OpenMessageCentre() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = kMessageCenterClass;
  RegisterClassW(&wc);
  return CreateWindowExW(0, kMessageCenterClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace bar
