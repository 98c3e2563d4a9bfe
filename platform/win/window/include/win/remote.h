// The message bus: windows of the user's other processes, as FindWindowW, EnumWindows,
// GetClassNameW, GetWindowTextW, GetWindowThreadProcessId, GetWindowRect/GetClientRect,
// IsWindow, SendMessage(Timeout)W and PostMessageW see them.
//
// A process takes part once it calls StartMessageBus(), before it creates the windows
// that others are to find. It then listens on a Unix socket in <runtime>/bus (a 0700
// folder of the user; both ends also check the peer's user id), and its window handles
// come from blocks of handle values that the processes of the bus take in turn from a
// shared counter, so a handle names one window among all of them. A record that carries a
// handle (WM_COPYDATA's wParam, the handles inside the records of the callers) means the
// same window in every process. Handles fit in 32 bits.
//
// Across processes:
// - WM_COPYDATA is sent as a copy of its record: the receiver's window procedure gets a
//   COPYDATASTRUCT with the same dwData and cbData, lpData pointing at its own copy (null
//   when cbData is 0), valid during the call; the reply comes back. A record above
//   kMaxCopyData bytes, or cbData without lpData, fails with ERROR_INVALID_PARAMETER.
// - SendMessageTimeoutW fails with ERROR_TIMEOUT (1460) when no reply came in time (the
//   message is dropped unread if the receiver had not taken it yet), and with
//   ERROR_INVALID_WINDOW_HANDLE when the window or its process went away meanwhile.
// - Messages from WM_USER up are carried as numbers (registered ones by their name, as
//   their numbers differ between processes), as are the pointer-free system messages;
//   PostMessageW of WM_COPYDATA fails with ERROR_MESSAGE_SYNC_ONLY, and other messages
//   whose parameters point into the sender fail with ERROR_INVALID_PARAMETER.
// - While a thread waits for a reply, messages sent to its own windows are handled.
// - ShowWindow and SetParent reach windows of other processes too. A child window can be
//   docked in a window of another process: created with WS_CHILD and that parent, or moved
//   there by SetParent from that process. GetParent then answers the host, and x, y of
//   MoveWindow/SetWindowPos count from the host's client area; but the child stays a
//   window of its own on the screen, placed over that area. The child's process tells the
//   host's that the child is docked there, and the host's process tells the child's each
//   time the host's place on the screen changes, so the child follows the host. A window of
//   another process cannot be the owner of a window here.
#pragma once
#include "win/user.h"

constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;

namespace win {
// The largest WM_COPYDATA record that crosses to another process.
constexpr DWORD kMaxCopyData = 64u * 1024 * 1024;

// Joins the bus (once; later calls answer true again). False when the runtime folder
// cannot be used; the process then keeps its windows to itself. When the runtime folder
// has moved since (a test's next case with a folder of its own), a call leaves the bus of
// the old folder and joins the one of the new; the windows made before keep their handles
// and are found there too, unless a process of the new folder holds their block already.
bool StartMessageBus();
}  // namespace win
