// What skyintro's tests share: a temporary folder that stands for the program's folder
// (with the platform's configuration and runtime roots inside it), UTF-16 files, and the
// built data file and image package.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "intro/image_package.h"
#include "intro/paths.h"
#include "win/text.h"

namespace intro::test {

namespace fs = std::filesystem;

inline fs::path BinaryDir() { return fs::path(std::getenv("SUITE_BINARY_DIR")); }
inline fs::path ShippedData() { return BinaryDir() / "bin" / "skyintro.xml"; }
inline fs::path ShippedPackage() { return BinaryDir() / "bin" / "skyintro.ui"; }

// Writes text as a UTF-16LE file with a byte-order mark.
inline void WriteUtf16(const fs::path& file, const std::wstring& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "\xFF\xFE" << win::WideToUtf16Le(text);
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class IntroFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("intro_") + info->test_suite_name() + "_" + info->name() + "_" +
                                        std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "rt");
    fs::permissions(dir_ / "rt", fs::perms::owner_all, fs::perm_options::replace);
    setenv("SUITE_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
    setenv("SUITE_RUNTIME_DIR", (dir_ / "rt").c_str(), 1);
    SetProgramFolder(dir_.wstring());
    UsePackagePictures();
  }
  void TearDown() override {
    SetProgramFolder(L"");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::wstring Path(const std::string& name) const { return (dir_ / name).wstring(); }
  fs::path dir_;
};

}  // namespace intro::test
