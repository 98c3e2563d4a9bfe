// DeviceInfo: the record of a connected phone, camera or memory card, as the device
// monitor hands it to the import manager and the manager to its scan.
#pragma once
#include <cstdint>

#include "albums/import_records.h"
#include "mfc/cstring.h"

namespace skydesk {

struct DeviceInfo {
  enum Kind : int32_t { kShellDevice = 0, kVolume = 1 };
  int32_t kind = kVolume;  // 1: a volume (its mount point stands for "X:\"); 0: a portable device without one
  int32_t isApple = 0;     // 1: iPhone, iPad or iPod
  CString devId;           // volume: serial, label or file-system UUID; shell device: upper-cased interface name
  CString shortName;       // display name of a shell device; empty for a volume
  CString path;            // volume: its mount point; shell device: its full parsing name
  CString vid;             // the 4 characters after "VID_", may be empty
  CString pid;             // the 4 characters after "PID_", may be empty
};

// What the import's target folders and device check need of the device.
ImportDeviceRecord ToImportDevice(const DeviceInfo& device);

}  // namespace skydesk
