// For tests: a folder standing for /sys/class/net with the interfaces a case names, which
// InternetGetConnectedState (win/inet.h) reads while the object lives. Not for two at once.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace win::testing {

class FakeNetInterfaces {
 public:
  struct Device {
    const char* name;
    const char* type;       // ARPHRD_* number: 1 Ethernet, 512 PPP, 772 loopback
    const char* flags;      // IFF_* in hexadecimal, as the kernel writes them
    const char* operstate;  // nullptr: no such file
  };
  static constexpr Device kLoopback{"lo", "772", "0x9", "unknown"};
  static constexpr Device kEthernet{"eth0", "1", "0x1003", "up"};
  static constexpr Device kPpp{"ppp0", "512", "0x10d1", "unknown"};

  explicit FakeNetInterfaces(std::initializer_list<Device> devices) {
    std::string pattern = (std::filesystem::temp_directory_path() / "net_interfaces_XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
    for (const Device& d : devices) {
      const std::filesystem::path folder = root_ / d.name;
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "type") << d.type << "\n";
      std::ofstream(folder / "flags") << d.flags << "\n";
      if (d.operstate) std::ofstream(folder / "operstate") << d.operstate << "\n";
    }
    setenv("SUITE_SYS_CLASS_NET", root_.c_str(), 1);
  }
  ~FakeNetInterfaces() {
    unsetenv("SUITE_SYS_CLASS_NET");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  FakeNetInterfaces(const FakeNetInterfaces&) = delete;
  FakeNetInterfaces& operator=(const FakeNetInterfaces&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace win::testing
