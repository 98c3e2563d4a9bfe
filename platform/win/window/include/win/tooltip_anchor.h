// Where a tooltip window of the window layer shows its tip.
#pragma once
#include "win/types.h"

namespace win {
// Below its tool's rectangle, in screen coordinates (the rectangle is in the client
// coordinates of the window named with the tool).
POINT TooltipAnchor(HWND tooltip);
}  // namespace win
