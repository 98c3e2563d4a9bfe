/*
 * Compares the version record with the kernel release read straight from /proc, and checks that a
 * wrong size or a null record is refused.
 */
#include "win/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "win/error.h"
#include "win/text.h"

TEST(VersionApi, GivesTheKernelReleaseAsMajorMinorAndBuild) {
  std::string release;
  std::getline(std::ifstream("/proc/sys/kernel/osrelease"), release);
  ASSERT_FALSE(release.empty());
  unsigned major = 0, minor = 0, build = 0;
  // Parsing stops at the first mismatch, so a release such as 6.8.0-45-generic gives 6, 8 and 0.
  std::sscanf(release.c_str(), "%u.%u.%u", &major, &minor, &build);

  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, major);
  EXPECT_EQ(info.dwMinorVersion, minor);
  EXPECT_EQ(info.dwBuildNumber, build);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  // The field has 128 characters including the terminating null, hence at most 127.
  EXPECT_EQ(win::WideToUtf8(info.szCSDVersion), release.substr(0, 127));
}

TEST(VersionApi, RefusesARecordOfTheWrongSize) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info - 1;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(info.dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionExW(nullptr));
}
