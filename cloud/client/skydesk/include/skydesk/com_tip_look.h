// How one of the main window's tips looks and behaves (CTaveloApp::ShowComTip).
#pragma once
#include <string>

#include "win/types.h"

namespace desk {

struct ComTipLook {
  int slideDirection = 1;       // 0 from the left, 1 from the right, 2 from above, 3 from below
  std::wstring background;      // empty: the default picture
  HWND notifyWindow = nullptr;  // told of a click (WM_COMTIP_CLICKED with clickValue)
  int takeFocus = 0;            // 1: the tip takes the focus and closes when it loses it
  int clickValue = 0;
};

}  // namespace desk
