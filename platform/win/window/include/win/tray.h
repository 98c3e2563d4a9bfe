// Notification-area (tray) icon over QSystemTrayIcon. Clicks come back to the owner
// window as its callback message with the mouse message in lParam, as on Windows.
#pragma once
#include "win/user.h"

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;
constexpr DWORD NIM_SETVERSION = 0x00000004;
constexpr UINT NIF_MESSAGE = 0x00000001;
constexpr UINT NIF_ICON = 0x00000002;
constexpr UINT NIF_TIP = 0x00000004;
constexpr UINT NIF_INFO = 0x00000010;
constexpr DWORD NIIF_NONE = 0x00000000;
constexpr DWORD NIIF_INFO = 0x00000001;
constexpr DWORD NIIF_WARNING = 0x00000002;
constexpr DWORD NIIF_ERROR = 0x00000003;
constexpr UINT NIN_BALLOONUSERCLICK = WM_USER + 5;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace win {
// State of a tray icon, for tests: whether it exists and its tooltip text.
bool TrayIconExists(HWND hwnd, UINT id);
std::wstring TrayIconTip(HWND hwnd, UINT id);
// Delivers a click on a tray icon as the system does (callback message to the owner), with
// the pointer where the display has it (GetCursorPos reports that place from then on).
void ClickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);
}  // namespace win
