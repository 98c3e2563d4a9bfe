// Temporary tree for the configuration tests: every SUITE_* root points into a fresh
// folder that is removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "SUITE_DATA_HOME", "SUITE_CONFIG_HOME", "SUITE_RUNTIME_DIR",
                            "SUITE_DOCUMENTS_DIR", "SUITE_DESKTOP_DIR", "SUITE_PICTURES_DIR", "SUITE_MACHINE_CONFIG_DIR",
                            "SUITE_AUTOSTART_DIR"}) {
      const char* v = ::getenv(var);
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const char* var : {"SUITE_DATA_HOME", "SUITE_CONFIG_HOME", "SUITE_RUNTIME_DIR", "SUITE_DOCUMENTS_DIR",
                            "SUITE_DESKTOP_DIR", "SUITE_PICTURES_DIR", "SUITE_MACHINE_CONFIG_DIR", "SUITE_AUTOSTART_DIR"}) {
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

// Runs fn(i) in count child processes at once (each with its own view of files and caches)
// and tells whether every one returned true.
inline bool InChildren(int count, const std::function<bool(int)>& fn) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn(i) ? 0 : 1);
    if (pid > 0) children.push_back(pid);
  }
  bool ok = static_cast<int>(children.size()) == count;
  for (pid_t pid : children) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

inline bool InChild(const std::function<bool()>& fn) {
  return InChildren(1, [&](int) { return fn(); });
}
