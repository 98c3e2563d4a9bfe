// A registry, runtime and data tree of its own, COM on the thread, and the built modules
// registered through the project's regsvr32.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "com/objbase.h"
#include "config_fixture.h"
#include "win/dirwatch.h"
#include "win/registry.h"
#include "win/text.h"

inline std::string BinDir() { return std::string(std::getenv("SUITE_BINARY_DIR")) + "/bin/"; }

inline int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// skyshell copied into a folder of the test's own (no skydesk beside it): the build's signed
// skydesk lies beside bin/skyshell.so, and the module would find and start it before the
// skydesk a test installs.
inline std::string MenuModuleCopy(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / "program";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(BinDir() + "skyshell.so", folder / "skyshell.so",
                             std::filesystem::copy_options::overwrite_existing);
  return (folder / "skyshell.so").string();
}

// The folder of the signed stand-in skydesk (shell_fake_skydesk).
inline std::string StandInSkydeskDir() { return std::string(std::getenv("SUITE_BINARY_DIR")) + "/tests/shell_fixture"; }

// The install folder skydesk's uninstall record names (where skyshell looks after its own
// folder).
inline void SetInstallLocation(const std::string& folder) {
  const std::wstring text = win::Utf8ToWide(folder);
  SHSetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）",
              L"InstallLocation", REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline int RegSvr32(const std::string& args) { return RunCommand(BinDir() + "regsvr32 " + args + " >/dev/null 2>&1"); }

// The file manager program with its arguments: what it prints, then "exit N".
inline std::string RunExplorer(const std::string& args) {
  const std::string command = BinDir() + "filemanager/explorer " + args + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    out += "exit " + std::to_string(WEXITSTATUS(pclose(p)));
  }
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `done` holds, at most `limit`, woken by the changes in `folder` (names made or
// removed, files written); the last answer of `done`.
inline bool WaitInFolder(const std::string& folder, const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  win::DirectoryChangePort port;
  port.Watch(1, win::Utf8ToWide(folder), false,
             FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                 FILE_NOTIFY_CHANGE_LAST_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    win::DirectoryChangePacket packet;
    port.Wait(packet, static_cast<DWORD>(left.count()));
  }
  return true;
}

// Waits (up to ten seconds) until the stand-in skydesk has written its whole start record
// into `log` (its last line "--"); the log's text.
inline std::string WaitForStartRecord(const std::string& log) {
  WaitInFolder(std::filesystem::path(log).parent_path().string(),
               [&] { return ReadAll(log).find("--\n") != std::string::npos; });
  return ReadAll(log);
}

inline std::wstring RegString(HKEY root, const std::wstring& key, const wchar_t* value) {
  wchar_t text[1024] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  DWORD type = 0;
  if (SHGetValueW(root, key.c_str(), value, &type, text, &size) != 0) return L"<none>";
  return text;
}

inline bool RegKeyExists(HKEY root, const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != 0) return false;
  RegCloseKey(h);
  return true;
}

inline std::vector<std::wstring> RegSubkeys(HKEY root, const std::wstring& key) {
  std::vector<std::wstring> names;
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != 0) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[1024];
    DWORD length = 1024;
    if (RegEnumKeyExW(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(h);
  std::sort(names.begin(), names.end());
  return names;
}

class ShellTree : public ConfigTree {
 protected:
  void SetUp() override {
    ConfigTree::SetUp();
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    std::filesystem::create_directories(root_ / "tmp");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    CoUninitialize();
    unsetenv("TMPDIR");
    ConfigTree::TearDown();
  }
};
