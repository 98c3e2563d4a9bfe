// The mounted volumes of this machine: the stand-in of the logical-drive list. A
// volume is a mounted block device (or the root file system) with its mount point,
// file-system type, label and whether it sits on removable media.
#pragma once
#include <string>
#include <vector>

namespace win {

struct VolumeEntry {
  std::wstring mountPoint;  // "/", "/media/usb", ...
  std::wstring device;      // "/dev/sda1", or what the mount table names
  std::wstring fileSystem;  // "ext4", "vfat", ...
  std::wstring label;       // the file-system label; empty when there is none
  bool removable = false;
};

// Reads a mount table in the form of /proc/self/mounts (octal escapes such as \040
// decoded) and keeps the volumes a user would call drives: mounted block devices and
// the root. Pseudo and virtual file systems are left out; a mount point listed twice
// is kept once (the last mount wins, as it hides the earlier one).
std::vector<VolumeEntry> ParseMountTable(const std::string& table);

// The machine's volumes, in mount-point order, with labels from /dev/disk/by-label and
// removable media from /sys/block.
std::vector<VolumeEntry> ListMountedVolumes();

}  // namespace win
