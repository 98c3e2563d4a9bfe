/*
 * Stamps the test program with a file version and reads it back through the Win32 version calls,
 * size first and then block and record. It then checks that files without such a record report
 * size zero and cannot be loaded.
 */
#include "win/version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "win/folders.h"

WIN_FILE_VERSION(3, 1, 4, 15);

TEST(FileVersion, StampedProgramGivesItsFixedRecord) {
  const std::wstring self = win::ProgramPath();
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &handle);
  ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
  // The handle starts at 1, so a zero here shows that the call wrote it.
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, size, block.data()));
  void* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &fixed, &length));
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two 16-bit parts, the more significant first: 3.1 gives 0x00030001 and 4.15
  // gives 0x0004000F.
  EXPECT_EQ(info->dwFileVersionMS, (3u << 16) | 1u);
  EXPECT_EQ(info->dwFileVersionLS, (4u << 16) | 15u);
  EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo", &fixed, &length));
}

TEST(FileVersion, FilesWithoutTheRecordHaveNoVersion) {
  const auto text = std::filesystem::temp_directory_path() / "version-test-plain.txt";
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  std::ofstream(text) << "\x7f" "ELF but not really";
  for (const std::wstring& file : {text.wstring(), std::wstring(L"/no/such/file"), std::wstring(L"/bin/sh")}) {
    EXPECT_EQ(GetFileVersionInfoSizeW(file.c_str(), nullptr), 0u);
    char block[64];
    EXPECT_FALSE(GetFileVersionInfoW(file.c_str(), 0, sizeof block, block));
  }
  std::filesystem::remove(text);
}
