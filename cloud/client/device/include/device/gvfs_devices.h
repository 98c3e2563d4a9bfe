// Phones the desktop mounts itself: its virtual file system (GVfs) shows a phone in
// media-transfer mode as a folder "mtp:host=<id>" and an Apple device as "afc:host=<udid>"
// under one folder ($SUITE_GVFS_DIR, else "$XDG_RUNTIME_DIR/gvfs"). Each such folder holds
// the phone's storages (an Apple device's media folder is the device folder itself), read
// as ordinary folders.
#pragma once
#include <vector>

#include "device/device_info.h"
#include "device/device_namespace.h"
#include "mfc/cstring.h"

namespace skydesk {

// The folder the desktop mounts its devices in; empty when neither variable is set.
CString GvfsRoot();
// The record of a device folder named `name` (kind 0, its path the folder under `root`);
// false for a name that is not a phone's ("mtp:host=" or "afc:host=" and an id).
bool GvfsDeviceRecord(const CString& root, const CString& name, DeviceInfo& out);
// The phones under `root` now, in name order.
std::vector<DeviceInfo> ListGvfsDevices(const CString& root);
// The path is a device folder directly under the desktop's mount folder.
bool IsGvfsDevicePath(const CString& path);
// The storages of a device folder: the folder itself when it holds "DCIM" (an Apple
// device), else its sub-folders in name order.
std::vector<CString> GvfsStorages(IDeviceNamespace& ns, const CString& devicePath);

}  // namespace skydesk
