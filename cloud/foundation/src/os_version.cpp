#include "foundation/os_version.h"

#include "win/sysinfo.h"

int IsWindowsVersionAtLeast() {
  static const int version = [] {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return 0;
    return static_cast<int>(info.dwMajorVersion * 10 + info.dwMinorVersion);
  }();
  return version;
}
