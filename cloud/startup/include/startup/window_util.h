// Window helpers of skydesk's windows: bringing a window to the front, telling whether a
// program fills the primary screen, the primary screen's size, waiting on a handle while the
// thread's messages are handled, and two facts about the system.
//
// A static library of its own beside the start-up objects: skydesk's windows link it, the
// engines do not (it needs the window layer).
#pragma once
#include "win/types.h"
#include "win/user.h"

namespace startup {

// False for a window that no longer exists. With `activate` the window is shown normally,
// raised over every window and back, and made the foreground window, with the calling thread's
// input attached to the foreground thread's meanwhile; the answer is that of the detach.
// Without, it is shown without activation and raised the same way, and the answer is true.
bool BringWindowToFront(HWND window, bool activate);
inline bool ShowWindowFront(HWND window) { return BringWindowToFront(window, true); }

// The primary monitor's size (the monitor at (0, 0)); false when there is none.
bool GetPrimaryScreenSize(int& width, int& height);

// Whether the foreground program fills the primary screen. Without a foreground window: any
// visible, not minimised top-most top-level window of exactly the screen's rectangle. The
// desktop window is never full screen. Otherwise each of the four screen edges is probed at
// 1/16 and 15/16 of its length: every edge needs a hit, a window that is the foreground one
// or has it as its root; after the first miss a window of the foreground's process hits.
bool IsForegroundFullScreen();

// Waits for `handle` while handling the thread's messages, up to `timeout` ms after the last
// of them; a WM_QUIT taken meanwhile is posted again when the wait ends. WAIT_OBJECT_0,
// WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitWithMessagePump(HANDLE handle, DWORD timeout);

// Whether the display has 32 bits a pixel.
bool IsDisplay32Bit();
// The system's version as major × 10 + minor (61 for 6.1); 0 when it cannot be read.
int GetWindowsVersionCode();

}  // namespace startup
