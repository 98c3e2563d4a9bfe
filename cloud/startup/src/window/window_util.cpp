#include "startup/window_util.h"

#include <atomic>

#include "win/gdi.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/sysinfo.h"

namespace startup {

bool BringWindowToFront(HWND window, bool activate) {
  if (window == nullptr || !IsWindow(window)) return false;
  if (!activate) {
    ShowWindow(window, SW_SHOWNA);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
  }
  const HWND front = GetForegroundWindow();
  const DWORD self = GetCurrentThreadId();
  const DWORD frontThread = front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0;
  if (frontThread != 0) AttachThreadInput(self, frontThread, TRUE);
  ShowWindow(window, SW_SHOWNORMAL);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  return frontThread == 0 || AttachThreadInput(self, frontThread, FALSE) != FALSE;
}

bool GetPrimaryScreenSize(int& width, int& height) {
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return false;
  width = info.rcMonitor.right - info.rcMonitor.left;
  height = info.rcMonitor.bottom - info.rcMonitor.top;
  return width > 0 && height > 0;
}

namespace {

bool IsExactly(const RECT& r, int width, int height) {
  return r.left == 0 && r.top == 0 && r.right == width && r.bottom == height;
}

// Without a foreground window: a top-most window covering the screen exactly.
bool AnyTopMostFullScreenWindow(int width, int height) {
  int walked = 0;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr && walked < 1000;
       w = GetWindow(w, GW_HWNDNEXT), ++walked) {
    RECT r{};
    if (IsWindowVisible(w) && !IsIconic(w) && (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 &&
        GetWindowRect(w, &r) && IsExactly(r, width, height))
      return true;
  }
  return false;
}

// The probe of one point: the tracked window (cleared at the first miss), else the process.
struct EdgeProbe {
  HWND tracked;
  DWORD process;
  bool Hits(POINT pt) {
    const HWND under = WindowFromPoint(pt);
    if (under == nullptr) return false;
    if (tracked != nullptr && (under == tracked || GetAncestor(under, GA_ROOT) == tracked)) return true;
    tracked = nullptr;
    DWORD owner = 0;
    GetWindowThreadProcessId(under, &owner);
    return process != 0 && owner == process;
  }
};

}  // namespace

bool IsForegroundFullScreen() {
  int width = 0, height = 0;
  const HWND front = GetForegroundWindow();
  if (front == nullptr) return GetPrimaryScreenSize(width, height) && AnyTopMostFullScreenWindow(width, height);
  if (front == GetDesktopWindow()) return false;
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(front, &process);
  if (process <= 3) process = 0;
  if (!GetPrimaryScreenSize(width, height)) return false;
  if (WindowFromPoint(POINT{0, 0}) == nullptr || thread == 0) {
    RECT r{};
    if (GetWindowRect(front, &r) && IsExactly(r, width, height)) return true;
  }
  const int w = width - 1, h = height - 1;
  const POINT edges[4][2] = {{{w / 16, 0}, {w * 15 / 16, 0}},
                             {{w, h / 16}, {w, h * 15 / 16}},
                             {{w / 16, h}, {w * 15 / 16, h}},
                             {{0, h / 16}, {0, h * 15 / 16}}};
  EdgeProbe probe{front, process};
  for (const auto& edge : edges)
    if (!probe.Hits(edge[0]) && !probe.Hits(edge[1])) return false;
  return true;
}

DWORD WaitWithMessagePump(HANDLE handle, DWORD timeout) {
  // A WM_QUIT taken while waiting goes back on the queue when the wait ends (posted at once it
  // would wake the wait again and again).
  bool quit = false;
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, timeout, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0 || result == WAIT_TIMEOUT || result == WAIT_FAILED) {
      if (quit) PostQuitMessage(0);
      return result;
    }
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

bool IsDisplay32Bit() {
  const HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  if (dc == nullptr) return false;
  const bool answer = GetDeviceCaps(dc, BITSPIXEL) == 32;
  DeleteDC(dc);
  return answer;
}

int GetWindowsVersionCode() {
  static std::atomic<int> code{0};
  if (code.load() == 0) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExW(&info)) code.store(static_cast<int>(info.dwMajorVersion * 10 + info.dwMinorVersion));
  }
  return code.load();
}

}  // namespace startup
