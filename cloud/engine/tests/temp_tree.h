// A temporary folder per test of the engines that holds the data home, the configuration
// home (with the data-protection key) and the files of the test; skyapi's and skysync's
// tests share it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/text.h"

namespace enginetest {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-tree-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    setenv("SUITE_DATA_HOME", (path_ / "data").c_str(), 1);
    setenv("SUITE_CONFIG_HOME", (path_ / "config").c_str(), 1);
  }
  // A failed test keeps its folder (and says where) when ENGINE_TEST_KEEP_FAILED is set, every
  // test when it is "all", so that the engines' logs can be read afterwards.
  // (Benchmarks use the tree too; they link no test framework and keep nothing.)
  ~TempTree() {
#ifdef SUITE_SOURCE_DIR_PATH
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* keep = std::getenv("ENGINE_TEST_KEEP_FAILED");
    if (keep && ((test && test->result()->Failed()) || std::string(keep) == "all")) {
      std::fprintf(stderr, "kept the failed test's folder %s\n", path_.c_str());
      return;
    }
#endif
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::wstring Path(const std::string& relative = "") const {
    return win::Utf8ToWide((relative.empty() ? path_ : path_ / relative).string());
  }
  std::wstring Write(const std::string& relative, const std::string& bytes) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return win::Utf8ToWide(full.string());
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(path_ / relative); }

 private:
  std::filesystem::path path_;
};

}  // namespace enginetest
