// Device-change records of WM_DEVICECHANGE: the events, the device types and the records a
// window gets in LPARAM. RegisterDeviceNotificationW is in the window layer
// (win/devnotify.h); the sources that feed it are in win/device_notices.h.
//
// Differences from the original that callers may notice:
// - Volumes have no drive letters. A volume record carries, where the original's unit mask
//   named "X:\", the volume's mount point (dbcv_root) and, as its identity text, the file
//   system's UUID (dbcv_fsid; empty when the file system has none). dbcv_unitmask is 0.
// - Read the texts of a record only through ReadVolumeNotice / ReadInterfaceNotice: they
//   check that each text ends inside the size the record gives.
#pragma once
#include <cstddef>
#include <string>

#include "win/types.h"
#include "win/unknwn.h"

constexpr UINT WM_DEVICECHANGE = 0x0219;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

constexpr DWORD DBT_DEVTYP_VOLUME = 0x00000002;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;

constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000;
constexpr DWORD DEVICE_NOTIFY_SERVICE_HANDLE = 0x00000001;
constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x00000004;

struct HDEVNOTIFY__;
using HDEVNOTIFY = HDEVNOTIFY__*;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

struct DEV_BROADCAST_VOLUME {
  DWORD dbcv_size;
  DWORD dbcv_devicetype;
  DWORD dbcv_reserved;
  DWORD dbcv_unitmask;  // 0: no drive letters here
  WORD dbcv_flags;
  wchar_t dbcv_root[MAX_PATH];  // the mount point, standing for "X:\"
  wchar_t dbcv_fsid[64];        // the file system's UUID; empty when it has none
};

struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  wchar_t dbcc_name[1];  // "\\?\USB#VID_xxxx&PID_yyyy#<instance>#{class}", as long as dbcc_size allows
};
using DEV_BROADCAST_DEVICEINTERFACE = DEV_BROADCAST_DEVICEINTERFACE_W;

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: the USB device interfaces.
inline constexpr GUID GUID_DEVINTERFACE_USB_DEVICE{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

namespace win {

// The mount point and identity text of a volume record; false when the record is no volume
// record or a text does not end inside it.
bool ReadVolumeNotice(const DEV_BROADCAST_HDR* header, std::wstring& root, std::wstring& identity);
// The class and name of an interface record; false when it is none or the name does not
// end inside the record.
bool ReadInterfaceNotice(const DEV_BROADCAST_HDR* header, GUID& classGuid, std::wstring& name);

}  // namespace win
