// Other programs' windows on the desktop, as the window manager stacks them: whether one
// of them lies over a top-level window of ours. (Our own windows' order is GetWindow's.)
#pragma once
#include <vector>

#include "win/user.h"

namespace win {

// A window of the desktop's stacking list, as seen from the window it may cover.
struct DesktopWindow {
  RECT rect{0, 0, 0, 0};     // in screen coordinates
  bool shown = true;         // mapped and not minimised
  bool topmost = false;      // kept above the others (the desktop's "above" state)
  bool ownProcess = false;   // one of ours: GetWindow knows its place
  bool desktopPart = false;  // the desktop itself, a dock or a panel
};

// True when one of `above` (the windows stacked above the one at `mine`) is another
// program's shown, not topmost, ordinary window that overlaps `mine`.
bool AnyOtherWindowOverlaps(const std::vector<DesktopWindow>& above, const RECT& mine);

// True when another program's window, shown and not topmost, lies above the top-level
// window `hwnd` on the desktop and overlaps it. False where the desktop gives no stacking
// list (offscreen, a window manager without one) or the window is not shown.
bool OverlappedByOtherProgram(HWND hwnd);

}  // namespace win
