// Native windows of the display for programs of other processes that draw into a window
// of ours (the video player draws into the player window's video area by its id).
//
// Windows of this layer are painted into their top-level window's surface; only a shown
// top-level window has a window of the display. NativeWindowId gives such a window's id
// for a top-level window, and for a child window it makes a native sub-window of the
// top-level window that follows the child's place, size and visibility, and that hands
// the mouse on to the child as the child's own input. The sub-window lives until the
// child is destroyed or its top-level window is hidden (the next call makes a new one).
#pragma once
#include <cstdint>

#include "win/types.h"

namespace win {

// The display's window id for the window (an X11 window id), or 0 when there is none: no
// such window, its top-level window not shown, a headless platform ("offscreen"), or a
// call off the GUI thread.
uintptr_t NativeWindowId(HWND hwnd);

}  // namespace win
