// Input events the paint manager delivers to controls, and the notifications
// controls send to their window's listeners.
#pragma once
#include "win/types.h"

class CUIControl;

enum TEventType {
  EventMouseMove = 1,
  EventMouseLeave = 2,
  EventMouseEnter = 3,
  EventMouseHover = 4,
  EventKeyDown = 5,
  EventKeyUp = 6,
  EventChar = 7,
  EventSysKey = 8,
  EventKillFocus = 9,
  EventSetFocus = 10,
  EventButtonDown = 11,
  EventButtonUp = 12,
  EventDoubleClick = 13,
  EventContextMenu = 14,
  EventVScroll = 15,
  EventScrollWheel = 17,
  EventWindowSize = 18,
  EventSetCursor = 19,
  EventTimer = 22,
};

struct TEventUI {
  int Type = 0;
  CUIControl* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  WCHAR chKey = 0;
  WORD wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

enum TNotifyType {
  NotifyClick = 0,
  NotifyDoubleClick = 1,
  NotifyButtonUp = 2,
  NotifyContextMenu = 3,
  NotifySetFocus = 4,
  NotifyKillFocus = 5,
  NotifyMouseLeave = 6,
  NotifyMouseEnter = 7,
  NotifyLink = 8,
  NotifyExpand = 9,
  NotifyDropDown = 10,
  NotifyTextChanged = 12,
  NotifyItemSelect = 13,
  NotifyItemMenu = 14,
  NotifyItemActivate = 15,
  NotifySelectionChanged = 16,
  NotifyItemExpanded = 17,
  NotifyItemCollapsed = 18,
  NotifyItemArrow = 19,
  NotifyMenuCommand = 21,
  NotifyHeaderPress = 22,
  NotifyHeaderResizeBegin = 23,
  NotifyHeaderResizeEnd = 24,
  NotifyTimer = 26,
  NotifyPathNavigate = 27,
  NotifySliderChange = 28,
  NotifyScroll = 29,
  NotifyHotOn = 30,
  NotifyHotOff = 31,
  NotifyEditClosed = 32,
  NotifyAnimationEnd = 33,
  NotifyExpandLink = 35,
  NotifyGroupResize = 36,
};

struct TNotifyUI {
  int Type = 0;
  CUIControl* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// Key-state bits of input events.
constexpr WORD UIKEY_RBUTTON = 1;
constexpr WORD UIKEY_LBUTTON = 2;
constexpr WORD UIKEY_SHIFT = 4;
constexpr WORD UIKEY_CONTROL = 8;
constexpr WORD UIKEY_ALT = 32;

// Control state bits shared by image strips, list rows, headers and progress bars.
constexpr UINT UISTATE_FOCUSED = 1;
constexpr UINT UISTATE_SELECTED = 2;
constexpr UINT UISTATE_DISABLED = 4;
constexpr UINT UISTATE_HOT = 8;
constexpr UINT UISTATE_PUSHED = 16;
constexpr UINT UISTATE_CHECKED = 32;
constexpr UINT UISTATE_CAPTURED = 128;

// Control flags.
constexpr UINT UIFLAG_TABSTOP = 1;
constexpr UINT UIFLAG_SETCURSOR = 2;
constexpr UINT UIFLAG_WANTRETURN = 4;
// Pressed from the keyboard (Enter, Space) while it has the focus: a dialog leaves its own
// Enter action to it.
constexpr UINT UIFLAG_PRESSKEYS = 8;

// Tree-walk flags of CUIControl::FindControl.
constexpr UINT UIFIND_ALL = 0;
constexpr UINT UIFIND_VISIBLE = 1;
constexpr UINT UIFIND_ENABLED = 2;
constexpr UINT UIFIND_HITTEST = 4;
constexpr UINT UIFIND_ME_FIRST = 0x80000000u;

using FINDCONTROLPROC = CUIControl* (*)(CUIControl* control, LPVOID data);
