// How the device scan reads a device: parsing names to items, a folder's items with their
// names and whether each is a folder, and an item's times and size. A volume is its mount
// point's tree (CVolumeNamespace), and so is a phone the desktop mounted in its own folder;
// an Apple device read over its own link is CAfcNamespace (device/afc_devices.h).
#pragma once
#include <cstdint>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

namespace skydesk {

struct DeviceItem {
  CString parsingName;  // how the item is found again (a volume: its path)
  CString addressName;  // what the address bar shows (a volume: its path)
  bool folder = false;  // walked into; an archive that is both folder and stream is a file
};

struct DeviceItemDetails {
  FILETIME created{};
  FILETIME accessed{};
  FILETIME written{};
  uint64_t size = 0;
};

class IDeviceNamespace {
 public:
  virtual ~IDeviceNamespace() = default;
  // The item can be parsed (it is there).
  virtual bool Exists(const CString& parsingName) = 0;
  // The items of a folder; false when it cannot be bound or enumerated.
  virtual bool List(const CString& folder, std::vector<DeviceItem>& out) = 0;
  // False when the details cannot be had (the caller keeps zeros).
  virtual bool ReadDetails(const CString& parsingName, DeviceItemDetails& out) = 0;
  // The device whose root this is has gone away.
  virtual bool DeviceGone(const CString& devicePath) = 0;
  // A local file holding the item's bytes: the item itself when its name is a local path;
  // else its bytes fetched into `scratchPath`. Empty when they cannot be read.
  virtual CString LocalCopy(const CString& parsingName, const CString& scratchPath) {
    (void)scratchPath;
    return parsingName;
  }
};

// A volume: the tree under its mount point. Links are not followed into folders (a link
// back up the tree would make the walk endless); items come in name order.
class CVolumeNamespace : public IDeviceNamespace {
 public:
  bool Exists(const CString& parsingName) override;
  bool List(const CString& folder, std::vector<DeviceItem>& out) override;
  bool ReadDetails(const CString& parsingName, DeviceItemDetails& out) override;
  // Gone when the mount point is missing or no longer mounted (its folder may stay); a
  // phone the desktop mounted (device/gvfs_devices.h) when its folder is missing.
  bool DeviceGone(const CString& devicePath) override;
};

}  // namespace skydesk
