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
#include "x11_display.h"

#include <xcb/xcb.h>

namespace {

using win::test::OnPath;
using win::test::PrivateDisplay;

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
  auto* app = win::test::StartAppOn(display);
  ASSERT_NE(app, nullptr) << "no display or no xcb platform";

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
