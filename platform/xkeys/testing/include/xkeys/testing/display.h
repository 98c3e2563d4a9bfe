// For tests on a real X display: a private Xvfb on a display number it picks itself, key
// presses from outside the program (xdotool, as from the display's keyboard), and a check
// that a program is on the PATH (a test skips when Xvfb is missing).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "xkeys/xkeys.h"

namespace xkeys::testing {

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

// The private X server; stopped at the end, and gone with this process however that ends.
class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    // -terminate: the server ends with its last client; its output goes nowhere, so it
    // never holds the test's output open.
    const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-nolisten",  "tcp",
                          "-terminate", "-screen",    "0",        "640x480x24", nullptr};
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

// Presses `keys` ("ctrl+alt+backslash") on the display from another client, as its keyboard
// would; the exit code of xdotool (-1 when it cannot be started).
inline int PressKeys(const std::string& display, const char* keys) {
  const std::string env = "DISPLAY=" + display;
  const char* argv[] = {"xdotool", "key", keys, nullptr};
  char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), envp) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test program's Qt application on a private X display: made by the first caller and
// kept to the end of the program, so that several cases of one program can share it. Answers
// the display's name, or empty with `why` set when there can be none (no Xvfb, or the program
// already runs Qt on another platform: such a case needs a process of its own, as CTest
// gives every case).
inline std::string XApplication(std::string* why) {
  // Never stopped by us: the server ends with its last client (our connection, which goes
  // with the process), and with the process if that dies first.
  static PrivateDisplay* display = nullptr;
  if (QCoreApplication::instance() != nullptr) {
    if (display != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) return display->Name();
    *why = "needs a process of its own";
    return {};
  }
  if (!OnPath("Xvfb")) {
    *why = "no Xvfb";
    return {};
  }
  auto* started = new PrivateDisplay;
  if (!started->Start()) {
    delete started;
    *why = "Xvfb did not start";
    return {};
  }
  setenv("DISPLAY", started->Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char arg0[] = "x11-test";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);  // lives until the program ends
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    *why = "Qt did not connect to the display";
    return {};
  }
  display = started;
  return display->Name();
}

// XApplication for cases that also press keys from outside: empty with `why` set when
// xdotool is missing too.
inline std::string XApplicationWithKeyboard(std::string* why) {
  if (!OnPath("xdotool")) {
    *why = "no xdotool";
    return {};
  }
  return XApplication(why);
}

// Counts the presses of one key that reach a window of this program: once a press, at the
// window it arrives at, before it goes on to the widgets.
class KeyPressCounter : public QObject {
 public:
  explicit KeyPressCounter(int key) : key_(key) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && o->isWindowType() && static_cast<QKeyEvent*>(e)->key() == key_) ++count;
    return false;
  }
  int count = 0;

 private:
  int key_;
};

// Another client's passive grab of one combination on the root window (as the desktop's
// shortcuts are); true when the server granted it.
inline bool GrabOnRoot(xcb_connection_t* c, xcb_keycode_t code, uint16_t mods) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_generic_error_t* e =
      xcb_request_check(c, xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  free(e);
  return e == nullptr;
}

// Another program on the display, holding shortcuts of its own: it sees the presses of its
// grabs and nothing else.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  ~OtherClient() { xcb_disconnect(c_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool Connected() const { return xcb_connection_has_error(c_) == 0; }
  xcb_connection_t* Connection() const { return c_; }
  xcb_keycode_t Keycode(uint32_t keysym) const { return xkeys::KeycodeOf(c_, keysym); }

  // The combination in every Caps Lock and Num Lock state.
  bool Grab(uint32_t keysym, uint16_t mods) {
    const xkeys::KeyGrab g = xkeys::GrabFor(c_, keysym, mods);
    for (uint16_t s : xkeys::GrabStates(g))
      if (!GrabOnRoot(c_, g.keycode, s)) return false;
    return true;
  }
  // A press of a grab of ours within `ms` milliseconds.
  bool WaitForPress(int ms) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        const bool press = (e->response_type & 0x7F) == XCB_KEY_PRESS;
        free(e);
        if (press) return true;
      }
      pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
      if (poll(&ready, 1, ms) != 1) return false;
    }
  }
  // Whether a press reached us by now: every event the server sent before answering a
  // round trip is read with it.
  bool HadPress() {
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    bool press = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      press = press || (e->response_type & 0x7F) == XCB_KEY_PRESS;
      free(e);
    }
    return press;
  }

 private:
  xcb_connection_t* c_;
};

}  // namespace xkeys::testing
