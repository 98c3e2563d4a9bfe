// Umbrella header of the window and drawing layer, and the layer's hooks for tests.
#pragma once
#include "win/gdi.h"
#include "win/tray.h"
#include "win/user.h"

class QWidget;
class QImage;

namespace win {
// The Qt widget of a shown top-level window (or of the top-level window of a child);
// null while the window is hidden. Tests send Qt input events to it.
QWidget* WidgetOf(HWND hwnd);
// A copy of the pixels of the window's top-level surface (what the screen shows).
QImage SurfaceOf(HWND hwnd);
// Sets the state GetKeyState reports for a key, as the input of a real keyboard does.
void PressKey(int vk, bool down);
}  // namespace win
