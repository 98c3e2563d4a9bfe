// Temporary tree for the configuration tests: every SUITE_* root points into a fresh
// folder that is removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ConfigTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wincfg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = ::getenv(var);
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const char* var : {"SUITE_DATA_HOME", "SUITE_CONFIG_HOME", "SUITE_RUNTIME_DIR", "SUITE_DOCUMENTS_DIR",
                            "SUITE_DESKTOP_DIR", "SUITE_PICTURES_DIR"}) {
      ::setenv(var, (root_ / var).c_str(), 1);
    }
  }
  void TearDown() override {
    for (auto& [var, value] : saved_) {
      if (value) ::setenv(var.c_str(), value->c_str(), 1);
      else ::unsetenv(var.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
