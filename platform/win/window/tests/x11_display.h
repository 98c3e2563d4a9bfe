// A private X server for the tests that need a real display (the hot keys' root grab, the
// clipboard's selections with another client), and whether a program is on the PATH.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace win::test {

inline bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A private X server on a display number it picks itself; stopped at the end, and gone
// with this process however that ends.
class PrivateDisplay {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    // -terminate: the server ends with its last client; its output goes nowhere, so it
    // never holds the test's output open.
    const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(), "-nolisten",  "tcp",
                          "-terminate", "-screen", "0",       "640x480x24", nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A server no client ever reached outlives -terminate: it is stopped when this
      // process dies (an abort before the first connection, a kill on a time-out).
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
      close(fds[0]);
      execvp("Xvfb", const_cast<char**>(argv));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      pid_ = 0;
      return false;
    }
    // The server writes its display number once it listens (or closes the pipe on failure);
    // a server that does neither within a minute is given up.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// Starts the display and a Qt application on it (the xcb platform), for a process that has
// none yet; null when either fails.
inline QApplication* StartAppOn(PrivateDisplay& display) {
  if (!display.Start()) return nullptr;
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char arg0[] = "x11_test";
  static char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) return app;
  delete app;
  return nullptr;
}

}  // namespace win::test
