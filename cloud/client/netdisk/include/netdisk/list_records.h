// Records that the picture lists and the tray icon window share: the outcome of a list's
// last load, and one selectable state of the notification-area icon with the rules for
// selecting it and for the icon animation.
#pragma once
#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "win/gdi.h"
#include "win/tray.h"

// ---- the outcome of a picture list's last load ----

inline constexpr int kListLoadedEmpty = 1;  // the list shows its own empty-list text
inline constexpr int kListLoadFailed = 2;   // the list shows FailureText()

// Every other state asks for no placeholder row.
struct ItemColumnText {
  ItemColumnText() = default;
  ItemColumnText(int state, int code, const CString& text) : nState(state), nCode(code), strText(text) {}

  // "更新列表失败：%s(%d)" filled with the text and the code.
  CString FailureText() const;

  int nState = 0;
  int nCode = 0;     // error code of a failed load
  CString strText;   // error text of a failed load
};

// ---- the notification-area icon's states ----

// The id (uID) under which the tray icon window gives every state's icon to the
// notification area.
inline constexpr UINT kTrayIconStateId = 3000;
// Characters of a state's tip that reach the notification area.
inline constexpr size_t kTrayIconTipChars = 127;

struct TrayIconState {
  UINT nID = 0;
  HICON hIcon = nullptr;  // loaded at the small-icon size
  std::wstring strTip;
  BOOL bAnimate = 0;      // takes part in the icon animation
};

// Appends a state with the tray's id; its index in the list.
int AddTrayIconState(std::vector<TrayIconState>& states, HICON icon, const std::wstring& tip, bool animate);

// The record that selecting the state gives the icon of `window`: its icon (NIF_ICON)
// when it has one, the first 127 characters of its tip (NIF_TIP) when it has one. uFlags
// is 0 for a state with neither, which changes nothing.
NOTIFYICONDATAW TrayIconStateData(HWND window, const TrayIconState& state);
// Selects the state: NIM_MODIFY with that record. False, and nothing sent, when the
// state changes nothing or the notification area refuses it.
bool SelectTrayIconState(HWND window, const TrayIconState& state);

// The animation's next state: the first state after `current` whose bAnimate is set,
// going on with the first state after the last one (so `current` itself when it is the
// only one animated). -1 when no state is animated. A `current` outside the list starts
// the search at the first state.
int NextAnimatedTrayIconState(const std::vector<TrayIconState>& states, int current);
