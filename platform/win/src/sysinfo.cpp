// The version API over the kernel's release text.
#include "win/sysinfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "win/error.h"

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct utsname name {};
  unsigned major = 0, minor = 0, build = 0;
  if (uname(&name) != 0 || std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build) < 2) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // The release is ASCII; it is cut to the record's text field.
  const size_t n = std::min(std::strlen(name.release), std::size(info->szCSDVersion) - 1);
  for (size_t i = 0; i < n; ++i) info->szCSDVersion[i] = static_cast<WCHAR>(static_cast<unsigned char>(name.release[i]));
  info->szCSDVersion[n] = 0;
  return TRUE;
}
