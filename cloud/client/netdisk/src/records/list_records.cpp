/*
 * Holds the looks of one tray icon as a list of states, sends a chosen one to the shell and picks
 * the next animated one; it also words the list's failure text. States are referred to by their
 * index in the vector.
 */
#include "netdisk/list_records.h"

#include <algorithm>

CString ItemColumnText::FailureText() const {
  CString text;
  text.Format(L"更新列表失败：%s(%d)", strText, nCode);
  return text;
}

int AddTrayIconState(std::vector<TrayIconState>& states, HICON icon, const std::wstring& tip, bool animate) {
  TrayIconState state;
  state.nID = kTrayIconStateId;
  state.hIcon = icon;
  state.strTip = tip;
  state.bAnimate = animate ? 1 : 0;
  states.push_back(state);
  return static_cast<int>(states.size()) - 1;
}

NOTIFYICONDATAW TrayIconStateData(HWND window, const TrayIconState& state) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = state.nID;
  if (state.hIcon != nullptr) {
    data.uFlags |= NIF_ICON;
    data.hIcon = state.hIcon;
  }
  if (!state.strTip.empty()) {
    data.uFlags |= NIF_TIP;
    const size_t n = std::min(state.strTip.size(), kTrayIconTipChars);
    std::copy_n(state.strTip.begin(), n, data.szTip);
    // A longer tip is cut, and the terminator goes right after the last copied character.
    data.szTip[n] = 0;
  }
  return data;
}

bool SelectTrayIconState(HWND window, const TrayIconState& state) {
  NOTIFYICONDATAW data = TrayIconStateData(window, state);
  // A state with neither icon nor tip has nothing to change, so the shell is not called.
  if (data.uFlags == 0) return false;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

int NextAnimatedTrayIconState(const std::vector<TrayIconState>& states, int current) {
  const int count = static_cast<int>(states.size());
  // The search starts after current and reaches current last: with three states and current 2 it
  // tries 0, 1, 2. An index out of range, such as -1, starts at 0.
  const int start = current >= 0 && current < count ? current + 1 : 0;
  for (int step = 0; step < count; ++step) {
    const int index = (start + step) % count;
    if (states[static_cast<size_t>(index)].bAnimate) return index;
  }
  return -1;
}
