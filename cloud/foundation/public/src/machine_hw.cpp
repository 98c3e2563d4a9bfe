// This machine's hardware facts for the machine identifier, read through /proc and
// /sys: the processor's vendor and feature word, the serial number of the first disk
// that has one, and the lowest network-card address.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "public/machine_id.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pub {
namespace {

namespace fs = std::filesystem;

std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data;
  if (!in) return data;
  char buffer[512];
  in.read(buffer, sizeof buffer);
  data.assign(buffer, static_cast<size_t>(in.gcount()));
  return data;
}

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
  return s.substr(start);
}

bool Printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

class LinuxHardware : public MachineHardware {
 public:
  bool CpuText(std::string& text) override {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
    char vendor[13] = {};
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    if (!__get_cpuid(1, &a1, &b1, &c1, &d1)) d1 = 0;
    char out[64];
    std::snprintf(out, sizeof out, "%s:%08x", vendor, d1);
    text = out;
    return true;
#else
    std::istringstream cpuinfo(ReadSmallFile("/proc/cpuinfo"));
    std::string line;
    while (std::getline(cpuinfo, line))
      if (line.rfind("vendor_id", 0) == 0 && line.find(':') != std::string::npos) {
        text = Trim(line.substr(line.find(':') + 1)) + ":00000000";
        return true;
      }
    return false;
#endif
  }

  bool DiskSerial(std::string& serial) override {
    std::vector<std::string> disks;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/block", ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("dm-", 0) == 0 ||
          name.rfind("zram", 0) == 0 || name.rfind("sr", 0) == 0)
        continue;
      disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end());
    for (const std::string& disk : disks) {
      const fs::path device = fs::path("/sys/block") / disk / "device";
      std::string text = Trim(ReadSmallFile(device / "serial"));
      if (text.empty()) {
        // SCSI unit serial number page: 4-byte header, then the serial.
        std::string page = ReadSmallFile(device / "vpd_pg80");
        if (page.size() > 4) text = Trim(page.substr(4, static_cast<unsigned char>(page[3])));
      }
      if (!text.empty() && Printable(text)) {
        serial = text;
        return true;
      }
    }
    return false;
  }

  bool NetworkAddress(std::string& address) override {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
      // Only adapters backed by a device; virtual interfaces have none.
      if (!fs::exists(entry.path() / "device", ec)) continue;
      std::string mac = Trim(ReadSmallFile(entry.path() / "address"));
      if (mac.size() != 17) continue;
      std::string hex;
      for (char c : mac)
        if (c != ':') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (hex.size() == 12 && hex != "000000000000") found.push_back(hex);
    }
    if (found.empty()) return false;
    address = *std::min_element(found.begin(), found.end());
    return true;
  }
};

}  // namespace

MachineHardware& SystemMachineHardware() {
  static LinuxHardware hardware;
  return hardware;
}

}  // namespace pub
