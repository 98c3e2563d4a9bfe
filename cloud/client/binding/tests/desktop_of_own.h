// A desktop of the test's own for opening files: its own data and configuration folders
// with one program, which records its arguments, and no opener named; the open-with chooser
// driven by a key.
#pragma once
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "binding_support.h"
#include "win/openwith.h"
#include "win/text.h"

namespace desk::testing {

// A program that appends each of its arguments, one a line, to `out`.
inline std::wstring ArgumentRecorder(const TempFolder& temp, const std::string& name, const std::string& out) {
  const std::string path = win::WideToUtf8(temp.Path(name));
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << out << "'\n";
  chmod(path.c_str(), 0755);
  return win::Utf8ToWide(path);
}

inline std::string WaitForFile(const std::string& path) {
  for (int round = 0; round < 400; ++round) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return {};
}

// A desktop of its own: one program, which records its arguments, and no opener named.
class DesktopOfOwn {
 public:
  explicit DesktopOfOwn(const TempFolder& temp) {
    const std::filesystem::path root = win::WideToUtf8(temp.Path("desktop"));
    std::filesystem::create_directories(root / "data" / "applications");
    std::filesystem::create_directories(root / "config");
    if (std::filesystem::exists("/usr/share/mime"))
      std::filesystem::create_directory_symlink("/usr/share/mime", root / "data" / "mime");
    for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "SUITE_OPEN_COMMAND"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    unsetenv("SUITE_OPEN_COMMAND");
    out = win::WideToUtf8(temp.Path("picked.txt"));
    const std::wstring program = ArgumentRecorder(temp, "picked.sh", out);
    std::ofstream(root / "data" / "applications" / "picked.desktop")
        << "[Desktop Entry]\nType=Application\nName=Picked\nExec=" << win::WideToUtf8(program) << " --view %f\n";
  }
  ~DesktopOfOwn() {
    win::SetOpenWithDriver(nullptr);
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }
  // The chooser, once shown, gets the key on its focused widget.
  void PressInChooser(int key, bool* shown) {
    win::SetOpenWithDriver([key, shown](QDialog& chooser) {
      *shown = true;
      QWidget* focus = chooser.focusWidget();
      ASSERT_NE(focus, nullptr);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(focus, &press);
      if (chooser.isVisible()) chooser.reject();
    });
  }
  std::string out;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace desk::testing
