// RegisterDeviceNotificationW: a window hears the device notices of win/device_notices.h as
// WM_DEVICECHANGE (WPARAM the event, LPARAM the record of win/dbt.h, valid during the call).
//
// Differences from the original that callers may notice:
// - Volume notices reach the windows registered here (the original broadcasts them to
//   every top-level window); interface notices those whose filter names their class, or
//   every class with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES.
// - The notice is sent with a time-out of kDeviceNoticeTimeoutMs: a window whose thread
//   does not take it in time misses it.
// - Only window recipients (DEVICE_NOTIFY_WINDOW_HANDLE) and interface filters are taken.
#pragma once
#include "win/dbt.h"
#include "win/user.h"

constexpr UINT kDeviceNoticeTimeoutMs = 5000;

// Null with ERROR_INVALID_WINDOW_HANDLE for no window, ERROR_INVALID_PARAMETER for a
// filter that is not an interface filter of at least its header's size, ERROR_NOT_SUPPORTED
// for a service recipient.
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
inline HDEVNOTIFY RegisterDeviceNotification(HANDLE r, LPVOID f, DWORD flags) { return RegisterDeviceNotificationW(r, f, flags); }
