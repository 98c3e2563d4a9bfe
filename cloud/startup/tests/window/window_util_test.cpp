#include "startup/window_util.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "win/message.h"
#include "win/sync.h"
#include "win/window.h"

namespace {

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "cloud_window_util_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

void Pump() {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

constexpr UINT kSetEvent = WM_USER + 7;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kSetEvent) {
    SetEvent(reinterpret_cast<HANDLE>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = L"window_util_test";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    Pump();
  }
  HWND Make(int x, int y, int width, int height) {
    HWND w = CreateWindowExW(0, L"window_util_test", L"", WS_POPUP, x, y, width, height, nullptr, nullptr, nullptr,
                             nullptr);
    made_.push_back(w);
    return w;
  }
  std::vector<HWND> made_;
};

TEST_F(WindowUtilTest, AWindowComesToTheFrontOnlyWhileItExists) {
  HWND w = Make(10, 10, 100, 80);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(startup::BringWindowToFront(w, false));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(startup::ShowWindowFront(w));
  EXPECT_EQ(GetForegroundWindow(), w);
  EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "raised, not left top-most";
  DestroyWindow(w);
  EXPECT_FALSE(startup::BringWindowToFront(w, true));
  EXPECT_FALSE(startup::BringWindowToFront(nullptr, false));
}

// A borderless window over the whole primary screen is full screen when it is in front; a
// window that leaves an edge uncovered is not, nor is the desktop.
TEST_F(WindowUtilTest, OnlyAForegroundWindowCoveringEveryEdgeOfThePrimaryScreenIsFullScreen) {
  int width = 0, height = 0;
  ASSERT_TRUE(startup::GetPrimaryScreenSize(width, height));
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 100);
  const struct {
    int x, y, w, h;
    bool full;
  } cases[] = {
      {0, 0, width, height, true},
      {-5, -5, width + 10, height + 10, true},  // larger than the screen
      {0, 0, width, height - 40, false},        // the bottom edge shows
      {1, 0, width - 1, height, false},         // the leftmost column shows
      {width / 8, 0, width - width / 8, height, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    HWND w = Make(c.x, c.y, c.w, c.h);
    ShowWindow(w, SW_SHOWNORMAL);
    startup::ShowWindowFront(w);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(startup::IsForegroundFullScreen(), c.full);
    DestroyWindow(w);
    Pump();
  }
}

// The wait ends when the handle is set by a message handled while waiting; it times out on a
// handle nobody sets, and a WM_QUIT taken meanwhile is there again afterwards.
TEST_F(WindowUtilTest, TheWaitHandlesMessagesEndsOnTheHandleAndKeepsAQuit) {
  HWND w = Make(0, 0, 10, 10);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(PostMessageW(w, kSetEvent, 0, reinterpret_cast<LPARAM>(event)));
  EXPECT_EQ(startup::WaitWithMessagePump(event, 60000), WAIT_OBJECT_0);

  ResetEvent(event);
  PostQuitMessage(0);
  EXPECT_EQ(startup::WaitWithMessagePump(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(PostMessageW(w, kSetEvent, 0, reinterpret_cast<LPARAM>(event)));
  EXPECT_EQ(startup::WaitWithMessagePump(event, 60000), WAIT_OBJECT_0);
  MSG m{};
  bool quit = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
  EXPECT_TRUE(quit) << "the quit taken during the wait is posted again";
  CloseHandle(event);
}

}  // namespace
