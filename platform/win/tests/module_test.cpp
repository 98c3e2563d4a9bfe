/*
 * Loads zlib by its library name, looks up and calls one of its functions and frees it, then
 * checks which error code each kind of failed load leaves. The first test needs libz.so.1 on the
 * machine; the second writes its own broken library into the temp folder.
 */
#include "win/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "win/error.h"
#include "win/folders.h"
#include "win/text.h"

namespace {

TEST(Modules, LoadLookUpAndFree) {
  HMODULE z = LoadLibraryW(L"libz.so.1");
  ASSERT_NE(z, nullptr);
  auto version = reinterpret_cast<const char* (*)()>(GetProcAddress(z, "zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_NE(version()[0], '\0');
  EXPECT_EQ(GetProcAddress(z, "noSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Found again by file name and by full path; no reference is added.
  EXPECT_EQ(GetModuleHandleW(L"libz.so.1"), z);
  const std::wstring path = win::ModulePath(z);
  EXPECT_EQ(path.substr(path.rfind(L'/') + 1), L"libz.so.1");
  EXPECT_EQ(GetModuleHandleW(path.c_str()), z);
  EXPECT_EQ(GetModuleHandleW(L"z.so.1"), nullptr);  // only whole file names match
  EXPECT_TRUE(FreeLibrary(z));
  // A null name stands for the running program.
  EXPECT_EQ(win::ModulePath(GetModuleHandleW(nullptr)), win::ProgramPath());
}

TEST(Modules, LoadFailures) {
  EXPECT_EQ(LoadLibraryW(L"/nonexistent/lib.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The process id keeps test runs going on at the same time from sharing this file.
  const auto bad = std::filesystem::temp_directory_path() / ("not_a_library_" + std::to_string(getpid()) + ".so");
  std::ofstream(bad) << "plain text";
  EXPECT_EQ(LoadLibraryW(win::Utf8ToWide(bad.string()).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  std::filesystem::remove(bad);
  // The same name loads in the test above, so it is the flag that is refused.
  EXPECT_EQ(LoadLibraryExW(L"libz.so.1", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
