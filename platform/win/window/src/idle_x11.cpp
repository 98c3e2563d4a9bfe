// The X display's idle time from its screen-saver extension. Kept apart: the Xlib headers'
// macros (None, Bool, Status...) must not meet the rest of the layer.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace win::wnd {

// Milliseconds since the display last saw input from any client's user; false when the
// display has no screen-saver extension. Called on the GUI thread only (Qt's display).
bool X11IdleMilliseconds(void* display, unsigned long* idle) {
  auto* d = static_cast<Display*>(display);
  static int available = -1;
  if (available < 0) {
    int eventBase = 0, errorBase = 0;
    available = XScreenSaverQueryExtension(d, &eventBase, &errorBase) ? 1 : 0;
  }
  if (available == 0) return false;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return false;
  const Status ok = XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
  *idle = info->idle;
  XFree(info);
  return ok != 0;
}

}  // namespace win::wnd
