// Umbrella header of the window and drawing layer, and the layer's hooks for tests.
#pragma once
#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/frame.h"
#include "win/gdi.h"
#include "win/gdiplus.h"
#include "win/menu.h"
#include "win/tray.h"
#include "win/user.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class QImage;

namespace win {
// Creates the process's QApplication when there is none yet. The thread that creates it
// is the GUI thread: programs call this first thing on their main thread (fonts, text
// metrics and shown windows otherwise create it on first use, on whatever thread that is).
void EnsureGui();

// The Qt widget of a shown top-level window (or of the top-level window of a child);
// null while the window is hidden. Tests send Qt input events to it.
QWidget* WidgetOf(HWND hwnd);
// A copy of the pixels of the window's top-level surface (what the screen shows).
QImage SurfaceOf(HWND hwnd);
// Sets the state GetKeyState reports for a key, as the input of a real keyboard does.
void PressKey(int vk, bool down);
// The messages other threads of this process sent to windows of the calling thread
// (SendMessageW and its kin) that wait for it to take them; a SendMessageW's sender is
// blocked until then. Tests use it to know another thread waits on this one.
size_t SentMessagesWaiting();
// The same for the windows of another thread (none once that thread has ended).
size_t SentMessagesWaiting(DWORD thread);
// A program's icon resources: pictures (PNG, ICO or another format the image reader
// takes) that the program carries, registered under the identifiers its code loads them
// by. LoadIconW and LoadImageW(IMAGE_ICON) find them there. The bytes must outlive the
// registration; null data removes it.
void RegisterIconResource(WORD id, const void* data, size_t size);

// What GetClassNameW, GetWindowThreadProcessId and GetWindowRect tell of a window of
// another process.
struct RemoteWindowInfo {
  std::wstring className;
  std::wstring text;
  DWORD processId = 0;
  DWORD threadId = 0;
  RECT rect{};  // screen coordinates
};

// The seam for windows of other processes (the cross-process message bus installs it):
// FindWindowW asks `find` when no window of this process matches, EnumWindows adds the
// windows `enumerate` lists, and messages sent or posted to a handle that `owns` claims go
// to `send` / `post` instead of a window procedure (`send` sets the last error when it
// fails; ERROR_TIMEOUT when it does not). Without it such handles are simply not windows.
// The seam is one for the process: SetRemoteWindows answers the one it replaced, so that
// whoever puts in one of its own for a while (a test's fake) puts the bus's back after.
struct RemoteWindows {
  std::function<HWND(LPCWSTR className, LPCWSTR windowName)> find;
  std::function<bool(HWND hwnd)> owns;
  std::function<bool(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result)> send;
  std::function<bool(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)> post;
  std::function<std::vector<HWND>()> enumerate;
  std::function<bool(HWND hwnd, RemoteWindowInfo* info)> info;
  // ShowWindow and SetParent of a window of another process (a window docked here).
  std::function<BOOL(HWND hwnd, int cmd)> show;
  std::function<HWND(HWND child, HWND parent)> reparent;
};
RemoteWindows SetRemoteWindows(RemoteWindows remote);
}  // namespace win
