// CWnd: creation in the framework's class reaches the object from its first message,
// unhandled messages fall to the default procedure, and PreTranslateMessage is offered
// from the focus window up through its parents.
#include <gtest/gtest.h>

#include <QApplication>

#include "mfc/wnd.h"

namespace {

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "platform_mfc_window_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

constexpr UINT kAsk = WM_USER + 7;

class CountingWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE) ++creates;
    if (message == kAsk) return 42;
    if (message == WM_NCDESTROY) ncDestroyed = true;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    ++offered;
    return msg->message == WM_KEYDOWN && msg->wParam == takeKey;
  }
  int creates = 0;
  int offered = 0;
  WPARAM takeKey = 0;
  bool ncDestroyed = false;
};

TEST(CWndTest, TheObjectSeesCreationAnswersAndForgetsItsHandleAtTheEnd) {
  EnsureApp();
  CountingWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
  EXPECT_EQ(parent.creates, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(parent.GetSafeHwnd()), &parent);
  EXPECT_EQ(SendMessageW(parent, kAsk, 0, 0), 42);
  EXPECT_FALSE(parent.CreateEx(0, nullptr, L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));  // has a window

  CountingWnd child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, L"", WS_CHILD, RECT{0, 0, 50, 50}, parent, 3));
  EXPECT_EQ(child.GetParentHwnd(), parent.GetSafeHwnd());
  // The class takes double clicks: without it the window layer hands a second press instead.
  EXPECT_NE(GetClassLongPtrW(child.GetSafeHwnd(), GCL_STYLE) & CS_DBLCLKS, 0u);

  // The child declines the key, the parent takes F2; nothing above the stop window.
  parent.takeKey = 0x71;
  MSG msg{};
  msg.hwnd = child;
  msg.message = WM_KEYDOWN;
  msg.wParam = 0x71;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &msg));
  EXPECT_EQ(child.offered, 1);
  EXPECT_EQ(parent.offered, 1);
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(parent, &msg));
  EXPECT_EQ(parent.offered, 1);

  HWND h = parent.GetSafeHwnd();
  EXPECT_TRUE(parent.DestroyWindow());
  EXPECT_TRUE(parent.ncDestroyed);
  EXPECT_TRUE(child.ncDestroyed);
  EXPECT_EQ(parent.GetSafeHwnd(), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

}  // namespace
