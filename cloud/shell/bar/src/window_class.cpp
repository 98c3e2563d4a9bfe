// Window classes of the module.
#include "bar/window_class.h"

namespace bar {

bool RegisterModuleClass(const WNDCLASSW& wc) {
  WNDCLASSW found{};
  if (GetClassInfoW(nullptr, wc.lpszClassName, &found)) {
    if (found.lpfnWndProc == wc.lpfnWndProc) return true;
    UnregisterClassW(wc.lpszClassName, nullptr);
  }
  return RegisterClassW(&wc) != 0;
}

}  // namespace bar
