// Tests that drive a second process of ours on a real display (a drag between programs):
// starting it, waiting for its end, and whether this run can do it at all.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QString>

#include <string>
#include <vector>

extern char** environ;

namespace win::test {

// A process started with these arguments (searched on PATH); 0 when it could not start.
inline pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

inline int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why a drag with a real second process cannot run here (empty when it can): it needs an
// X display (QT_QPA_PLATFORM=xcb, DISPLAY set) with room for both windows and xdotool; the
// offscreen display carries no drag between processes.
inline std::string NoRealDisplay() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return "needs a real display (QT_QPA_PLATFORM=xcb)";
  const pid_t probe = Spawn({"xdotool", "version"});
  return probe != 0 && ExitCodeOf(probe) == 0 ? std::string() : "needs xdotool";
}

}  // namespace win::test
