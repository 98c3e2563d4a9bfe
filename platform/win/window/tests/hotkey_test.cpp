// Window layer: the hot-key table and its conflicts, WM_HOTKEY from a key press delivered
// to a window of the process (no X display here), the names of keys, and the last input
// on the manual clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <thread>
#include <vector>

#include "test_app.h"
#include "win/error.h"
#include "win/time.h"
#include "win/window.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Seen>* g_log = nullptr;

LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_log != nullptr && (m == WM_HOTKEY || m == WM_KEYDOWN || m == WM_SYSKEYDOWN)) g_log->push_back({h, m, w, l});
  return DefWindowProcW(h, m, w, l);
}

class HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::test::EnsureApp();
    g_log = &log;
    cls = win::test::TestClass(L"HotKeyTestWindow", RecordingProc);
  }
  void TearDown() override {
    for (HWND h : windows)
      if (IsWindow(h)) DestroyWindow(h);
    win::test::Pump();
    g_log = nullptr;
  }
  HWND Make(bool show) {
    HWND h = CreateWindowExW(0, cls, L"", WS_POPUP, 10, 10, 80, 60, nullptr, nullptr, nullptr, nullptr);
    windows.push_back(h);
    if (show) ShowWindow(h, SW_SHOWNORMAL);
    win::test::Pump();
    return h;
  }
  // A key press (and its release) as the display delivers it to the window's widget.
  void Press(HWND top, Qt::Key key, Qt::KeyboardModifiers mods, bool autoRepeat = false) {
    QWidget* w = win::WidgetOf(top);
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(w, &release);
    win::test::Pump();
  }
  std::vector<Seen> Of(UINT msg) const {
    std::vector<Seen> out;
    for (const Seen& s : log)
      if (s.msg == msg) out.push_back(s);
    return out;
  }

  const wchar_t* cls = nullptr;
  std::vector<HWND> windows;
  std::vector<Seen> log;
};

constexpr UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;

TEST_F(HotKeyTest, ACombinationHasOneOwnerAndGoesFreeWithItsRegistrationOrWindow) {
  HWND a = Make(false), b = Make(false);
  ASSERT_TRUE(RegisterHotKey(a, 200, kCtrlAlt, VK_OEM_5));
  const struct {
    const char* what;
    HWND hwnd;
    int id;
    UINT mods;
    UINT vk;
    DWORD error;  // 0: succeeds
  } cases[] = {
      {"another window", b, 7, kCtrlAlt, VK_OEM_5, ERROR_HOTKEY_ALREADY_REGISTERED},
      {"the same window under another id", a, 201, kCtrlAlt, VK_OEM_5, ERROR_HOTKEY_ALREADY_REGISTERED},
      {"no-repeat is no other combination", b, 7, kCtrlAlt | MOD_NOREPEAT, VK_OEM_5, ERROR_HOTKEY_ALREADY_REGISTERED},
      {"a thread's hot key", nullptr, 7, kCtrlAlt, VK_OEM_5, ERROR_HOTKEY_ALREADY_REGISTERED},
      {"the same registration again", a, 200, kCtrlAlt, VK_OEM_5, 0},
      {"other modifiers", b, 7, MOD_CONTROL | MOD_SHIFT, VK_OEM_5, 0},
      {"an unknown modifier", b, 8, 0x0100, 'L', ERROR_INVALID_FLAGS},
      {"no key", b, 8, kCtrlAlt, 0, ERROR_INVALID_PARAMETER},
      {"no window", reinterpret_cast<HWND>(0x7777), 8, kCtrlAlt, 'L', ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    const BOOL ok = RegisterHotKey(c.hwnd, c.id, c.mods, c.vk);
    EXPECT_EQ(ok != FALSE, c.error == 0) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
  }
  EXPECT_FALSE(UnregisterHotKey(b, 99));
  EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);

  // A window of another thread cannot be given a hot key.
  DWORD other = 0;
  std::thread([&] {
    SetLastError(0);
    other = RegisterHotKey(a, 300, MOD_ALT, 'Q') ? 0 : GetLastError();
  }).join();
  EXPECT_EQ(other, ERROR_WINDOW_OF_OTHER_THREAD);

  // Registering the id again moves it: the old combination is free.
  ASSERT_TRUE(RegisterHotKey(a, 200, kCtrlAlt, 'L'));
  EXPECT_TRUE(RegisterHotKey(b, 9, kCtrlAlt, VK_OEM_5));
  // A move onto a combination someone holds fails and keeps the old one.
  EXPECT_FALSE(RegisterHotKey(a, 200, kCtrlAlt, VK_OEM_5));
  EXPECT_FALSE(RegisterHotKey(b, 10, kCtrlAlt, 'L')) << "still a's";
  ASSERT_TRUE(UnregisterHotKey(a, 200));
  EXPECT_TRUE(RegisterHotKey(b, 10, kCtrlAlt, 'L'));

  // The window's hot keys go with it.
  DestroyWindow(b);
  EXPECT_TRUE(RegisterHotKey(a, 1, kCtrlAlt, VK_OEM_5));
  EXPECT_TRUE(RegisterHotKey(a, 2, kCtrlAlt, 'L'));
  EXPECT_TRUE(RegisterHotKey(a, 3, MOD_CONTROL | MOD_SHIFT, VK_OEM_5));
}

TEST_F(HotKeyTest, APressOfTheCombinationInAnyWindowPostsWmHotkeyToTheOwnerInsteadOfTheKey) {
  HWND owner = Make(false);  // hidden: hot keys need no shown window
  HWND typing = Make(true);
  ASSERT_TRUE(RegisterHotKey(owner, 200, kCtrlAlt, VK_OEM_5));
  ASSERT_TRUE(RegisterHotKey(owner, 201, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_OEM_5));

  Press(typing, Qt::Key_Backslash, Qt::ControlModifier | Qt::AltModifier);
  auto hot = Of(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].hwnd, owner);
  EXPECT_EQ(hot[0].w, 200u);
  EXPECT_EQ(hot[0].l, MAKELPARAM(kCtrlAlt, VK_OEM_5));
  for (const Seen& s : log)
    if (s.msg == WM_KEYDOWN || s.msg == WM_SYSKEYDOWN) {
      EXPECT_NE(s.w, static_cast<WPARAM>(VK_OEM_5)) << "the press is the hot key's";
    }

  // Other modifiers are a plain key.
  log.clear();
  Press(typing, Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_TRUE(Of(WM_HOTKEY).empty());
  ASSERT_EQ(Of(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Of(WM_KEYDOWN)[0].hwnd, typing);
  EXPECT_EQ(Of(WM_KEYDOWN)[0].w, static_cast<WPARAM>(VK_OEM_5));

  // With Shift the key reports its shifted symbol; a held key repeats unless no-repeat.
  log.clear();
  Press(typing, Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier);
  Press(typing, Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier, true);
  Press(typing, Qt::Key_Backslash, Qt::ControlModifier | Qt::AltModifier, true);
  hot = Of(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 2u);
  EXPECT_EQ(hot[0].w, 201u);
  EXPECT_EQ(hot[0].l, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_OEM_5)) << "lParam has no MOD_NOREPEAT";
  EXPECT_EQ(hot[1].w, 200u);
  EXPECT_TRUE(Of(WM_KEYDOWN).empty());

  // Unregistered, the combination is a key again.
  log.clear();
  ASSERT_TRUE(UnregisterHotKey(owner, 200));
  Press(typing, Qt::Key_Backslash, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(Of(WM_HOTKEY).empty());
  EXPECT_EQ(Of(WM_SYSKEYDOWN).size(), 1u);
}

TEST_F(HotKeyTest, AThreadsHotKeyArrivesAsAThreadMessage) {
  HWND typing = Make(true);
  ASSERT_TRUE(RegisterHotKey(nullptr, 5, MOD_WIN, 'E'));
  QWidget* w = win::WidgetOf(typing);
  ASSERT_NE(w, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::MetaModifier);
  QApplication::sendEvent(w, &press);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(msg.lParam, MAKELPARAM(MOD_WIN, 'E'));
  EXPECT_TRUE(UnregisterHotKey(nullptr, 5));
  win::test::Pump();
}

TEST(KeyNames, ScanCodesAndTheNamesOfPlainAndExtendedKeys) {
  const struct {
    UINT vk;
    bool extended;
    UINT scan;
    const wchar_t* name;
  } cases[] = {
      {VK_CONTROL, false, 0x1D, L"Ctrl"},  {VK_SHIFT, false, 0x2A, L"Shift"},      {VK_MENU, false, 0x38, L"Alt"},
      {VK_OEM_5, false, 0x2B, L"\\"},      {'L', false, 0x26, L"L"},              {VK_F1 + 11, false, 0x58, L"F12"},
      {VK_INSERT, false, 0x52, L"Num 0"},  {VK_INSERT, true, 0x52, L"Insert"},     {VK_CONTROL, true, 0x1D, L"Right Ctrl"},
      {VK_SPACE, true, 0x39, L"Space"},    {VK_NUMPAD0 + 5, false, 0x4C, L"Num 5"}, {VK_LWIN, true, 0x5B, L"Left Windows"},
  };
  for (const auto& c : cases) {
    const UINT scan = MapVirtualKeyW(c.vk, MAPVK_VK_TO_VSC);
    EXPECT_EQ(scan, c.scan) << c.vk;
    wchar_t name[128] = {L'x'};
    const LONG lp = static_cast<LONG>((scan << 16) | (c.extended ? 1u << 24 : 0));
    EXPECT_EQ(GetKeyNameTextW(lp, name, 128), static_cast<int>(std::wcslen(c.name))) << c.vk;
    EXPECT_STREQ(name, c.name);
  }
  EXPECT_EQ(MapVirtualKeyW(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
  EXPECT_EQ(MapVirtualKeyW(0xE8, MAPVK_VK_TO_VSC), 0u);
  // A short buffer gets what fits and its null; an unknown key nothing.
  wchar_t small[3] = {L'x', L'x', L'x'};
  EXPECT_EQ(GetKeyNameTextW(0x1D << 16, small, 3), 2);
  EXPECT_STREQ(small, L"Ct");
  wchar_t none[8] = {L'x'};
  EXPECT_EQ(GetKeyNameTextW(0x7F << 16, none, 8), 0);
  EXPECT_STREQ(none, L"");
}

TEST_F(HotKeyTest, TheLastInputIsTheTickOfTheLastKeyOrMouseInputDelivered) {
  win::ManualClock clock(50000);
  HWND top = Make(true);
  QWidget* w = win::WidgetOf(top);
  ASSERT_NE(w, nullptr);
  LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
  win::test::MouseAt(top, QEvent::MouseMove, w->geometry().topLeft() + QPoint(5, 5));
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 50000u);

  clock.Advance(1234);  // time without input
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 50000u);
  EXPECT_EQ(GetTickCount() - info.dwTime, 1234u);

  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(w, &press);
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 51234u);

  clock.Advance(10);
  QWheelEvent wheel(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 51244u);

  // A message posted by a program is no input of the user.
  clock.Advance(10);
  PostMessageW(top, WM_KEYDOWN, 'A', 0);
  win::test::Pump();
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 51244u);

  LASTINPUTINFO wrong{0, 0};
  EXPECT_FALSE(GetLastInputInfo(&wrong));
  EXPECT_FALSE(GetLastInputInfo(nullptr));
}

// Before any input the idle time counts from the first question, not from the clock's
// start (which would read as hours without input). Needs a process that has had no input:
// one without a Qt application yet, as when CTest runs it alone.
TEST(LastInput, BeforeAnyInputTheFirstQuestionIsTheLastInput) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "needs a process of its own";
  win::ManualClock clock(70000);
  LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 70000u);
  clock.Advance(2500);
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, 70000u) << "asking is no input";
  EXPECT_EQ(GetTickCount() - info.dwTime, 2500u);
}

}  // namespace
