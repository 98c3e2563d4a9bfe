// Points every per-user root (data, configuration with the registry hives, runtime,
// documents) into a fresh temporary tree for the lifetime of the object.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The test programs' own (cmake/test_env.cpp; weak, as benchmarks use these roots too): the
// folder goes also when a death test's child ends without unwinding, or when the roots live
// to the end of the program.
extern "C" __attribute__((weak)) void SuiteTestRemoveAtExit(const char* folder);

class SuiteRoots {
 public:
  SuiteRoots() {
    std::string pattern = (std::filesystem::temp_directory_path() / "f2roots-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
    if (SuiteTestRemoveAtExit != nullptr) SuiteTestRemoveAtExit(root_.c_str());
    for (const char* var : {"SUITE_DATA_HOME", "SUITE_CONFIG_HOME", "SUITE_RUNTIME_DIR", "SUITE_DOCUMENTS_DIR",
                            "SUITE_GVFS_DIR"}) {
      const char* old = ::getenv(var);
      saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
      std::filesystem::create_directories(root_ / var);
      ::setenv(var, (root_ / var).c_str(), 1);
    }
  }
  ~SuiteRoots() {
    for (auto& [var, value] : saved_) {
      if (value) ::setenv(var.c_str(), value->c_str(), 1);
      else ::unsetenv(var.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  SuiteRoots(const SuiteRoots&) = delete;
  SuiteRoots& operator=(const SuiteRoots&) = delete;

  std::filesystem::path Root(const char* var) const { return root_ / var; }

 private:
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
