// The mounted volumes of this machine: the stand-in of the logical-drive list. A
// volume is a mounted block device (or the root file system) with its mount point,
// file-system type, label and whether it sits on removable media.
#pragma once
#include <string>
#include <vector>

#include "win/types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;

// The kind of the volume mounted at `root` (a mount point standing for "X:"): removable for
// a volume on removable media or on a USB or SD/MMC device, CD-ROM for iso9660 and udf,
// network for the network file systems, else fixed. DRIVE_NO_ROOT_DIR when no volume is
// mounted there. With injected device events (win/device_notices.h) the last injected mount
// table is asked instead of the machine's.
UINT GetDriveTypeW(LPCWSTR root);

namespace win {

struct VolumeEntry {
  std::wstring mountPoint;  // "/", "/media/usb", ...
  std::wstring device;      // "/dev/sda1", or what the mount table names
  std::wstring fileSystem;  // "ext4", "vfat", ...
  std::wstring label;       // the file-system label; empty when there is none
  std::wstring uuid;        // the file system's UUID; empty when it has none
  bool removable = false;
};

// Reads a mount table in the form of /proc/self/mounts (octal escapes such as \040
// decoded) and keeps the volumes a user would call drives: mounted block devices and
// the root. Pseudo and virtual file systems are left out; a mount point listed twice
// is kept once (the last mount wins, as it hides the earlier one).
std::vector<VolumeEntry> ParseMountTable(const std::string& table);

// The machine's volumes, in mount-point order, with labels and UUIDs from /dev/disk/by-label
// and /dev/disk/by-uuid and removable media from /sys/block.
std::vector<VolumeEntry> ListMountedVolumes();

}  // namespace win
