// The operating system's version as the version API gives it. This platform is the Linux
// kernel: major and minor come from its release ("6.1.0-18-amd64" is 6.1), the build
// number is the third figure, the platform id is VER_PLATFORM_WIN32_NT and the service
// pack text the whole release text.
#pragma once
#include "win/types.h"

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // set by the caller to sizeof(OSVERSIONINFOW)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// FALSE with ERROR_INVALID_PARAMETER for a null record or a wrong size; FALSE with
// ERROR_NOT_SUPPORTED when the release cannot be read.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
