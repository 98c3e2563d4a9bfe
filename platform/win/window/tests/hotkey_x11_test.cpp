// Window layer on a real X display: the hot key is a grab on the root window that another
// client cannot have and that refuses the combinations other clients hold, key presses
// from the display post WM_HOTKEY, and the last input is the display's. The test starts a
// private Xvfb (skipped when there is none) and needs a process of its own: it runs only
// where no Qt application exists yet, which is so when CTest runs it alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/window.h"

#include <xcb/xcb.h>

namespace {

bool OnPath(const char* program) {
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

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_HOTKEY) PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, w, l);  // seen below
  return DefWindowProcW(h, m, w, l);
}

// Runs Qt's events and the thread's messages until WM_APP + 1 arrives (a minute at most).
bool WaitForHotKey(MSG& got) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == nullptr && m.message == WM_APP + 1) {
        got = m;
        return true;
      }
      DispatchMessageW(&m);
    }
  }
  return false;
}

int RunXdotool(const std::string& display, const char* keys) {
  const std::string env = "DISPLAY=" + display;
  const char* argv[] = {"xdotool", "key", keys, nullptr};
  char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), envp) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The key code another client would grab for a key symbol, and its grab's answer.
xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  if (reply == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  xcb_keycode_t found = 0;
  for (int i = 0; i < count && found == 0; ++i)
    if (syms[i * reply->keysyms_per_keycode] == sym) found = static_cast<xcb_keycode_t>(setup->min_keycode + i);
  free(reply);
  return found;
}

bool Grab(xcb_connection_t* c, xcb_keycode_t code, uint16_t mods) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_generic_error_t* e =
      xcb_request_check(c, xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  free(e);
  return e == nullptr;
}

TEST(HotKeyOnX11, TheRootGrabIsExclusiveAndTheDisplaysPressesPostWmHotkey) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "needs a process of its own";
  if (!OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  PrivateDisplay display;
  ASSERT_TRUE(display.Start());
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char arg0[] = "hotkey_x11_test";
  static char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"HotKeyX11";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"HotKeyX11", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);

  xcb_connection_t* other = xcb_connect(display.Name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_keycode_t backslash = KeycodeOf(other, '\\'), l = KeycodeOf(other, 'l');
  ASSERT_NE(backslash, 0);
  const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

  // Ours: the other client cannot have it, with or without Caps Lock.
  ASSERT_TRUE(RegisterHotKey(w, 200, MOD_CONTROL | MOD_ALT, VK_OEM_5));
  EXPECT_FALSE(Grab(other, backslash, ctrlAlt));
  EXPECT_FALSE(Grab(other, backslash, ctrlAlt | XCB_MOD_MASK_LOCK));
  // The other client's: refused here.
  ASSERT_TRUE(Grab(other, l, ctrlAlt));
  SetLastError(0);
  EXPECT_FALSE(RegisterHotKey(w, 201, MOD_CONTROL | MOD_ALT, 'L'));
  EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  xcb_ungrab_key(other, l, xcb_setup_roots_iterator(xcb_get_setup(other)).data->root, ctrlAlt);
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // let go before we ask
  EXPECT_TRUE(RegisterHotKey(w, 201, MOD_CONTROL | MOD_ALT, 'L'));

  if (OnPath("xdotool")) {
    // A press from the display's keyboard, with no window of ours shown or focused.
    ASSERT_EQ(RunXdotool(display.Name(), "ctrl+alt+backslash"), 0);
    MSG got{};
    ASSERT_TRUE(WaitForHotKey(got));
    EXPECT_EQ(got.wParam, 200u);
    EXPECT_EQ(got.lParam, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_OEM_5));
    // The display just had input: the last input is now, within the time the press took.
    LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
    ASSERT_TRUE(GetLastInputInfo(&info));
    EXPECT_LT(GetTickCount() - info.dwTime, 30000u);
  }

  // Given back, the other client may have it.
  ASSERT_TRUE(UnregisterHotKey(w, 200));
  EXPECT_TRUE(Grab(other, backslash, ctrlAlt));
  // A window that goes gives its grabs back.
  DestroyWindow(w);
  EXPECT_TRUE(Grab(other, l, ctrlAlt));
  xcb_disconnect(other);
  delete app;
}

}  // namespace
