// A fresh folder for one test, removed with everything in it afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "foundation-XXXXXX").string();
    // mkdtemp fills in the X characters inside the pattern itself and returns null on failure,
    // which leaves path_ empty.
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    // The error-code form does not throw on a failed removal; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path Path(const std::string& name) const { return path_ / name; }
  std::wstring WidePath(const std::string& name) const { return Path(name).wstring(); }

  // A file that cannot be opened reads as an empty string, just like an empty file.
  static std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};
