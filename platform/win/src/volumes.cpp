/*
 * Builds the list of mounted volumes from the kernel's mount table, then adds label, UUID and
 * removability from the device links and sysfs. Parsing works on plain text and touches no files,
 * so it can be run on any table; the listing function feeds it the live one. The resolved device
 * path is the key that ties the sources together. File system errors leave details unfilled
 * instead of throwing.
 */
#include "win/volumes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "win/text.h"

namespace win {
namespace {

// Mount-table fields escape blanks, tabs, new lines and back-slashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A back-slash without three octal digits after it is kept as it stands. "My\040Disk" becomes
    // "My Disk".
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool IsPseudo(const std::string& fs) {
  static const std::set<std::string> pseudo = {
      "proc",     "sysfs",    "devtmpfs", "devpts",   "tmpfs",  "cgroup", "cgroup2", "securityfs", "pstore",
      "debugfs",  "tracefs",  "configfs", "fusectl",  "mqueue", "hugetlbfs", "bpf",  "autofs",     "binfmt_misc",
      "efivarfs", "ramfs",    "rpc_pipefs", "nsfs",   "squashfs", "overlay", "shm",  "selinuxfs",  "fuse.portal",
  };
  return pseudo.count(fs) != 0;
}

}  // namespace

std::vector<VolumeEntry> ParseMountTable(const std::string& table) {
  // Keyed by mount point, so a later line for the same place replaces the earlier one, and the
  // result comes out sorted by path.
  std::map<std::string, VolumeEntry> byMount;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount, fs;
    if (!(fields >> device >> mount >> fs)) continue;
    // Decoding must follow the split into fields, or a decoded blank would cut a path in two.
    device = Unescape(device);
    mount = Unescape(mount);
    // Drives are block devices; the root counts whatever it is mounted from.
    const bool block = device.rfind("/dev/", 0) == 0 && !IsPseudo(fs);
    // "tmpfs /run tmpfs" is dropped, while "overlay / overlay" stays because it is the root.
    if (!block && mount != "/") continue;
    VolumeEntry e;
    e.mountPoint = Utf8ToWide(mount);
    e.device = Utf8ToWide(device);
    e.fileSystem = Utf8ToWide(fs);
    byMount[mount] = e;
  }
  std::vector<VolumeEntry> out;
  for (auto& [mount, entry] : byMount) out.push_back(entry);
  return out;
}

std::vector<VolumeEntry> ListMountedVolumes() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<VolumeEntry> volumes = ParseMountTable(text.str());
  namespace fs = std::filesystem;
  std::error_code ec;
  // Labels and UUIDs: /dev/disk/by-label/<label> and /dev/disk/by-uuid/<uuid> link to the device.
  auto linksByDevice = [&](const char* folder) {
    std::map<std::string, std::string> names;
    // A missing folder sets ec and simply yields an empty map.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path target = fs::canonical(it->path(), ec);
      if (!ec) names[target.string()] = Unescape(it->path().filename().string());
      // Without this reset one dangling link would end the loop, whose condition tests ec.
      ec.clear();
    }
    ec.clear();
    return names;
  };
  const std::map<std::string, std::string> labels = linksByDevice("/dev/disk/by-label");
  const std::map<std::string, std::string> uuids = linksByDevice("/dev/disk/by-uuid");
  for (VolumeEntry& v : volumes) {
    const std::string device = WideToUtf8(v.device);
    // The table may name a device through a link, while the maps are keyed by resolved paths. If
    // resolving fails, the name is used as given.
    const fs::path real = fs::canonical(device, ec);
    const std::string key = ec ? device : real.string();
    ec.clear();
    if (auto found = labels.find(key); found != labels.end()) v.label = Utf8ToWide(found->second);
    if (auto found = uuids.find(key); found != uuids.end()) v.uuid = Utf8ToWide(found->second);
    // Removable media: /sys/block/<disk>/removable, the disk being the device name
    // less its partition number.
    std::string name = fs::path(key).filename().string();
    // Characters are dropped from the end until a disk is found: "nvme0n1p2" fails, "nvme0n1p"
    // fails, "nvme0n1" is read. The first readable flag settles it, whether 0 or 1.
    for (std::string disk = name; !disk.empty(); disk.pop_back()) {
      std::ifstream flag("/sys/block/" + disk + "/removable");
      char c = 0;
      if (flag >> c) {
        v.removable = c == '1';
        break;
      }
    }
    // A card reader or a disk on USB may not flag its media removable; its place in the
    // device tree says where it hangs.
    if (!v.removable && !name.empty()) {
      // The full name is used here, as /sys/class/block lists partitions as well as whole disks.
      const std::string place = fs::canonical("/sys/class/block/" + name, ec).string();
      v.removable = !ec && (place.find("/usb") != std::string::npos || place.find("/mmc") != std::string::npos);
      ec.clear();
    }
  }
  return volumes;
}

}  // namespace win
