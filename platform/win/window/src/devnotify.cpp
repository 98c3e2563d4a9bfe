// RegisterDeviceNotificationW over the layer's device notices (win/devnotify.h).
#include "win/devnotify.h"

#include "win/device_notices.h"
#include "win/error.h"

namespace {

// The HDEVNOTIFY handed out is a pointer to one of these; it keeps the id that Unsubscribe needs.
struct Registration {
  int subscription = 0;
};

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags) {
  if (flags & DEVICE_NOTIFY_SERVICE_HANDLE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const HWND hwnd = static_cast<HWND>(recipient);
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
  // The structure must reach at least up to the name, because the class GUID before it is read
  // below. The name itself is not used.
  if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
  // Copied out, so the callback does not depend on the caller's filter after this call.
  const GUID wanted = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(filter)->dbcc_classguid;
  auto* registration = new Registration;
  registration->subscription = win::devices::Subscribe([hwnd, allClasses, wanted](const win::devices::Notice& n) {
    // The class filter applies to interface notices only; other device types are passed on
    // whatever GUID was asked for.
    if (n.deviceType == DBT_DEVTYP_DEVICEINTERFACE && !allClasses && !(n.classGuid == wanted)) return;
    const win::devices::BroadcastRecord record(n);
    // The window may have been destroyed since it registered, so it is checked again for each
    // notice.
    if (!record.Header() || !IsWindow(hwnd)) return;
    DWORD_PTR result = 0;
    // Sent rather than posted because lParam points into the local record, which ends with this
    // callback.
    SendMessageTimeoutW(hwnd, WM_DEVICECHANGE, n.event, reinterpret_cast<LPARAM>(record.Header()), SMTO_ABORTIFHUNG,
                        kDeviceNoticeTimeoutMs, &result);
  });
  return reinterpret_cast<HDEVNOTIFY>(registration);
}

// Ends the subscription first and then frees the registration, so a handle is good for one call.
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* registration = reinterpret_cast<Registration*>(handle);
  win::devices::Unsubscribe(registration->subscription);
  delete registration;
  return TRUE;
}
